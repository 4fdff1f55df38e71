#pragma once
// What the game does with its two tile maps: chip groups, tile animation, block fills, wall
// shadows and the free-area test.

#include "tank/game/sprites/DXSprite.h"

namespace tank {

// Whether chip b still belongs to what a was (the host resends a cell only when not).
bool SameChipGroup(int a, int b);
// The per-tick tile animation of water, ice and animated walls.
void AnimateMapChips(int counter, TChipsSprite& ground, TChipsSprite& wall);
// Steps every chip of one layer through its group of eight, on even counters.
void AnimateLayer(int counter, TChipsSprite& map, int layerIndex);
// A client's maps have fire layers: the ground map's third, the wall map's second.
constexpr int GroundFireLayer = 2;
constexpr int WallFireLayer = 1;
// One drawn frame's tile animation on a client: water, ice and animated walls as on the host,
// and the fires, which the host sends only as they start and go out.
void AnimateClientMaps(int counter, TChipsSprite& ground, TChipsSprite& wall);
// A block of a four-chip kind shows its variants diagonally; a negative chip clears.
void FillChipBlock(TChipsSprite& map, int col, int row, int cols, int rows, int chip);
// The "Shadow" pattern the walls around cast on a cell; -1 for none.
int ShadowChipAt(const TChipsSprite& map, int col, int row);
// Every chip of the block (outside the map: -1) is below limit.
bool AreaBelow(const TChipsSprite& map, int col, int row, int cols, int rows, int limit);

}  // namespace tank
