#pragma once
// Shots fly, wear walls cell by cell and hit tanks and other shots; blasts spread over 8 x 8
// cells, are shadowed by walls, wreck walls and damage what they cover.

#include "platform/text/Text.h"
#include "tank/game/rules/DefineSpriteTank.h"

namespace tank {

class TArmsSprite : public TLifeSprite {
public:
    TArmsSprite(TSprite* parent, int weapon);

    int RangeTime = 0;
    int Weapon = 0;
    int Direction = 0;
    int Speed = 0;  // 1/30000 pixel per time unit
    int OwnerId = 0;
    int Level = 0;
    int Drift = 0;  // sideways Drift/35 pixel per pixel forward

    TRect GetWorldBounds() const override;
    TRect GetPaintRect() const override;
    void HandleContact(TSprite* other, bool& done) override;
    void Advance(int moveCount) override;
    void BeginDying() override;

    void SetDirection(int d);
    void SetLevel(int level);

private:
    // Cost of the wall at (col, row), wearing it.
    int HitWall(int col, int row, int life);
    int HitWalls();
};

class TExploseSprite : public TImageSprite {
public:
    // A blast whose 8 x 8 block has its top-left corner at (x, y).
    TExploseSprite(TSprite* parent, int x, int y, int level, int side);
    // A network client's copy of a host blast from its 3-byte entry; it never touches walls or
    // sprites and joins no list.
    static TExploseSprite* CreatePacked(TSprite* parent, const unsigned char entry[3]);
    ~TExploseSprite() override;

    TBlastField Field{};
    int Power = 250;
    int Falloff = 60;
    int Timer = 300;
    bool WallsDone = false;

    TRect GetWorldBounds() const override;
    void Paint() override;
    void Advance(int moveCount) override;
    bool Overlaps(TSprite* other) override;

    void ComputeBlast();
    int Frame(int x, int y) const;
    int CellDamage(int x, int y) const { return Field.CellDamage[x][y]; }

private:
    struct TPacked {};
    TExploseSprite(TSprite* parent, TPacked);
    void Setup();
    void WreckWalls();
    // Damage the burning cells under R deal; shieldStopped tells whether a shielded quarter
    // held back a cell that would have hurt.
    int BlastAt(const TRect& r, const bool shielded[2][2], bool& shieldStopped) const;
};

// A shot or mine at (x, y) puts its blast block here.
inline int BlastOrigin(double v) {
    return int(platform::text::delphiTrunc(v / 16 - 3)) * 16;
}

}  // namespace tank
