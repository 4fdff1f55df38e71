/*
 * Paints the full-screen pictures (title, high scores, two help pages, stage curtains and endings,
 * three ground themes) and the menu's background, highlights and load glyph. Full-screen pictures
 * start as opaque 640 x 480 images that a noise texture or a per-pixel loop covers completely
 * before a QPainter draws on top. Shared helpers add the logo, framed panels, hazard stripes and
 * enlarged tanks taken from tankPicture. Noise and random scatter take fixed seeds, a different
 * one for each picture, and headings use gold gradients through centredText and outlinedText.
 */
#include "tools/tankdata/Screens.h"

#include "tools/tankdata/Draw.h"
#include "tools/tankdata/Items.h"

#include <QFontMetricsF>
#include <QPainterPath>

#include <array>
#include <cmath>

namespace tankdata {

namespace {

const QColor kInk(12, 12, 20);
const QColor kGoldTop(0xFF, 0xF4, 0xA0);
const QColor kGoldBottom(0xF0, 0x90, 0x20);

// The gradient runs between two y values in painter coordinates, so callers pass the top and the
// baseline of the text it fills.
QBrush goldBrush(qreal top, qreal bottom) {
    QLinearGradient g(0, top, 0, bottom);
    g.setColorAt(0, kGoldTop);
    g.setColorAt(1, kGoldBottom);
    return g;
}

// Noise-textured fill of the whole picture between two colours.
void texture(QImage& img, QColor dark, QColor light, double scale, std::uint32_t seed) {
    // Every pixel is set, so this also initialises an image made by opaque(); dividing the
    // coordinates by scale stretches the noise, so the high-score screen's 70 gives coarser
    // blotches than the curtain's 40.
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            img.setPixelColor(x, y, mix(dark, light, fractalNoise(x / scale, y / scale, seed, 4)));
}

// The pixels of a new QImage are not initialised, so each caller covers all of them first, with
// texture, a per-pixel loop or fill.
QImage opaque(int w, int h) {
    return QImage(w, h, QImage::Format_RGB32);
}

// The highlight centre sits up and left by 40 % of the radius, lighting the rivet from the top
// left.
void rivet(QPainter& p, QPointF c, qreal r) {
    QRadialGradient g(c - QPointF(r * 0.4, r * 0.4), r * 1.5);
    g.setColorAt(0, QColor(0xF0, 0xF0, 0xF4));
    g.setColorAt(1, QColor(0x40, 0x44, 0x4C));
    p.setPen(QPen(kInk, 0.8));
    p.setBrush(g);
    p.drawEllipse(c, r, r);
}

// Bands are 12 wide on a 24 step and lean by the rectangle's height; starting at -height lets the
// first band reach the left corner, and the clip, undone by restore, trims bands that run past the
// rectangle.
void hazardStripe(QPainter& p, const QRectF& r) {
    p.save();
    p.setClipRect(r);
    p.fillRect(r, QColor(0xF0, 0xC0, 0x20));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x20, 0x20, 0x20));
    const qreal span = r.width() + r.height();
    for (qreal t = -r.height(); t < span; t += 24) {
        QPolygonF band({QPointF(r.left() + t, r.bottom()), QPointF(r.left() + t + 12, r.bottom()),
                        QPointF(r.left() + t + 12 + r.height(), r.top()),
                        QPointF(r.left() + t + r.height(), r.top())});
        p.drawPolygon(band);
    }
    p.restore();
}

// A tank picture scaled up by whole pixels, for decoration.
void bigTank(QPainter& p, int kind, int direction, QPointF topLeft, int scale) {
    // Smooth pixmap transform is switched off so the scaled tank keeps hard pixel edges; save and
    // restore keep that setting from reaching later drawing.
    const QImage t = tankPicture(kind, direction, false);
    p.save();
    p.setRenderHint(QPainter::SmoothPixmapTransform, false);
    p.drawImage(QRectF(topLeft, QSizeF(32.0 * scale, 32.0 * scale)), t);
    p.restore();
}

