/*
 * Exercises the options dialog, the player-name dialog and the game window's F9 options path. The
 * tests cover reading and writing the settings file, key capture in the controls grid, joystick
 * and check-box rows, ASCII-only name fields, and the network rights page on hosts and clients.
 * Dialog checks run in callbacks handed to whenModal before the action that opens the dialog; each
 * such test sets a seen flag so that a dialog which never opened still fails. Network tests host
 * on the loopback at port 0, join at whatever Port() reports, and wait for each message with
 * qWaitFor bounded by EventLimitMs.
 */
#include "platform/dx/Input.h"
#include "platform/ini/IniFile.h"
#include "tank/forms/InputNameFm.h"
#include "tank/forms/Main.h"
#include "tank/forms/ModeSelectFm.h"
#include "tank/forms/OptionFm.h"
#include "tank/game/rules/GbkText.h"
#include "tests/support/EventLimit.h"
#include "tests/tank/forms/WhenModal.h"
#include "tests/tank/loop/WorkingFolderTest.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace tank {
namespace {

// The settings file every key present, as a game would leave it, with a few values of its own.
QString writeFullSettings(const QString& path) {
    platform::dx::TDXInput in1;
    platform::dx::TDXInput in2;
    SetDefaultInput(in1, 1);
    SetDefaultInput(in2, 2);
    TGameSettings s;
    DefaultSettings(&in1, &in2, s);
    // Values differ from the defaults so the dialog's reading of each one can be told apart.
    // GameSpeed -1 reappears as the "83%" label, ShadowAlpha 256 as a slider value of 8, and
    // NetworkSpeed 8 as "50FPS".
    s.Credit = 20;
    s.Difficulty = 4;
    s.P1Name = QStringLiteral("Alice");
    s.ShowFPS = true;
    s.GameSpeed = -1;
    s.ShadowAlpha = 256;
    s.NetworkSpeed = 8;
    // The menu test reads this key in row 2, column 1 of the grid.
    in1.KeyAssigns[0][0] = 81;  // Q
    // The joystick number shows in row 9, column 2.
    in2.Joystick.ID = 7;
    WriteSettings(s, path);
    return path;
}

// Key presses carrying these characters, as an input method or a foreign layout sends them.
void typeText(QWidget* target, const QString& text) {
    // Sends one press per character, with Qt::Key_unknown and the character only as text and no
    // release, so the edit sees nothing but the text.
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(target, &press);
    }
}

// The name dialog on the screen proposing "Ace", its edit taking keys after the name.
void showNameDialog(TfmInputName& d) {
    d.SetProposedName(QStringLiteral("Ace"));
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d, EventLimitMs));
    d.Edit1()->setFocus();
    // Puts the cursor at the end without selecting, so typed keys are appended after "Ace".
    d.Edit1()->end(false);
}

// Returns the grid text as shown, including the leading space the grid puts before each key name.
QString keyCell(const TfmOption& dialog, int row, int column) {
    return dialog.sgControl()->item(row, column)->text();
}

class OptionsTest : public ::testing::Test {
protected:
    // Each test gets its own temporary folder, removed with the fixture, and a tank.ini path
    // inside it.
    QTemporaryDir dir_;
    QString ini_ = dir_.filePath(QStringLiteral("tank.ini"));
};

TEST_F(OptionsTest, TheMenuShowsTheSettingsFileAndCancelWritesNothing) {
    // Cancel must leave the file identical, byte for byte, even after the edits made in the
    // dialog.
    const QByteArray before = readAll(writeFullSettings(ini_));
    TfmModeSelect menu;
    menu.SettingsFile = ini_;
    bool seen = false;
    whenModal<TfmOption>([&](TfmOption& d) {
        seen = true;
        // Opened from the menu, the network tab is not among the tabs at all.
        EXPECT_EQ(d.PageControl1()->indexOf(d.tsNetwork()), -1) << "no network page outside a game";
        EXPECT_EQ(d.Difficulty(), 4);
        EXPECT_EQ(d.udCreditCount()->value(), 20);
        EXPECT_EQ(d.edPlayer1()->text(), QStringLiteral("Alice"));
        EXPECT_TRUE(d.cbShowFPS()->isChecked());
        EXPECT_TRUE(d.cbTimeMode()->isChecked());
        EXPECT_EQ(d.tbGameSpeed()->value(), -1);
        EXPECT_EQ(d.Label12()->text(), QStringLiteral("游戏速度： 83%"));
        EXPECT_EQ(d.tbShadowAlpha()->value(), 8);
        EXPECT_EQ(d.Label15()->text(), QStringLiteral("网络速度：50FPS"));
        EXPECT_EQ(keyCell(d, 2, 1), QStringLiteral(" Q"));
        // Row 7, column 2 is written by nothing above, so it shows the default binding.
        EXPECT_EQ(keyCell(d, 7, 2), QStringLiteral(" NumPad5"));
        EXPECT_EQ(keyCell(d, 9, 2), QStringLiteral(" 7"));
        d.SetDifficulty(0);
        d.edPlayer1()->setText(QStringLiteral("Bob"));
        QTest::mouseClick(d.CancelBtn(), Qt::LeftButton);
    });
    menu.bbnOptionClick();
    EXPECT_TRUE(seen);
    EXPECT_EQ(readAll(ini_), before);
}

