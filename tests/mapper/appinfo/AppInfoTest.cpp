/*
 * Tests how TApplicationInfo starts: the choice of configuration folder and settings file from the
 * command line, MARVOKIN_INIFILEPATH and the XDG folders; a byte-for-byte read and write of the
 * settings file; defaults for bad values; one report for each run of failed saves; and handing a
 * second start over to a running instance through a message channel. The Settings fixture points
 * XDG_CONFIG_HOME and XDG_RUNTIME_DIR into a temporary root, and start() sets the global AppInfo
 * to each instance it makes, which TearDown clears. The hand-over tests run this same test binary
 * as a child: main sees MARVOKIN_TEST_FIRST_INSTANCE and runs runFirstInstance instead of the
 * tests.
 */
#include "AppInfo.h"

#include "ConfigFile.h"
#include "Deviceconfigmanager.h"
#include "Utils/LogFile.h"
#include "Utils/Utils.h"
#include "WindowMessages.h"
#include "tests/support/EventLimit.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>
#include <vector>

namespace {

QByteArray readFile(const QString& path) {
    QFile file(path);
    // A file that cannot be opened reads as an empty array, so a missing file compares equal to
    // empty.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& bytes) {
    // Parent folders are made first; a failed open ends only this helper, through the fatal
    // assertion, and the calling test goes on.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A program folder, the user's configuration folder and a private runtime folder, all in a
// temporary folder, so every test starts as a fresh installation.
class Settings : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(root.isValid());
        exeDir = root.filePath(QStringLiteral("bin/"));
        // The user's configuration folder; the tests expect it to be chosen over the exe folder
        // once it holds a Marvokin.ini.
        common = root.filePath(QStringLiteral("config/Marvokin/"));
        QDir().mkpath(exeDir);
        QDir().mkpath(root.filePath(QStringLiteral("run")));
        chmod(QFile::encodeName(root.filePath(QStringLiteral("run"))).constData(), 0700);
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(root.filePath(QStringLiteral("config"))));
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(root.filePath(QStringLiteral("run"))));
        // Cleared so that a value left in the environment, or by an earlier test, cannot move the
        // settings file.
        qunsetenv("MARVOKIN_INIFILEPATH");
    }
    // AppInfo points at an instance the test owns; it is cleared so that nothing keeps the pointer
    // after that instance is gone.
    void TearDown() override { AppInfo = nullptr; }

    // Each call makes a program that seems to live at bin/Marvokin and makes it the global
    // AppInfo, replacing whatever instance was global before.
    std::unique_ptr<TApplicationInfo> start(const QStringList& arguments = {}) {
        auto info =
            std::make_unique<TApplicationInfo>(exeDir + QStringLiteral("Marvokin"), arguments);
        AppInfo = info.get();
        return info;
    }

    QTemporaryDir root;
    QString exeDir;
    QString common;
};

