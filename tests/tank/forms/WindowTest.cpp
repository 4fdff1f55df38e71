// The menu, the saved-game list and the game window on a real display.

#include "platform/dx/Input.h"
#include "platform/files/AtomicFile.h"
#include "platform/ini/IniFile.h"
#include "tank/forms/LoadFm.h"
#include "tank/forms/Main.h"
#include "tank/forms/MessageBoxes.h"
#include "tank/forms/ModeSelectFm.h"
#include "tank/forms/OptionFm.h"
#include "tank/game/files/ImageListFormat.h"
#include "tank/game/loop/CommonDM.h"
#include "tests/support/EventLimit.h"
#include "tests/support/WriteLimit.h"
#include "tests/tank/forms/BoxWatcher.h"
#include "tests/tank/forms/LogCapture.h"
#include "tests/tank/forms/WhenModal.h"
#include "tests/tank/loop/WorkingFolderTest.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QStaticText>
#include <QStyle>
#include <QTableWidget>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <vector>

// Texts in failures read as text.
void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace tank {
namespace {

// Opaque red in QRgb's 0xAARRGGBB layout. Pixels read back from the game's surface or from grabbed
// images are compared with this exact value, so the blocks are filled with it unblended.
constexpr QRgb Red = 0xFFFF0000;

// Waits until the game has drawn at least `frames` more frames and its clock has counted at least
// `ticks` more ticks than now. It returns false when EventLimitMs passes first. Both counts are
// checked because they can move apart: while a help page or a question box is open, timer calls
// leave TickCount still.
bool runsFrames(TfmMain& game, int frames, int ticks) {
    // The targets are taken before waiting, so they count from the moment of the call; with
    // FrameCount at 50 and frames 2, the wait ends at 52 or more.
    const int f = game.FrameCount + frames;
    const int t = game.Clock.TickCount + ticks;
    return QTest::qWaitFor([&] { return game.FrameCount >= f && game.Clock.TickCount >= t; },
                           EventLimitMs);
}

// A red 32 x 32 block on the game's field.
TImageSprite* redBlock(TfmMain& game, double x, double y) {
    // Each call adds another 32 x 32 item named "Block" to the game's image list, so calling this
    // twice gives two items of the same name.
    auto& item = game.DXImageList.Add(QStringLiteral("Block"), 32, 32);
    QImage red(32, 32, QImage::Format_ARGB32);
    red.fill(Red);
    item.SetPicture(red);
    // The sprite is built on the game's sprite engine; nothing in this file deletes it.
    auto* block = new TImageSprite(&game.DXSpriteEngine.Engine());
    block->AssignImage(&item);
    // These are field coordinates: the test below notes that field (116, 116) is screen (100,
    // 100), so a block placed there covers screen pixels 100 to 131 on both axes.
    block->X = x;
    block->Y = y;
    return block;
}

// A record the tests can write and load again. Only the second player's slot is filled, and
// StageIndex is always one more than StageNumber: stage 9 gives StageNumber 9 and StageIndex 10,
// the values the loading test checks.
TSaveRecord saveRecord(int type, int stage) {
    TSaveRecord rec;
    rec.GameType = type;
    rec.GameStartTime = 46000.5;  // 12:00:00
    rec.SaveTime = 46000.75;      // 18:00:00
    rec.StartDifficulty = 2;
    rec.Difficulty = 4;
    rec.StartCredits = 5;
    rec.Credits = 3;
    // The narrowing casts keep the record's 16-bit stage fields as they are declared.
    rec.StageIndex = std::uint16_t(stage + 1);
    rec.StageNumber = std::uint16_t(stage);
    TSavedPlayer second;
    second.Score = 4321;
    second.Lives = 2;
    second.Name = "P2";
    // Slot 1 holds player 2: after loading, the game reports score 4321 and 2 lives for player 2.
    rec.Players[1] = EncodeSavedPlayer(second);
    return rec;
}

// ASSERT_TRUE in a void helper only returns from the helper; the calling test goes on, but the
// failure is still recorded.
void writeSave(const QString& path, int type, int stage) {
    TSaveRecord rec = saveRecord(type, stage);
    ASSERT_TRUE(WriteSaveFile(path, rec));
}

// The settings file a game window reads when it is created.
void writeGameSettings(const QByteArray& text) {
    // The file must be written before the game window is constructed. It is closed when `ini`
    // leaves scope, so its text is on disk before the helper returns.
    QFile ini(SettingsFileName());
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ini.write(text);
}

class WindowTest : public WorkingFolderTest {};

// Rows are counted from 1 as the list's own first column numbers them, so row 1 is table row 0;
// columns count from 0. An absent item reads as an empty string, so a cell never filled and a cell
// filled with nothing compare equal.
QString cell(const TfmLoad& list, int row, int column) {
    const QTableWidgetItem* item = list.StringGrid1()->item(row - 1, column);
    return item ? item->text() : QString();
}

// With no saves the grid still shows one row, with its cells empty and both buttons off.
TEST_F(WindowTest, SavedGameListWithoutSavesHasOneEmptyRow) {
    TfmLoad list(nullptr);
    EXPECT_EQ(list.StringGrid1()->rowCount(), 1);
    EXPECT_EQ(list.StringGrid1()->columnCount(), 11);
    // The header's text keeps its leading space.
    EXPECT_EQ(list.StringGrid1()->horizontalHeaderItem(1)->text(), QStringLiteral(" 文件位置"));
    EXPECT_EQ(cell(list, 1, 1), QString());
    EXPECT_EQ(list.SaveCount, 0);
    EXPECT_FALSE(list.bnOK()->isEnabled());
    EXPECT_FALSE(list.bnDelete()->isEnabled());
    // A double-click closes the list with OK but nothing to load.
    list.show();
    // Called directly rather than through a real double-click, so it does not depend on where a
    // cell lies on screen.
    list.StringGrid1DblClick();
    EXPECT_EQ(list.result(), QDialog::Accepted);
    EXPECT_TRUE(list.SelectedFile.isEmpty());
}

// Four files show which ones count: a record-sized file of 'x' bytes that cannot be read, an
// upper-case ".SAV" that does count, and a ".txt" that does not.
TEST_F(WindowTest, SavedGameListCountsOnlyReadableFiles) {
    ASSERT_TRUE(QDir().mkpath(QStringLiteral("Save")));
    writeSave(QStringLiteral("Save/Tank0001.sav"), 0, 7);
    QFile broken(QStringLiteral("Save/Tank0002.sav"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    // The broken file has exactly SaveRecordSize bytes, so it is its content that fails the
    // reading, not its size.
    broken.write(QByteArray(SaveRecordSize, 'x'));
    broken.close();
    writeSave(QStringLiteral("Save/Tank0003.SAV"), 5, 12);
    writeSave(QStringLiteral("Save/Tank0004.txt"), 0, 1);

    TfmLoad list(nullptr);
    // 0001 and 0003 are listed; 0002 and 0004 are not.
    ASSERT_EQ(list.SaveCount, 2);
    EXPECT_EQ(list.StringGrid1()->rowCount(), 2);
    struct Expected {
        int row;
        int column;
        QString text;
    };
    // Numbers are padded to three places ("  7", " 12"). Column 9 shows start difficulty over
    // difficulty (2 over 4) and column 10 start credits over credits (5 over 3), each number
    // padded to two places. The listed path uses backslashes, and game type 5 reads as "(未知的)".
    const std::vector<Expected> cells{
        {1, 0, QStringLiteral("  1")},      {1, 1, QStringLiteral("Save\\Tank0001.sav")},
        {1, 2, QStringLiteral("本机游戏")}, {1, 3, QStringLiteral("  7")},
        {1, 9, QStringLiteral(" 2/ 4")},    {1, 10, QStringLiteral(" 5/ 3")},
        {2, 0, QStringLiteral("  2")},      {2, 1, QStringLiteral("Save\\Tank0003.SAV")},
        {2, 2, QStringLiteral("(未知的)")}, {2, 3, QStringLiteral(" 12")},
    };
    for (const Expected& e : cells)
        EXPECT_EQ(cell(list, e.row, e.column), e.text) << e.row << "," << e.column;
    // Only the hour is checked, as the date format is left to the list: 46000.5 shows 12 and
    // 46000.75 shows 18.
    EXPECT_TRUE(cell(list, 1, 7).contains(QStringLiteral("12")));
    EXPECT_TRUE(cell(list, 1, 8).contains(QStringLiteral("18")));

    // The first listed game is selected as soon as the list is built, which is what enables OK.
    EXPECT_EQ(list.SelectedFile, QStringLiteral("Save\\Tank0001.sav"));
    EXPECT_TRUE(list.bnOK()->isEnabled());
    // Picking a cell in the second row moves SelectedFile to that row's file.
    list.StringGrid1SelectCell(4, 2);
    EXPECT_EQ(list.SelectedFile, QStringLiteral("Save\\Tank0003.SAV"));
}

// Every cell of a listed game shows its text whole, the default credits' "16959/16959" too.
TEST_F(WindowTest, SavedGameListShowsEveryTextWhole) {
    // Stage 123 and credits of five digits give the widest texts the grid's columns must hold.
    ASSERT_TRUE(QDir().mkpath(QStringLiteral("Save")));
    TSaveRecord rec = saveRecord(0, 123);
    rec.StartCredits = 16959;
    rec.Credits = 16958;
    ASSERT_TRUE(WriteSaveFile(QStringLiteral("Save/Tank0001.sav"), rec));
    TfmLoad list(nullptr);
    list.show();
    // Column widths and fonts are only final once the window is on screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list, EventLimitMs));
    ASSERT_EQ(list.SaveCount, 1);
    const QTableWidget* grid = list.StringGrid1();
    const QFontMetrics metrics(grid->font());
    // A view item's text keeps this margin on either side.
    const int margin = grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid) + 1;
    for (int column = 0; column < grid->columnCount(); ++column) {
        const QString text = cell(list, 1, column);
        const int room = grid->columnWidth(column) - 2 * margin;
        // elidedText returns the text unchanged only when it fits into `room`; anything cut short
        // would come back with an ellipsis and differ.
        EXPECT_EQ(metrics.elidedText(text, Qt::ElideRight, room), text)
            << "column " << column << ": " << text.toStdString() << " in " << room;
    }
    EXPECT_EQ(cell(list, 1, 10), QStringLiteral("16959/16958"));
}

// The list is built once here; the two deletes below run against its rows, not against a fresh
// listing.
TEST_F(WindowTest, DeletingSavesRefreshesTheList) {
    ASSERT_TRUE(QDir().mkpath(QStringLiteral("Save")));
    writeSave(QStringLiteral("Save/Tank0001.sav"), 0, 3);
    TfmLoad list(nullptr);
    ASSERT_EQ(list.SaveCount, 1);

    // A file gone behind the list's back cannot be deleted: nothing changes.
    ASSERT_TRUE(QFile::rename(QStringLiteral("Save/Tank0001.sav"), QStringLiteral("elsewhere")));
    // The file is away, so the delete fails and the row and the button stay as they were.
    list.bnDeleteClick();
    EXPECT_EQ(cell(list, 1, 1), QStringLiteral("Save\\Tank0001.sav"));
    EXPECT_TRUE(list.bnDelete()->isEnabled());

    ASSERT_TRUE(QFile::rename(QStringLiteral("elsewhere"), QStringLiteral("Save/Tank0001.sav")));
    // With the file back in place the delete goes through and the list is built again, down to its
    // single empty row.
    list.bnDeleteClick();
    EXPECT_FALSE(QFile::exists(QStringLiteral("Save/Tank0001.sav")));
    EXPECT_EQ(list.SaveCount, 0);
    EXPECT_EQ(list.StringGrid1()->rowCount(), 1);
    EXPECT_EQ(cell(list, 1, 1), QString());
    EXPECT_FALSE(list.bnOK()->isEnabled());
    EXPECT_FALSE(list.bnDelete()->isEnabled());
}

// Started where its pictures are not, the game names the folder it looked in instead of showing
// blank windows.
TEST_F(WindowTest, MissingPicturesNameTheFolderTheGameLookedIn) {
    // Writes a plain 535 x 350 picture in place of the menu's one.
    const auto menuPicture = [] {
        QImage picture(535, 350, QImage::Format_RGB32);
        picture.fill(Qt::darkBlue);
        return picture.save(QStringLiteral("Res/ModeSelect.png"));
    };
    // Writes the game's picture list as formatImageList gives it.
    const auto pictureList = [] {
        QFile list(QStringLiteral("Res/ImageList.txt"));
        return list.open(QIODevice::WriteOnly) && list.write(tankdata::formatImageList()) > 0;
    };
    // The cases run in order on the same folder and each adds one file: the second case has the
    // list but no menu picture, and the third has both. Reordering them would change what is
    // missing.
    ASSERT_TRUE(QDir().mkpath(QStringLiteral("Res")));
    const struct {
        const char* folder;
        std::function<bool()> prepare;
        const char* missing;
    } cases[] = {
        {"an empty folder", [] { return true; }, "Res/ImageList.txt"},
        {"a folder without the menu's picture", pictureList, "Res/ModeSelect.png"},
        {"the game's folder", menuPicture, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        ASSERT_TRUE(c.prepare());
        QString told;
        // A box handler is set only when one is expected; where every picture is found, no box may
        // come.
        if (c.missing)
            whenModal<QMessageBox>([&](QMessageBox& box) {
                told = box.text();
                box.accept();
            });
        // The capture is made just before the check, so the lines it holds come from this case
        // alone.
        const TLogCapture log;
        EXPECT_EQ(GamePicturesFound(), c.missing == nullptr);
        if (!c.missing) continue;
        const QString folder = QDir::currentPath();
        EXPECT_TRUE(told.contains(folder)) << told.toStdString();
        EXPECT_TRUE(told.contains(QLatin1String(c.missing))) << told.toStdString();
        // The log must name the folder as well, not only the box.
        EXPECT_TRUE(std::any_of(log.lines().begin(), log.lines().end(),
                                [&](const QString& line) { return line.contains(folder); }));
    }
}

// The game's boxes speak Chinese on their buttons too, as the program sets them up.
TEST_F(WindowTest, MessageBoxButtonsAreChinese) {
    // Buttons get their Chinese texts only after this call, so it comes before any box opens.
    InstallChineseButtons();
    ASSERT_TRUE(QDir().mkpath(QStringLiteral("Save")));
    // A client's save is refused when the menu loads it, which gives the third case its box.
    writeSave(QStringLiteral("Save/Tank0002.sav"), gmClient, 3);
    TfmModeSelect menu;
    TfmMain game(nullptr, gmSingle);
    game.show();
    // Waiting for the high-score screen makes sure the game is running before Escape is pressed.
    ASSERT_TRUE(QTest::qWaitFor([] { return GameState == gsHighScores; }, EventLimitMs));
    const struct {
        const char* box;
        std::function<void()> open;
        std::vector<std::pair<QMessageBox::StandardButton, QString>> buttons;
    } cases[] = {
        {"the quit question",
         [&] { QTest::keyClick(game.DXDraw, Qt::Key_Escape); },
         {{QMessageBox::Yes, QStringLiteral("是")}, {QMessageBox::No, QStringLiteral("否")}}},
        {"a failed write",
         [&] { ShowWriteFailure(&game, QStringLiteral("Hiscore.Dat"), QStringLiteral("x"), true); },
         {{QMessageBox::Ok, QStringLiteral("确定")}}},
        {"a refused save",
         [&] { EXPECT_FALSE(menu.LoadSavedGame(QStringLiteral("Save\\Tank0002.sav"))); },
         {{QMessageBox::Ok, QStringLiteral("确定")}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.box);
        std::vector<QString> shown;
        // Each case sets its handler before it opens its box, because the box blocks `open` until
        // it is closed.
        whenModal<QMessageBox>([&](QMessageBox& box) {
            for (const auto& [button, text] : c.buttons)
                shown.push_back(box.button(button) ? box.button(button)->text() : QString());
            // Rejecting the quit question keeps the game running, as the last check of this test
            // expects.
            box.reject();
        });
        c.open();
        // An empty `shown` means no box came at all.
        ASSERT_EQ(shown.size(), c.buttons.size());
        for (std::size_t i = 0; i < shown.size(); ++i) EXPECT_EQ(shown[i], c.buttons[i].second);
    }
    EXPECT_TRUE(game.isVisible());
}

TEST_F(WindowTest, MenuHighlightsFollowTheMouse) {
    TfmModeSelect menu;
    // `shown` is the highlight entry expected on screen, 0 for none; `color` must appear in the
    // load button's style sheet.
    struct Case {
        void (TfmModeSelect::*move)();
        int shown;
        QString color;
    };
    // Hovering the load button lights none of the four entries but gives it the lighter colour;
    // moving over the picture clears every highlight and gives it back the usual one.
    const std::vector<Case> cases{
        {&TfmModeSelect::sbSimpleMouseMove, 1, QStringLiteral("#ebd07e")},
        {&TfmModeSelect::sbNetworkMouseMove, 2, QStringLiteral("#ebd07e")},
        {&TfmModeSelect::sbOptionMouseMove, 3, QStringLiteral("#ebd07e")},
        {&TfmModeSelect::sbExitMouseMove, 4, QStringLiteral("#ebd07e")},
        {&TfmModeSelect::sbLoadMouseMove, 0, QStringLiteral("#fff7a0")},
        {&TfmModeSelect::ImageMouseMove, 0, QStringLiteral("#ebd07e")},
    };
    menu.show();
    for (const Case& c : cases) {
        (menu.*c.move)();
        for (int entry = 1; entry <= 4; ++entry)
            EXPECT_EQ(menu.HighlightImage(entry)->isVisible(), entry == c.shown)
                << "shown " << c.shown << " entry " << entry;
        EXPECT_TRUE(menu.sbLoad()->styleSheet().contains(c.color)) << c.shown;
    }
}

// The game window is opened modally by the click, so the handler set up below runs while
// mouseClick has not yet returned, and the checks after the click see the game's end.
TEST_F(WindowTest, SingleGameRunsItsLoopAndReturnsToTheMenu) {
    TfmModeSelect menu;
    menu.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu, EventLimitMs));
    bool ran = false;
    whenModal<TfmMain>([&](TfmMain& game) {
        EXPECT_FALSE(menu.isVisible());
        EXPECT_EQ(game.Mode, gmSingle);
        EXPECT_EQ(game.windowTitle(), QStringLiteral("Ferrobrand - 单机"));
        EXPECT_EQ(game.DXDraw->size(), QSize(640, 480));
        // Twenty frames and twenty ticks show the loop is really turning before Escape.
        ran = runsFrames(game, 20, 20);
        EXPECT_EQ(GameState, gsHighScores);
        // Esc asks; No leaves the game running, Yes ends it.
        for (const auto answer : {QMessageBox::No, QMessageBox::Yes}) {
            QString question;
            whenModal<QMessageBox>([&](QMessageBox& box) {
                question = box.windowTitle() + u'|' + box.text();
                // No is the default, so Enter in the box keeps the game.
                EXPECT_EQ(box.defaultButton(), box.button(QMessageBox::No));
                const int ticks = game.Clock.TickCount;
                // Timer calls made while the question is open must not move the clock.
                for (int call = 0; call < 10; ++call) game.DXTimerTimer(4);
                EXPECT_EQ(game.Clock.TickCount, ticks) << "the game waits for the answer";
                box.button(answer)->click();
            });
            QTest::keyClick(game.DXDraw, Qt::Key_Escape);
            EXPECT_EQ(question, QStringLiteral("退出游戏|真的要退出游戏吗？"));
            EXPECT_EQ(game.isVisible(), answer == QMessageBox::No);
        }
        // Yes leaves the game with no state.
        EXPECT_EQ(GameState, gsNone);
        // Closing the window ends its modal loop, which lets the click in the menu return even
        // when a check above failed.
        if (game.isVisible()) game.close();
    });
    QTest::mouseClick(menu.sbSimple(), Qt::LeftButton);
    EXPECT_TRUE(ran);
    EXPECT_TRUE(menu.isVisible());
}

// A key let go while one of the game's dialogs has the keyboard never reaches the game window;
// it must not stay down for the game once the dialog is gone.
TEST_F(WindowTest, AKeyLetGoWhileADialogIsOpenDoesNotStayDown) {
    // The index this test reads from the shared keyboard state for the A key.
    constexpr std::uint8_t KeyA = 65;
    TfmMain game(nullptr, gmSingle);
    game.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&game, EventLimitMs));
    QTest::keyPress(game.DXDraw, Qt::Key_A);
    ASSERT_TRUE(platform::dx::Keyboard().Key(KeyA));
    bool answered = false;
    whenModal<QMessageBox>([&](QMessageBox& box) {
        // The release is only sent once the game has lost the keyboard, so it reaches the dialog
        // and never the game window.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !game.isActiveWindow(); }, EventLimitMs));
        QTest::keyRelease(&box, Qt::Key_A);
        box.button(QMessageBox::No)->click();
        answered = true;
    });
    QTest::keyClick(game.DXDraw, Qt::Key_Escape);
    ASSERT_TRUE(answered);
    EXPECT_TRUE(game.isVisible());
    EXPECT_FALSE(platform::dx::Keyboard().Key(KeyA));
    // The keyboard state is reached through a free function, not through this game; clearing it
    // leaves no key down for the tests after this one.
    platform::dx::Keyboard().Clear();
}

TEST_F(WindowTest, HelpPagesStopTheGameAndAnyKeyLeadsBack) {
    TfmMain game(nullptr, gmSingle);
    game.show();
    ASSERT_TRUE(QTest::qWaitFor([] { return GameState == gsHighScores; }, EventLimitMs));
    // The background to expect back once the help pages are closed.
    const QString before = game.Stage.BackName;
    const struct {
        Qt::Key key;
        int page;
        QString back;
    } steps[] = {
        {Qt::Key_F1, 1, QStringLiteral("CookieHelp.jpg")},
        {Qt::Key_F1, 2, QStringLiteral("ScreenHelp.jpg")},
        {Qt::Key_Space, 0, before},
    };
    for (const auto& step : steps) {
        QTest::keyClick(game.DXDraw, step.key);
        EXPECT_EQ(game.HelpPage, step.page);
        EXPECT_EQ(game.Stage.BackName, step.back);
        if (step.page > 0) {
            const int ticks = game.Clock.TickCount;
            // While a help page is shown, timer calls leave the clock still.
            for (int call = 0; call < 10; ++call) game.DXTimerTimer(4);
            EXPECT_EQ(game.Clock.TickCount, ticks) << "timer calls do not move the game";
        }
    }
    EXPECT_TRUE(runsFrames(game, 2, 2)) << "the game goes on";
    const bool fps = game.ShowFPS;
    // F5 switches the frame-rate display.
    QTest::keyClick(game.DXDraw, Qt::Key_F5);
    EXPECT_NE(game.ShowFPS, fps);
    // With Shift held, F5 must not switch it back, so ShowFPS still differs from the value before
    // the first F5.
    QTest::keyClick(game.DXDraw, Qt::Key_F5, Qt::ShiftModifier);
    EXPECT_NE(game.ShowFPS, fps) << "keys with Shift are not the window's";
}

// A game window that notes the sounds it plays.
class TListeningGame : public TfmMain {
public:
    using TfmMain::TfmMain;
    // Records the index, then still plays it, so the game behaves as it otherwise would.
    void PlaySound(int index, bool broadcast) override {
        Played.push_back(index);
        TfmMain::PlaySound(index, broadcast);
    }
    std::vector<int> Played;
};

// Every key the window handles answers with the "Select" sound, the ones that open a dialog
// included; other keys play nothing.
TEST_F(WindowTest, HandledKeysPlayTheSelectSound) {
    // The index this test counts in Played as the "Select" sound.
    constexpr int Select = 17;
    TListeningGame game(nullptr, gmSingle);
    game.show();
    ASSERT_TRUE(QTest::qWaitFor([] { return GameState == gsHighScores; }, EventLimitMs));
    const struct {
        Qt::Key key;
        int sounds;
    } cases[] = {
        {Qt::Key_F5, 1},  {Qt::Key_F6, 1},  {Qt::Key_F9, 1},
        {Qt::Key_F10, 1}, {Qt::Key_F12, 1}, {Qt::Key_Q, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QKeySequence(c.key).toString().toStdString());
        // F9 opens the options dialog modally; the handler closes it, or the key click would never
        // return.
        if (c.key == Qt::Key_F9) whenModal<TfmOption>([](TfmOption& options) { options.reject(); });
        // Cleared before each key, so only that key's sounds are counted.
        game.Played.clear();
        QTest::keyClick(game.DXDraw, c.key);
        EXPECT_EQ(std::count(game.Played.begin(), game.Played.end(), Select), c.sounds);
    }
}

TEST_F(WindowTest, TheStagePictureComesBackAfterFullScreen) {
    ASSERT_TRUE(QDir().mkpath(QStringLiteral("Map")));
    // A red picture under the name of the high-score screen's background.
    QImage picture(640, 480, QImage::Format_RGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(QStringLiteral("Map/Hiscore.jpg")));
    TfmMain game(nullptr, gmSingle);
    game.show();
    ASSERT_TRUE(QTest::qWaitFor([] { return GameState == gsHighScores; }, EventLimitMs));
    // JPEG is lossy, so red is checked as above 200 rather than as an exact value. The point (320,
    // 470) sits near the middle of the bottom edge.
    const auto shown = [&] {
        return runsFrames(game, 2, 1) && game.Stage.BackLoaded &&
               qRed(game.DXDraw->Surface()->Image().pixel(320, 470)) > 200;
    };
    EXPECT_TRUE(shown());
    for (int i = 0; i < 2; ++i) {
        // Each press switches the screen mode; the picture must be there after both.
        QTest::keyClick(game.DXDraw, Qt::Key_F4);
        EXPECT_TRUE(shown()) << (i == 0 ? "full screen" : "back in the window");
    }
}

// A stage's background is a bitmap or JPEG picture under "Map"; any other name leaves the ground
// without a picture, whatever the screen showed before (the title picture behind a random stage).
TEST_F(WindowTest, TheGroundShowsOnlyTheStagesOwnPicture) {
    ASSERT_TRUE(QDir().mkpath(QStringLiteral("Map")));
    // Each picture fills the whole 640 x 480 screen in one colour, so a single pixel tells which
    // one is shown.
    const auto picture = [](const char* name, QColor color) {
        QImage image(640, 480, QImage::Format_RGB32);
        image.fill(color);
        return image.save(QStringLiteral("Map/") + QLatin1String(name));
    };
    ASSERT_TRUE(picture("Before.bmp", Qt::red));
    ASSERT_TRUE(picture("Good.bmp", Qt::green));
    ASSERT_TRUE(picture("Other.png", Qt::blue));
    TfmMain game(nullptr, gmSingle);
    game.show();
    ASSERT_TRUE(QTest::qWaitFor([] { return GameState == gsHighScores; }, EventLimitMs));
    const auto ground = [&] {
        // EXPECT rather than ASSERT: a failure here cannot return from the test through the
        // lambda.
        EXPECT_TRUE(runsFrames(game, 2, 1));
        return QColor(game.DXDraw->Surface()->Image().pixel(320, 470));
    };
    // The test expects the low byte as red: 0x102028 shows as red 0x28, green 0x20 and blue 0x10.
    GroundMap->SetBackColor(0x102028);
    const QColor backColor(0x28, 0x20, 0x10);
    const struct {
        const char* name;
        bool loaded;
        QColor shown;
    } cases[] = {
        {"", false, backColor},
        {"Other.png", false, backColor},
        {"Missing.jpg", false, backColor},
        {"Good.bmp", true, Qt::green},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from the red picture, so a case that changes nothing would show red and
        // fail.
        game.Stage.SetBackgroundPicture("Before.bmp");
        ASSERT_EQ(ground(), QColor(Qt::red));
        game.Stage.SetBackgroundPicture(c.name);
        EXPECT_EQ(game.Stage.BackLoaded, c.loaded);
        // BackLoaded and the ground map's Background must agree.
        EXPECT_EQ(GroundMap->Background != nullptr, c.loaded);
        EXPECT_EQ(ground(), c.shown);
    }
}

TEST_F(WindowTest, PicturesThatCannotBeDecodedCountAsMissing) {
    ASSERT_TRUE(QDir().mkpath(QStringLiteral("Res")));
    QFile list(QStringLiteral("Res/ImageList.txt"));
    ASSERT_TRUE(list.open(QIODevice::WriteOnly));
    list.write(tankdata::formatImageList());
    list.close();
    QFile garbage(QStringLiteral("Res/Back.png"));
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
    // Starts like a PNG but cannot be decoded.
    garbage.write("\x89PNG\r\n\x1a\nnot a picture at all");
    garbage.close();
    // The right size for its item: it is the one of the three that loads.
    QImage flags(256, 96, QImage::Format_ARGB32);  // 8 x 3 patterns of 32 x 32
    flags.fill(Red);
    ASSERT_TRUE(flags.save(QStringLiteral("Res/Flag.png")));
    // A picture that decodes, but at a size its item does not take.
    QImage wrongSize(100, 100, QImage::Format_ARGB32);
    wrongSize.fill(Red);
    ASSERT_TRUE(wrongSize.save(QStringLiteral("Res/Tank.png")));

    // A picture that cannot be decoded loads as a null image, not as an error.
    EXPECT_TRUE(LoadPicture(QStringLiteral("Res\\Back.png")).isNull());
    // The lookup ignores the case of the name and accepts backslashes.
    EXPECT_TRUE(LoadPicture(QStringLiteral("res\\flag.PNG")).size() == QSize(256, 96));

    TfmMain game(nullptr, gmSingle);
    // Items without a usable picture still hold their places in the list.
    EXPECT_EQ(game.DXImageList.Count(), 26);
    EXPECT_FALSE(game.DXImageList.Find(QStringLiteral("Back"))->Initialized());
    EXPECT_FALSE(game.DXImageList.Find(QStringLiteral("Tank"))->Initialized());
    EXPECT_TRUE(game.DXImageList.Find(QStringLiteral("Flag"))->Initialized());
    // Flag keeps index 17 whether or not its neighbours loaded.
    EXPECT_EQ(game.DXImageList.Items(17)->Name, QStringLiteral("Flag"));
    EXPECT_EQ(game.DXWaveList.Count(), 21);
    game.show();
    // Missing pictures do not stop the loop.
    EXPECT_TRUE(runsFrames(game, 3, 3));
}

TEST_F(WindowTest, AMovedSpriteLeavesNoTrace) {
    TfmMain game(nullptr, gmSingle);
    game.show();
    // Entering a screen state clears the field: the block comes after.
    ASSERT_TRUE(QTest::qWaitFor([] { return GameState == gsHighScores; }, EventLimitMs));
    // Screen position (100, 100), so pixel (110, 110) is inside the block.
    TImageSprite* block = redBlock(game, 116, 116);
    ASSERT_TRUE(runsFrames(game, 2, 1));
    ASSERT_EQ(game.DXDraw->Surface()->Image().pixel(110, 110), Red);
    // Screen (300, 300) to (331, 331), so pixel (310, 310) is inside and (110, 110) is left
    // behind.
    block->X = block->Y = 316;
    ASSERT_TRUE(runsFrames(game, 2, 1));
    const QImage& screen = game.DXDraw->Surface()->Image();
    // The bottom-right corner is taken as the back colour; the old place of the block must match
    // it.
    EXPECT_EQ(screen.pixel(110, 110), screen.pixel(630, 470)) << "the screen's back colour";
    EXPECT_EQ(screen.pixel(310, 310), Red);
}

TEST_F(WindowTest, FullScreenAndBackKeepsThePicture) {
    TfmModeSelect menu;
    menu.show();
    whenModal<TfmMain>([&](TfmMain& game) {
        ASSERT_TRUE(QTest::qWaitFor([] { return GameState == gsHighScores; }, EventLimitMs));
        // Field (116, 116) becomes screen (100, 100), so the block covers pixels 100 to 131.
        redBlock(game, 116, 116);  // screen (100, 100)
        ASSERT_TRUE(runsFrames(game, 3, 1));
        EXPECT_EQ(game.DXDraw->Surface()->Image().pixel(110, 110), Red);
        // The surface is the back buffer; the grab checks what the widget really shows.
        EXPECT_EQ(game.DXDraw->grab().toImage().pixel(110, 110), Red);

        QTest::keyClick(game.DXDraw, Qt::Key_F4);
        EXPECT_TRUE(game.FullScreen());
        // Full screen takes effect through the window manager, so the test waits for the wider
        // widget.
        ASSERT_TRUE(QTest::qWaitFor([&] { return game.DXDraw->width() > 640; }, EventLimitMs));
        ASSERT_TRUE(runsFrames(game, 3, 1));
        EXPECT_EQ(game.DXDraw->Surface()->Image().pixel(110, 110), Red);
        // The 640 x 480 picture is scaled into this rectangle. With a width of 1280, scale is 2
        // and screen pixel 110 lands 220 pixels right of the rectangle's left edge.
        const QRect shown =
            platform::dx::TDXDraw::PresentationRect(game.DXDraw->size(), QSize(640, 480));
        const double scale = shown.width() / 640.0;
        const QImage full = game.DXDraw->grab().toImage();
        EXPECT_EQ(full.pixel(shown.left() + int(110 * scale), shown.top() + int(110 * scale)), Red);
        // Pixel 90 lies outside the block, which starts at 100, so it must show the back colour.
        EXPECT_EQ(full.pixel(shown.left() + int(90 * scale), shown.top() + int(90 * scale)),
                  full.pixel(shown.left() + int(630 * scale), shown.top() + int(470 * scale)))
            << "the screen's back colour around the block";

        QTest::keyClick(game.DXDraw, Qt::Key_F4);
        EXPECT_FALSE(game.FullScreen());
        // Back in the window the widget returns to exactly 640 pixels, then frames run again
        // before the checks.
        ASSERT_TRUE(QTest::qWaitFor([&] { return game.DXDraw->width() == 640; }, EventLimitMs));
        ASSERT_TRUE(runsFrames(game, 3, 1));
        EXPECT_EQ(game.size(), QSize(640, 480));
        EXPECT_EQ(game.DXDraw->Surface()->Image().pixel(110, 110), Red);
        EXPECT_EQ(game.DXDraw->grab().toImage().pixel(110, 110), Red);
        game.close();
    });
    QTest::mouseClick(menu.sbSimple(), Qt::LeftButton);
    EXPECT_TRUE(menu.isVisible());
}

TEST_F(WindowTest, SettingsFileShapesTheLoop) {
    // Every line here is checked below: FPS text on, a timer interval of 10, auto-pause, and speed
    // 3.
    writeGameSettings("[Performance]\nShowFPS=1\nMoveMode=1\nAutoPause=1\nGameSpeed=3\n");
    // The game's timer reads this clock, so that the pause below can let periods pass at once.
    QElapsedTimer elapsed;
    elapsed.start();
    std::int64_t skipped = 0;
    TfmMain game(nullptr, gmSingle);
    // Set before show, so the timer never reads another clock.
    game.DXTimer.SetClock([&] { return elapsed.elapsed() + skipped; });
    // The window has read the file already; removing it keeps these settings away from later
    // tests.
    QFile::remove(SettingsFileName());
    game.show();
    // Activation comes from the window manager; once it is there it cannot restart the timer
    // in the middle of the pause below.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&game, EventLimitMs));
    EXPECT_EQ(game.DXTimer.Interval(), 10);
    EXPECT_EQ(game.GameSpeed, 3);
    ASSERT_TRUE(runsFrames(game, 3, 3));
    // The FPS text was measured, so it is being drawn.
    EXPECT_GT(game.FpsExtent.width(), 0);
    const QImage screen = game.DXDraw->Surface()->Image().copy(QRect(QPoint(0, 0), game.FpsExtent));
    // The copied rectangle is scanned byte by byte, so a 0xC0 in any channel of any pixel passes.
    EXPECT_TRUE(std::any_of(screen.constBits(), screen.constBits() + screen.sizeInBytes(),
                            [](uchar b) { return b == 0xC0; }))
        << "the frame-rate text is drawn";

    // With AutoPause on, losing activation pauses the game: the title gets " [Pause]" and the
    // timer is switched off.
    game.DXTimerDeactivate();
    EXPECT_EQ(game.windowTitle(), QStringLiteral("Ferrobrand - 单机 [Pause]"));
    EXPECT_FALSE(game.DXTimer.Enabled());
    const int ticks = game.Clock.TickCount;
    // Twenty periods are due when the timer looks at its clock.
    skipped += 20 * game.DXTimer.Interval();
    // Even with periods due, a disabled timer must add no ticks.
    game.DXTimer.Poll();
    EXPECT_EQ(game.Clock.TickCount, ticks);
    game.DXTimerActivate();
    EXPECT_EQ(game.windowTitle(), QStringLiteral("Ferrobrand - 单机"));
    EXPECT_TRUE(runsFrames(game, 1, 1));
}

// The columns of a band of the picture whose pixels differ from the band's first pixel.
std::pair<int, int> inkColumns(const QImage& image, const QRect& band) {
    // The band's top-left pixel is taken as its background.
    const QRgb back = image.pixel(band.topLeft());
    // first starts past the right edge and last before the left, so a band without ink returns
    // first greater than last: a band of columns 320 to 639 gives (640, 319).
    int first = band.right() + 1, last = band.left() - 1;
    for (int y = band.top(); y <= band.bottom(); ++y)
        for (int x = band.left(); x <= band.right(); ++x)
            if (image.pixel(x, y) != back) first = std::min(first, x), last = std::max(last, x);
    return {first, last};
}

// The right-hand frame-rate text stands whole inside the screen and inside the rectangle that
// repaints it.
TEST_F(WindowTest, TheTimeModeTextFitsAtTheRightEdge) {
    // Only the frame-rate text is switched on.
    writeGameSettings("[Performance]\nShowFPS=1\n");
    TfmMain game(nullptr, gmSingle);
    QFile::remove(SettingsFileName());
    game.show();
    ASSERT_TRUE(QTest::qWaitFor([] { return GameState == gsHighScores; }, EventLimitMs));
    ASSERT_TRUE(runsFrames(game, 3, 1));
    const QSize extent = game.FpsExtent;
    ASSERT_GT(extent.width(), 0);
    // The text alone, drawn with the game's font on a picture like the game's back buffer.
    QImage alone(2 * extent.width(), extent.height(), QImage::Format_RGB32);
    alone.fill(Qt::black);
    {
        QPainter p(&alone);
        p.setFont(game.FpsFont);
        p.setPen(Qt::white);
        p.drawStaticText(QPoint(10, 0), QStaticText(QStringLiteral("Time mode: NoLimited")));
    }
    const auto [aloneFirst, aloneLast] = inkColumns(alone, alone.rect());
    const QImage& screen = game.DXDraw->Surface()->Image();
    // Only the right half of the screen, the height of the text, is searched.
    const auto [first, last] = inkColumns(screen, QRect(320, 0, 320, extent.height()));
    // The ink must begin inside the text's repaint rectangle at the right edge.
    EXPECT_GE(first, 640 - extent.width());
    EXPECT_LE(last, 639);
    // The same ink width as the text drawn alone means no column was cut.
    EXPECT_EQ(last - first, aloneLast - aloneFirst) << "the whole text shows";
    // Switched off, the text's rectangle is repainted and nothing of it stays.
    QTest::keyClick(game.DXDraw, Qt::Key_F5);
    ASSERT_TRUE(runsFrames(game, 3, 1));
    // After F5 and three frames, the same band must be back to a single colour.
    const auto [left, right] = inkColumns(screen, QRect(320, 0, 320, extent.height()));
    EXPECT_GT(left, right) << "ink left in columns " << left << " to " << right;
}

// A file the game writes that cannot be written (a full disk, a read-only file) is told to the
// player and logged, and the file as it was stays.
TEST_F(WindowTest, FailedWritesAreToldAndKeepTheOldFile) {
    ASSERT_TRUE(QDir().mkpath(QStringLiteral("Save")));
    TfmModeSelect menu;
    // The menu writes its settings here, apart from the game's own file.
    menu.SettingsFile = QStringLiteral("menu.ini");
    TfmMain game(nullptr, gmSingle);
    game.show();
    ASSERT_TRUE(QTest::qWaitFor([] { return GameState == gsHighScores; }, EventLimitMs));
    // Sets the handler that presses OK in the options dialog, so that a write follows; each case
    // calls it just before opening the dialog.
    const auto acceptOptions = [] {
        whenModal<TfmOption>([](TfmOption& options) { options.OKBtn()->click(); });
    };
    const struct {
        const char* what;
        QString file;
        QString shown;  // as the game names it
        std::function<void()> write;
    } cases[] = {
        {"a saved game", QStringLiteral("Save/Tank0001.sav"), QStringLiteral("Save\\Tank0001.sav"),
         [&] { EXPECT_FALSE(game.SaveGame(QStringLiteral("Save\\Tank0001.sav"))); }},
        {"the high scores", QStringLiteral("Hiscore.Dat"), QStringLiteral("Hiscore.Dat"),
         [] { GameGeneral->InsertHiscore("Ace", 999999); }},
        {"the settings of a game", SettingsFileName(), SettingsFileName(),
         [&] {
             acceptOptions();
             QTest::keyClick(game.DXDraw, Qt::Key_F9);
         }},
        {"the settings of the menu", QStringLiteral("menu.ini"), QStringLiteral("menu.ini"),
         [&] {
             acceptOptions();
             menu.bbnOptionClick();
         }},
    };
    // Writable and ReadOnly are both given back to each file at the start of its case, and
    // Writable again at its end, so the next case and the cleanup can write it.
    constexpr auto Writable = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup;
    constexpr auto ReadOnly = QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther;
    for (const bool readOnly : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.what + std::string(readOnly ? ", read-only" : ", full disk"));
            // The content each write must leave untouched.
            const QByteArray old = "[as it was]\n";
            {
                QFile file(c.file);
                ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
                file.write(old);
                // In the full-disk pass the file stays writable; only the size limit below makes
                // the write fail.
                ASSERT_TRUE(file.setPermissions(readOnly ? ReadOnly : Writable));
            }
            QString told;
            whenModal<QMessageBox>([&](QMessageBox& box) {
                told = box.text();
                box.accept();
            });
            const TLogCapture log;
            {
                // The limit holds only while this block runs, so the checks and the next case
                // write without it.
                std::optional<testsupport::TFileSizeLimit> full;
                if (!readOnly) full.emplace(4);
                c.write();
            }
            // A box may come after the call returns, so the test waits for it.
            EXPECT_TRUE(QTest::qWaitFor([&] { return !told.isEmpty(); }, EventLimitMs));
            // The player reads why in the game's words; the log keeps the system's.
            EXPECT_EQ(told, QStringLiteral("无法写入文件 %1：%2。\n原有的文件保持不变。")
                                .arg(c.shown, readOnly ? QStringLiteral("没有写入权限")
                                                       : QStringLiteral("文件太大")));
            // strerror gives the system's text in the local language, as the log writes it.
            const QString systemWords =
                QString::fromLocal8Bit(std::strerror(readOnly ? EACCES : EFBIG));
            EXPECT_TRUE(std::any_of(log.lines().begin(), log.lines().end(),
                                    [&](const QString& line) {
                                        return line.contains(QFileInfo(c.file).fileName()) &&
                                               line.contains(systemWords);
                                    }))
                << log.lines().join(u'|').toStdString();
            // The old content must stay byte for byte.
            EXPECT_EQ(readAll(c.file), old);
            ASSERT_TRUE(QFile::setPermissions(c.file, Writable));
        }
    }
    // The game's settings were written in the cases; removing them keeps them from later tests.
    QFile::remove(SettingsFileName());
}