TEST_F(OptionsTest, OkWritesExactlyWhatChanged) {
    const QByteArray before = readAll(writeFullSettings(ini_));
    TfmModeSelect menu;
    menu.SettingsFile = ini_;
    whenModal<TfmOption>([&](TfmOption& d) {
        d.SetDifficulty(1);
        d.sgControl()->setCurrentCell(7, 2);
        d.sgControl()->setFocus();
        // F12 on row 7, column 2 rebinds that action, which is saved as KB_FIRE2=123.
        QTest::keyClick(d.sgControl(), Qt::Key_F12);
        QTest::mouseClick(d.OKBtn(), Qt::LeftButton);
    });
    menu.bbnOptionClick();
    const QList<QByteArray> was = before.split('\n');
    const QList<QByteArray> now = readAll(ini_).split('\n');
    // Equal line counts show that no key was added or dropped, so a line-by-line comparison finds
    // exactly the changed values.
    ASSERT_EQ(was.size(), now.size());
    QList<QByteArray> changed;
    for (qsizetype i = 0; i < was.size(); ++i)
        if (was[i] != now[i]) changed << now[i].trimmed();
    EXPECT_EQ(changed, (QList<QByteArray>{"Difficulty=1", "KB_FIRE2=123"}));
}

TEST_F(OptionsTest, KeysAreCapturedForEveryActionOfBothPlayers) {
    TfmOption d(nullptr);
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d, EventLimitMs));
    d.PageControl1()->setCurrentWidget(d.sgControl()->parentWidget());
    d.sgControl()->setFocus();
    // One key per action: letters, an arrow (captured, not moving the cell), Tab, F12, keypad.
    const std::array<std::pair<Qt::Key, const char*>, 6> keys{{{Qt::Key_J, " J"},
                                                               {Qt::Key_Up, " Up"},
                                                               {Qt::Key_Tab, " Tab"},
                                                               {Qt::Key_F12, " F12"},
                                                               {Qt::Key_Space, " Space"},
                                                               {Qt::Key_Return, " Return"}}};
    // Rows 2 to 7 hold the six action keys, and columns 1 and 2 hold the two players.
    for (int column = 1; column <= 2; ++column) {
        for (int row = 2; row <= 7; ++row) {
            d.sgControl()->setCurrentCell(row, column);
            const auto& [key, name] = keys[std::size_t(row - 2)];
            QTest::keyClick(d.sgControl(), key);
            EXPECT_EQ(keyCell(d, row, column), QString::fromLatin1(name)) << row << "," << column;
            // Arrows and Tab must be captured as bindings and must not move the current cell.
            EXPECT_EQ(d.sgControl()->currentRow(), row) << "the key went to the cell";
        }
    }
    platform::dx::TDXInput stored;
    // J, Up, Tab and F12 store as 74, 38, 9 and 123 for the first four actions.
    d.StoreControls(1, stored);
    EXPECT_EQ(stored.KeyAssigns[0][0], 74);
    EXPECT_EQ(stored.KeyAssigns[1][0], 38);
    EXPECT_EQ(stored.KeyAssigns[2][0], 9);
    EXPECT_EQ(stored.KeyAssigns[3][0], 123);

    // The same key twice clears the binding, which stores as no key.
    d.sgControl()->setCurrentCell(2, 1);
    // Pressing the bound key again on the same cell clears it to "(None)", and a different key
    // then binds normally.
    for (auto [key, shown] : {std::pair{Qt::Key_A, " A"}, std::pair{Qt::Key_A, " (None)"},
                              std::pair{Qt::Key_B, " B"}, std::pair{Qt::Key_B, " (None)"}}) {
        QTest::keyClick(d.sgControl(), key);
        EXPECT_EQ(keyCell(d, 2, 1), QString::fromLatin1(shown));
    }
    d.StoreControls(0, stored);
    // A cleared binding stores as code 0.
    EXPECT_EQ(stored.KeyAssigns[0][0], 0);
}

