/*
 * Wraps a QImage as a drawing surface with one QPainter, created on first use and kept open across
 * draws. Opaque surfaces are RGB32, and pictures with alpha are premultiplied ARGB32. Fills on
 * RGB32 surfaces, and copies from either format onto RGB32, write pixels directly; other
 * combinations and stretched alpha draws go through the painter, each resetting the painter state
 * it relies on. SetSize, Assign, move assignment and the destructor call EndPaint first, so no
 * painter is left on an image that is being replaced.
 */
#include "platform/dx/Surface.h"

#include <algorithm>

namespace platform::dx {

int clampAlpha(int alpha) {
    // Example: 300 becomes 255 and -5 becomes 0.
    return std::clamp(alpha, 0, 255);
}

TDirectDrawSurface::TDirectDrawSurface(int width, int height) {
    SetSize(width, height);
}

TDirectDrawSurface::~TDirectDrawSurface() {
    EndPaint();
}

// Delegates to move assignment, which closes the other surface's painter before taking its image.
TDirectDrawSurface::TDirectDrawSurface(TDirectDrawSurface&& other) noexcept {
    *this = std::move(other);
}

TDirectDrawSurface& TDirectDrawSurface::operator=(TDirectDrawSurface&& other) noexcept {
    EndPaint();
    // The other painter still targets the image being moved out, so it is closed before the move.
    other.EndPaint();
    image_ = std::move(other.image_);
    return *this;
}

void TDirectDrawSurface::SetSize(int width, int height) {
    EndPaint();
    // Negative sizes become 0, which yields a null image, so IsEmpty reports true.
    image_ = QImage(std::max(width, 0), std::max(height, 0), QImage::Format_RGB32);
    // Opaque black, keeping every RGB32 pixel's alpha at 255.
    image_.fill(0xFF000000u);
}

void TDirectDrawSurface::Assign(const QImage& image) {
    EndPaint();
    // Only images with an alpha channel keep it; every other image becomes opaque RGB32.
    image_ = image.hasAlphaChannel() ? image.convertToFormat(QImage::Format_ARGB32_Premultiplied)
                                     : image.convertToFormat(QImage::Format_RGB32);
}

bool TDirectDrawSurface::LoadFromFile(const QString& fileName) {
    QImage loaded;
    // A failed load leaves the surface unchanged.
    if (!loaded.load(fileName)) return false;
    Assign(loaded);
    return true;
}

QPainter& TDirectDrawSurface::Painter() {
    if (!painter_) {
        painter_ = std::make_unique<QPainter>(&image_);
        // Scaled draws pick the nearest pixel.
        painter_->setRenderHint(QPainter::SmoothPixmapTransform, false);
        painter_->setRenderHint(QPainter::Antialiasing, false);
    }
    return *painter_;
}

QPainter& TDirectDrawSurface::Canvas() {
    QPainter& p = Painter();
    // Undoes whatever state an earlier draw left on the shared painter.
    p.resetTransform();
    p.setClipping(false);
    p.setOpacity(1.0);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    return p;
}

void TDirectDrawSurface::EndPaint() {
    painter_.reset();
}

std::uint32_t TDirectDrawSurface::ColorMatch(TColor color) {
    // Swaps the byte order into Qt's opaque ARGB. Example: red 0x000000FF becomes 0xFFFF0000.
    return qRgb(int(color & 0xFF), int((color >> 8) & 0xFF), int((color >> 16) & 0xFF));
}

namespace {

// Screens and caches are RGB32 and pictures premultiplied ARGB32: for these, plain copies and
// blends go straight to the pixels, which saves the painter's set-up on every small tile.
bool direct(const QImage& dest, const QImage& source) {
    return dest.format() == QImage::Format_RGB32 &&
           (source.format() == QImage::Format_RGB32 ||
            source.format() == QImage::Format_ARGB32_Premultiplied);
}

// Premultiplied source over an opaque destination.
std::uint32_t blendOver(std::uint32_t s, std::uint32_t d) {
    const std::uint32_t a = s >> 24;
    if (a == 255) return s;
    if (a == 0) return d;
    const std::uint32_t ia = 255 - a;
    // Red and blue are scaled together in one word; (x + (x >> 8) + 0x80) >> 8 divides by 255 with
    // rounding. Example: blue 200, a 128 gives 200*127 = 25400, then (25400 + 99 + 128) >> 8 =
    // 100.
    std::uint32_t rb = (d & 0xFF00FFu) * ia;
    rb = ((rb + ((rb >> 8) & 0xFF00FFu) + 0x800080u) >> 8) & 0xFF00FFu;
    std::uint32_t g = ((d >> 8) & 0xFFu) * ia;
    g = ((g + (g >> 8) + 0x80u) >> 8) & 0xFFu;
    // Premultiplied channels never exceed a and each scaled channel never exceeds 255 - a, so the
    // addition cannot carry between channels.
    return (s + (rb | (g << 8))) | 0xFF000000u;
}

}  // namespace

void TDirectDrawSurface::Fill(const QRect& rect, std::uint32_t pixel) {
    const QRect r = rect.intersected(image_.rect());
    if (r.isEmpty()) return;
    if (image_.format() == QImage::Format_RGB32) {
        for (int y = r.top(); y <= r.bottom(); ++y) {
            auto* line = reinterpret_cast<std::uint32_t*>(image_.scanLine(y));
            // Forces alpha to 255, since RGB32 pixels must stay opaque.
            std::fill(line + r.left(), line + r.left() + r.width(), pixel | 0xFF000000u);
        }
        return;
    }
    QPainter& p = Painter();
    p.resetTransform();
    p.setClipping(false);
    p.setOpacity(1.0);
    // Source mode replaces the pixels instead of blending them.
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.fillRect(r, QColor::fromRgba(pixel | 0xFF000000u));
}

void TDirectDrawSurface::Draw(int x, int y, const QRect& src, const TDirectDrawSurface& source,
                              bool transparent) {
    QRect s = src.intersected(source.image_.rect());
    if (s.isEmpty()) return;
    // Clipping moves the destination by the same amount. Example: src (10,10,20,20) drawn at x =
    // -5 gives d = (0,0,15,20) and s = (15,10,15,20).
    const QPoint at(x + s.left() - src.left(), y + s.top() - src.top());
    const QRect d = QRect(at, s.size()).intersected(image_.rect());
    if (d.isEmpty()) return;
    s = QRect(s.topLeft() + (d.topLeft() - at), d.size());
    if (!direct(image_, source.image_)) {
        QPainter& p = Painter();
        p.resetTransform();
        p.setClipping(false);
        p.setOpacity(1.0);
        p.setCompositionMode(transparent ? QPainter::CompositionMode_SourceOver
                                         : QPainter::CompositionMode_Source);
        p.drawImage(d.topLeft(), source.image_, s);
        return;
    }
    const bool opaqueSource = source.image_.format() == QImage::Format_RGB32;
    uchar* outBits = image_.bits();
    const uchar* inBits = source.image_.constBits();
    const qsizetype outLine = image_.bytesPerLine();
    const qsizetype inLine = source.image_.bytesPerLine();
    for (int row = 0; row < d.height(); ++row) {
        auto* out =
            reinterpret_cast<std::uint32_t*>(outBits + (d.top() + row) * outLine) + d.left();
        const auto* in =
            reinterpret_cast<const std::uint32_t*>(inBits + (s.top() + row) * inLine) + s.left();
        if (opaqueSource) {
            std::copy(in, in + d.width(), out);
        } else if (!transparent) {
            // Premultiplied pixels with alpha 0 hold 0, so they come out black.
            for (int i = 0; i < d.width(); ++i) out[i] = in[i] | 0xFF000000u;
        } else {
            for (int i = 0; i < d.width(); ++i) out[i] = blendOver(in[i], out[i]);
        }
    }
}

void TDirectDrawSurface::DrawAlpha(const QRect& dest, const QRect& src,
                                   const TDirectDrawSurface& source, bool transparent, int alpha) {
    const int a = clampAlpha(alpha);
    if (a == 0 || dest.isEmpty() || src.isEmpty()) return;
    QPainter& p = Painter();
    p.resetTransform();
    p.setClipping(false);
    // The painter applies alpha as opacity, for example 128 / 255 ≈ 0.5.
    p.setOpacity(a / 255.0);
    // An opaque copy only differs from a blend when the source has alpha and is drawn in full.
    p.setCompositionMode(!transparent && a == 255 ? QPainter::CompositionMode_Source
                                                  : QPainter::CompositionMode_SourceOver);
    // drawImage stretches src into dest.
    p.drawImage(dest, source.image_, src);
}

}  // namespace platform::dx
