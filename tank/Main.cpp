/*
 * Runs the game window, a fixed 640 by 480 dialog whose drawing widget, timer and sprite engine
 * are wired together in the constructor. Each timer tick advances game logic by a time step, then
 * draws a frame that repaints only dirty rectangles and overlay texts and presents just those
 * areas. State changes travel as posted events and are handled later on the event loop. A
 * client-mode window never starts the timer or changes state itself. An exception in logic or in a
 * state change ends the game; one in drawing only loses the frame.
 */
#include "tank/Main.h"

#include "tank/Random.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QVBoxLayout>
#include <QtGlobal>

#include <exception>
#include <vector>

namespace tank {

namespace {

constexpr int ScreenWidth = 640;
constexpr int ScreenHeight = 480;
constexpr int NoLimitInterval = 5;
constexpr int Max100FpsInterval = 10;
constexpr unsigned FrameRateTextColor = 0xC0C0C0;

}  // namespace

TfmMain::TfmMain(QWidget* owner, TGameMode mode) : QDialog(owner), Mode(mode) {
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
    // Uses 5 ms until time mode switches to the 10 ms interval, which caps the rate at 100 frames
    // a second.
    DXTimer.SetInterval(NoLimitInterval);
    DXTimer.ActiveOnly = false;
    DXTimer.OnTimer = [this](int lagCount) { DXTimerTimer(lagCount); };
    DXTimer.OnActivate = [this] { DXTimerActivate(); };
    DXTimer.OnDeactivate = [this] { DXTimerDeactivate(); };
    DXSpriteEngine.SetDXDraw(DXDraw);
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this,
            [this](Qt::ApplicationState state) { WMActivateApp(state == Qt::ApplicationActive); });

    FormCreate();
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
    DirtyRects.Clear();
    DirtyRects.ClipRect = {0, 0, DXDraw->SurfaceWidth(), DXDraw->SurfaceHeight()};
    DirtyRects.MergeArea = 1024;
    GameRandom().Randomize();
    // World cell (1, 1) is drawn at the top-left corner of the screen.
    DXSpriteEngine.Engine().X = -16;
    DXSpriteEngine.Engine().Y = -16;
    // A client does not start its own state machine or timer here.
    if (Mode != gmClient) {
        ChangeState(gsHighScores);
        DXTimer.SetEnabled(true);
    }
}

void TfmMain::FormDestroy() {
    DXTimer.SetEnabled(false);
    DirtyRects.Clear();
}

void TfmMain::caption(const QString& suffix) {
    setWindowTitle(QCoreApplication::applicationName() + QStringLiteral(" - ") +
                   GameModeNames[Mode] + suffix);
}

void TfmMain::ChangeState(int state) {
    // Posting defers the change until control returns to the event loop, so it never runs inside
    // the caller or inside another state change.
    QCoreApplication::postEvent(this, new TChangeStateEvent(state));
}

void TfmMain::customEvent(QEvent* event) {
    if (event->type() != WM_CHANGESTATE) {
        QDialog::customEvent(event);
        return;
    }
    // Changes still queued when the game is ending are dropped.
    if (Mode == gmClient || ending_) return;
    WMChangeState(static_cast<TChangeStateEvent*>(event)->State);
}

void TfmMain::WMChangeState(int state) {
    InStateChange = true;
    // Any exception raised by assigning the state ends the game instead of escaping into the event
    // loop.
    try {
        GameState = state;
    } catch (const std::exception& e) {
        abandonGame("screen state change", e.what());
    } catch (...) {
        abandonGame("screen state change", "unknown error");
    }
    InStateChange = false;
}

void TfmMain::abandonGame(const char* where, const char* what) {
    qCritical("tank: %s failed, the game ends: %s", where, what);
    // ending_ makes later ticks and queued state changes do nothing while the dialog closes.
    ending_ = true;
    DXTimer.SetEnabled(false);
    done(QDialog::Rejected);
}

void TfmMain::SetTimeMode(bool value) {
    if (value == TimeMode) return;
    TimeMode = value;
    DXTimer.SetInterval(value ? Max100FpsInterval : NoLimitInterval);
}

// ---- the game loop ----

