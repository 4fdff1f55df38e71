#include "FakeItems.h"
#include "RulesWorld.h"
#include "StateHistory.h"

#include "tank/game/loop/ScreenStates.h"
#include "tank/game/sprites/DefineSpriteText.h"
#include "tools/tankdata/Stages.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

using namespace tank;
using namespace tank::testing;

namespace {

// Counts how often the fires and mines are cleared.
class TCountingItems : public TFakeItems {
public:
    void ClearFiresAndMines() override { ++GridsCleared; }
    int GridsCleared = 0;
};

class TStubHost : public TStateHost {
public:
    void Pause(int ms) override { Paused += ms; }
    // Records each prompt's caption and runs OnAsk while the prompt is still open, which may
    // request states or throw, then answers with Answer.
    bool AskPlayerName(int player, const QString& caption, std::string& name) override {
        Asked.push_back(caption);
        if (OnAsk) OnAsk(player);
        name = Answer;
        return true;
    }
    bool SaveGame(const QString& fileName) override {
        Saved << fileName;
        return true;
    }
    // A fixed clock, so the join test can check the recorded start time.
    double Now() const override { return 46000.5; }

    int Paused = 0;
    QStringList Asked, Saved;
    std::string Answer = "Ace";
    std::function<void(int)> OnAsk;
};

// No background loads but the curtain does, so the intro runs with its curtain.
class TNoPictures : public TStagePictures {
public:
    bool LoadBackground(const QString&) override { return false; }
    bool LoadCurtain(const QString&) override { return true; }
};

class ScreenStatesTest : public ::testing::Test {
protected:
    // The current folder moves to the world's folder so that relative game files such as Stage.Dat
    // are made and looked for there; TearDown puts it back.
    void SetUp() override {
        previousFolder = QDir::currentPath();
        QDir::setCurrent(world.Folder.path());
        SetFieldItems(&items);
        SetGameRandom(&random);
        GameState = gsNone;
        StageIndex = StageNumber = 1;
        states.CreditSetting = 3;
        states.Observers.Add(&history);
    }
    void TearDown() override {
        QDir::setCurrent(previousFolder);
        SetGameRandom(nullptr);
        SetFieldItems(nullptr);
    }
    void enter(int state) {
        states.ChangeState(state);
        states.DispatchStates(false);
        ASSERT_EQ(GameState, state);
    }
    // Moves the sprites as the loop does, dispatching state requests after each call.
    void run(int units) {
        // Units that are not a multiple of 20 round up: run(4100) makes 205 steps and run(9716)
        // moves 9720 units.
        for (int t = 0; t < units; t += 20) {
            world.Engine.Move(20);
            world.Engine.FreeDead();
            states.DispatchStates(false);
        }
    }
    // Players join through the title, and 3600 units cover the whole intro, which ends between
    // 3400 and 3600.
    void startPlaying(int lives1, int lives2) {
        enter(gsTitle);
        GameGeneral->SetLives(1, lives1);
        GameGeneral->SetLives(2, lives2);
        enter(gsStageIntro);
        run(3600);
        ASSERT_EQ(GameState, gsPlaying);
    }

    TRulesWorld world;
    TCountingItems items;
    TScriptedRandom random;
    TNoPictures pictures;
    TStage stage{&pictures};
    TStubHost host;
    // Declared after world, stage and host because it is built with references to them and members
    // are constructed in declaration order.
    TScreenStates states{world.Engine, stage, host};
    TStateHistory history;
    QString previousFolder;
};

}  // namespace