// Each common reason a write fails is told in the game's own words, as its writers report it; the
// old file is said to stay only where there was one.
TEST_F(WindowTest, TheFailedWriteBoxSaysWhyInTheGamesOwnWords) {
    // Each error below is either a writer's real report or the system text of a code; the box text
    // is derived from the error alone.
    const auto systemWords = [](int code) { return QString::fromLocal8Bit(std::strerror(code)); };
    QString readOnly, noFolder, tooLarge, pastLimit;
    {
        QFile file(QStringLiteral("kept.dat"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // A file that may only be read, so writeAtomically fails with its own report.
        ASSERT_TRUE(file.setPermissions(QFile::ReadOwner));
        EXPECT_FALSE(platform::files::writeAtomically(file.fileName(), "new", &readOnly));
        ASSERT_TRUE(file.setPermissions(QFile::ReadOwner | QFile::WriteOwner));
    }
    // No "Save" folder is made in this test, so the save's folder is missing.
    EXPECT_FALSE(WriteSaveFile(QStringLiteral("Save\\Tank0002.sav"), TSaveRecord{}, &noFolder));
    {
        QFile ini(QStringLiteral("big.ini"));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        // One byte past the largest settings file allowed.
        ASSERT_TRUE(ini.resize(platform::ini::IniFile::MaxFileSize + 1));
    }
    EXPECT_FALSE(WriteSettings(TGameSettings{}, QStringLiteral("big.ini"), &tooLarge));
    {
        // Notes up to the limit: the settings a save adds would pass it.
        QByteArray full = "[Notes]\r\n";
        const QByteArray line = "; kept\r\n";
        while (full.size() + line.size() <= platform::ini::IniFile::MaxFileSize) full += line;
        QFile ini(QStringLiteral("full.ini"));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ASSERT_EQ(ini.write(full), full.size());
    }
    EXPECT_FALSE(WriteSettings(TGameSettings{}, QStringLiteral("full.ini"), &pastLimit));
    const struct {
        const char* why;
        QString error;
        bool kept;
        QString text;
    } cases[] = {
        {"permission", readOnly, true,
         QStringLiteral("无法写入文件 F：没有写入权限。\n原有的文件保持不变。")},
        {"permission of the system", systemWords(EPERM), true,
         QStringLiteral("无法写入文件 F：没有写入权限。\n原有的文件保持不变。")},
        {"no folder", noFolder, false, QStringLiteral("无法写入文件 F：文件夹不存在。")},
        {"disk full", systemWords(ENOSPC), false, QStringLiteral("无法写入文件 F：磁盘空间不足。")},
        {"over the quota", systemWords(EDQUOT), true,
         QStringLiteral("无法写入文件 F：磁盘空间不足。\n原有的文件保持不变。")},
        {"read-only file system", systemWords(EROFS), true,
         QStringLiteral("无法写入文件 F：文件系统是只读的。\n原有的文件保持不变。")},
        {"past the size limit", tooLarge, true,
         QStringLiteral("无法写入文件 F：文件大于 4 MB。\n原有的文件保持不变。")},
        {"a save past the size limit", pastLimit, true,
         QStringLiteral("无法写入文件 F：保存后文件将大于 4 MB。\n原有的文件保持不变。")},
        {"past the process's file size", systemWords(EFBIG), false,
         QStringLiteral("无法写入文件 F：文件太大。")},
        {"anything else", systemWords(EIO), false,
         QStringLiteral("无法写入文件 F：写入时发生错误。")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        // An empty error would show that its writer did not report.
        EXPECT_FALSE(c.error.isEmpty());
        EXPECT_EQ(WriteFailureText(QStringLiteral("F"), c.error, c.kept), c.text);
    }
}

// Both players' score panels end the tally in the same tick: a won stage that cannot be saved
// (no "Save" folder) is told once. A stage without enemies is won as soon as it is played.
TEST_F(WindowTest, AWonStageOfTwoPlayersThatCannotBeSavedIsToldOnce) {
    // Created first so it sees every box the game opens.
    const BoxWatcher watcher;
    TfmMain game(nullptr, gmSingle);
    game.show();
    ASSERT_TRUE(QTest::qWaitFor([] { return GameState == gsHighScores; }, EventLimitMs));
    // The title screen comes first, as from the menu; playing is started from it.
    game.ChangeState(gsTitle);
    ASSERT_TRUE(QTest::qWaitFor([] { return GameState == gsTitle; }, EventLimitMs));
    // Both players have lives, so both take part in the stage and both score panels run their
    // tally.
    GameGeneral->SetLives(1, 3);
    GameGeneral->SetLives(2, 3);
    game.ChangeState(gsPlaying);
    // The stage intro is the sign that the stage was won.
    ASSERT_TRUE(QTest::qWaitFor([] { return GameState == gsStageIntro; }, EventLimitMs));
    // Until the next stage is played, the stage just won counts both players in.
    ASSERT_TRUE(GameGeneral->GetInStage(1) && GameGeneral->GetInStage(2));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !watcher.Boxes().empty(); }, EventLimitMs));
    // Frames run after the first box give a second box the time to come.
    ASSERT_TRUE(runsFrames(game, 20, 10)) << "the game goes on after the box";
    ASSERT_EQ(watcher.Boxes().size(), 1u);
    EXPECT_EQ(watcher.Boxes()[0].Text,
              QStringLiteral("无法写入文件 Save\\Tank0001.sav：文件夹不存在。"));
}

