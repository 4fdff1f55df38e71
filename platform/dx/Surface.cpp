#include "platform/dx/Surface.h"

#include <algorithm>

namespace platform::dx {

int clampAlpha(int alpha) {
    return std::clamp(alpha, 0, 255);
}

TDirectDrawSurface::TDirectDrawSurface(int width, int height) {
    SetSize(width, height);
}

TDirectDrawSurface::~TDirectDrawSurface() {
    EndPaint();
}

TDirectDrawSurface::TDirectDrawSurface(TDirectDrawSurface&& other) noexcept {
    *this = std::move(other);
}

TDirectDrawSurface& TDirectDrawSurface::operator=(TDirectDrawSurface&& other) noexcept {
    EndPaint();
    other.EndPaint();
    image_ = std::move(other.image_);
    return *this;
}

void TDirectDrawSurface::SetSize(int width, int height) {
    EndPaint();
    image_ = QImage(std::max(width, 0), std::max(height, 0), QImage::Format_RGB32);
    image_.fill(0xFF000000u);
}

void TDirectDrawSurface::Assign(const QImage& image) {
    EndPaint();
    image_ = image.hasAlphaChannel() ? image.convertToFormat(QImage::Format_ARGB32_Premultiplied)
                                     : image.convertToFormat(QImage::Format_RGB32);
}

bool TDirectDrawSurface::LoadFromFile(const QString& fileName) {
    QImage loaded;
    if (!loaded.load(fileName)) return false;
    Assign(loaded);
    return true;
}

QPainter& TDirectDrawSurface::Painter() {
    if (!painter_) {
        painter_ = std::make_unique<QPainter>(&image_);
        painter_->setRenderHint(QPainter::SmoothPixmapTransform, false);
        painter_->setRenderHint(QPainter::Antialiasing, false);
    }
    return *painter_;
}

QPainter& TDirectDrawSurface::Canvas() {
    QPainter& p = Painter();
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
    return qRgb(int(color & 0xFF), int((color >> 8) & 0xFF), int((color >> 16) & 0xFF));
}

void TDirectDrawSurface::Fill(const QRect& rect, std::uint32_t pixel) {
    const QRect r = rect.intersected(image_.rect());
    if (r.isEmpty()) return;
    QPainter& p = Painter();
    p.resetTransform();
    p.setClipping(false);
    p.setOpacity(1.0);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.fillRect(r, QColor::fromRgba(pixel | 0xFF000000u));
}

void TDirectDrawSurface::Draw(int x, int y, const QRect& src, const TDirectDrawSurface& source,
                              bool transparent) {
    const QRect s = src.intersected(source.image_.rect());
    if (s.isEmpty()) return;
    QPainter& p = Painter();
    p.resetTransform();
    p.setClipping(false);
    p.setOpacity(1.0);
    p.setCompositionMode(transparent ? QPainter::CompositionMode_SourceOver
                                     : QPainter::CompositionMode_Source);
    p.drawImage(QPoint(x + s.left() - src.left(), y + s.top() - src.top()), source.image_, s);
}

void TDirectDrawSurface::DrawAlpha(const QRect& dest, const QRect& src,
                                   const TDirectDrawSurface& source, bool transparent, int alpha) {
    const int a = clampAlpha(alpha);
    if (a == 0 || dest.isEmpty() || src.isEmpty()) return;
    QPainter& p = Painter();
    p.resetTransform();
    p.setClipping(false);
    p.setOpacity(a / 255.0);
    // An opaque copy only differs from a blend when the source has alpha and is drawn in full.
    p.setCompositionMode(!transparent && a == 255 ? QPainter::CompositionMode_Source
                                                  : QPainter::CompositionMode_SourceOver);
    p.drawImage(dest, source.image_, src);
}

}  // namespace platform::dx
