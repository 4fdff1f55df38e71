/*
 * Exercises the game-wide rules object GameGeneral on a TRulesWorld: score and extra lives, hit
 * series and combos, clamped setters, enemy spawning from the reserve, player start kits and
 * loadouts, the HUD, the high-score table and the start and end of stages. The fixture builds a
 * fresh world and opens its field before every test. Tests that loop over cases call emplace
 * again, so no state from one case reaches the next. Results are read back through GameGeneral,
 * the world's sound counter, its walls and its input objects.
 */
#include "FakeItems.h"
#include "RulesWorld.h"

#include "tank/game/rules/DefineSpriteEnemy.h"
#include "tank/game/rules/GbkText.h"
#include "tank/game/sprites/DefineSpriteText.h"

#include <gtest/gtest.h>

#include <QFileInfo>

#include <limits>
#include <optional>

using namespace tank;
using namespace tank::testing;

namespace {

class General : public ::testing::Test {
protected:
    void SetUp() override {
        // emplace destroys any world already held before building a new one, so the same call
        // serves both SetUp and the per-case resets further down.
        world.emplace();
        world->OpenField();
    }
    // HUD sprite index 0 is skipped: slot s reads index s + 1. Hud(1, 0) is index 1, and the hit
    // counter at index 0 is reached directly in HitSeriesPayABonusAfterAPause.
    TStringSprite* Hud(int player, int slot) {
        return (*GameGeneral->GetHudSprites(player))[slot + 1];
    }

    // Held in an optional so a test can rebuild the whole world partway through with emplace.
    std::optional<TRulesWorld> world;
};

}  // namespace

TEST_F(General, ExtraLivesOnePerScoreCall) {
    struct Step {
        int add, score, lives;
    };
    // Traced from score 0 and 3 lives: 9999 earns nothing, 1 more crosses 10000 for a 4th life,
    // and the jump of 50000 earns only one life. Dropping back to 0 keeps all lives, and reaching
    // 10000 again earns another. The +0 call at 10000 earns none.
    const Step steps[] = {
        {9999, 9999, 3}, {1, 10000, 4},     {50000, 60000, 5}, {1, 60001, 6},
        {-60001, 0, 6},  {10000, 10000, 7}, {0, 10000, 7},
    };
    GameGeneral->SetLives(1, 3);
    for (const Step& s : steps) {
        SCOPED_TRACE(s.add);
        GameGeneral->AddScore(1, s.add);
        EXPECT_EQ(GameGeneral->GetScore(1), s.score);
        EXPECT_EQ(GameGeneral->GetLives(1), s.lives);
    }
    // Four steps raise the lives (to 4, 5, 6 and 7), and the sound counter must show one sound 15
    // for each.
    EXPECT_EQ(world->Sounds.Count(15), 4) << "every extra life sounds";
    GameGeneral->AddScore(0, 10000);
    EXPECT_EQ(GameGeneral->GetLives(0), 1) << "the enemy side earns enemies";
    // A side outside the player range reads a score of -1.
    EXPECT_EQ(GameGeneral->GetScore(5), -1);
}

// Lives have no cap in play: a count at the top of its 32-bit field stays there when one more
// is earned, and both players' lives still add up to a living side.
TEST_F(General, LivesAtTheTopOfTheirFieldStayThere) {
    // The largest value a 32-bit signed count can hold; one more earned life must not wrap it.
    constexpr int Top = std::numeric_limits<std::int32_t>::max();
    GameGeneral->SetLives(1, Top);
    GameGeneral->SetLives(2, Top);
    GameGeneral->AddScore(1, 10000);
    EXPECT_EQ(GameGeneral->GetLives(1), Top);
    EXPECT_EQ(GameGeneral->GetScore(1), 10000);
    // The sum is compared as 64-bit because 2 * Top does not fit in 32 bits, so TotalLives must
    // not add in int.
    EXPECT_EQ(GameGeneral->TotalLives(), 2 * std::int64_t(Top));
}