void TfmMain::DXTimerTimer(int lagCount) {
    // InTimer stops a tick that starts while another one runs from nesting.
    if (!DXDraw->CanDraw() || InTimer || ending_) return;
    // A pending help screen is copied once from the back surface to the screen, then the flag is
    // cleared.
    if (HelpBlitPending) {
        platform::dx::TDirectDrawSurface& screen = *DXDraw->Surface();
        if (BackSurface) screen.Draw(0, 0, BackSurface->ClientRect(), *BackSurface, false);
        DXDraw->Flip();
        HelpBlitPending = false;
    }
    // While a help page or a dialog is open, no logic runs and nothing is drawn.
    if (HelpPage > 0 || DialogOpen) return;

    const int dt = GameTimeStep(lagCount, DXTimer.Interval(), GameSpeed);
    NetElapsed += dt;
    InTimer = true;
    try {
        // A failing logic tick ends the game; a failing draw below only drops that frame.
        Clock.Advance(dt, [this] { logicTick(); });
    } catch (const std::exception& e) {
        abandonGame("logic tick", e.what());
    } catch (...) {
        abandonGame("logic tick", "unknown error");
    }
    if (ending_) {
        InTimer = false;
        return;
    }

    bool sendNetworkFrame = false;
    try {
        drawFrame(sendNetworkFrame);
        if (sendNetworkFrame) accountNetworkFrame();
    } catch (const std::exception& e) {
        qWarning("tank: a frame was lost: %s", e.what());
    } catch (...) {
        qWarning("tank: a frame was lost");
    }
    InTimer = false;
}

void TfmMain::logicTick() {
    // Input, tank decisions, map animation and the director's tick run here, before the move.
    addOverlayRects();
    DXSpriteEngine.MoveAll(LogicTickUnits);
}

void TfmMain::addOverlayRects() {
    // Marks the areas where the last frame's texts stood. For a 150 by 16 FPS extent these are
    // (0,0)-(150,16) on the left and (490,0)-(640,16) on the right; the chat text sits at (10,80).
    if (FpsExtentPrev.width() > 0 && FpsExtentPrev.height() > 0) {
        const int w = FpsExtentPrev.width();
        const int h = FpsExtentPrev.height();
        DirtyRects.Add({0, 0, w, h});
        DirtyRects.Add({ScreenWidth - w, 0, ScreenWidth, h});
    }
    if (ChatExtentPrev.width() > 0 && ChatExtentPrev.height() > 0)
        DirtyRects.Add({10, 80, ChatExtentPrev.width() + 10, ChatExtentPrev.height() + 80});
}

void TfmMain::drawFrame(bool& sendNetworkFrame) {
    DXSpriteEngine.FreeDead();
    // Old overlay texts are repainted also in frames without a logic tick.
    addOverlayRects();
    DXSpriteEngine.UpdateDirtyRects();
    DXSpriteEngine.DrawAll();
    DrawChatOverlay();
    FpsExtentPrev = FpsExtent;
    platform::dx::TDirectDrawSurface& screen = *DXDraw->Surface();
    if (ShowFPS) drawFrameRates(screen);
    screen.EndPaint();

    // Presents only the repainted rectangles plus the new overlay areas instead of the whole
    // screen; the 3 extra slots hold the two FPS corners and the chat box.
    std::vector<QRect> presented;
    presented.reserve(std::size_t(DirtyRects.Count()) + 3);
    for (int i = 0; i < DirtyRects.Count(); ++i)
        presented.push_back(DirtyRects.GetRect(i).ToQRect());
    if (ShowFPS && !FpsExtent.isEmpty()) {
        presented.emplace_back(QPoint(0, 0), FpsExtent);
        // Both corners use the size measured for the right-hand text.
        presented.emplace_back(QPoint(ScreenWidth - FpsExtent.width(), 0), FpsExtent);
    }
    if (!ChatExtent.isEmpty()) presented.emplace_back(QPoint(10, 80), ChatExtent);
    DXDraw->Flip(presented);
    DirtyRects.Clear();
    ++FrameCount;
    // Only the host sends network frames, and only when NetFrameDue returns true for the gathered
    // time and the network speed.
    sendNetworkFrame = Mode == gmHost && NetFrameDue(NetElapsed, NetworkSpeed);
}