TEST_F(Settings, FirstStartInAnEmptyFolderWritesTheDefaults) {
    auto info = start();
    // With no settings file anywhere, both the configuration folder and the settings file are in
    // the exe folder.
    EXPECT_EQ(info->ConfigDir, exeDir);
    EXPECT_EQ(info->IniFile, exeDir + QStringLiteral("Marvokin.ini"));
    // 0 means startup goes on; the hand-over tests expect 1 when another instance is already
    // running.
    ASSERT_EQ(info->LoadIniFile(), 0);
    EXPECT_TRUE(info->FirstStart);
    // A lock is taken because the default does not allow multiple running instances.
    EXPECT_NE(info->InstanceMutex, nullptr);
    info->SaveIniFile();
    info.reset();

    // The full default file in its fixed key order with CRLF line ends; Started=1 marks that one
    // start has happened.
    const QByteArray expected =
        "\xEF\xBB\xBF"
        "[Startup]\r\nStarted=1\r\n"
        "[DirectInput]\r\nAnalogDeadZone=1000\r\nAnalogSaturation=10000\r\n"
        "[LastStatus]\r\nAllowMultipleRunning=0\r\nStartIconified=0\r\nExitMeansMinimize=1\r\n"
        "HideWhenMinimized=0\r\nWindowPositionTop=-1\r\nWindowPositionLeft=-1\r\n"
        "WindowWidth=710\r\nWindowHeight=500\r\nSplitterPosition=248\r\n"
        "ListColumnWidthButton=75\r\nListColumnWidthKeyboard=144\r\nListColumnWidthAuto=44\r\n"
        "ListColumnWidthComment=140\r\nFileName=\r\nHighlightButtons=1\r\n"
        "HighlightButtonsForAllTabs=0\r\nSkipForegroundProcessing=1\r\nNotifyBalloon=0\r\n"
        "NotifySoundFile=\r\nNotifyProfileImage=0\r\nProfileImageDuration=2000\r\n"
        "ProfileImagePosition=3\r\nIgnoreInputAfterProfileSwitch=0\r\n"
        "IgnoreInputAfterShiftSwitch=0\r\nShowDebugLog=0\r\nTurboMode=0\r\nXInputSupport=2\r\n"
        "AccelerationSharpness=3\r\nFontSizeProfileList=0\r\nFontSizeButtonList=0\r\n"
        "ProfileImageFullScreenRatio=0\r\n"
        "[DeviceConfig]\r\nCount=0\r\n";
    EXPECT_EQ(readFile(exeDir + QStringLiteral("Marvokin.ini")), expected);

    const QString log = QString::fromUtf8(readFile(exeDir + QStringLiteral("Marvokin.log")));
    // The level is padded to seven characters, so "Info" is followed by three spaces and "Error"
    // by two.
    for (const QString& line : {QStringLiteral("Info   Starting Marvokin Ver5.9\r\n"),
                                QStringLiteral("Info   ExeFile=") + exeDir + "Marvokin\r\n",
                                QStringLiteral("Info   ConfigDir=") + exeDir + "\r\n",
                                QStringLiteral("Info   IniFile=") + exeDir + "Marvokin.ini\r\n"}) {
        EXPECT_TRUE(log.contains(line)) << line.toStdString();
    }

    auto again = start();
    ASSERT_EQ(again->LoadIniFile(), 0);
    // The saved Started=1 is read back, so a second start is no longer the first.
    EXPECT_FALSE(again->FirstStart);
}

// Every key read from one file is written to a new one, in its place and with its value: a key
// that a save forgot, or that a start did not read, would show here.
TEST_F(Settings, EverySettingReadIsWrittenBackAsItWas) {
    // Every value here differs from its default, so a key that is read but not saved (or the other
    // way round) changes the bytes.
    const QByteArray file =
        "\xEF\xBB\xBF"
        "[Startup]\r\nStarted=1\r\n"
        "[DirectInput]\r\nAnalogDeadZone=2500\r\nAnalogSaturation=9000\r\n"
        "[LastStatus]\r\nAllowMultipleRunning=1\r\nStartIconified=1\r\nExitMeansMinimize=0\r\n"
        "HideWhenMinimized=1\r\nWindowPositionTop=12\r\nWindowPositionLeft=34\r\n"
        "WindowWidth=800\r\nWindowHeight=600\r\nSplitterPosition=300\r\n"
        "ListColumnWidthButton=76\r\nListColumnWidthKeyboard=145\r\nListColumnWidthAuto=45\r\n"
        "ListColumnWidthComment=141\r\nFileName=Racing\r\nHighlightButtons=0\r\n"
        "HighlightButtonsForAllTabs=1\r\nSkipForegroundProcessing=1\r\nNotifyBalloon=1\r\n"
        "NotifySoundFile=/sounds/bell.wav\r\nNotifyProfileImage=1\r\n"
        "ProfileImageDuration=1500\r\nProfileImagePosition=4\r\n"
        "IgnoreInputAfterProfileSwitch=250\r\nIgnoreInputAfterShiftSwitch=125\r\n"
        "ShowDebugLog=1\r\nTurboMode=3\r\nXInputSupport=1\r\nAccelerationSharpness=2.5\r\n"
        "FontSizeProfileList=11\r\nFontSizeButtonList=12\r\nProfileImageFullScreenRatio=0.75\r\n"
        "[DeviceConfig]\r\nCount=2\r\n"
        "[DeviceConfig-1]\r\nGUID=XInput-0\r\nName=Pad One\r\nPreferredNumber=3\r\n"
        "AnalogDeadZone=1500\r\nAxisMapping=0:1:2:5:3:4:6:7\r\n"
        "[DeviceConfig-2]\r\nGUID={0A}\r\nName=Stick\r\nPreferredNumber=-1\r\n"
        "AnalogDeadZone=0\r\nAxisMapping=/:1:2:3:4:5:6:7\r\n";
    writeFile(exeDir + QStringLiteral("Marvokin.ini"), file);
    auto info = start();
    ASSERT_EQ(info->LoadIniFile(), 0);
    EXPECT_FALSE(info->FirstStart);
    // Pointed at a new path after loading, so the save cannot merely leave the original bytes
    // where they were.
    info->IniFile = root.filePath(QStringLiteral("copy/Marvokin.ini"));
    QDir().mkpath(root.filePath(QStringLiteral("copy")));
    info->SaveIniFile();
    EXPECT_EQ(readFile(info->IniFile), file);
}

