// The incremental picture (dirty rectangles only) must equal a picture drawn from scratch.

#include "tank/game/loop/GameLoop.h"
#include "tank/game/sprites/DefineSpriteMaps.h"
#include "tank/game/sprites/DefineSpriteText.h"
#include "tank/game/sprites/Random.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace tank;
using platform::dx::TDirectDrawSurface;
using platform::dx::TDXImageList;
using platform::dx::TPictureCollectionItem;

namespace {

// Pictures made here: chips with holes, half-transparent shadows, a tank with a transparent
// border, a soft glow and a small font.
class Pictures {
public:
    // Chip, shadow, tank and font images are filled pixel by pixel from loop counters only, so
    // every Pictures object holds the same pictures and two scenes built on it can be compared
    // pixel for pixel.
    Pictures() {
        TRandom r(7);
        back = &list.Add("Back", 16, 16);
        QImage chips(16 * 17, 16 * 4, QImage::Format_ARGB32);
        for (int y = 0; y < chips.height(); ++y)
            for (int x = 0; x < chips.width(); ++x) {
                // Chips are laid out 17 to a row, so the chip index is row * 17 + column; for
                // example pixel (40, 20) lies in row 1, column 2, which is chip 19.
                const int chip = (y / 16) * 17 + x / 16;
                // Chips 8 to 23 get a fully transparent pixel wherever the low two bits of x and y
                // agree, which is one pixel in four, so whatever lies below must show through
                // these holes.
                const bool hole = chip >= 8 && chip < 24 && ((x ^ y) & 3) == 0;  // grass
                // Red and green come from the chip index, so neighbouring chips differ and a chip
                // drawn in the wrong place changes the picture.
                chips.setPixel(x, y, hole ? 0 : qRgb(chip * 3, 255 - chip * 3, (x * 7 + y) & 255));
            }
        back->SetPicture(chips);
        shadow = &list.Add("Shadow", 16, 16);
        QImage shadows(16 * 16, 16 * 16, QImage::Format_ARGB32);
        for (int y = 0; y < shadows.height(); ++y)
            for (int x = 0; x < shadows.width(); ++x)
                shadows.setPixel(x, y, (x % 16) + (y % 16) < 16 ? qRgba(0, 0, 0, 255) : 0);
        shadow->SetPicture(shadows);
        tank = &list.Add("Tank", 32, 32);
        QImage tanks(32 * 4, 32, QImage::Format_ARGB32);
        tanks.fill(0);
        for (int y = 2; y < 30; ++y)
            for (int x = 2; x < 32 * 4 - 2; ++x)
                if (x % 32 > 1 && x % 32 < 30) tanks.setPixel(x, y, qRgb(200, x * 2 & 255, y * 8));
        tank->SetPicture(tanks);
        glow = &list.Add("Glow", 16, 16);
        QImage glows(16, 16, QImage::Format_ARGB32);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) glows.setPixel(x, y, qRgba(x * 16, 128, y * 16, 200));
        glow->SetPicture(glows);
        font = &list.Add("Text", 6, 8);
        QImage glyphs(6 * 255, 8, QImage::Format_ARGB32);
        glyphs.fill(0);
        for (int c = 0; c < 255; ++c)
            for (int y = 1; y < 7; ++y)
                for (int x = 1; x < 5; ++x)
                    if (((c >> ((x + y) % 8)) & 1) != 0)
                        glyphs.setPixel(c * 6 + x, y, qRgb(255, 255, c));
        font->SetPicture(glyphs);
        // The background is an opaque 64x48 gradient built by a lambda that is called at once.
        background.Assign([] {
            QImage b(64, 48, QImage::Format_RGB32);
            for (int y = 0; y < 48; ++y)
                for (int x = 0; x < 64; ++x) b.setPixel(x, y, qRgb(x * 4, y * 5, 90));
            return b;
        }());
    }
    TDXImageList list;
    TPictureCollectionItem* back;
    TPictureCollectionItem* shadow;
    TPictureCollectionItem* tank;
    TPictureCollectionItem* glow;
    TPictureCollectionItem* font;
    TDirectDrawSurface background;
};

