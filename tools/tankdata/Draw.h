#pragma once
// Drawing helpers shared by the picture generators: a seeded random source, smooth noise, colour
// mixing, outlined text and pattern sheets. Everything is deterministic.

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QString>

#include <cstdint>
#include <vector>

namespace tankdata {

// SplitMix64: the same sequence on every platform and compiler.
class Rng {
public:
    explicit Rng(std::uint64_t seed) : state_(seed) {}
    std::uint64_t next();
    double unit();     // [0, 1)
    int below(int n);  // 0 .. n-1
    double range(double lo, double hi);

private:
    std::uint64_t state_;
};

// Hash of a lattice point to [0, 1).
double latticeNoise(int x, int y, std::uint32_t seed);
// Smooth value noise in [0, 1), period-free.
double valueNoise(double x, double y, std::uint32_t seed);
// A few octaves of value noise, still in [0, 1).
double fractalNoise(double x, double y, std::uint32_t seed, int octaves = 3);
// Value noise that tiles with the given period (in lattice units) in both directions.
double tiledNoise(double x, double y, int period, std::uint32_t seed);

QImage newImage(int width, int height, QColor fill = Qt::transparent);
QColor mix(QColor a, QColor b, double t);
QColor shade(QColor c, double factor);  // < 1 darker, > 1 lighter
QColor withAlpha(QColor c, int alpha);

// Blends every visible pixel towards white by t, keeping the alpha.
QImage whitened(const QImage& image, double t);
// Rotates by quarter turns clockwise; exact for square images.
QImage quarterTurned(const QImage& image, int quarterTurns);

// Lays patterns out row-major, `columns` per row, into one sheet.
QImage assemble(const std::vector<QImage>& patterns, int patternWidth, int patternHeight,
                int columns);

// A five-pointed star, first point up (turned clockwise by `turn` radians).
QPainterPath starPath(QPointF centre, qreal outer, qreal inner, qreal turn = 0);

QFont pixelFont(const QString& family, int pixelSize, bool bold = true);
// Text drawn with a dark outline of the given width around a filled body; baseline at `origin`.
void outlinedText(QPainter& p, QPointF origin, const QString& text, const QFont& font,
                  const QBrush& fill, QColor outline, qreal outlineWidth);
// The same, centred horizontally on `centreX` with its baseline at `baseline`.
void centredText(QPainter& p, qreal centreX, qreal baseline, const QString& text, const QFont& font,
                 const QBrush& fill, QColor outline, qreal outlineWidth);

// A ragged fireball centred on c in a size x size picture; age 0..1 runs from white-hot to smoke.
void drawFireball(QPainter& p, QPointF c, qreal radius, qreal age, std::uint32_t seed, int size);

// Antialiased painter with the usual settings of the generators.
void prepare(QPainter& p);

// A new transparent picture, drawn by paint(p) with a prepared painter.
template <class Paint>
QImage painted(int width, int height, Paint&& paint) {
    QImage img = newImage(width, height);
    QPainter p(&img);
    prepare(p);
    paint(p);
    p.end();
    return img;
}

inline constexpr const char* kSans = "DejaVu Sans";
inline constexpr const char* kMono = "DejaVu Sans Mono";
inline constexpr const char* kSerif = "Liberation Serif";
inline constexpr const char* kChinese = "WenQuanYi Zen Hei";

}  // namespace tankdata
