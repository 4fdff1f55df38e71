#include "platform/dx/Play.h"

#include "platform/dx/Acceptor.h"

#include <QCoreApplication>
#include <QPointer>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <system_error>
#include <utility>

namespace platform::dx {

namespace {

void putU32(QByteArray& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.append(char((v >> (8 * i)) & 0xFF));
}

std::uint32_t getU32(const QByteArray& in, qsizetype at) {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= std::uint32_t(std::uint8_t(in[at + i])) << (8 * i);
    return v;
}

void putPlayer(QByteArray& out, const TPlayerInfo& p) {
    putU32(out, p.Id);
    out.append(char(p.Name.size()));
    out.append(p.Name.data(), qsizetype(p.Name.size()));
}

// Reads id, length byte and name at `at`; false when it does not fit or the id is not valid.
bool getPlayer(const QByteArray& in, qsizetype& at, TPlayerInfo& p) {
    if (in.size() - at < 5) return false;
    p.Id = getU32(in, at);
    const auto length = qsizetype(std::uint8_t(in[at + 4]));
    if (!ValidPlayerId(p.Id) || length > qsizetype(MaxNameBytes) || in.size() - at - 5 < length)
        return false;
    p.Name.assign(in.constData() + at + 5, std::size_t(length));
    at += 5 + length;
    return true;
}

// Connections waiting for the host: in the system's queue (at most net.core.somaxconn) until the
// acceptor takes them, and in all in the acceptor's.
constexpr int ListenBacklog = 4096;

// An IPv4 machine has one address whether it came by IPv4 or IPv6.
QString machineAddress(const QHostAddress& address) {
    bool v4 = false;
    const quint32 ip = address.toIPv4Address(&v4);
    return v4 ? QHostAddress(ip).toString() : address.toString();
}

class TTcpLink : public TLink {
public:
    explicit TTcpLink(QTcpSocket* socket) : socket_(socket) {
        // What is not read stays with the sender, held back by its window, not piled up here.
        socket_->setReadBufferSize(qint64(ReadChunk));
        QObject::connect(socket_, &QTcpSocket::readyRead, socket_, [this] { deliver(); });
        QObject::connect(socket_, &QTcpSocket::disconnected, socket_, [this] { closed(); });
        QObject::connect(socket_, &QTcpSocket::errorOccurred, socket_,
                         [this](QAbstractSocket::SocketError error) {
                             error_ = error;
                             closed();
                         });
    }
    // The socket outlives the link until what was written has gone out. Meanwhile the
    // application owns it, so one still lingering when the application ends goes with it.
    ~TTcpLink() override {
        if (!socket_) return;
        QTcpSocket* socket = socket_;
        socket->disconnect();
        socket->setParent(QCoreApplication::instance());
        if (socket->state() == QAbstractSocket::UnconnectedState) {
            socket->deleteLater();
            return;
        }
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        socket->disconnectFromHost();
        QTimer::singleShot(5000, socket, [socket] {
            socket->abort();
            socket->deleteLater();
        });
    }
    void Write(const QByteArray& bytes) override {
        if (socket_ && !done_) socket_->write(bytes);
    }
    void Close() override {
        if (socket_ && socket_->state() != QAbstractSocket::UnconnectedState)
            socket_->disconnectFromHost();
    }
    void Abort() override {
        if (socket_) socket_->abort();
    }
    std::size_t Backlog() const override {
        return socket_ ? std::size_t(socket_->bytesToWrite()) : 0;
    }
    std::size_t Arrived() const override {
        return socket_ ? std::size_t(socket_->bytesAvailable()) : 0;
    }
    void SetReading(bool reading) override {
        reading_ = reading;
        deliverLater();
    }
    TJoinFailure CloseReason() const override {
        switch (error_) {
            case QAbstractSocket::ConnectionRefusedError:
                return TJoinFailure::Refused;
            case QAbstractSocket::HostNotFoundError:
                return TJoinFailure::HostNotFound;
            case QAbstractSocket::SocketTimeoutError:
                return TJoinFailure::NoAnswer;
            default:
                return TJoinFailure::LinkBroken;
        }
    }
    QString Address() const override {
        return socket_ ? machineAddress(socket_->peerAddress()) : QString();
    }

private:
    // A chunk at a time, and the next one from the event loop: a flood never holds it up.
    void deliver() {
        pumping_ = false;
        if (!socket_ || !reading_ || done_) return;
        const QByteArray bytes = socket_->read(qint64(ReadChunk));
        if (!bytes.isEmpty() && OnBytes) OnBytes(bytes);
        deliverLater();
    }
    void deliverLater() {
        if (pumping_ || !socket_ || !reading_ || done_ || socket_->bytesAvailable() == 0) return;
        pumping_ = true;
        QTimer::singleShot(0, &pump_, [this] { deliver(); });
    }
    void closed() {
        if (done_) return;
        done_ = true;
        if (socket_ && socket_->isOpen() && OnBytes) {
            const QByteArray rest = socket_->readAll();
            if (!rest.isEmpty()) OnBytes(rest);
        }
        if (OnClosed) OnClosed();
    }
    QPointer<QTcpSocket> socket_;
    QObject pump_;  // the next chunk's call goes with the link
    QAbstractSocket::SocketError error_ = QAbstractSocket::UnknownSocketError;
    bool reading_ = true;
    bool pumping_ = false;
    bool done_ = false;
};

}  // namespace

std::string CleanPlayerName(std::string_view raw) {
    // Undecodable bytes become replacement characters, which go with the control characters.
    const QString decoded = QString::fromUtf8(raw.data(), qsizetype(raw.size()));
    std::string name;
    for (const char32_t c : decoded.toUcs4()) {
        if (c == QChar::ReplacementCharacter || QChar::category(c) == QChar::Other_Control)
            continue;
        const QByteArray bytes = QString::fromUcs4(&c, 1).toUtf8();
        if (name.size() + std::size_t(bytes.size()) > MaxNameBytes) break;
        name.append(bytes.constData(), std::size_t(bytes.size()));
    }
    return name.empty() ? std::string("Player") : name;
}

QByteArray EncodeFrame(TFrameType type, const QByteArray& payload) {
    QByteArray out;
    out.reserve(payload.size() + 5);
    putU32(out, std::uint32_t(payload.size() + 1));
    out.append(char(type));
    out.append(payload);
    return out;
}

bool TFrameReader::Feed(const char* data, std::size_t size, std::vector<TFrame>& out) {
    Append(data, size);
    for (TFrame frame; Next(frame);) out.push_back(std::move(frame));
    return !broken_;
}

void TFrameReader::Append(const char* data, std::size_t size) {
    if (broken_) return;
    buffer_.remove(0, at_);
    at_ = 0;
    buffer_.append(data, qsizetype(size));
}

qsizetype TFrameReader::frameAt() const {
    if (buffer_.size() - at_ < 4) return 0;
    const std::uint32_t length = getU32(buffer_, at_);
    if (length == 0 || length > MaxFrameLength) return -1;
    if (buffer_.size() - at_ < 5) return 0;
    const auto type = std::uint8_t(buffer_[at_ + 4]);
    if (type < std::uint8_t(TFrameType::Hello) || type > std::uint8_t(TFrameType::Pong)) return -1;
    return std::uint32_t(buffer_.size() - at_ - 4) < length ? 0 : 4 + qsizetype(length);
}

bool TFrameReader::Next(TFrame& out) {
    if (broken_) return false;
    const qsizetype size = frameAt();
    if (size < 0) {
        broken_ = true;
        buffer_.clear();
        at_ = 0;
    }
    if (size <= 0) return false;
    out = {TFrameType(std::uint8_t(buffer_[at_ + 4])), buffer_.mid(at_ + 5, size - 5)};
    at_ += size;
    return true;
}

bool TFrameReader::HasFrame() const {
    return broken_ || frameAt() != 0;
}

// Listens as a QTcpServer does, and leaves the connections to an acceptor: a pass of the event
// loop hands over at most MaxAcceptsPerPass of them, so that they never hold up the game, each
// as its descriptor, before a socket is made for it, so that one without a place costs no more
// than its closing.
class TDXPlay::TListener : public QTcpServer {
public:
    std::function<void(qintptr)> OnConnection;

