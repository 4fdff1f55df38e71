#pragma once
// The game's frame timer: a 1 ms precise timer checked against a monotonic clock. It fires when
// at least one whole interval has passed, reporting how many (the lag count); the remainder
// carries over to the next call.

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

    // Milliseconds of a monotonic clock; tests put their own in.
    void SetClock(TClock clock);
    // Looks at the clock and fires when due; the 1 ms timer calls it.
    void Poll();
    // Follows the application's active state (connected to the GUI application when one runs).
    void SetApplicationActive(bool active);

private:
    void restart();

    QTimer timer_;
    QElapsedTimer elapsed_;
    TClock clock_;
    QMetaObject::Connection stateConnection_;
    int interval_ = 1000;
    bool enabled_ = false;
    bool active_ = true;
    std::int64_t last_ = 0;
    std::int64_t rateStart_ = 0;
    int rateCount_ = 0;
    int frameRate_ = 0;
};

}  // namespace platform::dx
