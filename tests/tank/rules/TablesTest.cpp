/*
 * Checks the rule tables and pure rule functions against fixed expected values: speed levels, wall
 * wear from a shot, the blast field and its damage, mine chain reactions, enemy firing odds and
 * HUD glyph strings. Each test walks a case table and tags every check with SCOPED_TRACE, so a
 * failure names its case. Blast cells are read only after ComputeBlastField has filled the field.
 */
#include "tank/game/rules/DefineSpriteTables.h"

#include <gtest/gtest.h>

using namespace tank;

TEST(Tables, SpeedLevelsGiveTopSpeedAndAcceleration) {
    struct Case {
        int index, value, maxSpeed, accel;
    };
    // Indices 0 to 3 are the player levels and 4 to 12 the computer levels -4 to 4. The expected
    // top speed and acceleration match value * 65 / 100 and value * 6 / 100, rounded down. For
    // example, 216 gives 140.4 and 12.96, so 140 and 12.
    const Case cases[] = {
        {0, 1000, 650, 60},    {1, 1260, 819, 75}, {2, 1588, 1032, 95}, {3, 2000, 1300, 120},
        {4, 150, 97, 9},       {5, 216, 140, 12},  {6, 300, 195, 18},   {7, 432, 280, 25},
        {8, 600, 390, 36},     {9, 864, 561, 51},  {10, 1200, 780, 72}, {11, 1728, 1123, 103},
        {12, 2400, 1560, 144},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(TankSpeedLevels[c.index], c.value);
        EXPECT_EQ(SpeedLevelMax(c.value), c.maxSpeed);
        EXPECT_EQ(SpeedLevelAccel(c.value), c.accel);
    }
}

TEST(Tables, WallWearByShotPowerAndWallStrength) {
    struct Case {
        const char* name;
        int chip, life, direction, random2, after, cost;
    };
    // life is the shot's power, after is the chip left behind (-1 when cleared), and cost is what
    // the hit used up. Steel wears four chip steps per point of power: 40 goes to 44 at power 1,
    // 41 goes to 49 at power 2, and steel clears after 52. A cost of 100 marks a bounce that
    // leaves the chip as it was.
    const Case cases[] = {
        {"weak shot up leaves the top half", 24, 1, 0, 0, 28, 1},
        {"weak shot left leaves the left half", 27, 1, 3, 1, 35, 1},
        {"strong shot clears a brick", 25, 2, 1, 0, -1, 2},
        {"upward shot into a left half leaves top-left", 34, 1, 0, 0, 36, 1},
        {"rightward shot into a top half leaves top-right", 29, 1, 1, 0, 37, 1},
        {"upward shot clears a bottom half", 32, 1, 0, 0, -1, 1},
        {"quarter brick goes", 36, 1, 2, 0, -1, 1},
        {"power 1 weakens the strongest steel", 40, 1, 0, 0, 44, 1},
        {"power 1 weakens steel 44", 44, 1, 0, 0, 48, 1},
        {"power 1 weakens steel 48", 48, 1, 0, 0, 52, 1},
        {"power 1 clears the weakest steel", 52, 1, 0, 0, -1, 1},
        {"power 2 on steel of strength 4", 41, 2, 0, 0, 49, 2},
        {"armour-piercing clears the strongest steel for 4", 40, 8, 0, 0, -1, 4},
        {"armour-piercing clears chip 56 for all 8", 56, 8, 0, 0, -1, 8},
        {"power 6 is enough for chip 59", 59, 6, 0, 0, -1, 8},
        {"power 5 bounces off chip 56", 56, 5, 0, 0, 56, 100},
        {"solid walls stop every shot", 60, 14, 0, 0, 60, 100},
        {"solid 67 too", 67, 14, 0, 0, 67, 100},
        {"grass costs nothing", 8, 1, 0, 0, 8, 0},
        {"empty costs nothing", -1, 1, 0, 0, -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TWallHit hit = HitWallChip(c.chip, c.life, c.direction, c.random2);
        EXPECT_EQ(hit.chip, c.after);
        EXPECT_EQ(hit.cost, c.cost);
    }
}

namespace {

// Level 0 gives 250 and 60, and level 3 gives 325 and 45. The value-initialised TBlastBlocked
// blocks nothing.
TBlastField OpenBlast(int level) {
    TBlastBlocked blocked{};
    TBlastField field;
    ComputeBlastField(blocked, 250 + 25 * level, 60 - 5 * level, field);
    return field;
}

}  // namespace

TEST(Tables, LevelZeroBlastHasACoreOf832And388And152) {
    const TBlastField f = OpenBlast(0);
    // At level 0, only cells 2 to 5 in each axis take damage, and the damage is symmetric about
    // the centre. Every other cell of the 8 x 8 field must be 0.
    const int core[4][4] = {
        {152, 388, 388, 152}, {388, 832, 832, 388}, {388, 832, 832, 388}, {152, 388, 388, 152}};
    for (int x = 0; x < 8; ++x) {
        for (int y = 0; y < 8; ++y) {
            SCOPED_TRACE(testing::Message() << "cell " << x << "," << y);
            const bool inCore = x >= 2 && x <= 5 && y >= 2 && y <= 5;
            EXPECT_EQ(f.CellDamage[x][y], inCore ? core[x - 2][y - 2] : 0);
        }
    }
    EXPECT_EQ(f.Intensity[7][7], 208);
    EXPECT_EQ(f.CellShape[3][3], 4);
    EXPECT_EQ(f.CellShape[0][0], -1);
    EXPECT_EQ(BlastDamage(832, 250), 2);
}

TEST(Tables, LevelThreeBlastReachesFurtherAndHitsHarder) {
    const TBlastField f = OpenBlast(3);
    struct Case {
        int x, y, damage;
    };
    // Level 3 reaches the edge cells 0 and 7 of the centre rows with 98, while the corner (0, 0)
    // still gets nothing.
    const Case cases[] = {{3, 3, 901}, {2, 3, 646}, {2, 2, 510}, {1, 3, 372},
                          {0, 3, 98},  {0, 0, 0},   {4, 4, 901}, {7, 4, 98}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "cell " << c.x << "," << c.y);
        EXPECT_EQ(f.CellDamage[c.x][c.y], c.damage);
    }
    EXPECT_EQ(BlastDamage(901, 325), 3);
}

