/*
 * Drives enemy tanks through creation, thinking and movement in a fresh rules world, checking
 * their equipment for each difficulty, their random and cost-map-led headings, freezing, contact
 * with a guarded base and the cost-map rebuild schedule. Tests that need exact random draws
 * install a TScriptedRandom whose queued values are consumed in order. The fixture's TearDown
 * detaches it again.
 */
#include "FakeItems.h"
#include "RulesWorld.h"

#include "tank/game/rules/DefineSpriteEnemy.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>

using namespace tank;
using namespace tank::testing;

namespace {

class Enemies : public ::testing::Test {
protected:
    // Each test gets a newly emplaced world with an open field, so tanks and grids never carry
    // over between tests.
    void SetUp() override {
        world.emplace();
        world->OpenField();
    }
    // Scripted random sources are stack locals in the tests, so the game must stop drawing from
    // them before they go out of scope.
    void TearDown() override { SetGameRandom(nullptr); }

    // Creates an enemy of the given kind index, places it at pixel coordinates, sets SpawnTime to
    // 1 and runs one tick of the tank's own behaviour.
    TEnemyTank* Enemy(int kindIndex, double x, double y) {
        TEnemyTank* tank = GameGeneral->CreateEnemyTank(kindIndex);
        tank->X = x;
        tank->Y = y;
        tank->SpawnTime = 1;
        // The qualified call runs TTankSprite's Think, not the enemy's own override, so no enemy
        // decision is made while the tank is set up.
        tank->TTankSprite::Think();
        return tank;
    }

    std::optional<TRulesWorld> world;
};

}  // namespace

TEST_F(Enemies, KindsAreEquippedForTheDifficulty) {
    struct Case {
        int difficulty, kindIndex;
        int kind, life, speed, fire, mode, weapon, ammo;
    };
    // In every row Kind is kindIndex + 4, for example index 7 gives kind 11 and index 23 gives 27.
    // Side 0 and shield time 750 are checked as the same for all rows.
    const Case cases[] = {
        {2, 0, 4, 1, -1, 0, 0, 0, 1000}, {2, 7, 11, 2, 2, 3, 4, 1, 100},
        {0, 15, 19, 6, -4, 1, 1, 3, 6},  {5, 23, 27, 2, 1, 3, 4, 5, 75},
        {1, 9, 13, 2, -2, 1, 0, 2, 40},  {4, 16, 20, 3, 0, 1, 0, 4, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "difficulty " << c.difficulty << " kind " << c.kindIndex);
        GameGeneral->SetDifficulty(c.difficulty);
        TEnemyTank* tank = GameGeneral->CreateEnemyTank(c.kindIndex);
        EXPECT_EQ(tank->Kind, c.kind);
        EXPECT_EQ(tank->Life, c.life);
        EXPECT_EQ(tank->SpeedLevel, c.speed);
        EXPECT_EQ(tank->FireLevel, c.fire);
        EXPECT_EQ(tank->Mode, c.mode);
        EXPECT_EQ(tank->Weapon, c.weapon);
        EXPECT_EQ(tank->Ammo, c.ammo);
        EXPECT_EQ(tank->Side, 0);
        EXPECT_EQ(tank->ShieldTime, 750);
    }
}

TEST_F(Enemies, SmartShareFollowsTheWeapon) {
    struct Case {
        int kindIndex, smartIn1000Min, smartIn1000Max;
    };
    // At difficulty 2: 51, 34 and 17 in 100.
    const Case cases[] = {{0, 450, 570}, {8, 280, 400}, {20, 120, 230}};
    // Each kind is created 1000 times with the unscripted random source. The windows sit around
    // the expected 510, 340 and 170 smart tanks.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kindIndex);
        int smart = 0;
        for (int i = 0; i < 1000; ++i) {
            TEnemyTank* tank = GameGeneral->CreateEnemyTank(c.kindIndex);
            smart += tank->Smart ? 1 : 0;
            // Deleting each tank keeps a thousand creations from filling the engine.
            delete tank;
        }
        EXPECT_GE(smart, c.smartIn1000Min);
        EXPECT_LE(smart, c.smartIn1000Max);
    }
}

TEST_F(Enemies, SpecialWeaponComesInBurstsAfterANormalShot) {
    GameGeneral->SetDifficulty(5);
    TEnemyTank* tank = Enemy(7, 160, 160);  // odd kind: fd 25
    tank->Smart = false;
    tank->SetShield(0);
    tank->Heading = 2;
    TScriptedRandom random;
    SetGameRandom(&random);
    // Think 1: standing, so a heading is drawn (2), then the normal gun fires (1 = 1 mod 25).
    random.Values = {2, 1};
    tank->Think();
    EXPECT_EQ(tank->WeaponTimer, 75);
    // Think 2: moving, keeps its heading (0 != 2), no normal shot (0), special shot (2 = 2 mod 75).
    random.Values = {0, 0, 2};
    tank->Think();
    EXPECT_EQ(tank->WeaponTimer, 9);
    // Think 3: another special shot (3 = 3 mod 9) lowers the timer by one.
    random.Values = {0, 0, 3};
    tank->Think();
    EXPECT_EQ(tank->WeaponTimer, 8);
    // An empty queue shows that the three Think calls drew exactly the seven listed values and no
    // more.
    EXPECT_TRUE(random.Values.empty());
}