// alpha sets how much of the picture below shows through the fill; the title passes 150.
void panel(QPainter& p, const QRectF& r, int alpha) {
    p.setPen(QPen(QColor(0xE8, 0xC0, 0x50, 200), 2));
    p.setBrush(QColor(0x06, 0x0A, 0x18, alpha));
    p.drawRoundedRect(r, 10, 10);
}

// The name is measured with the same font, letter spacing included, to centre it on centreX. A
// dark copy offset by 6 % of the size is drawn first as a drop shadow, then the steel gradient,
// whose sharp step between 48 % and 52 % gives a polished band across the letters.
void logo(QPainter& p, qreal centreX, qreal baseline, int size) {
    QFont font = pixelFont(kSans, size);
    font.setLetterSpacing(QFont::AbsoluteSpacing, size * 0.06);
    const QString name = QStringLiteral("FERROBRAND");
    const qreal width = QFontMetricsF(font).horizontalAdvance(name);
    const QPointF origin(centreX - width / 2, baseline);
    outlinedText(p, origin + QPointF(size * 0.06, size * 0.06), name, font,
                 QBrush(QColor(0, 0, 0, 160)), QColor(0, 0, 0, 160), size * 0.06);
    QLinearGradient steel(0, baseline - size * 0.75, 0, baseline);
    steel.setColorAt(0, QColor(0xF8, 0xFC, 0xFF));
    steel.setColorAt(0.48, QColor(0xA0, 0xB0, 0xC4));
    steel.setColorAt(0.52, QColor(0x60, 0x70, 0x88));
    steel.setColorAt(1, QColor(0xC8, 0xD4, 0xE4));
    outlinedText(p, origin, name, font, steel, QColor(0x10, 0x18, 0x30), size * 0.045);
}

}  // namespace

// The four doors match the quarters curtainPatterns cuts out; the stripes cover the seams at y
// 228..252 and x 308..332, and the star disc sits on their crossing at 320, 240. The seed is added
// to 9000, so the plain curtain (1), victory (2) and defeat (3) get different textures. The motto
// is drawn at baseline 400 only when non-empty.
QImage curtainPicture(QColor tint, const QString& motto, int seed) {
    QImage img = opaque(640, 480);
    texture(img, shade(tint, 0.45), shade(tint, 1.1), 40, 9000u + std::uint32_t(seed));
    QPainter p(&img);
    prepare(p);
    for (int q = 0; q < 4; ++q) {
        const QRectF door((q % 2) * 320, (q / 2) * 240, 320, 240);
        p.setPen(QPen(shade(tint, 0.3), 2));
        p.setBrush(Qt::NoBrush);
        p.drawRect(door.adjusted(6, 6, -6, -6));
        p.setPen(QPen(shade(tint, 1.4), 1));
        p.drawRect(door.adjusted(9, 9, -9, -9));
        for (int i = 0; i < 5; ++i) {
            const qreal y = door.top() + 30 + i * 45;
            p.setPen(QPen(shade(tint, 0.55), 3));
            p.drawLine(QPointF(door.left() + 24, y), QPointF(door.right() - 24, y));
            p.setPen(QPen(shade(tint, 1.3), 1));
            p.drawLine(QPointF(door.left() + 24, y + 2), QPointF(door.right() - 24, y + 2));
        }
        for (const QPointF& c :
             {door.topLeft() + QPointF(16, 16), door.topRight() + QPointF(-16, 16),
              door.bottomLeft() + QPointF(16, -16), door.bottomRight() + QPointF(-16, -16)})
            rivet(p, c, 5);
    }
    hazardStripe(p, QRectF(0, 228, 640, 24));
    hazardStripe(p, QRectF(308, 0, 24, 480));
    QRadialGradient disc(QPointF(320, 240), 90);
    disc.setColorAt(0, shade(tint, 1.5));
    disc.setColorAt(1, shade(tint, 0.6));
    p.setPen(QPen(kInk, 4));
    p.setBrush(disc);
    p.drawEllipse(QPointF(320, 240), 84, 84);
    p.setPen(QPen(shade(tint, 0.4), 3));
    p.drawEllipse(QPointF(320, 240), 66, 66);
    p.setPen(QPen(kInk, 2.5));
    p.setBrush(goldBrush(184, 296));
    p.drawPath(starPath(QPointF(320, 240), 56, 23));
    if (!motto.isEmpty()) {
        const QFont font = pixelFont(kSans, 30);
        centredText(p, 320, 400, motto, font, goldBrush(372, 400), kInk, 2);
    }
    return img;
}

