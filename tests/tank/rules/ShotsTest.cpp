/*
 * Tests how shots and blasts act on walls and tanks on a freshly opened field: bricks worn down by
 * shots, a shot spanning two columns, armour-piercing power, the frontal shield, which sides a
 * shot touches, heat given back to the shooter, and blast damage by level and behind cover. Shoot
 * creates a TArmsSprite on the engine and places it. RunUntilDying then steps the engine until
 * that sprite starts dying. Blasts::DamageTaken puts an enemy tank near a blast at (112, 112) and
 * reports the life it lost.
 */
#include "FakeItems.h"
#include "OpenFieldTest.h"

#include "tank/game/rules/DefineSpriteArms.h"
#include "tank/game/rules/DefineSpriteEnemy.h"

#include <gtest/gtest.h>

#include <optional>

using namespace tank;
using namespace tank::testing;

namespace {

class Shots : public ::testing::Test {
protected:
    void SetUp() override { Fresh(); }
    void Fresh() {
        world.emplace();
        world->OpenField();
    }

    TArmsSprite* Shoot(int weapon, double x, double y, int direction, int side = 1) {
        // Handed to the engine; the test never deletes it.
        auto* shot = new TArmsSprite(&world->Engine, weapon);
        shot->Side = side;
        shot->SetDirection(direction);
        shot->X = x;
        shot->Y = y;
        return shot;
    }
    void RunUntilDying(TLifeSprite* s, int maxTicks = 200) {
        // The tick cap ends the loop even if the sprite never starts dying.
        for (int i = 0; i < maxTicks && !s->Dying; ++i) world->Engine.Move(20);
    }

    std::optional<TRulesWorld> world;
};

}  // namespace

TEST_F(Shots, ShotsWearBricksIntoHalvesAndQuarters) {
    world->Walls->SetChip(10, 5, 24);
    // Cell (10, 5) lies at pixel (160, 80), so a direction-0 shot from (160, 160) travels towards
    // smaller Y into it. Direction 3 later reaches (5, 10) by travelling towards smaller X.
    TArmsSprite* up = Shoot(0, 160, 160, 0);
    RunUntilDying(up);
    const int half = world->Walls->GetChip(10, 5);
    EXPECT_TRUE(half == 28 || half == 29) << half;

    world->Walls->SetChip(10, 5, 34);
    RunUntilDying(Shoot(0, 160, 160, 0));
    EXPECT_EQ(world->Walls->GetChip(10, 5), 36);
    RunUntilDying(Shoot(0, 160, 160, 0));
    EXPECT_EQ(world->Walls->GetChip(10, 5), -1);

    world->Walls->SetChip(5, 10, 25);
    RunUntilDying(Shoot(0, 160, 160, 3));
    const int left = world->Walls->GetChip(5, 10);
    EXPECT_TRUE(left == 34 || left == 35) << left;
}

TEST_F(Shots, AShotBetweenTwoColumnsHitsBoth) {
    world->Walls->SetChip(10, 5, 40);
    world->Walls->SetChip(11, 5, 40);
    // X 168 sits half a cell past column 10, so the shot overlaps columns 10 and 11 and wears
    // both.
    TArmsSprite* shot = Shoot(0, 168, 160, 0);
    RunUntilDying(shot);
    EXPECT_EQ(world->Walls->GetChip(10, 5), 44);
    EXPECT_EQ(world->Walls->GetChip(11, 5), 44);
}

TEST_F(Shots, ArmourPiercingShotKeepsWhatTheWallLeavesIt) {
    world->Walls->SetChip(10, 5, 40);
    world->Walls->SetChip(10, 3, 56);
    TArmsSprite* shot = Shoot(3, 160, 160, 0);
    // Steps only until the first chip breaks. This lets the shot's remaining life of 4 be read
    // before the chip at (10, 3) is reached.
    for (int i = 0; i < 200 && world->Walls->GetChip(10, 5) == 40; ++i) world->Engine.Move(20);
    EXPECT_EQ(world->Walls->GetChip(10, 5), -1);
    EXPECT_EQ(shot->Life, 4);
    RunUntilDying(shot);
    EXPECT_EQ(world->Walls->GetChip(10, 3), 56) << "4 power bounces off";
}

