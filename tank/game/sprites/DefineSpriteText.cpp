/*
 * Drives sprites through a queue of keyframes and draws text with them. TAutoSprite::Advance moves
 * position, size, angle and alpha toward the front keyframe in proportion to the time used. When
 * the keyframe's duration runs out, it pops it and calls its OnDone. TStringSprite lays out its
 * 8-bit content in lines of fixed-size glyph cells, and TRollNumSprite formats a number into that
 * text and rolls it toward the keyframe's Value.
 */
#include "tank/game/sprites/DefineSpriteText.h"

#include "platform/text/Text.h"
#include "tank/game/sprites/Rounding.h"

#include <cmath>
#include <cstdio>
#include <stdexcept>

namespace tank {

using platform::text::delphiTrunc;

platform::dx::TDXImageList* GameImageList = nullptr;

// ---- TAutoSprite ----

TAutoSprite::TAutoSprite(TSprite* parent) : TImageSprite(parent) {}

int TAutoSprite::AddKeyframe(const TKeyframe& keyframe) {
    Keyframes.push_back(keyframe);
    return KeyframeCount() - 1;
}

void TAutoSprite::DeleteKeyframe(int index) {
    if (index < 0 || index >= KeyframeCount()) throw std::out_of_range("DeleteKeyframe");
    Keyframes.erase(Keyframes.begin() + index);
}

void TAutoSprite::ClearKeyframes() {
    while (!Keyframes.empty()) Keyframes.pop_back();
}

void TAutoSprite::CaptureKeyframe(TKeyframe& keyframe) const {
    keyframe.X = X;
    keyframe.Y = Y;
    keyframe.Width = Width;
    keyframe.Height = Height;
    keyframe.Angle = Angle;
    keyframe.Alpha = Alpha;
    keyframe.Duration = 1000;
    keyframe.OnDone = nullptr;
}

void TAutoSprite::Advance(int moveCount) {
    if (Keyframes.empty()) {
        if (OnEmpty) OnEmpty(this);
        return;
    }
    TKeyframe& k = Keyframes.front();
    if (moveCount < k.Duration) {
        // Each step covers moveCount / Duration of the remaining distance while Duration shrinks
        // by moveCount, which is linear: X 0 toward 100 over 10 units moves to 20 after 2 units,
        // then by 80 * 2/8 to 40.
        const double f = double(moveCount) / k.Duration;
        if (std::abs(k.X - X) > 1e-6) X += (k.X - X) * f;
        if (std::abs(k.Y - Y) > 1e-6) Y += (k.Y - Y) * f;
        const auto step = [f](auto& value, int target) {
            if (value != target) value += Round((target - value) * f);
        };
        step(Width, k.Width);
        step(Height, k.Height);
        step(Angle, k.Angle);
        step(Alpha, k.Alpha);
        k.Duration -= moveCount;
        TImageSprite::Advance(moveCount);
        return;
    }
    // A step at least as long as the remaining duration finishes the keyframe and snaps every
    // field to it. rest is the time beyond that, 0 when they are equal, and goes on to the next
    // keyframe, so one long step can finish several.
    const int rest = moveCount - k.Duration;
    X = k.X;
    Y = k.Y;
    Width = k.Width;
    Height = k.Height;
    Angle = k.Angle;
    Alpha = k.Alpha;
    // The handler is moved out before popping, since popping destroys the keyframe. It runs after
    // the pop, so it sees the queue without the finished frame and may add new ones.
    const TSpriteEvent onDone = std::move(k.OnDone);
    Keyframes.pop_front();
    if (onDone) onDone(this);
    if (rest > 0) Advance(rest);
    TImageSprite::Advance(rest);
}

void TAutoSprite::KillOnDone(TSprite* sender) {
    if (sender->Dead) return;
    sender->Kill();
    // Kill may leave the sprite alive; KilledOnDone runs only when this call was the one that
    // killed it.
    if (!sender->Dead) return;
    if (auto* scripted = dynamic_cast<TAutoSprite*>(sender)) scripted->KilledOnDone();
}

void TAutoSprite::CollidableOnDone(TSprite* sender) {
    sender->Collidable = true;
}

// ---- TStringSprite ----

TStringSprite::TStringSprite(TSprite* parent) : TAutoSprite(parent) {
    AssignImage(GameImageList ? GameImageList->Items(TextFontItem) : nullptr);
    SetZ(20);
    TextVersion = -1;
    Side = -1;
}

void TStringSprite::AssignImage(TPictureCollectionItem* item) {
    TImageSprite::AssignImage(item);
    // The font's pattern count, kept to its low byte, is the glyph count. AnimCount 1 makes Paint
    // offset each code's pattern by the code itself.
    SetGlyphCount(item ? item->PatternCount() & 255 : 0);
    AnimCount = 1;
    AnimLooped = false;
}

void TStringSprite::SetGlyphCount(int count) {
    if (count == GlyphCount) return;
    GlyphCount = static_cast<unsigned char>(count);
    layout();
}

void TStringSprite::SetText(const std::string& text) {
    if (text == Content) return;
    Content = text;
    // GetPaintPattern returns TextVersion, so each new text gives a new negative paint pattern; it
    // starts again at -1 before it grows too large.
    --TextVersion;
    if (TextVersion < -1000000) TextVersion = -1;
    layout();
}

void TStringSprite::layout() {
    int lines = 0;
    int longest = 0;
    int length = 0;
    const auto closeLine = [&] {
        longest = std::max(longest, length);
        ++lines;
        length = 0;
    };
    for (const char c : Content) {
        if (static_cast<unsigned char>(c) < GlyphCount) {
            ++length;
        } else {
            closeLine();
        }
    }
    // The last line is closed even when empty, so empty text has one line of length 0. With 100
    // glyphs, "AB", a break code and "C" give LineLength 2 and LineCount 2.
    closeLine();
    LineLength = longest;
    LineCount = lines;
}

TRect TStringSprite::GetWorldBounds() const {
    const double x = UseWorldPosition ? WorldX() : X;
    const double y = UseWorldPosition ? WorldY() : Y;
    return Bounds(Trunc(x), Trunc(y), Width * LineLength, Height * LineCount);
}

void TStringSprite::Paint() {
    if (!Changed || !Engine || GlyphCount == 0) return;
    const TRect block = GetWorldBounds();
    const TRect clip = GetPaintRect();
    int penX = block.Left;
    int penY = block.Top;
    for (const char ch : Content) {
        const int c = static_cast<unsigned char>(ch);
        if (c >= GlyphCount) {
            penY += Height;
            penX = block.Left;
            continue;
        }
        const TRect cell = Bounds(penX, penY, Width, Height);
        // Spaces and cells off the surface are not drawn but still move the pen one cell.
        if (c != ' ' && RectsOverlap(cell, Engine->SurfaceRect)) {
            // With AnimPos 0 the pattern is the code modulo the glyph count, e.g. 65 for 'A' in a
            // 128-glyph font.
            const int pattern = int((delphiTrunc(AnimPos) + c * AnimCount) % GlyphCount);
            paintPattern(pattern, cell, clip);
        }
        penX += Width;
    }
}

// ---- TRollNumSprite ----

namespace {

// Skips up to most digits at i; true when there were at least least.
bool skipDigits(const std::string& text, std::size_t& i, int least, int most) {
    int count = 0;
    while (count < most && i < text.size() && text[i] >= '0' && text[i] <= '9') {
        ++i;
        ++count;
    }
    return count >= least;
}

// Exactly one conversion %[-][width]d or %[-][width].precisiond (width and precision of up to
// three digits); every other percent sign is doubled.
bool isOneIntegerFormat(const std::string& format) {
    int conversions = 0;
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%') continue;
        // A doubled percent is skipped whole; the loop's own ++i steps past its second sign.
        if (++i < format.size() && format[i] == '%') continue;
        if (i < format.size() && format[i] == '-') ++i;
        skipDigits(format, i, 0, 3);
        if (i < format.size() && format[i] == '.' && !skipDigits(format, ++i, 1, 3)) return false;
        // A trailing lone percent, a fourth width digit or any other conversion letter fails here.
        if (i >= format.size() || format[i] != 'd') return false;
        ++conversions;
    }
    return conversions == 1;
}

}  // namespace

