/*
 * Defines the tank sprites and the shared services they use: sound, write-failure reports, ground
 * and wall maps and the field items, each reached through a file-level pointer that is checked for
 * null first. TLifeSprite keeps life between 0 and 8 and switches to a one-time dying animation at
 * zero. TTankSprite adds speed and fire levels, weapon, heat and cooldown, lane-bound movement and
 * contact rules. Its damage handling downgrades the tank, drops cookies and adds score through
 * GameGeneral, and it fires shots or lays mines. Think handles spawn and cooldown timers and, for
 * TPlayerTank, the input bits; Advance collides, moves and counts down the shield and flash
 * timers.
 */
#include "tank/game/rules/DefineSpriteTank.h"

#include "tank/game/rules/DefineSpriteArms.h"
#include "tank/game/rules/DefineSpriteGeneral.h"
#include "tank/game/sprites/DefineSpriteMaps.h"
#include "tank/game/sprites/DefineSpriteText.h"
#include "tank/game/sprites/Random.h"
#include "tank/game/sprites/Rounding.h"

#include <algorithm>
#include <cstdio>

namespace tank {

namespace {

TGameWindowHooks* gWindowHooks = nullptr;
TFieldItems* gFieldItems = nullptr;

}  // namespace

TChipsSprite* GroundMap = nullptr;
TChipsSprite* WallMap = nullptr;
int EnemyFreezeTime = 0;
int PlayerFreezeTime = 0;

void SetGameWindowHooks(TGameWindowHooks* hooks) {
    gWindowHooks = hooks;
}

void PlaySound(int index, bool broadcast) {
    // Without hooks sound is silently skipped.
    if (!gWindowHooks) return;
    try {
        gWindowHooks->PlaySound(index, broadcast);
    } catch (...) {
        // A missing or failing sound never stops the game.
    }
}

void LogWriteFailure(const QString& fileName, const QString& error) {
    qWarning("tank: cannot write %s: %s", qUtf8Printable(fileName), qUtf8Printable(error));
}

void ReportWriteFailure(const QString& fileName, const QString& error) {
    LogWriteFailure(fileName, error);
    // The failure is always logged, and passed on to the window only when hooks are set.
    if (gWindowHooks) gWindowHooks->WriteFailed(fileName, error);
}

TPictureCollectionItem* GamePicture(const char* name) {
    // The name is read as Latin-1; without an image list the result is nullptr.
    return GameImageList ? GameImageList->Find(QString::fromLatin1(name)) : nullptr;
}

void SetFieldItems(TFieldItems* items) {
    gFieldItems = items;
}
TFieldItems* FieldItems() {
    return gFieldItems;
}

int GroundChip(int col, int row) {
    // Without maps both lookups return -1. Passable then lets every cell through, and MoveOnLane
    // never counts a cell as ice.
    return GroundMap ? GroundMap->GetChip(col, row) : -1;
}
int WallChip(int col, int row) {
    return WallMap ? WallMap->GetChip(col, row) : -1;
}
void SetWallChip(int col, int row, int chip) {
    if (WallMap) WallMap->SetChip(col, row, chip);
}

// ---- TLifeSprite ----

TLifeSprite::TLifeSprite(TSprite* parent) : TImageSprite(parent) {
    Collidable = true;
}

void TLifeSprite::SetLife(int value) {
    // Setting the same value again returns early, so a life already at 0 does not start dying a
    // second time.
    if (value == Life) return;
    // For example, a value of 12 is stored as 8, and -3 is stored as 0, which begins dying.
    Life = std::clamp(value, 0, 8);
    if (Life == 0) BeginDying();
}

void TLifeSprite::BeginDying() {
    // A dying sprite stops colliding and plays its animation once; Advance kills it on the last
    // frame.
    Collidable = false;
    Dying = true;
    AnimLooped = false;
}

void TLifeSprite::TakeDamage(int amount, int) {
    if (Life > 0 && amount > 0 && !Invulnerable) SetLife(Life - amount);
}

void TLifeSprite::MutualDamage(TLifeSprite* other) {
    // An invulnerable sprite deals 100, more than any clamped life; otherwise both sides lose the
    // smaller life, so 3 against 2 costs each of them 2.
    const int amount = Invulnerable ? 100 : std::min(Life, other->Life);
    other->TakeDamage(amount, Side);
    TakeDamage(amount, other->Side);
}

void TLifeSprite::Advance(int moveCount) {
    if (BlastImmunity > 0) BlastImmunity -= moveCount;
    if (BurnImmunity > 0) BurnImmunity -= moveCount;
    // The sprite is removed once the one-time dying animation reaches its last frame.
    if (Dying && !AnimLooped && AnimPos >= AnimCount - 1) Kill();
    TImageSprite::Advance(moveCount);
}

// ---- TTankSprite ----

TTankSprite::TTankSprite(TSprite* parent) : TLifeSprite(parent) {
    AssignImage(GamePicture("Tank Out"));
    AnimLooped = true;
    AnimSpeed = 0.012;
    SetZ(2);
    Life = 2;
    OverlayImage = GamePicture("Tank_L");
    Ring = new TImageSprite(this);
    Ring->Visible = false;
    Ring->AssignImage(GamePicture("Tank_T"));
    Ring->X = -8;
    Ring->Y = -8;
    Ring->Collidable = false;
    // The ring image holds three frame sets; ShowRingFreeze picks one by setting AnimStart to 0,
    // AnimCount or 2 * AnimCount.
    Ring->AnimCount = Ring->AnimCount / 3;
    Ring->AnimSpeed = 0.015;
    Ring->AnimLooped = true;
    // Ids are redrawn until GameGeneral reports none in use, and the tank then registers itself;
    // the destructor removes it again.
    do {
        UniqueId = Rand(2147483647);
    } while (GameGeneral && GameGeneral->HasTankId(UniqueId));
    if (GameGeneral) GameGeneral->AddTank(this);
}

TTankSprite::~TTankSprite() {
    if (GameGeneral) GameGeneral->RemoveTank(this);
}

int TTankSprite::FacingDirection() const {
    // The direction is read back from the current pattern start, so it follows the last pattern
    // Drive chose. A tank with no frames falls back to Direction.
    return AnimCount > 0 ? (AnimStart / (AnimCount * 28)) & 3 : Direction;
}

void TTankSprite::SetDirection(int d) {
    Direction = d & 3;
    AnimStart = TankPattern(Direction);
}

void TTankSprite::SetKind(int k) {
    Kind = std::clamp(k, 0, 27);
    // While the tank is still spawning its pattern is left alone; Think sets it once the spawn
    // ends.
    if (SpawnTime <= 0) AnimStart = TankPattern(Direction);
}

void TTankSprite::ApplySizeBit() {
    // Only player kinds 0 to 3 change: the low bit is set when SpeedLevel + FireLevel is at least
    // 3, so kind 2 at speed 2 and fire 1 becomes 3.
    if (Kind < 4) SetKind((Kind & ~1) + (SpeedLevel + FireLevel >= 3 ? 1 : 0));
}

void TTankSprite::SetSpeedLevel(int level) {
    // Players use levels 0 to 3 at table indices 0 to 3; computer tanks use -4 to 4 at index level
    // + 8. Player level 0 gives MaxSpeed 650 and Accel 60.
    if (Side > 0) {
        level = std::clamp(level, 0, 3);
        MaxSpeed = SpeedLevelMax(TankSpeedLevels[level]);
        Accel = SpeedLevelAccel(TankSpeedLevels[level]);
        const bool changed = level != SpeedLevel;
        SpeedLevel = level;
        if (changed) NotifyHud(4, true);
        ApplySizeBit();
    } else {
        level = std::clamp(level, -4, 4);
        MaxSpeed = SpeedLevelMax(TankSpeedLevels[level + 8]);
        Accel = SpeedLevelAccel(TankSpeedLevels[level + 8]);
        SpeedLevel = level;
    }
    // The slowdown is applied after each recompute, so SetSlowed only has to call this again.
    if (Slowed) MaxSpeed /= 4;
}

void TTankSprite::SetFireLevel(int level) {
    if (level == FireLevel) return;
    FireLevel = std::clamp(level, 0, 3);
    // MaxHeat runs from 24 at fire level 0 to 48 at level 3.
    MaxHeat = 24 + 8 * FireLevel;
    NotifyHud(5, true);
    ApplySizeBit();
}

void TTankSprite::SetWeapon(int weapon) {
    if (weapon == Weapon) return;
    Weapon = weapon;
    NotifyHud(3, true);
}

void TTankSprite::SetAmmo(int ammo) {
    if (ammo == Ammo) return;
    // The cap is five times the weapon's AmmoCap, with the weapon index kept in range: weapon 3
    // caps at 50.
    Ammo = std::clamp(ammo, 0, 5 * AmmoCap[std::clamp(Weapon, 0, WeaponCount - 1)]);
    NotifyHud(3, false);
}

void TTankSprite::SetShield(int time) {
    ShieldTime = time;
    Invulnerable = time > 0;
    // Only shields of 3000 or more show the ring; shorter ones blink in Paint instead.
    if (time >= 3000) {
        Ring->AnimStart = 0;
        Ring->Visible = true;
    }
}

void TTankSprite::SetMode(int mode) {
    if (mode == Mode) return;
    Mode = mode;
    NotifyHud(6, true);
    // A tank in any mode is drawn at Z 1, otherwise at 2.
    SetZ(mode != 0 ? 1 : 2);
}

void TTankSprite::SetSlowed(bool slowed) {
    if (slowed == Slowed) return;
    Slowed = slowed;
    SetSpeedLevel(SpeedLevel);
}

void TTankSprite::NotifyHud(int slot, bool flash) {
    if (GameGeneral) GameGeneral->RefreshHud(Side, slot, flash);
}

TRect TTankSprite::FrontRect() const {
    const int x = Trunc(X), y = Trunc(Y);
    // The strip lies just past the side the tank faces: 48 wide and 16 deep when facing up or
    // down, 16 wide and 48 deep when facing left or right.
    switch (Direction) {
        case 0:
            return Bounds(x - 8, y - 8, 48, 16);
        case 1:
            return Bounds(x + 24, y - 8, 16, 48);
        case 2:
            return Bounds(x - 8, y + 24, 48, 16);
        default:
            return Bounds(x - 8, y - 8, 16, 48);
    }
}

TRect TTankSprite::GetWorldBounds() const {
    const int x = Trunc(WorldX()), y = Trunc(WorldY());
    // An invulnerable tank's hit box grows by 6 on each side; otherwise it shrinks by 3.
    if (Invulnerable) return Bounds(x - 6, y - 6, Width + 12, Height + 12);
    return Bounds(x + 3, y + 3, Width - 6, Height - 6);
}

TRect TTankSprite::GetPaintRect() const {
    return Bounds(Trunc(WorldX()), Trunc(WorldY()), Width, Height);
}

void TTankSprite::ShowRingFreeze(int freezeTime) {
    if (freezeTime > 5000)
        Ring->AnimStart = Ring->AnimCount;
    else if (freezeTime > 1000)
        Ring->AnimStart = 2 * Ring->AnimCount;
    else if (freezeTime > 0)
        Ring->AnimStart = 0;
    // The ring shows only while the tank is alive and either frozen for more than 1000 or shielded
    // for 3000 or more.
    Ring->Visible = !Dying && (freezeTime > 1000 || ShieldTime >= 3000);
}

void TTankSprite::Think() {
    // A killed tank waits in the list until it is freed; it no longer decides.
    if (Dead || Dying || !Active) return;
    if (SpawnTime > 0) {
        // Each Think takes 33 off SpawnTime. When it runs out the tank switches to its driving
        // picture and a still, direction-based pattern.
        SpawnTime -= 33;
        if (SpawnTime <= 0) {
            AssignImage(GamePicture("Tank"));
            AnimCount = AnimCount / 224;
            AnimLooped = true;
            AnimSpeed = 0;
            AnimStart = TankPattern(Direction);
        }
    } else if (Cooldown > -180) {
        // Cooldown falls by 60 per Think until it is no longer above -180, so it bottoms out
        // between -180 and -240; Drive fires whenever it is at or below 0.
        Cooldown -= 60;
    }
}

void TTankSprite::Drive(int command) {
    if (Dying) return;
    AnimSpeed = Speed / 100000.0;
    // Braking is twice Accel, and on ice both braking and acceleration fall to an eighth: Accel 60
    // brakes by 120, or 15 on ice.
    const int brake = OnIce ? (2 * Accel) / 8 : 2 * Accel;
    if (command >= 0 && command <= 3) {
        // The same direction speeds up to MaxSpeed. A new direction first brakes and turns only
        // once speed is 200 or less, keeping the remainder: 150 turns with 50.
        if (command == Direction) {
            Speed += OnIce ? Accel / 8 : Accel;
            if (MaxSpeed < Speed) Speed = MaxSpeed;
        } else {
            Speed -= brake;
            if (Speed <= 200) {
                Direction = command;
                Speed = 200 - Speed;
            }
        }
        // The pattern follows the command at once, so FacingDirection shows the requested heading
        // even before the turn.
        AnimStart = TankPattern(command);
    } else if (command == 4) {
        Speed = std::max(0, Speed - brake);
    } else if (command == 5 || command == 6) {
        // Firing needs heat below MaxHeat and a cooldown at or below zero. Command 5 fires the
        // main gun; command 6 fires the current weapon when ammo is left.
        if (Heat >= MaxHeat || Cooldown > 0) return;
        if (command == 5)
            Fire(0);
        else if (Ammo > 0)
            Fire(Weapon);
    }
}

bool TTankSprite::Passable(int col, int row) const {
    // Wall chips of 24 or more always block; ground chips of 4 or more block unless Mode is 1.
    if (WallChip(col, row) >= 24) return false;
    return Mode == 1 || GroundChip(col, row) < 4;
}

void TTankSprite::MoveOnLane(int moveCount) {
    const int col = Round(X / 16), row = Round(Y / 16);
    if (Mode == 2) {
        OnIce = false;
    } else {
        int ice = 0;
        // Ground chips 0 to 3 count as ice, and the unsigned cast keeps -1 out. Two of the four
        // cells under the tank make it OnIce; Mode 2 is never on ice.
        for (const TStep& s : {TStep{0, 0}, TStep{1, 0}, TStep{0, 1}, TStep{1, 1}})
            ice += unsigned(GroundChip(col + s.dx, row + s.dy)) <= 3 ? 1 : 0;
        OnIce = ice >= 2;
    }
    // The coordinate across the direction of travel snaps to the lane, so a tank moving up or down
    // gets X = 16 * col.
    if (Direction == 0 || Direction == 2)
        X = 16.0 * col;
    else
        Y = 16.0 * row;
    const TStep d = DirectionStep(Direction);
    const double step = Speed / 10000.0 * moveCount;
    const double newX = X + step * d.dx, newY = Y + step * d.dy;
    // The cell ahead of the leading edge is found, and the two cells the front would cover are
    // both tested.
    const int tc = Round((8 * d.dx + newX) / 16), tr = Round((8 * d.dy + newY) / 16);
    bool passable;
    switch (Direction) {
        case 0:
            passable = Passable(tc, tr) && Passable(tc + 1, tr);
            break;
        case 1:
            passable = Passable(tc + 1, tr) && Passable(tc + 1, tr + 1);
            break;
        case 2:
            passable = Passable(tc, tr + 1) && Passable(tc + 1, tr + 1);
            break;
        default:
            passable = Passable(tc, tr) && Passable(tc, tr + 1);
            break;
    }
    // PathClear may already be false from a contact found during Collide in Advance. Either way
    // the tank stops dead instead of moving part of the way.
    if (!passable) PathClear = false;
    if (passable && PathClear) {
        X = newX;
        Y = newY;
    } else {
        Speed = 0;
    }
}

void TTankSprite::Advance(int moveCount) {
    if (!Dying && SpawnTime <= 0) {
        // PathClear is reset before Collide so that only contacts from this step can block the
        // move.
        PathClear = true;
        Collide();
    }
    // A contact may have destroyed the tank: its blast must not be pulled onto a lane.
    if (!Dying && SpawnTime <= 0) {
        switch (Mode) {
            case 1:
                // Modes 1 and 4 cycle through four overlay frames at 3 per 1000 time units; modes
                // 2 and 3 pick a frame by direction.
                OverlayPattern = FloatMod(OverlayPattern + 3.0 * moveCount / 1000, 4);
                break;
            case 2:
                OverlayPattern = Direction + 4;
                break;
            case 3:
                OverlayPattern = Direction + 8;
                break;
            case 4:
                OverlayPattern = FloatMod(OverlayPattern + 3.0 * moveCount / 1000, 4) + 12;
                break;
            default:
                break;
        }
        if (ShieldTime > 0) {
            ShieldTime -= moveCount;
            // When the shield runs out the tank loses invulnerability; below 3000 the ring is
            // hidden while it shows frame set 0.
            if (ShieldTime <= 0)
                Invulnerable = false;
            else if (ShieldTime < 3000 && Ring->AnimStart == 0)
                Ring->Visible = false;
        }
        if (HitFlashTime > 0) {
            HitFlashTime -= moveCount;
            if (HitFlashTime <= 0) AnimStart = TankPattern(Direction);
        }
        // A stationary tank takes its Direction from the pattern, so a turn requested at zero
        // speed still counts.
        if (Speed > 0)
            MoveOnLane(moveCount);
        else
            Direction = FacingDirection();
    }
    TLifeSprite::Advance(moveCount);
}

void TTankSprite::HandleContact(TSprite* other, bool& done) {
    done = true;
    TFieldItems* items = FieldItems();
    const TFieldItems::TItemKind kind = items ? items->KindOf(other) : TFieldItems::ikNone;
    if (dynamic_cast<TTankSprite*>(other) || kind == TFieldItems::ikBase) {
        const double dxp = other->X - X, dyp = other->Y - Y;
        double ahead, side;
        switch (Direction) {
            case 0:
                ahead = -dyp, side = dxp;
                break;
            case 1:
                ahead = dxp, side = dyp;
                break;
            case 2:
                ahead = dyp, side = dxp;
                break;
            default:
                ahead = -dxp, side = dyp;
                break;
        }
        // Another tank or the base at least 8 ahead and within 24 to either side blocks this step.
        // Facing up with the other 20 above and 10 to the right gives ahead 20, side 10: blocked.
        if (ahead >= 8 && side >= -24 && side <= 24) PathClear = false;
        return;
    }
    switch (kind) {
        case TFieldItems::ikMine:
            TouchMine(other);
            break;
        case TFieldItems::ikFire:
            // Fire hurts only once it is burning, when the tank is not immune and the fire is not
            // on its side. Immunity then lasts 1500 after fire from side 0 or below, 750
            // otherwise.
            if (BurnImmunity > 0 || !items->FireBurning(other) || SameSide(other)) break;
            TakeDamage(1, other->Side);
            BurnImmunity = other->Side < 0 ? 1500 : 750;
            break;
        case TFieldItems::ikCookie:
            items->ApplyCookie(other, this);
            break;
        default:
            break;
    }
}

void TTankSprite::TouchMine(TSprite* mine) {
    TFieldItems* items = FieldItems();
    const int level = items->MineLevel(mine), side = mine->Side;
    // Mode 2 passes over every mine but level 3, and mines of the tank's own side are ignored.
    if ((Mode == 2 && level != 3) || SameSide(mine)) return;
    items->ExplodeMine(mine);
    // If the explosion left the tank no longer collidable, it gets no slowdown and no throw.
    if (!Collidable) return;
    if (!Invulnerable && level >= 1 && Mode != 2 && (Mode != 4 || level >= 3)) SetSlowed(true);
    // Mines below level 2 only slow; Mode 4 is never thrown.
    if (level < 2 || Mode == 4) return;
    Active = false;
    if (!Invulnerable) {
        // Mode 2 only loses its mode; other modes lose the mode and take level - 2; a tank with no
        // mode takes level - 1, so a level-3 mine costs 2.
        if (Mode == 2) {
            SetMode(0);
        } else if (Mode > 0) {
            SetMode(0);
            TakeDamage(level - 2, side);
        } else {
            TakeDamage(level - 1, side);
        }
    }
    // Horizontal speed is five times the offset between the tank's and the mine's centres; lift
    // and spin grow with the mine level.
    TFieldItems::TThrow how{level,
                            side,
                            ((X - mine->X) + (Width - mine->Width) / 2.0) * 5,
                            ((Y - mine->Y) + (Height - mine->Height) / 2.0) * 5,
                            double(level + 2),
                            -5,
                            200.0 * level,
                            -55};
    if (Rand(2) == 0) {
        how.Spin = -how.Spin;
        how.SpinAccel = -how.SpinAccel;
    }
    items->ThrowTank(this, how);
}

TStep TTankSprite::OverlayOffset() const {
    int c;
    switch (Mode) {
        case 3:
            c = 4;
            break;
        case 4:
            c = -2;
            break;
        default:
            // Outside modes 3 and 4, the overlay sits 2 pixels back while moving off ice, and 1
            // pixel back otherwise.
            c = (Speed > 0 && !OnIce) ? -2 : -1;
            break;
    }
    const TStep d = DirectionStep(Direction);
    return {c * d.dx, c * d.dy};
}

void TTankSprite::PaintOverlay(int x, int y) {
    if (Mode == 0 || !OverlayImage) return;
    const TStep d = OverlayOffset();
    OverlayImage->Draw(*Engine->Surface, x + d.dx, y + d.dy, Trunc(OverlayPattern));
}

void TTankSprite::Paint() {
    if (!Changed || !Engine || !Engine->Surface || !Image) return;
    const int x = Trunc(WorldX()), y = Trunc(WorldY());
    const int p = Trunc(AnimPos) + AnimStart;
    auto drawTank = [&] { Image->Draw(*Engine->Surface, x, y, p); };
    // Spawning and dying tanks are drawn without overlay. A hit flash alternates the tank pattern
    // between Direction and Direction + 4 on each paint, and a shield under 3000 blinks the whole
    // tank through Alpha.
    if (SpawnTime > 0 || Dying) {
        drawTank();
    } else if (HitFlashTime > 0) {
        PaintOverlay(x, y);
        BlinkPhase = !BlinkPhase;
        AnimStart = TankPattern(BlinkPhase ? Direction + 4 : Direction);
        drawTank();
    } else if (ShieldTime > 0 && ShieldTime < 3000) {
        BlinkPhase = !BlinkPhase;
        if (BlinkPhase) {
            PaintOverlay(x, y);
            Alpha = 255;
            drawTank();
        } else {
            Alpha = 0;
        }
    } else {
        PaintOverlay(x, y);
        drawTank();
    }
}

bool TTankSprite::LoseMode(int& drop) {
    if (Mode == 0) return false;
    // A player in Mode 4 keeps the mode but the hit still counts as absorbed, with no drop. Other
    // tanks lose the mode and drop cookie kind Mode + 4.
    if (Side > 0 && Mode == 4) return true;
    drop = Mode + 4;
    SetMode(0);
    return true;
}

void TTankSprite::TakeDamage(int amount, int attackerSide) {
    if (Life <= 0 || amount <= 0 || Invulnerable) return;
    SetLife(Life - amount);
    if (GameGeneral) GameGeneral->RegisterHits(attackerSide, amount);
    if (Life > 0) {
        HitFlashTime = 250;
        PlaySound(10, true);
        int drop = -1;
        // A player loses its mode if it has one, otherwise the higher of speed and fire level,
        // with speed going first only when it is strictly higher. It then gains 750 of shield.
        if (Active && Side > 0) {
            if (!LoseMode(drop)) {
                if (SpeedLevel > FireLevel)
                    SetSpeedLevel(SpeedLevel - 1);
                else
                    SetFireLevel(FireLevel - 1);
            }
            SetShield(ShieldTime > 0 ? ShieldTime + 750 : 750);
        } else if (Active && Kind >= 4) {
            const int k = Kind - 4;
            const bool lost = 2 * Life <= EnemyKindLife[k] && LoseMode(drop);
            if (!lost) {
                if (FireLevel > EnemyKindFire[k] + DifficultyValues.FireLevelAdjust) {
                    SetFireLevel(FireLevel - 1);
                    drop = 2;
                } else if (SpeedLevel > EnemyKindSpeed[k] + DifficultyValues.SpeedLevelAdjust) {
                    SetSpeedLevel(SpeedLevel - 1);
                    drop = 0;
                }
            }
        }
        DropCookie(drop, 1);
        return;
    }
    // Only kills made by a positive side score.
    if (attackerSide <= 0 || !GameGeneral) return;
    GameGeneral->AddCombo(attackerSide, 1);
    const int combo = GameGeneral->GetCombo(attackerSide);
    // With amount 1, Kind 6 and combo 1, base is 15 and the score is 15 * 4 = 60. The popup shows
    // 4 * base at (combo + 3) * 25 percent, which is the same product.
    const int base = 5 * (amount + Kind / 2 - 1);
    GameGeneral->AddScore(attackerSide, base * (combo + 3));
    if (auto* counts = GameGeneral->GetKillCounts(attackerSide); counts && Kind >= 4)
        (*counts)[Kind - 4] += 1;
    ShowKillScore(base, combo);
}

void TTankSprite::ShowKillScore(int base, int combo) {
    auto* text = new TStringSprite(Engine);
    text->Transformed = true;
    text->UseWorldPosition = true;
    text->Width /= 2;
    text->Height /= 2;
    char buf[64];
    if (combo > 1) {
        text->X = X - 16;
        text->Y = Y + 12;
        std::snprintf(buf, sizeof buf, "%2d Combos\xFF+%3d x%3d%%", combo, 4 * base,
                      (combo + 3) * 25);
    } else {
        text->X = X;
        text->Y = Y + 8;
        std::snprintf(buf, sizeof buf, "+ %d", 4 * base);
    }
    text->SetText(buf);
    TKeyframe k;
    text->CaptureKeyframe(k);
    // The text sinks 3 over 300, then rises 27 from its start over 1500 while fading to half
    // alpha, and is killed when done.
    k.Duration = 300;
    k.Y += 3;
    text->AddKeyframe(k);
    k.Y -= 30;
    k.Alpha = 128;
    k.Duration = 1500;
    k.OnDone = TAutoSprite::KillOnDone;
    text->AddKeyframe(k);
}

void TTankSprite::DropCookie(int kind, int hurry) {
    if (kind < 0 || !FieldItems()) return;
    // The target is an odd multiple of 8 starting at 24. Hurry 1 gives 5 rounds, hurry 0 gives 30.
    const int targetX = (2 * Rand(38) + 3) * 8;
    const int targetY = (2 * Rand(28) + 3) * 8;
    FieldItems()->CreateCookie(kind, targetX, targetY, 30 - 25 * hurry, X, Y);
}

void TTankSprite::BeginDying() {
    if (Dying) return;
    PlaySound(6 + Rand(2), true);
    const bool player = dynamic_cast<TPlayerTank*>(this) != nullptr;
    // A player in Mode 4 leaves the mode and, if of odd kind, drops cookie 8. Any other odd kind
    // drops the kind DeathDropKind picks.
    if (player && Mode == 4) {
        SetMode(0);
        if (Kind % 2 != 0) DropCookie(8, 1);
    } else if (Kind % 2 != 0 && FieldItems()) {
        DropCookie(FieldItems()->DeathDropKind(this), 0);
    }
    BlinkPhase = true;
    Mode = 0;
    Ring->Visible = false;
    const int w = Image ? Image->PatternWidth() : Width;
    const int h = Image ? Image->PatternHeight() : Height;
    AssignImage(GamePicture("_B_48"));
    AnimSpeed = 0.015;
    // The explosion picture is centred on the tank by moving half the size difference.
    X += (w - Width) / 2.0;
    Y += (h - Height) / 2.0;
    NotifyHud(1, true);
    TLifeSprite::BeginDying();
}

void TTankSprite::Fire(int weapon) {
    if (weapon == 5) {
        // If no cell is free for a mine, nothing is spent: no heat, cooldown, ammo or sound.
        if (!LayMine()) return;
    } else {
        ShootShot(weapon);
    }
    Heat += WeaponHeat[weapon];
    // The cooldown grows as the speed level falls: the main gun adds 750 at player speed 0 and
    // 1250 at computer speed -4.
    Cooldown += CooldownBase[weapon] * (6 - SpeedLevel);
    if (weapon != 0) SetAmmo(Ammo - 1);
    // The computer's main gun is silent; every other shot plays the weapon's sound.
    if (weapon != 0 || Side > 0) PlaySound(weapon, true);
}

bool TTankSprite::LayMine() {
    TFieldItems* items = FieldItems();
    if (!items || !GameGeneral) return false;
    const int col = Round(X / 16), row = Round(Y / 16);
    for (int i = 0; i < 12; ++i) {
        // The ring order turns by three slots per direction, and subtracting the step puts the
        // mine behind the tank. Facing up, the first try is two cells below.
        const int k = (3 * Direction + MineRingOrder[i] + 12) % 12;
        const int mc = col - MineRingStep(k).dx, mr = row - MineRingStep(k).dy;
        bool free = !items->MineAt(mc, mr);
        // All four cells the mine covers must be free of walls of 24 or more and, unless Mode is
        // 1, of ground chips of 4 or more.
        for (const TStep& s : {TStep{0, 0}, TStep{1, 0}, TStep{0, 1}, TStep{1, 1}}) {
            free = free && WallChip(mc + s.dx, mr + s.dy) < 24 &&
                   (Mode == 1 || GroundChip(mc + s.dx, mr + s.dy) < 4);
        }
        const TRect area = Bounds(16 * mc - 8, 16 * mr - 8, 48, 48);
        for (int t = 0; free && t < GameGeneral->TankCount(); ++t) {
            const TTankSprite* tank = GameGeneral->Tanks(t);
            const int cx = Trunc(tank->X) + 16, cy = Trunc(tank->Y) + 16;
            // No collidable tank may have its centre inside the 48 x 48 area around the mine.
            if (tank->Collidable && cx >= area.Left && cx < area.Right && cy >= area.Top &&
                cy < area.Bottom)
                free = false;
        }
        if (!free) continue;
        if (Speed > 200) Speed = 200;
        items->LayMine(this, mc, mr);
        return true;
    }
    return false;
}

void TTankSprite::ShootShot(int weapon) {
    // ShotCounter cycles through 0 to 7 and indexes the weave tables.
    ShotCounter = (ShotCounter + 1) & 7;
    auto* shot = new TArmsSprite(Engine, weapon);
    shot->Side = Side;
    shot->OwnerId = UniqueId;
    shot->SetLevel(FireLevel);
    shot->SetDirection(FacingDirection());
    int offset = 0, drift = 0;
    if (weapon == 1 && shot->Level == 1) {
        offset = 8 * (ShotCounter % 2) - 4;
    } else if (weapon == 1 && shot->Level == 2) {
        drift = WeaveA[ShotCounter];
        offset = 8 * drift;
    } else if (weapon == 1 && shot->Level == 3) {
        // On counts 0, 3 and 6 one ammo is added here, and Fire then takes one away, so those
        // shots are free.
        if (ShotCounter % 3 == 0) Ammo += 1;
        drift = WeaveB[ShotCounter];
        offset = 4 * drift;
    } else if (weapon == 0 && shot->Level == 2) {
        offset = 8 * (ShotCounter % 2) - 4;
    } else if (weapon == 0 && shot->Level == 3) {
        offset = 8 * WeaveA[ShotCounter];
    }
    const TStep d = DirectionStep(shot->Direction);
    // The shot starts at the centre of the tank's front edge, moved sideways by the offset.
    shot->X = X + 8 * (d.dx + 1) + d.dy * offset;
    shot->Y = Y + 8 * (d.dy + 1) + d.dx * offset;
    shot->Drift = drift;
    shot->Visible = false;
}

// ---- TPlayerTank ----

TPlayerTank::TPlayerTank(TSprite* parent) : TTankSprite(parent) {
    // Side is set before the level calls so that SetSpeedLevel takes the player branch.
    SetShield(5000);
    Side = 1;
    SetSpeedLevel(0);
    SetFireLevel(0);
}

void TPlayerTank::SetLife(int value) {
    if (value == Life) return;
    TTankSprite::SetLife(value);
    // Each life change reapplies the speed, the size bit and the HUD.
    SetSpeedLevel(SpeedLevel);
    NotifyHud(2, true);
}

void TPlayerTank::BeginDying() {
    if (Dying) return;
    if (GameGeneral) {
        // The loadout is kept for Mode 4, a life is taken, and a new player tank is requested
        // before the dying animation starts.
        if (Mode == 4) GameGeneral->KeepLoadout(Side);
        GameGeneral->SetLives(Side, GameGeneral->GetLives(Side) - 1);
        if (GameGeneral->GetPlayerTank(Side) == this) GameGeneral->SetPlayerTank(Side, nullptr);
        for (int slot = 2; slot <= 6; ++slot) NotifyHud(slot, false);
        GameGeneral->SpawnPlayer(Side, false);
    }
    TTankSprite::BeginDying();
}

void TPlayerTank::Think() {
    TTankSprite::Think();
    ShowRingFreeze(PlayerFreezeTime);
    // A frozen player still shows the freeze ring but ignores input.
    if (Dead || Dying || !Active || PlayerFreezeTime > 0 || SpawnTime > 0 || !Input) return;
    const unsigned bits = Input->States();
    // Only one direction counts, in the order up, down, left, right; no key brakes. Bit 32 fires
    // the weapon in preference to bit 16, the main gun.
    if (bits & 1)
        Drive(0);
    else if (bits & 2)
        Drive(2);
    else if (bits & 4)
        Drive(3);
    else if (bits & 8)
        Drive(1);
    else
        Drive(4);
    if (bits & 32)
        Drive(6);
    else if (bits & 16)
        Drive(5);
}

}  // namespace tank
