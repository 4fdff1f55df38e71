// Map chips of "Back" and the wall shadows of "Shadow".
//
// Chips come in groups of four variants that the maps place side by side, so every textured kind
// uses a texture that repeats every 16 pixels; variants differ only inside the cell.

#include "tools/tankdata/Draw.h"
#include "tools/tankdata/Items.h"

#include <array>
#include <cmath>
#include <functional>

namespace tankdata {

namespace {

using Texel = std::function<QColor(int x, int y)>;

// Paints the 16-pixel map chips of the "Back" sheet and the wall shadow masks of the "Shadow"
// sheet. Most chips start from fill16, which asks a per-pixel Texel function for every colour, and
// several then add details with a QPainter. Noise comes from tile, which scales tiledNoise so
// that, at the scales used here, it repeats once per chip. backPatterns appends the kinds in a
// fixed order in rows of four, so a chip's index follows from that order. shadowPatterns turns
// each pattern number below 192 into one mask through shadowCovers.
QImage fill16(const Texel& texel) {
    QImage img = newImage(16, 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) img.setPixelColor(x, y, texel(x, y));
    return img;
}

// Divides the coordinates by scale and asks for a period of 16 / scale in those units, which is
// again 16 pixels. For example, scale 4 gives period 4 while x / 4 runs 0..3.75. All callers pass
// 2 or 4, which divide 16 exactly; the int conversion would truncate any other quotient.
double tile(int x, int y, double scale, std::uint32_t seed) {
    const int period = int(16 / scale);
    return tiledNoise(x / scale, y / scale, period, seed);
}

// Frame 0 is plain ice. Frames 1..3 add a sparkle cross that steps from (6.5, 9) to (10, 6) to
// (13.5, 3), moving up and right. The faint diagonal highlight appears in every frame.
QImage ice(int frame) {
    QImage img = fill16([](int x, int y) {
        const double n = tile(x, y, 4, 11) * 0.6 + tile(x, y, 2, 12) * 0.4;
        // Adds 0.12 brightness along diagonal bands that repeat every 8 pixels in x.
        const double streak = std::fmod(x + y * 0.5 + 16, 8.0) < 1 ? 0.12 : 0;
        return mix(QColor(0x9C, 0xCC, 0xEC), QColor(0xEC, 0xF8, 0xFF), n * 0.9 + streak);
    });
    QPainter p(&img);
    prepare(p);
    if (frame > 0) {
        const QPointF c(3 + frame * 3.5, 12 - frame * 3);
        p.setPen(QPen(QColor(255, 255, 255, 240), 1));
        p.drawLine(c - QPointF(2.5, 0), c + QPointF(2.5, 0));
        p.drawLine(c - QPointF(0, 2.5), c + QPointF(0, 2.5));
    }
    p.setPen(QPen(QColor(255, 255, 255, 90), 0.8));
    p.drawLine(QPointF(2, 14), QPointF(7, 9));
    return img;
}

// The wave moves 4 pixels per frame, a quarter of its 16-pixel period in x, so frames 0..3 loop;
// along y it repeats every 8 pixels. Only crest tops with sine above 0.82 blend toward foam, by at
// most (1 - 0.82) * 4 = 0.72.
QImage water(int frame) {
    return fill16([frame](int x, int y) {
        const double n = tile(x, y, 4, 21);
        const double phase = (x + frame * 4) * 2 * M_PI / 16;
        const double crest = std::sin(phase + y * 2 * M_PI / 8);
        QColor c = mix(QColor(0x14, 0x3C, 0x9C), QColor(0x2C, 0x6C, 0xD0), n);
        if (crest > 0.82) c = mix(c, QColor(0xB8, 0xE0, 0xFF), (crest - 0.82) * 4);
        return c;
    });
}

// Foliage: opaque leaves with gaps; `palette` runs from shadow to highlight.
QImage foliage(std::array<QColor, 3> palette, int variant, QColor bloom) {
    // Pixels whose blended leaf noise is below 0.28 stay transparent, leaving gaps in the canopy.
    // light picks a palette half: 0.75 gives the midpoint of palette[1] and palette[2], and 0.25
    // the midpoint of palette[0] and palette[1].
    QImage img = fill16([&](int x, int y) {
        const double leaves = tile(x, y, 2, 31) * 0.65 + tile(x, y, 4, 32) * 0.35;
        if (leaves < 0.28) return QColor(Qt::transparent);
        const double light = tile(x, y, 2, 33);
        return light > 0.5 ? mix(palette[1], palette[2], (light - 0.5) * 2)
                           : mix(palette[0], palette[1], light * 2);
    });
    // A visible bloom colour adds three two-pixel blossoms, each with a yellow centre pixel.
    // Otherwise two bright speckles are added. Both are seeded from variant, so chips differ by
    // variant.
    if (bloom.alpha() > 0) {
        Rng rng(300 + std::uint64_t(variant));
        QPainter p(&img);
        p.setPen(Qt::NoPen);
        for (int i = 0; i < 3; ++i) {
            const QPointF c(rng.range(3, 13), rng.range(3, 13));
            p.setBrush(bloom);
            p.drawRect(QRectF(c.x() - 1, c.y() - 1, 2, 2));
            p.setBrush(QColor(255, 240, 120));
            p.drawRect(QRectF(c.x(), c.y(), 1, 1));
        }
    } else {
        QPainter p(&img);
        p.setPen(Qt::NoPen);
        p.setBrush(shade(palette[2], 1.25));
        Rng rng(310 + std::uint64_t(variant));
        for (int i = 0; i < 2; ++i) p.drawRect(QRectF(rng.below(12) + 2, rng.below(12) + 2, 1, 1));
    }
    return img;
}

// A pixel is kept when the broad noise reaches 0.42 or the per-pixel spot noise reaches 0.85,
// which gives the mark ragged, scattered edges. Spots above 0.96 glow as embers, and only the spot
// noise depends on variant.
QImage scorched(int variant) {
    return fill16([variant](int x, int y) {
        const double n = tile(x, y, 2, 41) * 0.6 + tile(x, y, 4, 42) * 0.4;
        const double spot = latticeNoise(x, y, 43 + std::uint32_t(variant));
        if (n < 0.42 && spot < 0.85) return QColor(Qt::transparent);
        QColor c = mix(QColor(0x26, 0x1E, 0x18), QColor(0x6A, 0x58, 0x40), n);
        if (spot > 0.96) c = QColor(0xD0, 0x60, 0x20);
        return c;
    });
}

// Bricks in courses of four pixels, offset every other course; repeats every 16 pixels.
QColor brickTexel(int x, int y, int variant) {
    // Odd courses shift 4 pixels, half a brick. The last row of each course and the last column of
    // each 8-pixel brick are mortar. Example: x 5, y 6 is course 1, shifted to 9, so bx is 1, the
    // brick number is 9 / 8 + 3 = 4, and row 6 % 4 = 2 takes the darker 0.85 shade.
    const int course = y / 4;
    const int shift = course % 2 == 0 ? 0 : 4;
    const int bx = (x + shift) % 8;
    const bool mortar = y % 4 == 3 || bx == 7;
    if (mortar) return QColor(0x9A, 0x92, 0x86);
    const int brick = ((x + shift) / 8) + course * 3;
    // The tint depends only on the brick number and variant, so all pixels of one brick share it.
    const double tint = latticeNoise(brick, variant, 51);
    QColor base = mix(QColor(0x9C, 0x3C, 0x20), QColor(0xC8, 0x5C, 0x30), tint);
    // The top row of each course is lit and its third row darkened, giving each brick a bevel.
    if (y % 4 == 0) base = shade(base, 1.18);
    if (y % 4 == 2) base = shade(base, 0.85);
    return base;
}

// Adds a two-pixel diagonal crack at a variant-seeded spot. cy is always one more than a multiple
// of 4, so the crack starts on a brick row rather than a mortar row.
QImage brick(int variant) {
    QImage img = fill16([variant](int x, int y) { return brickTexel(x, y, variant); });
    QPainter p(&img);
    p.setPen(QPen(QColor(0x50, 0x1C, 0x10), 1));
    Rng rng(500 + std::uint64_t(variant));
    const int cx = 2 + rng.below(12), cy = 1 + rng.below(3) * 4;
    p.drawPoint(cx, cy);
    p.drawPoint(cx + 1, cy + 1);
    return img;
}

// The part of a brick cell that is still wall: quadrant flags TL, TR, BL, BR.
QImage brickPart(int variant, bool tl, bool tr, bool bl, bool br) {
    // The texture comes from brick(variant % 4), while the full variant seeds the chipping. The
    // twelve cuts backPatterns requests therefore share four textures but chip differently.
    QImage whole = brick(variant % 4);
    QImage out = newImage(16, 16);
    Rng rng(600 + std::uint64_t(variant));
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            const bool left = x < 8, top = y < 8;
            const bool keep = (top && left && tl) || (top && !left && tr) || (!top && left && bl) ||
                              (!top && !left && br);
            if (!keep) continue;
            // Chipped edges where the wall was broken off.
            const bool edgeX =
                (left && !(top ? tr : br) && x == 7) || (!left && !(top ? tl : bl) && x == 8);
            const bool edgeY =
                (top && !(left ? bl : br) && y == 7) || (!top && !(left ? tl : tr) && y == 8);
            // rng is drawn only for edge pixels, since && stops first. An edge pixel is dropped
            // when below(3) returns 0 and is otherwise darkened to 0.7.
            if ((edgeX || edgeY) && rng.below(3) == 0) continue;
            QColor c = whole.pixelColor(x, y);
            if (edgeX || edgeY) c = shade(c, 0.7);
            out.setPixelColor(x, y, c);
        }
    return out;
}

// Steel plate; damage 0 (whole) .. 3 (nearly gone).
QImage steel(int damage, int variant) {
    QImage img = fill16([](int x, int y) {
        const double n = tile(x, y, 4, 61);
        QColor c = mix(QColor(0x88, 0x90, 0x9C), QColor(0xB8, 0xC0, 0xCC), n);
        // One-pixel bevel: a light top and left edge, a dark bottom and right edge, and a softer
        // highlight on row and column 1 that stops short of the dark edge.
        if (x == 0 || y == 0) c = QColor(0xE8, 0xEC, 0xF4);
        if (x == 15 || y == 15) c = QColor(0x44, 0x48, 0x54);
        if ((x == 1 || y == 1) && x < 15 && y < 15) c = shade(c, 1.15);
        return c;
    });
    QPainter p(&img);
    prepare(p);
    p.setPen(Qt::NoPen);
    for (const QPointF& rivet :
         {QPointF(3.5, 3.5), QPointF(12.5, 3.5), QPointF(3.5, 12.5), QPointF(12.5, 12.5)}) {
        p.setBrush(QColor(0x50, 0x54, 0x5C));
        // A dark disc offset by 0.4 under a lighter one makes a rivet head with a shadow.
        p.drawEllipse(rivet + QPointF(0.4, 0.4), 1.3, 1.3);
        p.setBrush(QColor(0xE0, 0xE4, 0xEC));
        p.drawEllipse(rivet, 1.1, 1.1);
    }
    // 700 + damage * 4 + variant gives each of the 16 steel chips its own seed. Wear accumulates:
    // damage 1 draws 2 dents; damage 2 draws 3 dents, a 5-segment crack and a rust spot; damage 3
    // draws 4 dents, a 6-segment crack, a rust spot, a dark hole and a second rust patch.
    Rng rng(700 + std::uint64_t(damage * 4 + variant));
    if (damage >= 1) {
        for (int i = 0; i < damage + 1; ++i) {
            const QPointF c(rng.range(4, 12), rng.range(4, 12));
            QRadialGradient dent(c, 2.6);
            dent.setColorAt(0, QColor(0x30, 0x34, 0x3C, 220));
            dent.setColorAt(1, QColor(0x30, 0x34, 0x3C, 0));
            p.setBrush(dent);
            p.drawEllipse(c, 2.6, 2.6);
        }
    }
    if (damage >= 2) {
        p.setPen(QPen(QColor(0x20, 0x20, 0x24), 1));
        QPointF a(rng.range(2, 6), rng.range(2, 14));
        for (int i = 0; i < 3 + damage; ++i) {
            const QPointF b = a + QPointF(rng.range(1, 3), rng.range(-2.5, 2.5));
            p.drawLine(a, b);
            a = b;
        }
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0xA0, 0x50, 0x20, 150));
        p.drawEllipse(QPointF(rng.range(4, 12), rng.range(4, 12)), 1.8, 1.4);
    }
    if (damage >= 3) {
        p.setBrush(QColor(0x10, 0x10, 0x12));
        p.drawEllipse(QPointF(rng.range(5, 11), rng.range(5, 11)), 2.2, 1.8);
        p.setBrush(QColor(0xB0, 0x58, 0x20, 170));
        p.drawEllipse(QPointF(rng.range(3, 13), rng.range(3, 13)), 2.4, 1.6);
    }
    return img;
}

