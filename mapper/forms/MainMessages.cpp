// The main window's window-message interface: what the timer thread, the profile manager, a
// second instance and other programs send it, and the system's suspend and resume.

#include "Main.h"

#include "ConfigFile.h"
#include "ImageFrm.h"
#include "MessageEvent.h"
#include "ProfileNotice.h"
#include "RecvMessage.h"
#include "Utils/LogFile.h"
#include "WindowMessages.h"
#include "platform/text/Text.h"

#include <QDBusConnection>
#include <QListWidget>
#include <QMessageBox>
#include <QTimer>

namespace {

using platform::desktop::WindowMessage;

// The highest joystick and button index another program may name; a larger index drops the
// message.
constexpr int kMaxRemoteButton = 31;
// Power events of WM_POWERBROADCAST.
constexpr std::int64_t PBT_APMSUSPEND = 4;
constexpr std::int64_t PBT_APMRESUMESUSPEND = 7;

}  // namespace

// A posted message arrives as a TMessageEvent and is consumed here, so the base class never sees
// it. Both activation and deactivation repaint the highlights, but FormActivate runs only on
// activation.
bool TMainForm::event(QEvent* event) {
    if (event->type() == MessageEventType()) {
        Dispatch(static_cast<TMessageEvent*>(event)->Message);
        return true;
    }
    if (event->type() == QEvent::WindowActivate || event->type() == QEvent::WindowDeactivate) {
        if (event->type() == QEvent::WindowActivate) FormActivate();
        InvalidateHighlights();
    }
    return QMainWindow::event(event);
}

// The message comes back to this object as an event of MessageEventType, and event() hands it to
// Dispatch.
void TMainForm::Post(const WindowMessage& message) {
    PostWindowMessage(this, message);
}

// Only WM_QUERYENDSESSION gives an answer of its own; every other message, known or not, answers
// 0. WM_COPYDATA reads the data bytes, the remote button messages read lParam, and the joystick
// selection reads both wParam and lParam.
std::int64_t TMainForm::Dispatch(const WindowMessage& message) {
    switch (message.message) {
        case WM_QUERYENDSESSION:
            return OnQueryEndSession();
        case WM_COPYDATA:
            OnQxdSwitchFileStr(message.data);
            break;
        case WM_POWERBROADCAST:
            OnPowerBroadcast(message.wParam);
            break;
        case WM_QXD_RESTORE:
            OnQxdRestore();
            break;
        case WM_QXD_STATUS_CHANGED:
            OnStatusChanged();
            break;
        case WM_QXD_PROFILE_CHANGED:
            OnConfigFileChanged();
            break;
        case WM_QXD_BUTTONS_CHANGED:
            OnButtonsChanged();
            break;
        case WM_QXD_VJOY_SELECT:
            OnVirtualJoystickSelect(message.wParam, message.lParam);
            break;
        case WM_QXD_VJOY_RELEASE:
            OnVirtualButtonRelease(message.lParam);
            break;
        case WM_QXD_VJOY_PRESS:
            OnVirtualButtonPress(message.lParam);
            break;
        case WM_QXD_SWITCH_FILE:
            OnQxdSwitchFileChar(message.lParam);
            break;
        case WM_QXD_SHOW:
            OnRemoteRestore();
            break;
        case WM_QXD_MINIMIZE:
            OnRemoteMinimize();
            break;
        default:
            break;
    }
    return 0;
}

std::int64_t TMainForm::OnQueryEndSession() {
    // The exit is marked as requested before the close is queued.
    ExitRequested = true;
    LogFile.InfoW(QStringLiteral("Received WM_QUERYENDSESSION.  Exiting..."));
    // Closed after the answer: the sender never waits for the exit.
    QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
    return 1;
}

void TMainForm::ShowSwitchFileError() {
    // Shown after the sender has its answer, and one box at a time however many fail.
    if (SwitchErrorOpen) return;
    SwitchErrorOpen = true;
    // A zero delay lets the handler return to the sender first; the flag is cleared only once the
    // box is closed, so failures in between show nothing.
    QTimer::singleShot(0, this, [this] {
        QMessageBox::critical(this, QStringLiteral("ERROR: WM_QXD_SWITCH_FILE"),
                              QStringLiteral("Cannot find a specified file!"));
        SwitchErrorOpen = false;
    });
}

