#pragma once
// The chat lines a network game machine received, sent and was told by the system, oldest first,
// with their ages from a steady clock; the phrases the chat window offers; a line to send and its
// addressee; and the line as it travels: at most 60 characters, in code page 936.

#include <QString>
#include <QStringList>
#include <QTime>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tank {

inline constexpr int ChatMaxCharacters = 60;
// The oldest lines go once the history holds this many.
inline constexpr std::size_t ChatHistoryLimit = 1000;
inline constexpr std::uint32_t ChatSenderColor = 0x00A0A0A0;  // grey
// Ctrl+Del keeps this many phrases or messages.
inline constexpr int ChatKeptOnTrim = 10;

// A machine that can be addressed; identifier 0 is everybody.
struct TChatAddressee {
    QString Name;
    std::uint32_t Id = 0;
};

// A line the user chose to send, and to whom.
struct TChatSend {
    std::uint32_t Target = 0;
    QString TargetName;
    QString Text;
    std::uint32_t Color = 0;  // 0x00BBGGRR
};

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

// The first maxChars characters, never splitting a character.
QString LimitChatText(const QString& text, int maxChars = ChatMaxCharacters);
// The line typed in the chat window as sent: its first 60 characters in code page 936.
std::string ChatWireText(const QString& line);
// A received line: decoded, at most 60 characters whatever the sender put on the wire.
QString DecodeChatText(std::string_view bytes);

class TChatHistory {
public:
    using TClock = std::function<std::int64_t()>;
    // Milliseconds of a monotonic clock; tests put their own in.
    explicit TChatHistory(TClock clock = {});

    // Texts longer than a chat line are cut: a flooding peer cannot grow a line without bound.
    void AddMessage(const QString& sender, const QString& text, std::uint32_t color);
    // The overlay's lines, newest message first, two lines each (sender in grey, then the
    // indented text), messages older than maxAge ms left out (maxAge 0: none); stops once more
    // than maxLines lines are listed.
    std::vector<TChatOverlayLine> GetRecentMessages(int maxLines, int maxAge) const;
    // Keeps the `count` newest messages; false when there were no more than that.
    bool KeepNewest(std::size_t count);
    const std::deque<TChatMessage>& History() const { return history_; }
    std::int64_t Age(const TChatMessage& message) const { return clock_() - message.Tick; }
    // The history as the chat window's memo shows it, newest first, each message's time of day
    // counted back from `now` by its age.
    QStringList MemoLines(const QTime& now) const;

private:
    TClock clock_;
    std::deque<TChatMessage> history_;
};

// The memo's two lines of one message.
QStringList ChatMemoLines(const QString& timeOfDay, const TChatMessage& message);
QString ChatTimeText(const QTime& time);

// The phrases to pick from, most recently used first.
class TChatPhrases {
public:
    TChatPhrases();

    const QStringList& Items() const { return items_; }
    // A sent phrase moves to the top, or is inserted there.
    void Use(const QString& text);
    void KeepRecent(int count = ChatKeptOnTrim);

private:
    QStringList items_;
};

}  // namespace tank
