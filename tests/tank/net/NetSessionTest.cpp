// A game window's network session without the window, over the in-process session: what a
// client's session makes of each message of its host, what a host's session sends for what its
// game reports, the keys of each machine, chat both ways and how a client's game ends. One
// machine's game lives in a process at a time (the maps and the director are the game's own), so
// the machine at the other end is a bare session role.

#include "RulesWorld.h"

#include "platform/dx/LocalHub.h"
#include "tank/game/loop/ScreenStates.h"
#include "tank/game/loop/Stage.h"
#include "tank/game/net/ClientSprites.h"
#include "tank/game/net/NetSession.h"
#include "tank/game/net/NetSteering.h"
#include "tank/game/rules/DefineSpriteArms.h"
#include "tank/game/rules/GbkText.h"
#include "tank/game/sprites/DefineSpriteMaps.h"
#include "tests/support/EventLimit.h"

#include <QCoreApplication>
#include <QDir>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

// Lets googletest print a QString in failure messages.
void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace tank {
namespace {

using namespace tank::testing;
using platform::dx::TDXPlay;
using platform::dx::TLocalHub;

// Every play object in these tests uses the same application id so the hub lets them meet.
const QByteArray AppId("tank-session-test");

// Runs the Qt event loop until done holds or EventLimitMs passes, and returns false on timeout.
bool waitFor(const std::function<bool()>& done) {
    return QTest::qWaitFor(done, EventLimitMs);
}

// A chat line as the view was asked to show it. The defaulted == lets whole lines be compared.
struct TShownLine {
    QString Sender;
    QString Text;
    std::uint32_t Color = 0;
    bool operator==(const TShownLine&) const = default;
};

void PrintTo(const TShownLine& line, std::ostream* out) {
    *out << line.Sender.toStdString() << ": " << line.Text.toStdString() << " (" << line.Color
         << ')';
}

// A window that notes what its session asks of it.
class TViewLog : public TNetView {
public:
    std::uint16_t ReadInput() override { return Input; }
    void PrepareDisplay() override { ++Prepared; }
    void ClientRenderFrame(int moveCount) override { Frames.push_back(moveCount); }
    void PlayersChanged() override { ++PlayerChanges; }
    void AddChatLine(const QString& sender, const QString& text, std::uint32_t color) override {
        Chat.push_back({sender, text, color});
    }
    // Records the reason text and whether the window is to close.
    void GameOver(const QString& why, bool close) override { Endings.emplace_back(why, close); }

    std::uint16_t Input = 0;
    int Prepared = 0;
    std::vector<int> Frames;
    int PlayerChanges = 0;
    std::vector<TShownLine> Chat;
    std::vector<std::pair<QString, bool>> Endings;
};

// Loads no picture files, so only the stage's noted names change.
class TNoPictures : public TStagePictures {
public:
    bool LoadBackground(const QString&) override { return false; }
    bool LoadCurtain(const QString&) override { return false; }
};

// A host that never pauses or asks for names, always reports a network game, and gives a fixed
// clock.
class TQuietHost : public TStateHost {
public:
    void Pause(int) override {}
    bool AskPlayerName(int, const QString&, std::string&) override { return false; }
    bool SaveGame(const QString&) override { return true; }
    bool NetworkGame() const override { return true; }
    double Now() const override { return 46000.5; }
    void SeedRandom() override {}
};

// The game of the machine under test, as its window holds it.
struct TMachineGame {
    TRulesWorld World;
    TNoPictures Pictures;
    TStage Stage{&Pictures};
    TQuietHost Host;
    TScreenStates States{World.Engine, Stage, Host};
    TViewLog View;
    static constexpr int WaveCount = 21;

    // The returned game refers to the members above, so a machine must outlive any session built
    // on it.
    TNetGame Game() { return {World.Engine, Stage, States, World.Images, WaveCount}; }
};

// Counts filled cells (chip ≥ 0) over the 1-based NetCols × NetRows area the network carries.
int filledCells(const TChipsSprite& map) {
    int n = 0;
    for (int col = 1; col <= NetCols; ++col)
        for (int row = 1; row <= NetRows; ++row) n += map.GetChip(col, row) >= 0;
    return n;
}

template <typename T>
int spritesOf(TSpriteEngine& engine) {
    int n = 0;
    for (int i = 0; i < engine.Count(); ++i) n += dynamic_cast<T*>(engine.Items(i)) ? 1 : 0;
    return n;
}

// ---- a client's session against a bare host ----

// A client machine's game and session, joined to a bare host.
struct TClientSide {
    TMachineGame Machine;
    TLocalHub Hub;
    TDXPlay HostPlay{AppId};
    TNetHost Host{HostPlay};
    // OnPrepare hands each outgoing message to Fill, which HostSends sets for one send only.
    std::function<void(TMsgServer&)> Fill;
    std::vector<std::array<std::uint8_t, 2>> Inputs;
    std::vector<TChatLine> HostChat;
    TDXPlay Play{AppId};
    std::unique_ptr<TNetSession> Session;

    TClientSide() {
        // A client's maps have their fire layers.
        Machine.World.Loop.CreateMaps(Machine.World.Images, true);
        Host.OnPrepare = [this](TMsgServer& server, int) {
            if (Fill) Fill(server);
        };
        Host.OnRemoteInput = [this](TPlayerId, std::uint8_t p1, std::uint8_t p2) {
            Inputs.push_back({p1, p2});
        };
        Host.OnChatLine = [this](const TChatLine& line) { HostChat.push_back(line); };
        HostPlay.SetDispatch(true);
        EXPECT_TRUE(Hub.Host(HostPlay, "game", "host"));
        // The session is created before the join, so it sees the host's first messages.
        Session = std::make_unique<TNetSession>(gmClient, Play, Machine.Game(), Machine.View, 5);
        Hub.Join(Play, "game", "client");
    }
    // A machine that joins is sent the picture and a first frame at once.
    bool Joined() {
        // A frame drawn counts as joined, since the host sends the picture and a first frame at
        // once.
        return waitFor([&] { return Machine.View.Frames.size() == 1; });
    }
    TPlayerId ClientId() const { return Play.LocalPlayerId(); }
    // The host's message of a kind, filled as filling says, has reached the client's session.
    bool HostSends(int kind, std::function<void(TMsgServer&)> filling = {}) {
        Fill = std::move(filling);
        const int prepared = Machine.View.Prepared;
        // Bumping Prepared shows the session handled the message, because each case expects
        // PrepareDisplay to run before it is applied.
        Host.HostSend(kind, ClientId());
        Fill = nullptr;
        return waitFor([&] { return Machine.View.Prepared > prepared; });
    }
    void SendChat(const QString& text, std::uint32_t color) {
        Host.MsgServer().ChatText = EncodeGbk(text);
        Host.MsgServer().ChatColor = color;
        // Built straight from the host's MsgServer and sent over HostPlay, without the session's
        // chat handling.
        const TMsgBytes chat = Host.MsgServer().BuildMessage(MSG_CHAT);
        HostPlay.Send(ClientId(), chat.data(), chat.size());
    }
};

class ClientSession : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(side.Joined()); }

    TClientSide side;
    // Declared after side, so the reference binds to an already built machine.
    TMachineGame& machine = side.Machine;
};

