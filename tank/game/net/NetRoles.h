#pragma once
// The host and client sides of a network game, between the connection (TDXPlay) and the game's
// network session (TNetSession). The host sends frames at the network speed to the machines that
// acknowledged the last one, answers text requests, takes remote input and keeps each machine's
// rights; the client handles only what the session's host sends (chat from anybody) and answers
// each frame with its acknowledgement, its input and its text requests. The network session fills
// and applies the messages through the hooks.

#include "platform/dx/Play.h"
#include "tank/game/loop/GameClock.h"
#include "tank/game/net/DefineNetwork.h"

#include <QString>
#include <cstdint>

#include <functional>
#include <map>
#include <memory>
#include <optional>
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

// The sender of the lines the session writes itself (a machine joined or left); their text is
// UTF-8, not code page 936.
inline constexpr const char* ChatSystemSender = "（系统信息）";

struct TChatLine {
    std::string Sender;  // as shown, UTF-8
    std::string Text;    // code page 936, as on the wire
    std::uint32_t Color = 0;
};

// A machine of the session as the network page shows it; Rights empty when it has no record yet.
struct TRightsPlayer {
    QString Name;
    std::optional<TPlayerRights> Rights;
};

// What the host and a client share: each machine's rights as this machine knows them, and the
// rows of the options page that show and change them.
class TNetRole {
public:
    virtual ~TNetRole() = default;
    TNetRole(const TNetRole&) = delete;
    TNetRole& operator=(const TNetRole&) = delete;

    TPlayerRights DefaultRights{0, 1, 1, 1};
    TPlayerRights GetPlayerRights(TPlayerId player) const;
    // Chat from a machine without a rights record of its own is always shown.
    bool ShowsChatFrom(TPlayerId player) const;

    // The machine itself first, then the others in the session's order; ids gets the machine
    // each row stands for.
    std::vector<TRightsPlayer> RightsRows(std::vector<TPlayerId>& ids) const;
    // The rows as the session now stands, for a page showing `shown` for `ids` with `defaults`:
    // what the user changed there and has not confirmed yet stays with its machine. ids and
    // defaults become those of the new rows.
    std::vector<TRightsPlayer> RefreshRows(std::vector<TPlayerId>& ids,
                                           const std::vector<TRightsPlayer>& shown,
                                           TPlayerRights& defaults) const;
    // The page confirmed; rows of machines that left meanwhile are ignored.
    virtual void ApplyRights(const std::vector<TPlayerId>& ids,
                             const std::vector<TRightsPlayer>& rows,
                             const TPlayerRights& defaults) = 0;

protected:
    explicit TNetRole(platform::dx::TDXPlay& play) : play_(play) {}
    // What of a row the user changed on the page counts against the session's rights.
    virtual TPlayerRights keepEdited(TPlayerRights now, const TPlayerRights& edited) const = 0;

    platform::dx::TDXPlay& play_;
    std::map<TPlayerId, TPlayerRights> rights_;
};

class TNetHost : public TNetRole {
public:
    explicit TNetHost(platform::dx::TDXPlay& play);
    ~TNetHost() override;

    TMsgServer& MsgServer() { return *msgServer_; }
    void SetPlayerRights(TPlayerId player, const TPlayerRights& rights);
    // Every row of the page is the host's to set.
    void ApplyRights(const std::vector<TPlayerId>& ids, const std::vector<TRightsPlayer>& rows,
                     const TPlayerRights& defaults) override;
    const std::vector<TPlayerId>& ReadyClients() const { return ready_; }
    int NetworkSpeed = 2;
    int NetElapsed = 0;
    std::int64_t BytesSent = 0;
    double ByteRate = 0;

    // Fills what a kind needs before it is built (caches, names, sprites) from the game.
    std::function<void(TMsgServer&, int kind)> OnPrepare;
    // A machine's input bits for player 1 and 2 (ApplyRemoteInput).
    std::function<void(TPlayerId, std::uint8_t, std::uint8_t)> OnRemoteInput;
    std::function<void(const TChatLine&)> OnChatLine;
    std::function<void(const platform::dx::TPlayerInfo&)> OnPlayerLeft;
    // The options page changed machines' rights.
    std::function<void()> OnRightsChanged;

    void HostSend(int kind, TPlayerId to = platform::dx::AllPlayers);
    // Game time passed in the drawing pass; sends the frame when its time has come. An error
    // while the frame is prepared drops the rest of it and leaves the counters alone.
    void NetworkFrame(int elapsed);

protected:
    TPlayerRights keepEdited(TPlayerRights, const TPlayerRights& edited) const override {
        return edited;
    }

private:
    void added(const platform::dx::TPlayerInfo& p);
    void deleted(const platform::dx::TPlayerInfo& p);
    void message(TPlayerId from, const std::uint8_t* data, std::size_t size);

    std::unique_ptr<TMsgServer> msgServer_;
    std::vector<TPlayerId> ready_;
    std::map<TPlayerId, int> replies_;  // text requests answered since the last frame
};

class TNetClient : public TNetRole {
public:
    explicit TNetClient(platform::dx::TDXPlay& play);
    ~TNetClient() override;

    TMsgClient MsgClient;
    TPlayerId HostPlayer = 0;
    bool ClientClosed = false;
    // Whether this machine shows chat from a machine of the session: its own choice, which the
    // host's rights never override.
    void SetAcceptMsg(TPlayerId player, bool accept);
    // A client decides only whether it reads chat; the host's rights come with MSG_RIGHTS.
    void ApplyRights(const std::vector<TPlayerId>& ids, const std::vector<TRightsPlayer>& rows,
                     const TPlayerRights& defaults) override;

    // A valid host message was stored; the game applies it.
    std::function<void(int kind)> OnHostMessage;
    // The frame's input bits for player 1 and 2 (only asked for rights this machine has).
    std::function<std::array<std::uint8_t, 2>()> OnReadInput;
    // Why the game ended: a refused version or a kick.
    std::function<void(const std::string& message)> OnClosed;
    std::function<void(const TChatLine&)> OnChatLine;

protected:
    TPlayerRights keepEdited(TPlayerRights now, const TPlayerRights& edited) const override {
        now.AcceptMsg = edited.AcceptMsg;
        return now;
    }

private:
    void message(TPlayerId from, const std::uint8_t* data, std::size_t size);
    void applyRights();
    void close(const std::string& message);
    void send(TMsgBytes bytes);
};

}  // namespace tank
