/*
 * Runs a scripted battle inside a TRulesWorld. The constructor generates the stage, fills every
 * enemy kind's reserve and the players' lives, starts the stage and hangs two callbacks on the
 * game loop. OnInput steers both players from the tick count alone, and OnUpdateStateTimers takes
 * game time off the wave timer and asks the director for an enemy each time it runs out. The
 * destructor takes both callbacks off again, since they capture this.
 */
#include "Simulation.h"

#include "tank/game/rules/DefineSpriteCookie.h"

namespace tank::testing {

TBattle::TBattle(TRulesWorld& world, std::uint32_t stageSeed, int maxEnemies, int reservePerKind,
                 int spawnEvery)
    : world_(world), spawnEvery_(spawnEvery), waveTimer_(spawnEvery * LogicTickUnits) {
    world_.GenerateStage(stageSeed);
    for (int k = 0; k < EnemyKindCount; ++k)
        GameGeneral->EnemyReserve[k] = std::uint16_t(reservePerKind);
    GameGeneral->SetLives(0, reservePerKind * EnemyKindCount);
    GameGeneral->SetMaxEnemies(maxEnemies);
    GameGeneral->SetLives(1, 3);
    GameGeneral->SetLives(2, 3);
    GameGeneral->StartStage();
    // The base holds out, so the battle runs its whole length instead of ending the game.
    if (auto* base = dynamic_cast<TFlagSprite*>(GameGeneral->Flag)) base->SetGuard(1 << 30);
    world_.Loop.OnInput = [this] {
        Steer(world_.Input1, 1);
        Steer(world_.Input2, 2);
    };
    world_.Loop.OnUpdateStateTimers = [this](int dt) {
        waveTimer_ -= dt;
        if (waveTimer_ > 0) return;
        if (GameGeneral->SpawnEnemy()) placed_ += 1;
        // Adding the interval instead of resetting keeps leftover time, so the pace stays fixed
        // even when a timer call brings several units.
        waveTimer_ += spawnEvery_ * LogicTickUnits;
    };
}

TBattle::~TBattle() {
    world_.Loop.OnInput = nullptr;
    world_.Loop.OnUpdateStateTimers = nullptr;
}

int TBattle::EnemiesDestroyed() const {
    return placed_ - GameGeneral->EnemiesOnField;
}

void TBattle::Steer(TScriptedInput& input, int player) const {
    static constexpr unsigned Directions[] = {1, 8, 2, 4};  // up, right, down, left
    const int t = world_.TickCount();
    // Player 1 turns every 53 ticks and player 2 every 66, and the player number also shifts the
    // start: at tick 0 player 1 heads right (index 1) and player 2 down (index 2).
    unsigned bits = Directions[(t / (40 + 13 * player) + player) % 4];
    // Ticks 100 to 124 of every 125 send no direction, while bit 16 is always set and bit 32 on
    // every ninth tick.
    if ((t / 25) % 5 == 4) bits = 0;
    bits |= 16;
    if (t % 9 == 0) bits |= 32;
    input.Bits = bits;
}

void TBattle::Step() {
    const int ticks = world_.TickCount();
    while (world_.TickCount() == ticks) world_.Frame();
}

}  // namespace tank::testing