TEST_F(ClientSession, TheHostsPictureIsDrawnBySpritesOfItsOwn) {
    TSpriteEngine& engine = machine.World.Engine;
    EXPECT_EQ(spritesOf<TClientSprite>(engine), 2) << "under and over the wall map";
    EXPECT_EQ(spritesOf<TMineClient>(engine), 1);
}

TEST_F(ClientSession, EachHostMessageChangesWhatItCarries) {
    TStage& stage = machine.Stage;
    TViewLog& view = machine.View;
    const TRecordingSounds& sounds = machine.World.Sounds;
    struct Case {
        const char* name;
        int kind;
        std::function<void(TMsgServer&)> fill;
        std::function<bool()> shown;
    };
    const Case cases[] = {
        {"curtain", MSG_CURTAIN, [](TMsgServer& s) { s.SetCurtainName("Gate.jpg"); },
         [&] { return stage.CurtainName == QStringLiteral("Gate.jpg"); }},
        {"stage look", MSG_STAGELOOK,
         [](TMsgServer& s) { s.SetStageLook(0x123456, false, false, "Sand.jpg"); },
         [&] {
             return GroundMap->BackColor == 0x123456 &&
                    stage.BackName == QStringLiteral("Sand.jpg");
         }},
        {"whole map", MSG_MAP,
         [](TMsgServer& s) {
             std::fill_n(s.GetMapCache1(), NetMapBlock, 255);
             std::fill_n(s.GetMapCache2(), NetMapBlock, 255);
             // Index (col−1)·NetRows + (row−1) places chip 5 at ground (3,4) and chip 30 at wall
             // (6,7), leaving exactly one filled cell in each map. The value 255 marks an empty
             // cell.
             s.GetMapCache1()[(3 - 1) * NetRows + (4 - 1)] = 5;
             s.GetMapCache2()[(6 - 1) * NetRows + (7 - 1)] = 30;
         },
         [] {
             return GroundMap->GetChip(3, 4) == 5 && WallMap->GetChip(6, 7) == 30 &&
                    filledCells(*GroundMap) == 1 && filledCells(*WallMap) == 1;
         }},
        {"changes and blasts", MSG_CHANGES,
         [](TMsgServer& s) {
             s.Add_MapChange({9, 9, 2});
             s.Add_MapChange({5, 6, 254});
             s.Add_ExploseData({40, 40, 0});
         },
         [&] {
             // The changes are zero-based: {9,9,2} sets ground (10,10), and {5,6,254} clears wall
             // (6,7), which the previous case had set to 30, so the order of cases matters.
             return GroundMap->GetChip(10, 10) == 2 && WallMap->GetChip(6, 7) == -1 &&
                    spritesOf<TExploseSprite>(machine.World.Engine) == 1;
         }},
        {"sounds", MSG_SOUNDS,
         [](TMsgServer& s) {
             s.Add_SoundData(7);
             s.Add_SoundData(3);
         },
         [&] {
             const auto& p = sounds.Played;
             // The host's sounds are played on this machine only, in the order sent and not
             // broadcast.
             return p.size() >= 2 && p.end()[-2].index == 7 && p.back().index == 3 &&
                    !p.end()[-2].broadcast && !p.back().broadcast;
         }},
        {"map reset",
         MSG_MAPRESET,
         {},
         [] { return filledCells(*GroundMap) == 0 && filledCells(*WallMap) == 0; }},
        {"rights", MSG_RIGHTS, {}, [&] { return view.PlayerChanges > 0; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        view.PlayerChanges = 0;
        // Each case's result must not already hold before its message, so passing cannot come from
        // an earlier case.
        ASSERT_FALSE(c.shown()) << "already shown before the message";
        EXPECT_TRUE(side.HostSends(c.kind, c.fill)) << "the display is made ready first";
        EXPECT_TRUE(c.shown());
    }
}

// Each frame of the host is drawn with the host's time and answered with this machine's keys,
// player 1 in the first byte.
TEST_F(ClientSession, AFrameIsDrawnAndAnsweredWithThisMachinesKeys) {
    // The first frame's answer is waited for so the count below only moves for the new frame.
    ASSERT_TRUE(waitFor([&] { return side.Inputs.size() == 1; })) << "the first frame's answer";
    machine.View.Input = 0x2A15;
    side.Host.NetElapsed = 37;
    ASSERT_TRUE(side.HostSends(MSG_FRAME));
    EXPECT_EQ(machine.View.Frames.back(), 37);
    ASSERT_TRUE(waitFor([&] { return side.Inputs.size() == 2; }));
    // Input 0x2A15 arrives as {0x15, 0x2A}: the low byte for player 1.
    EXPECT_EQ(side.Inputs.back(), (std::array<std::uint8_t, 2>{0x15, 0x2A}));
}

TEST(ClientSessionEnds, AsTheHostEndsIt) {
    const struct {
        const char* name;
        std::function<void(TClientSide&)> ending;
        QString text;
        bool closes;
    } cases[] = {
        {"kicked",
         [](TClientSide& side) {
             // The first rights field is Kicked, as the order in NetMessageTest's snapshot shows.
             side.Host.SetPlayerRights(side.ClientId(), {1, 1, 1, 1});
             side.Host.HostSend(MSG_RIGHTS);
         },
         QStringLiteral("游戏主机结束了您的游戏。"), true},
        {"the host quits", [](TClientSide& side) { side.HostPlay.Close(); },
         QStringLiteral("游戏主机已经退出，请按[ESC]退出游戏。"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TClientSide side;
        ASSERT_TRUE(side.Joined());
        c.ending(side);
        const auto& endings = side.Machine.View.Endings;
        ASSERT_TRUE(waitFor([&] { return !endings.empty(); }));
        // A kick asks the window to close, while a host that quits only leaves the note on screen.
        EXPECT_EQ(endings, (std::vector<std::pair<QString, bool>>{{c.text, c.closes}}));
    }
}

// An ended game takes nothing more from its host.
TEST_F(ClientSession, AKickedMachineAppliesNoMoreOfItsHost) {
    side.Host.SetPlayerRights(side.ClientId(), {1, 1, 1, 1});
    side.Host.HostSend(MSG_RIGHTS);
    ASSERT_TRUE(waitFor([&] { return !machine.View.Endings.empty(); }));
    const int prepared = machine.View.Prepared;
    side.Fill = [](TMsgServer& s) { s.SetCurtainName("Gate.jpg"); };
    side.Host.HostSend(MSG_CURTAIN, side.ClientId());
    side.Host.HostSend(MSG_FRAME, side.ClientId());
    // The chat that follows shows that what came before it was handled.
    side.SendChat(QStringLiteral("x"), 0);
    ASSERT_TRUE(waitFor([&] { return !machine.View.Chat.empty(); }));
    EXPECT_EQ(machine.View.Prepared, prepared);
    EXPECT_NE(machine.Stage.CurtainName, QStringLiteral("Gate.jpg"));
}

// A line goes to the machine chosen, in code page 936; it shows here unless this machine hides
// its own lines. What arrives shows decoded, the session's own notes as they are.
TEST_F(ClientSession, ChatBothWays) {
    const QString hello = QStringLiteral("你好，主机");
    for (const bool shownHere : {true, false}) {
        SCOPED_TRACE(shownHere);
        // Turning off AcceptMsg for this machine's own id hides its own sent lines.
        side.Session->Client()->SetAcceptMsg(side.ClientId(), shownHere);
        machine.View.Chat.clear();
        const std::size_t heard = side.HostChat.size();
        side.Session->SendChat(
            {side.HostPlay.LocalPlayerId(), QStringLiteral("host"), hello, 0x0000FF});
        ASSERT_TRUE(waitFor([&] { return side.HostChat.size() == heard + 1; }));
        // The host receives the encoded text, with the sender marked by the host-side prefix and
        // this machine's name.
        EXPECT_EQ(side.HostChat.back().Text, EncodeGbk(hello));
        EXPECT_EQ(side.HostChat.back().Sender, "来自：client");
        const std::vector<TShownLine> own{{QStringLiteral("送给：host"), hello, 0x0000FF}};
        EXPECT_EQ(machine.View.Chat, shownHere ? own : std::vector<TShownLine>{});
    }

    machine.View.Chat.clear();
    machine.View.PlayerChanges = 0;
    side.SendChat(QStringLiteral("欢迎"), 0x00FF00);
    TDXPlay other{AppId};
    other.SetDispatch(true);
    side.Hub.Join(other, "game", "other");
    // Two lines are expected: the host's chat and the system note for the new machine.
    ASSERT_TRUE(waitFor([&] { return machine.View.Chat.size() == 2; }));
    EXPECT_EQ(machine.View.Chat[0],
              (TShownLine{QStringLiteral("来自：host"), QStringLiteral("欢迎"), 0x00FF00}));
    EXPECT_EQ(machine.View.Chat[1], (TShownLine{QStringLiteral("（系统信息）"),
                                                QStringLiteral("other 加入游戏。"), 0x0080FF80}));
    EXPECT_GT(machine.View.PlayerChanges, 0) << "an open options page shows the new machine";
    const std::vector<TChatAddressee> remotes = side.Session->ChatAddressees();
    // The addressees are the other machines, in the order they joined.
    ASSERT_EQ(remotes.size(), 2u);
    EXPECT_EQ(remotes[0].Name, QStringLiteral("host"));
    EXPECT_EQ(remotes[1].Name, QStringLiteral("other"));
}

// ---- a host's session against bare clients ----

// A machine that keeps the kinds of the host's messages and what they carried.
struct TBareClient {
    TDXPlay Play{AppId};
    TNetClient Net{Play};
    std::vector<int> Kinds;
    std::vector<std::string> Looks, Curtains;
    std::vector<std::vector<std::uint16_t>> Sounds;
    std::vector<TChatLine> Chat;

    explicit TBareClient(TLocalHub& hub) {
        // Payloads are copied at arrival, because MsgClient holds only the latest message of each
        // kind.
        Net.OnHostMessage = [this](int kind) {
            Kinds.push_back(kind);
            if (kind == MSG_STAGELOOK) Looks.push_back(Net.MsgClient.BackgroundName());
            if (kind == MSG_CURTAIN) Curtains.push_back(Net.MsgClient.CurtainName());
            if (kind == MSG_SOUNDS) Sounds.push_back(Net.MsgClient.Sounds());
        };
        Net.OnChatLine = [this](const TChatLine& line) { Chat.push_back(line); };
        Play.SetDispatch(true);
        hub.Join(Play, "game", "client");
    }
    std::size_t Count(int kind) const {
        return std::size_t(std::count(Kinds.begin(), Kinds.end(), kind));
    }
};

class HostSession : public ::testing::Test {
protected:
    void SetUp() override {
        previous = QDir::currentPath();
        QDir::setCurrent(machine.World.Folder.path());  // no stage file: stages are made at random
        // The session is made before the hub starts hosting, so it is in place for the client that
        // joins.
        session = std::make_unique<TNetSession>(gmHost, hostPlay, machine.Game(), machine.View, 5);
        ASSERT_TRUE(hub.Host(hostPlay, "game", "host"));
        client = std::make_unique<TBareClient>(hub);
        // Its first frame acknowledged, the machine is ready for the next.
        ASSERT_TRUE(waitFor([&] { return !session->Host()->ReadyClients().empty(); }));
    }
    void TearDown() override {
        // The client goes first, so the session never outlives the peer it talks to.
        client.reset();
        session.reset();
        QDir::setCurrent(previous);
    }
    // Waits for a message of the kind more than the client had.
    bool arrives(int kind, std::size_t before) {
        return waitFor([&] { return client->Count(kind) > before; });
    }

    TMachineGame machine;
    TLocalHub hub;
    TDXPlay hostPlay{AppId};
    std::unique_ptr<TNetSession> session;
    std::unique_ptr<TBareClient> client;
    QString previous;
};

TEST_F(HostSession, WhatTheGameReportsReachesTheClients) {
    TStage& stage = machine.Stage;
    TScreenStates& states = machine.States;
    const auto enter = [&](int state) {
        states.ChangeState(state);
        // A state change takes effect only when the states are dispatched.
        states.DispatchStates(false);
    };
    const struct {
        const char* name;
        std::function<void()> report;
        int kind;
    } cases[] = {
        {"a screen reset", [&] { enter(gsTitle); }, MSG_MAPRESET},
        {"a new field", [&] { enter(gsAttract); }, MSG_MAP},
        {"the stage's look", [&] { stage.SetBackgroundPicture("Sand.jpg"); }, MSG_STAGELOOK},
        {"the curtain", [&] { stage.SetCurtainPicture("Gate.jpg"); }, MSG_CURTAIN},
        {"new rights",
         [&] {
             TNetRole& role = session->Role();
             std::vector<TPlayerId> ids;
             // RightsRows fills ids alongside the rows, and re-applying the current rights is
             // enough to send MSG_RIGHTS.
             const std::vector<TRightsPlayer> rows = role.RightsRows(ids);
             session->ApplyRights(ids, rows, role.DefaultRights);
         },
         MSG_RIGHTS},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t before = client->Count(c.kind);
        c.report();
        EXPECT_TRUE(arrives(c.kind, before));
    }
    EXPECT_EQ(client->Looks.back(), "Sand.jpg");
    EXPECT_EQ(client->Curtains.back(), "Gate.jpg");
}

// While the host reads a help page its clients keep the stage's picture.
TEST_F(HostSession, AHelpPageKeepsTheClientsPicture) {
    const std::size_t before = client->Looks.size();
    machine.Stage.SetBackgroundPicture("Sand.jpg");
    session->HoldStageLook(true);
    machine.Stage.SetBackgroundPicture("CookieHelp.jpg");
    machine.Stage.SetBackgroundPicture("ScreenHelp.jpg");
    machine.Stage.SetBackgroundPicture("Sand.jpg");
    session->HoldStageLook(false);
    machine.Stage.SetBackgroundPicture("Snow.jpg");
    // Each of the five picture changes sends a look. While held, the help pictures go out as the
    // held "Sand.jpg".
    ASSERT_TRUE(waitFor([&] { return client->Looks.size() == before + 5; }));
    const std::vector<std::string> seen(client->Looks.begin() + std::ptrdiff_t(before),
                                        client->Looks.end());
    EXPECT_EQ(seen, (std::vector<std::string>{"Sand.jpg", "Sand.jpg", "Sand.jpg", "Sand.jpg",
                                              "Snow.jpg"}));
}

// A frame goes out once more game time than the network speed allows has been drawn, with the
// sounds every machine hears.
TEST_F(HostSession, FramesFollowTheNetworkSpeedAndCarryTheSounds) {
    const std::size_t frames = client->Count(MSG_FRAME);
    session->BroadcastSound(12);
    // Exactly the threshold's worth of game time is not yet more than the network speed allows,
    // and 0 adds nothing, so no frame goes out.
    session->FrameDrawn(NetFrameThreshold(5));
    session->FrameDrawn(0);
    EXPECT_FALSE(session->Host()->ReadyClients().empty()) << "no frame yet: the machine waits";
    // One more unit passes the threshold, and the frame goes out with the queued sound.
    session->FrameDrawn(1);
    EXPECT_TRUE(session->Host()->ReadyClients().empty()) << "a frame went out";
    ASSERT_TRUE(arrives(MSG_FRAME, frames));
    ASSERT_FALSE(client->Sounds.empty());
    EXPECT_EQ(client->Sounds.back(), std::vector<std::uint16_t>{12});
    // A frame sent gives the session a positive byte rate.
    EXPECT_GT(session->ByteRate(), 0);
}

// The host's own keys steer as any machine's: player 1 in the low byte, player 2 in the high.
TEST_F(HostSession, TheHostsKeysSteerLikeAnyMachines) {
    // Credit and lives let both players enter the game on the host's keys.
    GameGeneral->SetCredit(3);
    GameGeneral->SetLives(1, 3);
    GameGeneral->SetLives(2, 3);
    machine.View.Input = 0x2A15;
    session->LocalInput();
    for (const auto& [p, bits] : {std::pair{1, 0x15u}, {2, 0x2Au}}) {
        SCOPED_TRACE(p);
        EXPECT_EQ(GameGeneral->GetPlayerDXPlay(p), hostPlay.LocalPlayerId());
        // Input 0x2A15 gives player 1 the bits 0x15 and player 2 the bits 0x2A, both owned by the
        // host's player id.
        EXPECT_EQ(GameGeneral->GetPlayerInput(p)->States(), bits);
    }
}

TEST_F(HostSession, ChatToEverybodyAndFromAClient) {
    session->SendChat(
        {platform::dx::AllPlayers, QStringLiteral("（所有人）"), QStringLiteral("开始"), 0x00FFFF});
    ASSERT_TRUE(waitFor([&] { return !client->Chat.empty(); }));
    EXPECT_EQ(client->Chat.back().Sender, "来自：host");
    EXPECT_EQ(client->Chat.back().Text, EncodeGbk(QStringLiteral("开始")));
    ASSERT_FALSE(machine.View.Chat.empty());
    // The host shows its own line under the addressee's name with the sent-to prefix.
    EXPECT_EQ(machine.View.Chat.back(),
              (TShownLine{QStringLiteral("送给：（所有人）"), QStringLiteral("开始"), 0x00FFFF}));

    client->Net.MsgClient.ChatText = EncodeGbk(QStringLiteral("收到"));
    const TMsgBytes line = client->Net.MsgClient.BuildChat();
    // The bare client sends a raw chat message, which the session shows decoded under the client's
    // name.
    client->Play.Send(hostPlay.LocalPlayerId(), line.data(), line.size());
    ASSERT_TRUE(waitFor([&] { return machine.View.Chat.back().Text == QStringLiteral("收到"); }));
    EXPECT_EQ(machine.View.Chat.back().Sender, QStringLiteral("来自：client"));
}

TEST_F(HostSession, ASavedGameNamesTheSession) {
    TSaveRecord rec;
    session->RecordSession(rec);
    EXPECT_EQ(rec.ProviderName, "TCP/IP");
    // The session name saved is the host's port, as text.
    EXPECT_EQ(rec.SessionName, std::to_string(hostPlay.Port()));
    EXPECT_EQ(rec.PlayerName, "host");
}

}  // namespace
}  // namespace tank

int main(int argc, char** argv) {
    // The Qt application supplies the event loop that waitFor runs.
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