TEST_F(ScreenStatesTest, RequestsRunOutsideTheTickInOrderAndOnce) {
    enter(gsTitle);
    states.ChangeState(gsStageIntro);
    states.ChangeState(gsStageIntro);
    // Dispatching inside a tick leaves the queued requests waiting; the later gsPlaying request
    // then runs after them.
    states.DispatchStates(true);
    EXPECT_EQ(GameState, gsTitle) << "nothing changes inside a tick";
    states.ChangeState(gsPlaying);
    states.DispatchStates(false);
    EXPECT_EQ(GameState, gsPlaying);
    EXPECT_EQ(history.States, (std::deque<int>{gsTitle, gsStageIntro, gsPlaying}))
        << "the repeated request found its state set, the later one was not lost";
    EXPECT_FALSE(states.InStateChange);
    EXPECT_EQ(states.StateTimer, 4000) << "play sets its own first wave time";
}

TEST_F(ScreenStatesTest, CurtainsAndTextsEndingTogetherMoveToPlayOnce) {
    QFile file("Stage.Dat");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(tankdata::stageFile());
    file.close();
    enter(gsTitle);
    GameGeneral->SetLives(1, 3);
    enter(gsStageIntro);
    // Entering the intro asks the host for one pause of 250.
    EXPECT_EQ(host.Paused, 250);
    EXPECT_TRUE(stage.CurtainLoaded);
    run(3400);
    EXPECT_EQ(GameState, gsStageIntro);
    run(200);
    EXPECT_EQ(GameState, gsPlaying);
    // Curtains and texts finish in the same step, yet only one switch to play takes place.
    EXPECT_EQ(std::count(history.States.begin(), history.States.end(), gsPlaying), 1);
}

TEST_F(ScreenStatesTest, EntryClearsTheEntriesAndTheBaseCell) {
    enter(gsTitle);
    GameGeneral->SetLives(1, 3);
    StageNumber = 3;  // no file: a random stage
    enter(gsStageIntro);
    // Each listed cell must read -1 once the intro has cleared it.
    for (auto [c, r] : {std::pair{1, 1}, {2, 2}, {39, 1}, {40, 2}, {20, 29}, {21, 30}, {17, 28}})
        EXPECT_EQ(WallMap->GetChip(c, r), -1) << c << "," << r;
    for (auto [c, r] : {std::pair{19, 28}, {22, 30}})
        EXPECT_GE(WallMap->GetChip(c, r), 24) << "the brick ring stays";
    // An armed hidden bonus must lie under a chip between 24 and 59.
    for (int i = 0; i < 2; ++i)
        if (stage.HiddenBonusArmed[i]) {
            const int chip =
                WallMap->GetChip(stage.HiddenBonusCell[i][0], stage.HiddenBonusCell[i][1]);
            EXPECT_TRUE(chip >= 24 && chip <= 59);
        }
}

TEST_F(ScreenStatesTest, WavesAndTheEndOfPlay) {
    startPlaying(3, 0);
    // Slot 0 gets 30 lives so the stage does not end, and at most four enemies may stand on the
    // field at once.
    GameGeneral->SetLives(0, 30);
    GameGeneral->SetMaxEnemies(4);
    EXPECT_EQ(states.StateTimer, 4000);
    states.UpdateStateTimers(3999);
    EXPECT_EQ(GameGeneral->EnemiesOnField, 0);
    // The scripted value 3 asks for a wave of four, and each enemy asked for adds 1250 units: 4 *
    // 1250 = 5000.
    random.Values = {3};  // a wave of four
    states.UpdateStateTimers(1);
    EXPECT_EQ(GameGeneral->EnemiesOnField, 4);
    EXPECT_EQ(states.StateTimer, 5000);
    random.Values = {3};
    states.UpdateStateTimers(5000);
    EXPECT_EQ(GameGeneral->EnemiesOnField, 4) << "the field is full";
    EXPECT_EQ(states.StateTimer, 5000) << "1250 per enemy asked for, placed or not";

    // Cleared with two power-ups lying about: 3000 units for each.
    GameGeneral->SetLives(0, 0);
    GameGeneral->EnemiesOnField = 0;
    GameGeneral->CookiesOnField = 2;
    states.StateElapsed = 0;
    // With nothing left, two power-ups make the wait 2 * 3000 = 6000: at 5999 play goes on, and
    // one unit later the stage ends.
    states.UpdateStateTimers(5999);
    states.DispatchStates(false);
    EXPECT_EQ(GameState, gsPlaying);
    states.UpdateStateTimers(1);
    states.DispatchStates(false);
    EXPECT_EQ(GameState, gsStageEnd);
}

