/*
 * Runs the flight and impact of shots and the spread of blasts. Each tick a shot moves by its
 * speed and drift and collides with sprites. It wears the walls under its front edge and takes the
 * highest wall cost as damage. It then speeds up to its weapon's maximum and dies when its range
 * runs out. On dying it may leave a blast, ignite the field items, give heat back to its owner and
 * switch to a burst picture. A blast derives its 8 x 8 damage field from the walls once. It draws
 * each cell at a frame set by damage and Timer and wrecks walls once, halfway through. It damages
 * what it overlaps inside Overlaps.
 */
#include "tank/game/rules/DefineSpriteArms.h"

#include "tank/game/rules/DefineSpriteEnemy.h"
#include "tank/game/rules/DefineSpriteGeneral.h"
#include "tank/game/sprites/Random.h"
#include "tank/game/sprites/Rounding.h"

#include <algorithm>

namespace tank {

// ---- TArmsSprite ----

TArmsSprite::TArmsSprite(TSprite* parent, int weapon) : TLifeSprite(parent) {
    // Weapon numbers are clamped so every per-weapon table lookup stays in range.
    Weapon = std::clamp(weapon, 0, WeaponCount - 1);
    Life = ShotPower[Weapon];
    Speed = ShotStartSpeed[Weapon];
    RangeTime = ShotRange[Weapon];
    AssignImage(GamePicture(BulletPicture[Weapon]));
    // The picture holds four direction strips, so AnimCount becomes frames per strip and
    // SetDirection picks the strip.
    AnimCount = AnimCount / 4;
    AnimSpeed = 0.03;
    AnimStart = 0;
    AnimLooped = true;
    SetZ(7);
}

void TArmsSprite::SetDirection(int d) {
    // Only the low two bits count: 5 becomes 1 and -1 becomes 3.
    Direction = d & 3;
    AnimStart = Direction * AnimCount;
}

void TArmsSprite::SetLevel(int level) {
    // Levels outside 0 to 3 and repeats are ignored. Weapon 3 gets life 8 + 2 * level (level 2
    // gives 12), and weapon 4 drops to life 2 from level 2 up.
    if (level < 0 || level > 3 || level == Level) return;
    Level = level;
    if (Weapon == 3) Life = 8 + 2 * level;
    if (Weapon == 4 && level >= 2) Life = 2;
}

TRect TArmsSprite::GetWorldBounds() const {
    // Collisions use a box one pixel smaller on each side; painting uses the full rectangle.
    return Bounds(Trunc(WorldX()) + 1, Trunc(WorldY()) + 1, Width - 2, Height - 2);
}

TRect TArmsSprite::GetPaintRect() const {
    return Bounds(Trunc(WorldX()), Trunc(WorldY()), Width, Height);
}

int TArmsSprite::HitWall(int col, int row, int life) {
    const int chip = WallChip(col, row);
    // The random pick matters only for chips 24 to 27 hit with life 1 or less; otherwise 0 is
    // passed.
    const int random2 = (chip >= 24 && chip <= 27 && life <= 1) ? GameRandom().Random(2) : 0;
    const TWallHit hit = HitWallChip(chip, life, Direction, random2);
    if (hit.chip != chip) SetWallChip(col, row, hit.chip);
    return hit.cost;
}

int TArmsSprite::HitWalls() {
    const int life = Life;
    int cost = 0;
    // Every cell is hit with the life the shot had before any of them, and the largest cost is
    // returned, not the sum.
    auto hit = [&](int col, int row) { cost = std::max(cost, HitWall(col, row, life)); };
    if (Direction == 0 || Direction == 2) {
        // For directions 0 and 2, c2 counts 8-pixel columns plus one. When it is even the shot
        // straddles two cell columns, so both are hit: X = 24 gives c2 = 4 and col 2, hitting
        // columns 1 and 2.
        const int c2 = Round(X / 8) + 1, col = c2 / 2, row = Trunc(Y / 16);
        hit(col, row);
        hit(col, row + 1);
        if (c2 % 2 == 0) {
            hit(col - 1, row);
            hit(col - 1, row + 1);
        }
    } else {
        // Directions 1 and 3 do the same with rows: Y = 40 gives r2 = 6 and row 3, so row 2 is hit
        // too.
        const int r2 = Round(Y / 8) + 1, row = r2 / 2, col = Trunc(X / 16);
        hit(col, row);
        hit(col + 1, row);
        if (r2 % 2 == 0) {
            hit(col, row - 1);
            hit(col + 1, row - 1);
        }
    }
    return cost;
}

void TArmsSprite::Advance(int moveCount) {
    Visible = true;
    if (Speed != 0 && !Dying) {
        const TStep d = DirectionStep(Direction);
        // f is the distance moved this tick: Speed 30000 over 10 units moves 10 pixels along d,
        // plus Drift/35 of that sideways.
        const double f = Speed / 30000.0 * moveCount;
        X += f * (d.dx + d.dy * Drift / 35.0);
        Y += f * (d.dy + d.dx * Drift / 35.0);
        Collide();
        // Sprites are checked before walls, so a shot can hit a tank on the tick it reaches a
        // wall.
        TakeDamage(HitWalls(), 0);
        Speed += ShotAccel[Weapon] * moveCount / 1000;
        if (ShotMaxSpeed[Weapon] < Speed) Speed = ShotMaxSpeed[Weapon];
        // Range is spent in time units. The shot dies on the first tick that starts with none
        // left.
        if (RangeTime > 0)
            RangeTime -= moveCount;
        else
            SetLife(0);
    }
    TLifeSprite::Advance(moveCount);
}

void TArmsSprite::HandleContact(TSprite* other, bool& done) {
    done = true;
    if (Dying || SameSide(other)) return;
    auto* target = dynamic_cast<TLifeSprite*>(other);
    if (!target) return;
    auto* tank = dynamic_cast<TTankSprite*>(other);
    // A mode-3 tank that isn't invulnerable and whose front rect meets the shot's 16 x 16 box
    // absorbs the shot's whole life, and sound 11 plays.
    if (tank && tank->Mode == 3 && !tank->Invulnerable &&
        RectsOverlap(Bounds(Trunc(X), Trunc(Y), 16, 16), tank->FrontRect())) {
        if (Weapon == 3 && Life >= 6) {
            tank->SetMode(0);
            tank->SetShield(1500);
        }
        TakeDamage(Life, 0);
        PlaySound(11, true);
    }
    // Damage is traded either way. If the target survives, a shot hitting a shot plays sound 12,
    // and an enemy tank may turn around and have its WeaponTimer set.
    MutualDamage(target);
    if (target->Life <= 0) return;
    if (dynamic_cast<TArmsSprite*>(other)) {
        PlaySound(12, true);
    } else if (auto* enemy = dynamic_cast<TEnemyTank*>(other)) {
        // (Direction + 2) & 3 is the opposite direction, so 1 gives 3. A mode-3 enemy always
        // turns, and others turn half the time.
        if (enemy->Mode == 3 || GameRandom().Random(2) == 0) enemy->Heading = (Direction + 2) & 3;
        if (enemy->Kind % 2 != 0) enemy->WeaponTimer = 6;
    }
}

void TArmsSprite::BeginDying() {
    // Without this guard a second call would spawn a second blast.
    if (Dying) return;
    Speed = 0;
    // A shot at X = 100 gives Trunc(100/16 - 3) = 3, so its block starts at 48.
    if (Weapon == 4) new TExploseSprite(Engine, BlastOrigin(X), BlastOrigin(Y), Level, Side);
    if (Weapon == 2 && FieldItems()) FieldItems()->Ignite(this);
    if (GameGeneral) {
        TTankSprite* owner = GameGeneral->FindTankById(OwnerId);
        if (owner && owner->Heat > 0) owner->Heat -= WeaponHeat[Weapon];
    }
    if (const char* burst = BurstPicture[Weapon]) {
        // The old pattern size is read before the picture changes, so the burst is centred on the
        // shot: a 16-pixel shot becoming a 32-pixel burst moves 8 left.
        const int w = Image ? Image->PatternWidth() : Width;
        const int h = Image ? Image->PatternHeight() : Height;
        AssignImage(GamePicture(burst));
        X += (w - Width) / 2.0;
        Y += (h - Height) / 2.0;
    }
    TLifeSprite::BeginDying();
}

// ---- TExploseSprite ----

TExploseSprite::TExploseSprite(TSprite* parent, TPacked) : TImageSprite(parent) {
    Setup();
}

TExploseSprite::TExploseSprite(TSprite* parent, int x, int y, int level, int side)
    : TImageSprite(parent) {
    Setup();
    // The blast joins the director's explosion list, and the destructor takes it out again.
    if (GameGeneral) GameGeneral->QueueExplosion(this);
    // Each level adds 25 power and removes 5 falloff: level 2 gives 300 and 50.
    Power += 25 * level;
    Falloff -= 5 * level;
    X = x;
    Y = y;
    Side = side;
    ComputeBlast();
}

TExploseSprite* TExploseSprite::CreatePacked(TSprite* parent, const unsigned char entry[3]) {
    auto* blast = new TExploseSprite(parent, TPacked{});
    // Position comes in 4-pixel steps offset by 32, and the level is a signed byte: bytes 40, 44,
    // 1 give (32, 48), power 275 and falloff 55.
    blast->X = (entry[0] - 32) * 4;
    blast->Y = (entry[1] - 32) * 4;
    const int level = static_cast<signed char>(entry[2]);
    blast->Power = 250 + 25 * level;
    blast->Falloff = 60 - 5 * level;
    // Setting WallsDone keeps Advance from wrecking walls on this copy.
    blast->WallsDone = true;
    blast->ComputeBlast();
    return blast;
}

TExploseSprite::~TExploseSprite() {
    if (GameGeneral) GameGeneral->ForgetExplosion(this);
}

void TExploseSprite::Setup() {
    AssignImage(GamePicture("_B_Explose"));
    // The picture holds nine shapes per frame, and Paint draws shape + 9 * frame.
    AnimCount = AnimCount / 9;
    AnimLooped = false;
    AnimSpeed = 0.02;
    SetZ(10);
}

TRect TExploseSprite::GetWorldBounds() const {
    return Bounds(Trunc(WorldX()), Trunc(WorldY()), 8 * Width, 8 * Height);
}

void TExploseSprite::ComputeBlast() {
    const int c0 = Round(X / 16), r0 = Round(Y / 16);
    TBlastBlocked blocked{};
    for (int k = 0; k < 8; ++k)
        for (int j = 0; j < 8; ++j) BlockHalfCells(WallChip(c0 + k, r0 + j), k, j, blocked);
    // Each cell's wall marks the half cells that block, and the field is built from those marks,
    // Power and Falloff.
    ComputeBlastField(blocked, Power, Falloff, Field);
}

int TExploseSprite::Frame(int x, int y) const {
    // The frame grows with the cell's damage and with elapsed time (Timer falls from 300). At
    // Timer 150 a cell with damage 500 shows frame 2; at Timer 300 it gives -5 and is not drawn.
    return Trunc(Field.CellDamage[x][y] / 250.0 + (150 - Timer) / 20.0);
}

void TExploseSprite::Paint() {
    if (!Changed || !Engine || !Engine->Surface || !Image) return;
    const int x0 = Trunc(WorldX()), y0 = Trunc(WorldY());
    for (int x = 0; x < 8; ++x) {
        for (int y = 0; y < 8; ++y) {
            const int shape = Field.CellShape[x][y], frame = Frame(x, y);
            if (shape < 0 || frame < 0 || frame >= AnimCount) continue;
            Image->Draw(*Engine->Surface, x0 + 16 * x, y0 + 16 * y, shape + 9 * frame);
        }
    }
}

void TExploseSprite::Advance(int moveCount) {
    if (Timer > 0) {
        Timer -= moveCount;
        // Walls are wrecked once, when the countdown first drops below 150.
        if (!WallsDone && Timer < 150) {
            WreckWalls();
            WallsDone = true;
        }
    } else {
        // The blast is killed on the tick after Timer reaches 0 or less.
        Kill();
    }
    TImageSprite::Advance(moveCount);
}

void TExploseSprite::WreckWalls() {
    const int c0 = Trunc(X / 16), r0 = Trunc(Y / 16);
    for (int x = 0; x < 8; ++x) {
        for (int y = 0; y < 8; ++y) {
            // Only cells where damage times power reaches 25000 wreck walls; at power 250 that
            // needs damage 100.
            if (Field.CellDamage[x][y] * Power < 25000) continue;
            const int w = WallChip(c0 + x, r0 + y);
            int after = w;
            if (w >= 12 && w <= 15) {
                after = -1;
            } else if (w >= 24 && w <= 27) {
                // The half facing away from the blast centre stays.
                int half;
                // The two diagonals of the block pick one of four chip pairs: x = 5, y = 1 gives
                // 28 or 29.
                if (y < x)
                    half = x + y < 7 ? 28 : 30;
                else
                    half = x + y > 7 ? 32 : 34;
                after = half + GameRandom().Random(2);
            } else if ((w >= 28 && w <= 39) || (w >= 52 && w <= 55)) {
                after = -1;
            } else if (w >= 40 && w <= 51) {
                // Chips 40 to 51 move four along instead of vanishing.
                after = w + 4;
            }
            if (after != w) SetWallChip(c0 + x, r0 + y, after);
        }
    }
}

int TExploseSprite::BlastAt(const TRect& r, const bool shielded[2][2], bool& stopped) const {
    int best = 0;
    const int x0 = Trunc(WorldX()), y0 = Trunc(WorldY());
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            const int damage = Field.CellDamage[x][y], f = Frame(x, y);
            // Only the strongest burning cell counts. Cells at the first or last frame, or not
            // above the best so far, are passed over.
            if (damage <= best || f <= 0 || f >= AnimCount - 1) continue;
            if (!RectsOverlap(Bounds(x0 + 16 * x, y0 + 16 * y, 16, 16), r)) continue;
            // Each shielded quarter covers 4 x 4 cells. stopped holds the result for the last
            // shielded cell checked.
            if (shielded[x / 4][y / 4]) {
                stopped = BlastDamage(damage, Power) > 0;
                continue;
            }
            best = damage;
        }
    }
    return BlastDamage(best, Power);
}

