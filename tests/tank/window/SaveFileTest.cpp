/*
 * Tests the saved-game format: the checksum, the byte scrambling, the round trip of a full record
 * through a file, rejection of damaged files, the player block layout, clipping of overlong
 * strings, and case-insensitive lookup of backslash paths. The file tests run inside a fixture
 * that switches the working directory to a temporary folder, so relative names like "Tank0001.sav"
 * are created there. sampleRecord fills every kind of field, including a maximum-length session
 * name and two players' blocks, so that a single round trip covers them all.
 */
#include "tank/game/CommonDM.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <vector>

namespace tank {
namespace {

TSaveRecord sampleRecord() {
    // Each field gets a distinct non-default value, so any field that is dropped or shifted on the
    // way through the file shows up as a mismatch.
    TSaveRecord rec;
    rec.GameType = 1;
    rec.ProviderName = "TCP/IP";
    // 255 characters fill the string's whole field, which tests the edge where the length byte is
    // at its maximum.
    rec.SessionName = std::string(255, 's');
    rec.PlayerName = "\xd5\xc5\xc8\xfd";  // two GBK characters
    rec.GameStartTime = 46000.25;
    rec.SaveTime = 46000.75;
    rec.StartDifficulty = 2;
    rec.Difficulty = 4;
    rec.StartCredits = 16959;
    rec.Credits = 3;
    rec.StageIndex = 12;
    rec.StageNumber = 11;
    // One byte at each end of the player blocks, the first byte of player 0 and byte 115 of player
    // 1, checks that both blocks are carried over in full.
    rec.Players[0][0] = 0x39;
    rec.Players[1][115] = 0xA5;
    return rec;
}

QByteArray readAll(const QString& path) {
    QFile file(path);
    // A file that cannot be opened yields an empty array, so a size check fails instead of the
    // test crashing.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeAll(const QString& path, const QByteArray& data) {
    QFile file(path);
    // The ASSERT macros stop only this helper, not the calling test, because a void function can
    // return from its body.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(data), data.size());
}

class SaveFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        previous_ = QDir::currentPath();
        // Relative paths in the tests resolve against this directory. TearDown runs before dir_ is
        // destroyed, so the old directory is back in place before the temporary one is deleted.
        QDir::setCurrent(dir_.path());
    }
    void TearDown() override { QDir::setCurrent(previous_); }

    QTemporaryDir dir_;
    QString previous_;
};

TEST(SaveChecksum, WeightsBytesByPositionFromBothEnds) {
    const std::vector<std::uint8_t> bytes{1, 2, 3};
    // Worked through: lo weights each byte by its index, 1·0 + 2·1 + 3·2 = 8, and hi weights it by
    // its distance from the end, 1·2 + 2·1 + 3·0 = 4, so the result is 4·65536 + 8.
    EXPECT_EQ(SaveChecksum(bytes), 262152u);  // hi 4, lo 8
    // Weights wrap at 256 positions and each half keeps 16 bits.
    std::vector<std::uint8_t> many(600, 0xFF);
    std::uint32_t lo = 0;
    std::uint32_t hi = 0;
    for (std::uint32_t k = 0; k < many.size(); ++k) {
        lo += 0xFF * (k % 256);
        // 599 is the last index of the 600 bytes, so this weight counts from the other end. With
        // 600 bytes, both weights go past 255 and wrap.
        hi += 0xFF * ((599 - k) % 256);
    }
    EXPECT_EQ(SaveChecksum(many), (hi & 0xFFFF) << 16 | (lo & 0xFFFF));
}

TEST(ScrambleSave, IsItsOwnInverseAndChangesEveryByteOfZeros) {
    std::vector<std::uint8_t> data(SaveRecordSize, 0);
    ScrambleSave(data);
    int zeros = 0;
    for (std::uint8_t b : data) zeros += b == 0;
    // Starting from all zeros, any byte that is still zero was left unchanged by the scramble, and
    // at most seven such bytes are allowed.
    EXPECT_LT(zeros, 8);
    ScrambleSave(data);
    // Running the scramble a second time must restore the input exactly, so one function serves
    // for both writing and reading.
    EXPECT_EQ(data, std::vector<std::uint8_t>(SaveRecordSize, 0));
}

TEST_F(SaveFileTest, WrittenRecordReadsBackWithEveryField) {
    TSaveRecord rec = sampleRecord();
    ASSERT_TRUE(WriteSaveFile(QStringLiteral("Tank0001.sav"), rec));
    // The file holds exactly one record and nothing else.
    EXPECT_EQ(readAll(QStringLiteral("Tank0001.sav")).size(), SaveRecordSize);

    TSaveRecord back;
    ASSERT_TRUE(ReadSaveFile(QStringLiteral("Tank0001.sav"), back));
    EXPECT_EQ(back.Checksum, rec.Checksum);
    // Comparing the encoded bytes checks every field at once. The checks that follow name single
    // fields, so a failure points to the one that broke.
    EXPECT_EQ(back.ToBytes(), rec.ToBytes());
    EXPECT_EQ(back.SessionName.size(), 255u);
    EXPECT_EQ(back.PlayerName, rec.PlayerName);
    EXPECT_DOUBLE_EQ(back.SaveTime, 46000.75);
    EXPECT_EQ(back.StartCredits, 16959);
    EXPECT_EQ(back.Players[1][115], 0xA5);
}

