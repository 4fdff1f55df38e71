// Tanks: the 28 kinds, their appearing sparkle, mode overlays, shield and freeze rings and the
// blast of a destroyed tank. Every tank is drawn facing up and turned by quarter turns.

#include "tools/tankdata/Draw.h"
#include "tools/tankdata/Items.h"

#include <QPainterPath>

#include <array>
#include <cmath>

namespace tankdata {

namespace {

// Builds the tank sheet and the effect sheets as Patterns, each a flat image list whose column
// count sets how it wraps into rows. lookOf turns a kind index into hull and turret colours,
// width, barrel style, bonus flag, player number and armour. drawTankUp paints that look facing up
// on a 32-pixel canvas, and tankPicture whitens it when flashing before passing it to
// quarterTurned. tankPatterns lays out every kind for every direction and flash state. The
// sparkle, overlay, muzzle, ring and blast sheets are painted frame by frame through the shared
// painted, quarterTurned, drawFireball and Rng helpers, with fixed seeds.
enum class Barrel { Single, Twin, Nozzle, Lance, Mortar, Layer };

// Everything drawTankUp needs to paint one kind. lookOf is the only place that fills it in.
struct TankLook {
    QColor hull;
    QColor turret;
    int width;  // outer width including the tracks
    Barrel barrel;
    // Set only for odd computer kinds. It swaps the turret colour for kBonusTurret and puts a pale
    // star on the dome.
    bool bonus;
    int player;  // 0 computer, else 1 or 2
    int armour;  // 0 plain, 1 side skirts, 2 heavy plates
};

// Weapon groups of the computer tanks, in kind-index order (four kinds per group).
const std::array<QColor, 6> kGroupColours{
    QColor(0xA4, 0xAC, 0xB4),  // normal gun: silver
    QColor(0x44, 0x8C, 0xE0),  // rapid gun: sky blue
    QColor(0xE8, 0x74, 0x24),  // fire gun: orange
    QColor(0x86, 0x88, 0x44),  // armour-piercing: olive drab
    QColor(0x94, 0x5C, 0xD0),  // explosion gun: violet
    QColor(0x9C, 0x64, 0x38),  // mine layer: brown
};
// Indexed by the same group number as kGroupColours, so the two arrays must keep the same order.
const std::array<Barrel, 6> kGroupBarrels{Barrel::Single, Barrel::Twin,   Barrel::Nozzle,
                                          Barrel::Lance,  Barrel::Mortar, Barrel::Layer};
// Player hull colours. The turret is the hull lightened by 1.12.
const QColor kPlayer1(0xF4, 0xCC, 0x2C);
const QColor kPlayer2(0x4C, 0xCC, 0x4C);
const QColor kBonusTurret(0xFF, 0x3C, 0xA8);

// Kinds 0..3 are the players: kind / 2 picks player 1 or 2. An odd kind is the big version (width
// 30, twin barrel, heavy plates), and an even kind is width 26 with a single barrel and no armour.
// Kinds 4..27 form six computer groups of four.
TankLook lookOf(int kind) {
    if (kind < 4) {
        const int player = kind / 2 + 1;
        const bool big = kind % 2 == 1;
        const QColor hull = player == 1 ? kPlayer1 : kPlayer2;
        return {
            hull,   shade(hull, 1.12), big ? 30 : 26, big ? Barrel::Twin : Barrel::Single, false,
            player, big ? 2 : 0};
    }
    // k runs 0..23, and k % 4 orders each group as plain light, bonus light, plain heavy, bonus
    // heavy. Example: kind 10 gives k 6, group 1, heavy and not bonus, so width 24 + 2 + 2 = 28
    // with side skirts (armour 1).
    const int k = kind - 4;
    const int group = k / 4;
    const QColor hull = kGroupColours[std::size_t(group)];
    const bool bonus = k % 2 == 1;
    // Each group has a light pair and a heavy pair; the tougher groups are bigger throughout.
    const bool heavy = k % 4 >= 2;
    static const std::array<int, 6> lightWidth{24, 24, 26, 28, 28, 26};
    // Heavy tanks add 2 pixels, and heavy rapid-gun tanks another 2. The widest result is 30, for
    // heavy groups 3 and 4, which still fits the 32-pixel image.
    const int width =
        lightWidth[std::size_t(group)] + (heavy ? 2 : 0) + (heavy && group == 1 ? 2 : 0);
    // Armour-piercing tanks get skirts even when light. Only heavy armour-piercing and heavy
    // explosion tanks get the full plates.
    const int armour = heavy ? (group == 3 || group == 4 ? 2 : 1) : (group == 3 ? 1 : 0);
    return {hull,  bonus ? kBonusTurret : shade(hull, 1.15),
            width, kGroupBarrels[std::size_t(group)],
            bonus, 0,
            armour};
}

// Fills and outlines the starPath shape. turn rotates the star, which the memory aura uses to
// align each star with its position on the ring.
void drawStar(QPainter& p, QPointF centre, qreal outer, qreal inner, QColor fill, QColor edge,
              qreal turn = 0) {
    p.setPen(QPen(edge, 0.8));
    p.setBrush(fill);
    p.drawPath(starPath(centre, outer, inner, turn));
}

// Each tube runs from its muzzle top down to turretY, the turret centre, so drawTankUp must call
// this before painting the dome, which hides the barrel bases. Tubes are shaded left to right to
// look round. All barrels are centred on x = 16; the twin ones sit 2.4 pixels to either side.
void drawBarrel(QPainter& p, const TankLook& look, qreal turretY) {
    const QColor metal = shade(look.hull, 0.55);
    const QColor rim(20, 20, 24);
    p.setPen(QPen(rim, 1));
    const auto tube = [&](qreal x, qreal w, qreal top) {
        QLinearGradient g(x - w / 2, 0, x + w / 2, 0);
        g.setColorAt(0, shade(metal, 1.5));
        g.setColorAt(1, shade(metal, 0.8));
        p.setBrush(g);
        p.drawRect(QRectF(x - w / 2, top, w, turretY - top));
    };
    switch (look.barrel) {
        case Barrel::Single:
            tube(16, 3.4, 1.5);
            break;
        case Barrel::Twin:
            tube(13.6, 2.6, 2.5);
            tube(18.4, 2.6, 2.5);
            break;
        // A wider tube that starts lower, with a yellow band across the muzzle from y 3.5 to 6.5.
        case Barrel::Nozzle:
            tube(16, 5, 6);
            p.setBrush(QColor(0xFF, 0xC8, 0x40));
            p.drawRect(QRectF(13, 3.5, 6, 3));
            break;
        // The longest tube, reaching y 0.5, capped by a dark collar at the tip.
        case Barrel::Lance:
            tube(16, 4, 0.5);
            p.setBrush(shade(metal, 0.7));
            p.drawRect(QRectF(13.5, 0.5, 5, 3));
            break;
        // A short, fat tube with a lighter ring near its mouth.
        case Barrel::Mortar:
            tube(16, 6.5, 5);
            p.setBrush(shade(metal, 1.3));
            p.drawRect(QRectF(12, 4, 8, 2.5));
            break;
        case Barrel::Layer:
            tube(16, 3, 5);
            break;
    }
}

// The width is centred on x = 16 and the hull height, width - 2, is centred on y = 18, which
// leaves the top rows free for the barrel. Width 26 gives left 3 and top 6, with the body ending
// at y 30. Width 30 gives left 1 and top 4, with the body reaching the bottom edge at 32.
QImage drawTankUp(int kind) {
    const TankLook look = lookOf(kind);
    QImage img = newImage(32, 32);
    QPainter p(&img);
    prepare(p);
    const qreal w = look.width;
    const qreal h = w - 2;
    const qreal left = 16 - w / 2;
    const qreal top = 18 - h / 2;
    // Tanks 28 or more wide get 7-pixel tracks. The same threshold picks the 7-pixel turret radius
    // below.
    const qreal track = w >= 28 ? 7 : 6;
    const QColor outline(18, 18, 22);

    // Tracks with tread bars.
    for (int side = 0; side < 2; ++side) {
        const qreal x = side == 0 ? left : left + w - track;
        p.setPen(QPen(outline, 1));
        p.setBrush(QColor(0x3A, 0x3A, 0x3E));
        // Inset by half a pixel so that, together with its 1-pixel outline, the track spans x to x
        // + track.
        p.drawRoundedRect(QRectF(x + 0.5, top + 0.5, track - 1, h - 1), 2, 2);
        p.setPen(QPen(QColor(0x70, 0x70, 0x74), 1));
        // Tread bars every 3 pixels, starting 2.5 below the track top and stopping 1.5 above its
        // bottom.
        for (qreal y = top + 2.5; y < top + h - 1.5; y += 3)
            p.drawLine(QPointF(x + 1.5, y), QPointF(x + track - 1.5, y));
    }

    // Hull with a lit front and a darker rear.
    const QRectF hull(left + track - 1.5, top + 1.5, w - 2 * track + 3, h - 3);
    // The hull overlaps each track by 1.5 pixels so no gap shows between them. With width 26 and
    // 6-pixel tracks it spans x 7.5 to 24.5.
    QLinearGradient body(0, hull.top(), 0, hull.bottom());
    body.setColorAt(0, shade(look.hull, 1.35));
    body.setColorAt(0.35, look.hull);
    body.setColorAt(1, shade(look.hull, 0.7));
    p.setPen(QPen(outline, 1));
    p.setBrush(body);
    p.drawRoundedRect(hull, 2.5, 2.5);
    if (look.armour >= 1) {
        p.setBrush(shade(look.hull, 0.8));
        // Side skirts cover both tracks near the front, starting 4 pixels below the body top.
        p.drawRect(QRectF(left - 0.5 + 0.5, top + 4, track, 5));
        p.drawRect(QRectF(left + w - track - 0.5 + 0.5, top + 4, track, 5));
    }
    if (look.armour >= 2) {
        p.setBrush(shade(look.hull, 0.8));
        // Heavy plates cover both tracks 10 pixels above the rear, and a rivet goes in each hull
        // corner.
        p.drawRect(QRectF(left + 0.5, top + h - 10, track, 5));
        p.drawRect(QRectF(left + w - track, top + h - 10, track, 5));
        p.setPen(Qt::NoPen);
        p.setBrush(shade(look.hull, 1.5));
        for (const QPointF& rivet :
             {QPointF(hull.left() + 2, hull.top() + 2), QPointF(hull.right() - 2, hull.top() + 2),
              QPointF(hull.left() + 2, hull.bottom() - 2),
              QPointF(hull.right() - 2, hull.bottom() - 2)})
            p.drawEllipse(rivet, 0.9, 0.9);
    }
    // Player tanks wear rank bars on the rear deck: one for player 1, two for player 2.
    if (look.player > 0) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(250, 250, 250));
        // Bars stack upward from 3.5 above the hull bottom, 2.5 pixels apart.
        for (int bar = 0; bar < look.player; ++bar)
            p.drawRect(QRectF(13, hull.bottom() - 3.5 - bar * 2.5, 6, 1.5));
    }
    // Mine layers carry a rack of mines at the back.
    if (look.barrel == Barrel::Layer) {
        p.setPen(QPen(outline, 0.8));
        p.setBrush(QColor(0x30, 0x30, 0x30));
        // Two mines at x 13 and 19 near the hull rear, each with a red centre.
        p.drawEllipse(QPointF(13, hull.bottom() - 2.5), 2, 2);
        p.drawEllipse(QPointF(19, hull.bottom() - 2.5), 2, 2);
        p.setBrush(QColor(0xFF, 0x50, 0x30));
        p.drawEllipse(QPointF(13, hull.bottom() - 2.5), 0.7, 0.7);
        p.drawEllipse(QPointF(19, hull.bottom() - 2.5), 0.7, 0.7);
    }

