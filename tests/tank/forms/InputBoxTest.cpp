/*
 * Drives the chat input box and the game window's chat overlay through their widgets. The tests
 * cover how the recipient and phrase lists are filled, when OK is enabled, how sent phrases are
 * reordered, how Compose ends on Return or Escape, and how the F12 history and Ctrl+Del trimming
 * behave. Each test gets a fresh fixture whose box reads its clock from the fixture's now field,
 * so history time stamps change only when a test advances that field.
 */
#include "tank/forms/InputBoxFm.h"
#include "tank/forms/Main.h"
#include "tests/support/EventLimit.h"
#include "tests/support/QtApplication.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFrame>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace tank {
namespace {

class InputBoxTest : public ::testing::Test {
protected:
    // Calls App() before box is constructed, since members are initialised in declaration order;
    // the comma expression turns the call into a usable bool initialiser.
    bool appReady = (App(), true);
    // The value the box's clock returns; tests add to it to space history entries apart.
    std::int64_t now = 100000;
    // The lambda captures this, so the clock reads now at each call rather than its value at
    // construction.
    TfmInputBox box{nullptr, [this] { return now; }};
    // Two remote addressees as name and id; after Prepare they sit at indexes 1 and 2 of the
    // player list, behind the everybody entry.
    const std::vector<TChatAddressee> remotes{{"甲", 11}, {"乙", 22}};

