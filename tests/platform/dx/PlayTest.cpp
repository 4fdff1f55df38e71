#include "platform/dx/LocalHub.h"
#include "platform/dx/Play.h"
#include "tests/platform/dx/SessionPeers.h"
#include "tests/support/EventLimit.h"

#include <gtest/gtest.h>
#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

#include <cctype>
#include <chrono>
#include <memory>
#include <set>
#include <string>
#include <vector>

using namespace platform::dx;
using namespace sessiontest;

namespace {

enum class Transport { Tcp, Local };

class SessionTest : public testing::TestWithParam<Transport> {
protected:
    void host(Machine& m) {
        if (GetParam() == Transport::Tcp)
            ASSERT_TRUE(m.Play->HostTcp(QHostAddress::LocalHost, 0, "host"));
        else
            ASSERT_TRUE(hub_.Host(*m.Play, "game", "host"));
    }
    void join(Machine& m, const Machine& h, const std::string& name) {
        if (GetParam() == Transport::Tcp)
            m.Play->JoinTcp("127.0.0.1", h.Play->Port(), name);
        else
            hub_.Join(*m.Play, "game", name);
        ASSERT_TRUE(waitFor([&] { return m.Joined != 0; }));
    }
    TLocalHub hub_;
};

TEST(FrameReader, SplitsStreamsAndRejectsBrokenFrames) {
    const QByteArray two =
        EncodeFrame(TFrameType::Data, "abcdefgh") + EncodeFrame(TFrameType::Bye, {});
    // Fed one byte at a time, the frames still come out whole and in order.
    TFrameReader reader;
    std::vector<TFrame> out;
    for (char c : two) ASSERT_TRUE(reader.Feed(&c, 1, out));
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].Type, TFrameType::Data);
    EXPECT_EQ(out[0].Payload, "abcdefgh");
    EXPECT_EQ(out[1].Type, TFrameType::Bye);

    struct Case {
        const char* name;
        QByteArray bytes;
        bool ok;
        std::size_t frames;
    };
    const Case cases[] = {
        {"truncated waits for more", EncodeFrame(TFrameType::Ping, "1234").left(7), true, 0},
        {"zero length", u32(0) + "x", false, 0},
        {"oversized", u32(MaxFrameLength + 1) + char(TFrameType::Data), false, 0},
        {"huge", u32(0xFFFFFFFF), false, 0},
        {"type 0", u32(1) + char(0), false, 0},
        {"unknown type", u32(2) + char(77) + "z", false, 0},
        {"good then garbage", EncodeFrame(TFrameType::Ping, "1234") + u32(3) + char(200), false, 1},
        {"largest frame", EncodeFrame(TFrameType::Data, QByteArray(MaxFrameLength - 1, 'x')), true,
         1},
    };
    for (const Case& c : cases) {
        TFrameReader r;
        std::vector<TFrame> frames;
        EXPECT_EQ(r.Feed(c.bytes.constData(), std::size_t(c.bytes.size()), frames), c.ok) << c.name;
        EXPECT_EQ(frames.size(), c.frames) << c.name;
        // A broken stream stays broken.
        if (!c.ok) {
            EXPECT_FALSE(r.Feed("\1\0\0\0\7", 5, frames)) << c.name;
        }
    }
}

