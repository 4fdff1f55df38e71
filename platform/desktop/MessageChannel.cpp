/*
 * Carries window-style messages as text lines over a Unix local socket. parseMessageLine and
 * formatMessageLine turn a WindowMessage into one line and back; MessageServer takes connections
 * only from the same user and answers each line with the handler's result on a line of its own;
 * sendMessages is the client, which writes one message at a time and reads one answer for each.
 * SocketPlace chooses the socket address and falls back to a /proc/self/fd path through an opened
 * folder when the full path does not fit sun_path. The server's Impl keeps a buffer and flags for
 * each connection, bounds connection count, line length and unsent output, and a watch timer makes
 * it listen again if it stops.
 */
#include "platform/desktop/MessageChannel.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QTimer>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <limits>
#include <memory>

namespace platform::desktop {

namespace {

// The trailing space belongs to the prefix; a line is matched against it without regard to case.
const QByteArray kCopyDataPrefix = "WM_COPYDATA ";

// Decimal or "0x" hexadecimal, optionally negative, nothing after it.
std::optional<std::int64_t> parseNumber(QByteArrayView text, std::int64_t min, std::int64_t max) {
    bool negative = false;
    // The sign is taken off before the base is found, so "-0x10" reads as -16.
    if (text.startsWith('-')) {
        negative = true;
        text = text.sliced(1);
    }
    int base = 10;
    // Needs more than two characters, so a bare "0x" stays decimal and fails at the 'x'.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text = text.sliced(2);
    }
    // Nineteen digits are enough for any value that fits; an empty text, such as a lone "-", is
    // refused.
    if (text.isEmpty() || text.size() > 19) return std::nullopt;
    std::int64_t value = 0;
    for (const char c : text) {
        int digit = -1;
        if (c >= '0' && c <= '9') digit = c - '0';
        if (base == 16 && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        if (base == 16 && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
        // The digit >= base test refuses hex letters in decimal text and any other character.
        if (digit < 0 || digit >= base) return std::nullopt;
        // Refuses a value once value * base + digit would exceed INT64_MAX.
        if (value > (std::numeric_limits<std::int64_t>::max() - digit) / base) return std::nullopt;
        value = value * base + digit;
    }
    // The magnitude is at most INT64_MAX, so the negation cannot overflow.
    if (negative) value = -value;
    if (value < min || value > max) return std::nullopt;
    return value;
}

std::optional<std::uint32_t> parseMessageId(QByteArrayView token,
                                            std::span<const MessageName> names) {
    // Known names are tried first, without regard to case; otherwise the token must be a number
    // from 0 to 0xFFFFFFFF.
    for (const MessageName& entry : names) {
        if (QByteArrayView(entry.name).compare(token, Qt::CaseInsensitive) == 0) {
            return entry.value;
        }
    }
    if (const auto number = parseNumber(token, 0, 0xFFFFFFFF)) {
        return static_cast<std::uint32_t>(*number);
    }
    return std::nullopt;
}

// The parameters are 32-bit on the system; either sign reading is accepted.
std::optional<std::int64_t> parseParameter(QByteArrayView token) {
    // Accepts -2147483648 to 4294967295, so "-1" and "0xFFFFFFFF" both pass, but they are stored
    // as different 64-bit values.
    return parseNumber(token, std::numeric_limits<std::int32_t>::min(), 0xFFFFFFFF);
}

}  // namespace

std::optional<WindowMessage> parseMessageLine(QByteArrayView line,
                                              std::span<const MessageName> names) {
    // A CRLF line end is tolerated.
    if (line.endsWith('\r')) line.chop(1);
    if (line.size() >= kCopyDataPrefix.size() &&
        line.first(kCopyDataPrefix.size()).compare(kCopyDataPrefix, Qt::CaseInsensitive) == 0) {
        // The payload is the rest of the line, taken byte for byte; both parameters are 0.
        return WindowMessage{CopyDataMessage, 0, 0,
                             line.sliced(kCopyDataPrefix.size()).toByteArray()};
    }
    // simplified() folds runs of whitespace, so "  0x10   1 2 " gives three tokens; an empty line
    // gives one empty token, which is refused below.
    const QList<QByteArray> tokens = line.toByteArray().simplified().split(' ');
    if (tokens.size() > 3 || tokens.front().isEmpty()) return std::nullopt;
    WindowMessage message;
    const auto id = parseMessageId(tokens[0], names);
    if (!id) return std::nullopt;
    message.message = *id;
    // A parameter that is not given keeps the value WindowMessage starts with.
    for (qsizetype i = 1; i < tokens.size(); ++i) {
        const auto value = parseParameter(tokens[i]);
        if (!value) return std::nullopt;
        (i == 1 ? message.wParam : message.lParam) = *value;
    }
    return message;
}

std::optional<QByteArray> formatMessageLine(const WindowMessage& message) {
    if (message.message == CopyDataMessage) {
        // A line break in the payload would end the line early, so such a message cannot be
        // formatted.
        if (message.data.contains('\n') || message.data.contains('\r')) return std::nullopt;
        return kCopyDataPrefix + message.data + '\n';
    }
    // The id goes out in hex and the parameters in signed decimal, which parseMessageLine reads
    // back.
    return "0x" + QByteArray::number(message.message, 16) + ' ' +
           QByteArray::number(message.wParam) + ' ' + QByteArray::number(message.lParam) + '\n';
}

QString messageSocketPath(const QString& folder, const QString& socketName) {
    return folder + u'/' + socketName;
}

bool messageSocketPathFits(const QString& folder, const QString& socketName) {
    // Strictly less than sun_path, so the terminating NUL still fits.
    return QFile::encodeName(messageSocketPath(folder, socketName)).size() <
           qsizetype(sizeof(sockaddr_un::sun_path));
}

namespace {

// Where the socket is reached: its own path, or, when that is too long for a socket address, the
// same socket through a descriptor of its folder, held open as long as this lives.
class SocketPlace {
public:
    SocketPlace(const QString& folder, const QString& socketName) {
        if (messageSocketPathFits(folder, socketName)) {
            path_ = messageSocketPath(folder, socketName);
            return;
        }
        // O_PATH opens the folder only to name it, so /proc/self/fd/N gives a short path into it.
        folder_ = ::open(QFile::encodeName(folder).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        // errno is saved at once, before the string building below can change it.
        const int why = errno;
        const QString through = QStringLiteral("/proc/self/fd/%1").arg(folder_);
        if (folder_ < 0 || !QFileInfo(through).isDir()) {
            error_ = QStringLiteral(
                         "the socket path \"%1\" is longer than a socket address "
                         "holds, and its folder cannot be reached through /proc (%2)")
                         .arg(messageSocketPath(folder, socketName),
                              folder_ < 0 ? QString::fromLocal8Bit(std::strerror(why))
                                          : QStringLiteral("/proc is not mounted"));
            return;
        }
        // The socket name is joined to the short folder path, which stays valid while folder_ is
        // open.
        path_ = messageSocketPath(through, socketName);
    }
    ~SocketPlace() {
        if (folder_ >= 0) ::close(folder_);
    }
    SocketPlace(const SocketPlace&) = delete;
    SocketPlace& operator=(const SocketPlace&) = delete;

    // Empty when the socket cannot be reached; error() tells why.
    const QString& path() const { return path_; }
    const QString& error() const { return error_; }

private:
    QString path_;
    QString error_;
    int folder_ = -1;
};

}  // namespace

struct MessageServer::Impl {
    Handler handler;
    std::vector<MessageName> names;
    Limits limits;
    // Outlives the server, whose socket path may lead through it.
    std::optional<SocketPlace> place;
    QString placeError;  // why listen() found no place for the socket
    QLocalServer server;
    QString path;  // what listen() serves; empty before
    QTimer watch;
    std::function<void(const QString&)> reportError;
    bool failing = false;  // the last attempt to listen again failed

