// The main window's commands that open a dialog: preferences, application links, the read-me,
// the change history, the About box, and the greeting of the first start.

#include "About.h"
#include "AppInfo.h"
#include "AppLinkDlg.h"
#include "GreetingDlg.h"
#include "Main.h"
#include "PreferenceDlg.h"
#include "TextDlg.h"
#include "Utils/LogFile.h"

#include <QMessageBox>
#include <QPointer>

void TMainForm::MMPreferenceClick() {
    LogFile.DebugF("Opening PreferenceDialog...");
    {
        TPreferenceDialog dialog(this);
        dialog.exec();
    }
    LogFile.DebugF("Closed PreferenceDialog");
    // The highlighting may have changed.
    InvalidateHighlights();
}

void TMainForm::MMAppLinkClick() {
    TAppLinkDialog dialog(this);
    dialog.exec();
}

void TMainForm::ShowTextFile(const QString& fileName, const QString& caption) {
    TTextDialog dialog(this);
    // The files ship beside the program, wherever it was started from.
    dialog.TextFileName = AppInfo->ExeDir + fileName;
    dialog.setWindowTitle(caption);
    dialog.exec();
}

void TMainForm::MMManualClick() {
    ShowTextFile(QStringLiteral("Readme.txt"), QStringLiteral("Note about this software"));
}

void TMainForm::MMChangesClick() {
    ShowTextFile(QStringLiteral("Changes.txt"), QStringLiteral("Marvokin Change History"));
}

void TMainForm::MMAboutClick() {
    TAboutBox box(this);
    box.exec();
}

void TMainForm::ShowGreeting() {
    if (!AppInfo->FirstStart) return;
    {
        TGreetingDialog greeting(this);
        greeting.exec();
    }
    // Also when the program ends while the greeting is open: the loop ending returns here
    // before the settings are written.
    AppInfo->FirstStart = false;
}

void ShowPictureError(QWidget* owner, const QString& path) {
    // One box at a time, and no box holds up the notices that follow it.
    static QPointer<QMessageBox> open;
    if (open) return;
    open = new QMessageBox(QMessageBox::Critical, QStringLiteral("Marvokin"),
                           QStringLiteral("The picture \"%1\" cannot be read.").arg(path),
                           QMessageBox::Ok, owner);
    open->setAttribute(Qt::WA_DeleteOnClose);
    open->setModal(false);
    open->show();
}
