/*
 * A thread of its own accepts connections: it polls an eventfd and the listening socket, accepts
 * everything queued, and keys each peer by a 16-byte address. Connections that fit under the
 * per-address and total caps wait in a deque, and the rest are reset. The first connection that
 * starts the queue triggers one wake; the program then calls Take under the same mutex until More
 * is false. The destructor signals the eventfd, joins the thread and resets the connections that
 * were never taken.
 */
#include "platform/dx/Acceptor.h"

#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>
#include <utility>

namespace platform::dx {

namespace {

// An IPv4 machine has one address whether it came by IPv4 or IPv6 (as ::ffff:a.b.c.d).
std::array<std::uint8_t, 16> addressOf(const sockaddr_storage& from) {
    std::array<std::uint8_t, 16> key{};
    if (from.ss_family == AF_INET) {
        const auto& v4 = reinterpret_cast<const sockaddr_in&>(from);
        key[10] = key[11] = 0xFF;
        std::memcpy(key.data() + 12, &v4.sin_addr, 4);
    } else if (from.ss_family == AF_INET6) {
        const auto& v6 = reinterpret_cast<const sockaddr_in6&>(from);
        std::memcpy(key.data(), &v6.sin6_addr, 16);
    }
    return key;
}

// Out of descriptors, a connection stays queued and the socket readable: the thread waits a
// little rather than spin.
constexpr int OutOfDescriptorsWaitMs = 10;

}  // namespace

void ResetConnection(int descriptor) {
    // Linger on with a zero timeout makes close send a reset and drop any unsent data at once.
    const linger now{1, 0};
    ::setsockopt(descriptor, SOL_SOCKET, SO_LINGER, &now, sizeof now);
    ::close(descriptor);
}

TAcceptor::TAcceptor(int listenDescriptor, std::size_t perAddress, std::size_t inAll,
                     std::function<void()> wake)
    : listen_(listenDescriptor),
      perAddress_(perAddress),
      inAll_(inAll),
      wake_(std::move(wake)),
      stop_(::eventfd(0, EFD_CLOEXEC)) {
    // The thread is started last; if it cannot start, the destructor never runs, so the eventfd is
    // closed here before rethrowing.
    if (stop_ < 0) throw std::system_error(errno, std::generic_category(), "eventfd");
    try {
        thread_ = std::thread([this] { run(); });
    } catch (const std::system_error&) {
        ::close(stop_);
        throw;
    }
}

TAcceptor::~TAcceptor() {
    const std::uint64_t one = 1;
    // Writing to the eventfd makes it readable, so run returns and join can finish; the write is
    // retried on EINTR.
    while (::write(stop_, &one, sizeof one) < 0 && errno == EINTR) {
    }
    thread_.join();
    ::close(stop_);
    // After join no other thread touches waiting_, so no lock is needed.
    for (const TWaiting& w : waiting_) ResetConnection(w.Descriptor);
}

TAcceptor::TTaken TAcceptor::Take(std::size_t most) {
    TTaken taken;
    const std::lock_guard lock(mutex_);
    while (!waiting_.empty() && taken.Descriptors.size() < most) {
        const TWaiting w = waiting_.front();
        waiting_.pop_front();
        // Erasing entries at zero keeps byAddress_ holding only addresses that still have
        // connections waiting.
        if (--byAddress_[w.Address] == 0) byAddress_.erase(w.Address);
        taken.Descriptors.push_back(w.Descriptor);
    }
    taken.More = !waiting_.empty();
    // While More is true woken_ stays set and offer sends no new wake; for example, with 5
    // waiting, Take(3) returns 3 and More, and the caller must call Take again itself.
    woken_ = taken.More;
    return taken;
}

void TAcceptor::run() {
    pollfd fds[2] = {{stop_, POLLIN, 0}, {listen_, POLLIN, 0}};
    bool starved = false;
    for (;;) {
        // When starved, the listening socket stays readable, so only the eventfd is polled, with a
        // 10 ms timeout.
        const int ready = starved ? ::poll(fds, 1, OutOfDescriptorsWaitMs) : ::poll(fds, 2, -1);
        if (ready < 0 && errno != EINTR) return;
        // A stop request is checked before any further accepting.
        if (fds[0].revents != 0) return;
        starved = !acceptAll();
    }
}

bool TAcceptor::acceptAll() {
    for (;;) {
        sockaddr_storage from{};
        socklen_t size = sizeof from;
        const int descriptor = ::accept4(listen_, reinterpret_cast<sockaddr*>(&from), &size,
                                         SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (descriptor >= 0) {
            offer(descriptor, addressOf(from));
        } else if (errno != EINTR && errno != ECONNABORTED) {
            // An empty queue (EAGAIN) returns true, and descriptor or memory exhaustion returns
            // false so that run waits.
            return errno != EMFILE && errno != ENFILE && errno != ENOBUFS && errno != ENOMEM;
        }
    }
}

void TAcceptor::offer(int descriptor, const TAddress& address) {
    bool wake = false;
    {
        const std::lock_guard lock(mutex_);
        const auto it = byAddress_.find(address);
        // With perAddress 2, a third waiting connection from the same address is reset, as is any
        // connection once inAll are waiting.
        if (waiting_.size() < inAll_ && (it == byAddress_.end() || it->second < perAddress_)) {
            waiting_.push_back({descriptor, address});
            ++byAddress_[address];
            // Only the first offer since Take last emptied the queue sends a wake.
            wake = !std::exchange(woken_, true);
            descriptor = -1;
        }
    }
    // The reset and the wake happen outside the lock, so a wake that calls Take directly does not
    // deadlock.
    if (descriptor >= 0) ResetConnection(descriptor);
    if (wake) wake_();
}

}  // namespace platform::dx
