/*
 * Owns the engine's surroundings for the program's run: Start opens the controllers, creates the
 * remote-button receiver and the profile and application-link managers, publishes each through its
 * global pointer and installs itself as the engine host. The timer runs only while the controllers
 * are open, and every path that stops it goes through StopTimer, so TimerStarted_ matches the
 * timer. Suspend and Resume close and reopen the controllers around a system suspend. Shutdown
 * undoes Start in reverse and runs once, from the destructor at the latest. The two suspension
 * switches live in WindowMirror, and only the joystick switch acts on the timer.
 */
#include "EngineRunner.h"

#include "AppInfo.h"
#include "AppLink/AppLinkManager.h"
#include "ConfigFileManager.h"
#include "JoystickDI.h"
#include "RecvMessage.h"
#include "Timer.h"
#include "Utils/LogFile.h"

// Only stores its arguments; nothing opens until Start.
TEngineRunner::TEngineRunner(TProfilePrompts* prompts, TPost toMainWindow, TPost toDeviceDialog)
    : Prompts(prompts),
      ToMainWindow(std::move(toMainWindow)),
      ToDeviceDialog(std::move(toDeviceDialog)) {}

TEngineRunner::~TEngineRunner() {
    // The Started guard turns this into nothing when Shutdown already ran.
    Shutdown();
}

bool TEngineRunner::Start() {
    // Neither switch is stored: every run starts with both off.
    WindowMirror.JoystickSuspended = false;
    WindowMirror.AppLinksSuspended = false;
    // The managers below are created even when this fails, so profiles and links still load
    // without controllers.
    InputDevicesReady_ = InitInputDevices();
    if (!InputDevicesReady_) DeinitInputDevices();
    OwnRecvMessage = std::make_unique<TRecvMessage>();
    RecvMessage = OwnRecvMessage.get();
    OwnConfigFileManager = std::make_unique<TConfigFileManager>(Prompts);
    // Each global pointer is set right after its object is created, before the next manager's
    // start-up runs.
    ConfigFileManager = OwnConfigFileManager.get();
    ConfigFileManager->Init();
    OwnAppLinkManager = std::make_unique<TAppLinkManager>();
    AppLinkManager = OwnAppLinkManager.get();
    AppLinkManager->Load(AppInfo->ConfigDir);
    // The host is installed only after all three globals are published, so a tick reaching the
    // host finds the profile manager in place.
    SetEngineHost(this);
    Started = true;
    // The managers exist whatever this returns; only the timer depends on it.
    return InputDevicesReady_;
}

void TEngineRunner::StartTimer() {
    // The flag check means a second call never starts a second timer.
    if (!InputDevicesReady_ || TimerStarted_) return;
    TimerInit();
    TimerStarted_ = true;
}

void TEngineRunner::StopTimer() {
    if (TimerStarted_) TimerTerminate();
    // Cleared even when no timer ran, so the flag always describes the timer.
    TimerStarted_ = false;
}

void TEngineRunner::StopDevices() {
    StopTimer();
    // The timer stops first so no tick polls controllers that are being released.
    if (InputDevicesReady_) DeinitInputDevices();
    InputDevicesReady_ = false;
}

void TEngineRunner::Shutdown() {
    // Started is cleared first, so a second call, such as the destructor's after an explicit
    // Shutdown, does nothing.
    if (!Started) return;
    Started = false;
    StopTimer();
    // The host is withdrawn after the timer stops and before any manager it forwards to is
    // deleted.
    SetEngineHost(nullptr);
    StopDevices();
    // Each global is nulled before its object is destroyed.
    AppLinkManager = nullptr;
    OwnAppLinkManager.reset();
    ConfigFileManager = nullptr;
    OwnConfigFileManager.reset();
    RecvMessage = nullptr;
    OwnRecvMessage.reset();
}

void TEngineRunner::Suspend() {
    LogFile.InfoW(QStringLiteral("Received PBT_APMSUSPEND: Disabling a timer..."));
    StopDevices();
}

void TEngineRunner::Resume() {
    LogFile.InfoW(QStringLiteral("Received PBT_APMRESUMESUSPEND: Reinitializing joysticks..."));
    // A resume without a suspend before it must not leave a second timer or device set.
    StopDevices();
    InputDevicesReady_ = InitInputDevices();
    // Without controllers the timer stays stopped rather than poll released devices.
    StartTimer();
    // A freshly started timer runs, so it is disabled again when the user had switched joystick
    // processing off.
    if (TimerStarted_ && JoystickProcessingSuspended()) TimerDisable();
}

void TEngineRunner::SuspendJoystickProcessing(bool suspended) {
    // Stored before the timer changes, so JoystickProcessingSuspended reports the new state as
    // soon as this returns.
    WindowMirror.JoystickSuspended = suspended;
    if (suspended) {
        LogFile.InfoW(QStringLiteral("Disabling joystick processing temporarily"));
        TimerDisable();
    } else {
        LogFile.InfoW(QStringLiteral("Enabling joystick processing"));
        TimerEnable();
    }
}

void TEngineRunner::SuspendAppLinks(bool suspended) {
    // Only the flag and the log change here; nothing stops or starts.
    WindowMirror.AppLinksSuspended = suspended;
    LogFile.InfoW(suspended ? QStringLiteral("AppLink is temporarily disabled")
                            : QStringLiteral("AppLink is enabled now"));
}

bool TEngineRunner::JoystickProcessingSuspended() const {
    return WindowMirror.JoystickSuspended.load();
}

void TEngineRunner::Redetect() {
    // Detection runs with the timer disabled, and the timer is enabled again only when the user
    // has not suspended joystick processing.
    TimerDisable();
    DetectJoysticks();
    if (!JoystickProcessingSuspended()) TimerEnable();
}

TConfigFile* TEngineRunner::CurrentProfile() {
    // Null once Shutdown has deleted the manager, which the engine reads as having no profile.
    return ConfigFileManager != nullptr ? ConfigFileManager->CurrentConfig : nullptr;
}

void TEngineRunner::LoadConfigFile(const QString& name) {
    // These forwards do nothing before Start and after Shutdown, when the manager pointer is null.
    if (ConfigFileManager != nullptr) ConfigFileManager->LoadConfigFile(name);
}

void TEngineRunner::OnTargetWindowChanged(const QString& path, const QString& title) {
    if (ConfigFileManager != nullptr) ConfigFileManager->OnTargetWindowChanged(path, title);
}

void TEngineRunner::PostToMainWindow(std::uint32_t message) {
    // An empty posting function makes the notice vanish.
    if (ToMainWindow) ToMainWindow(message);
}

void TEngineRunner::PostToDeviceDialog(std::uint32_t message) {
    if (ToDeviceDialog) ToDeviceDialog(message);
}
