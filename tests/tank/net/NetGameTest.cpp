// A host and three clients in one process over loopback TCP. The host plays a seeded stand-in for
// the game (map cells, fires, sprites and texts changing every frame); each client keeps what it
// would show, which must equal the host's picture after every frame.
#include "tank/game/net/NetRoles.h"

#include "tank/game/sprites/Random.h"
#include "tests/support/EventLimit.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QTcpSocket>
#include <QTest>

#include <array>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

using namespace tank;
using platform::dx::TDXPlay;

namespace {

const QByteArray AppId("tank-net-game-id");

bool waitFor(const std::function<bool()>& done) {
    return QTest::qWaitFor(done, EventLimitMs);
}

// What a screen shows: the three map blocks and the frame's sprites with their texts.
struct Picture {
    std::array<std::uint8_t, 3 * NetMapBlock> Cells{};
    std::vector<std::pair<TNetSprite, std::string>> Sprites;
    bool operator==(const Picture&) const = default;
};

const char* const Words[] = {"1UP", "HI-SCORE", "STAGE 1", "GAME OVER", "\xD6\xD0\xCE\xC4"};

// The host's stand-in game: a seeded world that changes a little every frame.
struct HostGame {
    TRandom Random{1234};
    Picture Truth;
    std::vector<std::pair<TNetSprite, std::string>> Frame;
    std::set<std::string> Used;
    bool NewWords = false;  // the last frame showed a word for the first time

    HostGame() { Truth.Cells.fill(0); }
    void Step() {
        for (int k = 0; k < 12; ++k) {
            const int cell = Random.Random(NetMapBlock);
            switch (Random.Random(3)) {
                case 0:
                    Truth.Cells[std::size_t(cell)] = std::uint8_t(Random.Random(9) - 1);
                    break;
                case 1:
                    Truth.Cells[std::size_t(NetMapBlock + cell)] =
                        std::uint8_t(Random.Random(2) ? 8 + Random.Random(100) : 255);
                    break;
                default:
                    Truth.Cells[std::size_t(2 * NetMapBlock + cell)] =
                        std::uint8_t(Random.Random(256));
                    break;
            }
        }
        Frame.clear();
        for (int k = 0, n = 5 + Random.Random(40); k < n; ++k) {
            TNetSprite s;
            s.X = std::int16_t(Random.Random(700) - 30);
            s.Y = std::int16_t(Random.Random(540) - 30);
            s.ImageIndex = std::uint16_t(Random.Random(32));
            s.IsText = Random.Random(4) == 0;
            s.Pattern = std::uint16_t(Random.Random(2048));
            if (Random.Random(3) == 0) {
                s.Extended = 1;
                s.ScaleX = std::uint8_t(Random.Random(256));
                s.Angle = std::uint8_t(Random.Random(256));
                s.Alpha = std::uint8_t(Random.Random(256));
            }
            Frame.emplace_back(s, s.IsText ? Words[Random.Random(5)] : "");
        }
        NewWords = false;
        for (const auto& e : Frame)
            if (e.first.IsText && Used.insert(e.second).second) NewWords = true;
    }
    // The host's preparation of each kind (what the game window does from its maps and sprites).
    void Prepare(TMsgServer& server, int kind) {
        std::uint8_t* caches[3] = {server.GetMapCache1(), server.GetMapCache2(),
                                   server.GetFireCache()};
        if (kind == MSG_MAP) {
            for (int b = 0; b < 3; ++b)
                std::copy_n(Truth.Cells.begin() + b * NetMapBlock, NetMapBlock, caches[b]);
        } else if (kind == MSG_CHANGES) {
            for (int cell = 0; cell < NetMapBlock; ++cell) {
                const std::uint8_t col = std::uint8_t(cell / NetRows),
                                   row = std::uint8_t(cell % NetRows);
                for (int b = 0; b < 3; ++b) {
                    const std::uint8_t v = Truth.Cells[std::size_t(b * NetMapBlock + cell)];
                    if (caches[b][cell] == v) continue;
                    if (b < 2 && server.MapChangeCount() == NetListLimit) continue;
                    if (b == 2 && server.FireChangeCount() == NetListLimit) continue;
                    caches[b][cell] = v;
                    if (b == 0) server.Add_MapChange({col, row, v});
                    if (b == 1) server.Add_MapChange({col, row, std::uint8_t(v == 255 ? 254 : v)});
                    if (b == 2) server.Add_FireChange({col, row, v});
                }
            }
        } else if (kind == MSG_SPRITES) {
            for (auto& [s, text] : Frame) {
                if (s.IsText) s.Pattern = std::uint16_t(server.Get_TextIndex(text));
                if (s.Y < 240)
                    server.Add_BGSprite(s);
                else
                    server.Add_FGSprite(s);
            }
        }
    }
    Picture Shown() const {
        Picture p = Truth;
        std::vector<std::pair<TNetSprite, std::string>> bg, fg;
        for (const auto& e : Frame) (e.first.Y < 240 ? bg : fg).push_back(e);
        p.Sprites = bg;
        p.Sprites.insert(p.Sprites.end(), fg.begin(), fg.end());
        for (auto& [s, text] : p.Sprites) {
            if (!s.Extended) s.ScaleX = 16, s.ScaleY = 16, s.Angle = 0, s.Alpha = 255;
            if (s.IsText) s.Pattern = 0;
        }
        return p;
    }
};

// A connection the test holds, so that it can cut it as a crash would.
class SocketLink : public platform::dx::TLink {
public:
    explicit SocketLink(QTcpSocket& socket) : socket_(socket) {
        QObject::connect(&socket_, &QTcpSocket::readyRead, &context_, [this] {
            const QByteArray bytes = socket_.readAll();
            if (OnBytes) OnBytes(bytes);
        });
        QObject::connect(&socket_, &QTcpSocket::disconnected, &context_, [this] {
            if (OnClosed) OnClosed();
        });
    }
    void Write(const QByteArray& bytes) override { socket_.write(bytes); }
    void Close() override { socket_.disconnectFromHost(); }

private:
    QTcpSocket& socket_;
    QObject context_;
};

enum class Join { Normal, Refused, Killable };

// A client machine and the picture it shows.
struct ClientMachine {
    QTcpSocket Socket;  // a killable machine's connection
    TDXPlay Play{AppId};
    TNetClient Net{Play};
    Picture Shown;
    int Frames = 0;
    std::vector<std::string> Closed;
    std::vector<TChatLine> Chat;
    int Answer = 0;  // 1 joined, -1 refused