TEST_F(Settings, CommandLineChoosesTheFolderAndTheProfile) {
    const QString games = root.filePath(QStringLiteral("Games/"));
    // Games holds its own settings file, so a .cfg path into Games makes Games the configuration
    // folder.
    writeFile(games + QStringLiteral("Marvokin.ini"), "[LastStatus]\r\nFileName=Other\r\n");
    struct Case {
        QString argument;
        QString configDir;
        QString fileName;
    };
    // ".CFG" is matched regardless of case and stripped; a bare name keeps the exe folder;
    // "Ver1.5" keeps its ".5" because only ".cfg" is removed.
    const Case cases[] = {
        {games + QStringLiteral("Racing.cfg"), games, QStringLiteral("Racing")},
        {games + QStringLiteral("Flight.CFG"), games, QStringLiteral("Flight")},
        {QStringLiteral("Racing"), exeDir, QStringLiteral("Racing")},
        // Only ".cfg" is the profile's extension.
        {QStringLiteral("Ver1.5"), exeDir, QStringLiteral("Ver1.5")},
        // A folder without settings stays the configuration folder.
        {root.filePath(QStringLiteral("Empty/Racing.cfg")), root.filePath(QStringLiteral("Empty/")),
         QStringLiteral("Racing")},
    };
    // The Empty folder must exist for the last case to choose it.
    QDir().mkpath(root.filePath(QStringLiteral("Empty")));
    for (const Case& c : cases) {
        auto info = start({c.argument});
        EXPECT_EQ(info->ConfigDir, c.configDir) << c.argument.toStdString();
        ASSERT_EQ(info->LoadIniFile(), 0);
        // The settings file's profile is not read when the command line names one.
        EXPECT_EQ(info->FileName, c.fileName) << c.argument.toStdString();
    }

    auto plain = start();
    ASSERT_EQ(plain->LoadIniFile(), 0);
    // None of the starts above wrote the exe folder's settings file, so a plain start finds no
    // profile name.
    EXPECT_TRUE(plain->FileName.isEmpty());
    plain.reset();
    writeFile(common + QStringLiteral("Marvokin.ini"), "[LastStatus]\r\nFileName=Shared\r\n");
    auto shared = start({QStringLiteral("Racing")});
    // Once the user's configuration folder holds a settings file, even a start naming a bare
    // profile uses that folder and not the exe folder.
    EXPECT_EQ(shared->ConfigDir, common);
    shared.reset();
    auto sharedPlain = start();
    ASSERT_EQ(sharedPlain->LoadIniFile(), 0);
    EXPECT_EQ(sharedPlain->FileName, QStringLiteral("Shared"));
}

// The variable moves only the settings file: the configuration folder and the log stay in the exe
// folder, and no settings file is made there.
TEST_F(Settings, EnvironmentPathMovesOnlyTheSettingsFile) {
    const QString moved = root.filePath(QStringLiteral("elsewhere/Moved.ini"));
    writeFile(moved, "[LastStatus]\r\nWindowWidth=900\r\n");
    qputenv("MARVOKIN_INIFILEPATH", QFile::encodeName(moved));
    auto info = start();
    EXPECT_EQ(info->ConfigDir, exeDir);
    EXPECT_EQ(info->IniFile, moved);
    ASSERT_EQ(info->LoadIniFile(), 0);
    EXPECT_EQ(info->WindowWidth, 900);
    info->WindowWidth = 901;
    info->SaveIniFile();
    info.reset();
    EXPECT_TRUE(readFile(moved).contains("WindowWidth=901"));
    EXPECT_FALSE(QFile::exists(exeDir + QStringLiteral("Marvokin.ini")));
    const QByteArray log = readFile(exeDir + QStringLiteral("Marvokin.log"));
    EXPECT_TRUE(log.contains("IniFile=" + QFile::encodeName(moved) + "\r\n"));
}

