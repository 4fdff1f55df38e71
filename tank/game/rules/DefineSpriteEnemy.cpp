/*
 * Runs computer tanks in each Think. After the tank's own step, a frozen, spawning or inactive
 * tank does nothing more; the others choose a Heading, drive it and may fire. Smart tanks move to
 * the cheapest neighbouring 2 x 2 block on the cost map for their Mode. They fall back to random
 * wandering while hit-flashing or when their own block is fully blocked. The free BuildCostMap
 * takes a snapshot of the wall and ground layers and the standing tanks, and CostMapSchedule
 * spreads the rebuilds of the three maps over separate calls.
 */
#include "tank/game/rules/DefineSpriteEnemy.h"

#include "tank/game/rules/DefineSpriteGeneral.h"
#include "tank/game/sprites/Random.h"
#include "tank/game/sprites/Rounding.h"

namespace tank {

TEnemyTank::TEnemyTank(TSprite* parent) : TTankSprite(parent) {
    Heading = 1 + Rand(4);
    SetShield(750);
    Side = 0;
    SetSpeedLevel(0);
    SetFireLevel(0);
}

void TEnemyTank::HandleContact(TSprite* other, bool& done) {
    TTankSprite::HandleContact(other, done);
    // Touching the base while it is invulnerable destroys the enemy.
    if (!FieldItems() || FieldItems()->KindOf(other) != TFieldItems::ikBase) return;
    auto* base = dynamic_cast<TLifeSprite*>(other);
    if (base && base->Invulnerable) SetLife(0);
}

void TEnemyTank::BeginDying() {
    // The Dying test runs before TTankSprite::BeginDying, so a tank already dying is not counted
    // off again.
    if (!Dying && GameGeneral) GameGeneral->EnemiesOnField -= 1;
    TTankSprite::BeginDying();
}

void TEnemyTank::Think() {
    TTankSprite::Think();
    ShowRingFreeze(EnemyFreezeTime);
    // Z keeps its place within a band of three, and moves up to the band 3 to 5 while the freeze
    // ring shows.
    SetZ(Ring->Visible ? Z % 3 + 3 : Z % 3);
    if (Dead || Dying || !Active || EnemyFreezeTime > 0 || SpawnTime > 0) return;
    const int fd = EnemyFireDenominator(DifficultyValues.FireDenominator, Kind, false);
    const int col = Round(X / 16), row = Round(Y / 16);
    StepCount += 1;
    if (Smart && HitFlashTime <= 0)
        SteerSmart(col, row, fd);
    else
        SteerRandomly(col, row, fd);
    Drive(Heading);
    FireAtRandom(fd);
}

void TEnemyTank::SteerSmart(int col, int row, int fd) {
    // The tank re-steers only when stopped or once it is at or behind its cell's grid line in the
    // direction of travel, so turns happen on cell boundaries.
    const bool beforeLine = Speed == 0 || (Direction == 0 && 16 * row <= Y) ||
                            (Direction == 1 && 16 * col >= X) ||
                            (Direction == 2 && 16 * row >= Y) || (Direction == 3 && 16 * col <= X);
    if (!beforeLine) return;
    const TCostMap& map = Mode == 1 ? HoverCostMap : Mode == 2 ? AntiSkidCostMap : NormalCostMap;
    std::int64_t best = BlockCost(map, col, row);
    // When all four cells are blocked or off-map, the map offers no way.
    if (best >= 4 * std::int64_t(CostBlocked)) {
        SteerRandomly(col, row, fd);
        return;
    }
    // Heading 4 brakes unless some neighbour block is no dearer. On an equal cost, each candidate
    // wins with one chance in three.
    int heading = 4;
    for (int i = 0; i < 4; ++i) {
        const std::int64_t s = BlockCost(map, col + DirectionStep(i).dx, row + DirectionStep(i).dy);
        if (s < best) {
            best = s;
            heading = i;
        } else if (s == best && Rand(3) == 0) {
            heading = i;
        }
    }
    Heading = heading;
}

void TEnemyTank::SteerRandomly(int col, int row, int fd) {
    // Directions 0 to 3 are allowed only away from the outer cells; braking is always allowed.
    bool allowed[5] = {row > 1, col < 39, row<29, col> 1, true};
    if (HitFlashTime > 0) return;
    // The tank keeps going in an allowed direction unless its draw matches StepCount % fd.
    if (Speed != 0 && allowed[Direction] && Rand(fd) != StepCount % fd) return;
    const int reverse = (Heading + 2) & 3;
    for (;;) {
        const int b = Rand(5);
        if (!allowed[b]) continue;
        // Reversing is refused, except direction 2, which is always accepted. Braking needs a
        // heading other than brake.
        const bool acceptable = b < 4 ? (b != reverse || b == 2) : Heading != 4;
        if (!acceptable) continue;
        Heading = b;
        return;
    }
}

void TEnemyTank::FireAtRandom(int fd) {
    // Hit-flashing halves fd, which raises the odds of firing.
    if (HitFlashTime > 0) fd = std::max(1, fd / 2);
    if (Rand(fd) == StepCount % fd) {
        Drive(5);
        WeaponTimer = 3 * fd;
        return;
    }
    if (WeaponTimer < 1 || Rand(WeaponTimer) != StepCount % WeaponTimer) return;
    if (Weapon == 5 && Rand(5) != 0)
        Drive(5);
    else
        Drive(6);
    // Example with fd 10: a timer of 120 resets to WeaponIntervalAdjust + 6. Below 30 it counts
    // down one per shot, and below 2 it returns to 30.
    if (WeaponTimer < 2)
        WeaponTimer = 3 * fd;
    else if (WeaponTimer < 3 * fd)
        WeaponTimer -= 1;
    else
        WeaponTimer = DifficultyValues.WeaponIntervalAdjust + 6;
}

void BuildCostMap(TCostMap& map, TCostMapMode mode) {
    TChipGrid walls, ground;
    for (int c = 0; c < MapCols; ++c) {
        for (int r = 0; r < MapRows; ++r) {
            walls.Set(c, r, WallChip(c, r));
            ground.Set(c, r, GroundChip(c, r));
        }
    }
    std::vector<TCellPos> standing;
    if (GameGeneral) {
        for (int i = 0; i < GameGeneral->TankCount(); ++i) {
            const TTankSprite* tank = GameGeneral->Tanks(i);
            // A speed of 100 or less counts as standing. The tank's cell is its position divided
            // by 16 and rounded.
            if (tank->Speed <= 100 && !tank->Dying)
                standing.push_back({Round(tank->X / 16), Round(tank->Y / 16)});
        }
    }
    BuildCostMap(map, mode, walls, ground, standing);
}

void CostMapSchedule() {
    if (!GameGeneral) return;
    int& counter = GameGeneral->CostMapCounter;
    counter -= 1;
    // The counter drops by one per call. From 240, it rebuilds hover at 180, normal at 120,
    // anti-skid at 60 and normal again at 0, so at most one map per call.
    if (counter == 180)
        BuildCostMap(HoverCostMap, cmHover);
    else if (counter == 120)
        BuildCostMap(NormalCostMap, cmNormal);
    else if (counter == 60)
        BuildCostMap(AntiSkidCostMap, cmAntiSkid);
    else if (counter <= 0) {
        BuildCostMap(NormalCostMap, cmNormal);
        counter = 240;
    }
}

}  // namespace tank
