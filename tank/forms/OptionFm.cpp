/*
 * Builds the options dialog and moves values between it and the game settings. FormCreate lays out
 * the key grid, places the four control check boxes in its rows 1 and 8, sets up the joystick
 * up-downs and wires every signal. FillOptions, LoadControls and FillRights then write settings
 * into the controls, and after the dialog closes ReadOptions, StoreControls and ReadRights copy
 * them back. Key bindings live in grid cells as a space followed by a key name, turned to and from
 * codes through the KeyNames table. Key presses and check box focus reach the dialog through its
 * event filter.
 */
#include "tank/forms/OptionFm.h"

#include "platform/desktop/Shell.h"
#include "platform/text/Text.h"
#include "tank/forms/InputNameFm.h"
#include "tank/game/loop/GameClock.h"
#include "ui_OptionFm.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QStyle>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>

#include <cstdlib>
#include <utility>

namespace tank {

namespace {

// Every code first gets "(code)" as its name, so codes without a proper name still show and read
// back as themselves. The runs below then overwrite consecutive codes from their first code:
// run(27, ...) names 27 Escape, 32 Space and 37 to 40 the arrow keys.
std::array<QString, KeyNameCount> buildKeyNames() {
    std::array<QString, KeyNameCount> names;
    for (int code = 0; code < KeyNameCount; ++code)
        names[std::size_t(code)] = QStringLiteral("(%1)").arg(code);
    const auto run = [&](int first, std::initializer_list<const char*> list) {
        for (const char* name : list) names[std::size_t(first++)] = QString::fromUtf8(name);
    };
    run(0, {"(None)", "LButton", "RButton", "Cancel", "MButton"});
    run(8, {"Back", "Tab"});
    run(12, {"Clear", "Return"});
    run(16, {"Shift", "Control", "Alt", "Pause", "CapsLock", "KANA"});
    run(23, {"JUNJA", "FINAL", "HANJA"});
    run(27, {"Escape",   "CONVERT", "NONCONVERT", "ACCEPT",   "MODECHANGE", "Space",  "PageUp",
             "PageDown", "End",     "Home",       "Left",     "Up",         "Right",  "Down",
             "SELECT",   "PRINT",   "EXECUTE",    "SNAPSHOT", "Insert",     "Delete", "HELP"});
    for (int d = 0; d <= 9; ++d) names[std::size_t(48 + d)] = QString::number(d);
    for (int c = 0; c < 26; ++c) names[std::size_t(65 + c)] = QChar(u'A' + c);
    run(91, {"LWin", "RWin", "Apps"});
    for (int d = 0; d <= 9; ++d) names[std::size_t(96 + d)] = QStringLiteral("NumPad%1").arg(d);
    // The keypad's separator key gets a name of its own, so every name stands for one code.
    run(106, {"NumPad*", "NumPad+", "NumPadSep", "NumPad-", "NumPad.", "NumPad/"});
    for (int f = 1; f <= 24; ++f) names[std::size_t(111 + f)] = QStringLiteral("F%1").arg(f);
    run(144, {"NumLock", "ScrollLock"});
    run(160, {"LShift", "RShift", "LControl", "RControl", "LAlt", "RAlt"});
    run(186, {";", "=", ",", "-", ".", "/", "`"});
    run(219, {"[", "\\", "]", "'"});
    return names;
}

const std::array<const char*, 10> RowCaptions{
    "",          " DXInput 驱动", " 向上移动",     " 向下移动",   " 向左移动",
    " 向右移动", " 开火（普通）", " 开火（特殊）", " 游戏杆选项", " 游戏杆编号"};
// Rows FirstKeyRow to LastKeyRow hold one key binding per input state, rows 1 and 8 the check
// boxes, and JoystickRow the joystick number.
constexpr int FirstKeyRow = 2;
constexpr int LastKeyRow = 7;
constexpr int JoystickRow = 9;

// The product's home page and its author's address.
const QString HomePage = QStringLiteral("https://ferrobrand.example/");
const QString AuthorMail = QStringLiteral("mailto:author@ferrobrand.example");

}  // namespace

const QString& KeyNames(int code) {
    static const std::array<QString, KeyNameCount> names = buildKeyNames();
    // Codes outside 0 to KeyNameCount-1 get the name of code 0.
    static const QString none = names[0];
    return code >= 0 && code < KeyNameCount ? names[std::size_t(code)] : none;
}

int KeyCodeOf(const QString& text) {
    for (int code = 0; code < KeyNameCount; ++code)
        if (KeyNames(code) == text) return code;
    // A text that names no code, such as a hand-edited cell, gives 0, the same as "(None)".
    return 0;
}

void EnableByTag(QGroupBox* box, bool enabled, int tag) {
    // Only direct children are searched, and children without a "tag" property are left as they
    // are.
    for (QWidget* child : box->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        const QVariant value = child->property("tag");
        if (value.isValid() && value.toInt() == tag) child->setEnabled(enabled);
    }
}

void FillOptions(TfmOption& dialog, const TGameSettings& s) {
    // Names longer than the edit allows are cut to its maxLength by character before being shown.
    dialog.edPlayer1()->setText(CutByCharacter(s.P1Name, dialog.edPlayer1()->maxLength()));
    dialog.edPlayer2()->setText(CutByCharacter(s.P2Name, dialog.edPlayer2()->maxLength()));
    // Only the low 16 bits of Credit are kept and read as signed, so 70000 becomes 4464.
    dialog.udCreditCount()->setValue(std::int16_t(s.Credit & 0xFFFF));
    dialog.SetDifficulty(s.Difficulty);
    dialog.cbDoDrawEx()->setChecked(s.DoDrawEx);
    dialog.cbShowFPS()->setChecked(s.ShowFPS);
    dialog.cbAutoPause()->setChecked(s.AutoPause);
    dialog.cbShowMsg()->setChecked(s.ShowMsg);
    // The check box shows the opposite of MoveMode, and ReadOptions inverts it back.
    dialog.cbTimeMode()->setChecked(!s.MoveMode);
    dialog.tbGameSpeed()->setValue(s.GameSpeed);
    // The slider works in steps of 32. An alpha of 100 gives 100/32 = 3.125, rounded to 3, and
    // ReadOptions stores 3*32 = 96 back, so values between steps do not survive a round trip.
    dialog.tbShadowAlpha()->setValue(int(platform::text::delphiRound(s.ShadowAlpha / 32.0)));
    dialog.tbNetworkSpeed()->setValue(s.NetworkSpeed);
    // Input objects are optional in the settings, and a missing one leaves its grid column as
    // built.
    if (s.P1Input) dialog.LoadControls(0, *s.P1Input);
    if (s.P2Input) dialog.LoadControls(1, *s.P2Input);
}

void ReadOptions(const TfmOption& dialog, TGameSettings& s) {
    s.P1Name = dialog.edPlayer1()->text();
    s.P2Name = dialog.edPlayer2()->text();
    s.Credit = dialog.udCreditCount()->value();
    s.Difficulty = dialog.Difficulty();
    s.DoDrawEx = dialog.cbDoDrawEx()->isChecked();
    s.ShadowAlpha = dialog.tbShadowAlpha()->value() * 32;
    s.NetworkSpeed = dialog.tbNetworkSpeed()->value();
    s.ShowFPS = dialog.cbShowFPS()->isChecked();
    s.AutoPause = dialog.cbAutoPause()->isChecked();
    s.MoveMode = !dialog.cbTimeMode()->isChecked();
    s.ShowMsg = dialog.cbShowMsg()->isChecked();
    s.GameSpeed = dialog.tbGameSpeed()->value();
    if (s.P1Input) dialog.StoreControls(0, *s.P1Input);
    if (s.P2Input) dialog.StoreControls(1, *s.P2Input);
}

QString LocalAddress() {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return {};
    // The list is freed by freeifaddrs on every return path, including the early return from
    // inside the loop.
    const std::unique_ptr<ifaddrs, void (*)(ifaddrs*)> owned(list, freeifaddrs);
    for (const ifaddrs* a = list; a; a = a->ifa_next) {
        if (!a->ifa_addr || a->ifa_addr->sa_family != AF_INET) continue;
        const auto* in = reinterpret_cast<const sockaddr_in*>(a->ifa_addr);
        if ((ntohl(in->sin_addr.s_addr) >> 24) == 127) continue;
        char text[INET_ADDRSTRLEN] = {};
        // The first usable interface in the order getifaddrs lists them wins.
        if (inet_ntop(AF_INET, &in->sin_addr, text, sizeof text)) return QString::fromLatin1(text);
    }
    return {};
}

TfmOption::TfmOption(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                         Qt::WindowStaysOnTopHint),
      ui_(std::make_unique<Ui::TfmOption>()) {
    ui_->setupUi(this);
    // The layout fixes the dialog's size to what its contents need, so it cannot be resized.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    FormCreate();
}

TfmOption::~TfmOption() = default;

void TfmOption::FormCreate() {
    QTableWidget* grid = ui_->sgControl;
    const std::array<int, 3> widths{100, 85, 85};
    for (int c = 0; c < 3; ++c) grid->setColumnWidth(c, widths[std::size_t(c)]);
    grid->verticalHeader()->setDefaultSectionSize(19);
    grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // The grid is sized to exactly three columns of 100, 85 and 85 pixels and ten rows of 19, plus
    // its frame on both sides, so nothing scrolls.
    grid->setFixedSize(100 + 85 + 85 + 2 * grid->frameWidth(), 10 * 19 + 2 * grid->frameWidth());
    for (int row = 0; row < 10; ++row) {
        for (int column = 0; column < 3; ++column) {
            auto* cell = new QTableWidgetItem;
            // Column 0 and row 0 are fixed: captions that never take the selection.
            if (row == 0 || column == 0) {
                cell->setFlags(Qt::ItemIsEnabled);
                cell->setBackground(palette().button());
            } else {
                cell->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            }
            grid->setItem(row, column, cell);
        }
        setCell(row, 0, QString::fromUtf8(RowCaptions[std::size_t(row)]));
    }
    setCell(0, 1, QStringLiteral(" Player 1"));
    setCell(0, 2, QStringLiteral(" Player 2"));
    // The check boxes sit over the cells of rows 1 and 8, so sgControlSelectCell passes selection
    // of those cells on to them.
    grid->setCellWidget(1, 1, ui_->CheckBox1);
    grid->setCellWidget(1, 2, ui_->CheckBox2);
    grid->setCellWidget(8, 1, ui_->CheckBox3);
    grid->setCellWidget(8, 2, ui_->CheckBox4);
    grid->setCurrentCell(FirstKeyRow, 1);
    // Key presses on the grid go through eventFilter, so that in the key rows a pressed key
    // becomes the binding rather than moving the cursor.
    grid->installEventFilter(this);
    connect(grid, &QTableWidget::currentCellChanged, this,
            [this](int row, int column) { sgControlSelectCell(column, row); });
    // Focus on any of these check boxes clears the grid's selection through eventFilter and
    // CheckBox1Enter.
    for (QCheckBox* box : ControlChecks()) box->installEventFilter(this);
    // A scroll bar of arrows only makes the up-down; it counts downwards so its upper arrow
    // raises the number.
    const int extent = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    for (QScrollBar* upDown : {ui_->UpDown1, ui_->UpDown2}) {
        upDown->setRange(-16, 0);
        // This is set before the signals are connected, so the starting value writes nothing into
        // the joystick row.
        upDown->setValue(-1);
        upDown->setFixedSize(extent, 2 * extent + 2);
    }
    // The value is negated, so a scroll value of -3 writes joystick number 3 into that player's
    // column of the joystick row.
    connect(ui_->UpDown1, &QScrollBar::valueChanged, this, [this](int p) { UpDown1Changing(-p); });
    connect(ui_->UpDown2, &QScrollBar::valueChanged, this, [this](int p) { UpDown2Changing(-p); });

    // Row 0 shows the default rights, and rows 1 to 4 show the other machines in the order
    // FillRights receives them.
    RightsRows = {TRightsRow{ui_->sbPlayer0, ui_->cbJoinP1_0, ui_->cbJoinP2_0, ui_->cbAcceptMsg_0},
                  TRightsRow{ui_->sbPlayer1, ui_->cbJoinP1_1, ui_->cbJoinP2_1, ui_->cbAcceptMsg_1},
                  TRightsRow{ui_->sbPlayer2, ui_->cbJoinP1_2, ui_->cbJoinP2_2, ui_->cbAcceptMsg_2},
                  TRightsRow{ui_->sbPlayer3, ui_->cbJoinP1_3, ui_->cbJoinP2_3, ui_->cbAcceptMsg_3},
                  TRightsRow{ui_->sbPlayer4, ui_->cbJoinP1_4, ui_->cbJoinP2_4, ui_->cbAcceptMsg_4}};
    connect(ui_->SpeedButton1, &QToolButton::clicked, this, [this] { SpeedButton1Click(); });

    InstallNameFilter(ui_->edPlayer1);
    InstallNameFilter(ui_->edPlayer2);
    connect(ui_->tbGameSpeed, &QSlider::valueChanged, this, [this] { tbGameSpeedChange(); });
    connect(ui_->tbNetworkSpeed, &QSlider::valueChanged, this, [this] { tbNetworkSpeedChange(); });
    // Called once so the labels show the sliders' starting values before any change.
    tbGameSpeedChange();
    tbNetworkSpeedChange();
    connect(ui_->Label11, &QLabel::linkActivated, this, [this] { Label11Click(); });
    connect(ui_->Label9, &QLabel::linkActivated, this, [this] { Label9Click(); });
    connect(ui_->OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui_->CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    // Any application state change re-raises the dialog while it is shown.
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this] { WMActivateApp(); });
}

