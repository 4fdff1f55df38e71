/*
 * Fills the sprite and sound lists from the data folder's list files and reaches each named file
 * through ResolveGameFile. Items are created from the built-in tables in table order whether or
 * not a list parses, so their indices never shift. A failed list only leaves the items empty, and
 * each bad picture is logged and skipped.
 */
#include "tank/game/loop/GameData.h"

#include "platform/files/RegularFile.h"
#include "tank/game/files/ImageListFormat.h"
#include "tank/game/loop/CommonDM.h"

#include <QFile>

#include <optional>

namespace tank {

namespace {

QByteArray readGameFile(const QString& name) {
    QFile file;
    return platform::files::openRegularFile(file, ResolveGameFile(name)) ? file.readAll()
                                                                         : QByteArray();
}

}  // namespace

void LoadGamePictures(platform::dx::TDXImageList& images) {
    const auto list = tankdata::parseImageList(readGameFile(QStringLiteral("Res\\ImageList.txt")));
    if (!list.ok()) qWarning("tank: Res/ImageList.txt: %s", qUtf8Printable(list.error));
    for (const tankdata::ImageItemSpec& spec : tankdata::kImageItems) {
        auto& item = images.Add(QLatin1String(spec.name), spec.patternWidth, spec.patternHeight,
                                spec.transparent);
        // An item with no pattern width is flagged for system memory, whatever its picture.
        item.SystemMemory = spec.patternWidth == 0;
        if (!list.ok()) continue;
        // The built-in spec picks its list entry by its own index, not by list order.
        const tankdata::ImageListEntry& entry = list.entries[std::size_t(spec.index)];
        const QImage picture = LoadPicture(QStringLiteral("Res\\") + entry.file);
        const auto wrong = picture.isNull() ? std::optional(QStringLiteral("missing or unreadable"))
                                            : tankdata::checkImageSize(entry, picture.size());
        if (wrong) {
            qWarning("tank: Res/%s: %s", qUtf8Printable(entry.file), qUtf8Printable(*wrong));
            continue;
        }
        item.SetPicture(picture);
    }
}

void LoadGameWaves(platform::dx::TDXWaveList& waves) {
    const auto list = tankdata::parseWaveList(readGameFile(QStringLiteral("Res\\WaveList.txt")));
    if (!list.ok()) qWarning("tank: Res/WaveList.txt: %s", qUtf8Printable(list.error));
    for (std::size_t i = 0; i < tankdata::kWaveItems.size(); ++i) {
        auto& wave = waves.Add(QLatin1String(tankdata::kWaveItems[i]));
        // List entries pair with the built-in wave names by position, and a missing file reads as
        // empty data.
        if (list.ok())
            wave.LoadFromData(readGameFile(QStringLiteral("Res/") + list.entries[i].file));
    }
    // The two stage tunes are not in the list, so they load even when the list fails to parse.
    for (const char* name : {"StageWin", "StageLose"}) {
        const QString file = QStringLiteral("Wave\\%1.wav").arg(QLatin1String(name));
        waves.Add(QLatin1String(name)).LoadFromData(readGameFile(file));
    }
}

}  // namespace tank
