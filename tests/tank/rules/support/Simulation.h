#pragma once
// A battle on a generated stage: two players steered by a fixed script against a full enemy
// reserve, enemies placed as the field allows.

#include "RulesWorld.h"

namespace tank::testing {

class TBattle {
public:
    // Every computer kind comes reservePerKind times; a new enemy is placed every spawnEvery
    // ticks while the field has room.
    TBattle(TRulesWorld& world, std::uint32_t stageSeed, int maxEnemies, int reservePerKind = 2,
            int spawnEvery = 10);
    void Step();
    int EnemiesPlaced() const { return placed_; }
    int EnemiesDestroyed() const { return destroyed_; }

private:
    void Steer(TScriptedInput& input, int player) const;

    TRulesWorld& world_;
    int spawnEvery_;
    int placed_ = 0;
    int destroyed_ = 0;
};

}  // namespace tank::testing
