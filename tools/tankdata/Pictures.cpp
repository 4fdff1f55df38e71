// The curtain and tally panel items, and the table from item index to its picture.

#include "tank/game/files/ImageListFormat.h"
#include "tools/tankdata/Draw.h"
#include "tools/tankdata/Items.h"
#include "tools/tankdata/Screens.h"

#include <QFontMetricsF>

#include <array>
#include <cmath>
#include <stdexcept>
#include <string>

namespace tankdata {

// Paints one 640 x 480 curtain with no motto and cuts it into its four 320 x 240 doors, ordered
// top-left, top-right, bottom-left, bottom-right; two columns let the assembled sheet rebuild the
// same layout.
Patterns curtainPatterns() {
    const QImage whole = curtainPicture(QColor(0x50, 0x60, 0x78), QString(), 1);
    Patterns out;
    out.columns = 2;
    for (int q = 0; q < 4; ++q)
        out.images.push_back(whole.copy((q % 2) * 320, (q / 2) * 240, 320, 240));
    return out;
}

// Built as one picture rather than patterns, so itemPicture returns it as is, with no assembling
// and no pattern-count check.
QImage stageScorePanel() {
    constexpr int kWidth = 280, kHeight = 312;
    QImage img = newImage(kWidth, kHeight);
    QPainter p(&img);
    prepare(p);
    QLinearGradient body(0, 0, 0, kHeight);
    body.setColorAt(0, QColor(0x18, 0x24, 0x40, 235));
    body.setColorAt(1, QColor(0x08, 0x0C, 0x18, 235));
    p.setPen(QPen(QColor(0xE8, 0xC0, 0x50), 3));
    p.setBrush(body);
    p.drawRoundedRect(QRectF(1.5, 1.5, kWidth - 3, kHeight - 3), 14, 14);
    p.setPen(QPen(QColor(0xE8, 0xC0, 0x50, 120), 1));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(6.5, 6.5, kWidth - 13, kHeight - 13), 10, 10);

    QLinearGradient gold(0, 20, 0, 52);
    gold.setColorAt(0, QColor(0xFF, 0xF4, 0xA0));
    gold.setColorAt(1, QColor(0xF0, 0x90, 0x20));
    centredText(p, kWidth / 2.0, 52, QStringLiteral("SCORE"), pixelFont(kSans, 30), gold,
                QColor(0x30, 0x10, 0x00), 1.5);
    p.setPen(QPen(QColor(0xE8, 0xC0, 0x50, 160), 1));
    p.drawLine(QPointF(24, 64.5), QPointF(kWidth - 24, 64.5));
    p.drawLine(QPointF(24, 98.5), QPointF(kWidth - 24, 98.5));
    p.drawLine(QPointF(24, 244.5), QPointF(kWidth - 24, 244.5));

    // Tally buckets of each row (left, right) and a computer kind that stands for them.
    static const std::array<int, 8> bucketKind{0, 2, 4, 20, 16, 8, 12, 14};
    // Bucket row * 2 + col picks the kind, and adding 4 moves it to the computer kind. Each 32 x
    // 32 tank is scaled into a 24 x 24 box, the left column at x 32 and the right at x 96, rows 32
    // pixels apart from y 106, all between the rules at 98.5 and 244.5.
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 2; ++col) {
            const int bucket = row * 2 + col;
            const QImage tank = tankPicture(bucketKind[std::size_t(bucket)] + 4, 0, false);
            const QRectF box(col == 0 ? 32 : 96, 106 + 32 * row, 24, 24);
            p.drawImage(box, tank);
        }
    outlinedText(p, QPointF(28, 286), QStringLiteral("TOTAL"), pixelFont(kSans, 18),
                 QBrush(QColor(0xA8, 0xD8, 0xFF)), QColor(0x08, 0x10, 0x30), 1);
    return img;
}

// The spec is looked up before the switch, so index must lie inside kImageItems even for the
// panel. Each pattern item must yield exactly the spec's pattern count or a std::logic_error
// naming the item is thrown; the images are then assembled at the spec's pattern size in the
// generator's column count.
QImage itemPicture(int index) {
    const ImageItemSpec& spec = kImageItems[std::size_t(index)];
    Patterns patterns;
    switch (index) {
        case 0:
        case 1:
        case 2:
        case 3:
        case 4:
            patterns = bulletPatterns(index);
            break;
        case 5:
            patterns = minePatterns();
            break;
        case 6:
            patterns = burstPatterns(16);
            break;
        case 7:
            patterns = burstPatterns(32);
            break;
        case 8:
            patterns = burstPatterns(33);
            break;
        case 9:
            patterns = tankBlastPatterns();
            break;
        case 10:
            patterns = blastPatterns();
            break;
        case 11:
            patterns = firePatterns();
            break;
        case 12:
            patterns = spawnPatterns();
            break;
        case 13:
            patterns = modeOverlayPatterns();
            break;
        case 14:
            patterns = muzzlePatterns();
            break;
        case 15:
            patterns = ringPatterns();
            break;
        case 16:
            patterns = tankPatterns();
            break;
        case 17:
            patterns = flagPatterns();
            break;
        case 18:
            patterns = backPatterns();
            break;
        case 19:
            patterns = shadowPatterns();
            break;
        case 20:
            patterns = cookiePatterns();
            break;
        case 21:
        case 22:
        case 23:
            // Items 21, 22 and 23 map to fonts 0, 1 and 2.
            patterns = fontPatterns(index - 21);
            break;
        case 24:
            patterns = curtainPatterns();
            break;
        // Any index past 24 gets the tally panel.
        default:
            return stageScorePanel();
    }
    if (int(patterns.images.size()) != spec.patternCount)
        throw std::logic_error(std::string("wrong pattern count for ") + spec.name);
    return assemble(patterns.images, spec.patternWidth, spec.patternHeight, patterns.columns);
}

}  // namespace tankdata
