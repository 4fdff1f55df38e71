#pragma once
// The field items of a running game: power-ups, the base, fires, mines and thrown tanks as the
// tanks, shots and blasts reach them.

#include "tank/game/rules/DefineSpriteTank.h"

namespace tank {

class TGameItems : public TFieldItems {
public:
    // New items become children of Engine (not owned).
    explicit TGameItems(TSprite* engine) : engine_(engine) {}

    TItemKind KindOf(const TSprite* sprite) const override;
    int MineLevel(const TSprite* mine) const override;
    void ExplodeMine(TSprite* mine) override;
    bool MineAt(int col, int row) const override;
    void LayMine(TTankSprite* tank, int col, int row) override;
    bool FireBurning(const TSprite* fire) const override;
    void ApplyCookie(TSprite* cookie, TTankSprite* tank) override;
    void CreateCookie(int kind, int targetX, int targetY, int rounds, double x, double y) override;
    int DeathDropKind(const TTankSprite* tank) override;
    void ThrowTank(TTankSprite* tank, const TThrow& how) override;
    void Ignite(TArmsSprite* shot) override;
    TLifeSprite* CreateBase() override;
    void FortifyBase(TLifeSprite* base, bool justCreated) override;
    void ClearGrids() override;
    void ClearFiresAndMines() override;

private:
    TSprite* engine_;
};

}  // namespace tank
