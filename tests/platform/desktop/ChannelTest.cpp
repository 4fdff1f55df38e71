/*
 * Tests the desktop message channel, which carries window messages as text lines over a local
 * socket. parseMessageLine and formatMessageLine convert between lines and WindowMessage values,
 * reading names through a table the program supplies. MessageServer listens in a folder and
 * answers each line with its handler's result, and sendMessages sends a list of messages and
 * collects the answers. Further tests cover how the server holds up against overlong lines, floods
 * of idle connections under a scarce descriptor limit, a removed socket, clients that never read,
 * other users, and socket paths longer than an address holds. InstanceLock and instanceFolder,
 * which choose and lock the per-user folder where the socket lives, are tested last.
 */
#include "platform/desktop/MessageChannel.h"
#include "platform/desktop/SingleInstance.h"
#include "tests/support/EventLimit.h"
#include "tests/support/WaitUntil.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <thread>
#include <vector>

namespace {

using namespace platform::desktop;

// A program's own messages and names, as a program hands them to the channel.
constexpr std::uint32_t WM_COPYDATA = CopyDataMessage;
constexpr std::uint32_t WM_QXD_RESTORE = 0x8065;
constexpr std::uint32_t WM_QXD_VJOY_SELECT = 0x83E8;
constexpr std::uint32_t WM_QXD_VJOY_PRESS = 0x83F3;
constexpr std::uint32_t WM_QXD_SWITCH_FILE = 0x83FC;
constexpr std::uint32_t WM_QXD_SHOW = 0x83FD;
// Passing this table lets lines name messages instead of giving numbers; the "wm_qxd_show" case
// shows names match in any letter case. Without the table, names are rejected.
constexpr MessageName kNames[] = {{"WM_COPYDATA", WM_COPYDATA},
                                  {"WM_QXD_RESTORE", WM_QXD_RESTORE},
                                  {"WM_QXD_VJOY_SELECT", WM_QXD_VJOY_SELECT},
                                  {"WM_QXD_VJOY_PRESS", WM_QXD_VJOY_PRESS},
                                  {"WM_QXD_SWITCH_FILE", WM_QXD_SWITCH_FILE},
                                  {"WM_QXD_SHOW", WM_QXD_SHOW}};
// The socket's name; messageSocketPath joins it with a folder to give the file the server listens
// on.
const QString kSocket = QStringLiteral("Tester.TMainWindow");

// Creates one QCoreApplication on the first call and keeps it for the whole run. argc and argv are
// static because QCoreApplication requires them to stay valid while it lives.
QCoreApplication& app() {
    static int argc = 1;
    static char name[] = "desktop_channel_test";
    static char* argv[] = {name, nullptr};
    static QCoreApplication instance(argc, argv);
    return instance;
}

// Runs the server's event loop while a sender works on its own thread.
template <typename Sender>
void runSender(Sender sender) {
    // Atomic because the sender's thread sets it while the main thread reads it in the loop below.
    std::atomic<bool> done = false;
    // The sender blocks on its socket, so it cannot share the main thread, where the server's
    // events must go on being processed at most 10 ms at a time.
    std::thread thread([&] {
        sender();
        done = true;
    });
    while (!done) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    thread.join();
}

// A raw client: writes bytes, then collects answers until `lines` have come, or, with lines
// -1, until the server closes the connection (at most the event limit either way).
QByteArray exchange(const QString& folder, const QByteArray& bytes, int lines = -1) {
    QLocalSocket socket;
    socket.connectToServer(messageSocketPath(folder, kSocket));
    // A single deadline covers connecting, writing and every read, so the whole exchange lasts at
    // most EventLimit.
    const QDeadlineTimer deadline(EventLimit);
    if (!socket.waitForConnected(int(deadline.remainingTime()))) return "<no connection>";
    socket.write(bytes);
    socket.waitForBytesWritten(int(deadline.remainingTime()));
    QByteArray answer;
    while (socket.state() == QLocalSocket::ConnectedState &&
           (lines < 0 || answer.count('\n') < lines) &&
           socket.waitForReadyRead(static_cast<int>(deadline.remainingTime()))) {
        answer += socket.readAll();
    }
    // A final readAll collects bytes that arrived together with the close, which ends the loop
    // before they are read.
    answer += socket.readAll();
    // "<closed>" marks a connection the server ended, so tests can tell a dropped connection from
    // a read that simply timed out.
    if (socket.state() != QLocalSocket::ConnectedState) answer += "<closed>";
    return answer;
}

// A nullopt message means the line must be rejected.
struct LineCase {
    const char* line;
    std::optional<WindowMessage> message;
};

TEST(MessageChannel, ParsesNamesNumbersAndCopiedText) {
    // The cases show the rules the parser keeps. A trailing \r, tabs and doubled spaces are
    // accepted. wParam may be negative. A third number is refused. Any value that does not fit in
    // 32 bits is refused, whether it is the message, lParam, or a decimal far past 64 bits. After
    // WM_COPYDATA the rest of the line is taken as text, so "WM_COPYDATA " gives empty text.
    const LineCase cases[] = {
        {"WM_QXD_VJOY_PRESS 0 3", WindowMessage{WM_QXD_VJOY_PRESS, 0, 3, {}}},
        {"0x83F3 0 3", WindowMessage{WM_QXD_VJOY_PRESS, 0, 3, {}}},
        {"33779 0 3\r", WindowMessage{WM_QXD_VJOY_PRESS, 0, 3, {}}},
        {"wm_qxd_show", WindowMessage{WM_QXD_SHOW, 0, 0, {}}},
        {"WM_QXD_VJOY_SELECT  -1\t-1", WindowMessage{WM_QXD_VJOY_SELECT, -1, -1, {}}},
        {"WM_QXD_SWITCH_FILE 0 0x52", WindowMessage{WM_QXD_SWITCH_FILE, 0, 'R', {}}},
        {"WM_COPYDATA Racing 2: Ölwechsel",
         WindowMessage{WM_COPYDATA, 0, 0, "Racing 2: Ölwechsel"}},
        {"WM_COPYDATA ", WindowMessage{WM_COPYDATA, 0, 0, ""}},
        {"", std::nullopt},
        {"HELLO 1 2", std::nullopt},
        {"WM_QXD_SHOW 1 2 3", std::nullopt},
        {"WM_QXD_SHOW x", std::nullopt},
        {"0x1FFFFFFFF", std::nullopt},
        {"WM_QXD_VJOY_PRESS 0 0x100000000", std::nullopt},
        {"WM_QXD_VJOY_PRESS 0 99999999999999999999999", std::nullopt},
    };
    for (const LineCase& c : cases)
        EXPECT_EQ(parseMessageLine(c.line, kNames), c.message) << c.line;
    // Names are the program's own: without them only numbers and copied text are read.
    EXPECT_EQ(parseMessageLine("WM_QXD_SHOW"), std::nullopt);
    // Numbers and WM_COPYDATA's text still read without the table.
    EXPECT_EQ(parseMessageLine("0x83FD"), (WindowMessage{WM_QXD_SHOW, 0, 0, {}}));
    EXPECT_EQ(parseMessageLine("WM_COPYDATA Racing"), (WindowMessage{WM_COPYDATA, 0, 0, "Racing"}));
}

TEST(MessageChannel, FormattedLinesReadBack) {
    // The third message uses the largest unsigned 32-bit wParam and the smallest 32-bit lParam, so
    // the round trip is shown to keep both edge values.
    const WindowMessage messages[] = {{WM_QXD_VJOY_SELECT, -1, 31, {}},
                                      {WM_COPYDATA, 0, 0, "Flight Sim"},
                                      {0xC123, 0xFFFFFFFF, -2147483648LL, {}}};
    for (const WindowMessage& m : messages) {
        const auto line = formatMessageLine(m);
        ASSERT_TRUE(line);
        // Every formatted line ends with a newline, which chopped(1) removes before the line is
        // parsed back.
        EXPECT_TRUE(line->endsWith('\n'));
        EXPECT_EQ(parseMessageLine(line->chopped(1), kNames), m);
    }
    // Text containing a newline cannot travel as one line, so formatting refuses it.
    EXPECT_EQ(formatMessageLine({WM_COPYDATA, 0, 0, "two\nlines"}), std::nullopt);
}

class Channel : public ::testing::Test {
protected:
    // The application must exist before any server is made. Each test gets its own temporary
    // folder, so sockets of different tests never clash.
    void SetUp() override {
        app();
        ASSERT_TRUE(dir.isValid());
        folder = dir.path();
    }
    QTemporaryDir dir;
    QString folder;
};

TEST_F(Channel, AnswersEachMessageWithTheHandlersResultInOrder) {
    std::vector<WindowMessage> received;
    MessageServer server(
        [&](const WindowMessage& m) {
            received.push_back(m);
            // The answer is lParam doubled: 21 gives 42, and the two messages with lParam 0 give
            // 0, hence {0, 42, 0}.
            return m.lParam * 2;
        },
        kNames);
    ASSERT_TRUE(server.listen(folder, kSocket));
    std::optional<std::vector<std::int64_t>> answers;
    const std::vector<WindowMessage> sent = {
        {WM_COPYDATA, 0, 0, "Racing"}, {WM_QXD_VJOY_PRESS, 0, 21, {}}, {WM_QXD_RESTORE, 0, 0, {}}};
    runSender([&] { answers = sendMessages(folder, kSocket, sent, 20000); });
    ASSERT_TRUE(answers);
    EXPECT_EQ(*answers, (std::vector<std::int64_t>{0, 42, 0}));
    // The handler saw every message, text included, in the order sent.
    EXPECT_EQ(received, sent);
}

TEST_F(Channel, BadLinesAreAnsweredZeroAndLongLinesEndTheConnection) {
    int calls = 0;
    // The handler answers with its call count, so each answer shows which call handled the line.
    MessageServer server([&](const WindowMessage&) { return ++calls; }, kNames);
    ASSERT_TRUE(server.listen(folder, kSocket));
    QByteArray answer;
    runSender([&] { answer = exchange(folder, "NONSENSE\nWM_QXD_SHOW\n", 2); });
    // NONSENSE is answered 0 without calling the handler; WM_QXD_SHOW is the first call and is
    // answered 1.
    EXPECT_EQ(answer, "0\n1\n");

    const QByteArray longest(kMaxLineBytes - 12, 'x');  // "WM_COPYDATA " makes it 4096
    runSender([&] { answer = exchange(folder, "WM_COPYDATA " + longest + "\n", 1); });
    // A line of exactly kMaxLineBytes is accepted and becomes call 2.
    EXPECT_EQ(answer, "2\n");
    // One byte more ends the connection, so even the valid line after it goes unanswered.
    runSender([&] { answer = exchange(folder, "WM_COPYDATA " + longest + "y\nWM_QXD_SHOW\n"); });
    EXPECT_EQ(answer, "<closed>");
    // No line break at all: the connection ends once the line is too long.
    runSender([&] { answer = exchange(folder, QByteArray(3 * kMaxLineBytes, 'z')); });
    EXPECT_EQ(answer, "<closed>");
    // Still 2: neither overlong line, nor anything after one, reached the handler.
    EXPECT_EQ(calls, 2);

    // Closing bad connections does not stop the server; a new connection is served as call 3.
    runSender([&] { answer = exchange(folder, "WM_QXD_SHOW\n", 1); });
    EXPECT_EQ(answer, "3\n");
}

TEST_F(Channel, SenderGivesUpOnAHandlerThatDoesNotAnswer) {
    // The handler answers only after the sender has given up.
    std::atomic<bool> senderReturned = false;
    MessageServer server(
        [&](const WindowMessage&) {
            // The handler holds back its answer until the sender has returned, so the sender's
            // time limit must run out first.
            WaitUntil([&] { return senderReturned.load(); });
            return 1;
        },
        kNames);
    ASSERT_TRUE(server.listen(folder, kSocket));
    std::optional<std::vector<std::int64_t>> answers;
    const WindowMessage restore{WM_QXD_RESTORE, 0, 0, {}};
    runSender([&] {
        answers = sendMessages(folder, kSocket, std::span(&restore, 1), 300);
        senderReturned = true;
    });
    ASSERT_TRUE(answers);
    // A sender that timed out returns an empty list of answers. nullopt is kept for the case where
    // no server is reached.
    EXPECT_TRUE(answers->empty());
}

TEST_F(Channel, TheAnswerLeavesBeforeWorkTheHandlerQueued) {
    // The handler queues what would wait for the user, as a message box would; here the queued
    // work waits for the sender's answer, so an answer held back behind it never arrives.
    std::atomic<bool> senderReturned = false;
    MessageServer server(
        [&](const WindowMessage&) {
            // The queued work runs only after the handler has returned, and it waits for the
            // sender. The test passes only if answer 7 is written before queued events run;
            // otherwise the sender waits out its limit.
            QTimer::singleShot(0, [&] { WaitUntil([&] { return senderReturned.load(); }); });
            return 7;
        },
        kNames);
    ASSERT_TRUE(server.listen(folder, kSocket));
    std::optional<std::vector<std::int64_t>> answers;
    const WindowMessage copy{WM_COPYDATA, 0, 0, "Missing"};
    runSender([&] {
        answers = sendMessages(folder, kSocket, std::span(&copy, 1), 10000);
        senderReturned = true;
    });
    ASSERT_TRUE(answers);
    EXPECT_EQ(*answers, std::vector<std::int64_t>{7});
}

TEST_F(Channel, NoServerMeansNoAnswer) {
    const WindowMessage restore{WM_QXD_RESTORE, 0, 0, {}};
    // With nothing listening in the folder, sendMessages returns nullopt rather than an empty
    // list.
    EXPECT_EQ(sendMessages(folder, kSocket, std::span(&restore, 1), 500), std::nullopt);
}

TEST_F(Channel, ALiveServerKeepsItsSocketAndAStaleOneIsReplaced) {
    {
        // A plain file at the socket's path stands for one left behind by a server that ended;
        // first.listen must replace it.
        QFile stale(messageSocketPath(folder, kSocket));
        ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    }
    MessageServer first([](const WindowMessage&) { return 1; }, kNames);
    ASSERT_TRUE(first.listen(folder, kSocket));
    MessageServer second([](const WindowMessage&) { return 2; }, kNames);
    // The second server fails because the first is alive, and the answer 1 below shows the first
    // still owns the socket.
    EXPECT_FALSE(second.listen(folder, kSocket));
    QByteArray answer;
    runSender([&] { answer = exchange(folder, "WM_QXD_SHOW\n", 1); });
    EXPECT_EQ(answer, "1\n");
}

// Descriptors in use by this process.
rlim_t OpenDescriptors() {
    return static_cast<rlim_t>(
        QDir(QStringLiteral("/proc/self/fd"))
            .entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System)
            .size());
}

