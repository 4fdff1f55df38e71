// Arbitrary bytes as the game's picture list and wave list ("Res/ImageList.txt",
// "Res/WaveList.txt"). A list the reader accepts must name every item the game indexes, in order,
// with the pattern sizes and counts the game draws with and file names that stay inside the
// folder; a picture size the size check accepts must hold every pattern the item claims. The last
// four bytes choose that picture size.
#include "platform/dx/ImageList.h"
#include "tank/game/files/ImageListFormat.h"

#include <QImage>

#include <cstdint>
#include <cstdlib>

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

bool staysInFolder(const QString& file) {
    return !file.isEmpty() && !file.contains(u'/') && !file.contains(u'\\') &&
           !file.startsWith(u'.');
}

// Small enough to build a picture of each accepted size.
constexpr int MaxSide = 512;

void checkPicture(const tankdata::ImageListEntry& entry, QSize size) {
    const bool refused = tankdata::checkImageSize(entry, size).has_value();
    check(refused || !size.isEmpty());
    if (refused) return;
    platform::dx::TDXImageList list;
    auto& item = list.Add(entry.name, entry.patternWidth, entry.patternHeight, entry.transparent);
    QImage picture(size, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    item.SetPicture(picture);
    check(item.PatternCount() >= entry.patternCount);
    for (const int pattern : {0, entry.patternCount - 1}) {
        const QRect rect = item.PatternRect(pattern);
        check(!rect.isEmpty() && QRect(QPoint(0, 0), size).contains(rect));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArrayView text(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QSize pictureSize;
    if (size >= 4) {
        const std::uint8_t* tail = data + size - 4;
        pictureSize = QSize((tail[0] | tail[1] << 8) % (MaxSide + 1) - 1,
                            (tail[2] | tail[3] << 8) % (MaxSide + 1) - 1);
    }

    const auto pictures = tankdata::parseImageList(text);
    if (pictures.ok()) {
        check(pictures.entries.size() == tankdata::kImageItems.size());
        for (std::size_t i = 0; i < pictures.entries.size(); ++i) {
            const tankdata::ImageListEntry& entry = pictures.entries[i];
            const tankdata::ImageItemSpec& spec = tankdata::kImageItems[i];
            check(entry.index == spec.index && entry.name == QLatin1String(spec.name));
            check(entry.patternWidth == spec.patternWidth &&
                  entry.patternHeight == spec.patternHeight &&
                  entry.patternCount == spec.patternCount);
            check(staysInFolder(entry.file));
            if (size >= 4) checkPicture(entry, pictureSize);
        }
    } else {
        check(pictures.entries.empty());
    }

    const auto waves = tankdata::parseWaveList(text);
    if (waves.ok()) {
        check(waves.entries.size() == tankdata::kWaveItems.size());
        for (std::size_t i = 0; i < waves.entries.size(); ++i) {
            check(waves.entries[i].index == int(i) &&
                  waves.entries[i].name == QLatin1String(tankdata::kWaveItems[i]));
            check(staysInFolder(waves.entries[i].file));
        }
    } else {
        check(waves.entries.empty());
    }
    return 0;
}
