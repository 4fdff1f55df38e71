#pragma once
// The game's picture list: named items cut into equal patterns, numbered row by row. A pattern
// index outside 0..PatternCount-1 draws nothing; so does an item without a picture.

#include "platform/dx/Surface.h"

#include <QRect>
#include <QString>

#include <memory>
#include <vector>

namespace platform::dx {

class TPictureCollectionItem {
public:
    QString Name;
    bool Transparent = true;
    bool SystemMemory = false;

    // 0 means the whole picture's width or height.
    int PatternWidth() const;
    int PatternHeight() const;
    void SetPatternWidth(int value);
    void SetPatternHeight(int value);

    bool Initialized() const { return !picture_.IsEmpty(); }
    int PatternCount() const { return int(patterns_.size()); }
    // The pattern's rectangle inside the picture; empty for an index out of range.
    QRect PatternRect(int index) const;
    const TDirectDrawSurface& PatternSurface() const { return picture_; }

    void SetPicture(const QImage& image);
    bool LoadFromFile(const QString& fileName);

    void Draw(TDirectDrawSurface& dest, int x, int y, int pattern) const;
    void DrawAdd(TDirectDrawSurface& dest, const QRect& rect, int pattern, int alpha) const;
    void DrawAlpha(TDirectDrawSurface& dest, const QRect& rect, int pattern, int alpha) const;
    // Angle in 256ths of a turn, clockwise; (centerX, centerY) is where the pattern's rotation
    // centre (rx, ry as fractions of width and height) lands.
    void DrawRotate(TDirectDrawSurface& dest, int centerX, int centerY, int width, int height,
                    int pattern, double rx, double ry, int angle) const;
    void DrawRotateAdd(TDirectDrawSurface& dest, int centerX, int centerY, int width, int height,
                       int pattern, double rx, double ry, int angle, int alpha) const;
    void DrawRotateAlpha(TDirectDrawSurface& dest, int centerX, int centerY, int width, int height,
                         int pattern, double rx, double ry, int angle, int alpha) const;
    // src is relative to the pattern's top-left corner and cut to the pattern.
    void DrawSubRect(TDirectDrawSurface& dest, const QRect& src, int x, int y, int pattern) const;
    void DrawSubRectAlpha(TDirectDrawSurface& dest, const QRect& src, const QRect& destRect,
                          int pattern, int alpha) const;

private:
    enum class Blend { Opaque, Alpha, Add };
    void drawRotated(TDirectDrawSurface& dest, int centerX, int centerY, int width, int height,
                     int pattern, double rx, double ry, int angle, Blend blend, int alpha) const;
    void drawStretched(TDirectDrawSurface& dest, const QRect& rect, int pattern, Blend blend,
                       int alpha) const;
    QRect subRect(const QRect& src, int pattern) const;
    void cutPatterns();

    TDirectDrawSurface picture_;
    int patternWidth_ = 0;
    int patternHeight_ = 0;
    std::vector<QRect> patterns_;
};

class TDXImageList {
public:
    TPictureCollectionItem& Add(const QString& name, int patternWidth, int patternHeight,
                                bool transparent = true);
    int Count() const { return int(items_.size()); }
    // nullptr outside 0..Count-1.
    TPictureCollectionItem* Items(int index) const;
    // By name, ignoring case; nullptr when none.
    TPictureCollectionItem* Find(const QString& name) const;
    int IndexOf(const TPictureCollectionItem* item) const;

private:
    std::vector<std::unique_ptr<TPictureCollectionItem>> items_;
};

}  // namespace platform::dx
