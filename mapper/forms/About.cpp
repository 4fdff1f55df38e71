/*
 * Builds the About box from its designed form, sets its fonts and version line, shows the homepage
 * address and opens that address in the shell when the link label is clicked.
 */
#include "About.h"

#include "AppInfo.h"
#include "FormFont.h"
#include "LinkLabel.h"
#include "ui_About.h"

TAboutBox::TAboutBox(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      ui_(std::make_unique<Ui::TAboutBox>()) {
    ui_->setupUi(this);
    setFont(FormFont(QStringLiteral("Calibri"), 15));
    setFixedSize(size());
    ProductName = ui_->ProductName;
    Version = ui_->Version;
    lblHomepage = ui_->lblHomepage;
    OKButton = ui_->OKButton;

    QFont title = FormFont(QStringLiteral("Calibri"), 32);
    title.setBold(true);
    ProductName->setFont(title);
    QFont bold = font();
    bold.setBold(true);
    Version->setFont(bold);
    Version->setText(QStringLiteral("Version 5.9"));
    const QString address = AppInfo->BuildHomeUrl(QStringLiteral("en/"));
    lblHomepage->setText(QStringLiteral("URL: ") + address);
    // The hint keeps the bare address: lblMailClick opens the hint, not the label's text with its
    // "URL: " in front.
    lblHomepage->setToolTip(address);
    StyleAsLink(lblHomepage);

    OnClick(lblHomepage, [this] { lblMailClick(lblHomepage); });
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);
    // Centres the box on its owner; without an owner it keeps the position it would otherwise get.
    if (owner != nullptr) move(owner->geometry().center() - rect().center());
}

TAboutBox::~TAboutBox() = default;

void TAboutBox::lblMailClick(QLabel* sender) {
    AppInfo->OpenWithShell(sender->toolTip());
}
