#pragma once
// The per-tick mapping engine: polls the controllers the current profile covers, applies the
// aliases, SHIFT chains, toggles and scaling, and hands every assigned input its value.

#include <QString>

#include <atomic>
#include <cstdint>

#include "Joybutton.h"

class TConfigFile;
class TJoystick;

// What the tick needs of the program around it. The program installs its host at start; tests
// install their own.
class TEngineHost {
public:
    virtual ~TEngineHost() = default;
    // The profile manager's current profile; null while there is none.
    virtual TConfigFile* CurrentProfile() = 0;
    // A mapped input asked for another profile (on the timer thread, inside the tick).
    virtual void LoadConfigFile(const QString& name) = 0;
    // The window in front changed and application links are not suspended.
    virtual void OnTargetWindowChanged(const QString& path, const QString& title) = 0;
    // Posts (never sends) a notice; the window handles it on the main thread.
    virtual void PostToMainWindow(std::uint32_t message) = 0;
    virtual void PostToDeviceDialog(std::uint32_t message) = 0;
};

void SetEngineHost(TEngineHost* host);
TEngineHost* GetEngineHost();

// Pressed-input notices are coalesced: one waits in the main window's queue at a time. The
// main window calls this when it takes the notice, before it paints.
void ButtonsChangedHandled();

// The mapping in use per joystick number: the profile's own or a SHIFT target.
extern TJoystick* ActiveJoystick[MaxJoysticks];
// Read by the main window when it paints.
extern std::atomic<std::uint8_t> ButtonPressed[MaxJoysticks][NumButtons];
extern std::atomic<std::uint8_t> AnyButtonPressed[MaxJoysticks];
// TickCount of the last rising edge of ButtonPressed.
extern std::int32_t ButtonPressTick[MaxJoysticks][NumButtons];
// The profile processed by the previous tick.
extern TConfigFile* LastConfig;
// A profile-switch input whose switch ends this tick; null none.
extern TJoyButton* PendingProfileSwitch;
// A sprung absolute-mouse axis was off centre in the last tick that positioned the mouse.
extern bool SpringActive;

// One tick of the engine; the timer calls it with csTimer held.
void ProcessJoysticks();
// Every joystick number back to the current profile's own mapping.
void ResetActiveJoysticks();
// Sets the larger of the two to value; when they are equal, neither changes.
void SetLargerOfPair(int& first, int& second, int value);
// Stick acceleration and the two-axis level switch, slider acceleration, then the speed
// factor, over the 88 mapped values of one joystick.
void ScaleMappedValues(const TJoystick* mapping, int mapped[], float speed, float sharpness);
// Releases everything every mapping in use holds: a controller that went away, or ticks that
// stop producing output, must not leave keys down.
void ReleaseAllOutput();
