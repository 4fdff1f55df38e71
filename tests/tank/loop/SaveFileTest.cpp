/*
 * Checks the save file end to end: the position-weighted checksum, the byte scramble, writing and
 * reading a record, and how reads treat short, altered, out-of-range, piped or folder-shaped
 * files. A write must replace the old file whole and leave no temporary beside it, so a write cut
 * short still leaves the earlier save readable. A readable file is not yet a loadable one:
 * ReadSaveFile proves the bytes and the checksum, and SaveRecordProblem then names a field that is
 * out of range. The fixture cases use bare relative names and count the files in the current
 * folder, so they rely on that folder starting empty.
 */
#include "tank/game/loop/CommonDM.h"
#include "tank/game/loop/Stage.h"
#include "tank/game/rules/DefineSpriteHiscore.h"

#include "tests/support/EventLimit.h"
#include "tests/support/WriteLimit.h"
#include "tests/tank/loop/WorkingFolderTest.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <future>
#include <limits>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tank {
namespace {

// Builds a record with every scalar field off its default and each string stressed: a
// 255-character session name, the most a length byte can state, and a player name of two-byte
// characters. StartCredits is 999999 cut to 16 bits, and one byte in each player block is marked
// so a round trip shows that both blocks survive.
TSaveRecord sampleRecord() {
    TSaveRecord rec;
    rec.GameType = 1;
    rec.ProviderName = "TCP/IP";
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
    rec.Players[0][0] = 0x39;
    rec.Players[1][115] = 0xA5;
    return rec;
}

// An ASSERT inside a void helper only returns from the helper; the failure is still recorded and
// the calling test goes on.
void writeAll(const QString& path, const QByteArray& data) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(data), data.size());
}

class SaveFileTest : public WorkingFolderTest {};

TEST(SaveChecksum, WeightsBytesByPositionFromBothEnds) {
    // lo sums each byte times its index from the front and hi times its index from the back: lo =
    // 1*0 + 2*1 + 3*2 = 8 and hi = 1*2 + 2*1 + 3*0 = 4, so the result is 4 << 16 | 8 = 262152.
    const std::vector<std::uint8_t> bytes{1, 2, 3};
    EXPECT_EQ(SaveChecksum(bytes), 262152u);  // hi 4, lo 8
    // Weights wrap at 256 positions and each half keeps 16 bits.
    std::vector<std::uint8_t> many(600, 0xFF);
    // Six hundred bytes of 0xFF push both sums far past 16 bits, so this reference loop also
    // proves the masking as well as the wrap of the weights.
    std::uint32_t lo = 0;
    std::uint32_t hi = 0;
    for (std::uint32_t k = 0; k < many.size(); ++k) {
        lo += 0xFF * (k % 256);
        hi += 0xFF * ((599 - k) % 256);
    }
    EXPECT_EQ(SaveChecksum(many), (hi & 0xFFFF) << 16 | (lo & 0xFFFF));
}

TEST(ScrambleSave, IsItsOwnInverseAndChangesEveryByteOfZeros) {
    std::vector<std::uint8_t> data(SaveRecordSize, 0);
    ScrambleSave(data);
    // Byte k becomes NOT (k + key[k mod 22]); the key starts "Fe" and its 22nd byte is '!'.
    EXPECT_EQ(data[0], std::uint8_t(~0x46));
    EXPECT_EQ(data[1], std::uint8_t(~(1 + 0x65)));
    EXPECT_EQ(data[21], std::uint8_t(~(21 + 0x21)));
    EXPECT_EQ(data[22], std::uint8_t(~(22 + 0x46)));
    // A scrambled zero stays zero only where k plus its key byte is 0xFF modulo 256, so nearly
    // every byte must change.
    int zeros = 0;
    for (std::uint8_t b : data) zeros += b == 0;
    EXPECT_LT(zeros, 8);
    // NOT z equals -1 - z modulo 256, so (k + key) + NOT(k + key + x) is NOT x, and a second pass
    // gives back x; the data returns to all zeros.
    ScrambleSave(data);
    EXPECT_EQ(data, std::vector<std::uint8_t>(SaveRecordSize, 0));
}

