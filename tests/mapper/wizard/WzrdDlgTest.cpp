/*
 * Drives TWizardDialog modally with Qt test input. ShowAndAnswer queues the user's action to run
 * once the dialog is active and Edit1 has focus, then exec() blocks until that action ends the
 * dialog. The tests check three things: any key, including Tab, Enter and Escape, ends the dialog
 * as Captured with that key's code and an empty edit; Skip, Finish and the close box end it with
 * CapturedKey back at 0; and a Tab on a button captures nothing. One dialog is reused across
 * showings, so each showing must start from a fresh state.
 */
#include "KeyEdit.h"
#include "WzrdDlg.h"
#include "tests/support/EventLimit.h"
#include "tests/support/QtApplication.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>

#include <gtest/gtest.h>

namespace {

// Shows the dialog modally and, once it is active, does what the user does.
void ShowAndAnswer(TWizardDialog& dialog, std::function<void()> user) {
    // A zero-delay timer fires only once exec() runs its event loop, so the action happens while
    // the dialog is modal. The dialog is the timer's context object.
    QTimer::singleShot(0, &dialog, [&dialog, user] {
        EXPECT_TRUE(QTest::qWaitForWindowActive(&dialog, EventLimitMs));
        // Keys are sent only after Edit1 holds the focus, which is where the key cases expect them
        // to be read.
        EXPECT_TRUE(QTest::qWaitFor([&] { return dialog.Edit1->hasFocus(); }, EventLimitMs));
        user();
    });
    dialog.exec();
}

TEST(WizardDialogTest, AnyKeyPressedIsTheAnswer) {
    App();
    // Shift+Tab arrives as Qt::Key_Backtab, yet it must report the same code as Tab, 0x09. Shift
    // pressed alone must report 0x10.
    const struct {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int code;
    } cases[] = {
        {"letter", Qt::Key_A, Qt::NoModifier, 0x41},
        {"Tab", Qt::Key_Tab, Qt::NoModifier, 0x09},
        {"Shift+Tab", Qt::Key_Backtab, Qt::ShiftModifier, 0x09},
        {"Enter", Qt::Key_Return, Qt::NoModifier, 0x0D},
        {"Escape", Qt::Key_Escape, Qt::NoModifier, 0x1B},
        {"arrow", Qt::Key_Left, Qt::NoModifier, 0x25},
        {"Shift alone", Qt::Key_Shift, Qt::ShiftModifier, 0x10},
        {"F12", Qt::Key_F12, Qt::NoModifier, 0x7B},
    };
    // A single dialog serves every case, so every showing must clear the key and the edit left by
    // the one before.
    TWizardDialog dialog(nullptr);
    EXPECT_EQ(dialog.windowTitle(), "Bulk Assignment Wizard");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Keys go to the window handle rather than to a widget, so the dialog's own focus decides
        // which widget receives them.
        ShowAndAnswer(dialog, [&] { QTest::keyClick(dialog.windowHandle(), c.key, c.modifiers); });
        EXPECT_EQ(dialog.WizardResult, TWizardDialog::Captured);
        EXPECT_EQ(dialog.CapturedKey, c.code);
        EXPECT_TRUE(dialog.Edit1->text().isEmpty());
    }
}

TEST(WizardDialogTest, SkipFinishAndCloseEndWithoutAKey) {
    App();
    TWizardDialog dialog(nullptr);
    // A key first, so that every later showing must start over.
    ShowAndAnswer(dialog, [&] { QTest::keyClick(dialog.windowHandle(), Qt::Key_B); });
    // ASSERT here so that the later cases really check a reset from a captured key (0x42) to 0.
    ASSERT_EQ(dialog.CapturedKey, 0x42);

    const struct {
        const char* name;
        std::function<void()> act;
        int result;
    } cases[] = {
        {"Skip", [&] { dialog.btnSkip->click(); }, TWizardDialog::Skipped},
        {"Finish", [&] { dialog.btnExit->click(); }, TWizardDialog::Finished},
        {"close box", [&] { dialog.close(); }, TWizardDialog::Finished},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ShowAndAnswer(dialog, c.act);
        EXPECT_EQ(dialog.WizardResult, c.result);
        // Every way of ending without a key must clear the CapturedKey left by an earlier showing.
        EXPECT_EQ(dialog.CapturedKey, 0);
    }
}

TEST(WizardDialogTest, TabOnAButtonMovesNoFocus) {
    App();
    TWizardDialog dialog(nullptr);
    ShowAndAnswer(dialog, [&] {
        dialog.btnSkip->setFocus();
        // Tab while the Skip button has focus neither moves the focus nor captures anything; the
        // result still reads Finished rather than Captured.
        QTest::keyClick(dialog.windowHandle(), Qt::Key_Tab);
        EXPECT_TRUE(dialog.btnSkip->hasFocus());
        EXPECT_EQ(dialog.WizardResult, TWizardDialog::Finished);
        dialog.btnExit->click();
    });
    EXPECT_EQ(dialog.CapturedKey, 0);
}

}  // namespace
