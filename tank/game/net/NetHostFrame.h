#pragma once
// What a network host takes from its running game for the clients: the cell states of fires and
// mines, the map cells that changed since the clients were last told, the director's blasts, and
// the visible sprites in drawing order.

#include "platform/dx/ImageList.h"
#include "tank/game/net/DefineNetwork.h"
#include "tank/game/sprites/DXSprite.h"

#include <cstdint>
#include <optional>

namespace tank {

class TGeneral;
class TTankSprite;

std::uint8_t EncodeCellState(int col, int row);
// The whole field into the server's caches (before a MSG_MAP).
void PrepareFullMap(TMsgServer& server, const TChipsSprite& ground, const TChipsSprite& wall);
// The cells that changed since the caches, at most 200 of each list, then the director's queued
// blasts (before a MSG_CHANGES). What does not fit is found again with a later frame.
void PrepareChanges(TMsgServer& server, const TChipsSprite& ground, const TChipsSprite& wall,
                    TGeneral* director);
// The visible sprites (before a MSG_SPRITES): those under the wall map to the background list,
// the rest to the foreground; each list stops at 200 entries.
void CollectSprites(TMsgServer& server, TSpriteEngine& engine, const TSprite* wallMap,
                    const platform::dx::TDXImageList& images);
std::optional<TNetSprite> GetOverlayRecord(const TTankSprite& tank,
                                           const platform::dx::TDXImageList& images);
bool IsTankShown(const TTankSprite& tank);

}  // namespace tank
