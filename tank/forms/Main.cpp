/*
 * Runs the game window: a fixed 640×480 dialog holding the draw surface, whose timer drives every
 * logic tick and frame. The constructor wires the surface, timer and loop callbacks, then
 * FormCreate builds the maps, the director and the state machine, plus a session in network modes,
 * and only then is the surface initialized. Each tick steps the loop, dispatches pending screen
 * states, draws the sprites, chat and frame-rate overlays, and flips only the dirty rectangles.
 * State requests are also dispatched from a posted custom event. An exception in logic ends the
 * game, while one while drawing only loses that frame. Modal dialogs run through runPaused, whose
 * DialogOpen flag makes ticks skip.
 */
#include "tank/forms/Main.h"

#include "tank/forms/InputNameFm.h"
#include "tank/forms/MessageBoxes.h"
#include "tank/game/loop/CommonDM.h"
#include "tank/game/loop/GameData.h"
#include "tank/game/net/NetSteering.h"
#include "tank/game/rules/DefineSpriteGeneral.h"
#include "tank/game/rules/DefineSpriteHiscore.h"
#include "tank/game/rules/GbkText.h"
#include "tank/game/sprites/DefineSpriteText.h"
#include "tank/game/sprites/Random.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QScopeGuard>
#include <QThread>
#include <QVBoxLayout>
#include <QtGlobal>

#include <exception>
#include <vector>

namespace tank {

namespace {

constexpr int ScreenWidth = 640;
constexpr int ScreenHeight = 480;
constexpr unsigned FrameRateTextColor = 0xC0C0C0;

}  // namespace

TfmMain::TfmMain(QWidget* owner, TGameMode mode, platform::dx::TDXPlay* play)
    : QDialog(owner), Mode(mode), DXPlay(mode == gmSingle ? nullptr : play) {
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    DXDraw = new platform::dx::TDXDraw(this);
    layout->addWidget(DXDraw);
    setFixedSize(ScreenWidth, ScreenHeight);

    DXDraw->OnInitialize = [this] { DXDrawInitialize(); };
    DXDraw->OnFinalize = [this] { DXDrawFinalize(); };
    DXDraw->OnRestoreSurface = [this] { DXDrawRestoreSurface(); };
    DXTimer.SetInterval(TimerInterval(TimeMode));
    DXTimer.ActiveOnly = false;
    DXTimer.OnTimer = [this](int lagCount) { DXTimerTimer(lagCount); };
    DXTimer.OnActivate = [this] { DXTimerActivate(); };
    DXTimer.OnDeactivate = [this] { DXTimerDeactivate(); };
    platform::dx::PaceByDisplay(DXTimer, *DXDraw);
    Loop.SetDisplay(DXDraw);
    Loop.OnInput = [this] { handlePlayerInput(); };
    Loop.OnUpdateStateTimers = [this](int dt) { States.UpdateStateTimers(dt); };
    Loop.OnCheckNameEntry = [this] { States.CheckNameEntry(); };
    Loop.OnOverlayRects = [this] { addOverlayRects(); };
    // Two local input sets, numbered 1 and 2; ReadInput packs the first into the low byte and the
    // second into the high byte.
    SetDefaultInput(DXInput0, 1);
    SetDefaultInput(DXInput1, 2);
    platform::dx::FeedKeyboard(this);
    DXSound.Initialize();
    LoadGamePictures(DXImageList);
    LoadGameWaves(DXWaveList);
    // Losing application focus while in full screen returns the window to windowed mode through
    // WMActivateApp.
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this,
            [this](Qt::ApplicationState state) { WMActivateApp(state == Qt::ApplicationActive); });

    FormCreate();
    // Comes after FormCreate, so any initialize callback finds the maps and the loop already
    // created.
    DXDraw->Initialize();
    DXDraw->setFocus();
}

TfmMain::~TfmMain() {
    FormDestroy();
}

