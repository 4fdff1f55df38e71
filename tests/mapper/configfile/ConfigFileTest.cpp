/*
 * Tests how TConfigFile loads and saves profile files. The fixture writes bytes into a
 * QTemporaryDir, Load reads them, and the results are checked on the profile's fields or by
 * reading the saved file back with IniFile. Cases cover: how the file version maps entry keys to
 * input slots, files that are not profiles, what Save writes and what it keeps, broken values,
 * Windows encodings, locale-independent numbers, and key release on Clear. Modified is checked
 * throughout: it stays false after loading an existing file and after a successful save.
 */
#include "ConfigFile.h"
#include "Eventimpl.h"
#include "Utils/LogFile.h"
#include "platform/ini/IniFile.h"
#include "platform/output/RecordingSynthesizer.h"
#include "platform/text/Text.h"
#include "tests/support/GermanLocale.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <memory>
#include <optional>

namespace {

using platform::ini::IniFile;

class ConfigFileTest : public ::testing::Test {
protected:
    // Raw bytes let a case use any encoding or even invalid text. The default name is reused, so
    // in a loop each call overwrites the previous case's file. A failed open is only reported
    // through EXPECT; the path is still returned.
    QString write(const QByteArray& bytes, const QString& name = u"p.cfg"_qs) const {
        const QString path = dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }
    QString write(const QString& text) const { return write(text.toUtf8()); }

    // Reads the file back byte for byte, to show that a load left a file untouched or to inspect
    // what Save produced.
    static QByteArray bytesOf(const QString& path) {
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return file.readAll();
    }

    // A profile file of the given version with one assignment under key in Joystick 1.
    std::unique_ptr<TConfigFile> loadWithEntry(int version, const QString& key,
                                               const QString& general = {}) {
        // The arguments fill %1 with the version and then %2 and %3 with general and key, in that
        // order. An empty general leaves a blank line. Every key gets the same type-1 entry.
        auto profile = std::make_unique<TConfigFile>();
        profile->Load(write(QStringLiteral("[General]\nFileVersion=%1\n%2\n[Joystick 1]\n%3=1, "
                                           "41:00:00:00, 0.000, 0, 0\n")
                                .arg(version)
                                .arg(general, key)));
        return profile;
    }

    // Each test gets its own directory, which QTemporaryDir removes with the fixture.
    QTemporaryDir dir;
};

// Inputs that hold the entry "A" after loading.
std::vector<int> assignedInputs(const TConfigFile& profile, int joystick = 0) {
    // Collects indices in ascending order, the order the expected vectors use; a Type of 0 counts
    // as unassigned.
    std::vector<int> inputs;
    for (int i = 0; i < NumButtons; ++i) {
        if (profile.Joysticks[joystick].Buttons[i].Type != 0) inputs.push_back(i);
    }
    return inputs;
}

}  // namespace

