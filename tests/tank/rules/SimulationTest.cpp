#include "RulesWorld.h"
#include "Simulation.h"

#include "tank/game/rules/DefineSpriteCookie.h"
#include "tank/game/rules/DefineSpriteFire.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

using namespace tank;
using namespace tank::testing;

namespace {

struct TItemsSeen {
    bool fire = false, mine = false, cookie = false;
};

// Every grid entry is a live sprite of the engine standing in its cell; fires stay in the field.
void CheckItems(const TRulesWorld& world, TItemsSeen& seen) {
    std::set<const TSprite*> live;
    for (int i = 0; i < world.Engine.Count(); ++i) {
        const TSprite* s = world.Engine.Items(i);
        if (s->Dead) continue;
        live.insert(s);
        if (dynamic_cast<const TFireSprite*>(s)) {
            seen.fire = true;
            EXPECT_GE(s->X, 16);
            EXPECT_LE(s->X, 16 * 40);
            EXPECT_GE(s->Y, 16);
            EXPECT_LE(s->Y, 16 * 30);
        }
        seen.mine = seen.mine || dynamic_cast<const TMineSprite*>(s);
        seen.cookie = seen.cookie || dynamic_cast<const TCookieSprite*>(s);
    }
    for (int c = 0; c < MapCols; ++c) {
        for (int r = 0; r < MapRows; ++r) {
            for (int side : {1, 0, -1}) {
                const TFireSprite* f = FireAt(c, r, side);
                if (!f) continue;
                ASSERT_TRUE(live.count(f)) << "fire grid " << c << "," << r;
                EXPECT_EQ(f->X, 16 * c);
                EXPECT_EQ(f->Y, 16 * r);
            }
            if (const TMineSprite* m = MineGridAt(c, r); m && !m->Exploded) {
                ASSERT_TRUE(live.count(m)) << "mine grid " << c << "," << r;
            }
        }
    }
}

// Runs a whole battle through the game loop and checks after every tick what must hold in any
// game.
std::uint64_t RunChecked(std::uint32_t seed, int ticks) {
    TRulesWorld world(seed);
    TBattle battle(world, seed ^ 0x5EED, 6);
    TItemsSeen seen;
    for (int t = 0; t < ticks; ++t) {
        battle.Step();
        CheckItems(world, seen);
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
    EXPECT_TRUE(seen.fire && seen.mine && seen.cookie) << "the battle used the field items";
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
    {20261214, 0x674758E641C51DBFull},
    {7, 0xAC0FC88FD91B3211ull},
    {20261214, 0x674758E641C51DBFull},
};

}  // namespace

TEST(Simulation, BattlesStayInTheFieldAndEndInTheirRecordedState) {
    std::vector<std::uint64_t> hashes;
    for (const TRecordedBattle& battle : Recorded) hashes.push_back(RunChecked(battle.seed, 6000));
    for (std::size_t i = 0; i < hashes.size(); ++i)
        EXPECT_EQ(hex(hashes[i]), hex(Recorded[i].hash)) << "seed " << Recorded[i].seed;
}
