#pragma once
// Takes a connection's events without a system call while nothing has arrived. A watcher thread
// sleeps in poll() on the connection and marks it readable when something arrives; only then is
// the socket read. Events that a reply or a flush brought along wait in xcb's queue with the
// socket empty: those are taken every time.

#include <xcb/xcb.h>

#include <atomic>
#include <functional>
#include <thread>

namespace platform::xcb {

class EventWatch {
public:
    using Take = std::function<void(const xcb_generic_event_t&)>;

    // The watcher starts with the first call; the connection must outlive the watch.
    explicit EventWatch(xcb_connection_t* connection) : connection_(connection) {}
    ~EventWatch();
    EventWatch(const EventWatch&) = delete;
    EventWatch& operator=(const EventWatch&) = delete;

    // Hands every event that has arrived to take, reading the socket only when the watcher saw
    // something there (or there is no watcher).
    void takeArrived(const Take& take);
    // Hands every event to take, reading the socket first in any case.
    void takeAll(const Take& take);

private:
    void start();
    void watch();
    void stop();

    xcb_connection_t* connection_;
    std::atomic<bool> readable_{true};
    std::atomic<bool> watching_{false};
    std::atomic<bool> stopping_{false};
    int wakeFd_ = -1;  // -2: no watcher could be had
    std::thread watcher_;
};

}  // namespace platform::xcb
