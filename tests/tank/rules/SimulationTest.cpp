#include "RulesWorld.h"
#include "Simulation.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

using namespace tank;
using namespace tank::testing;

namespace {

// Runs a whole battle through the game loop and checks after every tick what must hold in any
// game.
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
    EXPECT_GT(world.Engine.DrawCount, 0) << "the frames were drawn";
    return world.StateHash();
}

std::string hex(std::uint64_t v) {
    char text[19];
    std::snprintf(text, sizeof text, "0x%016llX", static_cast<unsigned long long>(v));
    return text;
}

struct TRecordedBattle {
    std::uint32_t seed;
    std::uint64_t hash;
};

// The final state of each battle, recorded. A change of the rules that changes a battle changes
// its hash: record the new one on purpose, saying in the commit why the battle changed. The first
// seed comes again last, so state left over from an earlier battle would show.
constexpr TRecordedBattle Recorded[] = {
    {20261214, 0x838018257EFF44D0ull},
    {7, 0xE3181FF1EC019328ull},
    {20261214, 0x838018257EFF44D0ull},
};

}  // namespace

TEST(Simulation, BattlesStayInTheFieldAndEndInTheirRecordedState) {
    std::vector<std::uint64_t> hashes;
    for (const TRecordedBattle& battle : Recorded) hashes.push_back(RunChecked(battle.seed, 6000));
    for (std::size_t i = 0; i < hashes.size(); ++i)
        EXPECT_EQ(hex(hashes[i]), hex(Recorded[i].hash)) << "seed " << Recorded[i].seed;
}