class Saboteur : public TSprite {
public:
    using TSprite::TSprite;
    // Every tick of this sprite throws.
    void Advance(int) override { throw std::runtime_error("sabotaged"); }
};

TEST_F(WindowTest, AnErrorInATickEndsOnlyTheGame) {
    TfmModeSelect menu;
    menu.show();
    bool ended = false;
    whenModal<TfmMain>([&](TfmMain& game) {
        ASSERT_TRUE(runsFrames(game, 2, 2));
        // Created on the game's engine, so the next tick reaches it.
        new Saboteur(&game.DXSpriteEngine.Engine());
        ended = QTest::qWaitFor([&] { return !game.isVisible(); }, EventLimitMs);
        // Closing the window ends its modal loop, so the click in the menu returns even if the
        // test failed.
        if (!ended) game.close();
    });
    QTest::mouseClick(menu.sbSimple(), Qt::LeftButton);
    EXPECT_TRUE(ended);
    EXPECT_TRUE(menu.isVisible());
}

TEST_F(WindowTest, TheLoadButtonOpensTheSavedGameList) {
    TfmModeSelect menu;
    menu.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu, EventLimitMs));
    bool opened = false;
    whenModal<TfmLoad>([&](TfmLoad& list) {
        opened = true;
        list.reject();
    });
    // The pointer is over the button before the click, as it would be for a player.
    QTest::mouseMove(menu.sbLoad());
    QTest::mouseClick(menu.sbLoad(), Qt::LeftButton);
    EXPECT_TRUE(opened);
    EXPECT_TRUE(menu.isVisible());
}

