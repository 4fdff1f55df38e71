// The three bitmap fonts and the status icons they carry at fixed glyph codes:
//   0..7     speed and fire level bars, two glyphs per level (level s at 2s, 2s + 1)
//   8, 9     lives          10, 11  armour      12, 13  speed       14, 15  fire level
//   16, 17   a whole and a half armour point
//   18..25   tank modes 1..4, two glyphs each
//   32..125  printable ASCII
//   126..137 weapons 0..5, two glyphs each
// The large font instead holds its big digits at 0..19 (digit k at 2k, 2k + 1).

#include "tools/tankdata/Draw.h"
#include "tools/tankdata/Items.h"

#include <QFontMetricsF>
#include <QPainterPath>

#include <array>
#include <cmath>

namespace tankdata {

namespace {

// Paints in a 24 x 24 design space mapped onto the largest centred square of `box`.
class IconSpace {
public:
    // Scales so that 24 design units span the shorter side of box, centred along the longer side:
    // a 24 x 48 box maps the design square to y 12..36 at scale 1. The painter state is saved here
    // and restored by the destructor, so pen, brush and transform changes end with the object's
    // scope; copying is deleted so that restore runs exactly once per save.
    IconSpace(QPainter& p, const QRectF& box) : p_(p) {
        const qreal side = std::min(box.width(), box.height());
        p_.save();
        p_.translate(box.center().x() - side / 2, box.center().y() - side / 2);
        p_.scale(side / 24, side / 24);
        prepare(p_);
    }
    ~IconSpace() { p_.restore(); }
    IconSpace(const IconSpace&) = delete;
    IconSpace& operator=(const IconSpace&) = delete;

private:
    QPainter& p_;
};

// Outline colour shared by the icon strokes.
const QColor kInk(16, 16, 24);

// A teardrop flame built from two cubic curves that meet at the tip h above base, with an inner
// ellipse centred 0.28 h up for the core.
void flameShape(QPainter& p, QPointF base, qreal h, QColor outer, QColor inner) {
    QPainterPath f;
    f.moveTo(base + QPointF(0, 0));
    f.cubicTo(base + QPointF(-h * 0.45, -h * 0.1), base + QPointF(-h * 0.25, -h * 0.6),
              base + QPointF(0, -h));
    f.cubicTo(base + QPointF(h * 0.1, -h * 0.55), base + QPointF(h * 0.5, -h * 0.35),
              base + QPointF(0, 0));
    p.setPen(QPen(kInk, 1.2));
    p.setBrush(outer);
    p.drawPath(f);
    p.setPen(Qt::NoPen);
    p.setBrush(inner);
    p.drawEllipse(base + QPointF(0, -h * 0.28), h * 0.14, h * 0.22);
}

// Pointed nose curving out over the first 35% of len, straight sides down to the base, and a
// separately filled casing band over the last 30%.
void bullet(QPainter& p, QPointF tip, qreal len, qreal w, QColor body) {
    QPainterPath b;
    b.moveTo(tip);
    b.quadTo(tip + QPointF(w / 2, len * 0.2), tip + QPointF(w / 2, len * 0.35));
    b.lineTo(tip + QPointF(w / 2, len));
    b.lineTo(tip + QPointF(-w / 2, len));
    b.lineTo(tip + QPointF(-w / 2, len * 0.35));
    b.quadTo(tip + QPointF(-w / 2, len * 0.2), tip);
    p.setPen(QPen(kInk, 1.2));
    p.setBrush(body);
    p.drawPath(b);
    p.setBrush(QColor(0xC0, 0x80, 0x30));
    p.drawRect(QRectF(tip.x() - w / 2, tip.y() + len * 0.7, w, len * 0.3));
}

// Outline runs from a pointed top through shoulders at 18% of the height and down curved sides to
// a point at the bottom. The gradient goes from shade 1.5 at the top-left to shade 0.75 at the
// bottom-right.
void shieldShape(QPainter& p, QRectF r, QColor fill) {
    QPainterPath s;
    s.moveTo(r.center().x(), r.top());
    s.lineTo(r.right(), r.top() + r.height() * 0.18);
    s.cubicTo(r.right(), r.top() + r.height() * 0.65, r.center().x() + r.width() * 0.2,
              r.bottom() - 2, r.center().x(), r.bottom());
    s.cubicTo(r.center().x() - r.width() * 0.2, r.bottom() - 2, r.left(),
              r.top() + r.height() * 0.65, r.left(), r.top() + r.height() * 0.18);
    s.closeSubpath();
    QLinearGradient g(r.topLeft(), r.bottomRight());
    g.setColorAt(0, shade(fill, 1.5));
    g.setColorAt(1, shade(fill, 0.75));
    p.setPen(QPen(kInk, 1.3));
    p.setBrush(g);
    p.drawPath(s);
}

// The four diagonal spikes are drawn before the body, so the casing covers their inner ends and
// only the parts out to 1.45 r show.
void mineShape(QPainter& p, QPointF c, qreal r) {
    p.setPen(QPen(kInk, 1.6));
    for (int i = 0; i < 4; ++i) {
        const qreal a = i * M_PI / 2 + M_PI / 4;
        p.drawLine(c, c + QPointF(std::cos(a) * r * 1.45, std::sin(a) * r * 1.45));
    }
    p.setPen(QPen(kInk, 1.2));
    p.setBrush(QColor(0x60, 0x60, 0x66));
    p.drawEllipse(c, r, r);
    p.setBrush(QColor(0xFF, 0x40, 0x30));
    p.drawEllipse(c, r * 0.4, r * 0.4);
}

// The fuse and its spark sit up and to the right of the body. The radial gradient is centred up
// and to the left of the body, so the lightest stop falls on that side.
void bombShape(QPainter& p, QPointF c, qreal r) {
    p.setPen(QPen(QColor(0xFF, 0xD0, 0x40), 1.6));
    p.drawLine(c + QPointF(r * 0.6, -r * 0.6), c + QPointF(r * 1.1, -r * 1.2));
    QRadialGradient g(c - QPointF(r * 0.35, r * 0.35), r * 1.2);
    g.setColorAt(0, QColor(0xD8, 0xC0, 0xFF));
    g.setColorAt(0.4, QColor(0x80, 0x48, 0xC0));
    g.setColorAt(1, QColor(0x2C, 0x10, 0x48));
    p.setPen(QPen(kInk, 1.2));
    p.setBrush(g);
    p.drawEllipse(c, r, r);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 250, 200));
    p.drawEllipse(c + QPointF(r * 1.15, -r * 1.3), 1.6, 1.6);
}

