/*
 * Ties a network role to the running game. The constructor creates a host or a client, sets the
 * network speed, wraps the connection's player callbacks so the view learns of player changes, and
 * only then turns on dispatch. As host, the session observes the screen states and stage and turns
 * their events into messages, and OnPrepare fills each message kind from the game's maps, engine
 * and stage. As client, it creates a mine sprite and two client sprites that draw what the host
 * sent, and applies each stored host message to the maps, stage, sounds and view. Chat goes out
 * through whichever role exists.
 */
#include "tank/game/net/NetSession.h"

#include "tank/game/loop/ScreenStates.h"
#include "tank/game/loop/Stage.h"
#include "tank/game/net/ClientSprites.h"
#include "tank/game/net/NetHostFrame.h"
#include "tank/game/net/NetSteering.h"
#include "tank/game/rules/DefineSpriteArms.h"
#include "tank/game/rules/GbkText.h"
#include "tank/game/sprites/DefineSpriteMaps.h"
#include "tank/game/sprites/Random.h"

#include <string>

namespace tank {

static_assert(std::char_traits<char>::length(TScreenStates::CreditLines[0]) <= NetTextLength &&
                  std::char_traits<char>::length(TScreenStates::CreditLines[1]) <= NetTextLength,
              "a credit line longer than a network text entry is cut on clients");

namespace {

using platform::dx::TPlayerInfo;

}  // namespace

TNetSession::TNetSession(TGameMode mode, platform::dx::TDXPlay& play, const TNetGame& game,
                         TNetView& view, int networkSpeed)
    : play_(play), game_(game), view_(view) {
    if (mode == gmHost)
        startHost();
    else
        startClient();
    // SetNetworkSpeed only affects a host, so it must follow startHost.
    SetNetworkSpeed(networkSpeed);
    // Runs after the role is built, so it wraps the role's own player handlers (and a client's
    // game-over handler). Dispatch starts once every hook is in place.
    watchPlayers();
    play_.SetDispatch(true);
}

TNetSession::~TNetSession() {
    // Dispatch stops first. steering_ goes before host_, which it was given at construction, and
    // the roles' destructors clear the remaining callbacks.
    play_.SetDispatch(false);
    play_.OnSessionLost = nullptr;
    play_.OnAddPlayer = nullptr;
    play_.OnDeletePlayer = nullptr;
    game_.States.Observers.Remove(this);
    game_.Stage.Observers.Remove(this);
    steering_.reset();
    host_.reset();
    client_.reset();
}

TNetRole& TNetSession::Role() const {
    // Exactly one of host_ and client_ is set, chosen by the constructor's mode.
    if (host_) return *host_;
    return *client_;
}

void TNetSession::SetNetworkSpeed(int speed) {
    if (host_) host_->NetworkSpeed = speed;
}

double TNetSession::ByteRate() const {
    return host_ ? host_->ByteRate : 0;
}

// ---- host ----

void TNetSession::startHost() {
    host_ = std::make_unique<TNetHost>(play_);
    host_->OnPrepare = [this](TMsgServer& server, int kind) { prepareHostMessage(server, kind); };
    host_->OnChatLine = [this](const TChatLine& line) { chatLine(line); };
    steering_ = std::make_unique<TNetSteering>(
        *host_, play_, *GameGeneral, [this](int p) { return game_.States.HandlePlayerFire(p); });
    game_.States.Observers.Add(this);
    game_.Stage.Observers.Add(this);
}

void TNetSession::LocalInput() {
    if (steering_) steering_->LocalInput(view_.ReadInput());
}

void TNetSession::FrameDrawn(int elapsed) {
    if (host_) host_->NetworkFrame(elapsed);
}

void TNetSession::BroadcastSound(int index) {
    // Only a host queues sounds, and a negative index is dropped.
    if (host_ && index >= 0) host_->MsgServer().Add_SoundData(std::uint16_t(index));
}

void TNetSession::HoldStageLook(bool hold) {
    // While held, MSG_STAGELOOK keeps sending the background name captured here, even if the
    // stage's name changes.
    if (hold)
        heldBackName_ = game_.Stage.BackName;
    else
        heldBackName_.reset();
}

void TNetSession::ApplyRights(const std::vector<TPlayerId>& ids,
                              const std::vector<TRightsPlayer>& rows,
                              const TPlayerRights& defaults) {
    Role().ApplyRights(ids, rows, defaults);
    // A host broadcasts the new rights at once; a client's AcceptMsg choices stay local.
    if (host_) host_->HostSend(MSG_RIGHTS);
}

void TNetSession::MapsReset() {
    // These observer events arrive only on a host, because only startHost registers the session,
    // so host_ is set.
    host_->HostSend(MSG_MAPRESET);
}

void TNetSession::MapsLoaded() {
    host_->HostSend(MSG_MAP);
}

void TNetSession::StageLookChanged() {
    host_->HostSend(MSG_STAGELOOK);
}

void TNetSession::CurtainChanged() {
    host_->HostSend(MSG_CURTAIN);
}

void TNetSession::prepareHostMessage(TMsgServer& server, int kind) {
    const TStage& stage = game_.Stage;
    switch (kind) {
        case MSG_CURTAIN:
            server.SetCurtainName(EncodeGbk(stage.CurtainName));
            break;
        case MSG_STAGELOOK:
            server.SetStageLook(GroundMap->BackColor, stage.StageFlags[0] != 0,
                                stage.StageFlags[1] != 0,
                                EncodeGbk(heldBackName_.value_or(stage.BackName)));
            break;
        case MSG_MAP:
            PrepareFullMap(server, *GroundMap, *WallMap);
            break;
        case MSG_CHANGES:
            PrepareChanges(server, *GroundMap, *WallMap, GameGeneral.get());
            break;
        case MSG_SPRITES:
            CollectSprites(server, game_.Engine, WallMap, game_.Images);
            break;
        default:
            break;
    }
}

void TNetSession::RecordSession(TSaveRecord& rec) const {
    if (!host_) return;
    rec.ProviderName = SavedProviderName;
    // The session name is the connection's port as text. The player name is the local player's
    // name in GBK, cut to HiscoreNameBytes.
    rec.SessionName = std::to_string(play_.Port());
    if (const TPlayerInfo* me = play_.FindPlayer(play_.LocalPlayerId()))
        rec.PlayerName = CutGbk(EncodeGbk(QString::fromStdString(me->Name)), HiscoreNameBytes);
}

// ---- client ----

void TNetSession::startClient() {
    client_ = std::make_unique<TNetClient>(play_);
    client_->MsgClient.SetIndexLimits(game_.Images.Count(), game_.WaveCount);
    client_->OnHostMessage = [this](int kind) { hostMessage(kind); };
    client_->OnReadInput = [this] {
        const std::uint16_t bits = view_.ReadInput();
        // The low byte holds player 1's bits and the high byte player 2's.
        return std::array<std::uint8_t, 2>{std::uint8_t(bits & 0xFF), std::uint8_t(bits >> 8)};
    };
    client_->OnChatLine = [this](const TChatLine& line) { chatLine(line); };
    client_->OnClosed = [this](const std::string& why) {
        view_.GameOver(QString::fromStdString(why), true);
    };
    // Wraps the role's leave handler and adds a game-over when the host leaves, unless the client
    // already closed itself.
    play_.OnDeletePlayer = [this, deleted = play_.OnDeletePlayer](const TPlayerInfo& p) {
        if (deleted) deleted(p);
        if (!client_->ClientClosed && p.Id == play_.HostPlayerId())
            view_.GameOver(QStringLiteral("游戏主机已经退出，请按[ESC]退出游戏。"), false);
    };
    play_.OnSessionLost = [this] {
        view_.GameOver(QStringLiteral("跟游戏主机失去联系，请按[ESC]退出游戏。"), false);
    };

    TSpriteEngine& engine = game_.Engine;
    mines_ = new TMineClient(&engine);
    // Z order: mines at 0, the background client sprite at 2, the foreground at 10.
    mines_->SetZ(0);
    mines_->MineImage = game_.Images.Items(5);
    auto* background = new TClientSprite(&engine, client_->MsgClient, game_.Images, false);
    background->SetZ(2);
    auto* foreground = new TClientSprite(&engine, client_->MsgClient, game_.Images, true);
    foreground->SetZ(10);
}

void TNetSession::hostMessage(int kind) {
    // Nothing is applied after the client closed.
    if (client_->ClientClosed) return;
    view_.PrepareDisplay();
    const TMsgClient& msg = client_->MsgClient;
    switch (kind) {
        case MSG_FRAME:
            view_.ClientRenderFrame(msg.FrameTime());
            break;
        case MSG_CURTAIN:
            game_.Stage.SetCurtainPicture(msg.CurtainName());
            break;
        case MSG_STAGELOOK:
            GroundMap->SetBackColor(msg.StageColor());
            game_.Stage.SetBackgroundPicture(msg.BackgroundName());
            break;
        case MSG_MAP:
            ClientApplyMap(*GroundMap, *WallMap, *mines_, msg, GameRandom());
            break;
        case MSG_CHANGES:
            ClientApplyChanges(*GroundMap, *WallMap, *mines_, msg, GameRandom());
            // A change message's explosions are recreated locally from their packed entries.
            for (const TNetEntry& blast : msg.Explosions())
                TExploseSprite::CreatePacked(&game_.Engine, blast.data());
            break;
        case MSG_SOUNDS:
            for (std::uint16_t wave : msg.Sounds()) PlaySound(wave, false);
            break;
        case MSG_MAPRESET:
            ClientResetMaps(*GroundMap, *WallMap, *mines_);
            break;
        case MSG_RIGHTS:
            view_.PlayersChanged();
            break;
        default:
            break;
    }
}

// ---- both ----

void TNetSession::watchPlayers() {
    // Each wrapper tells the view first, then calls the handler it replaced.
    play_.OnAddPlayer = [this, added = play_.OnAddPlayer](const TPlayerInfo& p) {
        view_.PlayersChanged();
        if (added) added(p);
    };
    play_.OnDeletePlayer = [this, deleted = play_.OnDeletePlayer](const TPlayerInfo& p) {
        view_.PlayersChanged();
        if (deleted) deleted(p);
    };
}

void TNetSession::chatLine(const TChatLine& line) {
    // The session's own lines are made here; what a machine typed comes as code page 936.
    const bool system = line.Sender == ChatSystemSender;
    view_.AddChatLine(QString::fromStdString(line.Sender),
                      system ? QString::fromStdString(line.Text) : DecodeChatText(line.Text),
                      line.Color);
}

std::vector<TChatAddressee> TNetSession::ChatAddressees() const {
    std::vector<TChatAddressee> remotes;
    for (const TPlayerInfo& p : play_.Players())
        if (p.Remote) remotes.push_back({QString::fromStdString(p.Name), p.Id});
    return remotes;
}

void TNetSession::SendChat(const TChatSend& line) {
    TMsgBytes bytes;
    if (host_) {
        TMsgServer& server = host_->MsgServer();
        server.ChatText = ChatWireText(line.Text);
        server.ChatColor = line.Color;
        bytes = server.BuildMessage(MSG_CHAT);
    } else {
        client_->MsgClient.ChatText = ChatWireText(line.Text);
        client_->MsgClient.ChatColor = line.Color;
        bytes = client_->MsgClient.BuildChat();
    }
    if (!bytes.empty()) play_.Send(line.Target, bytes.data(), bytes.size());
    // The local echo uses the typed text, not the wire text, and appears only when this machine
    // accepts chat from itself.
    if (Role().ShowsChatFrom(play_.LocalPlayerId()))
        view_.AddChatLine(QStringLiteral("送给：") + line.TargetName, line.Text, line.Color);
}

}  // namespace tank
