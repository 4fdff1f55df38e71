/*
 * Checks stage records, the stage helpers and TStage loading from Stage.Dat in a scratch working
 * folder. The helpers build records byte by byte, with little-endian numbers and column-major chip
 * layers, and write them to the file for LoadStage. The tests also cover random stage generation
 * and the placing and reveal of hidden power-ups. SetUp points the global field items, random
 * source, stage index, stage number and difficulty at values this fixture owns, and TearDown
 * undoes the pointers and the folder. SetUp also routes every wall map change to the stage, so
 * that breaking a hideout can release its power-up. TPictureLog serves as both the picture loader
 * and the observer of look changes, and it records each request.
 */
#include "FakeItems.h"
#include "RulesWorld.h"

#include "tank/game/loop/GameState.h"
#include "tank/game/loop/Stage.h"
#include "tank/game/rules/DefineSpriteCookie.h"
#include "tank/game/rules/DefineSpriteTables.h"
#include "tank/game/sprites/DefineSpriteMaps.h"
#include "tools/tankdata/Stages.h"

#include <QDir>
#include <QFile>
#include <QtEndian>

#include <gtest/gtest.h>

using namespace tank;
using namespace tank::testing;

namespace {

using TRecordBytes = std::array<std::uint8_t, StageRecordSize>;

// A zeroed record: every name is empty and every count, flag and chip is 0.
TRecordBytes blankRecord() {
    TRecordBytes r{};
    return r;
}

// Writes a length byte at offset, then the characters after it. When lengthByte is 0 or more it is
// stored instead of the real size, so a record can claim a longer name than it holds. Characters
// past the record end are dropped, but nothing stops them running into the next field.
void putString(TRecordBytes& r, int offset, std::string_view s, int lengthByte = -1) {
    r[std::size_t(offset)] = std::uint8_t(lengthByte >= 0 ? lengthByte : int(s.size()));
    for (std::size_t i = 0; i < s.size() && offset + 1 + int(i) < StageRecordSize; ++i)
        r[std::size_t(offset) + 1 + i] = std::uint8_t(s[i]);
}

// The value is truncated to 16 bits, so -1 is stored as 0xFFFF.
void put16(TRecordBytes& r, int offset, int v) {
    qToLittleEndian(std::uint16_t(v), r.data() + offset);
}

// Layers are column-major with 30 rows of 2 bytes, so each column takes 60 bytes and a layer takes
// 40 * 60 = 2400 bytes; columns and rows count from 1. For example, (40, 30) in the layer at 1200
// lands at 1200 + 2340 + 58 = 3598, the layer's last cell, and the next layer starts at 3600.
void putCell(TRecordBytes& r, int layerOffset, int col, int row, int chip) {
    put16(r, layerOffset + 60 * (col - 1) + 2 * (row - 1), chip);
}

// The fixed-extent span only compiles from an array of exactly StageRecordSize bytes.
TStageRecord decode(const TRecordBytes& r) {
    return DecodeStageRecord(std::span<const std::uint8_t, StageRecordSize>(r));
}

// Every requested path is logged, even for a missing file, and the answer is whether that file
// exists in the working folder. Tests therefore control success by creating or omitting files.
class TPictureLog : public TStagePictures, public TGameEvents {
public:
    bool LoadBackground(const QString& path) override {
        Backgrounds << path;
        return QFile::exists(path);
    }
    bool LoadCurtain(const QString& path) override {
        Curtains << path;
        return QFile::exists(path);
    }
    void StageLookChanged() override { ++LookMessages; }
    QStringList Backgrounds, Curtains;
    int LookMessages = 0;
};

class StageTest : public ::testing::Test {
protected:
    // Order matters: the working folder must be the scratch folder before anything reads
    // Stage.Dat, and the globals must point at this fixture's items and random source before the
    // stage uses them.
    void SetUp() override {
        previousFolder = QDir::currentPath();
        QDir::setCurrent(world.Folder.path());  // the game reads its data from its working folder
        SetFieldItems(&items);
        SetGameRandom(&random);
        StageIndex = 0;
        StageNumber = 1;
        GameGeneral->SetDifficulty(2);
        WallMap->OnChange = [this](TChipsSprite* s, int c, int r) {
            stage.MapCellChanged(s, c, r);
        };
        stage.Observers.Add(&pictures);
    }
    // The globals go back to null because items and random are destroyed with the fixture.
    void TearDown() override {
        QDir::setCurrent(previousFolder);
        SetGameRandom(nullptr);
        SetFieldItems(nullptr);
    }
    // Scans the world's engine for cookie sprites; the tests use this to see whether a hidden
    // power-up came out.
    std::vector<TCookieSprite*> cookies() const {
        std::vector<TCookieSprite*> out;
        for (int i = 0; i < world.Engine.Count(); ++i)
            if (auto* c = dynamic_cast<TCookieSprite*>(world.Engine.Items(i))) out.push_back(c);
        return out;
    }
    QString file(const char* name = "Stage.Dat") const { return world.Folder.filePath(name); }
    // Replaces Stage.Dat with the records written back to back. A failed open ends only this
    // helper, not the calling test.
    void writeRecords(const std::vector<TRecordBytes>& records) {
        QFile f(file());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        for (const TRecordBytes& r : records)
            f.write(reinterpret_cast<const char*>(r.data()), StageRecordSize);
    }

