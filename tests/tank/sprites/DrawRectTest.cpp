/*
 * Tests TDrawRect, the set of screen rectangles to repaint, and the rectangle helpers beside it.
 * The table feeds rectangles through Add and checks each answer, the final entries and each stored
 * area. The answer is the index the rectangle ended at, or -1 when it was clipped away, empty or
 * already covered. Further tests cover an empty clip, Foresee collapsing the set, and marks.
 */
#include "tank/game/sprites/DrawRect.h"

#include <gtest/gtest.h>

#include <vector>

using namespace tank;

namespace {

struct AddCase {
    const char* name;
    int mergeArea;
    std::vector<TRect> added;
    std::vector<int> results;  // Add's answer for each rectangle
    std::vector<TRect> expected;
};

// The cases pass 0 where no joins are expected and 1024 where strips join or overlaps merge.
TDrawRect screenSet(int mergeArea) {
    TDrawRect set;
    set.ClipRect = {0, 0, 640, 480};
    set.MergeArea = mergeArea;
    return set;
}

std::vector<TRect> rectsOf(const TDrawRect& set) {
    std::vector<TRect> out;
    for (int i = 0; i < set.Count(); ++i) out.push_back(set.GetRect(i));
    return out;
}

}  // namespace

TEST(DrawRect, AddClipsDropsJoinsAndMerges) {
    // In the merge cases each entry is 40x40, 1600 pixels: overlapping by 30x35 they become one
    // 50x45 entry, overlapping by only 10x10 they stay two, and the 30x30 squares hold 900 each,
    // below 1024. The ordering answers follow area: 1600 at 0, the first 100 at 0, the second 100
    // after it at 1, and 25 at 0.
    const std::vector<AddCase> cases = {
        {"clipped to the screen", 0, {{-10, -10, 10, 10}}, {0}, {{0, 0, 10, 10}}},
        {"outside the screen", 0, {{640, 0, 700, 10}}, {-1}, {}},
        {"empty", 0, {{5, 5, 5, 20}}, {-1}, {}},
        {"inside an entry", 0, {{0, 0, 10, 10}, {2, 2, 8, 8}}, {0, -1}, {{0, 0, 10, 10}}},
        {"equal to an entry", 0, {{0, 0, 10, 10}, {0, 0, 10, 10}}, {0, -1}, {{0, 0, 10, 10}}},
        {"covers an entry", 0, {{2, 2, 8, 8}, {0, 0, 10, 10}}, {0, 0}, {{0, 0, 10, 10}}},
        {"strip below joins", 1024, {{0, 0, 10, 10}, {0, 10, 10, 20}}, {0, 0}, {{0, 0, 10, 20}}},
        {"strip above joins", 1024, {{0, 10, 10, 20}, {0, 0, 10, 10}}, {0, 0}, {{0, 0, 10, 20}}},
        {"strip to the right joins",
         1024,
         {{0, 0, 10, 10}, {0, 0, 20, 10}},
         {0, 0},
         {{0, 0, 20, 10}}},
        {"strip to the left joins",
         1024,
         {{10, 0, 20, 10}, {0, 0, 10, 10}},
         {0, 0},
         {{0, 0, 20, 10}}},
        {"strips with a gap stay apart",
         1024,
         {{0, 0, 10, 10}, {0, 11, 10, 20}},
         {0, 0},
         {{0, 11, 10, 20}, {0, 0, 10, 10}}},
        {"joining chains through the list",
         1024,
         {{0, 0, 10, 10}, {0, 20, 10, 30}, {0, 10, 10, 20}},
         {0, 1, 0},
         {{0, 0, 10, 30}}},
        {"large overlap merges", 1024, {{0, 0, 40, 40}, {10, 5, 50, 45}}, {0, 0}, {{0, 0, 50, 45}}},
        {"merge not worth it",
         1024,
         {{0, 0, 40, 40}, {30, 30, 70, 70}},
         {0, 1},
         {{0, 0, 40, 40}, {30, 30, 70, 70}}},
        {"small ones never merge",
         1024,
         {{0, 0, 30, 30}, {5, 5, 35, 35}},
         {0, 1},
         {{0, 0, 30, 30}, {5, 5, 35, 35}}},
        {"ascending by area, newest last among equals",
         1024,
         {{100, 100, 140, 140}, {0, 0, 10, 10}, {200, 200, 210, 210}, {300, 0, 305, 5}},
         {0, 0, 1, 0},
         {{300, 0, 305, 5}, {0, 0, 10, 10}, {200, 200, 210, 210}, {100, 100, 140, 140}}},
    };
    for (const AddCase& c : cases) {
        SCOPED_TRACE(c.name);
        TDrawRect set = screenSet(c.mergeArea);
        for (std::size_t i = 0; i < c.added.size(); ++i) {
            EXPECT_EQ(set.Add(c.added[i]), c.results[i]) << "rectangle " << i;
        }
        EXPECT_EQ(rectsOf(set), c.expected);
        for (int i = 0; i < set.Count(); ++i) {
            // Joins and merges must leave each stored area equal to its rectangle's width times
            // height.
            EXPECT_EQ(set.GetArea(i), set.GetRect(i).Width() * set.GetRect(i).Height());
        }
    }
}