    // Turret centre. drawBarrel ends its tubes here, and the dome and its emblem are centred here.
    const qreal turretY = 18;
    drawBarrel(p, look, turretY);

    const qreal radius = look.width >= 28 ? 7 : 6;
    // The gradient centre sits up and left of the dome so light falls from the upper left. The 1.4
    // factor carries the shading past the dome edge.
    QRadialGradient dome(QPointF(14.5, turretY - 2), radius * 1.4);
    dome.setColorAt(0, shade(look.turret, 1.45));
    dome.setColorAt(0.6, look.turret);
    dome.setColorAt(1, shade(look.turret, 0.65));
    p.setPen(QPen(outline, 1));
    p.setBrush(dome);
    p.drawEllipse(QPointF(16, turretY), radius, radius);
    // Bonus tanks get a pale star almost as wide as the dome, and players a white star 2 pixels
    // inside it. All other computer tanks get a plain darker hub.
    if (look.bonus)
        drawStar(p, QPointF(16, turretY), radius - 1.2, (radius - 1.2) * 0.45,
                 QColor(255, 255, 210), QColor(120, 0, 60));
    else if (look.player > 0)
        drawStar(p, QPointF(16, turretY), radius - 2, (radius - 2) * 0.45, QColor(255, 255, 255),
                 shade(look.hull, 0.5));
    else {
        p.setPen(Qt::NoPen);
        p.setBrush(shade(look.turret, 0.7));
        p.drawEllipse(QPointF(16, turretY), 1.8, 1.8);
    }
    return img;
}

}  // namespace