void TfmMain::drawFrameRates(platform::dx::TDirectDrawSurface& surface) {
    QPainter& canvas = surface.Canvas();
    canvas.setBrush(Qt::NoBrush);
    canvas.setFont(QFont(QStringLiteral("Timer"), 10));
    canvas.setPen(QColor::fromRgb(FrameRateTextColor));
    const QFontMetrics metrics(canvas.font());
    const QString left =
        Mode == gmHost
            ? QString::asprintf("%5.1fkbps   FPS:%4d", ByteRate / 125, DXTimer.FrameRate())
            : QString::asprintf("Draw:%4d   FPS:%4d", DXSpriteEngine.Engine().DrawCount,
                                DXTimer.FrameRate());
    canvas.drawText(QPoint(0, metrics.ascent()), left);
    const QString right =
        TimeMode ? QStringLiteral("Time mode: Max100FPS") : QStringLiteral("Time mode: NoLimited");
    // Only the right-hand text is measured, and its size becomes the extent repainted in the next
    // frame.
    FpsExtent = QSize(metrics.horizontalAdvance(right), metrics.height());
    canvas.drawText(QPoint(ScreenWidth - FpsExtent.width(), metrics.ascent()), right);
}

void TfmMain::DrawChatOverlay() {
    // The last frame's chat area is kept for repainting, and the current one starts empty.
    ChatExtentPrev = ChatExtent;
    ChatExtent = QSize(0, 0);
}

void TfmMain::accountNetworkFrame() {
    // Folds the bytes sent since the last accounting into the smoothed rate, then starts both
    // counters again.
    ByteRate = SmoothByteRate(ByteRate, NetElapsed, BytesSent);
    NetElapsed = 0;
    BytesSent = 0;
}

// ---- display and activation ----

void TfmMain::DXTimerActivate() {
    if (Mode == gmClient) return;
    caption();
    DXTimer.SetEnabled(DXDraw->Initialized());
}

void TfmMain::DXTimerDeactivate() {
    if (!AutoPause || Mode == gmClient) return;
    caption(QStringLiteral(" [Pause]"));
    DXTimer.SetEnabled(false);
}

void TfmMain::DXDrawInitialize() {
    if (Mode != gmClient) DXTimer.SetEnabled(true);
    // Made when missing, at the drawing surface's size; DXDrawFinalize drops it.
    if (!BackSurface)
        BackSurface = std::make_unique<platform::dx::TDirectDrawSurface>(DXDraw->SurfaceWidth(),
                                                                         DXDraw->SurfaceHeight());
}

void TfmMain::DXDrawFinalize() {
    if (Mode != gmClient) DXTimer.SetEnabled(false);
    BackSurface.reset();
    // Cleared so the back image and curtain read as not loaded once the surface is gone.
    BackLoaded = false;
    CurtainLoaded = false;
}

void TfmMain::DXDrawRestoreSurface() {
    if (!DXDraw->Initialized()) return;
    // A new back buffer starts black: the next frame repaints all of it.
    DirtyRects.Add(DirtyRects.ClipRect);
}

void TfmMain::WMActivateApp(bool active) {
    if (!active && fullScreen_) ToggleFullScreen();
}

void TfmMain::ToggleFullScreen() {
    // Drawing is finalized before the window changes size and initialized again afterwards, for
    // the new size.
    DXDraw->Finalize();
    if (fullScreen_) {
        fullScreen_ = false;
        showNormal();
        setFixedSize(ScreenWidth, ScreenHeight);
        if (windowedGeometry_.isValid()) setGeometry(windowedGeometry_);
        DXDraw->unsetCursor();
    } else {
        fullScreen_ = true;
        windowedGeometry_ = geometry();
        // Fixed size limits would hold the window at 640 by 480, so they are lifted for full
        // screen and set again when leaving it.
        setMinimumSize(0, 0);
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        DXDraw->setCursor(Qt::BlankCursor);
        showFullScreen();
    }
    DXDraw->Initialize();
}

// ---- keys and closing ----

void TfmMain::keyPressEvent(QKeyEvent* event) {
    // Esc never closes the game by itself.
    FormKeyDown(event);
    // Accepting every key keeps QDialog's own key handling, such as Esc rejecting the dialog, from
    // running.
    event->accept();
}

void TfmMain::FormKeyDown(QKeyEvent* event) {
    // Holding F4 toggles only once.
    if (event->isAutoRepeat()) return;
    if (event->key() == Qt::Key_F4) ToggleFullScreen();
}

void TfmMain::closeEvent(QCloseEvent* event) {
    // Full screen is left before the window closes.
    if (fullScreen_) ToggleFullScreen();
    QDialog::closeEvent(event);
}

}  // namespace tank
