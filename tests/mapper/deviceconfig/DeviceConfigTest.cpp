/*
 * Checks how device records behave: the defaults of a new TDeviceConfig, the colon-separated axis
 * mapping text in both directions, and how TDeviceConfigManager reads and writes INI text.
 * Settings are written as literal INI text through iniOf, loaded with LoadFromIni, and inspected
 * through GetList, which keeps section-number order. Saving goes through SaveToIni and toText, and
 * a fresh manager reads the text back as the next start would. FindOrAdd and ClearPresent are
 * checked on records held only in memory.
 */
#include "Deviceconfigmanager.h"

#include <gtest/gtest.h>

namespace {

using Mapping = std::array<std::int32_t, 8>;
// Entry 0 is -1, which is written as "/" and means no axis; entries 1 to 7 hold their own index.
constexpr Mapping kUnmapped = {-1, 1, 2, 3, 4, 5, 6, 7};

// Returned by value, so a test can describe settings exactly as they would appear in the file on
// disk.
platform::ini::IniFile iniOf(const char* text) {
    platform::ini::IniFile ini;
    ini.loadFromText(QString::fromUtf8(text));
    return ini;
}

TEST(DeviceConfig, NewRecordsStartUnmapped) {
    const TDeviceConfig config(QStringLiteral("{0300AB12-0000-0000-0000-000000000000}"));
    EXPECT_EQ(config.AxisMapping, kUnmapped);
    EXPECT_EQ(config.PreferredNumber, -1);
    EXPECT_EQ(config.AnalogDeadZone, 1000);
    EXPECT_FALSE(config.Present);
    EXPECT_EQ(config.JoystickNumber, -1);
    EXPECT_FALSE(config.IsXInput);
    // IsXInput depends on the identifier with exact case: "XInput-0" counts, "xinput-0" does not.
    EXPECT_TRUE(TDeviceConfig(QStringLiteral("XInput-0")).IsXInput);
    EXPECT_FALSE(TDeviceConfig(QStringLiteral("xinput-0")).IsXInput);
}

struct MappingCase {
    const char* text;
    Mapping mapping;
};

TEST(DeviceConfig, AxisMappingText) {
    // Each text is read over kUnmapped. "3::3" gives {3,3,...}, so an empty field takes no entry.
    // In the fifth case "10" and "-1" are refused and keep 2 in entry 2, "1F" is not a number, and
    // the ninth field is ignored.
    const MappingCase cases[] = {
        {"0:1:2:3:4:5:6:7", {0, 1, 2, 3, 4, 5, 6, 7}},
        {"/:1:2:3:4:5:6:7", kUnmapped},
        {"0:1:2:5:3:4:6:7", {0, 1, 2, 5, 3, 4, 6, 7}},
        {"3::3", {3, 3, 2, 3, 4, 5, 6, 7}},
        // Out of range entries, which would index past eight-entry tables, keep their value;
        // -1 is only meaningful in entry 0.
        {"10:1F:-1:2:7:7:7:7:7", {-1, 1, 2, 2, 7, 7, 7, 7}},
        {"-1:6", {-1, 6, 2, 3, 4, 5, 6, 7}},
    };
    for (const MappingCase& c : cases) {
        // Entries that cannot be read stay as they were, so the expected result depends on
        // starting from kUnmapped.
        Mapping mapping = kUnmapped;
        AxisMappingFromText(QString::fromLatin1(c.text), mapping);
        EXPECT_EQ(mapping, c.mapping) << c.text;
    }
    EXPECT_EQ(AxisMappingToText({0, 1, 2, 5, 3, 4, 6, 7}), QStringLiteral("0:1:2:5:3:4:6:7"));
    // Only entry 0 may be -1, and it is written as "/".
    EXPECT_EQ(AxisMappingToText(kUnmapped), QStringLiteral("/:1:2:3:4:5:6:7"));
    // Values no entry may hold are never written: each such entry is written as a fresh record
    // holds it, so every other entry reads back in its place.
    const Mapping wrong[] = {{10, 1, 2, 3, 4, 5, 6, 7},
                             {0, 1, 2, 3, 4, 5, 6, 12},
                             {0, -1, 2, 3, 4, 5, 6, 7},
                             {0, 1, 2, -7, 4, 5, 6, 7}};
    // Every mapping, valid or not, is written as eight one-character fields and seven colons,
    // which makes 15 characters. On reading back, an entry outside 0..7 takes kUnmapped's value;
    // for example, -1 in entry 1 reads back as 1.
    for (const Mapping& mapping : wrong) {
        const QString text = AxisMappingToText(mapping);
        EXPECT_EQ(text.size(), 15) << text.toStdString();
        Mapping back = kUnmapped;
        AxisMappingFromText(text, back);
        for (std::size_t k = 0; k < back.size(); ++k) {
            const bool inRange = mapping[k] >= 0 && mapping[k] <= 7;
            EXPECT_EQ(back[k], inRange ? mapping[k] : kUnmapped[k]) << text.toStdString();
        }
    }
}

// A section becomes a record only if it has both GUID and AxisMapping. Section 2 has no GUID,
// section 3 has no mapping, and section 5, within Count=5, does not exist. The "/" mapping of
// section 4 is valid.
TEST(DeviceConfig, LoadSkipsSectionsWithoutIdentifierOrMapping) {
    TDeviceConfigManager manager;
    manager.LoadFromIni(iniOf(R"([DeviceConfig]
Count=5
[DeviceConfig-1]
GUID=first
Name=Pad One
PreferredNumber=2
AnalogDeadZone=500
AxisMapping=0:1:2:3:4:5:6:7
[DeviceConfig-2]
Name=no identifier
AxisMapping=0:1:2:3:4:5:6:7
[DeviceConfig-3]
GUID=third
[DeviceConfig-4]
GUID=fourth
AxisMapping=/:1:2:3:4:5:6:7
)"));
    const auto list = manager.GetList();
    ASSERT_EQ(list.size(), 2U);
    EXPECT_EQ(list[0]->GUID, QStringLiteral("first"));
    EXPECT_EQ(list[0]->Name, QStringLiteral("Pad One"));
    EXPECT_EQ(list[0]->PreferredNumber, 2);
    EXPECT_EQ(list[0]->AnalogDeadZone, 500);
    EXPECT_EQ(list[0]->AxisMapping, (Mapping{0, 1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(list[1]->GUID, QStringLiteral("fourth"));
    EXPECT_EQ(list[1]->AxisMapping, kUnmapped);
}

// PreferredNumber 32 and "abc", and AnalogDeadZone 20000 and -1, each fall back to -1 and 1000.
// The other keys of the same record are still read, and "1:0" changes only the first two entries.
TEST(DeviceConfig, WrongValuesReadAsDefaultsAndKeepTheRest) {
    TDeviceConfigManager manager;
    manager.LoadFromIni(iniOf(R"([DeviceConfig]
Count=2147483647
[DeviceConfig-1]
GUID=pad
Name=Stick
PreferredNumber=32
AnalogDeadZone=20000
AxisMapping=0:1:2:3:4:5:6:7
[DeviceConfig-2]
GUID=other
PreferredNumber=abc
AnalogDeadZone=-1
AxisMapping=1:0
)"));
    const auto list = manager.GetList();
    ASSERT_EQ(list.size(), 2U);
    EXPECT_EQ(list[0]->Name, QStringLiteral("Stick"));
    EXPECT_EQ(list[0]->PreferredNumber, -1);
    EXPECT_EQ(list[0]->AnalogDeadZone, 1000);
    EXPECT_EQ(list[1]->PreferredNumber, -1);
    EXPECT_EQ(list[1]->AnalogDeadZone, 1000);
    EXPECT_EQ(list[1]->AxisMapping, (Mapping{1, 0, 2, 3, 4, 5, 6, 7}));

    // A negative Count loads nothing, even when a later section is complete.
    TDeviceConfigManager none;
    none.LoadFromIni(iniOf("[DeviceConfig]\nCount=-3\n[DeviceConfig-1]\nGUID=a\nAxisMapping=0\n"));
    EXPECT_TRUE(none.GetList().empty());
}

// A hand-edited file may number its records anywhere up to the largest integer: only the
// sections present are read, in the order of their numbers, and only those within Count.
TEST(DeviceConfig, FarRecordNumbersLoadAtOnce) {
    // Each case lists section names with their GUIDs and the GUIDs expected from GetList, in that
    // order.
    struct Case {
        const char* count;
        std::vector<std::pair<const char*, const char*>> sections;  // number text, GUID
        QStringList guids;
    };
    const Case cases[] = {
        {"2147483647", {{"200000000", "far"}}, {"far"}},
        {"2147483647", {{"2147483647", "last"}}, {"last"}},
        {"2147483647", {{"2147483647", "c"}, {"10", "b"}, {"9", "a"}}, {"a", "b", "c"}},
        {"300000000", {{"300000001", "out"}, {"300000000", "in"}}, {"in"}},
        {"2147483647",
         {{"-1", "m"},
          {"0", "z"},
          {"x", "x"},
          {"07", "o"},
          {"+7", "p"},
          {"2147483648", "w"},
          {" 5", "s"},
          {"3", "ok"}},
         {"ok"}},
        {"-2147483648", {{"1", "a"}, {"2147483647", "b"}}, {}},
        {"garbage", {{"1", "a"}}, {}},
    };
    for (const Case& c : cases) {
        // Count is inserted as raw text, so the cases can also hold "garbage" and negative values.
        QString text = QStringLiteral("[DeviceConfig]\nCount=%1\n").arg(c.count);
        for (const auto& [number, guid] : c.sections) {
            // Each section gets the shortest mapping that loads, so only its number and Count
            // decide whether it is read.
            text += QStringLiteral("[DeviceConfig-%1]\nGUID=%2\nAxisMapping=0\n").arg(number, guid);
        }
        SCOPED_TRACE(text.toStdString());
        TDeviceConfigManager manager;
        manager.LoadFromIni(iniOf(text.toUtf8().constData()));
        QStringList guids;
        for (const TDeviceConfig* record : manager.GetList()) guids << record->GUID;
        EXPECT_EQ(guids, c.guids);
    }
}

// FindOrAdd compares identifiers by exact case. A second call with the same text returns the same
// pointer, and a new record is appended to the list.
TEST(DeviceConfig, FindOrAddMatchesExactly) {
    TDeviceConfigManager manager;
    TDeviceConfig* pad = manager.FindOrAdd(QStringLiteral("{ABCDEF00-0000}"));
    EXPECT_EQ(manager.FindOrAdd(QStringLiteral("{ABCDEF00-0000}")), pad);
    TDeviceConfig* other = manager.FindOrAdd(QStringLiteral("{abcdef00-0000}"));
    EXPECT_NE(other, pad);
    EXPECT_EQ(manager.GetList(), (std::vector<TDeviceConfig*>{pad, other}));
    pad->Present = other->Present = true;
    // ClearPresent resets Present on every record, not only on the first.
    manager.ClearPresent();
    EXPECT_FALSE(pad->Present);
    EXPECT_FALSE(other->Present);
}

TEST(DeviceConfig, SaveThenLoadKeepsEveryStoredMember) {
    TDeviceConfigManager saved;
    TDeviceConfig* pad = saved.FindOrAdd(QStringLiteral("{030000005E0400008E02000000000000}"));
    // A name with line breaks and text shaped like a section and key, to check that saving cannot
    // split it into entries of its own.
    pad->Name = QStringLiteral("Pad\nEvil=1\n[DeviceConfig]\nCount=0");
    pad->PreferredNumber = 3;
    pad->AnalogDeadZone = 2500;
    pad->AxisMapping = {0, 1, 3, 4, 2, 5, 6, 7};
    // Left at kUnmapped, so its saved mapping must contain the "/" form.
    saved.FindOrAdd(QStringLiteral("XInput-1"));  // never mapped

    platform::ini::IniFile ini;
    // A section written before the records, to show that SaveToIni keeps other settings and adds
    // its sections after them.
    ini.writeString(QStringLiteral("LastStatus"), QStringLiteral("FileName"),
                    QStringLiteral("Racing"));
    saved.SaveToIni(ini);
    const QString text = ini.toText();
    EXPECT_TRUE(text.contains(QStringLiteral("AxisMapping=/:1:2:3:4:5:6:7"))) << text.toStdString();

    // Read back from the text as the next start would.
    TDeviceConfigManager loaded;
    const platform::ini::IniFile reread = iniOf(text.toUtf8().constData());
    loaded.LoadFromIni(reread);
    const auto list = loaded.GetList();
    ASSERT_EQ(list.size(), 2U);
    EXPECT_EQ(list[0]->GUID, pad->GUID);
    // A controller's name cannot end its line and start keys or sections of its own.
    EXPECT_EQ(list[0]->Name, QStringLiteral("Pad Evil=1 [DeviceConfig] Count=0"));
    EXPECT_EQ(list[0]->PreferredNumber, 3);
    EXPECT_EQ(list[0]->AnalogDeadZone, 2500);
    EXPECT_EQ(list[0]->AxisMapping, pad->AxisMapping);
    EXPECT_EQ(list[1]->GUID, QStringLiteral("XInput-1"));
    EXPECT_EQ(list[1]->AxisMapping, kUnmapped);
    // The existing section comes first, then the Count section, then records numbered from 1 in
    // list order.
    EXPECT_EQ(reread.readSections(),
              (QStringList{"LastStatus", "DeviceConfig", "DeviceConfig-1", "DeviceConfig-2"}));
}

}  // namespace
