/*
 * Shows the first-start greeting: fixed texts, plus a link label whose text is the overview
 * address built by AppInfo. Clicking the label opens that text with the shell, and the close
 * button accepts the dialog.
 */
#include "GreetingDlg.h"

#include "AppInfo.h"
#include "FormFont.h"
#include "LinkLabel.h"
#include "ui_GreetingDlg.h"

TGreetingDialog::TGreetingDialog(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      ui_(std::make_unique<Ui::TGreetingDialog>()) {
    ui_->setupUi(this);
    setFont(FormFont(QStringLiteral("Tahoma"), 12));
    setFixedSize(size());
    Label1 = ui_->Label1;
    Label2 = ui_->Label2;
    LabelURL = ui_->LabelURL;
    LabelExtra = ui_->LabelExtra;
    btnClose = ui_->btnClose;

    setWindowTitle(QStringLiteral("Thank you for downloading Marvokin"));
    Label1->setText(QStringLiteral("Thank you very much for downloading and trying Marvokin."));
    Label2->setText(
        QStringLiteral("For a basic usage and overview, please refer to the following web page."));
    // The label's text is also what LabelURLClick opens, so the address shown and the address
    // opened are the same.
    LabelURL->setText(AppInfo->BuildHomeUrl(QStringLiteral("en/overview")));
    StyleAsLink(LabelURL);
    LabelExtra->setText(QStringLiteral(
        "NOTE: This message is shown when Marvokin is first launched. In case this message is "
        "shown several times, it is likely that the configuration files are not saved properly. "
        "Please check and make sure that the installed folder is not marked as read-only."));

    OnClick(LabelURL, [this] { LabelURLClick(); });
    connect(btnClose, &QPushButton::clicked, this, &TGreetingDialog::btnCloseClick);
    // The dialog is moved so that its centre matches the owner's centre; with no owner, the window
    // system places it.
    if (owner != nullptr) move(owner->geometry().center() - rect().center());
}

TGreetingDialog::~TGreetingDialog() = default;

void TGreetingDialog::btnCloseClick() {
    accept();
}

void TGreetingDialog::LabelURLClick() {
    AppInfo->OpenWithShell(LabelURL->text());
}
