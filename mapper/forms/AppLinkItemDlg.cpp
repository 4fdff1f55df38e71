/*
 * Edits one link. The user types a name and a path, or captures the path from the window in front,
 * and picks a profile from a list whose row 0 is empty. AppName, Path and Config give the texts
 * flattened to one line. OK checks that the name and path are given and that neither the name nor
 * the profile holds "|". It asks before accepting a profile that is empty or not listed.
 */
#include "AppLinkItemDlg.h"

#include "AppCaptureDlg.h"
#include "ConfigFileManager.h"
#include "FormFont.h"
#include "platform/ini/IniFile.h"
#include "ui_AppLinkItemDlg.h"

#include <QMessageBox>

TAppLinkItemDialog::TAppLinkItemDialog(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      ui_(std::make_unique<Ui::TAppLinkItemDialog>()) {
    ui_->setupUi(this);
    setFont(FormFont(QStringLiteral("Calibri"), 12));
    setFixedSize(size());
    EditAppName = ui_->EditAppName;
    EditPath = ui_->EditPath;
    btnCaptureApp = ui_->btnCaptureApp;
    CBConfigFile = ui_->CBConfigFile;
    btnOK = ui_->btnOK;
    btnCancel = ui_->btnCancel;
    // The three captions are made bold from the dialog's font set above, so they keep its size.
    for (QWidget* label :
         {static_cast<QWidget*>(ui_->lblAppName), static_cast<QWidget*>(ui_->lblPath),
          static_cast<QWidget*>(ui_->lblConfig)}) {
        QFont bold = font();
        bold.setBold(true);
        label->setFont(bold);
    }

    ShowError = [this](const QString& text) {
        QMessageBox::critical(this, QStringLiteral("Error"), text);
    };
    Ask = [this](const QString& text) {
        return QMessageBox::warning(this, QStringLiteral("Warning"), text,
                                    QMessageBox::Ok | QMessageBox::Cancel) == QMessageBox::Ok;
    };
    // exec blocks until the capture dialog closes. The path is taken only when a window was
    // captured, and the captured title is not used. activateWindow brings this dialog back to the
    // front after the capture's restore.
    Capture = [this] {
        TAppCaptureDialog capture(this);
        capture.exec();
        activateWindow();
        if (capture.Captured) EditPath->setText(capture.CapturedPath);
    };

    connect(btnCaptureApp, &QPushButton::clicked, this, &TAppLinkItemDialog::btnCaptureAppClick);
    connect(btnOK, &QPushButton::clicked, this, &TAppLinkItemDialog::btnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    FormCreate();
    if (owner != nullptr) move(owner->geometry().center() - rect().center());
}

TAppLinkItemDialog::~TAppLinkItemDialog() = default;

void TAppLinkItemDialog::FormCreate() {
    CBConfigFile->addItem(QString());
    if (ConfigFileManager != nullptr) CBConfigFile->addItems(ConfigFileManager->ConfigNames);
    CBConfigFile->setCurrentIndex(0);
}

// The link file holds one link per line, its fields parted by "|": a line break would end the
// link early, and "|" is only safe in the last field, the path.
QString TAppLinkItemDialog::AppName() const {
    return platform::ini::IniFile::oneLine(EditAppName->text());
}

QString TAppLinkItemDialog::Path() const {
    return platform::ini::IniFile::oneLine(EditPath->text());
}

QString TAppLinkItemDialog::Config() const {
    return platform::ini::IniFile::oneLine(CBConfigFile->currentText());
}

void TAppLinkItemDialog::btnCaptureAppClick() {
    Capture();
}

void TAppLinkItemDialog::btnOKClick() {
    // The emptiness checks read the raw edits; the "|" checks read the one-line texts that are
    // stored.
    if (EditAppName->text().isEmpty()) {
        ShowError(QStringLiteral("Please specify an application name"));
        EditAppName->setFocus();
        return;
    }
    if (EditPath->text().isEmpty()) {
        ShowError(QStringLiteral("Please specify an application path"));
        EditPath->setFocus();
        return;
    }
    if (AppName().contains(u'|')) {
        ShowError(QStringLiteral("An application name cannot contain \"|\""));
        EditAppName->setFocus();
        return;
    }
    if (Config().contains(u'|')) {
        ShowError(QStringLiteral("A profile whose name contains \"|\" cannot be associated"));
        CBConfigFile->setFocus();
        return;
    }
    // Row 0 is the empty row; -1 names no listed profile.
    if (CBConfigFile->findText(Config(), Qt::MatchFixedString) <= 0 &&
        !Ask(QStringLiteral("Associated config file is empty or invalid. Would you like to "
                            "disable this association?"))) {
        // Cancel keeps the dialog open; OK falls through and accepts the link with its empty or
        // unlisted profile.
        return;
    }
    accept();
}
