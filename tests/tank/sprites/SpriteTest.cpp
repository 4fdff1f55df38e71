/*
 * Tests for the sprite tree: ordering of the draw list by Z, killing with delayed freeing,
 * animation steps, the collision walk, and repainting through the global DirtyRects set. Because
 * DirtyRects is shared global state, the fixture gives it a 640x480 clip and a MergeArea of 1024
 * before each test and empties it after. frame() repeats the order a drawing pass needs: free the
 * dead, record the draw state of the whole tree, spread the dirty set, draw, then clear the set.
 * ProbeSprite draws nothing; it counts a paint only when Changed is set, so its count shows which
 * sprites the engine chose to repaint.
 */
#include "tank/game/sprites/DXSprite.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

using namespace tank;
using platform::dx::TDirectDrawSurface;
using platform::dx::TPictureCollectionItem;

namespace {

// A sprite that records its paints and can script its Advance and HandleContact.
class ProbeSprite : public TImageSprite {
public:
    using TImageSprite::TImageSprite;
    int paints = 0;
    std::function<void(ProbeSprite&)> onAdvance;
    std::function<void(TSprite*, bool&)> onContact;
    void Paint() override {
        if (Changed) ++paints;
    }
    // The call is counted before the hook runs, and the base Advance still runs afterwards, so
    // animation keeps going.
    void Advance(int moveCount) override {
        ++advances;
        if (onAdvance) onAdvance(*this);
        TImageSprite::Advance(moveCount);
    }
    // Each contact is recorded before the hook gets a chance to set done.
    void HandleContact(TSprite* other, bool& done) override {
        contacts.push_back(other);
        if (onContact) onContact(other, done);
    }
    int advances = 0;
    std::vector<TSprite*> contacts;
};

class SpriteTest : public ::testing::Test {
protected:
    void SetUp() override {
        DirtyRects.Clear();
        DirtyRects.ClipRect = {0, 0, 640, 480};
        DirtyRects.MergeArea = 1024;
        engine.SetSurface(&surface);
    }
    void TearDown() override { DirtyRects.Clear(); }

    // Each probe is 32x32 and hangs under the given parent, or under the engine when there is
    // none; its Z is set through SetZ.
    ProbeSprite* add(int x, int y, int z = 0, TSprite* parent = nullptr) {
        auto* s = new ProbeSprite(parent ? parent : &engine);
        s->X = x;
        s->Y = y;
        s->Width = 32;
        s->Height = 32;
        s->SetZ(z);
        return s;
    }

    // One drawing pass the way the game window runs it.
    void frame() {
        // Dead sprites are freed before any state is recorded; states are then recorded depth
        // first, with a parent before its children, and spreading starts only once every state is
        // known.
        engine.FreeDead();
        std::function<void(TSprite*)> record = [&](TSprite* s) {
            s->RecordDrawState();
            for (int i = 0; i < s->Count(); ++i) record(s->Items(i));
        };
        record(&engine);
        engine.SpreadDirty();
        engine.DrawAll();
        DirtyRects.Clear();
    }

    TDirectDrawSurface surface{640, 480};
    TSpriteEngine engine;
};

}  // namespace

TEST_F(SpriteTest, RotatedBounds) {
    struct Case {
        int w, h, angle, x, y;
        bool transformed;
        TRect expected;
    };
    const Case cases[] = {
        {32, 32, 32, 0, 0, true, {-6, -6, 38, 38}},   {32, 32, 224, 0, 0, true, {-6, -6, 38, 38}},
        {32, 32, 128, 0, 0, true, {0, 0, 32, 32}},  // half a turn: plain bounds
        {32, 16, 64, 0, 0, true, {7, -8, 24, 24}},  // 64 is measured as 63
        {32, 16, 16, 0, 0, true, {-2, -5, 34, 21}},   {48, 48, 96, 0, 0, true, {-10, -10, 58, 58}},
        {16, 16, 32, -5, -5, true, {-8, -8, 14, 14}},  // div rounds toward zero
        {32, 32, 32, 0, 0, false, {0, 0, 32, 32}},     // untransformed ignores the angle
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.angle) + " " + std::to_string(c.w) + "x" +
                     std::to_string(c.h));
        TImageSprite s(&engine);
        s.Width = c.w;
        s.Height = c.h;
        s.X = c.x;
        s.Y = c.y;
        s.Angle = c.angle;
        s.Transformed = c.transformed;
        EXPECT_EQ(s.GetWorldBounds(), c.expected);
    }
}