TEST_F(ScreenStatesTest, PlayersOutEndTheStageAtOnceOrAfterTheContinueWindow) {
    const struct {
        int credits;
        int waitBeforeEnd;
    } cases[] = {{0, 0}, {2, 7001}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.credits);
        // Reset so that the title request in startPlaying is a real change.
        GameState = gsNone;
        startPlaying(1, 0);
        GameGeneral->SetLives(1, 0);
        GameGeneral->SetHiscorePending(1, false);
        // Slot 0 keeps lives so that only the players being out can end the stage.
        GameGeneral->SetLives(0, 5);
        GameGeneral->SetCredit(c.credits);
        if (c.waitBeforeEnd > 0) {
            states.UpdateStateTimers(c.waitBeforeEnd - 1);
            states.DispatchStates(false);
            EXPECT_EQ(GameState, gsPlaying);
        }
        states.UpdateStateTimers(1);
        states.DispatchStates(false);
        EXPECT_EQ(GameState, gsStageEnd);
    }
}

TEST_F(ScreenStatesTest, FireStartsJoinsAndWaitsForTheJoinTimer) {
    enter(gsTitle);
    world.Input1.Bits = 0;
    EXPECT_FALSE(states.HandlePlayerFire(1)) << "the join timer counts up to 1 first";
    world.Input1.Bits = 16;
    EXPECT_TRUE(states.HandlePlayerFire(1));
    // Joining spends one of the three credits, grants 100 lives and records the host's clock as
    // the start.
    EXPECT_EQ(GameGeneral->Credits, 2);
    EXPECT_EQ(GameGeneral->GetLives(1), 100);
    EXPECT_EQ(GameStartTime, 46000.5);
    states.DispatchStates(false);
    EXPECT_EQ(GameState, gsStageIntro);
    enter(gsPlaying);

    // Out of lives right after joining: 76 ticks of waiting, "Press Fire Start" from tick 51.
    GameGeneral->SetLives(1, 0);
    GameGeneral->SetHiscorePending(1, false);
    world.Input1.Bits = 32;
    int joinedAt = 0, promptAt = 0;
    // Each tick moves 20 units and the name check runs only on every eighth tick, so the prompt
    // first shows at tick 56, the first multiple of 8 past 51.
    for (int tick = 1; tick <= 100 && !joinedAt; ++tick) {
        if (tick % 8 == 0 && !promptAt) {
            states.CheckNameEntry();
            if ((*GameGeneral->GetHudSprites(1))[5]->Content == "Press Fire Start") promptAt = tick;
        }
        if (states.HandlePlayerFire(1)) joinedAt = tick;
        world.Engine.Move(20);
    }
    EXPECT_EQ(joinedAt, 77);
    EXPECT_EQ(promptAt, 56) << "the first name check once 51 ticks have passed";
    EXPECT_EQ(GameGeneral->Credits, 1);
}

TEST_F(ScreenStatesTest, EnterAndFireOnTheTitleWithoutCredits) {
    enter(gsTitle);
    GameGeneral->SetCredit(0);
    world.Input1.Bits = 16;
    world.Input1.Bits = 16;
    // With no credits, fire on the title returns false each time and the title stays.
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(states.HandlePlayerFire(1));
    states.DispatchStates(false);
    EXPECT_EQ(GameState, gsTitle);
    enter(gsHighScores);
    states.HandlePlayerFire(2);
    EXPECT_FALSE(states.StatesPending()) << "player 2 holds nothing";
    // Bit 32 on player 2 leaves the high scores for the title.
    world.Input2.Bits = 32;
    states.HandlePlayerFire(2);
    states.DispatchStates(false);
    EXPECT_EQ(GameState, gsTitle);
}

