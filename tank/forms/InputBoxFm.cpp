/*
 * Runs the chat input dialog: the user picks an addressee, a colour and a message, with the chat
 * history optionally shown below. Compose fills the lists and runs the dialog modally; on OK,
 * Accepted reads the choices and records the text as a used phrase. Keys reach the controls
 * through an event filter that first offers each key to FormKeyDown, then to the handler of the
 * control that got it. AddMessage records every message in History and patches the visible memo in
 * place.
 */
#include "tank/forms/InputBoxFm.h"

#include "ui_InputBoxFm.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPixmap>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <array>

namespace tank {

namespace {

// The colours of the colour box, as 0x00BBGGRR.
constexpr std::array<std::uint32_t, 16> ChatColors{
    0xFFFFFF, 0xC0C0C0, 0x808080, 0x000000, 0x0000FF, 0x000080, 0x00FF00, 0x008000,
    0xFF0000, 0x800000, 0x00FFFF, 0x008080, 0xFFFF00, 0x808000, 0xFF00FF, 0x800080};
constexpr std::uint32_t White = 0xFFFFFF;

// Red lies in the low byte: 0x0000FF gives pure red and 0xFF0000 pure blue.
QColor toQColor(std::uint32_t c) {
    return QColor(int(c & 0xFF), int(c >> 8 & 0xFF), int(c >> 16 & 0xFF));
}

bool ctrlAlone(const QKeyEvent* event) {
    // True for Ctrl with no other modifier held.
    return event->modifiers() == Qt::ControlModifier;
}

}  // namespace

TfmInputBox::TfmInputBox(QWidget* owner, TChatHistory::TClock clock)
    : QDialog(owner), History(std::move(clock)), ui_(std::make_unique<Ui::TfmInputBox>()) {
    ui_->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::MSWindowsFixedSizeDialogHint);
    fillColors();
    fillPhrases();
    connect(ui_->fbOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui_->fbCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui_->fbShowHistory, &QPushButton::clicked, this, [this] { fbShowHistoryClick(); });
    connect(ui_->fcbxPlayerMsg, &QComboBox::editTextChanged, this,
            [this] { fcbxPlayerMsgChange(); });
    // The form sees every key first, as its controls do after it.
    for (QObject* o : std::initializer_list<QObject*>{
             ui_->fcbxPlayerMsg, ui_->fcbxPlayerMsg->lineEdit(), ui_->fcbxPlayers, ui_->fccbxColor,
             ui_->fbOK, ui_->fbCancel, ui_->fbShowHistory, ui_->fmmHistory})
        o->installEventFilter(this);
}

TfmInputBox::~TfmInputBox() = default;

void TfmInputBox::fillColors() {
    for (const std::uint32_t c : ChatColors) {
        QPixmap swatch(40, 12);
        swatch.fill(toQColor(c));
        // Each item holds its colour as data, which selectColor and Accepted read back.
        ui_->fccbxColor->addItem(QIcon(swatch), QString(), QVariant::fromValue(c));
    }
    ui_->fccbxColor->setIconSize(QSize(40, 12));
    selectColor(White);
}

void TfmInputBox::selectColor(std::uint32_t color) {
    const int i = ui_->fccbxColor->findData(QVariant::fromValue(color));
    // A colour that is not in the list leaves the selection as it was.
    if (i >= 0) ui_->fccbxColor->setCurrentIndex(i);
}

void TfmInputBox::fillPhrases() {
    const QString text = ui_->fcbxPlayerMsg->currentText();
    // Blocked so clearing and refilling do not run fcbxPlayerMsgChange; the typed text is put back
    // afterwards.
    const QSignalBlocker block(ui_->fcbxPlayerMsg);
    ui_->fcbxPlayerMsg->clear();
    ui_->fcbxPlayerMsg->addItems(Phrases.Items());
    ui_->fcbxPlayerMsg->setEditText(text);
}

// The open memo gets the new message's two lines on top and loses what the history let go at the
// bottom; it is never laid out anew, which made a flood of lines freeze the game.
void TfmInputBox::AddMessage(const QString& sender, const QString& text, std::uint32_t color) {
    History.AddMessage(sender, text, color);
    // A hidden memo is rebuilt from History when it is shown, so only a visible one is patched.
    if (!ui_->fpDown->isVisible()) return;
    QTextDocument* memo = ui_->fmmHistory->document();
    const bool empty = memo->isEmpty();
    QTextCursor top(memo);
    top.movePosition(QTextCursor::Start);
    const QStringList lines =
        ChatMemoLines(ChatTimeText(QTime::currentTime()), History.History().back());
    top.insertText(lines.join(QLatin1Char('\n')) + (empty ? QString() : QStringLiteral("\n")));
    // The memo keeps two lines per kept message: with 50 messages in History, everything after
    // block 99 goes, along with the newline that ends it.
    const int kept = int(2 * History.History().size());
    if (memo->blockCount() <= kept) return;
    QTextCursor bottom(memo->findBlockByNumber(kept - 1));
    bottom.movePosition(QTextCursor::EndOfBlock);
    bottom.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    bottom.removeSelectedText();
}