    ClientMachine(quint16 port, const char* name, Join how = Join::Normal) {
        const bool refused = how == Join::Refused;
        Net.OnHostMessage = [this](int kind) { apply(kind); };
        Net.OnClosed = [this](const std::string& why) { Closed.push_back(why); };
        Net.OnChatLine = [this](const TChatLine& line) { Chat.push_back(line); };
        Play.SetDispatch(true);
        Play.OnJoined = [this](bool ok, platform::dx::TJoinFailure) { Answer = ok ? 1 : -1; };
        if (how == Join::Killable) {
            Socket.connectToHost(QHostAddress::LocalHost, port);
            EXPECT_TRUE(Socket.waitForConnected(10000)) << name;
            Play.JoinLink(std::make_unique<SocketLink>(Socket), name);
        } else {
            Play.JoinTcp("127.0.0.1", port, name);
        }
        EXPECT_TRUE(waitFor([&] { return Answer != 0; })) << name;
        EXPECT_EQ(Answer, refused ? -1 : 1) << name;
        // A machine that joins is sent the whole picture and a first frame at once.
        if (!refused) {
            EXPECT_TRUE(waitFor([&] { return Frames == 1; })) << name;
        }
    }
    void apply(int kind) {
        const TMsgClient& m = Net.MsgClient;
        if (kind == MSG_MAP) {
            std::copy_n(m.GetMapBytes1(), NetMapBlock, Shown.Cells.begin());
            std::copy_n(m.GetMapBytes2(), NetMapBlock, Shown.Cells.begin() + NetMapBlock);
            std::copy_n(m.GetFireBytes(), NetMapBlock, Shown.Cells.begin() + 2 * NetMapBlock);
        } else if (kind == MSG_CHANGES) {
            for (const TNetEntry& e : m.MapChanges()) {
                const std::size_t cell = std::size_t(e[0] * NetRows + e[1]);
                if (e[2] == 254)
                    Shown.Cells[NetMapBlock + cell] = 255;
                else if (e[2] == 255 || e[2] < 8)
                    Shown.Cells[cell] = e[2];
                else
                    Shown.Cells[NetMapBlock + cell] = e[2];
            }
            for (const TNetEntry& e : m.FireChanges())
                Shown.Cells[std::size_t(2 * NetMapBlock + e[0] * NetRows + e[1])] = e[2];
        } else if (kind == MSG_FRAME) {
            Shown.Sprites.clear();
            for (const auto* list : {&m.BGSprites(), &m.FGSprites()})
                for (TNetSprite s : *list) {
                    std::string text = s.IsText ? Net.MsgClient.GetText(s.Pattern) : "";
                    if (s.IsText) s.Pattern = 0;
                    Shown.Sprites.emplace_back(s, text);
                }
            ++Frames;
        }
    }
    // The same picture; a text still on its way shows nothing (counted in `pending`).
    bool Matches(const Picture& truth, int* pending) const {
        if (Shown.Cells != truth.Cells || Shown.Sprites.size() != truth.Sprites.size())
            return false;
        for (std::size_t i = 0; i < truth.Sprites.size(); ++i) {
            if (Shown.Sprites[i].first != truth.Sprites[i].first) return false;
            if (Shown.Sprites[i].second != truth.Sprites[i].second) {
                if (!Shown.Sprites[i].second.empty()) return false;
                ++*pending;
            }
        }
        return true;
    }
};

struct HostMachine {
    TDXPlay Play{AppId};
    TNetHost Net{Play};
    HostGame Game;
    std::vector<std::pair<TPlayerId, std::array<std::uint8_t, 2>>> Inputs;
    std::vector<TChatLine> Chat;

