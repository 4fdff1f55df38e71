/*
 * Drives tank sprites through the movement, damage, firing and painting rules in a headless world,
 * and checks speeds, directions, life, modes, shots, mines, score and sounds. The Tanks fixture
 * builds a TRulesWorld on open ground and attaches a TFakeItems, so drops, mines and throws are
 * recorded rather than acted on. Cases that change the map or leave sprites behind call Fresh
 * first. Tanks are put down with Appear, which finishes their spawn and drops their shield, before
 * any Drive, Advance, Fire or TakeDamage call.
 */
#include "FakeItems.h"
#include "OpenFieldTest.h"

#include "platform/dx/Surface.h"
#include "tank/game/rules/DefineSpriteArms.h"
#include "tank/game/rules/DefineSpriteEnemy.h"
#include "tank/game/sprites/DefineSpriteText.h"

#include <gtest/gtest.h>

#include <QImage>

#include <optional>

using namespace tank;
using namespace tank::testing;

namespace {

class Tanks : public ::testing::Test {
protected:
    void SetUp() override { Fresh(); }
    // Cases that change the field or leave sprites behind start from a new world.
    void Fresh() {
        // The items are detached while the old world is replaced and reattached only after
        // emplace. The TRulesWorld constructor clears the field items itself, so attaching them
        // earlier would be undone.
        SetFieldItems(nullptr);
        world.emplace();
        world->OpenField();
        items = TFakeItems{};
        SetFieldItems(&items);
    }
    void TearDown() override { SetFieldItems(nullptr); }

    template <class T>
    T* Place(double x, double y) {
        auto* tank = new T(&world->Engine);
        Appear(tank, x, y);
        return tank;
    }
    int Count(auto pred) const {
        int n = 0;
        for (int i = 0; i < world->Engine.Count(); ++i) n += pred(world->Engine.Items(i)) ? 1 : 0;
        return n;
    }
    // This counts only live shots. Dead arms sprites stay in the engine because Run never frees
    // the dead.
    int Shots() const {
        return Count([](TSprite* s) { return dynamic_cast<TArmsSprite*>(s) && !s->Dead; });
    }
    // Unlike OpenFieldTest::Run, this does not free the dead, so Dead flags can still be read
    // afterwards.
    void Run(int ticks) {
        for (int i = 0; i < ticks; ++i) world->Engine.Move(20);
    }

    std::optional<TRulesWorld> world;
    TFakeItems items;
};

}  // namespace

TEST_F(Tanks, SpeedLevelsByTankSide) {
    struct Case {
        const char* name;
        bool player;
        int level;
        bool slowed;
        int speedLevel, maxSpeed, accel;
    };
    // The player clamps its level to 0..3 and the computer clamps to -4..4. Slowing quarters the
    // top speed with truncation and leaves acceleration unchanged, so player 1 drops from 819 to
    // 204 and computer 2 from 780 to 195.
    const Case cases[] = {
        {"player 0", true, 0, false, 0, 650, 60},
        {"player 3", true, 3, false, 3, 1300, 120},
        {"player above 3", true, 5, false, 3, 1300, 120},
        {"player below 0", true, -1, false, 0, 650, 60},
        {"player 1 slowed", true, 1, true, 1, 204, 75},
        {"computer -4", false, -4, false, -4, 97, 9},
        {"computer 0", false, 0, false, 0, 390, 36},
        {"computer 4", false, 4, false, 4, 1560, 144},
        {"computer below -4", false, -7, false, -4, 97, 9},
        {"computer above 4", false, 9, false, 4, 1560, 144},
        {"computer 2 slowed", false, 2, true, 2, 195, 72},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TTankSprite* tank = c.player ? static_cast<TTankSprite*>(Place<TPlayerTank>(80, 80))
                                     : Place<TEnemyTank>(80, 80);
        tank->SetSlowed(c.slowed);
        tank->SetSpeedLevel(c.level);
        EXPECT_EQ(tank->SpeedLevel, c.speedLevel);
        EXPECT_EQ(tank->MaxSpeed, c.maxSpeed);
        EXPECT_EQ(tank->Accel, c.accel);
    }
}

