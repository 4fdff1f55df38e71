#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace platform::dx {

// Closes a connection with a reset: the closing costs nothing more.
void ResetConnection(int descriptor);

// Takes a listening socket's connections off the system's queue on a thread of its own, as fast
// as they come however busy the program is, so that a machine that opens connections as fast
// as it can never fills the queue and keeps another machine's connection from being answered.
// Each address has at most `perAddress` connections waiting to be taken, all addresses
// `inAll`; any other is reset as it comes.
class TAcceptor {
public:
    // `wake` is called on the acceptor's thread when connections start waiting; the program
    // then takes them, until Take says none are left. Throws std::system_error when the system
    // has no room for the thread.
    TAcceptor(int listenDescriptor, std::size_t perAddress, std::size_t inAll,
              std::function<void()> wake);
    TAcceptor(const TAcceptor&) = delete;
    TAcceptor& operator=(const TAcceptor&) = delete;
    // Stops the thread and closes the connections nobody took.
    ~TAcceptor();

    struct TTaken {
        std::vector<int> Descriptors;  // oldest first; the caller owns them
        bool More = false;             // others wait; no wake comes for them
    };
    TTaken Take(std::size_t most);

private:
    using TAddress = std::array<std::uint8_t, 16>;
    struct TWaiting {
        int Descriptor;
        TAddress Address;
    };
    void run();
    // False when out of descriptors.
    bool acceptAll();
    void offer(int descriptor, const TAddress& address);

    const int listen_;
    const std::size_t perAddress_;
    const std::size_t inAll_;
    const std::function<void()> wake_;
    int stop_ = -1;  // an eventfd: readable once the thread is to end
    std::mutex mutex_;
    std::deque<TWaiting> waiting_;
    std::map<TAddress, std::size_t> byAddress_;
    bool woken_ = false;  // a wake went out and Take has not yet emptied the queue
    std::thread thread_;  // last: it starts once the rest is there
};

}  // namespace platform::dx