TEST_F(ConfigFileTest, EntryKeysFollowTheFileVersion) {
    struct Case {
        const char* name;
        int version;
        const char* key;
        std::vector<int> inputs;
    };
    // Button keys map to 55 plus their number, so Button01 is slot 56 and Button32 is 87. Below
    // version 51 the axis keys are numbered differently: Axis4n is slot 8 at version 50 but slot 6
    // at 51. Below 43 a hat has four directions, so POV1-2 is 18. From 43 it has eight, so POV1-2
    // is 17 and POV4-8 is 16 + 3*8 + 7 = 47. Stick 2's diagonals are read only from version 50.
    const Case cases[] = {
        {"version 29 is no profile", 29, "Button01", {}},
        {"version 30 is read", 30, "Button01", {56}},
        {"axis 4 before 51 is axis 5", 50, "Axis4n", {8}},
        {"axis 5 before 51 is axis 6", 50, "Axis5p", {11}},
        {"axis 6 before 51 is stick 2 Y", 50, "Axis6n", {6}},
        {"axis 8 keeps its place", 50, "Axis8p", {15}},
        {"axis 4 from 51", 51, "Axis4n", {6}},
        {"hat before 43 has four directions", 42, "POV1-2", {18}},
        {"second hat before 43", 42, "POV2-4", {30}},
        {"third hat before 43 is ignored", 42, "POV3-1", {}},
        {"hat diagonal from 43", 43, "POV1-2", {17}},
        {"fourth hat from 43", 43, "POV4-8", {47}},
        {"stick 2 diagonal before 50 is ignored", 49, "Up-Right2", {}},
        {"stick 2 diagonal from 50", 50, "Up-Right2", {52}},
        {"stick 1 diagonal with its blank", 30, "Up- Left", {49}},
        {"stick 1 down-left", 30, "Dn- Left", {50}},
        {"stick 2 down-right", 57, "Dn-Right2", {55}},
        {"last button", 57, "Button32", {87}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto profile = loadWithEntry(c.version, QString::fromLatin1(c.key));
        EXPECT_EQ(assignedInputs(*profile), c.inputs);
        // Translating keys from an older version does not mark the profile as modified.
        EXPECT_FALSE(profile->Modified);
    }
}

TEST_F(ConfigFileTest, DisplayModeBeforeVersion44IsDerivedAndLaterKeptAsStored) {
    struct Case {
        int version;
        const char* general;
        int displayMode;
    };
    // Below version 44 the mode is derived: Use8Axes and UsePOV together give 3, UsePOV alone
    // gives 1, and a stored DisplayMode is ignored. From 44 only DisplayMode counts; it defaults
    // to 0, and values outside 0..3, such as 7 or -1, are kept as stored.
    const Case cases[] = {
        {43, "Use8Axes=1\nUsePOV=1", 3},
        {43, "UsePOV=1", 1},
        {43, "Use8Axes=0", 0},
        {43, "DisplayMode=2", 0},
        {44, "Use8Axes=1", 0},
        {44, "DisplayMode=1", 1},
        {44, "", 0},
        {57, "DisplayMode=7", 7},
        {57, "DisplayMode=-1", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.general);
        EXPECT_EQ(
            loadWithEntry(c.version, u"Button01"_qs, QString::fromLatin1(c.general))->DisplayMode,
            c.displayMode);
    }
}

TEST_F(ConfigFileTest, FileThatIsNoProfileLoadsTheDefaultsAndIsNotRewritten) {
    const QByteArray foreign = "[Other]\nkey=value\n";
    const std::pair<const char*, QByteArray> files[] = {
        {"too old", "[General]\nFileVersion=29\n[Joystick 1]\nButton01=1, 41:00:00:00\n"},
        {"no version", "[General]\nNumberOfJoysticks=5\n"},
        {"another program's", foreign},
        {"not text", QByteArray("\x00\xFF\xFE\x01\x80[General]", 10)},
        {"empty", QByteArray()},
    };
    for (const auto& [name, bytes] : files) {
        SCOPED_TRACE(name);
        const QString path = write(bytes);
        TConfigFile profile;
        // Slot 56 is set before loading, so an empty result shows that Load reset the profile
        // rather than leaving it as it was.
        profile.Joysticks[0].Buttons[56].Type = 1;
        profile.Load(path);
        EXPECT_EQ(assignedInputs(profile), std::vector<int>{});
        // A fresh profile defaults Threshold to 20, while a real profile file that lacks the key
        // reads 0, as the next test shows.
        EXPECT_EQ(profile.NumberOfJoysticks, 2);
        EXPECT_EQ(profile.Threshold, 20);
        EXPECT_FALSE(profile.Modified);
        // The file's bytes are unchanged: loading never rewrote it.
        EXPECT_EQ(bytesOf(path), bytes);
    }
    TConfigFile missing;
    missing.Load(dir.filePath(u"missing.cfg"_qs));
    // A missing file, unlike a foreign one, leaves the profile marked as modified.
    EXPECT_TRUE(missing.Modified);
}

TEST_F(ConfigFileTest, AGeneralSectionReadsWithTheDefaultsOfTheFile) {
    TConfigFile profile;
    profile.Load(write(u"[General]\nFileVersion=30\n"_qs));
    EXPECT_EQ(profile.NumberOfJoysticks, 2);
    EXPECT_EQ(profile.NumberOfButtons, 32);
    EXPECT_EQ(profile.DisplayMode, 0);
    EXPECT_EQ(profile.Threshold, 0);
    EXPECT_EQ(profile.Threshold2, 0);
    EXPECT_FALSE(profile.Modified);
}

// Every kind of assignment, the aliases and the options survive a save and a load.
TEST_F(ConfigFileTest, RoundTripOfAProfileUsingEveryType) {
    TConfigFile profile;
    profile.NumberOfJoysticks = 3;
    profile.NumberOfButtons = 20;
    profile.DisplayMode = 3;
    profile.UseDiagonalInput = true;
    profile.UsePOV8Way = true;
    profile.Threshold = 150;
    profile.Threshold2 = 333;
    profile.KeySendMode = 2;
    profile.SoundFile = u"/home/u/Sounds/Käse.wav"_qs;
    profile.ImageFile = u"C:\\Pictures\\日本.png"_qs;
    // ButtonAlias index 58 is saved under key Button03 (58 = 55 + 3). A second value of -1 means
    // no second input, as the checks below read back.
    profile.ButtonAlias[58] = {60, -1};
    profile.ButtonAlias[59] = {56, 57};
    // Types 1, 2, 5, 6, 7, 8 and 0 cover every kind of entry, including "##" comments and uneven
    // spacing, which must be written back exactly.
    const QString entries[] = {
        u"1, 41:11:00:00, 10.000, 1, 300  ##jump"_qs,
        u"2,   -5,  10,  -3, 1, 0, 1, -0.500, 0, 95, 3.0, 150, 200, 1, 0,    2"_qs,
        u"5, 2, 250"_qs,
        u"6, \"Race\", 1000"_qs,
        u"7, 8, 0, 41:0:0:0, 42:0:0:0, 43:0:0:0, 44:0:0:0, 30, 70, 0.000, 0, 0, 48"_qs,
        u"8, 12.500000, 100.000000, -20, 30, 1, 0, 0, 0, 1"_qs,
        u"0  ##spare"_qs,
    };
    // These slots mix axes, hats, diagonals and buttons. next++ % 7 cycles the seven entries over
    // 3 joysticks times 8 slots, so each joystick gets a different mix. 57 is the file version the
    // entries are read as.
    const int inputs[] = {0, 9, 17, 44, 50, 55, 56, 75};
    int next = 0;
    for (int j = 0; j < 3; ++j) {
        for (const int input : inputs) {
            profile.Joysticks[j].Buttons[input].LoadFromString(entries[next++ % 7], 57);
        }
    }
    const QString path = dir.filePath(u"round.cfg"_qs);
    ASSERT_TRUE(profile.Save(path));
    EXPECT_FALSE(profile.Modified);
    // Save writes a UTF-8 byte order mark first.
    EXPECT_TRUE(bytesOf(path).startsWith("\xEF\xBB\xBF"));

    TConfigFile read;
    read.Load(path);
    EXPECT_FALSE(read.Modified);
    EXPECT_EQ(read.NumberOfJoysticks, 3);
    EXPECT_EQ(read.NumberOfButtons, 20);
    EXPECT_EQ(read.DisplayMode, 3);
    EXPECT_TRUE(read.UseDiagonalInput);
    EXPECT_TRUE(read.UsePOV8Way);
    EXPECT_EQ(read.Threshold, 150);
    EXPECT_EQ(read.Threshold2, 333);
    EXPECT_EQ(read.KeySendMode, 2);
    EXPECT_EQ(read.SoundFile, profile.SoundFile);
    EXPECT_EQ(read.ImageFile, profile.ImageFile);
    for (int i = 0; i < NumButtons; ++i) {
        EXPECT_EQ(read.ButtonAlias[i].source, profile.ButtonAlias[i].source) << i;
        EXPECT_EQ(read.ButtonAlias[i].second, profile.ButtonAlias[i].second) << i;
    }
    // All MaxJoysticks are compared, so slots that were never touched must also read back empty.
    for (int j = 0; j < MaxJoysticks; ++j) {
        for (int i = 0; i < NumButtons; ++i) {
            EXPECT_EQ(read.Joysticks[j].Buttons[i].SaveToString(),
                      profile.Joysticks[j].Buttons[i].SaveToString())
                << j << " " << i;
        }
    }
    const IniFile file(path);
    EXPECT_EQ(file.readInteger(u"General"_qs, u"FileVersion"_qs, 0), 57);
    // entries[4] went to joystick 1's fifth slot, 50, which is saved under the key "Dn- Left".
    EXPECT_EQ(file.readString(u"Joystick 1"_qs, u"Dn- Left"_qs, {}), entries[4]);
    EXPECT_EQ(file.readString(u"ButtonAlias"_qs, u"Button03"_qs, {}), u"60, -1"_qs);
    EXPECT_EQ(file.readString(u"ButtonAlias"_qs, u"Button04"_qs, {}), u"56, 57"_qs);
}

TEST_F(ConfigFileTest, SaveWritesOnlyWhatItOwnsAndKeepsTheRest) {
    // The file declares 2 joysticks and 10 buttons. Button11, Button12 and Joystick 5 therefore
    // lie beyond those counts, next to keys and sections Save does not own.
    const QString path = write(
        u"; kept comment\n[General]\nFileVersion=57\nNumberOfJoysticks=2\nNumberOfButtons=10\n"
        "Use8Axes=1\nOwnKey=x\n[ButtonAlias]\nButton03=58, -1\nButton12=60, -1\n"
        "[Joystick 1]\nButton01=1, 41:00:00:00, 0.000, 0, 0\nButton02=0  ##note\n"
        "Button05=1, 42:00:00:00, 0.000, 0, 0\nButton11=1, 43:00:00:00, 0.000, 0, 0\n"
        "Custom=kept\n[Joystick 5]\nButton01=1, 44:00:00:00, 0.000, 0, 0\n[Notes]\nText=Käse\n"_qs);
    TConfigFile profile;
    profile.Load(path);
    // Button01 gives slot 56 and Button05 gives 60. Button02 holds only a comment, and Button11
    // lies beyond the count of 10 and is not loaded.
    EXPECT_EQ(assignedInputs(profile), (std::vector<int>{56, 60}));
    EXPECT_EQ(profile.ButtonAlias[58].source, 58);
    EXPECT_EQ(assignedInputs(profile, 4), std::vector<int>{});
    // Emptying Button05's slot before saving checks that an empty input loses its key.
    profile.Joysticks[0].Buttons[60].Clear();
    ASSERT_TRUE(profile.Save(path));

    const IniFile file(path);
    const auto has = [&file](const char* section, const char* key) {
        return file.valueExists(QString::fromLatin1(section), QString::fromLatin1(key));
    };
    EXPECT_TRUE(has("Joystick 1", "Button01"));
    EXPECT_TRUE(has("Joystick 1", "Button02")) << "an empty input with a comment keeps its key";
    EXPECT_FALSE(has("Joystick 1", "Button05")) << "an empty input loses its key";
    EXPECT_FALSE(has("ButtonAlias", "Button03")) << "an identity alias loses its key";
    EXPECT_TRUE(has("Joystick 1", "Button11")) << "buttons beyond the count stay";
    EXPECT_TRUE(has("ButtonAlias", "Button12"));
    EXPECT_TRUE(has("Joystick 5", "Button01")) << "joysticks beyond the count stay";
    EXPECT_TRUE(has("Joystick 1", "Custom"));
    EXPECT_TRUE(has("General", "Use8Axes"));
    EXPECT_TRUE(has("General", "OwnKey"));
    EXPECT_FALSE(has("Joystick 1", "Button12")) << "nothing is written beyond the count";
    EXPECT_EQ(file.readString(u"Notes"_qs, u"Text"_qs, {}), u"Käse"_qs);
    // Save keeps the leading comment, writes CRLF line ends and puts FileVersion first in General.
    EXPECT_TRUE(file.toText().startsWith(u"; kept comment\r\n"_qs));
    EXPECT_EQ(file.readSection(u"General"_qs).first(), u"FileVersion"_qs);
}

TEST_F(ConfigFileTest, AliasValuesThatDoNotScanKeepWhatTheyCan) {
    struct Case {
        const char* value;
        TButtonAlias alias;
    };
    // A source outside 0..87, a missing source, text that does not scan, or a second of 88 resets
    // the alias to its identity {58, -1}. A negative second such as -7 becomes -1 and keeps the
    // source.
    const Case cases[] = {
        {"60", {60, -1}},     {"60, 61", {60, 61}}, {"0, -1", {0, -1}},  {"87, 87", {87, 87}},
        {"x", {58, -1}},      {"88, -1", {58, -1}}, {"-1, 3", {58, -1}}, {"60, 88", {58, -1}},
        {"60, -7", {60, -1}}, {"", {58, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        TConfigFile profile;
        profile.Load(write(QStringLiteral("[General]\nFileVersion=57\n[ButtonAlias]\nButton03=%1\n")
                               .arg(QString::fromLatin1(c.value))));
        EXPECT_EQ(profile.ButtonAlias[58].source, c.alias.source);
        EXPECT_EQ(profile.ButtonAlias[58].second, c.alias.second);
    }
}

TEST_F(ConfigFileTest, BrokenValuesLoadWithTheDefaultsAndKeepTheRest) {
    // A comment of megabytes is cut when read, with a log line.
    const QString longComment(3'000'000, u'x');
    // The log is opened so that the note about the cut line can be checked.
    LogFile.Open(dir.filePath(u"Marvokin.log"_qs));
    TConfigFile profile;
    profile.Load(write(
        (u"[General]\nFileVersion=57\nNumberOfJoysticks=99\nNumberOfButtons=abc\nDisplayMode=9\n"
         "KeySendMode=7\nThreshold=1e5\nThreshold2=-40\nUsePOV8Way=yes\n"
         "[Joystick 1]\nButton01=1, 41:00:00:00, 0.000, 0, 0  ##"_qs +
         longComment +
         u"\nButton02=\x01\x02\xFF\nButton03=7, 3\nButton04=2, 99999999999\n"
         "[Joystick 2]\nButton01=5, 1, 0\n"_qs)
            .toUtf8()));
    // 99 joysticks and "abc" buttons fall back to 2 and 32. KeySendMode 7 and Threshold 1e5 read
    // 0, -40 is kept, and "yes" does not count as true.
    EXPECT_EQ(profile.NumberOfJoysticks, 2);
    EXPECT_EQ(profile.NumberOfButtons, 32);
    EXPECT_EQ(profile.DisplayMode, 9);  // shown as 1 by the button list
    EXPECT_EQ(profile.KeySendMode, 0);
    EXPECT_EQ(profile.Threshold, 0);
    EXPECT_EQ(profile.Threshold2, -40);
    EXPECT_FALSE(profile.UsePOV8Way);
    const QString& comment = profile.Joysticks[0].Buttons[56].Comment;
    EXPECT_GT(comment.size(), 60'000);
    EXPECT_LE(comment.size(), IniFile::MaxLineLength);
    EXPECT_EQ(comment, QString(comment.size(), u'x'));
    EXPECT_TRUE(bytesOf(dir.filePath(u"Marvokin.log"_qs))
                    .contains("Info   Lines longer than 65536 characters were cut: \"" +
                              dir.filePath(u"p.cfg"_qs).toUtf8() + '"'));
    // Button02's control bytes leave it empty. Button03 "7, 3" keeps switch mode 3. Button04's
    // oversized number leaves MouseX at 0 but keeps type 2. Joystick 2's type-5 entry reads
    // joystick index 1.
    EXPECT_EQ(profile.Joysticks[0].Buttons[57].Type, 0);
    EXPECT_EQ(profile.Joysticks[0].Buttons[58].SwitchMode, 3);
    EXPECT_EQ(profile.Joysticks[0].Buttons[59].Type, 2);
    EXPECT_EQ(profile.Joysticks[0].Buttons[59].MouseX, 0);
    EXPECT_EQ(profile.Joysticks[1].Buttons[56].JoystickIndex, 1);
    EXPECT_FALSE(profile.Modified);
}

// Files written on Windows: UTF-16 with a byte-order mark, or 8-bit text in Windows-1252.
TEST_F(ConfigFileTest, ReadsProfilesWrittenOnWindows) {
    // The same text is encoded both ways; both must load with identical paths, names and comments.
    const QString text =
        u"[General]\r\nFileVersion=57\r\nSoundFile=C:\\Sons\\Käse.wav\r\n[Joystick 1]\r\n"
        "Button01=6, \"Café €\", 0  ##Grüße\r\n[Notes]\r\nText=Ärger\r\n"_qs;
    const QByteArray utf16 = platform::text::encodeUtf16LEWithBom(text);
    const QByteArray cp1252 = QByteArray(
        "[General]\r\nFileVersion=57\r\nSoundFile=C:\\Sons\\K\xE4se.wav\r\n[Joystick 1]\r\n"
        "Button01=6, \"Caf\xE9 \x80\", 0  ##Gr\xFC\xDF"
        "e\r\n[Notes]\r\nText=\xC4rger\r\n");
    const std::pair<const char*, QByteArray> files[] = {{"utf-16", utf16}, {"cp1252", cp1252}};
    for (const auto& [name, bytes] : files) {
        SCOPED_TRACE(name);
        const QString path = write(bytes);
        TConfigFile profile;
        profile.Load(path);
        EXPECT_EQ(profile.SoundFile, u"C:\\Sons\\Käse.wav"_qs);
        EXPECT_EQ(profile.Joysticks[0].Buttons[56].ProfileName, u"Café €"_qs);
        EXPECT_EQ(profile.Joysticks[0].Buttons[56].Comment, u"Grüße"_qs);
        // Saving reads the file as loading does, so the section it does not write keeps its text.
        ASSERT_TRUE(profile.Save(path));
        const QByteArray saved = bytesOf(path);
        EXPECT_TRUE(saved.startsWith("\xEF\xBB\xBF"));
        const IniFile file(path);
        EXPECT_EQ(file.readString(u"Notes"_qs, u"Text"_qs, {}), u"Ärger"_qs);
        EXPECT_EQ(file.readString(u"Joystick 1"_qs, u"Button01"_qs, {}),
                  u"6, \"Café €\", 0  ##Grüße"_qs);
    }
}

TEST_F(ConfigFileTest, SaveThatCannotWriteKeepsTheProfileModified) {
    TConfigFile profile;
    // The folder does not exist, so Save fails and the profile stays modified.
    EXPECT_FALSE(profile.Save(dir.filePath(u"no-such-folder/p.cfg"_qs)));
    EXPECT_TRUE(profile.Modified);
}

TEST_F(ConfigFileTest, ANewProfileSendsNothingAndClearReleasesWhatIsHeld) {
    platform::output::RecordingSynthesizer recorder;
    // The recorder captures every key event sent. It is detached at the end because it is local to
    // this test.
    GetSendEventEventImpl()->SetSynthesizer(&recorder);
    CurrentEvent = GetSendEventEventImpl();
    auto profile = std::make_unique<TConfigFile>();
    profile->Clear();
    EXPECT_TRUE(recorder.events.empty());

    TJoyButton& button = profile->Joysticks[3].Buttons[60];
    button.LoadFromString(u"1, 41:00:00:00, 0.000, 0, 0"_qs, 57);
    // This leaves the entry's first key down, which is what makes Clear send one key-up.
    button.SendKeys(button.Keys[0], button.ScanCodes[0], 1000, false, true, 4);
    recorder.events.clear();
    profile->Clear();
    ASSERT_EQ(recorder.events.size(), 1u);
    // 0x41 is the first field of the entry's key list.
    EXPECT_EQ(recorder.events[0].vk, 0x41);
    EXPECT_EQ(recorder.events[0].flags, platform::output::KEYEVENTF_KEYUP);
    EXPECT_EQ(profile->Joysticks[3].Buttons[60].Type, 0);
    // Clear empties the assignment but keeps the button's joystick number, 3.
    EXPECT_EQ(profile->Joysticks[3].Buttons[60].JoystickNo, 3);
    GetSendEventEventImpl()->SetSynthesizer(nullptr);
}

// Numbers are written and read with "." whatever the user's locale.
TEST_F(ConfigFileTest, NumbersIgnoreTheLocale) {
    // The locale is held in an optional so it can be dropped before IniFile reads the file back;
    // the test is skipped where the German locale cannot be set.
    std::optional<GermanLocale> german(std::in_place);
    if (!german->active()) GTEST_SKIP() << german->reason();
    TConfigFile profile;
    profile.Joysticks[0].Buttons[56].LoadFromString(
        u"2,    0,   0,   0, 0, 0, 0, 0.500, 0, 95, 2.5, 100, 0, 0, 0,    0"_qs, 57);
    profile.Joysticks[0].Buttons[57].LoadFromString(
        u"8, 12.500000, 0.250000, 0, 0, 0, 0, 0, 0, 0"_qs, 57);
    const QString path = dir.filePath(u"de.cfg"_qs);
    profile.Save(path);
    TConfigFile read;
    read.Load(path);
    // Both the save and the load ran under the German locale.
    german.reset();
    const IniFile file(path);
    EXPECT_EQ(file.readString(u"Joystick 1"_qs, u"Button01"_qs, {}),
              u"2,    0,   0,   0, 0, 0, 0, 0.500, 0, 95, 2.5, 100, 0, 0, 0,    0"_qs);
    EXPECT_EQ(file.readString(u"Joystick 1"_qs, u"Button02"_qs, {}),
              u"8, 12.500000, 0.250000, 0, 0, 0, 0, 0, 0, 0"_qs);
    // The fractions 0.5, 2.5 and 12.5 read back exactly only if "." was used both when writing and
    // when reading.
    EXPECT_FLOAT_EQ(read.Joysticks[0].Buttons[56].AutoRepeat, 0.5f);
    EXPECT_FLOAT_EQ(read.Joysticks[0].Buttons[56].Acceleration, 2.5f);
    EXPECT_FLOAT_EQ(read.Joysticks[0].Buttons[57].AbsX, 12.5f);
}