QImage titlePicture() {
    QImage img = opaque(640, 480);
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) {
            const double n = fractalNoise(x / 60.0, y / 60.0, 9100, 4);
            // sky is 1 on the top row and falls linearly to 0 at y 300, e.g. 0.5 at y 150; from y
            // 300 down only the ground colour shows, and the noise also varies the sky shade a
            // little.
            const double sky = std::clamp((300 - y) / 300.0, 0.0, 1.0);
            QColor ground = mix(QColor(0x20, 0x24, 0x18), QColor(0x4C, 0x48, 0x30), n);
            QColor air =
                mix(QColor(0x30, 0x40, 0x60), QColor(0x0C, 0x10, 0x24), sky + (n - 0.5) * 0.3);
            img.setPixelColor(x, y, mix(ground, air, sky));
        }
    QPainter p(&img);
    prepare(p);
    // Fires on the horizon.
    Rng rng(42);
    for (int i = 0; i < 9; ++i) {
        // Centres lie on the horizon band y 296..306, and each glow is drawn 1.6 times wider than
        // tall.
        const QPointF c(rng.range(20, 620), rng.range(296, 306));
        const qreal r = rng.range(14, 30);
        QRadialGradient glow(c, r);
        glow.setColorAt(0, QColor(255, 170, 60, 150));
        glow.setColorAt(1, QColor(255, 60, 0, 0));
        p.setPen(Qt::NoPen);
        p.setBrush(glow);
        p.drawEllipse(c, r * 1.6, r);
    }
    logo(p, 320, 112, 62);
    centredText(p, 320, 158, QStringLiteral("坦克大战"), pixelFont(kChinese, 30),
                goldBrush(130, 158), kInk, 1.5);
    // Room for the longer fire prompt (29 glyphs of the large font, centred) and a margin.
    panel(p, QRectF(40, 168, 560, 180), 150);
    // Two tanks at three times size in the bottom corners and two at twice size nearer the middle.
    bigTank(p, 1, 1, QPointF(24, 360), 3);
    bigTank(p, 3, 3, QPointF(520, 360), 3);
    bigTank(p, 19, 2, QPointF(160, 372), 2);
    bigTank(p, 11, 2, QPointF(420, 372), 2);
    return img;
}

QImage hiscorePicture() {
    QImage img = opaque(640, 480);
    texture(img, QColor(0x30, 0x0C, 0x10), QColor(0x60, 0x20, 0x24), 70, 9200);
    QPainter p(&img);
    prepare(p);
    // Ten bands 44 high on a 45 step from y 11, the last ending at 460; even rows are darker
    // (alpha 90) than odd ones (50), and each band darkens by 30 more toward its middle.
    for (int i = 0; i < 10; ++i) {
        const QRectF row(24, 45 * i + 11, 592, 44);
        QLinearGradient band(row.topLeft(), row.topRight());
        const int a = i % 2 == 0 ? 90 : 50;
        band.setColorAt(0, QColor(0, 0, 0, a));
        band.setColorAt(0.5, QColor(0, 0, 0, a + 30));
        band.setColorAt(1, QColor(0, 0, 0, a));
        p.setPen(Qt::NoPen);
        p.setBrush(band);
        p.drawRoundedRect(row, 6, 6);
    }
    p.setPen(QPen(QColor(0xE8, 0xC0, 0x50), 3));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(4, 4, 632, 472));
    p.setPen(QPen(QColor(0xE8, 0xC0, 0x50, 110), 1));
    p.drawRect(QRectF(9.5, 9.5, 621, 461));
    return img;
}

