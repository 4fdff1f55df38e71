#pragma once
// A drawing surface: the display's back buffer, a map cache or a loaded picture. Every draw is
// nearest-neighbour; alpha values are 0..255 with anything above counting as 255.

#include <QImage>
#include <QPainter>
#include <QRect>
#include <QString>

#include <cstdint>
#include <memory>

namespace platform::dx {

// $00BBGGRR, as the game stores colours.
using TColor = std::uint32_t;

int clampAlpha(int alpha);

class TDirectDrawSurface {
public:
    TDirectDrawSurface() = default;
    TDirectDrawSurface(int width, int height);
    ~TDirectDrawSurface();
    TDirectDrawSurface(const TDirectDrawSurface&) = delete;
    TDirectDrawSurface& operator=(const TDirectDrawSurface&) = delete;
    TDirectDrawSurface(TDirectDrawSurface&& other) noexcept;
    TDirectDrawSurface& operator=(TDirectDrawSurface&& other) noexcept;

    // Opaque surfaces (RGB32) for screens, caches and backgrounds; pictures keep their alpha.
    void SetSize(int width, int height);
    void Assign(const QImage& image);
    bool LoadFromFile(const QString& fileName);

    int Width() const { return image_.width(); }
    int Height() const { return image_.height(); }
    QRect ClientRect() const { return image_.rect(); }
    bool IsEmpty() const { return image_.isNull(); }

    // The pixels; reading them is safe while a painter is active (raster painting is immediate).
    const QImage& Image() const { return image_; }

    // One painter stays open across draws; every draw sets the state it needs.
    QPainter& Painter();
    // The canvas for text: a painter with its state reset, for the caller to style.
    QPainter& Canvas();
    void EndPaint();

    static std::uint32_t ColorMatch(TColor color);
    void Fill(const QRect& rect, std::uint32_t pixel);
    // Copies src of source to (x, y); transparent honours the source's alpha.
    void Draw(int x, int y, const QRect& src, const TDirectDrawSurface& source, bool transparent);
    // Blends src of source stretched into dest with alpha.
    void DrawAlpha(const QRect& dest, const QRect& src, const TDirectDrawSurface& source,
                   bool transparent, int alpha);

private:
    QImage image_;
    std::unique_ptr<QPainter> painter_;
};

}  // namespace platform::dx
