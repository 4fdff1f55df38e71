/*
 * These tests cover TGameLoop. A single Step call first counts the freeze globals down and runs
 * the state-timer hook once with the whole call's time. It then runs input and sprite movement for
 * each logic tick, with the name check on every 8th tick. The director ticks only in the attract
 * and playing states, and a loop ignores a director that belongs to another loop. The fixture
 * resets the freeze times and GameState around each test and drops GameGeneral afterward, because
 * these globals outlive any loop.
 */
#include "tank/game/loop/GameLoop.h"
#include "tank/game/loop/GameState.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tank {
namespace {

class GameLoopTest : public ::testing::Test {
protected:
    void SetUp() override {
        EnemyFreezeTime = PlayerFreezeTime = 0;
        GameState = gsNone;
    }
    void TearDown() override {
        GameGeneral.reset();
        EnemyFreezeTime = PlayerFreezeTime = 0;
        GameState = gsNone;
    }
};

// What one timer call does, in order: freezes and state timers once with the call's time, then
// each tick the name check (every 8th), the input, and the sprites moving.
TEST_F(GameLoopTest, ATimerCallRunsItsTimersOnceAndThenItsTicks) {
    TGameLoop loop;
    std::vector<std::string> seen;
    // The hook records the freeze times as it sees them, which shows they were already reduced
    // before it ran.
    loop.OnUpdateStateTimers = [&](int dt) {
        seen.push_back("timers " + std::to_string(dt) + " freeze " +
                       std::to_string(EnemyFreezeTime) + "/" + std::to_string(PlayerFreezeTime));
    };
    loop.OnCheckNameEntry = [&] {
        seen.push_back("names " + std::to_string(loop.Clock.TickCount));
    };
    loop.OnInput = [&] { seen.push_back("input " + std::to_string(loop.Clock.TickCount)); };
    // This sprite records the units of each move instead of moving, so the order of ticks can be
    // read back.
    struct Mover : TSprite {
        using TSprite::TSprite;
        std::vector<std::string>* seen = nullptr;
        void Advance(int units) override { seen->push_back("move " + std::to_string(units)); }
    };
    (new Mover(&loop.Engine()))->seen = &seen;
    EnemyFreezeTime = 10;
    PlayerFreezeTime = 25;

    EXPECT_EQ(loop.Step(6), 1);
    EXPECT_EQ(loop.Step(6), 0);
    EXPECT_EQ(loop.Step(133), 7);
    // Traced: the freezes 10/25 minus 6 give 4/19, then -2/13. With 133, the player's 13 drops to
    // -120, while the enemy's -2 stays put.
    EXPECT_EQ(seen, (std::vector<std::string>{"timers 6 freeze 4/19",
                                              "input 1",
                                              "move 20",                    //
                                              "timers 6 freeze -2/13",      //
                                              "timers 133 freeze -2/-120",  //
                                              "input 2",
                                              "move 20",
                                              "input 3",
                                              "move 20",
                                              "input 4",
                                              "move 20",
                                              "input 5",
                                              "move 20",
                                              "input 6",
                                              "move 20",
                                              "input 7",
                                              "move 20",
                                              "names 8",
                                              "input 8",
                                              "move 20"}));
    // Traced: the accumulator goes -8 + 133 = 125, and after seven ticks of 20 it stands at -15.
    EXPECT_EQ(loop.Clock.Accumulator, -15);
}

// The director runs its tick only while a stage is shown: in the attract stage and in play.
TEST_F(GameLoopTest, TheDirectorTicksInTheAttractStageAndInPlayOnly) {
    // Every screen state appears here, so any state that wrongly ticks the director shows up as a
    // score.
    const struct {
        int state;
        bool ticks;
    } cases[] = {{gsNone, false},       {gsAttract, true},     {gsTitle, false},
                 {gsHighScores, false}, {gsStageIntro, false}, {gsPlaying, true},
                 {gsStageEnd, false},   {gsTally, false},      {gsGameOver, false}};
    QTemporaryDir folder;
    for (const auto& c : cases) {
        TGameLoop loop;
        // A temporary folder holds the high score file, so no run writes into the working folder.
        loop.CreateDirector(nullptr, nullptr, folder.filePath("Hiscore.Dat").toStdString());
        ASSERT_EQ(loop.Director(), GameGeneral.get());
        GameState = c.state;
        GameGeneral->RegisterHits(1, 2);  // two hits pay 15 once 60 ticks pass without a hit
        // 61 ticks are more than the 60 quiet ticks the two hits need before they pay.
        loop.Step(61 * LogicTickUnits);
        EXPECT_EQ(GameGeneral->GetScore(1), c.ticks ? 15 : 0) << "state " << c.state;
    }
}

// A loop runs only a director of its own engine, never one another loop left behind.
TEST_F(GameLoopTest, ADirectorOfAnotherLoopIsNotUsed) {
    QTemporaryDir folder;
    TGameLoop first;
    // Only the first loop creates GameGeneral. The second loop's Director() stays null, so
    // stepping it must leave the score at zero.
    first.CreateDirector(nullptr, nullptr, folder.filePath("Hiscore.Dat").toStdString());
    TGameLoop second;
    EXPECT_EQ(second.Director(), nullptr);
    GameState = gsPlaying;
    GameGeneral->RegisterHits(1, 2);
    second.Step(61 * LogicTickUnits);
    EXPECT_EQ(GameGeneral->GetScore(1), 0);
}

}  // namespace
}  // namespace tank
