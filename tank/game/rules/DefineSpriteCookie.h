#pragma once
// Power-ups (cookies) with their 25 kinds, captions and effects, the drop a dying bonus carrier
// leaves, and the base the players defend with its guard and fortification ring.

#include "tank/game/rules/DefineSpriteTank.h"
#include "tank/game/sprites/DefineSpriteText.h"

#include <array>

namespace tank {

constexpr int CookieKindCount = 25;
// Captions; LineBreak starts a new line.
extern const std::array<const char*, CookieKindCount> CookieNames;

class TCookieSprite : public TAutoSprite {
public:
    // A cookie whose keyframes lead it to (x, y): it blinks in, becomes collidable after 1500
    // time units, pulses Rounds times and fades; the director counts it while it lives.
    // Move it afterwards to where it should start from.
    static TCookieSprite* CreateAt(TSprite* parent, int x, int y, int rounds);

    int Kind = 0;

    void SetKind(int k);

protected:
    void KilledOnDone() override;

private:
    explicit TCookieSprite(TSprite* parent);
};

// The kinds of the two hidden power-ups a stage can arm.
constexpr std::array<int, 2> HiddenCookieKinds = {4, 18};
// A hidden power-up uncovered in wall cell (col, row): a cookie of Kind starting in that cell,
// flying to a random spot of the field and living 60 rounds, with its sound. The caller decides
// that the cell was armed and disarms it.
TCookieSprite* RevealHiddenCookie(TSprite* parent, int kind, int col, int row);

// The kind of cookie a dying bonus carrier with this weapon drops (one draw of Random(140)).
int DeathDrop(int weapon);

// A tank touching a collidable cookie.
void ApplyCookie(TCookieSprite* cookie, TTankSprite* tank);

class TFlagSprite : public TLifeSprite {
public:
    explicit TFlagSprite(TSprite* parent);

    // [column offset][row offset] of the 4 x 4 block around the base.
    int SavedChips[4][4] = {};
    int RingTimers[4][4] = {};
    TBoundsInput<int> GuardTime{this};  // the bounds grow while guarded

    TRect GetWorldBounds() const override;
    TRect GetPaintRect() const override;
    void Advance(int moveCount) override;
    void BeginDying() override;

    void SetGuard(int time);
    void Fortify(bool strong);
    void Disarm();
    // Top-left cell of the ring block.
    int RingCol() const;
    int RingRow() const;

private:
    void SaveRing();
    static bool BaseCell(int i, int j) { return (i == 1 || i == 2) && (j == 1 || j == 2); }
    bool InField(int i, int j) const;
};

// Wall class of a chip for the fortification: 1 steel, 2 and 3 harder, 0 anything else.
int FortifyClass(int chip);

}  // namespace tank