void TfmMain::FormCreate() {
    caption();
    GameState = gsNone;
    StageNumber = 1;
    StageIndex = 1;
    GameImageList = &DXImageList;
    // This window becomes the global hooks target; FormDestroy clears it again.
    SetGameWindowHooks(this);
    GameRandom().Randomize();
    Loop.CreateMaps(DXImageList, Mode == gmClient);
    WallMap->OnChange = [this](TChipsSprite* map, int col, int row) {
        Stage.MapCellChanged(map, col, row);
    };
    // The director keeps pointers to these two members, so they must outlive the loop's use of
    // them.
    Loop.CreateDirector(&input0Bits_, &input1Bits_);
    // Only non-client modes start on the high-score screen with the timer running.
    if (Mode != gmClient) {
        ChangeState(gsHighScores);
        DXTimer.SetEnabled(true);
    }
    LoadSettings();
    DXWaveList.Restore();
    // A session exists only when DXPlay is set. It is created after LoadSettings, so it gets the
    // loaded NetworkSpeed.
    if (DXPlay)
        Session = std::make_unique<TNetSession>(
            Mode, *DXPlay, TNetGame{Loop.Engine(), Stage, States, DXImageList, DXWaveList.Count()},
            *this, NetworkSpeed);
}

void TfmMain::FormDestroy() {
    // The timer is stopped first, so no tick runs while the session and hooks are torn down.
    DXTimer.SetEnabled(false);
    Session.reset();
    SetGameWindowHooks(nullptr);
    // The global image list is cleared only if it still points at this window's list.
    if (GameImageList == &DXImageList) GameImageList = nullptr;
}

void TfmMain::PlaySound(int index, bool broadcast) {
    // An unknown wave index plays nothing, but the broadcast still goes out when asked and a
    // session exists.
    if (const platform::dx::TWaveCollectionItem* wave = DXWaveList.Items(index)) wave->Play();
    if (broadcast && Session) Session->BroadcastSound(index);
}

void TfmMain::WriteFailed(const QString& fileName, const QString& error) {
    // A failed write leaves the target as it was: whether it exists now is whether it did.
    const bool kept = QFileInfo::exists(ResolveGameFile(fileName));
    // Queued, so the message box opens after the current tick or save returns instead of inside
    // it; it is dropped if the game is ending by then.
    QMetaObject::invokeMethod(
        this,
        [this, fileName, error, kept] {
            if (!ending_) runPaused([&] { ShowWriteFailure(this, fileName, error, kept); });
        },
        Qt::QueuedConnection);
}

void TfmMain::caption(const QString& suffix) {
    setWindowTitle(QCoreApplication::applicationName() + QStringLiteral(" - ") +
                   GameModeNames[Mode] + suffix);
}

void TfmMain::ChangeState(int state) {
    States.ChangeState(state);
}

// The states keep the requests; the posted message only makes the window look at them once its
// queued events get there, and a timer call looks again after its ticks.
void TfmMain::StateRequested() {
    QCoreApplication::postEvent(this, new TChangeStateEvent(0));
}

void TfmMain::customEvent(QEvent* event) {
    if (event->type() == WM_CHANGESTATE)
        WMChangeState();
    else if (event->type() == WM_REFRESHPLAYERS)
        WMRefreshPlayers();
    else
        QDialog::customEvent(event);
}

void TfmMain::WMChangeState() {
    // Clients never dispatch states here. With nothing pending the event does nothing, so repeated
    // posts are harmless.
    if (Mode == gmClient || ending_ || !States.StatesPending()) return;
    try {
        // InTimer tells the states whether this dispatch happens inside a running tick.
        States.DispatchStates(InTimer);
    } catch (const std::exception& e) {
        abandonGame("screen state change", e.what());
    } catch (...) {
        abandonGame("screen state change", "unknown error");
    }
}

void TfmMain::handlePlayerInput() {
    if (Mode == gmClient) return;
    // With a session, the session reads and sends the local input instead of the fire handling
    // below.
    if (Session) {
        Session->LocalInput();
        return;
    }
    DXInput0.Update();
    DXInput1.Update();
    States.HandlePlayerFire(1);
    States.HandlePlayerFire(2);
}

std::uint16_t TfmMain::ReadInput() {
    DXInput0.Update();
    DXInput1.Update();
    // Shift binds tighter than OR: player 1's bits 0x05 and player 2's 0x02 give 0x0205.
    return std::uint16_t(PackInputStates(DXInput0) | PackInputStates(DXInput1) << 8);
}

void TfmMain::Pause(int milliseconds) {
    // Blocks the GUI thread, so no events or ticks run meanwhile.
    QThread::msleep(unsigned(milliseconds));
}