// Paints the tank facing up and blends it 0.65 toward white when flash is set. It then hands the
// result and direction to quarterTurned.
QImage tankPicture(int kind, int direction, bool flash) {
    QImage up = drawTankUp(kind);
    if (flash) up = whitened(up, 0.65);
    return quarterTurned(up, direction);
}

Patterns tankPatterns() {
    Patterns out;
    out.columns = 28;
    for (int row = 0; row < 8; ++row)
        for (int kind = 0; kind < 28; ++kind)
            out.images.push_back(tankPicture(kind, row % 4, row >= 4));
    return out;
}

Patterns spawnPatterns() {
    Patterns out;
    out.columns = 8;
    for (int f = 0; f < 8; ++f) {
        out.images.push_back(painted(32, 32, [f](QPainter& p) {
            const qreal pulse = 0.5 + 0.5 * std::sin(f * M_PI / 4);
            const qreal turn = f * M_PI / 16;
            QRadialGradient glow(QPointF(16, 16), 15);
            glow.setColorAt(0, QColor(255, 255, 255, 220));
            glow.setColorAt(0.4, QColor(120, 220, 255, int(120 + 80 * pulse)));
            glow.setColorAt(1, QColor(40, 120, 255, 0));
            p.setPen(Qt::NoPen);
            p.setBrush(glow);
            p.drawEllipse(QPointF(16, 16), 15, 15);
            for (int ray = 0; ray < 4; ++ray) {
                const qreal a = turn + ray * M_PI / 2;
                // Rays stretch from 9 to 15 as pulse rises, while the ring below shrinks from
                // radius 14 to 4, so the two move against each other.
                const qreal len = 9 + 6 * pulse;
                QPainterPath spike;
                spike.moveTo(16 + std::cos(a) * len, 16 + std::sin(a) * len);
                spike.lineTo(16 + std::cos(a + 0.35) * 3, 16 + std::sin(a + 0.35) * 3);
                spike.lineTo(16 + std::cos(a - 0.35) * 3, 16 + std::sin(a - 0.35) * 3);
                spike.closeSubpath();
                p.setBrush(QColor(255, 255, 255, 235));
                p.drawPath(spike);
            }
            p.setPen(QPen(QColor(160, 230, 255, 200), 1.2));
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(QPointF(16, 16), 4 + 10 * (1 - pulse), 4 + 10 * (1 - pulse));
        }));
    }
    return out;
}

