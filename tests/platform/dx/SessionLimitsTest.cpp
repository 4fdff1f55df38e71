// What one machine may cost a host, counted through real sockets: the frames and bytes taken of
// it in a round, what it makes the host relay to the others, and the places of links that have
// not said hello yet.

#include "platform/dx/Play.h"
#include "tests/platform/dx/SessionPeers.h"
#include "tests/support/EventLimit.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QTcpSocket>
#include <QTimer>

#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <optional>
#include <thread>

using namespace platform::dx;
using namespace sessiontest;

namespace {

using Clock = std::chrono::steady_clock;

// Rounds that may have begun since `from`: the one under way then, and one more every RoundMs.
std::size_t roundsSince(Clock::time_point from) {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - from);
    return std::size_t(ms.count() / RoundMs) + 2;
}

// Runs the event loop until `done`, checking `holds` after every pass; false when it stopped
// holding or `done` never came.
bool runWhile(const std::function<bool()>& holds, const std::function<bool()>& done) {
    QTimer wake;  // the loop waits for events; this one comes even when nothing else does
    wake.start(5);
    const auto end = Clock::now() + EventLimit;
    while (!done()) {
        if (!holds() || Clock::now() > end) return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return holds();
}

// A host with an honest machine that reads, and a raw machine joined beside it.
struct Flooded {
    Machine Host, Honest;
    RawPeer Rogue;
    TPlayerId RogueId = 0;

    Flooded() {
        Host.Play->SetDispatch(true);
        EXPECT_TRUE(Host.Play->HostTcp(QHostAddress::LocalHost, 0, "host"));
        Honest.Play->JoinTcp("127.0.0.1", Host.Play->Port(), "honest");
        EXPECT_TRUE(waitFor([&] { return Honest.Joined == 1; }));
        EXPECT_TRUE(Rogue.connect(Host.Play->Port()));
        Rogue.send(EncodeFrame(TFrameType::Hello, AppId + "rogue"));
        EXPECT_TRUE(waitFor([&] { return Honest.Play->Players().size() == 3; }));
        RogueId = Honest.Play->Players().back().Id;
    }
    std::size_t heardFromRogue(const Machine& m) const {
        return std::size_t(std::count_if(m.Messages.begin(), m.Messages.end(),
                                         [&](const auto& msg) { return msg.first == RogueId; }));
    }
};

// A flood sent in one go: however much of it waits, the host takes a round's worth of it per
// round, frame by frame, and what it relays for the machine to the others is bounded the same
// way. Each case counts the budget in its own units where the flood shows.
TEST(SessionLimits, AMachineIsTakenNoMoreThanItsRoundsWorth) {
    enum Seen { HostHeard, PongsBack, HonestHeard };
    struct Case {
        const char* name;
        QByteArray message;  // to the host, or with Everybody to all
        bool everybody;
        int count;
        Seen seen;
        std::size_t perRound;  // the budget in units
        bool bytes;            // the units are bytes of frames, else frames
    };
    const QByteArray chat(100, 'c'), big(4000, 'b');
    const Case cases[] = {
        {"tiny messages to the host", "tiny", false, 2000, HostHeard, MaxFramesPerRound, false},
        {"pings", {}, false, 2000, PongsBack, MaxFramesPerRound, false},
        {"big messages to the host", big, false, 60, HostHeard, MaxBytesPerRound, true},
        {"chat to everybody, relayed", chat, true, 600, HonestHeard, MaxRelayedPerRound, true},
    };
    for (const Case& c : cases) {
        Flooded f;
        const TPlayerId to = c.everybody ? AllPlayers : f.Host.Play->LocalPlayerId();
        const QByteArray frame = c.message.isEmpty()
                                     ? EncodeFrame(TFrameType::Ping, "ping")
                                     : EncodeFrame(TFrameType::Data, u32(to) + c.message);
        // What one frame counts: relayed, it goes out with the sender's id in place of the
        // addressee's, so it is as long as it came.
        const std::size_t unit = c.bytes ? std::size_t(frame.size()) : 1;
        QByteArray flood;
        for (int i = 0; i < c.count; ++i) flood += frame;
        TFrameReader back;
        std::size_t pongs = 0;
        const auto taken = [&]() -> std::size_t {
            switch (c.seen) {
                case HostHeard:
                    return f.heardFromRogue(f.Host) * unit;
                case PongsBack: {
                    std::vector<TFrame> frames;
                    const QByteArray bytes = f.Rogue.Socket.readAll();
                    back.Feed(bytes.constData(), std::size_t(bytes.size()), frames);
                    pongs += std::size_t(std::count_if(frames.begin(), frames.end(), [](auto& f) {
                        return f.Type == TFrameType::Pong;
                    }));
                    return pongs;
                }
                case HonestHeard:
                    return f.heardFromRogue(f.Honest) * unit;
            }
            return 0;
        };
        const auto start = Clock::now();
        f.Rogue.send(flood);
        std::size_t most = 0, allowed = 0;
        const bool kept = runWhile(
            [&] {
                most = taken();
                allowed = c.perRound * roundsSince(start) + unit;
                return most <= allowed;
            },
            [&] { return taken() == std::size_t(c.count) * unit; });
        EXPECT_TRUE(kept)
            << c.name << ": " << most << " taken where " << allowed << " were allowed, "
            << std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count()
            << " ms into the flood";
        EXPECT_EQ(f.Host.Play->Players().size(), 3u) << c.name << ": a machine was dropped";
    }
}

// An honest machine stops reading (a paused process, a slow line) while another floods chat to
// everybody: what the flood makes the host queue for it grows by the relay budget only, so it
// keeps its place far longer than the pause (here as long as the flooder is not dropped).
TEST(SessionLimits, AMachinePausedDuringARelayFloodKeepsItsPlace) {
    constexpr auto Pause = std::chrono::milliseconds(MaxFloodRounds * RoundMs * 2 / 3);
    Flooded f;
    DeafPeer paused;
    ASSERT_TRUE(paused.Join(f.Host.Play->Port(), EncodeFrame(TFrameType::Hello, AppId + "paused")));
    ASSERT_TRUE(waitFor([&] { return f.Host.Play->Players().size() == 4; }));
    const TPlayerId pausedId = f.Host.Play->Players().back().Id;
    QByteArray burst;
    const QByteArray chat = EncodeFrame(TFrameType::Data, u32(AllPlayers) + QByteArray(100, 'c'));
    for (int i = 0; i < 100; ++i) burst += chat;
    const auto start = Clock::now();
    std::size_t deepest = 0;
    runWhile(
        [&] {
            // The rogue keeps as much waiting for the host as the host lets it.
            if (f.Rogue.Socket.bytesToWrite() < burst.size()) f.Rogue.send(burst);
            deepest = std::max(deepest, f.Host.Play->Backlog(pausedId));
            return f.Host.Play->FindPlayer(pausedId) != nullptr;
        },
        [&] { return Clock::now() - start > Pause; });
    EXPECT_NE(f.Host.Play->FindPlayer(pausedId), nullptr)
        << "dropped after "
        << std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count()
        << " ms, " << deepest << " bytes waiting for it";
    EXPECT_LE(deepest, MaxRelayedPerRound * roundsSince(start) + chat.size());
    EXPECT_GT(f.heardFromRogue(f.Honest), 0u) << "the flood was not relayed at all";
    // Going on, it reads what waited and is still in the game. The flooder leaves; whatever of
    // its flood the host sent the paused machine, wherever it waited, comes before the flooder's
    // leaving, and is within its relay budget.
    f.Rogue.Socket.abort();
    TFrameReader reader;
    std::size_t relayed = 0;
    bool rogueLeft = false;
    ASSERT_TRUE(waitFor([&] {
        std::vector<TFrame> frames;
        const QByteArray bytes = paused.Read();
        reader.Feed(bytes.constData(), std::size_t(bytes.size()), frames);
        for (const TFrame& frame : frames) {
            if (frame.Type == TFrameType::Data) relayed += 5 + std::size_t(frame.Payload.size());
            rogueLeft |= frame.Type == TFrameType::PlayerDeleted;
        }
        return rogueLeft;
    }));
    EXPECT_NE(f.Host.Play->FindPlayer(pausedId), nullptr);
    EXPECT_LE(relayed, MaxRelayedPerRound * roundsSince(start));
}

// A machine that floods round after round is dropped once it has been ahead of the host at the end
// of MaxFloodRounds of them one after the other, and what it sent that the host did not take goes
// with it; a machine that plays beside it is never near its budget.
TEST(SessionLimits, AMachineThatFloodsRoundAfterRoundIsDropped) {
    Flooded f;
    const TPlayerId hid = f.Host.Play->LocalPlayerId();
    const QByteArray tiny = EncodeFrame(TFrameType::Data, u32(hid) + "tiny");
    QByteArray burst;
    for (int i = 0; i < 1000; ++i) burst += tiny;
    std::size_t sent = 0, honest = 0;
    auto paced = Clock::now();
    const auto start = paced;
    const bool dropped = runWhile(
        [&] {
            if (f.Rogue.Socket.state() == QAbstractSocket::ConnectedState &&
                f.Rogue.Socket.bytesToWrite() < burst.size()) {
                f.Rogue.send(burst);
                sent += 1000;
            }
            // An acknowledgement and the keys a frame, 50 frames a second.
            if (Clock::now() - paced >= std::chrono::milliseconds(RoundMs)) {
                paced = Clock::now();
                f.Honest.Play->Send(hid, "ack!", 4);
                f.Honest.Play->Send(hid, "keys", 4);
                honest += 2;
            }
            return true;
        },
        [&] { return f.Host.Play->FindPlayer(f.RogueId) == nullptr; });
    const auto took = Clock::now() - start;
    ASSERT_TRUE(dropped) << "the flooder was never dropped";
    // The first round it was ahead at the end of began before the flood did.
    EXPECT_GE(took, std::chrono::milliseconds((MaxFloodRounds - 1) * RoundMs));
    EXPECT_LT(f.heardFromRogue(f.Host), sent) << "everything it sent was taken";
    EXPECT_TRUE(f.Rogue.waitClosed());
    EXPECT_TRUE(waitFor([&] {
        return std::find(f.Honest.Deleted.begin(), f.Honest.Deleted.end(), "rogue") !=
               f.Honest.Deleted.end();
    }));
    // The honest machine is still there, and was heard all along.
    EXPECT_NE(f.Host.Play->FindPlayer(f.Honest.Play->LocalPlayerId()), nullptr);
    const auto heardHonest = [&] {
        return std::size_t(std::count_if(
            f.Host.Messages.begin(), f.Host.Messages.end(),
            [&](const auto& m) { return m.first == f.Honest.Play->LocalPlayerId(); }));
    };
    EXPECT_TRUE(waitFor([&] { return heardHonest() == honest; }))
        << heardHonest() << " of " << honest;
}

// Machines that keep pace with the host are never taken for ones that flood, for longer than a
// flood takes to be dropped: one that sends chat to everybody steadily at three quarters of its
// relay budget, and one that answers each message of the host at once while the host sends the
// next as soon as it has the answer, using up its frames every round.
TEST(SessionLimits, AMachineThatKeepsPaceIsNeverDropped) {
    struct Case {
        const char* name;
        // Starts the machine's sending; it is stopped when `f` goes.
        std::function<void(Flooded& f, QTimer& pace)> start;
        // What it sent by now, and what of that the host took or relayed.
        std::function<std::size_t(const Flooded&f)> sent, taken;
        std::size_t lagAllowed;  // sent and not taken at any moment, a few rounds' worth
        bool rogue;              // the machine is the raw one, else the honest one
    };
    const QByteArray line = EncodeFrame(TFrameType::Data, u32(AllPlayers) + QByteArray(100, 'c'));
    const std::size_t perTick = MaxRelayedPerRound * 3 / 4 / std::size_t(line.size());
    std::size_t lines = 0, answers = 0, heard = 0;
    const Case cases[] = {
        {"chat at three quarters of the relay budget",
         [&](Flooded& f, QTimer& pace) {
             QByteArray tick;
             for (std::size_t i = 0; i < perTick; ++i) tick += line;
             QObject::connect(&pace, &QTimer::timeout, [&f, tick, &lines, perTick] {
                 f.Rogue.send(tick);
                 lines += perTick;
             });
             pace.start(RoundMs);
         },
         [&](const Flooded&) { return lines; },
         [&](const Flooded& f) { return f.heardFromRogue(f.Honest); }, 5 * perTick, true},
        {"answers as fast as the host asks",
         [&](Flooded& f, QTimer&) {
             const TPlayerId hid = f.Host.Play->LocalPlayerId(),
                             mine = f.Honest.Play->LocalPlayerId();
             f.Honest.Play->OnMessage = [&f, hid, &answers](TPlayerId, const std::uint8_t*,
                                                            std::size_t) {
                 f.Honest.Play->Send(hid, "ack!", 4);
                 f.Honest.Play->Send(hid, "keys", 4);
                 answers += 2;
             };
             f.Host.Play->OnMessage = [&f, mine, &heard](TPlayerId from, const std::uint8_t*,
                                                         std::size_t) {
                 if (from == mine && ++heard % 2 == 0) f.Host.Play->Send(mine, "next", 4);
             };
             f.Host.Play->Send(mine, "next", 4);
         },
         // The host asks again once it heard both answers: two are on their way at the most.
         [&](const Flooded&) { return answers; }, [&](const Flooded&) { return heard; }, 2, false},
    };
    for (const Case& c : cases) {
        Flooded f;
        QTimer pace;
        pace.setTimerType(Qt::PreciseTimer);
        lines = answers = heard = 0;
        const TPlayerId keeping = c.rogue ? f.RogueId : f.Honest.Play->LocalPlayerId();
        c.start(f, pace);
        std::size_t lag = 0;
        const auto start = Clock::now();
        runWhile(
            [&] {
                lag = std::max(lag, c.sent(f) - std::min(c.sent(f), c.taken(f)));
                return f.Host.Play->FindPlayer(keeping) != nullptr;
            },
            [&] {
                return Clock::now() - start >
                       std::chrono::milliseconds(MaxFloodRounds * RoundMs * 3 / 2);
            });
        pace.stop();
        EXPECT_NE(f.Host.Play->FindPlayer(keeping), nullptr) << c.name << ": taken for a flood";
        EXPECT_LE(lag, c.lagAllowed) << c.name << ", " << c.sent(f) << " sent";
        EXPECT_GT(c.sent(f), 0u) << c.name;
        f.Honest.Play->OnMessage = nullptr;
        f.Host.Play->OnMessage = nullptr;
    }
}

// Opens connections from 127.0.0.1 as fast as it can and abandons them, never more than 400
// open at once.
class Churner {
public:
    explicit Churner(quint16 port) : port_(port), thread_([this] { run(); }) {}
    Churner(const Churner&) = delete;
    Churner& operator=(const Churner&) = delete;
    ~Churner() {
        stop_ = true;
        thread_.join();
    }
    long Opened() const { return opened_; }

private:
    void run() {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(port_);
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        std::deque<int> open;
        while (!stop_) {
            const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
            if (fd >= 0) {
                // Under way or made, it is abandoned all the same.
                ::connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to);
                open.push_back(fd);
                ++opened_;
            }
            if (open.size() > 400 || (fd < 0 && !open.empty())) {
                ::close(open.front());
                open.pop_front();
            }
        }
        for (const int fd : open) ::close(fd);
    }
    const quint16 port_;
    std::atomic<bool> stop_{false};
    std::atomic<long> opened_{0};
    std::thread thread_;  // last: it starts once the rest is there
};