namespace {

struct HelpLine {
    const char* caption;
    const char* effect;
};

// Entries follow the cookie kinds 0..24 in order, so entry k describes the badge cookiePatterns
// puts at index k.
const std::array<HelpLine, 25> kCookieHelp{{
    {"Speed Up", "speed level +1"},
    {"Armor Up", "armour +1"},
    {"Power Up", "fire level +1"},
    {"LEVEL UP", "speed, armour and fire +1"},
    {"MAX Speed Power", "every tank +1, yours to the top"},
    {"[ AmphiTank ]", "drives over water"},
    {"[ AntiSkid ]", "grips on ice, shrugs off mines"},
    {"[ Shield of Moon ]", "front shield stops shots"},
    {"[ Memory of Sea ]", "keeps your levels when hit"},
    {"+ 200", "points"},
    {"+ 500", "points"},
    {"+1000", "points"},
    {"+2000", "points"},
    {"Who PA Who", "long invulnerability"},
    {"Flag On Guard", "fortifies the base"},
    {"Hold Enemy", "freezes the enemy tanks"},
    {"Bomb !!", "destroys the enemy tanks"},
    {"+1 UP !!!", "one more life"},
    {"MAX Caisson Armor", "armour +2 and ammunition"},
    {"Caisson", "ammunition of your weapon"},
    {"[ Rapid Gun ]", "fast twin shots"},
    {"[ Fire Gun ]", "sets the ground on fire"},
    {"[ AP Gun ]", "pierces steel"},
    {"[ Explosion Gun ]", "shells that burst"},
    {"[ Mine ]", "lays mines behind you"},
}};

// Shared by both help pages: texture, a centred title with a rule under it at y 46.5, and a gold
// frame; page content goes below the rule.
void helpBackground(QImage& img, const QString& title) {
    texture(img, QColor(0x0C, 0x14, 0x24), QColor(0x1C, 0x2C, 0x44), 50, 9300);
    QPainter p(&img);
    prepare(p);
    centredText(p, 320, 36, title, pixelFont(kChinese, 26), goldBrush(10, 36), kInk, 1.5);
    p.setPen(QPen(QColor(0xE8, 0xC0, 0x50, 160), 1));
    p.drawLine(QPointF(20, 46.5), QPointF(620, 46.5));
    p.setPen(QPen(QColor(0xE8, 0xC0, 0x50), 3));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(2, 2, 636, 476));
}

}  // namespace

QImage cookieHelpPicture() {
    QImage img = opaque(640, 480);
    helpBackground(img, QStringLiteral("道具说明  POWER-UPS"));
    const Patterns cookies = cookiePatterns();
    QPainter p(&img);
    prepare(p);
    const QFont caption = pixelFont(kSans, 13);
    const QFont effect = pixelFont(kSans, 11, false);
    // Kinds 0..12 fill the left column and 13..24 the right, 32.5 pixels per row from y 54; the
    // caption and effect lines start 40 pixels right of the 32 x 32 badge.
    for (int kind = 0; kind < 25; ++kind) {
        const int column = kind < 13 ? 0 : 1;
        const int row = kind < 13 ? kind : kind - 13;
        const QPointF at(24 + column * 308, 54 + row * 32.5);
        p.drawImage(at, cookies.images[std::size_t(kind)]);
        outlinedText(p, at + QPointF(40, 13),
                     QString::fromLatin1(kCookieHelp[std::size_t(kind)].caption), caption,
                     QBrush(QColor(0xFF, 0xE0, 0x70)), kInk, 1);
        outlinedText(p, at + QPointF(40, 28),
                     QString::fromLatin1(kCookieHelp[std::size_t(kind)].effect), effect,
                     QBrush(QColor(0xE8, 0xF0, 0xFF)), kInk, 0);
    }
    // Placed in the right column's thirteenth row slot, which stays empty because that column
    // holds only twelve kinds; the y is 54 + 390 + 20 = 464.
    outlinedText(p, QPointF(332, 54 + 12 * 32.5 + 20),
                 QStringLiteral("任意键继续  Any key: next page"), pixelFont(kChinese, 13, false),
                 QBrush(QColor(0xA8, 0xD8, 0xFF)), kInk, 0);
    return img;
}