TEST_P(SessionTest, FourMachinesMeetAndAFifthIsRefused) {
    Machine h, a, b, c, e;
    host(h);
    join(a, h, "a");
    join(b, h, "b");
    join(c, h, "c");
    for (Machine* m : {&a, &b, &c}) ASSERT_EQ(m->Joined, 1);
    ASSERT_TRUE(waitFor([&] { return a.Added.size() == 2 && h.Added.size() == 3; }));
    ASSERT_TRUE(
        waitFor([&] { return a.Play->Players().size() == 4 && b.Play->Players().size() == 4; }));
    EXPECT_EQ(h.Added, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(a.Added, (std::vector<std::string>{"b", "c"}));
    std::set<TPlayerId> ids;
    for (const TPlayerInfo& p : h.Play->Players()) {
        EXPECT_TRUE(ValidPlayerId(p.Id));
        ids.insert(p.Id);
        for (Machine* m : {&a, &b, &c}) {
            const TPlayerInfo* seen = m->Play->FindPlayer(p.Id);
            ASSERT_NE(seen, nullptr);
            EXPECT_EQ(seen->Name, p.Name);
            EXPECT_EQ(seen->Remote, p.Id != m->Play->LocalPlayerId());
        }
    }
    EXPECT_EQ(ids.size(), 4u);
    EXPECT_EQ(a.Play->HostPlayerId(), h.Play->LocalPlayerId());

    join(e, h, "e");
    EXPECT_EQ(e.Joined, -1);
    EXPECT_EQ(e.Reason, TJoinFailure::Full);
    EXPECT_FALSE(e.Play->Opened());
    EXPECT_EQ(h.Play->Players().size(), 4u);
    EXPECT_EQ(h.Added.size(), 3u);
}

TEST_P(SessionTest, MessagesReachTheirAddresseesInOrder) {
    Machine h, a, b;
    host(h);
    join(a, h, "a");
    join(b, h, "b");
    ASSERT_TRUE(waitFor([&] { return a.Play->Players().size() == 3; }));
    const TPlayerId hid = h.Play->LocalPlayerId(), aid = a.Play->LocalPlayerId(),
                    bid = b.Play->LocalPlayerId();

    ASSERT_TRUE(h.Play->Send(bid, "to-b", 4));
    ASSERT_TRUE(h.Play->Send(AllPlayers, "all1", 4));
    ASSERT_TRUE(a.Play->Send(AllPlayers, "from-a", 6));
    ASSERT_TRUE(a.Play->Send(bid, "a->b", 4));
    ASSERT_TRUE(b.Play->Send(hid, "b->h", 4));
    EXPECT_FALSE(a.Play->Send(AllPlayers, "abc", 3));  // below the smallest message
    EXPECT_FALSE(a.Play->Send(AllPlayers, QByteArray(MaxMessageSize + 1, 'x').constData(),
                              MaxMessageSize + 1));
    ASSERT_TRUE(waitFor([&] { return b.Messages.size() == 4 && h.Messages.size() == 2; }));
    using M = std::vector<std::pair<TPlayerId, QByteArray>>;
    EXPECT_EQ(b.Messages, (M{{hid, "to-b"}, {hid, "all1"}, {aid, "from-a"}, {aid, "a->b"}}));
    EXPECT_EQ(h.Messages, (M{{aid, "from-a"}, {bid, "b->h"}}));
    ASSERT_TRUE(waitFor([&] { return a.Messages.size() == 1; }));
    EXPECT_EQ(a.Messages, (M{{hid, "all1"}}));

    // A big message arrives whole.
    const QByteArray big(MaxMessageSize, 'q');
    ASSERT_TRUE(h.Play->Send(aid, big.constData(), std::size_t(big.size())));
    ASSERT_TRUE(waitFor([&] { return a.Messages.size() == 2; }));
    EXPECT_EQ(a.Messages.back().second, big);
}

TEST_P(SessionTest, EventsWaitForDispatchAndAreNeverReentered) {
    Machine h, a;
    h.Play->SetDispatch(false);
    host(h);
    join(a, h, "a");
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(a.Play->Send(AllPlayers, "msg" + QByteArray::number(i), 4));
    ASSERT_TRUE(a.Play->Send(h.Play->LocalPlayerId(), "last", 4));
    // The answer to a ping comes after the host took everything sent before it.
    int pongs = 0;
    a.Play->OnPong = [&] { ++pongs; };
    a.Play->Ping();
    ASSERT_TRUE(waitFor([&] { return pongs == 1; }));
    // Nothing was handed over while dispatch is off.
    EXPECT_TRUE(h.Added.empty());
    EXPECT_TRUE(h.Messages.empty());

    // A handler that spins the event loop (as a modal box does) sees no nested dispatch.
    int depth = 0, deepest = 0;
    std::vector<QByteArray> order;
    h.Play->OnMessage = [&](TPlayerId, const std::uint8_t* d, std::size_t n) {
        deepest = std::max(deepest, ++depth);
        order.emplace_back(reinterpret_cast<const char*>(d), qsizetype(n));
        if (order.size() == 1) {
            a.Play->Send(AllPlayers, "late", 4);
            a.Play->Ping();
            EXPECT_TRUE(waitFor([&] { return pongs == 2; }));
        }
        --depth;
    };
    h.Play->SetDispatch(true);
    EXPECT_EQ(h.Added, (std::vector<std::string>{"a"}));
    ASSERT_TRUE(waitFor([&] { return order.size() == 5; }));
    EXPECT_EQ(deepest, 1);
    EXPECT_EQ(order, (std::vector<QByteArray>{"msg0", "msg1", "msg2", "last", "late"}));
}

// What a machine sent before it left is handed over before its leaving, and its sender is still
// known then, on the host and on every other machine.
TEST_P(SessionTest, WhatAMachineSentBeforeLeavingArrivesWithItsName) {
    Machine h, a, b;
    host(h);
    join(a, h, "a");
    join(b, h, "b");
    ASSERT_TRUE(waitFor([&] { return b.Play->Players().size() == 3; }));
    std::vector<std::string> hostSaw, bSaw;
    const auto record = [](Machine& m, std::vector<std::string>& seen) {
        m.Play->OnMessage = [&m, &seen](TPlayerId from, const std::uint8_t* d, std::size_t n) {
            const TPlayerInfo* sender = m.Play->FindPlayer(from);
            seen.push_back((sender ? sender->Name : "?") + ": " +
                           std::string(reinterpret_cast<const char*>(d), n));
        };
        m.Play->OnDeletePlayer = [&seen](const TPlayerInfo& p) {
            seen.push_back(p.Name + " left");
        };
    };
    record(h, hostSaw);
    record(b, bSaw);
    ASSERT_TRUE(a.Play->Send(AllPlayers, "bye all", 7));
    a.Play->Close();
    const std::vector<std::string> expected{"a: bye all", "a left"};
    ASSERT_TRUE(waitFor([&] { return hostSaw.size() == 2 && bSaw.size() == 2; }));
    EXPECT_EQ(hostSaw, expected);
    EXPECT_EQ(bSaw, expected);
    EXPECT_EQ(h.Play->FindPlayer(a.Play->LocalPlayerId()), nullptr) << "gone once its leaving is";
}

TEST_P(SessionTest, LeavingIsADeletionAndLosingTheHostIsALostSession) {
    Machine h, a, b;
    host(h);
    join(a, h, "a");
    join(b, h, "b");
    ASSERT_TRUE(waitFor([&] { return a.Play->Players().size() == 3; }));
    const TPlayerId aid = a.Play->LocalPlayerId();

    a.Play->Close();
    ASSERT_TRUE(waitFor([&] { return h.Deleted.size() == 1 && b.Deleted.size() == 1; }));
    EXPECT_EQ(h.Deleted, (std::vector<std::string>{"a"}));
    EXPECT_EQ(b.Deleted, (std::vector<std::string>{"a"}));
    // Sending to a machine that left does nothing.
    EXPECT_TRUE(h.Play->Send(aid, "gone", 4));
    EXPECT_TRUE(b.Play->Send(aid, "gone", 4));
    EXPECT_EQ(h.Play->Players().size(), 2u);

    // The host leaving in order: the client sees the host deleted, never a lost session.
    h.Play->Close();
    ASSERT_TRUE(waitFor([&] { return b.Deleted.size() == 2; }));
    EXPECT_EQ(b.Deleted.back(), "host");
    EXPECT_EQ(b.Lost, 0);
    EXPECT_EQ(a.Lost, 0);
    EXPECT_TRUE(a.Messages.empty());
}

TEST_P(SessionTest, DestroyingTheHostSaysGoodbye) {
    Machine a;
    {
        Machine h;
        host(h);
        join(a, h, "a");
    }
    ASSERT_TRUE(waitFor([&] { return a.Deleted.size() == 1; }));
    EXPECT_EQ(a.Lost, 0);
    EXPECT_EQ(a.Play->Players().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Transports, SessionTest, testing::Values(Transport::Tcp, Transport::Local),
                         [](const auto& info) {
                             return std::string(info.param == Transport::Tcp ? "Tcp" : "Local");
                         });

TEST(SessionHostile, ARogueClientNeverStopsTheHost) {
    Machine h;
    ASSERT_TRUE(h.Play->HostTcp(QHostAddress::LocalHost, 0, "host"));
    const quint16 port = h.Play->Port();
    const QByteArray hello = EncodeFrame(TFrameType::Hello, AppId + "rogue");
    struct Case {
        const char* name;
        QByteArray bytes;
        bool joinsFirst;
    };
    const Case cases[] = {
        {"oversized length", u32(0x7FFFFFFF) + "xxxx", false},
        {"oversized after joining", u32(MaxFrameLength + 1) + QByteArray(64, 'x'), true},
        {"garbage", QByteArray(256, char(0xA5)), false},
        {"unknown type after joining", u32(1) + char(42), true},
        {"data before hello", EncodeFrame(TFrameType::Data, u32(0) + "abcd"), false},
        {"another application", EncodeFrame(TFrameType::Hello, QByteArray(16, 'z') + "x"), false},
        {"host frames from a client", EncodeFrame(TFrameType::Welcome, u32(5) + u32(6) + char(0)),
         true},
        {"truncated frame", EncodeFrame(TFrameType::Data, u32(0) + "abcdefgh").left(9), true},
        {"short data and a 0 id", EncodeFrame(TFrameType::Data, u32(0) + "ab"), true},
        {"data to a stranger", EncodeFrame(TFrameType::Data, u32(12345) + "abcd"), true},
    };
    for (const Case& c : cases) {
        RawPeer rogue;
        ASSERT_TRUE(rogue.connect(port)) << c.name;
        if (c.joinsFirst) {
            rogue.send(hello);
            ASSERT_TRUE(waitFor([&] { return h.Play->Players().size() == 2; })) << c.name;
        }
        rogue.send(c.bytes);
        rogue.Socket.disconnectFromHost();
        ASSERT_TRUE(rogue.waitClosed()) << c.name;
        ASSERT_TRUE(waitFor([&] { return h.Play->Players().size() == 1; })) << c.name;
        EXPECT_TRUE(h.Messages.empty()) << c.name;

        // The host still takes an honest machine and hears it.
        Machine honest;
        honest.Play->JoinTcp("127.0.0.1", port, "honest");
        ASSERT_TRUE(waitFor([&] { return honest.Joined == 1; })) << c.name;
        honest.Play->Send(AllPlayers, "fine", 4);
        ASSERT_TRUE(waitFor([&] { return !h.Messages.empty(); })) << c.name;
        EXPECT_EQ(h.Messages.back().second, "fine");
        h.Messages.clear();
        honest.Play->Close();
        ASSERT_TRUE(waitFor([&] { return h.Play->Players().size() == 1; })) << c.name;
    }
    // A client that says nothing and vanishes is deleted; the ones that followed the rules too.
    EXPECT_TRUE(waitFor([&] { return h.Deleted.size() == h.Added.size(); }))
        << h.Deleted.size() << " of " << h.Added.size();
}

// A machine that floods pings and never reads what it is sent, while the game sends it its share:
// what waits for it and what waits for dispatch stay bounded, it is dropped with its leaving
// told to all, and the honest machine goes on meanwhile.
TEST(SessionHostile, AMachineThatNeverReadsIsDroppedAndGrowsNothing) {
    Machine h, honest;
    ASSERT_TRUE(h.Play->HostTcp(QHostAddress::LocalHost, 0, "host"));
    honest.Play->JoinTcp("127.0.0.1", h.Play->Port(), "honest");
    ASSERT_TRUE(waitFor([&] { return honest.Joined == 1; }));
    DeafPeer deaf;
    ASSERT_TRUE(deaf.Join(h.Play->Port(), EncodeFrame(TFrameType::Hello, AppId + "deaf")));
    ASSERT_TRUE(waitFor([&] { return h.Play->Players().size() == 3; }));
    const TPlayerId deafId = h.Play->Players().back().Id;
    QByteArray pings;
    for (int i = 0; i < 1000; ++i) pings += EncodeFrame(TFrameType::Ping, "ping");
    const QByteArray frame(MaxMessageSize, 'f');
    const TPlayerId hid = h.Play->LocalPlayerId();
    std::size_t sent = 0, deepest = 0, queued = 0;
    const auto dropped = [&] {
        return std::find(h.Deleted.begin(), h.Deleted.end(), "deaf") != h.Deleted.end();
    };
    while (!dropped() && sent < 64 * MaxLinkBacklog) {
        deaf.Flood(pings);
        h.Play->Send(deafId, frame.constData(), std::size_t(frame.size()));
        sent += std::size_t(frame.size());
        honest.Play->Send(hid, "still here", 10);
        QCoreApplication::processEvents();
        deepest = std::max(deepest, h.Play->Backlog(deafId));
        queued = std::max(queued, h.Play->QueuedBytes());
    }
    EXPECT_TRUE(dropped()) << sent << " bytes sent to it";
    EXPECT_LE(deepest, MaxLinkBacklog + MaxFrameLength + 4);
    EXPECT_LE(queued, MaxQueuedPerLink);
    EXPECT_TRUE(waitFor([&] {
        return std::find(honest.Deleted.begin(), honest.Deleted.end(), "deaf") !=
               honest.Deleted.end();
    }));
    // The honest machine was heard all along, and still is.
    const std::size_t heard = h.Messages.size();
    EXPECT_GT(heard, 0u);
    honest.Play->Send(hid, "last", 4);
    ASSERT_TRUE(
        waitFor([&] { return h.Messages.size() > heard && h.Messages.back().second == "last"; }));
}

// However many events wait, one pass hands over a bounded number of them, taking turns between
// the machines they come from; the rest come with the next passes of the event loop, after what
// else the loop has to do (the game's timer).
TEST(SessionHostile, EventsAreHandedOverAFewAtATimeAndInTurns) {
    TLocalHub hub;
    Machine h, flooding, quiet;
    h.Play->SetDispatch(false);
    ASSERT_TRUE(hub.Host(*h.Play, "game", "host"));
    for (Machine* m : {&flooding, &quiet}) {
        hub.Join(*m->Play, "game", m == &quiet ? "quiet" : "flooding");
        ASSERT_TRUE(waitFor([&] { return m->Joined == 1; }));
    }
    const TPlayerId hid = h.Play->LocalPlayerId();
    constexpr int Count = 10 * MaxDispatchPerPass;
    for (int i = 0; i < Count; ++i) flooding.Play->Send(hid, "msg!", 4);
    quiet.Play->Send(hid, "mine", 4);
    int pongs = 0;
    for (Machine* m : {&flooding, &quiet}) {
        m->Play->OnPong = [&] { ++pongs; };
        m->Play->Ping();
    }
    ASSERT_TRUE(waitFor([&] { return pongs == 2; }));
    std::size_t atTimer = 0;
    QTimer::singleShot(0, [&] { atTimer = h.Messages.size(); });
    h.Play->SetDispatch(true);
    EXPECT_LE(h.Messages.size(), std::size_t(MaxDispatchPerPass));
    EXPECT_TRUE(std::any_of(h.Messages.begin(), h.Messages.end(), [](const auto& m) {
        return m.second == "mine";
    })) << "the quiet machine's message waited for the flood";
    ASSERT_TRUE(waitFor([&] { return h.Messages.size() == std::size_t(Count + 1); }));
    EXPECT_GT(atTimer, 0u);
    EXPECT_LT(atTimer, std::size_t(Count)) << "the timer waited for the whole queue";
}

// A link whose far end is the test and says nothing.
class SilentLink : public TLink {
public:
    void Write(const QByteArray&) override {}
    void Close() override {}
};

// Every link a host takes has until a deadline to say hello. The deadline must go with the link
// or the host: left to run out, the deadlines of a flood of links piled up until firing them
// stalled the host.
TEST(SessionHostile, LinksThatComeAndGoLeaveNoDeadlinesBehind) {
    // Qt keeps the timers of single-shot calls as children of the event dispatcher.
    const auto timers = [] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return QAbstractEventDispatcher::instance()->children().size();
    };
    const qsizetype before = timers();
    {
        Machine h;
        h.Play->HostLinks("host");
        for (int i = 0; i < 200; ++i) {
            auto link = std::make_unique<SilentLink>();
            SilentLink* raw = link.get();
            h.Play->Accept(std::move(link));
            // Every other link sends garbage and is dropped at once; the rest wait for the host
            // to go.
            if (i % 2 && raw->OnBytes) raw->OnBytes(QByteArray(16, char(0xA5)));
        }
    }
    // Well before the deadlines would run out.
    EXPECT_TRUE(QTest::qWaitFor([&] { return timers() <= before; }, JoinTimeoutMs / 2))
        << timers() - before << " timers left";

    // A machine that goes while it joins takes its own deadline along.
    for (int i = 0; i < 20; ++i) {
        Machine c;
        c.Play->JoinLink(std::make_unique<SilentLink>(), "joiner");
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return timers() <= before; }, JoinTimeoutMs / 2))
        << timers() - before << " timers left";
}

