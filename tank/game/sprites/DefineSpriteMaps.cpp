/*
 * Steps and edits chips on two tile maps. Chips form groups of four (eight on fire layers), and
 * animation moves a chip to the next member of its group. Bits of a running counter pick which
 * chips step on a given tick. FillChipBlock writes blocks, ShadowChipAt sums weighted tests of a
 * cell and its neighbours, and AreaBelow checks a block against a limit.
 */
#include "tank/game/sprites/DefineSpriteMaps.h"

#include <cstdint>

namespace tank {

namespace {

bool between(int v, int low, int high) {
    return v >= low && v <= high;
}

// The next member of a chip's group of four.
int nextInGroup(int chip) {
    // Keeps the high bits and wraps the low two, so 6 gives 7 and 7 gives 4 again.
    return (chip & ~3) + ((chip + 1) & 3);
}

template <typename Pred>
void advanceWhere(TChipsSprite& map, Pred pred) {
    for (int row = 0; row < map.MapHeight; ++row) {
        for (int col = 0; col < map.MapWidth; ++col) {
            const int chip = map.GetChip(col, row);
            // Each cell is read and written once, and pred sees only the chip read before the
            // write, so no cell steps twice in one pass.
            if (pred(chip, col, row)) map.PutChip(col, row, nextInGroup(chip));
        }
    }
}

bool solidWall(int c) {
    return between(c, 24, 27) || between(c, 40, 63);
}

// One term of the shadow sum: the chip at offset (dc, dr) adds value when matches accepts it. The
// matchers for each offset accept disjoint chips, so an offset adds at most one value.
struct ShadowTerm {
    int dc, dr;
    int value;
    bool (*matches)(int chip);
};

// Which wall parts at the upper-left corner, along the left and upper edges and inside the cell
// are solid; the sum is the pattern of "Shadow".
const ShadowTerm kShadowTerms[] = {
    {-1, -1, 1, [](int c) { return solidWall(c) || between(c, 30, 33) || c == 38; }},
    {-1, 0, 10, [](int c) { return solidWall(c) || c == 30 || c == 31; }},
    {-1, 0, 2, [](int c) { return c == 28 || c == 29 || c == 37; }},
    {-1, 0, 8, [](int c) { return c == 32 || c == 33 || c == 38; }},
    {0, -1, 20, [](int c) { return solidWall(c) || c == 32 || c == 33; }},
    {0, -1, 16, [](int c) { return c == 30 || c == 31 || c == 38; }},
    {0, -1, 4, [](int c) { return c == 34 || c == 35 || c == 39; }},
    {0, 0, 160, [](int c) { return c == 28 || c == 29; }},
    {0, 0, 128, [](int c) { return c == 30 || c == 31 || c == 37; }},
    {0, 0, 64, [](int c) { return c == 32 || c == 33 || c == 39; }},
    {0, 0, 96, [](int c) { return c == 34 || c == 35; }},
    {0, 0, 32, [](int c) { return c == 36; }},
};

}  // namespace

bool SameChipGroup(int a, int b) {
    const std::int16_t sa = std::int16_t(a);
    const std::int16_t sb = std::int16_t(b);
    // Both chips must lie in the same group of four. Below 28 that is enough; 28 to 35 also need
    // the same pair (28 and 29 match, 28 and 30 do not); 36 to 39 must be equal; 40 and up match
    // across the group.
    if ((sa & ~3) != (sb & ~3)) return false;
    if (sa < 28) return true;
    if (sa <= 35) return (sa & ~1) == (sb & ~1);
    if (sa <= 39) return sa == sb;
    return true;
}

void AnimateMapChips(int counter, TChipsSprite& ground, TChipsSprite& wall) {
    if ((counter & 7) == 3) {
        advanceWhere(ground, [counter](int chip, int col, int row) {
            // Steps ground chips from 4 up in diagonal bands. At counter 11, counter & 120 is 8,
            // so cells whose col + row lies from 8 to 15 (modulo 128) step.
            return chip >= 4 && ((col + row) & 120) == (counter & 120);
        });
    }
    if ((counter & 172) == 0) {
        advanceWhere(ground, [](int chip, int, int) { return between(chip, 0, 3); });
    }
    if ((counter & 95) == 15) {
        advanceWhere(wall, [](int chip, int, int) { return between(chip, 60, 63); });
    }
}

void AnimateLayer(int counter, TChipsSprite& map, int layerIndex) {
    if (counter % 2 != 0) return;
    // Works on the given layer only and leaves layer 0 selected afterwards; chips cycle in groups
    // of eight, so 15 becomes 8.
    map.SetLayer(layerIndex);
    for (int row = 0; row < map.MapHeight; ++row) {
        for (int col = 0; col < map.MapWidth; ++col) {
            const int chip = map.GetChip(col, row);
            if (chip >= 0) map.PutChip(col, row, (chip & ~7) + ((chip + 1) & 7));
        }
    }
    map.SetLayer(0);
}

void AnimateClientMaps(int counter, TChipsSprite& ground, TChipsSprite& wall) {
    AnimateMapChips(counter, ground, wall);
    AnimateLayer(counter, ground, GroundFireLayer);
    AnimateLayer(counter, wall, WallFireLayer);
}

void FillChipBlock(TChipsSprite& map, int col, int row, int cols, int rows, int chip) {
    for (int dr = 0; dr < rows; ++dr) {
        for (int dc = 0; dc < cols; ++dc) {
            // The variant shifts by one per column and per row, so diagonals match: chip 4 over a
            // 2 by 2 block gives 4, 5 and then 5, 6.
            const int v = chip < 0 ? chip : (chip & ~3) + ((chip + dc + dr) & 3);
            map.SetChip(col + dc, row + dr, v);
        }
    }
}

int ShadowChipAt(const TChipsSprite& map, int col, int row) {
    // A solid wall gets -1 outright. Otherwise a solid wall only at the left and above gives 10 +
    // 20 = 30.
    if (solidWall(map.GetChip(col, row))) return -1;
    int sum = 0;
    for (const ShadowTerm& t : kShadowTerms) {
        if (t.matches(map.GetChip(col + t.dc, row + t.dr))) sum += t.value;
    }
    return sum == 0 ? -1 : sum;
}

bool AreaBelow(const TChipsSprite& map, int col, int row, int cols, int rows, int limit) {
    for (int r = row; r < row + rows; ++r) {
        for (int c = col; c < col + cols; ++c) {
            // A block with cols or rows of zero or less passes.
            if (map.GetChip(c, r) >= limit) return false;
        }
    }
    return true;
}

}  // namespace tank