QImage screenHelpPicture() {
    QImage img = opaque(640, 480);
    helpBackground(img, QStringLiteral("画面与按键  SCREEN AND KEYS"));
    QPainter p(&img);
    prepare(p);
    const QFont head = pixelFont(kSans, 15);
    const QFont body = pixelFont(kSans, 12, false);
    const QBrush gold(QColor(0xFF, 0xE0, 0x70));
    const QBrush white(QColor(0xE8, 0xF0, 0xFF));

    outlinedText(p, QPointF(28, 74), QStringLiteral("Status display"), head, gold, kInk, 1);
    struct Row {
        int icon;  // -1: text instead
        const char* sample;
        const char* text;
    };
    const std::array<Row, 9> rows{{
        {-1, "Sc 001234", "score"},
        {0, "", "lives left"},
        {1, "", "armour of the tank"},
        {2, "", "speed level (four bars)"},
        {3, "", "fire level (four bars)"},
        {4, "", "tank mode when it has one"},
        {5, "", "weapon and ammunition"},
        {-1, "Enemy 12", "enemy tanks still to come"},
        {-1, "Credit 3", "credits to join or continue"},
    }};
    static const std::array<Icon, 6> icons{Icon::Life, Icon::Armour,      Icon::Speed,
                                           Icon::Fire, Icon::FrontShield, Icon::WeaponRapid};
    // Rows are 34 pixels apart from y 86; icon rows draw the icon, and the speed and fire rows add
    // level bars at sample levels 1 and 2, while text rows print their sample in the monospaced
    // font.
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const qreal y = 86 + i * 34;
        if (rows[i].icon >= 0) {
            drawIcon(p, icons[std::size_t(rows[i].icon)], QRectF(28, y, 26, 26));
            if (rows[i].icon == 2 || rows[i].icon == 3)
                drawLevelBars(p, rows[i].icon == 2 ? 1 : 2, QRectF(60, y, 26, 26));
        } else
            outlinedText(p, QPointF(28, y + 19), QString::fromLatin1(rows[i].sample),
                         pixelFont(kMono, 13), white, kInk, 1);
        outlinedText(p, QPointF(110, y + 18), QString::fromLatin1(rows[i].text), body, white, kInk,
                     0);
    }

    outlinedText(p, QPointF(346, 74), QStringLiteral("Keys"), head, gold, kInk, 1);
    const std::array<std::array<const char*, 2>, 14> keys{{
        {"F1", "help pages"},
        {"F4", "full screen"},
        {"F5", "frame rate"},
        {"F6", "time mode"},
        {"F7", "see-through status"},
        {"F8", "pause when inactive"},
        {"F9", "options"},
        {"F10", "repaint the screen"},
        {"F11", "show messages"},
        {"F12", "chat"},
        {"Enter", "to the title"},
        {"Esc", "quit the game"},
        {"Fire", "start, join, continue"},
        {"", "tank keys: see Options"},
    }};
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const qreal y = 100 + i * 25.5;
        // An entry with an empty key name gets no keycap, only its text, as the last line does.
        if (keys[i][0][0] != '\0') {
            p.setPen(QPen(QColor(0xA0, 0xB0, 0xC8), 1));
            p.setBrush(QColor(0x30, 0x3C, 0x54));
            p.drawRoundedRect(QRectF(346, y - 15, 52, 20), 4, 4);
            centredText(p, 372, y, QString::fromLatin1(keys[i][0]), pixelFont(kSans, 12), white,
                        kInk, 0);
        }
        outlinedText(p, QPointF(410, y), QString::fromLatin1(keys[i][1]), body, white, kInk, 0);
    }
    outlinedText(
        p, QPointF(28, 460),
        QStringLiteral("保卫基地，消灭所有敌方坦克！ Guard the base, destroy every enemy tank!"),
        pixelFont(kChinese, 13, false), QBrush(QColor(0xA8, 0xD8, 0xFF)), kInk, 0);
    return img;
}

