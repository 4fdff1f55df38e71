/*
 * Keeps chat messages in a deque, oldest first and capped at 1000, each stamped by a replaceable
 * millisecond clock, and turns them into overlay and memo lines. Texts are limited to 60
 * characters when stored, when sent and when received, and travel in code page 936. The phrase
 * list keeps the most recently used phrase at the front.
 */
#include "tank/game/net/ChatHistory.h"

#include "tank/game/rules/GbkText.h"

#include <chrono>

namespace tank {

QString LimitChatText(const QString& text, int maxChars) {
    // The limit counts characters, not UTF-16 units: a surrogate pair moves end by two units but
    // counts as one character.
    qsizetype end = 0;
    for (int chars = 0; end < text.size() && chars < maxChars; ++chars)
        end += (text.at(end).isHighSurrogate() && end + 1 < text.size()) ? 2 : 1;
    return text.left(end);
}

std::string ChatWireText(const QString& line) {
    return EncodeGbk(LimitChatText(line));
}

QString DecodeChatText(std::string_view bytes) {
    // A character is at most two bytes: never decode more than the limit can show.
    return LimitChatText(DecodeGbk(CutGbk(bytes, 2 * ChatMaxCharacters)));
}

TChatHistory::TChatHistory(TClock clock) : clock_(std::move(clock)) {
    // An empty clock is replaced by the steady clock, read in milliseconds.
    if (!clock_)
        clock_ = [] {
            return std::chrono::duration_cast<std::chrono::milliseconds>(
                       std::chrono::steady_clock::now().time_since_epoch())
                .count();
        };
}

void TChatHistory::AddMessage(const QString& sender, const QString& text, std::uint32_t color) {
    history_.push_back({sender, LimitChatText(text), color, clock_()});
    while (history_.size() > ChatHistoryLimit) history_.pop_front();
}

std::vector<TChatOverlayLine> TChatHistory::GetRecentMessages(int maxLines, int maxAge) const {
    std::vector<TChatOverlayLine> lines;
    // When maxAge is 0 or less, the cutoff is INT64_MIN, so no message is too old. Messages older
    // than the cutoff are skipped rather than ending the scan.
    const std::int64_t oldest = maxAge > 0 ? clock_() - maxAge : INT64_MIN;
    for (auto it = history_.rbegin(); it != history_.rend(); ++it) {
        if (it->Tick < oldest) continue;
        lines.push_back({it->Sender, ChatSenderColor});
        lines.push_back({QStringLiteral("    ") + it->Text, it->Color});
        // The check runs after each pair is added, so the list can pass maxLines by one: a limit
        // of 3 returns 4 lines.
        if (int(lines.size()) > maxLines) break;
    }
    return lines;
}

bool TChatHistory::KeepNewest(std::size_t count) {
    if (history_.size() <= count) return false;
    // The oldest messages are at the front, so those are the ones erased.
    history_.erase(history_.begin(), history_.end() - std::ptrdiff_t(count));
    return true;
}

QString ChatTimeText(const QTime& time) {
    return time.toString(QStringLiteral("HH:mm:ss"));
}

QStringList ChatMemoLines(const QString& timeOfDay, const TChatMessage& message) {
    return {QStringLiteral("时间：") + timeOfDay + QStringLiteral("    ") + message.Sender,
            QStringLiteral("    ") + message.Text};
}

QStringList TChatHistory::MemoLines(const QTime& now) const {
    constexpr std::int64_t DayMs = 86'400'000;
    QStringList lines;
    for (auto it = history_.rbegin(); it != history_.rend(); ++it)
        lines += ChatMemoLines(ChatTimeText(now.addMSecs(-int(Age(*it) % DayMs))), *it);
    return lines;
}

TChatPhrases::TChatPhrases()
    : items_{QStringLiteral("看好老家啊！"),
             QStringLiteral("危险，小心子弹！"),
             QStringLiteral("有好宝物，快去捡  :)"),
             QStringLiteral("厉害！"),
             QStringLiteral("I 服了 U ……"),
             QStringLiteral("太菜了……  :("),
             QStringLiteral("YES！！！"),
             QStringLiteral("Sorry，都是我的错……  :P")} {}

void TChatPhrases::Use(const QString& text) {
    // Removing every copy first leaves the phrase once, at the top.
    items_.removeAll(text);
    items_.prepend(text);
}

void TChatPhrases::KeepRecent(int count) {
    while (items_.size() > count) items_.removeLast();
}

}  // namespace tank