// Three registered hits keep the series open for 60 ticks. The 61st tick ends it and pays 30
// points, records 3 as the best series and hides the hit counter. A combo of 2 then runs out
// within 181 ticks, while the best combo keeps 2.
TEST_F(General, HitSeriesPayABonusAfterAPause) {
    GameGeneral->SetLives(1, 3);
    GameGeneral->RegisterHits(1, 1);
    GameGeneral->RegisterHits(1, 1);
    GameGeneral->RegisterHits(1, 1);
    TStringSprite* hits = (*GameGeneral->GetHudSprites(1))[0];
    EXPECT_TRUE(hits->Visible);
    for (int i = 0; i < 60; ++i) GameGeneral->Tick();
    EXPECT_EQ(GameGeneral->GetScore(1), 0) << "the series still runs";
    GameGeneral->Tick();
    EXPECT_EQ(GameGeneral->GetScore(1), 30);
    EXPECT_EQ(GameGeneral->GetMaxHits(1), 3);
    EXPECT_FALSE(hits->Visible);
    GameGeneral->AddCombo(1, 2);
    for (int i = 0; i <= 180; ++i) GameGeneral->Tick();
    EXPECT_EQ(GameGeneral->GetCombo(1), 0);
    EXPECT_EQ(GameGeneral->GetBestCombo(1), 2);
}

// Difficulty 9 is clamped to 5, and the difficulty table then gives a fire denominator of 25.
// MaxEnemies is held between 4 and 20. A new credit value blinks its banner with 8 keyframes, and
// setting the same value again adds none. Player 7, player -1 and player 3 are all out of range
// and read as null, an empty name and not in stage.
TEST_F(General, SettersClampAndIgnoreRepeats) {
    GameGeneral->SetDifficulty(9);
    EXPECT_EQ(GameGeneral->Difficulty, 5);
    EXPECT_EQ(DifficultyValues.FireDenominator, 25);
    GameGeneral->SetMaxEnemies(2);
    EXPECT_EQ(GameGeneral->MaxEnemies, 4);
    GameGeneral->SetMaxEnemies(30);
    EXPECT_EQ(GameGeneral->MaxEnemies, 20);
    GameGeneral->SetCredit(3);
    EXPECT_EQ(GameGeneral->CreditBanner->KeyframeCount(), 8);
    EXPECT_EQ(GameGeneral->CreditBanner->Content, "Credit 3");
    GameGeneral->CreditBanner->ClearKeyframes();
    GameGeneral->SetCredit(3);
    EXPECT_EQ(GameGeneral->CreditBanner->KeyframeCount(), 0) << "the same credit does not blink";
    EXPECT_EQ(GameGeneral->GetPlayerTank(7), nullptr);
    EXPECT_EQ(GameGeneral->GetPlayerName(-1), "");
    EXPECT_FALSE(GameGeneral->GetInStage(3));
}

