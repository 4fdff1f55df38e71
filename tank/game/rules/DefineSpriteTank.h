#pragma once
// Damageable sprites and tanks: life and dying, driving on 16-pixel lanes with speed levels,
// ice and water, contacts, painting with modes and shields, damage, firing and drops.

#include "tank/game/rules/DefineSpriteTables.h"
#include "tank/game/sprites/DXSprite.h"

namespace tank {

class TTankSprite;
class TArmsSprite;
class TChipsSprite;
class TLifeSprite;

// What the rules need from the game window; the window implements it, tests record it.
class TGameWindowHooks {
public:
    virtual ~TGameWindowHooks() = default;
    // Plays wave item Index; with Broadcast a network host also queues it for its clients.
    virtual void PlaySound(int index, bool broadcast) = 0;
    // A file the game writes could not be written; the old one stays whole. The player is told.
    virtual void WriteFailed(const QString& /*fileName*/, const QString& /*error*/) {}
};
// Not owned; nullptr plays nothing.
void SetGameWindowHooks(TGameWindowHooks* hooks);
// A failing sound never stops the game.
void PlaySound(int index, bool broadcast);
// A failed write of the game's files (settings, high scores, saves): logged, and told to the
// player by the game window.
void LogWriteFailure(const QString& fileName, const QString& error);
void ReportWriteFailure(const QString& fileName, const QString& error);

// The picture item of the game's image list with this name, nullptr when none.
TPictureCollectionItem* GamePicture(const char* name);

// Power-ups, the base, fires and mines live in their own part of the game; tanks, shots and
// blasts reach them through this interface. Without one installed none of them exist.
class TFieldItems {
public:
    enum TItemKind { ikNone, ikBase, ikMine, ikFire, ikCookie };
    virtual ~TFieldItems() = default;
    virtual TItemKind KindOf(const TSprite* sprite) const = 0;
    virtual int MineLevel(const TSprite* mine) const = 0;
    virtual void ExplodeMine(TSprite* mine) = 0;
    // The mine at the top-left cell of a 2 x 2 block, if any.
    virtual bool MineAt(int col, int row) const = 0;
    virtual void LayMine(TTankSprite* tank, int col, int row) = 0;
    // A fire whose show delay has run out burns what touches it.
    virtual bool FireBurning(const TSprite* fire) const = 0;
    virtual void ApplyCookie(TSprite* cookie, TTankSprite* tank) = 0;
    // A power-up of Kind starting at (x, y) and flying to (targetX, targetY), living Rounds.
    virtual void CreateCookie(int kind, int targetX, int targetY, int rounds, double x,
                              double y) = 0;
    // The power-up a dying bonus carrier leaves.
    virtual int DeathDropKind(const TTankSprite* tank) = 0;
    struct TThrow {
        int Level, Side;
        double VX, VY, LiftSpeed, LiftAccel, Spin, SpinAccel;
    };
    virtual void ThrowTank(TTankSprite* tank, const TThrow& how) = 0;
    // An ending fire shot sets the cells under it alight.
    virtual void Ignite(TArmsSprite* shot) = 0;
    // A new base at (320, 464) with 20000 more guard time.
    virtual TLifeSprite* CreateBase() = 0;
    virtual void FortifyBase(TLifeSprite* base, bool justCreated) = 0;
    virtual void ClearGrids() = 0;
    // Puts out every fire and removes every mine, with the grids (the tally).
    virtual void ClearFiresAndMines() = 0;
};
// Not owned; nullptr: no power-ups, base, fires or mines.
void SetFieldItems(TFieldItems* items);
TFieldItems* FieldItems();

// The two tile maps the rules read and wear (set by the game window; not owned).
extern TChipsSprite* GroundMap;
extern TChipsSprite* WallMap;
int GroundChip(int col, int row);
int WallChip(int col, int row);
void SetWallChip(int col, int row, int chip);

// Countdowns in time units, lowered by the game loop; while above 0 that side stands still.
extern int EnemyFreezeTime;
extern int PlayerFreezeTime;

class TLifeSprite : public TImageSprite {
public:
    explicit TLifeSprite(TSprite* parent);