    struct Connection {
        QByteArray pending;
        bool busy = false;
        // Answers wait unsent: no further line is taken until they are written.
        bool held = false;
        QElapsedTimer active;  // since the last traffic
        QTimer idle;
    };
    // Connections are held by shared_ptr, so the socket's handlers, which capture one, keep it
    // alive after it leaves the hash.
    QHash<QLocalSocket*, std::shared_ptr<Connection>> connections;

    static bool samePeerUser(const QLocalSocket& socket) {
        // SO_PEERCRED gives the uid of the connecting process, which must match this process's
        // effective uid.
        ucred peer{};
        socklen_t size = sizeof peer;
        return getsockopt(static_cast<int>(socket.socketDescriptor()), SOL_SOCKET, SO_PEERCRED,
                          &peer, &size) == 0 &&
               peer.uid == geteuid();
    }

    // Each connection holds a descriptor: never more than a quarter of what the process may open.
    int connectionLimit() const {
        rlimit files{};
        int limit = limits.maxConnections;
        if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur != RLIM_INFINITY) {
            // For example, maxConnections 64 with a descriptor limit of 1024 stays 64, while a
            // limit of 100 lowers it to 25.
            limit = static_cast<int>(std::min<rlim_t>(limit, files.rlim_cur / 4));
        }
        // At least one connection is always allowed.
        return std::max(limit, 1);
    }

