/*
 * Carries out the field-item hooks that tank code calls through TFieldItems. Each method casts the
 * given sprite to its concrete item type and forwards the call to that type. A sprite of any other
 * type gets the neutral answer (ikNone, level 0, false) or no action. New mines, cookies, thrown
 * tanks and bases are created with engine_ as their parent and are not kept here; mines are also
 * entered in the mine grid that MineAt reads, and the clearing methods empty it again.
 */
#include "tank/game/rules/DefineSpriteItems.h"

#include "tank/game/rules/DefineSpriteArms.h"
#include "tank/game/rules/DefineSpriteCookie.h"
#include "tank/game/rules/DefineSpriteFire.h"

namespace tank {

TFieldItems::TItemKind TGameItems::KindOf(const TSprite* sprite) const {
    // The casts are tried in this order and the first match decides the kind.
    if (dynamic_cast<const TFlagSprite*>(sprite)) return ikBase;
    if (dynamic_cast<const TMineSprite*>(sprite)) return ikMine;
    if (dynamic_cast<const TFireSprite*>(sprite)) return ikFire;
    if (dynamic_cast<const TCookieSprite*>(sprite)) return ikCookie;
    return ikNone;
}

int TGameItems::MineLevel(const TSprite* mine) const {
    const auto* m = dynamic_cast<const TMineSprite*>(mine);
    return m ? m->Level : 0;
}

void TGameItems::ExplodeMine(TSprite* mine) {
    if (auto* m = dynamic_cast<TMineSprite*>(mine)) m->Explode();
}

bool TGameItems::MineAt(int col, int row) const {
    return MineGridAt(col, row) != nullptr;
}

void TGameItems::LayMine(TTankSprite* tank, int col, int row) {
    // The mine is entered in the grid at once, so MineAt reports the cell taken before the mine's
    // position is set.
    auto* mine = new TMineSprite(engine_);
    SetMineGridAt(col, row, mine);
    mine->Side = tank->Side;
    mine->SetLevel(tank->FireLevel);
    // Mines sit 8 pixels into their 16-pixel cell: column 3 gives x = 56.
    mine->X = 16 * col + 8;
    mine->Y = 16 * row + 8;
}

bool TGameItems::FireBurning(const TSprite* fire) const {
    const auto* f = dynamic_cast<const TFireSprite*>(fire);
    // A fire does not burn while its ShowDelay is still above zero.
    return f && f->ShowDelay <= 0;
}

void TGameItems::ApplyCookie(TSprite* cookie, TTankSprite* tank) {
    if (auto* c = dynamic_cast<TCookieSprite*>(cookie)) tank::ApplyCookie(c, tank);
}

void TGameItems::CreateCookie(int kind, int targetX, int targetY, int rounds, double x, double y) {
    // The cookie is given its target point and round count, then placed at (x, y);
    // TTankSprite::DropCookie passes the dropping tank's position.
    TCookieSprite* cookie = TCookieSprite::CreateAt(engine_, targetX, targetY, rounds);
    cookie->SetKind(kind);
    cookie->X = x;
    cookie->Y = y;
}

int TGameItems::DeathDropKind(const TTankSprite* tank) {
    return DeathDrop(tank->Weapon);
}

void TGameItems::ThrowTank(TTankSprite* tank, const TThrow& how) {
    // The flying tank receives the tank and copies every throw value; the tank sprite itself is
    // left in place.
    auto* flying = new TFlyingTank(engine_, tank);
    flying->Level = how.Level;
    flying->Side = how.Side;
    flying->VX = how.VX;
    flying->VY = how.VY;
    flying->LiftSpeed = how.LiftSpeed;
    flying->LiftAccel = how.LiftAccel;
    flying->Spin = how.Spin;
    flying->SpinAccel = how.SpinAccel;
}

void TGameItems::Ignite(TArmsSprite* shot) {
    IgniteCells(*shot);
}

TLifeSprite* TGameItems::CreateBase() {
    auto* base = new TFlagSprite(engine_);
    // The base is placed at the fixed point (320, 464), and its guard time is raised by 20000.
    base->X = 320;
    base->Y = 464;
    base->SetGuard(base->GuardTime + 20000);
    return base;
}

void TGameItems::FortifyBase(TLifeSprite* base, bool justCreated) {
    if (auto* flag = dynamic_cast<TFlagSprite*>(base)) flag->Fortify(justCreated);
}

void TGameItems::ClearGrids() {
    ClearItemGrids();
}

void TGameItems::ClearFiresAndMines() {
    // Iterating from the last index keeps the remaining indices valid even if a killed sprite
    // leaves the list.
    for (int i = engine_->Count() - 1; i >= 0; --i) {
        TSprite* s = engine_->Items(i);
        if (dynamic_cast<TFireSprite*>(s) || dynamic_cast<TMineSprite*>(s)) s->Kill();
    }
    // The grids are emptied after the sprites are killed, so MineAt reports no cell taken by a
    // mine that is gone.
    ClearItemGrids();
}

}  // namespace tank
