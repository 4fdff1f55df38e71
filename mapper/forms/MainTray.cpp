// The main window's tray icon and menu, and the application's minimise and restore: shown,
// minimised with a taskbar entry, or minimised to the tray only.

#include "Main.h"

#include "AppInfo.h"
#include "Timer.h"
#include "Utils/LogFile.h"
#include "WindowShowing.h"

#include <QSystemTrayIcon>

void TMainForm::CreateTray() {
    TrayIcon = new QSystemTrayIcon(windowIcon(), this);
    TrayIcon->setToolTip(QStringLiteral("Marvokin"));
    TrayIcon->setContextMenu(PMTaskTray);
    connect(PMTaskTray, &QMenu::aboutToShow, this, &TMainForm::RebuildTrayMenu);
    connect(TrayIcon, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                if (reason == QSystemTrayIcon::Trigger) TrayIconClick();
            });
    TrayClicks = std::make_unique<TModalTrayClicks>(this, [this] { TrayIconClick(); });
    TrayIcon->show();
}

void TMainForm::ShowBalloon(const QString& title, const QString& text) {
    TrayIcon->showMessage(title, text, QSystemTrayIcon::NoIcon, 1000);
}

void TMainForm::InstallMinimizeHandlers() {
    TApplicationWindows& application = ApplicationWindows();
    application.MainWindow = this;
    application.OnMinimize = [this] { MinimizeHandler(); };
    application.OnRestore = [this] { RestoreHandler(); };
    // The window's own minimise button, or a taskbar, minimises or restores the application.
    TWindowShowing& showing = ShowingOf(this);
    connect(&showing, &TWindowShowing::minimizedByUser, this, &TMainForm::MinimizeApplication);
    connect(&showing, &TWindowShowing::restoredByUser, this, &TMainForm::RestoreApplication);
}

void TMainForm::RemoveMinimizeHandlers() {
    TApplicationWindows& application = ApplicationWindows();
    application.OnMinimize = nullptr;
    application.OnRestore = nullptr;
}

void TMainForm::MinimizeApplication() {
    ApplicationWindows().Minimize();
}

void TMainForm::RestoreApplication() {
    ApplicationWindows().Restore();
}

void TMainForm::MinimizeHandler() {
    // Without a tray there would be no way back to a hidden window.
    if (AppInfo->HideWhenMinimized && QSystemTrayIcon::isSystemTrayAvailable()) {
        LogFile.DebugF("ShowWindow(SW_HIDE)");
        ShowingOf(this).Hide();
    } else {
        ShowingOf(this).Minimize();
    }
    WindowMirror.ShowMainForm = false;
}

void TMainForm::RestoreHandler() {
    if (AppInfo->HideWhenMinimized) LogFile.DebugF("ShowWindow(SW_SHOW)");
    ShowingOf(this).Restore();
}

void TMainForm::TrayIconClick() {
    if (!WindowMirror.ShowMainForm) {
        PMTaskTrayOpenClick();
    } else if (!AppInfo->FirstStart) {
        MinimizeApplication();
    }
}

void TMainForm::PMTaskTrayOpenClick() {
    LogFile.DebugF("Restoring Main Window from Task Tray");
    RestoreApplication();
    WindowMirror.ShowMainForm = true;
}

void TMainForm::RebuildTrayMenu() {
    while (PMTaskTray->actions().front() != PMTaskTrayLine) {
        QAction* item = PMTaskTray->actions().front();
        PMTaskTray->removeAction(item);
        delete item;
    }
    const QStringList& names = ConfigFileManager->ConfigNames;
    for (int i = 0; i < names.size(); ++i) {
        auto* item = new QAction(QString(names[i]).replace(u'&', QStringLiteral("&&")), PMTaskTray);
        item->setData(i);
        item->setCheckable(true);
        item->setChecked(i == ConfigFileManager->CurrentIndex);
        connect(item, &QAction::triggered, this, [this, i] { PMTaskTrayConfigItemClick(i); });
        PMTaskTray->insertAction(PMTaskTrayLine, item);
    }
}

void TMainForm::PMTaskTrayConfigItemClick(int index) {
    ConfigFileManager->LoadConfigFile(index, false);
}
