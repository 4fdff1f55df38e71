#pragma once
// The sprite tree: every object on the screen is a sprite under one TSpriteEngine. The engine
// moves the tree once per logic tick, finds contacts, frees killed sprites two frames late and
// draws only what changed, guided by the frame's dirty rectangles (DirtyRects).
//
// Like a Qt parent tree, a sprite owns its children: create them with new and a parent, and
// destroy them with delete, Kill (freed later) or their parent.

#include "platform/dx/Display.h"
#include "platform/dx/ImageList.h"
#include "tank/game/sprites/DrawRect.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

namespace tank {

using platform::dx::TCustomDXDraw;
using platform::dx::TDirectDrawSurface;
using platform::dx::TPictureCollectionItem;

// The frame's dirty rectangles, shared by every sprite and map.
extern TDrawRect DirtyRects;

class ESpriteError : public std::out_of_range {
public:
    using std::out_of_range::out_of_range;
};

// What a sprite looked like when last drawn.
struct TDrawState {
    TRect Rect;
    int Alpha = 0;
    int Angle = 0;
    int Pattern = -1;
    bool operator==(const TDrawState&) const = default;
};

class TSpriteEngine;

class TSprite {
public:
    explicit TSprite(TSprite* parent);
    virtual ~TSprite();
    TSprite(const TSprite&) = delete;
    TSprite& operator=(const TSprite&) = delete;

    bool Drawable = false;
    TDrawState DrawState;
    TSpriteEngine* Engine = nullptr;
    TSprite* Parent = nullptr;
    bool Dead = false;
    bool Collidable = true;
    bool Movable = true;
    bool Visible = true;
    double X = 0;
    double Y = 0;
    int Z = 0;  // change only with SetZ
    int Width = 0;
    int Height = 0;
    int Side = -1;
    bool Changed = true;
    int Alpha = 0;
    int Angle = 0;

    virtual TRect GetWorldBounds() const;
    virtual TRect GetPaintRect() const;
    virtual int GetPaintPattern() const;
    virtual void HandleContact(TSprite* other, bool& done);
    virtual void Paint();
    virtual void Advance(int moveCount);
    virtual bool Overlaps(TSprite* other);

    void Kill();
    void Move(int moveCount);
    int Collide();
    void Clear();
    int Count() const { return int(children_.size()); }
    TSprite* Items(int index) const;
    TSprite* DrawItems(int index) const;
    double WorldX() const;
    double WorldY() const;
    void SetZ(int value);
    bool SameSide(const TSprite* other) const;

    // Per frame: compares with the last drawn state and dirties what must be repainted.
    int RecordDrawState();
    // The state RecordDrawState would compare; false when building it raised.
    bool CurrentDrawState(TDrawState& state) const;
    // RecordDrawState with the state already built (built: what CurrentDrawState returned).
    int RecordDrawState(bool built, const TDrawState& current);
    // On the root, after RecordDrawState of the whole tree.
    void SpreadDirty();
    void Draw();

private:
    void insertByZ(TSprite* child);
    void removeFromDrawList(TSprite* child);
    static void collideWith(TSpriteEngine& engine, TSprite* other);
    void collectCandidates(std::vector<TSprite*>& out);

    std::vector<TSprite*> children_;
    std::vector<TSprite*> drawList_;
};

class TImageSprite : public TSprite {
public:
    explicit TImageSprite(TSprite* parent);

    int AnimCount = 0;
    bool AnimLooped = false;
    double AnimPos = 0;
    double AnimSpeed = 0;
    int AnimStart = 0;
    TPictureCollectionItem* Image = nullptr;  // not owned
    bool Transformed = false;
    bool Additive = false;

    TRect GetWorldBounds() const override;
    TRect GetPaintRect() const override;
    int GetPaintPattern() const override;
    void Paint() override;
    void Advance(int moveCount) override;
    virtual void AssignImage(TPictureCollectionItem* item);

protected:
    // Draws pattern into cell the way the sprite's flags ask (also used per glyph by texts);
    // a turned pattern is kept inside clip.
    void paintPattern(int pattern, const TRect& cell, const TRect& clip);
};

class TSpriteEngine : public TSprite {
public:
    TSpriteEngine();
    ~TSpriteEngine() override;

