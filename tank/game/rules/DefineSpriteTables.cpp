/*
 * Defines the rule tables declared in the header and the pure functions that work on them. The
 * functions cover wall-chip wear under a shot, blast shadows and damage on a 16 x 16 half-cell
 * grid, mine chain explosions, computer fire odds and the HUD glyph strings. DifficultyValues is
 * the only value here that can change; it starts as row 2 of DifficultyTable. No function here
 * touches a sprite: callers pass in chips, levels and random draws.
 */
#include "tank/game/rules/DefineSpriteTables.h"

#include "tank/game/sprites/Rounding.h"

#include <cmath>
#include <cstdio>

namespace tank {

// In rows 0 to 3 y grows downward, so direction d moves by StepTable[d]: 0 is up, 1 right, 2 down,
// 3 left.
const std::array<TStep, 24> StepTable = {{
    {0, -1}, {1, 0},  {0, 1},  {-1, 0},                                         // directions
    {0, -1}, {1, -1}, {1, 0},  {1, 1},  {0, 1},   {-1, 1},  {-1, 0}, {-1, -1},  // neighbours
    {0, -2}, {1, -2}, {2, -1}, {2, 0},  {2, 1},   {1, 2},                       // mine ring
    {0, 2},  {-1, 2}, {-2, 1}, {-2, 0}, {-2, -1}, {-1, -2},
}};

// For example, player level 3 reads 2000, which gives SpeedLevelMax 1300 and SpeedLevelAccel 120.
// Computer level -4 reads index 4, which holds 150.
const std::array<int, 13> TankSpeedLevels = {1000, 1260, 1588, 2000, 150,  216, 300,
                                             432,  600,  864,  1200, 1728, 2400};

// The per-weapon tables are indexed by weapon 0 to 5. Weapon 5 lays mines instead of shooting, so
// its shot rows hold zero; SetAmmo caps ammo at five times AmmoCap.
const std::array<int, WeaponCount> AmmoCap = {1000, 50, 30, 10, 20, 15};
const std::array<int, WeaponCount> WeaponHeat = {8, 4, 8, 16, 12, 0};
const std::array<int, WeaponCount> CooldownBase = {125, 75, 180, 400, 300, 350};
const std::array<int, WeaponCount> ShotPower = {1, 1, 1, 8, 1, 3};
const std::array<int, WeaponCount> ShotStartSpeed = {7000, 10000, 7000, 2500, 4000, 0};
const std::array<int, WeaponCount> ShotAccel = {-500, -750, -1500, 7500, 8000, 0};
const std::array<int, WeaponCount> ShotMaxSpeed = {7000, 10000, 7000, 7500, 8000, 0};
const std::array<int, WeaponCount> ShotRange = {1800, 2750, 1200, 2750, 2750, 0};
const std::array<const char*, WeaponCount> BulletPicture = {"B_Normal", "B_Repid",   "B_Fire",
                                                            "B_Armor",  "B_Explose", "B_Mine"};
const std::array<const char*, WeaponCount> BurstPicture = {"_B_16",  "_B_16",  "_B_32A",
                                                           "_B_32B", "_B_32B", nullptr};
const std::array<int, 8> WeaveA = {0, 1, 0, -1, 0, 1, 0, -1};
const std::array<int, 8> WeaveB = {0, 1, 2, 1, 0, -1, -2, -1};
// These are ring offsets from straight ahead, alternating sides and ending at 6, the opposite
// slot. LayMine tries them in this order.
const std::array<int, 12> MineRingOrder = {0, 1, -1, 2, -2, 3, -3, 4, -4, 5, -5, 6};

// The enemy-kind tables are indexed by Kind - 4. EnemyKindWeapon has one entry for each group of
// four kinds.
const std::array<int, EnemyKindCount> EnemyKindLife = {1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3,
                                                       5, 5, 6, 6, 3, 3, 4, 4, 2, 2, 2, 2};
const std::array<int, EnemyKindCount> EnemyKindSpeed = {
    -1, -1, 0, 0, 1, 1, 2, 2, -1, -1, 0, 0, -4, -3, -4, -3, -1, -1, -2, -2, -1, -1, 0, 0};
const std::array<int, EnemyKindCount> EnemyKindFire = {0, 1, 1, 2, 0, 1, 2, 3, 0, 1, 2, 3,
                                                       0, 1, 1, 2, 0, 1, 2, 3, 0, 1, 1, 2};
const std::array<int, EnemyKindCount> EnemyKindMode = {0, 1, 0, 3, 0, 2, 0, 4, 0, 0, 0, 3,
                                                       0, 0, 0, 1, 0, 1, 0, 2, 0, 2, 0, 4};
const std::array<int, EnemyKindCount / 4> EnemyKindWeapon = {0, 1, 2, 3, 4, 5};

// Row 2 holds the 100 percent values with zero adjustments and is the start value of
// DifficultyValues.
const std::array<TDifficultyValues, 6> DifficultyTable = {{
    {20, 33, 50, 67, 80, -1, -1, -2},
    {35, 66, 75, 83, 65, 0, -1, -1},
    {50, 100, 100, 100, 50, 0, 0, 0},
    {65, 150, 125, 117, 40, 0, 1, 1},
    {75, 200, 150, 133, 32, 1, 1, 2},
    {85, 250, 175, 150, 25, 1, 1, 3},
}};
TDifficultyValues DifficultyValues = DifficultyTable[2];

const std::array<int, 20> ExtraLifeScores = {1,   3,   6,   10,  20,  50,  100, 150, 200, 250,
                                             300, 350, 400, 450, 500, 600, 700, 800, 900, 1000};

int EnemyFireDenominator(int fireDenominator, int kind, bool hitFlash) {
    // Even kinds get 1.5 times the denominator, so they fire less often; a hit flash halves it.
    // For example, 50 for an even kind during a flash gives 75, then 37.
    int fd = (kind % 2 != 0) ? fireDenominator : fireDenominator * 3 / 2;
    return hitFlash ? fd / 2 : fd;
}

namespace {

// The chip a half brick becomes when a shot of direction D hits it; -1 clears the cell.
constexpr int HalfHit[4][4] = {
    {-1, 37, -1, 36},
    {37, -1, 38, -1},
    {-1, 38, -1, 39},
    {36, -1, 39, -1},
};

// This table is indexed by the mask of lit quarters built in ComputeBlastField: bit 0 top-left, 1
// top-right, 2 bottom-left, 3 bottom-right. Mask 0 gives -1 and a full mask gives 4.
constexpr int ShapeTable[16] = {-1, 8, 6, 7, 2, 5, 4, 4, 0, 4, 3, 4, 1, 4, 4, 4};

}  // namespace

TWallHit HitWallChip(int chip, int life, int direction, int random2) {
    const int d = direction & 3;
    // Full bricks 24 to 27 are cleared by a shot of life 2 or more, at a cost of 2. A shot of life
    // 1 leaves a half brick chosen by direction and draw: direction 1 with draw 1 gives 31.
    if (chip >= 24 && chip <= 27) {
        if (life > 1) return {-1, 2};
        return {28 + 2 * d + random2, 1};
    }
    // Half bricks come in pairs, one pair per direction. The pair and the shot direction pick a
    // quarter chip or -1: chip 30 hit by direction 0 becomes 37.
    if (chip >= 28 && chip <= 35) return {HalfHit[d][(chip - 28) / 2], 1};
    if (chip >= 36 && chip <= 39) return {-1, 1};
    if (chip >= 40 && chip <= 55) {
        // Chips 40 to 55 come in groups of four with strength (59 - chip) / 4, so 40 has 4 and 52
        // has 1. A shot at least that strong clears the cell and spends only the strength. A
        // weaker shot moves the chip 4 per point of life and spends all of it: chip 40 hit with
        // life 2 becomes 48 at cost 2.
        const int strength = (59 - chip) / 4;
        if (strength <= life) return {-1, strength};
        return {chip + 4 * life, life};
    }
    if (chip >= 56 && chip <= 59) {
        // Chips 56 to 59 clear only under a life of 6 or more, at a cost of 8. Otherwise the chip
        // stays and the cost is 100.
        if (life >= 6) return {-1, 8};
        return {chip, 100};
    }
    // Chips 60 to 67 never change and cost 100. Every other chip, including empty ones, costs
    // nothing and stays as it is.
    if (chip >= 60 && chip <= 67) return {chip, 100};
    return {chip, 0};
}

void BlockHalfCells(int w, int x, int y, TBlastBlocked& blocked) {
    // Cell (x, y) covers half-cells 2x to 2x+1 by 2y to 2y+1. The flags are only ever OR-ed in, so
    // walls from several calls add up.
    const int l = 2 * x, t = 2 * y;
    auto set = [&](bool tl, bool tr, bool bl, bool br) {
        blocked[l][t] |= tl;
        blocked[l + 1][t] |= tr;
        blocked[l][t + 1] |= bl;
        blocked[l + 1][t + 1] |= br;
    };
    // Solid chips block all four quarters, half bricks block one side and quarter chips block one
    // corner; chip 64 and above blocks nothing.
    if ((w >= 24 && w <= 27) || (w >= 40 && w <= 63))
        set(true, true, true, true);
    else if (w == 28 || w == 29)
        set(true, true, false, false);
    else if (w == 30 || w == 31)
        set(false, true, false, true);
    else if (w == 32 || w == 33)
        set(false, false, true, true);
    else if (w == 34 || w == 35)
        set(true, false, true, false);
    else if (w == 36)
        set(true, false, false, false);
    else if (w == 37)
        set(false, true, false, false);
    else if (w == 38)
        set(false, false, false, true);
    else if (w == 39)
        set(false, false, true, false);
}

namespace {

bool BlockedAt(const TBlastBlocked& blocked, int x, int y) {
    // Half-cells outside the 16 x 16 grid count as open.
    return x >= 0 && x < 16 && y >= 0 && y < 16 && blocked[x][y];
}

bool Shadowed(const TBlastBlocked& blocked, int b, int a) {
    // The line from the centre (7.5, 7.5) to half-cell (b, a) is walked one column at a time and
    // then one row at a time, and it is shadowed if any half-cell on it is blocked. b - 7.5 and a
    // - 7.5 are never zero for integers, so s and 1 / s are always finite.
    const double s = (a - 7.5) / (b - 7.5);
    double p = 7.5;
    if (b > 7) {
        for (int t = 8; t <= b - 1; ++t) {
            p += s;
            if (BlockedAt(blocked, t, Trunc(p) + (a > 7 ? 1 : 0))) return true;
        }
    } else {
        for (int t = 7; t >= b + 1; --t) {
            p -= s;
            if (BlockedAt(blocked, t, Trunc(p) + (a > 7 ? 1 : 0))) return true;
        }
    }
    p = 7.5;
    if (a > 7) {
        for (int t = 8; t <= a - 1; ++t) {
            p += 1 / s;
            if (BlockedAt(blocked, Trunc(p) + (b > 7 ? 1 : 0), t)) return true;
        }
    } else {
        for (int t = 7; t >= a + 1; --t) {
            p -= 1 / s;
            if (BlockedAt(blocked, Trunc(p) + (b > 7 ? 1 : 0), t)) return true;
        }
    }
    return false;
}

}  // namespace

void ComputeBlastField(const TBlastBlocked& blocked, int power, int falloff, TBlastField& out) {
    for (int b = 0; b < 16; ++b) {
        for (int a = 0; a < 16; ++a) {
            out.Intensity[b][a] = 0;
            // This is the distance from the blast centre. With power 100 and falloff 10, half-cell
            // (7, 7) is 0.71 away and gets 93, while corner (0, 0) is 10.6 away and gets nothing.
            const double d = std::sqrt((b - 7.5) * (b - 7.5) + (a - 7.5) * (a - 7.5));
            const int v = Round(power - d * falloff);
            if (v <= 0) continue;
            // Intensity was set to 0 first, so half-cells that are shadowed or out of reach stay
            // at zero.
            if (!Shadowed(blocked, b, a)) out.Intensity[b][a] = v;
        }
    }
    for (int x = 0; x < 8; ++x) {
        for (int y = 0; y < 8; ++y) {
            const int quarters[4] = {out.Intensity[2 * x][2 * y], out.Intensity[2 * x + 1][2 * y],
                                     out.Intensity[2 * x][2 * y + 1],
                                     out.Intensity[2 * x + 1][2 * y + 1]};
            int m = 0, mask = 0;
            for (int i = 0; i < 4; ++i) {
                m = std::max(m, quarters[i]);
                if (quarters[i] > 0) mask |= 1 << i;
            }
            // The strongest quarter becomes thousandths of power: 93 out of power 100 gives 930.
            // Power 0 gives 0 rather than dividing by zero.
            out.CellDamage[x][y] = power > 0 ? m * 1000 / power : 0;
            out.CellShape[x][y] = ShapeTable[mask];
        }
    }
}

int BlastDamage(int cellDamage, int power) {
    // With cell damage 930 and power 100: 930 * 100 / 100000 + 0.25 = 1.18, which rounds to 1.
    return Round(double(cellDamage) * power / 100000 + 0.25);
}

bool MineChainExplodes(int power, int mineLevel, int amount) {
    // With power 350, t = 14 - 10 = 4. A level-3 mine hit with amount 1 gives 4 + 1 - 3 = 2, below
    // 3, so it stays; amount 2 gives 3, so it goes off.
    int t = Round(power / 25.0) - 10;
    if (t < mineLevel || amount <= 0) return false;
    t = t > 0 ? t + amount - 3 : t + amount - 2;
    return t >= mineLevel;
}

namespace {

std::string TwoDigits(int n) {
    char buf[16];
    // "%2.2d" pads to at least two digits: 5 gives "05" and 123 gives "123".
    std::snprintf(buf, sizeof buf, "%2.2d", n);
    return buf;
}

std::string Glyphs(std::initializer_list<int> codes) {
    std::string s;
    // Only the low byte of each code is kept.
    for (int c : codes) s.push_back(char(c & 0xFF));
    return s;
}

}  // namespace

std::string HudLivesText(int lives) {
    // One glyph pair is drawn for each life beyond the current one, so 1 life gives an empty
    // string. Above 6 lives one pair is followed by the number: 9 lives give the pair and "08".
    if (lives <= 0) return "Game Over";
    if (lives > 6) return Glyphs({8, 9}) + TwoDigits(lives - 1);
    std::string s;
    for (int i = 1; i < lives; ++i) s += Glyphs({8, 9});
    return s;
}

std::string HudArmourText(int life) {
    std::string s = Glyphs({10, 11});
    // One full glyph is added per two points of life and glyph 17 for an odd point: life 5 gives
    // 10, 11, 16, 16, 17.
    for (int i = 0; i < life / 2; ++i) s += Glyphs({16});
    if (life % 2 != 0) s += Glyphs({17});
    return s;
}

std::string HudWeaponText(int weapon, int ammo) {
    // Weapon 2 gives glyphs 130 and 131, followed by the ammo count as two or more digits.
    return Glyphs({126 + 2 * weapon, 127 + 2 * weapon}) + TwoDigits(ammo);
}

std::string HudSpeedText(int level) {
    // The level is drawn as glyphs 2 * level and 2 * level + 1; level 3 gives 6 and 7. HudFireText
    // draws its level the same way.
    return Glyphs({12, 13, 2 * level, 2 * level + 1});
}

std::string HudFireText(int level) {
    return Glyphs({14, 15, 2 * level, 2 * level + 1});
}

std::string HudModeText(int mode) {
    // Mode 0 shows nothing; mode 1 gives glyphs 18 and 19.
    if (mode < 1) return {};
    return Glyphs({16 + 2 * mode, 17 + 2 * mode});
}

}  // namespace tank
