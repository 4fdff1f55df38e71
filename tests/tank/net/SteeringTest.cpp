// Which machine steers which tank on a host, as machines fire, lose their rights, leave or end
// and as lives run out: the director's binding and its one release rule, over an
// in-process session.

#include "RulesWorld.h"

#include "platform/dx/LocalHub.h"
#include "tank/game/net/NetSteering.h"
#include "tests/support/EventLimit.h"

#include <QCoreApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>

using namespace tank;
using namespace tank::testing;

namespace {

const QByteArray AppId("tank-steering-test");
constexpr std::uint16_t Up1 = 1u << 0, Fire1 = 1u << 4;  // player 1 in the low byte
constexpr std::uint16_t Fire2 = Fire1 << 8;              // player 2 in the high byte

// The host of a game being played with credits left: a player with lives plays, a held fire
// makes one without lives join (as the screen states answer).
struct THostGame {
    TRulesWorld World;
    platform::dx::TLocalHub Hub;
    platform::dx::TDXPlay Play{AppId};
    TNetHost Net{Play};
    // Steering is built from Net and Play, which are declared above it and so are initialized
    // first; it is handed joins to decide whether a player may take a tank.
    TNetSteering Steering{Net, Play, *GameGeneral, [this](int p) { return joins(p); }};
    // Machines are keyed by the name they joined with; erasing an entry destroys its TDXPlay,
    // which Leave uses to model a program that ends.
    std::map<std::string, std::unique_ptr<platform::dx::TDXPlay>> Machines;
    // Left counts the chat lines ending with the leave text; Leave waits on it to know the host
    // has handled a departure.
    int Left = 0;