void TfmOption::setCell(int row, int column, const QString& text) {
    ui_->sgControl->item(row, column)->setText(text);
}

QString TfmOption::cellText(int row, int column) const {
    return ui_->sgControl->item(row, column)->text();
}

void TfmOption::LoadControls(int player, const platform::dx::TDXInput& input) {
    if (player != 0 && player != 1) return;
    const int column = player + 1;
    for (int state = 0; state < platform::dx::StateCount; ++state) {
        // Only the first assignment slot of each state is shown, and StoreControls writes only
        // that slot, so the other slots stay as they were.
        const int code = input.KeyAssigns[std::size_t(state)][0];
        setCell(FirstKeyRow + state, column, QLatin1Char(' ') + KeyNames(code));
    }
    ControlChecks()[std::size_t(player)]->setChecked(input.UseDirectInput);
    ControlChecks()[std::size_t(player + 2)]->setChecked(input.Joystick.Enabled);
    setCell(JoystickRow, column, QStringLiteral(" %1").arg(input.Joystick.ID));
}

void TfmOption::StoreControls(int player, platform::dx::TDXInput& input) const {
    if (player != 0 && player != 1) return;
    const int column = player + 1;
    for (int state = 0; state < platform::dx::StateCount; ++state) {
        const QString text = cellText(FirstKeyRow + state, column);
        // Cells without the leading space that LoadControls and sgControlKeyDown write give code
        // 0, and so does a name with no code.
        const int code = text.startsWith(QLatin1Char(' ')) ? KeyCodeOf(text.mid(1)) : 0;
        // KeyCodeOf returns less than KeyNameCount (234), so the code fits in a byte.
        input.KeyAssigns[std::size_t(state)][0] = std::uint8_t(code);
    }
    input.UseDirectInput = ControlChecks()[std::size_t(player)]->isChecked();
    input.Joystick.Enabled = ControlChecks()[std::size_t(player + 2)]->isChecked();
    bool ok = false;
    const int id = cellText(JoystickRow, column).trimmed().toInt(&ok);
    // A joystick cell that is not a number leaves the joystick ID unchanged.
    if (ok) input.Joystick.ID = id;
}

