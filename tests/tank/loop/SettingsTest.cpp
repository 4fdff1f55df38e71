/*
 * Checks reading and writing the game's ini settings in a temporary folder. DefaultSettings first
 * fills a TGameSettings and the two input objects; ReadSettings then takes each value from the
 * file only when it is in range, so anything missing, unreadable or out of range keeps its
 * default. WriteSettings refuses to touch a file that could not be read back, such as a pipe, an
 * unreadable path or one past the size limit, and reports why through its error text. Pipes are
 * read on a separate thread so that a blocking open shows up as a failed expectation and not as a
 * hung run.
 */
#include "tank/game/loop/CommonDM.h"

#include "platform/ini/IniFile.h"
#include "tests/support/EventLimit.h"

#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>
#include <future>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tank {
namespace {

class SettingsTest : public ::testing::Test {
protected:
    // QTemporaryDir removes the folder and its files when the fixture ends.
    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }

    QString file() const { return dir_.filePath(QStringLiteral("tank.ini")); }

    void writeText(const QByteArray& text) const {
        QFile f(file());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    }

    QByteArray bytes() const {
        QFile f(file());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // Key assignments are read into input1_ and input2_, not into the returned settings, so tests
    // check those members too.
    TGameSettings read() {
        TGameSettings s;
        DefaultSettings(&input1_, &input2_, s);
        ReadSettings(s, file());
        return s;
    }

    QTemporaryDir dir_;
    platform::dx::TDXInput input1_;
    platform::dx::TDXInput input2_;
};

TEST_F(SettingsTest, MissingFileGivesTheDefaults) {
    // Neither DefaultSettings nor a missing file replaces this key assignment.
    input1_.KeyAssigns[0][0] = 87;
    const TGameSettings s = read();
    EXPECT_EQ(s.Credit, 999999);
    // The default 999999 shows as 16959 once cut to 16 bits.
    EXPECT_EQ(std::uint16_t(s.Credit), 16959);
    EXPECT_EQ(s.Difficulty, 2);
    EXPECT_TRUE(s.DoDrawEx);
    EXPECT_TRUE(s.ShowMsg);
    EXPECT_FALSE(s.ShowFPS || s.MoveMode || s.AutoPause);
    EXPECT_EQ(s.ShadowAlpha, 160);
    EXPECT_EQ(s.NetworkSpeed, 5);
    EXPECT_EQ(input1_.KeyAssigns[0][0], 87);
}

// A pipe named like the settings file would block the menu's options and every new game.
TEST_F(SettingsTest, APipeInPlaceOfTheFileGivesTheDefaultsAndIsNotWrittenTo) {
    const QByteArray path = QFile::encodeName(file());
    ASSERT_EQ(mkfifo(path.constData(), 0600), 0);
    // False when body waited on the pipe; a stuck reader is let go so the test can end.
    const auto finishes = [&](const std::function<void()>& body) {
        auto done = std::async(std::launch::async, body);
        if (done.wait_for(EventLimit) == std::future_status::ready) return true;
        while (done.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready) {
            const int writer = ::open(path.constData(), O_WRONLY | O_NONBLOCK);
            if (writer >= 0) ::close(writer);
        }
        return false;
    };
    TGameSettings s;
    EXPECT_TRUE(finishes([&] { s = read(); })) << "reading waits on the pipe";
    EXPECT_EQ(s.Credit, 999999);
    s.Difficulty = 4;
    bool written = true;
    EXPECT_TRUE(finishes([&] { written = WriteSettings(s, file()); }))
        << "writing waits on the pipe";
    EXPECT_FALSE(written) << "the settings are not in the file: a failure to tell";
    struct stat info {};
    ASSERT_EQ(::stat(path.constData(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode)) << "left as it was";
}

// A settings file padded past any real size would stall every new game: it is not read, and no
// save replaces it; one at the limit still reads and saves.
TEST_F(SettingsTest, AFilePastTheLimitGivesTheDefaultsAndIsNotWrittenOver) {
    // qInstallMessageHandler takes a plain function pointer, so the lambda cannot capture and
    // collects into a static list; the scope guard puts the earlier handler back.
    static QStringList warnings;
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext&, const QString& text) { warnings << text; });
    const auto restore = qScopeGuard([previous] { qInstallMessageHandler(previous); });
    for (const qint64 size :
         {platform::ini::IniFile::MaxFileSize, platform::ini::IniFile::MaxFileSize + 1}) {
        SCOPED_TRACE(size);
        warnings.clear();
        writeText("[General]\r\nDifficulty=4\r\n");
        // resize pads the file with zero bytes to exactly the limit or one byte past it.
        ASSERT_TRUE(QFile::resize(file(), size));
        const QByteArray before = bytes();
        const bool past = size > platform::ini::IniFile::MaxFileSize;
        TGameSettings s = read();
        // At the limit the file's Difficulty 4 is read and the save succeeds; one byte more and
        // both the read and the save give up.
        EXPECT_EQ(s.Difficulty, past ? 2 : 4);
        s.Difficulty = 1;
        QString error;
        EXPECT_EQ(WriteSettings(s, file(), &error), !past);
        if (!past) continue;
        EXPECT_EQ(error, QStringLiteral("The file is larger than 4 MB"));
        EXPECT_TRUE(bytes() == before) << "the file was replaced";
        EXPECT_EQ(warnings, QStringList(QStringLiteral("tank: cannot read %1: The file is larger "
                                                       "than 4 MB; the defaults are used")
                                            .arg(file())));
    }
}