// The game's arrangement in the game's loop: two maps, sprites below and above the walls, texts
// on top. step() changes it and runs a logic tick, the same whether or not anyone draws in
// between.
class Scene {
public:
    // The display must be known to the loop and initialized before the ground cache is created,
    // because the cache takes its size from the display's surface.
    explicit Scene(Pictures& pictures) : p(pictures) {
        loop.SetDisplay(&display);
        display.Initialize();
        loop.CreateMaps(p.list, false);
        loop.CreateGroundCache(display.SurfaceWidth(), display.SurfaceHeight());
        ground = loop.Ground();
        wall = loop.Walls();
        // Layer 1 of the ground is drawn at alpha 96, and shade() puts the shadow chips on that
        // layer.
        ground->SetLayerAlpha(1, 96);
        ground->Background = &p.background;
        // Changes to a wall chip reach shade() with that chip's column and row.
        wall->OnChange = [this](TChipsSprite*, int col, int row) { shade(col, row); };

        // A fixed seed places the same blocks in every Scene, which is what lets fromScratch()
        // build a scene that matches the one drawn step by step.
        TRandom r(11);
        for (int i = 0; i < 30; ++i)
            FillChipBlock(*ground, 1 + r.Random(38), 1 + r.Random(28), 3, 2, r.Random(2) * 4);
        for (int i = 0; i < 40; ++i)
            FillChipBlock(*wall, 1 + r.Random(38), 1 + r.Random(28), 2, 2, 8 + 4 * r.Random(14));
        // i % 4 picks the kind of sprite: 1 turns and fades, 3 is a stretched additive glow (for
        // example i = 3 gives Width 27), and the rest are plain tanks; i % 3 == 0 puts a sprite at
        // Z 10, otherwise its Z is i % 5.
        for (int i = 0; i < 24; ++i) {
            auto* s = new TImageSprite(&loop.Engine());
            s->AssignImage(i % 4 == 3 ? p.glow : p.tank);
            s->SetZ(i % 3 == 0 ? 10 : i % 5);  // some drive above the walls
            s->AnimLooped = true;
            if (i % 4 == 1) {  // turning and fading
                s->Transformed = true;
                s->Alpha = 150;
            }
            if (i % 4 == 3) {  // glowing, stretched
                s->Transformed = true;
                s->Additive = true;
                s->Width = 24 + i;
                s->Height = 20;
            }
            sprites.push_back(s);
        }
        text = new TStringSprite(&loop.Engine());
        text->AssignImage(p.font);
        text->X = 200;
        text->Y = 8;
        score = new TRollNumSprite(&loop.Engine());
        score->AssignImage(p.font);
        score->SetFormat("Sc%8.6d");
        score->X = 500;
        score->Y = 460;
        // The score rolls from its captured start towards 98765 over 600 units, so its text
        // changes while the steps run.
        TKeyframe k;
        score->CaptureKeyframe(k);
        k.Value = 98765;
        k.Duration = 600;
        score->AddKeyframe(k);
        ground->BuildCache();
    }

    // Every value set here comes from t and the index alone, so running steps 1 to t on a new
    // Scene reproduces the state that this Scene has after step t.
    void step(int t) {
        for (std::size_t i = 0; i < sprites.size(); ++i) {
            TImageSprite* s = sprites[i];
            if (!s) continue;
            const int moving = (t + int(i)) % 7 < 4;  // sprites stop and start again
            // For example, i = 2 and t = 10 give (10 + 2) % 7 = 5, which is not moving, so X = 40
            // + 194 = 234; Y = 40 + 106 + 10 = 156.
            s->X = 40 + double((i * 97) % 560) + (moving ? t * (int(i % 5) - 2) * 1.5 : 0);
            s->Y = 40 + double((i * 53) % 400) + t * (int(i % 3) - 1);
            if (s->Transformed && !s->Additive) s->Angle = (t * 9 + int(i) * 20) & 255;
            if (s->Additive) s->Alpha = 100 + (t * 13) % 155;
            s->AnimPos = (t / 3 + int(i)) % s->AnimCount;
            // The slot is set to null so that later steps and the test's final checks never touch
            // the sprite once the engine has freed it.
            if (i == 5 && t == 12) {
                s->Kill();  // freed by the engine a few frames later
                sprites[i] = nullptr;
            }
            // Sprite 6 starts at Z 10 because 6 % 3 == 0, and on every fourth step it switches
            // between Z 0 and Z 10, crossing the walls.
            if (i == 6 && t % 4 == 0) s->SetZ(s->Z == 10 ? 0 : 10);
        }
        // Every fifth step writes a 2x2 block at column 4 + t % 30, row 6; the chip is 24 when t
        // is a multiple of 10 and -1 on the other fifth steps.
        if (t % 5 == 0) FillChipBlock(*wall, 4 + t % 30, 6, 2, 2, t % 10 == 0 ? 24 : -1);
        wall->SetChip(20, 15, 28 + t % 12);
        text->SetText("Stage " + std::to_string(t) + std::string(1, LineBreak) + "Go");
        loop.Step(LogicTickUnits);
    }