// Joins from `from` as an honest machine does, over a plain socket: how long the host took to
// welcome it, or nothing when it did not within a joining machine's deadline.
std::optional<std::chrono::milliseconds> joinFrom(const QHostAddress& from, quint16 port) {
    const auto start = Clock::now();
    const auto left = [&] {
        return JoinTimeoutMs -
               int(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start)
                       .count());
    };
    RawPeer honest;
    if (!honest.connectFrom(from, port, left())) return std::nullopt;
    honest.send(EncodeFrame(TFrameType::Hello, AppId + "honest"));
    TFrameReader reader;
    bool welcomed = false;
    const bool answered = QTest::qWaitFor(
        [&] {
            std::vector<TFrame> frames;
            const QByteArray bytes = honest.Socket.readAll();
            reader.Feed(bytes.constData(), std::size_t(bytes.size()), frames);
            for (const TFrame& frame : frames) welcomed |= frame.Type == TFrameType::Welcome;
            return welcomed || honest.Socket.state() == QAbstractSocket::UnconnectedState;
        },
        left());
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
    honest.Socket.disconnectFromHost();
    if (!answered || !welcomed) return std::nullopt;
    return took;
}

// While one address opens and abandons connections as fast as it can, a machine from another
// address joins within its deadline, every time.
TEST(SessionLimits, ChurnFromOneAddressNeverKeepsAnotherFromJoining) {
    Machine h;
    ASSERT_TRUE(h.Play->HostTcp(QHostAddress::LocalHost, 0, "host"));
    const quint16 port = h.Play->Port();
    Churner churner(port);
    ASSERT_TRUE(waitFor([&] { return churner.Opened() > 10000; }));
    constexpr int Joins = 10;
    for (int i = 0; i < Joins; ++i) {
        const auto took = joinFrom(QHostAddress("127.0.0.2"), port);
        EXPECT_TRUE(took) << "join " << i << ", " << churner.Opened() << " connections churned";
        ASSERT_TRUE(waitFor([&] { return h.Play->Players().size() == 1; })) << "join " << i;
    }
    EXPECT_EQ(h.Added.size(), std::size_t(Joins));
}

