// Power-up badges and the players' base.

#include "tools/tankdata/Draw.h"
#include "tools/tankdata/Items.h"

#include <QFontMetricsF>
#include <QPainterPath>

#include <array>
#include <cmath>

namespace tankdata {

namespace {

// Outline colour shared by every badge, icon and the base in this file; Screens.cpp keeps its own,
// slightly different ink.
const QColor kInk(16, 16, 24);

// Badge colours by family: levels, modes, points, specials, weapons.
QColor badgeColour(int kind) {
    // Thresholds follow the cookie kinds: 0..4 gold, 5..8 blue, 9..12 green, 13..18 red, and
    // everything above 18 grey, which covers the caisson 19 as well as the weapons 20..24.
    if (kind <= 4) return QColor(0xE8, 0xB0, 0x20);
    if (kind <= 8) return QColor(0x30, 0x70, 0xE0);
    if (kind <= 12) return QColor(0x30, 0xA8, 0x40);
    if (kind <= 18) return QColor(0xD0, 0x30, 0x40);
    return QColor(0x70, 0x78, 0x88);
}

void badge(QPainter& p, QColor colour) {
    QLinearGradient g(0, 2, 0, 30);
    g.setColorAt(0, shade(colour, 1.5));
    g.setColorAt(0.5, colour);
    g.setColorAt(1, shade(colour, 0.6));
    p.setPen(QPen(kInk, 1.4));
    p.setBrush(g);
    p.drawRoundedRect(QRectF(2, 2, 28, 28), 6, 6);
    p.setPen(QPen(QColor(255, 255, 255, 150), 1));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(3.5, 3.5, 25, 25), 4.5, 4.5);
}

// Text is centred on x 16, the middle of the cell; strings of four or more characters, such as
// "1000", are narrowed to 80 % stretch so they fit inside the badge.
void label(QPainter& p, const QString& text, qreal baseline, int pixelSize) {
    QFont font = pixelFont(kSans, pixelSize);
    font.setStretch(text.size() >= 4 ? 80 : 100);
    centredText(p, 16, baseline, text, font, QBrush(QColor(255, 255, 255)), kInk, 1.3);
}

// The inner radius is 45 % of the outer one, so the points keep the same shape at every size used
// here.
void star(QPainter& p, QPointF c, qreal r, QColor fill) {
    p.setPen(QPen(kInk, 1.2));
    p.setBrush(fill);
    p.drawPath(starPath(c, r, r * 0.45));
}

// The lighter band is drawn last so it sits over the diagonal cross lines and overhangs the box by
// one pixel at top and bottom.
void crate(QPainter& p, QRectF r) {
    p.setPen(QPen(kInk, 1.2));
    p.setBrush(QColor(0x9C, 0x70, 0x38));
    p.drawRect(r);
    p.setPen(QPen(QColor(0x5C, 0x3C, 0x18), 1.2));
    p.drawLine(r.topLeft(), r.bottomRight());
    p.drawLine(r.topRight(), r.bottomLeft());
    p.setPen(QPen(kInk, 1.2));
    p.setBrush(QColor(0xE0, 0xC0, 0x40));
    p.drawRect(QRectF(r.center().x() - 2, r.top() - 1, 4, r.height() + 2));
}

void clock(QPainter& p) {
    p.setPen(QPen(kInk, 1.4));
    p.setBrush(QColor(0xF8, 0xF8, 0xF0));
    p.drawEllipse(QPointF(16, 16), 10, 10);
    p.setPen(QPen(kInk, 2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(16, 16), QPointF(16, 9));
    p.drawLine(QPointF(16, 16), QPointF(21, 18));
    p.setPen(QPen(QColor(0x40, 0x90, 0xFF), 2));
    p.setBrush(Qt::NoBrush);
    // Qt arc angles are in sixteenths of a degree, so this is a 120 degree arc starting at 30
    // degrees and sweeping over the top of the face.
    p.drawArc(QRectF(3, 3, 26, 26), 30 * 16, 120 * 16);
}

// The dome is one cubic curve with a brim that flares out 2 pixels on each side, filled with a
// light-to-grey gradient and marked with a small gold star.
void helmet(QPainter& p) {
    QPainterPath h;
    h.moveTo(6, 21);
    h.cubicTo(6, 6, 26, 6, 26, 21);
    h.lineTo(28, 23);
    h.lineTo(4, 23);
    h.closeSubpath();
    QLinearGradient g(0, 7, 0, 23);
    g.setColorAt(0, QColor(0xF0, 0xF4, 0xFF));
    g.setColorAt(1, QColor(0x80, 0x90, 0xA8));
    p.setPen(QPen(kInk, 1.3));
    p.setBrush(g);
    p.drawPath(h);
    star(p, QPointF(16, 15), 4, QColor(0xFF, 0xD0, 0x30));
}

void fortress(QPainter& p) {
    p.setPen(QPen(kInk, 1));
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 4; ++col) {
            // Bricks are 5 wide on a 5.5 step; odd rows shift by half a step to stagger the
            // joints, except their last brick, which stays aligned. Example: row 1, column 3 gives
            // 5 + 16.5 + 2.75 - 2.75 = 21.5, so its right edge ends at 26.5 like the even rows
            // instead of 29.25.
            const qreal x = 5 + col * 5.5 + (row % 2) * 2.75 - 2.75 * (row % 2 && col == 3);
            p.setBrush(QColor(0xB8, 0x50, 0x28));
            p.drawRect(QRectF(std::max<qreal>(5, x), 17 + row * 3.5, 5, 3.5));
        }
    p.setPen(QPen(kInk, 1.2));
    p.drawLine(QPointF(16, 17), QPointF(16, 5));
    p.setBrush(QColor(0xFF, 0x30, 0x30));
    p.drawPolygon(QPolygonF({QPointF(16, 5), QPointF(24, 8), QPointF(16, 11)}));
}

// Kinds 0..24 are drawn; the default branch indexes the weapon table by kind - 20, so it expects
// 20..24.
QImage cookie(int kind) {
    QImage img = newImage(32, 32);
    QPainter p(&img);
    prepare(p);
    badge(p, badgeColour(kind));
    const QRectF icon(6, 6, 20, 20);
    switch (kind) {
        case 0:
            drawIcon(p, Icon::Speed, icon);
            break;
        case 1:
            drawIcon(p, Icon::Armour, icon);
            break;
        case 2:
            drawIcon(p, Icon::Fire, icon);
            break;
        case 3:
            star(p, QPointF(16, 14), 10, QColor(0xFF, 0xF0, 0x60));
            label(p, QStringLiteral("LV"), 27, 9);
            break;
        case 4:
            star(p, QPointF(16, 13), 10, QColor(0xFF, 0x90, 0x30));
            label(p, QStringLiteral("MAX"), 27, 9);
            break;
        case 5:
            drawIcon(p, Icon::Amphibious, icon);
            break;
        case 6:
            drawIcon(p, Icon::AntiSkid, icon);
            break;
        case 7:
            drawIcon(p, Icon::FrontShield, icon);
            break;
        case 8:
            drawIcon(p, Icon::Memory, icon);
            break;
        case 9:
        case 10:
        case 11:
        case 12: {
            // Indexed by kind - 9; the two four-digit values (kinds 11 and 12) get pixel size 10
            // instead of 11 to fit on the coin.
            static const std::array<const char*, 4> points{"200", "500", "1000", "2000"};
            p.setPen(QPen(kInk, 1.2));
            p.setBrush(QColor(0xFF, 0xD8, 0x40));
            p.drawEllipse(QPointF(16, 16), 11, 11);
            label(p, QString::fromLatin1(points[std::size_t(kind - 9)]), 20, kind >= 11 ? 10 : 11);
            break;
        }
        case 13:
            helmet(p);
            break;
        case 14:
            fortress(p);
            break;
        case 15:
            clock(p);
            break;
        case 16: {
            QRadialGradient shell(QPointF(13, 15), 11);
            shell.setColorAt(0, QColor(0x90, 0x90, 0x98));
            shell.setColorAt(1, QColor(0x10, 0x10, 0x14));
            p.setPen(QPen(kInk, 1.2));
            p.setBrush(shell);
            p.drawEllipse(QPointF(15, 18), 9, 9);
            p.setPen(QPen(QColor(0xE0, 0xC0, 0x80), 1.8));
            p.drawLine(QPointF(21, 11), QPointF(24, 6));
            star(p, QPointF(25, 5.5), 3.5, QColor(255, 240, 120));
            label(p, QStringLiteral("!!"), 23, 10);
            break;
        }
        case 17:
            drawIcon(p, Icon::Life, QRectF(8, 3, 16, 16));
            label(p, QStringLiteral("1UP"), 28, 10);
            break;
        case 18:
            crate(p, QRectF(8, 6, 16, 13));
            label(p, QStringLiteral("MAX"), 28, 9);
            break;
        case 19:
            crate(p, QRectF(7, 9, 18, 15));
            break;
        default: {
            static const std::array<Icon, 5> weapons{Icon::WeaponRapid, Icon::WeaponFire,
                                                     Icon::WeaponPiercing, Icon::WeaponExplosion,
                                                     Icon::WeaponMine};
            drawIcon(p, weapons[std::size_t(kind - 20)], icon);
            break;
        }
    }
    return img;
}

void base(QPainter& p) {
    QLinearGradient stone(0, 20, 0, 31);
    stone.setColorAt(0, QColor(0xC8, 0xC0, 0xB0));
    stone.setColorAt(1, QColor(0x70, 0x68, 0x60));
    p.setPen(QPen(kInk, 1.2));
    p.setBrush(stone);
    p.drawPolygon(
        QPolygonF({QPointF(3, 30.5), QPointF(6, 21), QPointF(26, 21), QPointF(29, 30.5)}));
    p.setBrush(QColor(0x50, 0x48, 0x40));
    p.drawRect(QRectF(13, 24, 6, 6.5));
}

void flag(QPainter& p, int frame) {
    p.setPen(QPen(kInk, 1.6));
    p.drawLine(QPointF(9, 21), QPointF(9, 2));
    p.setPen(QPen(kInk, 1.1));
    QPainterPath cloth;
    // Eight frames step the phase by a quarter of pi, so a ninth frame would equal frame 0 and the
    // animation loops without a jump.
    const qreal phase = frame * M_PI / 4;
    cloth.moveTo(9.5, 3);
    // Top edge left to right, then bottom edge back; the wave amplitude grows with i / 8, so the
    // cloth stays fixed where it meets the pole and moves most at the free end.
    for (int i = 1; i <= 8; ++i) {
        const qreal x = 9.5 + i * 2.2;
        cloth.lineTo(x, 3 + std::sin(phase + i * 0.8) * 1.2 * (i / 8.0));
    }
    for (int i = 8; i >= 0; --i) {
        const qreal x = 9.5 + i * 2.2;
        cloth.lineTo(x, 13 + std::sin(phase + i * 0.8) * 1.2 * (i / 8.0));
    }
    cloth.closeSubpath();
    QLinearGradient g(9, 3, 27, 13);
    g.setColorAt(0, QColor(0xFF, 0x40, 0x30));
    g.setColorAt(1, QColor(0xB0, 0x10, 0x18));
    p.setBrush(g);
    p.drawPath(cloth);
    // The star follows the wave at sample 3 with less amplitude, so it moves with the cloth.
    star(p, QPointF(16, 8 + std::sin(phase + 3 * 0.8) * 0.5), 3.4, QColor(0xFF, 0xE0, 0x40));
}

}  // namespace