TEST_F(SettingsTest, ValuesOutsideTheirRangeKeepTheDefault) {
    struct Case {
        const char* text;
        std::function<bool(const TGameSettings&, const platform::dx::TDXInput&)> holds;
    };
    // Each case tests an edge: Credit takes 5 to 30 and Difficulty up to 4, with text falling back
    // too; names keep 15 characters, counting the emoji as one, so it stays and Z goes, and an
    // 18-character name keeps 15; ShadowAlpha is stored in steps of 32, so 8 gives 256 and 9 is
    // refused; GameSpeed goes down to -1, NetworkSpeed refuses 9, and KB_FIRE1 takes 233 but not
    // 234.
    const std::vector<Case> cases{
        {"[General]\nCredit=30\n", [](auto& s, auto&) { return s.Credit == 30; }},
        {"[General]\nCredit=31\n", [](auto& s, auto&) { return s.Credit == 999999; }},
        {"[General]\nCredit=4\n", [](auto& s, auto&) { return s.Credit == 999999; }},
        {"[General]\nDifficulty=4\n", [](auto& s, auto&) { return s.Difficulty == 4; }},
        {"[General]\nDifficulty=5\n", [](auto& s, auto&) { return s.Difficulty == 2; }},
        {"[General]\nDifficulty=two\n", [](auto& s, auto&) { return s.Difficulty == 2; }},
        {"[General]\nP1Name=ABCDEFGHIJKLMNOPQRST\n",
         [](auto& s, auto&) { return s.P1Name == QStringLiteral("ABCDEFGHIJKLMNO"); }},
        {"[General]\nP2Name=坦克大战的第一位玩家名字很长很长很长\n",
         [](auto& s, auto&) { return s.P2Name.size() == 15; }},
        {"[General]\nP1Name=ABCDEFGHIJKLMN😀Z\n",
         [](auto& s, auto&) { return s.P1Name == QStringLiteral("ABCDEFGHIJKLMN😀"); }},
        // Cut before a blank: the next start would read the name without it.
        {"[General]\nP2Name=Player Two Lon g\n",
         [](auto& s, auto&) { return s.P2Name == QStringLiteral("Player Two Lon"); }},
        {"[Performance]\nShadowAlpha=8\n", [](auto& s, auto&) { return s.ShadowAlpha == 256; }},
        {"[Performance]\nShadowAlpha=9\n", [](auto& s, auto&) { return s.ShadowAlpha == 160; }},
        {"[Performance]\nGameSpeed=-1\n", [](auto& s, auto&) { return s.GameSpeed == -1; }},
        {"[Performance]\nGameSpeed=-2\n", [](auto& s, auto&) { return s.GameSpeed == 0; }},
        {"[Performance]\nNetworkSpeed=9\n", [](auto& s, auto&) { return s.NetworkSpeed == 5; }},
        {"[Performance]\nShowFPS=7\nMoveMode=1\nAutoPause=0\nShowMsg=0\nDoDrawEx=0\n",
         [](auto& s, auto&) {
             // ShowFPS=7 shows that any nonzero number reads as true.
             return s.ShowFPS && s.MoveMode && !s.AutoPause && !s.ShowMsg && !s.DoDrawEx;
         }},
        {"[P1Control]\nKB_FIRE1=233\n", [](auto&, auto& in) { return in.KeyAssigns[4][0] == 233; }},
        {"[P1Control]\nKB_FIRE1=234\n", [](auto&, auto& in) { return in.KeyAssigns[4][0] == 85; }},
        {"[P1Control]\nJoystickEnabled=1\nJoystickID=3\nUseDirectInput=0\n",
         [](auto&, auto& in) {
             return in.Joystick.Enabled && in.Joystick.ID == 3 && !in.UseDirectInput;
         }},
    };
    // input1_ is reset before each case because reading changes it, and KB_FIRE1 starts at 85 so
    // that a refused value can be seen to leave it.
    for (const Case& c : cases) {
        input1_.KeyAssigns = {};
        input1_.KeyAssigns[4][0] = 85;
        input1_.Joystick = {};
        input1_.UseDirectInput = true;
        writeText(c.text);
        const TGameSettings s = read();
        EXPECT_TRUE(c.holds(s, input1_)) << c.text;
    }
}