// Top-down tank in the 24 x 24 space: two tracks, hull, a barrel pointing up, and a turret drawn
// last over the barrel's base.
void miniTank(QPainter& p, QColor body) {
    p.setPen(QPen(kInk, 1.2));
    p.setBrush(QColor(0x40, 0x40, 0x44));
    p.drawRoundedRect(QRectF(3, 6, 5, 16), 1.5, 1.5);
    p.drawRoundedRect(QRectF(16, 6, 5, 16), 1.5, 1.5);
    p.setBrush(body);
    p.drawRoundedRect(QRectF(7, 8, 10, 13), 2, 2);
    p.setBrush(shade(body, 0.6));
    p.drawRect(QRectF(10.8, 1.5, 2.4, 10));
    p.setBrush(shade(body, 1.2));
    p.drawEllipse(QPointF(12, 14.5), 4, 4);
}

}  // namespace

// The IconSpace lives for the whole switch, so each case draws in 24 x 24 design units and the
// caller's painter state comes back on return.
void drawIcon(QPainter& p, Icon icon, const QRectF& box) {
    IconSpace space(p, box);
    switch (icon) {
        case Icon::Life:
            miniTank(p, QColor(0xF4, 0xE8, 0xC0));
            break;
        case Icon::Armour:
            shieldShape(p, QRectF(3.5, 2, 17, 20), QColor(0x50, 0x90, 0xE0));
            p.setPen(QPen(QColor(255, 255, 255, 220), 1.6));
            p.drawLine(QPointF(12, 6), QPointF(12, 17));
            p.drawLine(QPointF(7.5, 10), QPointF(16.5, 10));
            break;
        case Icon::Speed: {
            p.setPen(QPen(kInk, 1.2));
            p.setBrush(QColor(0x60, 0xE0, 0x60));
            // Two chevrons 8 units apart, each notched 3.5 units in at its back.
            for (int i = 0; i < 2; ++i) {
                const qreal x = 3 + i * 8;
                p.drawPolygon(QPolygonF(
                    {QPointF(x, 4), QPointF(x + 9, 12), QPointF(x, 20), QPointF(x + 3.5, 12)}));
            }
            break;
        }
        case Icon::Fire: {
            p.setPen(QPen(kInk, 1.2));
            p.setBrush(QColor(0xFF, 0x90, 0x30));
            p.drawEllipse(QPointF(12, 12), 8.5, 8.5);
            p.setBrush(QColor(0xFF, 0xF0, 0xA0));
            p.drawEllipse(QPointF(12, 12), 3.5, 3.5);
            p.setPen(QPen(kInk, 1.8));
            p.drawLine(QPointF(12, 1), QPointF(12, 6));
            p.drawLine(QPointF(12, 18), QPointF(12, 23));
            p.drawLine(QPointF(1, 12), QPointF(6, 12));
            p.drawLine(QPointF(18, 12), QPointF(23, 12));
            break;
        }
        // Both armour icons share the dark frame; the full one fills the whole inner area, the
        // half one only its lower part from y 12.
        case Icon::ArmourFull:
        case Icon::ArmourHalf: {
            p.setPen(QPen(kInk, 1.4));
            p.setBrush(QColor(0x30, 0x38, 0x48));
            p.drawRoundedRect(QRectF(5, 4, 14, 16), 2, 2);
            QLinearGradient g(0, 4, 0, 20);
            g.setColorAt(0, QColor(0x90, 0xD0, 0xFF));
            g.setColorAt(1, QColor(0x30, 0x70, 0xD0));
            p.setPen(Qt::NoPen);
            p.setBrush(g);
            if (icon == Icon::ArmourFull)
                p.drawRoundedRect(QRectF(6.5, 5.5, 11, 13), 1.5, 1.5);
            else
                p.drawRect(QRectF(6.5, 12, 11, 6.5));
            break;
        }
        case Icon::Amphibious: {
            miniTank(p, QColor(0xC0, 0xC8, 0xD0));
            p.setPen(QPen(QColor(0x30, 0x90, 0xFF), 2.4, Qt::SolidLine, Qt::RoundCap));
            p.setBrush(Qt::NoBrush);
            QPainterPath wave;
            wave.moveTo(1, 20);
            // Four quadratic arcs 5.5 units wide whose control points alternate between y 16 and y
            // 24, so the line bows up, then down.
            for (int i = 0; i < 4; ++i)
                wave.quadTo(4 + i * 5.5, 16 + (i % 2) * 8, 6.5 + i * 5.5, 20);
            p.drawPath(wave);
            break;
        }
        case Icon::AntiSkid: {
            p.setPen(QPen(kInk, 1.2));
            p.setBrush(QColor(0xD0, 0xD8, 0xE0));
            QPolygonF gear;
            // Sixteen vertices alternating between radius 11 and 8 at 22.5 degree steps give eight
            // teeth.
            for (int i = 0; i < 16; ++i) {
                const qreal r = i % 2 == 0 ? 11 : 8;
                const qreal a = i * M_PI / 8;
                gear << QPointF(12 + std::cos(a) * r, 12 + std::sin(a) * r);
            }
            p.drawPolygon(gear);
            p.setBrush(QColor(0x60, 0xC0, 0xFF));
            p.drawEllipse(QPointF(12, 12), 4, 4);
            break;
        }
        case Icon::FrontShield: {
            p.setPen(QPen(kInk, 1.2));
            QPainterPath arc;
            arc.moveTo(2, 12);
            arc.quadTo(12, -2, 22, 12);
            arc.lineTo(22, 16);
            arc.quadTo(12, 3, 2, 16);
            arc.closeSubpath();
            p.setBrush(QColor(0x70, 0xD8, 0xFF));
            p.drawPath(arc);
            p.setBrush(QColor(0xF0, 0xE0, 0x80));
            p.drawEllipse(QPointF(12, 18), 3.5, 3.5);
            break;
        }
        case Icon::Memory: {
            p.setPen(QPen(QColor(0xC0, 0x80, 0xFF), 2.2, Qt::SolidLine, Qt::RoundCap));
            p.setBrush(Qt::NoBrush);
            QPainterPath spiral;
            // 41 points turning 0.42 rad each while the radius grows from 1 to 11, so the spiral
            // winds about 2.7 times.
            for (int i = 0; i <= 40; ++i) {
                const qreal a = i * 0.42, r = 1 + i * 0.25;
                const QPointF pt(12 + std::cos(a) * r, 12 + std::sin(a) * r);
                if (i == 0)
                    spiral.moveTo(pt);
                else
                    spiral.lineTo(pt);
            }
            p.drawPath(spiral);
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(0xFF, 0xF0, 0xA0));
            p.drawEllipse(QPointF(12, 12), 2.5, 2.5);
            break;
        }
        case Icon::WeaponNormal:
            bullet(p, QPointF(12, 2), 20, 7, QColor(0xF0, 0xD0, 0x60));
            break;
        case Icon::WeaponRapid:
            // Three bullets 7 units apart, with the middle one 3 units lower.
            for (int i = 0; i < 3; ++i)
                bullet(p, QPointF(5 + i * 7, 3 + (i % 2) * 3), 17, 5, QColor(0x70, 0xC0, 0xFF));
            break;
        case Icon::WeaponFire:
            flameShape(p, QPointF(12, 22), 20, QColor(0xFF, 0x80, 0x20), QColor(0xFF, 0xF0, 0x90));
            break;
        case Icon::WeaponPiercing: {
            p.setPen(QPen(kInk, 1.2));
            p.setBrush(QColor(0xB0, 0xB8, 0xC4));
            p.drawPolygon(QPolygonF(
                {QPointF(12, 1), QPointF(15, 7), QPointF(15, 18), QPointF(9, 18), QPointF(9, 7)}));
            p.setBrush(QColor(0xE8, 0x30, 0x20));
            p.drawPolygon(QPolygonF({QPointF(9, 16), QPointF(5, 23), QPointF(12, 20),
                                     QPointF(19, 23), QPointF(15, 16)}));
            break;
        }
        case Icon::WeaponExplosion:
            bombShape(p, QPointF(11, 13), 8);
            break;
        case Icon::WeaponMine:
            mineShape(p, QPointF(12, 12), 6.5);
            break;
    }
}