    bool Listen(const QHostAddress& address, quint16 port) {
        setListenBacklogSize(ListenBacklog);
        if (!listen(address, port)) return false;
        pauseAccepting();
        try {
            acceptor_ = std::make_unique<TAcceptor>(
                int(socketDescriptor()), MaxPendingPerAddress, std::size_t(ListenBacklog), [this] {
                    QMetaObject::invokeMethod(
                        this, [this] { nextPass(); }, Qt::QueuedConnection);
                });
        } catch (const std::system_error&) {
            close();
            return false;
        }
        return true;
    }

private:
    void nextPass() {
        const auto taken = acceptor_->Take(MaxAcceptsPerPass);
        if (taken.More) QTimer::singleShot(0, this, [this] { nextPass(); });
        for (const int descriptor : taken.Descriptors) OnConnection(descriptor);
    }
    std::unique_ptr<TAcceptor> acceptor_;  // stopped before the socket closes
};

struct TDXPlay::TPeer {
    std::unique_ptr<TLink> Link;
    TFrameReader Reader;
    TPlayerId Id = 0;  // 0 until the hello was accepted
    bool Gone = false;
    bool Stalled = false;  // does not read what it is sent
    bool Ended = false;    // the link closed while frames of it wait to be taken
    int Serial = 0;
    QString Address;
    std::chrono::steady_clock::time_point Since = std::chrono::steady_clock::now();
    // Taken from the machine in this round, and relayed for it (host); bytes past a budget are
    // carried into the next rounds.
    std::size_t RoundFrames = 0;
    std::size_t RoundBytes = 0;
    std::size_t RoundRelayed = 0;
    int AheadRounds = 0;  // ended with it ahead of the host, one after the other
    // Bytes of its events waiting for dispatch; Full until half of them were taken.
    std::size_t Queued = 0;
    bool Full = false;
    // Goes with the peer: deadlines left to run out after their links went piled up under a
    // flood of links, until firing them stalled the host.
    std::unique_ptr<QTimer> HelloDeadline;
};

TDXPlay::TDXPlay(QByteArray applicationId) : appId_(std::move(applicationId)) {
    appId_.resize(16, '\0');
    round_.setInterval(RoundMs);
    round_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&round_, &QTimer::timeout, &context_, [this] { nextRound(); });
    joinDeadline_.setSingleShot(true);
    QObject::connect(&joinDeadline_, &QTimer::timeout, &context_, [this] {
        if (joining_) joinFailed(TJoinFailure::NoAnswer);
    });
}