// Seams on every eighth column and row split the chip into four 8-pixel slabs, each lit along its
// top and left. Variant-seeded lattice noise above 0.93 darkens scattered pits, and two yellow
// marks sit at opposite corners.
QImage concrete(int variant) {
    QImage img = fill16([variant](int x, int y) {
        const double n = tile(x, y, 2, 81) * 0.5 + tile(x, y, 4, 82) * 0.5;
        QColor c = mix(QColor(0x5C, 0x60, 0x68), QColor(0x9A, 0x9E, 0xA4), n);
        const bool seam = x % 8 == 7 || y % 8 == 7;
        if (seam) c = QColor(0x34, 0x36, 0x3C);
        if (!seam && (x % 8 == 0 || y % 8 == 0)) c = shade(c, 1.2);
        if (latticeNoise(x, y, 83 + std::uint32_t(variant)) > 0.93) c = shade(c, 0.7);
        return c;
    });
    QPainter p(&img);
    prepare(p);
    p.setPen(QPen(QColor(0xD0, 0xA0, 0x20), 1.2));
    p.drawLine(QPointF(1, 1), QPointF(3, 1));
    p.drawLine(QPointF(13, 14), QPointF(15, 14));
    return img;
}

// A two-pixel frame surrounds a violet band that follows a sine over x + y with period 32. The
// band moves 8 per frame, so four frames shift it one full period and loop. The centre glow rises
// from alpha 120 at frame 0 to 210 at frame 3.
QImage forceField(int frame) {
    QImage img = fill16([frame](int x, int y) {
        const bool rim = x == 0 || y == 0 || x == 15 || y == 15;
        if (rim) return (x == 0 || y == 0) ? QColor(0x70, 0x78, 0x90) : QColor(0x20, 0x22, 0x30);
        if (x == 1 || y == 1 || x == 14 || y == 14) return QColor(0x3A, 0x3E, 0x50);
        const double band = std::sin((x + y + frame * 8) * 2 * M_PI / 32);
        const double n = tile(x, y, 4, 91);
        return mix(QColor(0x30, 0x10, 0x70), QColor(0xA0, 0x70, 0xFF),
                   0.35 + 0.45 * band + n * 0.2);
    });
    QPainter p(&img);
    prepare(p);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 120 + frame * 30));
    p.drawEllipse(QPointF(8, 8), 1.6, 1.6);
    return img;
}