Patterns modeOverlayPatterns() {
    Patterns out;
    out.columns = 4;
    // 0..3 amphibious skirt (turning), 4..7 anti-skid cleats by direction, 8..11 frontal shield by
    // direction, 12..15 memory aura (turning).
    for (int f = 0; f < 4; ++f) {
        out.images.push_back(painted(32, 32, [f](QPainter& p) {
            p.setBrush(Qt::NoBrush);
            p.setPen(QPen(QColor(40, 110, 220, 200), 3));
            p.drawEllipse(QPointF(16, 16), 14, 14);
            QPen dash(QColor(200, 240, 255, 240), 2, Qt::CustomDashLine, Qt::RoundCap);
            dash.setDashPattern({3, 4});
            // Dash offset is measured in pen widths. One dash plus gap spans 3 + 4 = 7, and the
            // four frames step 1.75 each, so the dashes march one full period and loop.
            dash.setDashOffset(f * 1.75);
            p.setPen(dash);
            p.drawEllipse(QPointF(16, 16), 14, 14);
        }));
    }
    // Painted once along the left and right edges, then quarter-turned for each direction to give
    // images 4..7.
    const QImage cleats = painted(32, 32, [](QPainter& p) {
        p.setPen(QPen(QColor(20, 20, 20), 0.8));
        p.setBrush(QColor(0xD8, 0xD8, 0xE0));
        for (int i = 0; i < 5; ++i) {
            const qreal y = 5 + i * 5.5;
            p.drawPolygon(QPolygonF({QPointF(3, y), QPointF(0, y + 1.8), QPointF(3, y + 3.6)}));
            p.drawPolygon(QPolygonF({QPointF(29, y), QPointF(32, y + 1.8), QPointF(29, y + 3.6)}));
        }
        p.setBrush(QColor(0x60, 0xC0, 0xFF));
        p.drawRect(QRectF(2, 4, 2, 24));
        p.drawRect(QRectF(28, 4, 2, 24));
    });
    for (int d = 0; d < 4; ++d) out.images.push_back(quarterTurned(cleats, d));
    // The arc sits across the top edge, the front of an up-facing tank. It is turned like the
    // cleats to give images 8..11.
    const QImage shield = painted(32, 32, [](QPainter& p) {
        QPainterPath arc;
        arc.moveTo(1, 9);
        arc.quadTo(16, -3, 31, 9);
        arc.lineTo(31, 12);
        arc.quadTo(16, 2, 1, 12);
        arc.closeSubpath();
        QLinearGradient g(0, 0, 0, 12);
        g.setColorAt(0, QColor(230, 250, 255, 250));
        g.setColorAt(1, QColor(60, 170, 255, 200));
        p.setPen(QPen(QColor(20, 60, 140), 1));
        p.setBrush(g);
        p.drawPath(arc);
    });
    for (int d = 0; d < 4; ++d) out.images.push_back(quarterTurned(shield, d));
    for (int f = 0; f < 4; ++f) {
        out.images.push_back(painted(32, 32, [f](QPainter& p) {
            p.setPen(QPen(QColor(200, 150, 255, 160), 2.5));
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(QPointF(16, 16), 14, 14);
            for (int s = 0; s < 4; ++s) {
                // Four stars a quarter turn apart, advancing pi/8 per frame. Four frames cover the
                // pi/2 spacing, so the aura loops.
                const qreal a = f * M_PI / 8 + s * M_PI / 2;
                drawStar(p, QPointF(16 + std::cos(a) * 13.5, 16 + std::sin(a) * 13.5), 3.4, 1.4,
                         QColor(255, 230, 120), QColor(120, 60, 0), a);
            }
        }));
    }
    return out;
}

