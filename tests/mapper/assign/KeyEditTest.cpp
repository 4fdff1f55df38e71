/*
 * Checks TKeyEdit, the field that captures a single key. Key events go to a three-edit dialog
 * whose captured signal moves the focus on, as the assignment dialog does. Most tests send
 * QKeyEvents directly, with or without native X keycodes and keysyms. They check the code each
 * capture emits and the name the edit shows, including for held keys, Tab, modifiers, dialog keys,
 * shortcuts and the special-key menu. The last test presses a real key through XTest. ServerKeys,
 * on a connection of its own, counts the press and repeats the X server sends and polls the key
 * state, so Qt's view can be compared with the server's.
 */
#include "KeyEdit.h"

#include "Utils/Utils.h"
#include "platform/output/Output.h"
#include "platform/xcb/Reply.h"
#include "tests/support/EventLimit.h"
#include "tests/support/QtApplication.h"

#include <QAction>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QKeyEvent>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <linux/input-event-codes.h>
#include <poll.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// X keycodes are evdev codes plus 8; evdev code 30 gives keycode 38.
constexpr quint32 XKeycode(int evdev) {
    return quint32(evdev + 8);
}

// Keysyms as the X server reports them in nativeVirtualKey.
constexpr quint32 XK_a = 0x61, XK_A = 0x41, XK_less = 0x3C, XK_Return = 0xFF0D,
                  XK_KP_Enter = 0xFF8D, XK_KP_End = 0xFF9C, XK_Shift_L = 0xFFE1,
                  XK_Shift_R = 0xFFE2, XK_Control_L = 0xFFE3, XK_Control_R = 0xFFE4,
                  XK_Alt_L = 0xFFE9, XK_Alt_R = 0xFFEA, XK_F12 = 0xFFC9, XK_Left = 0xFF51;

using platform::xcb::Reply;

// The key presses the X server sends to a window, as a connection of the test's own sees them
// (X lets several clients select the keys of one window), and whether the key is down.
class ServerKeys {
public:
    // xcb_connect with a null display name uses the DISPLAY environment variable, so this is the
    // same server the Qt window lives on.
    explicit ServerKeys(xcb_window_t window) : connection_(xcb_connect(nullptr, nullptr)) {
        const std::uint32_t mask = XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_KEY_RELEASE;
        xcb_change_window_attributes(connection_, window, XCB_CW_EVENT_MASK, &mask);
        // If the keyboard-control reply fails, Reply holds nothing and repeats_ stays false, so
        // the test skips instead of waiting for repeats.
        const Reply<xcb_get_keyboard_control_reply_t> control(xcb_get_keyboard_control_reply(
            connection_, xcb_get_keyboard_control(connection_), nullptr));
        repeats_ = control && control->global_auto_repeat != 0;
    }
    ~ServerKeys() { xcb_disconnect(connection_); }
    // The destructor disconnects the owned connection, so a copy would disconnect it twice.
    ServerKeys(const ServerKeys&) = delete;
    ServerKeys& operator=(const ServerKeys&) = delete;

    // Whether the server repeats held keys at all.
    bool Repeats() const { return repeats_; }
    // Counts every KeyPress taken, so the server's repeat presses are included.
    int Presses() const { return presses_; }

    // Whether the key pressed is down now; every key event the server sent before is taken.
    bool Down() {
        // The reply is awaited before Take(), so every event the server sent ahead of the reply is
        // already queued and gets counted.
        const Reply<xcb_query_keymap_reply_t> keymap(
            xcb_query_keymap_reply(connection_, xcb_query_keymap(connection_), nullptr));
        Take();
        // The keymap is a bitmap of 8 keys per byte; keycode 38 is bit 6 of byte 4. keycode_ 0
        // means no key event was seen yet, which reads as up.
        return keymap && keycode_ != 0 && (keymap->keys[keycode_ / 8] >> (keycode_ % 8) & 1) != 0;
    }

    // Takes the window's key events until done() holds, at most the event limit; whether it
    // does.
    bool WaitUntil(const std::function<bool()>& done) {
        // Bounded by EventLimit, so a server that never delivers makes the wait return false
        // instead of hanging.
        const QDeadlineTimer deadline(EventLimit);
        while (!done()) {
            if (deadline.hasExpired() || xcb_connection_has_error(connection_)) return false;
            // Waits at most 10 ms for the socket; the result is ignored because Take() drains
            // whatever arrived and the loop rechecks done() and the deadline.
            pollfd socket{xcb_get_file_descriptor(connection_), POLLIN, 0};
            poll(&socket, 1, 10);
            Take();
        }
        return true;
    }