TEST_F(Enemies, RandomWalkKeepsOffTheBorderAndNeverTurnsRound) {
    TEnemyTank* corner = Enemy(0, 16, 16);
    corner->Smart = false;
    std::set<int> cornerHeadings;
    for (int i = 0; i < 300; ++i) {
        // Resetting position, speed and heading before every pass makes each Think an independent
        // draw from the same starting state, so the set collects every heading that can be chosen
        // there.
        corner->X = corner->Y = 16;
        corner->Speed = 0;
        corner->Heading = 4;
        corner->Think();
        cornerHeadings.insert(corner->Heading);
    }
    EXPECT_EQ(cornerHeadings, (std::set<int>{1, 2}));

    TEnemyTank* open = Enemy(0, 320, 160);
    open->Smart = false;
    std::set<int> fromRight;
    for (int i = 0; i < 300; ++i) {
        open->X = 320;
        open->Y = 160;
        open->Speed = 0;
        open->Heading = 1;
        open->Think();
        fromRight.insert(open->Heading);
    }
    // Heading 3 never appears when starting from heading 1, which the test name counts as turning
    // round.
    EXPECT_EQ(fromRight, (std::set<int>{0, 1, 2, 4}));
}

TEST_F(Enemies, SmartTanksDecideOnlyBeforeTheGridLine) {
    // Smart tanks read NormalCostMap, so it is built here from the world's grids before any tank
    // thinks.
    BuildCostMap(NormalCostMap, cmNormal);
    struct Case {
        const char* name;
        double y;
        int speed;
        bool decides;
    };
    // The grid line lies at y = 16 * 10 = 160. A tank moving at 300 at y 156 is past it and keeps
    // heading 0, one at 164 has not reached it and decides, and a stopped tank decides anywhere.
    const Case cases[] = {
        {"past the line", 16 * 10 - 4, 300, false},
        {"before the line", 16 * 10 + 4, 300, true},
        {"stopped", 16 * 10 - 4, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TEnemyTank* tank = Enemy(0, 160, c.y);
        tank->Smart = true;
        tank->SetShield(0);
        tank->SetDirection(0);
        tank->Heading = 0;
        tank->Speed = c.speed;
        tank->Think();
        EXPECT_EQ(tank->Heading != 0, c.decides);
        if (c.decides) {
            EXPECT_TRUE(tank->Heading == 1 || tank->Heading == 2) << "towards the base";
        }
        // Killing each tank keeps it from affecting the next case's tank.
        tank->Kill();
    }
}

TEST_F(Enemies, FrozenTanksOnlyShowTheirRing) {
    TEnemyTank* tank = Enemy(0, 160, 160);
    tank->SetShield(0);
    // EnemyFreezeTime is a global, so it is set only for this test and cleared at the end.
    EnemyFreezeTime = 6000;
    const double y = tank->Y;
    for (int i = 0; i < 10; ++i) tank->Think();
    EXPECT_EQ(tank->Speed, 0);
    EXPECT_EQ(tank->Y, y);
    EXPECT_TRUE(tank->Ring->Visible);
    // The ring's animation is held at its start frame while frozen.
    EXPECT_EQ(tank->Ring->AnimStart, tank->Ring->AnimCount);
    EXPECT_GE(tank->Z, 3) << "drawn above the others while the ring shows";
    EnemyFreezeTime = 0;
}

TEST_F(Enemies, ComputerTankTouchingAGuardedBaseDestroysItself) {
    TFakeItems items;
    // The fake items are installed as the field's items before the base is added to the engine.
    SetFieldItems(&items);
    items.AddBase(&world->Engine, true);
    TEnemyTank* tank = Enemy(0, 320, 440);
    tank->SetShield(0);
    tank->SetDirection(2);
    tank->Advance(20);
    EXPECT_TRUE(tank->Dying);
    // The fake items object is a local, so it is detached before the test returns.
    SetFieldItems(nullptr);
}

TEST_F(Enemies, CostMapsAreRebuiltOnTheirSchedule) {
    world->Ground->SetChip(10, 5, 4);
    // Counter 0 triggers a rebuild on the next CostMapSchedule call. The first call builds only
    // the normal map and sets the counter to 240.
    GameGeneral->CostMapCounter = 0;
    CostMapSchedule();
    EXPECT_EQ(GameGeneral->CostMapCounter, 240);
    EXPECT_GT(NormalCostMap.At(10, 5), 4096);
    EXPECT_EQ(HoverCostMap.At(10, 5), 0) << "not built yet";
    for (int i = 0; i < 60; ++i) CostMapSchedule();
    // Sixty more calls lower the counter by one each, 240 - 60 = 180, and the hover map is built
    // within those calls.
    EXPECT_EQ(GameGeneral->CostMapCounter, 180);
    EXPECT_GT(HoverCostMap.At(10, 5), 0);
    EXPECT_LT(HoverCostMap.At(10, 5), 4096);
}
