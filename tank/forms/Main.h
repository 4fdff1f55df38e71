#pragma once
// The window one game runs in. Its frame timer drives the game loop: elapsed time becomes game
// time for the loop's fixed logic ticks, and each timer call then draws and presents one frame.
// A client window never runs the timer; it draws what the host sends. A network game runs in the
// window's session, which the loop steps; the window draws, reads the keys and shows the dialogs
// the session asks for. Its chat and rights dialogs, its settings and its pictures are
// implemented in MainNetwork.cpp, MainOptions.cpp and MainPictures.cpp.

#include "platform/dx/DisplayWidget.h"
#include "platform/dx/ImageList.h"
#include "platform/dx/Input.h"
#include "platform/dx/Sound.h"
#include "platform/dx/Timer.h"
#include "tank/forms/InputBoxFm.h"
#include "tank/forms/OptionFm.h"
#include "tank/game/loop/CommonDM.h"
#include "tank/game/loop/GameClock.h"
#include "tank/game/loop/GameLoop.h"
#include "tank/game/loop/GameState.h"
#include "tank/game/loop/ScreenStates.h"
#include "tank/game/loop/Stage.h"
#include "tank/game/net/NetSession.h"
#include "tank/game/rules/DefineSpriteTank.h"
#include "tank/game/sprites/DXSprite.h"

#include <QDialog>
#include <QFont>
#include <QRect>
#include <QSize>
#include <QStaticText>
#include <QString>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tank {

// Posted when machines join or leave, or new rights arrive: an open options dialog shows the
// session as it now is.
inline const QEvent::Type WM_REFRESHPLAYERS = QEvent::Type(QEvent::User + 3);

inline const std::array<QString, 3> GameModeNames{
    QStringLiteral("单机"), QStringLiteral("联网主机"), QStringLiteral("联网客户机")};

