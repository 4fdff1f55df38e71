#pragma once
// The game's network session: a star of reliable ordered links with the host in the middle. The
// host relays what clients send to each other. Every link carries frames
// [u32 length][u8 type][payload] (length counts the type byte and the payload, little-endian).
// The same session runs over TCP or over any other reliable link handed to it.

#include <QAbstractSocket>
#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform::dx {

using TPlayerId = std::uint32_t;
// Send to every other machine.
inline constexpr TPlayerId AllPlayers = 0;
inline constexpr std::size_t MaxPlayers = 4;
// The smallest message the session carries.
inline constexpr std::size_t MinMessageSize = 4;
// Largest type byte + payload of one frame; a longer announced frame breaks the link.
inline constexpr std::size_t MaxFrameLength = 16384;
// Room for a message inside a data frame (type byte and the 4-byte player id).
inline constexpr std::size_t MaxMessageSize = MaxFrameLength - 5;
inline constexpr std::size_t MaxNameBytes = 64;
// Connections that have not yet said hello, in all and from one address. A machine sends its
// hello as soon as it is connected, and a few machines behind one address may join at once.
// Beyond them, the oldest waiting link gives way once it has waited HelloGraceMs, far longer
// than a hello takes to come; a newer connection finds no place before that.
inline constexpr std::size_t MaxPendingLinks = 8;
inline constexpr std::size_t MaxPendingPerAddress = 4;
inline constexpr int HelloGraceMs = 1000;
// Connections a host takes from its acceptor in one pass of the event loop: few enough that a
// pass never holds up the game for longer than a frame (taking and refusing one takes some
// 15 us). The acceptor keeps each address's share waiting and refuses the rest itself.
inline constexpr int MaxAcceptsPerPass = 1024;
// A link with more bytes than this waiting to go out belongs to a machine that does not read:
// it is dropped.
inline constexpr std::size_t MaxLinkBacklog = 1 << 20;
// What a link hands over at once; the rest waits with the sender.
inline constexpr std::size_t ReadChunk = 16384;
// What a host takes from one machine in a round of RoundMs, frame by frame: frames, their bytes,
// and the bytes it relays for the machine to the others (every copy counted). Beyond any of
// them the machine is not read until the next round; a frame that goes past a byte budget
// is paid for by the rounds after it. A machine that plays sends an acknowledgement, its keys
// and now and then a text request or a chat line (at most 135 bytes a copy, to two others)
// each frame of at most 50 a second: far below every budget. What the relay budget lets one
// machine queue for a machine that stopped reading takes 20 s to reach MaxLinkBacklog.
inline constexpr int RoundMs = 20;
inline constexpr std::size_t MaxFramesPerRound = 64;
inline constexpr std::size_t MaxBytesPerRound = ReadChunk;
inline constexpr std::size_t MaxRelayedPerRound = 1024;
// A machine that is half a read or more ahead of the host at the end of this many rounds one
// after the other (3 s) floods: it is dropped, and what it sent that was not taken goes with
// it, as a machine that leaves after a flood would otherwise hold its place while the host takes
// the rest round by round. One that keeps pace with the host's frames, however fast, is never
// ahead.
inline constexpr int MaxFloodRounds = 150;
// A link whose events waiting for dispatch pass this many bytes is not read until half of them
// were taken.
inline constexpr std::size_t MaxQueuedPerLink = 1 << 18;
// Events handed over in one pass, taking turns between the machines they come from; the rest wait
// for the next pass of the event loop, so that a flood never holds up the game's timer nor the
// other machines' events.
inline constexpr int MaxDispatchPerPass = 64;
// A host that has not welcomed a joining machine by then is given up.
inline constexpr int JoinTimeoutMs = 10000;

constexpr bool ValidPlayerId(TPlayerId id) {
    return id != 0 && id != 0xFFFFFFFFu;
}

enum class TFrameType : std::uint8_t {
    Hello = 1,      // client: application id (16 bytes), name
    Welcome,        // host: your id, host id, player count, players
    Refuse,         // host: reason byte; the link closes
    PlayerAdded,    // host: id, name
    PlayerDeleted,  // host: id
    Data,           // client: to id, message; host: from id, message
    Bye,            // orderly leave
    Ping,           // answered by Pong with the same payload
    Pong,
};

enum class TRefuseReason : std::uint8_t { Full = 1, WrongApplication = 2 };