void TfmOption::FillRights(const std::vector<TRightsPlayer>& players,
                           const TPlayerRights& defaults) {
    const auto show = [](const TRightsRow& row, const TPlayerRights& r) {
        row.Player->setChecked(r.Kicked != 0);
        row.JoinP1->setChecked(r.JoinP1 != 0);
        row.JoinP2->setChecked(r.JoinP2 != 0);
        row.AcceptMsg->setChecked(r.AcceptMsg != 0);
    };
    show(RightsRows[0], defaults);
    // With two players, rows 1 and 2 show them and rows 3 and 4 are hidden; players past the
    // fourth get no row.
    for (std::size_t n = 1; n < RightsRows.size(); ++n) {
        const TRightsRow& row = RightsRows[n];
        const bool present = n <= players.size();
        for (QWidget* w :
             std::initializer_list<QWidget*>{row.Player, row.JoinP1, row.JoinP2, row.AcceptMsg})
            w->setVisible(present);
        if (!present) continue;
        const TRightsPlayer& p = players[n - 1];
        row.Player->setText(p.Name);
        // A player without rights of its own shows the defaults.
        show(row, p.Rights.value_or(defaults));
    }
}

void TfmOption::ReadRights(std::vector<TRightsPlayer>& players, TPlayerRights& defaults) const {
    const auto read = [](const TRightsRow& row) {
        // The fields are given by position, so this relies on TPlayerRights declaring Kicked,
        // AcceptMsg, JoinP1 and JoinP2 in this order. The Player button's checked state is Kicked,
        // as in FillRights.
        return TPlayerRights{
            std::uint8_t(row.Player->isChecked()), std::uint8_t(row.AcceptMsg->isChecked()),
            std::uint8_t(row.JoinP1->isChecked()), std::uint8_t(row.JoinP2->isChecked())};
    };
    defaults = read(RightsRows[0]);
    // Every player that has a row gets explicit rights back, even one whose Rights was empty and
    // which showed the defaults.
    for (std::size_t n = 1; n < RightsRows.size() && n <= players.size(); ++n)
        players[n - 1].Rights = read(RightsRows[n]);
}

