/*
 * Checks the cost maps that BuildCostMap fills from a wall grid, a ground grid and the cells of
 * standing tanks, and the TerrainCost and BlockCost helpers used with them. Each test fills a
 * Field's grids by column and row, builds a map in one mode and compares cell costs with worked
 * numbers, often against a second Field left as open ground.
 */
#include "tank/game/rules/DefineSpriteCostMap.h"

#include <gtest/gtest.h>

using namespace tank;

namespace {

// Bundles the two chip grids with the map they feed, so each test sets chips first and then calls
// Build once per mode it checks.
struct Field {
    TChipGrid walls, ground;
    TCostMap map;
    void Build(TCostMapMode mode, const std::vector<TCellPos>& tanks = {}) {
        BuildCostMap(map, mode, walls, ground, tanks);
    }
};

}  // namespace

TEST(CostMap, OpenFieldGrowsAlongTheLinesOfTheBase) {
    Field f;
    f.Build(cmNormal);
    struct Case {
        const char* name;
        int col, row, cost;
    };
    // The base cells (20,29) and (21,30) cost 0, and each step along column 20 or row 29 adds 2.
    // So (20,1) is 28 steps up, 28 * 2 = 56, and (1,29) is 19 steps left, 19 * 2 = 38. Columns 0
    // and 41 are border cells and stay blocked.
    const Case cases[] = {
        {"base cell", 20, 29, 0},
        {"base cell", 21, 30, 0},
        {"above the base", 20, 28, 2},
        {"row 27", 20, 27, 4},
        {"row 26", 21, 26, 6},
        {"line column 19", 19, 28, 4},
        {"top of column 20", 20, 1, 56},
        {"row 29 to the left", 18, 29, 4},
        {"far left of row 29", 1, 29, 38},
        {"open field beside a line", 18, 27, 8},
        {"border", 0, 10, CostBlocked},
        {"border", 41, 31, CostBlocked},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << " " << c.col << "," << c.row);
        EXPECT_EQ(f.map.At(c.col, c.row), c.cost);
    }
    // Reads outside the grid report CostBlocked instead of indexing past it.
    EXPECT_EQ(f.map.At(-1, 5), CostBlocked);
    EXPECT_EQ(f.map.At(42, 5), CostBlocked);
}

TEST(CostMap, TerrainCostsByChipAndMode) {
    Field f;
    f.walls.Set(5, 5, 24);
    f.walls.Set(6, 5, 56);
    f.walls.Set(7, 5, 60);
    f.walls.Set(8, 5, 44);
    f.ground.Set(5, 6, 4);
    f.ground.Set(6, 6, 2);
    struct Case {
        const char* name;
        int col, row;
        bool weighted;
        TCostMapMode mode;
        int cost;
    };
    // A weighted wave pays 3 for open ground where a line wave pays 2, and brick costs 8 against
    // 5. Water always adds 4096 and adds a further 2048 when weighted, while hover mode charges
    // water only the open cost of 3.
    const Case cases[] = {
        {"open", 4, 4, true, cmNormal, 3},
        {"open, line wave", 4, 4, false, cmNormal, 2},
        {"brick", 5, 5, true, cmNormal, 8},
        {"brick, line wave", 5, 5, false, cmNormal, 5},
        {"hard wall", 6, 5, false, cmNormal, 2730},
        {"solid", 7, 5, false, cmNormal, CostBlocked},
        {"weakened steel", 8, 5, true, cmNormal, 3},
        {"water", 5, 6, true, cmNormal, 3 + 4096 + 2048},
        {"water, line wave", 5, 6, false, cmNormal, 2 + 4096},
        {"water for a hover tank", 5, 6, true, cmHover, 3},
        {"ice", 6, 6, true, cmNormal, 15},
        {"ice, anti-skid", 6, 6, true, cmAntiSkid, 3},
        {"ice, line wave", 6, 6, false, cmHover, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TerrainCost(f.walls, f.ground, c.col, c.row, c.weighted, c.mode), c.cost);
    }
}

TEST(CostMap, BrickAcrossALineCostsTwoThirdsOnTheLine) {
    Field f;
    f.walls.Set(20, 25, 24);
    f.walls.Set(30, 20, 24);
    f.Build(cmNormal);
    // A brick on column 20 adds its line cost of 5 to the 6 of the cell below, giving 11. The cell
    // above it then costs only 12 because the route runs up column 21 and around the brick.
    EXPECT_EQ(f.map.At(20, 26), 6);
    EXPECT_EQ(f.map.At(20, 25), 11);
    EXPECT_EQ(f.map.At(20, 24), 12) << "round the brick by the line of column 21";
    Field open;
    open.Build(cmNormal);
    // The brick at (30,20) is off the lines, so its cell costs the weighted difference 8 - 3 = 5
    // more than open ground.
    EXPECT_EQ(f.map.At(30, 20) - open.map.At(30, 20), 5) << "open wave pays 8 instead of 3";
}

TEST(CostMap, WaterIsCheapOnlyForHoverTanks) {
    Field f;
    // The water row spans columns 1 to 40, every inner column, so no route from row 10 to the base
    // avoids it.
    for (int c = 1; c <= 40; ++c) f.ground.Set(c, 15, 4);
    f.Build(cmNormal);
    // The copy keeps the same grids, and rebuilding it in hover mode overwrites only its own map.
    Field h = f;
    h.Build(cmHover);
    EXPECT_GT(f.map.At(10, 10), 4096);
    EXPECT_LT(h.map.At(10, 10), 100);
}

TEST(CostMap, EnclosedCellsAreNeverCheaperThanBlocked) {
    Field f;
    for (int c = 9; c <= 12; ++c)
        for (int r = 9; r <= 12; ++r)
            if (c == 9 || c == 12 || r == 9 || r == 12) f.walls.Set(c, r, 60);
    f.Build(cmNormal);
    for (int c = 10; c <= 11; ++c)
        for (int r = 10; r <= 11; ++r) EXPECT_GE(f.map.At(c, r), CostBlocked);
    // Each of the four interior cells is at least CostBlocked, so the block total at (10,10)
    // reaches 4 * CostBlocked.
    EXPECT_GE(BlockCost(f.map, 10, 10), 4 * CostBlocked);
}

TEST(CostMap, StandingTankLooksAsCostlyAsItsSurroundings) {
    Field f;
    f.Build(cmNormal, {{10, 10}});
    Field open;
    open.Build(cmNormal);
    // A tank standing on (10,10) raises both its own cell and the diagonal cell (11,11) above open
    // ground, yet leaves them passable.
    EXPECT_GT(f.map.At(10, 10), open.map.At(10, 10));
    EXPECT_GT(f.map.At(11, 11), open.map.At(11, 11));
    EXPECT_LT(f.map.At(10, 10), CostBlocked);
}