    void typeLine(const QString& text) {
        // As typed or pasted: the key simulation knows only ASCII.
        box.fcbxPlayerMsg()->lineEdit()->clear();
        box.fcbxPlayerMsg()->lineEdit()->insert(text);
    }
};

TEST_F(InputBoxTest, PrepareListsEverybodyThenRemotesAndSelectsTheLastTarget) {
    // Id 22 belongs to the second remote, so Prepare selects "乙" as the current target.
    box.Prepare(remotes, 22);
    QComboBox* players = box.fcbxPlayers();
    ASSERT_EQ(players->count(), 3);
    EXPECT_EQ(players->itemText(0), ChatEverybody);
    EXPECT_EQ(players->itemData(0).value<std::uint32_t>(), 0u);
    EXPECT_EQ(players->currentText(), "乙");
    EXPECT_EQ(box.fcbxPlayerMsg()->currentText(), "看好老家啊！");
    EXPECT_TRUE(box.fbOK()->isEnabled());

    // No remote has id 99, so the selection falls back to index 0.
    box.Prepare(remotes, 99);
    EXPECT_EQ(players->currentIndex(), 0) << "a target that left falls back to everybody";
}

TEST_F(InputBoxTest, OkIsEnabledOnlyForTextBeyondBlanks) {
    // Blanks alone or nothing leave OK disabled; any non-blank character enables it, even with
    // spaces around it.
    box.Prepare(remotes, 0);
    const struct {
        QString typed;
        bool enabled;
    } cases[] = {{"   ", false}, {"", false}, {" x ", true}, {"厉害", true}};
    for (const auto& c : cases) {
        typeLine(c.typed);
        EXPECT_EQ(box.fbOK()->isEnabled(), c.enabled) << c.typed.toStdString();
    }
}

TEST_F(InputBoxTest, TypingStopsAtTheCharacterLimit) {
    box.Prepare(remotes, 0);
    // Seventy characters go in and sixty remain, so the limit counts characters, with each 中
    // counting as one.
    typeLine(QString(70, QChar(u'中')));
    EXPECT_EQ(box.fcbxPlayerMsg()->currentText(), QString(60, QChar(u'中')));
}

TEST_F(InputBoxTest, AcceptedMovesTheSentPhraseToTheTop) {
    box.Prepare(remotes, 0);
    box.fcbxPlayerMsg()->setCurrentIndex(3);  // "厉害！"
    // Colour index 4 is expected to come back as 0x0000FF in the sent record.
    box.fccbxColor()->setCurrentIndex(4);
    const TChatSend sent = box.Accepted();
    EXPECT_EQ(sent.Text, "厉害！");
    EXPECT_EQ(sent.Target, 0u);
    EXPECT_EQ(sent.TargetName, ChatEverybody);
    EXPECT_EQ(sent.Color, 0x0000FFu);
    // The phrase already existed, so it moves to the top rather than being duplicated and the
    // count stays at 8.
    EXPECT_EQ(box.fcbxPlayerMsg()->count(), 8);
    EXPECT_EQ(box.fcbxPlayerMsg()->itemText(0), "厉害！");

    // The spaces are trimmed before sending and storing, and a phrase that is new adds an item,
    // taking the count from 8 to 9.
    typeLine("  brand new  ");
    // Index 1 is "甲", whose id 11 becomes the target.
    box.fcbxPlayers()->setCurrentIndex(1);
    const TChatSend second = box.Accepted();
    EXPECT_EQ(second.Text, "brand new");
    EXPECT_EQ(second.Target, 11u);
    EXPECT_EQ(box.fcbxPlayerMsg()->itemText(0), "brand new");
    EXPECT_EQ(box.fcbxPlayerMsg()->count(), 9);
}

TEST_F(InputBoxTest, ComposeRunsModallyAndEnterSendsEscCancels) {
    const struct {
        int key;
        bool sent;
    } cases[] = {{Qt::Key_Return, true}, {Qt::Key_Escape, false}};
    for (const auto& c : cases) {
        // Compose blocks in its own event loop, so a zero-delay single shot is what delivers the
        // key while the dialog is running. Both cases reuse one box, so the second Compose opens
        // after the first has closed.
        QTimer::singleShot(
            0, &box, [&] { QTest::keyClick(box.fcbxPlayerMsg()->lineEdit(), Qt::Key(c.key)); });
        const auto result = box.Compose(remotes, 11);
        EXPECT_EQ(result.has_value(), c.sent) << c.key;
        EXPECT_FALSE(box.isVisible());
        if (result) {
            EXPECT_EQ(result->Target, 11u);
            EXPECT_EQ(result->Text, "看好老家啊！");
            // The default phrase and the starting colour apply because nothing was changed before
            // the key.
            EXPECT_EQ(result->Color, 0xFFFFFFu) << "white at start";
        }
    }
}

TEST_F(InputBoxTest, F12ShowsTheHistoryNewestFirstAndNewLinesGoOnTop) {
    // Each message becomes two memo lines, a header holding the time and the source, then the text
    // indented by four spaces.
    box.AddMessage("（系统信息）", "甲 加入游戏。", 0x80FF80);
    // Advances the clock so the two messages carry different time stamps.
    now += 1000;
    box.AddMessage("来自：甲", "hello", 0xFFFFFF);
    box.show();
    QTest::keyClick(box.fcbxPlayerMsg()->lineEdit(), Qt::Key_F12);
    ASSERT_TRUE(box.fbShowHistory()->isChecked());
    EXPECT_FALSE(box.fpDown()->isHidden());
    QStringList lines = box.fmmHistory()->toPlainText().split('\n');
    ASSERT_EQ(lines.size(), 4);
    EXPECT_TRUE(lines[0].startsWith("时间：") && lines[0].endsWith("    来自：甲"));
    EXPECT_EQ(lines[1], "    hello");
    EXPECT_EQ(lines[3], "    甲 加入游戏。");

    // While the history is open, a new message is put on top at once, growing the memo from 4
    // lines to 6.
    box.AddMessage("送给：（所有人）", "YES！！！", 0xFFFFFF);
    lines = box.fmmHistory()->toPlainText().split('\n');
    ASSERT_EQ(lines.size(), 6);
    EXPECT_TRUE(lines[0].endsWith("    送给：（所有人）"));
    EXPECT_EQ(lines[1], "    YES！！！");

    // A second F12 hides the panel and also empties the memo.
    QTest::keyClick(box.fcbxPlayerMsg()->lineEdit(), Qt::Key_F12);
    EXPECT_TRUE(box.fpDown()->isHidden());
    EXPECT_TRUE(box.fmmHistory()->toPlainText().isEmpty());
}

TEST_F(InputBoxTest, CtrlDelTrimsPhrasesAndHistoryToTheRecentTen) {
    box.Prepare(remotes, 0);
    // Four accepted lines on top of the eight starting phrases give 12 entries.
    for (int i = 0; i < 4; ++i) {
        typeLine(QString("line %1").arg(i));
        box.Accepted();
    }
    ASSERT_EQ(box.fcbxPlayerMsg()->count(), 12);
    QTest::keyClick(box.fcbxPlayerMsg()->lineEdit(), Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(box.fcbxPlayerMsg()->count(), 10);
    EXPECT_EQ(box.fcbxPlayerMsg()->itemText(0), "line 3");

    for (int i = 0; i < 10; ++i) box.AddMessage("s", QString::number(i), 0);
    box.show();
    box.fbShowHistory()->click();
    QTest::keyClick(box.fmmHistory(), Qt::Key_Delete, Qt::ControlModifier);
    // History keeps its oldest entry at the front: after "10" is added, trimming 11 entries drops
    // "0" and leaves "1" in front.
    EXPECT_EQ(box.History.History().size(), 10u) << "ten or fewer: nothing happens";
    box.AddMessage("s", "10", 0);
    QTest::keyClick(box.fmmHistory(), Qt::Key_Delete, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(box.History.History().size(), 11u) << "only Ctrl alone trims";
    QTest::keyClick(box.fmmHistory(), Qt::Key_Delete, Qt::ControlModifier);
    ASSERT_EQ(box.History.History().size(), 10u);
    EXPECT_EQ(box.History.History().front().Text, "1");
    EXPECT_FALSE(box.fpDown()->isHidden());
    // Ten remaining messages at two lines each give 20 memo lines.
    EXPECT_EQ(box.fmmHistory()->toPlainText().split('\n').size(), 20) << "the memo shows the rest";
}

// The open history takes each new message on top and keeps to what the history keeps.
TEST_F(InputBoxTest, TheOpenHistoryKeepsToTheHistorysLimit) {
    box.show();
    box.fbShowHistory()->click();
    // Ten more messages than the limit, so the first ten must be dropped.
    const int total = int(ChatHistoryLimit) + 10;
    for (int i = 0; i < total; ++i) box.AddMessage("s", QString::number(i), 0);
    const QStringList lines = box.fmmHistory()->toPlainText().split('\n');
    ASSERT_EQ(lines.size(), 2 * int(ChatHistoryLimit));
    EXPECT_EQ(lines[1], "    " + QString::number(total - 1));
    EXPECT_EQ(lines.back(), "    10");
}

TEST(ChatOverlay, ANetworkWindowDrawsItsRecentLinesASingleGameNone) {
    App();
    QTemporaryDir dir;
    const QString previous = QDir::currentPath();
    // Switches to a temporary working directory while the windows exist; the previous one is
    // restored after the loop.
    QDir::setCurrent(dir.path());
    const struct {
        TGameMode mode;
        bool drawn;
    } cases[] = {{gmSingle, false}, {gmHost, true}};
    for (const auto& c : cases) {
        TfmMain game(nullptr, c.mode);
        game.show();
        game.AddChatLine("（系统信息）", "甲 加入游戏。", 0x80FF80);
        // Only the network mode creates a chat window; single play creates none.
        EXPECT_EQ(game.ChatWindow != nullptr, c.drawn);
        // Waits three frames so that drawing has had a chance to set ChatExtent.
        const int frames = game.FrameCount + 3;
        ASSERT_TRUE(QTest::qWaitFor([&] { return game.FrameCount >= frames; }, EventLimitMs));
        EXPECT_EQ(!game.ChatExtent.isEmpty(), c.drawn) << c.mode;
        if (!c.drawn) continue;
        // With ShowMsg off, the extent must be empty again within two frames.
        game.ShowMsg = false;
        const int later = game.FrameCount + 2;
        ASSERT_TRUE(QTest::qWaitFor([&] { return game.FrameCount >= later; }, EventLimitMs));
        EXPECT_TRUE(game.ChatExtent.isEmpty()) << "hidden with the messages switched off";
    }
    QDir::setCurrent(previous);
}

}  // namespace
}  // namespace tank