TDXPlay::~TDXPlay() {
    OnAddPlayer = nullptr;
    OnDeletePlayer = nullptr;
    OnMessage = nullptr;
    OnSessionLost = nullptr;
    OnJoined = nullptr;
    Close();
}

bool TDXPlay::HostTcp(const QHostAddress& address, quint16 port, const std::string& name,
                      QAbstractSocket::SocketError* error) {
    Close();
    server_ = std::make_unique<TListener>();
    server_->OnConnection = [this](qintptr descriptor) { acceptTcp(descriptor); };
    if (!server_->Listen(address, port)) {
        if (error) *error = server_->serverError();
        server_.reset();
        return false;
    }
    startHost(name);
    return true;
}

void TDXPlay::acceptTcp(qintptr descriptor) {
    sockaddr_storage from{};
    socklen_t size = sizeof from;
    const int fd = int(descriptor);
    if (::getpeername(fd, reinterpret_cast<sockaddr*>(&from), &size) != 0 ||
        !makeRoomForLink(machineAddress(QHostAddress(reinterpret_cast<const sockaddr*>(&from))))) {
        ResetConnection(fd);
        return;
    }
    auto* socket = new QTcpSocket;
    if (!socket->setSocketDescriptor(descriptor)) {
        delete socket;
        ::close(fd);
        return;
    }
    socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    Accept(std::make_unique<TTcpLink>(socket));
}

void TDXPlay::HostLinks(const std::string& name) {
    Close();
    startHost(name);
}

void TDXPlay::startHost(const std::string& name) {
    host_ = true;
    localName_ = CleanPlayerName(name);
    localId_ = hostId_ = newPlayerId();
    players_.push_back({localId_, localName_, false});
}

quint16 TDXPlay::Port() const {
    return server_ ? server_->serverPort() : 0;
}

void TDXPlay::JoinTcp(const QString& host, quint16 port, const std::string& name) {
    Close();
    auto* socket = new QTcpSocket;
    socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    auto link = std::make_unique<TTcpLink>(socket);
    startClient(std::move(link), name);
    QObject::connect(socket, &QTcpSocket::connected, &context_, [this, socket] {
        QByteArray hello = appId_;
        hello.append(localName_.data(), qsizetype(localName_.size()));
        socket->write(EncodeFrame(TFrameType::Hello, hello));
    });
    socket->connectToHost(host, port);
}

