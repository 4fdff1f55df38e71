#pragma once
// Fires that burn cells, spread, scorch grass and melt ice; mines that arm, fade in near the
// players and blow up; tanks thrown through the air by a mine; and the cell grids that find the
// fire or the mine of a cell.

#include "tank/game/rules/DefineSpriteTank.h"

namespace tank {

class TFireSprite;
class TMineSprite;

// The fire of (col, row) in the grid of Side's group (players, computer, neutral); nullptr
// outside the map.
TFireSprite* FireAt(int col, int row, int side);
// Writes outside the map are ignored.
void SetFireAt(int col, int row, int side, TFireSprite* fire);
TMineSprite* MineGridAt(int col, int row);
void SetMineGridAt(int col, int row, TMineSprite* mine);
// Empties the three fire grids and the mine grid.
void ClearItemGrids();

class TFireSprite : public TImageSprite {
public:
    explicit TFireSprite(TSprite* parent);
    ~TFireSprite() override;

    int BurnTime = 0;
    int ScorchTimer = 0;
    int SpreadTimer = 0;
    int ShowDelay = 100;
    int Level = 0;

    void SetSide(int s);
    void Advance(int moveCount) override;

private:
    void Spread(int col, int row);
    void Scorch(int col, int row);
    void LeaveGrid();
};

class TMineSprite : public TImageSprite {
public:
    explicit TMineSprite(TSprite* parent);
    ~TMineSprite() override;

    int Level = 0;
    bool Exploded = false;

    void SetLevel(int level);
    void Explode();
    void Advance(int moveCount) override;

private:
    void FadeNearPlayers();
};

class TFlyingTank : public TImageSprite {
public:
    TFlyingTank(TSprite* parent, TTankSprite* tank);
    ~TFlyingTank() override;

    double VX = 0;
    double VY = 0;
    double Lift = 0;
    double Spin = 0;
    double LiftAccel = -5;
    double LiftSpeed = 0;
    double SpinAccel = 0;
    int Level = 0;

    // The thrown tank, nullptr once it has landed or is gone.
    TTankSprite* Tank() const;
    void Advance(int moveCount) override;
    void Land();

private:
    // The tank is held by its id, so a tank freed in flight leaves nothing dangling.
    int tankId_ = 0;
    int patternWidth_ = 0;
    int patternHeight_ = 0;
};

// An ending fire shot sets the cells under it and around them alight.
void IgniteCells(const TArmsSprite& shot);

}  // namespace tank