TEST_F(OptionsTest, EveryCodeTheSettingsFileAcceptsTheDialogShowsAndStoresAgain) {
    TfmOption d(nullptr);
    platform::dx::TDXInput input;
    // Every code from 0 to 233 is loaded into action 4, shown in row 6, column 1, then stored and
    // compared, so each displayed name must map back to its own code.
    for (int code = 0; code <= 233; ++code) {
        input.KeyAssigns[4][0] = std::uint8_t(code);
        d.LoadControls(0, input);
        platform::dx::TDXInput back;
        d.StoreControls(0, back);
        EXPECT_EQ(back.KeyAssigns[4][0], code) << keyCell(d, 6, 1).toStdString();
    }
    // Codes without a name show as the number in parentheses. 108 and 111 get different names so
    // the reverse lookup can tell them apart, and an unknown name maps to 0.
    EXPECT_EQ(KeyNames(5), QStringLiteral("(5)"));
    EXPECT_EQ(KeyNames(223), QStringLiteral("(223)"));
    EXPECT_EQ(KeyNames(111), QStringLiteral("NumPad/"));
    EXPECT_NE(KeyNames(108), KeyNames(111));
    EXPECT_EQ(KeyCodeOf(QStringLiteral("no such key")), 0);
}

TEST_F(OptionsTest, CheckBoxRowsHandTheFocusToTheirBoxAndJoystickNumbersFollowTheUpDowns) {
    TfmOption d(nullptr);
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d, EventLimitMs));
    d.PageControl1()->setCurrentWidget(d.sgControl()->parentWidget());
    // Rows 1 and 8 are check-box rows. Selecting a cell there focuses box (row 8 ? 2 : 0) + column
    // - 1 and leaves the grid without a selection or current row.
    for (auto [row, column, box] : {std::tuple{1, 1, 0}, {1, 2, 1}, {8, 1, 2}, {8, 2, 3}}) {
        d.sgControl()->setCurrentCell(row, column);
        EXPECT_TRUE(QTest::qWaitFor([&] { return d.ControlChecks()[std::size_t(box)]->hasFocus(); },
                                    EventLimitMs));
        EXPECT_TRUE(d.sgControl()->selectedItems().isEmpty());
        EXPECT_EQ(d.sgControl()->currentRow(), -1);
    }
    // The upper arrow raises the number, up to 16.
    d.UpDown(1)->setValue(-15);
    for (int click = 0; click < 2; ++click)
        QTest::mouseClick(d.UpDown(1), Qt::LeftButton, {}, QPoint(d.UpDown(1)->width() / 2, 3));
    EXPECT_EQ(keyCell(d, 9, 2), QStringLiteral(" 16"));
    platform::dx::TDXInput stored;
    // Boxes 1 and 3 belong to column 2: box 1 clear gives UseDirectInput false, and box 3 checked
    // enables the joystick, whose ID is the 16 shown above.
    d.ControlChecks()[1]->setChecked(false);
    d.ControlChecks()[3]->setChecked(true);
    d.StoreControls(1, stored);
    EXPECT_EQ(stored.Joystick.ID, 16);
    EXPECT_FALSE(stored.UseDirectInput);
    EXPECT_TRUE(stored.Joystick.Enabled);
}

