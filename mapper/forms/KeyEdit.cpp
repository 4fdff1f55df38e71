#include "KeyEdit.h"

#include "Joybutton.h"
#include "Utils/Utils.h"
#include "platform/desktop/DisplayQuery.h"
#include "platform/keys/Keys.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>

#include <linux/input-event-codes.h>

namespace {

namespace keys = platform::keys;

constexpr TSpecialKey kSpecialKeys[] = {
    {u"Mouse Up", KeyMouseUp},
    {u"Mouse Right", KeyMouseRightward},
    {u"Mouse Down", KeyMouseDown},
    {u"Mouse Left", KeyMouseLeftward},
    {u"Mouse L-Button", KeyMouseLeft},
    {u"Mouse M-Button", KeyMouseMiddle},
    {u"Mouse R-Button", KeyMouseRight},
    {u"PRINT SCREEN", 0x2C},
    {u"Numpad Enter", KeyNumpadEnter},
    {u"L-Shift", 0xA0},
    {u"R-Shift", 0xA1},
    {u"L-Ctrl", 0xA2},
    {u"R-Ctrl", 0xA3},
    {u"L-Alt", 0xA4},
    {u"R-Alt", 0xA5},
    {u"IME ON/OFF", KeyImeOnOff},
    {u"Hankaku", 0xF3},
    {u"Zenkaku", 0xF4},
    // Tab moves the focus in these fields, so it is offered here.
    {u"Tab", 0x09},
};

// X keycodes are evdev codes shifted by the server's minimum keycode.
constexpr quint32 kXKeycodeOffset = 8;
constexpr std::uint32_t kKeysymA = 0x41;
constexpr std::uint32_t kKeysymZ = 0x5A;
constexpr std::uint32_t kKeysymLowerCase = 0x20;

const QColor kFocusColour(255, 255, 0);
const QColor kIdleColour(255, 255, 255);

}  // namespace

std::span<const TSpecialKey> SpecialKeyTable() {
    return kSpecialKeys;
}

TKeyEdit::TKeyEdit(QWidget* parent) : QLineEdit(parent) {
    setReadOnly(true);
    setAttribute(Qt::WA_InputMethodEnabled, false);
    setContextMenuPolicy(Qt::DefaultContextMenu);
    SetBackground(kIdleColour);
    SetKeyCode(0);
}

void TKeyEdit::SetKeyCode(std::int32_t code) {
    Code = code;
    setText(GetKeyName(code));
}

std::int32_t TKeyEdit::KeyCodeOf(const QKeyEvent& event) {
    const bool keypad = event.modifiers() & Qt::KeypadModifier;
    const quint32 keycode = event.nativeScanCode();
    const std::uint16_t evdev = keycode > kXKeycodeOffset && keycode - kXKeycodeOffset <= 0xFFFF
                                    ? std::uint16_t(keycode - kXKeycodeOffset)
                                    : 0;
    if (evdev == KEY_KPENTER || (evdev == 0 && event.key() == Qt::Key_Enter && keypad)) {
        return KeyNumpadEnter;
    }
    if (evdev != 0) {
        const keys::KeyInfo* physical = keys::byEvdev(evdev);
        // The numeric pad by position, so NumLock does not turn 1 into End.
        if (physical && physical->keypad) return physical->vk;
        // Otherwise the key as the keyboard map labels it, without Shift.
        std::uint32_t keysym = platform::desktop::DisplayQuery::shared().baseKeysym(keycode);
        if (keysym >= kKeysymA && keysym <= kKeysymZ) keysym += kKeysymLowerCase;
        if (const keys::KeyInfo* mapped = keysym ? keys::byKeysym(keysym) : nullptr) {
            return mapped->vk;
        }
        // A key whose label has no virtual key (another script, a level-3 shift) by position.
        if (physical) return physical->vk;
    }
    const keys::KeyInfo* byQt = keys::byQtKey(event.key(), keypad);
    return byQt ? byQt->vk : 0;
}

bool TKeyEdit::IsFocusKey(const QKeyEvent& event) const {
    if (CaptureTab || (event.modifiers() & (Qt::ControlModifier | Qt::AltModifier))) return false;
    return event.key() == Qt::Key_Tab || event.key() == Qt::Key_Backtab;
}

