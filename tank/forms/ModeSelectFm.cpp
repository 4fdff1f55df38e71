/*
 * Runs the start menu: a fixed-size window whose buttons start a single game, a network game, the
 * options, exit or loading a save. Moving the mouse over a button shows one of four highlight
 * pictures and sets the load caption's colour, all through highlight. Each game runs modally in a
 * TfmMain while a MenuHidden guard keeps the menu hidden; a network game, or a host's save, first
 * opens a TDXPlay session with OpenSession, and a scope guard closes it after the game window ends
 * and before the menu reappears.
 */
#include "tank/forms/ModeSelectFm.h"

#include "tank/forms/LoadFm.h"
#include "tank/forms/Main.h"
#include "tank/forms/MessageBoxes.h"
#include "tank/forms/NetConnectFm.h"
#include "tank/forms/OptionFm.h"
#include "tank/game/loop/CommonDM.h"
#include "tank/game/rules/GbkText.h"
#include "ui_ModeSelectFm.h"

#include <QCheckBox>
#include <QEvent>
#include <QEventLoop>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QScopeGuard>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>

#include <algorithm>
#include <array>
#include <optional>

namespace tank {

namespace {

// $00BBGGRR values of the load button's caption: normal and under the mouse.
constexpr unsigned LoadColor = 8311019;
constexpr unsigned LoadHoverColor = 10549247;
const QColor MenuBackColor(0x10, 0x16, 0x22);

// Takes the low byte as red, the next as green and the third as blue: 0x0000FF gives "#ff0000".
QString cssColor(unsigned tcolor) {
    return QColor(int(tcolor & 0xFF), int(tcolor >> 8 & 0xFF), int(tcolor >> 16 & 0xFF))
        .name(QColor::HexRgb);
}

// Shows the menu again however the game ends.
class MenuHidden {
public:
    // Hides the menu now and shows it on destruction, so every return, a failed session included,
    // brings it back; copying is barred so it is shown only once.
    explicit MenuHidden(QWidget& menu) : menu_(menu) { menu_.hide(); }
    ~MenuHidden() { menu_.show(); }
    MenuHidden(const MenuHidden&) = delete;
    MenuHidden& operator=(const MenuHidden&) = delete;

private:
    QWidget& menu_;
};

}  // namespace

TfmModeSelect::TfmModeSelect(QWidget* parent)
    : QWidget(parent), ui_(std::make_unique<Ui::TfmModeSelect>()) {
    ui_->setupUi(this);
    setWindowFlags(Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                   Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setFixedSize(560, 350);
    // Without filling, the palette's window colour set below would not be painted.
    setAutoFillBackground(true);
    QPalette back = palette();
    back.setColor(QPalette::Window, MenuBackColor);
    setPalette(back);

    const QString flat = QStringLiteral("QToolButton { border: none; background: transparent; }");
    for (QToolButton* button : {ui_->sbSimple, ui_->sbNetwork, ui_->sbOption, ui_->sbExit})
        button->setStyleSheet(flat);
    QFont loadFont = ui_->sbLoad->font();
    loadFont.setPixelSize(24);
    ui_->sbLoad->setFont(loadFont);
    highlight(0, LoadColor);
    loadPictures();

    // Mouse tracking makes MouseMove arrive with no button held; the filter turns those events
    // into the highlight calls.
    for (QWidget* w :
         std::initializer_list<QWidget*>{ui_->sbSimple, ui_->sbNetwork, ui_->sbOption, ui_->sbExit,
                                         ui_->sbLoad, ui_->Image, ui_->Image1}) {
        w->setMouseTracking(true);
        w->installEventFilter(this);
    }
    connect(ui_->sbSimple, &QToolButton::clicked, this, [this] { bbnSimpleClick(); });
    connect(ui_->sbNetwork, &QToolButton::clicked, this, [this] { bbnNetworkClick(); });
    connect(ui_->sbOption, &QToolButton::clicked, this, [this] { bbnOptionClick(); });
    connect(ui_->sbExit, &QToolButton::clicked, this, [this] { bbnExitClick(); });
    connect(ui_->sbLoad, &QToolButton::clicked, this, [this] { sbLoadClick(); });
}

TfmModeSelect::~TfmModeSelect() = default;

// Entries 1 to 4 give Image1 to Image4; any other, 0 included, gives nullptr, so callers pass only
// 1 to 4.
QLabel* TfmModeSelect::HighlightImage(int entry) const {
    const std::array<QLabel*, 4> images{ui_->Image1, ui_->Image2, ui_->Image3, ui_->Image4};
    return entry >= 1 && entry <= 4 ? images[std::size_t(entry - 1)] : nullptr;
}

QToolButton* TfmModeSelect::sbSimple() const {
    return ui_->sbSimple;
}

QToolButton* TfmModeSelect::sbLoad() const {
    return ui_->sbLoad;
}

void TfmModeSelect::loadPictures() {
    // A picture that fails to load gives an empty pixmap and leaves its label blank; the glyph is
    // set only when it loads.
    ui_->Image->setPixmap(QPixmap::fromImage(LoadPicture(QStringLiteral("Res\\ModeSelect.png"))));
    for (int entry = 1; entry <= 4; ++entry) {
        const QImage picture = LoadPicture(QStringLiteral("Res\\ModeSelect%1.png").arg(entry));
        HighlightImage(entry)->setPixmap(QPixmap::fromImage(picture));
    }
    const QImage glyph = LoadPicture(QStringLiteral("Res\\LoadGlyph.png"));
    if (!glyph.isNull()) ui_->sbLoad->setIcon(QIcon(QPixmap::fromImage(glyph)));
}

bool TfmModeSelect::eventFilter(QObject* watched, QEvent* event) {
    // Enter is handled with MouseMove so the highlight changes as soon as the mouse comes in. A
    // release on Image1 starts a single game, as sbSimple does, and is consumed.
    if (event->type() == QEvent::MouseMove || event->type() == QEvent::Enter) {
        if (watched == ui_->sbSimple)
            sbSimpleMouseMove();
        else if (watched == ui_->sbNetwork)
            sbNetworkMouseMove();
        else if (watched == ui_->sbOption)
            sbOptionMouseMove();
        else if (watched == ui_->sbExit)
            sbExitMouseMove();
        else if (watched == ui_->sbLoad)
            sbLoadMouseMove();
        else if (watched == ui_->Image)
            ImageMouseMove();
    } else if (event->type() == QEvent::MouseButtonRelease && watched == ui_->Image1) {
        bbnSimpleClick();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TfmModeSelect::highlight(int entry, unsigned loadColor) {
    for (int i = 1; i <= 4; ++i) HighlightImage(i)->setVisible(i == entry);
    // A style sheet replaces the whole previous one, so border and background are restated along
    // with the colour.
    ui_->sbLoad->setStyleSheet(
        QStringLiteral("QToolButton { border: none; background: transparent; color: %1; }")
            .arg(cssColor(loadColor)));
}

void TfmModeSelect::sbSimpleMouseMove() {
    highlight(1, LoadColor);
}

void TfmModeSelect::sbNetworkMouseMove() {
    highlight(2, LoadColor);
}

void TfmModeSelect::sbOptionMouseMove() {
    highlight(3, LoadColor);
}

void TfmModeSelect::sbExitMouseMove() {
    highlight(4, LoadColor);
}

void TfmModeSelect::sbLoadMouseMove() {
    highlight(0, LoadHoverColor);
}

void TfmModeSelect::ImageMouseMove() {
    highlight(0, LoadColor);
}

void TfmModeSelect::bbnSimpleClick() {
    // Declared before the game, so the menu is shown only after the game window is gone.
    const MenuHidden hidden(*this);
    TfmMain game(this, gmSingle);
    game.exec();
}

void TfmModeSelect::bbnNetworkClick() {
    TGameSettings s;
    // Only the player name is used here, so no inputs are passed.
    DefaultSettings(nullptr, nullptr, s);
    ReadSettings(s, SettingsFile);
    TfmNetConnect connect(this);
    connect.SetPlayerName(s.P1Name);
    // Cancel returns before the menu is hidden.
    if (connect.exec() != QDialog::Accepted) return;

    const MenuHidden hidden(*this);
    platform::dx::TDXPlay play(NetApplicationId());
    // A failed session returns at once; the guard shows the menu again.
    if (!OpenSession(play, connect.Hosting(), connect.Address(), connect.Port(),
                     connect.PlayerName().toStdString()))
        return;
    // The session stays open while the game window runs and closes once it ends.
    const auto closeSession = qScopeGuard([&play] { play.Close(); });
    TfmMain game(this, connect.Hosting() ? gmHost : gmClient, &play);
    game.exec();
}

// A host listens on every address on the port and fails at once with a reason; a client waits for
// OnJoined. Either failure is shown in a warning and gives false.
bool TfmModeSelect::OpenSession(platform::dx::TDXPlay& play, bool hosting, const QString& address,
                                quint16 port, const std::string& name) {
    QString error;
    if (hosting) {
        QAbstractSocket::SocketError failure = QAbstractSocket::UnknownSocketError;
        if (play.HostTcp(QHostAddress::Any, port, name, &failure)) return true;
        error = HostFailureText(failure, port);
    } else {
        QEventLoop waiting;
        bool joined = false;
        bool answered = false;
        play.OnJoined = [&](bool ok, platform::dx::TJoinFailure why) {
            joined = ok;
            answered = true;
            error = JoinFailureText(why);
            waiting.quit();
        };
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        play.JoinTcp(address, port, name);
        // The loop is entered only if the answer has not come yet, since a quit made before exec
        // would not end it.
        if (!answered) waiting.exec();
        QGuiApplication::restoreOverrideCursor();
        // The callback captures locals by reference, so it is cleared before they go away.
        play.OnJoined = nullptr;
        if (joined) return true;
    }
    QMessageBox::warning(this, windowTitle(), QStringLiteral("无法建立联网游戏：%1").arg(error));
    return false;
}

void TfmModeSelect::bbnOptionClick() {
    platform::dx::TDXInput input1;
    platform::dx::TDXInput input2;
    SetDefaultInput(input1, 1);
    SetDefaultInput(input2, 2);
    TGameSettings s;
    DefaultSettings(&input1, &input2, s);
    ReadSettings(s, SettingsFile);

    TfmOption dialog(this);
    FillOptions(dialog, s);
    // There is no session here, so the network page is disabled and removed.
    dialog.tsNetwork()->setEnabled(false);
    dialog.PageControl1()->removeTab(dialog.PageControl1()->indexOf(dialog.tsNetwork()));
    if (dialog.exec() != QDialog::Accepted) return;
    ReadOptions(dialog, s);
    QString error;
    if (!WriteSettings(s, SettingsFile, &error)) {
        LogWriteFailure(SettingsFile, error);
        // The file's existence is checked after the failed write, to say whether the old file is
        // kept.
        ShowWriteFailure(this, SettingsFile, error, QFileInfo::exists(SettingsFile));
    }
}

void TfmModeSelect::bbnExitClick() {
    close();
}

void TfmModeSelect::sbLoadClick() {
    TfmLoad list(this);
    if (list.exec() == QDialog::Accepted && !list.SelectedFile.isEmpty())
        LoadSavedGame(list.SelectedFile);
}

bool TfmModeSelect::LoadSavedGame(const QString& fileName) {
    TSaveRecord rec;
    if (!ReadSaveFile(fileName, rec)) return false;
    // A hostile or damaged file is refused and stays where it is.
    const QString problem = SaveRecordProblem(rec);
    if (!problem.isEmpty()) {
        QMessageBox::warning(this, windowTitle(),
                             QStringLiteral("无法载入存档 %1：%2").arg(fileName, problem));
        return false;
    }
    // A client's save is refused without a message; only single and host saves can start a game
    // here.
    if (rec.GameType != gmSingle && rec.GameType != gmHost) return false;
    const MenuHidden hidden(*this);
    // A host's save opens a new session at once on the port it was saved with; the others join.
    std::optional<platform::dx::TDXPlay> play;
    // The session takes the port and the GBK-encoded player name from the record.
    if (rec.GameType == gmHost) {
        play.emplace(NetApplicationId());
        if (!OpenSession(*play, true, {}, SavedSessionPort(rec),
                         DecodeGbk(rec.PlayerName).toStdString()))
            return false;
    }
    // Closes the session only when one was opened; declared after hidden, it runs before the menu
    // shows again.
    const auto closeSession = qScopeGuard([&play] {
        if (play) play->Close();
    });
    TfmMain game(this, TGameMode(rec.GameType), play ? &*play : nullptr);
    game.SaveFileName = fileName;
    ApplySaveRecord(rec);
    // The change is queued, so it runs once exec has started the window's events, after
    // ApplySaveRecord has put the record into the game.
    game.ChangeState(gsStageIntro);
    game.exec();
    return true;
}

}  // namespace tank
