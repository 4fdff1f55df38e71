/*
 * Runs saves through the game's own state: a record with a bad weapon byte must be refused before
 * it is applied, and a record built from the running game must restore every global and
 * GameGeneral value it carries. ApplySaveRecord is called only when SaveRecordProblem returns
 * empty, as the menu's load path does.
 */
#include "FakeItems.h"
#include "RulesWorld.h"

#include "tank/game/loop/CommonDM.h"
#include "tank/game/loop/GameState.h"
#include "tank/game/rules/DefineSpriteTables.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace tank;
using namespace tank::testing;

namespace {

// A minimal record: player 1 alive with armour, ammunition and the given weapon, at stage 4, so
// that applying it shows in StageNumber.
TSaveRecord saveWithWeapon(std::uint8_t weapon) {
    TSavedPlayer player;
    player.Lives = 3;
    player.Loadout.Life = 4;
    player.Loadout.Ammo = 10;
    player.Loadout.Weapon = weapon;
    TSaveRecord rec;
    rec.StageIndex = 3;
    rec.StageNumber = 4;
    rec.Players[0] = EncodeSavedPlayer(player);
    return rec;
}

}  // namespace

// The menu's load path: read, check, and only a sound save goes into the game. A file with a
// valid checksum and a weapon byte past the weapon tables must never reach a firing tank.
TEST(SavedGame, AWeaponOutOfRangeIsRefusedBeforeTheTankCanFireIt) {
    struct Case {
        std::uint8_t weapon;
        bool loads;
    };
    // WeaponCount is the first byte past the weapon tables and 200 is far past them; only weapon 2
    // may load.
    for (const Case c : {Case{2, true}, Case{WeaponCount, false}, Case{200, false}}) {
        SCOPED_TRACE(int(c.weapon));
        // Reset to 1 so that StageNumber 4 afterwards proves the record was applied.
        StageNumber = 1;
        TRulesWorld world;
        world.OpenField();
        TFakeItems items;
        SetFieldItems(&items);
        GameGeneral->SetLives(1, 1);
        const QString path = world.Folder.filePath(QStringLiteral("Tank0001.sav"));
        ASSERT_TRUE(WriteSaveFile(path, saveWithWeapon(c.weapon)));

        TSaveRecord read;
        ASSERT_TRUE(ReadSaveFile(path, read)) << "the checksum holds";
        const QString problem = SaveRecordProblem(read);
        if (problem.isEmpty()) ApplySaveRecord(read);
        EXPECT_EQ(problem.isEmpty(), c.loads) << problem.toStdString();
        EXPECT_EQ(StageNumber == 4, c.loads);
        EXPECT_TRUE(QFile::exists(path)) << "a refused save stays on disk";

        // Whether or not the save loaded, the started tank must hold a weapon inside the tables,
        // and it then fires that weapon for 20 frames.
        GameGeneral->StartStage();
        TPlayerTank* tank = GameGeneral->GetPlayerTank(1);
        ASSERT_NE(tank, nullptr);
        ASSERT_GE(tank->Weapon, 0);
        ASSERT_LT(tank->Weapon, WeaponCount);
        if (c.loads) {
            EXPECT_EQ(tank->Weapon, c.weapon);
        }
        tank->Fire(tank->Weapon);
        for (int i = 0; i < 20; ++i) world.Frame();
        // items lives only for this iteration, so the field must stop pointing at it.
        SetFieldItems(nullptr);
    }
}

// What a game window saves of the running game is what a load puts back.
TEST(SavedGame, TheRunningGameSavedComesBackWhole) {
    TRulesWorld world;
    // Each game value is derived from the arguments so a restore can be told apart; the score is
    // set by adding its difference from the current score.
    const auto setGame = [](double start, int difficulty, int stage, int lives, int score) {
        GameStartTime = start;
        StartDifficulty = difficulty;
        StartCredits = difficulty + 5;
        StageIndex = stage + 1;
        StageNumber = stage;
        GameGeneral->SetDifficulty(std::uint16_t(difficulty + 1));
        GameGeneral->SetCredit(difficulty + 2);
        GameGeneral->SetLives(2, lives);
        GameGeneral->AddScore(2, score - GameGeneral->GetScore(2));
    };
    setGame(46000.25, 3, 6, 7, 1234);
    const TSaveRecord rec = RunningSaveRecord(gmHost, 46001.5);
    EXPECT_EQ(rec.GameType, gmHost);
    EXPECT_EQ(rec.SaveTime, 46001.5);
    EXPECT_TRUE(SaveRecordProblem(rec).isEmpty()) << SaveRecordProblem(rec).toStdString();

    // Everything is overwritten before applying, so each value checked next can only come from the
    // record: difficulty 3 gives StartCredits 8, Difficulty 4 and Credits 5, and stage 6 gives
    // StageIndex 7.
    setGame(0, 0, 1, 0, 0);
    ApplySaveRecord(rec);
    EXPECT_EQ(GameStartTime, 46000.25);
    EXPECT_EQ(StartDifficulty, 3);
    EXPECT_EQ(StartCredits, 8);
    EXPECT_EQ(StageIndex, 7);
    EXPECT_EQ(StageNumber, 6);
    EXPECT_EQ(GameGeneral->Difficulty, 4);
    EXPECT_EQ(GameGeneral->Credits, 5);
    EXPECT_EQ(GameGeneral->GetLives(2), 7);
    EXPECT_EQ(GameGeneral->GetScore(2), 1234);
}