TEST_F(SaveFileTest, WrittenRecordReadsBackWithEveryField) {
    const TSaveRecord rec = sampleRecord();
    const TSaveRecord::Bytes before = rec.ToBytes();
    ASSERT_TRUE(WriteSaveFile(QStringLiteral("Tank0001.sav"), rec));
    EXPECT_EQ(rec.ToBytes(), before) << "the caller's record is neither scrambled nor summed";
    EXPECT_EQ(readAll(QStringLiteral("Tank0001.sav")).size(), SaveRecordSize);
    EXPECT_TRUE(QDir().entryList(QDir::Files | QDir::Hidden).size() == 1) << "no temporary left";

    TSaveRecord back;
    ASSERT_TRUE(ReadSaveFile(QStringLiteral("Tank0001.sav"), back));
    // The stored checksum is that of the record as the caller built it; clearing it lets the byte
    // comparison cover every other field.
    EXPECT_EQ(back.Checksum, SaveChecksum(before));
    back.Checksum = 0;
    EXPECT_EQ(back.ToBytes(), before);
    EXPECT_EQ(SaveRecordProblem(back), QString());
    EXPECT_EQ(back.SessionName.size(), 255u);
    EXPECT_EQ(back.PlayerName, rec.PlayerName);
    EXPECT_DOUBLE_EQ(back.SaveTime, 46000.75);
    EXPECT_EQ(back.StartCredits, 16959);
    EXPECT_EQ(back.Players[1][115], 0xA5);
}

TEST_F(SaveFileTest, AWriteCutShortKeepsTheStageSavedBefore) {
    TSaveRecord rec = sampleRecord();
    ASSERT_TRUE(WriteSaveFile(QStringLiteral("Tank0001.sav"), rec));
    TSaveRecord next = sampleRecord();
    next.StageNumber = 12;
    // The second save runs under a file size limit of 100 bytes, far below SaveRecordSize, so it
    // cannot be written whole.
    testsupport::RunWithFileSizeLimit([&] { WriteSaveFile(QStringLiteral("Tank0001.sav"), next); },
                                      100);
    TSaveRecord back;
    ASSERT_TRUE(ReadSaveFile(QStringLiteral("Tank0001.sav"), back));
    // Stage 11 comes from the first save: the cut write never changed the file in place, and
    // nothing half-written is left beside it.
    EXPECT_EQ(back.StageNumber, 11);
    EXPECT_EQ(QDir().entryList(QDir::Files | QDir::Hidden), QStringList{"Tank0001.sav"});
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
    // One bit changed at byte 300 or at byte 1 of the stored file must make the read fail.
    QByteArray flipped = good;
    flipped[300] = char(flipped[300] ^ 0x01);
    QByteArray badSum = good;
    badSum[1] = char(badSum[1] ^ 0x40);
    // A file with bytes past SaveRecordSize still reads; only a short or empty one is refused for
    // its size.
    const std::vector<Case> cases{
        {"short", good.left(SaveRecordSize - 1), false},
        {"empty", QByteArray(), false},
        {"flipped", flipped, false},
        {"checksum", badSum, false},
        {"longer", good + QByteArray(40, 'x'), true},
    };
    for (const Case& c : cases) {
        writeAll(QString::fromLatin1(c.name), c.bytes);
        TSaveRecord back;
        EXPECT_EQ(ReadSaveFile(QString::fromLatin1(c.name), back), c.readable) << c.name;
    }
    TSaveRecord none;
    // A file that does not exist reads as false, like a broken one.
    EXPECT_FALSE(ReadSaveFile(QStringLiteral("missing.sav"), none));
}