TEST_F(WindowTest, LoadingASavedGameStartsItsStage) {
    ASSERT_TRUE(QDir().mkpath(QStringLiteral("Save")));
    writeSave(QStringLiteral("Save/Tank0001.sav"), 0, 9);
    writeSave(QStringLiteral("Save/Tank0002.sav"), 2, 9);
    TfmModeSelect menu;
    menu.show();

    // A client's save is refused with a message naming why, and stays; a missing file is not
    // listed and so needs none.
    bool told = false;
    // The handler runs once, for the first box only.
    whenModal<QMessageBox>([&](QMessageBox& box) {
        told = box.text().contains(QStringLiteral("游戏类型"));
        box.accept();
    });
    EXPECT_FALSE(menu.LoadSavedGame(QStringLiteral("Save\\Tank0002.sav")));
    EXPECT_TRUE(told);
    // A refused save stays on disk.
    EXPECT_TRUE(QFile::exists(QStringLiteral("Save/Tank0002.sav")));
    // No handler is waiting now, so a box here would wait with no one to answer it.
    EXPECT_FALSE(menu.LoadSavedGame(QStringLiteral("Save\\Tank0404.sav")));
    EXPECT_TRUE(menu.isVisible());

    bool ran = false;
    whenModal<TfmMain>([&](TfmMain& game) {
        EXPECT_EQ(game.SaveFileName, QStringLiteral("Save\\Tank0001.sav"));
        // The game left the menu at a stage intro, the sign the save was loaded.
        ran = QTest::qWaitFor([&] { return GameState == gsStageIntro; }, EventLimitMs);
        EXPECT_EQ(StageNumber, 9);
        // saveRecord gives StageIndex stage + 1, here 10.
        EXPECT_EQ(StageIndex, 10);
        EXPECT_EQ(StartCredits, 5);
        EXPECT_DOUBLE_EQ(GameStartTime, 46000.5);
        EXPECT_EQ(GameGeneral->Difficulty, 4);
        EXPECT_EQ(GameGeneral->Credits, 3);
        EXPECT_EQ(GameGeneral->GetScore(2), 4321);
        EXPECT_EQ(GameGeneral->GetLives(2), 2);
        EXPECT_EQ(GameGeneral->GetPlayerName(2), "P2");
        game.close();
    });
    EXPECT_TRUE(menu.LoadSavedGame(QStringLiteral("Save\\Tank0001.sav")));
    EXPECT_TRUE(ran);
    EXPECT_TRUE(menu.isVisible());
}