// The save rewrites the known keys in place and keeps everything else: the comment line, the
// unknown key after WindowWidth, the unknown section, and the unknown device key. A device added
// after loading is appended as DeviceConfig-2, and Count goes from 1 to 2.
TEST_F(Settings, UnknownKeysAndSectionsSurviveASave) {
    writeFile(exeDir + QStringLiteral("Marvokin.ini"),
              "; my notes\r\n[LastStatus]\r\nWindowWidth=800\r\nMyOwnKey=keep me\r\n"
              "[Extra]\r\nAnything=1\r\n[DeviceConfig]\r\nCount=1\r\n"
              "[DeviceConfig-1]\r\nGUID=pad\r\nAxisMapping=0:1:2:3:4:5:6:7\r\nColour=blue\r\n");
    auto info = start();
    ASSERT_EQ(info->LoadIniFile(), 0);
    EXPECT_EQ(info->WindowWidth, 800);
    // LoadIniFile fills the global DeviceConfigManager from the [DeviceConfig] sections.
    ASSERT_EQ(DeviceConfigManager->GetList().size(), 1U);
    info->WindowWidth = 820;
    DeviceConfigManager->FindOrAdd(QStringLiteral("XInput-0"));
    info->SaveIniFile();
    info.reset();

    const QString text = QString::fromUtf8(readFile(exeDir + QStringLiteral("Marvokin.ini")));
    for (const char* kept :
         {"; my notes\r\n", "WindowWidth=820\r\nMyOwnKey=keep me\r\n", "[Extra]\r\nAnything=1\r\n",
          "Colour=blue\r\n", "Count=2\r\n", "[DeviceConfig-2]\r\nGUID=XInput-0\r\n"}) {
        EXPECT_TRUE(text.contains(QString::fromLatin1(kept))) << kept << "\n" << text.toStdString();
    }
}

// Each bad value falls back to its own default while the other lines still load: -5 saturation
// gives 10000, TurboMode 9 gives 0, "abc" gives 2, an overflowing height gives 500, a duration of
// -1 gives 2000, "2,5" (a comma, not a point) gives 3, 1e39 (too large for a float) gives 0, and
// the 5000-character name gives an empty name.
TEST_F(Settings, WrongValuesReadAsTheirDefaultsAndTheRestIsKept) {
    const QByteArray longName(5000, 'n');
    writeFile(exeDir + QStringLiteral("Marvokin.ini"),
              "[DirectInput]\r\nAnalogDeadZone=2000\r\nAnalogSaturation=-5\r\n"
              "[LastStatus]\r\nTurboMode=9\r\nXInputSupport=abc\r\nWindowWidth=800\r\n"
              "ProfileImagePosition=4\r\nProfileImageDuration=-1\r\n"
              "AccelerationSharpness=2,5\r\nProfileImageFullScreenRatio=1e39\r\n"
              "FileName=" +
                  longName +
                  "\r\n"
                  "NotifySoundFile=C:\\Sounds\\Gl\xF6"
                  "ckchen.wav\r\nHighlightButtons=0\r\n"
                  "WindowHeight=99999999999\r\nStartIconified=1\r\n");
    auto info = start();
    ASSERT_EQ(info->LoadIniFile(), 0);
    EXPECT_EQ(info->AnalogDeadZone, 2000);
    EXPECT_EQ(info->AnalogSaturation, 10000);
    EXPECT_EQ(info->TurboMode, 0);
    EXPECT_EQ(info->XInputSupport, 2);
    EXPECT_EQ(info->WindowWidth, 800);
    EXPECT_EQ(info->WindowHeight, 500);
    EXPECT_EQ(info->ProfileImagePosition, 4);
    EXPECT_EQ(info->ProfileImageDuration, 2000);
    EXPECT_EQ(info->AccelerationSharpness, 3.0f);
    EXPECT_EQ(info->ProfileImageFullScreenRatio, 0.0f);
    EXPECT_TRUE(info->FileName.isEmpty());
    // 8-bit text without a byte-order mark that is not UTF-8 reads as Windows-1252.
    EXPECT_EQ(info->NotifySoundFile, QStringLiteral("C:/Sounds/Glöckchen.wav"));
    // StartIconified is the last line of the file, so a read that stopped at an earlier bad value
    // would leave it false.
    EXPECT_TRUE(info->StartIconified);
    // A new device takes the program-wide dead zone.
    EXPECT_EQ(DeviceConfigManager->FindOrAdd(QStringLiteral("new"))->AnalogDeadZone, 2000);
}

