// The shadow patterns must draw, cell by cell, the shadow that the wall chips throw: every solid
// part of a wall shifted down and right by the shadow offset.

#include "tools/tankdata/Items.h"

#include <gtest/gtest.h>

using namespace tankdata;

namespace {

// Which quarters of a wall chip are solid: TL, TR, BL, BR.
std::array<bool, 4> solidQuarters(int chip) {
    if ((chip >= 24 && chip <= 27) || (chip >= 40 && chip <= 63)) return {true, true, true, true};
    switch (chip) {
        case 28:
        case 29:
            return {true, true, false, false};
        case 30:
        case 31:
            return {false, true, false, true};
        case 32:
        case 33:
            return {false, false, true, true};
        case 34:
        case 35:
            return {true, false, true, false};
        case 36:
            return {true, false, false, false};
        case 37:
            return {false, true, false, false};
        case 38:
            return {false, false, false, true};
        case 39:
            return {false, false, true, false};
        default:
            return {false, false, false, false};
    }
}

bool in(int chip, std::initializer_list<std::pair<int, int>> ranges) {
    for (auto [lo, hi] : ranges)
        if (chip >= lo && chip <= hi) return true;
    return false;
}

// The game's shadow code of a cell from its own chip and its left, upper and upper-left ones.
int shadowChip(int self, int left, int above, int upperLeft) {
    if (in(self, {{24, 27}, {40, 63}})) return -1;
    int sum = 0;
    if (in(upperLeft, {{24, 27}, {30, 33}, {38, 38}, {40, 63}})) sum += 1;
    if (in(left, {{24, 27}, {30, 31}, {40, 63}})) sum += 10;
    if (in(left, {{28, 29}, {37, 37}})) sum += 2;
    if (in(left, {{32, 33}, {38, 38}})) sum += 8;
    if (in(above, {{24, 27}, {32, 33}, {40, 63}})) sum += 20;
    if (in(above, {{30, 31}, {38, 38}})) sum += 16;
    if (in(above, {{34, 35}, {39, 39}})) sum += 4;
    if (in(self, {{28, 29}})) sum += 160;
    if (in(self, {{30, 31}, {37, 37}})) sum += 128;
    if (in(self, {{32, 33}, {39, 39}})) sum += 64;
    if (in(self, {{34, 35}})) sum += 96;
    if (self == 36) sum += 32;
    return sum == 0 ? -1 : sum;
}

}  // namespace

TEST(Shadow, PatternsTraceTheWallsShiftedDownRight) {
    // A 3 x 3 grid of cells; walls anywhere in the upper-left 2 x 2 cells, shadows checked on every
    // open pixel of the whole grid.
    const std::vector<int> chips{-1, 24, 28, 30, 32, 34, 36, 37, 38, 39, 44, 57};
    for (int a : chips)
        for (int b : chips)
            for (int c : chips) {
                const int grid[3][3] = {{a, b, -1}, {c, -1, -1}, {-1, -1, -1}};  // [row][column]
                const auto solid = [&](int px, int py) {
                    if (px < 0 || py < 0 || px >= 48 || py >= 48) return false;
                    const auto q = solidQuarters(grid[py / 16][px / 16]);
                    return q[std::size_t((py % 16 >= 8) * 2 + (px % 16 >= 8))];
                };
                for (int row = 0; row < 3; ++row)
                    for (int col = 0; col < 3; ++col) {
                        const auto at = [&](int r, int k) {
                            return r < 0 || k < 0 ? -1 : grid[r][k];
                        };
                        const int code = shadowChip(at(row, col), at(row, col - 1),
                                                    at(row - 1, col), at(row - 1, col - 1));
                        for (int y = 0; y < 16; ++y)
                            for (int x = 0; x < 16; ++x) {
                                const int px = col * 16 + x, py = row * 16 + y;
                                if (solid(px, py)) continue;
                                const bool expected = solid(px - kShadowOffset, py - kShadowOffset);
                                const bool drawn = code >= 0 && shadowCovers(code, x, y);
                                ASSERT_EQ(drawn, expected)
                                    << "walls " << a << " " << b << " " << c << " cell " << col
                                    << "," << row << " pixel " << x << "," << y << " code " << code;
                            }
                    }
            }
}

TEST(Shadow, EveryCodeIsAPattern) {
    EXPECT_EQ(shadowChip(-1, 24, 24, 24), 31);
    EXPECT_EQ(shadowChip(28, 57, 57, 57), 191);  // the largest code
    EXPECT_EQ(shadowPatterns().images.size(), 192u);
}