// A link from an address that only notes that it was closed.
class NotingLink : public TLink {
public:
    NotingLink(std::vector<bool>& closed, QString address)
        : closed_(closed), index_(closed.size()), address_(std::move(address)) {
        closed_.push_back(false);
    }
    void Write(const QByteArray&) override {}
    void Close() override { closed_[index_] = true; }
    QString Address() const override { return address_; }

private:
    std::vector<bool>& closed_;
    std::size_t index_;
    QString address_;
};

// Links that connect and never say hello, taken one after the other: each address has its share
// of places, a link beyond it finds none, and neither does one beyond all places, while those
// that wait are within the grace. No address's links push out another's.
TEST(SessionHostile, LinksThatNeverSayHelloHaveTheirAddresssShare) {
    static_assert(MaxPendingPerAddress == 4 && MaxPendingLinks == 8, "the cases count on them");
    struct Case {
        const char* name;
        // A link a letter, the letter its address; upper case for one that finds no place.
        const char* links;
    };
    const Case cases[] = {
        {"one address beyond its share", "aaaaAAAAAAAA"},
        {"another address after one has its share", "aaaabbbb"},
        {"another address after one went beyond its share", "aaaaAAAAb"},
        {"beyond all places", "aaaabbbbCCA"},
        {"shares of several addresses", "aabbccddEAB"},
    };
    for (const Case& c : cases) {
        const std::string links = c.links;
        std::vector<bool> closed;  // outlives the links
        closed.reserve(links.size());
        Machine h;
        h.Play->HostLinks("host");
        std::vector<bool> expected;
        for (const char link : links) {
            h.Play->Accept(std::make_unique<NotingLink>(
                closed, QString(QChar::fromLatin1(char(std::tolower(link))))));
            expected.push_back(std::isupper(link) != 0);
        }
        EXPECT_EQ(closed, expected) << c.name;
    }
}

