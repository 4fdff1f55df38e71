/*
 * Tests for keyframed sprites, text sprites and rolling numbers, drawn onto a black 64x64 surface.
 * Keyframes are added from a captured state and run through Advance or Move; text is laid out by
 * SetText; numbers are formatted through FormatNumber. TearDown clears the global GameImageList,
 * because one test points it at a local list. makeFont fills glyph c with grey c, so a painted
 * pixel's red channel tells which glyph landed there.
 */
#include "tank/game/sprites/DefineSpriteText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace tank;
using platform::dx::TDirectDrawSurface;
using platform::dx::TPictureCollectionItem;

namespace {

class TextSpriteTest : public ::testing::Test {
protected:
    void SetUp() override {
        DirtyRects.Clear();
        DirtyRects.ClipRect = {0, 0, 640, 480};
        engine.SetSurface(&screen);
        screen.Fill(screen.ClientRect(), qRgb(0, 0, 0));
    }
    void TearDown() override { GameImageList = nullptr; }

    TDirectDrawSurface screen{64, 64};
    TSpriteEngine engine;
};

// A font of 255 glyphs of 2x2 pixels, glyph c filled with grey c.
TPictureCollectionItem makeFont() {
    QImage picture(2 * 255, 2, QImage::Format_ARGB32);
    for (int c = 0; c < 255; ++c)
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 2; ++x) picture.setPixel(2 * c + x, y, qRgb(c, c, c));
    TPictureCollectionItem font;
    font.SetPicture(picture);
    font.SetPatternWidth(2);
    font.SetPatternHeight(2);
    return font;
}

}  // namespace

// The captured keyframe lasts 1000 units, so 20 units per Advance move X by 2 each time; X reaches
// 100 exactly at tick 50, when OnDone fires and the keyframe is removed.
TEST_F(TextSpriteTest, KeyframeMovesEvenlyAndLandsExactly) {
    auto* s = new TAutoSprite(&engine);
    TKeyframe k;
    s->CaptureKeyframe(k);
    EXPECT_EQ(k.Duration, 1000);
    k.X = 100;
    int doneAt = 0;
    int tick = 0;
    k.OnDone = [&](TSprite*) { doneAt = tick; };
    s->AddKeyframe(k);
    std::vector<double> xs;
    for (tick = 1; tick <= 50; ++tick) {
        s->Advance(20);
        if (tick <= 3) xs.push_back(s->X);
    }
    EXPECT_EQ(xs, (std::vector<double>{2, 4, 6}));
    EXPECT_EQ(s->X, 100);
    EXPECT_EQ(doneAt, 50);
    EXPECT_EQ(s->KeyframeCount(), 0);
}

