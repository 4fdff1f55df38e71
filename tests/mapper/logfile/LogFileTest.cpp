/*
 * Tests TLogFile by the file it writes in a temporary folder: each test opens a log at
 * Marvokin.log, writes through the located, printf-style and wide-string calls, then reads the
 * file back and splits it on "\r\n". A line is matched as a timestamp, one space, a level padded
 * to seven characters ("Info   ", "Error  ", "Debug  "), the message and, for located calls, the
 * unit and line number in parentheses. When a log goes out of scope it adds an "Application
 * terminated" line, so tests that close the log before reading expect one line more than they
 * wrote. The tests also cover cutting long lines, escaping control characters, refusing what is
 * not a plain file of its own, truncation on open, and the errno text.
 */
#include "Utils/LogFile.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <regex>
#include <string>
#include <vector>

namespace {

// Date with slashes, then the time to the millisecond; every expected line is this pattern
// followed by one space.
const std::string kStamp = R"(\d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2}\.\d{3})";

class LogFileTest : public ::testing::Test {
protected:
    QString path() const { return dir.filePath("Marvokin.log"); }

    std::string contents() const {
        QFile file(path());
        // A log that was never created reads as empty, so a check on it sees no lines rather than
        // failing here.
        if (!file.open(QIODevice::ReadOnly)) return {};
        return file.readAll().toStdString();
    }

    // The lines of the file, each with its "\r\n" removed; fails on a line without one.
    std::vector<std::string> lines() const {
        std::vector<std::string> result;
        const std::string text = contents();
        std::size_t start = 0;
        while (start < text.size()) {
            // For "a\r\nb\r\n" this gives "a" and "b"; a trailing piece without its break is a
            // failure, because every written line, even a cut one, must end in CRLF.
            const std::size_t end = text.find("\r\n", start);
            if (end == std::string::npos) {
                ADD_FAILURE() << "line without its break: " << text.substr(start);
                break;
            }
            result.push_back(text.substr(start, end - start));
            start = end + 2;
        }
        return result;
    }

    QTemporaryDir dir;
};

TEST_F(LogFileTest, LinesCarryStampLevelMessageAndLocation) {
    {
        TLogFile log;
        log.Open(path());
        log.DebugEnabled = true;
        // The function name passed to a located call is not written: only the message and "
        // (unit#line)" appear.
        log.Info("ConfigFileManager", 120, "TConfigFileManager::LoadConfigFile", "loaded");
        log.Error("JoystickDI", 7, "DIEnumDevicesProc", "IDirectInput8::CreateDevice FAILED");
        log.Debug("Utils\\Utils", 33, "Func", "dbg");
        log.InfoF("numAxis = %d", 6);
        log.DebugF("button#%d[%d]: API press %X,%X", 0, 56, 0x25, 0xCB);
        log.InfoW(QString::fromUtf8("ジョイスティック"));
        // With "%#08x" the "0x" counts toward the width of eight, so 0x1234 is written as
        // 0x001234; the "%ls" argument comes out as UTF-8.
        log.InfoFW(L"Application info captured [HWND=%#08x, Text='%ls']", 0x1234u, L"ü");
        log.DebugFW(L"%d-%ls", 4, L"x");
    }
    // These are regular expressions, so parentheses, brackets and backslashes are escaped; the
    // last entry is the line the log adds when it goes out of scope.
    const std::vector<std::string> expected = {
        "Info   loaded \\(ConfigFileManager#120\\)",
        "Error  IDirectInput8::CreateDevice FAILED \\(JoystickDI#7\\)",
        "Debug  dbg \\(Utils\\\\Utils#33\\)",
        "Info   numAxis = 6",
        "Debug  button#0\\[56\\]: API press 25,CB",
        "Info   ジョイスティック",
        "Info   Application info captured \\[HWND=0x001234, Text='ü'\\]",
        "Debug  4-x",
        "Info   Application terminated \\(Utils\\\\LogFile#20\\)",
    };
    const std::vector<std::string> got = lines();
    // Asserted, not expected, so the loop below never indexes past either vector.
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_TRUE(std::regex_match(got[i], std::regex(kStamp + " " + expected[i]))) << got[i];
    }
}

