#pragma once
// The host and client sides of a network game, between the session and the game window. The host
// sends frames at the network speed to the machines that acknowledged the last one, answers text
// requests, takes remote input and keeps each machine's rights; the client handles only what the
// session's host sends (chat from anybody) and answers each frame with its acknowledgement, its
// input and its text requests. The window fills and applies the messages through the hooks.

#include "platform/dx/Play.h"
#include "tank/game/DefineNetwork.h"
#include "tank/game/GameClock.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace tank {

using platform::dx::TPlayerId;

// The session identifier of the game: machines only meet sessions of the same one.
QByteArray NetApplicationId();

// Text requests a machine has answered between two network frames; a client that plays asks once
// after each frame.
inline constexpr int MaxTextRepliesPerFrame = 2;

// Game version numbers sent to and checked by clients.
inline constexpr std::array<std::int16_t, 4> NetGameVersion{1, 2, 2, 184};

struct TChatLine {
    std::string Sender;  // as shown, UTF-8
    std::string Text;    // code page 936, as on the wire
    std::uint32_t Color = 0;
};

class TNetHost {
public:
    explicit TNetHost(platform::dx::TDXPlay& play);
    ~TNetHost();

    TMsgServer& MsgServer() { return *msgServer_; }
    TPlayerRights DefaultRights{0, 1, 1, 1};
    TPlayerRights GetPlayerRights(TPlayerId player) const;
    void SetPlayerRights(TPlayerId player, const TPlayerRights& rights);
    // Chat from a machine without a rights record of its own is always shown.
    bool ShowsChatFrom(TPlayerId player) const;
    const std::vector<TPlayerId>& ReadyClients() const { return ready_; }
    int NetworkSpeed = 2;
    int NetElapsed = 0;
    std::int64_t BytesSent = 0;
    double ByteRate = 0;

    // Fills what a kind needs before it is built (caches, names, sprites); the window's part.
    std::function<void(TMsgServer&, int kind)> OnPrepare;
    // A machine's input bits for player 1 and 2 (ApplyRemoteInput).
    std::function<void(TPlayerId, std::uint8_t, std::uint8_t)> OnRemoteInput;
    std::function<void(const TChatLine&)> OnChatLine;
    std::function<void(const platform::dx::TPlayerInfo&)> OnPlayerLeft;

    void HostSend(int kind, TPlayerId to = platform::dx::AllPlayers);
    // Game time passed in the drawing pass; sends the frame when its time has come. An error
    // while the frame is prepared drops the rest of it and leaves the counters alone.
    void NetworkFrame(int elapsed);

private:
    void added(const platform::dx::TPlayerInfo& p);
    void deleted(const platform::dx::TPlayerInfo& p);
    void message(TPlayerId from, const std::uint8_t* data, std::size_t size);

    platform::dx::TDXPlay& play_;
    std::unique_ptr<TMsgServer> msgServer_;
    std::map<TPlayerId, TPlayerRights> rights_;
    std::vector<TPlayerId> ready_;
    std::map<TPlayerId, int> replies_;  // text requests answered since the last frame
};

class TNetClient {
public:
    explicit TNetClient(platform::dx::TDXPlay& play);
    ~TNetClient();

    TMsgClient MsgClient;
    TPlayerId HostPlayer = 0;
    bool ClientClosed = false;
    TPlayerRights DefaultRights{0, 1, 1, 1};
    TPlayerRights GetPlayerRights(TPlayerId player) const;
    bool ShowsChatFrom(TPlayerId player) const;
    // Whether this machine shows chat from a machine of the session: its own choice, which the
    // host's rights never override.
    void SetAcceptMsg(TPlayerId player, bool accept);

    // A valid host message was stored; the window applies it (ClientHandleMessage).
    std::function<void(int kind)> OnHostMessage;
    // The frame's input bits for player 1 and 2 (only asked for rights this machine has).
    std::function<std::array<std::uint8_t, 2>()> OnReadInput;
    // Why the game ended: a refused version or a kick.
    std::function<void(const std::string& message)> OnClosed;
    std::function<void(const TChatLine&)> OnChatLine;

private:
    void message(TPlayerId from, const std::uint8_t* data, std::size_t size);
    void applyRights();
    void close(const std::string& message);
    void send(TMsgBytes bytes);

    platform::dx::TDXPlay& play_;
    std::map<TPlayerId, TPlayerRights> rights_;
};

}  // namespace tank
