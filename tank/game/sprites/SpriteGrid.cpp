/*
 * Keeps each sprite's rectangle in every grid cell it covers, or in the single wide_ list once it
 * covers more than MaxCells cells, and answers overlap searches from the searched cells plus
 * wide_. Place starts by removing the sprite's earlier entries, which it finds through the
 * caller's TPlace, so that struct must come back unchanged between calls.
 */
#include "tank/game/sprites/SpriteGrid.h"

#include <algorithm>

namespace tank {

namespace {

// Coordinate -70 gives offset -6 and (-6 - 31) / 32 = -1, clamped to cell 0; coordinate 100 gives
// offset 164, cell 5. Working in long long keeps the subtraction from overflowing int.
int clampedCell(int coordinate, int count, int size, int origin) {
    // Floor division, so that a coordinate left of the origin lands in the first cell.
    const long long offset = static_cast<long long>(coordinate) - origin;
    const long long cell = offset >= 0 ? offset / size : (offset - size + 1) / size;
    return int(std::clamp<long long>(cell, 0, count - 1));
}

}  // namespace

TSpriteGrid::TSpriteGrid() : cells_(std::size_t(Cols * Rows)) {}

void TSpriteGrid::Place(TSprite* sprite, TPlace& place, const TRect& bounds) {
    Remove(sprite, place);
    if (bounds.Left >= bounds.Right || bounds.Top >= bounds.Bottom) return;
    place.Left = clampedCell(bounds.Left, Cols, CellSize, Origin);
    place.Top = clampedCell(bounds.Top, Rows, CellSize, Origin);
    // Right and Bottom are exclusive, so a rectangle ending exactly on a cell edge stays out of
    // the next cell.
    place.Right = clampedCell(bounds.Right - 1, Cols, CellSize, Origin);
    place.Bottom = clampedCell(bounds.Bottom - 1, Rows, CellSize, Origin);
    // For example, 5 columns by 4 rows is 20 cells, above 16, so the entry goes to wide_.
    place.Wide = (place.Right - place.Left + 1) * (place.Bottom - place.Top + 1) > MaxCells;
    const TEntry entry{sprite, bounds, place.Left, place.Top};
    if (place.Wide) {
        wide_.push_back(entry);
        return;
    }
    for (int row = place.Top; row <= place.Bottom; ++row)
        for (int col = place.Left; col <= place.Right; ++col) cell(col, row).push_back(entry);
}

void TSpriteGrid::Remove(TSprite* sprite, TPlace& place) {
    if (place.Right < place.Left) return;
    if (place.Wide) {
        erase(wide_, sprite);
    } else {
        for (int row = place.Top; row <= place.Bottom; ++row)
            for (int col = place.Left; col <= place.Right; ++col) erase(cell(col, row), sprite);
    }
    // Marks the place empty, so a later Remove, including the one at the start of Place, does
    // nothing.
    place.Right = place.Left - 1;
}

void TSpriteGrid::erase(std::vector<TEntry>& list, const TSprite* sprite) {
    const auto it = std::find_if(list.begin(), list.end(),
                                 [sprite](const TEntry& e) { return e.Sprite == sprite; });
    if (it == list.end()) return;
    *it = list.back();
    list.pop_back();
}

void TSpriteGrid::Find(const TRect& r, std::vector<TSprite*>& found) {
    if (r.Left >= r.Right || r.Top >= r.Bottom) return;
    const int left = clampedCell(r.Left, Cols, CellSize, Origin);
    const int top = clampedCell(r.Top, Rows, CellSize, Origin);
    const int right = clampedCell(r.Right - 1, Cols, CellSize, Origin);
    const int bottom = clampedCell(r.Bottom - 1, Rows, CellSize, Origin);
    for (int row = top; row <= bottom; ++row) {
        for (int col = left; col <= right; ++col) {
            for (const TEntry& e : cell(col, row)) {
                // Reports only from the top-left cell shared by the entry and the search, so a
                // sprite spread over several searched cells is found once.
                if (std::max(e.Left, left) == col && std::max(e.Top, top) == row &&
                    RectsOverlap(e.Bounds, r))
                    found.push_back(e.Sprite);
            }
        }
    }
    // Wide entries are tested one by one on every search.
    for (const TEntry& e : wide_) {
        if (RectsOverlap(e.Bounds, r)) found.push_back(e.Sprite);
    }
}

}  // namespace tank
