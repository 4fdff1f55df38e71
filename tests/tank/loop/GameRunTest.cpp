// The whole game without a window: the game loop with its screen states, the generated stage file,
// two scripted players. From the high scores through the attract stage and the title into two won
// stages, then a third in which the players give up, to "Game Over" and back to the title.

#include "RulesWorld.h"
#include "StateHistory.h"

#include "tank/game/loop/ScreenStates.h"
#include "tank/game/rules/DefineSpriteTank.h"
#include "tools/tankdata/Stages.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <cstdlib>

using namespace tank;
using namespace tank::testing;

namespace {

class THeadlessHost : public TStateHost {
public:
    void Pause(int) override {}
    bool AskPlayerName(int player, const QString&, std::string& name) override {
        name = "Bot" + std::to_string(player);
        return true;
    }
    bool SaveGame(const QString& fileName) override {
        Saves << fileName;
        return true;
    }
    double Now() const override { return 46000.5; }
    void SeedRandom() override {}
    QStringList Saves;
};

class TNoPictures : public TStagePictures {
public:
    bool LoadBackground(const QString&) override { return false; }
    bool LoadCurtain(const QString&) override { return true; }
};

// Heads for the nearest computer tank: lines up with it on the shorter axis, then turns to it
// and fires. A tank that stops moving tries the other axis for a while; a player out of the
// game holds fire to join again.
class TScriptedPlayer {
public:
    TScriptedPlayer(int player, TScriptedInput& input) : player_(player), input_(input) {}

    void Steer(bool fight) {
        input_.Bits = 0;
        if (!fight) return;
        const TPlayerTank* me = GameGeneral->GetPlayerTank(player_);
        if (!me || me->Dying) {
            input_.Bits = 16;  // out: fire to join again while credits last
            return;
        }
        const TTankSprite* target = nullptr;
        double best = 1e18;
        for (int i = 0; i < GameGeneral->TankCount(); ++i) {
            const TTankSprite* t = GameGeneral->Tanks(i);
            if (!t || t->Side != 0 || t->Dying || t->Dead) continue;
            const double d = std::abs(t->X - me->X) + std::abs(t->Y - me->Y);
            if (d < best) best = d, target = t;
        }
        if (!target) return;
        const double dx = target->X - me->X, dy = target->Y - me->Y;
        const bool stuck = std::abs(me->X - lastX_) + std::abs(me->Y - lastY_) < 0.01;
        lastX_ = me->X, lastY_ = me->Y;
        stuckTicks_ = stuck ? stuckTicks_ + 1 : 0;
        if (stuckTicks_ > 20) detour_ = 40, stuckTicks_ = 0;
        const unsigned horizontal = dx < 0 ? 4 : 8, vertical = dy < 0 ? 1 : 2;
        unsigned direction;
        if (std::abs(dx) < 10)
            direction = vertical;
        else if (std::abs(dy) < 10)
            direction = horizontal;
        else
            direction = std::abs(dx) < std::abs(dy) ? horizontal : vertical;
        if (detour_ > 0) {
            --detour_;
            direction = (direction & 3) ? horizontal : vertical;
        }
        input_.Bits = direction | 16;
    }

private:
    int player_;
    TScriptedInput& input_;
    double lastX_ = 0, lastY_ = 0;
    int stuckTicks_ = 0, detour_ = 0;
};

struct TRunResult {
    std::deque<int> States;
    std::uint64_t Hash = 0;
    int StagesWon = 0;
    QStringList Saves;
};

class TGameRun {
public:
    explicit TGameRun(std::uint32_t seed) : world_(seed) {
        previous_ = QDir::currentPath();
        QDir::setCurrent(world_.Folder.path());
        QFile file(QStringLiteral("Stage.Dat"));
        if (file.open(QIODevice::WriteOnly)) file.write(tankdata::stageFile());
        file.close();
        QDir().mkpath(QStringLiteral("Save"));
        GameState = gsNone;
        StageIndex = StageNumber = 1;
        states_.CreditSetting = 2;  // one credit for each player
        states_.DifficultySetting = 0;
        world_.Walls->OnChange = [this](TChipsSprite* map, int col, int row) {
            stage_.MapCellChanged(map, col, row);
        };
        world_.Loop.OnUpdateStateTimers = [this](int dt) { states_.UpdateStateTimers(dt); };
        world_.Loop.OnCheckNameEntry = [this] { states_.CheckNameEntry(); };
        world_.Loop.OnInput = [this] { input(); };
        states_.Observers.Add(&history_);
    }
    ~TGameRun() {
        world_.Loop.OnUpdateStateTimers = nullptr;
        world_.Loop.OnCheckNameEntry = nullptr;
        world_.Loop.OnInput = nullptr;
        QDir::setCurrent(previous_);
    }