void TDXPlay::JoinLink(std::unique_ptr<TLink> link, const std::string& name) {
    Close();
    startClient(std::move(link), name);
    QByteArray hello = appId_;
    hello.append(localName_.data(), qsizetype(localName_.size()));
    write(*peers_.front(), EncodeFrame(TFrameType::Hello, hello));
}

void TDXPlay::startClient(std::unique_ptr<TLink> link, const std::string& name) {
    host_ = false;
    joining_ = true;
    localName_ = CleanPlayerName(name);
    auto peer = std::make_unique<TPeer>();
    peer->Link = std::move(link);
    peers_.push_back(std::move(peer));
    attach(*peers_.back());
    joinDeadline_.start(JoinTimeoutMs);
}

void TDXPlay::Accept(std::unique_ptr<TLink> link) {
    const QString address = link->Address();
    if (!host_ || !makeRoomForLink(address)) return discard(std::move(link));
    auto peer = std::make_unique<TPeer>();
    peer->Link = std::move(link);
    peer->Address = address;
    const int serial = peer->Serial = ++joinAttempt_;
    peers_.push_back(std::move(peer));
    attach(*peers_.back());
    // A machine that never says hello does not keep its place.
    auto deadline = std::make_unique<QTimer>();
    deadline->setSingleShot(true);
    QObject::connect(deadline.get(), &QTimer::timeout, &context_, [this, serial] {
        for (const auto& p : peers_)
            if (p->Serial == serial && p->Id == 0 && !p->Gone) return dropPeer(*p, false);
    });
    deadline->start(JoinTimeoutMs);
    peers_.back()->HelloDeadline = std::move(deadline);
}

void TDXPlay::discard(std::unique_ptr<TLink> link) {
    link->Close();
    auto dead = std::make_unique<TPeer>();
    dead->Link = std::move(link);
    dead->Gone = true;
    dead_.push_back(std::move(dead));
    reap();
}

// Links that never say hello must not keep an honest machine out, and a machine that opens
// links as fast as it can must not push out another's: beyond its address's share, or when all
// places are taken beyond the share of the address that holds the most, the link of it that
// waited longest gives way, once it has waited the grace.
bool TDXPlay::makeRoomForLink(const QString& address) {
    std::vector<TPeer*> all, own;  // oldest first
    for (const auto& p : peers_)
        if (p->Id == 0 && !p->Gone) {
            all.push_back(p.get());
            if (p->Address == address) own.push_back(p.get());
        }
    const auto givesWay = [this](TPeer& oldest) {
        if (std::chrono::steady_clock::now() - oldest.Since <
            std::chrono::milliseconds(HelloGraceMs))
            return false;
        dropPeer(oldest, false);
        return true;
    };
    if (own.size() >= MaxPendingPerAddress) return givesWay(*own.front());
    if (all.size() < MaxPendingLinks) return true;
    std::map<QString, std::vector<TPeer*>> byAddress;
    for (TPeer* p : all) byAddress[p->Address].push_back(p);
    const auto crowded = std::max_element(
        byAddress.begin(), byAddress.end(),
        [](const auto& a, const auto& b) { return a.second.size() < b.second.size(); });
    return givesWay(*crowded->second.front());
}

void TDXPlay::attach(TPeer& peer) {
    TPeer* p = &peer;
    peer.Link->OnBytes = [this, p](const QByteArray& bytes) { onBytes(*p, bytes); };
    peer.Link->OnClosed = [this, p] { onClosed(*p); };
    updateReading();
}

void TDXPlay::write(TPeer& peer, const QByteArray& bytes) {
    if (peer.Gone || peer.Stalled) return;
    peer.Link->Write(bytes);
    if (peer.Link->Backlog() <= MaxLinkBacklog) return;
    peer.Stalled = true;
    if (dropPosted_) return;
    dropPosted_ = true;
    QTimer::singleShot(0, &context_, [this] { dropStalled(); });
}

void TDXPlay::dropStalled() {
    dropPosted_ = false;
    for (;;) {
        const auto it = std::find_if(peers_.begin(), peers_.end(),
                                     [](const auto& p) { return p->Stalled && !p->Gone; });
        if (it == peers_.end()) return;
        TPeer& peer = **it;
        peer.Link->Abort();
        dropPeer(peer, true);
    }
}

namespace {

template <typename Peer>
bool usedRound(const Peer& p) {
    return p.RoundFrames >= MaxFramesPerRound || p.RoundBytes >= MaxBytesPerRound ||
           p.RoundRelayed >= MaxRelayedPerRound;
}

}  // namespace

