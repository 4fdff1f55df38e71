#pragma once
// The game's frame timer, checked against a monotonic clock. It wakes when the next whole
// interval is due, not before, and then fires with the number of whole intervals passed (the lag
// count); the remainder carries over to the next call. A call that falls due while the frames
// before are still on their way to the screen waits until the display can take the next, so that
// frames are drawn no faster than they can be shown; the time it waited comes with that call's
// lag count.

#include <QElapsedTimer>
#include <QMetaObject>
#include <QTimer>

#include <cstdint>
#include <functional>

namespace platform::dx {

class TDXTimer {
public:
    using TClock = std::function<std::int64_t()>;

    TDXTimer();
    ~TDXTimer();
    TDXTimer(const TDXTimer&) = delete;
    TDXTimer& operator=(const TDXTimer&) = delete;

    int Interval() const { return interval_; }
    void SetInterval(int ms);
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool value);
    // Calls per second over the last whole second.
    int FrameRate() const { return frameRate_; }

    // Fire only while the application is active.
    bool ActiveOnly = false;
    std::function<void(int lagCount)> OnTimer;
    std::function<void()> OnActivate;
    std::function<void()> OnDeactivate;
    // True while a frame drawn now would have to wait for the ones before it to reach the
    // screen: the call due now waits.
    std::function<bool()> FrameInFlight;
    // A frame in flight reached the screen: a call that waited for it runs as soon as the event
    // loop is back. A frame that never comes (its window left the screen) holds the call until
    // the next whole interval at most.
    void FrameShown();

    // Milliseconds of a monotonic clock; tests put their own in.
    void SetClock(TClock clock);
    // Looks at the clock and fires when due; the timer calls it when the next interval is due.
    void Poll();
    // Follows the application's active state (connected to the GUI application when one runs).
    void SetApplicationActive(bool active);
    // When the timer wakes next, in ms of its clock; -1 while it does not run.
    std::int64_t NextWake() const { return wake_; }

    // The turn on a processor that the thread making a timer asks the system for. Woken for a
    // frame, a thread with a shorter turn than a busy task on its processor takes it at once;
    // with the usual turn it often waits for the busy task's turn to end, up to a scheduler
    // tick. Threads it starts later inherit the turn; kernels before 6.12 ignore the request.
    static constexpr std::uint64_t kTurnNs = 500'000;
    // Asks for turns of ns for the calling thread (0: the system's usual turn). The thread
    // keeps its nice value; a thread under another policy than SCHED_OTHER is left alone.
    static void SetThreadTurn(std::uint64_t ns);

private:
    void restart();
    bool running() const { return enabled_ && (!ActiveOnly || active_); }
    // Sleeps until the next whole interval after now.
    void schedule(std::int64_t now);

    QTimer timer_;
    QElapsedTimer elapsed_;
    TClock clock_;
    QMetaObject::Connection stateConnection_;
    int interval_ = 1000;
    bool enabled_ = false;
    bool active_ = true;
    bool held_ = false;  // a call is due and waits for the last frame
    std::int64_t last_ = 0;
    std::int64_t wake_ = -1;
    std::int64_t rateStart_ = 0;
    int rateCount_ = 0;
    int frameRate_ = 0;
};

}  // namespace platform::dx
