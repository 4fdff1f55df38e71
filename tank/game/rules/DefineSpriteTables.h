#pragma once
// The game's rule tables and the rules that are plain arithmetic on them: speed levels,
// weapons, computer kinds, difficulty, wall wear, blast strength and the HUD glyph texts.

#include <array>
#include <cstdint>
#include <string>

namespace tank {

constexpr int MapCols = 42;
constexpr int MapRows = 32;
constexpr int FieldFirst = 1;
constexpr int FieldLastCol = 40;
constexpr int FieldLastRow = 30;

struct TStep {
    int dx;
    int dy;
};

// DirectionSteps (4), NeighbourSteps (8, clockwise from up) and MineRing (12, clockwise from
// straight up) in one table.
extern const std::array<TStep, 24> StepTable;
inline const TStep& DirectionStep(int d) {
    return StepTable[d & 3];
}
inline const TStep& NeighbourStep(int i) {
    return StepTable[4 + (i & 7)];
}
inline const TStep& MineRingStep(int i) {
    return StepTable[12 + i];
}

// 1/10000 pixel per time unit; players 0 to 3 at indices 0 to 3, computer -4 to 4 at 4 to 12.
extern const std::array<int, 13> TankSpeedLevels;
inline int SpeedLevelMax(int value) {
    return value * 650 / 1000;
}
inline int SpeedLevelAccel(int value) {
    return value * 60 / 1000;
}

constexpr int WeaponCount = 6;
extern const std::array<int, WeaponCount> AmmoCap;
extern const std::array<int, WeaponCount> WeaponHeat;
extern const std::array<int, WeaponCount> CooldownBase;
extern const std::array<int, WeaponCount> ShotPower;
extern const std::array<int, WeaponCount> ShotStartSpeed;
extern const std::array<int, WeaponCount> ShotAccel;
extern const std::array<int, WeaponCount> ShotMaxSpeed;
extern const std::array<int, WeaponCount> ShotRange;
extern const std::array<const char*, WeaponCount> BulletPicture;
// nullptr: the shot ends without a burst.
extern const std::array<const char*, WeaponCount> BurstPicture;
extern const std::array<int, 8> WeaveA;
extern const std::array<int, 8> WeaveB;
extern const std::array<int, 12> MineRingOrder;

constexpr int EnemyKindCount = 24;
extern const std::array<int, EnemyKindCount> EnemyKindLife;
extern const std::array<int, EnemyKindCount> EnemyKindSpeed;
extern const std::array<int, EnemyKindCount> EnemyKindFire;
extern const std::array<int, EnemyKindCount> EnemyKindMode;
extern const std::array<int, EnemyKindCount / 4> EnemyKindWeapon;

struct TDifficultyValues {
    int SmartChance;
    int AmmoPercent;
    int EnemyCountPercent;
    int MaxEnemiesPercent;
    int FireDenominator;
    int FireLevelAdjust;
    int SpeedLevelAdjust;
    int WeaponIntervalAdjust;
};
extern const std::array<TDifficultyValues, 6> DifficultyTable;
// The row of the current difficulty, copied by TGeneral::SetDifficulty.
extern TDifficultyValues DifficultyValues;

extern const std::array<int, 20> ExtraLifeScores;

// Odds (1 in the result) that a computer tank fires its normal gun in one Think.
int EnemyFireDenominator(int fireDenominator, int kind, bool hitFlash);

// A shot of direction Direction and power Life meeting wall chip Chip; Random2 is a draw of
// Random(2) for the half a brick leaves.
struct TWallHit {
    int chip;  // the chip afterwards
    int cost;  // power spent
};
TWallHit HitWallChip(int chip, int life, int direction, int random2);

// Blast strength over an 8 x 8 block of cells (16 x 16 half-cells), shadowed by walls.
struct TBlastField {
    int Intensity[16][16];  // [x half-cell][y half-cell]
    int CellDamage[8][8];   // [x][y]
    int CellShape[8][8];
};
using TBlastBlocked = bool[16][16];
void BlockHalfCells(int wallChip, int cellX, int cellY, TBlastBlocked& blocked);
void ComputeBlastField(const TBlastBlocked& blocked, int power, int falloff, TBlastField& out);
// Damage dealt by a cell of this damage, Round(damage * Power / 100000 + 0.25).
int BlastDamage(int cellDamage, int power);
// Whether a mine of MineLevel under a blast of Power, hit with Amount, goes off too.
bool MineChainExplodes(int power, int mineLevel, int amount);

// HUD texts as glyph codes of the status fonts.
std::string HudLivesText(int lives);
std::string HudArmourText(int life);
std::string HudWeaponText(int weapon, int ammo);
std::string HudSpeedText(int level);
std::string HudFireText(int level);
std::string HudModeText(int mode);

}  // namespace tank