// Any program of the user may connect: a thousand idle connections against a process that may
// open few descriptors must neither end the server nor keep a later sender out, and idle ones
// are closed.
TEST_F(Channel, ManyIdleConnectionsNeitherEndTheServerNorKeepASenderOut) {
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &old), 0);
    // The server's process may open only 40 more descriptors than it holds now, far fewer than the
    // thousand connections the child makes.
    const rlimit scarce{OpenDescriptors() + 40, old.rlim_max};
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &scarce), 0);
    QStringList reports;
    MessageServer::Limits limits;
    // Connections idle for a second are closed; the server checks every 50 ms.
    limits.idleTimeoutMs = 1000;
    limits.watchIntervalMs = 50;
    MessageServer server([](const WindowMessage& m) { return m.lParam + 1; }, kNames, limits);
    // Any error the server reports is collected, and the test fails at the end if there is one.
    server.setErrorReporter([&](const QString& text) { reports << text; });
    ASSERT_TRUE(server.listen(folder, kSocket));

    // The connections come from a child that may open many more descriptors; it says how many
    // it opened, then ends once the server has closed every one of them.
    int opened[2];
    ASSERT_EQ(pipe(opened), 0);
    const QByteArray path = QFile::encodeName(messageSocketPath(folder, kSocket));
    // The child uses only system calls and ends with _exit. Its status is 0 when the server closed
    // every connection, 2 when some stayed open past the deadline, and 3 when one received data.
    const pid_t child = fork();
    if (child == 0) {
        // Nothing of the server's may stay open in here.
        for (int fd = 3; fd < 1024; ++fd) {
            if (fd != opened[1]) close(fd);
        }
        // The child raises its own limit, up to 4096 and never past the hard limit, so it can hold
        // a thousand connections.
        const rlimit plenty{std::min<rlim_t>(old.rlim_max, 4096), old.rlim_max};
        setrlimit(RLIMIT_NOFILE, &plenty);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.constData(), sizeof address.sun_path - 1);
        std::vector<pollfd> sockets;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (sockets.size() < 1000 && std::chrono::steady_clock::now() < deadline) {
            const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
            if (fd < 0) break;
            // On a non-blocking socket, connect fails while the server's backlog is full. The
            // socket is closed and the child waits 1 ms before trying again.
            if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
                sockets.push_back({fd, POLLIN, 0});
            } else {
                close(fd);  // the server's queue is full until it accepts
                poll(nullptr, 0, 1);
            }
        }
        const int count = static_cast<int>(sockets.size());
        // The count goes through the pipe, so the parent learns how many connections were made.
        [[maybe_unused]] const ssize_t told = write(opened[1], &count, sizeof count);
        // Every connection must see its end: closed by the server, never answered.
        std::size_t open = sockets.size();
        while (open > 0 && std::chrono::steady_clock::now() < deadline + std::chrono::seconds(20)) {
            // Any event on a socket means the server acted on it: either it sent data or it closed
            // the socket.
            if (poll(sockets.data(), sockets.size(), 100) <= 0) continue;
            for (pollfd& p : sockets) {
                if (p.fd < 0 || p.revents == 0) continue;
                char byte;
                // A byte means the idle connection was answered, which must never happen.
                if (read(p.fd, &byte, 1) > 0) _exit(3);
                close(p.fd);
                p.fd = -1;
                --open;
            }
        }
        _exit(open == 0 ? 0 : 2);
    }
    close(opened[1]);
    int count = 0;
    pollfd report{opened[0], POLLIN, 0};
    const QDeadlineTimer deadline(30000);
    // While waiting for the count, the parent keeps processing events, because the server accepts
    // and closes connections in this loop. poll with timeout 0 only checks whether the pipe is
    // ready.
    while (poll(&report, 1, 0) == 0 && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    ASSERT_EQ(read(opened[0], &count, sizeof count), static_cast<ssize_t>(sizeof count));
    close(opened[0]);
    // All thousand connections got through despite the scarce limit.
    EXPECT_EQ(count, 1000);

    std::optional<std::vector<std::int64_t>> answers;
    const WindowMessage restore{WM_QXD_RESTORE, 0, 41, {}};
    // lParam 41 comes back as 41 + 1 = 42, so a sender still gets in after the flood.
    runSender([&] { answers = sendMessages(folder, kSocket, std::span(&restore, 1), 20000); });
    EXPECT_EQ(answers, std::vector<std::int64_t>{42});
    // The socket file still exists, so the flood did not make the server give up its socket.
    EXPECT_TRUE(QFile::exists(messageSocketPath(folder, kSocket)));

    int status = -1;
    // Events keep being processed, so the server closes the remaining idle connections and the
    // child can end.
    while (waitpid(child, &status, WNOHANG) == 0 && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    // The old limit is restored before the reports are checked, so a failing check leaves the
    // process with its normal limit.
    setrlimit(RLIMIT_NOFILE, &old);
    EXPECT_TRUE(reports.isEmpty()) << reports.join(u'\n').toStdString();
}

// A server that stops listening, here because its socket went, says so and listens again.
TEST_F(Channel, AServerThatStopsListeningListensAgain) {
    QStringList reports;
    MessageServer::Limits limits;
    limits.watchIntervalMs = 20;
    MessageServer server([](const WindowMessage&) { return 5; }, kNames, limits);
    server.setErrorReporter([&](const QString& text) { reports << text; });
    ASSERT_TRUE(server.listen(folder, kSocket));
    // The socket file is removed under the running server; with the 20 ms watch interval the
    // server notices soon.
    ASSERT_TRUE(QFile::remove(messageSocketPath(folder, kSocket)));
    const QDeadlineTimer deadline(20000);
    while (reports.isEmpty() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    ASSERT_EQ(reports.size(), 1);
    // Exactly one report is made, and it ends with "listening again".
    EXPECT_TRUE(reports[0].endsWith(u"listening again"_qs)) << reports[0].toStdString();
    QByteArray answer;
    runSender([&] { answer = exchange(folder, "WM_QXD_SHOW\n", 1); });
    EXPECT_EQ(answer, "5\n");
}

// A client that sends and never reads: its answers must not pile up in the server. The server
// stops taking its lines, so the client's writes stop; once it reads, everything is answered.
TEST_F(Channel, AClientThatDoesNotReadIsNotServedFurther) {
    int calls = 0;
    MessageServer server([&](const WindowMessage&) { return ++calls; }, kNames);
    ASSERT_TRUE(server.listen(folder, kSocket));
    constexpr int kLines = 100000;  // answers far beyond the system's socket buffers
    std::atomic<int> sentBeforeStop = -1;
    std::atomic<int> answered = 0;
    runSender([&] {
        const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray path = QFile::encodeName(messageSocketPath(folder, kSocket));
        std::strncpy(address.sun_path, path.constData(), sizeof address.sun_path - 1);
        if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) return;
        const QByteArray line = "WM_QXD_SHOW\n";
        QByteArray unsent;
        for (int i = 0; i < kLines; ++i) unsent += line;
        // Write until the server has taken nothing for a while.
        while (!unsent.isEmpty()) {
            pollfd out{fd, POLLOUT, 0};
            // Two seconds without room to write means the server has stopped taking lines.
            if (poll(&out, 1, 2000) == 0) break;
            // MSG_DONTWAIT returns a partial write instead of blocking, and only the bytes written
            // leave unsent.
            const ssize_t written = send(fd, unsent.constData(), unsent.size(), MSG_DONTWAIT);
            if (written > 0) unsent.remove(0, written);
        }
        // Whole lines sent before the stop: bytes sent divided by the 12 bytes of one line, with a
        // partly sent line not counted.
        sentBeforeStop = static_cast<int>((kLines * line.size() - unsent.size()) / line.size());
        // Now read, and write the rest as the server takes it.
        QByteArray answers;
        while (answers.count('\n') < kLines) {
            // POLLOUT is asked for only while bytes remain to be sent, so poll does not wake for
            // nothing once all are out.
            pollfd both{fd, static_cast<short>(POLLIN | (unsent.isEmpty() ? 0 : POLLOUT)), 0};
            if (poll(&both, 1, 20000) <= 0) break;
            if (both.revents & POLLOUT) {
                const ssize_t written = send(fd, unsent.constData(), unsent.size(), MSG_DONTWAIT);
                if (written > 0) unsent.remove(0, written);
            }
            if (both.revents & POLLIN) {
                char buffer[65536];
                const ssize_t got = read(fd, buffer, sizeof buffer);
                if (got <= 0) break;
                answers.append(buffer, got);
            }
        }
        answered = static_cast<int>(answers.count('\n'));
        close(fd);
    });
    // Fewer lines than sent show that the server stopped reading instead of piling up answers.
    EXPECT_LT(sentBeforeStop.load(), kLines);
    // Once the client reads, every line is answered and handled exactly once: answers and calls
    // both equal kLines.
    EXPECT_EQ(answered.load(), kLines);
    EXPECT_EQ(calls, kLines);
}

TEST_F(Channel, OtherUsersAreRefused) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
    // A folder the other user can reach, so that only the peer check stands in the way.
    chmod(QFile::encodeName(folder).constData(), 0755);
    int calls = 0;
    MessageServer server([&](const WindowMessage&) { return ++calls; }, kNames);
    ASSERT_TRUE(server.listen(folder, kSocket));
    // The socket is writable by everyone, so the file's permissions do not refuse the other user.
    chmod(QFile::encodeName(messageSocketPath(folder, kSocket)).constData(), 0777);
    const pid_t child = fork();
    if (child == 0) {
        // The group is changed first, because after setuid to an unprivileged user the process may
        // no longer change its group.
        if (setgid(65534) != 0 || setuid(65534) != 0) _exit(2);
        const QByteArray answer = exchange(folder, "WM_QXD_SHOW\n");
        // The child succeeds only when the server closed the connection without sending any
        // answer.
        _exit(answer == "<closed>" ? 0 : 1);
    }
    int status = -1;
    const QDeadlineTimer deadline(EventLimit);
    while (waitpid(child, &status, WNOHANG) == 0 && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // A child that hangs is killed and waited for, so the test fails instead of hanging.
    if (deadline.hasExpired()) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
        FAIL() << "the other user's client did not end";
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(calls, 0);
}

TEST(InstanceLock, OneHolderAtATime) {
    QTemporaryDir dir;
    // Held through a unique_ptr so the first lock can be released halfway through by reset().
    auto first = std::make_unique<InstanceLock>(dir.path(), QStringLiteral("Mutex_Marvokin"));
    EXPECT_EQ(first->state(), InstanceLock::State::Acquired);
    {
        const InstanceLock second(dir.path(), QStringLiteral("Mutex_Marvokin"));
        // A second lock in the same process is refused, so the lock is held per InstanceLock, not
        // per process.
        EXPECT_EQ(second.state(), InstanceLock::State::HeldElsewhere);
    }
    first.reset();
    const InstanceLock third(dir.path(), QStringLiteral("Mutex_Marvokin"));
    EXPECT_EQ(third.state(), InstanceLock::State::Acquired);
    // A folder that does not exist gives Failed, with error text saying why.
    const InstanceLock nowhere(dir.filePath(QStringLiteral("missing")),
                               QStringLiteral("Mutex_Marvokin"));
    EXPECT_EQ(nowhere.state(), InstanceLock::State::Failed);
    EXPECT_FALSE(nowhere.errorText().isEmpty());
}

TEST(InstanceFolder, APrivateRuntimeFolderElseOneOfOurOwnInTmp) {
    const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
    QTemporaryDir runtime;
    const QByteArray path = QFile::encodeName(runtime.path());
    // A runtime folder of mode 0700 is private and is used as it is.
    chmod(path.constData(), 0700);
    qputenv("XDG_RUNTIME_DIR", path);
    EXPECT_EQ(instanceFolder(QStringLiteral("Tester")), runtime.path());

    // Once others can read the runtime folder, it is passed over for a "/tmp/Tester-" folder owned
    // by this user with mode 0700.
    chmod(path.constData(), 0755);
    const QString fallback = instanceFolder(QStringLiteral("Tester"));
    ASSERT_TRUE(fallback.startsWith(QStringLiteral("/tmp/Tester-"))) << fallback.toStdString();
    struct stat st {};
    ASSERT_EQ(lstat(QFile::encodeName(fallback).constData(), &st), 0);
    EXPECT_EQ(st.st_uid, geteuid());
    EXPECT_EQ(st.st_mode & 0777, 0700U);
    QString why;
    // Empty names, names with a slash and names starting with a dot give no folder and set why.
    for (const char* unusable : {"", "../Tester", "a/b", ".hidden"}) {
        EXPECT_TRUE(instanceFolder(QString::fromLatin1(unusable), &why).isEmpty()) << unusable;
    }
    EXPECT_FALSE(why.isEmpty());
    qputenv("XDG_RUNTIME_DIR", saved);
}

// Whoever makes the /tmp name first cannot leave the program without its lock: a folder in the
// user's own cache folder serves instead, and a second instance finds the first there.
TEST(InstanceFolder, ASquattedTmpFolderGivesWayToOneInTheCache) {
    const QByteArray savedRuntime = qgetenv("XDG_RUNTIME_DIR");
    const QByteArray savedCache = qgetenv("XDG_CACHE_HOME");
    // Without XDG_RUNTIME_DIR, instanceFolder falls back to /tmp.
    qunsetenv("XDG_RUNTIME_DIR");
    QTemporaryDir scratch;
    // The process id in the name keeps the /tmp folder unique to this run.
    const QString program = QStringLiteral("Squat%1").arg(getpid());
    QString tmpName;
    {
        QTemporaryDir probe;  // the fallback name, as the platform spells the user
        qputenv("XDG_CACHE_HOME", QFile::encodeName(probe.path()));
        tmpName = instanceFolder(program);
        ASSERT_TRUE(tmpName.startsWith(QStringLiteral("/tmp/"))) << tmpName.toStdString();
        // The folder made by the probe is removed, so each case can occupy the /tmp name first.
        ASSERT_TRUE(QDir(tmpName).removeRecursively());
    }
    const QByteArray tmp = QFile::encodeName(tmpName);
    const QByteArray elsewhere = QFile::encodeName(scratch.filePath(QStringLiteral("elsewhere")));
    ASSERT_EQ(mkdir(elsewhere.constData(), 0700), 0);
    struct Squat {
        const char* name;
        std::function<bool()> make;
    };
    std::vector<Squat> cases = {
        {"a link to a private folder",
         [&] { return symlink(elsewhere.constData(), tmp.constData()) == 0; }},
        {"a dangling link", [&] { return symlink("/nonexistent/x", tmp.constData()) == 0; }},
        {"a plain file", [&] { return QFile(tmpName).open(QIODevice::WriteOnly); }},
    };
    // Only root can give a folder away.
    if (geteuid() == 0) {
        cases.push_back({"an open folder of another user", [&] {
                             return mkdir(tmp.constData(), 0777) == 0 &&
                                    chown(tmp.constData(), 65534, 65534) == 0 &&
                                    chmod(tmp.constData(), 0777) == 0;
                         }});
    }
    for (const Squat& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir cache;
        // The cache path "deep/cache" does not exist yet, so instanceFolder must create the
        // missing folders.
        qputenv("XDG_CACHE_HOME", QFile::encodeName(cache.filePath(QStringLiteral("deep/cache"))));
        ASSERT_TRUE(c.make());
        QString why;
        QString passedOver;
        const QString folder = instanceFolder(program, &why, &passedOver);
        // The fallback is "<cache>/<program>-runtime".
        EXPECT_EQ(folder, cache.filePath(QStringLiteral("deep/cache/")) + program +
                              QStringLiteral("-runtime"));
        // passedOver names the /tmp path that was refused.
        EXPECT_TRUE(passedOver.contains(tmpName)) << passedOver.toStdString();
        struct stat st {};
        ASSERT_EQ(lstat(QFile::encodeName(folder).constData(), &st), 0);
        EXPECT_TRUE(S_ISDIR(st.st_mode));
        EXPECT_EQ(st.st_mode & 0777, 0700U);
        const InstanceLock first(folder, QStringLiteral("Mutex_Marvokin"));
        EXPECT_EQ(first.state(), InstanceLock::State::Acquired);
        // A second call to instanceFolder returns the same cache folder, so the second lock finds
        // the first one held.
        const InstanceLock second(instanceFolder(program), QStringLiteral("Mutex_Marvokin"));
        EXPECT_EQ(second.state(), InstanceLock::State::HeldElsewhere);
        ::unlink(tmp.constData());
        ::rmdir(tmp.constData());
    }
    qputenv("XDG_RUNTIME_DIR", savedRuntime);
    qputenv("XDG_CACHE_HOME", savedCache);
}

// A long home folder makes the socket's path longer than a socket address holds: the server still
// listens there, and a later instance still reaches it, through a descriptor of the folder.
TEST_F(Channel, AFolderWhoseSocketPathPassesTheAddressLimitIsServedAllTheSame) {
    // Folder names are added until the socket's full path no longer fits in a socket address.
    QString deep = folder;
    while (messageSocketPathFits(deep, kSocket)) deep += QStringLiteral("/a-long-folder-name");
    ASSERT_TRUE(QDir().mkpath(deep));
    // This confirms the path is at least as long as sun_path, so the test really passes the limit.
    ASSERT_GE(QFile::encodeName(messageSocketPath(deep, kSocket)).size(),
              qsizetype(sizeof(sockaddr_un::sun_path)));
    std::vector<WindowMessage> received;
    MessageServer server(
        [&](const WindowMessage& m) {
            received.push_back(m);
            return 5;
        },
        kNames);
    ASSERT_TRUE(server.listen(deep, kSocket)) << server.errorString().toStdString();
    // The socket file sits in the deep folder itself, not somewhere shorter.
    EXPECT_TRUE(QFileInfo(messageSocketPath(deep, kSocket)).exists()) << "in the folder itself";

    const std::vector<WindowMessage> sent = {{WM_COPYDATA, 0, 0, "Racing"},
                                             {WM_QXD_RESTORE, 0, 0, {}}};
    std::optional<std::vector<std::int64_t>> answers;
    runSender([&] { answers = sendMessages(deep, kSocket, sent, 20000); });
    ASSERT_TRUE(answers);
    EXPECT_EQ(*answers, (std::vector<std::int64_t>{5, 5}));
    EXPECT_EQ(received, sent);

    MessageServer second([](const WindowMessage&) { return 0; }, kNames);
    // A second server finds the first serving through the long path and does not take over.
    EXPECT_FALSE(second.listen(deep, kSocket)) << "the first one serves it";
    // Where the folder cannot be had, the server says why it stays off.
    MessageServer nowhere([](const WindowMessage&) { return 0; }, kNames);
    // A missing deep folder fails, and the error string names the address length as the reason.
    EXPECT_FALSE(nowhere.listen(deep + QStringLiteral("/missing"), kSocket));
    EXPECT_TRUE(nowhere.errorString().contains(QStringLiteral("longer than a socket address")))
        << nowhere.errorString().toStdString();
}

}  // namespace