// A link is read unless its events wait to be taken, it holds frames not taken yet, or (host)
// its machine used up its round. Rounds pass while any machine has taken something of its
// round, so that they are spans of time however little a machine sends.
void TDXPlay::updateReading() {
    bool busy = false;
    for (const auto& p : peers_) {
        if (p->Gone) continue;
        const bool held = (host_ && usedRound(*p)) || p->Reader.HasFrame();
        busy = busy || held || p->RoundFrames > 0 || p->RoundBytes > 0 || p->RoundRelayed > 0;
        p->Link->SetReading(!p->Full && !held);
    }
    if (busy && !round_.isActive()) {
        roundStart_ = std::chrono::steady_clock::now();
        round_.start();
    } else if (!busy) {
        round_.stop();
    }
}

void TDXPlay::nextRound() {
    // A round that came late counts as all the rounds that passed.
    const auto passed = std::max<std::int64_t>(
        1, (std::chrono::steady_clock::now() - roundStart_) / std::chrono::milliseconds(RoundMs));
    roundStart_ += passed * std::chrono::milliseconds(RoundMs);
    const auto rounds = std::size_t(passed);
    std::vector<TPeer*> flooding, holding;
    for (const auto& p : peers_) {
        if (p->Gone) continue;
        const bool ahead =
            host_ && !p->Full && p->Reader.Buffered() + p->Link->Arrived() >= ReadChunk / 2;
        p->AheadRounds = ahead ? p->AheadRounds + int(passed) : 0;
        p->RoundFrames = 0;
        p->RoundBytes -= std::min(p->RoundBytes, rounds * MaxBytesPerRound);
        p->RoundRelayed -= std::min(p->RoundRelayed, rounds * MaxRelayedPerRound);
        if (p->AheadRounds >= MaxFloodRounds)
            flooding.push_back(p.get());
        else if (p->Reader.HasFrame())
            holding.push_back(p.get());
    }
    // What it sent and was not taken goes with it. Peers taken off stay alive until the event
    // loop frees them.
    for (TPeer* p : flooding) {
        if (p->Gone) continue;
        p->Link->Abort();
        dropPeer(*p, true);
    }
    for (TPeer* p : holding) takeFrames(*p);
    updateReading();
}

void TDXPlay::onBytes(TPeer& peer, const QByteArray& bytes) {
    if (peer.Gone) return;
    peer.Reader.Append(bytes.constData(), std::size_t(bytes.size()));
    takeFrames(peer);
}

// A frame at a time, while the machine's round lasts and its events find room; the rest waits
// in the reader for the next round, and the link is not read meanwhile, so what the machine sends
// beyond that stays with it.
void TDXPlay::takeFrames(TPeer& peer) {
    TFrame frame;
    while (!peer.Gone && !peer.Full && !(host_ && usedRound(peer)) && peer.Reader.Next(frame)) {
        if (!host_) {
            clientFrame(frame);
            continue;
        }
        ++peer.RoundFrames;
        peer.RoundBytes += 5 + std::size_t(frame.Payload.size());
        hostFrame(peer, frame);
    }
    if (peer.Gone) return;
    if (peer.Reader.Broken()) {
        if (joining_) return joinFailed(TJoinFailure::BrokenAnswer);
        return dropPeer(peer, true);
    }
    if (peer.Ended && !peer.Reader.HasFrame()) return dropPeer(peer, true);
    updateReading();
}

void TDXPlay::onClosed(TPeer& peer) {
    if (peer.Gone) return;
    if (joining_) return joinFailed(peer.Link->CloseReason());
    // What it sent before the end is taken first, in its rounds.
    if (peer.Reader.HasFrame()) {
        peer.Ended = true;
        return;
    }
    dropPeer(peer, true);
}

void TDXPlay::hostFrame(TPeer& peer, const TFrame& frame) {
    if (peer.Id == 0) {
        if (frame.Type == TFrameType::Hello)
            hostHello(peer, frame.Payload);
        else
            dropPeer(peer, false);
        return;
    }
    switch (frame.Type) {
        case TFrameType::Data:
            if (frame.Payload.size() >= qsizetype(4 + MinMessageSize))
                peer.RoundRelayed +=
                    hostDeliver(peer.Id, getU32(frame.Payload, 0), frame.Payload.mid(4));
            break;
        case TFrameType::Bye:
            dropPeer(peer, false);
            break;
        case TFrameType::Ping:
            write(peer, EncodeFrame(TFrameType::Pong, frame.Payload));
            break;
        case TFrameType::Pong:
            if (OnPong) OnPong();
            break;
        default:
            dropPeer(peer, false);
            break;  // only a host sends the others
    }
}