// While the host draws a long frame, a machine that opens connections as fast as it can fills
// no more than its address's share: a machine from another address that connects then is
// welcomed once the host runs again.
TEST(SessionLimits, ChurnWhileTheHostIsBusyLeavesRoomForAnotherAddress) {
    Machine h;
    ASSERT_TRUE(h.Play->HostTcp(QHostAddress::LocalHost, 0, "host"));
    const quint16 port = h.Play->Port();
    Churner churner(port);
    const int honest = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(honest, 0);
    // A connection the system never answers fails within the limit rather than retrying on.
    const timeval limit{EventLimitMs / 1000, 0};
    ASSERT_EQ(::setsockopt(honest, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit), 0);
    {
        // The host's thread is busy all along: it runs no event while the churn goes well past
        // what the system's queue and the acceptor's hold together.
        while (churner.Opened() < 20000) std::this_thread::yield();
        sockaddr_in from{}, to{};
        from.sin_family = to.sin_family = AF_INET;
        from.sin_addr.s_addr = htonl(0x7F000002u);
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        to.sin_port = htons(port);
        ASSERT_EQ(::bind(honest, reinterpret_cast<const sockaddr*>(&from), sizeof from), 0);
        ASSERT_EQ(::connect(honest, reinterpret_cast<const sockaddr*>(&to), sizeof to), 0);
        const QByteArray hello = EncodeFrame(TFrameType::Hello, AppId + "honest");
        ASSERT_EQ(::send(honest, hello.constData(), std::size_t(hello.size()), MSG_NOSIGNAL),
                  hello.size());
    }
    EXPECT_TRUE(waitFor([&] { return h.Added.size() == 1; }))
        << churner.Opened() << " connections churned";
    ::close(honest);
}