QImage stageEndPicture(bool won) {
    // The stage curtain again, green with its motto for a win and red for a loss, each with its
    // own seed.
    return won ? curtainPicture(QColor(0x38, 0x70, 0x40), QStringLiteral("VICTORY"), 2)
               : curtainPicture(QColor(0x78, 0x24, 0x20), QStringLiteral("DEFEAT"), 3);
}

// theme selects one of three colour pairs, so it must be 0, 1 or 2. Broad noise carries 85 % of
// the blend and per-pixel lattice noise 15 %, laying fine grain over the blotches.
QImage groundPicture(int theme) {
    QImage img = opaque(640, 480);
    static const std::array<std::array<QColor, 2>, 3> colours{{
        {QColor(0x24, 0x30, 0x18), QColor(0x48, 0x50, 0x2C)},
        {QColor(0x6C, 0x58, 0x38), QColor(0x98, 0x84, 0x5C)},
        {QColor(0x9C, 0xA8, 0xB8), QColor(0xD4, 0xDC, 0xE8)},
    }};
    const auto& c = colours[std::size_t(theme)];
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) {
            const double n = fractalNoise(x / 48.0, y / 48.0, 9400u + std::uint32_t(theme), 4);
            const double fine = latticeNoise(x, y, 9410u + std::uint32_t(theme));
            img.setPixelColor(x, y, mix(c[0], c[1], n * 0.85 + fine * 0.15));
        }
    QPainter p(&img);
    prepare(p);
    Rng rng(9420 + std::uint64_t(theme));
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 260; ++i) {
        const QPointF at(rng.range(0, 640), rng.range(0, 480));
        // Each speck takes one of the two theme colours, lightened or darkened by up to 25 %, at
        // alpha 160.
        p.setBrush(withAlpha(shade(c[rng.below(2)], rng.range(0.7, 1.25)), 160));
        p.drawEllipse(at, rng.range(0.8, 2.2), rng.range(0.8, 1.8));
    }
    // Old track marks.
    p.setPen(QPen(withAlpha(shade(c[0], 0.8), 70), 3));
    for (int i = 0; i < 3; ++i) {
        const qreal x = rng.range(60, 580);
        p.drawLine(QPointF(x, 0), QPointF(x + rng.range(-40, 40), 480));
        p.drawLine(QPointF(x + 18, 0), QPointF(x + 18 + rng.range(-40, 40), 480));
    }
    return img;
}

