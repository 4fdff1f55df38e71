/*
 * Draws on a network client what the host sent. TClientSprite paints the foreground or background
 * sprite list of a TMsgClient with its image list. TMineClient holds a level, alpha and animation
 * frame for each cell of the 40 by 30 field, and advances and draws the mines. ClientApplyMap
 * writes the full ground and wall bytes on layer 0, then switches both maps to their fire layers
 * and decodes every cell state byte. ClientApplyChanges does the same with the change lists, and
 * ClientResetMaps empties both maps and the mines.
 */
#include "tank/game/net/ClientSprites.h"

#include "tank/game/sprites/DefineSpriteMaps.h"
#include "tank/game/sprites/DefineSpriteText.h"
#include "tank/game/sprites/Rounding.h"

#include <algorithm>

namespace tank {

TClientSprite::TClientSprite(TSprite* parent, TMsgClient& client,
                             const platform::dx::TDXImageList& images, bool foreground)
    : TSprite(parent), client_(client), images_(images), foreground_(foreground) {
    Drawable = false;
    Collidable = false;
    Movable = false;
}

TRect TClientSprite::GetWorldBounds() const {
    // The bounds are the whole surface, or an empty rectangle when there is no engine.
    return Engine ? Engine->SurfaceRect : TRect{};
}

void TClientSprite::Paint() {
    if (!Engine || !Engine->Surface) return;
    for (const TNetSprite& entry : foreground_ ? client_.FGSprites() : client_.BGSprites())
        paintEntry(entry);
}

void TClientSprite::paintEntry(const TNetSprite& e) {
    // An entry that names an image outside the list is skipped.
    if (e.ImageIndex >= images_.Count()) return;
    TPictureCollectionItem* item = images_.Items(e.ImageIndex);
    if (!item) return;
    int w = item->PatternWidth(), h = item->PatternHeight();
    // Extended entries scale in sixteenths: ScaleX 32 draws a 16-pixel pattern 32 pixels wide.
    if (e.Extended) {
        w = Round(w * e.ScaleX / 16.0);
        h = Round(h * e.ScaleY / 16.0);
    }
    platform::dx::TDirectDrawSurface& surface = *Engine->Surface;
    if (e.IsText) {
        // For a text entry, Pattern selects the client's text, and an empty text draws nothing.
        const std::string text = client_.GetText(e.Pattern);
        if (text.empty()) return;
        // Lives only for this drawing; a child of this sprite, whose draw list is walked after
        // Paint returns.
        TStringSprite s(this);
        s.AssignImage(item);
        s.SetText(text);
        s.X = e.X;  // a text is placed on the screen, not in the world
        s.Y = e.Y;
        s.Transformed = e.Extended;
        if (e.Extended) {
            s.Width = w;
            s.Height = h;
            s.Angle = e.Angle;
            s.Alpha = e.Alpha;
        }
        s.Paint();
        return;
    }
    if (!e.Extended) return item->Draw(surface, e.X, e.Y, e.Pattern);
    if (e.Angle == 0) return item->DrawAlpha(surface, QRect(e.X, e.Y, w, h), e.Pattern, e.Alpha);
    // The rotation centre is the middle of the scaled box, halved only once: X 10 and w 33 give cx
    // 26.
    const int cx = (2 * e.X + w) / 2, cy = (2 * e.Y + h) / 2;
    // Rotated entries use the alpha variant only when alpha is below 255.
    if (e.Alpha < 255)
        item->DrawRotateAlpha(surface, cx, cy, w, h, e.Pattern, 0.5, 0.5, e.Angle, e.Alpha);
    else
        item->DrawRotate(surface, cx, cy, w, h, e.Pattern, 0.5, 0.5, e.Angle);
}

TMineClient::TMineClient(TSprite* parent) : TSprite(parent) {
    Collidable = false;
    Drawable = false;
    Reset();
}

void TMineClient::Reset() {
    // Level -1 marks a cell with no mine.
    levels_.fill(-1);
    alphas_.fill(0);
    frames_.fill(0);
}

void TMineClient::SetMineLevel(int col, int row, int level) {
    if (!inside(col, row)) return;
    // Levels are clamped to -1..3. Removing a mine also resets its frame, so a new mine animates
    // from 0.
    const int l = std::clamp(level, -1, 3);
    levels_[std::size_t(col * Rows + row)] = l;
    if (l < 0) frames_[std::size_t(col * Rows + row)] = 0;
}

void TMineClient::SetMineAlpha(int col, int row, int alpha) {
    if (inside(col, row)) alphas_[std::size_t(col * Rows + row)] = std::clamp(alpha, 0, 255);
}

double TMineClient::GetMineFrame(int col, int row) const {
    return inside(col, row) ? frames_[std::size_t(col * Rows + row)] : 0;
}

int TMineClient::GetMineLevel(int col, int row) const {
    return inside(col, row) ? levels_[std::size_t(col * Rows + row)] : -1;
}

int TMineClient::GetMineAlpha(int col, int row) const {
    return inside(col, row) ? alphas_[std::size_t(col * Rows + row)] : 0;
}

int TMineClient::GetMinePattern(int col, int row) const {
    if (!inside(col, row)) return -1;
    const std::size_t i = std::size_t(col * Rows + row);
    // Each level owns four patterns: level 2 at frame 1.6 draws pattern 9.
    return Trunc(frames_[i]) + levels_[i] * 4;
}

TRect TMineClient::GetWorldBounds() const {
    return Engine ? Engine->SurfaceRect : TRect{};
}

void TMineClient::Paint() {
    if (!Engine || !Engine->Surface || !MineImage) return;
    for (int col = 1; col <= 40; ++col)
        for (int row = 1; row <= 30; ++row) {
            if (GetMineLevel(col, row) < 0) continue;
            const int pattern = GetMinePattern(col, row), alpha = GetMineAlpha(col, row);
            // Column 1 lands at x 8, and each further column or row is 16 pixels on.
            const int x = col * 16 - 8, y = row * 16 - 8;
            // Alpha 255 draws plainly, 1 to 254 draws blended, and 0 draws nothing.
            if (alpha >= 255)
                MineImage->Draw(*Engine->Surface, x, y, pattern);
            else if (alpha >= 1)
                MineImage->DrawAlpha(*Engine->Surface, QRect(x, y, 16, 16), pattern, alpha);
        }
}

void TMineClient::Advance(int moveCount) {
    for (int col = 1; col <= 40; ++col)
        for (int row = 1; row <= 30; ++row) {
            const std::size_t i = std::size_t(col * Rows + row);
            const int level = levels_[i];
            if (level < 0) continue;
            double& f = frames_[i];
            // Level 3 runs frames 0 to 3 at the slow speed, then loops frames 4 to 7 at the fast
            // speed. Lower levels advance only while the frame is below 3.
            if (level >= 3) {
                f += moveCount * (f < 3 ? SlowSpeed : FastSpeed);
                // However long the step, the frame stays in the cycle.
                while (f >= 8) f -= 4;
            } else if (f < 3) {
                f += moveCount * SlowSpeed;
            }
        }
}

void DecodeCellState(int col, int row, std::uint8_t state, TChipsSprite& ground, TChipsSprite& wall,
                     TMineClient& mines, TRandom& random) {
    if (col < 1 || col > 40 || row < 1 || row > 30) return;
    // Bit 2 sets a wall chip from Random(8). Bit 1 sets a ground chip from Random(8)+8, otherwise
    // bit 0 sets one from Random(8)+16. When none of these bits is set, the chip is emptied.
    wall.SetChip(col, row, state & 4 ? random.Random(8) : -1);
    ground.SetChip(col, row,
                   state & 2   ? random.Random(8) + 8
                   : state & 1 ? random.Random(8) + 16
                               : -1);
    // Bits 3 to 5 hold the mine's visibility code and bits 6 to 7 its level. Code 0 removes the
    // mine, 1 gives alpha 0, 7 gives 255, and the others give code times 32. Example 0x65: a wall,
    // ground from 16 up, code 4 giving alpha 128, and level 1.
    const int mine = (state >> 3) & 7, level = state >> 6;
    if (mine == 0) return mines.SetMineLevel(col, row, -1);
    mines.SetMineLevel(col, row, level);
    mines.SetMineAlpha(col, row, mine == 1 ? 0 : mine == 7 ? 255 : mine * 32);
}

namespace {

bool inField(int col, int row) {
    return col >= 1 && col <= NetCols && row >= 1 && row <= NetRows;
}

// Both maps on their fire layers while cell states are decoded, back on the first afterwards.
class TFireLayers {
public:
    TFireLayers(TChipsSprite& ground, TChipsSprite& wall) : ground_(ground), wall_(wall) {
        ground_.SetLayer(GroundFireLayer);
        wall_.SetLayer(WallFireLayer);
    }
    ~TFireLayers() {
        ground_.SetLayer(0);
        wall_.SetLayer(0);
    }
    TFireLayers(const TFireLayers&) = delete;
    TFireLayers& operator=(const TFireLayers&) = delete;

private:
    TChipsSprite& ground_;
    TChipsSprite& wall_;
};

}  // namespace

void ClientApplyMap(TChipsSprite& ground, TChipsSprite& wall, TMineClient& mines,
                    const TMsgClient& client, TRandom& random) {
    const std::uint8_t* groundBytes = client.GetMapBytes1();
    const std::uint8_t* wallBytes = client.GetMapBytes2();
    const std::uint8_t* states = client.GetFireBytes();
    // The bytes run column by column, with both indices starting at 1: column 2, row 1 is byte
    // NetRows.
    const auto at = [](int col, int row) { return std::size_t((col - 1) * NetRows + (row - 1)); };
    ground.SetLayer(0);
    wall.SetLayer(0);
    for (int col = 1; col <= NetCols; ++col)
        for (int row = 1; row <= NetRows; ++row) {
            // A chip is a signed byte; -1 is empty and nothing below it is a chip.
            const int g = std::int8_t(groundBytes[at(col, row)]);
            const int w = std::int8_t(wallBytes[at(col, row)]);
            if (g >= -1) ground.SetChip(col, row, g);
            if (w >= -1) wall.SetChip(col, row, w);
        }
    // The cell states are decoded on the fire layers, and the guard's destructor puts both maps
    // back on layer 0.
    const TFireLayers fire(ground, wall);
    for (int col = 1; col <= NetCols; ++col)
        for (int row = 1; row <= NetRows; ++row)
            DecodeCellState(col, row, states[at(col, row)], ground, wall, mines, random);
}

void ClientApplyChanges(TChipsSprite& ground, TChipsSprite& wall, TMineClient& mines,
                        const TMsgClient& client, TRandom& random) {
    ground.SetLayer(0);
    wall.SetLayer(0);
    for (const TNetEntry& e : client.MapChanges()) {
        // Change entries count from 0. A value of 255 empties the ground, 254 empties the wall, 0
        // to 7 set a ground chip, 8 to 127 set a wall chip, and 128 to 253 change nothing.
        const int col = e[0] + 1, row = e[1] + 1, v = e[2];
        if (!inField(col, row)) continue;
        if (v == 255)
            ground.SetChip(col, row, -1);
        else if (v == 254)
            wall.SetChip(col, row, -1);
        else if (v < 8)
            ground.SetChip(col, row, v);
        else if (v < 128)
            wall.SetChip(col, row, v);
    }
    const TFireLayers fire(ground, wall);
    // Fire changes get no field check here; DecodeCellState drops cells outside 1..40 by 1..30.
    for (const TNetEntry& e : client.FireChanges())
        DecodeCellState(e[0] + 1, e[1] + 1, e[2], ground, wall, mines, random);
}

void ClientResetMaps(TChipsSprite& ground, TChipsSprite& wall, TMineClient& mines) {
    ground.FillChips(-1);
    wall.FillChips(-1);
    mines.Reset();
}

}  // namespace tank