// Four bars of heights 6, 10.5, 15 and 19.5 share a bottom edge at 22. Bars 0..level are lit, so
// level 0 lights one bar, 3 lights all four and a negative level lights none. The lit colour
// blends from the first colour to the second by i / 3.
void drawLevelBars(QPainter& p, int level, const QRectF& box) {
    IconSpace space(p, box);
    for (int i = 0; i < 4; ++i) {
        const qreal h = 6 + i * 4.5;
        const QRectF bar(1.5 + i * 5.6, 22 - h, 4.4, h);
        const bool lit = i <= level;
        p.setPen(QPen(kInk, 1));
        p.setBrush(lit ? mix(QColor(0x60, 0xE0, 0x40), QColor(0xFF, 0xD0, 0x30), i / 3.0)
                       : QColor(0x38, 0x3C, 0x44));
        p.drawRect(bar);
    }
}

namespace {

// Per-font cell size in pixels, text pixel size, baseline y within the cell, top and bottom stops
// of the body gradient, and outline colour and width. An outline width of 0 selects a drop shadow
// in the outline colour instead.
struct FontStyle {
    int cellWidth;
    int cellHeight;
    int pixelSize;
    qreal baseline;
    QColor top;
    QColor bottom;
    QColor outline;
    qreal outlineWidth;
};

// Indexed by fontIndex: 0 is 12 x 24 with a thin outline, 1 is 8 x 16 with a shadow, and 2 is the
// large 18 x 36 font.
const std::array<FontStyle, 3> kFonts{{
    {12, 24, 17, 18, QColor(0xFF, 0xFF, 0xFF), QColor(0xA8, 0xD8, 0xFF), QColor(0x08, 0x10, 0x30),
     1},
    {8, 16, 11, 12, QColor(0xFF, 0xFF, 0xE8), QColor(0xFF, 0xE0, 0x90), QColor(0x10, 0x0C, 0x08),
     0},
    {18, 36, 26, 27.5, QColor(0xFF, 0xF4, 0x90), QColor(0xF0, 0x80, 0x10), QColor(0x3C, 0x14, 0x00),
     1.2},
}};

// Icons that span two glyphs, by their first glyph code.
struct PairIcon {
    // The first of the two adjacent codes the icon occupies; the second is code + 1.
    int code;
    Icon icon;
};
const std::array<PairIcon, 14> kPairIcons{{
    {8, Icon::Life},
    {10, Icon::Armour},
    {12, Icon::Speed},
    {14, Icon::Fire},
    {18, Icon::Amphibious},
    {20, Icon::AntiSkid},
    {22, Icon::FrontShield},
    {24, Icon::Memory},
    {126, Icon::WeaponNormal},
    {128, Icon::WeaponRapid},
    {130, Icon::WeaponFire},
    {132, Icon::WeaponPiercing},
    {134, Icon::WeaponExplosion},
    {136, Icon::WeaponMine},
}};

// Returns a blank transparent cell for codes up to 32 and from 126 upward, which covers the space,
// the icon slots and the weapon range; fontPatterns paints icons over those slots. Every other
// code becomes one monospaced character, centred by advance width on the style's baseline.
QImage textGlyph(const FontStyle& style, int code) {
    QImage img = newImage(style.cellWidth, style.cellHeight);
    if (code <= 32 || code >= 126) return img;
    QPainter p(&img);
    prepare(p);
    const QFont font = pixelFont(kMono, style.pixelSize);
    const QString text = QString(QChar(char16_t(code)));
    const qreal advance = QFontMetricsF(font).horizontalAdvance(text);
    // The gradient runs from roughly cap height, 0.75 of the pixel size above the baseline, down
    // to the baseline.
    QLinearGradient g(0, style.baseline - style.pixelSize * 0.75, 0, style.baseline);
    g.setColorAt(0, style.top);
    g.setColorAt(1, style.bottom);
    const QPointF origin((style.cellWidth - advance) / 2, style.baseline);
    if (style.outlineWidth > 0) {
        outlinedText(p, origin, text, font, g, style.outline, style.outlineWidth);
    } else {
        // Shadow: the character in the outline colour, shifted 0.8 px right and down, then the
        // gradient body drawn on top.
        outlinedText(p, origin + QPointF(0.8, 0.8), text, font, QBrush(style.outline),
                     style.outline, 0);
        outlinedText(p, origin, text, font, g, style.outline, 0);
    }
    return img;
}

// Draws a two-glyph picture and splits it into its two halves.
template <typename Paint>
std::array<QImage, 2> glyphPair(const FontStyle& style, Paint paint) {
    // Draws into a two-cell image and splits it, so one picture spans both glyph codes. The box is
    // the largest centred square; in every kFonts style 2 * cellWidth equals cellHeight, so it
    // covers both cells exactly, for example 24 x 24 for font 0.
    QImage both = newImage(style.cellWidth * 2, style.cellHeight);
    {
        // The painter is scoped so that it ends before copy reads the image.
        QPainter p(&both);
        prepare(p);
        const qreal side = std::min(style.cellWidth * 2, style.cellHeight);
        paint(p,
              QRectF((style.cellWidth * 2 - side) / 2, (style.cellHeight - side) / 2, side, side));
    }
    return {both.copy(0, 0, style.cellWidth, style.cellHeight),
            both.copy(style.cellWidth, 0, style.cellWidth, style.cellHeight)};
}

void bigDigit(QPainter& p, const QRectF& box, int digit) {
    // The pixel size is slightly above the box height, the baseline sits 10% of the box height
    // above its bottom, and the outline is thicker than on the text glyphs.
    QFont font = pixelFont(kSans, int(box.height() * 1.02));
    QLinearGradient g(0, box.top(), 0, box.bottom());
    g.setColorAt(0, QColor(0xFF, 0xFF, 0xC0));
    g.setColorAt(0.5, QColor(0xFF, 0xC8, 0x30));
    g.setColorAt(1, QColor(0xD0, 0x50, 0x00));
    const QString text = QString::number(digit);
    const qreal advance = QFontMetricsF(font).horizontalAdvance(text);
    outlinedText(p, QPointF(box.center().x() - advance / 2, box.bottom() - box.height() * 0.1),
                 text, font, g, QColor(0x70, 0x00, 0x10), 1.6);
}

}  // namespace

