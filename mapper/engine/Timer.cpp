// The timer thread sleeps to absolute deadlines on the monotonic clock. A tick that overruns
// makes the thread skip the periods it missed, but TickCount still counts them, so durations
// stay true to the clock.

#include "Timer.h"

#include <sys/prctl.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <QString>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <memory>
#include <thread>

#include "AppInfo.h"
#include "Engine.h"
#include "Eventimpl.h"
#include "JoystickDI.h"
#include "Utils/LogFile.h"
#include "Utils/Utils.h"
#include "WindowMessages.h"

std::recursive_mutex csTimer;
std::atomic<bool> TimerDisabled{true};
bool TargetWindowChanged = false;
bool OwnWindowActive = false;
TWindowMirror WindowMirror;

namespace {

constexpr const char* JoystickUnit = "Joystick";
constexpr int MaxTurboMode = 4;
// Ticks run RetryDetection's search only when the low six bits of the tick count are all set,
// which is every 64th tick. At the 16 ms period that is about once every 1024 ms.
constexpr int DetectionRetryMask = 63;

// The probe is atomic so SetTimerProbe can swap it from another thread while the timer thread
// reads it. Null means no probe is called.
std::atomic<TTimerProbe> Probe{nullptr};
// Set by TimerDisable and cleared by TimerEnable; a restart of the timer keeps it.
bool DisabledByCaller = false;

// This reads the same clock that clock_nanosleep waits on, so deadlines built from it compare
// directly with the sleep target.
std::int64_t MonotonicNs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return std::int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec;
}

// The constructor starts the thread and the destructor stops and joins it, so destroying the
// object waits for any tick in progress to finish.
class TTimerThread {
public:
    explicit TTimerThread(int intervalMs)
        : periodNs_(std::int64_t{intervalMs} * 1'000'000), thread_([this] { Run(); }) {}
    int IntervalMs() const { return static_cast<int>(periodNs_ / 1'000'000); }
    // stop_ is only tested after each wake-up, so the join can wait up to one period plus a
    // running tick.
    ~TTimerThread() {
        stop_ = true;
        thread_.join();
    }
    TTimerThread(const TTimerThread&) = delete;
    TTimerThread& operator=(const TTimerThread&) = delete;

private:
    void Run() {
        // Wake-ups as close to the deadline as the kernel allows.
        prctl(PR_SET_TIMERSLACK, 1UL);
        RaiseToTimerPriority();
        // The first deadline is one period after the start, and every later deadline stays on that
        // grid.
        std::int64_t deadline = MonotonicNs() + periodNs_;
        while (!stop_) {
            const timespec at{static_cast<time_t>(deadline / 1'000'000'000),
                              static_cast<long>(deadline % 1'000'000'000)};
            // clock_nanosleep returns the error number rather than setting errno, so an
            // interrupted sleep is simply resumed toward the same absolute time.
            while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr) == EINTR) {
            }
            if (stop_) break;
            const std::int64_t late = std::max<std::int64_t>(MonotonicNs() - deadline, 0);
            if (const TTimerProbe probe = Probe.load(std::memory_order_relaxed)) probe(late);
            // Example with a 16 ms period and a wake 40 ms late: missed is 2, so TickCount gains 2
            // here plus 1 in TimerCallback. The next deadline moves 48 ms past the old one, which
            // is 8 ms from now.
            const std::int64_t missed = late / periodNs_;
            if (missed > 0) {
                TickCount.fetch_add(static_cast<std::int32_t>(static_cast<std::uint32_t>(missed)),
                                    std::memory_order_relaxed);
            }
            deadline += (missed + 1) * periodNs_;
            TimerCallback();
        }
    }

    const std::int64_t periodNs_;
    std::atomic<bool> stop_{false};
    // This member is declared last so that periodNs_ and stop_ are initialised before the thread
    // starts Run.
    std::thread thread_;
};

// Null while stopped; TimerTerminate resets it under csTimer, and TimerRunning and TimerInterval
// read it under csTimer.
std::unique_ptr<TTimerThread> Timer;

void FlushOutput() {
    if (auto* synthesizer = CurrentEvent->GetSynthesizer()) synthesizer->flush();
}

// Works only while no joystick exists; a successful detection is reported to the main window by a
// posted message.
void RetryDetection(std::int32_t tick) {
    if (JoystickCount.load() != 0 || (tick & DetectionRetryMask) != DetectionRetryMask) return;
    if (DetectJoysticks() > 0) {
        if (TEngineHost* host = GetEngineHost()) {
            host->PostToMainWindow(WM_QXD_STATUS_CHANGED);
        }
    }
}

void TrackForegroundWindow() {
    auto& display = GetForegroundQuery();
    const platform::output::WindowId window = display.foregroundWindow();
    // True only for the one tick in which the window changes. The path, title and ownership below
    // are worked out only then.
    TargetWindowChanged = window != LastForegroundWindow;
    LastForegroundWindow = window;
    if (!TargetWindowChanged) return;

    QString path;
    GetWindowFileName(window, path, 2048);
    const QString title = display.windowTitle(window, 2048);
    LOG_DEBUGF("Target window changed [HWND=%#08x, Path='%s', Title='%s']",
               static_cast<unsigned>(window), path.toUtf8().constData(),
               title.toUtf8().constData());
    const auto pid = display.windowProcessId(window);
    // A zero window never counts as the main window, even while the mirrored main window is still
    // 0.
    OwnWindowActive =
        (pid && *pid == getpid()) || (window != 0 && window == WindowMirror.MainWindow.load());
    // LastForegroundWindow is updated even while links are suspended, so a change made during
    // suspension is not reported later.
    if (!WindowMirror.AppLinksSuspended.load()) {
        if (TEngineHost* host = GetEngineHost()) host->OnTargetWindowChanged(path, title);
    }
}

}  // namespace