// Links of one address that never say hello, as many as come: once the one that waited longest
// has waited the grace, it gives way, and an honest machine of the same address joins.
TEST(SessionHostile, LinksThatNeverSayHelloGiveWayAfterTheGrace) {
    std::vector<bool> closed;  // outlives the links
    closed.reserve(MaxPendingPerAddress);
    TLocalHub hub;  // its links have no address, as the silent ones here
    Machine h;
    ASSERT_TRUE(hub.Host(*h.Play, "game", "host"));
    const auto start = std::chrono::steady_clock::now();
    for (std::size_t i = 0; i < MaxPendingPerAddress; ++i)
        h.Play->Accept(std::make_unique<NotingLink>(closed, QString()));
    Machine honest;
    int tries = 0;
    ASSERT_TRUE(waitFor([&] {
        if (honest.Joined == -1 || tries == 0) {
            honest.Joined = 0;
            ++tries;
            hub.Join(*honest.Play, "game", "honest");
        }
        return honest.Joined == 1;
    }));
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(HelloGraceMs));
    EXPECT_GT(tries, 1) << "the first try found a place while the silent links were young";
    std::vector<bool> expected(MaxPendingPerAddress, false);
    expected.front() = true;
    EXPECT_EQ(closed, expected) << "the one that waited longest gives way";
}

