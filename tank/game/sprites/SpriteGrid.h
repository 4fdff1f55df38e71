#pragma once
// Where the sprites of a tree stand, by the cells of a grid over the screen and a little around
// it: finds the sprites whose rectangles overlap a given one while looking only at those that
// stand in the same cells. A rectangle beyond the grid counts in its nearest cells, so every
// rectangle has a place; one that covers many cells is kept in a list of its own instead.

#include "tank/game/sprites/DrawRect.h"

#include <vector>

namespace tank {

class TSprite;

class TSpriteGrid {
public:
    // Where the grid keeps one sprite; the sprite holds it.
    struct TPlace {
        // Cells covered, inclusive; none while Right < Left.
        int Left = 0;
        int Top = 0;
        int Right = -1;
        int Bottom = -1;
        bool Wide = false;
    };

    TSpriteGrid();

    // Puts the sprite at bounds, from wherever it stood; an empty rectangle meets nothing and
    // takes no place.
    void Place(TSprite* sprite, TPlace& place, const TRect& bounds);
    void Remove(TSprite* sprite, TPlace& place);
    // Appends each sprite whose rectangle overlaps r once, in no particular order.
    void Find(const TRect& r, std::vector<TSprite*>& found);

private:
    // The rectangle is kept beside the sprite, so that a search reads the cells alone. A
    // sprite over several cells is reported by the first of them that the search covers.
    struct TEntry {
        TSprite* Sprite;
        TRect Bounds;
        int Left;
        int Top;
    };
    static void erase(std::vector<TEntry>& list, const TSprite* sprite);
    std::vector<TEntry>& cell(int col, int row) { return cells_[std::size_t(row * Cols + col)]; }

    static constexpr int CellSize = 32;
    static constexpr int Origin = -64;
    static constexpr int Cols = 24;
    static constexpr int Rows = 19;
    static constexpr int MaxCells = 16;

    std::vector<std::vector<TEntry>> cells_;
    std::vector<TEntry> wide_;
};

}  // namespace tank
