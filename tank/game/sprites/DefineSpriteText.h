#pragma once
// Scripted sprites that move, resize, turn and fade through a queue of keyframes, and the text
// sprites built on them: bitmap-font texts and numbers that roll toward a target.

#include "tank/game/sprites/DXSprite.h"

#include <deque>
#include <functional>
#include <string>

namespace tank {

// The game window's picture list; texts take their default font ("Text", item 21) from it.
extern platform::dx::TDXImageList* GameImageList;
constexpr int TextFontItem = 21;
// A glyph code at or above a font's glyph count ends the line; the fonts keep 255 for it.
constexpr char LineBreak = char(255);

using TSpriteEvent = std::function<void(TSprite* sender)>;

struct TKeyframe {
    double X = 0;
    double Y = 0;
    int Width = 0;
    int Height = 0;
    int Angle = 0;
    int Alpha = 0;
    int Value = 0;
    int Duration = 0;  // game time units still to go
    TSpriteEvent OnDone;
};

class TAutoSprite : public TImageSprite {
public:
    explicit TAutoSprite(TSprite* parent);

    std::deque<TKeyframe> Keyframes;  // the first one is active
    TSpriteEvent OnEmpty;             // on every Advance while the queue is empty

    int AddKeyframe(const TKeyframe& keyframe);
    void DeleteKeyframe(int index);
    void ClearKeyframes();
    int KeyframeCount() const { return int(Keyframes.size()); }
    // The current position, size, angle and alpha, Duration 1000; Value stays as it was.
    virtual void CaptureKeyframe(TKeyframe& keyframe) const;
    void Advance(int moveCount) override;

    // Ready-made OnDone/OnEmpty handlers.
    static void KillOnDone(TSprite* sender);
    static void CollidableOnDone(TSprite* sender);

protected:
    // Runs once when KillOnDone kills the sprite.
    virtual void KilledOnDone() {}
};

class TStringSprite : public TAutoSprite {
public:
    explicit TStringSprite(TSprite* parent);

    int TextVersion = -1;
    std::string Content;  // 8-bit glyph codes
    unsigned char GlyphCount = 0;
    TBoundsInput<int> LineLength{this};
    TBoundsInput<int> LineCount{this, 1};
    TBoundsInput<bool> UseWorldPosition{this};

    TRect GetWorldBounds() const override;
    int GetPaintPattern() const override { return TextVersion; }
    void Paint() override;
    void AssignImage(TPictureCollectionItem* item) override;

    void SetGlyphCount(int count);
    void SetText(const std::string& text);

private:
    void layout();
};

class TRollNumSprite : public TStringSprite {
public:
    using TStringSprite::TStringSprite;

    int Number = 0;
    // One integer conversion ("Sc%8.6d"); empty means plain decimal.
    std::string NumberFormat;

    void SetNumber(int number);
    // Throws std::invalid_argument unless the format holds exactly one %d conversion.
    void SetFormat(const std::string& format);
    void Advance(int moveCount) override;
    void CaptureKeyframe(TKeyframe& keyframe) const override;

    static std::string FormatNumber(const std::string& format, int number);

private:
    void showNumber();
};

}  // namespace tank