bool TfmOption::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ui_->sgControl && event->type() == QEvent::KeyPress)
        return sgControlKeyDown(platform::dx::VirtualKeyOf(*static_cast<QKeyEvent*>(event)));
    if (event->type() == QEvent::FocusIn) {
        for (QCheckBox* box : ControlChecks())
            if (watched == box) CheckBox1Enter();
    }
    return QDialog::eventFilter(watched, event);
}

bool TfmOption::sgControlKeyDown(int key) {
    const QTableWidget* grid = ui_->sgControl;
    const int row = grid->currentRow();
    const int column = grid->currentColumn();
    // Only cells of the key rows in a player column take keys; elsewhere the key goes on to the
    // grid for normal navigation.
    if (row < FirstKeyRow || row > LastKeyRow || column < 1) return false;
    // Keys without a code (0) or beyond the table go on to the grid.
    if (key <= 0 || key >= KeyNameCount) return false;
    const QString name = QLatin1Char(' ') + KeyNames(key);
    // Pressing the key a cell already shows clears it: with " Up" shown, pressing Up (38) gives "
    // (None)", and pressing it again gives " Up".
    setCell(row, column, cellText(row, column) == name ? QLatin1Char(' ') + KeyNames(0) : name);
    return true;
}

void TfmOption::sgControlSelectCell(int column, int row) {
    // Only rows 1 and 8 hold check boxes; any other selected cell stays selected.
    if (row != 1 && row != 8) return;
    const auto checks = ControlChecks();
    const std::size_t first = row == 1 ? 0 : 2;
    // Column 1 picks the player 1 box of that row and any other column the player 2 box, so row 8,
    // column 2 gives index 3, CheckBox4.
    checks[first + (column == 1 ? 0 : 1)]->setFocus();
    CheckBox1Enter();
}