// A player who joins gets 100 lives and the first 10000 points one more. The game's save of
// that player loads again from the menu, and the game goes on with every life.
TEST_F(WindowTest, AJoinedPlayersExtraLifeIsSavedAndContinued) {
    ASSERT_TRUE(QDir().mkpath(QStringLiteral("Save")));
    {
        // The game lives in this scope, so it is gone before the menu is made.
        TfmMain game(nullptr, gmSingle);
        game.show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&game, EventLimitMs));
        ASSERT_TRUE(QTest::qWaitFor([] { return GameState == gsHighScores; }, EventLimitMs));
        // Player 1's fire: the title, then a join with a credit.
        QTest::keyPress(game.DXDraw, Qt::Key_U);
        const bool joined =
            QTest::qWaitFor([] { return GameGeneral->GetLives(1) == 100; }, EventLimitMs);
        QTest::keyRelease(game.DXDraw, Qt::Key_U);
        ASSERT_TRUE(joined);
        // 10000 points add one life: 100 becomes 101.
        GameGeneral->AddScore(1, 10000);
        ASSERT_EQ(GameGeneral->GetLives(1), 101);
        ASSERT_TRUE(game.SaveGame(QStringLiteral("Save\\Tank0001.sav")));
        game.close();
    }
    TfmModeSelect menu;
    menu.show();
    QString refused;
    int lives = 0;
    // Whichever comes: the game, or a box refusing the save.
    whenModal<QDialog>([&](QDialog& shown) {
        if (auto* box = dynamic_cast<QMessageBox*>(&shown)) {
            refused = box->text();
        } else if (dynamic_cast<TfmMain*>(&shown)) {
            EXPECT_TRUE(QTest::qWaitFor([] { return GameState == gsStageIntro; }, EventLimitMs));
            lives = GameGeneral->GetLives(1);
        }
        shown.close();
    });
    // True even though the handler closes the game at once; an empty `refused` shows no box came.
    EXPECT_TRUE(menu.LoadSavedGame(QStringLiteral("Save\\Tank0001.sav")));
    EXPECT_EQ(refused, QString());
    EXPECT_EQ(lives, 101);
}

