/*
 * Keeps each picture in premultiplied ARGB, cuts it into a grid of equal pattern rectangles, and
 * draws one pattern onto a surface in one of four ways: plain, stretched, rotated, or partly.
 * Setting either pattern size or the picture cuts the grid again, so these calls can come in any
 * order. Every draw looks up its pattern through PatternRect and returns without drawing when it
 * gets an empty rectangle. The stretched and rotated draws set opacity, composition mode and
 * transform directly on the destination's painter; only the transform is reset afterwards. The
 * list owns its items and finds them by index, by name ignoring case, or by address.
 */
#include "platform/dx/ImageList.h"

#include <algorithm>

namespace platform::dx {

// A stored 0 (the default, or any negative value clamped by SetPatternWidth) makes one pattern as
// wide as the whole picture.
int TPictureCollectionItem::PatternWidth() const {
    return patternWidth_ > 0 ? patternWidth_ : picture_.Width();
}

int TPictureCollectionItem::PatternHeight() const {
    return patternHeight_ > 0 ? patternHeight_ : picture_.Height();
}

void TPictureCollectionItem::SetPatternWidth(int value) {
    // Negative widths clamp to 0, the whole picture, and the grid is cut again at once.
    patternWidth_ = std::max(value, 0);
    cutPatterns();
}

void TPictureCollectionItem::SetPatternHeight(int value) {
    patternHeight_ = std::max(value, 0);
    cutPatterns();
}

// Only whole patterns count, numbered left to right and then down. For example, a 100x50 picture
// with 32x32 patterns gives 3 columns and 1 row, so indices 0..2; the rightmost 4 and bottom 18
// pixels are never drawn.
void TPictureCollectionItem::cutPatterns() {
    patterns_.clear();
    const int w = PatternWidth();
    const int h = PatternHeight();
    // With a zero size the grid stays empty, so PatternCount is 0 and every draw does nothing.
    if (w <= 0 || h <= 0) return;
    const int columns = picture_.Width() / w;
    const int rows = picture_.Height() / h;
    for (int row = 0; row < rows; ++row)
        for (int col = 0; col < columns; ++col) patterns_.emplace_back(col * w, row * h, w, h);
}

QRect TPictureCollectionItem::PatternRect(int index) const {
    // The range check keeps the vector index valid; the empty rectangle it returns otherwise makes
    // every caller skip drawing.
    if (index < 0 || index >= PatternCount()) return {};
    return patterns_[std::size_t(index)];
}

void TPictureCollectionItem::SetPicture(const QImage& image) {
    // The picture is converted to one pixel format, then cut again because its size may have
    // changed.
    picture_.Assign(image.convertToFormat(QImage::Format_ARGB32_Premultiplied));
    cutPatterns();
}

bool TPictureCollectionItem::LoadFromFile(const QString& fileName) {
    QImage loaded;
    // When the load fails, the current picture and patterns stay as they were.
    if (!loaded.load(fileName)) return false;
    SetPicture(loaded);
    return true;
}

void TPictureCollectionItem::Draw(TDirectDrawSurface& dest, int x, int y, int pattern) const {
    const QRect src = PatternRect(pattern);
    if (src.isEmpty()) return;
    // The item's Transparent flag goes to the surface's Draw unchanged.
    dest.Draw(x, y, src, picture_, Transparent);
}

void TPictureCollectionItem::drawStretched(TDirectDrawSurface& dest, const QRect& rect, int pattern,
                                           Blend blend, int alpha) const {
    const QRect src = PatternRect(pattern);
    const int a = clampAlpha(alpha);
    // An alpha that clamps to 0 draws nothing, so no painter state is touched either.
    if (src.isEmpty() || rect.isEmpty() || a == 0) return;
    QPainter& p = dest.Painter();
    // Transform and clipping are cleared so that an earlier rotated draw or clip cannot move or
    // cut this one.
    p.resetTransform();
    p.setClipping(false);
    // Alpha 0..255 becomes opacity 0..1; for example, 128 gives about 0.5.
    p.setOpacity(a / 255.0);
    // Plus adds the pattern's colours to what is already there; every other blend uses ordinary
    // alpha blending.
    p.setCompositionMode(blend == Blend::Add ? QPainter::CompositionMode_Plus
                                             : QPainter::CompositionMode_SourceOver);
    // Drawing into rect scales the pattern to fill it.
    p.drawImage(rect, picture_.Image(), src);
}

void TPictureCollectionItem::DrawAdd(TDirectDrawSurface& dest, const QRect& rect, int pattern,
                                     int alpha) const {
    drawStretched(dest, rect, pattern, Blend::Add, alpha);
}

void TPictureCollectionItem::DrawAlpha(TDirectDrawSurface& dest, const QRect& rect, int pattern,
                                       int alpha) const {
    drawStretched(dest, rect, pattern, Blend::Alpha, alpha);
}

void TPictureCollectionItem::drawRotated(TDirectDrawSurface& dest, int centerX, int centerY,
                                         int width, int height, int pattern, double rx, double ry,
                                         int angle, Blend blend, int alpha) const {
    const QRect src = PatternRect(pattern);
    // Opaque draws ignore the alpha argument and use full opacity.
    const int a = blend == Blend::Opaque ? 255 : clampAlpha(alpha);
    if (src.isEmpty() || width <= 0 || height <= 0 || a == 0) return;
    QPainter& p = dest.Painter();
    p.setClipping(false);
    p.setOpacity(a / 255.0);
    switch (blend) {
        case Blend::Add:
            p.setCompositionMode(QPainter::CompositionMode_Plus);
            break;
        case Blend::Alpha:
            p.setCompositionMode(QPainter::CompositionMode_SourceOver);
            break;
        case Blend::Opaque:
            // An opaque draw still blends by the picture's own alpha when the item is transparent;
            // otherwise Source replaces the destination pixels outright.
            p.setCompositionMode(Transparent ? QPainter::CompositionMode_SourceOver
                                             : QPainter::CompositionMode_Source);
            break;
    }
    p.resetTransform();
    p.translate(centerX, centerY);
    // angle & 255 wraps any angle into one turn, and each step is 360/256 degrees; for example, 64
    // and 320 both give 90 degrees.
    p.rotate((angle & 255) * 360.0 / 256.0);
    // The rectangle is shifted so that the point (rx*width, ry*height) sits on the origin, which
    // the translation put at (centerX, centerY). With rx = ry = 0.5 the pattern turns about its
    // middle; with 0, 0 it turns about its top-left corner.
    p.drawImage(QRectF(-rx * width, -ry * height, width, height), picture_.Image(), src);
    // The transform is reset so that later users of the same painter do not draw rotated.
    p.resetTransform();
}

void TPictureCollectionItem::DrawRotate(TDirectDrawSurface& dest, int centerX, int centerY,
                                        int width, int height, int pattern, double rx, double ry,
                                        int angle) const {
    drawRotated(dest, centerX, centerY, width, height, pattern, rx, ry, angle, Blend::Opaque, 255);
}

void TPictureCollectionItem::DrawRotateAdd(TDirectDrawSurface& dest, int centerX, int centerY,
                                           int width, int height, int pattern, double rx, double ry,
                                           int angle, int alpha) const {
    drawRotated(dest, centerX, centerY, width, height, pattern, rx, ry, angle, Blend::Add, alpha);
}

void TPictureCollectionItem::DrawRotateAlpha(TDirectDrawSurface& dest, int centerX, int centerY,
                                             int width, int height, int pattern, double rx,
                                             double ry, int angle, int alpha) const {
    drawRotated(dest, centerX, centerY, width, height, pattern, rx, ry, angle, Blend::Alpha, alpha);
}

QRect TPictureCollectionItem::subRect(const QRect& src, int pattern) const {
    const QRect patternRect = PatternRect(pattern);
    if (patternRect.isEmpty()) return {};
    // src is moved from pattern coordinates into picture coordinates and then cut so it cannot
    // reach a neighbouring pattern. Example: pattern 1 of 32x32 lies at (32,0); src (-4,0,16,16)
    // becomes (28,0,16,16) and is cut to (32,0,12,16).
    return src.translated(patternRect.topLeft()).intersected(patternRect);
}

void TPictureCollectionItem::DrawSubRect(TDirectDrawSurface& dest, const QRect& src, int x, int y,
                                         int pattern) const {
    const QRect s = subRect(src, pattern);
    if (s.isEmpty()) return;
    const QRect patternRect = PatternRect(pattern);
    // The destination moves by as much as the left and top edges were cut. In the example,
    // 32-32-(-4) = 4, so drawing starts at x+4 and the remaining pixels land where they would have
    // landed uncut.
    dest.Draw(x + s.left() - patternRect.left() - src.left(),
              y + s.top() - patternRect.top() - src.top(), s, picture_, Transparent);
}

void TPictureCollectionItem::DrawSubRectAlpha(TDirectDrawSurface& dest, const QRect& src,
                                              const QRect& destRect, int pattern, int alpha) const {
    const QRect s = subRect(src, pattern);
    if (s.isEmpty()) return;
    QRect d = destRect;
    // The destination is trimmed only when it is unscaled and the source was cut; a scaled
    // destination stays whole and the cut source stretches to fill it.
    if (s.size() != src.size() && destRect.size() == src.size()) {
        // Unscaled: cut the destination the same way the source was cut to the pattern.
        d = QRect(destRect.topLeft() + s.topLeft() - PatternRect(pattern).topLeft() - src.topLeft(),
                  s.size());
    }
    dest.DrawAlpha(d, s, picture_, Transparent, alpha);
}

TPictureCollectionItem& TDXImageList::Add(const QString& name, int patternWidth, int patternHeight,
                                          bool transparent) {
    // Items are held through unique_ptr, so the reference Add returns and the pointers from Items
    // and Find stay valid when the vector grows.
    auto item = std::make_unique<TPictureCollectionItem>();
    item->Name = name;
    item->SetPatternWidth(patternWidth);
    item->SetPatternHeight(patternHeight);
    item->Transparent = transparent;
    items_.push_back(std::move(item));
    return *items_.back();
}

TPictureCollectionItem* TDXImageList::Items(int index) const {
    if (index < 0 || index >= Count()) return nullptr;
    return items_[std::size_t(index)].get();
}

// Linear search, and Add does not reject duplicate names: the earliest item whose name matches
// ignoring case wins.
TPictureCollectionItem* TDXImageList::Find(const QString& name) const {
    for (const auto& item : items_) {
        if (item->Name.compare(name, Qt::CaseInsensitive) == 0) return item.get();
    }
    return nullptr;
}

int TDXImageList::IndexOf(const TPictureCollectionItem* item) const {
    for (int i = 0; i < Count(); ++i) {
        if (items_[std::size_t(i)].get() == item) return i;
    }
    // -1 for nullptr or for an item this list does not hold.
    return -1;
}

}  // namespace platform::dx