TEST_F(Tanks, TurningFromStandstillAndOnIce) {
    struct Case {
        const char* name;
        bool player;
        int level;
        bool ice;
        int command, speedAfter, direction;
    };
    // Commands 0 to 3 are directions; 0 matches the starting facing, so it drives forward. Command
    // 4 brakes. From standstill, forward gains one acceleration step, which is 60 at player level
    // 0, or an eighth of it on ice (60 / 8 = 7).
    const Case cases[] = {
        {"player 0 turns at once", true, 0, false, 1, 320, 1},
        {"player 3 turns at once", true, 3, false, 2, 440, 2},
        {"player 0 on ice", true, 0, true, 3, 215, 3},
        {"computer -4", false, -4, false, 1, 218, 1},
        {"forward from standing", true, 0, false, 0, 60, 0},
        {"forward on ice gains an eighth", true, 0, true, 0, 7, 0},
        {"braking never goes below 0", true, 0, false, 4, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TTankSprite* tank = c.player ? static_cast<TTankSprite*>(Place<TPlayerTank>(80, 80))
                                     : Place<TEnemyTank>(80, 80);
        tank->SetSpeedLevel(c.level);
        tank->OnIce = c.ice;
        tank->Drive(c.command);
        EXPECT_EQ(tank->Speed, c.speedAfter);
        EXPECT_EQ(tank->Direction, c.direction);
    }
    auto* tank = Place<TPlayerTank>(80, 80);
    tank->OnIce = true;
    tank->Speed = 100;
    tank->Drive(4);
    EXPECT_EQ(tank->Speed, 85) << "braking on ice takes 120 div 8";
}

TEST_F(Tanks, TurningWhileMovingSlowsFirstAndFacesTheNewWayAtOnce) {
    auto* tank = Place<TPlayerTank>(160, 160);
    tank->Speed = 650;
    // At 650, each turn command sheds 120 while the tank keeps its old Direction: 530, 410, then
    // 290. The fourth call switches Direction to 1 with 30 left. FacingDirection reports the new
    // way from the first call.
    const int expected[][2] = {{530, 0}, {410, 0}, {290, 0}, {30, 1}};
    for (const auto& e : expected) {
        tank->Drive(1);
        EXPECT_EQ(tank->Speed, e[0]);
        EXPECT_EQ(tank->Direction, e[1]);
        EXPECT_EQ(tank->FacingDirection(), 1);
    }
}

TEST_F(Tanks, GroundUnderTheTankDecidesIce) {
    struct Case {
        const char* name;
        int chips[4];
        int mode;
        bool onIce;
    };
    // A tank at (160, 160) stands on cells 10 and 11 in both axes. It counts as on ice when two of
    // those four ground chips are ice, and one is not enough. Mode 2 ignores ice entirely.
    const Case cases[] = {
        {"two ice cells", {0, 3, -1, -1}, 0, true},
        {"one ice cell", {0, -1, -1, -1}, 0, false},
        {"empty is not ice", {-1, -1, -1, -1}, 0, false},
        {"anti-skid ignores ice", {0, 1, 2, 3}, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh();
        world->Ground->SetChip(10, 10, c.chips[0]);
        world->Ground->SetChip(11, 10, c.chips[1]);
        world->Ground->SetChip(10, 11, c.chips[2]);
        world->Ground->SetChip(11, 11, c.chips[3]);
        auto* tank = Place<TPlayerTank>(160, 160);
        tank->SetMode(c.mode);
        tank->SetDirection(2);
        tank->Speed = 10;
        tank->Advance(20);
        EXPECT_EQ(tank->OnIce, c.onIce);
    }
}

TEST_F(Tanks, AppearingTakesThinkCalls) {
    // Each pair is a starting SpawnTime and the number of Think calls needed to reach 0. The
    // counts match 33 taken per call: 1000 needs 31 calls, 34 needs 2, and 33 or 1 need one. After
    // spawning, the tank shows the Tank image at row Direction * 28 + Kind.
    const int cases[][2] = {{1000, 31}, {34, 2}, {33, 1}, {1, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c[0]);
        auto* tank = new TEnemyTank(&world->Engine);
        tank->SpawnTime = c[0];
        int calls = 0;
        while (tank->SpawnTime > 0) {
            tank->Think();
            ++calls;
        }
        EXPECT_EQ(calls, c[1]);
        EXPECT_EQ(tank->Image, world->Images.Find("Tank"));
        EXPECT_EQ(tank->AnimStart, tank->Direction * 28 + tank->Kind);
    }
}

TEST_F(Tanks, WallsAndWaterStopTheLeadingEdge) {
    struct Case {
        const char* name;
        int wall, ground, mode;
        bool moves;
    };
    // The tank at (80, 160) moves up into cell (6, 9) on its first advance. Brick 24, steel 40 and
    // water ground 4 stop it and zero its speed. Cover 23, grass 8 and ice 2 let it through, and
    // mode 1 crosses water chip 7.
    const Case cases[] = {
        {"open", -1, -1, 0, true},
        {"brick", 24, -1, 0, false},
        {"steel", 40, -1, 0, false},
        {"cover", 23, -1, 0, true},
        {"grass", 8, -1, 0, true},
        {"water", -1, 4, 0, false},
        {"water, amphibious", -1, 7, 1, true},
        {"ice", -1, 2, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh();
        world->Walls->SetChip(6, 9, c.wall);
        world->Ground->SetChip(6, 9, c.ground);
        auto* tank = Place<TPlayerTank>(80, 160);
        tank->SetMode(c.mode);
        tank->Speed = 650;
        tank->Advance(20);
        EXPECT_EQ(tank->Y < 160, c.moves);
        EXPECT_EQ(tank->Speed > 0, c.moves);
    }
}

TEST_F(Tanks, PlayerTankShowsTheBiggerTankFromCombinedLevelThree) {
    auto* tank = Place<TPlayerTank>(80, 80);
    tank->SetSpeedLevel(1);
    tank->SetFireLevel(2);
    EXPECT_EQ(tank->Kind, 1);
    tank->SetFireLevel(1);
    EXPECT_EQ(tank->Kind, 0);
    tank->Side = 2;
    tank->SetKind(2);
    tank->SetSpeedLevel(3);
    EXPECT_EQ(tank->Kind, 3);
}

TEST_F(Tanks, TanksAheadStopEachOther) {
    struct Case {
        const char* name;
        double ahead, side;
        bool stops;
    };
    // ahead is how far the other tank sits in the mover's path, and side is its sideways offset.
    // At 8 ahead or 24 aside, the mover stays put. At 7 ahead the two already overlap and the
    // mover goes on, as it also does at a 25 offset or with the other tank behind. The other tank
    // never moves.
    const Case cases[] = {
        {"8 ahead", 8, 0, true},         {"7 ahead overlaps", 7, 0, false},
        {"24 to the side", 8, 24, true}, {"25 to the side", 8, 25, false},
        {"behind", -8, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh();
        auto* mover = Place<TEnemyTank>(160, 160);
        auto* other = Place<TEnemyTank>(160 + c.side, 160 - c.ahead);
        mover->SetDirection(0);
        mover->Speed = 300;
        mover->Advance(20);
        EXPECT_EQ(mover->Speed == 0, c.stops);
        EXPECT_EQ(mover->Y == 160, c.stops);
        EXPECT_EQ(other->Y, 160 - c.ahead);
    }
}

TEST_F(Tanks, MinesSlowThrowAndHurtByLevelAndMode) {
    struct Case {
        const char* name;
        int level, mode;
        bool slowed, thrown;
        int lifeLost, modeAfter;
    };
    // The mine at (168, 168) overlaps the tank at (160, 160). Level 1 only slows the tank. Level 2
    // also throws it and costs one life, or costs its mode instead when it has one. Memory mode
    // (4) resists level 2 but is slowed by level 3. Anti-skid (2) ignores level 2; at level 3 it
    // is thrown and loses its mode without being slowed.
    const Case cases[] = {
        {"level 1 slows", 1, 0, true, false, 0, 0},
        {"level 2 throws and hurts", 2, 0, true, true, 1, 0},
        {"level 2 with a mode", 2, 1, true, true, 0, 0},
        {"memory mode, level 2", 2, 4, false, false, 0, 4},
        {"memory mode, level 3", 3, 4, true, false, 0, 4},
        {"anti-skid ignores level 2", 2, 2, false, false, 0, 2},
        {"anti-skid, level 3", 3, 2, false, true, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh();
        TEnemyTank* tank = Enemy(14, 160, 160);
        tank->SetMode(c.mode);
        items.AddMine(&world->Engine, 168, 168, c.level, 1);
        const int life = tank->Life;
        tank->Advance(20);
        EXPECT_EQ(tank->Slowed, c.slowed);
        EXPECT_EQ(!items.Throws.empty(), c.thrown);
        EXPECT_EQ(!tank->Active, c.thrown);
        EXPECT_EQ(life - tank->Life, c.lifeLost);
        EXPECT_EQ(tank->Mode, c.modeAfter);
    }
}

TEST_F(Tanks, HitPlayerTankLosesModeOrLevelAndGetsAShield) {
    struct Case {
        const char* name;
        int mode, speed, fire;
        int modeAfter, speedAfter, fireAfter, cookie;
    };
    // Every hit costs one life and gives a 750 shield and a 250 flash. Frontal-shield mode 3 is
    // lost and dropped as cookie 7 with 5 rounds, and memory mode 4 keeps every level. Otherwise,
    // the higher of speed and fire level drops by one, and fire drops when the two are equal. The
    // second hit lands on the new shield, so sound 10 plays only once.
    const Case cases[] = {
        {"frontal shield falls out", 3, 1, 1, 0, 1, 1, 7},
        {"memory mode keeps everything", 4, 1, 1, 4, 1, 1, -1},
        {"speed goes first when higher", 0, 2, 1, 0, 1, 1, -1},
        {"fire goes otherwise", 0, 1, 1, 0, 1, 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh();
        auto* tank = Place<TPlayerTank>(80, 80);
        tank->SetLife(4);
        tank->SetSpeedLevel(c.speed);
        tank->SetFireLevel(c.fire);
        tank->SetMode(c.mode);
        tank->TakeDamage(1, 0);
        EXPECT_EQ(tank->Life, 3);
        EXPECT_EQ(tank->Mode, c.modeAfter);
        EXPECT_EQ(tank->SpeedLevel, c.speedAfter);
        EXPECT_EQ(tank->FireLevel, c.fireAfter);
        EXPECT_EQ(tank->ShieldTime, 750);
        EXPECT_TRUE(tank->Invulnerable);
        EXPECT_EQ(tank->HitFlashTime, 250);
        if (c.cookie < 0) {
            EXPECT_TRUE(items.Cookies.empty());
        } else {
            ASSERT_EQ(items.Cookies.size(), 1u);
            EXPECT_EQ(items.Cookies[0].kind, c.cookie);
            EXPECT_EQ(items.Cookies[0].rounds, 5);
        }
        tank->TakeDamage(1, 0);
        EXPECT_EQ(tank->Life, 3) << "the new shield holds";
        EXPECT_EQ(world->Sounds.Count(10), 1);
    }
}

TEST_F(Tanks, HitComputerTankLosesLevelsThenItsMode) {
    TEnemyTank* tank = Enemy(15, 160, 160);
    ASSERT_EQ(tank->Life, 6);
    ASSERT_EQ(tank->Mode, 1);
    tank->SetFireLevel(3);
    struct Step {
        int life, fire, mode, cookie;
    };
    // Kind 15 starts with life 6 and mode 1, and its fire level is set to 3. The first hit lowers
    // fire to 2 and drops cookie 2, the second costs only life, and the third removes the mode and
    // drops cookie 5. No shield comes between hits.
    const Step steps[] = {{5, 2, 1, 2}, {4, 2, 1, -1}, {3, 2, 0, 5}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.life);
        items.Cookies.clear();
        tank->TakeDamage(1, 1);
        EXPECT_EQ(tank->Life, s.life);
        EXPECT_EQ(tank->FireLevel, s.fire);
        EXPECT_EQ(tank->Mode, s.mode);
        EXPECT_FALSE(tank->Invulnerable);
        if (s.cookie < 0) {
            EXPECT_TRUE(items.Cookies.empty());
        } else {
            ASSERT_EQ(items.Cookies.size(), 1u);
            EXPECT_EQ(items.Cookies[0].kind, s.cookie);
        }
    }
}

TEST_F(Tanks, KillsScoreWithCombos) {
    struct Case {
        const char* name;
        int earlierCombo, score;
        std::string text;
    };
    // With no combo, a kill of kind 23 scores 260. With two earlier combos this kill is the third,
    // paid at 150% as 390. The score text is the last sprite added to the engine.
    const Case cases[] = {
        {"first kill", 0, 260, "+ 260"},
        {"third combo", 2, 390, std::string(" 3 Combos") + LineBreak + "+260 x150%"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int before = GameGeneral->GetScore(2);
        GameGeneral->AddCombo(2, c.earlierCombo);
        TEnemyTank* tank = Enemy(23, 160, 160);
        tank->SetLife(1);
        tank->TakeDamage(1, 2);
        EXPECT_TRUE(tank->Dying);
        EXPECT_EQ(GameGeneral->GetScore(2) - before, c.score);
        auto* text = dynamic_cast<TStringSprite*>(world->Engine.Items(world->Engine.Count() - 1));
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->Content, c.text);
        // Resetting the combo lets the next case start from its own earlierCombo. Kill counts and
        // cookies still accumulate over both cases, which is why they are checked after the loop.
        GameGeneral->AddCombo(2, -GameGeneral->GetCombo(2));
    }
    EXPECT_EQ((*GameGeneral->GetKillCounts(2))[23], 2);
    EXPECT_EQ(items.Cookies.size(), 2u) << "odd kinds carry a bonus";
}

// Drive 6 fires the special weapon and Drive 5 fires the normal gun. A weapon-3 shot spends one
// round, adds 16 heat, sets a 400 * 6 cooldown and plays sound 3. The normal gun is refused while
// Heat equals MaxHeat, so Cooldown and Heat are reset between tries.
TEST_F(Tanks, FiringSpendsHeatCooldownAndAmmunition) {
    auto* tank = Place<TPlayerTank>(160, 160);
    tank->SetWeapon(3);
    tank->Drive(6);
    EXPECT_EQ(Shots(), 0) << "no ammunition, no shot";
    tank->SetAmmo(1);
    tank->Drive(6);
    EXPECT_EQ(Shots(), 1);
    EXPECT_EQ(tank->Ammo, 0);
    EXPECT_EQ(tank->Heat, 16);
    EXPECT_EQ(tank->Cooldown, 400 * 6);
    EXPECT_EQ(world->Sounds.Count(3), 1);
    tank->Cooldown = 0;
    tank->Heat = tank->MaxHeat;
    tank->Drive(5);
    EXPECT_EQ(Shots(), 1) << "too hot";
    tank->Heat = 0;
    tank->Drive(5);
    EXPECT_EQ(Shots(), 2);
    EXPECT_EQ(world->Sounds.Count(0), 1);
    TEnemyTank* enemy = Enemy(0, 320, 160);
    enemy->Drive(5);
    EXPECT_EQ(Shots(), 3);
    EXPECT_EQ(world->Sounds.Count(0), 1) << "computer normal shots are silent";
}

TEST_F(Tanks, DyingTankBlastsAndRespawnsThePlayer) {
    GameGeneral->SetLives(1, 2);
    ASSERT_TRUE(GameGeneral->SpawnPlayer(1, false));
    TPlayerTank* first = GameGeneral->GetPlayerTank(1);
    Appear(first, 160, 160);
    first->SetLife(0);
    EXPECT_TRUE(first->Dying);
    EXPECT_FALSE(first->Collidable);
    // Dying swaps in the 48-pixel blast picture and moves X from 160 to 152, by (48 - 32) / 2, to
    // keep it centred on the 32-pixel tank. The next player tank is spawned at once.
    EXPECT_EQ(first->Image, world->Images.Find("_B_48"));
    EXPECT_EQ(first->X, 152);
    EXPECT_EQ(GameGeneral->GetLives(1), 1);
    TPlayerTank* second = GameGeneral->GetPlayerTank(1);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    EXPECT_EQ(world->Sounds.Count(6) + world->Sounds.Count(7), 1);
    Run(40);
    EXPECT_TRUE(first->Dead) << "killed after its last blast pattern";
}

TEST_F(Tanks, TwinBarrelsAndWeavingShotsByWeaponAndLevel) {
    struct Case {
        int weapon, level;
        int offset[2], drift[2];
    };
    // offset is each shot's x distance from the tank and drift is its weave value, for the first
    // and second Fire calls. The normal gun fires both shots at +8 at level 0, alternates 4 and 12
    // at level 2, and fires 0 then 8 at level 3. Weapon 1 weaves only the first shot at level 2
    // and both shots at level 3.
    const Case cases[] = {
        {0, 0, {8, 8}, {0, 0}},  {0, 2, {4, 12}, {0, 0}}, {0, 3, {0, 8}, {0, 0}},
        {1, 1, {4, 12}, {0, 0}}, {1, 2, {0, 8}, {1, 0}},  {1, 3, {4, 0}, {1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "weapon " << c.weapon << " level " << c.level);
        Fresh();
        auto* tank = Place<TPlayerTank>(160, 160);
        tank->SetFireLevel(c.level);
        tank->SetWeapon(c.weapon);
        tank->SetAmmo(10);
        for (int i = 0; i < 2; ++i) {
            tank->Fire(c.weapon);
            auto* shot = dynamic_cast<TArmsSprite*>(world->Engine.Items(world->Engine.Count() - 1));
            ASSERT_NE(shot, nullptr);
            EXPECT_EQ(shot->X - 160, c.offset[i]);
            EXPECT_EQ(shot->Y, 160);
            EXPECT_EQ(shot->Drift, c.drift[i]);
            EXPECT_EQ(shot->Level, c.level);
            EXPECT_FALSE(shot->Visible) << "hidden until its first move";
        }
    }
}

TEST_F(Tanks, MinesGoBehindTheTankOrNowhere) {
    auto* tank = Place<TEnemyTank>(160, 160);
    tank->SetWeapon(5);
    tank->SetAmmo(3);
    tank->Speed = 500;
    tank->Fire(5);
    ASSERT_EQ(items.Mines.size(), 1u);
    // The tank covers cells 10..11, so two cells behind it while facing up is (10, 12). Laying a
    // mine also sets the speed to 200 and a 350 * 6 cooldown.
    EXPECT_EQ(items.Mines[0], (TFakeItems::TCell{10, 12})) << "two cells behind a tank facing up";
    EXPECT_EQ(tank->Ammo, 2);
    EXPECT_EQ(tank->Speed, 200);
    EXPECT_EQ(tank->Cooldown, 350 * 6);

    // Steel fills every cell of columns and rows 6 to 15 except the tank's own 2 x 2 block. A
    // refused lay spends neither ammunition nor cooldown and plays sound 5.
    for (int c = 6; c <= 15; ++c)
        for (int r = 6; r <= 15; ++r)
            if (c < 10 || c > 11 || r < 10 || r > 11) world->Walls->SetChip(c, r, 40);
    const int cooldown = tank->Cooldown;
    tank->Fire(5);
    EXPECT_EQ(items.Mines.size(), 1u) << "no room anywhere on the ring";
    EXPECT_EQ(tank->Ammo, 2);
    EXPECT_EQ(tank->Cooldown, cooldown);
    EXPECT_EQ(world->Sounds.Count(5), 1);
}

TEST_F(Tanks, KilledTanksNoLongerDecide) {
    GameGeneral->SetLives(1, 1);
    ASSERT_TRUE(GameGeneral->SpawnPlayer(1, false));
    TPlayerTank* tank = GameGeneral->GetPlayerTank(1);
    Appear(tank, 160, 160);
    // EndStage runs before the input bits are set, so Think ignores the movement and fire they ask
    // for.
    GameGeneral->EndStage();
    world->Input1.Bits = 1 | 16;
    tank->Think();
    EXPECT_EQ(tank->Speed, 0);
    EXPECT_EQ(Shots(), 0);
}

TEST_F(Tanks, PaintingBlinksShieldsAndHitFlashes) {
    platform::dx::TDirectDrawSurface screen(640, 480);
    world->Engine.SetSurface(&screen);
    auto* tank = Place<TPlayerTank>(160, 160);
    tank->SetMode(3);
    tank->SetShield(2000);
    // With mode 3 and a shield, the alpha alternates over four paints between two values summing
    // to 255. Changed is set before each Paint so every call repaints.
    int alphas[4];
    for (int& a : alphas) {
        tank->Changed = true;
        tank->Paint();
        a = tank->Alpha;
    }
    EXPECT_EQ(alphas[0] + alphas[1], 255) << "a blinking shield shows every second frame";
    EXPECT_EQ(alphas[0], alphas[2]);
    EXPECT_NE(alphas[0], alphas[1]);

    tank->SetShield(0);
    tank->HitFlashTime = 250;
    // The hit flash moves AnimStart by four directions of 28 patterns, which is 112, on alternate
    // paints. Advance(260) outlasts the 250-unit flash.
    int starts[2];
    for (int& s : starts) {
        tank->Changed = true;
        tank->Paint();
        s = tank->AnimStart;
    }
    EXPECT_EQ(std::abs(starts[0] - starts[1]), 4 * 28) << "flash rows lie four directions on";
    tank->Advance(260);
    EXPECT_EQ(tank->AnimStart, tank->Direction * 28 + tank->Kind) << "the flash ends on the plain";

    // The blast sheet is filled red so any painted flame shows on the screen. After ten moves, a
    // level-3 blast at (112, 112) must colour the pixel at (152, 152) but not the one at (97, 97).
    QImage flames(16 * 9, 16 * 8, QImage::Format_ARGB32);
    flames.fill(Qt::red);
    world->Images.Find("_B_Explose")->SetPicture(flames);
    auto* blast = new TExploseSprite(&world->Engine, 16 * 7, 16 * 7, 3, -1);
    const QPoint centre(16 * 10 - 16 + 8, 16 * 10 - 16 + 8),
        corner(16 * 7 - 16 + 1, 16 * 7 - 16 + 1);
    for (int i = 0; i < 10; ++i) {
        world->Engine.Move(20);
        blast->Changed = true;
        blast->Paint();
    }
    EXPECT_EQ(screen.Image().pixel(centre), QColor(Qt::red).rgb()) << "the centre burns";
    EXPECT_NE(screen.Image().pixel(corner), QColor(Qt::red).rgb()) << "the corner is out of reach";
    world->Engine.SetSurface(nullptr);
}
