/*
 * Checks the chat text rules. These are the memo listing, with times counted back from a given
 * current time, and the cap on the length of stored and decoded lines. The tests also check
 * limiting by characters and the phrase list that moves used phrases to the top.
 */
#include "tank/game/net/ChatHistory.h"
#include "tank/game/rules/GbkText.h"

#include <gtest/gtest.h>

namespace tank {
namespace {

TEST(ChatLines, MemoShowsNewestFirstWithTimesCountedBack) {
    std::int64_t now = 1000;
    TChatHistory history([&] { return now; });
    history.AddMessage("来自：甲", "hello", 0);
    // At now = 66000 the second message is 60 s old and the first 65 s old, so from 12:00:00 they
    // show 11:59:00 and 11:58:55.
    now = 6000;
    history.AddMessage("送给：（所有人）", "hi", 0);
    now = 66000;
    EXPECT_EQ(history.MemoLines(QTime(12, 0, 0)),
              (QStringList{"时间：11:59:00    送给：（所有人）", "    hi",
                           "时间：11:58:55    来自：甲", "    hello"}));
}

TEST(ChatLines, AFloodingPeerCannotGrowALineWithoutBound) {
    TChatHistory history([] { return std::int64_t(0); });
    history.AddMessage("s", QString(100000, QChar(u'字')), 0);
    EXPECT_EQ(history.History().back().Text, QString(ChatMaxCharacters, QChar(u'字')));
}

TEST(ChatLines, LimitCountsCharactersNotBytesOrCodeUnits) {
    const QString wide = QString::fromUtf8("\xF0\x9F\x98\x80");  // outside the basic plane
    // The limit is 60 characters, and a surrogate pair counts as one. 59 letters plus the wide
    // character make 60 characters in 61 code units and are kept. After 60 letters, the pair is
    // dropped whole rather than split.
    const struct {
        QString text;
        QString limited;
    } cases[] = {
        {QString(70, QChar(u'中')), QString(60, QChar(u'中'))},
        {"abc", "abc"},
        {QString(59, 'a') + wide + "b", QString(59, 'a') + wide},
        {QString(60, 'a') + wide, QString(60, 'a')},
    };
    for (const auto& c : cases) EXPECT_EQ(LimitChatText(c.text), c.limited) << c.text.size();
}

// A megabyte or 1000 bytes of input still yields 60 characters, and bytes that are not valid text
// still give some output.
TEST(ChatLines, ReceivedBytesDecodeToABoundedLine) {
    const struct {
        std::string bytes;
        QString text;
    } cases[] = {
        {ChatWireText("I 服了 U ……"), "I 服了 U ……"},
        {std::string("ab\x81", 3), QString("ab") + QChar(0xFFFD)},  // a lone lead byte
        {std::string(1 << 20, '\xB0'), QString(60, QChar(u'鞍'))},
        {std::string(1000, 'x'), QString(60, 'x')},
    };
    for (const auto& c : cases) EXPECT_EQ(DecodeChatText(c.bytes), c.text);
    EXPECT_FALSE(DecodeChatText(std::string("\xFF\xFF\x80", 3)).isEmpty());
}

// Eight phrases are built in. Five new phrases make 13, and KeepRecent keeps the first ten, which
// leaves the moved phrase at index 5 behind the five new ones.
TEST(ChatLines, UsedPhrasesMoveToTheTopAndTrimKeepsTheRecentTen) {
    TChatPhrases phrases;
    ASSERT_EQ(phrases.Items().size(), 8);
    phrases.Use("厉害！");
    EXPECT_EQ(phrases.Items().front(), "厉害！");
    EXPECT_EQ(phrases.Items().size(), 8) << "a known phrase is moved, not copied";
    for (int i = 0; i < 5; ++i) phrases.Use(QString("new %1").arg(i));
    EXPECT_EQ(phrases.Items().size(), 13);
    phrases.KeepRecent();
    ASSERT_EQ(phrases.Items().size(), 10);
    EXPECT_EQ(phrases.Items().front(), "new 4");
    EXPECT_EQ(phrases.Items()[5], "厉害！");
    EXPECT_EQ(phrases.Items().back(), "I 服了 U ……");
}

}  // namespace
}  // namespace tank
