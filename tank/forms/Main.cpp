#include "tank/forms/Main.h"

#include "platform/files/RegularFile.h"
#include "tank/forms/InputNameFm.h"
#include "tank/forms/MessageBoxes.h"
#include "tank/forms/NetConnectFm.h"
#include "tank/forms/OptionFm.h"
#include "tank/game/ChatHistory.h"
#include "tank/game/CommonDM.h"
#include "tank/game/DefineSpriteArms.h"
#include "tank/game/DefineSpriteGeneral.h"
#include "tank/game/DefineSpriteHiscore.h"
#include "tank/game/DefineSpriteMaps.h"
#include "tank/game/DefineSpriteText.h"
#include "tank/game/GbkText.h"
#include "tank/game/NetHostFrame.h"
#include "tank/game/Random.h"
#include "tools/tankdata/ImageListFormat.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFile>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QScopeGuard>
#include <QTabWidget>
#include <QThread>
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

QByteArray readGameFile(const QString& name) {
    QFile file;
    return platform::files::openRegularFile(file, ResolveGameFile(name)) ? file.readAll()
                                                                         : QByteArray();
}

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
    DXTimer.SetInterval(NoLimitInterval);
    DXTimer.ActiveOnly = false;
    DXTimer.OnTimer = [this](int lagCount) { DXTimerTimer(lagCount); };
    DXTimer.OnActivate = [this] { DXTimerActivate(); };
    DXTimer.OnDeactivate = [this] { DXTimerDeactivate(); };
    Loop.SetDisplay(DXDraw);
    Loop.OnInput = [this] { handlePlayerInput(); };
    Loop.OnUpdateStateTimers = [this](int dt) { States.UpdateStateTimers(dt); };
    Loop.OnCheckNameEntry = [this] { States.CheckNameEntry(); };
    Loop.OnOverlayRects = [this] { addOverlayRects(); };
    SetDefaultInput(DXInput0, 1);
    SetDefaultInput(DXInput1, 2);
    platform::dx::FeedKeyboard(this);
    DXSound.Initialize();
    loadPictures();
    loadWaves();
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
    GameImageList = &DXImageList;
    SetGameWindowHooks(this);
    for (const char* name : {"StageWin", "StageLose"}) {
        const QString file = QStringLiteral("Wave\\%1.wav").arg(QLatin1String(name));
        DXWaveList.Add(QLatin1String(name)).LoadFromData(readGameFile(file));
    }
    GameRandom().Randomize();
    Loop.CreateMaps(DXImageList, Mode == gmClient);
    WallMap->OnChange = [this](TChipsSprite* map, int col, int row) {
        Stage.MapCellChanged(map, col, row);
    };
    Loop.CreateDirector(&input0Bits_, &input1Bits_);
    if (Mode != gmClient) {
        ChangeState(gsHighScores);
        DXTimer.SetEnabled(true);
    }
    LoadSettings();
    DXWaveList.Restore();
    if (Mode == gmHost && DXPlay) startHost();
    if (Mode == gmClient && DXPlay) startClient();
    if (DXPlay) {
        watchPlayers();
        DXPlay->SetDispatch(true);
    }
}

void TfmMain::LoadSettings() {
    TGameSettings s;
    DefaultSettings(&DXInput0, &DXInput1, s);
    ReadSettings(s);
    States.DifficultySetting = std::uint16_t(s.Difficulty);
    States.CreditSetting = std::uint16_t(s.Credit);
    ShowFPS = s.ShowFPS;
    AutoPause = s.AutoPause;
    SetTimeMode(s.MoveMode);
    ShowMsg = s.ShowMsg;
    GameSpeed = s.GameSpeed;
    GameGeneral->SetDrawEx(s.DoDrawEx);
    GroundMap->SetLayerAlpha(1, s.ShadowAlpha);
    NetworkSpeed = s.NetworkSpeed;
    if (NetHost) NetHost->NetworkSpeed = NetworkSpeed;
    GameGeneral->SetPlayerName(1, EncodeGbk(s.P1Name));
    GameGeneral->SetPlayerName(2, EncodeGbk(s.P2Name));
}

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

