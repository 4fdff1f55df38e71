/*
 * Provides the deterministic primitives the picture generators share: a seeded random source,
 * hashed lattice noise smoothed into value, tiled and fractal noise, colour blending, pixel-level
 * image transforms, pattern sheets, outlined text and a noise-edged fireball. Noise depends only
 * on its coordinates and seed, and Rng only on its seed and how many draws were made, so equal
 * inputs always give equal pixels.
 */
#include "tools/tankdata/Draw.h"

#include <QFontMetricsF>
#include <QPainterPath>
#include <QTransform>

#include <algorithm>
#include <cmath>

namespace tankdata {

// The state only ever advances by a fixed increment; the returned value is that new state
// scrambled by two xor-shift-multiply rounds and a final xor-shift.
std::uint64_t Rng::next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// Keeps the top 53 bits and divides by 2^53, so the result lies in [0, 1) and is never 1.
double Rng::unit() {
    return double(next() >> 11) * (1.0 / 9007199254740992.0);
}

// A non-positive n returns 0 without calling next(), so the state does not advance in that case.
int Rng::below(int n) {
    return n <= 0 ? 0 : int(next() % std::uint64_t(n));
}

double Rng::range(double lo, double hi) {
    return lo + (hi - lo) * unit();
}

// The multiplications wrap modulo 2^32; the low 24 bits of the final hash divided by 2^24 give a
// value in [0, 1).
double latticeNoise(int x, int y, std::uint32_t seed) {
    std::uint32_t h =
        std::uint32_t(x) * 374761393u + std::uint32_t(y) * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    return double(h & 0xFFFFFF) / double(0x1000000);
}

namespace {

double smooth(double t) {
    return t * t * (3.0 - 2.0 * t);
}

// Blends the four surrounding lattice values with smoothstep weights, so the result stays in [0,
// 1). With a positive period the corner indices wrap, making x and x + period equal; -1 with
// period 4 maps to (-1 % 4 + 4) % 4 = 3.
double interpolated(double x, double y, std::uint32_t seed, int period) {
    const double fx = std::floor(x), fy = std::floor(y);
    const int x0 = int(fx), y0 = int(fy);
    const auto at = [&](int xi, int yi) {
        if (period > 0) {
            xi = ((xi % period) + period) % period;
            yi = ((yi % period) + period) % period;
        }
        return latticeNoise(xi, yi, seed);
    };
    const double tx = smooth(x - fx), ty = smooth(y - fy);
    const double a = at(x0, y0), b = at(x0 + 1, y0), c = at(x0, y0 + 1), d = at(x0 + 1, y0 + 1);
    return (a + (b - a) * tx) * (1 - ty) + (c + (d - c) * tx) * ty;
}

}  // namespace

double valueNoise(double x, double y, std::uint32_t seed) {
    return interpolated(x, y, seed, 0);
}

double tiledNoise(double x, double y, int period, std::uint32_t seed) {
    return interpolated(x, y, seed, period);
}

// Each octave doubles the frequency, halves the amplitude and offsets the seed by 101; dividing by
// the summed amplitudes, 1.75 for three octaves, keeps the result in [0, 1).
double fractalNoise(double x, double y, std::uint32_t seed, int octaves) {
    double sum = 0, weight = 0, amplitude = 1, frequency = 1;
    for (int i = 0; i < octaves; ++i) {
        sum += amplitude * valueNoise(x * frequency, y * frequency, seed + std::uint32_t(i) * 101u);
        weight += amplitude;
        amplitude *= 0.5;
        frequency *= 2;
    }
    return sum / weight;
}

QImage newImage(int width, int height, QColor fill) {
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(fill);
    return image;
}

QColor mix(QColor a, QColor b, double t) {
    t = std::clamp(t, 0.0, 1.0);
    return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * t),
                            float(a.greenF() + (b.greenF() - a.greenF()) * t),
                            float(a.blueF() + (b.blueF() - a.blueF()) * t),
                            float(a.alphaF() + (b.alphaF() - a.alphaF()) * t));
}

// Below 1 the factor moves from black toward c, so 0.75 keeps 75% of each channel; above 1 it
// moves toward white by factor - 1, so 1.5 goes halfway and 2 or more gives white. Alpha is kept
// in both branches.
QColor shade(QColor c, double factor) {
    if (factor < 1) return mix(QColor(0, 0, 0, c.alpha()), c, factor);
    return mix(c, QColor(255, 255, 255, c.alpha()), factor - 1);
}

QColor withAlpha(QColor c, int alpha) {
    c.setAlpha(std::clamp(alpha, 0, 255));
    return c;
}

// Channels are changed in straight ARGB32 so premultiplication does not skew them; a channel of
// 100 with t = 0.5 becomes lround(177.5) = 178. Fully transparent pixels are left alone.
QImage whitened(const QImage& image, double t) {
    QImage out = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < out.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x) {
            const QRgb c = line[x];
            if (qAlpha(c) == 0) continue;
            const auto up = [t](int v) { return int(std::lround(v + (255 - v) * t)); };
            line[x] = qRgba(up(qRed(c)), up(qGreen(c)), up(qBlue(c)), qAlpha(c));
        }
    }
    return out.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// Negative counts wrap, so -1 means three clockwise turns; each turn swaps width and height and
