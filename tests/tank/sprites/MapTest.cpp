/*
 * Tests TChipsSprite tile maps and the map functions that work on them: sizing, layers and cells,
 * change reports, block filling, shadows, chip groups, animation counters, and the cache and dirty
 * rectangle path that decides what is repainted. The fixture builds a 42x32 map of 16-pixel cells,
 * one layer, every cell -1, and records each OnChange report. Drawing and refreshing add to the
 * global DirtyRects, so the fixture clears it and sets a 640x480 clip and merge area 1024 before
 * each test and clears it after.
 */
#include "tank/game/sprites/DefineSpriteMaps.h"

#include <gtest/gtest.h>

#include <vector>

using namespace tank;
using platform::dx::TDirectDrawSurface;
using platform::dx::TPictureCollectionItem;

namespace {

class MapTest : public ::testing::Test {
protected:
    void SetUp() override {
        DirtyRects.Clear();
        DirtyRects.ClipRect = {0, 0, 640, 480};
        DirtyRects.MergeArea = 1024;
        map = new TChipsSprite(&engine);
        map->ChipWidth = map->ChipHeight = 16;
        map->SetMapSize(42, 32, 1);
        map->FillChips(-1);
        map->OnChange = [this](TChipsSprite*, int col, int row) { changes.push_back({col, row}); };
    }
    void TearDown() override { DirtyRects.Clear(); }

    void put(std::initializer_list<std::pair<QPoint, int>> cells) {
        for (const auto& [p, chip] : cells) map->PutChip(p.x(), p.y(), chip);
    }

    TSpriteEngine engine;
    TChipsSprite* map = nullptr;
    std::vector<QPoint> changes;
};

}  // namespace

TEST_F(MapTest, SizeLayersAndCells) {
    map->SetChip(3, 4, 24);
    map->SetMapSize(42, 32, 1);
    EXPECT_EQ(map->GetChip(3, 4), 24);  // same size: nothing happens
    map->SetLayerAlpha(0, 40);
    // A new layer count rebuilds the map: cells come back as 0, every layer's alpha as 255, and an
    // index past the last layer reads -1.
    map->SetMapSize(42, 32, 3);
    EXPECT_EQ(map->GetChip(3, 4), 0);
    EXPECT_EQ(map->GetLayerAlpha(0), 255);
    EXPECT_EQ(map->GetLayerAlpha(2), 255);
    EXPECT_EQ(map->GetLayerAlpha(3), -1);
    EXPECT_EQ(map->Layer, 0);

    // SetLayer clamps into 0..LayerCount-1: with three layers 5 becomes 2 and -3 becomes 0.
    for (auto [asked, selected] : {std::pair{5, 2}, {-3, 0}, {1, 1}}) {
        map->SetLayer(asked);
        EXPECT_EQ(map->Layer, selected) << asked;
    }
    map->SetChip(0, 0, 7);
    map->SetLayer(0);
    EXPECT_EQ(map->GetChip(0, 0), 0);  // the layers are apart

    // Cells outside 0..41 by 0..31 read -1 and writes to them change nothing.
    for (auto [col, row] : {std::pair{-1, 0}, {42, 0}, {0, -1}, {0, 32}}) {
        EXPECT_EQ(map->GetChip(col, row), -1);
        map->SetChip(col, row, 5);  // ignored
    }
    map->SetMapSize(-4, 0, 0);
    EXPECT_EQ(map->MapWidth, 0);
    EXPECT_EQ(map->LayerCount, 1);
}

// PutChip never reports, and SetChip reports only when the stored value differs, so three writes
// give one report.
TEST_F(MapTest, OnlySetChipReportsChanges) {
    map->SetChip(2, 2, 24);
    map->SetChip(2, 2, 24);  // the value already stored
    map->PutChip(3, 3, 24);
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0], QPoint(2, 2));
}

