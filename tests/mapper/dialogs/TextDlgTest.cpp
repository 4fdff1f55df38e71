/*
 * Tests TTextDialog as a read-only viewer. View opens the dialog on a file in the test folder and
 * waits until it is exposed, which is when the file is read. It then passes the dialog to a check
 * and closes it with Button1, expecting Accepted. The cases cover text with each byte order mark,
 * plain UTF-8 and a byte that is not UTF-8. They also cover files that are refused with one error
 * box, and text that is read once and never saved.
 */
#include "DialogFixture.h"
#include "TextDlg.h"
#include "platform/text/Text.h"
#include "tests/support/EventLimit.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <sys/stat.h>

#include <vector>

namespace {

// Each QChar is one UTF-16 code unit, so writing the high byte before the low byte after the FE FF
// mark gives complete big-endian UTF-16.
QByteArray Utf16BEWithBom(const QString& text) {
    QByteArray bytes("\xFE\xFF", 2);
    for (const QChar c : text) {
        bytes.append(static_cast<char>(c.unicode() >> 8));
        bytes.append(static_cast<char>(c.unicode() & 0xFF));
    }
    return bytes;
}

// The user switches to another application and back.
void Reactivate(QWidget& window) {
    // The events are sent straight to the window in the order a real switch away and back would
    // bring them, without needing another application.
    for (const QEvent::Type type : {QEvent::WindowDeactivate, QEvent::ActivationChange,
                                    QEvent::WindowActivate, QEvent::ActivationChange}) {
        QEvent event(type);
        QCoreApplication::sendEvent(&window, &event);
    }
    QCoreApplication::processEvents();
}

class TextDlgTest : public DialogFixture {
protected:
    // Shows the viewer on the file, lets check() look at it, then closes it with "Close".
    template <typename Check>
    void View(const QString& name, Check check) {
        TTextDialog dialog(nullptr);
        dialog.TextFileName = Dir() + name;
        errors_.clear();
        dialog.ShowError = [this](const QString& text) { errors_.push_back(text); };
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog, EventLimitMs));
        QCoreApplication::processEvents();
        check(dialog);
        dialog.Button1->click();
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
    }

    std::vector<QString> errors_;
};

TEST_F(TextDlgTest, ShowsTheFileInItsEncoding) {
    const QString text = QStringLiteral("Marvokin – read me\nSecond line: ÄÖÜ\n");
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"utf8 bom", platform::text::encodeUtf8WithBom(QString(text).replace("\n", "\r\n"))},
        {"utf16 le", platform::text::encodeUtf16LEWithBom(text)},
        {"utf16 be", Utf16BEWithBom(text)},
        {"utf8 plain", text.toUtf8()},
    };
    // The UTF-8 case with a mark stores CRLF line ends, yet the viewer must show plain "\n" in
    // every case.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(QStringLiteral("Readme.txt"), c.bytes);
        View(QStringLiteral("Readme.txt"), [&](TTextDialog& d) {
            EXPECT_EQ(d.Memo1->toPlainText(), text);
            EXPECT_TRUE(errors_.empty());
        });
    }
    // A byte that is not valid UTF-8 must still be shown, here as "é", and the CRLF becomes one
    // "\n".
    WriteFile(QStringLiteral("Old.txt"), "caf\xE9\r\n");
    View(QStringLiteral("Old.txt"),
         [](TTextDialog& d) { EXPECT_EQ(d.Memo1->toPlainText(), QStringLiteral("café\n")); });
}

TEST_F(TextDlgTest, AFileThatCannotBeShownGivesOneBoxAndAnEmptyViewer) {
    QFile huge(Dir() + QStringLiteral("Huge.txt"));
    ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
    // Resizing to one byte over the limit gives an oversized file without writing its contents.
    ASSERT_TRUE(huge.resize(TTextDialog::MaxFileSize + 1));
    huge.close();
    // A link to /dev/zero and a FIFO are not regular files; reading the first never ends and
    // reading the second waits for a writer.
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), Dir() + QStringLiteral("Zero.txt")));
    ASSERT_EQ(mkfifo(QFile::encodeName(Dir() + QStringLiteral("Pipe.txt")).constData(), 0600), 0);
    const struct {
        const char* name;
        const char* why;
    } cases[] = {
        {"Readme.txt", "No such file or directory"},
        {"Huge.txt", "The file is too large to show."},
        {"Zero.txt", "It is not a file."},
        {"Pipe.txt", "It is not a file."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        View(QString::fromLatin1(c.name), [&](TTextDialog& d) {
            // The error may arrive from the event loop after the dialog shows, so the test waits
            // for it.
            ASSERT_TRUE(WaitUntil([&] { return !errors_.empty(); }));
            EXPECT_TRUE(errors_[0].startsWith("Cannot open file \"" + Dir() + c.name + "\". "));
            EXPECT_TRUE(errors_[0].contains(QString::fromLatin1(c.why)))
                << errors_[0].toStdString();
            EXPECT_TRUE(d.Memo1->toPlainText().isEmpty());
            // Coming back to the viewer neither reads again nor shows the box again.
            Reactivate(d);
            EXPECT_EQ(errors_.size(), 1u);
        });
    }
}

TEST_F(TextDlgTest, ReadOnceWhenOpenedNotAtEveryActivation) {
    WriteFile(QStringLiteral("Changes.txt"), "first\n");
    View(QStringLiteral("Changes.txt"), [&](TTextDialog& d) {
        d.Memo1->appendPlainText(QStringLiteral("typed"));
        WriteFile(QStringLiteral("Changes.txt"), "second\n");
        Reactivate(d);
        // Reactivating keeps the text read at opening, "first" plus the typed line, and does not
        // pick up "second".
        EXPECT_EQ(d.Memo1->toPlainText(), QStringLiteral("first\n\ntyped"));
    });
    // Seven bytes is exactly "second\n", so closing did not write the typed text back to the file.
    EXPECT_EQ(QFile(Dir() + QStringLiteral("Changes.txt")).size(), 7);  // nothing saved
}

}  // namespace
