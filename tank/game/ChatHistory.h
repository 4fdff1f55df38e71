#pragma once
// The chat lines a network game machine received, sent and was told by the system, oldest first,
// with their ages from a steady clock; and the line as it travels: at most 60 characters, in
// code page 936.

#include <QString>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace tank {

inline constexpr int ChatMaxCharacters = 60;
// The oldest lines go once the history holds this many.
inline constexpr std::size_t ChatHistoryLimit = 1000;
inline constexpr std::uint32_t ChatSenderColor = 0x00A0A0A0;  // grey

struct TChatMessage {
    QString Sender;
    QString Text;
    std::uint32_t Color = 0;
    std::int64_t Tick = 0;  // milliseconds of the steady clock
};

struct TChatOverlayLine {
    QString Text;
    std::uint32_t Color = 0;
    bool operator==(const TChatOverlayLine&) const = default;
};

// The line typed in the chat window as sent: its first 60 characters in code page 936.
std::string ChatWireText(const QString& line);

class TChatHistory {
public:
    using TClock = std::function<std::int64_t()>;
    // Milliseconds of a monotonic clock; tests put their own in.
    explicit TChatHistory(TClock clock = {});

    void AddMessage(const QString& sender, const QString& text, std::uint32_t color);
    // The overlay's lines, newest message first, two lines each (sender in grey, then the
    // indented text), messages older than maxAge ms left out (maxAge 0: none); stops once more
    // than maxLines lines are listed.
    std::vector<TChatOverlayLine> GetRecentMessages(int maxLines, int maxAge) const;
    // Keeps the `count` newest messages; false when there were no more than that.
    bool KeepNewest(std::size_t count);
    const std::deque<TChatMessage>& History() const { return history_; }

private:
    TClock clock_;
    std::deque<TChatMessage> history_;
};

}  // namespace tank