void TDXPlay::hostHello(TPeer& peer, const QByteArray& payload) {
    const auto refuse = [&](TRefuseReason reason) {
        write(peer, EncodeFrame(TFrameType::Refuse, QByteArray(1, char(reason))));
        peer.Link->Close();
        peer.Gone = true;
        reap();
    };
    if (payload.size() < 16 || payload.left(16) != appId_)
        return refuse(TRefuseReason::WrongApplication);
    if (players_.size() >= MaxPlayers) return refuse(TRefuseReason::Full);
    TPlayerInfo info{newPlayerId(), CleanPlayerName(payload.mid(16).toStdString()), true};
    peer.Id = info.Id;
    QByteArray welcome;
    putU32(welcome, info.Id);
    putU32(welcome, localId_);
    players_.push_back(info);
    welcome.append(char(players_.size()));
    for (const TPlayerInfo& p : players_) putPlayer(welcome, p);
    write(peer, EncodeFrame(TFrameType::Welcome, welcome));
    QByteArray added;
    putPlayer(added, info);
    for (const auto& other : peers_)
        if (other.get() != &peer && other->Id != 0 && !other->Gone)
            write(*other, EncodeFrame(TFrameType::PlayerAdded, added));
    post({TEvent::Add, info, {}});
}

std::size_t TDXPlay::hostDeliver(TPlayerId from, TPlayerId to, const QByteArray& message) {
    if (std::size_t(message.size()) < MinMessageSize) return 0;
    QByteArray relayed;
    putU32(relayed, from);
    relayed.append(message);
    const QByteArray frame = EncodeFrame(TFrameType::Data, relayed);
    std::size_t written = 0;
    for (const auto& peer : peers_)
        if (peer->Id != 0 && !peer->Gone && peer->Id != from &&
            (to == AllPlayers || to == peer->Id)) {
            write(*peer, frame);
            written += std::size_t(frame.size());
        }
    if (from != localId_ && (to == AllPlayers || to == localId_)) {
        const TPlayerInfo* sender = FindPlayer(from);
        if (sender) post({TEvent::Message, *sender, message});
    }
    return written;
}

void TDXPlay::clientFrame(const TFrame& frame) {
    const QByteArray& in = frame.Payload;
    switch (frame.Type) {
        case TFrameType::Welcome:
            if (joining_ && !takeWelcome(in)) joinFailed(TJoinFailure::BrokenAnswer);
            break;
        case TFrameType::Refuse:
            if (joining_)
                joinFailed(!in.isEmpty() && in[0] == char(TRefuseReason::Full)
                               ? TJoinFailure::Full
                               : TJoinFailure::OtherGame);
            break;
        case TFrameType::PlayerAdded: {
            TPlayerInfo p;
            qsizetype at = 0;
            if (!Opened() || !getPlayer(in, at, p) || FindPlayer(p.Id) ||
                players_.size() >= MaxPlayers)
                break;
            players_.push_back(p);
            post({TEvent::Add, p, {}});
            break;
        }
        case TFrameType::PlayerDeleted:
            if (Opened() && in.size() >= 4 && getU32(in, 0) != localId_ && getU32(in, 0) != hostId_)
                removePlayer(getU32(in, 0));
            break;
        case TFrameType::Data: {
            if (!Opened() || in.size() < qsizetype(4 + MinMessageSize)) break;
            const TPlayerInfo* sender = FindPlayer(getU32(in, 0));
            if (sender && sender->Id != localId_) post({TEvent::Message, *sender, in.mid(4)});
            break;
        }
        case TFrameType::Bye:
            if (!peers_.empty()) dropPeer(*peers_.front(), false);
            break;
        case TFrameType::Ping:
            if (!peers_.empty()) write(*peers_.front(), EncodeFrame(TFrameType::Pong, in));
            break;
        case TFrameType::Pong:
            if (OnPong) OnPong();
            break;
        case TFrameType::Hello:
            break;
    }
}

