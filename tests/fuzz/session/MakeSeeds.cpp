// Writes what a host and a joining machine send each other over a game's session into the folder
// given: the join, every message of the game in play, a ping each way and the leave. The hosting
// session's fuzzer gets what the joining machine wrote, from its hello and from after it; the
// joining machine's gets what the host wrote, from its welcome and from after it.
#include "platform/dx/Play.h"
#include "tank/game/net/NetRoles.h"
#include "tests/fuzz/netmsg/GameMessages.h"
#include "tests/fuzz/session/FuzzLink.h"

#include "tests/fuzz/SeedFolder.h"

#include <QCoreApplication>

#include <memory>

namespace {

using platform::dx::TDXPlay;

// One end of an in-memory link that passes its bytes on through the event loop, as a socket
// would, and keeps a copy of what its machine wrote.
class TTapLink final : public platform::dx::TLink {
public:
    explicit TTapLink(QByteArray& written) : written_(written) {}
    ~TTapLink() override {
        if (other_) other_->other_ = nullptr;
    }
    static void Connect(TTapLink& a, TTapLink& b) {
        a.other_ = &b;
        b.other_ = &a;
    }
    void Write(const QByteArray& bytes) override {
        written_ += bytes;
        if (!other_) return;
        TTapLink* to = other_;
        QMetaObject::invokeMethod(
            &to->context_,
            [to, bytes] {
                if (to->OnBytes) to->OnBytes(bytes);
            },
            Qt::QueuedConnection);
    }
    void Close() override {}

private:
    QObject context_;
    QByteArray& written_;
    TTapLink* other_ = nullptr;
};

struct TStreams {
    QByteArray hostWrote;
    QByteArray clientWrote;
    qsizetype welcomeEnd = 0;  // the host's first frame
    qsizetype helloEnd = 0;    // the joining machine's first frame
};

template <typename Condition>
bool settle(Condition done) {
    for (int round = 0; round < 10000 && !done(); ++round) QCoreApplication::processEvents();
    return done();
}

bool play(const QByteArray& applicationId, TStreams& s) {
    TDXPlay host(applicationId);
    TDXPlay client(applicationId);
    host.SetDispatch(true);
    client.SetDispatch(true);
    host.HostLinks("主机");
    auto hostEnd = std::make_unique<TTapLink>(s.hostWrote);
    auto clientEnd = std::make_unique<TTapLink>(s.clientWrote);
    TTapLink::Connect(*hostEnd, *clientEnd);
    host.Accept(std::move(hostEnd));
    client.JoinLink(std::move(clientEnd), "玩家 2");
    s.helloEnd = s.clientWrote.size();
    if (!settle([&] { return client.Opened() && !s.hostWrote.isEmpty(); })) return false;
    std::vector<platform::dx::TFrame> frames;
    platform::dx::TFrameReader().Feed(s.hostWrote.constData(), std::size_t(s.hostWrote.size()),
                                      frames);
    s.welcomeEnd = frames.empty() ? 0 : 5 + frames.front().Payload.size();
    int heard = 0;
    host.OnMessage = client.OnMessage = [&](platform::dx::TPlayerId, const std::uint8_t*,
                                            std::size_t) { ++heard; };
    const auto hostMessages = fuzzseeds::HostMessages();
    const auto clientMessages = fuzzseeds::ClientMessages();
    for (const QByteArray& m : hostMessages)
        host.Send(client.LocalPlayerId(), m.constData(), std::size_t(m.size()));
    for (const QByteArray& m : clientMessages)
        client.Send(client.HostPlayerId(), m.constData(), std::size_t(m.size()));
    host.Ping();
    client.Ping();
    const int sent = int(hostMessages.size() + clientMessages.size());
    if (!settle([&] { return heard == sent; })) return false;
    client.Close();
    return settle([&] { return host.Players().size() == 1; });
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const auto folder = SeedFolder(argc, argv);
    if (!folder) return 1;
    TStreams hosting;
    TStreams joining;
    if (!play(FuzzSessionId(), hosting) || !play(tank::NetApplicationId(), joining)) {
        std::fprintf(stderr, "the session did not come about\n");
        return 1;
    }
    const bool ok =
        WriteSeed(*folder, QStringLiteral("client-from-hello.bin"), hosting.clientWrote) &&
        WriteSeed(*folder, QStringLiteral("client-after-hello.bin"),
                  hosting.clientWrote.mid(hosting.helloEnd)) &&
        WriteSeed(*folder, QStringLiteral("host-from-welcome.bin"), joining.hostWrote) &&
        WriteSeed(*folder, QStringLiteral("host-after-welcome.bin"),
                  joining.hostWrote.mid(joining.welcomeEnd));
    return ok ? 0 : 1;
}