TEST_F(OptionsTest, RightsRowsFollowTheSessionAndRightsReadBack) {
    TfmOption d(nullptr);
    const TPlayerRights defaults{1, 0, 1, 0};
    std::vector<TRightsPlayer> players{{QStringLiteral("host"), TPlayerRights{0, 1, 0, 1}},
                                       {QStringLiteral("guest"), std::nullopt}};
    // Row 0 holds the defaults and rows 1 to 4 the players; two players fill rows 1 and 2, so rows
    // 3 and 4 stay hidden.
    d.FillRights(players, defaults);
    for (std::size_t n = 1; n <= 4; ++n)
        EXPECT_EQ(d.RightsRows[n].Player->isVisibleTo(&d), n <= 2) << n;
    EXPECT_EQ(d.RightsRows[2].Player->text(), QStringLiteral("guest"));
    // The guest has no rights of its own, so its row shows the defaults.
    EXPECT_TRUE(d.RightsRows[2].Player->isChecked()) << "the new-player defaults";
    EXPECT_FALSE(d.RightsRows[1].Player->isEnabled()) << "the machine itself cannot be kicked";
    d.RightsRows[2].AcceptMsg->setChecked(true);
    TPlayerRights readDefaults;
    // Checking AcceptMsg on row 2 turns the defaults {1, 0, 1, 0} into {1, 1, 1, 0} for the guest,
    // while the defaults read back unchanged.
    d.ReadRights(players, readDefaults);
    EXPECT_EQ(readDefaults, defaults);
    ASSERT_TRUE(players[1].Rights.has_value());
    EXPECT_EQ(*players[1].Rights, (TPlayerRights{1, 1, 1, 0}));
    // Disabling tag 1 switches off the join boxes but leaves AcceptMsg usable.
    EnableByTag(d.gbNetwork(), false, 1);
    EXPECT_FALSE(d.RightsRows[0].JoinP1->isEnabled());
    EXPECT_TRUE(d.RightsRows[0].AcceptMsg->isEnabled()) << "each machine keeps its messages";
}

TEST_F(OptionsTest, NameFieldsTakeOnlyPrintableAscii) {
    TfmOption options(nullptr);
    TfmInputName nameDialog(nullptr);
    for (QLineEdit* edit : {options.edPlayer1(), nameDialog.Edit1()}) {
        edit->clear();
        // Non-ASCII and control characters typed as text are all dropped, leaving the edit empty.
        typeText(edit, QStringLiteral("张三\x01\x7f"));
        EXPECT_EQ(edit->text(), QString()) << "typed Chinese and control characters";
        // The pasted text mixes ASCII letters with non-ASCII characters and a newline; only "abcd"
        // survives the same filter that typing uses.
        QApplication::clipboard()->setText(QStringLiteral("ab\x00e9张\ncd"));
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(edit->text(), QStringLiteral("abcd")) << "pasted like typed";
    }
    // The cut counts whole code points, so the emoji, two UTF-16 units, is kept entirely as the
    // third character.
    EXPECT_EQ(CutByCharacter(QStringLiteral("ab😀cd"), 3), QStringLiteral("ab😀"));
    EXPECT_EQ(CutByCharacter(QStringLiteral("张三李四"), 2), QStringLiteral("张三"));
}

TEST_F(OptionsTest, TheNameDialogKeepsTheProposedNameUnlessConfirmed) {
    struct Case {
        const char* how;
        QString expected;
    };
    // Only the confirming paths, OK and Return, take the edited text; closing, Escape and reset
    // keep the proposed name.
    for (const Case& c :
         {Case{"closed", QStringLiteral("Ace")}, Case{"reset", QStringLiteral("Ace")},
          Case{"confirmed", QStringLiteral("Ace Two")}, Case{"Return", QStringLiteral("Ace Two")},
          Case{"Esc", QStringLiteral("Ace")}}) {
        SCOPED_TRACE(c.how);
        TfmInputName d(nullptr);
        showNameDialog(d);
        QTest::keyClicks(d.Edit1(), QStringLiteral(" Two"));
        const std::string how = c.how;
        if (how == "reset") {
            QTest::mouseClick(d.BitBtn2(), Qt::LeftButton);
            EXPECT_EQ(d.Edit1()->text(), QStringLiteral("Ace"));
            EXPECT_TRUE(d.isVisible()) << "reset does not close";
            // After the reset, OK confirms the restored "Ace", which shows that reset really
            // discarded the edit.
            QTest::mouseClick(d.BitBtn1(), Qt::LeftButton);
        } else if (how == "confirmed") {
            QTest::mouseClick(d.BitBtn1(), Qt::LeftButton);
            EXPECT_EQ(d.result(), QDialog::Accepted);
        } else if (how == "Return" || how == "Esc") {
            // Typed in the name field, as a player finishes the name.
            QTest::keyClick(d.Edit1(), how == "Return" ? Qt::Key_Return : Qt::Key_Escape);
            EXPECT_FALSE(d.isVisible());
            EXPECT_EQ(d.result(), how == "Return" ? QDialog::Accepted : QDialog::Rejected);
        } else {
            d.reject();
        }
        EXPECT_EQ(d.Name, c.expected);
    }
}