// Each case advances 20 units: 5 * 20 / 40 = 2.5 gives 2, 3.5 gives 4, 1.5 gives 2, and -2.5 gives
// -2; 255 * 20 / 60 = 85; a duration of 20 lands on the target.
TEST_F(TextSpriteTest, IntegerFieldsStepWithHalvesToEven) {
    struct Case {
        const char* name;
        int start, target, duration, moveCount, expected;
    };
    const Case cases[] = {
        {"2.5 rounds down to 2", 0, 5, 40, 20, 2}, {"3.5 rounds up to 4", 0, 7, 40, 20, 4},
        {"1.5 rounds up to 2", 0, 3, 40, 20, 2},   {"-2.5 rounds to -2", 0, -5, 40, 20, -2},
        {"a third", 0, 255, 60, 20, 85},           {"reached", 10, 255, 20, 20, 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TAutoSprite s(&engine);
        s.Width = s.Height = s.Angle = s.Alpha = c.start;
        TKeyframe k;
        s.CaptureKeyframe(k);
        k.Width = k.Height = k.Angle = k.Alpha = c.target;
        k.Duration = c.duration;
        s.AddKeyframe(k);
        s.Advance(c.moveCount);
        EXPECT_EQ(s.Width, c.expected);
        EXPECT_EQ(s.Height, c.expected);
        EXPECT_EQ(s.Angle, c.expected);
        EXPECT_EQ(s.Alpha, c.expected);
    }
}

// The zero-length keyframe takes X to 50 and uses none of the 20 units, so the slide gets all of
// them: 50 + 100 * 20 / 100 = 70, with 80 units left.
TEST_F(TextSpriteTest, ZeroDurationPassesTheWholeTickOn) {
    TAutoSprite s(&engine);
    TKeyframe jump;
    s.CaptureKeyframe(jump);
    jump.X = 50;
    jump.Duration = 0;
    TKeyframe slide = jump;
    slide.X = 150;
    slide.Duration = 100;
    s.AddKeyframe(jump);
    s.AddKeyframe(slide);
    s.Advance(20);
    EXPECT_DOUBLE_EQ(s.X, 70);  // at 50 at once, then a fifth of the way to 150
    EXPECT_EQ(s.Keyframes.front().Duration, 80);
}

// Two Moves of 20 finish the 40-unit keyframe, but KillOnDone only kills the sprite on the next
// Move.
TEST_F(TextSpriteTest, KillOnEmptyKillsOnTheTickAfterTheLastKeyframe) {
    auto* s = new TAutoSprite(&engine);
    TKeyframe k;
    s->CaptureKeyframe(k);
    k.Duration = 40;
    s->AddKeyframe(k);
    s->OnEmpty = TAutoSprite::KillOnDone;
    engine.Move(20);
    engine.Move(20);
    EXPECT_FALSE(s->Dead);
    EXPECT_EQ(s->KeyframeCount(), 0);
    engine.Move(20);
    EXPECT_TRUE(s->Dead);

    TAutoSprite t(&engine);
    t.Collidable = false;
    t.CaptureKeyframe(k);
    k.OnDone = TAutoSprite::CollidableOnDone;
    k.Duration = 10;
    t.AddKeyframe(k);
    // A 10-unit keyframe ends within this 20-unit Advance, and CollidableOnDone then turns
    // collisions back on.
    t.Advance(20);
    EXPECT_TRUE(t.Collidable);
    EXPECT_THROW(t.DeleteKeyframe(0), std::out_of_range);
}

// A new sprite has TextVersion -1 and Z 20; only a different text lowers the version, and from
// -1000000 the next change starts again at -1.
TEST_F(TextSpriteTest, TextVersionChangesWithEveryNewText) {
    TStringSprite s(&engine);
    EXPECT_EQ(s.TextVersion, -1);
    EXPECT_EQ(s.Z, 20);
    s.SetText("A");
    s.SetText("A");
    EXPECT_EQ(s.TextVersion, -2);
    s.SetText("B");
    EXPECT_EQ(s.TextVersion, -3);
    s.TextVersion = -1000000;
    s.SetText("C");
    EXPECT_EQ(s.TextVersion, -1);
}

// Each glyph cell is 2x2, so the bounds are twice the longest line wide and twice the line count
// high; a trailing break still adds an empty line.
TEST_F(TextSpriteTest, Layout) {
    TPictureCollectionItem font = makeFont();
    struct Case {
        const char* name;
        std::string text;
        int lines, longest;
    };
    const std::string br(1, LineBreak);
    const std::vector<Case> cases = {
        {"empty", "", 1, 0},
        {"one line", "abc", 1, 3},
        {"two lines", "ab" + br + "c", 2, 2},
        {"the longer line counts", "a" + br + "bcd", 2, 3},
        {"break at the end", "ab" + br, 2, 2},
        {"empty line between", "a" + br + br + "b", 3, 1},
        {"a space takes a cell", " a ", 1, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TStringSprite s(&engine);
        s.AssignImage(&font);
        s.SetText(c.text);
        EXPECT_EQ(s.LineCount, c.lines);
        EXPECT_EQ(s.LineLength, c.longest);
        EXPECT_EQ(s.GetWorldBounds(), Bounds(0, 0, 2 * c.longest, 2 * c.lines));
    }
    TStringSprite s(&engine);
    s.AssignImage(&font);
    EXPECT_EQ(s.GlyphCount, 255);
    s.SetText("ab");
    // Setting the glyph count to 'b' makes 'b' end the line, so "ab" becomes two lines of length
    // 1.
    s.SetGlyphCount('b');  // from now on 'b' ends the line
    EXPECT_EQ(s.LineCount, 2);
    EXPECT_EQ(s.LineLength, 1);
}

TEST_F(TextSpriteTest, TextTakesItsFontFromTheGameListAndPlacesItself) {
    platform::dx::TDXImageList list;
    // The text font has to sit at index TextFontItem of the game list, so that many fillers come
    // first; the sprite picks the font up in its constructor.
    for (int i = 0; i < TextFontItem; ++i) list.Add("x", 16, 16);
    TPictureCollectionItem& text = list.Add("Text", 2, 2);
    text.SetPicture(makeFont().PatternSurface().Image());
    GameImageList = &list;
    TStringSprite s(&engine);
    EXPECT_EQ(s.Image, &text);
    EXPECT_EQ(s.AnimCount, 1);
    // By default the text ignores the engine's offset and sits at X 20; with UseWorldPosition the
    // offset of -16 applies and it sits at X 4.
    engine.X = -16;
    s.X = 20;
    s.SetText("ab");
    EXPECT_EQ(s.GetWorldBounds(), Bounds(20, 0, 4, 2));
    s.UseWorldPosition = true;
    EXPECT_EQ(s.GetWorldBounds(), Bounds(4, 0, 4, 2));
}

TEST_F(TextSpriteTest, PaintsGlyphByGlyphSkippingSpaces) {
    TPictureCollectionItem font = makeFont();
    TStringSprite s(&engine);
    s.AssignImage(&font);
    s.X = 2;
    s.Y = 2;
    // The text at (2, 2) puts 0x50 in columns 2 to 3, leaves the space's cell (columns 4 to 5)
    // black, puts 0x60 in columns 6 to 7, and puts 0x70 on the second line at rows 4 to 5.
    s.SetText(std::string("\x50 \x60") + LineBreak + "\x70");
    s.Paint();
    const auto grey = [&](int x, int y) { return qRed(screen.Image().pixel(x, y)); };
    EXPECT_EQ(grey(2, 2), 0x50);
    EXPECT_EQ(grey(4, 2), 0);  // the space
    EXPECT_EQ(grey(6, 3), 0x60);
    EXPECT_EQ(grey(2, 4), 0x70);  // second line
    EXPECT_EQ(grey(4, 4), 0);
}

TEST_F(TextSpriteTest, RollingNumbers) {
    auto* s = new TRollNumSprite(&engine);
    // Content stays empty because 0 is the number the sprite already holds.
    s->SetNumber(0);
    EXPECT_EQ(s->Content, "");  // nothing changed yet
    TKeyframe k;
    s->CaptureKeyframe(k);
    EXPECT_EQ(k.Value, 0);
    k.Value = 1000;
    s->AddKeyframe(k);
    std::vector<std::string> shown;
    // The default 1000-unit keyframe adds 1000 * 20 / 1000 = 20 per Advance.
    for (int tick = 0; tick < 50; ++tick) {
        s->Advance(20);
        if (tick < 3) shown.push_back(s->Content);
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"20", "40", "60"}));
    EXPECT_EQ(s->Number, 1000);
    EXPECT_EQ(s->Content, "1000");

    // A width of 8 with 6 digits turns 1234 into two spaces followed by 001234.
    s->SetFormat("Sc%8.6d");
    s->SetNumber(1234);
    EXPECT_EQ(s->Content, "Sc  001234");
    // Rejected formats throw and leave the previous format in place.
    EXPECT_THROW(s->SetFormat("%s"), std::invalid_argument);
    EXPECT_THROW(s->SetFormat("%d%d"), std::invalid_argument);
    EXPECT_EQ(s->NumberFormat, "Sc%8.6d");

    struct Case {
        const char* format;
        int number;
        const char* expected;
    };
    const Case cases[] = {
        {"", -42, "-42"},          {"%5d", 42, "   42"}, {"%-5d|", 42, "42   |"},
        {"100%% %d", 7, "100% 7"}, {"%.3d", -5, "-005"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TRollNumSprite::FormatNumber(c.format, c.number), c.expected) << c.format;
    }
    // One integer, its width and precision of up to three digits; other percent signs doubled.
    for (const char* format :
         {"%%d", "%1234d", "%.d", "%.1234d", "%5", "%-", "%x", "abc", "50% %d", "%5.2f", "%+d"}) {
        EXPECT_THROW(TRollNumSprite::FormatNumber(format, 1), std::invalid_argument) << format;
    }
    EXPECT_EQ(TRollNumSprite::FormatNumber("%%%d%%", 3), "%3%");
    // A left-aligned field pads with spaces even when a zero flag is given.
    EXPECT_EQ(TRollNumSprite::FormatNumber("%-03d", 3), "3  ");
    EXPECT_EQ(TRollNumSprite::FormatNumber("%123.456d", 3).size(), 456u);
}

TEST_F(TextSpriteTest, RollingNumberRoundsHalvesToEven) {
    TRollNumSprite s(&engine);
    TKeyframe k;
    s.CaptureKeyframe(k);
    k.Value = 5;
    k.Duration = 40;
    s.AddKeyframe(k);
    s.Advance(20);
    // 5 * 20 / 40 = 2.5, which rounds to the even 2; the second Advance lands exactly on 5.
    EXPECT_EQ(s.Number, 2);  // 2.5
    s.Advance(20);
    EXPECT_EQ(s.Number, 5);
}