    int Life = 1;
    bool Dying = false;
    TBoundsInput<bool> Invulnerable{this};  // a tank's bounds grow with it
    int BlastImmunity = 0;
    int BurnImmunity = 0;

    virtual void SetLife(int value);
    virtual void BeginDying();
    virtual void TakeDamage(int amount, int attackerSide);
    void MutualDamage(TLifeSprite* other);
    void Advance(int moveCount) override;
};

class TTankSprite : public TLifeSprite {
public:
    explicit TTankSprite(TSprite* parent);
    ~TTankSprite() override;

    bool BlinkPhase = false;
    int ShotCounter = 0;
    int HitFlashTime = 0;
    int ShieldTime = 0;
    int SpawnTime = 1000;
    int Weapon = 0;
    int Speed = 0;
    int MaxSpeed = 0;
    int Accel = 0;
    int Direction = 0;
    bool OnIce = false;
    bool Slowed = false;
    int MaxHeat = 0;
    int Heat = 0;
    int Cooldown = 0;
    bool PathClear = false;
    TPictureCollectionItem* OverlayImage = nullptr;
    double OverlayPattern = 0;
    int Kind = 0;
    TImageSprite* Ring = nullptr;  // child of the tank
    int Ammo = 0;
    int UniqueId = 0;
    int SpeedLevel = -10;
    int FireLevel = -10;
    bool Active = true;
    int Mode = 0;

    TRect GetWorldBounds() const override;
    TRect GetPaintRect() const override;
    void HandleContact(TSprite* other, bool& done) override;
    void Paint() override;
    void Advance(int moveCount) override;
    void BeginDying() override;
    void TakeDamage(int amount, int attackerSide) override;
    virtual void Think();

    // 0 to 3 steer, 4 brake, 5 normal gun, 6 special weapon.
    void Drive(int command);
    void SetDirection(int d);
    void SetKind(int k);
    void SetSpeedLevel(int level);
    void SetFireLevel(int level);
    void SetWeapon(int weapon);
    void SetAmmo(int ammo);
    void SetShield(int time);
    void SetMode(int mode);
    void SetSlowed(bool slowed);
    // HUD slot of the tank's side: 1 lives, 2 armour, 3 weapon, 4 speed, 5 fire, 6 mode.
    void NotifyHud(int slot, bool flash);
    // The strip in front of the tank a frontal shield covers.
    TRect FrontRect() const;
    void Fire(int weapon);
    void DropCookie(int kind, int hurry);
    // The direction the picture shows.
    int FacingDirection() const;
    bool Appeared() const { return SpawnTime <= 0; }
    // Where the mode overlay is drawn, from the tank's top-left corner.
    TStep OverlayOffset() const;

protected:
    bool LoseMode(int& drop);
    void ShowRingFreeze(int freezeTime);

private:
    int TankPattern(int direction) const { return (direction * 28 + Kind) * AnimCount; }
    void ApplySizeBit();
    void MoveOnLane(int moveCount);
    bool Passable(int col, int row) const;
    void TouchMine(TSprite* mine);
    bool LayMine();
    void ShootShot(int weapon);
    void ShowKillScore(int base, int combo);
    void PaintOverlay(int x, int y);
};

class TPlayerTank : public TTankSprite {
public:
    // State bits of the input: 0 up, 1 down, 2 left, 3 right, 4 first fire, 5 second fire.
    class TInputSource {
    public:
        virtual ~TInputSource() = default;
        virtual unsigned States() const = 0;
    };

    explicit TPlayerTank(TSprite* parent);

    TInputSource* Input = nullptr;  // not owned

    void SetLife(int value) override;
    void BeginDying() override;
    void Think() override;
};

}  // namespace tank