bool RaiseToTimerPriority() {
    // The highest priority among ordinary threads, as a time-critical thread has: it wakes
    // ahead of busy threads. A real-time class would too, but makes every wake-up of the X
    // server from this thread several times dearer.
    return setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), -20) == 0;
}

void SetTimerProbe(TTimerProbe probe) {
    Probe = probe;
}

std::unique_lock<std::recursive_mutex> SafeEnterCriticalSection(std::recursive_mutex& section) {
    return std::unique_lock(section);
}

void TimerInit() {
    // Example: TurboMode 2 gives speed 4 and a 4 ms period. Clamping keeps the period between 16
    // ms (mode 0) and 1 ms (mode 4).
    const int speed = 1 << std::clamp(AppInfo->TurboMode, 0, MaxTurboMode);
    const int interval = 16 / speed;
    LogFile.InfoF("TimerInit: Initializing timer with x%d speed mode (interval = %d msec)", speed,
                  interval);
    // The thread ticks at once, but TimerDisabled is still true at this point, from its start
    // value or from TimerTerminate, so its ticks do nothing until the flag below is set.
    Timer = std::make_unique<TTimerThread>(interval);
    {
        const std::lock_guard lock(csTimer);
        TimerDisabled = DisabledByCaller;
    }
    LogFile.Debug(JoystickUnit, 836, "TimerInit", "TimerInit: Timer initialized");
}

void TimerTerminate() {
    LogFile.Debug(JoystickUnit, 841, "TimerTerminate", "TimerTerminate: Terminating a timer...");
    // This is set before the lock is taken, so ticks that start while this waits return early.
    TimerDisabled = true;
    LogFile.Debug(JoystickUnit, 846, "TimerTerminate",
                  "TimerTerminate: SafeEnterCriticalSection: csTimer");
    {
        const auto lock = SafeEnterCriticalSection(csTimer);
        // Joining while csTimer is held cannot deadlock, because a tick only tries the lock and
        // never waits for it.
        Timer.reset();
        ReleaseAllOutput();
    }
    LogFile.Debug(JoystickUnit, 850, "TimerTerminate",
                  "TimerTerminate: LeavCriticalSection: csTimer");
    LogFile.Debug(JoystickUnit, 852, "TimerTerminate", "TimerTerminate: Timer terminated");
}

bool TimerRunning() {
    const std::lock_guard lock(csTimer);
    return Timer != nullptr;
}

int TimerInterval() {
    const std::lock_guard lock(csTimer);
    return Timer != nullptr ? Timer->IntervalMs() : 0;
}

namespace {

void DisableTicks(bool releaseOutput) {
    LogFile.Debug(JoystickUnit, 858, "TimerDisable", "TimerDisable: SafeEnterCriticalSection");
    {
        // Waiting for the lock lets a tick that holds it finish before the flag and the release
        // take effect.
        const auto lock = SafeEnterCriticalSection(csTimer);
        TimerDisabled = true;
        DisabledByCaller = true;
        if (releaseOutput) ReleaseAllOutput();
    }
    LogFile.Debug(JoystickUnit, 862, "TimerDisable", "TimerDisable: LeaveCriticalSection");
    LogFile.Debug(JoystickUnit, 863, "TimerDisable", "TimerDisable: Timer is disabled");
}

}  // namespace

void TimerDisable() {
    DisableTicks(true);
}

void TimerEnable() {
    LogFile.Debug(JoystickUnit, 869, "TimerEnable", "TimerEnable: SafeEnterCriticalSection");
    {
        const auto lock = SafeEnterCriticalSection(csTimer);
        TimerDisabled = false;
        DisabledByCaller = false;
    }
    LogFile.Debug(JoystickUnit, 873, "TimerEnable", "TimerEnable: LeaveCriticalSection");
    LogFile.Debug(JoystickUnit, 874, "TimerEnable", "TimerEnable: Timer is enabled");
}

TTimerPause::TTimerPause(Output output) {
    {
        const std::lock_guard lock(csTimer);
        // The caller's own setting is recorded before this pause disables ticks, so the destructor
        // can tell whether to enable them again.
        wasDisabled_ = DisabledByCaller;
    }
    DisableTicks(output == Output::Release);
}

TTimerPause::~TTimerPause() {
    if (!wasDisabled_ && !WindowMirror.JoystickSuspended.load()) TimerEnable();
}

void TimerCallback() {
    // Every tick is counted, even when it does no work because ticks are disabled or the lock is
    // busy.
    const std::int32_t tick = TickCount.fetch_add(1, std::memory_order_relaxed) + 1;
    const bool timed = LogFile.DebugEnabled.load(std::memory_order_relaxed);
    const auto start =
        timed ? std::chrono::steady_clock::now() : std::chrono::steady_clock::time_point{};
    if (TimerDisabled.load()) return;
    // A busy main thread costs this tick its work; the thread never blocks.
    std::unique_lock lock(csTimer, std::try_to_lock);
    if (!lock.owns_lock()) return;

    RetryDetection(tick);
    TrackForegroundWindow();
    if (JoystickCount.load() > 0) ProcessJoysticks();
    FlushOutput();
    // The lock is dropped before timing and logging, so the log write does not keep the main
    // thread waiting.
    lock.unlock();

    if (timed) {
        const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
                              std::chrono::steady_clock::now() - start)
                              .count();
        // took is whole milliseconds rounded down, so only ticks of 2 ms or more are logged.
        if (took > 1) LOG_DEBUGF("Timer callback %d took %d ms", tick, static_cast<int>(took));
    }
}
