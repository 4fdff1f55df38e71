/*
 * Keeps received and sent chat lines in a deque capped at ChatHistoryLimit, stamping each with the
 * clock given at construction. GetRecentMessages turns the newest of them into grey-sender and
 * indented-text line pairs for the overlay. ChatWireText cuts a typed line to its sent length and
 * encodes it with EncodeGbk.
 */
#include "tank/game/ChatHistory.h"

#include "tank/game/GbkText.h"

#include <chrono>

namespace tank {

std::string ChatWireText(const QString& line) {
    // Counted in characters, so a surrogate pair is never split.
    QString cut;
    int characters = 0;
    for (qsizetype i = 0; i < line.size() && characters < ChatMaxCharacters; ++i, ++characters) {
        cut.append(line[i]);
        // A high surrogate takes its partner with it within the same count, so 60 emoji give 120
        // code units; a high surrogate at the very end of the line is kept alone.
        if (line[i].isHighSurrogate() && i + 1 < line.size()) cut.append(line[++i]);
    }
    return EncodeGbk(cut);
}

TChatHistory::TChatHistory(TClock clock) : clock_(std::move(clock)) {
    // An empty clock falls back to the steady clock in milliseconds, so Tick values only ever
    // compare with each other, never with wall time.
    if (!clock_)
        clock_ = [] {
            return std::chrono::duration_cast<std::chrono::milliseconds>(
                       std::chrono::steady_clock::now().time_since_epoch())
                .count();
        };
}

void TChatHistory::AddMessage(const QString& sender, const QString& text, std::uint32_t color) {
    history_.push_back({sender, text, color, clock_()});
    while (history_.size() > ChatHistoryLimit) history_.pop_front();
}

std::vector<TChatOverlayLine> TChatHistory::GetRecentMessages(int maxLines, int maxAge) const {
    std::vector<TChatOverlayLine> lines;
    // A maxAge of 0 or below makes the cutoff INT64_MIN, so no message counts as too old.
    const std::int64_t oldest = maxAge > 0 ? clock_() - maxAge : INT64_MIN;
    for (auto it = history_.rbegin(); it != history_.rend(); ++it) {
        if (it->Tick < oldest) continue;
        lines.push_back({it->Sender, ChatSenderColor});
        lines.push_back({QStringLiteral("    ") + it->Text, it->Color});
        // The check runs after a pair is added, so the result can pass maxLines by up to two
        // lines: with maxLines 4, two messages give 4 lines and the loop goes on, and three give 6
        // and it stops.
        if (int(lines.size()) > maxLines) break;
    }
    return lines;
}

bool TChatHistory::KeepNewest(std::size_t count) {
    if (history_.size() <= count) return false;
    // Erases from the front, where the oldest messages are; a count of 0 empties the history.
    history_.erase(history_.begin(), history_.end() - std::ptrdiff_t(count));
    return true;
}

}  // namespace tank