TEST_F(LogFileTest, DebugLinesOnlyWhileEnabled) {
    TLogFile log;
    log.Open(path());
    log.Debug("X", 1, "F", "located");
    log.DebugF("formatted %d", 1);
    log.DebugFW(L"wide %d", 1);
    // With DebugEnabled left unset, none of the three debug forms writes anything.
    EXPECT_EQ(contents(), "");
    // The flag is checked at each call, not at Open: only the line written while it is true
    // appears.
    log.DebugEnabled = true;
    log.DebugF("formatted %d", 2);
    log.DebugEnabled = false;
    log.DebugF("formatted %d", 3);
    const auto got = lines();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_TRUE(got[0].ends_with("Debug  formatted 2"));
}

TEST_F(LogFileTest, LongMessagesAreCutButKeepTheirLineBreak) {
    const std::string ascii(2000, 'x');
    std::string wide;
    // A thousand two-byte characters make 2000 bytes, as many as the ASCII message, so the cut can
    // fall in the middle of a character.
    for (int i = 0; i < 1000; ++i) wide += "é";
    {
        TLogFile log;
        log.Open(path());
        log.InfoF("%s", ascii.c_str());
        log.Info("Unit", 42, "F", ascii);
        log.InfoW(QString::fromStdString(wide));
        log.InfoFW(L"%ls", std::wstring(3000, L'w').c_str());
        // A short line after the cut ones shows that the log goes on normally.
        log.InfoF("next");
    }
    const auto got = lines();
    // Five written lines plus the closing line.
    ASSERT_EQ(got.size(), 6u);
    for (std::size_t i = 0; i < 4; ++i) {
        // The whole line, break included, fills the buffer but for its terminating zero (less
        // the odd byte where a two-byte character would not fit).
        EXPECT_LE(got[i].size() + 2, TLogFile::LineBufferSize - 1) << i;
        // Line plus CRLF is at most LineBufferSize - 1 and at least LineBufferSize - 2; the lower
        // bound allows the one byte dropped rather than splitting a two-byte character.
        EXPECT_GE(got[i].size() + 2, TLogFile::LineBufferSize - 2) << i;
        EXPECT_TRUE(std::regex_search(got[i], std::regex("^" + kStamp + " Info   [xéw]")));
    }
    // The message is cut, but the location suffix is still written after it.
    EXPECT_TRUE(got[1].ends_with("x (Unit#42)"));
    // A two-byte character is never split.
    EXPECT_EQ(QString::fromUtf8(QByteArray::fromStdString(got[2])).toUtf8().toStdString(), got[2]);
    EXPECT_TRUE(got[4].ends_with("Info   next"));
}

// Text from other programs (profile names sent by message, window titles, paths) cannot forge
// lines: every control character shows as an escape.
TEST_F(LogFileTest, ControlCharactersInMessagesAreEscaped) {
    // CR, LF and a lone LF, each of which could otherwise start a line that looks like a real
    // entry.
    const std::string forged = "\r\n2026/01/01 00:00:00.000 Error  forged\n";
    {
        TLogFile log;
        log.Open(path());
        log.DebugEnabled = true;
        log.InfoW(QString::fromStdString("Received WM_COPYDATA Message: evil" + forged));
        log.Info("Main", 1, "F", "tab\there\x1b[31m");
        log.DebugF("Target window changed [Title='%s']", ("x" + forged).c_str());
        log.InfoFW(L"%ls", L"bell\a\x7f");
    }
    const auto got = lines();
    ASSERT_EQ(got.size(), 5u);
    // Five lines come back, four plus the closing one, so no embedded break started a line; CR,
    // LF, tab, ESC, BEL and DEL appear as \r, \n, \t, \x1b, \x07 and \x7f.
    EXPECT_TRUE(got[0].ends_with(
        "Info   Received WM_COPYDATA Message: evil\\r\\n2026/01/01 00:00:00.000 Error  forged\\n"));
    EXPECT_TRUE(got[1].ends_with("Info   tab\\there\\x1b[31m (Main#1)"));
    // A "%s" argument is escaped too, not just the format.
    EXPECT_TRUE(got[2].ends_with("Error  forged\\n']"));
    EXPECT_TRUE(got[3].ends_with("Info   bell\\x07\\x7f"));
}