// When SkipForegroundProcessing is absent it takes the value of HighlightButtons; when present, it
// wins.
TEST_F(Settings, SkipForegroundProcessingDefaultsToHighlightButtons) {
    struct Case {
        const char* lines;
        bool highlight;
        bool skip;
    };
    const Case cases[] = {
        {"", true, true},
        {"HighlightButtons=0\r\n", false, false},
        {"HighlightButtons=0\r\nSkipForegroundProcessing=1\r\n", false, true},
        {"SkipForegroundProcessing=0\r\n", true, false},
    };
    for (const Case& c : cases) {
        writeFile(exeDir + QStringLiteral("Marvokin.ini"),
                  QByteArray("[LastStatus]\r\n") + c.lines);
        auto info = start();
        ASSERT_EQ(info->LoadIniFile(), 0);
        EXPECT_EQ(info->HighlightButtons, c.highlight) << c.lines;
        EXPECT_EQ(info->SkipForegroundProcessing, c.skip) << c.lines;
    }
}

TEST_F(Settings, FloatsAndTextStayOnTheirLine) {
    auto info = start();
    ASSERT_EQ(info->LoadIniFile(), 0);
    info->AccelerationSharpness = 2.5f;
    info->ProfileImageFullScreenRatio = 0.75f;
    info->FileName = QStringLiteral("Two\nLines");
    info->NotifySoundFile = QStringLiteral("Sounds\\Bell.wav");
    info->SaveIniFile();
    info.reset();
    const QByteArray text = readFile(exeDir + QStringLiteral("Marvokin.ini"));
    EXPECT_TRUE(text.contains("AccelerationSharpness=2.5\r\n"));
    EXPECT_TRUE(text.contains("ProfileImageFullScreenRatio=0.75\r\n"));
    // A line break in a value is written as a space, and backslashes as forward slashes, so every
    // value stays on one line.
    EXPECT_TRUE(text.contains("FileName=Two Lines\r\n"));
    EXPECT_TRUE(text.contains("NotifySoundFile=Sounds/Bell.wav\r\n"));
    auto again = start();
    ASSERT_EQ(again->LoadIniFile(), 0);
    // The float is written with a point and reads back unchanged.
    EXPECT_EQ(again->AccelerationSharpness, 2.5f);
}

TEST_F(Settings, ReadOnlySettingsAreMadeWritableAndFailuresAreShown) {
    const QString ini = exeDir + QStringLiteral("Marvokin.ini");
    writeFile(ini, "[LastStatus]\r\n");
    chmod(QFile::encodeName(ini).constData(), 0444);
    QStringList boxes;
    auto info = start();
    // Caption and text are recorded instead of shown, so the test can count the boxes.
    info->MessageBox = [&](const QString& text, const QString& caption) {
        boxes << caption + u'|' + text;
    };
    ASSERT_EQ(info->LoadIniFile(), 0);
    struct stat st {};
    ASSERT_EQ(stat(QFile::encodeName(ini).constData(), &st), 0);
    // The read-only file was made owner-writable again, with only a log line and no box.
    EXPECT_TRUE(st.st_mode & S_IWUSR);
    EXPECT_TRUE(boxes.isEmpty());
    EXPECT_TRUE(readFile(exeDir + QStringLiteral("Marvokin.log"))
                    .contains("Error  INI file is read-only. Trying to make it writable..."));
    info.reset();

    // Neither the given folder nor the user's configuration folder can be had (a file stands
    // where the latter would go); starting goes on.
    writeFile(root.filePath(QStringLiteral("blocker")), "not a folder");
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(root.filePath(QStringLiteral("blocker/config"))));
    const QString missing = root.filePath(QStringLiteral("blocker/config/Marvokin/"));
    auto lost = start({root.filePath(QStringLiteral("missing/Racing.cfg"))});
    // The configuration folder is still reported as the user folder, even though it cannot be
    // created.
    EXPECT_EQ(lost->ConfigDir, missing);
    lost->MessageBox = [&](const QString& text, const QString& caption) {
        boxes << caption + u'|' + text;
    };
    // Startup goes on and returns 0 after a single ERROR box.
    EXPECT_EQ(lost->LoadIniFile(), 0);
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes.front(),
              QStringLiteral("ERROR|Failed to write to the directory \"") + missing +
                  QStringLiteral("\" or a configuration file \"") + missing +
                  QStringLiteral("Marvokin.ini\". Please check the file property and "
                                 "make sure read-only flag is not set."));
}