    TRunResult Play() {
        states_.ChangeState(gsHighScores);  // as a new game window does
        states_.DispatchStates(false);
        for (int frame = 0; frame < FrameBudget && !(GameState == gsTitle && overSeen_); ++frame) {
            world_.Frame();
            states_.DispatchStates(false);
            observe();
        }
        return result();
    }

    // From the title straight into stage record Index at the settings' difficulty; true when the
    // players end it with lives left. Credits let them join again should their base fall.
    bool ClearStage(int index, int difficulty) {
        startStage_ = index;
        states_.CreditSetting = 9;
        states_.DifficultySetting = std::uint16_t(difficulty);
        states_.ChangeState(gsTitle);
        states_.DispatchStates(false);
        for (int frame = 0; frame < FrameBudget && GameState != gsTally; ++frame) {
            world_.Frame();
            states_.DispatchStates(false);
        }
        return GameState == gsTally && GameGeneral->TotalLives() > 0 && StageIndex == index + 1;
    }

    std::string StageName() const { return stage_.StageName; }

private:
    TRunResult result() {
        TRunResult r;
        r.States = history_.States;
        r.Hash = world_.StateHash();
        r.StagesWon = won_;
        r.Saves = host_.Saves;
        return r;
    }

    // About twenty minutes of game time at 6 units a frame.
    static constexpr int FrameBudget = 1'200'000;

    void input() {
        const bool fight = GameState == gsPlaying && won_ < 2;
        p1_.Steer(fight);
        p2_.Steer(fight);
        // The title: both players press fire once the attract stage has handed over to it.
        if (GameState == gsTitle && !overSeen_) {
            world_.Input1.Bits = world_.Input2.Bits = (world_.TickCount() / 4) % 2 ? 16 : 0;
            if (startStage_ > 0) StageIndex = StageNumber = startStage_;
        }
        states_.HandlePlayerFire(1);
        states_.HandlePlayerFire(2);
    }

    void observe() {
        if (GameState == lastState_) return;
        if (GameState == gsTally && GameGeneral->TotalLives() > 0) ++won_;
        if (GameState == gsPlaying && won_ >= 2) {
            // The third stage: the players give up and are out at once.
            for (int p = 1; p <= 2; ++p) GameGeneral->SetLives(p, 0);
        }
        if (GameState == gsGameOver) overSeen_ = true;
        lastState_ = GameState;
    }

    TRulesWorld world_;
    TNoPictures pictures_;
    TStage stage_{&pictures_};
    THeadlessHost host_;
    TScreenStates states_{world_.Engine, stage_, host_};
    TStateHistory history_;
    TScriptedPlayer p1_{1, world_.Input1}, p2_{2, world_.Input2};
    QString previous_;
    int lastState_ = gsNone;
    int won_ = 0;
    bool overSeen_ = false;
    int startStage_ = 0;
};

}  // namespace

TEST(GameRun, FromTheHighScoresThroughTwoStagesToGameOverReplaysFromItsSeed) {
    const TRunResult first = TGameRun(20261214).Play();
    const std::deque<int> expected{
        gsHighScores, gsAttract,    gsTitle,   gsStageIntro, gsPlaying, gsStageEnd,
        gsTally,      gsStageIntro, gsPlaying, gsStageEnd,   gsTally,   gsStageIntro,
        gsPlaying,    gsStageEnd,   gsTally,   gsGameOver,   gsTitle};
    EXPECT_EQ(first.States, expected);
    EXPECT_EQ(first.StagesWon, 2) << "the scripted players cleared both stages";
    // Both players' panels end in the same tick; the tally saves once.
    EXPECT_EQ(first.Saves, QStringList(2, QStringLiteral("Save\\Tank0001.sav")))
        << "each won stage saves into the game's one file, once";
    EXPECT_EQ(first.Hash, TGameRun(20261214).Play().Hash) << "the same seed, the same game";
    EXPECT_NE(first.Hash, TGameRun(7).Play().Hash) << "another seed, another game";
}

TEST(GameRun, ScriptedPlayersClearEveryStageOfTheFile) {
    const int stages = int(tankdata::stages().size());
    for (int index = 1; index < stages; ++index) {
        TGameRun run(1000 + std::uint32_t(index));
        EXPECT_TRUE(run.ClearStage(index, 2)) << "stage record " << index << " " << run.StageName();
    }
}
