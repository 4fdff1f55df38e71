/*
 * Handles bonus cookies and the players' flag. A cookie gets a keyframe script of blinks, a
 * takeable stretch and a fade, and is counted in the director's CookiesOnField. When a tank
 * touches it, ApplyCookie checks whether that tank takes the kind. It then applies the effect to
 * the tank, its side or the other side, adds score and shield, and sends the cookie off with a
 * flying caption. DeathDrop picks a kind by weighted bands. The flag fortifies the 4 x 4 ring of
 * cells around it on timers, saving each chip it replaces and restoring it when its timer runs
 * out.
 */
#include "tank/game/rules/DefineSpriteCookie.h"

#include "tank/game/rules/DefineSpriteGeneral.h"
#include "tank/game/sprites/Random.h"
#include "tank/game/sprites/Rounding.h"

#include <algorithm>

namespace tank {

namespace {

// This is the ammo cap of the tank's weapon, with the weapon clamped into the table.
int Cap(const TTankSprite* tank) {
    return AmmoCap[std::size_t(std::clamp(tank->Weapon, 0, WeaponCount - 1))];
}

bool IsPlayer(const TTankSprite* tank) {
    return dynamic_cast<const TPlayerTank*>(tank) != nullptr;
}

// Every tank of the director's list on the players' (or the computer's) side that has appeared.
// Tanks created meanwhile (a respawn) join the list but have not appeared yet.
template <typename F>
void ForEachTank(bool players, bool appearedOnly, F f) {
    if (!GameGeneral) return;
    for (int i = 0; i < GameGeneral->TankCount(); ++i) {
        TTankSprite* t = GameGeneral->Tanks(i);
        // players picks the side, and appearedOnly skips tanks not yet shown.
        if (IsPlayer(t) == players && (!appearedOnly || t->Appeared())) f(t);
    }
}

TFlagSprite* Base() {
    return GameGeneral ? dynamic_cast<TFlagSprite*>(GameGeneral->Flag) : nullptr;
}

bool ComputerTakes(int kind, const TTankSprite* tank) {
    // A computer tank takes the cookie for its own weapon (19 + weapon). It also takes kinds 0 to
    // 8 if its kind is odd, and in mode 4 it takes kinds 0 to 8 and 13 to 19. An even-kind tank in
    // mode 0 with weapon 2 takes only kind 21.
    return kind == 19 + tank->Weapon || (tank->Kind % 2 != 0 && kind < 9) ||
           (tank->Mode == 4 && (kind < 9 || (kind >= 13 && kind <= 19)));
}

void MakeOdd(TTankSprite* t) {
    // An even kind becomes the next odd one (6 becomes 7); odd kinds stay.
    if (t->Kind % 2 == 0) t->SetKind(t->Kind + 1);
}

void LevelsUp(TTankSprite* t, bool speed, bool life, bool fire) {
    t->SetSlowed(false);
    if (speed) t->SetSpeedLevel(t->SpeedLevel + 1);
    if (life) t->SetLife(t->Life + 1);
    if (fire) t->SetFireLevel(t->FireLevel + 1);
}

void MaxSpeedPower(TTankSprite* t) {
    t->SetSlowed(false);
    t->SetSpeedLevel(t->SpeedLevel + 1);
    t->SetFireLevel(t->FireLevel + 1);
    // Only mode 0 is raised to 4; other modes are kept.
    if (t->Mode == 0) t->SetMode(4);
}

void MaxArmor(TTankSprite* t) {
    t->SetSlowed(false);
    t->SetLife(t->Life + 2);
    t->SetAmmo(t->Ammo + Cap(t));
}

void ApplyEffect(int kind, TTankSprite* tank, bool player) {
    switch (kind) {
        case 0:
        case 1:
        case 2:
        case 3:
            // Kinds 0 to 2 each raise one of speed, life or fire by one, and kind 3 raises all
            // three.
            LevelsUp(tank, kind == 0 || kind == 3, kind == 1 || kind == 3, kind == 2 || kind == 3);
            break;
        case 4:
            if (player) {
                // For players, every appeared player tank gets one step and the taker is then set
                // to speed and fire 3. For the computer, every appeared computer tank turns
                // odd-kinded and gets the step.
                ForEachTank(true, true, MaxSpeedPower);
                tank->SetSpeedLevel(3);
                tank->SetFireLevel(3);
            } else {
                ForEachTank(false, true, [](TTankSprite* t) {
                    MakeOdd(t);
                    MaxSpeedPower(t);
                });
            }
            break;
        case 5:
        case 6:
        case 7:
        case 8:
            tank->SetSlowed(false);
            // Kinds 5 to 8 give modes 1 to 4.
            tank->SetMode(kind - 4);
            break;
        case 9:
        case 10:
        case 11:
        case 12:
            if (GameGeneral)
                GameGeneral->AddScore(tank->Side, std::array{100, 400, 900, 1900}[kind - 9]);
            break;
        case 13:
            if (player)
                tank->SetShield(tank->ShieldTime > 12500 ? tank->ShieldTime + 12500 : 25000);
            else
                ForEachTank(false, false, [](TTankSprite* t) { t->SetMode(3); });
            break;
        case 14:
            if (TFlagSprite* base = Base()) {
                // The players' side fortifies the flag and the computer's side disarms it; with no
                // flag nothing happens.
                if (player)
                    base->Fortify(false);
                else
                    base->Disarm();
            }
            break;
        case 15:
            if (player)
                EnemyFreezeTime = EnemyFreezeTime <= 10000 ? 20000 : EnemyFreezeTime + 10000;
            else
                PlayerFreezeTime = 10000;
            break;
        case 16:
            // Every appeared tank of the opposing side loses its life.
            ForEachTank(!player, true, [](TTankSprite* t) { t->SetLife(0); });
            break;
        case 17:
            if (!GameGeneral) break;
            if (player) {
                GameGeneral->GainLife(tank->Side);
            } else {
                auto& reserve = GameGeneral->EnemyReserve;
                for (int k = 0; k < EnemyKindCount; ++k) {
                    // Each reserve kind that still has tanks, and the taker's own kind - 4 entry,
                    // gets one more tank and one life for side 0.
                    if (reserve[std::size_t(k)] == 0 && k != tank->Kind - 4) continue;
                    reserve[std::size_t(k)] += 1;
                    GameGeneral->GainLife(0);
                }
            }
            break;
        case 18:
            if (player) {
                ForEachTank(true, true, MaxArmor);
                // Every appeared player tank gets 2 life and a cap of ammo, and the taker is then
                // set to life 8 and five caps.
                tank->SetLife(8);
                tank->SetAmmo(5 * Cap(tank));
            } else {
                ForEachTank(false, true, [](TTankSprite* t) {
                    MakeOdd(t);
                    MaxArmor(t);
                });
            }
            break;
        case 19:
            tank->SetAmmo(tank->Ammo + Cap(tank));
            break;
        default:  // 20 to 24: the weapons
            // A new weapon empties the old ammo, while the current weapon just adds a cap. Weapon
            // 1 taking kind 22 ends with weapon 3 and one cap of weapon 3's ammo.
            if (kind - 19 != tank->Weapon) tank->SetAmmo(0);
            tank->SetWeapon(kind - 19);
            tank->SetAmmo(tank->Ammo + Cap(tank));
            break;
    }
}

// The cookie grows, blinks and flies to where its effect shows.
void AnimatePickup(TCookieSprite* cookie, int kind, const TTankSprite* tank, bool player) {
    // This stops the cookie being taken again while it flies off.
    cookie->Collidable = false;
    cookie->ClearKeyframes();
    TKeyframe k;
    cookie->CaptureKeyframe(k);
    // The cookie doubles in size about its centre while blinking through four 250-unit keyframes.
    k.X = cookie->X - cookie->Width / 2;
    k.Y = cookie->Y - cookie->Height / 2;
    k.Width = 2 * cookie->Width;
    k.Height = 2 * cookie->Height;
    k.Duration = 250;
    for (const int alpha : {255, 64, 255, 64}) {
        k.Alpha = alpha;
        cookie->AddKeyframe(k);
    }
    k.Width = 3 * cookie->Width;
    k.Height = 3 * cookie->Height;
    if (!player) {
        // Computer pickups fly to (320, -16) and kinds 14 to 16 to (320, 464). Other player
        // pickups go to x = 660 * Side - 670 (Side 1 gives -10, Side 2 gives 650), with score and
        // life kinds going up and the rest down.
        k.X = 320, k.Y = -16, k.Alpha = 64;
    } else if (kind >= 14 && kind <= 16) {
        k.X = 320, k.Y = 464, k.Alpha = 64;
    } else {
        const bool top = (kind >= 9 && kind <= 12) || kind == 17;
        k.X = 660 * tank->Side - 670, k.Y = top ? -10 : 490, k.Alpha = 0;
    }
    cookie->AddKeyframe(k);
}

// Two copies of the caption fly in from both sides and meet over the cookie.
void ShowCaption(const TCookieSprite* cookie, int kind) {
    TSprite* engine = cookie->Engine;
    if (!engine) return;
    const int cw = cookie->Width, ch = cookie->Height;
    const int cx = Trunc(cookie->X), cy = Trunc(cookie->Y);
    for (int i = 0; i < 2; ++i) {
        auto* text = new TStringSprite(engine);
        text->UseWorldPosition = true;
        // Kinds 0 to 8 use half-size Text3, except big kinds 4 and 18, which use Text3 at full
        // size; other kinds use Text2.
        const bool big = kind == 4 || kind == 18;
        text->AssignImage(GamePicture(kind < 9 || big ? "Text3" : "Text2"));
        if (kind < 9 && !big) {
            text->Transformed = true;
            text->Width /= 2;
            text->Height /= 2;
        }
        text->SetText(CookieNames[std::size_t(kind)]);
        const int tw = text->Width * text->LineLength, th = text->Height * text->LineCount;
        // Copy i starts from 640 * i - 16 plus centring, one from each side, and both slide to the
        // cookie's x in 300 units.
        text->X = (cw - tw) / 2 + 640 * i - 16;
        text->Y = cy + (ch - th) / 2;
        text->SetZ(12);
        TKeyframe k;
        text->CaptureKeyframe(k);
        k.X = cx + (cw - tw) / 2;
        k.Duration = 300;
        // The copy from the right is killed on arrival. The left one drops 5, then rises 35 over
        // 1400 before it is killed.
        if (i == 1) k.OnDone = TAutoSprite::KillOnDone;
        text->AddKeyframe(k);
        k.OnDone = nullptr;
        k.Y += 5;
        text->AddKeyframe(k);
        k.Y -= 35;
        k.Duration = 1400;
        k.OnDone = TAutoSprite::KillOnDone;
        text->AddKeyframe(k);
    }
}

}  // namespace

const std::array<const char*, CookieKindCount> CookieNames = {
    "Speed Up",
    "Armor Up",
    "Power Up",
    "LEVEL UP",
    " MAX \xffSpeed\xffPower",
    "[ AmphiTank ]",
    "[ AntiSkid ]",
    "[ Shield of Moon ]",
    "[ Memory of Sea ]",
    "+ 200",
    "+ 500",
    "+1000",
    "+2000",
    "Who PA Who",
    "Flag On Guard",
    "Hold Enemy",
    "Bomb !!",
    "+1 UP !!!",
    "  MAX  \xff"
    "Caisson\xff Armor ",
    "Caisson",
    "[ Rapid Gun ]",
    "[ Fire Gun ]",
    "[ AP Gun ]",
    "[ Explosion Gun ]",
    "[ Mine ]",
};

// ---- TCookieSprite ----

TCookieSprite::TCookieSprite(TSprite* parent) : TAutoSprite(parent) {}

// rounds sets how long the cookie stays fully shown, at 1000 units per round.
TCookieSprite* TCookieSprite::CreateAt(TSprite* parent, int x, int y, int rounds) {
    auto* c = new TCookieSprite(parent);
    c->Transformed = true;
    c->AssignImage(GamePicture("Cookie"));
    c->SetKind(0);
    c->X = x;
    c->Y = y;
    c->Alpha = 128;
    c->SetZ(11);
    // The cookie can be taken only after CollidableOnDone, which fires after 1000 units of
    // blinking and a 500 fade-in.
    c->Collidable = false;
    TKeyframe k;
    c->CaptureKeyframe(k);
    const auto add = [&](int duration, int alpha, TSpriteEvent onDone = nullptr) {
        k.Duration = duration;
        k.Alpha = alpha;
        k.OnDone = std::move(onDone);
        c->AddKeyframe(k);
    };
    for (const int alpha : {255, 128, 255, 128}) add(250, alpha);
    add(500, 256, TAutoSprite::CollidableOnDone);
    for (int i = 0; i < rounds; ++i) {
        add(500, 192);
        add(500, 256);
    }
    for (int i = 0; i < 5; ++i) {
        add(500, 64);
        add(500, 128);
    }
    // After the five last fade pairs, 5000 units in all, the cookie is killed.
    c->OnEmpty = TAutoSprite::KillOnDone;
    // KilledOnDone takes the count off again.
    if (GameGeneral) GameGeneral->CookiesOnField += 1;
    return c;
}

void TCookieSprite::SetKind(int k) {
    Kind = k;
    AnimStart = k;
}

void TCookieSprite::KilledOnDone() {
    if (GameGeneral) GameGeneral->CookiesOnField -= 1;
}

TCookieSprite* RevealHiddenCookie(TSprite* parent, int kind, int col, int row) {
    const int x = 16 * Rand(38) + 24;
    const int y = 16 * Rand(28) + 24;
    // 60 rounds keep a revealed cookie shown for 60000 units before it fades.
    TCookieSprite* cookie = TCookieSprite::CreateAt(parent, x, y, 60);
    cookie->SetKind(kind);
    cookie->X = 16 * col;
    cookie->Y = 16 * row;
    PlaySound(13, true);
    return cookie;
}

int DeathDrop(int weapon) {
    struct TBand {
        int last, kind;
    };
    static constexpr TBand Bands[] = {{5, 0},    {21, 1},   {27, 2},  {30, 3},  {50, 9},
                                      {63, 10},  {71, 11},  {76, 12}, {84, 13}, {94, 14},
                                      {100, 15}, {104, 16}, {106, 17}};
    // The first band whose last value is not below r gives the kind: r = 22 gives 2 and r = 50
    // gives 9. Past 106 the drop is the dead tank's own weapon cookie.
    const int r = Rand(140);
    for (const TBand& b : Bands)
        if (r <= b.last) return b.kind;
    return 19 + weapon;
}

void ApplyCookie(TCookieSprite* cookie, TTankSprite* tank) {
    const bool player = IsPlayer(tank);
    const int kind = cookie->Kind;
    // A cookie that a computer tank passes over stays on the field.
    if (!player && !ComputerTakes(kind, tank)) return;
    // An unknown kind is removed without effect.
    if (kind < 0 || kind >= CookieKindCount) {
        cookie->Collidable = false;
        TAutoSprite::KillOnDone(cookie);
        return;
    }
    ApplyEffect(kind, tank, player);
    if (GameGeneral) GameGeneral->AddScore(tank->Side, 100);
    // Each pickup adds 1000 shield on top of whatever the effect set.
    tank->SetShield(tank->ShieldTime + 1000);
    PlaySound(14, true);
    AnimatePickup(cookie, kind, tank, player);
    ShowCaption(cookie, kind);
}

// ---- TFlagSprite ----

int FortifyClass(int chip) {
    if (chip >= 40 && chip <= 55) return 1;
    if (chip >= 56 && chip <= 59) return 2;
    if (chip >= 60 && chip <= 64) return 3;
    return 0;
}

TFlagSprite::TFlagSprite(TSprite* parent) : TLifeSprite(parent) {
    Life = 1;
    AssignImage(GamePicture("Flag"));
    AnimCount /= 3;
    AnimLooped = true;
    AnimSpeed = 0.0015;
    SetZ(6);
    Side = -1;
}

int TFlagSprite::RingCol() const {
    // The 4 x 4 ring starts one cell left of and above the flag's cell: X = 200 gives column 11.
    return Trunc(X / 16) - 1;
}

int TFlagSprite::RingRow() const {
    return Trunc(Y / 16) - 1;
}

bool TFlagSprite::InField(int i, int j) const {
    const int c = RingCol() + i, r = RingRow() + j;
    return c >= FieldFirst && c <= FieldLastCol && r >= FieldFirst && r <= FieldLastRow;
}

TRect TFlagSprite::GetWorldBounds() const {
    const int x = Trunc(WorldX()), y = Trunc(WorldY());
    // While guarded, the flag's hit box is 6 pixels larger on each side; otherwise it is 3 pixels
    // smaller.
    if (GuardTime > 0) return Bounds(x - 6, y - 6, Width + 12, Height + 12);
    return Bounds(x + 3, y + 3, Width - 6, Height - 6);
}

TRect TFlagSprite::GetPaintRect() const {
    return Bounds(Trunc(WorldX()), Trunc(WorldY()), Width, Height);
}

void TFlagSprite::SetGuard(int time) {
    GuardTime = time;
    Invulnerable = time > 0;
    // The third strip shows the guard, and Advance returns to the first when the guard ends.
    if (time > 0) AnimStart = 2 * AnimCount;
}

void TFlagSprite::SaveRing() {
    for (int j = 0; j < 4; ++j) {
        for (int i = 0; i < 4; ++i) {
            // A cell still on a timer keeps its earlier saved chip, so a renewed fortify never
            // saves its own walls.
            if (RingTimers[i][j] > 0) continue;
            if (BaseCell(i, j)) {
                SavedChips[i][j] = -1;
                continue;
            }
            const int chip = WallChip(RingCol() + i, RingRow() + j);
            // Chips from 40 up are restored as they are; lower ones come back as 24 + Rand(4).
            SavedChips[i][j] = chip >= 40 ? chip : 24 + Rand(4);
        }
    }
}

void TFlagSprite::Fortify(bool strong) {
    SaveRing();
    // The guard lasts 10000, or adds 10000 if already guarded.
    SetGuard(GuardTime > 0 ? GuardTime + 10000 : 10000);
    for (int j = 0; j < 4; ++j) {
        for (int i = 0; i < 4; ++i) {
            if (BaseCell(i, j) || !InField(i, j)) continue;
            const int col = RingCol() + i, row = RingRow() + j;
            // Class 0 cells become chips from 40, class 1 from 56, and classes 2 and 3 from 60,
            // each plus Rand(4).
            int c = FortifyClass(WallChip(col, row));
            // A strong fortify first lifts weak cells to class 1 and saves a 40-band chip, so
            // walls remain when the ring lapses.
            if (strong && c <= 1) {
                SetWallChip(col, row, 40 + Rand(4));
                SavedChips[i][j] = 40 + Rand(4);
                c = 1;
            }
            // Class-3 cells with over 15000 left are extended by 15000; every other cell restarts
            // at 30000.
            if (c >= 3 && RingTimers[i][j] > 15000)
                RingTimers[i][j] += 15000;
            else
                RingTimers[i][j] = 30000;
            SetWallChip(col, row, (c == 0 ? 40 : c == 1 ? 56 : 60) + Rand(4));
        }
    }
    // The 2 x 2 centre of the ring is emptied on every fortify.
    for (int j = 1; j <= 2; ++j)
        for (int i = 1; i <= 2; ++i) SetWallChip(RingCol() + i, RingRow() + j, -1);
}

void TFlagSprite::Disarm() {
    Move(30000);
}

void TFlagSprite::Advance(int moveCount) {
    if (GuardTime > 0) {
        GuardTime -= moveCount;
        if (GuardTime <= 0) {
            Invulnerable = false;
            AnimStart = 0;
        }
    }
    for (int j = 0; j < 4; ++j) {
        for (int i = 0; i < 4; ++i) {
            if (RingTimers[i][j] <= 0) continue;
            RingTimers[i][j] -= moveCount;
            // When a cell's timer runs out, the chip SaveRing recorded for it comes back.
            if (RingTimers[i][j] <= 0) SetWallChip(RingCol() + i, RingRow() + j, SavedChips[i][j]);
        }
    }
    TLifeSprite::Advance(moveCount);
}

void TFlagSprite::BeginDying() {
    if (Dying) return;
    // The second strip plays the flag's death.
    AnimStart = AnimCount;
    AnimPos = 0;
    AnimSpeed = 0.008;
    if (GameGeneral) {
        for (int p = 1; p <= GameGeneral->PlayerCount(); ++p) {
            GameGeneral->SetLives(p, 0);
            if (TPlayerTank* tank = GameGeneral->GetPlayerTank(p)) tank->SetLife(0);
            GameGeneral->SetLives(p, 0);
        }
        // With Flag cleared, Base() finds no flag, so a kind-14 cookie then does nothing.
        if (GameGeneral->Flag == this) GameGeneral->Flag = nullptr;
    }
    PlaySound(6 + Rand(2), true);
    TLifeSprite::BeginDying();
}

}  // namespace tank
