#pragma once
// The machines the session tests put around a host: one with everything it was told recorded,
// and plain sockets that speak, read or stay deaf as a test tells them.

#include "platform/dx/Play.h"
#include "tests/support/EventLimit.h"

#include <QHostAddress>
#include <QTcpSocket>
#include <QTest>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace sessiontest {

using namespace platform::dx;

inline const QByteArray AppId = QByteArray("tank-session-id!");

inline bool waitFor(const std::function<bool()>& done) {
    return QTest::qWaitFor(done, EventLimitMs);
}

inline QByteArray u32(std::uint32_t v) {
    QByteArray b;
    for (int i = 0; i < 4; ++i) b.append(char((v >> (8 * i)) & 0xFF));
    return b;
}

// A machine with everything it was told recorded.
struct Machine {
    std::unique_ptr<TDXPlay> Play = std::make_unique<TDXPlay>(AppId);
    std::vector<std::string> Added, Deleted;
    std::vector<std::pair<TPlayerId, QByteArray>> Messages;
    int Lost = 0;
    int Joined = 0;  // 1 joined, -1 refused or failed
    TJoinFailure Reason = TJoinFailure::None;

    Machine() {
        Play->OnAddPlayer = [this](const TPlayerInfo& p) { Added.push_back(p.Name); };
        Play->OnDeletePlayer = [this](const TPlayerInfo& p) { Deleted.push_back(p.Name); };
        Play->OnMessage = [this](TPlayerId from, const std::uint8_t* d, std::size_t n) {
            Messages.emplace_back(from, QByteArray(reinterpret_cast<const char*>(d), qsizetype(n)));
        };
        Play->OnSessionLost = [this] { ++Lost; };
        Play->OnJoined = [this](bool ok, TJoinFailure why) {
            Joined = ok ? 1 : -1;
            Reason = why;
        };
        Play->SetDispatch(true);
    }
};

// A raw TCP peer that speaks whatever it is told to.
struct RawPeer {
    QTcpSocket Socket;
    bool connect(quint16 port) {
        Socket.connectToHost(QHostAddress::LocalHost, port);
        return Socket.waitForConnected(10000);
    }
    // From a local address of its own, the event loop running meanwhile; false when the
    // connection did not come about within `limitMs`.
    bool connectFrom(const QHostAddress& from, quint16 port, int limitMs) {
        if (!Socket.bind(from)) return false;
        Socket.connectToHost(QHostAddress::LocalHost, port);
        return QTest::qWaitFor(
                   [&] {
                       return Socket.state() != QAbstractSocket::ConnectingState &&
                              Socket.state() != QAbstractSocket::HostLookupState;
                   },
                   limitMs) &&
               Socket.state() == QAbstractSocket::ConnectedState;
    }
    void send(const QByteArray& bytes) {
        Socket.write(bytes);
        Socket.flush();
    }
    bool waitClosed() {
        return waitFor([&] { return Socket.state() == QAbstractSocket::UnconnectedState; });
    }
};

// A machine that joins and does not read, until told to: a plain socket outside the event loop
// with a small receive window, whose writes go as far as the host takes them.
class DeafPeer {
public:
    bool Join(quint16 port, const QByteArray& hello) {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        const int small = 4096;
        ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(port);
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(fd_, reinterpret_cast<const sockaddr*>(&to), sizeof to) != 0) return false;
        ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) | O_NONBLOCK);
        return Flood(hello) == std::size_t(hello.size());
    }
    // What the host's side takes now of the bytes.
    std::size_t Flood(const QByteArray& bytes) {
        const ssize_t n = ::send(fd_, bytes.constData(), std::size_t(bytes.size()), MSG_NOSIGNAL);
        return n > 0 ? std::size_t(n) : 0;
    }
    // What has arrived.
    QByteArray Read() {
        char buffer[65536];
        QByteArray read;
        for (ssize_t n; (n = ::recv(fd_, buffer, sizeof buffer, 0)) > 0;) read.append(buffer, n);
        return read;
    }
    DeafPeer() = default;
    DeafPeer(const DeafPeer&) = delete;
    DeafPeer& operator=(const DeafPeer&) = delete;
    ~DeafPeer() {
        if (fd_ >= 0) ::close(fd_);
    }

private:
    int fd_ = -1;
};

}  // namespace sessiontest
