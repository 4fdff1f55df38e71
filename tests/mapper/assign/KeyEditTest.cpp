#include "KeyEdit.h"

#include "Utils/Utils.h"
#include "platform/output/Output.h"
#include "tests/support/EventLimit.h"
#include "tests/support/QtApplication.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <linux/input-event-codes.h>

#include <memory>
#include <vector>

#include <gtest/gtest.h>

namespace {

constexpr quint32 XKeycode(int evdev) {
    return quint32(evdev + 8);
}

// Keysyms as the X server reports them in nativeVirtualKey.
constexpr quint32 XK_a = 0x61, XK_A = 0x41, XK_less = 0x3C, XK_Return = 0xFF0D,
                  XK_KP_Enter = 0xFF8D, XK_KP_End = 0xFF9C, XK_Shift_L = 0xFFE1,
                  XK_Shift_R = 0xFFE2, XK_Control_L = 0xFFE3, XK_Control_R = 0xFFE4,
                  XK_Alt_L = 0xFFE9, XK_Alt_R = 0xFFEA, XK_F12 = 0xFFC9, XK_Left = 0xFF51;

// A dialog of three key edits, the way the assignment dialog chains them: a captured key
// moves the focus on. Its OK button is the default, so a stray Enter would close it.
class KeyEditTest : public ::testing::Test {
protected:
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
                                 captures_.push_back(code);
                                 QWidget* next = edit->nextInFocusChain();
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
        QKeyEvent event(type, key, modifiers, keycode, keysym, 0, QString(), repeat);
        QApplication::sendEvent(to, &event);
    }

    std::unique_ptr<QDialog> dialog_;
    std::vector<TKeyEdit*> edits_;
    QPushButton* ok_ = nullptr;
    std::vector<std::int32_t> captures_;
};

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
        captures_.clear();
        Edit(0)->setFocus();
        Send(Edit(0), QEvent::KeyPress, c.key, c.modifiers, c.evdev ? XKeycode(c.evdev) : 0,
             c.keysym);
        Send(Edit(0), QEvent::KeyRelease, c.key, c.modifiers, c.evdev ? XKeycode(c.evdev) : 0,
             c.keysym);
        EXPECT_EQ(captures_, std::vector<std::int32_t>{c.code});
        EXPECT_EQ(Edit(0)->KeyCode(), c.code);
        EXPECT_EQ(Edit(0)->text(), QString::fromUtf16(c.shown));
    }
    EXPECT_TRUE(dialog_->isVisible());
}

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
    EXPECT_EQ(captures_, std::vector<std::int32_t>{0x0D});
    EXPECT_EQ(Edit(1)->KeyCode(), 0);
    EXPECT_EQ(Edit(1)->text(), QStringLiteral("Disabled"));
}

TEST_F(KeyEditTest, TabMovesTheFocusAndAModifierCountsWhenLetGoOrWithAnotherKey) {
    dialog_->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog_.get(), EventLimitMs));
    Edit(1)->setFocus();
    QTest::keyClick(Edit(1), Qt::Key_Tab);
    EXPECT_TRUE(Edit(2)->hasFocus());
    // QTest presses Shift first, as a keyboard does.
    QTest::keyClick(Edit(2), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_TRUE(Edit(1)->hasFocus());
    EXPECT_TRUE(captures_.empty());
    EXPECT_EQ(Edit(1)->KeyCode(), 0);

    QTest::keyClick(Edit(1), Qt::Key_Control);
    EXPECT_EQ(captures_, std::vector<std::int32_t>{0x11});
    EXPECT_TRUE(Edit(2)->hasFocus());

    captures_.clear();
    Edit(0)->setFocus();
    QTest::keyClick(Edit(0), Qt::Key_B, Qt::ShiftModifier);
    EXPECT_EQ(captures_, (std::vector<std::int32_t>{0x10, 0x42}));
    EXPECT_EQ(Edit(0)->text(), QStringLiteral("Shift"));
    EXPECT_EQ(Edit(1)->text(), QStringLiteral("B"));

    captures_.clear();
    Edit(1)->SetCaptureTab(true);
    Edit(1)->setFocus();
    QTest::keyClick(Edit(1), Qt::Key_Tab);
    EXPECT_EQ(captures_, std::vector<std::int32_t>{0x09});
    EXPECT_EQ(Edit(1)->text(), QStringLiteral("Tab"));
}

TEST_F(KeyEditTest, EnterEscapeAndShortcutsAreKeysOfTheFieldNotOfTheWindow) {
    int shortcutRuns = 0;
    auto* shortcut = new QAction(dialog_.get());
    shortcut->setShortcut(QKeySequence(Qt::Key_P));
    dialog_->addAction(shortcut);
    QObject::connect(shortcut, &QAction::triggered, [&] { ++shortcutRuns; });
    dialog_->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog_.get(), EventLimitMs));
    Edit(0)->setFocus();
    QTest::keyClick(Edit(0), Qt::Key_Escape);
    QTest::keyClick(Edit(1), Qt::Key_Return);
    QTest::keyClick(Edit(2), Qt::Key_P);
    EXPECT_EQ(captures_, (std::vector<std::int32_t>{0x1B, 0x0D, 0x50}));
    EXPECT_EQ(shortcutRuns, 0);
    EXPECT_TRUE(dialog_->isVisible());
    EXPECT_EQ(dialog_->result(), QDialog::Rejected);
}

TEST_F(KeyEditTest, SpecialKeyMenuSetsWhatCannotBeTyped) {
    TKeyEdit& edit = *Edit(2);
    std::vector<std::int32_t> chosen;
    QObject::connect(&edit, &TKeyEdit::chosen, [&](std::int32_t code) { chosen.push_back(code); });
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
        EXPECT_EQ(chosen.back(), c.code);
    }
    EXPECT_TRUE(captures_.empty());
}

// Real key events from the X server: a held key repeats, and only its first press counts.
TEST_F(KeyEditTest, RealHeldKeyFromTheServerIsCapturedOnce) {
    dialog_->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog_.get(), EventLimitMs));
    Edit(0)->setFocus();
    int repeats = 0;
    struct RepeatCounter : QObject {
        int* count;
        explicit RepeatCounter(int* c) : count(c) {}
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->isAutoRepeat())
                ++*count;
            return false;
        }
    } counter(&repeats);
    App().installEventFilter(&counter);
    auto keyboard = platform::output::createXTestSynthesizer();
    keyboard->key(0x41, 0, 0);
    keyboard->flush();
    const bool repeated = QTest::qWaitFor([&] { return repeats >= 2; }, EventLimitMs);
    keyboard->key(0x41, 0, platform::output::KEYEVENTF_KEYUP);
    keyboard->flush();
    App().removeEventFilter(&counter);
    if (!repeated) GTEST_SKIP() << "the X server does not repeat held keys";
    EXPECT_EQ(captures_, std::vector<std::int32_t>{0x41});
    EXPECT_EQ(Edit(0)->text(), QStringLiteral("A"));
    EXPECT_EQ(Edit(1)->KeyCode(), 0);
    EXPECT_EQ(Edit(2)->KeyCode(), 0);
}

}  // namespace