// A log that links elsewhere is neither emptied nor written through; the program starts all the
// same, without a log.
TEST_F(Settings, ALinkedLogIsLeftAsItIs) {
    // The exe folder's log is a link to another file: the link is not written through, the log
    // stays closed, and the linked file keeps its bytes while the settings file is still saved.
    const QString victim = root.filePath(QStringLiteral("victim"));
    writeFile(victim, "precious\n");
    ASSERT_TRUE(QFile::link(victim, exeDir + QStringLiteral("Marvokin.log")));
    auto info = start();
    EXPECT_EQ(info->LoadIniFile(), 0);
    EXPECT_FALSE(LogFile.IsOpen());
    info->SaveIniFile();
    info.reset();
    EXPECT_EQ(readFile(victim), "precious\n");
    EXPECT_TRUE(QFileInfo::exists(exeDir + QStringLiteral("Marvokin.ini")));
}

// A start that told the user the folder or the settings file is read-only does not replace the
// settings file at exit.
TEST_F(Settings, AStartThatSaidReadOnlyLeavesTheSettingsFileAlone) {
    const QString moved = root.filePath(QStringLiteral("elsewhere/Marvokin.ini"));
    const QByteArray kept = "[LastStatus]\r\nWindowWidth=800\r\n";
    writeFile(moved, kept);
    qputenv("MARVOKIN_INIFILEPATH", QFile::encodeName(moved));
    // The configuration folder cannot be had: a file stands where it would go.
    writeFile(root.filePath(QStringLiteral("blocker")), "not a folder");
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(root.filePath(QStringLiteral("blocker/config"))));
    QStringList boxes;
    auto info = start({root.filePath(QStringLiteral("missing/Racing.cfg"))});
    info->MessageBox = [&](const QString&, const QString& caption) { boxes << caption; };
    // The settings file is read from the moved path even though the folder failed.
    ASSERT_EQ(info->LoadIniFile(), 0);
    EXPECT_EQ(boxes, QStringList{QStringLiteral("ERROR")});
    EXPECT_EQ(info->WindowWidth, 800);
    info->WindowWidth = 900;
    info->SaveIniFile();
    EXPECT_EQ(readFile(moved), kept);
    // Leaving the file alone at exit is not recorded as a failed write.
    EXPECT_TRUE(TakeWriteFailures().empty());
}