// Every case keeps a valid checksum: only the content is hostile.
TEST_F(SaveFileTest, ASaveWithAnyFieldOutOfRangeIsRefusedAndKept) {
    using Edit = void (*)(TSaveRecord&, TSavedPlayer&);
    struct Case {
        const char* name;
        Edit edit;
        const char* says;
    };
    const Case cases[] = {
        {"client type", [](TSaveRecord& r, TSavedPlayer&) { r.GameType = 2; }, "游戏类型"},
        {"negative type", [](TSaveRecord& r, TSavedPlayer&) { r.GameType = -1; }, "游戏类型"},
        {"start time", [](TSaveRecord& r, TSavedPlayer&) { r.GameStartTime = std::nan(""); },
         "时间"},
        {"start difficulty", [](TSaveRecord& r, TSavedPlayer&) { r.StartDifficulty = 5; }, "难度"},
        {"difficulty", [](TSaveRecord& r, TSavedPlayer&) { r.Difficulty = 6; }, "难度"},
        {"stage number", [](TSaveRecord& r, TSavedPlayer&) { r.StageNumber = 0; }, "关卡"},
        {"session player", [](TSaveRecord& r, TSavedPlayer&) { r.PlayerName = "ab\xd5"; }, "名字"},
        {"score", [](TSaveRecord&, TSavedPlayer& p) { p.Score = -1; }, "分数"},
        {"negative lives", [](TSaveRecord&, TSavedPlayer& p) { p.Lives = -3; }, "生命"},
        {"name control", [](TSaveRecord&, TSavedPlayer& p) { p.Name = "a\nb"; }, "名字"},
        {"name cut inside", [](TSaveRecord&, TSavedPlayer& p) { p.Name = "abc\xd5"; }, "名字"},
        {"extra life", [](TSaveRecord&, TSavedPlayer& p) { p.NextExtraLife = 21; }, "奖命"},
        {"armour", [](TSaveRecord&, TSavedPlayer& p) { p.Loadout.Life = 9; }, "装甲"},
        {"speed", [](TSaveRecord&, TSavedPlayer& p) { p.Loadout.SpeedLevel = 4; }, "速度"},
        {"fire level", [](TSaveRecord&, TSavedPlayer& p) { p.Loadout.FireLevel = -1; }, "火力"},
        {"weapon", [](TSaveRecord&, TSavedPlayer& p) { p.Loadout.Weapon = 6; }, "武器"},
        {"ammunition", [](TSaveRecord&, TSavedPlayer& p) { p.Loadout.Ammo = 5 * 50 + 1; }, "弹药"},
        {"mode", [](TSaveRecord&, TSavedPlayer& p) { p.Loadout.Mode = 5; }, "模式"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TSaveRecord rec = sampleRecord();
        // Player 1 gets weapon 1 with 5 * 50 rounds, which must still pass, so the ammunition case
        // one round above it tests the exact edge.
        TSavedPlayer player = DecodeSavedPlayer(rec.Players[1]);
        player.Loadout.Weapon = 1;
        player.Loadout.Ammo = 5 * 50;
        rec.Players[1] = EncodeSavedPlayer(player);
        ASSERT_EQ(SaveRecordProblem(rec), QString()) << "the edge itself is sound";
        // Edits go to the record or to the decoded player; the player is encoded again afterwards
        // so that edits to it reach the block.
        c.edit(rec, player);
        rec.Players[1] = EncodeSavedPlayer(player);
        // Write and read both succeed, so the checksum is valid and the refusal can only come from
        // SaveRecordProblem, whose text must contain the case's word for the field.
        ASSERT_TRUE(WriteSaveFile(QStringLiteral("Tank0003.sav"), rec));
        TSaveRecord back;
        ASSERT_TRUE(ReadSaveFile(QStringLiteral("Tank0003.sav"), back));
        const QString problem = SaveRecordProblem(back);
        EXPECT_TRUE(problem.contains(QString::fromUtf8(c.says))) << problem.toStdString();
    }
}

// Play gives a joining player 100 lives and adds extra lives and power-ups without a cap: every
// count the field holds that is not negative is a save the game may have written.
TEST_F(SaveFileTest, LivesPlayCanReachLoadAgain) {
    // Zero, counts past the 100 a joining player gets, and the largest 32-bit value must all
    // encode, decode and pass the check unchanged.
    for (const int lives : {0, 100, 101, 120, std::numeric_limits<std::int32_t>::max()}) {
        SCOPED_TRACE(lives);
        TSaveRecord rec = sampleRecord();
        TSavedPlayer player = DecodeSavedPlayer(rec.Players[0]);
        player.Lives = lives;
        rec.Players[0] = EncodeSavedPlayer(player);
        ASSERT_TRUE(WriteSaveFile(QStringLiteral("Tank0005.sav"), rec));
        TSaveRecord back;
        ASSERT_TRUE(ReadSaveFile(QStringLiteral("Tank0005.sav"), back));
        EXPECT_EQ(SaveRecordProblem(back), QString());
        EXPECT_EQ(DecodeSavedPlayer(back.Players[0]).Lives, lives);
    }
}

// A pipe or a folder put in place of a game file is no file to read: the game goes on with what
// it does when the file is missing instead of waiting for a writer that never comes.
TEST_F(SaveFileTest, PipesAndFoldersInPlaceOfGameFilesAreNotWaitedFor) {
    // A folder named like a save file; the read at the end must treat it as missing.
    ASSERT_TRUE(QDir().mkpath(QStringLiteral("Save/Folder.sav")));
    ASSERT_TRUE(QDir().mkpath(QStringLiteral("Map")));
    const struct {
        const char* path;
        std::function<bool()> readsAsMissing;
    } cases[] = {
        {"Save/Pipe.sav",
         [] {
             TSaveRecord rec;
             // Each reader asks with a backslash name as the game does and returns true when it
             // ended as if the file were absent: no record, no stage, default high scores or a
             // null picture.
             return !ReadSaveFile(QStringLiteral("Save\\Pipe.sav"), rec);
         }},
        {"Stage.Dat", [] { return !TStage(nullptr).LoadStage(); }},
        {"Hiscore.Dat",
         [] {
             THiscoreTable table;
             table.Load("Hiscore.Dat", 46000.0);
             // The default table's first row, "---" with 50000, shows that the load fell back on
             // its defaults.
             return table.Get(0).Name == "---" && table.Get(0).Score == 50000;
         }},
        {"Map/Title.jpg", [] { return LoadPicture(QStringLiteral("Map\\Title.jpg")).isNull(); }},
    };
    for (const auto& c : cases) {
        // The FIFO sits at the real path, and each reader runs on its own thread so a blocked open
        // cannot hold the test past EventLimit.
        ASSERT_EQ(mkfifo(c.path, 0600), 0) << c.path;
        auto reading = std::async(std::launch::async, c.readsAsMissing);
        if (reading.wait_for(EventLimit) != std::future_status::ready) {
            // Let the stuck reader go so the test can end.
            const int writer = ::open(c.path, O_WRONLY | O_NONBLOCK);
            ADD_FAILURE() << c.path << ": the reader waits on the pipe";
            if (writer >= 0) ::close(writer);
        }
        // get waits for the reader to return; its result says whether the pipe was treated as
        // missing.
        EXPECT_TRUE(reading.get()) << c.path;
    }
    TSaveRecord rec;
    EXPECT_FALSE(ReadSaveFile(QStringLiteral("Save\\Folder.sav"), rec));
}

TEST(SaveRecord, PlayerBlockKeepsItsLayout) {
    TSavedPlayer player;
    player.Score = 123456;
    player.Lives = 3;
    player.Name = "Ann";
    player.HiscorePending = true;
    player.NextExtraLife = 4;
    // From the checks below, the fourth to seventh Loadout values are Ammo 80, Weapon 2, Mode 1
    // and Carried true.
    player.Loadout = {5, 6, 7, 80, 2, 1, true};
    const auto block = EncodeSavedPlayer(player);
    EXPECT_EQ(block[8], 3);      // the name's length byte
    EXPECT_EQ(block[24], 0xFF);  // true is written as -1
    EXPECT_EQ(block[26], 0);
    EXPECT_EQ(block[112], 2);  // weapon
    EXPECT_EQ(block[114], 0xFF);

    // Decoding gives back each field; InStage was never set, so its zero byte reads as false.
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
    odd[26] = 0x01;  // any non-zero value reads as true
    EXPECT_TRUE(DecodeSavedPlayer(odd).InStage);
}

TEST(SaveRecord, OverlongLengthBytesAreCutToTheirField) {
    TSaveRecord::Bytes data{};
    // The data is all zeros apart from two length bytes; a length of 200 on a name field with room
    // for 15 must yield 15 characters and not read past the field.
    data[520] = 200;  // player name: room for 15
    for (int i = 0; i < 15; ++i) data[521 + std::size_t(i)] = 'a';
    data[8] = 255;  // provider: 255 is the room
    const TSaveRecord rec = TSaveRecord::FromBytes(data);
    EXPECT_EQ(rec.PlayerName, std::string(15, 'a'));
    EXPECT_EQ(rec.ProviderName.size(), 255u);
}

TEST_F(SaveFileTest, GameFileNamesUseBackslashesAndIgnoreCase) {
    ASSERT_TRUE(QDir().mkpath(QStringLiteral("Save")));
    // Only the upper-case entry exists on disk.
    writeAll(QStringLiteral("Save/TANK0001.SAV"), "x");
    struct Case {
        QString asked;
        QString found;
    };
    // A name that matches an entry when case is ignored resolves to that entry's spelling; one
    // that matches nothing keeps the asked case, with slashes in place of backslashes.
    const std::vector<Case> cases{
        {QStringLiteral("Save\\TANK0001.SAV"), QStringLiteral("Save/TANK0001.SAV")},
        {QStringLiteral("save\\Tank0001.sav"), QStringLiteral("Save/TANK0001.SAV")},
        {QStringLiteral("SAVE/tank0001.sav"), QStringLiteral("Save/TANK0001.SAV")},
        {QStringLiteral("Save\\Tank0002.sav"), QStringLiteral("Save/Tank0002.sav")},
        {QStringLiteral("Nowhere\\x.sav"), QStringLiteral("Nowhere/x.sav")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ResolveGameFile(c.asked), c.found) << c.asked.toStdString();
    // New files land in the existing folder whatever case the name asks for.
    TSaveRecord rec = sampleRecord();
    ASSERT_TRUE(WriteSaveFile(QStringLiteral("save\\Tank0002.sav"), rec));
    EXPECT_TRUE(QFile::exists(QStringLiteral("Save/Tank0002.sav")));
}

}  // namespace
}  // namespace tank