    void closeConnection(QLocalSocket* socket) {
        connections.remove(socket);
        // abort() drops unsent data, and deleteLater() is used because this may run inside one of
        // the socket's own signals.
        socket->abort();
        socket->deleteLater();
    }

    void evictIdlest() {
        QLocalSocket* idlest = nullptr;
        qint64 longest = -1;
        for (auto it = connections.cbegin(); it != connections.cend(); ++it) {
            const qint64 idle = it.value()->active.elapsed();
            if (idle > longest) {
                longest = idle;
                idlest = it.key();
            }
        }
        // Closes the connection with the longest time since its last traffic.
        if (idlest) closeConnection(idlest);
    }

    static void touch(Connection& connection, int idleTimeoutMs) {
        connection.active.start();
        connection.idle.start(idleTimeoutMs);
    }

    void accept() {
        while (QLocalSocket* socket = server.nextPendingConnection()) {
            // A socket from another user is closed at once and never counts towards the limit.
            if (!samePeerUser(*socket)) {
                socket->abort();
                socket->deleteLater();
                continue;
            }
            while (connections.size() >= connectionLimit()) evictIdlest();
            // Data beyond this waits in the system's buffers, which stops the sender.
            socket->setReadBufferSize(2 * kMaxLineBytes);
            auto connection = std::make_shared<Connection>();
            connection->idle.setSingleShot(true);
            QObject::connect(&connection->idle, &QTimer::timeout, socket,
                             [this, socket] { closeConnection(socket); });
            touch(*connection, limits.idleTimeoutMs);
            connections.insert(socket, connection);
            QObject::connect(socket, &QLocalSocket::disconnected, socket, [this, socket] {
                connections.remove(socket);
                socket->deleteLater();
            });
            QObject::connect(socket, &QLocalSocket::readyRead, socket, [this, socket, connection] {
                touch(*connection, limits.idleTimeoutMs);
                serve(socket, connection);
            });
            QObject::connect(
                socket, &QLocalSocket::bytesWritten, socket, [this, socket, connection] {
                    touch(*connection, limits.idleTimeoutMs);
                    // Reading resumes only when unsent output has fallen to half the limit, so a
                    // slow reader does not flip the hold on and off for every write.
                    if (connection->held && socket->bytesToWrite() <= limits.maxUnsentBytes / 2) {
                        connection->held = false;
                        serve(socket, connection);
                    }
                });
        }
    }

    // A handler that runs an event loop lets further data arrive, and may even see the
    // connection go; the busy flag keeps the answers of one connection in the order of its lines.
    void serve(QPointer<QLocalSocket> socket, std::shared_ptr<Connection> connection) {
        // A held connection leaves new data in the system's buffers, which slows the sender.
        if (connection->held) return;
        connection->pending += socket->readAll();
        // A call re-entered from a handler's event loop only stores the data; the outer loop goes
        // on to handle it.
        if (connection->busy) return;
        connection->busy = true;
        qsizetype end;
        while (socket && socket->state() == QLocalSocket::ConnectedState &&
               (end = connection->pending.indexOf('\n')) >= 0 && end <= kMaxLineBytes) {
            // Tested before each line, so at most one answer goes past the limit.
            if (socket->bytesToWrite() > limits.maxUnsentBytes) {
                connection->held = true;
                break;
            }
            const QByteArray line = connection->pending.left(end);
            connection->pending.remove(0, end + 1);
            const auto message = parseMessageLine(line, names);
            // A line that cannot be parsed is answered with 0, so there is still one answer for
            // each line.
            const std::int64_t result = message ? handler(*message) : 0;
            // The handler may have let the socket be deleted; the QPointer is then null.
            if (!socket) return;
            socket->write(QByteArray::number(result) + '\n');
            socket->flush();
            // Takes in data that arrived while the handler ran.
            if (!connection->held) connection->pending += socket->readAll();
        }
        connection->busy = false;
        if (!socket) return;
        const qsizetype lineEnd = connection->pending.indexOf('\n');
        // A line that is too long, or unterminated data already past the limit, closes the
        // connection.
        if (lineEnd > kMaxLineBytes ||
            (lineEnd < 0 && connection->pending.size() > kMaxLineBytes)) {
            connection->pending.clear();
            closeConnection(socket);
        }
    }

