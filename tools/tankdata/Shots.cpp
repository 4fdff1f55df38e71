// Shots, their bursts, the cell-by-cell blast, fires and mines.

#include "tools/tankdata/Draw.h"
#include "tools/tankdata/Items.h"

#include <QPainterPath>

#include <array>
#include <cmath>

namespace tankdata {

namespace {

QImage bulletUp(int weapon, int frame) {
    QImage img = newImage(16, 16);
    QPainter p(&img);
    prepare(p);
    const qreal flicker = 0.75 + 0.25 * std::sin(frame * M_PI / 2);
    p.setPen(Qt::NoPen);
    switch (weapon) {
        case 0: {
            QLinearGradient trail(0, 8, 0, 15);
            trail.setColorAt(0, QColor(255, 220, 120, int(180 * flicker)));
            trail.setColorAt(1, QColor(255, 160, 40, 0));
            p.setBrush(trail);
            p.drawRect(QRectF(6.5, 8, 3, 7));
            QRadialGradient ball(QPointF(7.4, 5.6), 4.5);
            ball.setColorAt(0, QColor(255, 255, 255));
            ball.setColorAt(0.5, QColor(255, 236, 120));
            ball.setColorAt(1, QColor(210, 140, 20));
            p.setBrush(ball);
            p.setPen(QPen(QColor(90, 50, 0), 0.8));
            p.drawRoundedRect(QRectF(5.5, 3, 5, 7), 2.5, 2.5);
            break;
        }
        case 1: {
            for (int i = 0; i < 3; ++i) {
                // The three trail dots fade by 20 each step; even at the lowest flicker of 0.5 the
                // last one keeps alpha 45-40=5.
                p.setBrush(QColor(120, 210, 255, int(90 * flicker) - i * 20));
                p.drawRect(QRectF(7, 8 + i * 2.5, 2, 2));
            }
            QLinearGradient body(0, 2, 0, 9);
            body.setColorAt(0, QColor(255, 255, 255));
            body.setColorAt(1, QColor(80, 180, 255));
            p.setBrush(body);
            p.setPen(QPen(QColor(10, 60, 120), 0.7));
            p.drawRoundedRect(QRectF(6.5, 2, 3, 8), 1.5, 1.5);
            break;
        }
        case 2: {
            // Seeding with 2200+frame gives each frame a different fireball.
            drawFireball(p, QPointF(8, 7), 5.5 + flicker, 0.15, 2200u + std::uint32_t(frame), 16);
            break;
        }
        case 3: {
            QRadialGradient glow(QPointF(8, 2.5), 4);
            glow.setColorAt(0, QColor(255, 240, 200, int(255 * flicker)));
            glow.setColorAt(1, QColor(255, 60, 20, 0));
            p.setBrush(glow);
            p.drawEllipse(QPointF(8, 2.5), 4, 4);
            p.setPen(QPen(QColor(10, 10, 10), 0.8));
            p.setBrush(QColor(0x8A, 0x90, 0x98));
            p.drawPolygon(QPolygonF({QPointF(8, 1), QPointF(9.6, 4), QPointF(9.6, 12),
                                     QPointF(6.4, 12), QPointF(6.4, 4)}));
            p.setBrush(QColor(0xE0, 0x30, 0x20));
            p.drawPolygon(QPolygonF({QPointF(6.4, 12), QPointF(4.5, 15), QPointF(8, 13.5),
                                     QPointF(11.5, 15), QPointF(9.6, 12)}));
            break;
        }
        default: {
            QRadialGradient spark(QPointF(8, 12.5), 3.5);
            spark.setColorAt(0, QColor(255, 255, 200, int(255 * flicker)));
            spark.setColorAt(1, QColor(255, 120, 0, 0));
            p.setBrush(spark);
            p.drawEllipse(QPointF(8, 12.5), 3.5, 3.5);
            QRadialGradient bomb(QPointF(6.8, 6), 6);
            bomb.setColorAt(0, QColor(220, 190, 255));
            bomb.setColorAt(0.4, QColor(120, 70, 180));
            bomb.setColorAt(1, QColor(40, 10, 70));
            p.setPen(QPen(QColor(20, 0, 30), 0.8));
            p.setBrush(bomb);
            p.drawEllipse(QPointF(8, 7.5), 4.5, 4.5);
            break;
        }
    }
    return img;
}

// mine() indexes this without a check, so `level` must be 0..3.
const std::array<QColor, 4> kMineColours{QColor(0xB0, 0xB8, 0xC0), QColor(0xF0, 0xD0, 0x30),
                                         QColor(0xF0, 0x80, 0x20), QColor(0xF0, 0x28, 0x28)};

// `arming` (0..1) scales the alpha of the spikes, shell and lamp. The lamp is brightened only when
// arming reaches 1 and is dimmed below that. A positive `pulse` adds a red glow under everything.
QImage mine(int level, qreal arming, qreal pulse) {
    QImage img = newImage(16, 16);
    QPainter p(&img);
    prepare(p);
    const QPointF c(8, 8);
    const int alpha = int(255 * arming);
    if (pulse > 0) {
        QRadialGradient glow(c, 8);
        glow.setColorAt(0.3, QColor(255, 60, 40, int(200 * pulse)));
        glow.setColorAt(1, QColor(255, 0, 0, 0));
        p.setPen(Qt::NoPen);
        p.setBrush(glow);
        p.drawEllipse(c, 8, 8);
    }
    p.setPen(QPen(QColor(20, 20, 20, alpha), 1));
    // Four spikes of length 7 point diagonally, at 45°, 135°, 225° and 315°.
    for (int i = 0; i < 4; ++i) {
        const qreal a = i * M_PI / 2 + M_PI / 4;
        p.drawLine(c, c + QPointF(std::cos(a) * 7, std::sin(a) * 7));
    }
    QRadialGradient shell(QPointF(6.5, 6.5), 6);
    shell.setColorAt(0, withAlpha(QColor(140, 140, 140), alpha));
    shell.setColorAt(1, withAlpha(QColor(40, 40, 44), alpha));
    p.setBrush(shell);
    p.drawEllipse(c, 5, 5);
    const QColor light = kMineColours[std::size_t(level)];
    p.setPen(Qt::NoPen);
    p.setBrush(withAlpha(arming >= 1 ? shade(light, 1.2) : shade(light, 0.6), alpha));
    p.drawEllipse(c, 2.2, 2.2);
    return img;
}

// A shape-of-flame coverage in a 48 x 48 picture: everything within `reach` of the centre square.
qreal blobEdge(int x, int y, qreal reach, std::uint32_t seed) {
    // Returns the pixel centre's distance to the square 16..32, which is 0 inside it, shifted by
    // up to ±3 with noise and divided by reach; values below 1 count as covered. Pixel (40,24) is
    // 8.5 away, so with neutral noise and reach 13 it gives 0.65.
    const qreal px = x + 0.5, py = y + 0.5;
    const qreal dx = std::max({16.0 - px, 0.0, px - 32.0});
    const qreal dy = std::max({16.0 - py, 0.0, py - 32.0});
    const qreal d = std::sqrt(dx * dx + dy * dy);
    const qreal n = tiledNoise(px / 4.0, py / 4.0, 4, seed);
    return (d + (n - 0.5) * 6) / reach;
}

QColor blastColour(qreal heat, int frame) {
    // Higher heat picks hot over warm over cool, and each band drifts darker as frame/7 grows.
    // Heat 0.75 mixes warm and hot half and half.
    const qreal age = frame / 7.0;
    const QColor hot = mix(QColor(255, 250, 200), QColor(255, 160, 30), age * 1.3);
    const QColor warm = mix(QColor(255, 130, 10), QColor(160, 30, 10), age);
    const QColor cool = mix(QColor(200, 30, 0), QColor(60, 50, 50), age);
    return heat > 0.5 ? mix(warm, hot, (heat - 0.5) * 2) : mix(cool, warm, heat * 2);
}

QImage flame(int group, int frame) {
    static const std::array<std::array<QColor, 3>, 3> colours{{
        {QColor(255, 250, 200), QColor(255, 170, 30), QColor(200, 50, 0)},
        {QColor(255, 220, 240), QColor(255, 60, 120), QColor(150, 0, 60)},
        {QColor(230, 255, 255), QColor(60, 200, 255), QColor(0, 70, 190)},
    }};
    const auto& c = colours[std::size_t(group)];
    QImage img = newImage(16, 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            const qreal up = 1 - (y + 0.5) / 16;  // 0 at the bottom, 1 at the top
            // Sampling the noise at y+2·frame moves its pattern up two pixels per frame, which
            // makes the flame rise.
            const qreal n = tiledNoise(x / 3.0, (y + frame * 2.0) / 3.0, 16, 7300u);
            // The tongue term has two periods across the width, shifts with the frame and is
            // weighted by `up`, so the tips sway more than the base.
            const qreal tongue = 0.55 + 0.45 * std::sin((x + 0.5) / 16 * 2 * M_PI * 2 + frame);
            const qreal heat = (1 - up * 1.25) + (n - 0.5) * 0.8 + (tongue - 0.5) * 0.35 * up;
            if (heat <= 0.05) continue;
            QColor col =
                heat > 0.6 ? mix(c[1], c[0], (heat - 0.6) / 0.4) : mix(c[2], c[1], heat / 0.6);
            // Alpha reaches 255 once heat is 0.4; pixels at or below 0.05 stay transparent.
            col.setAlpha(int(255 * std::min(1.0, heat * 2.5)));
            img.setPixelColor(x, y, col);
        }
    return img;
}

}  // namespace

// Sixteen pictures in four columns: each row is one quarter-turn direction of the upright shot,
// and each column one of the four flicker frames.
Patterns bulletPatterns(int weapon) {
    Patterns out;
    out.columns = 4;
    for (int d = 0; d < 4; ++d)
        for (int f = 0; f < 4; ++f) out.images.push_back(quarterTurned(bulletUp(weapon, f), d));
    return out;
}

// Rows 0..3 are levels 0..3 arming at 0.35, 0.57, 0.78 and 1.0. A fifth row holds the armed
// level-3 mine pulsing at about 0.69, 0.96, 0.96 and 0.69.
Patterns minePatterns() {
    Patterns out;
    out.columns = 4;
    for (int level = 0; level < 4; ++level)
        for (int f = 0; f < 4; ++f) out.images.push_back(mine(level, 0.35 + 0.65 * f / 3.0, 0));
    for (int f = 0; f < 4; ++f)
        out.images.push_back(mine(3, 1, 0.25 + 0.75 * std::sin((f + 1) * M_PI / 5)));
    return out;
}

Patterns burstPatterns(int size) {
    Patterns out;
    out.columns = 6;
    // Size 33 selects the heavy style on a 32-pixel picture, 16 selects a spark burst, and any
    // other size a plain fireball.
    const bool heavy = size == 33;
    const int px = heavy ? 32 : size;
    for (int f = 0; f < 6; ++f) {
        out.images.push_back(painted(px, px, [heavy, px, f](QPainter& p) {
            const QPointF c(px / 2.0, px / 2.0);
            const qreal t = f / 5.0;
            // Eight rays move outward from radius 1..3 at t=0 to 6..8 at t=1, while the core
            // shrinks from radius 4 to 0.5 and everything fades out.
            if (px == 16) {
                p.setPen(QPen(QColor(255, 240, 160, int(255 * (1 - t))), 1.4, Qt::SolidLine,
                              Qt::RoundCap));
                for (int r = 0; r < 8; ++r) {
                    const qreal a = r * M_PI / 4 + 0.2;
                    p.drawLine(c + QPointF(std::cos(a), std::sin(a)) * (1 + 5 * t),
                               c + QPointF(std::cos(a), std::sin(a)) * (3 + 5 * t));
                }
                p.setPen(Qt::NoPen);
                p.setBrush(QColor(255, 255, 220, int(230 * (1 - t))));
                p.drawEllipse(c, 3.5 * (1 - t) + 0.5, 3.5 * (1 - t) + 0.5);
            } else if (!heavy) {
                // The radius is 6+8·sin((0.8t+0.1)π): about 8.5 in the first and last frames, and
                // it peaks at 14 when t is 0.5.
                drawFireball(p, c, 6 + 8 * std::sin((t * 0.8 + 0.1) * M_PI), t,
                             3200u + std::uint32_t(f), px);
            } else {
                // The heavy burst adds a white shock ring growing from radius 4 to 15 behind its
                // fireball.
                p.setPen(QPen(QColor(255, 255, 255, int(220 * (1 - t))), 2));
                p.setBrush(Qt::NoBrush);
                p.drawEllipse(c, 4 + 11 * t, 4 + 11 * t);
                drawFireball(p, c, 5 + 9 * std::sin((t * 0.85 + 0.1) * M_PI), t,
                             3300u + std::uint32_t(f), px);
            }
        }));
    }
    return out;
}

Patterns blastPatterns() {
    // Each frame paints one 48 x 48 blob and cuts it into a 3 x 3 grid of 16 x 16 tiles, in row
    // order, so shape 4 is the centre. The nine columns make each row of the 72 pictures one
    // frame.
    Patterns out;
    out.columns = 9;
    for (int f = 0; f < 8; ++f) {
        // Reach 8, then 13 for frames 1..5, then 11, so the blast swells and then draws back while
        // frames 6 and 7 fade to 75 % and 45 %.
        const qreal reach = f == 0 ? 8 : f < 6 ? 13 : 11;
        QImage blob = newImage(48, 48);
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 48; ++x) {
                const qreal e = blobEdge(x, y, reach, 5100u + std::uint32_t(f));
                if (e >= 1) continue;
                const qreal n = tiledNoise(x / 4.0, y / 4.0, 4, 5200u + std::uint32_t(f));
                // At the core (e=0) with neutral noise the heat is 0.85; near the edge (e=0.9) it
                // drops to 0.13.
                const qreal heat = std::clamp(0.85 - e * 0.8 + (n - 0.5) * 0.6, 0.0, 1.0);
                QColor col = blastColour(heat, f);
                const qreal fade = f >= 6 ? (f == 6 ? 0.75 : 0.45) : 1;
                // Alpha stays full up to e=0.8 and falls linearly to zero at the blob's edge,
                // which softens the rim.
                col.setAlpha(int(255 * std::min(1.0, (1 - e) * 5) * fade));
                blob.setPixelColor(x, y, col);
            }
        for (int shape = 0; shape < 9; ++shape)
            out.images.push_back(blob.copy((shape % 3) * 16, (shape / 3) * 16, 16, 16));
    }
    return out;
}

// Twenty-four pictures: one row of eight frames for each of the three palettes.
Patterns firePatterns() {
    Patterns out;
    out.columns = 8;
    for (int group = 0; group < 3; ++group)
        for (int f = 0; f < 8; ++f) out.images.push_back(flame(group, f));
    return out;
}

}  // namespace tankdata