// variant reseeds only the scale-4 layer, so the four chips share the scale-2 grain. The edges
// bevel light at the top and left and dark at the bottom and right.
QImage bedrock(int variant) {
    return fill16([variant](int x, int y) {
        const double n =
            tile(x, y, 2, 101) * 0.6 + tile(x, y, 4, 102 + std::uint32_t(variant)) * 0.4;
        QColor c = mix(QColor(0x1C, 0x18, 0x24), QColor(0x4C, 0x44, 0x58), n);
        if (x == 0 || y == 0) c = shade(c, 1.4);
        if (x == 15 || y == 15) c = shade(c, 0.6);
        return c;
    });
}

}  // namespace

Patterns backPatterns() {
    Patterns out;
    out.columns = 4;
    auto& v = out.images;
    for (int i = 0; i < 4; ++i) v.push_back(ice(i));
    for (int i = 0; i < 4; ++i) v.push_back(water(i));
    for (int i = 0; i < 4; ++i)
        v.push_back(
            foliage({QColor(0x0C, 0x40, 0x14), QColor(0x2A, 0x80, 0x28), QColor(0x6C, 0xC0, 0x48)},
                    i, Qt::transparent));
    for (int i = 0; i < 4; ++i) v.push_back(scorched(i));
    for (int i = 0; i < 4; ++i)
        v.push_back(
            foliage({QColor(0x10, 0x48, 0x20), QColor(0x30, 0x88, 0x3C), QColor(0x70, 0xC8, 0x60)},
                    i, QColor(0xF0, 0x70, 0xC0)));
    // Autumn passes variants 4..7, so its speckle seeds differ from those of the green foliage.
    for (int i = 0; i < 4; ++i)
        v.push_back(
            foliage({QColor(0x5C, 0x20, 0x08), QColor(0xB0, 0x50, 0x10), QColor(0xF0, 0xA8, 0x30)},
                    i + 4, Qt::transparent));
    for (int i = 0; i < 4; ++i) v.push_back(brick(i));
    // Halves: top, right, bottom, left (two variants each); then the four quarters.
    const std::array<std::array<bool, 4>, 4> halves{{{true, true, false, false},
                                                     {false, true, false, true},
                                                     {false, false, true, true},
                                                     {true, false, true, false}}};
    // Halves use variants 0..7 and land at 28 + h * 2 + i. For example, the left pair is 34 and
    // 35.
    for (int h = 0; h < 4; ++h)
        for (int i = 0; i < 2; ++i) {
            const auto& q = halves[std::size_t(h)];
            v.push_back(brickPart(h * 2 + i, q[0], q[1], q[2], q[3]));
        }
    // Quarters at 36..39 in the order upper-left, upper-right, lower-right, lower-left, with
    // variants 8..11 for their own chip seeds.
    v.push_back(brickPart(8, true, false, false, false));
    v.push_back(brickPart(9, false, true, false, false));
    v.push_back(brickPart(10, false, false, false, true));
    v.push_back(brickPart(11, false, false, true, false));
    for (int damage = 0; damage < 4; ++damage)
        for (int i = 0; i < 4; ++i) v.push_back(steel(damage, i));
    for (int i = 0; i < 4; ++i) v.push_back(concrete(i));
    for (int i = 0; i < 4; ++i) v.push_back(forceField(i));
    for (int i = 0; i < 4; ++i) v.push_back(bedrock(i));
    return out;
}