    TRulesWorld world;
    TFakeItems items;
    TScriptedRandom random;
    // pictures is declared before stage because stage is constructed with a pointer to it.
    TPictureLog pictures;
    TStage stage{&pictures};
    QString previousFolder;
};

}  // namespace

// Each field gets a distinct value at its offset: name 0, background 64, colour 128, flags 132 and
// 133, 24 enemy counts from 144, 8 reserved counts from 192, the maximum at 208, the skip mask at
// 210, hidden bonuses at 212, the curtain at 224, and the two chip layers at 1200 and 3600.
TEST(StageRecord, FieldsAtTheirOffsets) {
    TRecordBytes r = blankRecord();
    putString(r, 0, "Green Valley");
    putString(r, 64, "Grass.jpg");
    qToLittleEndian(std::uint32_t(0x00183020), r.data() + 128);
    r[132] = 1;
    r[133] = 0;
    for (int k = 0; k < 24; ++k) put16(r, 144 + 2 * k, k + 1);
    for (int k = 0; k < 8; ++k) put16(r, 192 + 2 * k, 100 + k);
    put16(r, 208, 7);
    put16(r, 210, 0x0024);
    r[212] = 2;
    putString(r, 224, "Curtain1.jpg");
    putCell(r, 1200, 1, 1, 5);
    putCell(r, 1200, 40, 30, 3);
    putCell(r, 3600, 2, 1, 24);  // column-major: the next column is 60 bytes on
    putCell(r, 3600, 1, 2, 40);  // the next row 2 bytes on
    // The chip is stored as 0xFFFF and must decode as -1, so chips are read as signed.
    putCell(r, 3600, 40, 30, -1);

    const TStageRecord s = decode(r);
    EXPECT_EQ(s.Name, "Green Valley");
    EXPECT_EQ(s.BackPicture, "Grass.jpg");
    EXPECT_EQ(s.CurtainPicture, "Curtain1.jpg");
    EXPECT_EQ(s.BackColor, 0x00183020u);
    EXPECT_EQ(s.FlagA, 1);
    EXPECT_EQ(s.FlagB, 0);
    EXPECT_EQ(s.EnemyCounts[0], 1);
    EXPECT_EQ(s.EnemyCounts[23], 24);
    EXPECT_EQ(s.ReservedCounts[7], 107);
    EXPECT_EQ(s.MaxEnemies, 7);
    EXPECT_EQ(s.SkipMask, 0x24);
    EXPECT_EQ(s.HiddenBonuses, 2);
    EXPECT_EQ(s.GroundAt(1, 1), 5);
    EXPECT_EQ(s.GroundAt(40, 30), 3);
    EXPECT_EQ(s.WallAt(2, 1), 24);
    EXPECT_EQ(s.WallAt(1, 2), 40);
    EXPECT_EQ(s.WallAt(40, 30), -1);
    EXPECT_EQ(EncodeStageRecord(s), r) << "what is read is written back byte for byte";
}