bool TKeyEdit::IsModifierKey(const QKeyEvent& event) {
    switch (event.key()) {
        case Qt::Key_Shift:
        case Qt::Key_Control:
        case Qt::Key_Alt:
        case Qt::Key_AltGr:
        case Qt::Key_Meta:
        case Qt::Key_Super_L:
        case Qt::Key_Super_R:
            return true;
        default:
            return false;
    }
}

bool TKeyEdit::event(QEvent* event) {
    switch (event->type()) {
        case QEvent::ShortcutOverride: {
            // Every key belongs to the field, not to a shortcut of the window.
            auto* key = static_cast<QKeyEvent*>(event);
            if (!IsFocusKey(*key)) key->accept();
            return true;
        }
        case QEvent::KeyPress: {
            auto* key = static_cast<QKeyEvent*>(event);
            if (IsFocusKey(*key)) {
                // Shift+Tab: the Shift held for it is no key of the field.
                Pending = 0;
                return QLineEdit::event(event);
            }
            keyPressEvent(key);
            return true;
        }
        default:
            return QLineEdit::event(event);
    }
}

void TKeyEdit::Capture(std::int32_t code) {
    Pending = 0;
    SetKeyCode(code);
    emit captured(code);
}

void TKeyEdit::keyPressEvent(QKeyEvent* event) {
    event->accept();
    // A held key is one capture: its repeats neither capture again nor reach the next control.
    if (event->isAutoRepeat()) return;
    const std::int32_t code = KeyCodeOf(*event);
    if (code == 0) return;
    if (Pending != 0) {
        // A modifier held while another key goes down: the modifier is this field's key, the
        // other one belongs to the key field the focus moves to.
        Capture(Pending);
        if (auto* next = qobject_cast<TKeyEdit*>(QApplication::focusWidget());
            next && next != this) {
            QApplication::sendEvent(next, event);
        }
        return;
    }
    if (!CaptureTab && IsModifierKey(*event)) {
        // Taken when it is let go alone; held for Shift+Tab it moves the focus instead.
        Pending = code;
        return;
    }
    Capture(code);
}

void TKeyEdit::keyReleaseEvent(QKeyEvent* event) {
    event->accept();
    if (Pending != 0 && !event->isAutoRepeat() && KeyCodeOf(*event) == Pending) Capture(Pending);
}

void TKeyEdit::SetBackground(const QColor& colour) {
    QPalette colours = palette();
    colours.setColor(QPalette::Base, colour);
    setPalette(colours);
}

void TKeyEdit::focusInEvent(QFocusEvent* event) {
    SetBackground(kFocusColour);
    QLineEdit::focusInEvent(event);
}

void TKeyEdit::focusOutEvent(QFocusEvent* event) {
    Pending = 0;
    if (event->reason() != Qt::PopupFocusReason) SetBackground(kIdleColour);
    QLineEdit::focusOutEvent(event);
}

void TKeyEdit::mouseDoubleClickEvent(QMouseEvent* event) {
    event->accept();
}

void TKeyEdit::Choose(std::int32_t code) {
    SetKeyCode(code);
    emit chosen(code);
}

QMenu* TKeyEdit::SpecialKeyMenu() {
    if (Menu != nullptr) return Menu;
    Menu = new QMenu(this);
    Menu->setObjectName(QStringLiteral("PMSpecialKeys"));
    QAction* clear = Menu->addAction(QStringLiteral("Clear"));
    clear->setObjectName(QStringLiteral("PMKeyClear"));
    connect(clear, &QAction::triggered, this, [this] { Choose(0); });
    Menu->addSeparator();
    for (qsizetype row = 0; row < std::ssize(kSpecialKeys); ++row) {
        const TSpecialKey& key = kSpecialKeys[row];
        const QString name = QString::fromUtf16(key.name);
        if (row >= SpecialKeyMovements) {
            connect(Menu->addAction(name), &QAction::triggered, this,
                    [this, code = key.code] { Choose(code); });
            continue;
        }
        QMenu* speeds = Menu->addMenu(name);
        for (int speed = SpecialKeySpeedStep; speed <= SpecialKeySpeedMax;
             speed += SpecialKeySpeedStep) {
            connect(speeds->addAction(QString::number(speed)), &QAction::triggered, this,
                    [this, code = key.code + speed] { Choose(code); });
        }
    }
    return Menu;
}

void TKeyEdit::contextMenuEvent(QContextMenuEvent* event) {
    event->accept();
    if (!MenuEnabled) return;
    SpecialKeyMenu()->popup(event->globalPos());
}
