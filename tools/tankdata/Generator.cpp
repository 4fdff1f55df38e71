/*
 * Writes the complete generated game data tree under one folder, and renders a contact sheet for
 * inspecting the item pictures. writeGameData drives a Writer that picks an encoder from each
 * file's suffix, sends every file through one checked write that creates parent folders, and
 * records each relative name in write order. The first failure throws std::runtime_error and
 * leaves files already written in place. contactSheet lays out the same item pictures scaled,
 * labelled and gridded by pattern size.
 */
#include "tools/tankdata/Generator.h"

#include "tank/game/files/ImageListFormat.h"
#include "tools/tankdata/Draw.h"
#include "tools/tankdata/Items.h"
#include "tools/tankdata/Screens.h"
#include "tools/tankdata/Sounds.h"
#include "tools/tankdata/Stages.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageWriter>

#include <stdexcept>

namespace tankdata {

namespace {

// Resolves names relative to the output root and remembers every file it writes; folders made
// through folder() are not recorded.
class Writer {
public:
    explicit Writer(const QString& folder) : root_(folder) {}

    void bytes(const QString& name, const QByteArray& data) {
        const QString path = root_.filePath(name);
        // Parent folders are created first, so a name such as Res/x.png works in an empty root.
        // The file is truncated, and its name is recorded only after every byte has been written
        // and flushed.
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            file.write(data) != data.size() || !file.flush())
            throw std::runtime_error("cannot write " + path.toStdString());
        written_ << name;
    }

    // PNG keeps the alpha; JPEG and BMP are written opaque. No writer adds a time stamp.
    void picture(const QString& name, const QImage& image) {
        const QString suffix = QFileInfo(name).suffix().toLower();
        QByteArray data;
        QBuffer buffer(&data);
        buffer.open(QIODevice::WriteOnly);
        // Suffixes are lower-cased, so StageWin.BMP uses the bmp encoder; any suffix other than
        // bmp or jpg is encoded as PNG.
        QImageWriter writer(&buffer, suffix == u"bmp" ? "bmp" : suffix == u"jpg" ? "jpg" : "png");
        if (suffix == u"jpg") {
            writer.setQuality(92);
            // Optimised and progressive JPEG writing are turned off, giving plain baseline files.
            writer.setOptimizedWrite(false);
            writer.setProgressiveScanWrite(false);
        }
        // Only a png suffix keeps the alpha channel; every other picture is flattened to RGB888
        // before encoding.
        const QImage out = suffix == u"png" ? image.convertToFormat(QImage::Format_ARGB32)
                                            : image.convertToFormat(QImage::Format_RGB888);
        if (!writer.write(out))
            throw std::runtime_error("cannot encode " + name.toStdString() + ": " +
                                     writer.errorString().toStdString());
        bytes(name, data);
    }

    void folder(const QString& name) {
        if (!root_.mkpath(name)) throw std::runtime_error("cannot make " + name.toStdString());
    }

    QStringList written() const { return written_; }

private:
    QDir root_;
    QStringList written_;
};

}  // namespace

// The returned list names files relative to folder in the order they were written. Item pictures
// and sounds come from the item tables by index, and each group is followed by its list file.
QStringList writeGameData(const QString& folder) {
    Writer out(folder);
    for (const ImageItemSpec& item : kImageItems)
        out.picture(QStringLiteral("Res/") + imageFileName(item), itemPicture(item.index));
    out.bytes(QStringLiteral("Res/") + QLatin1String(kImageListFile), formatImageList());
    // Each wave file is named from kWaveItems, and its samples are generated from the same index
    // i.
    for (std::size_t i = 0; i < kWaveItems.size(); ++i)
        out.bytes(QStringLiteral("Res/%1.wav").arg(QLatin1String(kWaveItems[i])),
                  waveFile(waveSamples(int(i))));
    out.bytes(QStringLiteral("Res/") + QLatin1String(kWaveListFile), formatWaveList());

    out.picture(QStringLiteral("Res/ModeSelect.png"), menuBackground());
    for (int entry = 1; entry <= 4; ++entry)
        out.picture(QStringLiteral("Res/ModeSelect%1.png").arg(entry), menuHighlight(entry));
    out.picture(QStringLiteral("Res/LoadGlyph.png"), loadGlyph());

    out.picture(QStringLiteral("Map/Title.jpg"), titlePicture());
    out.picture(QStringLiteral("Map/Hiscore.jpg"), hiscorePicture());
    out.picture(QStringLiteral("Map/CookieHelp.jpg"), cookieHelpPicture());
    out.picture(QStringLiteral("Map/ScreenHelp.jpg"), screenHelpPicture());
    out.picture(QStringLiteral("Map/StageWin.BMP"), stageEndPicture(true));
    out.picture(QStringLiteral("Map/StageLose.BMP"), stageEndPicture(false));
    out.picture(QStringLiteral("Map/Grass.jpg"), groundPicture(0));
    out.picture(QStringLiteral("Map/Desert.jpg"), groundPicture(1));
    out.picture(QStringLiteral("Map/Snow.jpg"), groundPicture(2));
    out.picture(QStringLiteral("Map/Curtain1.jpg"),
                curtainPicture(QColor(0x40, 0x68, 0x48), QString(), 11));
    out.picture(QStringLiteral("Map/Curtain2.jpg"),
                curtainPicture(QColor(0x48, 0x60, 0x88), QString(), 12));
    out.picture(QStringLiteral("Map/Curtain3.jpg"),
                curtainPicture(QColor(0x80, 0x68, 0x40), QString(), 13));

    out.bytes(QStringLiteral("Wave/StageWin.wav"), waveFile(stageWinSamples()));
    out.bytes(QStringLiteral("Wave/StageLose.wav"), waveFile(stageLoseSamples()));
    out.bytes(QStringLiteral("Stage.Dat"), stageFile());
    // Save is created empty and does not appear in the returned list.
    out.folder(QStringLiteral("Save"));
    return out.written();
}

