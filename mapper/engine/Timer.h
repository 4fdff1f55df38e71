#pragma once
// The periodic timer that drives the engine, the lock that keeps its ticks apart from the main
// thread's changes, and the work each tick does before the engine runs: retrying detection
// while no controller exists and following the window in front.

#include <atomic>
#include <cstdint>
#include <mutex>

#include "platform/output/Output.h"

// Held by every tick for its whole work and by the main thread around every change of what a
// tick reads. A tick only tries it: a busy lock costs the tick, never blocks the timer thread.
extern std::recursive_mutex csTimer;
// Ticks do nothing while set.
extern std::atomic<bool> TimerDisabled;
// The window in front changed in this tick.
extern bool TargetWindowChanged;
// The window in front belongs to this program.
extern bool OwnWindowActive;

// What ticks read of the windows, mirrored by the main thread whenever it changes.
struct TWindowMirror {
    std::atomic<platform::output::WindowId> MainWindow{0};
    // The application shows its main window (cleared while minimised to the tray).
    std::atomic<bool> ShowMainForm{true};
    // The check marks of the menu items that suspend application links and joystick processing.
    std::atomic<bool> AppLinksSuspended{false};
    std::atomic<bool> JoystickSuspended{false};
    // The device configuration dialog; 0 while it does not exist.
    std::atomic<platform::output::WindowId> DeviceDialog{0};
};
extern TWindowMirror WindowMirror;

// Starts the timer at the speed mode's period. A suspension in force stays in force.
void TimerInit();
// Stops the timer; held output is released.
void TimerTerminate();
// A timer thread exists (started and not terminated), whether its ticks are disabled or not.
bool TimerRunning();
// Its period in ms; 0 while stopped.
int TimerInterval();
// Stop and restart ticks without stopping the timer; disabling releases held output.
void TimerDisable();
void TimerEnable();
// Enters the section and holds it while the returned lock lives; the timer thread never waits
// for the main thread, so this simply waits.
[[nodiscard]] std::unique_lock<std::recursive_mutex> SafeEnterCriticalSection(
    std::recursive_mutex& section);
// One tick: what the timer thread runs every period.
void TimerCallback();

// Stops ticks while it lives; afterwards they run again only when they ran before and the user
// has not suspended joystick processing meanwhile.
class TTimerPause {
public:
    // A short pause that releases what it must itself keeps held output (no key blinks up and
    // down); one that lasts, or renumbers the controllers, releases it.
    enum class Output { Release, Keep };
    explicit TTimerPause(Output output = Output::Release);
    ~TTimerPause();
    TTimerPause(const TTimerPause&) = delete;
    TTimerPause& operator=(const TTimerPause&) = delete;

private:
    bool wasDisabled_;
};

// Gives the calling thread the timer thread's priority; false where the system refuses it.
bool RaiseToTimerPriority();

// Told after every wake-up of the timer thread how late it woke, in nanoseconds.
using TTimerProbe = void (*)(std::int64_t lateNs);
void SetTimerProbe(TTimerProbe probe);
