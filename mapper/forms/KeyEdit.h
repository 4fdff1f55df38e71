#pragma once
// A field that takes one key: the key the user presses becomes its key code (a Windows virtual
// key, or one of the special codes of the button record) and the field shows the key's name.
// Nothing typed ever reaches it as text, no input method opens in it, a held key counts once,
// and Tab and Shift+Tab move the focus as in any dialog unless the owner asks for Tab as a key;
// so a modifier alone is taken when it is let go, not while it may still become Shift+Tab.
// The right button opens the special-key menu for what cannot be typed.

#include <QLineEdit>

#include <cstdint>
#include <span>

class QKeyEvent;
class QMenu;

struct TSpecialKey {
    const char16_t* name;
    std::int32_t code;
};

// The keys of the special-key menu and list, in their order. The four cursor movements carry
// speed 0; the menu offers them with the speeds of SpecialKeySpeeds.
std::span<const TSpecialKey> SpecialKeyTable();
inline constexpr int SpecialKeyMovements = 4;  // the first rows: cursor movements
inline constexpr int SpecialKeySpeedStep = 2;
inline constexpr int SpecialKeySpeedMax = 30;

class TKeyEdit : public QLineEdit {
    Q_OBJECT

public:
    explicit TKeyEdit(QWidget* parent = nullptr);

    std::int32_t KeyCode() const { return Code; }
    // Shows the code's name; signals nothing.
    void SetKeyCode(std::int32_t code);

    // Tab and Shift+Tab are taken as the Tab key (9) instead of moving the focus.
    void SetCaptureTab(bool capture) { CaptureTab = capture; }
    // The right button opens the special-key menu (on by default).
    void SetSpecialKeyMenu(bool enabled) { MenuEnabled = enabled; }

    // The key code of a key event, 0 when the key has none. Letters and signs follow the
    // current keyboard map as on the key cap; numeric-pad keys keep their own codes whatever
    // the NumLock state; numeric-pad Enter is the special code 0x0101; left and right Shift,
    // Ctrl and Alt stay apart when the event carries its native key (synthesised events
    // without one give the plain Shift, Ctrl and Alt).
    static std::int32_t KeyCodeOf(const QKeyEvent& event);

    // The special-key menu of this field, built on first use.
    QMenu* SpecialKeyMenu();

signals:
    // A key was pressed in the field; it now holds and shows that code.
    void captured(std::int32_t code);
    // The code was set from the special-key menu ("Clear" gives 0).
    void chosen(std::int32_t code);

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void SetBackground(const QColor& colour);
    void Choose(std::int32_t code);
    bool IsFocusKey(const QKeyEvent& event) const;
    static bool IsModifierKey(const QKeyEvent& event);
    void Capture(std::int32_t code);

    std::int32_t Code = 0;
    std::int32_t Pending = 0;  // a modifier that is down, taken when it is let go alone
    bool CaptureTab = false;
    bool MenuEnabled = true;
    QMenu* Menu = nullptr;
};