// However often the save of a file fails, the user is told once; again only after the file was
// written in between. A folder in the file's place and a read-only file stop any user's save.
TEST_F(Settings, AFailedWriteIsToldOnceUntilTheFileIsWrittenAgain) {
    auto info = start();
    ASSERT_EQ(info->LoadIniFile(), 0);
    // Drains whatever the start recorded, so the counts below begin at zero.
    TakeWriteFailures();
    const QString profile = exeDir + QStringLiteral("Racing.cfg");
    const struct {
        const char* name;
        QString path;
        QString logged;
        std::function<bool()> save;
    } files[] = {
        {"profile", profile, "Failed to write ConfigFile \"" + profile + "\": ",
         [&] { return TConfigFile().Save(profile); }},
        {"settings", info->IniFile, "Failed to write \"" + info->IniFile + "\": ",
         [&] {
             // A save replaces the file: the name then leads to another one.
             const auto inode = [&] {
                 struct stat st {};
                 return stat(QFile::encodeName(info->IniFile).constData(), &st) == 0 ? st.st_ino
                                                                                     : 0;
             };
             // SaveIniFile returns nothing, so success is judged by a new inode at the path; stat
             // failing gives 0, and a folder in the file's place fails the isFile check.
             const ino_t before = inode();
             info->SaveIniFile();
             return QFileInfo(info->IniFile).isFile() && inode() != before;
         }},
    };
    const auto mode = [](const QString& path, mode_t bits) {
        return chmod(QFile::encodeName(path).constData(), bits) == 0;
    };
    // The two ways of blocking a save, each with its undo; the read-only way first creates the
    // file if it is missing.
    const struct {
        const char* name;
        std::function<bool(const QString&)> block;
        std::function<bool(const QString&)> unblock;
    } ways[] = {
        {"a folder in its place", [](const QString& path) { return QDir().mkpath(path); },
         [](const QString& path) { return QDir(path).removeRecursively(); }},
        {"a read-only file",
         [&](const QString& path) {
             if (!QFileInfo::exists(path)) writeFile(path, "; kept\r\n");
             return mode(path, 0444);
         },
         [&](const QString& path) { return mode(path, 0644); }},
    };
    for (const auto& way : ways) {
        for (const auto& file : files) {
            SCOPED_TRACE(std::string(file.name) + ", " + way.name);
            // Two failed saves in a row must yield exactly one recorded failure, with its path, a
            // reason and an error log line.
            ASSERT_TRUE(way.block(file.path));
            EXPECT_FALSE(file.save());
            EXPECT_FALSE(file.save());
            const std::vector<TWriteFailure> told = TakeWriteFailures();
            ASSERT_EQ(told.size(), 1U);
            EXPECT_EQ(told[0].Path, file.path);
            EXPECT_FALSE(told[0].Why.isEmpty());
            EXPECT_TRUE(readFile(exeDir + QStringLiteral("Marvokin.log"))
                            .contains(("Error  " + file.logged).toUtf8()));

            ASSERT_TRUE(way.unblock(file.path));
            // A successful save rearms the report for this path.
            EXPECT_TRUE(file.save());
            // Removed so that the next block starts from nothing: mkpath can create the folder, or
            // the read-only file is written afresh.
            QFile::remove(file.path);  // blocked afresh
            ASSERT_TRUE(way.block(file.path));
            EXPECT_FALSE(file.save());
            EXPECT_EQ(TakeWriteFailures().size(), 1U);
            ASSERT_TRUE(way.unblock(file.path));
            // Leaves the path saved, so the next way's first failure is reported again.
            EXPECT_TRUE(file.save());  // the next way is told afresh
        }
    }
}

TEST_F(Settings, MultipleRunningTakesNoLock) {
    writeFile(exeDir + QStringLiteral("Marvokin.ini"),
              "[LastStatus]\r\nAllowMultipleRunning=1\r\n");
    auto first = start();
    ASSERT_EQ(first->LoadIniFile(), 0);
    // With AllowMultipleRunning=1 no lock is taken, and a second start in the same folder also
    // returns 0.
    EXPECT_EQ(first->InstanceMutex, nullptr);
    auto second = start();
    EXPECT_EQ(second->LoadIniFile(), 0);
}

// The running instance, as a child process: it serves the channel the way the main window
// does, logging what it receives, and ends after the given number of restore requests.
int runFirstInstance(const QString& exeFile, int restores) {
    TApplicationInfo info(exeFile, {});
    AppInfo = &info;
    // The exit codes 3 and 4 tell apart a failed start and a channel that could not be served; 0
    // comes from exec after quit.
    if (info.LoadIniFile() != 0) return 3;
    int seen = 0;
    const bool serving = info.StartMessageServer([&](const platform::desktop::WindowMessage& m) {
        if (m.message == WM_COPYDATA) {
            // The profile name ends at the first NUL if the data carries one; otherwise the whole
            // data is the name.
            const qsizetype zero = m.data.indexOf('\0');
            const QByteArray name = zero < 0 ? m.data : m.data.left(zero);
            LogFile.InfoW(QStringLiteral("Received WM_COPYDATA Message: ") +
                          QString::fromUtf8(name));
        } else if (m.message == WM_QXD_RESTORE && ++seen == restores) {
            // Quitting is queued, so the handler returns its 0 before the event loop ends.
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        }
        return 0;
    });
    if (!serving) return 4;
    // Printed and flushed only once the server is listening, which is what the parent's
    // waitForReadyRead waits for.
    std::fputs("ready\n", stdout);
    std::fflush(stdout);
    return QCoreApplication::exec();
}

