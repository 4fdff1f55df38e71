/*
 * Tests GetWindowFileName against real X windows made by TestWindows. It checks the executable
 * path reported for a window's _NET_WM_PID, the "_DESKTOP_" marker for the root and desktop-typed
 * windows, and an empty path when the lookup fails. The fixture opens the log file in a fresh
 * temporary folder before each test, and log() reads it back, so tests can check which error and
 * info lines a call wrote. InitializeDLL is checked through that same log.
 */
#include "Utils/LogFile.h"
#include "Utils/Utils.h"

#include "tests/platform/desktop/TestWindows.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

class WindowFileName : public ::testing::Test {
protected:
    // Both assertions stop the test before the log is opened if no X connection or temporary
    // folder is available. Placing the log in the temporary folder gives every test an empty log
    // of its own.
    void SetUp() override {
        ASSERT_TRUE(windows.ok());
        ASSERT_TRUE(dir.isValid());
        LogFile.Open(dir.filePath("Marvokin.log"));
    }
    QString log() {
        QFile file(dir.filePath("Marvokin.log"));
        // A log that cannot be opened reads as empty, so contains() checks fail and count() checks
        // give zero instead of the test crashing.
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    TestWindows windows;
    QTemporaryDir dir;
};

TEST_F(WindowFileName, ReadsTheExecutableOfTheWindowsProcess) {
    const xcb_window_t w = windows.create();
    // The window carries this test's own process id, so the expected path is whatever
    // /proc/self/exe points to.
    windows.setCardinal(w, "_NET_WM_PID", static_cast<std::uint32_t>(getpid()));
    // The focus may rest on a child of the window that carries the process id.
    const xcb_window_t child = windows.create(w);
    // Syncing makes the properties reach the X server before GetWindowFileName queries them.
    windows.sync();
    for (const xcb_window_t window : {w, child}) {
        // The path starts non-empty to show that a successful call replaces its contents rather
        // than appending.
        QString path = QStringLiteral("stale");
        EXPECT_TRUE(GetWindowFileName(window, path));
        EXPECT_EQ(path, QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget());
    }
    QString cut;
    // The third argument limits the length: with 4 the reported path is cut to exactly four
    // characters.
    EXPECT_TRUE(GetWindowFileName(w, cut, 4));
    EXPECT_EQ(cut.size(), 4);
}

TEST_F(WindowFileName, DesktopWindowsNameTheDesktop) {
    const xcb_window_t desktop = windows.create();
    windows.setAtom(desktop, "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_DESKTOP");
    windows.sync();
    for (const xcb_window_t window : {windows.root(), desktop}) {
        QString path;
        EXPECT_TRUE(GetWindowFileName(window, path));
        EXPECT_EQ(path, QStringLiteral("_DESKTOP_"));
    }
}

TEST_F(WindowFileName, FailuresLeaveAnEmptyPath) {
    QString path = QStringLiteral("stale");
    EXPECT_FALSE(GetWindowFileName(0, path));
    EXPECT_TRUE(path.isEmpty());
    // Window 0 fails quietly: nothing in the log contains "Error".
    EXPECT_FALSE(log().contains(QStringLiteral("Error")));

    // A _NET_WM_PID that names no process (without one, the X server tells this process).
    const xcb_window_t anonymous = windows.create();
    windows.setCardinal(anonymous, "_NET_WM_PID", 0);
    windows.sync();
    EXPECT_FALSE(GetWindowFileName(anonymous, path));
    EXPECT_TRUE(path.isEmpty());

    const xcb_window_t gone = windows.create();
    // 0x7FFFFFF0 is 2147483632, the number in the expected log line. No process has that id, so
    // reading its /proc entry fails.
    windows.setCardinal(gone, "_NET_WM_PID", 0x7FFFFFF0);
    windows.sync();
    EXPECT_FALSE(GetWindowFileName(gone, path));
    EXPECT_TRUE(path.isEmpty());
    // Only the process that cannot be read is an error, and its line names what was read.
    EXPECT_EQ(log().count(QStringLiteral("Error  ")), 1);
    EXPECT_TRUE(log().contains(
        QStringLiteral("Error  No such file or directory: /proc/2147483632/exe (Utils\\Utils#")));
}

TEST_F(WindowFileName, InitializeDllUsesTheStandardPath) {
    InitializeDLL();
    // InitializeDLL reports its choice through the log, so the choice is checked by the Info line
    // it writes.
    EXPECT_TRUE(log().contains(QStringLiteral("Info   Using standard API (Utils\\Utils#")));
    EXPECT_FALSE(log().contains(QStringLiteral("Hobrenix")));
}

}  // namespace