// Among equal Z the sprite added later comes first, so b comes before a, and the order is low
// (-1), b, a (0) and high (5).
TEST_F(SpriteTest, EqualSiblingsNewcomerDrawsFirst) {
    ProbeSprite* a = add(0, 0, 0);
    ProbeSprite* b = add(0, 0, 0);
    ProbeSprite* high = add(0, 0, 5);
    ProbeSprite* low = add(0, 0, -1);
    const std::vector<TSprite*> byZ = {low, b, a, high};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(engine.DrawItems(i), byZ[std::size_t(i)]);
    // Re-ordering counts as arriving anew among equals.
    a->SetZ(7);
    a->SetZ(0);
    EXPECT_EQ(engine.DrawItems(1), a);
    EXPECT_EQ(engine.DrawItems(2), b);
    // Creation order is kept apart from drawing order.
    EXPECT_EQ(engine.Items(0), a);
    EXPECT_EQ(engine.Items(3), low);
}

// Kill hides the sprite and sets its paint pattern to -1 at once, but the engine's only direct
// child disappears only on the third FreeDead, taking its child with it.
TEST_F(SpriteTest, KilledSpriteIsFreedByTheThirdFreeDead) {
    ProbeSprite* s = add(0, 0);
    add(10, 10, 0, s);  // a child goes with it
    s->Kill();
    s->Kill();  // a second kill changes nothing
    EXPECT_FALSE(s->Visible);
    EXPECT_EQ(s->GetPaintPattern(), -1);
    engine.FreeDead();
    engine.FreeDead();
    EXPECT_EQ(engine.Count(), 1);
    engine.FreeDead();
    EXPECT_EQ(engine.Count(), 0);
}

TEST_F(SpriteTest, SpriteWithoutEngineIgnoresKillAndCollide) {
    TSpriteEngine other;
    // The sprite has a null parent, so Kill leaves Dead unset and Collide finds nothing.
    TSprite loose(nullptr);
    loose.Kill();
    EXPECT_FALSE(loose.Dead);
    EXPECT_EQ(loose.Collide(), 0);
    EXPECT_THROW(loose.Items(0), ESpriteError);
    try {
        loose.DrawItems(3);
    } catch (const ESpriteError& e) {
        // The message ends with the bad index in parentheses.
        EXPECT_STREQ(e.what(), "Index of the draw list exceeds the range. (3)");
    }
}

TEST_F(SpriteTest, ImageAnimation) {
    struct Case {
        const char* name;
        bool looped;
        int count;
        double pos, speed;
        int moveCount;
        double expectedPos, expectedSpeed;
    };
    // The animation position moves by speed times moveCount, for example 0.05 * 20 = 1. Unlooped,
    // 3.5 + 1 stops at the last pattern, 3, and going below zero stops at 0; both set the speed to
    // 0. Looped, 4.5 wraps to 0.5 and -0.5 wraps to 3.5.
    const Case cases[] = {
        {"runs", false, 4, 0, 0.05, 20, 1.0, 0.05},
        {"stops on the last pattern", false, 4, 3.5, 0.05, 20, 3, 0},
        {"stops on the first going back", false, 4, 0.5, -0.05, 20, 0, 0},
        {"wraps forward", true, 4, 3.5, 0.05, 20, 0.5, 0.05},
        {"wraps back from below zero", true, 4, 0, -0.025, 20, 3.5, -0.025},
        {"no patterns to loop", true, 0, 2, 0.05, 20, 0, 0.05},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TImageSprite s(&engine);
        s.AnimLooped = c.looped;
        s.AnimCount = c.count;
        s.AnimPos = c.pos;
        s.AnimSpeed = c.speed;
        s.Advance(c.moveCount);
        EXPECT_DOUBLE_EQ(s.AnimPos, c.expectedPos);
        EXPECT_DOUBLE_EQ(s.AnimSpeed, c.expectedSpeed);
    }
    // FloatMod brings negative values into [0, m); with m = 0 the value comes back unchanged.
    EXPECT_DOUBLE_EQ(FloatMod(-0.5, 4), 3.5);
    EXPECT_DOUBLE_EQ(FloatMod(9.25, 4), 1.25);
    EXPECT_DOUBLE_EQ(FloatMod(-7.5, 0), -7.5);
}