    bool listenAt(const QString& target) {
        // If a live server answers the probe within 500 ms, this listener steps back; otherwise
        // the file is taken as left over and removed.
        if (QFileInfo::exists(target)) {
            QLocalSocket probe;
            probe.connectToServer(target);
            if (probe.waitForConnected(500)) return false;
            QLocalServer::removeServer(target);
        }
        if (!server.listen(target)) return false;
        path = target;
        // The watch starts only after a successful listen, so checkListening always has a path.
        watch.start(limits.watchIntervalMs);
        return true;
    }

    // The local server closes itself, and removes its socket, when a connection cannot be taken
    // (no descriptor left); a removed socket file leaves it deaf as well. Either way it listens
    // again, so that later instances still find this one.
    void checkListening() {
        // Nothing is done while the server listens and its socket file still exists.
        if (server.isListening() && QFileInfo::exists(path)) return;
        const QString why =
            server.isListening() ? QStringLiteral("its socket was removed") : server.errorString();
        server.close();
        // Listens again at the same path; listenAt probes first, so a file left behind does not
        // block it.
        const bool again = listenAt(path);
        // A failure that lasts is told once, not at every check.
        const bool told = failing;
        failing = !again;
        // A success is always reported; a failure is reported only the first time, when the
        // previous attempt did not fail.
        if (reportError && !(told && failing)) {
            reportError(QStringLiteral("The message channel stopped listening (%1); %2")
                            .arg(why, again ? QStringLiteral("listening again")
                                            : QStringLiteral("cannot listen again: ") +
                                                  server.errorString()));
        }
    }
};

MessageServer::MessageServer(Handler handler, std::span<const MessageName> names,
                             const Limits& limits)
    : impl_(std::make_unique<Impl>()) {
    impl_->handler = std::move(handler);
    impl_->names.assign(names.begin(), names.end());
    impl_->limits = limits;
    // UserAccessOption limits the socket file to the owning user, on top of the peer check made
    // when a connection is accepted.
    impl_->server.setSocketOptions(QLocalServer::UserAccessOption);
    QObject::connect(&impl_->server, &QLocalServer::newConnection, &impl_->server,
                     [impl = impl_.get()] { impl->accept(); });
    QObject::connect(&impl_->watch, &QTimer::timeout, &impl_->server,
                     [impl = impl_.get()] { impl->checkListening(); });
}

MessageServer::~MessageServer() {
    // The sockets are the local server's children; none may call back into what goes first.
    for (QLocalSocket* socket : impl_->server.findChildren<QLocalSocket*>()) {
        QObject::disconnect(socket, nullptr, nullptr, nullptr);
        delete socket;
    }
}

bool MessageServer::listen(const QString& folder, const QString& socketName) {
    // Each listen() replaces the previous place.
    const SocketPlace& place = impl_->place.emplace(folder, socketName);
    impl_->placeError = place.error();
    return !place.path().isEmpty() && impl_->listenAt(place.path());
}

QString MessageServer::errorString() const {
    // A failure to find a place for the socket is reported before any error from the local server.
    return impl_->placeError.isEmpty() ? impl_->server.errorString() : impl_->placeError;
}

void MessageServer::setErrorReporter(std::function<void(const QString&)> reporter) {
    impl_->reportError = std::move(reporter);
}

std::optional<std::vector<std::int64_t>> sendMessages(const QString& folder,
                                                      const QString& socketName,
                                                      std::span<const WindowMessage> messages,
                                                      int timeoutMs) {
    // One deadline covers every message, while connecting waits for the full timeout on its own.
    const QDeadlineTimer deadline(timeoutMs);
    const SocketPlace place(folder, socketName);
    if (place.path().isEmpty()) return std::nullopt;
    QLocalSocket socket;
    socket.connectToServer(place.path());
    if (!socket.waitForConnected(timeoutMs)) return std::nullopt;
    std::vector<std::int64_t> answers;
    for (const WindowMessage& message : messages) {
        const auto line = formatMessageLine(message);
        // A message that cannot be formatted is skipped, so the answers may be fewer than the
        // messages.
        if (!line) continue;
        socket.write(*line);
        if (!socket.waitForBytesWritten(static_cast<int>(deadline.remainingTime()))) break;
        while (!socket.canReadLine() &&
               socket.waitForReadyRead(static_cast<int>(deadline.remainingTime()))) {
        }
        if (!socket.canReadLine()) break;
        // An answer that is not a number reads as 0.
        answers.push_back(socket.readLine().trimmed().toLongLong());
    }
    // A timeout or lost connection ends the exchange with the answers gathered so far; nullopt
    // means only that the socket could not be reached.
    return answers;
}

}  // namespace platform::desktop
