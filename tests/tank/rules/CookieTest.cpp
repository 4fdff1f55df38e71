/*
 * Tests cookie sprites on an open field: their lifetime and the field's cookie count, what each
 * kind does to the player or computer tank that takes it and to its side, where a taken cookie
 * flies and the captions it shows, the death-drop table, and the base that some cookies fortify or
 * disarm. The Cookies fixture creates cookies at (200, 200) and advances the world with Run, whose
 * step counts the tests write as milliseconds divided by 20. Effects are applied directly with
 * ApplyCookie, except in the last cookie test, where a tank touches the cookie. The Base fixture
 * places a flag at (320, 464) and checks the ring of wall chips around it.
 */
#include "FakeItems.h"
#include "OpenFieldTest.h"

#include "tank/game/rules/DefineSpriteArms.h"
#include "tank/game/rules/DefineSpriteCookie.h"
#include "tank/game/rules/DefineSpriteEnemy.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <optional>

using namespace tank;
using namespace tank::testing;

namespace {

class Cookies : public OpenFieldTest {
protected:
    // The cookie is created first and its kind is set afterwards; rounds defaults to 30.
    TCookieSprite* Cookie(int kind, int rounds = 30) {
        TCookieSprite* c = TCookieSprite::CreateAt(&world->Engine, 200, 200, rounds);
        c->SetKind(kind);
        return c;
    }
    // Live string sprites at Z 12 are counted as the cookie captions.
    int Captions() const {
        int n = 0;
        for (int i = 0; i < world->Engine.Count(); ++i) {
            const auto* s = dynamic_cast<const TStringSprite*>(world->Engine.Items(i));
            n += s && !s->Dead && s->Z == 12 ? 1 : 0;
        }
        return n;
    }
};

}  // namespace

TEST_F(Cookies, LifetimeAndFieldCount) {
    struct Case {
        int rounds, lifetime;
    };
    // Lifetime is 6500 plus 1000 per round: 5 rounds give 5000 + 6500 = 11500, and 30 rounds give
    // 36500.
    for (const Case c : {Case{5, 11500}, Case{30, 36500}}) {
        SCOPED_TRACE(c.rounds);
        Fresh();
        GameGeneral->CookiesOnField = 0;
        TCookieSprite* cookie = Cookie(3, c.rounds);
        EXPECT_EQ(GameGeneral->CookiesOnField, 1);
        EXPECT_EQ(cookie->GetPaintPattern(), 3);
        // After 74 steps (1480 ms) the cookie is still blinking in; the 75th step reaches 1500 and
        // makes it takeable.
        Run(1480 / 20);
        EXPECT_FALSE(cookie->Collidable) << "blinking in";
        Run(1);
        EXPECT_TRUE(cookie->Collidable) << "takeable from 1500";
        // For 5 rounds this is 575 - 75 = 500 more steps, for 575 steps (11500 ms) in all; the
        // cookie is still alive then and dies on the next step.
        Run(c.lifetime / 20 - 1500 / 20);
        EXPECT_FALSE(cookie->Dead);
        EXPECT_EQ(GameGeneral->CookiesOnField, 1);
        Run(1);
        EXPECT_TRUE(cookie->Dead);
        EXPECT_EQ(GameGeneral->CookiesOnField, 0) << "an expired cookie leaves the count";
        // Further steps must not take the dead cookie off the count a second time.
        Run(4);
        EXPECT_EQ(GameGeneral->CookiesOnField, 0);
    }
}

TEST_F(Cookies, StartsWhereMovedAndFliesToItsSpot) {
    // The spot is (296, 40); moving the sprite afterwards only changes where it starts, and 50
    // steps bring it back to the spot.
    TCookieSprite* cookie = TCookieSprite::CreateAt(&world->Engine, 296, 40, 5);
    cookie->X = 100;
    cookie->Y = 300;
    Run(1000 / 20);
    EXPECT_DOUBLE_EQ(cookie->X, 296);
    EXPECT_DOUBLE_EQ(cookie->Y, 40);
}