void TfmOption::CheckBox1Enter() {
    QTableWidget* grid = ui_->sgControl;
    // Blocking signals keeps the change of current cell below from calling sgControlSelectCell
    // again.
    const QSignalBlocker quiet(grid);
    grid->clearSelection();
    // (-1, -1) leaves the grid with no current cell, so no key cell stays marked while a check box
    // has focus.
    grid->setCurrentCell(-1, -1);
}

void TfmOption::UpDown1Changing(int position) {
    setCell(JoystickRow, 1, QStringLiteral(" %1").arg(position));
}

void TfmOption::UpDown2Changing(int position) {
    setCell(JoystickRow, 2, QStringLiteral(" %1").arg(position));
}

void TfmOption::tbGameSpeedChange() {
    // The percentage is looked up one place above the slider value in GameSpeedTable and padded to
    // three characters.
    const int percent = GameSpeedTable[std::size_t(ui_->tbGameSpeed->value() + 1)];
    ui_->Label12->setText(QStringLiteral("游戏速度：%1%").arg(percent, 3));
}

void TfmOption::tbNetworkSpeedChange() {
    // Each slider step adds 5 FPS to a base of 10, so a value of 2 shows 20FPS, padded to two
    // characters.
    ui_->Label15->setText(
        QStringLiteral("网络速度：%1FPS").arg(ui_->tbNetworkSpeed->value() * 5 + 10, 2));
}