// Starts the first instance in a child process, then two more starts here; the first ends after
// their two restore requests.
void handOverTwice(const QString& exeDir) {
    QProcess first;
    first.setProgram(QCoreApplication::applicationFilePath());
    // The child inherits this process's environment, including the XDG folders the fixture set, so
    // it uses the same runtime folder; "2" makes it quit after two restore requests.
    first.setProcessEnvironment([] {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("MARVOKIN_TEST_FIRST_INSTANCE"), QStringLiteral("2"));
        return env;
    }());
    first.setArguments({exeDir + QStringLiteral("Marvokin")});
    first.start();
    ASSERT_TRUE(first.waitForReadyRead(EventLimitMs)) << first.readAllStandardError().toStdString();
    ASSERT_EQ(first.readLine(), "ready\n");

    auto second = std::make_unique<TApplicationInfo>(exeDir + QStringLiteral("Marvokin"),
                                                     QStringList{QStringLiteral("Racing.cfg")});
    AppInfo = second.get();
    // 1 means another instance is running and startup should stop; the second start takes no lock.
    EXPECT_EQ(second->LoadIniFile(), 1);
    EXPECT_EQ(second->InstanceMutex, nullptr);
    second.reset();
    auto third =
        std::make_unique<TApplicationInfo>(exeDir + QStringLiteral("Marvokin"), QStringList());
    AppInfo = third.get();
    // The third start names no profile, so only the second sends WM_COPYDATA; both send a restore,
    // which ends the child.
    EXPECT_EQ(third->LoadIniFile(), 1);
    third.reset();

    ASSERT_TRUE(first.waitForFinished(EventLimitMs)) << first.readAllStandardError().toStdString();
    EXPECT_EQ(first.exitCode(), 0);
    const QString log = QString::fromUtf8(readFile(exeDir + QStringLiteral("Marvokin.log")));
    // The later starts left the running instance's log alone.
    EXPECT_TRUE(log.contains(QStringLiteral("Starting Marvokin Ver5.9")));
    EXPECT_EQ(log.count(QStringLiteral("Received WM_COPYDATA Message: ")), 1) << log.toStdString();
    // "Racing.cfg" from the second start arrives at the first instance as "Racing".
    EXPECT_TRUE(log.contains(QStringLiteral("Info   Received WM_COPYDATA Message: Racing\r\n")))
        << log.toStdString();
}

TEST_F(Settings, ASecondInstanceHandsItsProfileToTheFirstAndEnds) {
    handOverTwice(exeDir);
}

// A long home folder puts the channel's socket past what a socket address holds: the hand-over
// works all the same, and the running instance's log says how its socket is reached.
TEST_F(Settings, ASecondInstanceReachesTheFirstThroughALongFolder) {
    QString run = root.filePath(QStringLiteral("run"));
    // Deepens the runtime folder until its socket path no longer fits, so the channel must be
    // reached some other way.
    while (platform::desktop::messageSocketPathFits(run, MessageSocketName))
        run += QStringLiteral("/a-long-folder-name");
    ASSERT_TRUE(QDir().mkpath(run));
    // Made owner-only, as the fixture does for its own runtime folder.
    ASSERT_EQ(chmod(QFile::encodeName(run).constData(), 0700), 0);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(run));
    handOverTwice(exeDir);
    const QString log = QString::fromUtf8(readFile(exeDir + QStringLiteral("Marvokin.log")));
    EXPECT_TRUE(
        log.contains(QStringLiteral("The message channel's socket \"%1\" is longer than a "
                                    "socket address holds: it is reached through "
                                    "/proc/self/fd")
                         .arg(platform::desktop::messageSocketPath(run, MessageSocketName))))
        << log.toStdString();
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // A child started by handOverTwice serves as the first instance instead of running the tests;
    // argument 1 is the exe path and the variable gives the number of restores.
    if (const QByteArray restores = qgetenv("MARVOKIN_TEST_FIRST_INSTANCE"); !restores.isEmpty()) {
        return runFirstInstance(QCoreApplication::arguments().value(1), restores.toInt());
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