// The other line breaks of Unicode and the C1 controls are escaped like CR and LF; their
// neighbours in the tables pass as they are.
TEST_F(LogFileTest, UnicodeLineBreaksAreEscaped) {
    struct Case {
        const char* message;
        const char* written;
    };
    // The fifth case must come out byte for byte, and in the last one the truncated sequence at
    // the end is neither escaped nor dropped.
    const Case cases[] = {
        {"a\xc2\x85z", "a\\u0085z"},             // next line
        {"a\xe2\x80\xa8z", "a\\u2028z"},         // line separator
        {"a\xe2\x80\xa9z", "a\\u2029z"},         // paragraph separator
        {"\xc2\x80\xc2\x9f", "\\u0080\\u009f"},  // first and last C1 control
        {"\xc2\xa0\xe2\x80\xa7\xe2\x80\xaa", "\xc2\xa0\xe2\x80\xa7\xe2\x80\xaa"},
        {"end\xe2\x80", "end\xe2\x80"},  // a cut sequence is no separator
    };
    {
        TLogFile log;
        log.Open(path());
        for (const Case& c : cases) log.Info("T", 1, "F", c.message);
    }
    const auto got = lines();  // and the closing line
    ASSERT_EQ(got.size(), std::size(cases) + 1);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_TRUE(got[i].ends_with("Info   " + std::string(cases[i].written) + " (T#1)"))
            << got[i];
    }
}

// Something other than a plain file of its own in the log's place is refused and left as it
// is, with what it leads to: the program runs on without a log.
TEST_F(LogFileTest, ALinkInItsPlaceIsRefusedAndItsTargetKept) {
    // The file that a link or pipe in the log's place could lead a write into.
    const QString victim = dir.filePath("victim");
    const auto symbolic = [&] { return QFile::link(victim, path()); };
    const auto hard = [&] {
        // A hard link shares the victim's data, so it is not a file of the log's own even though
        // it is a plain file.
        return ::link(QFile::encodeName(victim).constData(),
                      QFile::encodeName(path()).constData()) == 0;
    };
    const auto pipe = [&] { return ::mkfifo(QFile::encodeName(path()).constData(), 0600) == 0; };
    const struct {
        const char* name;
        std::function<bool()> make;
        bool victimExists;
    } cases[] = {
        {"symbolic link", symbolic, true},
        {"dangling symbolic link", symbolic, false},
        {"hard link", hard, true},
        {"pipe", pipe, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with neither path present; removing a missing file just fails.
        QFile::remove(path());
        QFile::remove(victim);
        if (c.victimExists) {
            QFile file(victim);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("precious\n");
        }
        // For the dangling case the link points at a victim that does not exist.
        ASSERT_TRUE(c.make());
        TLogFile log;
        EXPECT_EQ(log.Open(path()), TLogFile::OpenResult::Refused);
        EXPECT_FALSE(log.IsOpen());
        // Writing to a refused log must reach nothing, least of all the victim.
        log.Error("X", 1, "F", "lost");
        QFile file(victim);
        if (c.victimExists) {
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            EXPECT_EQ(file.readAll(), "precious\n");
        } else {
            // A refused open must not create the file a dangling link names.
            EXPECT_FALSE(file.exists());
        }
    }
}

TEST_F(LogFileTest, OpenStartsAnewAndAFailedOpenLeavesNoLog) {
    {
        QFile old(path());
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old run\r\n");
    }
    TLogFile log;
    // Open truncates: the earlier "old run" line is gone.
    log.Open(path());
    log.InfoF("new");
    const auto got = lines();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_TRUE(got[0].ends_with("Info   new"));

    TLogFile nowhere;
    // Open does not create the missing folder, and the log stays closed.
    nowhere.Open(dir.filePath("missing/Marvokin.log"));
    EXPECT_FALSE(nowhere.IsOpen());
    // Both forms of writing to a log that never opened are dropped without creating anything.
    nowhere.InfoF("lost");
    nowhere.Error("X", 1, "F", "lost");
    EXPECT_FALSE(QDir(dir.filePath("missing")).exists());
}

TEST(LastErrorText, DescribesErrno) {
    // GetLastErrorText describes the current errno, set here directly.
    errno = ENOENT;
    EXPECT_EQ(GetLastErrorText(), "No such file or directory");
}

}  // namespace