bool TfmMain::AskPlayerName(int, const QString& caption, std::string& name) {
    QString text = DecodeGbk(name);
    bool ok = false;
    // When NamePrompt is set, it edits the text in place and its result decides; otherwise the
    // high-score name dialog is run.
    if (NamePrompt) {
        ok = NamePrompt(caption, text);
    } else {
        TfmInputName dialog(this);
        dialog.setWindowTitle(caption);
        dialog.SetProposedName(text);
        ok = dialog.exec() == QDialog::Accepted;
        text = dialog.Name;
    }
    // The record holds 15 bytes; a double-byte character is never cut in half.
    if (ok) name = CutGbk(EncodeGbk(text), HiscoreNameBytes);
    return ok;
}

bool TfmMain::SaveGame(const QString& fileName) {
    TSaveRecord rec = RunningSaveRecord(Mode, Now());
    // In a network game the session adds its fields to the record before writing.
    if (Session) Session->RecordSession(rec);
    const QString path = ResolveGameFile(fileName);
    QString error;
    if (WriteSaveFile(path, rec, &error)) return true;
    // The player is told the name as the saved-game list shows it.
    LogWriteFailure(path, error);
    WriteFailed(fileName, error);
    return false;
}

double TfmMain::Now() const {
    return DateNow();
}

void TfmMain::abandonGame(const char* where, const char* what) {
    qCritical("tank: %s failed, the game ends: %s", where, what);
    // ending_ makes later ticks, state events and queued write messages return early.
    ending_ = true;
    DXTimer.SetEnabled(false);
    done(QDialog::Rejected);
}

void TfmMain::SetTimeMode(bool value) {
    if (value == TimeMode) return;
    TimeMode = value;
    DXTimer.SetInterval(TimerInterval(value));
}

void TfmMain::DXTimerTimer(int lagCount) {
    // Guards against re-entry: a tick raised from inside another tick's modal loop returns at
    // once.
    if (!DXDraw->CanDraw() || InTimer || ending_) return;
    ShowPendingHelpPage();
    // While a help page or a dialog is shown, the game does not advance and no frame is drawn.
    if (HelpPage > 0 || DialogOpen) return;

    const int dt = GameTimeStep(lagCount, DXTimer.Interval(), GameSpeed);
    InTimer = true;
    try {
        Loop.Step(dt);
        States.DispatchStates(false);
    } catch (const std::exception& e) {
        abandonGame("logic tick", e.what());
    } catch (...) {
        abandonGame("logic tick", "unknown error");
    }
    // A failed tick skips drawing, but InTimer must still be reset.
    if (ending_) {
        InTimer = false;
        return;
    }

    // An error while drawing loses only this frame; the game keeps running.
    keepFrame([&] {
        drawFrame();
        if (Session) Session->FrameDrawn(dt);
    });
    InTimer = false;
}

void TfmMain::keepFrame(const std::function<void()>& frame) {
    try {
        frame();
    } catch (const std::exception& e) {
        qWarning("tank: a frame was lost: %s", e.what());
    } catch (...) {
        qWarning("tank: a frame was lost");
    }
}

void TfmMain::addOverlayRects() {
    // Both corners used by last frame's frame-rate texts are marked for repaint, each the same
    // size.
    if (FpsExtentPrev.width() > 0 && FpsExtentPrev.height() > 0) {
        const int w = FpsExtentPrev.width();
        const int h = FpsExtentPrev.height();
        DirtyRects.Add({0, 0, w, h});
        DirtyRects.Add({ScreenWidth - w, 0, ScreenWidth, h});
    }
    if (ChatExtentPrev.width() > 0 && ChatExtentPrev.height() > 0)
        DirtyRects.Add({10, 80, ChatExtentPrev.width() + 10, ChatExtentPrev.height() + 80});
}

void TfmMain::drawFrame() {
    // Old overlay texts are repainted also in frames without a logic tick.
    addOverlayRects();
    Loop.DrawSprites();
    DrawChatOverlay();
    // Saved before drawFrameRates may remeasure, so the next frame marks for repaint the area
    // these texts covered up to now.
    FpsExtentPrev = FpsExtent;
    platform::dx::TDirectDrawSurface& screen = *DXDraw->Surface();
    if (ShowFPS) drawFrameRates(screen);
    screen.EndPaint();

    std::vector<QRect> presented;
    // Three more for the two frame-rate rectangles and the chat one.
    presented.reserve(std::size_t(DirtyRects.Count()) + 3);
    for (int i = 0; i < DirtyRects.Count(); ++i)
        presented.push_back(DirtyRects.GetRect(i).ToQRect());
    if (ShowFPS && !FpsExtent.isEmpty()) {
        presented.emplace_back(QPoint(0, 0), FpsExtent);
        presented.emplace_back(QPoint(ScreenWidth - FpsExtent.width(), 0), FpsExtent);
    }
    if (!ChatExtent.isEmpty()) presented.emplace_back(QPoint(10, 80), ChatExtent);
    // Only these rectangles are presented; the dirty list is then emptied for the next frame.
    DXDraw->Flip(presented);
    DirtyRects.Clear();
    ++FrameCount;
}