void TfmOption::SpeedButton1Click() {
    const QString address = LocalAddress();
    const QString f12 = QStringLiteral("你可以在游戏中按[F12]发送信息。");
    // When no address is found, only the F12 hint is shown.
    const QString text =
        address.isEmpty() ? f12 : QStringLiteral("你的主机地址是：") + address + u'\n' + f12;
    QMessageBox::information(this, QStringLiteral("Ferrobrand 联网 相关信息"), text);
}

void TfmOption::Label11Click() {
    platform::desktop::openWithShell(HomePage);
}

void TfmOption::Label9Click() {
    platform::desktop::openWithShell(AuthorMail);
}

void TfmOption::WMActivateApp() {
    // Only a dialog already shown is brought forward again; a hidden one stays hidden.
    if (isVisible()) {
        show();
        raise();
    }
}

QTabWidget* TfmOption::PageControl1() const {
    return ui_->PageControl1;
}
QWidget* TfmOption::tsNetwork() const {
    return ui_->tsNetwork;
}
QGroupBox* TfmOption::gbNetwork() const {
    return ui_->gbNetwork;
}
QTableWidget* TfmOption::sgControl() const {
    return ui_->sgControl;
}
std::array<QCheckBox*, 4> TfmOption::ControlChecks() const {
    return {ui_->CheckBox1, ui_->CheckBox2, ui_->CheckBox3, ui_->CheckBox4};
}
QScrollBar* TfmOption::UpDown(int player) const {
    // Any player other than 0 gets the second up-down.
    return player == 0 ? ui_->UpDown1 : ui_->UpDown2;
}
int TfmOption::Difficulty() const {
    const std::array<QRadioButton*, 5> items{ui_->rbDifficult0, ui_->rbDifficult1,
                                             ui_->rbDifficult2, ui_->rbDifficult3,
                                             ui_->rbDifficult4};
    for (std::size_t i = 0; i < items.size(); ++i)
        if (items[i]->isChecked()) return int(i);
    // With no button checked, the middle difficulty, 2, is returned.
    return 2;
}
void TfmOption::SetDifficulty(int difficulty) {
    const std::array<QRadioButton*, 5> items{ui_->rbDifficult0, ui_->rbDifficult1,
                                             ui_->rbDifficult2, ui_->rbDifficult3,
                                             ui_->rbDifficult4};
    // Values outside 0 to 4 leave the current choice as it is.
    if (difficulty >= 0 && difficulty < 5) items[std::size_t(difficulty)]->setChecked(true);
}
QSpinBox* TfmOption::udCreditCount() const {
    return ui_->udCreditCount;
}
QLineEdit* TfmOption::edPlayer1() const {
    return ui_->edPlayer1;
}
QLineEdit* TfmOption::edPlayer2() const {
    return ui_->edPlayer2;
}
QCheckBox* TfmOption::cbShowFPS() const {
    return ui_->cbShowFPS;
}
QCheckBox* TfmOption::cbTimeMode() const {
    return ui_->cbTimeMode;
}
QCheckBox* TfmOption::cbDoDrawEx() const {
    return ui_->cbDoDrawEx;
}
QCheckBox* TfmOption::cbAutoPause() const {
    return ui_->cbAutoPause;
}
QCheckBox* TfmOption::cbShowMsg() const {
    return ui_->cbShowMsg;
}
QSlider* TfmOption::tbGameSpeed() const {
    return ui_->tbGameSpeed;
}
QSlider* TfmOption::tbShadowAlpha() const {
    return ui_->tbShadowAlpha;
}
QSlider* TfmOption::tbNetworkSpeed() const {
    return ui_->tbNetworkSpeed;
}
QLabel* TfmOption::Label12() const {
    return ui_->Label12;
}
QLabel* TfmOption::Label15() const {
    return ui_->Label15;
}
QPushButton* TfmOption::OKBtn() const {
    return ui_->OKBtn;
}
QPushButton* TfmOption::CancelBtn() const {
    return ui_->CancelBtn;
}

}  // namespace tank
