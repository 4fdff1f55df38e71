/*
 * Lets a caller drain a connection's events and skip the socket read when nothing new has arrived.
 * readable_ is passed back and forth: the watcher thread waits until takeArrived clears it, then
 * sleeps in poll() and sets it when input comes. takeArrived reads the socket only when it clears
 * that flag, and otherwise takes xcb's queue alone. A failed eventfd, or a watcher that left its
 * loop, makes every call read the socket.
 */
#include "platform/xcb/EventWatch.h"

#include "platform/xcb/Reply.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace platform::xcb {

namespace {

// Drains until the poll function returns null; each event is freed once take has seen it.
void takeEach(xcb_generic_event_t* (*next)(xcb_connection_t*), xcb_connection_t* connection,
              const EventWatch::Take& take) {
    while (const Reply<xcb_generic_event_t> event{next(connection)}) take(*event);
}

}  // namespace

EventWatch::~EventWatch() {
    stop();
}

void EventWatch::start() {
    // -2 marks a failed eventfd, so later calls do not try again.
    if (watcher_.joinable() || wakeFd_ == -2) return;
    wakeFd_ = eventfd(0, EFD_CLOEXEC);
    if (wakeFd_ < 0) {
        wakeFd_ = -2;  // every call reads the socket
        return;
    }
    watching_ = true;
    watcher_ = std::thread([this] { watch(); });
}

void EventWatch::watch() {
    const int fd = xcb_get_file_descriptor(connection_);
    while (!stopping_) {
        // Blocks while the last notice is still unclaimed; readable_ starts true, so the first
        // takeArrived reads the socket.
        readable_.wait(true);
        if (stopping_) break;
        pollfd fds[2] = {{fd, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (stopping_ || (fds[0].revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) break;
        if (fds[0].revents & POLLIN) readable_ = true;
    }
    watching_ = false;
}

void EventWatch::stop() {
    if (!watcher_.joinable()) return;
    stopping_ = true;
    // Wakes a watcher in poll(); one that waits for its notice to be taken wakes below.
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto written = write(wakeFd_, &one, sizeof one);
    readable_ = false;
    readable_.notify_all();
    watcher_.join();
    close(wakeFd_);
}

void EventWatch::takeArrived(const Take& take) {
    start();
    if (!watching_.load()) {
        takeEach(xcb_poll_for_event, connection_, take);
    } else if (readable_.exchange(false)) {
        takeEach(xcb_poll_for_event, connection_, take);
        // Lets the watcher poll again.
        readable_.notify_one();
    } else {
        takeEach(xcb_poll_for_queued_event, connection_, take);
    }
}

void EventWatch::takeAll(const Take& take) {
    takeEach(xcb_poll_for_event, connection_, take);
}

}  // namespace platform::xcb