void TfmInputBox::Prepare(const std::vector<TChatAddressee>& remotes, std::uint32_t chatTarget) {
    QComboBox* players = ui_->fcbxPlayers;
    players->clear();
    players->addItem(ChatEverybody, QVariant::fromValue(std::uint32_t(0)));
    players->setCurrentIndex(0);
    for (const TChatAddressee& a : remotes) {
        players->addItem(a.Name, QVariant::fromValue(a.Id));
        // The remote whose id matches the chat target is selected; without a match, everybody
        // stays selected.
        if (a.Id == chatTarget) players->setCurrentIndex(players->count() - 1);
    }
    ui_->fcbxPlayerMsg->setCurrentIndex(ui_->fcbxPlayerMsg->count() > 0 ? 0 : -1);
    // Starts with the first phrase as the text, or empty when there are none, then updates OK for
    // it.
    ui_->fcbxPlayerMsg->setEditText(ui_->fcbxPlayerMsg->itemText(0));
    fcbxPlayerMsgChange();
}

TChatSend TfmInputBox::Accepted() {
    TChatSend send;
    send.Target = ui_->fcbxPlayers->currentData().value<std::uint32_t>();
    send.TargetName = ui_->fcbxPlayers->currentText();
    send.Text = LimitChatText(ui_->fcbxPlayerMsg->currentText().trimmed());
    send.Color = ui_->fccbxColor->currentData().value<std::uint32_t>();
    // The text is recorded as used, and the phrase list is refilled from Phrases.
    Phrases.Use(send.Text);
    fillPhrases();
    return send;
}

std::optional<TChatSend> TfmInputBox::Compose(const std::vector<TChatAddressee>& remotes,
                                              std::uint32_t chatTarget) {
    if (isVisible()) return std::nullopt;
    Prepare(remotes, chatTarget);
    const bool ok = exec() == QDialog::Accepted;
    hide();
    if (!ok) return std::nullopt;
    return Accepted();
}

void TfmInputBox::FormKeyDown(QKeyEvent* event) {
    // These keys act only without Shift, Ctrl or Alt.
    if (event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) return;
    switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // click() does nothing while OK is disabled, so Enter cannot send a blank message.
            ui_->fbOK->click();
            event->accept();
            break;
        case Qt::Key_Escape:
            ui_->fbCancel->click();
            event->accept();
            break;
        case Qt::Key_F12:
            ui_->fbShowHistory->toggle();
            // toggle() does not emit clicked, so the handler is called here.
            fbShowHistoryClick();
            event->accept();
            break;
        default:
            break;
    }
}

void TfmInputBox::fbShowHistoryClick() {
    if (ui_->fbShowHistory->isChecked()) {
        // Showing fills the memo from the whole history; hiding empties it, and AddMessage then
        // leaves it alone.
        ui_->fmmHistory->setPlainText(
            History.MemoLines(QTime::currentTime()).join(QLatin1Char('\n')));
        ui_->fpDown->show();
    } else {
        ui_->fpDown->hide();
        ui_->fmmHistory->clear();
    }
    adjustSize();
}

void TfmInputBox::fcbxPlayerMsgChange() {
    QComboBox* box = ui_->fcbxPlayerMsg;
    const QString text = box->currentText();
    const QString limited = LimitChatText(text);
    if (limited != text) {
        // Blocked so that setting the limited text does not call this handler again.
        const QSignalBlocker block(box);
        box->setEditText(limited);
    }
    ui_->fbOK->setEnabled(!limited.trimmed().isEmpty());
}

void TfmInputBox::fcbxPlayerMsgKeyDown(QKeyEvent* event) {
    if (event->key() != Qt::Key_Delete || !ctrlAlone(event)) return;
    // Ctrl+Delete in the phrase box trims the phrase list through KeepRecent and refills the box.
    Phrases.KeepRecent();
    fillPhrases();
    event->accept();
}

void TfmInputBox::fmmHistoryKeyDown(QKeyEvent* event) {
    if (event->key() != Qt::Key_Delete || !ctrlAlone(event)) return;
    // Ctrl+Delete in the memo keeps the newest ChatKeptOnTrim messages and rebuilds the memo when
    // KeepNewest returns true.
    if (History.KeepNewest(ChatKeptOnTrim)) fbShowHistoryClick();
    event->accept();
}

bool TfmInputBox::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) return QDialog::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    // Cleared first so that isAccepted tells whether a handler took the key.
    key->ignore();
    FormKeyDown(key);
    // A key taken by FormKeyDown or by a control's handler goes no further.
    if (key->isAccepted()) return true;
    if (watched == ui_->fcbxPlayerMsg || watched == ui_->fcbxPlayerMsg->lineEdit())
        fcbxPlayerMsgKeyDown(key);
    else if (watched == ui_->fmmHistory)
        fmmHistoryKeyDown(key);
    if (key->isAccepted()) return true;
    return QDialog::eventFilter(watched, event);
}

// The accessors hand out the designer's controls, which the dialog owns as their parent.
QComboBox* TfmInputBox::fcbxPlayerMsg() const {
    return ui_->fcbxPlayerMsg;
}
QComboBox* TfmInputBox::fcbxPlayers() const {
    return ui_->fcbxPlayers;
}
QComboBox* TfmInputBox::fccbxColor() const {
    return ui_->fccbxColor;
}
QPushButton* TfmInputBox::fbOK() const {
    return ui_->fbOK;
}
QPushButton* TfmInputBox::fbShowHistory() const {
    return ui_->fbShowHistory;
}
QFrame* TfmInputBox::fpDown() const {
    return ui_->fpDown;
}
QPlainTextEdit* TfmInputBox::fmmHistory() const {
    return ui_->fmmHistory;
}

}  // namespace tank
