#pragma once
// A battle on a generated stage: two players steered by a fixed script against a full enemy
// reserve, enemies placed by a wave timer as the field allows, around a base that stays
// guarded, run by the game loop's own timer calls.

#include "RulesWorld.h"

namespace tank::testing {

class TBattle {
public:
    // Every computer kind comes reservePerKind times; the wave timer places one enemy every
    // spawnEvery ticks' worth of game time while the field has room.
    TBattle(TRulesWorld& world, std::uint32_t stageSeed, int maxEnemies, int reservePerKind = 2,
            int spawnEvery = 10);
    ~TBattle();
    TBattle(const TBattle&) = delete;
    TBattle& operator=(const TBattle&) = delete;

    // Timer calls and their frames until one more logic tick has run.
    void Step();
    int EnemiesPlaced() const { return placed_; }
    int EnemiesDestroyed() const;

private:
    void Steer(TScriptedInput& input, int player) const;

    TRulesWorld& world_;
    int spawnEvery_;
    int waveTimer_;
    int placed_ = 0;
};

}  // namespace tank::testing