void TfmMain::drawFrameRates(platform::dx::TDirectDrawSurface& surface) {
    QPainter& canvas = surface.Canvas();
    canvas.setBrush(Qt::NoBrush);
    canvas.setFont(FpsFont);
    canvas.setPen(QColor::fromRgb(FrameRateTextColor));
    const QString left =
        Mode == gmHost
            ? QString::asprintf("%5.1fkbps   FPS:%4d", (Session ? Session->ByteRate() : 0) / 125,
                                DXTimer.FrameRate())
            : QString::asprintf("Draw:%4d   FPS:%4d", DXSpriteEngine.Engine().DrawCount,
                                DXTimer.FrameRate());
    // setText only on a change, so the static text's laid-out form is reused while the text stays
    // the same.
    if (FpsLeftText.text() != left) FpsLeftText.setText(left);
    const QString right =
        TimeMode ? QStringLiteral("Time mode: Max100FPS") : QStringLiteral("Time mode: NoLimited");
    if (FpsRightText.text() != right) {
        FpsRightText.setText(right);
        // Measured on the back buffer it is drawn on. A glyph's ink may reach past the text's
        // advance ("T" starts left of it): the extent takes in all of it, so the text shows
        // whole at the edge and the rectangle that repaints it leaves no trace.
        const QFontMetrics metrics = canvas.fontMetrics();
        const QRect ink = metrics.boundingRect(right);
        // With ink from −1 to 120 and an advance of 120: FpsInkLeft is −1, inkRight is 121, and
        // the extent is 122 wide.
        FpsInkLeft = std::min(0, ink.left());
        const int inkRight = std::max(metrics.horizontalAdvance(right), ink.right() + 1);
        FpsExtent = QSize(inkRight - FpsInkLeft, metrics.height());
    }
    // A static text stands by its top left corner, the line's ascent above its baseline.
    canvas.drawStaticText(QPoint(0, 0), FpsLeftText);
    // x = 640 − width − inkLeft: with width 122 and inkLeft −1 the text starts at 519, and its ink
    // spans 518 to 639.
    canvas.drawStaticText(QPoint(ScreenWidth - FpsExtent.width() - FpsInkLeft, 0), FpsRightText);
}

void TfmMain::DXTimerActivate() {
    if (Mode == gmClient) return;
    caption();
    // The timer runs again only once the surface is initialized.
    DXTimer.SetEnabled(DXDraw->Initialized());
}

void TfmMain::DXTimerDeactivate() {
    // Deactivation pauses only when AutoPause (F8) is on.
    if (!AutoPause || Mode == gmClient) return;
    caption(QStringLiteral(" [Pause]"));
    DXTimer.SetEnabled(false);
}

void TfmMain::DXDrawInitialize() {
    if (Mode != gmClient) DXTimer.SetEnabled(true);
    // Finalize drops the back surface, so each Initialize after it makes a new one at the
    // surface's current size.
    if (!BackSurface)
        BackSurface = std::make_unique<platform::dx::TDirectDrawSurface>(DXDraw->SurfaceWidth(),
                                                                         DXDraw->SurfaceHeight());
    Loop.CreateGroundCache(DXDraw->SurfaceWidth(), DXDraw->SurfaceHeight());
    // A new back surface starts empty: the stage's pictures come back (full screen and back).
    if (GroundMap) Stage.ReloadPictures();
}

void TfmMain::DXDrawFinalize() {
    if (Mode != gmClient) DXTimer.SetEnabled(false);
    BackSurface.reset();
    if (GroundMap) GroundMap->Background = nullptr;
    Loop.FreeGroundCache();
}

void TfmMain::DXDrawRestoreSurface() {
    if (!DXDraw->Initialized()) return;
    // A new back buffer and map cache start black: the next frame repaints all of them.
    if (GroundMap) GroundMap->BuildCache();
    DirtyRects.Add(DirtyRects.ClipRect);
}

void TfmMain::WMActivateApp(bool active) {
    // Only leaving the application undoes full screen; activating never enters it.
    if (!active && fullScreen_) ToggleFullScreen();
}

