/*
 * Checks TChatHistory against a clock that the test moves by hand. It covers which messages
 * GetRecentMessages returns by age and line limit, and how KeepNewest and the history cap drop the
 * oldest messages. It also checks that ChatWireText cuts a line to 60 characters in GBK.
 */
#include "tank/game/net/ChatHistory.h"

#include "tank/game/rules/GbkText.h"

#include <gtest/gtest.h>

using namespace tank;

namespace {

TEST(ChatHistory, RecentLinesAreTheNewestWithinTheirAge) {
    std::int64_t now = 1'000'000;
    // The clock reads now through the reference, so every change to now moves time for the history
    // at once.
    TChatHistory h([&] { return now; });
    h.AddMessage("old", "older than ten seconds", 1);
    now += 6000;
    h.AddMessage("a", "one", 2);
    now += 1000;
    h.AddMessage("b", "two", 3);
    h.AddMessage("c", "three", 4);
    now += 4000;  // "old" is now 11 s old
    // "old" is 11000 ms old and falls outside the 10000 ms window. Each message gives a sender
    // line in ChatSenderColor, then its text indented four spaces in its own colour, newest first.
    EXPECT_EQ(h.GetRecentMessages(10, 10000), (std::vector<TChatOverlayLine>{{"c", ChatSenderColor},
                                                                             {"    three", 4},
                                                                             {"b", ChatSenderColor},
                                                                             {"    two", 3},
                                                                             {"a", ChatSenderColor},
                                                                             {"    one", 2}}));
    // No age limit: everything; a line limit stops after the message that passes it.
    EXPECT_EQ(h.GetRecentMessages(10, 0).size(), 8u);
    // The first message gives 2 lines and the second brings the total to 4, past 3.
    EXPECT_EQ(h.GetRecentMessages(3, 0).size(), 4u);
    for (int i = 0; i < 20; ++i) h.AddMessage("x", "y", 0);
    // Ten lines reach the limit without passing it, so a sixth message is taken, giving 12 lines.
    // With a limit of 100, the 23 messages inside the window give 46 lines.
    EXPECT_EQ(h.GetRecentMessages(10, 10000).size(), 12u);
    EXPECT_EQ(h.GetRecentMessages(100, 10000).size(), 2u * 23);
}

TEST(ChatHistory, TrimmingAndTheCapKeepTheNewest) {
    std::int64_t now = 0;
    TChatHistory h([&] { return now; });
    for (int i = 0; i < 10; ++i) h.AddMessage("s", QString::number(i), 0);
    // The return value says whether anything was dropped; at 11 messages, "0" goes.
    EXPECT_FALSE(h.KeepNewest(10));
    h.AddMessage("s", "10", 0);
    EXPECT_TRUE(h.KeepNewest(10));
    ASSERT_EQ(h.History().size(), 10u);
    EXPECT_EQ(h.History().front().Text, "1");
    EXPECT_EQ(h.History().back().Text, "10");

    for (std::size_t i = 0; i < ChatHistoryLimit + 5; ++i) h.AddMessage("s", QString::number(i), 0);
    EXPECT_EQ(h.History().size(), ChatHistoryLimit);
    EXPECT_EQ(h.History().back().Text, QString::number(ChatHistoryLimit + 4));
}

TEST(ChatHistory, TheLineOnTheWireIsSixtyCharacters) {
    struct Case {
        QString line;
        std::size_t bytes;
    };
    const QString chinese = QString::fromUtf8("看好老家啊！");  // 6 double-byte characters
    // 72 double-byte characters keep 60, which is 120 bytes. 59 letters and one such character
    // make 60 characters in 61 bytes.
    for (const Case& c : {Case{QString(80, 'a'), 60}, Case{chinese.repeated(12), 120},
                          Case{QString(59, 'a') + chinese, 61}, Case{"", 0}}) {
        const std::string wire = ChatWireText(c.line);
        EXPECT_EQ(wire.size(), c.bytes) << c.line.toStdString();
        EXPECT_EQ(DecodeGbk(wire), c.line.left(60));
    }
}

}  // namespace
