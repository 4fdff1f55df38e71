#include "platform/dx/Timer.h"

#include <QGuiApplication>

#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>

namespace platform::dx {

namespace {

// The kernel's sched_attr as first defined: the C library declares none, and the kernel's
// header clashes with the C library's.
struct SchedulingAttributes {
    std::uint32_t size;
    std::uint32_t policy;
    std::uint64_t flags;
    std::int32_t nice;
    std::uint32_t priority;
    std::uint64_t runtime;
    std::uint64_t deadline;
    std::uint64_t period;
};
static_assert(sizeof(SchedulingAttributes) == 48);

constexpr std::uint64_t kResetOnFork = 0x01;

}  // namespace

void TDXTimer::SetThreadTurn(std::uint64_t ns) {
    SchedulingAttributes attributes{};
    if (syscall(SYS_sched_getattr, 0, &attributes, sizeof attributes, 0) != 0) return;
    if (attributes.policy != SCHED_OTHER) return;
    attributes.size = sizeof attributes;
    attributes.flags &= kResetOnFork;
    attributes.runtime = ns;
    syscall(SYS_sched_setattr, 0, &attributes, 0);
}

TDXTimer::TDXTimer() {
    SetThreadTurn(kTurnNs);
    elapsed_.start();
    clock_ = [this] { return elapsed_.elapsed(); };
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setSingleShot(true);
    QObject::connect(&timer_, &QTimer::timeout, [this] { Poll(); });
    // Only a GUI application knows whether it is active; without one the timer counts as active.
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        active_ = app->applicationState() == Qt::ApplicationActive;
        stateConnection_ = QObject::connect(
            app, &QGuiApplication::applicationStateChanged, [this](Qt::ApplicationState state) {
                SetApplicationActive(state == Qt::ApplicationActive);
            });
    }
}

TDXTimer::~TDXTimer() {
    QObject::disconnect(stateConnection_);
}

void TDXTimer::SetInterval(int ms) {
    interval_ = std::max(ms, 1);
    restart();
}

void TDXTimer::SetEnabled(bool value) {
    if (enabled_ == value) return;
    enabled_ = value;
    restart();
}

void TDXTimer::SetClock(TClock clock) {
    clock_ = std::move(clock);
    restart();
}

void TDXTimer::restart() {
    held_ = false;
    last_ = clock_();
    rateStart_ = last_;
    rateCount_ = 0;
    schedule(last_);
}

void TDXTimer::schedule(std::int64_t now) {
    if (!running()) {
        timer_.stop();
        wake_ = -1;
        return;
    }
    wake_ = last_ + ((now - last_) / interval_ + 1) * interval_;
    timer_.start(int(std::clamp<std::int64_t>(wake_ - now, 1, interval_)));
}

void TDXTimer::Poll() {
    const std::int64_t now = clock_();
    if (!running()) {
        schedule(now);
        return;
    }
    const std::int64_t passed = now - last_;
    // A call held for the last frame runs when FrameShown says it came; the next whole
    // interval is only the fallback.
    held_ = passed >= interval_ && FrameInFlight && FrameInFlight();
    if (passed < interval_ || held_) {
        schedule(now);
        return;
    }
    const std::int64_t lag = passed / interval_;
    last_ += lag * interval_;
    ++rateCount_;
    if (now - rateStart_ >= 1000) {
        frameRate_ = int(rateCount_ * 1000 / (now - rateStart_));
        rateStart_ = now;
        rateCount_ = 0;
    }
    // Armed before the call: a dialog the call opens runs its own loop, in which the timer goes
    // on firing as before.
    schedule(now);
    if (OnTimer) OnTimer(int(std::min<std::int64_t>(lag, 1 << 30)));
}

void TDXTimer::FrameShown() {
    if (!held_ || !running()) return;
    held_ = false;
    // Not from here: the call draws and presents the next frame, and this may run inside the
    // paint of the last one.
    wake_ = clock_();
    timer_.start(0);
}

void TDXTimer::SetApplicationActive(bool active) {
    if (active == active_) return;
    active_ = active;
    if (active_) {
        // Time spent inactive is not owed to the game.
        if (ActiveOnly) restart();
        if (OnActivate) OnActivate();
    } else {
        schedule(clock_());
        if (OnDeactivate) OnDeactivate();
    }
}

}  // namespace platform::dx