// The dialog opens while a player may still hold the fire key: the keys the game holds down
// neither type nor confirm until they are let go. The X server repeats a held key as plain
// presses, as marked repeats, or as a release and a press at the same time that Qt leaves
// unmarked. A key let go and pressed again, or first pressed while the dialog is open, types.
TEST_F(OptionsTest, KeysHeldWhenTheNameDialogOpensDoNotTypeIntoIt) {
    constexpr std::uint8_t KeyU = 85, KeyReturn = 13;
    // Marks U and Return as held in the game's keyboard state before the dialog exists.
    platform::dx::Keyboard().SetKey(KeyU, true);
    platform::dx::Keyboard().SetKey(KeyReturn, true);
    TfmInputName d(nullptr);
    showNameDialog(d);
    quint64 now = 1000;
    const auto send = [&](QEvent::Type type, Qt::Key key, bool marked) {
        // The text is lowercased, so U types "u", and Return carries a carriage return.
        const QString text = key == Qt::Key_Return ? QStringLiteral("\r") : QString(QChar(key));
        // The last argument is Qt's autorepeat flag, set for marked repeats only.
        QKeyEvent event(type, key, Qt::NoModifier, text.toLower(), marked);
        event.setTimestamp(now);
        QApplication::sendEvent(d.Edit1(), &event);
    };
    // Each round sends press, release and press at one timestamp, once unmarked and once marked,
    // covering the repeat forms described above.
    const auto repeat = [&](Qt::Key key) {
        for (const bool marked : {false, true}) {
            now += 40;
            send(QEvent::KeyPress, key, marked);
            send(QEvent::KeyRelease, key, marked);
            send(QEvent::KeyPress, key, marked);
        }
    };
    repeat(Qt::Key_U);
    repeat(Qt::Key_Return);
    EXPECT_EQ(d.Edit1()->text(), QStringLiteral("Ace"));
    EXPECT_TRUE(d.isVisible()) << "a held Return does not confirm";
    now += 40;
    // A release 40 ms later, then a new press, makes U type; X was never held, so it types at
    // once, giving "Aceux".
    send(QEvent::KeyRelease, Qt::Key_U, false);
    now += 40;
    send(QEvent::KeyPress, Qt::Key_U, false);
    send(QEvent::KeyPress, Qt::Key_X, false);
    EXPECT_EQ(d.Edit1()->text(), QStringLiteral("Aceux"));
    send(QEvent::KeyRelease, Qt::Key_Return, false);
    now += 40;
    // Return, released and pressed again, now confirms.
    send(QEvent::KeyPress, Qt::Key_Return, false);
    EXPECT_EQ(d.result(), QDialog::Accepted);
    // Clears the shared keyboard state so later tests do not see held keys.
    platform::dx::Keyboard().Clear();
}

// The game window's settings file is the one beside the program, as the game finds it.
TEST(GameOptions, F9OpensTheOptionsAndOkAppliesAndSavesThem) {
    // Removing the file makes the game start from defaults, so P1's first key is W.
    QFile::remove(SettingsFileName());
    TfmMain game(nullptr, gmSingle);
    game.show();
    // F9 is sent only once the game has reached its high-score state.
    ASSERT_TRUE(QTest::qWaitFor([] { return GameState == gsHighScores; }, EventLimitMs));
    const bool fps = game.ShowFPS;
    bool seen = false;
    whenModal<TfmOption>([&](TfmOption& d) {
        seen = true;
        EXPECT_TRUE(game.DialogOpen) << "the game stands still";
        EXPECT_EQ(d.PageControl1()->indexOf(d.tsNetwork()), -1) << "no network page alone";
        EXPECT_TRUE(d.edPlayer1()->isEnabled());
        EXPECT_EQ(keyCell(d, 2, 1), QStringLiteral(" W"));
        d.cbShowFPS()->setChecked(!fps);
        d.edPlayer1()->setText(QStringLiteral("Zed"));
        d.sgControl()->setCurrentCell(2, 1);
        QTest::keyClick(d.sgControl(), Qt::Key_Q);
        QTest::mouseClick(d.OKBtn(), Qt::LeftButton);
    });
    // The whenModal callback runs while this key is handled, so seen is already set when the call
    // returns.
    QTest::keyClick(game.DXDraw, Qt::Key_F9);
    EXPECT_TRUE(seen);
    EXPECT_FALSE(game.DialogOpen);
    EXPECT_NE(game.ShowFPS, fps);
    EXPECT_EQ(GameGeneral->GetPlayerName(1), "Zed");
    // Q stores as 81, the same code writeFullSettings assigns to Q.
    EXPECT_EQ(game.DXInput0.KeyAssigns[0][0], 81);
    // The ini object is opened before the file is removed, so the next test starts without the
    // file.
    const platform::ini::IniFile ini(SettingsFileName());
    QFile::remove(SettingsFileName());
    EXPECT_EQ(ini.readInteger(QStringLiteral("P1Control"), QStringLiteral("KB_UP"), 0), 81);
    EXPECT_EQ(ini.readBool(QStringLiteral("Performance"), QStringLiteral("ShowFPS"), fps), !fps);
    EXPECT_EQ(ini.readString(QStringLiteral("General"), QStringLiteral("P1Name"), {}),
              QStringLiteral("Zed"));
}