bool TDXPlay::takeWelcome(const QByteArray& in) {
    if (in.size() < 9) return false;
    const TPlayerId mine = getU32(in, 0), host = getU32(in, 4);
    const auto count = std::size_t(std::uint8_t(in[8]));
    if (!ValidPlayerId(mine) || !ValidPlayerId(host) || mine == host || count > MaxPlayers)
        return false;
    std::vector<TPlayerInfo> list;
    qsizetype at = 9;
    for (std::size_t i = 0; i < count; ++i) {
        TPlayerInfo p;
        if (!getPlayer(in, at, p)) return false;
        p.Remote = p.Id != mine;
        if (std::any_of(list.begin(), list.end(), [&](const auto& q) { return q.Id == p.Id; }))
            return false;
        list.push_back(std::move(p));
    }
    const auto has = [&](TPlayerId id) {
        return std::any_of(list.begin(), list.end(), [id](const auto& q) { return q.Id == id; });
    };
    if (!has(mine) || !has(host)) return false;
    players_ = std::move(list);
    localId_ = mine;
    hostId_ = host;
    joining_ = false;
    if (OnJoined) OnJoined(true, TJoinFailure::None);
    return true;
}

void TDXPlay::joinFailed(TJoinFailure why) {
    joining_ = false;
    for (auto& peer : peers_) {
        peer->Gone = true;
        peer->Link->Close();
    }
    reap();
    if (OnJoined) OnJoined(false, why);
}

void TDXPlay::dropPeer(TPeer& peer, bool reportLost) {
    peer.Gone = true;
    peer.Link->Close();
    const TPlayerId id = peer.Id;
    reap();
    if (host_) {
        if (id == 0) return;
        QByteArray gone;
        putU32(gone, id);
        for (const auto& other : peers_)
            if (other->Id != 0 && !other->Gone)
                write(*other, EncodeFrame(TFrameType::PlayerDeleted, gone));
        removePlayer(id);
        return;
    }
    if (joining_) return joinFailed(TJoinFailure::LinkBroken);
    if (!Opened()) return;
    if (reportLost) {
        post({TEvent::Lost, {}, {}});
    } else {
        // The host left in order: its machine is deleted, the rest of the session goes with it.
        for (const TPlayerInfo& p : std::vector<TPlayerInfo>(players_))
            if (p.Id != localId_ && p.Id != hostId_) removePlayer(p.Id);
        removePlayer(hostId_);
    }
    players_.erase(std::remove_if(players_.begin(), players_.end(),
                                  [this](const auto& p) { return p.Id != localId_; }),
                   players_.end());
}

void TDXPlay::removePlayer(TPlayerId id) {
    const auto it =
        std::find_if(players_.begin(), players_.end(), [id](const auto& p) { return p.Id == id; });
    if (it == players_.end()) return;
    departed_.push_back(*it);
    post({TEvent::Delete, *it, {}});
    players_.erase(it);
}

void TDXPlay::Close() {
    if (!peers_.empty()) {
        const QByteArray bye = EncodeFrame(TFrameType::Bye, {});
        for (auto& peer : peers_) {
            if (!peer->Gone && (peer->Id != 0 || !host_)) peer->Link->Write(bye);
            peer->Gone = true;
            peer->Link->Close();
        }
        reap();
    }
    server_.reset();
    reset();
}

void TDXPlay::reset() {
    players_.clear();
    departed_.clear();
    localId_ = hostId_ = 0;
    host_ = joining_ = false;
    queues_.clear();
    turns_.clear();
    queuedBytes_ = 0;
    round_.stop();
}

// Links are freed from the event loop, never inside their own callbacks.
void TDXPlay::reap() {
    for (auto it = peers_.begin(); it != peers_.end();) {
        if ((*it)->Gone) {
            dead_.push_back(std::move(*it));
            it = peers_.erase(it);
        } else {
            ++it;
        }
    }
    if (dead_.empty()) return;
    QTimer::singleShot(0, &context_, [this] {
        for (auto& peer : dead_) {
            peer->Link->OnBytes = nullptr;
            peer->Link->OnClosed = nullptr;
        }
        dead_.clear();
    });
}

const TPlayerInfo* TDXPlay::FindPlayer(TPlayerId id) const {
    for (const auto* list : {&players_, &departed_}) {
        const auto it =
            std::find_if(list->begin(), list->end(), [id](const auto& p) { return p.Id == id; });
        if (it != list->end()) return &*it;
    }
    return nullptr;
}

std::size_t TDXPlay::Backlog(TPlayerId id) const {
    for (const auto& p : peers_)
        if (!p->Gone && (host_ ? p->Id == id : id == hostId_)) return p->Link->Backlog();
    return 0;
}