// A raw machine joins under a name of any bytes: the host takes it cleaned, and every other
// machine is told the cleaned name.
TEST(SessionHostile, NamesAreCleanedAsTheHostReadsThem) {
    Machine h, other;
    ASSERT_TRUE(h.Play->HostTcp(QHostAddress::LocalHost, 0, "host"));
    other.Play->JoinTcp("127.0.0.1", h.Play->Port(), "other");
    ASSERT_TRUE(waitFor([&] { return other.Joined == 1; }));
    QByteArray chinese;
    for (int i = 0; i < 30; ++i) chinese += "\xE4\xB8\xAD";  // 90 bytes
    struct Case {
        const char* name;
        QByteArray raw;
        std::string clean;
    };
    const Case cases[] = {
        {"plain", "Ann", "Ann"},
        {"NUL and control characters",
         QByteArray("a\0b\tc\x1b"
                    "d",
                    7),
         "abcd"},
        {"undecodable bytes", "x\xFF\xFEy\xC3", "xy"},
        {"long: cut between characters", chinese, chinese.left(63).toStdString()},
        {"nothing left", QByteArray("\0\0\x01", 3), "Player"},
    };
    for (const Case& c : cases) {
        const std::size_t seen = h.Added.size(), told = other.Added.size();
        RawPeer rogue;
        ASSERT_TRUE(rogue.connect(h.Play->Port())) << c.name;
        rogue.send(EncodeFrame(TFrameType::Hello, AppId + c.raw));
        ASSERT_TRUE(waitFor([&] {
            return h.Added.size() == seen + 1 && other.Added.size() == told + 1;
        })) << c.name;
        EXPECT_EQ(h.Added.back(), c.clean) << c.name;
        EXPECT_EQ(other.Added.back(), c.clean) << c.name;
        rogue.Socket.disconnectFromHost();
        ASSERT_TRUE(waitFor([&] { return h.Play->Players().size() == 2; })) << c.name;
    }
}

