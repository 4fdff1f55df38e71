/*
 * Checks that the name prompt gives back the typed text when Enter, keypad Enter, OK or the close
 * box ends it, and an empty text when Cancel or Escape ends it. Answer shows the dialog modally.
 * Once the window is exposed and its line edit has focus, it types and finishes from inside the
 * dialog's loop, then reads the text after exec returns.
 */
#include "NameDlg.h"
#include "tests/support/EventLimit.h"
#include "tests/support/QtApplication.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>

#include <gtest/gtest.h>

namespace {

// Types the text into the shown prompt (replacing the selected initial text), then lets finish
// close it; the text read afterwards.
QString Answer(const QString& initial, const QString& typed,
               const std::function<void(TInputNameDialog&)>& finish) {
    App();
    TInputNameDialog dialog(nullptr);
    dialog.setWindowTitle(QStringLiteral("Create New Profile"));
    dialog.editNewFileName->setText(initial);
    // exec blocks until the dialog closes, so the typing goes on a zero-delay timer that fires
    // only once exec's loop runs. A failed EXPECT inside it is recorded and the lambda carries on,
    // so the dialog still closes.
    QTimer::singleShot(0, &dialog, [&] {
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&dialog, EventLimitMs));
        // The window manager activates the prompt when it gets round to it.
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return dialog.editNewFileName->hasFocus(); }, EventLimitMs));
        QTest::keyClicks(dialog.editNewFileName, typed);
        finish(dialog);
    });
    dialog.exec();
    return dialog.editNewFileName->text();
}

TEST(InputNameDialog, EnterAndOkKeepTheTextCancelEmptiesIt) {
    const struct {
        const char* name;
        std::function<void(TInputNameDialog&)> finish;
        const char* expected;
    } cases[] = {
        {"Enter", [](TInputNameDialog& d) { QTest::keyClick(d.editNewFileName, Qt::Key_Return); },
         "Racing"},
        {"keypad Enter",
         [](TInputNameDialog& d) { QTest::keyClick(d.editNewFileName, Qt::Key_Enter); }, "Racing"},
        {"OK", [](TInputNameDialog& d) { d.Button1->click(); }, "Racing"},
        {"close box", [](TInputNameDialog& d) { d.close(); }, "Racing"},
        {"Cancel", [](TInputNameDialog& d) { d.Button2->click(); }, ""},
        {"Escape", [](TInputNameDialog& d) { QTest::keyClick(&d, Qt::Key_Escape); }, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts from "Old" and types "Racing", so "Racing" proves the typed text
        // replaced the initial one and "" proves the cancel emptied it.
        EXPECT_EQ(Answer(QStringLiteral("Old"), QStringLiteral("Racing"), c.finish),
                  QString::fromUtf8(c.expected));
    }
}

}  // namespace
