#include "platform/dx/Timer.h"

#include <QGuiApplication>

#include <algorithm>

namespace platform::dx {

TDXTimer::TDXTimer() {
    elapsed_.start();
    clock_ = [this] { return elapsed_.elapsed(); };
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setInterval(1);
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
    if (enabled_) {
        timer_.start();
    } else {
        timer_.stop();
    }
}

void TDXTimer::SetClock(TClock clock) {
    clock_ = std::move(clock);
    restart();
}

void TDXTimer::restart() {
    last_ = clock_();
    rateStart_ = last_;
    rateCount_ = 0;
}

void TDXTimer::Poll() {
    if (!enabled_ || (ActiveOnly && !active_)) return;
    const std::int64_t now = clock_();
    const std::int64_t passed = now - last_;
    if (passed < interval_) return;
    const std::int64_t lag = passed / interval_;
    last_ += lag * interval_;
    ++rateCount_;
    if (now - rateStart_ >= 1000) {
        frameRate_ = int(rateCount_ * 1000 / (now - rateStart_));
        rateStart_ = now;
        rateCount_ = 0;
    }
    if (OnTimer) OnTimer(int(std::min<std::int64_t>(lag, 1 << 30)));
}

void TDXTimer::SetApplicationActive(bool active) {
    if (active == active_) return;
    active_ = active;
    if (active_) {
        // Time spent inactive is not owed to the game.
        if (ActiveOnly) restart();
        if (OnActivate) OnActivate();
    } else if (OnDeactivate) {
        OnDeactivate();
    }
}

}  // namespace platform::dx