    // What came, for a failure.
    std::string Seen() const {
        return "came as " + std::to_string(presses_) + " presses and " + std::to_string(releases_) +
               " releases from the X server";
    }

private:
    void Take() {
        // Reply owns each event and frees it at the end of the iteration; the loop ends when no
        // queued event remains.
        while (const Reply<xcb_generic_event_t> event{xcb_poll_for_event(connection_)}) {
            // The top bit marks events generated by SendEvent; masking it lets those count as key
            // events too.
            const auto type = event->response_type & 0x7F;
            if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE) continue;
            // Only the last key's keycode is kept, so Down() reports on the most recent key.
            keycode_ = reinterpret_cast<const xcb_key_press_event_t*>(event.get())->detail;
            ++(type == XCB_KEY_PRESS ? presses_ : releases_);
        }
    }

    xcb_connection_t* connection_;
    bool repeats_ = false;
    xcb_keycode_t keycode_ = 0;
    int presses_ = 0;
    int releases_ = 0;
};

// A dialog of three key edits, the way the assignment dialog chains them: a captured key
// moves the focus on. Its OK button is the default, so a stray Enter would close it.
class KeyEditTest : public ::testing::Test {
protected:
    // Runs per test, so every test gets a fresh dialog, fresh edits and an empty capture list.
    void SetUp() override {
        App();
        dialog_ = std::make_unique<QDialog>();
        auto* layout = new QVBoxLayout(dialog_.get());
        for (int i = 0; i < 3; ++i) {
            auto* edit = new TKeyEdit(dialog_.get());
            layout->addWidget(edit);
            edits_.push_back(edit);
            QObject::connect(edit, &TKeyEdit::captured, dialog_.get(),
                             [this, edit](std::int32_t code) {
                                 // Each capture is recorded, then the focus moves to the next
                                 // widget in the focus chain that accepts Tab focus, the way the
                                 // assignment dialog advances.
                                 captures_.push_back(code);
                                 QWidget* next = edit->nextInFocusChain();
                                 // Widgets without TabFocus in the chain are skipped, so the focus
                                 // lands on the next edit or on OK.
                                 while (!(next->focusPolicy() & Qt::TabFocus)) {
                                     next = next->nextInFocusChain();
                                 }
                                 next->setFocus(Qt::TabFocusReason);
                             });
        }
        ok_ = new QPushButton(QStringLiteral("OK"), dialog_.get());
        ok_->setDefault(true);
        layout->addWidget(ok_);
        QObject::connect(ok_, &QPushButton::clicked, dialog_.get(), &QDialog::accept);
    }

    TKeyEdit* Edit(int i) const { return edits_[std::size_t(i)]; }
    void Send(QWidget* to, QEvent::Type type, int key, Qt::KeyboardModifiers modifiers,
              quint32 keycode, quint32 keysym, bool repeat = false) {
        // Native modifiers are 0 and the text is empty. keycode and keysym 0 give an event with no
        // native codes, so TKeyEdit must work from the Qt key alone.
        QKeyEvent event(type, key, modifiers, keycode, keysym, 0, QString(), repeat);
        // sendEvent delivers synchronously to the given widget whatever has focus, so the capture
        // has happened when Send returns.
        QApplication::sendEvent(to, &event);
    }

    std::unique_ptr<QDialog> dialog_;
    std::vector<TKeyEdit*> edits_;
    QPushButton* ok_ = nullptr;
    std::vector<std::int32_t> captures_;
};

