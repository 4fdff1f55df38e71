/*
 * Exercises the field items that fire shots, fires, mines and thrown tanks create, all run on the
 * open-field fixture's engine. Helpers place fires and mines straight into their per-cell grids or
 * set off a fire shot, and then the engine is stepped with Run. Results are read back through
 * FireAt, MineGridAt, the items' queries and a scan of live engine sprites. Fires are tracked per
 * side, so one cell can hold fires of different sides.
 */
#include "FakeItems.h"
#include "OpenFieldTest.h"

#include "tank/game/rules/DefineSpriteArms.h"
#include "tank/game/rules/DefineSpriteCookie.h"
#include "tank/game/rules/DefineSpriteEnemy.h"
#include "tank/game/rules/DefineSpriteFire.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <utility>
#include <vector>

using namespace tank;
using namespace tank::testing;

namespace {

class Field : public OpenFieldTest {
protected:
    // Builds a fire at the cell's pixel origin (16 * col, 16 * row) and registers it in that
    // side's fire grid, as a spreading fire would be.
    TFireSprite* Fire(int col, int row, int side, int level, int burnTime) {
        auto* f = new TFireSprite(&world->Engine);
        f->Level = level;
        f->SetSide(side);
        f->BurnTime = burnTime;
        f->X = 16 * col;
        f->Y = 16 * row;
        SetFireAt(col, row, side, f);
        return f;
    }
    // A temporary tank on the stack supplies the side and fire level, LayMine lays the mine
    // through the items, and the grid lookup returns the new sprite.
    TMineSprite* Mine(int col, int row, int side, int level) {
        TTankSprite layer(&world->Engine);
        layer.Side = side;
        layer.SetFireLevel(level);
        world->Items.LayMine(&layer, col, row);
        return MineGridAt(col, row);
    }
    // Kind 2 arms stands for the fire shot here; BeginDying triggers the ignition at its pixel
    // position without waiting for it to hit anything.
    void Ignite(double x, double y, int side, int level) {
        auto* shot = new TArmsSprite(&world->Engine, 2);
        shot->Side = side;
        shot->SetLevel(level);
        shot->X = x;
        shot->Y = y;
        shot->BeginDying();
    }
    template <class T>
    std::vector<T*> All() const {
        std::vector<T*> out;
        for (int i = 0; i < world->Engine.Count(); ++i)
            if (auto* s = dynamic_cast<T*>(world->Engine.Items(i)); s && !s->Dead) out.push_back(s);
        return out;
    }
    // Collects every cell that holds a fire of the given side by scanning the full grid, border
    // included.
    std::set<std::pair<int, int>> BurningCells(int side) const {
        std::set<std::pair<int, int>> cells;
        for (int c = 0; c < MapCols; ++c)
            for (int r = 0; r < MapRows; ++r)
                if (FireAt(c, r, side)) cells.insert({c, r});
        return cells;
    }
};

}  // namespace

// A shot at pixel (160,160) covers cells 9 to 12 in both directions, a 4 by 4 square without its
// four corners, so 16 - 4 = 12 cells.
TEST_F(Field, FireShotLightsTwelveCellsCoreFirst) {
    Ignite(160, 160, 1, 0);
    const auto cells = BurningCells(1);
    ASSERT_EQ(cells.size(), 12u);
    for (const auto& corner : {std::pair{9, 9}, {12, 9}, {9, 12}, {12, 12}})
        EXPECT_FALSE(cells.count(corner)) << corner.first << "," << corner.second;
    const auto visible = [&](int c, int r) { return FireAt(c, r, 1)->Visible; };
    // Run steps of 20, as the counts 300 / 20 used below assume, make 3 steps 60 units, past the
    // core's 50. Five steps reach the ring's 100.
    Run(3);
    EXPECT_TRUE(visible(10, 10) && visible(11, 11)) << "the core flares after 50";
    EXPECT_FALSE(visible(9, 10) || visible(12, 11)) << "the ring waits for 100";
    Run(2);
    EXPECT_TRUE(visible(9, 10) && visible(12, 11));
    EXPECT_TRUE(world->Items.FireBurning(FireAt(9, 10, 1)));
}

