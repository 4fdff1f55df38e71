// The main window's tray icon and menu, and the application's minimise and restore: shown,
// minimised with a taskbar entry, or minimised to the tray only.

#include "Main.h"

#include "AppInfo.h"
#include "Timer.h"
#include "Utils/LogFile.h"

#include <QSystemTrayIcon>
#include <QTimer>

void TMainForm::CreateTray() {
    TrayIcon = new QSystemTrayIcon(windowIcon(), this);
    TrayIcon->setToolTip(QStringLiteral("Marvokin"));
    TrayIcon->setContextMenu(PMTaskTray);
    connect(PMTaskTray, &QMenu::aboutToShow, this, &TMainForm::RebuildTrayMenu);
    connect(TrayIcon, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                if (reason == QSystemTrayIcon::Trigger) TrayIconClick();
            });
    TrayIcon->show();
}

void TMainForm::ShowBalloon(const QString& title, const QString& text) {
    TrayIcon->showMessage(title, text, QSystemTrayIcon::NoIcon, 1000);
}

void TMainForm::MinimizeApplication() {
    if (isMinimized() || isHidden()) {
        MinimizeHandler();
        return;
    }
    showMinimized();
}

void TMainForm::RestoreApplication() {
    if (isHidden()) show();
    if (isMinimized()) {
        showNormal();
    } else {
        RestoreHandler();
    }
    raise();
    activateWindow();
}

void TMainForm::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange) return;
    if (isMinimized() && !WasMinimized) {
        WasMinimized = true;
        // Hidden from within the state change would upset the window manager: queued.
        QTimer::singleShot(0, this, &TMainForm::MinimizeHandler);
    } else if (!isMinimized() && WasMinimized) {
        WasMinimized = false;
        RestoreHandler();
    }
}

void TMainForm::MinimizeHandler() {
    // Without a tray there would be no way back to a hidden window.
    if (AppInfo->HideWhenMinimized && QSystemTrayIcon::isSystemTrayAvailable()) {
        LogFile.DebugF("ShowWindow(SW_HIDE)");
        hide();
    }
    WindowMirror.ShowMainForm = false;
}

void TMainForm::RestoreHandler() {
    if (!AppInfo->HideWhenMinimized) return;
    LogFile.DebugF("ShowWindow(SW_SHOW)");
    show();
    raise();
    activateWindow();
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
    show();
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
