#include "tank/forms/InputNameFm.h"

#include "platform/dx/Input.h"
#include "ui_InputNameFm.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>
#include <array>
#include <bitset>
#include <functional>
#include <optional>

namespace tank {

namespace {

bool nameChar(QChar c) {
    return c.unicode() >= 32 && c.unicode() <= 126;
}

bool beyondAscii(QChar c) {
    return c.unicode() > 127;
}

// Drops the key events its rule picks before the watched widgets see them.
class TKeyFilter : public QObject {
public:
    TKeyFilter(QObject* parent, std::function<bool(const QKeyEvent&)> drops)
        : QObject(parent), drops_(std::move(drops)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const bool key = event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease;
        if (key && drops_(*static_cast<QKeyEvent*>(event))) return true;
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<bool(const QKeyEvent&)> drops_;
};

// Typed characters outside the name's set never reach the edit. Keys whose text is a control
// character (Return, Esc, Tab, Backspace, Delete) do: the edit inserts none of them, and Return
// and Esc must still close the dialog, Tab move on.
bool typesBeyondAscii(const QKeyEvent& key) {
    const QString text = key.text();
    return key.type() == QEvent::KeyPress && !(key.modifiers() & Qt::ControlModifier) &&
           std::any_of(text.begin(), text.end(), beyondAscii);
}

// The dialog opens in the middle of play, often while a player still holds a key (the fire key
// that scored). The keys the game holds down then do not reach it until they are let go: their
// repeats would type into the name or confirm it. The X server repeats a key as plain presses
// or as a release and a press at the very same time, which Qt does not always mark.
std::function<bool(const QKeyEvent&)> heldSinceBefore() {
    std::bitset<256> held;
    for (std::size_t vk = 1; vk < held.size(); ++vk)
        held[vk] = platform::dx::Keyboard().Key(std::uint8_t(vk));
    std::array<std::optional<quint64>, 256> releasedAt{};
    return [held, releasedAt](const QKeyEvent& key) mutable {
        const std::uint8_t vk = platform::dx::VirtualKeyOf(key);
        if (!held[vk]) return false;
        if (key.type() == QEvent::KeyRelease) {
            if (!key.isAutoRepeat()) releasedAt[vk] = key.timestamp();
            return true;
        }
        const bool repeat =
            key.isAutoRepeat() || !releasedAt[vk] || *releasedAt[vk] == key.timestamp();
        if (!repeat) held[vk] = false;
        return repeat;
    };
}

}  // namespace

QString StripHighChars(const QString& text) {
    QString kept;
    std::copy_if(text.begin(), text.end(), std::back_inserter(kept), nameChar);
    return kept;
}

void InstallNameFilter(QLineEdit* edit) {
    edit->installEventFilter(new TKeyFilter(edit, typesBeyondAscii));
    // No input method: composed Chinese text would pass by the key filter.
    edit->setAttribute(Qt::WA_InputMethodEnabled, false);
    QObject::connect(edit, &QLineEdit::textEdited, edit, [edit](const QString& text) {
        const QString kept = StripHighChars(text);
        if (kept == text) return;
        const int cursor = int(StripHighChars(text.left(edit->cursorPosition())).size());
        edit->setText(kept);
        edit->setCursorPosition(cursor);
    });
}

TfmInputName::TfmInputName(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                         Qt::WindowStaysOnTopHint),
      ui_(std::make_unique<Ui::TfmInputName>()) {
    ui_->setupUi(this);
    InstallNameFilter(ui_->Edit1);
    auto* held = new TKeyFilter(this, heldSinceBefore());
    for (QWidget* w : {static_cast<QWidget*>(ui_->Edit1), static_cast<QWidget*>(ui_->BitBtn1),
                       static_cast<QWidget*>(ui_->BitBtn2)})
        w->installEventFilter(held);
    connect(ui_->BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    connect(ui_->BitBtn2, &QPushButton::clicked, this, [this] { BitBtn2Click(); });
}

TfmInputName::~TfmInputName() = default;

void TfmInputName::SetProposedName(const QString& name) {
    Name = name;
    ui_->Edit1->setText(name);
}

void TfmInputName::BitBtn1Click() {
    Name = ui_->Edit1->text();
    accept();
}

void TfmInputName::BitBtn2Click() {
    ui_->Edit1->setText(Name);
}

QLineEdit* TfmInputName::Edit1() const {
    return ui_->Edit1;
}

QPushButton* TfmInputName::BitBtn1() const {
    return ui_->BitBtn1;
}

QPushButton* TfmInputName::BitBtn2() const {
    return ui_->BitBtn2;
}

}  // namespace tank