// The expected blocks fit this rule: each cell takes the member of the chip's group of four
// shifted by its column plus row distance from the corner, wrapping inside the group; from 27 one
// step wraps to 24 and two give 25.
TEST_F(MapTest, FillChipBlock) {
    struct Case {
        const char* name;
        int chip;
        std::vector<int> expected;  // 2x2 block, row by row
    };
    const Case cases[] = {
        {"bricks show their variants diagonally", 24, {24, 25, 25, 26}},
        {"any member starts from its own place", 27, {27, 24, 24, 25}},
        {"a negative chip clears", -1, {-1, -1, -1, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FillChipBlock(*map, 5, 5, 2, 2, c.chip);
        EXPECT_EQ((std::vector<int>{map->GetChip(5, 5), map->GetChip(6, 5), map->GetChip(5, 6),
                                    map->GetChip(6, 6)}),
                  c.expected);
    }
    // (5, 5) is set quietly first, so only the other three cells differ from the fill and report.
    changes.clear();
    map->PutChip(5, 5, 24);
    FillChipBlock(*map, 5, 5, 2, 2, 24);
    EXPECT_EQ(changes.size(), 3u);          // once per cell that changed
    // Only columns 40 and 41 and rows 30 and 31 exist; (41, 31) is two steps from the corner, so
    // 24 becomes 26.
    FillChipBlock(*map, 40, 30, 3, 3, 24);  // cells off the map are skipped
    EXPECT_EQ(map->GetChip(41, 31), 26);
}

// Each case clears the map, places walls with PutChip and reads the shadow chip for (10, 10) from
// the cell itself and its left, upper and upper-left neighbours.
TEST_F(MapTest, ShadowChipAt) {
    struct Case {
        const char* name;
        std::vector<std::pair<QPoint, int>> walls;
        int expected;  // shadow of cell (10, 10)
    };
    const Case cases[] = {
        {"open cell, no walls around", {}, -1},
        {"bricks left, above and upper left", {{{9, 10}, 24}, {{10, 9}, 25}, {{9, 9}, 26}}, 31},
        {"brick only to the left", {{{9, 10}, 24}}, 10},
        {"a brick cell casts on others only", {{{10, 10}, 24}, {{9, 10}, 24}}, -1},
        {"steel cell", {{{10, 10}, 40}}, -1},
        {"grass around casts nothing", {{{9, 10}, 8}, {{10, 9}, 9}}, -1},
        {"half brick on the right side to the left", {{{9, 10}, 30}}, 10},
        {"top half brick to the left", {{{9, 10}, 28}}, 2},
        {"bottom half above, top half inside", {{{10, 9}, 32}, {{10, 10}, 28}}, 180},
        {"quarter bricks inside and above", {{{10, 10}, 36}, {{10, 9}, 39}}, 36},
        {"left half inside, bottom-right quarter upper left", {{{10, 10}, 34}, {{9, 9}, 38}}, 97},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        map->FillChips(-1);
        for (const auto& [p, chip] : c.walls) map->PutChip(p.x(), p.y(), chip);
        EXPECT_EQ(ShadowChipAt(*map, 10, 10), c.expected);
    }
    // At (2, 0) the brick at (1, 0) lies to the left, giving the same 10 as the
    // brick-only-to-the-left case.
    map->FillChips(-1);
    map->PutChip(1, 0, 24);
    EXPECT_EQ(ShadowChipAt(*map, 0, 0), -1);  // off the map reads as open
    EXPECT_EQ(ShadowChipAt(*map, 2, 0), 10);
}

// The pairs fit groups of four for 0-3, 4-7, 24-27, 40-43 and 60-63, pairs such as 28-29 and
// 30-31, and single chips from 36 up; -1 matches only -1.
TEST(MapFunctions, SameChipGroup) {
    struct Case {
        int a, b;
        bool same;
    };
    const Case cases[] = {
        {24, 27, true}, {28, 29, true}, {29, 30, false}, {36, 37, false}, {36, 36, true},
        {40, 43, true}, {8, 12, false}, {-1, -1, true},  {0, 3, true},    {32, 35, false},
        {-1, 0, false}, {60, 63, true}, {4, 7, true},    {30, 31, true},  {39, 39, true},
    };
    for (const Case& c : cases) EXPECT_EQ(SameChipGroup(c.a, c.b), c.same) << c.a << "," << c.b;
}

TEST_F(MapTest, AnimationCounters) {
    TChipsSprite& ground = *map;
    TChipsSprite wall(&engine);
    wall.SetMapSize(42, 32, 1);
    wall.FillChips(-1);
    ground.PutChip(0, 0, 0);   // ice
    ground.PutChip(3, 4, 4);   // water, band 0
    ground.PutChip(10, 0, 6);  // water, band 8
    wall.PutChip(1, 1, 60);
    wall.PutChip(2, 2, 24);  // bricks never move

    std::vector<int> iceTicks, waterTicks, bandTicks, wallTicks;
    int ice = 0, water = 4, band = 6, solid = 60;
    // A counter is recorded whenever a cell differs from what it held after the previous call.
    for (int counter = 0; counter < 256; ++counter) {
        AnimateMapChips(counter, ground, wall);
        if (ground.GetChip(0, 0) != ice) iceTicks.push_back(counter);
        if (ground.GetChip(3, 4) != water) waterTicks.push_back(counter);
        if (ground.GetChip(10, 0) != band) bandTicks.push_back(counter);
        if (wall.GetChip(1, 1) != solid) wallTicks.push_back(counter);
        ice = ground.GetChip(0, 0);
        water = ground.GetChip(3, 4);
        band = ground.GetChip(10, 0);
        solid = wall.GetChip(1, 1);
    }
    // Ice steps on four counters in a row starting at 0, 16, 64 and 80, sixteen steps in all, and
    // ends on 0 again.
    EXPECT_EQ(iceTicks,
              (std::vector<int>{0, 1, 2, 3, 16, 17, 18, 19, 64, 65, 66, 67, 80, 81, 82, 83}));
    EXPECT_EQ(ice, 0);  // all four frames, back where it began
    // Each water cell steps once every 128 counters; the cell at (10, 0) steps eight counters
    // after the one at (3, 4).
    EXPECT_EQ(waterTicks, (std::vector<int>{3, 131}));
    EXPECT_EQ(bandTicks, (std::vector<int>{11, 139}));
    EXPECT_EQ(band, 4);  // 6 -> 7 -> 4 within its group
    EXPECT_EQ(wallTicks, (std::vector<int>{15, 47, 143, 175}));
    EXPECT_EQ(wall.GetChip(2, 2), 24);
}

TEST_F(MapTest, AnimateLayerStepsGroupsOfEightOnEvenCounters) {
    map->SetMapSize(4, 1, 2);
    map->SetLayer(1);
    map->PutChip(0, 0, 7);
    map->PutChip(1, 0, 8);
    map->PutChip(2, 0, -1);
    map->SetLayer(0);
    AnimateLayer(1, *map, 1);
    map->SetLayer(1);
    EXPECT_EQ(map->GetChip(0, 0), 7);
    // On counter 2 chip 7 wraps to 0 inside 0..7, chip 8 moves to 9 and the -1 cell stays; Layer
    // reads 0 afterwards.
    AnimateLayer(2, *map, 1);
    EXPECT_EQ(map->Layer, 0);
    map->SetLayer(1);
    EXPECT_EQ(map->GetChip(0, 0), 0);
    EXPECT_EQ(map->GetChip(1, 0), 9);
    EXPECT_EQ(map->GetChip(2, 0), -1);
}

// The results fit AreaBelow being true when every cell of the block, off-map ones read as -1, is
// below the chip given: 24 is not below 24 but is below 25.
TEST_F(MapTest, AreaBelowReadsOutsideAsEmpty) {
    map->PutChip(5, 5, 24);
    EXPECT_FALSE(AreaBelow(*map, 4, 4, 2, 2, 24));
    EXPECT_TRUE(AreaBelow(*map, 4, 4, 2, 2, 25));
    EXPECT_TRUE(AreaBelow(*map, -1, -1, 2, 2, 0));  // -1 everywhere, inside and out
    map->PutChip(0, 0, 0);
    EXPECT_FALSE(AreaBelow(*map, -1, -1, 2, 2, 0));
}

// After BuildCache and again after InvalidateAll the map must report Changed for exactly three
// frames, each with the whole clip as its only dirty rectangle.
TEST_F(MapTest, ExactlyThreeFullRepaintsAfterInvalidateAll) {
    TDirectDrawSurface screen(640, 480);
    TDirectDrawSurface cache(640, 480);
    engine.SetSurface(&screen);
    engine.X = engine.Y = -16;
    map->CacheSurface = &cache;
    map->BuildCache();
    // The frame order: free the dead, record draw state, spread dirty areas, draw, then clear
    // DirtyRects.
    const auto frame = [&] {
        engine.FreeDead();
        map->RecordDrawState();
        engine.SpreadDirty();
        const bool full = map->Changed;
        if (full) {
            EXPECT_EQ(DirtyRects.Count(), 1);
            EXPECT_EQ(DirtyRects.GetRect(0), DirtyRects.ClipRect);
        }
        engine.DrawAll();
        DirtyRects.Clear();
        return full;
    };
    std::vector<bool> full;
    for (int i = 0; i < 5; ++i) full.push_back(frame());
    EXPECT_EQ(full, (std::vector<bool>{true, true, true, false, false}));
    map->InvalidateAll();
    full.clear();
    for (int i = 0; i < 5; ++i) full.push_back(frame());
    EXPECT_EQ(full, (std::vector<bool>{true, true, true, false, false}));
}

TEST_F(MapTest, RefreshRedrawsAndDirtiesEachChangedCellOnce) {
    TDirectDrawSurface cache(640, 480);
    engine.X = engine.Y = -16;
    map->SetMapSize(42, 32, 2);
    map->FillChips(-1);
    map->CacheSurface = &cache;
    map->BuildCache();
    map->RefreshChangedCells();  // the whole map differs from the zeroed cache record
    DirtyRects.Clear();
    map->PutChip(1, 1, 24);
    map->SetLayer(1);
    map->PutChip(1, 1, 3);
    map->PutChip(0, 0, 3);  // the border ring is never compared
    map->SetLayer(0);
    map->RefreshChangedCells();
    // With the engine origin at -16, cell (1, 1) at pixels 16..32 lands on {0, 0, 16, 16}; changed
    // on both layers it still gives one rectangle.
    ASSERT_EQ(DirtyRects.Count(), 1);
    EXPECT_EQ(DirtyRects.GetRect(0), (TRect{0, 0, 16, 16}));
    DirtyRects.Clear();
    map->RefreshChangedCells();
    EXPECT_EQ(DirtyRects.Count(), 0);
}

// A white picture is blended at the layer's alpha over black, painting only inside one dirty
// rectangle.
TEST_F(MapTest, AlphaLayerBlendsOnlyTheVisiblePartOfACell) {
    QImage shade(16, 16, QImage::Format_ARGB32);
    shade.fill(qRgb(255, 255, 255));
    TPictureCollectionItem shadow;
    shadow.SetPicture(shade);
    TDirectDrawSurface screen(640, 480);
    screen.Fill(screen.ClientRect(), qRgb(0, 0, 0));
    engine.SetSurface(&screen);
    map->SetMapSize(4, 4, 1);
    map->FillChips(0);
    map->SetLayerImage(0, &shadow);
    struct Case {
        int alpha;
        int expected;  // white's share over black
    };
    for (const Case c : {Case{128, 128}, Case{256, 255}, Case{0, 0}}) {
        SCOPED_TRACE(c.alpha);
        screen.Fill(screen.ClientRect(), qRgb(0, 0, 0));
        map->SetLayerAlpha(0, c.alpha);
        engine.FreeDead();
        map->RecordDrawState();
        map->Changed = false;  // paint by dirty rectangles
        DirtyRects.Clear();
        DirtyRects.Add({4, 4, 12, 20});  // half of cell (0, 0) and a strip of (0, 1)
        engine.DrawAll();
        // {4, 4, 12, 20} ends before x 12 and y 20, so (5, 5) and (11, 19) are blended, alpha 128
        // giving about 128, while (3, 5), (12, 5) and (5, 20) stay black.
        EXPECT_NEAR(qRed(screen.Image().pixel(5, 5)), c.expected, 1);
        EXPECT_NEAR(qRed(screen.Image().pixel(11, 19)), c.expected, 1);
        EXPECT_EQ(qRed(screen.Image().pixel(3, 5)), 0);
        EXPECT_EQ(qRed(screen.Image().pixel(12, 5)), 0);
        EXPECT_EQ(qRed(screen.Image().pixel(5, 20)), 0);
    }
}

// White at alpha 128 over black gives about 128 once; blending the overlap of the two rectangles a
// second time would give about 191.
TEST_F(MapTest, OverlappingDirtyRectanglesBlendWallsOnce) {
    QImage glass(16, 16, QImage::Format_ARGB32);
    glass.fill(qRgba(255, 255, 255, 128));
    TPictureCollectionItem wallChips;
    wallChips.SetPicture(glass);
    TDirectDrawSurface screen(640, 480);
    screen.Fill(screen.ClientRect(), qRgb(0, 0, 0));
    engine.SetSurface(&screen);
    map->SetMapSize(4, 4, 1);
    map->FillChips(0);
    map->SetLayerImage(0, &wallChips);
    engine.FreeDead();
    map->RecordDrawState();
    map->Changed = false;
    DirtyRects.Clear();
    DirtyRects.Add({0, 0, 20, 20});
    // Each is 20x20, 400 pixels, below MergeArea 1024.
    DirtyRects.Add({10, 10, 30, 30});  // small: kept apart, overlapping the first
    ASSERT_EQ(DirtyRects.Count(), 2);
    engine.DrawAll();
    EXPECT_EQ(screen.Image().pixel(15, 15), screen.Image().pixel(5, 5));
    EXPECT_EQ(screen.Image().pixel(25, 25), screen.Image().pixel(5, 5));
    EXPECT_NEAR(qRed(screen.Image().pixel(5, 5)), 128, 1);
}