TEST_F(Shots, FrontalShieldAbsorbsShotsFromTheFront) {
    struct Case {
        const char* name;
        int weapon;
        double x, y;
        int direction;
        int lifeLost, modeAfter;
        bool shieldSound;
    };
    const Case cases[] = {
        {"front", 0, 168, 240, 0, 0, 3, true},
        {"armour-piercing breaks it", 3, 168, 240, 0, 0, 0, true},
        {"side", 0, 240, 168, 3, 1, 3, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh();
        // Enemy kind 14 at (160, 160), in mode 3, facing direction 2. A direction-0 shot from
        // (168, 240) meets its front, and a direction-3 shot from (240, 168) meets its side.
        TEnemyTank* tank = Enemy(14, 160, 160);
        tank->SetMode(3);
        tank->SetDirection(2);
        const int life = tank->Life;
        TArmsSprite* shot = Shoot(c.weapon, c.x, c.y, c.direction);
        RunUntilDying(shot);
        EXPECT_EQ(life - tank->Life, c.lifeLost);
        EXPECT_EQ(tank->Mode, c.modeAfter);
        EXPECT_EQ(world->Sounds.Count(11) > 0, c.shieldSound);
        // Only the armour-piercing case breaks the shield, which leaves mode 0 and a shield time
        // of 1500.
        if (c.weapon == 3) {
            EXPECT_EQ(tank->ShieldTime, 1500);
        }
    }
}

TEST_F(Shots, SidesDecideWhatAShotTouches) {
    auto* own = new TPlayerTank(&world->Engine);
    own->Side = 2;
    own->X = 160;
    own->Y = 96;
    own->SpawnTime = 1;
    own->Think();
    own->SetShield(0);
    const int life = own->Life;
    // A side-1 shot must pass through a side-2 tank without harm.
    TArmsSprite* friendly = Shoot(0, 168, 160, 0, 1);
    for (int i = 0; i < 10; ++i) world->Engine.Move(20);
    EXPECT_EQ(own->Life, life) << "players never hurt each other";
    friendly->Kill();

    TArmsSprite* mine = Shoot(0, 168, 300, 0, 1);
    // A side-1 shot and a side-0 armour-piercing shot meet head on. The armour-piercing one
    // survives with life 7, and sound 12 plays once.
    TArmsSprite* theirs = Shoot(3, 168, 200, 2, 0);
    RunUntilDying(mine);
    EXPECT_EQ(theirs->Life, 7);
    EXPECT_FALSE(theirs->Dying);
    EXPECT_EQ(world->Sounds.Count(12), 1);
}

TEST_F(Shots, EndingShotsReturnHeatToTheShooter) {
    TEnemyTank* tank = Enemy(0, 160, 400);
    // Driving with 5 leaves heat at 8. The heat must fall back to 0 once the tank's shots end.
    tank->Drive(5);
    EXPECT_EQ(tank->Heat, 8);
    for (int i = 0; i < 200 && tank->Heat > 0; ++i) world->Engine.Move(20);
    EXPECT_EQ(tank->Heat, 0);
}

namespace {

class Blasts : public Shots {
protected:
    int DamageTaken(int level, double tankX, double tankY) {
        TEnemyTank* tank = Enemy(14, tankX, tankY);
        const int life = tank->Life;
        new TExploseSprite(&world->Engine, 16 * 7, 16 * 7, level, -1);
        for (int i = 0; i < 20; ++i) world->Engine.Move(20);
        return life - tank->Life;
    }
};

}  // namespace

TEST_F(Blasts, DamageByLevelOncePerImmunity) {
    struct Case {
        const char* name;
        int level;
        double x, y;
        int damage;
    };
    // Level 0 does 2 damage at the centre and none at X 240, while level 3 does 3 damage at the
    // centre and still 1 at X 224.
    const Case cases[] = {
        {"level 0 at the centre", 0, 160, 160, 2},
        {"level 3 at the centre", 3, 160, 160, 3},
        {"level 0 out of reach", 0, 16 * 15, 160, 0},
        {"level 3 reaches further", 3, 16 * 14, 160, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh();
        EXPECT_EQ(DamageTaken(c.level, c.x, c.y), c.damage);
    }
}

TEST_F(Blasts, ABrickBetweenBlastAndTankShieldsIt) {
    // Bricks in column 12, rows 10 and 11, stand between the blast at column 7 and a tank at
    // column 13. They take the whole blast, and the brick at (12, 10) ends as chip 30 or 31.
    world->Walls->SetChip(12, 10, 24);
    world->Walls->SetChip(12, 11, 24);
    EXPECT_EQ(DamageTaken(3, 16 * 13, 160), 0);
    const int wrecked = world->Walls->GetChip(12, 10);
    EXPECT_TRUE(wrecked == 30 || wrecked == 31) << "the half away from the centre stays";
}