namespace {

struct MenuEntry {
    const char* chinese;
    const char* english;
};
const std::array<MenuEntry, 4> kMenuEntries{{
    {"单机游戏", "SINGLE GAME"},
    {"联网游戏", "NETWORK GAME"},
    {"游戏设置", "OPTIONS"},
    {"退出游戏", "EXIT"},
}};

// lit selects the gold face with a life icon on each side; otherwise the face is plain blue-grey.
// The Chinese caption sits at baseline top + 34 and the English one under it at top + 50.
void menuFace(QPainter& p, const QRectF& r, int entry, bool lit) {
    QLinearGradient face(0, r.top(), 0, r.bottom());
    face.setColorAt(0, lit ? QColor(0x70, 0x5C, 0x20) : QColor(0x3C, 0x48, 0x5C));
    face.setColorAt(0.5, lit ? QColor(0x4C, 0x38, 0x10) : QColor(0x24, 0x2C, 0x3C));
    face.setColorAt(1, lit ? QColor(0x2C, 0x1C, 0x08) : QColor(0x14, 0x18, 0x24));
    p.setPen(QPen(lit ? QColor(0xFF, 0xD8, 0x60) : QColor(0x80, 0x90, 0xA8), lit ? 2.5 : 1.5));
    p.setBrush(face);
    p.drawRoundedRect(r.adjusted(1.5, 1.5, -1.5, -1.5), 9, 9);
    const MenuEntry& e = kMenuEntries[std::size_t(entry)];
    const QBrush text =
        lit ? goldBrush(r.top() + 10, r.top() + 36) : QBrush(QColor(0xE0, 0xE8, 0xF4));
    centredText(p, r.center().x(), r.top() + 34, QString::fromUtf8(e.chinese),
                pixelFont(kChinese, 26), text, kInk, 1.5);
    centredText(p, r.center().x(), r.top() + 50, QString::fromLatin1(e.english),
                pixelFont(kSans, 11),
                QBrush(lit ? QColor(0xFF, 0xF0, 0xC0) : QColor(0x98, 0xA8, 0xC0)), kInk, 0);
    if (lit) {
        drawIcon(p, Icon::Life, QRectF(r.left() + 12, r.center().y() - 12, 24, 24));
        drawIcon(p, Icon::Life, QRectF(r.right() - 36, r.center().y() - 12, 24, 24));
    }
}

}  // namespace

QImage menuBackground() {
    QImage img = opaque(535, 350);
    texture(img, QColor(0x10, 0x16, 0x22), QColor(0x2A, 0x34, 0x48), 40, 9500);
    QPainter p(&img);
    prepare(p);
    logo(p, 268, 32, 30);
    // Four unlit faces 240 x 57 on a 72 step from y 39.
    for (int i = 0; i < 4; ++i) menuFace(p, QRectF(148, 39 + 72 * i, 240, 57), i, false);
    bigTank(p, 1, 0, QPointF(30, 60), 2);
    bigTank(p, 3, 0, QPointF(441, 60), 2);
    bigTank(p, 9, 2, QPointF(36, 150), 1);
    bigTank(p, 15, 2, QPointF(465, 150), 1);
    // A plate under the load button.
    p.setPen(QPen(QColor(0x80, 0x90, 0xA8), 1));
    p.setBrush(QColor(0x0C, 0x10, 0x1A));
    p.drawRoundedRect(QRectF(7.5, 276.5, 134, 38), 6, 6);
    p.setPen(QPen(QColor(0xE8, 0xC0, 0x50, 140), 2));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(1, 1, 533, 348));
    return img;
}

// entry counts from 1, so 1..4 select kMenuEntries 0..3. The image is first filled with the dark
// colour of the menu texture, so the corners outside the rounded face match the background.
QImage menuHighlight(int entry) {
    QImage img = opaque(240, 58);
    img.fill(QColor(0x10, 0x16, 0x22));
    QPainter p(&img);
    prepare(p);
    menuFace(p, QRectF(0, 0, 240, 58), entry - 1, true);
    return img;
}

// A 24 x 24 picture: a blue rounded body, a light rectangle along its top, a dark lower panel and
// a gold chevron pointing up.
QImage loadGlyph() {
    QImage img = newImage(24, 24);
    QPainter p(&img);
    prepare(p);
    p.setPen(QPen(kInk, 1.2));
    p.setBrush(QColor(0x40, 0x70, 0xC0));
    p.drawRoundedRect(QRectF(2.5, 2.5, 19, 19), 2, 2);
    p.setBrush(QColor(0xE8, 0xEC, 0xF4));
    p.drawRect(QRectF(6.5, 2.5, 11, 7));
    p.setBrush(QColor(0x20, 0x28, 0x38));
    p.drawRect(QRectF(5.5, 13.5, 13, 8));
    p.setPen(QPen(QColor(0xFF, 0xD8, 0x60), 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPolyline(QPolygonF({QPointF(9, 17.5), QPointF(12, 15), QPointF(15, 17.5)}));
    return img;
}

}  // namespace tankdata
