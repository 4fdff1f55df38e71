// The game window's pictures and sounds: the lists read from the game's data, the stage's
// background and curtain, and the help pages shown in place of the game.

#include "tank/forms/Main.h"

#include "platform/files/RegularFile.h"
#include "tank/game/files/ImageListFormat.h"
#include "tank/game/rules/GbkText.h"

#include <QFile>

namespace tank {

namespace {

QByteArray readGameFile(const QString& name) {
    QFile file;
    return platform::files::openRegularFile(file, ResolveGameFile(name)) ? file.readAll()
                                                                         : QByteArray();
}

}  // namespace

// The picture items keep their indices, names and pattern sizes whatever the files hold; an item
// whose picture is missing, undecodable or of the wrong size stays empty and draws nothing.
void TfmMain::loadPictures() {
    const auto list = tankdata::parseImageList(readGameFile(QStringLiteral("Res\\ImageList.txt")));
    if (!list.ok()) qWarning("tank: Res/ImageList.txt: %s", qUtf8Printable(list.error));
    for (const tankdata::ImageItemSpec& spec : tankdata::kImageItems) {
        auto& item = DXImageList.Add(QLatin1String(spec.name), spec.patternWidth,
                                     spec.patternHeight, spec.transparent);
        item.SystemMemory = spec.patternWidth == 0;
        if (!list.ok()) continue;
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

void TfmMain::loadWaves() {
    const auto list = tankdata::parseWaveList(readGameFile(QStringLiteral("Res\\WaveList.txt")));
    if (!list.ok()) qWarning("tank: Res/WaveList.txt: %s", qUtf8Printable(list.error));
    for (std::size_t i = 0; i < tankdata::kWaveItems.size(); ++i) {
        auto& wave = DXWaveList.Add(QLatin1String(tankdata::kWaveItems[i]));
        if (list.ok())
            wave.LoadFromData(readGameFile(QStringLiteral("Res/") + list.entries[i].file));
    }
}

void TfmMain::loadStageWaves() {
    for (const char* name : {"StageWin", "StageLose"}) {
        const QString file = QStringLiteral("Wave\\%1.wav").arg(QLatin1String(name));
        DXWaveList.Add(QLatin1String(name)).LoadFromData(readGameFile(file));
    }
}

bool TfmMain::LoadBackground(const QString& path) {
    const QImage picture = LoadPicture(path);
    const bool loaded = !picture.isNull() && BackSurface;
    if (loaded) BackSurface->Assign(picture);
    showBackground(loaded);
    return loaded;
}

void TfmMain::ClearBackground() {
    showBackground(false);
}

void TfmMain::showBackground(bool loaded) {
    GroundMap->Background = loaded ? BackSurface.get() : nullptr;
    GroundMap->BuildCache();
    DirtyRects.Add(DirtyRects.ClipRect);
}

bool TfmMain::LoadCurtain(const QString& path) {
    const QImage picture = LoadPicture(path);
    auto* item = DXImageList.Find(QStringLiteral("StageIn"));
    if (picture.isNull() || !item) return false;
    item->SetPicture(picture);
    return true;
}

void TfmMain::ToggleHelp() {
    HelpPage += 1;
    if (HelpPage == 1) {
        savedBackName_ = Stage.BackName;
        // Clients keep the stage picture while the host reads a help page.
        if (Session) Session->HoldStageLook(true);
        Stage.SetBackgroundPicture("CookieHelp.jpg");
        HelpBlitPending = true;
    } else if (HelpPage == 2) {
        Stage.SetBackgroundPicture("ScreenHelp.jpg");
        HelpBlitPending = true;
    } else {
        Stage.SetBackgroundPicture(EncodeGbk(savedBackName_));
        if (Session) Session->HoldStageLook(false);
        HelpPage = 0;
        HelpBlitPending = false;
        DirtyRects.Add(DirtyRects.ClipRect);
    }
    // A client shows the change at once, not with the host's next frame.
    if (Mode == gmClient) ClientRenderFrame(0);
}

// A help page is the background alone, shown once in place of the game's frames.
void TfmMain::ShowPendingHelpPage() {
    if (!HelpBlitPending) return;
    if (BackSurface) DXDraw->Surface()->Draw(0, 0, BackSurface->ClientRect(), *BackSurface, false);
    DXDraw->Flip();
    HelpBlitPending = false;
}

}  // namespace tank