// 25 kinds laid out five per row, a 5 x 5 sheet.
Patterns cookiePatterns() {
    Patterns out;
    out.columns = 5;
    for (int kind = 0; kind < 25; ++kind) out.images.push_back(cookie(kind));
    return out;
}

// Three rows of eight frames: the standing base with a waving flag, the destroyed base, and the
// base under a pulsing shield dome.
Patterns flagPatterns() {
    Patterns out;
    out.columns = 8;
    for (int f = 0; f < 8; ++f) {
        out.images.push_back(painted(32, 32, [f](QPainter& p) {
            base(p);
            flag(p, f);
        }));
    }
    for (int f = 0; f < 8; ++f) {
        out.images.push_back(painted(32, 32, [f](QPainter& p) {
            // Rubble under a fire that burns down to smoke.
            p.setPen(QPen(kInk, 1));
            // Seeded the same in every frame, so the rubble chips are identical across the row and
            // only the fire and smoke change.
            Rng rng(800);
            p.setBrush(QColor(0x50, 0x48, 0x40));
            p.drawPolygon(QPolygonF({QPointF(4, 30.5), QPointF(8, 26), QPointF(13, 28),
                                     QPointF(18, 25), QPointF(24, 27.5), QPointF(28, 30.5)}));
            for (int i = 0; i < 9; ++i) {
                p.setBrush(mix(QColor(0xB0, 0xA8, 0x98), QColor(0x60, 0x58, 0x50), rng.unit()));
                p.drawRect(
                    QRectF(rng.range(3, 25), rng.range(21, 27), rng.range(3, 6), rng.range(2, 4)));
            }
            // The fire radius goes 6, 9.5, 13, then 17.2, 15.6 and 14 over frames 3..5; frames 6
            // and 7 replace it with a smoke puff that rises 3 pixels and fades from alpha 150 to
            // 80.
            if (f < 6)
                drawFireball(p, QPointF(16, 18), 6 + (f < 3 ? f * 3.5 : 16 - f * 1.6), f / 6.0,
                             8100u + std::uint32_t(f), 32);
            else {
                p.setPen(Qt::NoPen);
                p.setBrush(QColor(70, 70, 70, f == 6 ? 150 : 80));
                p.drawEllipse(QPointF(15, 13 - (f - 6) * 3), 5, 4);
            }
        }));
    }
    for (int f = 0; f < 8; ++f) {
        out.images.push_back(painted(32, 32, [f](QPainter& p) {
            base(p);
            flag(p, f);
            QRadialGradient dome(QPointF(16, 18), 16);
            dome.setColorAt(0.65, QColor(80, 220, 255, 0));
            // The rim alpha cycles 90, 115, 140, 165 every four frames, so the dome pulses twice
            // while the flag waves once.
            dome.setColorAt(0.9, QColor(120, 230, 255, 90 + (f % 4) * 25));
            dome.setColorAt(1, QColor(230, 255, 255, 200));
            p.setPen(Qt::NoPen);
            p.setBrush(dome);
            p.drawEllipse(QPointF(16, 18), 16, 16);
        }));
    }
    return out;
}

}  // namespace tankdata