void TMainForm::OnQxdSwitchFileStr(const QByteArray& data) {
    // The bytes up to the first NUL are decoded, and all of them when there is none: "abc\0xyz"
    // gives "abc".
    const qsizetype end = data.indexOf('\0');
    const QString name = platform::text::decode(end < 0 ? data : data.left(end));
    LogFile.InfoW(QStringLiteral("Received WM_COPYDATA Message: ") + name);
    // Only a listed profile can be chosen, so no name reaches the file system from here.
    if (ConfigFileManager->LoadConfigFile(name) < 0) ShowSwitchFileError();
}

void TMainForm::OnQxdSwitchFileChar(std::int64_t character) {
    // Only the low 8 bits of lParam count: 0x141 gives 0x41.
    const QChar letter(static_cast<char16_t>(character & 0xFF));
    LogFile.InfoW(QStringLiteral("Received WM_QXD_SWITCH_FILE Message: ") + letter);
    if (ConfigFileManager->LoadConfigFileByChar(letter) < 0) ShowSwitchFileError();
}

void TMainForm::OnPowerBroadcast(std::int64_t event) {
    // Any other power event is ignored; on resume the caption is refreshed after the engine
    // restarts.
    if (event == PBT_APMSUSPEND) {
        Engine.Suspend();
    } else if (event == PBT_APMRESUMESUSPEND) {
        Engine.Resume();
        UpdateCaption();
    }
}

void TMainForm::WatchSystemSuspend() {
    QDBusConnection bus = QDBusConnection::systemBus();
    // Without a system bus, suspend and resume go unwatched and nothing is reported.
    if (!bus.isConnected()) return;
    bus.connect(QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
                QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForSleep"),
                this, SLOT(PrepareForSleep(bool)));
}

void TMainForm::PrepareForSleep(bool start) {
    // login1 sends true before the sleep and false after the wake; the message is dispatched at
    // once rather than posted.
    Dispatch({WM_POWERBROADCAST, start ? PBT_APMSUSPEND : PBT_APMRESUMESUSPEND, 0, {}});
}

void TMainForm::OnQxdRestore() {
    LogFile.DebugF("Received WM_QXD_RESTORE Message");
    RestoreApplication();
}

void TMainForm::OnStatusChanged() {
    UpdateCaption();
}

void TMainForm::OnConfigFileChanged() {
    {
        // The list's signals are blocked while its row follows the manager's current index, so the
        // change is not handled as if the user had picked a profile.
        const QSignalBlocker blockList(lbConfigList);
        lbConfigList->setCurrentRow(ConfigFileManager->CurrentIndex);
    }
    RefreshButtonList();
    UpdateCaption();
    Notice->Run(ImageForm);
}

void TMainForm::OnButtonsChanged() {
    ButtonsChangedHandled();
    InvalidateHighlights();
}

void TMainForm::OnVirtualJoystickSelect(std::int64_t reserved, std::int64_t target) {
    // Either index above the limit drops the whole message; a negative index becomes -1, so (-5,
    // 3) sets -1 and 3.
    if (reserved > kMaxRemoteButton || target > kMaxRemoteButton) return;
    RecvMessage->SetReservedJoystick(static_cast<int>(std::max<std::int64_t>(reserved, -1)));
    RecvMessage->SetTarget(static_cast<int>(std::max<std::int64_t>(target, -1)));
}

void TMainForm::OnVirtualButtonRelease(std::int64_t button) {
    // An index outside 0 to 31 is ignored.
    if (button >= 0 && button <= kMaxRemoteButton) {
        RecvMessage->ReleaseButton(static_cast<int>(button));
    }
}

void TMainForm::OnVirtualButtonPress(std::int64_t button) {
    if (button >= 0 && button <= kMaxRemoteButton) {
        RecvMessage->PressButton(static_cast<int>(button));
    }
}

void TMainForm::OnRemoteRestore() {
    RestoreApplication();
}

void TMainForm::OnRemoteMinimize() {
    MinimizeApplication();
}
