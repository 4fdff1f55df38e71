#pragma once
// What a network client draws of the host's picture: the host's sprite entries (one sprite under
// the wall map, one over it), the mine overlay, which draws and animates the mines the cell states
// announce, and the decoding of a cell-state byte into fire chips and a mine.

#include "platform/dx/ImageList.h"
#include "tank/game/net/DefineNetwork.h"
#include "tank/game/sprites/DXSprite.h"
#include "tank/game/sprites/DefineSpriteMaps.h"
#include "tank/game/sprites/Random.h"

#include <array>
#include <cstdint>

namespace tank {

class TClientSprite : public TSprite {
public:
    TClientSprite(TSprite* parent, TMsgClient& client, const platform::dx::TDXImageList& images,
                  bool foreground);

    TRect GetWorldBounds() const override;
    // Draws the entries of the last sprite list in order; entries naming no picture are skipped,
    // and a text not yet known draws nothing (it has been asked for).
    void Paint() override;

private:
    void paintEntry(const TNetSprite& entry);

    TMsgClient& client_;
    const platform::dx::TDXImageList& images_;
    bool foreground_;
};

class TMineClient : public TSprite {
public:
    static constexpr int Cols = 42;
    static constexpr int Rows = 32;

    explicit TMineClient(TSprite* parent);

    TPictureCollectionItem* MineImage = nullptr;  // not owned
    double SlowSpeed = 0.01;
    double FastSpeed = 0.002;

    void Reset();
    // Cells outside the 42 x 32 arrays are ignored; levels are kept to -1 (none) to 3 and
    // alphas to 0 to 255.
    void SetMineLevel(int col, int row, int level);
    void SetMineAlpha(int col, int row, int alpha);
    int GetMineLevel(int col, int row) const;
    int GetMineAlpha(int col, int row) const;
    double GetMineFrame(int col, int row) const;
    int GetMinePattern(int col, int row) const;

    TRect GetWorldBounds() const override;
    void Paint() override;
    void Advance(int moveCount) override;

private:
    static bool inside(int col, int row) {
        return col >= 0 && col < Cols && row >= 0 && row < Rows;
    }
    std::array<int, Cols * Rows> levels_{};
    std::array<int, Cols * Rows> alphas_{};
    std::array<double, Cols * Rows> frames_{};
};

// Turns a received cell state into fire chips on the maps' current layers (their fire layers) and
// a mine on the overlay. Cells outside the 40 x 30 field are ignored.
void DecodeCellState(int col, int row, std::uint8_t state, TChipsSprite& ground, TChipsSprite& wall,
                     TMineClient& mines, TRandom& random);
// The last full map: chips of both maps' first layers, then every cell state on the fire layers;
// both maps end on their first layer.
void ClientApplyMap(TChipsSprite& ground, TChipsSprite& wall, TMineClient& mines,
                    const TMsgClient& client, TRandom& random);
// The map and fire changes of the last changes message (explosions are the caller's).
void ClientApplyChanges(TChipsSprite& ground, TChipsSprite& wall, TMineClient& mines,
                        const TMsgClient& client, TRandom& random);
// A map reset: both maps empty on every layer, no mine.
void ClientResetMaps(TChipsSprite& ground, TChipsSprite& wall, TMineClient& mines);

}  // namespace tank
