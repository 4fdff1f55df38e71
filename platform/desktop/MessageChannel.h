#pragma once
// Messages to the running instance's main window over a local socket in the instance folder.
// One text line per message: "NAME-OR-NUMBER [WPARAM [LPARAM]]" or "WM_COPYDATA <text>"; each
// line is answered with the handler's result as a decimal line. A line that names no message
// is answered 0 and reaches no handler; a line longer than kMaxLineBytes ends the connection.
// Only processes of the same user can connect.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace platform::desktop {

constexpr qsizetype kMaxLineBytes = 4096;
// The message whose line carries text instead of two numbers.
constexpr std::uint32_t CopyDataMessage = 0x004A;

struct WindowMessage {
    std::uint32_t message = 0;
    std::int64_t wParam = 0;
    std::int64_t lParam = 0;
    QByteArray data;  // the text of WM_COPYDATA, without a terminating zero

    bool operator==(const WindowMessage&) const = default;
};

// A message number a line may give by name; each program has its own.
struct MessageName {
    const char* name;
    std::uint32_t value;
};

// Numbers are decimal or "0x" hexadecimal; the message may be given by one of the names,
// ignoring case. "WM_COPYDATA <text>" is the copied-text message.
std::optional<WindowMessage> parseMessageLine(QByteArrayView line,
                                              std::span<const MessageName> names = {});
// nullopt when the copied text holds a line break, which the protocol cannot carry.
std::optional<QByteArray> formatMessageLine(const WindowMessage& message);

// The socket socketName (the program's own name for it) in the instance folder.
QString messageSocketPath(const QString& folder, const QString& socketName);
// Whether that path fits a socket address (107 bytes). A longer one is reached through a
// descriptor of the folder, /proc/self/fd/N/socketName, which needs /proc.
bool messageSocketPathFits(const QString& folder, const QString& socketName);

// Any program of the same user may connect, so what connections cost is bounded.
struct MessageServerLimits {
    // Open connections at most (fewer when descriptors are scarce); a new connection
    // beyond them closes the one idle the longest, so a second instance always gets in.
    int maxConnections = 32;
    // A connection that neither sends nor takes answers for this long is closed.
    int idleTimeoutMs = 30000;
    // Lines of a client that does not read its answers wait while this many bytes of
    // answers are unsent.
    qsizetype maxUnsentBytes = 16 * 1024;
    // How often the server checks that it still listens.
    int watchIntervalMs = 1000;
};

class MessageServer {
public:
    // The handler runs on the thread that owns the server, one message at a time. It must not
    // wait for the user (show a box after returning, e.g. with a queued call): its result is
    // the sender's answer, and the answer is sent before queued work runs.
    using Handler = std::function<std::int64_t(const WindowMessage&)>;

    using Limits = MessageServerLimits;

    explicit MessageServer(Handler handler, std::span<const MessageName> names = {},
                           const Limits& limits = Limits());
    ~MessageServer();
    MessageServer(const MessageServer&) = delete;
    MessageServer& operator=(const MessageServer&) = delete;

    // Serves folder/socketName. Refuses when a live server answers there; a socket left by an
    // ended instance is replaced.
    bool listen(const QString& folder, const QString& socketName);
    QString errorString() const;
    // Told, on the server's thread, when the server stopped listening (descriptors ran out, its
    // socket went) and whether listening again worked.
    void setErrorReporter(std::function<void(const QString&)> reporter);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Sends the messages in order on one connection and waits for each answer, at most timeoutMs
// for the whole exchange. The answers received so far; nullopt when no server could be reached.
std::optional<std::vector<std::int64_t>> sendMessages(const QString& folder,
                                                      const QString& socketName,
                                                      std::span<const WindowMessage> messages,
                                                      int timeoutMs);

}  // namespace platform::desktop