// Starts with a text glyph for each of the kGlyphCount codes, then overwrites slots with pictures,
// so put and the armour writes rely on the vector already being full. Font 2 gets big digits at
// 0..19 and skips the pair icons below 26 that would overwrite them, keeping only the weapons.
// Fonts 0 and 1 get level bars at 0..7, single-cell armour points at 16 and 17, and all the pair
// icons. The sheet is laid out 23 glyphs per row.
Patterns fontPatterns(int fontIndex) {
    const FontStyle& style = kFonts[std::size_t(fontIndex)];
    Patterns out;
    out.columns = 23;
    out.images.reserve(kGlyphCount);
    for (int code = 0; code < kGlyphCount; ++code) out.images.push_back(textGlyph(style, code));
    const auto put = [&](int code, const std::array<QImage, 2>& pair) {
        out.images[std::size_t(code)] = pair[0];
        out.images[std::size_t(code) + 1] = pair[1];
    };
    if (fontIndex == 2) {
        for (int digit = 0; digit < 10; ++digit)
            put(digit * 2, glyphPair(style, [digit](QPainter& p, const QRectF& box) {
                    bigDigit(p, box, digit);
                }));
    } else {
        for (int level = 0; level < 4; ++level)
            put(level * 2, glyphPair(style, [level](QPainter& p, const QRectF& box) {
                    drawLevelBars(p, level, box);
                }));
        for (const Icon single : {Icon::ArmourFull, Icon::ArmourHalf}) {
            // IconSpace uses the shorter side of this box, cellWidth, so the icon becomes a
            // cellWidth square centred vertically; for font 0 that is y 6..18 inside the 24 px
            // cell.
            QImage img = newImage(style.cellWidth, style.cellHeight);
            QPainter p(&img);
            const qreal side = style.cellWidth;
            drawIcon(p, single, QRectF(0, (style.cellHeight - side * 1.4) / 2, side, side * 1.4));
            p.end();
            out.images[single == Icon::ArmourFull ? 16 : 17] = img;
        }
    }
    for (const PairIcon& pair : kPairIcons) {
        if (fontIndex == 2 && pair.code < 26) continue;
        put(pair.code, glyphPair(style, [&pair](QPainter& p, const QRectF& box) {
                drawIcon(p, pair.icon, box);
            }));
    }
    return out;
}

}  // namespace tankdata