// Renders every item picture on one dark sheet 1500 pixels wide, with a label above each picture,
// a checkerboard behind it to show transparency, and faint lines at pattern boundaries.
QImage contactSheet() {
    constexpr int kWidth = 1500, kGap = 14, kLabel = 18;
    struct Block {
        QImage picture;
        QString label;
        int scale;
        const ImageItemSpec* spec;
    };
    std::vector<Block> blocks;
    for (const ImageItemSpec& item : kImageItems) {
        const QImage picture = itemPicture(item.index);
        // A picture is doubled only if the doubled width fits in 720 pixels and the unscaled
        // height is at most 300: a 300 x 200 picture becomes 600 x 400, while a 400 x 100 one
        // stays at scale 1.
        const int scale = picture.width() * 2 <= 720 && picture.height() <= 300 ? 2 : 1;
        blocks.push_back({picture,
                          QStringLiteral("%1 \"%2\"  %3x%4  x%5")
                              .arg(item.index)
                              .arg(QLatin1String(item.name))
                              .arg(item.patternWidth)
                              .arg(item.patternHeight)
                              .arg(item.patternCount),
                          scale, &item});
    }
    // Flow layout, left to right.
    std::vector<QPoint> at;
    int x = kGap, y = kGap, rowHeight = 0;
    for (const Block& b : blocks) {
        const int w = b.picture.width() * b.scale, h = b.picture.height() * b.scale + kLabel;
        // A block wraps to a new row when it would pass the right margin, unless it is first in
        // its row, so a block wider than the sheet still gets a row of its own.
        if (x + w > kWidth - kGap && x > kGap) {
            x = kGap;
            y += rowHeight + kGap;
            rowHeight = 0;
        }
        at.emplace_back(x, y);
        x += w + kGap;
        rowHeight = std::max(rowHeight, h);
    }
    // After the loop, y and rowHeight describe the last row, so this height fits every block plus
    // the bottom gap.
    QImage sheet = newImage(kWidth, y + rowHeight + kGap, QColor(0x30, 0x30, 0x38));
    QPainter p(&sheet);
    const QFont font = pixelFont(kSans, 12);
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        const Block& b = blocks[i];
        const QRect area(at[i] + QPoint(0, kLabel), b.picture.size() * b.scale);
        // The 8-pixel checker tiles are clipped to the picture area, so the last row and column of
        // tiles do not spill into the gap.
        for (int cy = area.top(); cy < area.bottom(); cy += 8)
            for (int cx = area.left(); cx < area.right(); cx += 8)
                p.fillRect(QRect(cx, cy, 8, 8).intersected(area),
                           ((cx - area.left()) / 8 + (cy - area.top()) / 8) % 2
                               ? QColor(0x58, 0x58, 0x60)
                               : QColor(0x48, 0x48, 0x50));
        p.drawImage(area, b.picture);
        p.setPen(QColor(0xF0, 0xF0, 0xF0));
        p.setFont(font);
        p.drawText(at[i] + QPoint(0, kLabel - 5), b.label);
        // A pattern size of 0 or less means the whole picture is one pattern, so pw reaches
        // area.right() at once and no grid line is drawn.
        const int pw =
            (b.spec->patternWidth > 0 ? b.spec->patternWidth : b.picture.width()) * b.scale;
        const int ph =
            (b.spec->patternHeight > 0 ? b.spec->patternHeight : b.picture.height()) * b.scale;
        p.setPen(QColor(0, 0, 0, 70));
        for (int gx = area.left() + pw; gx < area.right(); gx += pw)
            p.drawLine(gx, area.top(), gx, area.bottom());
        for (int gy = area.top() + ph; gy < area.bottom(); gy += ph)
            p.drawLine(area.left(), gy, area.right(), gy);
    }
    return sheet;
}

}  // namespace tankdata