std::string TRollNumSprite::FormatNumber(const std::string& format, int number) {
    if (format.empty()) return std::to_string(number);
    if (!isOneIntegerFormat(format)) {
        throw std::invalid_argument("Format '" + format +
                                    "' invalid or incompatible with argument");
    }
    // snprintf runs twice: first to measure, then into a buffer with room for the terminator,
    // which the resize drops. "Sc%8.6d" with 42 gives "Sc  000042".
    const int size = std::snprintf(nullptr, 0, format.c_str(), number);
    std::string out(std::size_t(size) + 1, '\0');
    std::snprintf(out.data(), out.size(), format.c_str(), number);
    out.resize(std::size_t(size));
    return out;
}

void TRollNumSprite::showNumber() {
    SetText(FormatNumber(NumberFormat, Number));
}

void TRollNumSprite::SetNumber(int number) {
    if (number == Number) return;
    Number = number;
    showNumber();
}

void TRollNumSprite::SetFormat(const std::string& format) {
    if (format == NumberFormat) return;
    FormatNumber(format, Number);  // refuse a bad format before keeping it
    NumberFormat = format;
    showNumber();
}

void TRollNumSprite::Advance(int moveCount) {
    if (!Keyframes.empty()) {
        const TKeyframe& k = Keyframes.front();
        if (moveCount < k.Duration) {
            if (Number != k.Value) {
                // The product is taken in 64 bits so a large difference times moveCount cannot
                // overflow int. Number 0 toward 100 over 10 units moves to 30 after 3.
                const long long product = (long long)(k.Value - Number) * moveCount;
                SetNumber(Number + Round(double(product) / k.Duration));
            }
        } else {
            // This must run before TAutoSprite::Advance, which shortens or pops the keyframe read
            // here.
            SetNumber(k.Value);
        }
    }
    TAutoSprite::Advance(moveCount);
}

void TRollNumSprite::CaptureKeyframe(TKeyframe& keyframe) const {
    TAutoSprite::CaptureKeyframe(keyframe);
    keyframe.Value = Number;
}

}  // namespace tank