bool TExploseSprite::Overlaps(TSprite* other) {
    if (SameSide(other)) return false;
    bool shielded[2][2] = {};
    bool stopped = false;
    if (auto* target = dynamic_cast<TLifeSprite*>(other)) {
        if (target->BlastImmunity > 0) return false;
        // A mode-3 tank shields two quarters chosen by its direction: direction 0 shields [0][1]
        // and [1][1].
        if (auto* tank = dynamic_cast<TTankSprite*>(other); tank && tank->Mode == 3) {
            const int d = tank->Direction;
            shielded[0][0] = d == 1 || d == 2;
            shielded[0][1] = d == 0 || d == 1;
            shielded[1][0] = d == 2 || d == 3;
            shielded[1][1] = d == 0 || d == 3;
        }
        const int amount = BlastAt(other->GetWorldBounds(), shielded, stopped);
        if (amount > 0) {
            target->TakeDamage(amount, Side);
            target->BlastImmunity = 250;
        } else if (stopped) {
            PlaySound(11, true);
        }
    } else if (FieldItems() && FieldItems()->KindOf(other) == TFieldItems::ikMine) {
        const int level = FieldItems()->MineLevel(other);
        // A mine resists blasts too weak for its level: power 275 gives 11 - 10 = 1, so mines of
        // level 2 or more are untouched.
        if (Round(Power / 25.0) - 10 < level) return false;
        const int amount = BlastAt(other->GetWorldBounds(), shielded, stopped);
        if (MineChainExplodes(Power, level, amount)) FieldItems()->ExplodeMine(other);
    }
    // The result is always false; every effect happens within this call.
    return false;
}

}  // namespace tank