// A string field is 64 bytes: one length byte and 63 characters, so length bytes of 255 and 200
// both yield 63. The 70-character names spill past their fields, but the second write overwrites
// the first one's spill from offset 64 on.
TEST(StageRecord, LengthBytesAreClampedToTheirField) {
    TRecordBytes r = blankRecord();
    putString(r, 0, std::string(70, 'N'), 255);
    putString(r, 64, std::string(70, 'b'), 200);
    const TStageRecord s = decode(r);
    EXPECT_EQ(s.Name, std::string(63, 'N'));
    EXPECT_EQ(s.BackPicture, std::string(63, 'b'));
}

// Only relative names survive. A leading slash or backslash, a drive prefix or any ".." part gives
// an empty name.
TEST(StageRecord, PictureNamesStayInsideTheMapFolder) {
    const struct {
        const char* name;
        const char* expected;
    } cases[] = {
        {"Grass.jpg", "Grass.jpg"},
        {"Sub/Grass.jpg", "Sub/Grass.jpg"},
        {"../tank.ini", ""},
        {"..\\..\\Hiscore.Dat", ""},
        {"Sub/../../x.jpg", ""},
        {"/etc/passwd", ""},
        {"\\share\\x.jpg", ""},
        {"C:x.jpg", ""},
        {"..", ""},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(StagePictureName(c.name), c.expected) << c.name;
}

// The test expects the bytes with the high bit set to become 0xFF while the letters pass
// unchanged.
TEST(StageRecord, HighCharactersAreMasked) {
    EXPECT_EQ(MaskHighChars("A\xB5\xDA"
                            "b"),
              "A\xFF\xFF"
              "b");
}

// A fractional result is rounded up only when the draw, read as thousandths, is below the
// fraction; an exact result takes no draw. For 7 at 75 % the result is 5.25, so 249 gives 6 and
// 250 gives 5. For 3 at 50 %, 499 < 500 rounds 1.5 up to 2, and 0 at 150 % leaves its draw unused.
TEST_F(StageTest, ScaleRoundsTheFractionUpWithItsOwnProbability) {
    const struct {
        int v, percent;
        std::deque<int> draws;
        int expected;
        std::size_t drawsLeft;
    } cases[] = {
        {7, 100, {999}, 7, 1},  // x = 7.0005: no draw
        {7, 75, {249}, 6, 0},   // f x 1000 = 250 > 249
        {7, 75, {250}, 5, 0},  {0, 150, {0}, 0, 1}, {3, 50, {499}, 2, 0},
    };
    for (const auto& c : cases) {
        // Each case replaces the scripted draws, so a draw left over from one case cannot leak
        // into the next.
        random.Values = c.draws;
        EXPECT_EQ(ScaleCount(c.v, c.percent), c.expected) << c.v << " at " << c.percent;
        EXPECT_EQ(random.Values.size(), c.drawsLeft);
    }
}

TEST_F(StageTest, FileOfOneRecordIsNotUsedTwoAre) {
    EXPECT_FALSE(stage.LoadStage()) << "no file";
    writeRecords({blankRecord()});
    EXPECT_FALSE(stage.LoadStage());
    writeRecords({blankRecord(), blankRecord()});
    EXPECT_TRUE(stage.LoadStage());
}

// Bit n of the skip mask skips the record at difficulty n. The mask 1 << 2 = 4 skips record 0 at
// difficulty 2, so loading moves on to record 1.
TEST_F(StageTest, SkippedRecordsAndWrappingRaiseTheDifficulty) {
    TRecordBytes skipped = blankRecord(), named = blankRecord();
    put16(skipped, 210, 1 << 2);
    putString(named, 0, "One");
    writeRecords({skipped, named});
    ASSERT_TRUE(stage.LoadStage());
    EXPECT_EQ(StageIndex, 1) << "difficulty 2 skips record 0";
    EXPECT_EQ(stage.StageName, "One");

    // Index 2 is past both records, so loading wraps to record 0 and raises the difficulty to 3;
    // bit 3 is clear in the mask 4.
    StageIndex = 2;
    ASSERT_TRUE(stage.LoadStage());
    EXPECT_EQ(GameGeneral->Difficulty, 3) << "past the end: back to 0, one harder";
    EXPECT_EQ(StageIndex, 0) << "record 0 is not skipped at difficulty 3";

    // With every bit set, both records are skipped at any difficulty.
    put16(named, 210, 0xFFFF);
    put16(skipped, 210, 0xFFFF);
    writeRecords({skipped, named});
    EXPECT_FALSE(stage.LoadStage()) << "every record skipped";
}

// The ground layer is empty and the wall layer has chip 24 only in column 40. The counts for the
// first three kinds are 100, 7 and 3, the maximum is 30 and three hidden bonuses are set. At
// difficulty 5, counts scale by 175 % and the maximum by 150 %.
TEST_F(StageTest, LoadFillsMapsAndDirectorWhateverTheFileHolds) {
    TRecordBytes r = blankRecord();
    for (int col = 1; col <= 40; ++col)
        for (int row = 1; row <= 30; ++row) {
            putCell(r, 1200, col, row, -1);
            putCell(r, 3600, col, row, col == 40 ? 24 : -1);
        }
    put16(r, 144, 100);  // above 99 counts as 0
    put16(r, 146, 7);
    put16(r, 148, 3);
    put16(r, 208, 30);
    r[212] = 3;
    r[132] = 1;
    writeRecords({r, r});
    GameGeneral->SetDifficulty(5);  // 175 % enemies, 150 % on the field
    // 7 * 1.75 = 12.25 and 3 * 1.75 = 5.25 each take one draw, and 999 is not below 250, so they
    // round down to 12 and 5. 30 * 1.5 = 45 is exact and takes no draw.
    random.Values = {999, 999};     // 12.25 and 5.25 rounded down
    ASSERT_TRUE(stage.LoadStage());
    // Border chip 64 replaces the record's -1 on the top and bottom wall rows, the last wall
    // column and the bottom ground row.
    for (int col = 0; col < MapCols; ++col) {
        EXPECT_EQ(WallMap->GetChip(col, 0), 64);
        EXPECT_EQ(WallMap->GetChip(col, MapRows - 1), 64);
        EXPECT_EQ(GroundMap->GetChip(col, MapRows - 1), 64);
    }
    for (int row = 0; row < MapRows; ++row) EXPECT_EQ(WallMap->GetChip(MapCols - 1, row), 64);
    EXPECT_EQ(WallMap->GetChip(40, 5), 24);
    EXPECT_EQ(GameGeneral->EnemyReserve[0], 0);
    EXPECT_EQ(GameGeneral->EnemyReserve[1], 12);
    EXPECT_EQ(GameGeneral->EnemyReserve[2], 5);
    // Lives equal the scaled reserve: 0 + 12 + 5 = 17.
    EXPECT_EQ(GameGeneral->GetLives(0), 17);
    EXPECT_EQ(GameGeneral->MaxEnemies, 20) << "45 clamped";
    EXPECT_TRUE(random.Values.empty());
    // Flag byte 1 becomes -1 and 0 stays 0; three hidden bonuses arm both slots.
    EXPECT_EQ(stage.StageFlags, (std::array<std::int16_t, 2>{-1, 0}));
    EXPECT_EQ(stage.HiddenBonusArmed, (std::array<bool, 2>{true, true}));
}

// Map/Grass.jpg is created relative to the scratch folder, so that background loads. Every
// generated record must load at difficulty 2 under its own index and name, with at least one life.
TEST_F(StageTest, GeneratedStagesLoadWithTheirPictures) {
    QDir(world.Folder.path()).mkpath("Map");
    QFile grass("Map/Grass.jpg");
    ASSERT_TRUE(grass.open(QIODevice::WriteOnly));
    grass.close();
    const QByteArray data = tankdata::stageFile();
    QFile f(file());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
    f.close();
    for (int index = 0; index < int(tankdata::stages().size()); ++index) {
        StageIndex = index;
        GameGeneral->SetDifficulty(2);
        ASSERT_TRUE(stage.LoadStage());
        EXPECT_EQ(StageIndex, index);
        EXPECT_EQ(stage.StageName, tankdata::stages()[index].Name);
        EXPECT_GT(GameGeneral->GetLives(0), 0);
    }
    EXPECT_TRUE(pictures.Backgrounds.contains("Map/Grass.jpg"));
    EXPECT_TRUE(std::all_of(pictures.Backgrounds.begin(), pictures.Backgrounds.end(),
                            [](const QString& p) { return p.startsWith("Map/"); }));
}

// A repeated name sends no second look message. A name that fails the path check clears BackName
// without reaching the loader, so the log still holds one path.
TEST_F(StageTest, SameBackgroundTwiceSendsTheLookOnce) {
    stage.SetBackgroundPicture("Grass.jpg");
    stage.SetBackgroundPicture("Grass.jpg");
    EXPECT_EQ(pictures.LookMessages, 1);
    EXPECT_FALSE(stage.BackLoaded) << "the file is missing";
    stage.SetBackgroundPicture("../Grass.jpg");
    EXPECT_EQ(stage.BackName, "");
    EXPECT_EQ(pictures.Backgrounds.size(), 1);
}

// The reserve limit 24 * (number / 5 + 1) is 480 for 99. The maximum number / 3 + 8 gives 8, 9, 13
// and 41 for the numbers tried, and 41 is clamped to 20.
TEST_F(StageTest, RandomStageGuarantees) {
    for (int number : {1, 4, 17, 99}) {
        SCOPED_TRACE(number);
        StageNumber = number;
        // Both maps are cleared first, so the checks see only what the generator wrote.
        GroundMap->FillChips(-1);
        WallMap->FillChips(-1);
        stage.MakeRandomStage();
        int reserve = 0;
        for (int k = 0; k < 24; ++k) reserve += GameGeneral->EnemyReserve[std::size_t(k)];
        EXPECT_EQ(GameGeneral->GetLives(0), reserve);
        EXPECT_LE(reserve, 24 * (number / 5 + 1));
        EXPECT_EQ(GameGeneral->MaxEnemies, std::clamp(number / 3 + 8, 4, 20));
        EXPECT_EQ(stage.StageName, "Random Stage");
        EXPECT_EQ(stage.HiddenBonusArmed, (std::array<bool, 2>{true, true}));
        for (int col = 0; col < MapCols; ++col)
            for (int row = 0; row < MapRows; ++row) {
                const int wall = WallMap->GetChip(col, row);
                const int ground = GroundMap->GetChip(col, row);
                // Border cells must hold 64 and the block at columns 19..22, rows 28..30 must hold
                // 24..27. Every other cell needs a wall of -1 or 8..63 over ground of -1..7, and
                // no wall of 24 or more may sit on ground of 4 or more.
                if (col == 0 || row == 0 || col == MapCols - 1 || row == MapRows - 1) {
                    EXPECT_EQ(wall, 64);
                } else if (col >= 19 && col <= 22 && row >= 28 && row <= 30) {
                    EXPECT_GE(wall, 24);
                    EXPECT_LE(wall, 27);
                } else {
                    EXPECT_TRUE(wall == -1 || (wall >= 8 && wall <= 63)) << col << "," << row;
                    EXPECT_TRUE(ground >= -1 && ground <= 7);
                    if (ground >= 4) {
                        EXPECT_LT(wall, 24) << "no wall over water, cover may grow over it";
                    }
                }
            }
    }
}

TEST_F(StageTest, HiddenPowerUpsHideUnderBreakableWallsAwayFromTheBase) {
    GroundMap->FillChips(-1);
    WallMap->FillChips(-1);
    // With only this block as walls, both armed slots must end disarmed.
    FillChipBlock(*WallMap, 18, 27, 6, 4, 24);  // only near the base: nowhere to hide
    stage.HiddenBonusArmed = {true, true};
    stage.PlaceHiddenBonuses();
    EXPECT_EQ(stage.HiddenBonusArmed, (std::array<bool, 2>{false, false}));

    // Chip 40 at (5, 5) can be hidden under, chip 64 cannot. When both slots draw (5, 5), the
    // first takes it and the second finds no other cell.
    WallMap->SetChip(5, 5, 40);
    WallMap->SetChip(30, 20, 64);  // solid: not a hideout
    stage.HiddenBonusArmed = {true, true};
    random.Values = {3, 3, 3, 3};  // both first try (5, 5): the second must look elsewhere
    stage.PlaceHiddenBonuses();
    EXPECT_TRUE(stage.HiddenBonusArmed[0]);
    EXPECT_EQ(stage.HiddenBonusCell[0], (std::array{5, 5}));
    EXPECT_FALSE(stage.HiddenBonusArmed[1]) << "no other hideout";
}

TEST_F(StageTest, DestroyingTheHideoutRevealsThePowerUpOnce) {
    WallMap->FillChips(-1);
    // Slot 0 hides under chip 24 at (10, 12). Only a change at that cell counts, and only to a
    // chip that is not a wall: 28 keeps the power-up hidden, 8 reveals it.
    WallMap->SetChip(10, 12, 24);
    WallMap->SetChip(11, 12, 24);
    stage.HiddenBonusArmed = {true, false};
    stage.HiddenBonusCell[0] = {10, 12};
    WallMap->SetChip(11, 12, -1);
    EXPECT_TRUE(cookies().empty()) << "a neighbouring cell";
    WallMap->SetChip(10, 12, 28);
    EXPECT_TRUE(cookies().empty()) << "still a wall";
    WallMap->SetChip(10, 12, 8);
    ASSERT_EQ(cookies().size(), 1u);
    // The power-up starts at the cell's pixel origin, 10 * 16 = 160 and 12 * 16 = 192.
    EXPECT_EQ(cookies()[0]->Kind, 4);
    EXPECT_EQ(cookies()[0]->X, 160) << "it starts from the uncovered cell";
    EXPECT_EQ(cookies()[0]->Y, 192);
    EXPECT_EQ(world.Sounds.Count(13), 1);
    // Rebuilding and breaking the wall releases no second power-up.
    WallMap->SetChip(10, 12, 24);
    WallMap->SetChip(10, 12, -1);
    EXPECT_EQ(cookies().size(), 1u);
}

// Loading writes wall chip 8 into every cell through the hook. Slots left armed at (10, 12) and
// (20, 5) must not treat these writes as broken hideouts, either on load or during random
// generation.
TEST_F(StageTest, LastStagesHiddenPowerUpsDoNotGoOffWhileTheNextIsFilled) {
    TRecordBytes r = blankRecord();
    for (int col = 1; col <= 40; ++col)
        for (int row = 1; row <= 30; ++row) {
            putCell(r, 1200, col, row, -1);
            putCell(r, 3600, col, row, 8);  // grass everywhere
        }
    writeRecords({r, r});
    stage.HiddenBonusArmed = {true, true};
    stage.HiddenBonusCell = {{{10, 12}, {20, 5}}};
    ASSERT_TRUE(stage.LoadStage());
    EXPECT_TRUE(cookies().empty());
    stage.HiddenBonusArmed = {true, true};
    GroundMap->FillChips(-1);
    WallMap->FillChips(-1);
    stage.MakeRandomStage();
    EXPECT_TRUE(cookies().empty());
}

TEST_F(StageTest, AStageOfGarbageChipsLoadsAndPlays) {
    TRecordBytes r = blankRecord();
    std::uint32_t seed = 12345;
    // A fixed-seed linear congruential generator fills the 2400 chips of both layers, 1200 each,
    // the same way every run.
    for (int offset = 1200; offset < 6000; offset += 2) {
        seed = seed * 1103515245u + 12345u;
        put16(r, offset, int(seed >> 16));  // any 16-bit chip, negative ones too
    }
    put16(r, 144, 30);
    put16(r, 208, 20);
    writeRecords({r, r});
    ASSERT_TRUE(stage.LoadStage());
    // The field items switch to the running loop's. Then 3000 frames run with input held and an
    // enemy spawned every 100 frames, 30 in all; the border must survive.
    SetFieldItems(&world.Loop.Items());
    GameGeneral->SetLives(1, 3);
    GameGeneral->StartStage();
    world.Input1.Bits = 16 | 32;
    for (int frame = 0; frame < 3000; ++frame) {
        if (frame % 100 == 0) GameGeneral->SpawnEnemy();
        world.Frame();
    }
    for (int col = 0; col < MapCols; ++col) EXPECT_EQ(WallMap->GetChip(col, 0), 64);
}
