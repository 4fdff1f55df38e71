// Arbitrary bytes as what another program sends the mapper's message channel. Each line must
// parse to a message that formats and parses back the same; sent over a real connection, the
// server must hand its handler exactly the parsed lines, in order, answer each one, and close the
// connection at the first overlong line.
#include "WindowMessages.h"
#include "platform/desktop/MessageChannel.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QLocalSocket>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <vector>

namespace {

using platform::desktop::CopyDataMessage;
using platform::desktop::WindowMessage;

void check(bool condition) {
    if (!condition) std::abort();
}

std::optional<WindowMessage> parse(QByteArrayView line) {
    return platform::desktop::parseMessageLine(line, MessageNames);
}

// What the handler answers, so that each answer shows which message it belongs to.
std::int64_t answerTo(const WindowMessage& message) {
    return message.message + 3 * message.wParam - message.lParam + message.data.size();
}

void checkRoundTrip(const WindowMessage& message) {
    // A number that names the copied-text message carries no text, only numbers.
    if (message.message == CopyDataMessage && message.data.isEmpty()) return;
    const auto line = platform::desktop::formatMessageLine(message);
    if (!line) {
        check(message.data.contains('\n') || message.data.contains('\r'));
        return;
    }
    check(line->endsWith('\n') && line->count('\n') == 1);
    check(parse(line->chopped(1)) == message);
}

struct Channel {
    QTemporaryDir folder;
    std::vector<WindowMessage> handled;
    std::unique_ptr<platform::desktop::MessageServer> server;

    Channel() {
        server = std::make_unique<platform::desktop::MessageServer>(
            [this](const WindowMessage& message) {
                handled.push_back(message);
                return answerTo(message);
            },
            MessageNames);
        check(server->listen(folder.path(), MessageSocketName));
    }
};

Channel* channel = nullptr;

// The lines the server must serve before it ends the connection, and whether it must end it.
struct Expected {
    std::vector<QByteArray> lines;
    bool closed = false;
};

Expected expectedLines(const QByteArray& sent) {
    Expected expected;
    qsizetype start = 0;
    for (qsizetype end; (end = sent.indexOf('\n', start)) >= 0; start = end + 1) {
        if (end - start > platform::desktop::kMaxLineBytes) {
            expected.closed = true;
            return expected;
        }
        expected.lines.push_back(sent.mid(start, end - start));
    }
    expected.closed = sent.size() - start > platform::desktop::kMaxLineBytes;
    return expected;
}

void checkServer(const QByteArray& sent) {
    const Expected expected = expectedLines(sent);
    channel->handled.clear();
    QLocalSocket socket;
    socket.connectToServer(
        platform::desktop::messageSocketPath(channel->folder.path(), MessageSocketName));
    check(socket.waitForConnected(5000));
    socket.write(sent);
    std::vector<std::int64_t> answers;
    // Generous: a hang shows up as a deadline passed, not as a slow input.
    const QDeadlineTimer deadline(10000);
    while (!deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        while (socket.canReadLine()) answers.push_back(socket.readLine().trimmed().toLongLong());
        if (socket.state() != QLocalSocket::ConnectedState) break;
        if (answers.size() == expected.lines.size() && !expected.closed) break;
    }
    check(!deadline.hasExpired());
    check(answers.size() == expected.lines.size());
    std::size_t next = 0;
    for (std::size_t i = 0; i < expected.lines.size(); ++i) {
        const auto message = parse(expected.lines[i]);
        if (!message) {
            check(answers[i] == 0);
            continue;
        }
        check(next < channel->handled.size() && channel->handled[next++] == *message);
        check(answers[i] == answerTo(*message));
    }
    check(next == channel->handled.size());
    socket.abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    new QCoreApplication(*argc, *argv);
    channel = new Channel;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray sent(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    for (const QByteArray& line : sent.split('\n')) {
        if (const auto message = parse(line)) checkRoundTrip(*message);
    }
    checkServer(sent);
    return 0;
}
