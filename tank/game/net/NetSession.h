#pragma once
// The network game of one game window, beside the host's and the client's roles. On a host it
// follows the screen states and the stage and tells the clients what they report, sends the sounds
// every machine hears and a frame whenever the network speed says so, and steers the player tanks
// by every machine's keys. On a client it applies what the host sends to the maps, the stage and
// the sprites and answers each frame with this machine's keys. Chat goes both ways. The window
// draws, reads the keys and shows the dialogs: what the session needs of it is TNetView.

#include "platform/dx/ImageList.h"
#include "platform/dx/Play.h"
#include "tank/game/loop/CommonDM.h"
#include "tank/game/loop/GameEvents.h"
#include "tank/game/loop/GameState.h"
#include "tank/game/net/ChatHistory.h"
#include "tank/game/net/NetRoles.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace tank {

class TMineClient;
class TNetSteering;
class TScreenStates;
class TSpriteEngine;
class TStage;

// The provider a saved network game names: the session's one kind of connection.
inline constexpr const char* SavedProviderName = "TCP/IP";

// What a network session asks of the game window.
class TNetView {
public:
    virtual ~TNetView() = default;
    // This machine's keys as the six states of each player: player 1 in the low byte, player 2
    // in the high byte. Read once per logic tick of a host and once per frame of a client.
    virtual std::uint16_t ReadInput() = 0;
    // Client: a host message is about to change the picture; the display must be ready for it.
    virtual void PrepareDisplay() {}
    // Client: the host's frame, moveCount game time units after its last one, is to be drawn.
    virtual void ClientRenderFrame(int moveCount) = 0;
    // Machines came or went, or their rights changed: an open options dialog shows them anew.
    virtual void PlayersChanged() {}
    virtual void AddChatLine(const QString& sender, const QString& text, std::uint32_t color) = 0;
    // Client: the game is over for this machine and the user is told why; with close the window
    // ends once the user has read it.
    virtual void GameOver(const QString& why, bool close) = 0;
};

// The parts of the running game the session reads and changes.
struct TNetGame {
    TSpriteEngine& Engine;
    TStage& Stage;
    TScreenStates& States;
    const platform::dx::TDXImageList& Images;
    int WaveCount = 0;
};

class TNetSession : private TGameEvents {
public:
    // mode is gmHost or gmClient. The session's events are dispatched from here on.
    TNetSession(TGameMode mode, platform::dx::TDXPlay& play, const TNetGame& game, TNetView& view,
                int networkSpeed);
    ~TNetSession() override;
    TNetSession(const TNetSession&) = delete;
    TNetSession& operator=(const TNetSession&) = delete;

    // The role this machine plays; the other is nullptr.
    TNetHost* Host() const { return host_.get(); }
    TNetClient* Client() const { return client_.get(); }
    TNetRole& Role() const;

    void SetNetworkSpeed(int speed);
    // Host: the smoothed bytes per second sent to the clients; 0 on a client.
    double ByteRate() const;

    // Host, every logic tick before the tanks decide: the host's own keys steer as any machine's.
    void LocalInput();
    // Host, after each frame drawn with the game time it brought: the clients' frame when due.
    void FrameDrawn(int elapsed);
    // Host: a sound every machine hears.
    void BroadcastSound(int index);
    // Host: while held (a help page is read), the clients keep the background they were shown.
    void HoldStageLook(bool hold);
    // The options page confirmed its rights rows; a host sends every machine the new rights.
    void ApplyRights(const std::vector<TPlayerId>& ids, const std::vector<TRightsPlayer>& rows,
                     const TPlayerRights& defaults);

    // The machines a chat line can be sent to.
    std::vector<TChatAddressee> ChatAddressees() const;
    // Sends the line; it shows here too unless this machine hides its own lines.
    void SendChat(const TChatSend& line);

    // Host: what a saved game records of the session (provider, session and player name).
    void RecordSession(TSaveRecord& rec) const;

private:
    void MapsReset() override;
    void MapsLoaded() override;
    void StageLookChanged() override;
    void CurtainChanged() override;

    void startHost();
    void startClient();
    void watchPlayers();
    void prepareHostMessage(TMsgServer& server, int kind);
    void hostMessage(int kind);
    void chatLine(const TChatLine& line);

    platform::dx::TDXPlay& play_;
    TNetGame game_;
    TNetView& view_;
    std::unique_ptr<TNetHost> host_;
    std::unique_ptr<TNetClient> client_;
    std::unique_ptr<TNetSteering> steering_;
    std::optional<QString> heldBackName_;
    // A client's mines as the host's cell states announce them; the engine owns it.
    TMineClient* mines_ = nullptr;
};

}  // namespace tank