TEST_F(ScreenStatesTest, NamePromptInsideATickNeitherReentersNorLosesAState) {
    startPlaying(1, 0);
    GameGeneral->AddScore(1, 60000);
    GameGeneral->SetLives(1, 0);
    ASSERT_TRUE(GameGeneral->QualifiesForHiscore(1));
    // The hook runs while the prompt is open, as other code runs inside a modal dialog's event
    // loop.
    host.OnAsk = [this](int) {
        // The prompt's own event loop delivers a request made meanwhile.
        states.ChangeState(gsStageEnd);
        states.DispatchStates(false);
        EXPECT_EQ(GameState, gsPlaying) << "no change while the prompt is open";
        states.CheckNameEntry();  // a second check opens no second prompt
    };
    states.CheckNameEntry();
    EXPECT_EQ(host.Asked, QStringList{QStringLiteral("输入玩家 1 的名字")});
    EXPECT_FALSE(states.DialogOpen);
    // 60000 beats the table's first row, so the answer Ace goes to row 0 and the pending entry is
    // cleared.
    EXPECT_EQ(GameGeneral->GetHiscore(0).Name, "Ace");
    EXPECT_FALSE(GameGeneral->QualifiesForHiscore(1));
    states.DispatchStates(false);
    EXPECT_EQ(GameState, gsStageEnd) << "the request made during the prompt runs afterwards";

    // A prompt that fails still closes, files the score and clears the pending entry.
    enter(gsPlaying);
    GameGeneral->SetLives(2, 1);
    GameGeneral->AddScore(2, 55000);
    GameGeneral->SetHiscorePending(2, true);
    GameGeneral->SetLives(2, 0);
    // The throw escapes CheckNameEntry, yet the dialog flag, the pending entry and the filed score
    // must already be settled; 55000 lands below 60000, in row 1.
    host.OnAsk = [](int) { throw std::runtime_error("no display"); };
    EXPECT_THROW(states.CheckNameEntry(), std::runtime_error);
    EXPECT_FALSE(states.DialogOpen);
    EXPECT_FALSE(GameGeneral->QualifiesForHiscore(2));
    EXPECT_EQ(GameGeneral->GetHiscore(1).Score, 55000);
}

TEST_F(ScreenStatesTest, HighScoreRowsRollByTheirScoreAndShowNamesAsTheyAre) {
    GameGeneral->InsertHiscore("%s%n%d%%", 45000);  // below the first row's 50000
    enter(gsHighScores);
    std::vector<TRollNumSprite*> rows;
    // Rolling number sprites with Side -1 are the score rows; exactly ten must be found.
    for (int i = 0; i < world.Engine.Count(); ++i)
        if (auto* r = dynamic_cast<TRollNumSprite*>(world.Engine.Items(i)); r && r->Side == -1)
            rows.push_back(r);
    ASSERT_EQ(rows.size(), 10u);
    // The first row's 50000 rolls over 2236 units and the last row's 10000 over 1000, so larger
    // scores take longer.
    EXPECT_EQ(rows[0]->Keyframes[2].Duration, 2236);
    EXPECT_EQ(rows[9]->Keyframes[2].Duration, 1000) << "10000 rolls in 1000";
    // Printf-style markers in a name must show as typed, followed by the padding of the row.
    EXPECT_NE(rows[2]->Content.find("%s%n%d%%      "), std::string::npos) << rows[2]->Content;
    // 9716 rounds up to 9720 units, still short of 500 + 2236 + 7000; the next 40 units pass it.
    run(500 + 2236 + 7000 - 20);
    EXPECT_EQ(GameState, gsHighScores);
    EXPECT_NE(rows[0]->Content.find("  050000"), std::string::npos);
    run(40);
    EXPECT_EQ(GameState, gsAttract);
}

