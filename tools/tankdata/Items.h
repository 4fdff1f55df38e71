#pragma once
// The generators of the game window's picture items, one function per item or family of items.

#include <QImage>
#include <QRectF>

#include <vector>

class QPainter;

namespace tankdata {

struct Patterns {
    std::vector<QImage> images;
    int columns = 1;
};

// Tanks and what is drawn around them.
Patterns tankPatterns();         // "Tank": 28 kinds x 4 directions, then the flash rows
Patterns spawnPatterns();        // "Tank Out"
Patterns modeOverlayPatterns();  // "Tank_L"
Patterns muzzlePatterns();       // "Tank_M"
Patterns ringPatterns();         // "Tank_T"
Patterns tankBlastPatterns();    // "_B_48"
// One tank facing up (direction 0..3 turns it clockwise); kind 0..27 as the picture columns.
QImage tankPicture(int kind, int direction, bool flash);

// Shots, blasts, fire and mines.
Patterns bulletPatterns(int weapon);  // "B_Normal" .. "B_Explose" for weapons 0..4
Patterns minePatterns();              // "B_Mine"
Patterns burstPatterns(int size);     // "_B_16" (16), "_B_32A" (32), "_B_32B" (33: the heavy one)
Patterns blastPatterns();             // "_B_Explose"
Patterns firePatterns();              // "_B_Fire"

// Map chips.
Patterns backPatterns();    // "Back"
Patterns shadowPatterns();  // "Shadow"
// The shadow mask of one pattern: true where the pixel is shadowed.
bool shadowCovers(int pattern, int x, int y);
inline constexpr int kShadowOffset = 5;

// Power-ups and the base.
Patterns cookiePatterns();  // "Cookie"
Patterns flagPatterns();    // "Flag"

// Bitmap fonts: 0 "Text" (12 x 24), 1 "Text2" (8 x 16), 2 "Text3" (18 x 36).
Patterns fontPatterns(int font);
inline constexpr int kGlyphCount = 138;

// Small pictures shared by fonts, power-ups and help pages, drawn into a square.
enum class Icon {
    Life,
    Armour,
    Speed,
    Fire,
    ArmourFull,
    ArmourHalf,
    Amphibious,
    AntiSkid,
    FrontShield,
    Memory,
    WeaponNormal,
    WeaponRapid,
    WeaponFire,
    WeaponPiercing,
    WeaponExplosion,
    WeaponMine,
};
void drawIcon(QPainter& p, Icon icon, const QRectF& box);
void drawLevelBars(QPainter& p, int level, const QRectF& box);

// Curtain and tally panel.
Patterns curtainPatterns();  // "StageIn"
QImage stageScorePanel();    // "StageScore"

// The picture of image item `index` as written to its PNG.
QImage itemPicture(int index);

}  // namespace tankdata
