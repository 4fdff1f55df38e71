/*
 * Turns the host's running game into what MSG_MAP, MSG_CHANGES and MSG_SPRITES carry, writing
 * everything into a TMsgServer. PrepareFullMap fills the server's three per-cell caches from the
 * ground chips, the wall chips and the encoded fire and mine state. PrepareChanges compares the
 * field against those same caches, updates them and queues only cells that differ, so the caches
 * always hold what was last queued. CollectSprites walks the engine's drawing tree in order and
 * queues each visible on-surface image sprite as a TNetSprite, switching from the background list
 * to the foreground list once the wall map is reached.
 */
#include "tank/game/net/NetHostFrame.h"

#include "platform/text/Text.h"
#include "tank/game/rules/DefineSpriteArms.h"
#include "tank/game/rules/DefineSpriteFire.h"
#include "tank/game/rules/DefineSpriteGeneral.h"
#include "tank/game/rules/DefineSpriteTank.h"
#include "tank/game/sprites/DefineSpriteMaps.h"
#include "tank/game/sprites/DefineSpriteText.h"

namespace tank {

using platform::text::delphiRound;
using platform::text::delphiTrunc;

namespace {

// Maps the 1-based col and row to a column-major cache index: col 1, row 1 gives 0; col 2, row 1
// gives NetRows.
std::size_t cacheIndex(int col, int row) {
    return std::size_t((col - 1) * NetRows + (row - 1));
}

// An image index that fits its five bits, or -1.
int imageIndex(const platform::dx::TDXImageList& images, const TPictureCollectionItem* item) {
    const int index = item ? images.IndexOf(item) : -1;
    // An index of 32 or more gives -1 just like a missing item, so the caller drops the record.
    return index >= 0 && index < 32 ? index : -1;
}

// Holds the target server, the engine whose SurfaceRect decides what is on screen, and the image
// list. Foreground picks the list; CollectSprites sets it once and it stays set for the rest of
// the walk.
struct TCollector {
    TMsgServer& Server;
    TSpriteEngine& Engine;
    const platform::dx::TDXImageList& Images;
    bool Foreground = false;

    // A full list silently refuses the record, so later sprites of the frame are dropped.
    void queue(const TNetSprite& r) {
        if (Foreground) {
            if (Server.FGSpriteCount() < NetListLimit) Server.Add_FGSprite(r);
        } else if (Server.BGSpriteCount() < NetListLimit) {
            Server.Add_BGSprite(r);
        }
    }