// A 64x48 picture cut into 16x16 patterns gives 4 x 3 = 12 patterns; assigning resets AnimPos but
// keeps AnimSpeed.
TEST_F(SpriteTest, AssignImageTakesPatternSizeAndCount) {
    TPictureCollectionItem item;
    QImage picture(64, 48, QImage::Format_ARGB32);
    picture.fill(Qt::red);
    item.SetPicture(picture);
    item.SetPatternWidth(16);
    item.SetPatternHeight(16);
    TImageSprite s(&engine);
    s.AnimSpeed = 0.5;
    s.AnimPos = 3;
    s.AssignImage(&item);
    EXPECT_EQ(s.AnimCount, 12);
    EXPECT_EQ(s.Width, 16);
    EXPECT_EQ(s.Height, 16);
    EXPECT_EQ(s.AnimPos, 0);
    EXPECT_EQ(s.AnimSpeed, 0.5);
    // With the whole height as one row there are 4 columns x 1 row = 4 patterns.
    item.SetPatternHeight(0);  // the whole picture's height
    s.AssignImage(&item);
    EXPECT_EQ(s.Height, 48);
    EXPECT_EQ(s.AnimCount, 4);
}

// Being invisible does not stop a sprite from moving; once the parent is dead, the next Move skips
// it and its subtree.
TEST_F(SpriteTest, MoveSkipsDeadAndStillMovesChildrenOfInvisibleOnes) {
    ProbeSprite* parent = add(0, 0);
    ProbeSprite* child = add(0, 0, 0, parent);
    parent->Visible = false;
    parent->onAdvance = [](ProbeSprite& self) { self.Kill(); };
    engine.Move(20);
    EXPECT_EQ(parent->advances, 1);
    EXPECT_EQ(child->advances, 1);  // a sprite killed by its own Advance still moves its children
    engine.Move(20);
    EXPECT_EQ(parent->advances, 1);
    EXPECT_EQ(child->advances, 1);
}

// A sibling added while Move walks the children is not reached in that walk, so it first advances
// on the next Move.
TEST_F(SpriteTest, ChildrenMadeDuringMoveWaitForTheNextTick) {
    ProbeSprite* spawner = add(0, 0);
    ProbeSprite* spawned = nullptr;
    spawner->onAdvance = [&](ProbeSprite&) {
        if (!spawned) spawned = add(0, 0);  // a sibling, behind the walk's count
    };
    engine.Move(20);
    ASSERT_NE(spawned, nullptr);
    EXPECT_EQ(spawned->advances, 0);
    engine.Move(20);
    EXPECT_EQ(spawned->advances, 1);
}

// The tester spans 0 to 32. firstChild at (12, 12) under first lies at (22, 22) in the world and
// meets the tester. A parent that is missed is still descended into, which is how hiddenChild is
// found. Contacts come in tree order, and Collide returns how many there were.
TEST_F(SpriteTest, CollideSearchesTheWholeTree) {
    ProbeSprite* tester = add(0, 0);
    ProbeSprite* first = add(10, 10);
    ProbeSprite* firstChild = add(12, 12, 0, first);
    ProbeSprite* apart = add(200, 200);
    ProbeSprite* apartChild = add(5, 5, 0, apart);  // world (205, 205): no contact
    ProbeSprite* second = add(20, 20);
    ProbeSprite* hiddenChild = add(-190, -190, 0, apart);  // world (10, 10) under a missed parent
    (void)apartChild;

    EXPECT_EQ(tester->Collide(), 4);
    EXPECT_EQ(tester->contacts, (std::vector<TSprite*>{first, firstChild, hiddenChild, second}));

    // Done ends only the descent into children; the engine's other children are still tested.
    tester->contacts.clear();
    tester->onContact = [&](TSprite* other, bool& done) {
        if (other == first) done = true;
    };
    EXPECT_EQ(tester->Collide(), 2);
    EXPECT_EQ(tester->contacts, (std::vector<TSprite*>{first, second}));

    // A tested sprite that dies stops the descent the same way.
    tester->contacts.clear();
    tester->onContact = [&](TSprite*, bool&) { tester->Kill(); };
    EXPECT_EQ(tester->Collide(), 2);
    EXPECT_EQ(tester->contacts, (std::vector<TSprite*>{first, second}));
    EXPECT_EQ(tester->Collide(), 0);  // dead sprites test nothing

    ProbeSprite* solid = add(0, 0);
    solid->Collidable = false;
    EXPECT_EQ(solid->Collide(), 0);
    EXPECT_TRUE(solid->contacts.empty());
}