// However many connections wait, a pass of the event loop takes MaxAcceptsPerPass of them at
// the most, and all of them over the passes after it: those without a place are reset. Each
// comes from an address of its own, so that the acceptor keeps every one of them waiting.
TEST(SessionLimits, APassOfTheEventLoopTakesAtMostItsShareOfConnections) {
    constexpr std::size_t Waiting = MaxAcceptsPerPass + 200;
    rlimit files{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &files), 0);
    if (files.rlim_cur < 2 * Waiting + 64) {
        files.rlim_cur = 2 * Waiting + 64;
        files.rlim_max = std::max(files.rlim_max, files.rlim_cur);
        ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &files), 0) << "too few files may be open";
    }
    Machine h;
    ASSERT_TRUE(h.Play->HostTcp(QHostAddress::LocalHost, 0, "host"));
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(h.Play->Port());
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The acceptor takes them while the host is not running.
    std::vector<int> fds;
    for (std::size_t i = 0; i < Waiting; ++i) {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        ASSERT_GE(fd, 0);
        fds.push_back(fd);
        sockaddr_in from{};
        from.sin_family = AF_INET;
        from.sin_addr.s_addr = htonl(0x7F010000u | std::uint32_t((i / 250) << 8 | (i % 250 + 1)));
        ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&from), sizeof from), 0) << i;
        ASSERT_EQ(::connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to), 0) << i;
    }
    std::vector<bool> reset(Waiting, false);
    const auto resets = [&] {
        char byte = 0;
        for (std::size_t i = 0; i < Waiting; ++i)
            if (!reset[i])
                reset[i] = ::recv(fds[i], &byte, 1, MSG_DONTWAIT | MSG_PEEK) >= 0 ||
                           (errno != EAGAIN && errno != EWOULDBLOCK);
        return std::size_t(std::count(reset.begin(), reset.end(), true));
    };
    std::size_t before = 0, most = 0;
    const bool allTaken = runWhile(
        [&] {
            const std::size_t now = resets();
            most = std::max(most, now - before);
            before = now;
            return most <= std::size_t(MaxAcceptsPerPass);
        },
        [&] { return before == Waiting - MaxPendingLinks; });
    EXPECT_TRUE(allTaken) << before << " of " << Waiting << " reset, " << most
                          << " in the largest pass";
    for (const int fd : fds) ::close(fd);
}

}  // namespace