TEST(GameOptions, AnEnteredNameIsCutToItsFieldByWholeCharacters) {
    TfmMain game(nullptr, gmSingle);
    struct Case {
        QString typed;
        std::string stored;
    };
    // The first case shows a 15-byte field. Each Chinese character takes two GBK bytes, so 7 fit
    // in 14 and an eighth would need 16; with a leading "A", 1 + 7 * 2 = 15 fills the field
    // exactly.
    const Case cases[] = {
        {QStringLiteral("ABCDEFGHIJKLMNOPQ"), "ABCDEFGHIJKLMNO"},
        // Eight double-byte characters need 16 bytes: the eighth goes whole.
        {QStringLiteral("张三李四王五赵六"), EncodeGbk(QStringLiteral("张三李四王五赵"))},
        {QStringLiteral("A张三李四王五赵六"), EncodeGbk(QStringLiteral("A张三李四王五赵"))},
    };
    for (const Case& c : cases) {
        // Replacing NamePrompt supplies the typed name without showing a dialog.
        game.NamePrompt = [&](const QString&, QString& name) {
            name = c.typed;
            return true;
        };
        std::string name = "old";
        ASSERT_TRUE(game.AskPlayerName(1, QStringLiteral("输入玩家 1 的名字"), name));
        EXPECT_EQ(name, c.stored) << c.typed.toStdString();
    }
}

// A host's options list the machines of its session; kicking one there reaches that machine.
TEST(GameOptions, AHostKicksAMachineFromItsOptions) {
    QFile::remove(SettingsFileName());
    platform::dx::TDXPlay hostPlay(NetApplicationId());
    // Port 0 here; the guest joins at whatever Port() reports afterwards.
    ASSERT_TRUE(hostPlay.HostTcp(QHostAddress::LocalHost, 0, "host"));
    TfmMain game(nullptr, gmHost, &hostPlay);
    game.show();
    platform::dx::TDXPlay guestPlay(NetApplicationId());
    TNetClient guest(guestPlay);
    std::string closed;
    guest.OnClosed = [&](const std::string& message) { closed = message; };
    guestPlay.SetDispatch(true);
    guestPlay.JoinTcp(QStringLiteral("127.0.0.1"), hostPlay.Port(), "guest");
    // Waits until the host counts both machines and the guest's session is open.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return hostPlay.Players().size() == 2 && guestPlay.Opened(); }, EventLimitMs));
    const TPlayerId guestId = guestPlay.LocalPlayerId();
    ASSERT_FALSE(game.Session->Host()->GetPlayerRights(guestId).Kicked);

    bool seen = false;
    whenModal<TfmOption>([&](TfmOption& d) {
        seen = true;
        EXPECT_EQ(d.RightsRows[1].Player->text(), QStringLiteral("host"));
        EXPECT_EQ(d.RightsRows[2].Player->text(), QStringLiteral("guest"));
        EXPECT_FALSE(d.RightsRows[3].Player->isVisibleTo(&d));
        // Checking the Player box on the guest's row marks it kicked once OK applies.
        d.RightsRows[2].Player->setChecked(true);
        QTest::mouseClick(d.OKBtn(), Qt::LeftButton);
    });
    QTest::keyClick(game.DXDraw, Qt::Key_F9);
    EXPECT_TRUE(seen);
    EXPECT_TRUE(game.Session->Host()->GetPlayerRights(guestId).Kicked);
    EXPECT_FALSE(game.Session->Host()->GetPlayerRights(hostPlay.LocalPlayerId()).Kicked);
    // The kick reaches the guest as a closed message with the host's text.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !closed.empty(); }, EventLimitMs));
    EXPECT_EQ(closed, "游戏主机结束了您的游戏。");
}

