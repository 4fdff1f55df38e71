// Logic ticks per second, without a window, of
//  - a battle on a generated stage: two scripted players against 20 computer tanks kept on the
//    field from a large reserve, once with drawing off (the timer calls' logic and the freeing
//    of the dead alone) and once with the drawing passes;
//  - the whole game: the screen states running a stage of the generated "Stage.Dat" (its waves,
//    power-ups, base, fires and mines), the two players joined from the title and firing both
//    weapons and joining again whenever their base falls, the stage's reserve raised so that 20
//    computer tanks stay on the field.
// All run the game loop's timer calls (6 units each, as the 5 ms timer brings); the drawing
// passes draw into an offscreen display of blank pictures.
// An argument "drawing-off", "drawing" or "game" runs that part alone, for a profiler.

#include "BenchBase.h"
#include "RulesWorld.h"
#include "Simulation.h"

#include "tank/game/loop/ScreenStates.h"
#include "tank/game/rules/DefineSpriteCookie.h"
#include "tank/game/rules/DefineSpriteFire.h"
#include "tools/tankdata/Stages.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <cstdio>
#include <string>

using namespace tank;
using namespace tank::testing;

namespace {

class TBenchHost : public TStateHost {
public:
    void Pause(int) override {}
    bool AskPlayerName(int, const QString&, std::string&) override { return false; }
    bool SaveGame(const QString&) override { return true; }
    double Now() const override { return 46000.5; }
    void SeedRandom() override {}
};

class TNoPictures : public TStagePictures {
public:
    bool LoadBackground(const QString&) override { return false; }
    bool LoadCurtain(const QString&) override { return false; }
};

// Logic ticks a second of the game at normal speed: 20 units each, 4/3 units a millisecond.
constexpr double RealTimeTicks = 1000.0 * 4 / 3 / LogicTickUnits;

void steer(TScriptedInput& input, int player, int tick) {
    static constexpr unsigned Directions[] = {1, 8, 2, 4};
    unsigned bits = Directions[(tick / (40 + 13 * player) + player) % 4] | 16;
    if (tick % 9 == 0) bits |= 32;
    input.Bits = bits;
}

void wholeGame() {
    constexpr int Ticks = 20000;
    TRulesWorld world(4242);
    const QString previous = QDir::currentPath();
    QDir::setCurrent(world.Folder.path());
    QFile file(QStringLiteral("Stage.Dat"));
    if (file.open(QIODevice::WriteOnly)) file.write(tankdata::stageFile());
    file.close();

    TNoPictures pictures;
    TStage stage(&pictures);
    TBenchHost host;
    TScreenStates states(world.Engine, stage, host);
    world.Walls->OnChange = [&](TChipsSprite* map, int c, int r) {
        stage.MapCellChanged(map, c, r);
    };
    world.Loop.OnUpdateStateTimers = [&](int dt) { states.UpdateStateTimers(dt); };
    world.Loop.OnCheckNameEntry = [&] { states.CheckNameEntry(); };
    world.Loop.OnInput = [&] {
        steer(world.Input1, 1, world.TickCount());
        steer(world.Input2, 2, world.TickCount());
        states.HandlePlayerFire(1);
        states.HandlePlayerFire(2);
    };
    GameState = gsNone;
    StageIndex = StageNumber = 1;
    states.CreditSetting = 1000;  // players lost with their base join again
    states.ChangeState(gsTitle);
    states.DispatchStates(false);
    while (GameState != gsPlaying) {
        world.Frame();
        states.DispatchStates(false);
    }
    for (int k = 0; k < EnemyKindCount; ++k) GameGeneral->EnemyReserve[std::size_t(k)] = 400;
    GameGeneral->SetLives(0, 400 * EnemyKindCount);
    GameGeneral->SetMaxEnemies(20);

    long long tanks = 0, cookies = 0, fires = 0, mines = 0, samples = 0, inPlay = 0;
    QElapsedTimer timer;
    timer.start();
    const int start = world.TickCount();
    while (world.TickCount() - start < Ticks) {
        const int before = world.TickCount();
        world.Frame();
        states.DispatchStates(false);
        if (world.TickCount() == before) continue;
        tanks += GameGeneral->EnemiesOnField;
        inPlay += GameState == gsPlaying;
        if (world.TickCount() % 50 == 0) {
            ++samples;
            for (int i = 0; i < world.Engine.Count(); ++i) {
                const TSprite* s = world.Engine.Items(i);
                cookies += dynamic_cast<const TCookieSprite*>(s) != nullptr;
                fires += dynamic_cast<const TFireSprite*>(s) != nullptr;
                mines += dynamic_cast<const TMineSprite*>(s) != nullptr;
            }
        }
    }
    const double seconds = timer.nsecsElapsed() / 1e9;
    std::printf("game: screen states in play on \"%s\", both players joined from the title\n",
                stage.StageName.c_str());
    std::printf("game: %d logic ticks in %.3f s: %.0f ticks per second (%.1f us per tick)\n", Ticks,
                seconds, Ticks / seconds, seconds * 1e6 / Ticks);
    std::printf(
        "game: on average %.1f computer tanks, %.1f power-ups, %.1f fires, %.1f mines on "
        "the field; %.0f %% of the ticks in play\n",
        double(tanks) / Ticks, double(cookies) / samples, double(fires) / samples,
        double(mines) / samples, 100.0 * inPlay / Ticks);
    world.Loop.OnUpdateStateTimers = nullptr;
    world.Loop.OnCheckNameEntry = nullptr;
    world.Loop.OnInput = nullptr;
    QDir::setCurrent(previous);
}

// The battle as the game runs it (drawing into the offscreen display) or with drawing off: the
// timer calls' logic and the freeing of the dead alone.
void battle(bool drawing) {
    constexpr int WarmUp = 500;
    constexpr int Ticks = 20000;
    TRulesWorld world(4242);
    world.Drawing = drawing;
    TBattle battle(world, 77, 20, 200, 1);
    for (int i = 0; i < WarmUp; ++i) battle.Step();
    long long tanksSeen = 0;
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < Ticks; ++i) {
        battle.Step();
        tanksSeen += GameGeneral->EnemiesOnField;
    }
    const double seconds = timer.nsecsElapsed() / 1e9;
    const char* name = drawing ? "rules" : "rules, drawing off";
    std::printf(
        "%s: %d logic ticks in %.3f s: %.0f ticks per second (%.1f us per tick), %.0fx "
        "real time\n",
        name, Ticks, seconds, Ticks / seconds, seconds * 1e6 / Ticks,
        Ticks / seconds / RealTimeTicks);
    std::printf("%s: %.1f computer tanks on the field on average, %d placed, %d destroyed\n", name,
                double(tanksSeen) / Ticks, battle.EnemiesPlaced(), battle.EnemiesDestroyed());
}

}  // namespace

int main(int argc, char** argv) {
    const std::string only = argc > 1 ? argv[1] : "";
    if (only == "drawing-off") battle(false);
    if (only == "drawing") battle(true);
    if (only == "game") wholeGame();
    if (!only.empty()) return 0;
    std::printf("load average %s\n", bench::LoadAverage().c_str());
    std::printf("rules: game loop, timer calls of 6 units, offscreen frames of blank pictures\n");
    battle(false);
    battle(true);
    wholeGame();
    std::printf("real time needs %.1f ticks per second (one per 15 ms)\n", RealTimeTicks);
    return 0;
}
