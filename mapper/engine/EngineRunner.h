#pragma once
// The engine's life in the program: the controllers, the remote-button receiver, the profile and
// application-link managers and the timer, from start to shutdown and across a system suspend,
// together with the user's two suspension switches. It is the engine's host: ticks reach the
// profile manager through it and the windows through the two posting functions it is given.

#include "Engine.h"

#include <cstdint>
#include <functional>
#include <memory>

class TAppLinkManager;
class TConfigFileManager;
class TProfilePrompts;
class TRecvMessage;

class TEngineRunner : public TEngineHost {
public:
    // Both run on whichever thread posts, the timer thread included.
    using TPost = std::function<void(std::uint32_t message)>;

    TEngineRunner(TProfilePrompts* prompts, TPost toMainWindow, TPost toDeviceDialog);
    ~TEngineRunner() override;
    TEngineRunner(const TEngineRunner&) = delete;
    TEngineRunner& operator=(const TEngineRunner&) = delete;

    // Opens the controllers, then publishes RecvMessage, ConfigFileManager (profiles listed, the
    // current one loaded) and AppLinkManager (links loaded) and becomes the engine's host. False
    // when the controller subsystem cannot be opened; the timer then never starts.
    bool Start();
    // The timer, unless the controllers failed to open.
    void StartTimer();
    // Stops the timer; held output is released.
    void StopTimer();
    // Stops the timer, releases the controllers and deletes AppLinkManager, ConfigFileManager
    // (which saves a modified current profile) and RecvMessage, in that order.
    void Shutdown();

    // System suspend: neither timer nor controllers until Resume.
    void Suspend();
    // Controllers opened anew and one timer, also without a Suspend before; the user's
    // suspension of joystick processing stays in force. Without controllers no timer runs.
    void Resume();

    // The user's switches; both stay as they are across Resume and Redetect.
    void SuspendJoystickProcessing(bool suspended);
    void SuspendAppLinks(bool suspended);
    bool JoystickProcessingSuspended() const;
    // Detects the controllers anew with ticks stopped meanwhile.
    void Redetect();

    bool InputDevicesReady() const { return InputDevicesReady_; }

    TConfigFile* CurrentProfile() override;
    void LoadConfigFile(const QString& name) override;
    void OnTargetWindowChanged(const QString& path, const QString& title) override;
    void PostToMainWindow(std::uint32_t message) override;
    void PostToDeviceDialog(std::uint32_t message) override;

private:
    void StopDevices();

    TProfilePrompts* Prompts;
    TPost ToMainWindow;
    TPost ToDeviceDialog;
    std::unique_ptr<TRecvMessage> OwnRecvMessage;
    std::unique_ptr<TConfigFileManager> OwnConfigFileManager;
    std::unique_ptr<TAppLinkManager> OwnAppLinkManager;
    bool InputDevicesReady_ = false;
    bool TimerStarted_ = false;
    bool Started = false;
};