TEST_F(SettingsTest, WrittenSettingsReadBackAndForeignKeysStay) {
    writeText("[General]\nDifficulty=1\n[Other]\nKeep=yes\n");
    TGameSettings s;
    DefaultSettings(&input1_, &input2_, s);
    s.Credit = 16959;  // as an up-down of 16 bits shows the default
    s.Difficulty = 3;
    s.ShowFPS = true;
    s.ShadowAlpha = 100;  // stored as Round(100 / 32) = 3
    s.P1Name = QStringLiteral("一号");
    // A key in the second player's input, cleared below and then restored by reading the file.
    input2_.KeyAssigns[5][0] = 101;
    WriteSettings(s, file());

    // Reading the file directly shows that the foreign section is kept and how the values were
    // stored.
    const platform::ini::IniFile ini(file());
    EXPECT_EQ(ini.readString(QStringLiteral("Other"), QStringLiteral("Keep"), {}),
              QStringLiteral("yes"));
    EXPECT_EQ(ini.readInteger(QStringLiteral("Performance"), QStringLiteral("ShadowAlpha"), -1), 3);
    EXPECT_EQ(ini.readInteger(QStringLiteral("Performance"), QStringLiteral("ShowFPS"), -1), 1);

    input2_.KeyAssigns = {};
    const TGameSettings back = read();
    EXPECT_EQ(back.Difficulty, 3);
    EXPECT_EQ(back.Credit, 999999) << "16959 is outside 5..30";
    EXPECT_TRUE(back.ShowFPS);
    // Three steps of 32 read back as 96, not as the 100 that was set.
    EXPECT_EQ(back.ShadowAlpha, 96);
    EXPECT_EQ(back.P1Name, QStringLiteral("一号"));
    EXPECT_EQ(input2_.KeyAssigns[5][0], 101);
}

// A file at the limit that Options -> OK would make larger: the next start would refuse it and
// play with the defaults for good, so the save is refused, the file kept, and the writer says why.
TEST_F(SettingsTest, ASaveThatWouldPassTheLimitIsRefusedAndTheFileKept) {
    const QByteArray line = "; notes kept in the settings file\r\n";
    QByteArray full = "[General]\r\nDifficulty=4\r\n";
    while (full.size() + line.size() + 80 <= platform::ini::IniFile::MaxFileSize) full += line;
    full += ';' + QByteArray(platform::ini::IniFile::MaxFileSize - full.size() - 3, 'x') + "\r\n";
    ASSERT_EQ(full.size(), platform::ini::IniFile::MaxFileSize);
    writeText(full);

    TGameSettings s = read();
    EXPECT_EQ(s.Difficulty, 4);
    s.Difficulty = 1;
    QString error;
    EXPECT_FALSE(WriteSettings(s, file(), &error));
    EXPECT_EQ(error, QStringLiteral("The file would be larger than 4 MB"));
    EXPECT_TRUE(bytes() == full) << "the file was replaced";
    EXPECT_EQ(read().Difficulty, 4) << "the next start reads the file";
}

// A settings file that is there but cannot be read gives the defaults, and the next save keeps it
// rather than replacing its content with them; the box gives the system's reason.
TEST_F(SettingsTest, AFileThatCannotBeReadGivesTheDefaultsAndIsNotWrittenOver) {
    static QStringList warnings;
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext&, const QString& text) { warnings << text; });
    const auto restore = qScopeGuard([previous] { qInstallMessageHandler(previous); });
    // A loop of links: there, and no user can read it.
    ASSERT_TRUE(QFile::link(QStringLiteral("tank.ini"), file()));
    const QString reason = QString::fromLocal8Bit(std::strerror(ELOOP));
    TGameSettings s = read();
    EXPECT_EQ(s.Difficulty, 2);
    EXPECT_EQ(
        warnings,
        QStringList(
            QStringLiteral("tank: cannot read %1: %2; the defaults are used").arg(file(), reason)));
    s.Difficulty = 1;
    QString error;
    EXPECT_FALSE(WriteSettings(s, file(), &error));
    EXPECT_EQ(error, reason);
    // symLinkTarget gives the absolute path of the target, here the link itself, so an unchanged
    // result shows the link still stands.
    EXPECT_EQ(QFileInfo(file()).symLinkTarget(), file()) << "the link was replaced";
}

}  // namespace
}  // namespace tank