// Why a join did not come about.
enum class TJoinFailure : std::uint8_t {
    None,
    NoSession,     // no session of that name in this process
    HostNotFound,  // the address names no machine
    Refused,       // nothing listens at the address and port
    NoAnswer,      // the host did not answer in time
    LinkBroken,    // the line broke before the host answered
    Full,          // the host has all its machines
    OtherGame,     // the host runs another application
    BrokenAnswer,  // the host's answer made no sense
};

// A player's name as the session carries it: valid UTF-8 without control characters, at most
// MaxNameBytes bytes, never cut inside a character; "Player" when nothing is left.
std::string CleanPlayerName(std::string_view raw);

struct TFrame {
    TFrameType Type;
    QByteArray Payload;
};

QByteArray EncodeFrame(TFrameType type, const QByteArray& payload);

// Splits a byte stream into frames. A broken stream (empty or oversized length, unknown type)
// makes Feed return false; nothing after the fault is decoded.
class TFrameReader {
public:
    bool Feed(const char* data, std::size_t size, std::vector<TFrame>& out);
    // The same a frame at a time: Next takes the next whole frame, false when there is none yet
    // or the stream broke there.
    void Append(const char* data, std::size_t size);
    bool Next(TFrame& out);
    // Bytes appended and not taken.
    std::size_t Buffered() const { return std::size_t(buffer_.size() - at_); }
    // A whole frame, or the fault that breaks the stream, waits to be taken.
    bool HasFrame() const;
    bool Broken() const { return broken_; }

private:
    // The whole length of the frame at at_: 0 while it is not all there, -1 for a fault.
    qsizetype frameAt() const;

    QByteArray buffer_;
    qsizetype at_ = 0;  // the first byte not taken
    bool broken_ = false;
};

struct TPlayerInfo {
    TPlayerId Id = 0;
    std::string Name;
    bool Remote = true;
};

// One end of a reliable byte link.
class TLink {
public:
    virtual ~TLink() = default;
    virtual void Write(const QByteArray& bytes) = 0;
    // Closes after what was written has gone out.
    virtual void Close() = 0;
    // Closes at once; what was not sent is dropped.
    virtual void Abort() { Close(); }
    // Bytes written and not gone out yet.
    virtual std::size_t Backlog() const { return 0; }
    // Bytes arrived and not handed over yet.
    virtual std::size_t Arrived() const { return 0; }
    // While not reading, OnBytes is not called: what arrives waits (a socket leaves it to the
    // sender). What came before the end is still handed over when the link closes.
    virtual void SetReading(bool /*reading*/) {}
    // What a join that the link's end cuts short reports.
    virtual TJoinFailure CloseReason() const { return TJoinFailure::LinkBroken; }
    // The far end's address: links of one address share its places among the links that have
    // not said hello.
    virtual QString Address() const { return {}; }
    std::function<void(const QByteArray&)> OnBytes;
    std::function<void()> OnClosed;
};

class TDXPlay {
public:
    // Machines only meet sessions of the same application identifier (16 bytes).
    explicit TDXPlay(QByteArray applicationId);
    ~TDXPlay();
    TDXPlay(const TDXPlay&) = delete;
    TDXPlay& operator=(const TDXPlay&) = delete;

    // Host a session; port 0 picks a free port. False with the reason when listening fails.
    bool HostTcp(const QHostAddress& address, quint16 port, const std::string& name,
                 QAbstractSocket::SocketError* error = nullptr);
    quint16 Port() const;
    // Join a session; OnJoined reports the outcome once.
    void JoinTcp(const QString& host, quint16 port, const std::string& name);
    // Host a session whose machines come as links handed to Accept.
    void HostLinks(const std::string& name);
    // Joins the session at the far end of a link that is already open.
    void JoinLink(std::unique_ptr<TLink> link, const std::string& name);
    // Takes a link to a machine that wants to join (the TCP server uses it).
    void Accept(std::unique_ptr<TLink> link);
    // Orderly leave: the others see this machine deleted. Also done by the destructor.
    void Close();

    bool Opened() const { return localId_ != 0; }
    bool IsHost() const { return host_; }
    TPlayerId LocalPlayerId() const { return localId_; }
    TPlayerId HostPlayerId() const { return hostId_; }
    const std::vector<TPlayerInfo>& Players() const { return players_; }
    // A machine of the session, or one that left while its leaving waits to be dispatched.
    const TPlayerInfo* FindPlayer(TPlayerId id) const;

