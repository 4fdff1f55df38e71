/*
 * Builds a cost map by relaxing costs outward from the four inner base cells in two waves. Cells
 * on the straight open lines that run from the base are priced first with reduced, unweighted
 * terrain costs. Every cell reached from those lines is then priced with full, weighted costs.
 * Standing tanks and narrow gaps beside fixed obstacles act as barriers while the waves spread,
 * and are priced afterwards from the nearest values in the four directions. The three globals hold
 * one finished map per movement mode, and BlockCost sums a 2 x 2 block of one of them.
 */
#include "tank/game/rules/DefineSpriteCostMap.h"

#include <deque>

namespace tank {

TCostMap NormalCostMap;
TCostMap HoverCostMap;
TCostMap AntiSkidCostMap;

namespace {

// Markers held while a map is built.
constexpr int mkBorder = -4;
constexpr int mkUnreached = -2;
constexpr int mkLine = -1;
constexpr int mkTank = -5;
constexpr int mkGap = -6;

bool IsWater(int chip) {
    return chip >= 4 && chip <= 7;
}
bool IsIce(int chip) {
    return unsigned(chip) <= 3;
}
bool InBaseBlock(int c, int r) {
    return c >= 19 && c <= 22 && r >= 28 && r <= 30;
}
bool IsBorder(int c, int r) {
    return c == 0 || c == MapCols - 1 || r == 0 || r == MapRows - 1;
}
bool InField(int c, int r) {
    return c >= FieldFirst && c <= FieldLastCol && r >= FieldFirst && r <= FieldLastRow;
}

struct TEntry {
    int col;
    int row;
    int value;
};

class TBuild {
public:
    TBuild(TCostMap& map, TCostMapMode mode, const TChipGrid& walls, const TChipGrid& ground)
        : Map(map), Mode(mode), Walls(walls), Ground(ground) {}

    void Run(const std::vector<TCellPos>& standingTanks) {
        Initialise();
        BaseLines();
        Gaps();
        for (const TCellPos& t : standingTanks) {
            // Each standing tank covers the 2 x 2 cells from its top-left cell.
            for (const TCellPos& c : {TCellPos{t.col, t.row}, TCellPos{t.col + 1, t.row},
                                      TCellPos{t.col + 1, t.row + 1}, TCellPos{t.col, t.row + 1}})
                if (InField(c.col, c.row)) Push(TankCells, c.col, c.row, mkTank);
        }
        Spread(LineWave, false);
        Spread(OpenWave, true);
        for (int c = 0; c < MapCols; ++c)
            for (int r = 0; r < MapRows; ++r)
                if (IsBorder(c, r)) Map.Cell(c, r) = CostBlocked;
        // Borders are set to CostBlocked before this pricing, so the walks in FirstCost end at
        // them with a blocked value.
        for (const TEntry& e : TankCells) PriceTankCell(e);
        for (const TEntry& e : GapCells) PriceGapCell(e);
        // Field cells still negative were never reached, so they end blocked.
        for (int c = FieldFirst; c <= FieldLastCol; ++c)
            for (int r = FieldFirst; r <= FieldLastRow; ++r)
                if (Map.Cell(c, r) < 0) Map.Cell(c, r) = CostBlocked;
    }

private:
    void Push(std::deque<TEntry>& q, int c, int r, int v) {
        Map.Cell(c, r) = v;
        q.push_back({c, r, v});
    }

    bool FixedAt(int c, int r) const { return TCostMap::Inside(c, r) && Fixed[c * MapRows + r]; }

    void Initialise() {
        for (int r = 0; r < MapRows; ++r) {
            for (int c = 0; c < MapCols; ++c) {
                const int w = Walls.At(c, r);
                // Fixed cells stop the base lines and seed the gaps. They are walls 56 to 64, and
                // water unless hovering.
                Fixed[c * MapRows + r] =
                    (w >= 56 && w <= 64) || (Mode != cmHover && IsWater(Ground.At(c, r)));
                if (IsBorder(c, r))
                    Map.Cell(c, r) = mkBorder;
                else if ((c == 20 || c == 21) && (r == 29 || r == 30))
                    Push(LineWave, c, r, 0);
                else if (InBaseBlock(c, r))
                    Map.Cell(c, r) = mkLine;
                else
                    Map.Cell(c, r) = mkUnreached;
            }
        }
    }

    void BaseLines() {
        for (int c = 19; c <= 22; ++c)
            for (int r = 27; r >= 1 && !FixedAt(c, r); --r) Map.Cell(c, r) = mkLine;
        for (int r = 28; r <= 30; ++r) {
            for (int c = 18; c >= 1 && !FixedAt(c, r); --c) Map.Cell(c, r) = mkLine;
            for (int c = 23; c <= 40 && !FixedAt(c, r); ++c) Map.Cell(c, r) = mkLine;
        }
    }