void TfmMain::ToggleFullScreen() {
    // The surface is finalized before the window changes size and initialized afterwards, so its
    // buffers match the new size.
    DXDraw->Finalize();
    if (fullScreen_) {
        fullScreen_ = false;
        showNormal();
        // The fixed size is lifted for full screen and set again on the way back, along with the
        // saved windowed geometry.
        setFixedSize(ScreenWidth, ScreenHeight);
        if (windowedGeometry_.isValid()) setGeometry(windowedGeometry_);
        DXDraw->unsetCursor();
    } else {
        fullScreen_ = true;
        windowedGeometry_ = geometry();
        setMinimumSize(0, 0);
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        DXDraw->setCursor(Qt::BlankCursor);
        showFullScreen();
    }
    DXDraw->Initialize();
}

void TfmMain::keyPressEvent(QKeyEvent* event) {
    // Esc never closes the game by itself.
    FormKeyDown(event);
    event->accept();
}

void TfmMain::FormKeyDown(QKeyEvent* event) {
    // Key repeats and keys during a state change are ignored, as is any key pressed with Shift,
    // Ctrl or Alt or while a mouse button is held.
    if (event->isAutoRepeat() || InStateChange) return;
    if ((event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) ||
        QGuiApplication::mouseButtons() != Qt::NoButton)
        return;
    // While help is shown, any key that gets this far only closes it.
    if (HelpPage > 0) {
        ToggleHelp();
        PlaySound(17, false);
        return;
    }
    switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // Enter starts the title screen only from the attract or high-score screen.
            if (GameState != gsAttract && GameState != gsHighScores) return;
            ChangeState(gsTitle);
            break;
        case Qt::Key_Escape:
            confirmQuit();
            break;
        case Qt::Key_F1:
            ToggleHelp();
            break;
        case Qt::Key_F4:
            ToggleFullScreen();
            break;
        case Qt::Key_F5:
            ShowFPS = !ShowFPS;
            break;
        case Qt::Key_F6:
            SetTimeMode(!TimeMode);
            break;
        case Qt::Key_F7:
            GameGeneral->SetDrawEx(!GameGeneral->DoDrawEx);
            break;
        case Qt::Key_F8:
            AutoPause = !AutoPause;
            break;
        case Qt::Key_F9:
            ShowOptions();
            break;
        case Qt::Key_F10:
            GroundMap->InvalidateAll();
            break;
        case Qt::Key_F11:
            ShowMsg = !ShowMsg;
            break;
        case Qt::Key_F12:
            SendChat();
            break;
        default:
            // Unbound keys return before the click sound.
            return;
    }
    // Every handled key plays sound 17, Esc included, whatever the answer.
    PlaySound(17, false);
}

void TfmMain::confirmQuit() {
    QMessageBox box(QMessageBox::Question, QStringLiteral("退出游戏"),
                    QStringLiteral("真的要退出游戏吗？"), QMessageBox::Yes | QMessageBox::No, this);
    // No is the default, so Enter alone does not quit.
    box.setDefaultButton(QMessageBox::No);
    int answer = QMessageBox::No;
    runPaused([&] { answer = box.exec(); });
    if (answer != QMessageBox::Yes) return;
    // gsNone is dispatched at once rather than left for a tick, since the timer stops right after.
    ChangeState(gsNone);
    States.DispatchStates(InTimer);
    ending_ = true;
    DXTimer.SetEnabled(false);
    done(QDialog::Accepted);
}

void TfmMain::runPaused(const std::function<void()>& modal) {
    // The previous value is restored rather than false, so nested modal calls keep ticks paused
    // until the outermost one closes; the guard restores it even if modal throws.
    const bool wasOpen = DialogOpen;
    DialogOpen = true;
    const auto restore = qScopeGuard([&] { DialogOpen = wasOpen; });
    modal();
}

void TfmMain::changeEvent(QEvent* event) {
    // Keys let go while a dialog or another window has the keyboard never come back here: a
    // tank would keep driving. Whatever is still held must be pressed again.
    if (event->type() == QEvent::ActivationChange && !isActiveWindow())
        platform::dx::Keyboard().Clear();
    QDialog::changeEvent(event);
}

void TfmMain::closeEvent(QCloseEvent* event) {
    // Full screen is left first, so the window closes in its windowed state.
    if (fullScreen_) ToggleFullScreen();
    QDialog::closeEvent(event);
}

}  // namespace tank