// The first frame paints all three probes; the second frame changes nothing and paints none.
TEST_F(SpriteTest, OnlyWhatChangedOrMeetsADirtyRectangleRepaints) {
    ProbeSprite* still = add(100, 100);
    ProbeSprite* animated = add(300, 100);
    animated->AnimCount = 4;
    ProbeSprite* neighbour = add(320, 120);  // overlaps the animated one
    frame();
    EXPECT_EQ(still->paints, 1);
    EXPECT_EQ(neighbour->paints, 1);

    frame();
    EXPECT_EQ(still->paints, 1);
    EXPECT_EQ(animated->paints, 1);

    animated->AnimPos = 1;  // pattern only
    frame();
    EXPECT_EQ(animated->paints, 2);
    EXPECT_EQ(neighbour->paints, 2);  // restored background under it: it must paint again
    EXPECT_EQ(still->paints, 1);

    // The killed sprite is not painted, while the neighbour's shift dirties an area over the
    // animated sprite, which therefore repaints.
    still->Kill();
    neighbour->X += 1;
    frame();
    EXPECT_EQ(still->paints, 1);  // dead sprites never paint
    EXPECT_EQ(animated->paints, 3);
}

TEST_F(SpriteTest, MovingUnderAStillSpriteRepaintsTheOneAbove) {
    ProbeSprite* above = add(100, 100, 5);
    ProbeSprite* mover = add(0, 100, 0);
    frame();
    frame();
    ASSERT_EQ(above->paints, 1);
    // The mover's old rectangle (0 to 32) misses above's rectangle (100 to 132), while its new one
    // (90 to 122) meets it; above has the higher Z and draws over it, so it must repaint too.
    mover->X = 90;  // lands partly under `above` without touching its old place near it
    frame();
    EXPECT_EQ(mover->paints, 2);
    EXPECT_EQ(above->paints, 2);
}

TEST_F(SpriteTest, InvisibleParentHidesItsSubtreeFromDrawing) {
    ProbeSprite* parent = add(0, 0);
    ProbeSprite* child = add(50, 50, 0, parent);
    parent->Visible = false;
    frame();
    EXPECT_EQ(parent->paints, 0);
    EXPECT_EQ(child->paints, 0);
    EXPECT_EQ(engine.DrawCount, 0);
}

// Far lies at 600 to 632, 440 to 472, outside both rectangles, so only a whole-screen repaint
// marks it Changed; the two rectangles cover 185600 of 307200 pixels.
TEST_F(SpriteTest, MostlyDirtyScreenIsRepaintedWhole) {
    ProbeSprite* far = add(600, 440);
    frame();
    DirtyRects.Add({0, 0, 640, 200});
    DirtyRects.Add({0, 300, 320, 480});
    engine.SpreadDirty();
    ASSERT_EQ(DirtyRects.Count(), 1);
    EXPECT_EQ(DirtyRects.GetRect(0), DirtyRects.ClipRect);
    EXPECT_TRUE(far->Changed);
    DirtyRects.Clear();

    // These two cover 74000 pixels.
    DirtyRects.Add({0, 0, 640, 100});  // a fifth of it: pieces stay pieces
    DirtyRects.Add({0, 300, 100, 400});
    far->Changed = false;
    engine.SpreadDirty();
    EXPECT_EQ(DirtyRects.Count(), 2);
    EXPECT_FALSE(far->Changed);
}