TEST(Tables, BlastDamageRoundsHalvesToEven) {
    struct Case {
        int cellDamage, power, amount;
    };
    // At power 250, 100 gives 0 but 101 gives 1. The step to 2 falls between 499 and 500, and 1000
    // reaches 3.
    const Case cases[] = {{100, 250, 0}, {101, 250, 1}, {499, 250, 1},
                          {500, 250, 2}, {900, 250, 2}, {1000, 250, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cellDamage);
        EXPECT_EQ(BlastDamage(c.cellDamage, c.power), c.amount);
    }
}

TEST(Tables, WallsShadowTheHalfCellsBehindThem) {
    TBlastBlocked blocked{};
    // The half-cells are marked as blocked before the field is computed with the level-3 values.
    // Column 6, behind the brick at column 5, gets nothing, while column 1 keeps the 372 of the
    // open level-3 field.
    BlockHalfCells(24, 5, 3, blocked);
    BlockHalfCells(24, 5, 4, blocked);
    TBlastField f;
    ComputeBlastField(blocked, 325, 45, f);
    EXPECT_GT(f.CellDamage[5][3], 0) << "the wall itself is reached";
    EXPECT_EQ(f.CellDamage[6][3], 0);
    EXPECT_EQ(f.CellDamage[6][4], 0);
    EXPECT_EQ(f.CellDamage[1][3], 372) << "the open side is untouched";
}

TEST(Tables, MineChainThresholds) {
    struct Case {
        const char* name;
        int blastLevel, mineLevel, amount;
        bool explodes;
    };
    // The blast power is computed as in OpenBlast, and amount is what burns over the mine. A
    // level-0 mine needs 2, levels 2 and 3 need 3, and a level-0 blast cannot set off a level-2
    // mine at all.
    const Case cases[] = {
        {"level-0 blast never reaches a level-2 mine", 0, 2, 3, false},
        {"level-2 blast, amount 2", 2, 2, 2, false},
        {"level-2 blast, amount 3", 2, 2, 3, true},
        {"level-0 blast, level-0 mine, amount 2", 0, 0, 2, true},
        {"level-0 blast, level-0 mine, amount 1", 0, 0, 1, false},
        {"level-3 blast, level-3 mine, amount 3", 3, 3, 3, true},
        {"level-3 blast, level-3 mine, amount 2", 3, 3, 2, false},
        {"nothing burning over the mine", 3, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MineChainExplodes(250 + 25 * c.blastLevel, c.mineLevel, c.amount), c.explodes);
    }
}

TEST(Tables, EnemyFireOddsByDifficultyAndKind) {
    struct Case {
        int difficulty, kind;
        bool flash;
        int odds;
    };
    // Flashing halves the denominator with truncation: 120 becomes 60 and 25 becomes 12.
    const Case cases[] = {
        {0, 4, false, 120}, {0, 4, true, 60},   {0, 5, false, 80}, {2, 6, false, 75},
        {2, 7, true, 25},   {5, 27, false, 25}, {5, 27, true, 12}, {5, 26, false, 37},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.difficulty << " kind " << c.kind);
        EXPECT_EQ(
            EnemyFireDenominator(DifficultyTable[c.difficulty].FireDenominator, c.kind, c.flash),
            c.odds);
    }
}

TEST(Tables, HudGlyphCodes) {
    using S = std::string;
    struct Case {
        const char* name;
        S text, expected;
    };
    // Zero lives reads Game Over and one life is empty. From two to six lives, one two-byte pair
    // repeats lives - 1 times. From seven lives on, a single pair is followed by lives - 1 as two
    // digits, capped at 99. The fire string is built with an explicit length of 4 because it holds
    // a zero byte.
    const Case cases[] = {
        {"no lives", HudLivesText(0), "Game Over"},
        {"one life is empty", HudLivesText(1), ""},
        {"three lives", HudLivesText(3), S("\x08\x09\x08\x09")},
        {"six lives", HudLivesText(6), S("\x08\x09\x08\x09\x08\x09\x08\x09\x08\x09")},
        {"seven lives", HudLivesText(7), S("\x08\x09") + "06"},
        {"a hundred lives", HudLivesText(100), S("\x08\x09") + "99"},
        {"armour 5", HudArmourText(5), S("\x0A\x0B\x10\x10\x11")},
        {"armour 4", HudArmourText(4), S("\x0A\x0B\x10\x10")},
        {"rapid gun", HudWeaponText(1, 7), S("\x80\x81") + "07"},
        {"mine layer", HudWeaponText(5, 150), S("\x88\x89") + "150"},
        {"speed 3", HudSpeedText(3), S("\x0C\x0D\x06\x07")},
        {"fire 0", HudFireText(0), S("\x0E\x0F\x00\x01", 4)},
        {"no mode", HudModeText(0), ""},
        {"memory mode", HudModeText(4), S("\x18\x19")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.text, c.expected);
    }
}