TEST_F(ScreenStatesTest, TallyRewardsTheBetterPlayer) {
    const struct {
        const char* name;
        int kills1, kills2;  // kind-0 kills, one point each
        bool in2;
        int bonus1, bonus2;
        bool rewardSound;
    } cases[] = {
        {"more than the other: large", 5, 2, true, 3000, 0, true},
        {"alone: normal", 5, 0, false, 1000, 0, false},
        {"a tie above 0: both normal", 3, 3, true, 1000, 1000, false},
        {"nothing: none", 0, 0, true, 0, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GameState = gsNone;
        // Player 2 takes part only in cases with in2 set; the kills are written straight into the
        // count for kind 0.
        startPlaying(2, c.in2 ? 2 : 0);
        (*GameGeneral->GetKillCounts(1))[0] = std::uint16_t(c.kills1);
        (*GameGeneral->GetKillCounts(2))[0] = std::uint16_t(c.kills2);
        const int score1 = GameGeneral->GetScore(1), score2 = GameGeneral->GetScore(2);
        const int sounds = world.Sounds.Count(16);
        const int cleared = items.GridsCleared;
        const qsizetype saves = host.Saved.size();
        enter(gsStageEnd);
        enter(gsTally);
        EXPECT_GT(items.GridsCleared, cleared) << "fires and mines go at the tally";
        // Reaching the tally after a won stage moves StageNumber on to 2.
        EXPECT_EQ(StageNumber, 2);
        // By 2200 units the bonuses have been added, and by 3200 sound 16 has played once or not
        // at all.
        run(2200);
        EXPECT_EQ(GameGeneral->GetScore(1) - score1, c.bonus1);
        EXPECT_EQ(GameGeneral->GetScore(2) - score2, c.bonus2);
        run(1000);
        EXPECT_EQ(world.Sounds.Count(16) - sounds, c.rewardSound ? 1 : 0);
        run(5000);
        EXPECT_EQ(GameState, gsStageIntro) << "the next stage after the save";
        ASSERT_EQ(host.Saved.size() - saves, 1) << "one save for the tally, whatever its panels";
        EXPECT_EQ(host.Saved.back(), QStringLiteral("Save\\Tank0001.sav"));
        // The stage is put back so that the next case starts at stage 1 again.
        StageNumber = StageIndex = 1;
    }
}

TEST_F(ScreenStatesTest, LostStageIsPlayedAgainThenGameOverLeadsToTheTitle) {
    startPlaying(1, 0);
    GameGeneral->SetLives(1, 0);
    GameGeneral->SetHiscorePending(1, false);
    enter(gsStageEnd);
    // With every player out the tally still follows, and StageNumber stays 1, so the lost stage is
    // played again.
    run(4100);
    EXPECT_EQ(GameState, gsTally);
    EXPECT_EQ(StageNumber, 1);

    run(5400);
    EXPECT_EQ(GameState, gsGameOver);
    // Game over makes no save.
    EXPECT_TRUE(host.Saved.isEmpty());
    run(5200);
    EXPECT_EQ(GameState, gsGameOver) << "the letters take 5500 units";
    run(200);
    EXPECT_EQ(GameState, gsTitle);
}

TEST_F(ScreenStatesTest, ATallyWithoutPanelsEndsAtOnce) {
    // A saved game whose players had no lives left: nobody takes part in the stage.
    enter(gsTitle);
    GameGeneral->SetCredit(0);
    enter(gsStageIntro);
    run(3600);
    ASSERT_EQ(GameState, gsPlaying);
    // One timer step of play with nobody taking part; the stage then ends, and the tally, having
    // no panels, gives way to game over at once.
    states.UpdateStateTimers(20);
    run(4100);
    EXPECT_EQ(GameState, gsGameOver);
    EXPECT_EQ(history.States.end()[-2], gsTally);
}
