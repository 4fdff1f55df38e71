#include "Simulation.h"

namespace tank::testing {

TBattle::TBattle(TRulesWorld& world, std::uint32_t stageSeed, int maxEnemies, int reservePerKind,
                 int spawnEvery)
    : world_(world), spawnEvery_(spawnEvery) {
    world_.GenerateStage(stageSeed);
    for (int k = 0; k < EnemyKindCount; ++k)
        GameGeneral->EnemyReserve[k] = std::uint16_t(reservePerKind);
    GameGeneral->SetLives(0, reservePerKind * EnemyKindCount);
    GameGeneral->SetMaxEnemies(maxEnemies);
    GameGeneral->SetLives(1, 3);
    GameGeneral->SetLives(2, 3);
    GameGeneral->StartStage();
}

void TBattle::Steer(TScriptedInput& input, int player) const {
    static constexpr unsigned Directions[] = {1, 8, 2, 4};  // up, right, down, left
    const int t = world_.TickCount;
    unsigned bits = Directions[(t / (40 + 13 * player) + player) % 4];
    if ((t / 25) % 5 == 4) bits = 0;
    bits |= 16;
    if (t % 9 == 0) bits |= 32;
    input.Bits = bits;
}

void TBattle::Step() {
    Steer(world_.Input1, 1);
    Steer(world_.Input2, 2);
    if (world_.TickCount % spawnEvery_ == 0 && GameGeneral->SpawnEnemy()) placed_ += 1;
    const int before = GameGeneral->EnemiesOnField;
    world_.Tick();
    destroyed_ += before - GameGeneral->EnemiesOnField;
}

}  // namespace tank::testing