TEST_F(Field, WhatBurnsUnderAFireShot) {
    struct Case {
        const char* name;
        int chip;
        bool lit;
    };
    const Case cases[] = {
        {"grass", 8, true},         {"scorched grass", 13, true}, {"whole brick", 24, false},
        {"broken brick", 30, true}, {"steel", 40, false},         {"hard wall", 60, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Fresh resets the world so each chip is tested on a clean field.
        Fresh();
        world->Walls->SetChip(10, 10, c.chip);
        Ignite(160, 160, 1, 0);
        EXPECT_EQ(FireAt(10, 10, 1) != nullptr, c.lit);
    }
}

TEST_F(Field, FireShotAtTheEdgeStaysInTheField) {
    world->Walls->SetChip(0, 5, -1);
    world->Walls->SetChip(5, 0, -1);
    // Ignited in cell (0,0), the square spans -1 to 2. Keeping only columns and rows of at least 1
    // leaves (1,1), (1,2), (2,1) and (2,2), and (2,2) is a dropped corner, so 3 cells remain.
    Ignite(0, 0, 1, 0);
    for (const auto& [c, r] : BurningCells(1)) {
        EXPECT_GE(c, 1);
        EXPECT_GE(r, 1);
    }
    EXPECT_EQ(BurningCells(1).size(), 3u) << "(1,1), (2,1) and (1,2)";
}

TEST_F(Field, RepeatedFireFeedsAFire) {
    struct Case {
        int burnTime, expected;
    };
    TScriptedRandom random;
    // Every draw returns 100, which gives the 100 term of t.
    SetGameRandom(&random);
    // Level 1: t = 1750 + 100 + 1500 = 3350, e = 4 * 3350 / 9 = 1488.
    for (const Case c : {Case{1000, 3350}, Case{2000, 3488}}) {
        Fresh();
        TFireSprite* f = Fire(10, 10, 1, 0, c.burnTime);
        random.Values.assign(64, 100);
        Ignite(160, 160, 2, 1);
        EXPECT_EQ(f->BurnTime, c.expected) << c.burnTime;
        EXPECT_EQ(f->Level, 1);
        EXPECT_EQ(f->Side, 2) << "the newest shooter owns it";
    }
    SetGameRandom(nullptr);
}

TEST_F(Field, StrongFiresSpreadByTheirLevel) {
    struct Case {
        int level, burnTime;
        bool spreads;
        int nextSpread;
    };
    const Case cases[] = {
        {0, 10000, false, 0}, {1, 6000, false, 0}, {1, 10000, true, 500}, {3, 10000, true, 300}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        Fresh();
        // Steel on the right and water on the left leave only (10,9) and (10,11) for the fire to
        // spread into.
        world->Walls->SetChip(11, 10, 40);
        world->Ground->SetChip(9, 10, 5);
        TFireSprite* f = Fire(10, 10, 1, c.level, c.burnTime);
        // A huge scorch timer keeps scorching out of this step, and a spread timer of 10 expires
        // within the single 20-unit step.
        f->ScorchTimer = 100000;
        f->SpreadTimer = 10;
        Run(1);
        EXPECT_EQ(FireAt(10, 9, 1) != nullptr, c.spreads);
        EXPECT_EQ(FireAt(10, 11, 1) != nullptr, c.spreads);
        EXPECT_EQ(FireAt(11, 10, 1), nullptr) << "steel";
        EXPECT_EQ(FireAt(9, 10, 1), nullptr) << "water";
        if (!c.spreads) continue;
        // The timer overshoots to -10 and is then reloaded by the level's interval of 500 or 300.
        EXPECT_EQ(f->SpreadTimer, -10 + c.nextSpread);
        EXPECT_EQ(FireAt(10, 9, 1)->BurnTime, c.burnTime / 4);
        EXPECT_EQ(FireAt(10, 9, 1)->Level, c.level);
        // Each of the two new fires takes a quarter of the burn time, and the source also loses
        // 20. With 10000 that is 10000 - 2 * 2500 - 20 = 4980.
        EXPECT_EQ(f->BurnTime, c.burnTime - 2 * (c.burnTime / 4) - 20);
    }
}

TEST_F(Field, FireNearTheBorderNeverSpreadsOutOfTheField) {
    // Chip -1 at the border cell marks it as outside the field for spreading, so a level 3 fire at
    // (1,10) reaches (2,10) only.
    world->Walls->SetChip(0, 10, -1);
    TFireSprite* f = Fire(1, 10, 1, 3, 10000);
    f->SpreadTimer = 10;
    Run(1);
    EXPECT_EQ(FireAt(0, 10, 1), nullptr);
    EXPECT_NE(FireAt(2, 10, 1), nullptr);
}

TEST_F(Field, FireScorchesGrassAndMeltsIce) {
    world->Walls->SetChip(9, 10, 9);
    world->Walls->SetChip(11, 10, 24);
    world->Ground->SetChip(10, 10, 2);
    TFireSprite* f = Fire(10, 10, 1, 0, 3000);
    // A scorch timer of 40 runs out within the two steps.
    f->ScorchTimer = 40;
    Run(2);
    // Chip 9 turns to 13 and the chip 24 brick is left as it was. The scorched cell also gets a
    // visible fire of side -1.
    EXPECT_EQ(world->Walls->GetChip(9, 10), 13);
    EXPECT_EQ(world->Walls->GetChip(11, 10), 24);
    EXPECT_EQ(world->Ground->GetChip(10, 10), -1) << "the ice melts";
    TFireSprite* neutral = FireAt(9, 10, -1);
    ASSERT_NE(neutral, nullptr);
    EXPECT_EQ(neutral->Side, -1);
    EXPECT_TRUE(neutral->Visible);

    // The player stands at pixel (136,152), overlapping the neutral fire at (9,10), so after five
    // more steps it loses one life.
    TPlayerTank* shooter = Player(1, 16 * 9 - 8, 16 * 10 - 8);
    shooter->SetLife(4);
    Run(5);
    EXPECT_EQ(shooter->Life, 3) << "a neutral fire burns its maker's side too";
}

TEST_F(Field, FireBurnsOnlyOtherSides) {
    struct Case {
        const char* name;
        int fireSide;
        bool player;
        int showDelay;
        bool hurts;
    };
    // Player fires, side 1 or 2, spare a player tank, while computer fire, side 0, hurts it and
    // player fire hurts a computer tank. A fire with a show delay still pending hurts no one.
    const Case cases[] = {
        {"own side", 1, true, 0, false},
        {"other player", 2, true, 0, false},
        {"computer fire on a player", 0, true, 0, true},
        {"player fire on a computer tank", 1, false, 0, true},
        {"still hidden", 0, true, 100, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh();
        TFireSprite* f = Fire(10, 10, c.fireSide, 0, 3000);
        f->ShowDelay = c.showDelay;
        // Collidable is forced so the contact is checked at once, without waiting for the fire to
        // show.
        f->Collidable = true;
        TTankSprite* tank =
            c.player ? static_cast<TTankSprite*>(Player(1, 152, 152)) : Enemy(0, 152, 152);
        const int life = tank->Life;
        tank->Collide();
        EXPECT_EQ(tank->Life, life - (c.hurts ? 1 : 0));
    }
}

TEST_F(Field, BurntOutFireLeavesItsCell) {
    TFireSprite* f = Fire(10, 10, 0, 0, 100);
    // Only the burn time of 100 ends this fire, because the scorch timer is set far out of reach.
    f->ScorchTimer = 100000;
    Run(5);
    EXPECT_TRUE(f->Dead);
    EXPECT_EQ(FireAt(10, 10, 0), nullptr);
    // Out-of-range lookups return null, and writes outside the grid are dropped.
    EXPECT_EQ(FireAt(-1, 5, 0), nullptr);
    EXPECT_EQ(FireAt(MapCols, 5, 0), nullptr);
    SetFireAt(MapCols, MapRows, 1, f);  // ignored
    EXPECT_EQ(MineGridAt(5, MapRows), nullptr);
}

TEST_F(Field, MinesArmThenShowBySide) {
    struct Case {
        const char* name;
        int side;
        double playerX;  // player 1 at (playerX, 200)
        bool visible;
    };
    const Case cases[] = {
        {"a player's mine", 1, 600, true},
        {"a computer mine far from everyone", 0, 600, false},
        {"a computer mine next to a player", 0, 176, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh();
        Player(1, c.playerX, 300);
        TMineSprite* mine = Mine(10, 17, c.side, 1);
        ASSERT_NE(mine, nullptr);
        EXPECT_TRUE(world->Items.MineAt(10, 17));
        // A mine sits at the centre of its cell: 16 * 10 + 8 = 168 and 16 * 17 + 8 = 280.
        EXPECT_DOUBLE_EQ(mine->X, 168);
        EXPECT_DOUBLE_EQ(mine->Y, 280);
        // Twelve steps make 240 units, during which the mine is neither seen nor hit. The
        // thirteenth step arms it.
        Run(240 / 20);
        EXPECT_FALSE(mine->Visible || mine->Collidable) << "arming";
        Run(1);
        EXPECT_TRUE(mine->Collidable) << "armed";
        // A player's mine is always shown. A computer mine is shown only when a player is close,
        // which holds with the player at x 176 and not at x 600.
        EXPECT_EQ(mine->Visible, c.visible);
    }
}

TEST_F(Field, LevelThreeMinePulses) {
    TMineSprite* mine = Mine(10, 10, 1, 3);
    // Fifteen steps pass the 300-unit arming time, after which a level 3 mine loops an animation
    // starting at frame 16.
    Run(300 / 20);
    EXPECT_TRUE(mine->AnimLooped);
    EXPECT_EQ(mine->AnimStart, 16);
    int armedTicks = 0;
    for (int i = 0; i < 2000 / 20; ++i) {
        Run(1);
        // AnimPos is rounded the same way the game rounds it, and 25 of the 100 steps land on
        // frame 3.
        armedTicks += platform::text::delphiRound(mine->AnimPos) == 3 ? 1 : 0;
    }
    EXPECT_EQ(armedTicks, 500 / 20) << "a quarter of every 2000";
}

TEST_F(Field, TankSetsOffAnEnemyMine) {
    TMineSprite* mine = Mine(10, 10, 0, 1);
    // A side 0 mine, armed after 300 units, goes off when the player tank touches it.
    Run(300 / 20);
    TPlayerTank* tank = Player(1, 160, 160);
    tank->Collide();
    EXPECT_TRUE(mine->Exploded);
    EXPECT_EQ(All<TExploseSprite>().size(), 1u);
    mine->Explode();
    // A second Explode on a mine that has already exploded adds no blast.
    EXPECT_EQ(All<TExploseSprite>().size(), 1u) << "once";
    Run(1);
    EXPECT_TRUE(mine->Dead);
    // The sprite dies one step after the blast, but its cell is only freed three steps later.
    Run(3);
    EXPECT_FALSE(world->Items.MineAt(10, 10)) << "freed with its cell";
    EXPECT_TRUE(tank->Slowed);
}

TEST_F(Field, BlastSetsOffArmedMinesAround) {
    TMineSprite* first = Mine(10, 10, 1, 3);
    Mine(12, 10, 0, 1);
    TMineSprite* own = Mine(10, 12, 1, 1);
    // All three mines are armed before the first blast.
    Run(300 / 20);
    first->Explode();
    // Only one of sounds 8 and 9 is played, once, for the first blast.
    EXPECT_EQ(world->Sounds.Count(8) + world->Sounds.Count(9), 1);
    Run(300 / 20);
    EXPECT_FALSE(world->Items.MineAt(12, 10)) << "chain reaction: gone with its blast";
    EXPECT_FALSE(own->Exploded) << "a blast spares its own side's mines";
}

TEST_F(Field, ThrownTankLandsInsideTheField) {
    struct Case {
        const char* name;
        bool invulnerable;
        int life;
    };
    const Case cases[] = {{"invulnerable", true, 2},
                          {"with life to spare", false, 4},
                          {"with little life", false, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh();
        // The tank starts at x 608, near the right edge, so the landing must be pulled back inside
        // 640.
        TEnemyTank* tank = Enemy(0, 608, 200);
        tank->SetLife(c.life);
        tank->SetShield(c.invulnerable ? 5000 : 0);
        world->Items.ThrowTank(tank, {3, 1, 900, 0, 5, -5, 600, -55});
        EXPECT_FALSE(tank->Visible || tank->Collidable || tank->Active);
        int ticks = 0;
        // The 500-step cap stops the loop if the tank never becomes active again.
        while (!tank->Active && ticks < 500) {
            Run(1);
            ++ticks;
            EXPECT_LE(tank->X + 16, 640);
        }
        // About 100 steps of 20, or 2000 units, allowing two steps either way.
        EXPECT_NEAR(ticks * 20, 2000, 40) << "up and down in (3 + 2) / 2.5 thousand units";
        EXPECT_TRUE(tank->Visible && tank->Collidable);
        EXPECT_EQ(All<TExploseSprite>().size(), 1u) << "it lands with a blast";
        // The flying sprite is gone once the tank has landed.
        EXPECT_TRUE(All<TFlyingTank>().empty());
    }
}

TEST_F(Field, ThrownTankThatGoesAwayMidFlight) {
    TEnemyTank* tank = Enemy(0, 200, 200);
    world->Items.ThrowTank(tank, {2, 1, 0, 0, 4, -5, 400, -55});
    Run(10);
    // Deleting the tank mid-flight must leave the flying sprite able to finish and remove itself.
    delete tank;
    Run(200);
    EXPECT_TRUE(All<TFlyingTank>().empty());
}

TEST_F(Field, StageClearedWithATankInTheAir) {
    TEnemyTank* tank = Enemy(0, 200, 200);
    world->Items.ThrowTank(tank, {2, 1, 0, 0, 4, -5, 400, -55});
    Run(10);
    // Deleting the flying sprite hands the tank back at once, visible and active, with no landing
    // blast.
    delete All<TFlyingTank>().front();
    EXPECT_TRUE(tank->Visible && tank->Active);
    EXPECT_TRUE(All<TExploseSprite>().empty()) << "landed without a blast";
}

TEST_F(Field, MineThrowsThroughTheRealContact) {
    TMineSprite* mine = Mine(10, 10, 0, 2);
    Run(300 / 20);
    // The tank is placed 10 pixels above the mine's cell origin, so the contact comes from overlap
    // rather than from an exact match.
    TPlayerTank* tank = Player(1, 160, 150);
    tank->SetLife(4);
    tank->Collide();
    EXPECT_TRUE(mine->Exploded);
    ASSERT_EQ(All<TFlyingTank>().size(), 1u);
    EXPECT_FALSE(tank->Active);
    // The flying sprite carries the very tank that touched the mine.
    EXPECT_EQ(All<TFlyingTank>().front()->Tank(), tank);
}

TEST_F(Field, TallyClearsFiresAndMines) {
    Ignite(160, 160, 1, 0);
    Mine(20, 20, 1, 1);
    world->Items.ClearFiresAndMines();
    // Two steps let the cleared sprites die and be removed before the engine is scanned.
    Run(2);
    EXPECT_TRUE(All<TFireSprite>().empty());
    EXPECT_TRUE(All<TMineSprite>().empty());
    EXPECT_TRUE(BurningCells(1).empty());
    EXPECT_FALSE(world->Items.MineAt(20, 20));
}
