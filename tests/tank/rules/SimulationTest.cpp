#include "RulesWorld.h"
#include "Simulation.h"

#include <gtest/gtest.h>

using namespace tank;
using namespace tank::testing;

namespace {

// Runs a whole battle and checks after every tick what must hold in any game.
std::uint64_t RunChecked(std::uint32_t seed, int ticks) {
    TRulesWorld world(seed);
    TBattle battle(world, seed ^ 0x5EED, 6);
    for (int t = 0; t < ticks; ++t) {
        battle.Step();
        for (int i = 0; i < GameGeneral->TankCount(); ++i) {
            const TTankSprite* tank = GameGeneral->Tanks(i);
            if (tank->Dying || tank->Dead) continue;
            EXPECT_GE(tank->X, 16) << "tick " << t;
            EXPECT_LE(tank->X, 16 * 39) << "tick " << t;
            EXPECT_GE(tank->Y, 16) << "tick " << t;
            EXPECT_LE(tank->Y, 16 * 29) << "tick " << t;
            EXPECT_GE(tank->Ammo, 0);
            EXPECT_GE(tank->Heat, 0);
            EXPECT_GE(tank->Life, 1);
        }
        EXPECT_GE(GameGeneral->EnemiesOnField, 0) << "tick " << t;
        EXPECT_LE(GameGeneral->EnemiesOnField, GameGeneral->MaxEnemies);
        for (int p = 0; p <= 2; ++p) {
            EXPECT_GE(GameGeneral->GetLives(p), 0) << "side " << p << " tick " << t;
            EXPECT_GE(GameGeneral->GetScore(p), 0);
        }
        if (::testing::Test::HasFailure()) break;
    }
    EXPECT_GT(battle.EnemiesPlaced(), GameGeneral->MaxEnemies) << "the reserve was drawn on";
    EXPECT_GT(battle.EnemiesDestroyed(), 0);
    return world.StateHash();
}

}  // namespace

TEST(Simulation, BattleStaysInTheFieldAndReplaysFromItsSeed) {
    const std::uint64_t first = RunChecked(20261214, 6000);
    const std::uint64_t second = RunChecked(20261214, 6000);
    EXPECT_EQ(first, second);
    EXPECT_NE(first, RunChecked(7, 6000)) << "another seed makes another battle";
}