// A machine's row on the network page, -1 when no visible row names it.
int rowOf(const TfmOption& d, const QString& name) {
    // Starts at 1 because row 0 holds the defaults, not a machine.
    for (std::size_t n = 1; n < d.RightsRows.size(); ++n)
        if (d.RightsRows[n].Player->isVisibleTo(&d) && d.RightsRows[n].Player->text() == name)
            return int(n);
    return -1;
}

// A machine that joins with its own client side, as a second game would.
struct Guest {
    // Play is declared before Net, which is built on it, so Play is constructed first.
    platform::dx::TDXPlay Play{NetApplicationId()};
    TNetClient Net{Play};
    std::vector<TChatLine> Chat;
    // Hooks the chat callback, then enables dispatch and joins, waiting until the session opens.
    Guest(quint16 port, const char* name) {
        Net.OnChatLine = [this](const TChatLine& line) { Chat.push_back(line); };
        Play.SetDispatch(true);
        Play.JoinTcp(QStringLiteral("127.0.0.1"), port, name);
        EXPECT_TRUE(QTest::qWaitFor([&] { return Play.Opened(); }, EventLimitMs)) << name;
    }
    void Say(TPlayerId to, const std::string& text) {
        Net.MsgClient.ChatText = text;
        // Builds a chat message from ChatText and sends it to the single player given.
        const TMsgBytes bytes = Net.MsgClient.BuildChat();
        Play.Send(to, bytes.data(), bytes.size());
    }
};

// The open options follow the session: a machine that joins gets its row, one that leaves loses
// it, and what the user changed but has not confirmed yet stays with its machine.
TEST(GameOptions, TheNetworkPageFollowsMachinesJoiningAndLeaving) {
    QFile::remove(SettingsFileName());
    platform::dx::TDXPlay hostPlay(NetApplicationId());
    ASSERT_TRUE(hostPlay.HostTcp(QHostAddress::LocalHost, 0, "host"));
    TfmMain game(nullptr, gmHost, &hostPlay);
    game.show();
    Guest a(hostPlay.Port(), "a");
    ASSERT_TRUE(QTest::qWaitFor([&] { return hostPlay.Players().size() == 2; }, EventLimitMs));
    // Created inside the modal callback but held out here, so b stays joined after the dialog
    // closes.
    std::unique_ptr<Guest> b;

    bool seen = false;
    whenModal<TfmOption>([&](TfmOption& d) {
        seen = true;
        ASSERT_EQ(rowOf(d, QStringLiteral("a")), 2);
        EXPECT_FALSE(d.RightsRows[3].Player->isVisibleTo(&d));
        // Unconfirmed edits, one on a's row and one on the defaults row, which must survive the
        // rows changing.
        d.RightsRows[2].JoinP1->setChecked(false);
        d.RightsRows[0].AcceptMsg->setChecked(false);

        // b joins while the dialog is open and gets row 3 with the defaults.
        b = std::make_unique<Guest>(hostPlay.Port(), "b");
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return rowOf(d, QStringLiteral("b")) == 3; }, EventLimitMs));
        EXPECT_TRUE(d.RightsRows[3].JoinP1->isChecked()) << "a new machine has the defaults";
        EXPECT_FALSE(d.RightsRows[2].JoinP1->isChecked()) << "the change to a stays";
        EXPECT_FALSE(d.RightsRows[0].AcceptMsg->isChecked()) << "the change to the defaults stays";

        // When a leaves, b moves up to row 2 and keeps its own check states, not a's.
        a.Play.Close();
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return rowOf(d, QStringLiteral("a")) == -1; }, EventLimitMs));
        EXPECT_EQ(rowOf(d, QStringLiteral("b")), 2);
        EXPECT_TRUE(d.RightsRows[2].JoinP1->isChecked()) << "b's row is b's";
        EXPECT_FALSE(d.RightsRows[3].Player->isVisibleTo(&d));
        d.RightsRows[2].JoinP2->setChecked(false);
        QTest::mouseClick(d.OKBtn(), Qt::LeftButton);
    });
    QTest::keyClick(game.DXDraw, Qt::Key_F9);
    ASSERT_TRUE(seen);
    ASSERT_TRUE(b);
    // Only b's JoinP2 was changed, so JoinP1 keeps its default.
    const TPlayerRights stored = game.Session->Host()->GetPlayerRights(b->Play.LocalPlayerId());
    EXPECT_TRUE(stored.JoinP1);
    EXPECT_FALSE(stored.JoinP2);
    EXPECT_FALSE(game.Session->Host()->DefaultRights.AcceptMsg);
    EXPECT_TRUE(game.Session->Host()->GetPlayerRights(hostPlay.LocalPlayerId()).JoinP1);
}