class TfmMain : public QDialog,
                public TGameWindowHooks,
                public TStateHost,
                public TStagePictures,
                public TNetView {
public:
    // A network game runs on an open session; a single game has none.
    TfmMain(QWidget* owner, TGameMode mode, platform::dx::TDXPlay* play = nullptr);
    ~TfmMain() override;

    const TGameMode Mode;

    platform::dx::TDXDraw* DXDraw = nullptr;  // child widget
    platform::dx::TDXTimer DXTimer;
    // Declared before the loop: its sprites refer to the pictures until they are freed.
    platform::dx::TDXImageList DXImageList;
    TGameLoop Loop;
    TDXSpriteEngine& DXSpriteEngine = Loop.DXSpriteEngine;
    platform::dx::TDXSound DXSound;
    platform::dx::TDXWaveList DXWaveList{&DXSound};
    platform::dx::TDXInput DXInput0;
    platform::dx::TDXInput DXInput1;

    // The stage and the screen states run in the loop's engine.
    TStage Stage{this};
    TScreenStates States{Loop.Engine(), Stage, *this};

    bool InTimer = false;
    bool& InStateChange = States.InStateChange;
    int HelpPage = 0;
    bool HelpBlitPending = false;
    bool& DialogOpen = States.DialogOpen;
    TLogicClock& Clock = Loop.Clock;  // TickCount and Accumulator
    bool TimeMode = false;
    int GameSpeed = 0;
    int NetworkSpeed = 5;
    bool ShowFPS = false;
    bool ShowMsg = true;
    bool AutoPause = false;
    std::unique_ptr<platform::dx::TDirectDrawSurface> BackSurface;
    QSize FpsExtent{0, 0};
    QSize FpsExtentPrev{0, 0};
    // The frame-rate texts as last laid out: shaping them anew every frame cost more than the
    // rest of the window's drawing, so they are laid out again only when their value changes.
    QFont FpsFont{QStringLiteral("Timer"), 10};
    QStaticText FpsLeftText;
    QStaticText FpsRightText;
    // Where the right-hand text's ink starts, left of its origin (0 or less).
    int FpsInkLeft = 0;
    QSize ChatExtent{0, 0};
    QSize ChatExtentPrev{0, 0};
    // Created on first need, a child of this window.
    TfmInputBox* ChatWindow = nullptr;
    // The options dialog while it is open.
    TfmOption* OptionDialog = nullptr;
    std::uint32_t ChatTarget = 0;
    QString& SaveFileName = States.SaveFileName;
    platform::dx::TDXPlay* DXPlay = nullptr;
    // The network game on DXPlay; none in a single game.
    std::unique_ptr<TNetSession> Session;
    // Host frames drawn by a client window.
    int ClientFrames = 0;
    // Frames presented since the window was created.
    int FrameCount = 0;

    // Asks for a screen-state change; it runs once the window's queued events get there.
    void ChangeState(int state);
    void ToggleFullScreen();
    bool FullScreen() const { return fullScreen_; }
    void SetTimeMode(bool value);

    void DXTimerTimer(int lagCount);
    void ShowPendingHelpPage();
    void DXTimerActivate();
    void DXTimerDeactivate();
    void DXDrawInitialize();
    void DXDrawFinalize();
    void DXDrawRestoreSurface();
    void WMActivateApp(bool active);
    void DrawChatOverlay();
    // Asks for a chat line to the remote machines given; ChatTarget follows the choice.
    std::optional<TChatSend> ComposeChat(const std::vector<TChatAddressee>& remotes);
    void PlaySound(int index, bool broadcast) override;
    // Told once the running tick is over; the game stands still while the box is open.
    void WriteFailed(const QString& fileName, const QString& error) override;
    // F12: a chat line to every machine or to one.
    void SendChat();
    bool NetworkGame() const override { return Mode != gmSingle; }
    void ToggleHelp();
    void WMRefreshPlayers();

    // What the states and the stage ask of the window.
    void StateRequested() override;
    void Pause(int milliseconds) override;
    bool AskPlayerName(int player, const QString& caption, std::string& name) override;
    bool SaveGame(const QString& fileName) override;
    double Now() const override;
    void ResetAccumulator() override { Clock.Accumulator = 0; }
    bool LoadBackground(const QString& path) override;
    void ClearBackground() override;
    bool LoadCurtain(const QString& path) override;

    // What the network session asks of the window.
    std::uint16_t ReadInput() override;
    void PrepareDisplay() override;
    void ClientRenderFrame(int moveCount) override;
    void PlayersChanged() override;
    void AddChatLine(const QString& sender, const QString& text, std::uint32_t color) override;
    void GameOver(const QString& why, bool close) override;

    // Asking the prompt for a name; tests answer it without a prompt.
    std::function<bool(const QString& caption, QString& name)> NamePrompt;

protected:
    void customEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void FormCreate();
    void FormDestroy();
    void FormKeyDown(QKeyEvent* event);
    void WMChangeState();
    void confirmQuit();
    // Runs a modal box with the game standing still.
    void runPaused(const std::function<void()>& modal);
    void handlePlayerInput();

    void drawFrame();
    // A frame that fails is logged and dropped; the game goes on.
    void keepFrame(const std::function<void()>& frame);
    void addOverlayRects();
    void drawFrameRates(platform::dx::TDirectDrawSurface& surface);
    void caption(const QString& suffix = {});
    // An error escaped the game: say so and end this window, not the program.
    void abandonGame(const char* where, const char* what);

    // A player's keys as the director reads them in a single game.
    class TInputBits : public TPlayerTank::TInputSource {
    public:
        explicit TInputBits(const platform::dx::TDXInput& input) : input_(input) {}
        unsigned States() const override { return unsigned(input_.States.to_ulong()); }

    private:
        const platform::dx::TDXInput& input_;
    };

    void LoadSettings();
    // Settings read or confirmed take effect in the running game.
    void applySettings(const TGameSettings& s);
    void SaveSettings();
    // F9: the options dialog filled from the running game; OK applies and saves them.
    void ShowOptions();
    TGameSettings runningSettings();
    // This machine's side of the session; nullptr in a single game.
    TNetRole* netRole() const;
    // The machine each rights row of the open options dialog stands for.
    std::vector<TPlayerId> optionRowIds_;
    // The ground map's background: the back surface, or none; its cache is built anew.
    void showBackground(bool loaded);

    TInputBits input0Bits_{DXInput0};
    TInputBits input1Bits_{DXInput1};
    QString savedBackName_;
    bool fullScreen_ = false;
    bool ending_ = false;
    bool gameOver_ = false;  // a client told its user why its game ended
    QRect windowedGeometry_;
};

}  // namespace tank