    // Sends one message (MinMessageSize to MaxMessageSize bytes) to a player or to AllPlayers.
    // False when refused; a player that is gone gets nothing.
    bool Send(TPlayerId to, const void* data, std::size_t size);
    void Ping();

    // Bytes waiting to go out to a machine (0 for one not linked); bytes of the events waiting
    // for dispatch.
    std::size_t Backlog(TPlayerId id) const;
    std::size_t QueuedBytes() const { return queuedBytes_; }

    // Player events and messages wait until dispatch is enabled; a handler is never entered
    // again while one runs, and runs from the event loop, so it may open a modal dialog.
    void SetDispatch(bool enabled);
    bool Dispatch() const { return dispatch_; }

    std::function<void(const TPlayerInfo&)> OnAddPlayer;
    std::function<void(const TPlayerInfo&)> OnDeletePlayer;
    std::function<void(TPlayerId from, const std::uint8_t* data, std::size_t size)> OnMessage;
    // The link to the host broke without a goodbye.
    std::function<void()> OnSessionLost;
    // Client: the join was answered (true) or refused or failed (false, with the reason).
    std::function<void(bool joined, TJoinFailure why)> OnJoined;
    // The answer to Ping arrived (not queued).
    std::function<void()> OnPong;

private:
    struct TPeer;
    class TListener;
    struct TEvent {
        enum Kind { Add, Delete, Message, Lost } What;
        TPlayerInfo Player;
        QByteArray Data;
    };
    // The link an event came by: on a host the machine it is about, on a client the host.
    TPlayerId sourceOf(const TEvent& event) const { return host_ ? event.Player.Id : 0; }
    TPeer* peerOf(TPlayerId source) const;

    void attach(TPeer& peer);
    // Every write to a link: one whose machine stopped reading is dropped (soon, not inside the
    // loops that write).
    void write(TPeer& peer, const QByteArray& bytes);
    void dropStalled();
    void updateReading();
    void nextRound();
    void onBytes(TPeer& peer, const QByteArray& bytes);
    void takeFrames(TPeer& peer);
    void acceptTcp(qintptr descriptor);
    // False when a new link from the address finds no place.
    bool makeRoomForLink(const QString& address);
    void discard(std::unique_ptr<TLink> link);
    void onClosed(TPeer& peer);
    void hostFrame(TPeer& peer, const TFrame& frame);
    void clientFrame(const TFrame& frame);
    void hostHello(TPeer& peer, const QByteArray& payload);
    // The bytes relayed to other machines.
    std::size_t hostDeliver(TPlayerId from, TPlayerId to, const QByteArray& message);
    void dropPeer(TPeer& peer, bool reportLost);
    void removePlayer(TPlayerId id);
    bool takeWelcome(const QByteArray& payload);
    void joinFailed(TJoinFailure why);
    void startHost(const std::string& name);
    void startClient(std::unique_ptr<TLink> link, const std::string& name);
    void reset();
    TPlayerId newPlayerId() const;
    void post(TEvent event);
    void drain();
    void drainLater();
    void reap();

    QByteArray appId_;
    QObject context_;
    // The join's deadline goes with this machine, as the hello deadlines go with their links.
    QTimer joinDeadline_;
    std::unique_ptr<TListener> server_;
    std::vector<std::unique_ptr<TPeer>> peers_;
    std::vector<std::unique_ptr<TPeer>> dead_;
    std::vector<TPlayerInfo> players_;
    // Machines that left and whose leaving has not been dispatched yet: what they sent before
    // still finds its sender.
    std::vector<TPlayerInfo> departed_;
    TPlayerId localId_ = 0;
    TPlayerId hostId_ = 0;
    bool host_ = false;
    bool joining_ = false;
    int joinAttempt_ = 0;  // numbers the links a host takes
    std::string localName_;
    // The events waiting for dispatch, by the link they came by, and the links' turns.
    std::map<TPlayerId, std::deque<TEvent>> queues_;
    std::deque<TPlayerId> turns_;
    std::size_t queuedBytes_ = 0;
    bool dispatch_ = false;
    bool dispatching_ = false;
    bool drainPosted_ = false;
    bool drainLater_ = false;
    bool dropPosted_ = false;
    // Runs while some machine has taken something of its round or has frames waiting.
    QTimer round_;
    std::chrono::steady_clock::time_point roundStart_;
};

}  // namespace platform::dx
