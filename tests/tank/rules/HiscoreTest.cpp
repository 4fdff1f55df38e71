/*
 * Tests the high-score table and its fixed-size binary records: filling missing entries from
 * defaults, clamping decoded fields, ranking inserts, saving and loading, surviving a save cut
 * short, and cutting names on GBK character boundaries. Record encodes one record and then
 * overwrites its first byte with any length. This lets decoding be probed with lengths the encoder
 * would not write. Now is passed as the current date whenever a table is loaded or a record
 * decoded.
 */
#include "tank/game/rules/DefineSpriteHiscore.h"
#include "tank/game/rules/GbkText.h"
#include "tests/support/WriteLimit.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>

using namespace tank;

namespace {

// Date given to loads; it fills default entries and replaces dates that are not finite.
constexpr double Now = 46000.5;

std::string Record(int nameLength, const char* name, std::int32_t score, double date) {
    THiscoreRecord r{name, score, {}, date};
    unsigned char bytes[HiscoreRecordSize];
    EncodeHiscoreRecord(r, bytes);
    bytes[0] = static_cast<unsigned char>(nameLength);
    return std::string(reinterpret_cast<const char*>(bytes), HiscoreRecordSize);
}

}  // namespace

TEST(Hiscore, DefaultTableFillsWhatTheFileDoesNotHold) {
    THiscoreTable table;
    // One whole record followed by 20 stray bytes: only the whole record is read. Slots 1 to 9
    // take the default "---" and a score of (10 - i) * 5000, so slot 1 holds 45000 and slot 9
    // holds 5000.
    table.LoadBytes(Record(3, "Ann", 70000, 45000.25) + std::string(20, 'x'), Now);
    EXPECT_EQ(table.Get(0).Name, "Ann");
    EXPECT_EQ(table.Get(0).Score, 70000);
    EXPECT_EQ(table.Get(0).Date, 45000.25);
    for (int i = 1; i < 10; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(table.Get(i).Name, "---");
        EXPECT_EQ(table.Get(i).Score, (10 - i) * 5000);
        EXPECT_EQ(table.Get(i).Date, Now);
    }
    // An index outside the table reads as an empty record: score 0 and an empty name.
    EXPECT_EQ(table.Get(11).Score, 0);
    EXPECT_EQ(table.Get(-1).Name, "");
}

