#pragma once
// Stand-ins for the power-ups, the base, fires and mines: plain sprites the tests place, and a
// record of what the rules asked of them.

#include "tank/game/rules/DefineSpriteTank.h"
#include "tank/game/sprites/Random.h"

#include <deque>
#include <map>
#include <vector>

namespace tank::testing {

class TFakeItems : public TFieldItems {
public:
    struct TCookie {
        int kind, targetX, targetY, rounds;
    };
    std::vector<TCookie> Cookies;
    std::vector<TSprite*> Exploded;
    std::vector<TThrow> Throws;
    struct TCell {
        int col, row;
        bool operator==(const TCell&) const = default;
    };
    std::vector<TCell> Mines;
    std::map<TSprite*, int> MineLevels;
    std::map<const TSprite*, TItemKind> Kinds;
    int DeathDrop = 9;

    // A mine sprite of 16 x 16 at (x, y).
    TSprite* AddMine(TSprite* parent, double x, double y, int level, int side);
    TLifeSprite* AddBase(TSprite* parent, bool guarded);

    TItemKind KindOf(const TSprite* sprite) const override;
    int MineLevel(const TSprite* mine) const override;
    void ExplodeMine(TSprite* mine) override { Exploded.push_back(mine); }
    bool MineAt(int, int) const override { return false; }
    void LayMine(TTankSprite*, int col, int row) override { Mines.push_back({col, row}); }
    bool FireBurning(const TSprite*) const override { return true; }
    void ApplyCookie(TSprite*, TTankSprite*) override {}
    void CreateCookie(int kind, int targetX, int targetY, int rounds, double, double) override {
        Cookies.push_back({kind, targetX, targetY, rounds});
    }
    int DeathDropKind(const TTankSprite*) override { return DeathDrop; }
    void ThrowTank(TTankSprite* tank, const TThrow& how) override;
    void Ignite(TArmsSprite*) override {}
    TLifeSprite* CreateBase() override { return nullptr; }
    void FortifyBase(TLifeSprite*, bool) override {}
    void ClearGrids() override {}
    void ClearFiresAndMines() override {}
};

// Draws from a queue of scripted values while it lasts, then from the seeded generator.
class TScriptedRandom : public TRandom {
public:
    std::deque<int> Values;
    int Random(int range) override;
};

}  // namespace tank::testing