TEST_F(Cookies, PlayerEffects) {
    struct Case {
        const char* name;
        int kind;
        std::function<void(TPlayerTank*)> setup;
        std::function<void(TPlayerTank*)> check;
    };
    const Case cases[] = {
        {"Speed Up clears the slowdown", 0, [](TPlayerTank* t) { t->SetSlowed(true); },
         [](TPlayerTank* t) {
             EXPECT_EQ(t->SpeedLevel, 1);
             EXPECT_FALSE(t->Slowed);
         }},
        {"Armor Up", 1, nullptr, [](TPlayerTank* t) { EXPECT_EQ(t->Life, 5); }},
        {"Power Up", 2, nullptr, [](TPlayerTank* t) { EXPECT_EQ(t->FireLevel, 1); }},
        {"LEVEL UP at the limits keeps them", 3,
         [](TPlayerTank* t) {
             t->SetSpeedLevel(3);
             t->SetFireLevel(3);
             t->SetLife(8);
         },
         [](TPlayerTank* t) {
             EXPECT_EQ(t->SpeedLevel, 3);
             EXPECT_EQ(t->FireLevel, 3);
             EXPECT_EQ(t->Life, 8);
         }},
        {"AmphiTank", 5, nullptr, [](TPlayerTank* t) { EXPECT_EQ(t->Mode, 1); }},
        {"AntiSkid", 6, nullptr, [](TPlayerTank* t) { EXPECT_EQ(t->Mode, 2); }},
        {"Shield of Moon", 7, nullptr, [](TPlayerTank* t) { EXPECT_EQ(t->Mode, 3); }},
        {"Memory of Sea", 8, nullptr, [](TPlayerTank* t) { EXPECT_EQ(t->Mode, 4); }},
        {"+ 200", 9, nullptr, [](TPlayerTank*) { EXPECT_EQ(GameGeneral->GetScore(1), 200); }},
        {"+ 500 with the common part", 10, nullptr,
         [](TPlayerTank*) { EXPECT_EQ(GameGeneral->GetScore(1), 500); }},
        {"+1000", 11, nullptr, [](TPlayerTank*) { EXPECT_EQ(GameGeneral->GetScore(1), 1000); }},
        {"+2000", 12, nullptr, [](TPlayerTank*) { EXPECT_EQ(GameGeneral->GetScore(1), 2000); }},
        {"Who PA Who with 20000 left", 13, [](TPlayerTank* t) { t->SetShield(20000); },
         [](TPlayerTank* t) { EXPECT_EQ(t->ShieldTime, 32500 + 1000); }},
        {"Who PA Who with 5000 left", 13, [](TPlayerTank* t) { t->SetShield(5000); },
         [](TPlayerTank* t) { EXPECT_EQ(t->ShieldTime, 25000 + 1000); }},
        {"Flag On Guard without a base: the common part only", 14, nullptr,
         [](TPlayerTank* t) {
             EXPECT_EQ(GameGeneral->GetScore(1), 100);
             EXPECT_EQ(t->ShieldTime, 1000);
         }},
        {"Hold Enemy at 15000", 15, [](TPlayerTank*) { EnemyFreezeTime = 15000; },
         [](TPlayerTank*) { EXPECT_EQ(EnemyFreezeTime, 25000); }},
        {"Hold Enemy at 8000", 15, [](TPlayerTank*) { EnemyFreezeTime = 8000; },
         [](TPlayerTank*) { EXPECT_EQ(EnemyFreezeTime, 20000); }},
        {"+1 UP", 17, nullptr, [](TPlayerTank*) { EXPECT_EQ(GameGeneral->GetLives(1), 4); }},
        {"+1 UP at the top of the lives field keeps it", 17,
         [](TPlayerTank*) { GameGeneral->SetLives(1, std::numeric_limits<std::int32_t>::max()); },
         [](TPlayerTank*) {
             EXPECT_EQ(GameGeneral->GetLives(1), std::numeric_limits<std::int32_t>::max());
         }},
        {"Caisson", 19, nullptr, [](TPlayerTank* t) { EXPECT_EQ(t->Ammo, 2 * AmmoCap[1]); }},
        {"Rapid Gun again adds a cap", 20, nullptr,
         [](TPlayerTank* t) { EXPECT_EQ(t->Ammo, 2 * AmmoCap[1]); }},
        {"Fire Gun", 21, nullptr,
         [](TPlayerTank* t) {
             EXPECT_EQ(t->Weapon, 2);
             EXPECT_EQ(t->Ammo, AmmoCap[2]);
         }},
        {"AP Gun", 22, nullptr,
         [](TPlayerTank* t) {
             EXPECT_EQ(t->Weapon, 3);
             EXPECT_EQ(t->Ammo, AmmoCap[3]);
         }},
        {"Explosion Gun replaces the ammunition", 23, nullptr,
         [](TPlayerTank* t) {
             EXPECT_EQ(t->Weapon, 4);
             EXPECT_EQ(t->Ammo, AmmoCap[4]);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh();
        EnemyFreezeTime = 0;
        // The common baseline is weapon 1 with one AmmoCap[1] of ammo and life 4, which is why
        // Armor Up expects 5 and Caisson expects 2 * AmmoCap[1].
        TPlayerTank* tank = Player(1, 80, 80);
        tank->SetWeapon(1);
        tank->SetAmmo(AmmoCap[1]);
        tank->SetLife(4);
        // setup is optional; cases that need none pass nullptr.
        if (c.setup) c.setup(tank);
        TCookieSprite* cookie = Cookie(c.kind);
        // Shield and score are read after setup, so the common part of every pickup can be checked
        // as a difference.
        const int shield = tank->ShieldTime, score = GameGeneral->GetScore(1);
        world->Sounds.Played.clear();
        ApplyCookie(cookie, tank);
        c.check(tank);
        EXPECT_FALSE(cookie->Collidable);
        EXPECT_EQ(world->Sounds.Count(14), 1);
        // Kind 13 sets the shield itself, for example 20000 left becomes 32500 + 1000, so the
        // common +1000 is checked for the other kinds only.
        if (c.kind != 13) {
            EXPECT_EQ(tank->ShieldTime, shield + 1000);
        }
        // Kinds 9 to 12 are scores whose cases check the whole total; every other kind only adds
        // the common 100.
        if (c.kind < 9 || c.kind > 12) {
            EXPECT_EQ(GameGeneral->GetScore(1), score + 100);
        }
    }
}

TEST_F(Cookies, MineGunTakenTwice) {
    TPlayerTank* tank = Player(1, 80, 80);
    tank->SetWeapon(1);
    tank->SetAmmo(200);
    ApplyCookie(Cookie(24), tank);
    EXPECT_EQ(tank->Weapon, 5);
    // The first Mine Gun replaces weapon 1 and its 200 shots with weapon 5 and 15; the second adds
    // 15 more.
    EXPECT_EQ(tank->Ammo, 15);
    ApplyCookie(Cookie(24), tank);
    EXPECT_EQ(tank->Ammo, 30);
}

TEST_F(Cookies, GroupEffectsReachOnlyAppearedTanks) {
    TPlayerTank* taker = Player(1, 80, 80);
    TPlayerTank* other = Player(2, 200, 80);
    TEnemyTank* near = Enemy(0, 300, 300);
    // An enemy tank created this way has not yet appeared on the field, which the Hold Enemy check
    // below relies on.
    TEnemyTank* coming = GameGeneral->CreateEnemyTank(0);
    taker->SetLife(4);
    other->SetLife(4);
    // Kind 4 raises the taker to level 3 in speed and fire, while the other player keeps level 1
    // and only gets mode 4.
    ApplyCookie(Cookie(4), taker);
    EXPECT_EQ(taker->SpeedLevel, 3);
    EXPECT_EQ(taker->FireLevel, 3);
    EXPECT_EQ(other->SpeedLevel, 1);
    EXPECT_EQ(other->FireLevel, 1);
    EXPECT_EQ(other->Mode, 4);

    other->SetWeapon(1);
    other->SetAmmo(0);
    // Kind 18 also reaches the other player: life 4 becomes 6 and its empty ammo becomes one
    // AmmoCap[1].
    ApplyCookie(Cookie(18), taker);
    EXPECT_EQ(taker->Life, 8);
    EXPECT_EQ(taker->Ammo, 5 * AmmoCap[taker->Weapon]);
    EXPECT_EQ(other->Life, 6);
    EXPECT_EQ(other->Ammo, AmmoCap[1]);

    ApplyCookie(Cookie(16), taker);
    EXPECT_TRUE(near->Dying);
    EXPECT_FALSE(coming->Dying) << "a tank still spawning is spared";
    EXPECT_FALSE(taker->Dying);
}

TEST_F(Cookies, ComputerTanksTakeOnlyTheirs) {
    struct Case {
        const char* name;
        int kindIndex, weapon, mode, cookie;
        bool taken;
    };
    // kindIndex selects an even or odd enemy kind; taken says whether the computer tank accepts
    // the cookie.
    const Case cases[] = {
        {"even kind, Speed Up", 0, 0, 0, 0, false},
        {"even kind, Caisson for weapon 0", 0, 0, 0, 19, true},
        {"even kind, its own weapon", 0, 2, 0, 21, true},
        {"even kind, another weapon", 0, 2, 0, 22, false},
        {"odd kind, Armor Up", 1, 0, 0, 1, true},
        {"odd kind, a score", 1, 0, 0, 10, false},
        {"mode 4, Hold Enemy", 0, 0, 4, 15, true},
        {"mode 4, a weapon", 0, 0, 4, 20, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh();
        TEnemyTank* tank = Enemy(c.kindIndex, 300, 300);
        tank->SetWeapon(c.weapon);
        tank->SetMode(c.mode);
        TCookieSprite* cookie = Cookie(c.cookie);
        // Collidable is forced on because a new cookie is not takeable for its first 1500 ms; a
        // refused cookie stays collidable.
        cookie->Collidable = true;
        const int score = GameGeneral->GetScore(0);
        ApplyCookie(cookie, tank);
        EXPECT_EQ(!cookie->Collidable, c.taken);
        // A taken cookie adds 100 to side 0's score, and a refused one adds nothing.
        EXPECT_EQ(GameGeneral->GetScore(0), score + (c.taken ? 100 : 0));
    }
}

TEST_F(Cookies, ComputerSideEffects) {
    TPlayerTank* player = Player(1, 80, 80);
    TEnemyTank* taker = Enemy(1, 300, 300);
    TEnemyTank* mate = Enemy(2, 400, 300);
    taker->SetMode(4);
    mate->SetMode(0);

    PlayerFreezeTime = 0;
    ApplyCookie(Cookie(15), taker);
    // Hold Enemy taken by a computer tank freezes the players instead, for 10000.
    EXPECT_EQ(PlayerFreezeTime, 10000);

    auto& reserve = GameGeneral->EnemyReserve;
    reserve.fill(0);
    reserve[5] = 2;
    GameGeneral->SetLives(0, 2);
    ApplyCookie(Cookie(17), taker);
    // +1 UP taken by a computer tank adds one reserve tank at index 5 and one of the taker's own
    // kind (index 1), and lifts side 0's lives from 2 to 4.
    EXPECT_EQ(reserve[5], 3);
    EXPECT_EQ(reserve[1], 1) << "the taker's own kind";
    EXPECT_EQ(reserve[0], 0);
    EXPECT_EQ(GameGeneral->GetLives(0), 4);

    const int mateKind = mate->Kind;
    ApplyCookie(Cookie(4), taker);
    EXPECT_EQ(mate->Kind, mateKind + 1) << "an even kind turns into a bonus carrier";
    EXPECT_EQ(mate->Mode, 4);
    EXPECT_EQ(player->SpeedLevel, 0) << "the other side is left alone";

    ApplyCookie(Cookie(16), taker);
    EXPECT_TRUE(player->Dying);

    // Kind 13 gives mode 3 to the taker and also to its mate.
    ApplyCookie(Cookie(13), taker);
    EXPECT_EQ(taker->Mode, 3);
    EXPECT_EQ(mate->Mode, 3);
}

TEST_F(Cookies, FlagOnGuardFortifiesOrDisarmsTheBase) {
    // A newly created base starts with a guard time of 20000.
    auto* base = dynamic_cast<TFlagSprite*>(world->Items.CreateBase());
    GameGeneral->Flag = base;
    ASSERT_NE(base, nullptr);
    EXPECT_EQ(base->GuardTime, 20000) << "a new base";
    ApplyCookie(Cookie(14), Player(1, 80, 80));
    EXPECT_EQ(base->GuardTime, 30000);
    // Chip values from 40 up at (19, 28) mean the ring of raised walls stands.
    EXPECT_GE(world->Walls->GetChip(19, 28), 40) << "the ring is up";
    TEnemyTank* enemy = Enemy(1, 300, 300);
    enemy->SetMode(4);
    // The same kind taken by a computer tank in mode 4 ends the guard and lowers the ring below
    // 40.
    ApplyCookie(Cookie(14), enemy);
    EXPECT_FALSE(base->Invulnerable);
    EXPECT_LT(world->Walls->GetChip(19, 28), 40) << "the ring is back to bricks";
}

TEST_F(Cookies, TakenCookieFliesToWhereItsEffectShows) {
    struct Case {
        const char* name;
        int kind;
        bool player;
        int side;
        double x, y;
        int alpha;
    };
    // Each row gives where the last keyframe lands: a computer tank's cookie at (320, -16), kind
    // 15 at the base's own spot (320, 464), and scores, lives and equipment at the top or bottom
    // corner of the taker's side, fading to alpha 0.
    const Case cases[] = {
        {"a computer tank's", 1, false, 0, 320, -16, 64},
        {"the base's", 15, true, 1, 320, 464, 64},
        {"a score, player 1", 9, true, 1, -10, -10, 0},
        {"lives, player 2", 17, true, 2, 650, -10, 0},
        {"equipment, player 2", 20, true, 2, 650, 490, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh();
        TTankSprite* tank =
            c.player ? static_cast<TTankSprite*>(Player(c.side, 80, 80)) : Enemy(1, 300, 300);
        TCookieSprite* cookie = Cookie(c.kind);
        // The cookie is allowed to finish blinking in before it is taken, as in a real pickup.
        Run(1500 / 20);
        ApplyCookie(cookie, tank);
        ASSERT_EQ(cookie->KeyframeCount(), 5);
        const TKeyframe& last = cookie->Keyframes.back();
        EXPECT_DOUBLE_EQ(last.X, c.x);
        EXPECT_DOUBLE_EQ(last.Y, c.y);
        EXPECT_EQ(last.Alpha, c.alpha);
        // A width of 96 is three times the cookie's size, which makes that size 32.
        EXPECT_EQ(last.Width, 96) << "three times its size";
    }
}

TEST_F(Cookies, PickupAnimationAndCaptions) {
    TPlayerTank* tank = Player(1, 80, 80);
    GameGeneral->CookiesOnField = 0;
    TCookieSprite* cookie = Cookie(10);
    Run(1500 / 20);
    ApplyCookie(cookie, tank);
    // Taking the cookie shows two captions at first.
    EXPECT_EQ(Captions(), 2);
    // After 16 steps (past 300 ms) one caption is left.
    Run(300 / 20 + 1);
    EXPECT_EQ(Captions(), 1) << "the right-hand copy vanishes where they meet";
    // By 1250 ms in all the cookie has reached (-10, -10) and is dead.
    Run(1250 / 20 - 300 / 20);
    EXPECT_TRUE(cookie->Dead);
    EXPECT_DOUBLE_EQ(cookie->Y, -10) << "a score flies to the top";
    EXPECT_DOUBLE_EQ(cookie->X, -10) << "on player 1's side";
    EXPECT_EQ(GameGeneral->CookiesOnField, 0);
    Run(2000 / 20);
    EXPECT_EQ(Captions(), 0);
}

TEST_F(Cookies, CaptionFonts) {
    struct Case {
        int kind;
        const char* font;
        bool halved;
    };
    const Case cases[] = {
        {1, "Text3", true}, {4, "Text3", false}, {18, "Text3", false}, {10, "Text2", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        Fresh();
        ApplyCookie(Cookie(c.kind), Player(1, 80, 80));
        const TStringSprite* caption = nullptr;
        // The first string sprite at Z 12 is taken to be the caption.
        for (int i = 0; i < world->Engine.Count() && !caption; ++i) {
            const auto* s = dynamic_cast<const TStringSprite*>(world->Engine.Items(i));
            if (s && s->Z == 12) caption = s;
        }
        ASSERT_NE(caption, nullptr);
        TPictureCollectionItem* font = GamePicture(c.font);
        EXPECT_EQ(caption->Image, font);
        // Only Armor Up (kind 1) uses half the font's pattern width and a transformed sprite;
        // kinds 4 and 18 use Text3 at full width, and kind 10 uses Text2.
        EXPECT_EQ(caption->Width, font->PatternWidth() / (c.halved ? 2 : 1));
        EXPECT_EQ(caption->Transformed, c.halved);
        EXPECT_EQ(caption->Content, CookieNames[std::size_t(c.kind)]);
    }
}

TEST_F(Cookies, KindBeyondTheTableOnlyGoes) {
    TPlayerTank* tank = Player(1, 80, 80);
    GameGeneral->CookiesOnField = 0;
    // 25 lies beyond the kinds the effects handle, so taking it only removes the cookie: no score,
    // not even the common 100, and the count drops to 0.
    TCookieSprite* cookie = Cookie(25);
    ApplyCookie(cookie, tank);
    EXPECT_TRUE(cookie->Dead);
    EXPECT_EQ(GameGeneral->GetScore(1), 0);
    EXPECT_EQ(GameGeneral->CookiesOnField, 0);
}

TEST_F(Cookies, DeathDropBands) {
    struct Case {
        int r, weapon, kind;
    };
    // Each row pins one random value: 5 gives 0 and 6 gives 1, 30 gives 3 and 31 gives 9, which
    // shows where those bands begin. The last row shows a weapon-3 tank dropping kind 22.
    const Case cases[] = {{0, 0, 0},    {5, 0, 0},   {6, 0, 1},    {21, 0, 1},   {27, 0, 2},
                          {30, 0, 3},   {31, 0, 9},  {63, 0, 10},  {71, 0, 11},  {76, 0, 12},
                          {84, 0, 13},  {94, 0, 14}, {100, 0, 15}, {104, 0, 16}, {106, 0, 17},
                          {107, 0, 19}, {139, 3, 22}};
    TScriptedRandom random;
    SetGameRandom(&random);
    for (const Case& c : cases) {
        random.Values = {c.r};
        EXPECT_EQ(DeathDrop(c.weapon), c.kind) << c.r;
    }
    // Random numbers are handed back to the game, so later tests are not scripted.
    SetGameRandom(nullptr);
}

TEST_F(Cookies, DroppedThroughTheFieldItems) {
    GameGeneral->CookiesOnField = 0;
    // Kind 18, 60 rounds, dropped at (112, 144) with (296, 40) as its spot.
    world->Items.CreateCookie(18, 296, 40, 60, 112, 144);
    TCookieSprite* cookie = nullptr;
    for (int i = 0; i < world->Engine.Count() && !cookie; ++i)
        cookie = dynamic_cast<TCookieSprite*>(world->Engine.Items(i));
    ASSERT_NE(cookie, nullptr);
    EXPECT_EQ(cookie->Kind, 18);
    EXPECT_DOUBLE_EQ(cookie->X, 112) << "starts where it was dropped";
    EXPECT_DOUBLE_EQ(cookie->Y, 144);
    EXPECT_EQ(GameGeneral->CookiesOnField, 1);
    // The run is 1500 + 60 * 1000 + 5000 = 66500 ms, exactly a 60-round lifetime, and the cookie
    // dies only on the step after that.
    Run((1500 + 60 * 1000 + 5000) / 20);
    EXPECT_FALSE(cookie->Dead) << "lives its 60 rounds";
    EXPECT_EQ(world->Items.KindOf(cookie), TFieldItems::ikCookie);
}

TEST_F(Cookies, HiddenCookieRevealedInItsCell) {
    GameGeneral->CookiesOnField = 0;
    // HiddenCookieKinds[1] holds kind 18; cell (7, 9) becomes (16 * 7, 16 * 9) = (112, 144), and
    // revealing it plays sound 13.
    TCookieSprite* cookie = RevealHiddenCookie(&world->Engine, HiddenCookieKinds[1], 7, 9);
    EXPECT_EQ(cookie->Kind, 18);
    EXPECT_DOUBLE_EQ(cookie->X, 112);
    EXPECT_DOUBLE_EQ(cookie->Y, 144);
    EXPECT_EQ(world->Sounds.Count(13), 1);
    EXPECT_EQ(GameGeneral->CookiesOnField, 1);
    Run(1000 / 20);
    // After it starts moving, the cookie stays within 24 and 16 cells times the field size plus 24
    // on each axis.
    EXPECT_GE(cookie->X, 24);
    EXPECT_LE(cookie->X, 16 * 37 + 24);
    EXPECT_GE(cookie->Y, 24);
    EXPECT_LE(cookie->Y, 16 * 27 + 24);
}

TEST_F(Cookies, TakenByTheTankThatTouchesIt) {
    TPlayerTank* tank = Player(1, 200, 200);
    TCookieSprite* cookie = Cookie(2);
    // The tank sits on the cookie's spot, and the cookie becomes takeable once it has blinked in.
    Run(1500 / 20);
    tank->Collide();
    EXPECT_EQ(tank->FireLevel, 1);
    EXPECT_FALSE(cookie->Collidable);
    // A second collision must not apply the same cookie twice.
    tank->Collide();
    EXPECT_EQ(tank->FireLevel, 1) << "taken once";
}

// ---- the base ----

namespace {

class Base : public Cookies {
protected:
    TFlagSprite* Place() {
        // The base is placed at (320, 464) and recorded as the game's flag, which Fortify and the
        // other base code use.
        auto* base = new TFlagSprite(&world->Engine);
        base->X = 320;
        base->Y = 464;
        GameGeneral->Flag = base;
        return base;
    }
    // The eight ring cells inside the field around the base at (320, 464).
    template <typename F>
    void ForRing(F f) {
        for (int r = 28; r <= 30; ++r)
            for (int c = 19; c <= 22; ++c)
                if (r == 28 || c == 19 || c == 22) f(c, r);
    }
    void ExpectRing(int low, int high) {
        ForRing([&](int c, int r) {
            EXPECT_GE(world->Walls->GetChip(c, r), low) << c << "," << r;
            EXPECT_LE(world->Walls->GetChip(c, r), high) << c << "," << r;
        });
    }
};

}  // namespace

TEST_F(Base, FortifyRaisesTheRingAndRestoresIt) {
    TFlagSprite* base = Place();
    // The first Fortify gives chips 40 to 43 and 10000 of guard; a second one raises them to 56 to
    // 59 and 20000. When the guard runs out the ring returns to 24 to 27.
    base->Fortify(false);
    ExpectRing(40, 43);
    // Row 31 lies outside the field, and its chip of 64 must not be touched.
    EXPECT_EQ(world->Walls->GetChip(19, 31), 64) << "outside the field stays";
    EXPECT_TRUE(base->Invulnerable);
    EXPECT_EQ(base->GuardTime, 10000);
    base->Fortify(false);
    ExpectRing(56, 59);
    EXPECT_EQ(base->GuardTime, 20000);
    Run(30000 / 20);
    ExpectRing(24, 27);
    EXPECT_FALSE(base->Invulnerable);
}

TEST_F(Base, StrongFortifyComesBackAsSteel) {
    TFlagSprite* base = Place();
    // A chip is put into a base cell to show that strong Fortify clears it to -1.
    world->Walls->SetChip(20, 29, 30);
    base->Fortify(true);
    ExpectRing(56, 59);
    EXPECT_EQ(world->Walls->GetChip(20, 29), -1) << "the base cells are cleared";
    Run(30000 / 20);
    // After strong Fortify the ring comes back as 40 to 43, not the 24 to 27 of an ordinary one.
    ExpectRing(40, 43);
}

TEST_F(Base, RingTimerOfTheHardestClass) {
    struct Case {
        int timer, expected;
    };
    for (const Case c : {Case{20000, 35000}, Case{10000, 30000}}) {
        Fresh();
        TFlagSprite* base = Place();
        // Every ring cell starts at chip 61, and the timer of the first one is set, so only the
        // timer's change is being tested.
        ForRing([&](int col, int row) { world->Walls->SetChip(col, row, 61); });
        base->RingTimers[0][0] = c.timer;
        base->Fortify(false);
        // 20000 becomes 35000 and 10000 becomes 30000, and the chips stay at 60 or above.
        EXPECT_EQ(base->RingTimers[0][0], c.expected) << c.timer;
        EXPECT_GE(world->Walls->GetChip(19, 28), 60);
    }
}

TEST_F(Base, DisarmEndsGuardAndRing) {
    TFlagSprite* base = Place();
    base->Fortify(false);
    base->Disarm();
    EXPECT_FALSE(base->Invulnerable);
    ExpectRing(24, 27);
}

TEST_F(Base, DestroyedBaseEndsEveryPlayer) {
    TFlagSprite* base = Place();
    GameGeneral->SpawnPlayer(1, false);
    TPlayerTank* tank = GameGeneral->GetPlayerTank(1);
    ASSERT_NE(tank, nullptr);
    // A destroyed base ends both players: lives go to 0, player 1's tank dies without respawning,
    // and the game's flag is cleared.
    base->TakeDamage(1, 0);
    EXPECT_TRUE(base->Dying);
    EXPECT_TRUE(tank->Dying);
    EXPECT_EQ(GameGeneral->GetLives(1), 0);
    EXPECT_EQ(GameGeneral->GetLives(2), 0);
    EXPECT_EQ(GameGeneral->GetPlayerTank(1), nullptr) << "no tank respawns";
    EXPECT_EQ(GameGeneral->Flag, nullptr);
    Run(900 / 20);
    EXPECT_TRUE(base->Dead) << "gone once the destroyed base has burnt down";
}

TEST_F(Base, ShotsOfAnySideDestroyOnlyAnUnguardedBase) {
    for (const bool guarded : {true, false}) {
        Fresh();
        TFlagSprite* base = Place();
        base->SetGuard(guarded ? 5000 : 0);
        // A level-0 shot of side 1 inside the base's area, moving in direction 2, collides at
        // once.
        auto* shot = new TArmsSprite(&world->Engine, 0);
        shot->Side = 1;
        shot->X = 328;
        shot->Y = 470;
        shot->SetLevel(0);
        shot->SetDirection(2);
        shot->Collide();
        EXPECT_EQ(base->Dying, !guarded);
    }
}

TEST_F(Base, TanksAndBlastsAgainstTheBase) {
    for (const bool guarded : {true, false}) {
        SCOPED_TRACE(guarded);
        Fresh();
        TFlagSprite* base = Place();
        base->SetGuard(guarded ? 5000 : 0);
        // The enemy stands 24 above the base, facing direction 2, while a level-3 blast goes off
        // at (256, 400), close to the witness.
        TEnemyTank* enemy = Enemy(0, 320, 464 - 24);
        enemy->SetDirection(2);
        TPlayerTank* witness = Player(1, 280, 420);
        witness->SetLife(8);
        new TExploseSprite(&world->Engine, 256, 400, 3, 0);
        // Seven steps (150 ms) let the blast reach the witness and the base.
        Run(150 / 20);
        EXPECT_LT(witness->Life, 8) << "the blast is a strong one";
        enemy->Collide();
        EXPECT_EQ(enemy->Dying, guarded) << "a computer tank touching a guarded base is destroyed";
        // The base blocks the enemy whether it is guarded or not; only a guarded one also destroys
        // it.
        EXPECT_FALSE(enemy->PathClear) << "the base stops it";
        EXPECT_FALSE(base->Dying) << "blasts never hurt the base";
    }
}
