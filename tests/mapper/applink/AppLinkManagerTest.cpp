/*
 * Tests TAppLinkManager on AppLink.dat: the header form written as UTF-16LE with a byte-order mark
 * (AppLinkData, a format number, the default behaviour, the default profile, then one
 * AppName|Config|Path line per link), the older colon-separated form, broken files, saving, and
 * FindMatch. The fixture keeps the file in a temporary folder, and Loaded writes the given bytes
 * there and returns a manager loaded from that folder.
 */
#include "AppLink/AppLinkManager.h"
#include "Utils/LogFile.h"
#include "platform/text/Text.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class AppLinkFileTest : public ::testing::Test {
protected:
    // Folders are passed with a trailing slash, since Load and Save are given the folder and Dir()
    // + "missing/" is built the same way.
    QString Dir() const { return dir_.path() + QLatin1Char('/'); }
    void WriteFile(const QByteArray& bytes) {
        QFile file(Dir() + QStringLiteral("AppLink.dat"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    QByteArray ReadFile() const {
        QFile file(Dir() + QStringLiteral("AppLink.dat"));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    TAppLinkManager Loaded(const QByteArray& bytes) {
        WriteFile(bytes);
        TAppLinkManager manager;
        manager.Load(Dir());
        return manager;
    }

    QTemporaryDir dir_;
};

void ExpectItem(const TAppLinkItem& item, const char* appName, const char* config,
                const char* path) {
    EXPECT_EQ(item.AppName, QString::fromUtf8(appName));
    EXPECT_EQ(item.Config, QString::fromUtf8(config));
    EXPECT_EQ(item.Path, QString::fromUtf8(path));
}

TEST_F(AppLinkFileTest, MissingFileGivesNoLinksAndBackToLastSelected) {
    TAppLinkManager manager;
    manager.Load(Dir());
    EXPECT_TRUE(manager.Items.empty());
    EXPECT_EQ(manager.DefaultBehavior, TAppLinkManager::BehaviorLastSelected);
    EXPECT_TRUE(manager.DefaultConfig.isEmpty());
}

// Each line is split on its first two pipes only, so "/opt/a|b" keeps its pipe as part of the
// path; a line with a single pipe is dropped, and non-Latin text survives the UTF-16 read.
TEST_F(AppLinkFileTest, HeaderFormInUtf16WithBom) {
    const QString text = QStringLiteral(
        "AppLinkData\r\n46\r\n2\r\nDesk\r\n"
        "Notepad|Editing|C:\\WINDOWS\\NOTEPAD.EXE\r\n"
        "Pipe|Racing|/opt/a|b\r\n"
        "Broken|only one separator\r\n"
        "日本語|プロファイル|/usr/bin/x\r\n");
    const TAppLinkManager manager = Loaded(platform::text::encodeUtf16LEWithBom(text));
    EXPECT_EQ(manager.DefaultBehavior, 2);
    EXPECT_EQ(manager.DefaultConfig, QStringLiteral("Desk"));
    ASSERT_EQ(manager.Items.size(), 3u);
    ExpectItem(manager.Items[0], "Notepad", "Editing", "C:\\WINDOWS\\NOTEPAD.EXE");
    ExpectItem(manager.Items[1], "Pipe", "Racing", "/opt/a|b");
    ExpectItem(manager.Items[2], "日本語", "プロファイル", "/usr/bin/x");
}

// Splitting on the first two colons keeps the drive colon in the path; a line without separators
// is dropped, and with no header the behaviour and default profile keep their defaults.
TEST_F(AppLinkFileTest, OlderColonFormKeepsDrivePaths) {
    const TAppLinkManager manager =
        Loaded("Notepad:Editing:C:\\WINDOWS\\NOTEPAD.EXE\nNoLink\nGame:Racing:/usr/games/race\n");
    EXPECT_EQ(manager.DefaultBehavior, TAppLinkManager::BehaviorLastSelected);
    EXPECT_TRUE(manager.DefaultConfig.isEmpty());
    ASSERT_EQ(manager.Items.size(), 2u);
    ExpectItem(manager.Items[0], "Notepad", "Editing", "C:\\WINDOWS\\NOTEPAD.EXE");
    ExpectItem(manager.Items[1], "Game", "Racing", "/usr/games/race");
}

TEST_F(AppLinkFileTest, BrokenFilesLoadNoLinks) {
    struct Case {
        const char* name;
        QByteArray bytes;
        std::int32_t behavior;
        const char* logged;
    };
    // A failed header leaves the behaviour at 1 even when the behaviour line reads 2; an unknown
    // behaviour such as 5 is kept, and loading goes on.
    const Case cases[] = {
        {"header of three lines", "AppLinkData\r\n46\r\n2\r\n", 1,
         "Failed to open \"AppLink.dat\": Invalid Data"},
        {"empty file", "", 1, "Failed to open \"AppLink.dat\": "},
        {"format number not a number", "AppLinkData\r\nx\r\n2\r\n\r\nA|B|C\r\n", 1,
         "Failed to open \"AppLink.dat\": 'x' is not a valid integer value"},
        {"behaviour not a number", "AppLinkData\r\n46\r\ntwo\r\n\r\nA|B|C\r\n", 1,
         "Failed to open \"AppLink.dat\": 'two' is not a valid integer value"},
        {"unknown behaviour is kept as read", "AppLinkData\r\n46\r\n5\r\n\r\n", 5,
         "--- Loading \"AppLink.dat\" ---"},
    };
    const QString logPath = Dir() + QStringLiteral("Marvokin.log");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case logs to a file in the temporary folder, and the log is searched for that
        // case's line.
        LogFile.Open(logPath);
        const TAppLinkManager manager = Loaded(c.bytes);
        EXPECT_TRUE(manager.Items.empty());
        EXPECT_EQ(manager.DefaultBehavior, c.behavior);
        QFile log(logPath);
        ASSERT_TRUE(log.open(QIODevice::ReadOnly));
        EXPECT_TRUE(log.readAll().contains(c.logged));
    }
    // Opening with an empty path ends logging into the temporary folder before it is removed.
    LogFile.Open(QString());
}

TEST_F(AppLinkFileTest, SaveWritesUtf16HeaderFormThatLoadsBack) {
    TAppLinkManager saved;
    saved.DefaultBehavior = 2;
    saved.DefaultConfig = QStringLiteral("Ré");
    saved.Items.emplace_back(QStringLiteral("Editor"), QStringLiteral("Typing"),
                             QStringLiteral("/usr/bin/gedit"));
    saved.Items.emplace_back(QStringLiteral("Desktop"), QStringLiteral("Idle"),
                             QStringLiteral("_DESKTOP_"));
    ASSERT_TRUE(saved.Save(Dir()));

    const QByteArray bytes = ReadFile();
    const QString expected = QStringLiteral(
        "AppLinkData\r\n46\r\n2\r\nRé\r\nEditor|Typing|/usr/bin/gedit\r\n"
        "Desktop|Idle|_DESKTOP_\r\n");
    // Save writes the header form with CRLF line ends in UTF-16LE with a byte-order mark, the same
    // encoding that Load reads.
    EXPECT_EQ(bytes, platform::text::encodeUtf16LEWithBom(expected));

    TAppLinkManager loaded;
    loaded.Load(Dir());
    // Comparing ToLines checks that the save loads back to the same links and defaults.
    EXPECT_EQ(loaded.ToLines(), saved.ToLines());
}

TEST_F(AppLinkFileTest, SaveIntoMissingFolderFails) {
    const TAppLinkManager manager;
    QString why;
    // A save into a folder that does not exist fails and fills in the reason.
    EXPECT_FALSE(manager.Save(Dir() + QStringLiteral("missing/"), &why));
    EXPECT_FALSE(why.isEmpty());
}

// FindMatch returns the index of the first link in list order whose Path occurs anywhere in the
// given path, ignoring case, or -1 when none does; a link with an empty Path never matches.
TEST(AppLinkMatch, FirstLinkWhosePieceOccursIgnoringCase) {
    TAppLinkManager manager;
    manager.Items.emplace_back(QStringLiteral("Empty"), QStringLiteral("E"), QString());
    manager.Items.emplace_back(QStringLiteral("Note"), QStringLiteral("N"),
                               QStringLiteral("notepad"));
    manager.Items.emplace_back(QStringLiteral("NotePlus"), QStringLiteral("P"),
                               QStringLiteral("NOTEPAD++"));
    manager.Items.emplace_back(QStringLiteral("Desk"), QStringLiteral("D"),
                               QStringLiteral("DESKTOP"));
    const struct {
        const char* path;
        int index;
    } cases[] = {
        {"C:\\WINDOWS\\NOTEPAD.EXE", 1},
        {"C:\\TOOLS\\NOTEPAD++.EXE", 1},  // the earlier link wins
        {"_DESKTOP_", 3},                 // a piece of the pseudo path
        {"/usr/bin/firefox", -1},
        {"", -1},  // an empty piece matches nothing, not even an empty path
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(manager.FindMatch(QString::fromUtf8(c.path)), c.index);
    }
}

}  // namespace
