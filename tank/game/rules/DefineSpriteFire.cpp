/*
 * Places fires and mines on map cells. There are three fire grids, one per side group, and one
 * mine grid; each cell holds at most one raw pointer. Sprites clear only grid entries that still
 * point at them, and ClearItemGrids empties the grids without touching the sprites. IgniteCells
 * lights or feeds fire around a shot. A fire of non-negative side and level 1 or more with at
 * least 7000 BurnTime hands fuel to open neighbours. Each fire scorches neighbouring walls once
 * and dies when its BurnTime runs out. Mines arm at one frame and fade with distance from players
 * and the base; a flying tank carries a hidden tank through a throw and sets it down.
 */
#include "tank/game/rules/DefineSpriteFire.h"

#include "tank/game/rules/DefineSpriteArms.h"
#include "tank/game/rules/DefineSpriteGeneral.h"
#include "tank/game/sprites/Random.h"
#include "tank/game/sprites/Rounding.h"

#include <algorithm>
#include <array>

namespace tank {

namespace {

constexpr std::size_t CellCount = std::size_t(MapCols) * MapRows;
std::array<std::array<TFireSprite*, CellCount>, 3> FireGrid{};
std::array<TMineSprite*, CellCount> MineGrid{};

bool InMap(int col, int row) {
    return col >= 0 && col < MapCols && row >= 0 && row < MapRows;
}
bool InField(int col, int row) {
    return col >= FieldFirst && col <= FieldLastCol && row >= FieldFirst && row <= FieldLastRow;
}
std::size_t CellIndex(int col, int row) {
    return std::size_t(col) * MapRows + std::size_t(row);
}
std::size_t SideGroup(int side) {
    // Sides above 0 use group 0, side 0 uses group 1 and negative sides use group 2.
    return side > 0 ? 0 : side == 0 ? 1 : 2;
}

// Fire takes hold on open cells, grass, broken bricks and thin walls.
bool Burnable(int wallChip) {
    return (wallChip >= -1 && wallChip <= 23) || (wallChip >= 28 && wallChip <= 35);
}
bool SpreadsInto(int col, int row) {
    const int wall = WallChip(col, row), ground = GroundChip(col, row);
    // Spreading reaches walls 36 to 39, which ignition skips. It never reaches ground 4 to 7, the
    // chips the cost map treats as water.
    return InField(col, row) && ((wall >= -1 && wall <= 23) || (wall >= 28 && wall <= 39)) &&
           !(ground >= 4 && ground <= 7);
}

int WrapPattern(int value, int count) {
    // The result is never negative: -1 with count 4 gives 3, and a zero count gives 0.
    return count > 0 ? ((value % count) + count) % count : 0;
}

}  // namespace

TFireSprite* FireAt(int col, int row, int side) {
    return InMap(col, row) ? FireGrid[SideGroup(side)][CellIndex(col, row)] : nullptr;
}

void SetFireAt(int col, int row, int side, TFireSprite* fire) {
    if (InMap(col, row)) FireGrid[SideGroup(side)][CellIndex(col, row)] = fire;
}

TMineSprite* MineGridAt(int col, int row) {
    return InMap(col, row) ? MineGrid[CellIndex(col, row)] : nullptr;
}

void SetMineGridAt(int col, int row, TMineSprite* mine) {
    if (InMap(col, row)) MineGrid[CellIndex(col, row)] = mine;
}

void ClearItemGrids() {
    for (auto& grid : FireGrid) grid.fill(nullptr);
    MineGrid.fill(nullptr);
}

// ---- TFireSprite ----

TFireSprite::TFireSprite(TSprite* parent) : TImageSprite(parent) {
    AssignImage(GamePicture("_B_Fire"));
    // The image holds three bands of frames, one per side group; SetSide picks the band.
    AnimCount /= 3;
    AnimLooped = true;
    AnimSpeed = 0.015;
    BurnTime = 3750 + Rand(500);
    ScorchTimer = 500 + Rand(500);
    SpreadTimer = 250 + Rand(500);
    // The fire stays hidden and out of contacts until Advance finds its ShowDelay spent.
    Visible = false;
    Collidable = false;
    SetZ(9);
}

TFireSprite::~TFireSprite() {
    LeaveGrid();
}

void TFireSprite::LeaveGrid() {
    const int col = Round(X / 16), row = Round(Y / 16);
    // The cell comes from the rounded position, which is the cell X and Y were set to. Only this
    // fire's own entry is cleared.
    if (FireAt(col, row, Side) == this) SetFireAt(col, row, Side, nullptr);
}

void TFireSprite::SetSide(int s) {
    Side = s;
    SetZ(s < 0 ? 9 : s == 0 ? -1 : -2);
    AnimStart = (s < 0 ? 0 : s == 0 ? 1 : 2) * AnimCount;
}

void TFireSprite::Spread(int col, int row) {
    // Each neighbour's share is measured from the fuel held before this round. Four new neighbours
    // take F / 4 each, up to the whole of it.
    const int fuel = BurnTime;
    // The next spread comes 500 later at level 1 and 300 later at level 3.
    SpreadTimer += 600 - 100 * Level;
    for (int d = 0; d < 4; ++d) {
        const int nc = col + DirectionStep(d).dx, nr = row + DirectionStep(d).dy;
        if (!SpreadsInto(nc, nr)) continue;
        TFireSprite* f = FireAt(nc, nr, Side);
        if (!f) {
            f = new TFireSprite(Parent);
            f->Level = Level;
            f->SetSide(Side);
            // A new neighbour starts with no fuel and gets its share below. It stays hidden until
            // its own Advance.
            f->BurnTime = 0;
            f->AnimPos = WrapPattern(Trunc(AnimPos) + nc + nr, f->AnimCount);
            f->X = 16 * nc;
            f->Y = 16 * nr;
            SetFireAt(nc, nr, Side, f);
        }
        // Fuel moves towards balance. Example: fuel 8000 beside a neighbour with 6000 gives t
        // 2000, and 500 moves over.
        const int t = fuel - f->BurnTime;
        if (t <= 0) continue;
        f->Level = Level;
        f->SetSide(Side);
        f->BurnTime += t / 4;
        BurnTime -= t / 4;
    }
}

void TFireSprite::Scorch(int col, int row) {
    for (int d = 0; d < 4; ++d) {
        const int nc = col + DirectionStep(d).dx, nr = row + DirectionStep(d).dy;
        const int chip = WallChip(nc, nr);
        // Only field walls 8 to 11 are scorched. They become chips 12 to 15 and get a visible
        // negative-side fire.
        if (!InField(nc, nr) || chip < 8 || chip > 11) continue;
        SetWallChip(nc, nr, chip + 4);
        if (FireAt(nc, nr, -1)) continue;
        auto* f = new TFireSprite(Parent);
        f->Visible = true;
        f->AnimPos = WrapPattern(nc + nr, f->AnimCount);
        f->X = 16 * nc;
        f->Y = 16 * nr;
        SetFireAt(nc, nr, -1, f);
    }
    const int ground = GroundChip(col, row);
    // Fires of side 0 or above clear ground chips 0 to 3, counted as ice by TerrainCost, under
    // themselves.
    if (Side >= 0 && ground >= 0 && ground <= 3 && GroundMap) GroundMap->SetChip(col, row, -1);
}

void TFireSprite::Advance(int moveCount) {
    const int col = Round(X / 16), row = Round(Y / 16);
    if (Side >= 0 && Level >= 1 && BurnTime >= 7000) {
        SpreadTimer -= moveCount;
        if (SpreadTimer < 0) Spread(col, row);
    }
    if (ScorchTimer > 0) {
        ScorchTimer -= moveCount;
        // Scorching happens once, because ScorchTimer stays at or below 0 afterwards.
        if (ScorchTimer <= 0) Scorch(col, row);
    }
    if (ShowDelay > 0) ShowDelay -= moveCount;
    if (ShowDelay <= 0) Visible = Collidable = true;
    if (BurnTime > 0) BurnTime -= moveCount;
    if (BurnTime <= 0) {
        // The fire leaves the grid before Kill, so a new fire can take the cell at once. It
        // returns without animating.
        LeaveGrid();
        Kill();
        return;
    }
    TImageSprite::Advance(moveCount);
}

// ---- TMineSprite ----

TMineSprite::TMineSprite(TSprite* parent) : TImageSprite(parent) {
    AssignImage(GamePicture("B_Mine"));
    // The image holds five bands of frames. SetLevel picks band Level, and a level 3 mine moves to
    // band 4 once armed.
    AnimCount /= 5;
    AnimSpeed = 0.01;
    Collidable = false;
    Visible = false;
    SetZ(0);
}

TMineSprite::~TMineSprite() {
    const int col = Trunc(X / 16), row = Trunc(Y / 16);
    if (MineGridAt(col, row) == this) SetMineGridAt(col, row, nullptr);
}

void TMineSprite::SetLevel(int level) {
    Level = level;
    AnimStart = AnimCount * level;
}

void TMineSprite::Explode() {
    // An exploded mine is killed at its next Advance.
    if (Exploded) return;
    if (Level >= 2) PlaySound(8 + Rand(2), true);
    Exploded = true;
    new TExploseSprite(Engine, BlastOrigin(X), BlastOrigin(Y), Level, Side);
}

void TMineSprite::FadeNearPlayers() {
    const QPoint p(Trunc(X) - 8, Trunc(Y) - 8);
    const TLifeSprite* base = GameGeneral ? GameGeneral->Flag : nullptr;
    // d counts steps of 8 pixels. The base counts 6 steps nearer; with no base, d starts at 16,
    // fully faded.
    int d = base ? Round(PointDistance(p, QPoint(Trunc(base->X), Trunc(base->Y))) / 8) - 6 : 16;
    for (int i = 1; GameGeneral && i <= GameGeneral->PlayerCount(); ++i) {
        const TPlayerTank* tank = GameGeneral->GetPlayerTank(i);
        if (!tank) continue;
        int e = Round(PointDistance(p, QPoint(Trunc(tank->X), Trunc(tank->Y))) / 8);
        // An inactive tank counts 8 steps nearer, and a tank in Mode 2 counts 4 steps nearer.
        if (!tank->Active)
            e -= 8;
        else if (tank->Mode == 2)
            e -= 4;
        d = std::min(d, e);
    }
    // Example: the nearest player 80 pixels away gives d 10 and alpha 96, so the mine shows. A d
    // above 12 gives under 64 and hides it.
    Alpha = std::min((16 - d) * 16, 192);
    Transformed = true;
    Visible = Alpha >= 64;
}

void TMineSprite::Advance(int moveCount) {
    TImageSprite::Advance(moveCount);
    // Frame 3 arms the mine: it becomes collidable and checks contacts, and mines of side 0 or
    // below keep fading.
    if (Round(AnimPos) == 3) {
        Visible = Collidable = true;
        Collide();
        if (Side <= 0) FadeNearPlayers();
        if (Level == 3) {
            AnimStart = 4 * AnimCount;
            AnimLooped = true;
            AnimSpeed = 0.002;
        }
    }
    if (Exploded) Kill();
}

// ---- TFlyingTank ----

TFlyingTank::TFlyingTank(TSprite* parent, TTankSprite* tank) : TImageSprite(parent) {
    Transformed = true;
    Collidable = false;
    SetZ(50);
    // The tank is kept by id and looked up each time, so a tank removed mid-flight is never
    // touched.
    tankId_ = tank->UniqueId;
    X = tank->X;
    Y = tank->Y;
    if (tank->Life > 0) {
        AssignImage(tank->Image);
        // A live tank flies with its own picture; a wreck flies with a looping blast picture.
        AnimPos = tank->AnimStart;
    } else {
        AssignImage(GamePicture("_B_48"));
        AnimPos = 1;
        AnimCount = 5;
        AnimSpeed = 0.015;
        AnimLooped = true;
    }
    patternWidth_ = Image ? Image->PatternWidth() : 32;
    patternHeight_ = Image ? Image->PatternHeight() : 32;
    tank->Speed = 0;
    // The tank stays hidden, still and inert until Land.
    tank->Visible = tank->Collidable = tank->Movable = tank->Active = false;
}

TFlyingTank::~TFlyingTank() {
    // Level 0 makes a destroyed flight land without an explosion. After a normal landing tankId_
    // is already 0, so this Land does nothing.
    Level = 0;
    Land();
}

TTankSprite* TFlyingTank::Tank() const {
    return tankId_ != 0 && GameGeneral ? GameGeneral->FindTankById(tankId_) : nullptr;
}

void TFlyingTank::Advance(int moveCount) {
    // k is moveCount in thousandths; speeds and accelerations are per 1000 units.
    const double k = moveCount / 1000.0;
    TImageSprite::Advance(moveCount);
    Lift += k * LiftSpeed;
    LiftSpeed += k * LiftAccel;
    Angle += Round(k * Spin);
    Spin += k * SpinAccel;
    // Every thrown tank comes down on the field, whatever the throw left of it.
    const double cx = std::clamp(X + Width / 2.0 + k * VX, 32.0, 640.0);
    const double cy = std::clamp(Y + Height / 2.0 + k * (VY - Lift), 32.0, 480.0);
    if (TTankSprite* tank = Tank()) {
        tank->X = cx - 16;
        tank->Y = cy - 16;
    }
    if (Lift > -1) {
        // The picture scales with Lift + 1 around the clamped centre. Lift 0.5 draws it at 1.5
        // times its size.
        Width = Round(patternWidth_ * (Lift + 1));
        Height = Round(patternHeight_ * (Lift + 1));
        X = cx - Width / 2.0;
        Y = cy - Height / 2.0;
    }
    if (Lift <= 0) {
        Land();
        Kill();
    }
}

void TFlyingTank::Land() {
    TTankSprite* tank = Tank();
    tankId_ = 0;
    if (!tank) return;
    // A wreck keeps its blast picture and stays out of contacts.
    if (!tank->Dying) tank->SetDirection(tank->Direction + (Angle & 255) / 64);
    tank->Visible = tank->Movable = tank->Active = true;
    tank->Collidable = !tank->Dying;
    // Level 0 lands quietly; otherwise it makes a negative-side explosion at the tank's FireLevel.
    if (Level > 0) new TExploseSprite(Engine, BlastOrigin(X), BlastOrigin(Y), tank->FireLevel, -1);
}

// ---- ignition ----

void IgniteCells(const TArmsSprite& shot) {
    const int c0 = Trunc(shot.X / 16), r0 = Trunc(shot.Y / 16);
    for (int dy = -1; dy <= 2; ++dy) {
        for (int dx = -1; dx <= 2; ++dx) {
            // The block is 4 x 4 around the shot's cell without its corners, so 12 cells.
            const bool corner = (dx == -1 || dx == 2) && (dy == -1 || dy == 2);
            const int c = c0 + dx, r = r0 + dy;
            if (corner || !InField(c, r) || !Burnable(WallChip(c, r))) continue;
            if (TFireSprite* f = FireAt(c, r, shot.Side)) {
                f->Level = shot.Level;
                f->SetSide(shot.Side);
                const int t = 1750 + Rand(500) + 1500 * f->Level;
                // Example: Level 1 with t 3300 gives e 1466. A fire with 1000 left goes to 3300,
                // and one with 5000 goes to 6466.
                const int e = (f->Level + 3) * t / 9;
                if (e >= f->BurnTime)
                    f->BurnTime = t;
                else
                    f->BurnTime += e;
                continue;
            }
            auto* f = new TFireSprite(shot.Engine);
            f->Level = shot.Level;
            f->SetSide(shot.Side);
            // The inner 2 x 2 cells wait a ShowDelay of 50 before they show.
            if (dx >= 0 && dx <= 1 && dy >= 0 && dy <= 1) f->ShowDelay = 50;
            f->BurnTime = 1750 + Rand(500) + 1500 * f->Level;
            // Each flame starts at a frame offset by its place in the block.
            f->AnimPos = WrapPattern(dx + dy + 2, f->AnimCount);
            f->X = 16 * c;
            f->Y = 16 * r;
            SetFireAt(c, r, f->Side, f);
        }
    }
}

}  // namespace tank