    HostMachine() {
        Net.OnPrepare = [this](TMsgServer& s, int kind) { Game.Prepare(s, kind); };
        Net.OnRemoteInput = [this](TPlayerId from, std::uint8_t a, std::uint8_t b) {
            Inputs.push_back({from, {a, b}});
        };
        Net.OnChatLine = [this](const TChatLine& line) { Chat.push_back(line); };
        Net.NetworkSpeed = 8;
        Play.SetDispatch(true);
        EXPECT_TRUE(Play.HostTcp(QHostAddress::LocalHost, 0, "host"));
    }
    // One game frame, sent once every client in `waiting` acknowledged the last one.
    void Frame(std::size_t waiting) {
        ASSERT_TRUE(waitFor([&] { return Net.ReadyClients().size() == waiting; }));
        Game.Step();
        Net.NetworkFrame(NetFrameThreshold(Net.NetworkSpeed) + 1);
    }
};

TEST(NetGame, ThreeClientsShowTheHostsPictureEveryFrame) {
    HostMachine host;
    const quint16 port = host.Play.Port();
    ClientMachine a(port, "killed", Join::Killable), b(port, "b"), c(port, "c");
    std::vector<ClientMachine*> clients{&a, &b, &c};

    // A fifth machine is refused.
    ClientMachine fifth(port, "fifth", Join::Refused);
    EXPECT_FALSE(fifth.Play.Opened());
    ASSERT_TRUE(waitFor([&] { return host.Play.Players().size() == 4; }));

    // A text reaches a client at most two frames after the first sprite that shows it.
    const auto frames = [&](int count) {
        for (int frame = 0; frame < count; ++frame) {
            std::vector<int> before;
            for (ClientMachine* m : clients) before.push_back(m->Frames);
            host.Frame(clients.size());
            const Picture truth = host.Game.Shown();
            for (std::size_t i = 0; i < clients.size(); ++i) {
                ASSERT_TRUE(waitFor([&] { return clients[i]->Frames == before[i] + 1; }));
                int pending = 0;
                EXPECT_TRUE(clients[i]->Matches(truth, &pending))
                    << "client " << i << " frame " << frame;
                if (clients[i]->Frames > 3 && !host.Game.NewWords) {
                    EXPECT_EQ(pending, 0) << "client " << i << " frame " << frame;
                }
            }
        }
    };
    frames(30);

    // A client killed mid-game: the others keep playing.
    a.Socket.abort();
    clients.erase(clients.begin());
    ASSERT_TRUE(waitFor(
        [&] { return !host.Chat.empty() && host.Chat.back().Text == "killed 离开游戏。"; }));
    EXPECT_EQ(host.Play.Players().size(), 3u);
    frames(10);

    // A client that joins late catches up with the whole map at once.
    ClientMachine d(port, "d");
    clients.push_back(&d);
    frames(10);
    EXPECT_EQ(d.Shown.Cells, host.Game.Truth.Cells);

    // The clients' input reaches the host with their ids.
    b.Net.OnReadInput = [] { return std::array<std::uint8_t, 2>{0x11, 0x22}; };
    host.Inputs.clear();
    frames(2);
    const auto fromB = [&] {
        for (const auto& [from, bits] : host.Inputs)
            if (from == b.Play.LocalPlayerId() && bits == std::array<std::uint8_t, 2>{0x11, 0x22})
                return true;
        return false;
    };
    ASSERT_TRUE(waitFor(fromB));
    for (const auto& [from, bits] : host.Inputs)
        if (from != b.Play.LocalPlayerId()) {
            EXPECT_EQ(bits, (std::array<std::uint8_t, 2>{})) << from;
        }
}

TEST(NetGame, AKickedMachineIsHeardNoMore) {
    HostMachine host;
    ClientMachine a(host.Play.Port(), "a"), b(host.Play.Port(), "b");
    host.Frame(2);
    ASSERT_TRUE(waitFor([&] { return host.Net.ReadyClients().size() == 2; }));

    host.Net.SetPlayerRights(a.Play.LocalPlayerId(), {1, 1, 1, 1});
    host.Net.HostSend(MSG_RIGHTS);
    ASSERT_TRUE(waitFor([&] { return !a.Closed.empty(); }));
    EXPECT_EQ(a.Closed.front(), "游戏主机结束了您的游戏。");
    EXPECT_EQ(host.Net.ReadyClients(), std::vector<TPlayerId>{b.Play.LocalPlayerId()});
    host.Inputs.clear();

    // Whatever the kicked machine still sends is refused.
    const std::uint8_t ack[4] = {MSG_FRAME, 0, 0, 0}, input[4] = {MSG_INPUT, 0, 1, 1};
    const std::uint8_t chat[8] = {MSG_CHAT, 0, 0, 0, 0, 0, 'h', 'i'};
    for (const auto* m : {ack, input, chat})
        a.Play.Send(host.Play.LocalPlayerId(), m, m == chat ? 8 : 4);
    // The host answers a ping after it took everything sent before.
    bool pong = false;
    a.Play.OnPong = [&] { pong = true; };
    a.Play.Ping();
    ASSERT_TRUE(waitFor([&] { return pong; }));
    b.Play.Send(host.Play.LocalPlayerId(), chat, 8);
    ASSERT_TRUE(waitFor([&] { return !host.Chat.empty() && host.Chat.back().Text == "hi"; }));
    EXPECT_EQ(host.Chat.back().Sender, "来自：b");
    for (const auto& entry : host.Inputs) EXPECT_NE(entry.first, a.Play.LocalPlayerId());
    EXPECT_EQ(host.Net.ReadyClients(), std::vector<TPlayerId>{b.Play.LocalPlayerId()});
}

std::vector<std::string> lines(const std::vector<TChatLine>& chat) {
    std::vector<std::string> out;
    for (const TChatLine& l : chat) out.push_back(l.Sender + " " + l.Text);
    return out;
}

// A line of chat to everybody reaches the host and the other machines, also when its machine
// leaves right after it, and also when they hide chat from new machines while the sender has no
// rights record of its own (it joined after the choice was made).
TEST(NetGame, ChatReachesEveryMachine) {
    struct Case {
        const char* name;
        bool leaves;
        bool newMachinesHushed;
    };
    const Case cases[] = {
        {"said just before leaving", true, false},
        {"from a machine without a record of its own", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HostMachine host;
        ClientMachine a(host.Play.Port(), "a");
        if (c.newMachinesHushed)
            host.Net.DefaultRights.AcceptMsg = a.Net.DefaultRights.AcceptMsg = 0;
        ClientMachine b(host.Play.Port(), "b");
        ASSERT_TRUE(waitFor([&] { return a.Play.Players().size() == 3; }));
        host.Chat.clear();
        a.Chat.clear();
        b.Net.MsgClient.ChatText = "hi";
        const TMsgBytes chat = b.Net.MsgClient.BuildChat();
        b.Play.Send(platform::dx::AllPlayers, chat.data(), chat.size());
        std::vector<std::string> expected{"来自：b hi"};
        if (c.leaves) {
            b.Play.Close();
            expected.push_back("（系统信息） b 离开游戏。");
        }
        ASSERT_TRUE(waitFor([&] {
            return host.Chat.size() == expected.size() && a.Chat.size() == expected.size();
        }));
        EXPECT_EQ(lines(host.Chat), expected);
        EXPECT_EQ(lines(a.Chat), expected);
    }
}

// A machine that asks for texts without end gets a few answers a frame, the texts an honest
// client asks for once after each frame.
TEST(NetGame, TextRequestsAreAnsweredAFewAFrame) {
    HostMachine host;
    TDXPlay rogue(AppId);
    int replies = 0;
    rogue.OnMessage = [&](TPlayerId, const std::uint8_t* d, std::size_t) {
        replies += d[0] == MSG_TEXTS;
    };
    rogue.SetDispatch(true);
    rogue.JoinTcp("127.0.0.1", host.Play.Port(), "rogue");
    ASSERT_TRUE(waitFor([&] { return rogue.Opened() && host.Chat.size() == 1; }));
    const TPlayerId hid = host.Play.LocalPlayerId();
    ASSERT_EQ(host.Net.MsgServer().Get_TextIndex("1UP"), 0);
    ASSERT_EQ(host.Net.MsgServer().Get_TextIndex("HI-SCORE"), 1);
    const std::uint8_t request[6] = {MSG_TEXTREQUEST, 2, 0, 0, 1, 0};
    const std::uint8_t chat[8] = {MSG_CHAT, 0, 0, 0, 0, 0, 'o', 'k'};
    // Each round: a burst of requests, then a line of chat that the host shows once it took
    // them all, then a ping whose answer follows the host's replies.
    const auto burst = [&] {
        for (int i = 0; i < 50; ++i) rogue.Send(hid, request, sizeof request);
        rogue.Send(hid, chat, sizeof chat);
        const std::size_t lines = host.Chat.size();
        EXPECT_TRUE(waitFor([&] { return host.Chat.size() == lines + 1; }));
        bool pong = false;
        rogue.OnPong = [&] { pong = true; };
        rogue.Ping();
        EXPECT_TRUE(waitFor([&] { return pong; }));
    };
    burst();
    EXPECT_EQ(replies, MaxTextRepliesPerFrame);
    host.Net.NetworkFrame(NetFrameThreshold(host.Net.NetworkSpeed) + 1);
    burst();
    EXPECT_EQ(replies, 2 * MaxTextRepliesPerFrame) << "a new frame, new answers";
}

TEST(NetGame, AClientHearsTheGameOnlyFromItsHost) {
    HostMachine host;
    ClientMachine a(host.Play.Port(), "a"), rogue(host.Play.Port(), "rogue");
    host.Frame(2);
    ASSERT_TRUE(waitFor([&] { return a.Frames == 2; }));
    const Picture before = a.Shown;

    // A peer posing as the host: a version, a map reset, a frame and rights that kick.
    const std::uint8_t version[10] = {MSG_VERSION, 0, 1, 0, 3, 0, 0, 0, 0, 0};
    const std::uint8_t reset[4] = {MSG_MAPRESET, 0, 0, 0}, frame[4] = {MSG_FRAME, 0, 9, 0};
    std::uint8_t kick[10] = {MSG_RIGHTS, 1};
    const TPlayerId aid = a.Play.LocalPlayerId();
    std::memcpy(kick + 2, &aid, 4);
    kick[6] = 1;
    const std::vector<std::pair<const std::uint8_t*, std::size_t>> posing = {
        {version, 10}, {reset, 4}, {frame, 4}, {kick, 10}};
    for (const auto& [m, n] : posing) rogue.Play.Send(aid, m, n);
    const std::uint8_t chat[8] = {MSG_CHAT, 0, 0, 0, 0, 0, 'y', 'o'};
    rogue.Play.Send(aid, chat, 8);
    std::vector<TChatLine> lines;
    a.Net.OnChatLine = [&](const TChatLine& l) { lines.push_back(l); };
    ASSERT_TRUE(waitFor([&] { return !lines.empty(); }));
    EXPECT_EQ(lines.back().Sender, "来自：rogue");
    EXPECT_TRUE(a.Closed.empty());
    EXPECT_EQ(a.Frames, 2);
    EXPECT_EQ(a.Shown, before);
    EXPECT_EQ(a.Net.HostPlayer, host.Play.LocalPlayerId());
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