    void collect(TSprite* s) {
        auto* image = dynamic_cast<TImageSprite*>(s);
        // Fires and mines reach clients through EncodeCellState and explosions through
        // PrepareChanges, so they are not sent as sprites. This return also skips the sprite's
        // children.
        if (!image || !s->Visible || dynamic_cast<TFireSprite*>(s) ||
            dynamic_cast<TExploseSprite*>(s) || dynamic_cast<TMineSprite*>(s))
            return;
        const TRect bounds = s->GetWorldBounds();
        // A sprite off the surface sends no record, but its children are still walked below.
        if (RectsOverlap(bounds, Engine.SurfaceRect)) {
            TNetSprite r;
            bool record = true;
            if (auto* text = dynamic_cast<TStringSprite*>(s)) {
                // An empty text sends nothing and, by returning, also skips its children.
                if (text->Content.empty()) return;
                r.IsText = 1;
                // Text is sent as its index in the server's text table, placed at its bounds'
                // top-left instead of its world position.
                r.Pattern = std::uint16_t(Server.Get_TextIndex(text->Content));
                r.X = std::int16_t(bounds.Left);
                r.Y = std::int16_t(bounds.Top);
            } else {
                const int pattern = s->GetPaintPattern();
                // A negative paint pattern means no record, though the children are still visited.
                // The pattern is masked to eleven bits.
                record = pattern >= 0;
                r.Pattern = std::uint16_t(pattern & 2047);
                r.X = std::int16_t(delphiTrunc(s->WorldX()));
                r.Y = std::int16_t(delphiTrunc(s->WorldY()));
            }
            const int index = imageIndex(Images, image->Image);
            record = record && index >= 0;
            if (record) {
                r.ImageIndex = std::uint16_t(index);
                r.Extended = image->Transformed;
                if (r.Extended) {
                    const int pw = image->Image->PatternWidth(), ph = image->Image->PatternHeight();
                    // Scale is in sixteenths of the pattern size: a 64-wide pattern drawn 32 wide
                    // gives 32 / 64 * 16 = 8. A zero-size pattern falls back to 16, which is 1:1.
                    r.ScaleX = std::uint8_t(pw > 0 ? delphiRound(double(s->Width) / pw * 16) : 16);
                    r.ScaleY = std::uint8_t(ph > 0 ? delphiRound(double(s->Height) / ph * 16) : 16);
                    r.Angle = std::uint8_t(s->Angle);
                    r.Alpha = std::uint8_t(s->Alpha);
                }
                // A tank's overlay is queued before the tank, and even while IsTankShown leaves
                // the tank itself out.
                if (auto* tank = dynamic_cast<TTankSprite*>(s)) {
                    if (const auto overlay = GetOverlayRecord(*tank, Images)) queue(*overlay);
                    if (IsTankShown(*tank)) queue(r);
                } else {
                    queue(r);
                }
            }
        }
        // Children are queued after their parent, keeping the drawing order.
        for (int i = 0; i < s->Count(); ++i) collect(s->DrawItems(i));
    }
};

}  // namespace

// Packs one cell into a byte. Bits 0 to 2 tell whether FireAt finds a fire for the arguments 1, 0
// and -1. Bits 3 to 5 hold a mine's visibility and bits 6 and 7 its level. The fields don't
// overlap, so += acts like |=.
std::uint8_t EncodeCellState(int col, int row) {
    int state = 0;
    if (FireAt(col, row, 1)) state |= 1;
    if (FireAt(col, row, 0)) state |= 2;
    if (FireAt(col, row, -1)) state |= 4;
    if (const TMineSprite* mine = MineGridAt(col, row)) {
        // A visible mine puts its alpha's top three bits into bits 3 to 5: alpha 255 gives 224 >>
        // 2 = 0x38, and alpha 100 gives 96 >> 2 = 0x18. An invisible mine gives 8.
        state += mine->Visible ? ((mine->Alpha & ~31) >> 2) & 0x38 : 8;
        state += (mine->Level & 3) << 6;
    }
    return std::uint8_t(state);
}

// Overwrites every cell of the three caches without queuing anything. These become the baseline
// PrepareChanges compares against.
void PrepareFullMap(TMsgServer& server, const TChipsSprite& ground, const TChipsSprite& wall) {
    for (int row = 1; row <= NetRows; ++row)
        for (int col = 1; col <= NetCols; ++col) {
            const std::size_t i = cacheIndex(col, row);
            server.GetMapCache1()[i] = std::uint8_t(ground.GetChip(col, row));
            server.GetMapCache2()[i] = std::uint8_t(wall.GetChip(col, row));
            server.GetFireCache()[i] = EncodeCellState(col, row);
        }
}

void PrepareChanges(TMsgServer& server, const TChipsSprite& ground, const TChipsSprite& wall,
                    TGeneral* director) {
    for (int row = 1; row <= NetRows; ++row)
        for (int col = 1; col <= NetCols; ++col) {
            const std::size_t i = cacheIndex(col, row);
            const auto c = std::uint8_t(col - 1), r = std::uint8_t(row - 1);
            // Each list's limit is checked per cell, so one full list doesn't stop the others. A
            // cell skipped for a full list keeps its old cache value and shows up again in a later
            // frame.
            if (server.MapChangeCount() < NetListLimit) {
                const auto g = std::int8_t(ground.GetChip(col, row));
                // SameChipGroup decides what counts as a change, so a chip that changes within its
                // group neither updates the cache nor is sent.
                if (!SameChipGroup(std::int8_t(server.GetMapCache1()[i]), g)) {
                    server.GetMapCache1()[i] = std::uint8_t(g);
                    // Ground and wall changes share one list with the same fields. A negative chip
                    // is sent as 255 for ground and 254 for wall.
                    server.Add_MapChange({c, r, std::uint8_t(g < 0 ? 255 : g)});
                }
            }
            if (server.MapChangeCount() < NetListLimit) {
                const auto w = std::int8_t(wall.GetChip(col, row));
                if (!SameChipGroup(std::int8_t(server.GetMapCache2()[i]), w)) {
                    server.GetMapCache2()[i] = std::uint8_t(w);
                    server.Add_MapChange({c, r, std::uint8_t(w < 0 ? 254 : w)});
                }
            }
            if (server.FireChangeCount() < NetListLimit) {
                const std::uint8_t s = EncodeCellState(col, row);
                if (s != server.GetFireCache()[i]) {
                    server.Add_FireChange({c, r, s});
                    server.GetFireCache()[i] = s;
                }
            }
        }
    if (!director) return;
    // Every queued blast is popped even when the list is full or EncodeExplosion fails, so such
    // blasts are lost, not kept for a later frame.
    while (TExploseSprite* blast = director->PopExplosion()) {
        TNetEntry entry;
        if (server.ExplosionCount() < NetListLimit &&
            EncodeExplosion(blast->X, blast->Y, blast->Power, entry))
            server.Add_ExploseData(entry);
    }
}

void CollectSprites(TMsgServer& server, TSpriteEngine& engine, const TSprite* wallMap,
                    const platform::dx::TDXImageList& images) {
    TCollector collector{server, engine, images};
    for (int i = 0; i < engine.Count(); ++i) {
        TSprite* s = engine.DrawItems(i);
        // Top-level items before the wall map go to the background list. The wall map and every
        // item after it go to the foreground list.
        if (s == wallMap) collector.Foreground = true;
        collector.collect(s);
    }
}

std::optional<TNetSprite> GetOverlayRecord(const TTankSprite& tank,
                                           const platform::dx::TDXImageList& images) {
    // No overlay while the tank is still spawning, in mode 0, or without a valid overlay image
    // index. The record is never extended and sits at the tank's truncated world position plus the
    // overlay offset.
    if (tank.SpawnTime > 0 || tank.Mode == 0) return std::nullopt;
    const int index = imageIndex(images, tank.OverlayImage);
    if (index < 0) return std::nullopt;
    const TStep d = tank.OverlayOffset();
    TNetSprite r;
    r.ImageIndex = std::uint16_t(index);
    r.Pattern = std::uint16_t(delphiTrunc(tank.OverlayPattern) & 2047);
    r.X = std::int16_t(delphiTrunc(tank.WorldX()) + d.dx);
    r.Y = std::int16_t(delphiTrunc(tank.WorldY()) + d.dy);
    return r;
}

bool IsTankShown(const TTankSprite& tank) {
    // Only while ShieldTime is between 1 and 2999 does the blink phase hide the tank; outside that
    // range it is always shown.
    return tank.BlinkPhase || tank.ShieldTime < 1 || tank.ShieldTime > 2999;
}

}  // namespace tank