TEST_F(WindowTest, AHostsSaveOpensItsSessionAgainOnItsPort) {
    // Listening on port 0 lets the system pick a free port, which is then closed for the game to
    // use.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    const quint16 port = probe.serverPort();
    probe.close();
    ASSERT_TRUE(QDir().mkpath(QStringLiteral("Save")));
    TSaveRecord rec = saveRecord(gmHost, 3);
    rec.ProviderName = "TCP/IP";
    // The session name holds the port as decimal text: port 54321 is "54321".
    rec.SessionName = std::to_string(port);
    rec.PlayerName = "Host";
    ASSERT_TRUE(WriteSaveFile(QStringLiteral("Save/Tank0003.sav"), rec));
    TfmModeSelect menu;
    menu.show();

    bool ran = false;
    whenModal<TfmMain>([&](TfmMain& game) {
        ran = true;
        EXPECT_EQ(game.Mode, gmHost);
        // ASSERT leaves only the handler; the close below is then skipped, so the game window
        // stays open.
        ASSERT_NE(game.DXPlay, nullptr);
        EXPECT_TRUE(game.DXPlay->IsHost());
        // The saved session opens again on the same port.
        EXPECT_EQ(game.DXPlay->Port(), port);
        ASSERT_NE(game.DXPlay->FindPlayer(game.DXPlay->LocalPlayerId()), nullptr);
        EXPECT_EQ(game.DXPlay->FindPlayer(game.DXPlay->LocalPlayerId())->Name, "Host");
        // Its automatic saves name the session the same way.
        EXPECT_TRUE(game.SaveGame(QStringLiteral("Save\\Tank0004.sav")));
        game.close();
    });
    EXPECT_TRUE(menu.LoadSavedGame(QStringLiteral("Save\\Tank0003.sav")));
    EXPECT_TRUE(ran);
    TSaveRecord saved;
    // The record is read from the file the game wrote, not from the one it loaded.
    ASSERT_TRUE(ReadSaveFile(QStringLiteral("Save/Tank0004.sav"), saved));
    EXPECT_EQ(saved.GameType, gmHost);
    EXPECT_EQ(saved.SessionName, std::to_string(port));
    EXPECT_EQ(saved.PlayerName, "Host");
    EXPECT_TRUE(menu.isVisible());
}

}  // namespace
}  // namespace tank

int main(int argc, char** argv) {
    // Built before any widget and before InitGoogleTest; QApplication removes the Qt options it
    // knows from the command line, so the test options are left for gtest.
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Ferrobrand"));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