TEST(DrawRect, NothingIsAddedWhileTheClipRectIsEmpty) {
    // A default set has no clip rectangle, so every rectangle is clipped to nothing.
    TDrawRect set;
    EXPECT_EQ(set.Add({0, 0, 10, 10}), -1);
    EXPECT_EQ(set.Count(), 0);
}

TEST(DrawRect, RectangleFunctions) {
    EXPECT_FALSE(RectsOverlap({0, 0, 10, 10}, {10, 0, 20, 10}));  // shared edge
    EXPECT_TRUE(RectsOverlap({0, 0, 10, 10}, {9, 9, 20, 20}));
    EXPECT_FALSE(RectsOverlap({5, 5, 5, 5}, {0, 0, 10, 10}));  // empty
    EXPECT_TRUE(RectInside({0, 0, 10, 10}, {0, 0, 10, 10}));
    // Disjoint rectangles give the larger left and top with the smaller right and bottom, an
    // inverted {20, 20, 10, 10} rather than a zero rectangle.
    EXPECT_EQ(IntersectRects({0, 0, 10, 10}, {20, 20, 30, 30}), (TRect{20, 20, 10, 10}));
    EXPECT_EQ(UnionRects({0, 5, 10, 10}, {20, -5, 30, 8}), (TRect{0, -5, 30, 10}));
    // Bounds takes a place and a size: 3 + 5 = 8, 4 + 6 = 10.
    EXPECT_EQ(Bounds(3, 4, 5, 6), (TRect{3, 4, 8, 10}));
}

TEST(DrawRect, ForeseenAreaCollapsesTheSetBeforeItIsAdded) {
    TDrawRect set(true);
    set.ClipRect = {0, 0, 640, 480};
    set.MergeArea = 1024;
    set.Add({0, 0, 100, 100});
    // Half the screen is 153600; with 10000 already in, foreseeing 143599 stays short, while
    // 143600 reaches half and replaces every entry with the clip rectangle.
    set.Foresee(640 * 480 / 2 - 10000 - 1);  // one pixel short of half with what is in
    EXPECT_EQ(rectsOf(set), (std::vector<TRect>{{0, 0, 100, 100}}));
    set.Foresee(640 * 480 / 2 - 10000);
    EXPECT_EQ(rectsOf(set), (std::vector<TRect>{set.ClipRect}));
    EXPECT_EQ(set.Add({-50, 10, 20, 20}), -1);  // lies inside now
    EXPECT_EQ(set.Count(), 1);

    TDrawRect plain;  // a set that never collapses ignores it
    plain.ClipRect = {0, 0, 640, 480};
    plain.Foresee(640 * 480);
    EXPECT_EQ(plain.Count(), 0);
    // A collapsing set without a clip rectangle stays empty too.
    TDrawRect unclipped(true);
    unclipped.Foresee(1000);
    EXPECT_EQ(unclipped.Count(), 0);

    // Only the part inside the clip counts: 10x10 = 100 at the corner, 0 from the right edge on.
    EXPECT_EQ(set.ClippedArea({630, 470, 650, 490}), 100);
    EXPECT_EQ(set.ClippedArea({640, 0, 650, 10}), 0);
}

// Marks follow entries as they move, and a join builds a new entry that starts unmarked.
TEST(DrawRect, AMarkStaysWithItsEntryUntilTheEntryIsReplaced) {
    TDrawRect set = screenSet(1024);
    set.Add({100, 100, 140, 140});
    set.Mark(0);
    set.Add({0, 0, 10, 10});  // smaller: goes first, the marked entry moves up
    EXPECT_FALSE(set.Marked(0));
    EXPECT_TRUE(set.Marked(1));
    set.Add({100, 140, 140, 150});  // joins the marked entry into a new one
    ASSERT_EQ(rectsOf(set), (std::vector<TRect>{{0, 0, 10, 10}, {100, 100, 140, 150}}));
    EXPECT_FALSE(set.Marked(1));
}