    // Both machines must be in the host's player table before the constructor returns, so every
    // case starts with "host", "a" and "b" all known.
    THostGame() {
        Net.OnChatLine = [this](const TChatLine& line) {
            Left += line.Text.ends_with("离开游戏。") ? 1 : 0;
        };
        Play.SetDispatch(true);
        EXPECT_TRUE(Hub.Host(Play, "game", "host"));
        for (const char* name : {"a", "b"}) {
            auto& machine = Machines[name] = std::make_unique<platform::dx::TDXPlay>(AppId);
            machine->SetDispatch(true);
            Hub.Join(*machine, "game", name);
            EXPECT_TRUE(QTest::qWaitFor([&] { return Play.FindPlayer(machine->LocalPlayerId()); },
                                        EventLimitMs));
        }
    }
    // A player with lives joins on any input; one with none joins only while its states hold the
    // fire bit, and is then given 3 lives. For example, lives 0 and states 0x10 set lives to 3 and
    // return true; lives 0 and states 0x01 return false.
    bool joins(int p) {
        TGeneral& g = *GameGeneral;
        if (g.GetLives(p) > 0) return true;
        if ((g.GetPlayerInput(p)->States() & Fire1) == 0) return false;
        g.SetLives(p, 3);
        return true;
    }
    // Any name other than "host" must still be in Machines, since at() throws for a missing one.
    TPlayerId Id(const std::string& name) const {
        return name == "host" ? Play.LocalPlayerId() : Machines.at(name)->LocalPlayerId();
    }
    // The host's input carries both players' bytes through LocalInput; a machine's input goes
    // through ApplyRemoteInput under its own id.
    void Input(const std::string& name, std::uint16_t bits) {
        if (name == "host")
            Steering.LocalInput(bits);
        else
            Steering.ApplyRemoteInput(Id(name), bits);
    }
    // As the options page confirms them.
    void Rights(const std::string& name, TPlayerRights rights) {
        // Applies one rights entry for this machine over the session's default rights.
        Net.ApplyRights({Id(name)}, {{QString::fromStdString(name), rights}}, Net.DefaultRights);
    }
    // Closed by the game, or gone with its program.
    void Leave(const std::string& name, bool ended) {
        // Left is taken before the departure so the wait needs exactly one new leave line.
        const int left = Left;
        // An ended machine is destroyed; a closed one stays in Machines, which lets the last case
        // join it again.
        if (ended)
            Machines.erase(name);
        else
            Machines.at(name)->Close();
        ASSERT_TRUE(QTest::qWaitFor([&] { return Left == left + 1; }, EventLimitMs)) << name;
    }
    // Maps the id bound to player p back to a name: "" for id 0 (a free tank), "host", a machine's
    // name, or "gone" if no machine still held has that id.
    std::string SteeredBy(int p) const {
        const TPlayerId id = GameGeneral->GetPlayerDXPlay(p);
        if (id == 0) return "";
        if (id == Play.LocalPlayerId()) return "host";
        for (const auto& [name, machine] : Machines)
            if (machine->LocalPlayerId() == id) return name;
        return "gone";
    }
};

TEST(Steering, EachTankIsSteeredByTheMachineTheRuleBindsItTo) {
    // The cases show what each value does: with noP2, a's Fire2 binds nothing; noP1 frees tank 1
    // after a bound it; kicked frees both of a's tanks.
    static constexpr TPlayerRights noP2{0, 1, 1, 0}, noP1{0, 1, 0, 1}, kicked{1, 1, 1, 1};
    struct Case {
        const char* name;
        std::function<void(THostGame&)> events;
        const char* player1;
        const char* player2;
    };
    // Each case gets a new THostGame; player1 and player2 are the expected SteeredBy names for
    // tanks 1 and 2.
    const Case cases[] = {
        {"nobody fired", [](THostGame& g) { g.Input("a", Up1); }, "", ""},
        {"the host's fire", [](THostGame& g) { g.Input("host", Fire1); }, "host", ""},
        {"a machine's fire for each tank",
         [](THostGame& g) {
             // Fire2 sits in the high byte, so a takes tank 2, while b's Fire1 takes tank 1.
             g.Input("a", Fire2);
             g.Input("b", Fire1);
         },
         "b", "a"},
        {"the first fire keeps the tank",
         [](THostGame& g) {
             g.Input("a", Fire1);
             g.Input("b", Fire1);
             g.Input("host", Fire1);
         },
         "a", ""},
        {"no right to the tank",
         [](THostGame& g) {
             g.Rights("a", noP2);
             g.Input("a", Fire2);
         },
         "", ""},
        {"the machine leaves",
         [](THostGame& g) {
             g.Input("a", Fire1 | Fire2);
             g.Leave("a", false);
         },
         "", ""},
        {"the machine's program ends",
         [](THostGame& g) {
             g.Input("a", Fire1);
             g.Input("b", Fire2);
             g.Leave("b", true);
         },
         "a", ""},
        {"the right is taken away",
         [](THostGame& g) {
             g.Input("a", Fire1 | Fire2);
             g.Rights("a", noP1);
         },
         "", "a"},
        {"the machine is kicked",
         [](THostGame& g) {
             g.Input("a", Fire1 | Fire2);
             g.Rights("a", kicked);
         },
         "", ""},
        {"a life lost, lives left",
         [](THostGame& g) {
             g.Input("a", Fire1);
             // One life is still more than zero, so tank 1 stays with a and the host's fire does
             // not take it.
             GameGeneral->SetLives(1, 1);
             g.Input("host", Fire1);
         },
         "a", ""},
        {"the lives run out: free at the next input, for the next fire",
         [](THostGame& g) {
             g.Input("a", Fire1);
             // With no lives left, the host's empty input frees tank 1; b's fire then binds it,
             // because joins gives b 3 lives.
             GameGeneral->SetLives(1, 0);
             g.Input("host", 0);
             g.Input("b", Fire1);
         },
         "b", ""},
        {"a tank left with lives goes to the next machine heard, not back to its own",
         [](THostGame& g) {
             g.Input("a", Fire1);
             g.Leave("a", false);
             // Machines["a"] still exists because Leave with false only closed it, so the same
             // object joins again.
             g.Hub.Join(*g.Machines["a"], "game", "a");
             ASSERT_TRUE(
                 QTest::qWaitFor([&] { return g.Play.FindPlayer(g.Id("a")); }, EventLimitMs));
             // b's plain Up1 is enough to bind tank 1, since the tank still has the 3 lives joins
             // gave it; a's fire afterwards does not win it back.
             g.Input("b", Up1);
             g.Input("a", Fire1);
         },
         "b", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        THostGame game;
        c.events(game);
        EXPECT_EQ(game.SteeredBy(1), c.player1);
        EXPECT_EQ(game.SteeredBy(2), c.player2);
        // A free tank holds nothing of the machine that steered it last.
        for (int p = 1; p <= 2; ++p) {
            // Only free tanks are checked: their input must have been cleared to 0.
            if (!game.SteeredBy(p).empty()) continue;
            EXPECT_EQ(GameGeneral->GetPlayerInput(p)->States(), 0u) << "player " << p;
        }
    }
}

// A tank follows its machine's keys, the six states only, and none of another machine's.
TEST(Steering, ABoundTankTakesItsMachinesStatesOnly) {
    THostGame game;
    game.Input("a", Fire1);
    // 0xC0 sets bits 6 and 7, which lie outside the six state bits (0x3F), so tank 1 keeps only
    // Up1. b's Down bit and the host's fire never reach tank 1, because a bound it first.
    game.Input("a", Up1 | 0xC0);
    game.Input("b", Fire1 | Up1 << 1);
    game.Input("host", Fire1);
    EXPECT_EQ(GameGeneral->GetPlayerInput(1)->States(), Up1);
}

// Each of a player's six states has its bit, as a machine's input travels.
TEST(Steering, APlayersStatesPackIntoSixBits) {
    using namespace platform::dx;
    const struct {
        TDXInputState state;
        unsigned bit;
    } cases[] = {{isUp, 0x01},    {isDown, 0x02},    {isLeft, 0x04},
                 {isRight, 0x08}, {isButton1, 0x10}, {isButton2, 0x20}};
    TDXInput all;
    // Each state is packed alone to check its bit, and is also added to all, which must pack to
    // the six bits together, 0x3F.
    for (const auto& c : cases) {
        TDXInput input;
        input.States.set(c.state);
        EXPECT_EQ(PackInputStates(input), c.bit) << c.state;
        all.States.set(c.state);
    }
    EXPECT_EQ(PackInputStates(all), 0x3Fu);
}

}  // namespace

int main(int argc, char** argv) {
    // QTest::qWaitFor processes Qt events, so the application object is created before any test
    // runs.
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