bool TDXPlay::Send(TPlayerId to, const void* data, std::size_t size) {
    if (!Opened() || !data || size < MinMessageSize || size > MaxMessageSize) return false;
    if (to == localId_ || (to != AllPlayers && !FindPlayer(to))) return true;
    const QByteArray message(static_cast<const char*>(data), qsizetype(size));
    if (host_) {
        hostDeliver(localId_, to, message);
        return true;
    }
    if (peers_.empty()) return true;
    QByteArray payload;
    putU32(payload, to);
    payload.append(message);
    write(*peers_.front(), EncodeFrame(TFrameType::Data, payload));
    return true;
}

void TDXPlay::Ping() {
    for (const auto& peer : peers_)
        if (!peer->Gone && (peer->Id != 0 || !host_))
            write(*peer, EncodeFrame(TFrameType::Ping, QByteArray(4, '\0')));
}

TPlayerId TDXPlay::newPlayerId() const {
    for (;;) {
        const TPlayerId id = QRandomGenerator::global()->generate();
        if (ValidPlayerId(id) && !FindPlayer(id)) return id;
    }
}

void TDXPlay::SetDispatch(bool enabled) {
    dispatch_ = enabled;
    drain();
}

// Handlers run from the event loop, never inside a link's callback: one that opens a modal
// dialog would otherwise let the loop free the link whose callback is still on the stack.
namespace {

// What an event costs the queue: its message and a share for the rest.
std::size_t eventCost(const QByteArray& data) {
    return std::size_t(data.size()) + 64;
}

}  // namespace

TDXPlay::TPeer* TDXPlay::peerOf(TPlayerId source) const {
    for (const auto& p : peers_)
        if (!p->Gone && (host_ ? p->Id == source : true)) return p.get();
    return nullptr;
}

void TDXPlay::post(TEvent event) {
    const std::size_t cost = eventCost(event.Data);
    const TPlayerId source = sourceOf(event);
    queuedBytes_ += cost;
    std::deque<TEvent>& queue = queues_[source];
    if (queue.empty()) turns_.push_back(source);
    queue.push_back(std::move(event));
    if (TPeer* peer = peerOf(source)) {
        peer->Queued += cost;
        if (!peer->Full && peer->Queued > MaxQueuedPerLink) {
            peer->Full = true;
            updateReading();
        }
    }
    if (drainPosted_) return;
    drainPosted_ = true;
    QMetaObject::invokeMethod(
        &context_,
        [this] {
            drainPosted_ = false;
            drain();
        },
        Qt::QueuedConnection);
}

void TDXPlay::drain() {
    if (!dispatch_ || dispatching_) return;
    dispatching_ = true;
    for (int n = 0; n < MaxDispatchPerPass && dispatch_ && !turns_.empty(); ++n) {
        const TPlayerId source = turns_.front();
        turns_.pop_front();
        std::deque<TEvent>& queue = queues_[source];
        const TEvent event = std::move(queue.front());
        queue.pop_front();
        if (queue.empty())
            queues_.erase(source);
        else
            turns_.push_back(source);
        const std::size_t cost = eventCost(event.Data);
        queuedBytes_ -= cost;
        if (TPeer* peer = peerOf(source)) {
            peer->Queued -= std::min(peer->Queued, cost);
            if (peer->Full && peer->Queued < MaxQueuedPerLink / 2) {
                peer->Full = false;
                updateReading();
            }
        }
        switch (event.What) {
            case TEvent::Add:
                if (OnAddPlayer) OnAddPlayer(event.Player);
                break;
            case TEvent::Delete:
                std::erase_if(departed_, [&](const auto& p) { return p.Id == event.Player.Id; });
                if (OnDeletePlayer) OnDeletePlayer(event.Player);
                break;
            case TEvent::Message:
                if (OnMessage)
                    OnMessage(event.Player.Id,
                              reinterpret_cast<const std::uint8_t*>(event.Data.constData()),
                              std::size_t(event.Data.size()));
                break;
            case TEvent::Lost:
                if (OnSessionLost) OnSessionLost();
                break;
        }
    }
    dispatching_ = false;
    if (dispatch_ && !turns_.empty()) drainLater();
}

// From the timers' turn of the event loop, which a posted call would keep from coming.
void TDXPlay::drainLater() {
    if (drainLater_) return;
    drainLater_ = true;
    QTimer::singleShot(0, &context_, [this] {
        drainLater_ = false;
        drain();
    });
}

}  // namespace platform::dx
