/*
 * Implements the host and client roles over one TDXPlay; each hooks the connection's add, delete
 * and message callbacks in its constructor and clears them in its destructor. The host keeps a
 * TMsgServer, a ready_ list of remote machines that acknowledged the last frame, and a per-machine
 * count of text replies. NetworkFrame sends its kinds only while some machine is ready. Sprites
 * and the frame go only to ready machines, and the frame empties ready_, so a machine must
 * acknowledge again to get the next one. The client pins HostPlayer on the first valid
 * MSG_VERSION, takes game messages only from it, and answers each MSG_FRAME with an
 * acknowledgement, its input and a text request.
 */
#include "tank/game/net/NetRoles.h"

#include <QUuid>

#include <algorithm>
#include <exception>
#include <utility>

namespace tank {

using platform::dx::AllPlayers;
using platform::dx::TPlayerInfo;

namespace {

constexpr std::uint32_t LightGreen = 0x0080FF80;  // TColor: blue, green, red from the high byte
constexpr std::uint32_t LightRed = 0x008080FF;

// Built as UTF-8 under ChatSystemSender, which TNetSession::chatLine shows without decoding.
TChatLine joinedLine(const TPlayerInfo& p) {
    return {ChatSystemSender, p.Name + " 加入游戏。", LightGreen};
}
TChatLine leftLine(const TPlayerInfo& p) {
    return {ChatSystemSender, p.Name + " 离开游戏。", LightRed};
}

// Clears the three callbacks that capture the role, so the connection can't call into a destroyed
// one.
void unhook(platform::dx::TDXPlay& play) {
    play.OnAddPlayer = nullptr;
    play.OnDeletePlayer = nullptr;
    play.OnMessage = nullptr;
}

}  // namespace

// Parsed from a fixed string, so every machine produces the same 16 bytes in RFC 4122 order.
QByteArray NetApplicationId() {
    return QUuid(QStringLiteral("{61AE8614-4993-4AE2-AC8E-CC7440F7A594}")).toRfc4122();
}

// ---- rights ----

TPlayerRights TNetRole::GetPlayerRights(TPlayerId player) const {
    // A machine without a record gets DefaultRights as they stand now, so later changes to the
    // defaults reach it too.
    const auto it = rights_.find(player);
    return it == rights_.end() ? DefaultRights : it->second;
}

bool TNetRole::ShowsChatFrom(TPlayerId player) const {
    const auto it = rights_.find(player);
    // A missing record counts as accepting, whatever DefaultRights.AcceptMsg says.
    return it == rights_.end() || it->second.AcceptMsg;
}

std::vector<TRightsPlayer> TNetRole::RightsRows(std::vector<TPlayerId>& ids) const {
    std::vector<TRightsPlayer> rows;
    // Two passes, local machines first and then remote ones, keep the session's order within each.
    // ids is appended to, not cleared, and every row gets rights.
    for (const bool remote : {false, true}) {
        for (const TPlayerInfo& p : play_.Players()) {
            if (p.Remote != remote) continue;
            ids.push_back(p.Id);
            rows.push_back({QString::fromStdString(p.Name), GetPlayerRights(p.Id)});
        }
    }
    return rows;
}

std::vector<TRightsPlayer> TNetRole::RefreshRows(std::vector<TPlayerId>& ids,
                                                 const std::vector<TRightsPlayer>& shown,
                                                 TPlayerRights& defaults) const {
    std::vector<TPlayerId> now;
    std::vector<TRightsPlayer> rows = RightsRows(now);
    // Edits are matched by machine id, not by row position, so machines joining or leaving don't
    // move an edit onto the wrong row. Machines new to the page keep their current rights.
    for (std::size_t i = 0; i < now.size(); ++i) {
        const auto was = std::find(ids.begin(), ids.end(), now[i]);
        if (was == ids.end()) continue;
        const std::size_t row = std::size_t(was - ids.begin());
        // Skipped when the old row lies past shown or either side has no rights.
        if (row >= shown.size() || !shown[row].Rights || !rows[i].Rights) continue;
        rows[i].Rights = keepEdited(*rows[i].Rights, *shown[row].Rights);
    }
    // The page's defaults get the same treatment against the current DefaultRights.
    defaults = keepEdited(DefaultRights, defaults);
    ids = std::move(now);
    return rows;
}

// ---- host ----

TNetHost::TNetHost(platform::dx::TDXPlay& play)
    : TNetRole(play), msgServer_(std::make_unique<TMsgServer>()) {
    play_.OnAddPlayer = [this](const TPlayerInfo& p) { added(p); };
    play_.OnDeletePlayer = [this](const TPlayerInfo& p) { deleted(p); };
    play_.OnMessage = [this](TPlayerId from, const std::uint8_t* d, std::size_t n) {
        message(from, d, n);
    };
}

TNetHost::~TNetHost() {
    unhook(play_);
}

void TNetHost::SetPlayerRights(TPlayerId player, const TPlayerRights& rights) {
    rights_[player] = rights;
    // A kicked machine leaves ready_, so it gets no further sprites or frames. message() ignores
    // it from then on.
    if (rights.Kicked) std::erase(ready_, player);
}

void TNetHost::ApplyRights(const std::vector<TPlayerId>& ids,
                           const std::vector<TRightsPlayer>& rows, const TPlayerRights& defaults) {
    DefaultRights = defaults;
    for (std::size_t i = 0; i < ids.size() && i < rows.size(); ++i) {
        // Rows of machines no longer in the session are dropped, and rows without rights leave the
        // record alone. The defaults are replaced in either case.
        if (rows[i].Rights && play_.FindPlayer(ids[i])) SetPlayerRights(ids[i], *rows[i].Rights);
    }
    if (OnRightsChanged) OnRightsChanged();
}

void TNetHost::added(const TPlayerInfo& p) {
    if (OnChatLine) OnChatLine(joinedLine(p));
    // The joining machine's messages come from a server of their own, so the frame lists, the
    // caches and the text table of the running game stay as they are.
    auto live = std::exchange(msgServer_, std::make_unique<TMsgServer>());
    try {
        // The joining machine gets the version and all rights. Unless new machines are kicked by
        // default, it also gets the curtain, stage look, full map and a frame, all built on the
        // temporary server.
        HostSend(MSG_VERSION, p.Id);
        HostSend(MSG_RIGHTS, p.Id);
        if (!DefaultRights.Kicked)
            for (int kind : {MSG_CURTAIN, MSG_STAGELOOK, MSG_MAP, MSG_FRAME}) HostSend(kind, p.Id);
    } catch (...) {
        // The live server is put back before rethrowing, so a failed send doesn't leave the game
        // on the temporary one.
        msgServer_ = std::move(live);
        throw;
    }
    msgServer_ = std::move(live);
    // A record of its own pins the kick on this machine, so a later change of DefaultRights
    // doesn't lift it.
    if (DefaultRights.Kicked) rights_[p.Id] = DefaultRights;
}

void TNetHost::deleted(const TPlayerInfo& p) {
    if (OnChatLine) OnChatLine(leftLine(p));
    // Removed from ready_ so broadcasts stop going to a departed id.
    std::erase(ready_, p.Id);
    if (OnPlayerLeft) OnPlayerLeft(p);
}

void TNetHost::message(TPlayerId from, const std::uint8_t* data, std::size_t size) {
    const TPlayerRights rights = GetPlayerRights(from);
    // A kicked machine is heard no more: no input, no chat, no place among the ready ones.
    if (rights.Kicked) return;
    const TPlayerInfo* sender = play_.FindPlayer(from);
    if (!sender) return;
    // The fields read below (input bits, chat text and color) belong to the message just parsed.
    switch (msgServer_->ParseClientMessage(data, size)) {
        case MSG_FRAME:
            // Only remote machines join ready_, and only once each. This acknowledgement makes
            // them eligible for the next sprites and frame.
            if (sender->Remote && std::find(ready_.begin(), ready_.end(), from) == ready_.end())
                ready_.push_back(from);
            break;
        case MSG_TEXTREQUEST: {
            // The count keeps growing past the limit. The map is cleared each network frame, so a
            // machine gets at most MaxTextRepliesPerFrame replies per frame.
            if (++replies_[from] > MaxTextRepliesPerFrame) break;
            const TMsgBytes reply = msgServer_->BuildTextReply();
            if (!reply.empty()) play_.Send(from, reply.data(), reply.size());
            break;
        }
        case MSG_INPUT:
            if (OnRemoteInput)
                OnRemoteInput(from, msgServer_->ReceivedInput[0], msgServer_->ReceivedInput[1]);
            break;
        case MSG_CHAT:
            // Chat is dropped when the host has turned off the sender's AcceptMsg.
            if (ShowsChatFrom(from) && OnChatLine)
                OnChatLine({"来自：" + sender->Name, msgServer_->ChatText, msgServer_->ChatColor});
            break;
        default:
            break;
    }
}

void TNetHost::HostSend(int kind, TPlayerId to) {
    // Does nothing unless this machine is the session's host.
    if (!play_.IsHost()) return;
    TMsgServer& server = *msgServer_;
    switch (kind) {
        case MSG_VERSION:
            server.SetVersion(NetGameVersion[0], NetGameVersion[1], NetGameVersion[2],
                              NetGameVersion[3]);
            break;
        case MSG_RIGHTS:
            // Id -1 carries DefaultRights ahead of each player's rights, and the client's
            // applyRights reads it back the same way.
            server.Add_PlayerInf({-1, DefaultRights});
            for (const TPlayerInfo& p : play_.Players())
                server.Add_PlayerInf({std::int32_t(p.Id), GetPlayerRights(p.Id)});
            break;
        case MSG_FRAME:
            server.SetFrameTime(std::uint16_t(std::clamp(NetElapsed, 0, 0xFFFF)));
            break;
        default:
            // Every other kind is filled by the session's OnPrepare before it is built.
            if (OnPrepare) OnPrepare(server, kind);
            break;
    }
    const TMsgBytes built = server.BuildMessage(kind);
    // An empty build sends nothing and counts no bytes.
    if (built.empty()) return;
    std::int64_t count = 0;
    if (to != AllPlayers) {
        play_.Send(to, built.data(), built.size());
        count = 1;
    } else if (kind == MSG_SPRITES || kind == MSG_FRAME) {
        for (TPlayerId id : ready_) play_.Send(id, built.data(), built.size());
        count = std::int64_t(ready_.size());
        if (kind == MSG_FRAME) ready_.clear();
    } else {
        play_.Send(AllPlayers, built.data(), built.size());
        // A broadcast's count leaves out this machine: with 4 players in the list, 3 copies are
        // counted.
        count = std::int64_t(play_.Players().size()) - 1;
    }
    // The max keeps an empty player list, where count is -1, from subtracting bytes.
    BytesSent += std::int64_t(built.size()) * std::max<std::int64_t>(count, 0);
}

void TNetHost::NetworkFrame(int elapsed) {
    // Bounded, so a long stall cannot wrap the count.
    NetElapsed = std::clamp(NetElapsed + std::max(elapsed, 0), 0, 1 << 20);
    // Time keeps adding up across calls until NetFrameDue says a frame is due at this speed.
    if (!NetFrameDue(NetElapsed, NetworkSpeed)) return;
    replies_.clear();
    try {
        // With no ready machine nothing is sent, and the frame data queued so far is discarded.
        if (ready_.empty()) {
            msgServer_->ClearFrameData();
        } else {
            for (int kind : {MSG_CHANGES, MSG_TEXTS, MSG_SPRITES, MSG_SOUNDS, MSG_FRAME})
                HostSend(kind);
        }
    } catch (const std::exception&) {
        // The rest of this frame is not sent, and nothing of it stays queued for the next.
        msgServer_->ClearFrameData();
        return;
    }
    // The rate also takes in bytes sent outside NetworkFrame since the last frame, such as a
    // joining machine's messages; then both counters restart.
    ByteRate = NextByteRate(ByteRate, NetElapsed, BytesSent);
    NetElapsed = 0;
    BytesSent = 0;
}

// ---- client ----

TNetClient::TNetClient(platform::dx::TDXPlay& play) : TNetRole(play) {
    play_.OnMessage = [this](TPlayerId from, const std::uint8_t* d, std::size_t n) {
        message(from, d, n);
    };
    play_.OnAddPlayer = [this](const TPlayerInfo& p) {
        if (OnChatLine) OnChatLine(joinedLine(p));
    };
    play_.OnDeletePlayer = [this](const TPlayerInfo& p) {
        if (OnChatLine) OnChatLine(leftLine(p));
    };
}

TNetClient::~TNetClient() {
    unhook(play_);
}

void TNetClient::SetAcceptMsg(TPlayerId player, bool accept) {
    if (!play_.FindPlayer(player)) return;
    // A machine without a record first gets a copy of DefaultRights, so only AcceptMsg departs
    // from them. Unknown machines are ignored.
    auto it = rights_.try_emplace(player, DefaultRights).first;
    it->second.AcceptMsg = accept ? 1 : 0;
}

void TNetClient::ApplyRights(const std::vector<TPlayerId>& ids,
                             const std::vector<TRightsPlayer>& rows,
                             const TPlayerRights& defaults) {
    // Only AcceptMsg comes from the page; the rest stays as the host sent it.
    DefaultRights.AcceptMsg = defaults.AcceptMsg;
    for (std::size_t i = 0; i < ids.size() && i < rows.size(); ++i) {
        if (rows[i].Rights) SetAcceptMsg(ids[i], rows[i].Rights->AcceptMsg != 0);
    }
}

void TNetClient::send(TMsgBytes bytes) {
    if (!bytes.empty()) play_.Send(HostPlayer, bytes.data(), bytes.size());
}

void TNetClient::message(TPlayerId from, const std::uint8_t* data, std::size_t size) {
    if (!data || size == 0) return;
    // Chat is handled before the host check, so any machine's chat can be shown, even after the
    // client closed.
    if (data[0] == MSG_CHAT) {
        const TPlayerInfo* sender = play_.FindPlayer(from);
        if (sender && MsgClient.ParseHostMessage(data, size) == MSG_CHAT && ShowsChatFrom(from) &&
            OnChatLine)
            OnChatLine({"来自：" + sender->Name, MsgClient.ChatText, MsgClient.ChatColor});
        return;
    }
    // Only the session's host speaks for the game; a peer's message is never even parsed.
    if (ClientClosed || from != play_.HostPlayerId()) return;
    if (data[0] == MSG_VERSION) {
        // Only the first valid MSG_VERSION is taken; HostPlayer 0 means none yet. Only the first
        // two version numbers must match.
        if (HostPlayer != 0 || MsgClient.ParseHostMessage(data, size) != MSG_VERSION) return;
        HostPlayer = from;
        const auto v = MsgClient.Version();
        if (v[0] != NetGameVersion[0] || v[1] != NetGameVersion[1])
            return close("游戏主机的版本跟您的版本不一样。");
        if (OnHostMessage) OnHostMessage(MSG_VERSION);
        return;
    }
    if (from != HostPlayer) return;
    const int kind = MsgClient.ParseHostMessage(data, size);
    switch (kind) {
        // Kind 0 means the message was not parsed, so it is ignored.
        case 0:
            return;
        case MSG_RIGHTS:
            return applyRights();
        case MSG_FRAME: {
            // The acknowledgement goes first. Input goes only if this machine may join as a
            // player, and a player it may not join is sent as 0.
            send(MsgClient.BuildAck());
            const TPlayerRights mine = GetPlayerRights(play_.LocalPlayerId());
            if (mine.JoinP1 || mine.JoinP2) {
                // Without OnReadInput the input is sent as zeros.
                const auto bits = OnReadInput ? OnReadInput() : std::array<std::uint8_t, 2>{};
                MsgClient.InputBits = {std::uint8_t(mine.JoinP1 ? bits[0] : 0),
                                       std::uint8_t(mine.JoinP2 ? bits[1] : 0)};
                send(MsgClient.BuildInput());
            }
            if (OnHostMessage) OnHostMessage(MSG_FRAME);
            // The text request goes last, after the game has applied the frame.
            send(MsgClient.BuildTextRequest());
            return;
        }
        default:
            if (OnHostMessage) OnHostMessage(kind);
    }
}

void TNetClient::applyRights() {
    bool kicked = false;
    for (const TPlayerInf& e : MsgClient.PlayerInf()) {
        if (e.Id == -1) {
            // Defaults and each known machine's record take the host's rights but keep this
            // machine's own AcceptMsg choice.
            const std::uint8_t accept = DefaultRights.AcceptMsg;
            DefaultRights = e.Rights;
            DefaultRights.AcceptMsg = accept;
            continue;
        }
        const TPlayerId id = TPlayerId(e.Id);
        if (!play_.FindPlayer(id)) continue;
        const std::uint8_t accept = GetPlayerRights(id).AcceptMsg;
        rights_[id] = e.Rights;
        rights_[id].AcceptMsg = accept;
        if (id == play_.LocalPlayerId() && e.Rights.Kicked) kicked = true;
    }
    if (OnHostMessage) OnHostMessage(MSG_RIGHTS);
    // The close comes after OnHostMessage, so the game first sees the rights that kicked it.
    if (kicked) close("游戏主机结束了您的游戏。");
}

void TNetClient::close(const std::string& message) {
    // HostPlayer becomes the local id and ClientClosed is set, so no later game message gets past
    // the checks in message(). Chat is handled before them and still arrives.
    HostPlayer = play_.LocalPlayerId();
    ClientClosed = true;
    if (OnClosed) OnClosed(message);
}

}  // namespace tank
