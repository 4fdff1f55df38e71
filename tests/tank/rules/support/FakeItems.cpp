/*
 * Records the item requests the tank rules make. Mines and the base are registered by sprite in
 * Kinds, and mine levels in MineLevels; unregistered sprites give ikNone or level 0. ThrowTank
 * logs each throw and stops the tank. TScriptedRandom hands out queued values before it falls back
 * to the seeded generator.
 */
#include "FakeItems.h"

namespace tank::testing {

TSprite* TFakeItems::AddMine(TSprite* parent, double x, double y, int level, int side) {
    auto* mine = new TSprite(parent);
    mine->X = x;
    mine->Y = y;
    mine->Width = mine->Height = 16;
    mine->Side = side;
    MineLevels[mine] = level;
    Kinds[mine] = ikMine;
    return mine;
}

TLifeSprite* TFakeItems::AddBase(TSprite* parent, bool guarded) {
    auto* base = new TLifeSprite(parent);
    base->X = 320;
    base->Y = 464;
    base->Width = base->Height = 32;
    base->Invulnerable = guarded;
    Kinds[base] = ikBase;
    return base;
}

TFieldItems::TItemKind TFakeItems::KindOf(const TSprite* sprite) const {
    const auto it = Kinds.find(sprite);
    return it == Kinds.end() ? ikNone : it->second;
}

int TFakeItems::MineLevel(const TSprite* mine) const {
    // MineLevels is keyed by non-const pointers, so the const pointer is cast for the lookup.
    const auto it = MineLevels.find(const_cast<TSprite*>(mine));
    return it == MineLevels.end() ? 0 : it->second;
}

void TFakeItems::ThrowTank(TTankSprite* tank, const TThrow& how) {
    Throws.push_back(how);
    tank->Speed = 0;
}

int TScriptedRandom::Random(int range) {
    if (Values.empty()) return TRandom::Random(range);
    const int v = Values.front();
    Values.pop_front();
    return v;
}

}  // namespace tank::testing
