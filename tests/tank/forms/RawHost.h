#pragma once
// A host the test speaks for, on a loopback port: it welcomes one joining machine ("me", id 7;
// itself "host", id 9) and then writes what the test gives it, as host messages or raw frames.

#include "platform/dx/Play.h"
#include "tests/support/EventLimit.h"

#include <QByteArray>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <cstdint>
#include <memory>

namespace tank {

inline QByteArray u32(std::uint32_t v) {
    QByteArray b(4, '\0');
    for (int i = 0; i < 4; ++i) b[i] = char(v >> (8 * i));
    return b;
}

class TRawHost {
public:
    static constexpr std::uint32_t ClientId = 7;
    static constexpr std::uint32_t HostId = 9;

    // Joins `play` as "me"; false when the join did not come about.
    bool Welcome(platform::dx::TDXPlay& play) {
        if (!server_.listen(QHostAddress::LocalHost, 0)) return false;
        play.JoinTcp(QStringLiteral("127.0.0.1"), server_.serverPort(), "me");
        if (!QTest::qWaitFor([&] { return server_.hasPendingConnections(); }, EventLimitMs))
            return false;
        Link.reset(server_.nextPendingConnection());
        if (!QTest::qWaitFor([&] { return Link->bytesAvailable() > 0; }, EventLimitMs))
            return false;
        Link->readAll();  // the hello
        const QByteArray welcome = u32(ClientId) + u32(HostId) + char(2) + u32(ClientId) + char(2) +
                                   "me" + u32(HostId) + char(4) + "host";
        Write(platform::dx::EncodeFrame(platform::dx::TFrameType::Welcome, welcome));
        return QTest::qWaitFor([&] { return play.Opened(); }, EventLimitMs);
    }
    // One message of the host, as its link carries it.
    static QByteArray FromHost(const QByteArray& message) {
        return platform::dx::EncodeFrame(platform::dx::TFrameType::Data, u32(HostId) + message);
    }
    void Send(const QByteArray& message) { Write(FromHost(message)); }
    void Write(const QByteArray& bytes) {
        Link->write(bytes);
        Link->flush();
    }

private:
    QTcpServer server_;  // first: the link it handed out goes before it

public:
    std::unique_ptr<QTcpSocket> Link;
};

}  // namespace tank