// Reserve slot 5 holds 2 tanks, and spawning one draws a tank of kind 9 in the top row (Y 16),
// with X between 16 and 624. The reserve slot, the enemy lives and the field count all change by
// one, and the banner shows a two-digit count.
TEST_F(General, EnemiesComeFromTheReserveWhileTheFieldAllows) {
    GameGeneral->EnemyReserve[5] = 2;
    GameGeneral->SetLives(0, 2);
    ASSERT_TRUE(GameGeneral->SpawnEnemy());
    TTankSprite* tank = GameGeneral->Tanks(GameGeneral->TankCount() - 1);
    EXPECT_EQ(tank->Kind, 9);
    EXPECT_EQ(tank->Y, 16);
    EXPECT_GE(tank->X, 16);
    EXPECT_LE(tank->X, 16 * 39);
    EXPECT_EQ(GameGeneral->EnemyReserve[5], 1);
    EXPECT_EQ(GameGeneral->GetLives(0), 1);
    EXPECT_EQ(GameGeneral->EnemiesOnField, 1);
    EXPECT_EQ(GameGeneral->EnemyBanner->Content, "Enemy 01");

    // Extra lives of the enemy side with no kind left: the surplus goes, or the stage could
    // never be cleared.
    GameGeneral->SetLives(0, 5);
    // With enemy lives left but an empty reserve, SpawnEnemy fails and drops the enemy lives to 0.
    GameGeneral->EnemyReserve[5] = 0;
    EXPECT_FALSE(GameGeneral->SpawnEnemy()) << "extra enemies but no kind left";
    EXPECT_EQ(GameGeneral->EnemiesOnField, 1);
    EXPECT_EQ(GameGeneral->GetLives(0), 0);

    GameGeneral->SetLives(0, 1);
    GameGeneral->EnemyReserve[5] = 1;
    // Chip 24 on row 2 in every column from 1 to 40 leaves no place to spawn.
    for (int c = 1; c <= 40; ++c) world->Walls->SetChip(c, 2, 24);
    EXPECT_FALSE(GameGeneral->SpawnEnemy()) << "no free column in the top rows";
    world->Walls->SetChip(33, 2, -1);
    world->Walls->SetChip(34, 2, -1);
    // With columns 33 and 34 of row 2 cleared, the tank appears at column 33, at X 16 * 33 = 528.
    ASSERT_TRUE(GameGeneral->SpawnEnemy());
    EXPECT_EQ(GameGeneral->Tanks(GameGeneral->TankCount() - 1)->X, 16 * 33);

    GameGeneral->EnemyReserve[5] = 3;
    GameGeneral->EnemiesOnField = GameGeneral->MaxEnemies;
    EXPECT_FALSE(GameGeneral->SpawnEnemy()) << "full field";
    GameGeneral->EnemiesOnField = 0;
    // With no enemy lives, spawning fails even though 3 tanks remain in the reserve.
    GameGeneral->SetLives(0, 0);
    EXPECT_FALSE(GameGeneral->SpawnEnemy()) << "none to come";
}

// Each row gives a difficulty, a player name and the extra flag, then the expected speed, fire,
// life, weapon, ammo and mode. Without a name, life falls from 6 to 3 as difficulty rises, and
// ammo is 100 up to difficulty 1 and 50 from 2. The extra flag at difficulty 2 raises speed, fire
// and ammo. Only the exact names "Quintbel" and "Sarvo" get their own kits: a lower-case letter or
// a trailing space falls back to the plain kit.
TEST_F(General, StartKitsByDifficultyAndHiddenNames) {
    struct Case {
        const char* name;
        int difficulty;
        bool extra;
        int speed, fire, life, weapon, ammo, mode;
    };
    const Case cases[] = {
        {"", 0, false, 1, 1, 6, 1, 100, 0},        {"", 1, false, 0, 0, 5, 1, 100, 0},
        {"", 2, false, 0, 0, 4, 1, 50, 0},         {"", 5, false, 0, 0, 3, 1, 50, 0},
        {"", 2, true, 1, 1, 4, 1, 100, 0},         {"Quintbel", 3, false, 2, 2, 4, 4, 40, 2},
        {"quintbel", 3, false, 0, 0, 3, 1, 50, 0}, {"Sarvo", 2, false, 2, 2, 4, 2, 90, 1},
        {"Sarvo ", 2, false, 0, 0, 4, 1, 50, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "'" << c.name << "' " << c.difficulty);
        // A new world per case, so the previous case's tank and difficulty are gone.
        world.emplace();
        world->OpenField();
        GameGeneral->SetDifficulty(c.difficulty);
        GameGeneral->SetPlayerName(2, c.name);
        GameGeneral->SetLives(2, 1);
        ASSERT_TRUE(GameGeneral->SpawnPlayer(2, c.extra));
        // A second spawn fails while the first tank lives, even with a life left.
        EXPECT_FALSE(GameGeneral->SpawnPlayer(2, c.extra)) << "one tank at a time";
        const TPlayerTank* tank = GameGeneral->GetPlayerTank(2);
        EXPECT_EQ(tank->Side, 2);
        // Player 2's start point is (368, 464), and its tank reads the world's second input.
        EXPECT_EQ(tank->X, 368);
        EXPECT_EQ(tank->Y, 464);
        EXPECT_EQ(tank->SpeedLevel, c.speed);
        EXPECT_EQ(tank->FireLevel, c.fire);
        EXPECT_EQ(tank->Life, c.life);
        EXPECT_EQ(tank->Weapon, c.weapon);
        EXPECT_EQ(tank->Ammo, c.ammo);
        EXPECT_EQ(tank->Mode, c.mode);
        EXPECT_EQ(tank->Input, &world->Input2);
    }
}