TEST_F(SaveFileTest, BrokenFilesAreRefused) {
    TSaveRecord rec = sampleRecord();
    ASSERT_TRUE(WriteSaveFile(QStringLiteral("good.sav"), rec));
    const QByteArray good = readAll(QStringLiteral("good.sav"));

    struct Case {
        const char* name;
        QByteArray bytes;
        bool readable;
    };
    QByteArray flipped = good;
    // A single bit flipped inside the record body must be caught by the checksum, even though the
    // record would still decode.
    flipped[300] = char(flipped[300] ^ 0x01);
    QByteArray badSum = good;
    // This flips a bit at offset 1, inside the stored checksum, so the stored value no longer
    // matches the body.
    badSum[1] = char(badSum[1] ^ 0x40);
    const std::vector<Case> cases{
        {"short", good.left(SaveRecordSize - 1), false},
        {"empty", QByteArray(), false},
        {"flipped", flipped, false},
        {"checksum", badSum, false},
        {"longer", good + QByteArray(40, 'x'), true},
    };
    // Each case is written under its own name, and ReadSaveFile must accept or refuse it as the
    // table says. Trailing bytes after a whole record are accepted, while any record shorter than
    // SaveRecordSize is refused.
    for (const Case& c : cases) {
        writeAll(QString::fromLatin1(c.name), c.bytes);
        TSaveRecord back;
        EXPECT_EQ(ReadSaveFile(QString::fromLatin1(c.name), back), c.readable) << c.name;
    }
    TSaveRecord none;
    // A file that does not exist is refused as well, and ReadSaveFile does not fail in some other
    // way.
    EXPECT_FALSE(ReadSaveFile(QStringLiteral("missing.sav"), none));
}

TEST(SaveRecord, PlayerBlockKeepsItsLayout) {
    TSavedPlayer player;
    player.Score = 123456;
    player.Lives = 3;
    player.Name = "Ann";
    player.HiscorePending = true;
    player.NextExtraLife = 4;
    player.Loadout = {5, 6, 7, 80, 2, 1, true};
    const auto block = EncodeSavedPlayer(player);
    EXPECT_EQ(block[8], 3);      // the name's length byte
    // Booleans take a byte with every bit set, so an unset flag at offset 26 stays 0 next to it.
    EXPECT_EQ(block[24], 0xFF);  // true is written as -1
    EXPECT_EQ(block[26], 0);
    EXPECT_EQ(block[112], 2);  // weapon
    EXPECT_EQ(block[114], 0xFF);

    const TSavedPlayer back = DecodeSavedPlayer(block);
    EXPECT_EQ(back.Score, 123456);
    EXPECT_EQ(back.Name, "Ann");
    EXPECT_TRUE(back.HiscorePending);
    EXPECT_FALSE(back.InStage);
    EXPECT_EQ(back.NextExtraLife, 4);
    EXPECT_EQ(back.Loadout.Ammo, 80);
    EXPECT_EQ(back.Loadout.Mode, 1);
    EXPECT_TRUE(back.Loadout.Carried);

    auto odd = block;
    // Decoding treats any non-zero byte as true, not only the 0xFF that encoding writes.
    odd[26] = 0x01;  // any non-zero value reads as true
    EXPECT_TRUE(DecodeSavedPlayer(odd).InStage);
}

TEST(SaveRecord, OverlongLengthBytesAreCutToTheirField) {
    TSaveRecord::Bytes data{};
    // The length byte claims 200 characters, but the field has room for only 15, so the decoded
    // name must stop at 15.
    data[520] = 200;  // player name: room for 15
    for (int i = 0; i < 15; ++i) data[521 + std::size_t(i)] = 'a';
    data[8] = 255;  // provider: 255 is the room
    const TSaveRecord rec = TSaveRecord::FromBytes(data);
    EXPECT_EQ(rec.PlayerName, std::string(15, 'a'));
    EXPECT_EQ(rec.ProviderName.size(), 255u);
}

TEST_F(SaveFileTest, GameFileNamesUseBackslashesAndIgnoreCase) {
    ASSERT_TRUE(QDir().mkpath(QStringLiteral("Save")));
    // On disk, both the folder and the file name are stored in upper case, so a lookup only
    // succeeds if it ignores case.
    writeAll(QStringLiteral("Save/TANK0001.SAV"), "x");
    struct Case {
        QString asked;
        QString found;
    };
    const std::vector<Case> cases{
        {QStringLiteral("Save\\TANK0001.SAV"), QStringLiteral("Save/TANK0001.SAV")},
        {QStringLiteral("save\\Tank0001.sav"), QStringLiteral("Save/TANK0001.SAV")},
        {QStringLiteral("SAVE/tank0001.sav"), QStringLiteral("Save/TANK0001.SAV")},
        {QStringLiteral("Save\\Tank0002.sav"), QStringLiteral("Save/Tank0002.sav")},
        {QStringLiteral("Nowhere\\x.sav"), QStringLiteral("Nowhere/x.sav")},
    };
    // Backslashes become slashes, and each part of the path takes the case of an existing entry
    // when one matches. Parts that match nothing, such as a missing file or folder, keep the case
    // they were asked for.
    for (const Case& c : cases)
        EXPECT_EQ(ResolveGameFile(c.asked), c.found) << c.asked.toStdString();
    // New files land in the existing folder whatever case the name asks for.
    TSaveRecord rec = sampleRecord();
    // Writing goes through the same resolution, so the file lands in "Save" and no second "save"
    // folder is created.
    ASSERT_TRUE(WriteSaveFile(QStringLiteral("save\\Tank0002.sav"), rec));
    EXPECT_TRUE(QFile::exists(QStringLiteral("Save/Tank0002.sav")));
}

}  // namespace
}  // namespace tank