// Shows that left and right modifiers are told apart only through native keysyms: a synthesised
// Shift gives the generic 0x10, native Shift_L and Shift_R give 0xA0 and 0xA1.
TEST_F(KeyEditTest, KeyEventsGiveTheVirtualKeyAndTheListsName) {
    struct Case {
        const char* name;
        int key;
        Qt::KeyboardModifiers modifiers;
        int evdev;  // 0: a synthesised event without native codes
        quint32 keysym;
        std::int32_t code;
        const char16_t* shown;
    };
    const Case cases[] = {
        {"letter", Qt::Key_A, Qt::NoModifier, 0, 0, 0x41, u"A"},
        {"letter from X", Qt::Key_A, Qt::NoModifier, KEY_A, XK_a, 0x41, u"A"},
        {"letter with Shift held", Qt::Key_A, Qt::ShiftModifier, KEY_A, XK_A, 0x41, u"A"},
        {"shifted sign is the key itself", Qt::Key_Less, Qt::ShiftModifier, KEY_COMMA, XK_less,
         0xBC, u","},
        {"F12", Qt::Key_F12, Qt::NoModifier, KEY_F12, XK_F12, 0x7B, u"F12"},
        {"arrow", Qt::Key_Left, Qt::NoModifier, KEY_LEFT, XK_Left, 0x25, u"←"},
        {"arrow synthesised", Qt::Key_Left, Qt::NoModifier, 0, 0, 0x25, u"←"},
        {"Enter", Qt::Key_Return, Qt::NoModifier, KEY_ENTER, XK_Return, 0x0D, u"Enter"},
        {"Enter synthesised", Qt::Key_Return, Qt::NoModifier, 0, 0, 0x0D, u"Enter"},
        {"numpad Enter", Qt::Key_Enter, Qt::KeypadModifier, KEY_KPENTER, XK_KP_Enter, 0x0101,
         u"Numpad Enter"},
        {"numpad Enter synthesised", Qt::Key_Enter, Qt::KeypadModifier, 0, 0, 0x0101,
         u"Numpad Enter"},
        {"numpad 1 without NumLock", Qt::Key_End, Qt::KeypadModifier, KEY_KP1, XK_KP_End, 0x61,
         u"Numpad 1"},
        {"numpad 1 synthesised", Qt::Key_1, Qt::KeypadModifier, 0, 0, 0x61, u"Numpad 1"},
        {"Escape", Qt::Key_Escape, Qt::NoModifier, 0, 0, 0x1B, u"Escape"},
        {"left Shift", Qt::Key_Shift, Qt::ShiftModifier, KEY_LEFTSHIFT, XK_Shift_L, 0xA0,
         u"L-Shift"},
        {"right Shift", Qt::Key_Shift, Qt::ShiftModifier, KEY_RIGHTSHIFT, XK_Shift_R, 0xA1,
         u"R-Shift"},
        {"left Ctrl", Qt::Key_Control, Qt::ControlModifier, KEY_LEFTCTRL, XK_Control_L, 0xA2,
         u"L-Ctrl"},
        {"right Ctrl", Qt::Key_Control, Qt::ControlModifier, KEY_RIGHTCTRL, XK_Control_R, 0xA3,
         u"R-Ctrl"},
        {"left Alt", Qt::Key_Alt, Qt::AltModifier, KEY_LEFTALT, XK_Alt_L, 0xA4, u"L-Alt"},
        {"right Alt", Qt::Key_Alt, Qt::AltModifier, KEY_RIGHTALT, XK_Alt_R, 0xA5, u"R-Alt"},
        {"Shift synthesised", Qt::Key_Shift, Qt::ShiftModifier, 0, 0, 0x10, u"Shift"},
    };
    dialog_->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog_.get(), EventLimitMs));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A capture moves the focus on, so the list is emptied and the focus put back on Edit(0)
        // before each case.
        captures_.clear();
        Edit(0)->setFocus();
        Send(Edit(0), QEvent::KeyPress, c.key, c.modifiers, c.evdev ? XKeycode(c.evdev) : 0,
             c.keysym);
        Send(Edit(0), QEvent::KeyRelease, c.key, c.modifiers, c.evdev ? XKeycode(c.evdev) : 0,
             c.keysym);
        // Exactly one code per press and release pair: the release must not add a second capture.
        EXPECT_EQ(captures_, std::vector<std::int32_t>{c.code});
        EXPECT_EQ(Edit(0)->KeyCode(), c.code);
        EXPECT_EQ(Edit(0)->text(), QString::fromUtf16(c.shown));
    }
    // Neither the Enter nor the Escape cases may reach the dialog's default OK button or close the
    // dialog.
    EXPECT_TRUE(dialog_->isVisible());
}

// The press in Edit(0) is captured and moves the focus to Edit(1); the repeats then sent there and
// to OK carry the autorepeat flag.
TEST_F(KeyEditTest, HeldKeyIsOneCaptureAndNeverReachesTheNextControls) {
    dialog_->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog_.get(), EventLimitMs));
    Edit(0)->setFocus();
    Send(Edit(0), QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, XKeycode(KEY_ENTER), XK_Return);
    ASSERT_TRUE(Edit(1)->hasFocus());
    // The key's repeats land wherever the focus went, here in the next key edit and then OK.
    for (QWidget* target : {static_cast<QWidget*>(Edit(1)), static_cast<QWidget*>(ok_)}) {
        target->setFocus();
        Send(target, QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, XKeycode(KEY_ENTER),
             XK_Return, true);
    }
    // Only the first press counts; the repeats add nothing.
    EXPECT_EQ(captures_, std::vector<std::int32_t>{0x0D});
    EXPECT_EQ(Edit(1)->KeyCode(), 0);
    // An edit with no key shows "Disabled" and reports code 0.
    EXPECT_EQ(Edit(1)->text(), QStringLiteral("Disabled"));
}