// In mode 4, the tank that replaces a dead one keeps its speed level, and its mode goes back to 0.
// The same weapon adds the old ammo to the new start ammo (40 + 50 = 90). A different weapon
// replaces the start weapon and keeps the old ammo of 40.
TEST_F(General, MemoryModeCarriesTheLoadoutToTheNextTank) {
    struct Case {
        const char* name;
        int weapon, ammo;
        int weaponAfter, ammoAfter;
    };
    const Case cases[] = {
        {"same weapon adds up", 1, 40, 1, 90},
        {"another weapon replaces", 3, 40, 3, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        world.emplace();
        world->OpenField();
        GameGeneral->SetLives(1, 2);
        ASSERT_TRUE(GameGeneral->SpawnPlayer(1, false));
        TPlayerTank* tank = GameGeneral->GetPlayerTank(1);
        // Spawn time and shield are cleared first, and then SetLife(0) kills the tank.
        tank->SpawnTime = 0;
        tank->SetShield(0);
        tank->SetWeapon(c.weapon);
        tank->SetAmmo(c.ammo);
        tank->SetSpeedLevel(3);
        tank->SetMode(4);
        tank->SetLife(0);
        // With 2 lives, the death spawns the next tank at once, so it can be read straight away.
        const TPlayerTank* next = GameGeneral->GetPlayerTank(1);
        ASSERT_NE(next, tank);
        EXPECT_EQ(next->Weapon, c.weaponAfter);
        EXPECT_EQ(next->Ammo, c.ammoAfter);
        EXPECT_EQ(next->SpeedLevel, 3);
        EXPECT_EQ(next->Mode, 0);
    }
}

TEST_F(General, HudShowsTheTankInGlyphs) {
    GameGeneral->SetLives(1, 3);
    ASSERT_TRUE(GameGeneral->SpawnPlayer(1, false));
    EXPECT_EQ(Hud(1, 1)->Content, "\x08\x09\x08\x09");
    EXPECT_EQ(Hud(1, 2)->Content, "\x0A\x0B\x10\x10");
    EXPECT_EQ(Hud(1, 3)->Content,
              "\x80\x81"
              "50");
    // Built with an explicit length of 4, because the content holds a NUL byte and a const char*
    // constructor would stop there.
    EXPECT_EQ(Hud(1, 4)->Content, std::string("\x0C\x0D\x00\x01", 4));
    EXPECT_EQ(Hud(1, 6)->Content, "");
    EXPECT_TRUE(Hud(1, 2)->Visible);
    GameGeneral->GetPlayerTank(1)->SetMode(7 - 4);
    EXPECT_EQ(Hud(1, 6)->Content, "\x16\x17");
    // Each SetLife(0) costs one life, and the next tank appears. After the first death one glyph
    // pair goes from slot 1. After the third death there is no tank, slot 1 reads "Game Over" and
    // the equipment slot is hidden.
    GameGeneral->GetPlayerTank(1)->SetLife(0);
    EXPECT_EQ(Hud(1, 1)->Content, "\x08\x09");
    GameGeneral->GetPlayerTank(1)->SetLife(0);
    GameGeneral->GetPlayerTank(1)->SetLife(0);
    EXPECT_EQ(GameGeneral->GetPlayerTank(1), nullptr);
    EXPECT_EQ(Hud(1, 1)->Content, "Game Over");
    EXPECT_FALSE(Hud(1, 2)->Visible) << "no tank, no equipment";
}

TEST_F(General, HighScoresEnterBelowEqualScoresAndAreSaved) {
    GameGeneral->SetLives(1, 1);
    GameGeneral->SetHiscorePending(1, true);
    GameGeneral->AddScore(1, 5000);
    // The default tenth entry holds 5000, so a score equal to it does not enter, and 5001 does.
    EXPECT_FALSE(GameGeneral->QualifiesForHiscore(1)) << "a tie with the tenth";
    GameGeneral->AddScore(1, 1);
    EXPECT_TRUE(GameGeneral->QualifiesForHiscore(1));
    // An existing entry at index 1 already holds 45000, so an equal score enters below it, at
    // index 2.
    EXPECT_EQ(GameGeneral->InsertHiscore(EncodeGbk(u"玩家一"_qs), 45000), 2);
    EXPECT_EQ(DecodeGbk(GameGeneral->GetHiscore(2).Name), u"玩家一"_qs);
    EXPECT_EQ(GameGeneral->GetHiscore(1).Score, 45000);
    // A second TGeneral reading the same file sees the new entry, so InsertHiscore has saved the
    // table. The old ninth entry has moved down to index 9.
    TGeneral again(&world->Engine, world->Folder.filePath("Hiscore.Dat").toStdString());
    EXPECT_EQ(again.GetHiscore(2).Score, 45000);
    EXPECT_EQ(again.GetHiscore(9).Score, 10000);
}

TEST_F(General, StagesStartWithPlacedPlayersAndEndWithTheirLoadouts) {
    TFakeItems items;
    SetFieldItems(&items);
    GameGeneral->SetLives(1, 2);
    GameGeneral->SetLives(2, 0);
    GameGeneral->StartStage();
    EXPECT_TRUE(GameGeneral->GetInStage(1));
    EXPECT_FALSE(GameGeneral->GetInStage(2));
    // Starting a stage builds the cost map at once and leaves the counter at 240. Player 2, with
    // no lives, stays out of the stage.
    EXPECT_EQ(GameGeneral->CostMapCounter, 240) << "the normal cost map is built at once";
    TPlayerTank* tank = GameGeneral->GetPlayerTank(1);
    ASSERT_NE(tank, nullptr);
    tank->SetLife(7);
    tank->SetWeapon(2);
    tank->SetAmmo(33);
    // Ending the stage removes player 1's tank and marks it dead. The tank's life, weapon and ammo
    // carry into the next stage.
    GameGeneral->EndStage();
    EXPECT_EQ(GameGeneral->GetPlayerTank(1), nullptr);
    EXPECT_TRUE(tank->Dead);
    EXPECT_FALSE(Hud(1, 0)->Visible);
    world->Engine.FreeDead();
    world->Engine.FreeDead();
    world->Engine.FreeDead();
    GameGeneral->StartStage();
    tank = GameGeneral->GetPlayerTank(1);
    EXPECT_EQ(tank->Life, 7);
    EXPECT_EQ(tank->Weapon, 2);
    EXPECT_EQ(tank->Ammo, 33);
    GameGeneral->ClearBattlefield();
    EXPECT_TRUE(tank->Dead);
    // ClearBattlefield kills the tanks but leaves the HUD sprites and the wall map alive.
    EXPECT_FALSE(Hud(1, 0)->Dead) << "the HUD stays";
    EXPECT_FALSE(world->Walls->Dead) << "the maps stay";
    // items is a local that dies with the test, so the field must stop pointing at it.
    SetFieldItems(nullptr);
}