// Each way a join can fail is reported as what it is.
TEST(SessionJoin, EachFailureHasItsReason) {
    QTcpServer closedPort;
    ASSERT_TRUE(closedPort.listen(QHostAddress::LocalHost, 0));
    const quint16 nobody = closedPort.serverPort();
    closedPort.close();
    Machine otherGame;
    otherGame.Play = std::make_unique<TDXPlay>(QByteArray("another-game-id!"));
    ASSERT_TRUE(otherGame.Play->HostTcp(QHostAddress::LocalHost, 0, "host"));
    QTcpServer raw;
    ASSERT_TRUE(raw.listen(QHostAddress::LocalHost, 0));
    // The raw host answers each machine with what the case says.
    QByteArray answer;
    QObject::connect(&raw, &QTcpServer::newConnection, [&] {
        QTcpSocket* s = raw.nextPendingConnection();
        QObject::connect(s, &QTcpSocket::readyRead, s, [s, &answer] {
            s->readAll();
            if (answer.isEmpty()) {
                s->abort();
                return;
            }
            s->write(answer);
        });
    });
    struct Case {
        const char* name;
        QString address;
        quint16 port;
        QByteArray answer;
        TJoinFailure why;
    };
    const Case cases[] = {
        {"nothing listens", "127.0.0.1", nobody, {}, TJoinFailure::Refused},
        {"no such machine", "no-such-host.invalid", 4000, {}, TJoinFailure::HostNotFound},
        {"another game", "127.0.0.1", otherGame.Play->Port(), {}, TJoinFailure::OtherGame},
        {"an answer that makes no sense", "127.0.0.1", raw.serverPort(), QByteArray(40, char(0xEE)),
         TJoinFailure::BrokenAnswer},
        {"the line drops", "127.0.0.1", raw.serverPort(), {}, TJoinFailure::LinkBroken},
    };
    for (const Case& c : cases) {
        answer = c.answer;
        Machine m;
        m.Play->JoinTcp(c.address, c.port, "me");
        ASSERT_TRUE(waitFor([&] { return m.Joined != 0; })) << c.name;
        EXPECT_EQ(m.Joined, -1) << c.name;
        EXPECT_EQ(m.Reason, c.why) << c.name;
    }
    TLocalHub hub;
    Machine local;
    hub.Join(*local.Play, "missing", "me");
    ASSERT_TRUE(waitFor([&] { return local.Joined != 0; }));
    EXPECT_EQ(local.Reason, TJoinFailure::NoSession);
}