TEST_F(KeyEditTest, TabMovesTheFocusAndAModifierCountsWhenLetGoOrWithAnotherKey) {
    dialog_->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog_.get(), EventLimitMs));
    Edit(1)->setFocus();
    // Without SetCaptureTab, Tab and Backtab move the focus and capture nothing.
    QTest::keyClick(Edit(1), Qt::Key_Tab);
    EXPECT_TRUE(Edit(2)->hasFocus());
    // QTest presses Shift first, as a keyboard does.
    QTest::keyClick(Edit(2), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_TRUE(Edit(1)->hasFocus());
    EXPECT_TRUE(captures_.empty());
    EXPECT_EQ(Edit(1)->KeyCode(), 0);

    // Ctrl alone is captured on release as 0x11, and the capture moves the focus on to Edit(2).
    QTest::keyClick(Edit(1), Qt::Key_Control);
    EXPECT_EQ(captures_, std::vector<std::int32_t>{0x11});
    EXPECT_TRUE(Edit(2)->hasFocus());

    captures_.clear();
    Edit(0)->setFocus();
    // Shift is held when B arrives, so Shift counts as a capture (0x10) and the B that follows
    // becomes the next edit's capture.
    QTest::keyClick(Edit(0), Qt::Key_B, Qt::ShiftModifier);
    EXPECT_EQ(captures_, (std::vector<std::int32_t>{0x10, 0x42}));
    EXPECT_EQ(Edit(0)->text(), QStringLiteral("Shift"));
    EXPECT_EQ(Edit(1)->text(), QStringLiteral("B"));

    captures_.clear();
    // With Tab capture on, Tab is a key like any other (0x09) instead of a focus move.
    Edit(1)->SetCaptureTab(true);
    Edit(1)->setFocus();
    QTest::keyClick(Edit(1), Qt::Key_Tab);
    EXPECT_EQ(captures_, std::vector<std::int32_t>{0x09});
    EXPECT_EQ(Edit(1)->text(), QStringLiteral("Tab"));
}

// Escape, Return and the dialog's P shortcut must all go to the focused edit: the shortcut never
// runs and the dialog neither closes nor accepts.
TEST_F(KeyEditTest, EnterEscapeAndShortcutsAreKeysOfTheFieldNotOfTheWindow) {
    int shortcutRuns = 0;
    auto* shortcut = new QAction(dialog_.get());
    shortcut->setShortcut(QKeySequence(Qt::Key_P));
    dialog_->addAction(shortcut);
    QObject::connect(shortcut, &QAction::triggered, [&] { ++shortcutRuns; });
    dialog_->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog_.get(), EventLimitMs));
    Edit(0)->setFocus();
    // Each capture moves the focus on, so the three keys go to Edit(0), Edit(1) and Edit(2) in
    // turn.
    QTest::keyClick(Edit(0), Qt::Key_Escape);
    QTest::keyClick(Edit(1), Qt::Key_Return);
    QTest::keyClick(Edit(2), Qt::Key_P);
    EXPECT_EQ(captures_, (std::vector<std::int32_t>{0x1B, 0x0D, 0x50}));
    EXPECT_EQ(shortcutRuns, 0);
    EXPECT_TRUE(dialog_->isVisible());
    // result() starts as Rejected, so together with the visibility check this shows that neither
    // accept nor reject ran.
    EXPECT_EQ(dialog_->result(), QDialog::Rejected);
}