// Whatever order the dirty set grows in, no still sprite may stay unpainted under it.
TEST_F(SpriteTest, SpreadingReachesEveryStillSpriteUnderTheDirtySet) {
    // The fixed seed repeats the same 20 random scenes of 120 sprites each; between 1 and 6
    // sprites move 7 pixels before the dirty set is spread.
    std::mt19937 random(17);
    const auto between = [&](int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(random);
    };
    for (int scene = 0; scene < 20; ++scene) {
        SCOPED_TRACE("scene " + std::to_string(scene));
        engine.Clear();
        std::vector<ProbeSprite*> sprites;
        for (int i = 0; i < 120; ++i) {
            ProbeSprite* s = add(between(-20, 620), between(-20, 460), between(0, 3));
            s->Width = between(4, 48);
            s->Height = between(4, 48);
            sprites.push_back(s);
        }
        frame();
        for (int i = 0; i < 1 + scene % 6; ++i) sprites[std::size_t(between(0, 119))]->X += 7;
        // Every probe is a direct child of the engine, so recording the engine's items covers the
        // whole tree.
        for (int i = 0; i < engine.Count(); ++i) engine.Items(i)->RecordDrawState();
        engine.SpreadDirty();
        for (const ProbeSprite* s : sprites) {
            if (s->Changed) continue;
            for (int r = 0; r < DirtyRects.Count(); ++r)
                EXPECT_FALSE(RectsOverlap(s->DrawState.Rect, DirtyRects.GetRect(r)));
        }
        DirtyRects.Clear();
    }
}

// A sprite whose state cannot be built stays as it was drawn, also when the states of the
// whole tree are built before any is recorded.
TEST(DXSpriteEngine, RecordsEveryStateAndRepaintsWholeWhenHalfTheScreenChanged) {
    // GetPaintRect throws while broken is set, which is what stands for a state that cannot be
    // built.
    struct Broken : TImageSprite {
        using TImageSprite::TImageSprite;
        bool broken = false;
        TRect GetPaintRect() const override {
            if (broken) throw std::runtime_error("no picture");
            return TImageSprite::GetPaintRect();
        }
    };
    platform::dx::TCustomDXDraw display;
    TDXSpriteEngine dx;
    dx.SetDXDraw(&display);
    display.Initialize();
    DirtyRects.Clear();
    DirtyRects.ClipRect = {0, 0, 640, 480};
    DirtyRects.MergeArea = 1024;
    std::vector<Broken*> sprites;
    // 100 sprites in 5 rows of 20, with rows 96 pixels apart.
    for (int i = 0; i < 100; ++i) {
        auto* s = new Broken(&dx.Engine());
        s->Width = s->Height = 32;
        s->X = (i % 20) * 32;
        s->Y = (i / 20) * 96;
        sprites.push_back(s);
    }
    // The first update records the starting states; its dirty set is thrown away.
    dx.UpdateDirtyRects();
    DirtyRects.Clear();

    for (Broken* s : sprites) s->Y += 8;  // 100 sprites' old and new places: two thirds
    sprites[3]->broken = true;
    dx.UpdateDirtyRects();
    ASSERT_EQ(DirtyRects.Count(), 1);
    EXPECT_EQ(DirtyRects.GetRect(0), DirtyRects.ClipRect);
    for (std::size_t i = 0; i < sprites.size(); ++i) {
        // The broken sprite keeps the state recorded before it moved, Y 0, while every other
        // sprite records its new place 8 lower.
        const int y = int(i / 20) * 96 + (i == 3 ? 0 : 8);
        EXPECT_EQ(sprites[i]->DrawState.Rect, Bounds(int(i % 20) * 32, y, 32, 32)) << i;
        EXPECT_TRUE(sprites[i]->Changed) << i;  // the broken one too: it lies under the set
    }
    DirtyRects.Clear();

    sprites[3]->broken = false;
    sprites[3]->X += 1;  // one sprite alone stays a piece
    dx.UpdateDirtyRects();
    // After one sprite's small move, the last dirty rectangle is not the whole screen.
    EXPECT_NE(DirtyRects.GetRect(DirtyRects.Count() - 1), DirtyRects.ClipRect);
    DirtyRects.Clear();
}