void TfmMain::FormDestroy() {
    DXTimer.SetEnabled(false);
    if (DXPlay) {
        DXPlay->SetDispatch(false);
        DXPlay->OnSessionLost = nullptr;
        DXPlay->OnAddPlayer = nullptr;
        DXPlay->OnDeletePlayer = nullptr;
    }
    Steering.reset();
    NetHost.reset();
    NetClient.reset();
    SetGameWindowHooks(nullptr);
    if (GameImageList == &DXImageList) GameImageList = nullptr;
}

void TfmMain::PlaySound(int index, bool broadcast) {
    if (const platform::dx::TWaveCollectionItem* wave = DXWaveList.Items(index)) wave->Play();
    if (broadcast && NetHost && index >= 0)
        NetHost->MsgServer().Add_SoundData(std::uint16_t(index));
}

void TfmMain::WriteFailed(const QString& fileName, const QString& error) {
    QMetaObject::invokeMethod(
        this,
        [this, fileName, error] {
            if (!ending_) runPaused([&] { ShowWriteFailure(this, fileName, error); });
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
    if (Mode == gmClient || ending_ || !States.StatesPending()) return;
    try {
        States.DispatchStates(InTimer);
    } catch (const std::exception& e) {
        abandonGame("screen state change", e.what());
    } catch (...) {
        abandonGame("screen state change", "unknown error");
    }
}

void TfmMain::handlePlayerInput() {
    if (Mode == gmClient) return;
    DXInput0.Update();
    DXInput1.Update();
    if (!Steering) {
        States.HandlePlayerFire(1);
        States.HandlePlayerFire(2);
        return;
    }
    const auto packed = [](const platform::dx::TDXInput& in) {
        return unsigned(in.States.to_ulong()) & 0x3F;
    };
    Steering->LocalInput(std::uint16_t(packed(DXInput0) | packed(DXInput1) << 8));
}

void TfmMain::Pause(int milliseconds) {
    QThread::msleep(unsigned(milliseconds));
}

bool TfmMain::AskPlayerName(int, const QString& caption, std::string& name) {
    QString text = DecodeGbk(name);
    bool ok = false;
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
    TSaveRecord rec;
    rec.GameType = Mode;
    rec.GameStartTime = GameStartTime;
    rec.SaveTime = Now();
    rec.StartDifficulty = std::uint16_t(StartDifficulty);
    rec.Difficulty = GameGeneral->Difficulty;
    rec.StartCredits = std::uint16_t(StartCredits);
    rec.Credits = GameGeneral->Credits;
    rec.StageIndex = std::uint16_t(StageIndex);
    rec.StageNumber = std::uint16_t(StageNumber);
    if (NetHost) {
        rec.ProviderName = SavedProviderName;
        rec.SessionName = std::to_string(DXPlay->Port());
        if (const platform::dx::TPlayerInfo* me = DXPlay->FindPlayer(DXPlay->LocalPlayerId()))
            rec.PlayerName = CutGbk(EncodeGbk(QString::fromStdString(me->Name)), HiscoreNameBytes);
    }
    for (int p = 1; p <= std::min(GameGeneral->PlayerCount(), SavedPlayerCount); ++p)
        rec.Players[std::size_t(p - 1)] = EncodeSavedPlayer(GameGeneral->SavePlayerState(p));
    const QString path = ResolveGameFile(fileName);
    QString error;
    if (WriteSaveFile(path, rec, &error)) return true;
    ReportWriteFailure(path, error);
    return false;
}

double TfmMain::Now() const {
    return DateNow();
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
        Stage.SetBackgroundPicture("CookieHelp.jpg");
        HelpBlitPending = true;
    } else if (HelpPage == 2) {
        Stage.SetBackgroundPicture("ScreenHelp.jpg");
        HelpBlitPending = true;
    } else {
        Stage.SetBackgroundPicture(EncodeGbk(savedBackName_));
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

void TfmMain::abandonGame(const char* where, const char* what) {
    qCritical("tank: %s failed, the game ends: %s", where, what);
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
    if (!DXDraw->CanDraw() || InTimer || ending_) return;
    ShowPendingHelpPage();
    if (HelpPage > 0 || DialogOpen) return;

    const int dt = GameTimeStep(lagCount, DXTimer.Interval(), GameSpeed);
    NetElapsed += dt;
    InTimer = true;
    try {
        Loop.Step(dt);
        States.DispatchStates(false);
    } catch (const std::exception& e) {
        abandonGame("logic tick", e.what());
    } catch (...) {
        abandonGame("logic tick", "unknown error");
    }
    if (ending_) {
        InTimer = false;
        return;
    }

    keepFrame([&] {
        bool sendNetworkFrame = false;
        drawFrame(sendNetworkFrame);
        if (NetHost) {
            NetHost->NetworkFrame(dt);
            ByteRate = NetHost->ByteRate;
        } else if (sendNetworkFrame) {
            accountNetworkFrame();
        }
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
    // Old overlay texts are repainted also in frames without a logic tick.
    addOverlayRects();
    Loop.DrawSprites();
    DrawChatOverlay();
    FpsExtentPrev = FpsExtent;
    platform::dx::TDirectDrawSurface& screen = *DXDraw->Surface();
    if (ShowFPS) drawFrameRates(screen);
    screen.EndPaint();

    std::vector<QRect> presented;
    presented.reserve(std::size_t(DirtyRects.Count()) + 3);
    for (int i = 0; i < DirtyRects.Count(); ++i)
        presented.push_back(DirtyRects.GetRect(i).ToQRect());
    if (ShowFPS && !FpsExtent.isEmpty()) {
        presented.emplace_back(QPoint(0, 0), FpsExtent);
        presented.emplace_back(QPoint(ScreenWidth - FpsExtent.width(), 0), FpsExtent);
    }
    if (!ChatExtent.isEmpty()) presented.emplace_back(QPoint(10, 80), ChatExtent);
    DXDraw->Flip(presented);
    DirtyRects.Clear();
    ++FrameCount;
    sendNetworkFrame = Mode == gmHost && NetFrameDue(NetElapsed, NetworkSpeed);
}

void TfmMain::drawFrameRates(platform::dx::TDirectDrawSurface& surface) {
    QPainter& canvas = surface.Canvas();
    canvas.setBrush(Qt::NoBrush);
    canvas.setFont(FpsFont);
    canvas.setPen(QColor::fromRgb(FrameRateTextColor));
    const QString left =
        Mode == gmHost
            ? QString::asprintf("%5.1fkbps   FPS:%4d", ByteRate / 125, DXTimer.FrameRate())
            : QString::asprintf("Draw:%4d   FPS:%4d", DXSpriteEngine.Engine().DrawCount,
                                DXTimer.FrameRate());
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
        FpsInkLeft = std::min(0, ink.left());
        const int inkRight = std::max(metrics.horizontalAdvance(right), ink.right() + 1);
        FpsExtent = QSize(inkRight - FpsInkLeft, metrics.height());
    }
    // A static text stands by its top left corner, the line's ascent above its baseline.
    canvas.drawStaticText(QPoint(0, 0), FpsLeftText);
    canvas.drawStaticText(QPoint(ScreenWidth - FpsExtent.width() - FpsInkLeft, 0), FpsRightText);
}

void TfmMain::DrawChatOverlay() {
    ChatExtentPrev = ChatExtent;
    ChatExtent = QSize(0, 0);
    if (!ShowMsg || !ChatWindow) return;
    const std::vector<TChatOverlayLine> lines = ChatWindow->GetRecentMessages(10, 10000);
    if (lines.empty()) return;
    QPainter& canvas = DXDraw->Surface()->Canvas();
    canvas.setBrush(Qt::NoBrush);
    canvas.setFont(QFont(QStringLiteral("宋体"), 10));
    const QFontMetrics metrics(canvas.font());
    for (const TChatOverlayLine& line : lines) {
        const int top = ChatExtent.height() + 80 + metrics.ascent();
        canvas.setPen(Qt::black);
        canvas.drawText(QPoint(11, top + 1), line.Text);
        canvas.setPen(QColor(int(line.Color & 0xFF), int(line.Color >> 8 & 0xFF),
                             int(line.Color >> 16 & 0xFF)));
        canvas.drawText(QPoint(10, top), line.Text);
        ChatExtent.setWidth(std::max(ChatExtent.width(), metrics.horizontalAdvance(line.Text) + 1));
        ChatExtent.setHeight(ChatExtent.height() + metrics.height() + 5);
    }
    ChatExtent.setHeight(ChatExtent.height() - 4);
}

void TfmMain::AddChatLine(const QString& sender, const QString& text, std::uint32_t color) {
    if (Mode == gmSingle) return;
    if (!ChatWindow) ChatWindow = new TfmInputBox(this);
    ChatWindow->AddMessage(sender, text, color);
}

std::optional<TChatSend> TfmMain::ComposeChat(const std::vector<TChatAddressee>& remotes) {
    if (Mode == gmSingle) return std::nullopt;
    if (!ChatWindow) ChatWindow = new TfmInputBox(this);
    // The game goes on while a line is typed: every machine keeps playing.
    std::optional<TChatSend> sent = ChatWindow->Compose(remotes, ChatTarget);
    if (sent) ChatTarget = sent->Target;
    return sent;
}

void TfmMain::accountNetworkFrame() {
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
    if (!active && fullScreen_) ToggleFullScreen();
}

void TfmMain::ToggleFullScreen() {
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
    event->accept();
}

void TfmMain::FormKeyDown(QKeyEvent* event) {
    if (event->isAutoRepeat() || InStateChange) return;
    if ((event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) ||
        QGuiApplication::mouseButtons() != Qt::NoButton)
        return;
    if (HelpPage > 0) {
        ToggleHelp();
        PlaySound(17, false);
        return;
    }
    switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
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
            return;
    }
    PlaySound(17, false);
}

TGameSettings TfmMain::runningSettings() {
    TGameSettings s;
    DefaultSettings(&DXInput0, &DXInput1, s);
    s.Credit = States.CreditSetting;
    s.Difficulty = States.DifficultySetting;
    s.ShowFPS = ShowFPS;
    s.AutoPause = AutoPause;
    s.MoveMode = TimeMode;
    s.ShowMsg = ShowMsg;
    s.GameSpeed = GameSpeed;
    s.NetworkSpeed = NetworkSpeed;
    s.DoDrawEx = GameGeneral->DoDrawEx;
    s.ShadowAlpha = GroundMap->GetLayerAlpha(1);
    s.P1Name = DecodeGbk(GameGeneral->GetPlayerName(1));
    s.P2Name = DecodeGbk(GameGeneral->GetPlayerName(2));
    return s;
}

void TfmMain::SaveSettings() {
    QString error;
    if (!WriteSettings(runningSettings(), SettingsFileName(), &error))
        ReportWriteFailure(SettingsFileName(), error);
}

void TfmMain::ShowOptions() {
    if (DialogOpen) return;
    DialogOpen = true;
    const QScopeGuard closed([this] { DialogOpen = false; });
    TfmOption dialog(this);
    OptionDialog = &dialog;
    const QScopeGuard gone([this] {
        OptionDialog = nullptr;
        optionRowIds_.clear();
    });
    TGameSettings s = runningSettings();
    FillOptions(dialog, s);
    // The rights rows wait for the session's player list; outside a network game the page is gone.
    if (Mode == gmSingle)
        dialog.PageControl1()->removeTab(dialog.PageControl1()->indexOf(dialog.tsNetwork()));
    else if (Mode != gmHost)
        EnableByTag(dialog.gbNetwork(), false, 1);
    dialog.edPlayer1()->setEnabled(Mode == gmSingle);
    dialog.edPlayer2()->setEnabled(Mode == gmSingle);
    TNetRole* net = netRole();
    if (net) dialog.FillRights(net->RightsRows(optionRowIds_), net->DefaultRights);
    if (dialog.exec() != QDialog::Accepted) return;
    ReadOptions(dialog, s);
    if (net) {
        std::vector<TRightsPlayer> rows(optionRowIds_.size());
        TPlayerRights defaults = net->DefaultRights;
        dialog.ReadRights(rows, defaults);
        net->ApplyRights(optionRowIds_, rows, defaults);
    }
    GameGeneral->SetPlayerName(1, EncodeGbk(s.P1Name));
    GameGeneral->SetPlayerName(2, EncodeGbk(s.P2Name));
    States.CreditSetting = std::uint16_t(s.Credit);
    States.DifficultySetting = std::uint16_t(s.Difficulty);
    if (GameState == gsTitle) GameGeneral->SetDifficulty(std::uint16_t(s.Difficulty));
    GameGeneral->SetDrawEx(s.DoDrawEx);
    GroundMap->SetLayerAlpha(1, s.ShadowAlpha);
    ShowFPS = s.ShowFPS;
    AutoPause = s.AutoPause;
    SetTimeMode(s.MoveMode);
    ShowMsg = s.ShowMsg;
    GameSpeed = s.GameSpeed;
    NetworkSpeed = s.NetworkSpeed;
    if (NetHost) {
        NetHost->NetworkSpeed = NetworkSpeed;
        NetHost->HostSend(MSG_RIGHTS);
    }
    SaveSettings();
}

// The rows follow the session; what the user changed there and has not confirmed yet stays.
void TfmMain::WMRefreshPlayers() {
    TNetRole* net = netRole();
    if (!OptionDialog || !net) return;
    std::vector<TRightsPlayer> shown(optionRowIds_.size());
    TPlayerRights defaults = net->DefaultRights;
    OptionDialog->ReadRights(shown, defaults);
    const std::vector<TRightsPlayer> rows = net->RefreshRows(optionRowIds_, shown, defaults);
    OptionDialog->FillRights(rows, defaults);
}

TNetRole* TfmMain::netRole() const {
    if (NetHost) return NetHost.get();
    return NetClient.get();
}

void TfmMain::confirmQuit() {
    QMessageBox box(QMessageBox::Question, QStringLiteral("退出游戏"),
                    QStringLiteral("真的要退出游戏吗？"), QMessageBox::Yes | QMessageBox::No, this);
    box.setDefaultButton(QMessageBox::No);
    int answer = QMessageBox::No;
    runPaused([&] { answer = box.exec(); });
    if (answer != QMessageBox::Yes) return;
    ChangeState(gsNone);
    States.DispatchStates(InTimer);
    ending_ = true;
    DXTimer.SetEnabled(false);
    done(QDialog::Accepted);
}

void TfmMain::runPaused(const std::function<void()>& modal) {
    const bool wasOpen = DialogOpen;
    DialogOpen = true;
    const auto restore = qScopeGuard([&] { DialogOpen = wasOpen; });
    modal();
}

// ---- network game ----

void TfmMain::startHost() {
    NetHost = std::make_unique<TNetHost>(*DXPlay);
    NetHost->NetworkSpeed = NetworkSpeed;
    NetHost->OnPrepare = [this](TMsgServer& server, int kind) { prepareHostMessage(server, kind); };
    NetHost->OnChatLine = [this](const TChatLine& line) { chatLine(line); };
    Steering = std::make_unique<TNetSteering>(*NetHost, *DXPlay, *GameGeneral,
                                              [this](int p) { return States.HandlePlayerFire(p); });
}

void TfmMain::startClient() {
    NetClient = std::make_unique<TNetClient>(*DXPlay);
    NetClient->MsgClient.SetIndexLimits(DXImageList.Count(), DXWaveList.Count());
    NetClient->OnHostMessage = [this](int kind) { ClientHandleMessage(kind); };
    NetClient->OnReadInput = [this] {
        DXInput0.Update();
        DXInput1.Update();
        return std::array<std::uint8_t, 2>{std::uint8_t(DXInput0.States.to_ulong() & 0x3F),
                                           std::uint8_t(DXInput1.States.to_ulong() & 0x3F)};
    };
    NetClient->OnChatLine = [this](const TChatLine& line) { chatLine(line); };
    NetClient->OnClosed = [this](const std::string& message) {
        gameOverMessage(QString::fromStdString(message));
        ending_ = true;
        QMetaObject::invokeMethod(
            this, [this] { done(QDialog::Rejected); }, Qt::QueuedConnection);
    };
    auto deleted = DXPlay->OnDeletePlayer;
    DXPlay->OnDeletePlayer = [this, deleted](const platform::dx::TPlayerInfo& p) {
        if (deleted) deleted(p);
        if (NetClient && !NetClient->ClientClosed && p.Id == DXPlay->HostPlayerId())
            gameOverMessage(QStringLiteral("游戏主机已经退出，请按[ESC]退出游戏。"));
    };
    DXPlay->OnSessionLost = [this] {
        gameOverMessage(QStringLiteral("跟游戏主机失去联系，请按[ESC]退出游戏。"));
    };

    TSpriteEngine& engine = Loop.Engine();
    MineClient = new TMineClient(&engine);
    MineClient->SetZ(0);
    MineClient->MineImage = DXImageList.Items(5);
    ClientBG = new TClientSprite(&engine, NetClient->MsgClient, DXImageList, false);
    ClientBG->SetZ(2);
    ClientFG = new TClientSprite(&engine, NetClient->MsgClient, DXImageList, true);
    ClientFG->SetZ(10);
}

void TfmMain::prepareHostMessage(TMsgServer& server, int kind) {
    switch (kind) {
        case MSG_CURTAIN:
            server.SetCurtainName(EncodeGbk(Stage.CurtainName));
            break;
        case MSG_STAGELOOK:
            // Clients keep the stage picture while the host reads a help page.
            server.SetStageLook(GroundMap->BackColor, Stage.StageFlags[0] != 0,
                                Stage.StageFlags[1] != 0,
                                EncodeGbk(HelpPage > 0 ? savedBackName_ : Stage.BackName));
            break;
        case MSG_MAP:
            PrepareFullMap(server, *GroundMap, *WallMap);
            break;
        case MSG_CHANGES:
            PrepareChanges(server, *GroundMap, *WallMap, GameGeneral.get());
            break;
        case MSG_SPRITES:
            CollectSprites(server, Loop.Engine(), WallMap, DXImageList);
            break;
        default:
            break;
    }
}

void TfmMain::HostSend(TMsgKind kind) {
    if (NetHost) NetHost->HostSend(kind);
}

void TfmMain::StageLookChanged() {
    HostSend(MSG_STAGELOOK);
}

void TfmMain::CurtainChanged() {
    HostSend(MSG_CURTAIN);
}

void TfmMain::ClientHandleMessage(int kind) {
    if (Mode != gmClient || !NetClient || NetClient->ClientClosed) return;
    if (!DXDraw->Initialized()) DXDraw->Initialize();
    const TMsgClient& msg = NetClient->MsgClient;
    switch (kind) {
        case MSG_FRAME:
            ClientRenderFrame(msg.FrameTime());
            break;
        case MSG_CURTAIN:
            Stage.SetCurtainPicture(msg.CurtainName());
            break;
        case MSG_STAGELOOK:
            GroundMap->SetBackColor(msg.StageColor());
            Stage.SetBackgroundPicture(msg.BackgroundName());
            break;
        case MSG_MAP:
            ClientApplyMap(*GroundMap, *WallMap, *MineClient, msg, GameRandom());
            break;
        case MSG_CHANGES:
            ClientApplyChanges(*GroundMap, *WallMap, *MineClient, msg, GameRandom());
            for (const TNetEntry& blast : msg.Explosions())
                TExploseSprite::CreatePacked(&Loop.Engine(), blast.data());
            break;
        case MSG_SOUNDS:
            for (std::uint16_t wave : msg.Sounds()) PlaySound(wave, false);
            break;
        case MSG_MAPRESET:
            ClientResetMaps(*GroundMap, *WallMap, *MineClient);
            break;
        case MSG_RIGHTS:
            QCoreApplication::postEvent(this, new QEvent(WM_REFRESHPLAYERS));
            break;
        default:
            break;
    }
}

void TfmMain::ClientRenderFrame(int moveCount) {
    if (!DXDraw->CanDraw()) return;
    // The next frame from the host tries again.
    keepFrame([&] {
        Loop.ClientStep(moveCount);
        ShowPendingHelpPage();
        if (HelpPage > 0 || DialogOpen) return;
        // The host's sprites are redrawn from its lists, which dirty rectangles cannot follow.
        DirtyRects.Add(DirtyRects.ClipRect);
        bool unused = false;
        drawFrame(unused);
        ++ClientFrames;
    });
}

void TfmMain::gameOverMessage(const QString& text) {
    // A game ends once: the line dropping after the host ended it is no news.
    if (gameOver_) return;
    gameOver_ = true;
    if (OptionDialog) OptionDialog->reject();
    QMessageBox box(QMessageBox::Information, QStringLiteral("游戏结束"), text, QMessageBox::Ok,
                    this);
    const bool wasOpen = DialogOpen;
    DialogOpen = true;
    box.exec();
    DialogOpen = wasOpen;
}

void TfmMain::watchPlayers() {
    const auto post = [this] { QCoreApplication::postEvent(this, new QEvent(WM_REFRESHPLAYERS)); };
    DXPlay->OnAddPlayer = [post, added = DXPlay->OnAddPlayer](const platform::dx::TPlayerInfo& p) {
        post();
        if (added) added(p);
    };
    DXPlay->OnDeletePlayer =
        [post, deleted = DXPlay->OnDeletePlayer](const platform::dx::TPlayerInfo& p) {
            post();
            if (deleted) deleted(p);
        };
}

void TfmMain::chatLine(const TChatLine& line) {
    // The session's own lines are made here; what a machine typed comes as code page 936.
    const bool system = line.Sender == "（系统信息）";
    AddChatLine(QString::fromStdString(line.Sender),
                system ? QString::fromStdString(line.Text) : DecodeChatText(line.Text), line.Color);
}

void TfmMain::SendChat() {
    if (!DXPlay || (!NetHost && !NetClient)) return;
    std::vector<TChatAddressee> remotes;
    for (const platform::dx::TPlayerInfo& p : DXPlay->Players())
        if (p.Remote) remotes.push_back({QString::fromStdString(p.Name), p.Id});
    const std::optional<TChatSend> sent = ComposeChat(remotes);
    if (!sent) return;
    TMsgBytes bytes;
    bool shown = true;
    if (NetHost) {
        TMsgServer& server = NetHost->MsgServer();
        server.ChatText = ChatWireText(sent->Text);
        server.ChatColor = sent->Color;
        bytes = server.BuildMessage(MSG_CHAT);
        shown = NetHost->ShowsChatFrom(DXPlay->LocalPlayerId());
    } else {
        NetClient->MsgClient.ChatText = ChatWireText(sent->Text);
        NetClient->MsgClient.ChatColor = sent->Color;
        bytes = NetClient->MsgClient.BuildChat();
        shown = NetClient->ShowsChatFrom(DXPlay->LocalPlayerId());
    }
    if (!bytes.empty()) DXPlay->Send(sent->Target, bytes.data(), bytes.size());
    if (shown) AddChatLine(QStringLiteral("送给：") + sent->TargetName, sent->Text, sent->Color);
}

void TfmMain::changeEvent(QEvent* event) {
    // Keys let go while a dialog or another window has the keyboard never come back here: a
    // tank would keep driving. Whatever is still held must be pressed again.
    if (event->type() == QEvent::ActivationChange && !isActiveWindow())
        platform::dx::Keyboard().Clear();
    QDialog::changeEvent(event);
}

void TfmMain::closeEvent(QCloseEvent* event) {
    if (fullScreen_) ToggleFullScreen();
    QDialog::closeEvent(event);
}

}  // namespace tank