// Pattern bits: 1 the upper-left neighbour's lower-right corner, 2 and 8 the upper and lower half
// of the left neighbour's right edge, 4 and 16 the left and right half of the upper neighbour's
// lower edge, 32, 64 and 128 the cell's own upper-left, lower-left and upper-right quarter. Each
// solid part throws its shadow kShadowOffset pixels down and right.
bool shadowCovers(int pattern, int x, int y) {
    const int s = kShadowOffset;
    // in tests the half-open box [x0, x1) by [y0, y1). Each box is its solid part moved by s: bit
    // 32, the chip's own upper-left quarter 0..8, shades [s, 8 + s) in both axes, while bit 1, the
    // diagonal neighbour's corner, shades only [0, s) at the top-left.
    const auto in = [x, y](int x0, int y0, int x1, int y1) {
        return x >= x0 && x < x1 && y >= y0 && y < y1;
    };
    return ((pattern & 1) && in(0, 0, s, s)) || ((pattern & 2) && in(0, s, s, 8 + s)) ||
           ((pattern & 8) && in(0, 8 + s, s, 16)) || ((pattern & 4) && in(s, 0, 8 + s, s)) ||
           ((pattern & 16) && in(8 + s, 0, 16, s)) || ((pattern & 32) && in(s, s, 8 + s, 8 + s)) ||
           ((pattern & 64) && in(s, 8 + s, 8 + s, 16)) ||
           ((pattern & 128) && in(8 + s, s, 16, 8 + s));
}

// One mask per pattern value, so the image index equals the pattern: 192 masks in 12 rows of 16.
// Values stop at 191, which leaves out every pattern with both bit 64 and bit 128 set.
Patterns shadowPatterns() {
    Patterns out;
    out.columns = 16;
    for (int pattern = 0; pattern < 192; ++pattern)
        out.images.push_back(fill16([pattern](int x, int y) {
            return shadowCovers(pattern, x, y) ? QColor(8, 8, 16) : QColor(Qt::transparent);
        }));
    return out;
}

}  // namespace tankdata