    void Gaps() {
        for (int r = 0; r <= 29; ++r) {
            for (int c = 2; c <= 39; ++c) {
                // A gap is an open neighbour of a fixed cell that has another fixed cell one step
                // further on, or at the steps either side of it: a narrow passage between
                // obstacles.
                if (InBaseBlock(c, r) || !FixedAt(c, r)) continue;
                for (int i = 2; i <= 5; ++i) {
                    const TStep s = NeighbourStep(i);
                    const int nc = c + s.dx, nr = r + s.dy;
                    if (FixedAt(nc, nr)) continue;
                    const TStep before = NeighbourStep(i - 1), after = NeighbourStep(i + 1);
                    if (FixedAt(nc + s.dx, nr + s.dy) || FixedAt(nc + before.dx, nr + before.dy) ||
                        FixedAt(nc + after.dx, nr + after.dy))
                        Push(GapCells, nc, nr, mkGap);
                }
            }
        }
    }

    void Spread(std::deque<TEntry>& wave, bool weighted) {
        while (!wave.empty()) {
            const TEntry e = wave.front();
            wave.pop_front();
            // A cell lowered after it was queued differs from its older entries, so only its
            // newest entry spreads.
            if (Map.Cell(e.col, e.row) != e.value) continue;
            for (int d = 0; d < 4; ++d) {
                const int nc = e.col + DirectionStep(d).dx, nr = e.row + DirectionStep(d).dy;
                if (!TCostMap::Inside(nc, nr)) continue;
                const int old = Map.Cell(nc, nr);
                if (old < mkUnreached) continue;
                const int v = e.value + TerrainCost(Walls, Ground, nc, nr, weighted, Mode);
                if (old >= 0 && old <= v) continue;
                // In the line pass, line cells and already priced cells stay on LineWave.
                // Unreached cells go to OpenWave with their unweighted cost, and the weighted pass
                // relaxes them further. Example: a plain cell beside a base cell gets 0 + 2.
                Push(!weighted && old >= mkLine ? LineWave : OpenWave, nc, nr, v);
            }
        }
    }

    // The first value of 0 or more met walking from the cell in direction d, -1 when none.
    int FirstCost(const TEntry& e, int d) const {
        int c = e.col, r = e.row;
        for (;;) {
            c += DirectionStep(d).dx;
            r += DirectionStep(d).dy;
            if (!TCostMap::Inside(c, r)) return -1;
            if (Map.At(c, r) >= 0) return Map.At(c, r);
        }
    }

    void PriceTankCell(const TEntry& e) {
        // Tank cells priced earlier in TankCells already hold values, so later tank cells can see
        // them. With no finite positive value in any direction, the cell is blocked.
        int best = 0;
        for (int d = 0; d < 4; ++d) {
            const int v = FirstCost(e, d);
            if (v < CostBlocked && v > best) best = v;
        }
        Map.Cell(e.col, e.row) = best > 0 ? best : CostBlocked;
    }

    void PriceGapCell(const TEntry& e) {
        std::int64_t sum = 0;
        // A missing value counts as 0 and a border met in line counts in full. Example: 10, 14,
        // CostBlocked and -1 give (24 + 100000) / 4 = 25006.
        for (int d = 0; d < 4; ++d) sum += std::max(0, FirstCost(e, d));
        Map.Cell(e.col, e.row) = std::int32_t(sum / 4);
    }

    TCostMap& Map;
    const TCostMapMode Mode;
    const TChipGrid& Walls;
    const TChipGrid& Ground;
    std::array<bool, MapCols * MapRows> Fixed{};
    std::deque<TEntry> LineWave, OpenWave, TankCells, GapCells;
};

}  // namespace

int TerrainCost(const TChipGrid& walls, const TChipGrid& ground, int col, int row, bool weighted,
                TCostMapMode mode) {
    const int w = walls.At(col, row);
    // A plain cell costs 3. Walls 56 to 59 cost 4096, and walls 60 to 64 block outright with no
    // ground added.
    int cost = 3;
    if (w >= 24 && w <= 27)
        cost = 8;
    else if (w >= 28 && w <= 39)
        cost = 6;
    else if (w >= 40 && w <= 43)
        cost = 16;
    else if (w >= 56 && w <= 59)
        cost = 4096;
    else if (w >= 60 && w <= 64)
        return CostBlocked;
    // The line pass uses two thirds, rounded down: 3 becomes 2, 8 becomes 5, 16 becomes 10.
    if (!weighted) cost = 2 * cost / 3;
    const int g = ground.At(col, row);
    // Outside hover mode, water adds 4096, or 6144 when weighted, and skips the ice charge.
    if (mode != cmHover && IsWater(g)) return cost + 4096 + (weighted ? 2048 : 0);
    // The unsigned cast keeps -1 out of ice. Example: weighted plain ice outside anti-skid costs 3
    // + 8 + 4 = 15.
    if (mode != cmAntiSkid && IsIce(g)) cost += 8 + (weighted ? 4 : 0);
    return cost;
}

void BuildCostMap(TCostMap& map, TCostMapMode mode, const TChipGrid& walls, const TChipGrid& ground,
                  const std::vector<TCellPos>& standingTanks) {
    TBuild(map, mode, walls, ground).Run(standingTanks);
}

std::int64_t BlockCost(const TCostMap& map, int col, int row) {
    // Off-map cells count as CostBlocked, so a block lying fully outside sums to 400000.
    return std::int64_t(map.At(col, row)) + map.At(col + 1, row) + map.At(col, row + 1) +
           map.At(col + 1, row + 1);
}

}  // namespace tank