TEST(SessionHostile, ARogueHostNeverStopsTheClient) {
    struct Case {
        const char* name;
        QByteArray answer;
        int joined;  // what the client reports
        int lost;
        bool hangUp = false;
    };
    const QByteArray goodWelcome =
        u32(7) + u32(9) + char(2) + u32(7) + char(1) + "c" + u32(9) + char(1) + "h";
    const Case cases[] = {
        {"oversized frame", u32(0xFFFFFF00), -1, 0},
        {"welcome with id 0", EncodeFrame(TFrameType::Welcome, u32(0) + u32(9) + char(0)), -1, 0},
        {"welcome lying about its count",
         EncodeFrame(TFrameType::Welcome, u32(7) + u32(9) + char(200)), -1, 0},
        {"welcome with a name past its end",
         EncodeFrame(TFrameType::Welcome, u32(7) + u32(9) + char(1) + u32(7) + char(60) + "c"), -1,
         0},
        {"welcome, then the line drops", EncodeFrame(TFrameType::Welcome, goodWelcome), 1, 1, true},
        {"welcome, then garbage",
         EncodeFrame(TFrameType::Welcome, goodWelcome) + QByteArray(40, char(0xEE)), 1, 1},
        {"welcome, then nonsense frames",
         EncodeFrame(TFrameType::Welcome, goodWelcome) +
             EncodeFrame(TFrameType::PlayerAdded, u32(0xFFFFFFFF) + char(0)) +
             EncodeFrame(TFrameType::PlayerDeleted, u32(7)) +
             EncodeFrame(TFrameType::Data, u32(7) + "self") +
             EncodeFrame(TFrameType::Data, u32(9) + "ab") +
             EncodeFrame(TFrameType::Data, u32(9) + "good"),
         1, 0},
    };
    for (const Case& c : cases) {
        QTcpServer rogue;
        ASSERT_TRUE(rogue.listen(QHostAddress::LocalHost, 0));
        Machine m;
        m.Play->JoinTcp("127.0.0.1", rogue.serverPort(), "c");
        ASSERT_TRUE(waitFor([&] { return rogue.hasPendingConnections(); })) << c.name;
        std::unique_ptr<QTcpSocket> s(rogue.nextPendingConnection());
        ASSERT_TRUE(waitFor([&] { return s->bytesAvailable() > 0; })) << c.name;
        s->write(c.answer);
        s->flush();
        if (c.hangUp) {
            ASSERT_TRUE(waitFor([&] { return m.Joined != 0; })) << c.name;
            s->abort();
        }
        ASSERT_TRUE(waitFor([&] { return m.Joined != 0; })) << c.name;
        EXPECT_EQ(m.Joined, c.joined) << c.name;
        if (c.lost) {
            ASSERT_TRUE(waitFor([&] { return m.Lost == c.lost; })) << c.name;
        }
        if (c.joined == 1 && !c.lost) {
            ASSERT_TRUE(waitFor([&] { return m.Messages.size() == 1; })) << c.name;
            EXPECT_EQ(m.Messages[0].second, "good") << c.name;
            EXPECT_EQ(m.Play->Players().size(), 2u) << c.name;
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
