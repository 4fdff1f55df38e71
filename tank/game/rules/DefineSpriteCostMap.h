#pragma once
// Cost maps: the cost of reaching the base from each cell, one map per way of crossing the
// terrain. Computer tanks that steer smartly walk towards the cheapest neighbouring block.

#include "tank/game/rules/DefineSpriteTables.h"

#include <array>
#include <cstdint>
#include <vector>

namespace tank {

constexpr int CostBlocked = 100000;

// 42 x 32 values, index column * 32 + row.
struct TCostMap {
    std::array<std::int32_t, MapCols * MapRows> Values{};
    // Outside the map a cell counts as unusable.
    std::int32_t At(int col, int row) const {
        return Inside(col, row) ? Values[col * MapRows + row] : CostBlocked;
    }
    std::int32_t& Cell(int col, int row) { return Values[col * MapRows + row]; }
    static bool Inside(int col, int row) {
        return col >= 0 && col < MapCols && row >= 0 && row < MapRows;
    }
};

enum TCostMapMode { cmNormal = 0, cmHover = 1, cmAntiSkid = 2 };

extern TCostMap NormalCostMap;
extern TCostMap HoverCostMap;
extern TCostMap AntiSkidCostMap;

// A copy of the chips of one map layer, -1 outside.
struct TChipGrid {
    std::array<std::int16_t, MapCols * MapRows> Chips;
    TChipGrid() { Chips.fill(-1); }
    int At(int col, int row) const {
        return TCostMap::Inside(col, row) ? Chips[col * MapRows + row] : -1;
    }
    void Set(int col, int row, int chip) {
        if (TCostMap::Inside(col, row)) Chips[col * MapRows + row] = std::int16_t(chip);
    }
};

struct TCellPos {
    int col;
    int row;
};

int TerrainCost(const TChipGrid& walls, const TChipGrid& ground, int col, int row, bool weighted,
                TCostMapMode mode);
// StandingTanks: the top-left cells of tanks that stand (or nearly) and are not dying.
void BuildCostMap(TCostMap& map, TCostMapMode mode, const TChipGrid& walls, const TChipGrid& ground,
                  const std::vector<TCellPos>& standingTanks);
// The sum of the 2 x 2 block at (col, row).
std::int64_t BlockCost(const TCostMap& map, int col, int row);

}  // namespace tank
