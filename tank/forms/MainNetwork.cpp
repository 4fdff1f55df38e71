// The game window's side of a network game: it starts the host's or the client's side of the
// session, fills the host's messages from its maps and sprites, shows what a client's host sends,
// and carries the chat.

#include "tank/forms/Main.h"

#include "tank/forms/OptionFm.h"
#include "tank/game/net/ChatHistory.h"
#include "tank/game/net/NetHostFrame.h"
#include "tank/game/rules/DefineSpriteArms.h"
#include "tank/game/rules/GbkText.h"
#include "tank/game/sprites/DefineSpriteMaps.h"
#include "tank/game/sprites/Random.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QMessageBox>

namespace tank {

void TfmMain::DrawChatOverlay() {
    ChatExtentPrev = ChatExtent;
    ChatExtent = QSize(0, 0);
    if (!ShowMsg || !ChatWindow) return;
    const std::vector<TChatOverlayLine> lines = ChatWindow->GetRecentMessages(10, 10000);
    if (lines.empty()) return;
    QPainter& canvas = DXDraw->Surface()->Canvas();
    canvas.setBrush(Qt::NoBrush);
    canvas.setFont(QFont(QStringLiteral("宋体"), 10));
    const QFontMetrics metrics(canvas.font());
    for (const TChatOverlayLine& line : lines) {
        const int top = ChatExtent.height() + 80 + metrics.ascent();
        canvas.setPen(Qt::black);
        canvas.drawText(QPoint(11, top + 1), line.Text);
        canvas.setPen(QColor(int(line.Color & 0xFF), int(line.Color >> 8 & 0xFF),
                             int(line.Color >> 16 & 0xFF)));
        canvas.drawText(QPoint(10, top), line.Text);
        ChatExtent.setWidth(std::max(ChatExtent.width(), metrics.horizontalAdvance(line.Text) + 1));
        ChatExtent.setHeight(ChatExtent.height() + metrics.height() + 5);
    }
    ChatExtent.setHeight(ChatExtent.height() - 4);
}

void TfmMain::AddChatLine(const QString& sender, const QString& text, std::uint32_t color) {
    if (Mode == gmSingle) return;
    if (!ChatWindow) ChatWindow = new TfmInputBox(this);
    ChatWindow->AddMessage(sender, text, color);
}

std::optional<TChatSend> TfmMain::ComposeChat(const std::vector<TChatAddressee>& remotes) {
    if (Mode == gmSingle) return std::nullopt;
    if (!ChatWindow) ChatWindow = new TfmInputBox(this);
    // The game goes on while a line is typed: every machine keeps playing.
    std::optional<TChatSend> sent = ChatWindow->Compose(remotes, ChatTarget);
    if (sent) ChatTarget = sent->Target;
    return sent;
}

void TfmMain::accountNetworkFrame() {
    ByteRate = SmoothByteRate(ByteRate, NetElapsed, BytesSent);
    NetElapsed = 0;
    BytesSent = 0;
}

// The rows follow the session; what the user changed there and has not confirmed yet stays.
void TfmMain::WMRefreshPlayers() {
    TNetRole* net = netRole();
    if (!OptionDialog || !net) return;
    std::vector<TRightsPlayer> shown(optionRowIds_.size());
    TPlayerRights defaults = net->DefaultRights;
    OptionDialog->ReadRights(shown, defaults);
    const std::vector<TRightsPlayer> rows = net->RefreshRows(optionRowIds_, shown, defaults);
    OptionDialog->FillRights(rows, defaults);
}

TNetRole* TfmMain::netRole() const {
    if (NetHost) return NetHost.get();
    return NetClient.get();
}

void TfmMain::startHost() {
    NetHost = std::make_unique<TNetHost>(*DXPlay);
    NetHost->NetworkSpeed = NetworkSpeed;
    NetHost->OnPrepare = [this](TMsgServer& server, int kind) { prepareHostMessage(server, kind); };
    NetHost->OnChatLine = [this](const TChatLine& line) { chatLine(line); };
    Steering = std::make_unique<TNetSteering>(*NetHost, *DXPlay, *GameGeneral,
                                              [this](int p) { return States.HandlePlayerFire(p); });
}

void TfmMain::startClient() {
    NetClient = std::make_unique<TNetClient>(*DXPlay);
    NetClient->MsgClient.SetIndexLimits(DXImageList.Count(), DXWaveList.Count());
    NetClient->OnHostMessage = [this](int kind) { ClientHandleMessage(kind); };
    NetClient->OnReadInput = [this] {
        DXInput0.Update();
        DXInput1.Update();
        return std::array<std::uint8_t, 2>{std::uint8_t(DXInput0.States.to_ulong() & 0x3F),
                                           std::uint8_t(DXInput1.States.to_ulong() & 0x3F)};
    };
    NetClient->OnChatLine = [this](const TChatLine& line) { chatLine(line); };
    NetClient->OnClosed = [this](const std::string& message) {
        gameOverMessage(QString::fromStdString(message));
        ending_ = true;
        QMetaObject::invokeMethod(
            this, [this] { done(QDialog::Rejected); }, Qt::QueuedConnection);
    };
    auto deleted = DXPlay->OnDeletePlayer;
    DXPlay->OnDeletePlayer = [this, deleted](const platform::dx::TPlayerInfo& p) {
        if (deleted) deleted(p);
        if (NetClient && !NetClient->ClientClosed && p.Id == DXPlay->HostPlayerId())
            gameOverMessage(QStringLiteral("游戏主机已经退出，请按[ESC]退出游戏。"));
    };
    DXPlay->OnSessionLost = [this] {
        gameOverMessage(QStringLiteral("跟游戏主机失去联系，请按[ESC]退出游戏。"));
    };

    TSpriteEngine& engine = Loop.Engine();
    MineClient = new TMineClient(&engine);
    MineClient->SetZ(0);
    MineClient->MineImage = DXImageList.Items(5);
    ClientBG = new TClientSprite(&engine, NetClient->MsgClient, DXImageList, false);
    ClientBG->SetZ(2);
    ClientFG = new TClientSprite(&engine, NetClient->MsgClient, DXImageList, true);
    ClientFG->SetZ(10);
}

void TfmMain::prepareHostMessage(TMsgServer& server, int kind) {
    switch (kind) {
        case MSG_CURTAIN:
            server.SetCurtainName(EncodeGbk(Stage.CurtainName));
            break;
        case MSG_STAGELOOK:
            // Clients keep the stage picture while the host reads a help page.
            server.SetStageLook(GroundMap->BackColor, Stage.StageFlags[0] != 0,
                                Stage.StageFlags[1] != 0,
                                EncodeGbk(HelpPage > 0 ? savedBackName_ : Stage.BackName));
            break;
        case MSG_MAP:
            PrepareFullMap(server, *GroundMap, *WallMap);
            break;
        case MSG_CHANGES:
            PrepareChanges(server, *GroundMap, *WallMap, GameGeneral.get());
            break;
        case MSG_SPRITES:
            CollectSprites(server, Loop.Engine(), WallMap, DXImageList);
            break;
        default:
            break;
    }
}

void TfmMain::HostSend(TMsgKind kind) {
    if (NetHost) NetHost->HostSend(kind);
}

void TfmMain::StageLookChanged() {
    HostSend(MSG_STAGELOOK);
}

void TfmMain::CurtainChanged() {
    HostSend(MSG_CURTAIN);
}

void TfmMain::ClientHandleMessage(int kind) {
    if (Mode != gmClient || !NetClient || NetClient->ClientClosed) return;
    if (!DXDraw->Initialized()) DXDraw->Initialize();
    const TMsgClient& msg = NetClient->MsgClient;
    switch (kind) {
        case MSG_FRAME:
            ClientRenderFrame(msg.FrameTime());
            break;
        case MSG_CURTAIN:
            Stage.SetCurtainPicture(msg.CurtainName());
            break;
        case MSG_STAGELOOK:
            GroundMap->SetBackColor(msg.StageColor());
            Stage.SetBackgroundPicture(msg.BackgroundName());
            break;
        case MSG_MAP:
            ClientApplyMap(*GroundMap, *WallMap, *MineClient, msg, GameRandom());
            break;
        case MSG_CHANGES:
            ClientApplyChanges(*GroundMap, *WallMap, *MineClient, msg, GameRandom());
            for (const TNetEntry& blast : msg.Explosions())
                TExploseSprite::CreatePacked(&Loop.Engine(), blast.data());
            break;
        case MSG_SOUNDS:
            for (std::uint16_t wave : msg.Sounds()) PlaySound(wave, false);
            break;
        case MSG_MAPRESET:
            ClientResetMaps(*GroundMap, *WallMap, *MineClient);
            break;
        case MSG_RIGHTS:
            QCoreApplication::postEvent(this, new QEvent(WM_REFRESHPLAYERS));
            break;
        default:
            break;
    }
}

void TfmMain::ClientRenderFrame(int moveCount) {
    if (!DXDraw->CanDraw()) return;
    // The next frame from the host tries again.
    keepFrame([&] {
        Loop.ClientStep(moveCount);
        ShowPendingHelpPage();
        if (HelpPage > 0 || DialogOpen) return;
        // The host's sprites are redrawn from its lists, which dirty rectangles cannot follow.
        DirtyRects.Add(DirtyRects.ClipRect);
        bool unused = false;
        drawFrame(unused);
        ++ClientFrames;
    });
}

void TfmMain::gameOverMessage(const QString& text) {
    // A game ends once: the line dropping after the host ended it is no news.
    if (gameOver_) return;
    gameOver_ = true;
    if (OptionDialog) OptionDialog->reject();
    QMessageBox box(QMessageBox::Information, QStringLiteral("游戏结束"), text, QMessageBox::Ok,
                    this);
    const bool wasOpen = DialogOpen;
    DialogOpen = true;
    box.exec();
    DialogOpen = wasOpen;
}

void TfmMain::watchPlayers() {
    const auto post = [this] { QCoreApplication::postEvent(this, new QEvent(WM_REFRESHPLAYERS)); };
    DXPlay->OnAddPlayer = [post, added = DXPlay->OnAddPlayer](const platform::dx::TPlayerInfo& p) {
        post();
        if (added) added(p);
    };
    DXPlay->OnDeletePlayer =
        [post, deleted = DXPlay->OnDeletePlayer](const platform::dx::TPlayerInfo& p) {
            post();
            if (deleted) deleted(p);
        };
}

void TfmMain::chatLine(const TChatLine& line) {
    // The session's own lines are made here; what a machine typed comes as code page 936.
    const bool system = line.Sender == "（系统信息）";
    AddChatLine(QString::fromStdString(line.Sender),
                system ? QString::fromStdString(line.Text) : DecodeChatText(line.Text), line.Color);
}

void TfmMain::SendChat() {
    if (!DXPlay || (!NetHost && !NetClient)) return;
    std::vector<TChatAddressee> remotes;
    for (const platform::dx::TPlayerInfo& p : DXPlay->Players())
        if (p.Remote) remotes.push_back({QString::fromStdString(p.Name), p.Id});
    const std::optional<TChatSend> sent = ComposeChat(remotes);
    if (!sent) return;
    TMsgBytes bytes;
    bool shown = true;
    if (NetHost) {
        TMsgServer& server = NetHost->MsgServer();
        server.ChatText = ChatWireText(sent->Text);
        server.ChatColor = sent->Color;
        bytes = server.BuildMessage(MSG_CHAT);
        shown = NetHost->ShowsChatFrom(DXPlay->LocalPlayerId());
    } else {
        NetClient->MsgClient.ChatText = ChatWireText(sent->Text);
        NetClient->MsgClient.ChatColor = sent->Color;
        bytes = NetClient->MsgClient.BuildChat();
        shown = NetClient->ShowsChatFrom(DXPlay->LocalPlayerId());
    }
    if (!bytes.empty()) DXPlay->Send(sent->Target, bytes.data(), bytes.size());
    if (shown) AddChatLine(QStringLiteral("送给：") + sent->TargetName, sent->Text, sent->Color);
}

}  // namespace tank
