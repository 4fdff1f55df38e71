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
#include "tank/game/sprites/SpriteGrid.h"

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

class TSprite;
class TSpriteEngine;

// A value a sprite's world bounds depend on. Changing it tells the sprite, so that the engine
// finds contacts among the sprites that moved without measuring every sprite for every test.
template <typename T>
class TBoundsInput {
public:
    explicit TBoundsInput(TSprite* owner, T value = T{}) : value_(value), owner_(owner) {}
    TBoundsInput(const TBoundsInput&) = delete;
    TBoundsInput& operator=(const TBoundsInput& other) { return *this = other.value_; }
    TBoundsInput& operator=(T value);
    operator T() const { return value_; }
    TBoundsInput& operator+=(T d) { return *this = T(value_ + d); }
    TBoundsInput& operator-=(T d) { return *this = T(value_ - d); }
    TBoundsInput& operator*=(T d) { return *this = T(value_ * d); }
    TBoundsInput& operator/=(T d) { return *this = T(value_ / d); }
    TBoundsInput& operator++() { return *this += T(1); }
    TBoundsInput& operator--() { return *this -= T(1); }
    T operator++(int) {
        const T old = value_;
        *this += T(1);
        return old;
    }
    T operator--(int) {
        const T old = value_;
        *this -= T(1);
        return old;
    }

private:
    T value_;
    TSprite* owner_;
};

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
    TBoundsInput<double> X{this};
    TBoundsInput<double> Y{this};
    int Z = 0;  // change only with SetZ
    TBoundsInput<int> Width{this};
    TBoundsInput<int> Height{this};
    int Side = -1;
    bool Changed = true;
    int Alpha = 0;
    TBoundsInput<int> Angle{this};

    // Every value an override reads is a TBoundsInput, or its changes are reported through
    // BoundsChanged: contacts are looked for where the sprite stood when last told.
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

    // Something GetWorldBounds reads changed (the sprite's and its subtree's bounds).
    void BoundsChanged() {
        if (!boundsStale_ && tree_) markStale();
    }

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
    friend class TSpriteEngine;

    void insertByZ(TSprite* child);
    void removeFromDrawList(TSprite* child);
    void collectCandidates(std::vector<TSprite*>& out);
    void markStale();
    // Serial of the newest child (0 without children).
    std::uint64_t lastChildSerial() const {
        return children_.empty() ? 0 : children_.back()->serial_;
    }

    std::vector<TSprite*> children_;
    std::vector<TSprite*> drawList_;
    // The engine at the root of the tree (the engine itself for the root), which keeps the
    // contact index; nullptr for a tree without an engine.
    TSpriteEngine* tree_ = nullptr;
    // Creation order within the tree: children only ever join at the end, so siblings stand in
    // the order of their serials.
    std::uint64_t serial_ = 0;
    bool boundsStale_ = false;
    TSpriteGrid::TPlace place_;
};

template <typename T>
TBoundsInput<T>& TBoundsInput<T>::operator=(T value) {
    if (value != value_) {
        value_ = value;
        owner_->BoundsChanged();
    }
    return *this;
}

class TImageSprite : public TSprite {
public:
    explicit TImageSprite(TSprite* parent);

    int AnimCount = 0;
    bool AnimLooped = false;
    double AnimPos = 0;
    double AnimSpeed = 0;
    int AnimStart = 0;
    TPictureCollectionItem* Image = nullptr;  // not owned
    TBoundsInput<bool> Transformed{this};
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
    // A frame of the contact walk: a sprite whose children are being tested, and the serial of
    // the last child that walk takes (children born later wait for the next walk).
    struct TWalkFrame {
        TSprite* Sprite;
        std::uint64_t Last;
    };

    // Tests CollisionSprite against the tree as a depth-first walk in Children order would,
    // visiting only the sprites whose rectangles meet CollisionRect and their ancestors.
    void walkContacts();
    // The sprites whose bounds overlap CollisionRect, other than CollisionSprite, that a walk
    // reaches after `after` (all when nullptr), in walk order.
    void contactCandidates(const TSprite* after, std::vector<TSprite*>& out);
    // Whether the walk reaches s and tests it; enters the ancestors it passes on the way.
    bool reach(TSprite* s, std::vector<TWalkFrame>& frames);
    // Whether a depth-first walk in Children order passes a before b: an ancestor before its
    // subtree, siblings in the order of their serials.
    static bool walkedBefore(const TSprite* a, const TSprite* b);
    void refreshBounds();
#ifndef NDEBUG
    void checkCandidates(std::vector<TSprite*> found);
#endif
    void reindex(TSprite* s);
    void forget(TSprite* s);

    // Newest, middle, oldest.
    std::array<std::vector<TSprite*>, 3> deadLists_;
    TSpriteGrid grid_;
    std::vector<TSprite*> stale_;
    std::uint64_t serials_ = 0;
    // Counts the sprites made, moved and destroyed: the grid's answers hold while it stands.
    std::uint64_t changes_ = 0;
    // Kept for their capacity.
    std::vector<TWalkFrame> framesBuffer_;
    std::vector<TSprite*> metBuffer_;
    std::vector<TSprite*> pathBuffer_;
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
    TBoundsInput<int> ChipHeight{this};
    TBoundsInput<int> ChipWidth{this};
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