TEST(Hiscore, HostileRecordsAreClampedToTheirFields) {
    struct Case {
        const char* name;
        int lengthByte;
        double date;
        std::string expectedName;
        double expectedDate;
    };
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // A length byte above 15 cuts the name to the field's 15 bytes. An infinite date or NaN
    // becomes Now, and a negative date that is finite is kept.
    const Case cases[] = {
        {"length beyond the field", 255, 1.0, "ABCDEFGHIJKLMNO", 1.0},
        {"length 16", 16, 2.0, "ABCDEFGHIJKLMNO", 2.0},
        {"infinite date", 3, inf, "ABC", Now},
        {"not a number", 3, nan, "ABC", Now},
        {"negative date stays", 3, -700.0, "ABC", -700.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string bytes = Record(c.lengthByte, "ABCDEFGHIJKLMNO", 1, c.date);
        const THiscoreRecord r =
            DecodeHiscoreRecord(reinterpret_cast<const unsigned char*>(bytes.data()), Now);
        EXPECT_EQ(r.Name, c.expectedName);
        EXPECT_EQ(r.Date, c.expectedDate);
    }
}

TEST(Hiscore, InsertionLandsBelowEqualScores) {
    THiscoreTable table;
    table.LoadBytes({}, Now);
    struct Case {
        const char* name;
        int score, rank;
    };
    // Traced from the default table, ten scores from 50000 down to 5000. A tie with the tenth
    // lands at index 10, which is the overflow slot, and Qualifies is false for it. A tie with the
    // top lands at 1, and each later equal score goes below the one already there.
    const Case cases[] = {
        {"equal to the tenth does not enter", 5000, 10},
        {"one more enters below nothing", 5001, 9},
        {"equal to the top goes second", 50000, 1},
        {"above everything goes first", 50001, 0},
        {"equal to an inserted one goes below it", 50001, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(table.Qualifies(c.score), c.rank < 10);
        EXPECT_EQ(table.Insert(c.name, c.score, Now + 1), c.rank);
        // Stored names are cut to 15 bytes, as CutGbk cuts them.
        EXPECT_EQ(table.Get(c.rank).Name, CutGbk(c.name, 15));
    }
    EXPECT_EQ(table.Get(0).Score, 50001);
    EXPECT_EQ(table.Get(1).Name, "equal to an ins");
    EXPECT_EQ(table.Get(2).Name, "---");
    EXPECT_EQ(table.Get(3).Name, "equal to the to");
    EXPECT_EQ(table.Get(3).Score, 50000);
}

TEST(Hiscore, SavedTableReadsBackAndNeverSavesTheOverflowSlot) {
    QTemporaryDir dir;
    const std::string path = dir.filePath("Hiscore.Dat").toStdString();
    THiscoreTable table;
    table.Load(path, Now);
    EXPECT_EQ(table.Get(0).Score, 50000);
    table.Insert(EncodeGbk(u"坦克大战王者归来了"_qs), 60000, Now);
    table.Insert("low", 1, Now);
    table.Save(path);
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    // 320 bytes are written. The score of 1 sits in the overflow slot, so it is not saved.
    EXPECT_EQ(in.tellg(), 320);

    THiscoreTable again;
    // The path differs from the saved one only in letter case, and the test expects Load to find
    // the saved file. Date 0 does not replace the dates stored in it.
    again.Load(dir.filePath("HISCORE.DAT").toStdString(), 0);
    // The 9-character name is cut on a character boundary, to 7 two-byte characters (14 bytes).
    EXPECT_EQ(DecodeGbk(again.Get(0).Name), u"坦克大战王者归"_qs);
    EXPECT_EQ(again.Get(0).Score, 60000);
    EXPECT_EQ(again.Get(0).Date, Now);
    EXPECT_EQ(again.Get(9).Score, 10000);
    EXPECT_EQ(again.Get(10).Score, 0);
}

TEST(Hiscore, ASaveCutShortLeavesThePreviousTable) {
    QTemporaryDir dir;
    const std::string path = dir.filePath("Hiscore.Dat").toStdString();
    THiscoreTable table;
    table.Load(path, Now);
    table.Insert("first", 70000, Now);
    table.Save(path);

    table.Insert("second", 80000, Now);
    // The second save is allowed only 40 bytes, so it fails partway through. The file from the
    // first save must still load whole, with "first" at the top.
    testsupport::RunWithFileSizeLimit([&] { table.Save(path); }, 40);
    THiscoreTable again;
    again.Load(path, 0);
    EXPECT_EQ(again.Get(0).Name, "first");
    EXPECT_EQ(again.Get(9).Score, 10000);
}

TEST(Hiscore, GbkNamesAreCutByCharacters) {
    const std::string twoByte = EncodeGbk(u"王"_qs);
    ASSERT_EQ(twoByte.size(), 2u);
    struct Case {
        std::string in;
        std::size_t max;
        std::string out;
    };
    const Case cases[] = {
        {"abc", 15, "abc"},
        {std::string(14, 'a') + twoByte, 15, std::string(14, 'a')},
        {std::string(13, 'a') + twoByte, 15, std::string(13, 'a') + twoByte},
        {std::string("ab\x81"), 15, std::string("ab\x81")},
    };
    for (const Case& c : cases) EXPECT_EQ(CutGbk(c.in, c.max), c.out);
    // An undecodable byte becomes U+FFFD.
    EXPECT_EQ(DecodeGbk(std::string("A\xFF")), u"A\uFFFD"_qs);
}