// A client chooses for each machine whether it reads its chat, and the host's rights, which
// come later, do not change that choice.
TEST(GameOptions, AClientKeepsItsChoiceOfWhomToHear) {
    QFile::remove(SettingsFileName());
    platform::dx::TDXPlay hostPlay(NetApplicationId());
    // A bare host with no game window; its chat callback lets the test see when the relay line has
    // arrived.
    TNetHost host(hostPlay);
    std::vector<TChatLine> hostChat;
    host.OnChatLine = [&](const TChatLine& line) { hostChat.push_back(line); };
    hostPlay.SetDispatch(true);
    ASSERT_TRUE(hostPlay.HostTcp(QHostAddress::LocalHost, 0, "host"));

    platform::dx::TDXPlay play(NetApplicationId());
    play.JoinTcp(QStringLiteral("127.0.0.1"), hostPlay.Port(), "me");
    ASSERT_TRUE(QTest::qWaitFor([&] { return play.Opened(); }, EventLimitMs));
    TfmMain game(nullptr, gmClient, &play);
    game.show();
    Guest other(hostPlay.Port(), "other");
    // Three players: the host, this client and the other machine.
    ASSERT_TRUE(QTest::qWaitFor([&] { return play.Players().size() == 3; }, EventLimitMs));
    const TPlayerId me = play.LocalPlayerId();
    const TPlayerId otherId = other.Play.LocalPlayerId();

    bool seen = false;
    whenModal<TfmOption>([&](TfmOption& d) {
        seen = true;
        const int row = rowOf(d, QStringLiteral("other"));
        ASSERT_GT(row, 1);
        EXPECT_EQ(rowOf(d, QStringLiteral("me")), 1);
        // On a client, the join boxes of other machines are disabled, but the chat choice can
        // still be edited.
        EXPECT_FALSE(d.RightsRows[std::size_t(row)].JoinP1->isEnabled());
        ASSERT_TRUE(d.RightsRows[std::size_t(row)].AcceptMsg->isEnabled());
        const TfmOption::TRightsRow& r = d.RightsRows[std::size_t(row)];
        r.AcceptMsg->setChecked(false);
        // Rights from the host while the page is open show at once; the choice stays.
        host.SetPlayerRights(otherId, {0, 1, 0, 1});
        host.HostSend(MSG_RIGHTS);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !r.JoinP1->isChecked(); }, EventLimitMs));
        EXPECT_FALSE(r.AcceptMsg->isChecked());
        QTest::mouseClick(d.OKBtn(), Qt::LeftButton);
    });
    QTest::keyClick(game.DXDraw, Qt::Key_F9);
    ASSERT_TRUE(seen);

    const auto heard = [&](const QString& text) {
        if (!game.ChatWindow) return false;
        for (const TChatMessage& m : game.ChatWindow->History.History())
            if (m.Text == text) return true;
        return false;
    };
    // Each round: the other machine's line, then the host's; the host's arrives after the
    // other's on the same link, so once it is shown the other's was heard or dropped.
    const auto round = [&](const std::string& hushed, const std::string& spoken) {
        other.Say(me, hushed);
        const std::size_t before = hostChat.size();
        other.Say(hostPlay.LocalPlayerId(), "relay");
        // The host has received the relay, so the hushed line sent before it has already left the
        // other machine.
        ASSERT_TRUE(QTest::qWaitFor([&] { return hostChat.size() > before; }, EventLimitMs));
        TMsgServer& server = host.MsgServer();
        server.ChatText = spoken;
        const TMsgBytes bytes = server.BuildMessage(MSG_CHAT);
        hostPlay.Send(me, bytes.data(), bytes.size());
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return heard(QString::fromStdString(spoken)); }, EventLimitMs));
        // The hushed line must not be in the client's chat history.
        EXPECT_FALSE(heard(QString::fromStdString(hushed)));
    };
    round("hush", "hello");
    // The host sends every machine's rights, chat allowed for all.
    host.HostSend(MSG_RIGHTS);
    round("still hushed", "hello again");
    // After the host's rights broadcast, the client still keeps AcceptMsg off for the other
    // machine but on for the host.
    EXPECT_FALSE(game.Session->Client()->GetPlayerRights(otherId).AcceptMsg);
    EXPECT_TRUE(game.Session->Client()->GetPlayerRights(hostPlay.LocalPlayerId()).AcceptMsg);
}

}  // namespace
}  // namespace tank