    // A frame counts as partial unless it ends with exactly one dirty rectangle equal to the clip
    // rectangle; the rectangles are then cleared so that the next frame only sees its own changes.
    void frame() {
        loop.DrawSprites();
        if (DirtyRects.Count() != 1 || DirtyRects.GetRect(0) != DirtyRects.ClipRect)
            ++partialFrames;
        DirtyRects.Clear();
    }

    // The reference points into the display's surface, so a caller that must keep the picture past
    // the next frame or the Scene's lifetime has to copy it.
    const QImage& picture() { return display.Surface()->Image(); }

    int partialFrames = 0;  // frames repainted by pieces rather than whole

    Pictures& p;
    platform::dx::TCustomDXDraw display;
    TGameLoop loop;
    TChipsSprite* ground;
    TChipsSprite* wall;
    TStringSprite* text;
    TRollNumSprite* score;
    std::vector<TImageSprite*> sprites;

private:
    // The changed wall chip and its right, lower and lower-right neighbours each get a layer-1
    // ground chip from ShadowChipAt; the layer is set back to 0 after every write, so the rest of
    // the code finds the ground on layer 0.
    void shade(int col, int row) {
        for (auto [dc, dr] : {std::pair{0, 0}, {1, 0}, {0, 1}, {1, 1}}) {
            ground->SetLayer(1);
            ground->SetChip(col + dc, row + dr, ShadowChipAt(*wall, col + dc, row + dr));
            ground->SetLayer(0);
        }
    }
};

// The number of pixels that differ and the first of them.
std::string compare(const QImage& a, const QImage& b) {
    // Alpha is masked off so that only colour is compared; count++ == 0 is true only for the first
    // difference, which is therefore the one kept; both images are assumed to be the same size as
    // a.
    int count = 0;
    QPoint first;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if ((a.pixel(x, y) & 0xFFFFFF) != (b.pixel(x, y) & 0xFFFFFF) && count++ == 0)
                first = {x, y};
    if (count == 0) return "";
    return std::to_string(count) + " pixels differ, first at " + std::to_string(first.x()) + "," +
           std::to_string(first.y());
}

// The fresh scene replays the steps without drawing, rebuilds its ground cache and draws once; the
// picture is copied because fresh is destroyed on return.
QImage fromScratch(Pictures& pictures, int steps) {
    Scene fresh(pictures);
    for (int t = 1; t <= steps; ++t) fresh.step(t);
    fresh.ground->BuildCache();
    fresh.frame();
    return fresh.picture().copy();
}

}  // namespace

// The first frame draws the initial scene, and then the picture is checked against a full repaint
// after every eighth step.
TEST(Repaint, DirtyRectanglesGiveTheSamePictureAsAFullRepaint) {
    Pictures pictures;
    Scene scene(pictures);
    scene.frame();
    constexpr int kSteps = 40;
    for (int t = 1; t <= kSteps; ++t) {
        scene.step(t);
        scene.frame();
        if (t % 8 == 0) {
            EXPECT_EQ(compare(scene.picture(), fromScratch(pictures, t)), "") << "step " << t;
        }
    }
    // partialFrames counts the first frame and the 40 step frames, so this allows at most three of
    // those 41 frames to be repainted whole.
    EXPECT_GE(scene.partialFrames, kSteps - 2);
    // Frames without change leave the picture as it is.
    for (int i = 0; i < 3; ++i) scene.frame();
    EXPECT_EQ(compare(scene.picture(), fromScratch(pictures, kSteps)), "");
    // Nothing changed, so no sprite painted again.
    for (const TImageSprite* s : scene.sprites) EXPECT_TRUE(!s || !s->Changed);
    EXPECT_FALSE(scene.text->Changed);
}
