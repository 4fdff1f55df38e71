// The game window's pictures: the stage's background and curtain, and the help pages shown in
// place of the game.

#include "tank/forms/Main.h"

#include "tank/game/rules/GbkText.h"

namespace tank {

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