TEST_F(KeyEditTest, SpecialKeyMenuSetsWhatCannotBeTyped) {
    TKeyEdit& edit = *Edit(2);
    std::vector<std::int32_t> chosen;
    QObject::connect(&edit, &TKeyEdit::chosen, [&](std::int32_t code) { chosen.push_back(code); });
    // ADD_FAILURE records a missing item without ending the test; the ASSERTs below stop before a
    // null action is used.
    const auto item = [&](QMenu* menu, const QString& text) -> QAction* {
        for (QAction* action : menu->actions()) {
            if (action->text() == text) return action;
        }
        ADD_FAILURE() << "no item " << text.toStdString();
        return nullptr;
    };
    const struct {
        QStringList path;
        std::int32_t code;
        const char16_t* shown;
    } cases[] = {
        {{"Mouse Up", "30"}, 0x041E, u"Mouse:↑(30)"},
        {{"Mouse Left", "2"}, 0x0702, u"Mouse:←(2)"},
        {{"Mouse R-Button"}, 0x0203, u"R-Click"},
        {{"Numpad Enter"}, 0x0101, u"Numpad Enter"},
        {{"R-Ctrl"}, 0xA3, u"R-Ctrl"},
        {{"IME ON/OFF"}, 0x0100, u"IME ON/OFF"},
        {{"Tab"}, 0x09, u"Tab"},
        {{"Clear"}, 0, u"Disabled"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.join(u'/').toStdString());
        // The path's last entry is the item to trigger; the earlier entries name submenus, each of
        // which must hold 15 items.
        QMenu* menu = edit.SpecialKeyMenu();
        for (qsizetype i = 0; i + 1 < c.path.size(); ++i) {
            QAction* sub = item(menu, c.path[i]);
            ASSERT_TRUE(sub && sub->menu());
            EXPECT_EQ(sub->menu()->actions().size(), 15);
            menu = sub->menu();
        }
        QAction* action = item(menu, c.path.back());
        ASSERT_NE(action, nullptr);
        action->trigger();
        EXPECT_EQ(edit.KeyCode(), c.code);
        EXPECT_EQ(edit.text(), QString::fromUtf16(c.shown));
        // A menu choice emits chosen, not captured, so the focus-moving handler never runs; the
        // test end checks that no capture was recorded.
        EXPECT_EQ(chosen.back(), c.code);
    }
    EXPECT_TRUE(captures_.empty());
}

// Real key events from the X server: a held key repeats, and only its first press counts.
TEST_F(KeyEditTest, RealHeldKeyFromTheServerIsCapturedOnce) {
    dialog_->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog_.get(), EventLimitMs));
    Edit(0)->setFocus();
    // Selects key events on the dialog's own X window, created after the window has shown and
    // taken focus.
    ServerKeys server(xcb_window_t(dialog_->winId()));
    if (!server.Repeats()) GTEST_SKIP() << "the X server does not repeat held keys";
    int repeats = 0;
    int releases = 0;
    struct KeyCounter : QObject {
        int* repeats;
        int* releases;
        KeyCounter(int* r, int* up) : repeats(r), releases(up) {}
        // Each key event passes the window first, then the widget in focus: counted once.
        bool eventFilter(QObject* receiver, QEvent* event) override {
            const bool press = event->type() == QEvent::KeyPress;
            // Only widget receivers are counted, and events other than key presses and releases
            // are ignored.
            if (!receiver->isWidgetType() || (!press && event->type() != QEvent::KeyRelease))
                return false;
            const bool repeat = static_cast<QKeyEvent*>(event)->isAutoRepeat();
            // A press flagged as autorepeat is counted as a repeat; only a release without the
            // flag counts, so just the key's final release is seen.
            if (press && repeat) ++*repeats;
            if (!press && !repeat) ++*releases;
            return false;
        }
    } counter(&repeats, &releases);
    App().installEventFilter(&counter);
    // Qt tells a repeat from a new press by the repeat's press queued right behind its release,
    // which a loaded machine may not have read yet when Qt looks. So this thread handles no
    // event until the server has sent the whole held key: the press, two repeats, the release.
    auto keyboard = platform::output::createXTestSynthesizer();
    // WaitUntil polls only the test's own connection, so Qt reads none of these events until the
    // whole held key has arrived.
    keyboard->key(0x41, 0, 0);
    keyboard->flush();
    const bool repeated = server.WaitUntil([&] { return server.Presses() >= 3; });
    // The release is sent even when no repeat came, so the key is never left down for later tests.
    keyboard->key(0x41, 0, platform::output::KEYEVENTF_KEYUP);
    keyboard->flush();
    ASSERT_TRUE(repeated) << "the held key " << server.Seen();
    // Waits until the server itself reports the key up, so Qt is given the complete press, repeats
    // and release at once.
    ASSERT_TRUE(server.WaitUntil([&] { return !server.Down(); }))
        << "the key stays down; it " << server.Seen();
    // qWaitFor processes events, which is where Qt reads and sorts the press, repeats and release.
    const bool released = QTest::qWaitFor([&] { return releases > 0; }, EventLimitMs);
    App().removeEventFilter(&counter);
    ASSERT_TRUE(released) << "Qt reported no release of the key";
    // Each server press after the first must reach Qt as a repeat, so the counts agree.
    EXPECT_EQ(repeats, server.Presses() - 1) << "every repeat the server sent is one to Qt";
    EXPECT_EQ(captures_, std::vector<std::int32_t>{0x41});
    EXPECT_EQ(Edit(0)->text(), QStringLiteral("A"));
    EXPECT_EQ(Edit(1)->KeyCode(), 0);
    EXPECT_EQ(Edit(2)->KeyCode(), 0);
}

}  // namespace
