#pragma once
// Tanks put down on the field ready to fight, and a test on open ground with both players at
// three lives.

#include "RulesWorld.h"

#include "tank/game/rules/DefineSpriteEnemy.h"

#include <gtest/gtest.h>

#include <optional>

namespace tank::testing {

// Puts the tank at x, y as if it had appeared there already, without a shield.
inline void Appear(TTankSprite* tank, double x, double y) {
    tank->X = x;
    tank->Y = y;
    tank->SpawnTime = 1;
    tank->TTankSprite::Think();
    tank->SetShield(0);
}

// A computer tank of the director's kind table, put down at x, y.
inline TEnemyTank* Enemy(int kindIndex, double x, double y) {
    TEnemyTank* tank = GameGeneral->CreateEnemyTank(kindIndex);
    Appear(tank, x, y);
    return tank;
}

class OpenFieldTest : public ::testing::Test {
protected:
    void SetUp() override { Fresh(); }
    // A new world, for the cases of a table.
    void Fresh() {
        world.emplace();
        world->OpenField();
        GameGeneral->SetLives(1, 3);
        GameGeneral->SetLives(2, 3);
    }

    TPlayerTank* Player(int p, double x, double y) {
        auto* tank = new TPlayerTank(&world->Engine);
        tank->Side = p;
        GameGeneral->SetPlayerTank(p, tank);
        Appear(tank, x, y);
        return tank;
    }
    // Game ticks of 20 time units, the dead freed after each.
    void Run(int ticks) {
        for (int i = 0; i < ticks; ++i) {
            world->Engine.Move(20);
            world->Engine.FreeDead();
        }
    }

    std::optional<TRulesWorld> world;
};

}  // namespace tank::testing