// moves pixel (x, y) to (height - 1 - y, x).
QImage quarterTurned(const QImage& image, int quarterTurns) {
    QImage out = image;
    for (int i = 0; i < ((quarterTurns % 4) + 4) % 4; ++i) {
        QImage turned(out.height(), out.width(), out.format());
        for (int y = 0; y < out.height(); ++y)
            for (int x = 0; x < out.width(); ++x)
                turned.setPixel(out.height() - 1 - y, x, out.pixel(x, y));
        out = turned;
    }
    return out;
}

// Rows round up: 5 patterns in 2 columns take 3 rows, with pattern 4 landing at (0, 2 *
// patternHeight). An empty list still gives one transparent row. Source mode copies each pattern's
// alpha instead of blending it.
QImage assemble(const std::vector<QImage>& patterns, int patternWidth, int patternHeight,
                int columns) {
    const int rows = (int(patterns.size()) + columns - 1) / columns;
    QImage sheet = newImage(patternWidth * columns, patternHeight * std::max(rows, 1));
    QPainter p(&sheet);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    for (std::size_t i = 0; i < patterns.size(); ++i)
        p.drawImage(QPoint(int(i % columns) * patternWidth, int(i / columns) * patternHeight),
                    patterns[i].convertToFormat(QImage::Format_ARGB32_Premultiplied));
    return sheet;
}

// Ten vertices alternate between the outer and inner radius 36 degrees apart; the -90 degree
// offset puts vertex 0 straight up because y grows downward.
QPainterPath starPath(QPointF centre, qreal outer, qreal inner, qreal turn) {
    QPainterPath star;
    for (int i = 0; i < 10; ++i) {
        const qreal r = i % 2 == 0 ? outer : inner;
        const qreal a = turn + M_PI * i / 5 - M_PI / 2;
        const QPointF pt = centre + QPointF(std::cos(a) * r, std::sin(a) * r);
        if (i == 0)
            star.moveTo(pt);
        else
            star.lineTo(pt);
    }
    star.closeSubpath();
    return star;
}

QFont pixelFont(const QString& family, int pixelSize, bool bold) {
    QFont font(family);
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    font.setHintingPreference(QFont::PreferFullHinting);
    font.setStyleStrategy(QFont::PreferAntialias);
    return font;
}

// The pen is twice outlineWidth because the stroke straddles the glyph edge and the fill drawn
// afterwards covers its inner half.
void outlinedText(QPainter& p, QPointF origin, const QString& text, const QFont& font,
                  const QBrush& fill, QColor outline, qreal outlineWidth) {
    QPainterPath path;
    path.addText(origin, font, text);
    p.save();
    if (outlineWidth > 0) {
        p.setPen(QPen(outline, outlineWidth * 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawPath(path);
    }
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawPath(path);
    p.restore();
}

void centredText(QPainter& p, qreal centreX, qreal baseline, const QString& text, const QFont& font,
                 const QBrush& fill, QColor outline, qreal outlineWidth) {
    const qreal width = QFontMetricsF(font).horizontalAdvance(text);
    outlinedText(p, QPointF(centreX - width / 2, baseline), text, font, fill, outline,
                 outlineWidth);
}

// A fireball of the given radius whose colours move from white-hot to smoke as `age` goes 0..1.
void drawFireball(QPainter& p, QPointF c, qreal radius, qreal age, std::uint32_t seed, int size) {
    const QColor hot = mix(QColor(255, 255, 220), QColor(255, 160, 40), std::min(1.0, age * 2));
    const QColor mid = mix(QColor(255, 140, 20), QColor(150, 40, 10), age);
    const QColor outer = mix(QColor(200, 40, 0), QColor(60, 50, 50), age);
    QImage puff = newImage(size, size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            // Distances are measured in the puff's own pixels, since the puff is drawn at the
            // painter origin. Noise shifts the normalised distance by up to 0.275 either way, and
            // pixels at edge >= 1 stay transparent.
            const qreal dx = x + 0.5 - c.x(), dy = y + 0.5 - c.y();
            const qreal d = std::sqrt(dx * dx + dy * dy) / radius;
            const qreal n = fractalNoise(x / 5.0, y / 5.0, seed, 3);
            const qreal edge = d + (n - 0.5) * 0.55;
            if (edge >= 1) continue;
            QColor col =
                edge < 0.45 ? mix(hot, mid, edge / 0.45) : mix(mid, outer, (edge - 0.45) / 0.55);
            // After age 0.7 the alpha fades linearly to 20% at age 1 (1 - 0.3 / 0.3 * 0.8 = 0.2);
            // the rim also fades over the outer quarter of edge.
            const qreal fade = age > 0.7 ? 1 - (age - 0.7) / 0.3 * 0.8 : 1;
            col.setAlpha(int(255 * std::min(1.0, (1 - edge) * 4) * fade));
            puff.setPixelColor(x, y, col);
        }
    p.drawImage(0, 0, puff);
}

void prepare(QPainter& p) {
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
}

}  // namespace tankdata