// Two rows of four: the small flash (7 by 6) in the four directions, then the large one (9 by 8).
// The flash is centred at y = 6, the end toward which up-facing barrels point.
Patterns muzzlePatterns() {
    Patterns out;
    out.columns = 4;
    for (int f = 0; f < 2; ++f) {
        const QImage flash = painted(32, 32, [f](QPainter& p) {
            QRadialGradient g(QPointF(16, 6), f == 0 ? 7 : 9);
            g.setColorAt(0, QColor(255, 255, 230));
            g.setColorAt(0.5, QColor(255, 200, 80, 220));
            g.setColorAt(1, QColor(255, 120, 0, 0));
            p.setPen(Qt::NoPen);
            p.setBrush(g);
            p.drawEllipse(QPointF(16, 6), f == 0 ? 7 : 9, f == 0 ? 6 : 8);
        });
        for (int d = 0; d < 4; ++d) out.images.push_back(quarterTurned(flash, d));
    }
    return out;
}

// Three rows of eight 48-pixel frames, larger than a tank so the ring surrounds it. Row 0 is a
// bubble with three white arcs. Rows 1 and 2 are a ring with six spikes; in row 2 the alpha
// alternates between 230 and 110 on even and odd frames, the fill is fainter and a moving crack
// line is added.
Patterns ringPatterns() {
    Patterns out;
    out.columns = 8;
    for (int group = 0; group < 3; ++group)
        for (int f = 0; f < 8; ++f) {
            out.images.push_back(painted(48, 48, [group, f](QPainter& p) {
                const QPointF c(24, 24);
                const qreal turn = f * M_PI / 16;
                if (group == 0) {
                    QRadialGradient bubble(c, 23);
                    bubble.setColorAt(0.72, QColor(80, 200, 255, 0));
                    bubble.setColorAt(0.9, QColor(120, 220, 255, 110));
                    bubble.setColorAt(1, QColor(220, 250, 255, 200));
                    p.setPen(Qt::NoPen);
                    p.setBrush(bubble);
                    p.drawEllipse(c, 23, 23);
                    p.setPen(QPen(QColor(255, 255, 255, 230), 2, Qt::SolidLine, Qt::RoundCap));
                    for (int s = 0; s < 3; ++s) {
                        // drawArc takes angles in sixteenths of a degree. At frame 0 the arcs
                        // start at 0, 1920 and 3840, that is 0, 120 and 240 degrees, and each is
                        // 40 degrees long.
                        const int start = int((turn + s * 2 * M_PI / 3) * 180 / M_PI * 16);
                        p.drawArc(QRectF(2, 2, 44, 44), start, 40 * 16);
                    }
                } else {
                    const bool ending = group == 2;
                    const int alpha = ending ? (f % 2 == 0 ? 230 : 110) : 230;
                    p.setPen(QPen(QColor(170, 230, 255, alpha), 2));
                    p.setBrush(QColor(200, 240, 255, ending ? 30 : 60));
                    p.drawEllipse(c, 21, 21);
                    for (int s = 0; s < 6; ++s) {
                        const qreal a = turn + s * M_PI / 3;
                        const QPointF tip = c + QPointF(std::cos(a) * 23, std::sin(a) * 23);
                        const QPointF base = c + QPointF(std::cos(a) * 17, std::sin(a) * 17);
                        p.setPen(
                            QPen(QColor(255, 255, 255, alpha), 2, Qt::SolidLine, Qt::RoundCap));
                        p.drawLine(base, tip);
                        const QPointF mid = c + QPointF(std::cos(a) * 20, std::sin(a) * 20);
                        const QPointF side(std::cos(a + M_PI / 2) * 2.5,
                                           std::sin(a + M_PI / 2) * 2.5);
                        p.setPen(QPen(QColor(210, 245, 255, alpha), 1.2));
                        p.drawLine(mid - side, mid + side);
                    }
                    if (ending) {
                        p.setPen(QPen(QColor(255, 255, 255, 180), 1));
                        const qreal a = f * 0.7;
                        p.drawLine(c + QPointF(std::cos(a) * 21, std::sin(a) * 21),
                                   c + QPointF(std::cos(a + 0.3) * 15, std::sin(a + 0.3) * 15));
                    }
                }
            }));
        }
    return out;
}