    int CollisionCount = 0;
    bool CollisionDone = false;
    TRect CollisionRect;
    TSprite* CollisionSprite = nullptr;
    int DrawCount = 0;
    TDirectDrawSurface* Surface = nullptr;  // not owned
    TRect SurfaceRect;

    void FreeDead();
    void DrawAll();
    void SetSurface(TDirectDrawSurface* surface);

private:
    friend class TSprite;
    // Newest, middle, oldest.
    std::array<std::vector<TSprite*>, 3> deadLists_;
};

// A multi-layer tile map: one 16-bit chip per cell and layer, each chip a pattern of its layer's
// picture item (-1 or any index without a pattern draws nothing). With a cache surface the map
// renders once into it and afterwards copies only dirty rectangles to the screen; without one it
// draws its chips inside the dirty rectangles.
class TChipsSprite : public TSprite {
public:
    using TChangeEvent = std::function<void(TChipsSprite* sender, int col, int row)>;

    explicit TChipsSprite(TSprite* parent);
    ~TChipsSprite() override;

    int FullRedraw = 0;
    // Chip of (layer, row, col) at (layer * MapHeight + row) * MapWidth + col.
    std::vector<std::int16_t> Chips;
    std::vector<std::int16_t> ChipCache;  // the chips as last drawn into the cache
    std::vector<TPictureCollectionItem*> LayerImages;
    std::vector<int> LayerAlphas;
    int LayerCount = 1;
    int Layer = 0;
    int MapHeight = 0;
    int MapWidth = 0;
    TChangeEvent OnChange;
    int ChipHeight = 0;
    int ChipWidth = 0;
    std::uint32_t BackPixel = 0;
    platform::dx::TColor BackColor = 0;
    TDirectDrawSurface* Background = nullptr;    // not owned
    TDirectDrawSurface* CacheSurface = nullptr;  // not owned
    int CacheX = 0;
    int CacheY = 0;
    QPoint BackgroundOrigin;

    TRect GetWorldBounds() const override;
    int GetPaintPattern() const override { return -FullRedraw; }
    void Paint() override;

    void SetMapSize(int width, int height, int layers);
    void FillChips(int value);
    int GetChip(int col, int row) const;
    void SetChip(int col, int row, int value);
    void PutChip(int col, int row, int value);
    void SetLayer(int index);
    void SetLayerImage(int index, TPictureCollectionItem* item);
    void SetLayerAlpha(int index, int alpha);
    int GetLayerAlpha(int index) const;
    void SetBackColor(platform::dx::TColor color);
    void BuildCache();
    void InvalidateAll();
    // Redraws into the cache and dirties every cell whose chips differ from the cache's.
    void RefreshChangedCells();

private:
    bool inside(int col, int row) const;
    std::size_t indexOf(int layer, int col, int row) const;
    void renderArea(TDirectDrawSurface& dest, int x, const TRect& r, int y);
    void walkBackground(TDirectDrawSurface& dest, int x, const TRect& r, int y);
    void walkChips(TDirectDrawSurface& dest, int x, const TRect& r, int y);
    void drawCellIntoCache(int x, int y, int row, int col);
};

// Binds an engine to a display: the engine gets the display's surface while it is initialised.
class TDXSpriteEngine {
public:
    TDXSpriteEngine();
    ~TDXSpriteEngine();
    TDXSpriteEngine(const TDXSpriteEngine&) = delete;
    TDXSpriteEngine& operator=(const TDXSpriteEngine&) = delete;

    TSpriteEngine& Engine() { return *engine_; }
    TCustomDXDraw* DXDraw() const { return dxDraw_; }
    void SetDXDraw(TCustomDXDraw* display);

    void MoveAll(int moveCount);
    void FreeDead();
    void UpdateDirtyRects();
    void DrawAll();

private:
    struct Recorded {
        TSprite* Sprite;
        TDrawState State;
        bool Built;
    };
    // Appends the states of s and its subtree, a sprite before its children; area: what the
    // changed ones will hand in to DirtyRects.
    void collectStates(TSprite* s, std::int64_t& area);

    std::unique_ptr<TSpriteEngine> engine_;
    std::vector<Recorded> recorded_;  // kept between frames for its capacity
    TCustomDXDraw* dxDraw_ = nullptr;
    int notifyId_ = 0;
};

// x - (Trunc(x) div n) * n, moved into [0, n) when negative; x itself when n is 0.
double FloatMod(double x, int n);
double PointDistance(QPoint p, QPoint q);

}  // namespace tank
