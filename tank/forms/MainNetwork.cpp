// The game window's side of a network game: the chat overlay and the chat window, the rights rows
// of an open options dialog, the host's frames drawn on a client and how the game ends there.

#include "tank/forms/Main.h"

#include "tank/forms/OptionFm.h"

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
    return Session ? &Session->Role() : nullptr;
}

void TfmMain::PlayersChanged() {
    QCoreApplication::postEvent(this, new QEvent(WM_REFRESHPLAYERS));
}

void TfmMain::PrepareDisplay() {
    if (!DXDraw->Initialized()) DXDraw->Initialize();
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
        drawFrame();
        ++ClientFrames;
    });
}

void TfmMain::GameOver(const QString& why, bool close) {
    // A game ends once: the line dropping after the host ended it is no news.
    if (!gameOver_) {
        gameOver_ = true;
        if (OptionDialog) OptionDialog->reject();
        QMessageBox box(QMessageBox::Information, QStringLiteral("游戏结束"), why, QMessageBox::Ok,
                        this);
        runPaused([&] { box.exec(); });
    }
    if (!close) return;
    ending_ = true;
    QMetaObject::invokeMethod(
        this, [this] { done(QDialog::Rejected); }, Qt::QueuedConnection);
}

void TfmMain::SendChat() {
    if (!Session) return;
    if (const std::optional<TChatSend> sent = ComposeChat(Session->ChatAddressees()))
        Session->SendChat(*sent);
}

}  // namespace tank