// Eight 48-pixel frames. The fireball radius swells from 8 to 23 and sinks back to 20, while
// drawFireball receives progress f / 7 (0 to 1) and a per-frame seed of 4800 + f.
Patterns tankBlastPatterns() {
    Patterns out;
    out.columns = 8;
    const std::array<qreal, 8> radius{8, 14, 18, 21, 23, 23, 22, 20};
    for (int f = 0; f < 8; ++f) {
        out.images.push_back(painted(48, 48, [&radius, f](QPainter& p) {
            drawFireball(p, QPointF(24, 24), radius[std::size_t(f)], f / 7.0,
                         4800u + std::uint32_t(f), 48);
            // Debris appears only in frames 2..5. A seed of 90 + f places six dark fragments 12 to
            // 22 pixels from the centre.
            if (f >= 2 && f <= 5) {
                Rng rng(90 + std::uint64_t(f));
                p.setPen(Qt::NoPen);
                for (int i = 0; i < 6; ++i) {
                    const qreal a = rng.range(0, 2 * M_PI), r = rng.range(12, 22);
                    p.setBrush(QColor(60, 50, 45, 220));
                    p.drawRect(QRectF(24 + std::cos(a) * r, 24 + std::sin(a) * r, 2.5, 2.5));
                }
            }
        }));
    }
    return out;
}

}  // namespace tankdata
