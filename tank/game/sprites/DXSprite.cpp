/*
 * Holds the sprite tree: each sprite keeps its children in creation order and a list sorted by Z
 * for drawing. The engine at the root gives out growing serials, keeps a grid of world bounds for
 * contact lookups, and keeps three dead lists so that killed sprites are deleted later. Each
 * frame, TDXSpriteEngine records every sprite's draw state into the shared DirtyRects. It then
 * spreads dirtiness to unchanged sprites under dirty areas, and only then draws, because
 * TImageSprite paints only when Changed. TChipsSprite draws a layered tile map, optionally through
 * a cache surface that it refreshes cell by cell.
 */
#include "tank/game/sprites/DXSprite.h"

#include "platform/text/Text.h"
#include "tank/game/sprites/Rounding.h"

#include <QRegion>

#include <algorithm>
#include <cassert>
#include <cmath>
#include <numbers>
#include <string>

namespace tank {

using platform::text::delphiRound;
using platform::text::delphiTrunc;

// Shared by every engine's draw-state recording and by the tile map's painting.
TDrawRect DirtyRects(true);

namespace {

// Cosines of 256 angle steps, one full turn. Looking up index (a + 192) & 255 gives the sine of
// step a, since cos(θ + 3π/2) = sin θ.
const std::array<double, 256>& cosTable() {
    static const std::array<double, 256> table = [] {
        std::array<double, 256> t{};
        for (int i = 0; i < 256; ++i) t[std::size_t(i)] = std::cos(i * 2 * std::numbers::pi / 256);
        return t;
    }();
    return table;
}

// Removes only the first match, and does nothing when the item is absent.
template <typename T>
void eraseOne(std::vector<T*>& list, const T* item) {
    const auto it = std::find(list.begin(), list.end(), item);
    if (it != list.end()) list.erase(it);
}

}  // namespace

// Wraps x into [0, n) by subtracting a multiple of n taken from its truncated integer part, so the
// fraction survives. For example, 9.25 with n = 4 gives 1.25, and -1.5 gives -1.5 + 4 = 2.5. An n
// of 0 returns x unchanged.
double FloatMod(double x, int n) {
    if (n == 0) return x;
    double result = x - double((delphiTrunc(x) / n) * n);
    if (result < 0) result += n;
    return result;
}

double PointDistance(QPoint p, QPoint q) {
    return std::hypot(double(p.x()) - q.x(), double(p.y()) - q.y());
}

// ---- TSprite ----

TSprite::TSprite(TSprite* parent) : Parent(parent) {
    // A sprite with no parent joins no tree, gets no serial and is never queued for the grid.
    if (!parent) return;
    parent->children_.push_back(this);
    parent->insertByZ(this);
    auto* engine = dynamic_cast<TSpriteEngine*>(parent);
    // The first engine found up the chain becomes the sprite's engine.
    Engine = engine ? engine : parent->Engine;
    tree_ = Engine;
    if (!tree_) return;
    // Serials come from one counter per tree and grow with each creation, so among siblings they
    // follow the order of children_. walkedBefore relies on this.
    serial_ = ++tree_->serials_;
    markStale();
}

// Children go first. Each child's destructor removes it from the parent's lists, from the dead
// lists (so FreeDead cannot delete it a second time) and from the grid.
TSprite::~TSprite() {
    Clear();
    if (Parent) {
        eraseOne(Parent->children_, this);
        Parent->removeFromDrawList(this);
    }
    if (Engine) {
        for (auto& list : Engine->deadLists_) eraseOne(list, static_cast<const TSprite*>(this));
        Engine->forget(this);
    }
}

void TSprite::markStale() {
    boundsStale_ = true;
    // Requires tree_. The changes_ bump makes a running contact walk ask the grid again.
    tree_->stale_.push_back(this);
    ++tree_->changes_;
}

TRect TSprite::GetWorldBounds() const {
    return Bounds(Trunc(WorldX()), Trunc(WorldY()), Width, Height);
}

TRect TSprite::GetPaintRect() const {
    return GetWorldBounds();
}
int TSprite::GetPaintPattern() const {
    return -1;
}
void TSprite::HandleContact(TSprite*, bool&) {}
void TSprite::Paint() {}
void TSprite::Advance(int) {}
// By default a rectangle overlap alone counts as a contact.
bool TSprite::Overlaps(TSprite*) {
    return true;
}

// Deletion is deferred: the sprite is hidden and put on the newest dead list, and it stays in the
// tree until the third FreeDead after this call deletes it. A sprite without an engine cannot be
// killed.
void TSprite::Kill() {
    if (!Engine || Dead) return;
    Dead = true;
    Visible = false;
    Engine->deadLists_[0].push_back(this);
}

void TSprite::Move(int moveCount) {
    if (!Movable || Dead) return;
    Advance(moveCount);
    // Children created during the walk wait for the next tick.
    const std::size_t count = children_.size();
    // The size check keeps the index in range when children are deleted during the walk.
    for (std::size_t i = 0; i < count && i < children_.size(); ++i) children_[i]->Move(moveCount);
}

// Sets up the engine's shared collision state for this sprite and returns how many contacts were
// handled. A dead or non-collidable sprite, or one with no engine, has none.
int TSprite::Collide() {
    if (!Engine || Dead || !Collidable) return 0;
    TSpriteEngine& e = *Engine;
    e.CollisionCount = 0;
    e.CollisionDone = false;
    e.CollisionRect = GetWorldBounds();
    e.CollisionSprite = this;
    e.walkContacts();
    return e.CollisionCount;
}

// Each child's destructor removes it from children_, so the loop ends.
void TSprite::Clear() {
    while (!children_.empty()) delete children_.back();
}

// Only an empty list throws ESpriteError; any other bad index throws from at().
TSprite* TSprite::Items(int index) const {
    if (children_.empty()) {
        throw ESpriteError("Index of the list exceeds the range. (" + std::to_string(index) + ")");
    }
    return children_.at(std::size_t(index));
}

TSprite* TSprite::DrawItems(int index) const {
    if (drawList_.empty()) {
        throw ESpriteError("Index of the draw list exceeds the range. (" + std::to_string(index) +
                           ")");
    }
    return drawList_.at(std::size_t(index));
}

double TSprite::WorldX() const {
    return Parent ? X + Parent->WorldX() : X;
}
double TSprite::WorldY() const {
    return Parent ? Y + Parent->WorldY() : Y;
}

// A sprite whose Z changes moves to a new place in its parent's draw list, under any siblings that
// share its new Z.
void TSprite::SetZ(int value) {
    if (value == Z) return;
    Z = value;
    if (!Parent) return;
    Parent->removeFromDrawList(this);
    Parent->insertByZ(this);
}

void TSprite::insertByZ(TSprite* child) {
    // Before the first sibling whose Z is not smaller: a newcomer goes under equal siblings.
    const auto it = std::lower_bound(drawList_.begin(), drawList_.end(), child->Z,
                                     [](const TSprite* s, int z) { return s->Z < z; });
    drawList_.insert(it, child);
}

void TSprite::removeFromDrawList(TSprite* child) {
    eraseOne(drawList_, child);
}

// All positive sides form one team, and side 0 forms another. Negative sides never count as the
// same side, not even as each other.
bool TSprite::SameSide(const TSprite* other) const {
    return (Side > 0 && other->Side > 0) || (Side == 0 && other->Side == 0);
}

// Returns false when building the state throws; the caller then treats the sprite as unchanged. A
// hidden or dead sprite keeps only its rectangle, with default alpha, angle and pattern.
bool TSprite::CurrentDrawState(TDrawState& state) const {
    try {
        state = TDrawState{};
        state.Rect = GetPaintRect();
        if (Visible && !Dead) {
            state.Alpha = Alpha;
            state.Angle = Angle;
            state.Pattern = GetPaintPattern();
        }
    } catch (...) {
        return false;
    }
    return true;
}

int TSprite::RecordDrawState() {
    TDrawState current;
    const bool built = CurrentDrawState(current);
    return RecordDrawState(built, current);
}

// Returns what adding the old rectangle returned, or -1 when nothing changed. Changed decides
// whether TImageSprite::Paint draws this frame.
int TSprite::RecordDrawState(bool built, const TDrawState& current) {
    Changed = built && current != DrawState;
    if (!Changed) return -1;
    const int result = DirtyRects.Add(DrawState.Rect);
    // Where the sprite now stands is dirty too: whatever lies above it there must paint over it
    // again, and a sprite that stops under the wall map must not stay drawn over the walls.
    DirtyRects.Add(current.Rect);
    DrawState = current;
    return result;
}

void TSprite::collectCandidates(std::vector<TSprite*>& out) {
    // Only unchanged, visible, drawable sprites can still be pulled into the repaint.
    if (!Changed && Visible && Drawable) out.push_back(this);
    for (TSprite* child : children_) child->collectCandidates(out);
}

// Any unchanged sprite under a dirty rectangle must repaint too, and its own rectangle then
// becomes dirty. This repeats until no unmarked rectangle meets a remaining candidate. After the
// set grows, the scan starts again from the newest rectangle.
void TSprite::SpreadDirty() {
    std::vector<TSprite*> candidates;
    collectCandidates(candidates);
    // Candidates only ever leave, so a rectangle that met none of them once never meets one
    // later: it is marked and passed over after the set grows, with the same outcome.
    int n = DirtyRects.Count() - 1;
    while (n >= 0 && !candidates.empty()) {
        if (DirtyRects.Marked(n)) {
            --n;
            continue;
        }
        bool grown = false;
        for (int c = int(candidates.size()) - 1; c >= 0; --c) {
            TSprite* candidate = candidates[std::size_t(c)];
            if (!RectsOverlap(candidate->DrawState.Rect, DirtyRects.GetRect(n))) continue;
            candidate->Changed = true;
            candidates.erase(candidates.begin() + c);
            if (DirtyRects.Add(candidate->DrawState.Rect) >= 0) {
                grown = true;
                break;
            }
        }
        if (grown) {
            n = DirtyRects.Count() - 1;
        } else {
            DirtyRects.Mark(n);
            --n;
        }
    }
}

void TSprite::Draw() {
    // An invisible sprite hides its whole subtree.
    if (!Visible) return;
    // Only sprites that meet the surface paint and are counted; their children are still visited.
    if (Engine && RectsOverlap(GetWorldBounds(), Engine->SurfaceRect)) {
        Paint();
        ++Engine->DrawCount;
    }
    for (std::size_t i = 0; i < drawList_.size(); ++i) drawList_[i]->Draw();
}

// ---- TImageSprite ----

TImageSprite::TImageSprite(TSprite* parent) : TSprite(parent) {
    Drawable = true;
    Alpha = 255;
}

TRect TImageSprite::GetWorldBounds() const {
    TRect r = Bounds(Trunc(WorldX()), Trunc(WorldY()), Width, Height);
    int a = Angle & 127;
    // A half turn leaves the bounding box unchanged, so only angles modulo 128 matter, and angle 0
    // keeps the plain box.
    if (!Transformed || a == 0) return r;
    if (a >= 64) a = 127 - a;
    const auto& table = cosTable();
    const double c = table[std::size_t(a)];
    const double s = table[std::size_t((a + 192) & 255)];
    // The box of the turned rectangle is c·W + s·H wide, kept centred on the original. For
    // example, a 32 x 32 sprite at (0, 0) turned 32 steps has c = s ≈ 0.707 and w = h = 45, giving
    // (-6, -6, 38, 38).
    const int w = int(delphiRound(c * Width + s * Height));
    const int h = int(delphiRound(s * Width + c * Height));
    return {(r.Left + r.Right - w) / 2, (r.Top + r.Bottom - h) / 2, (r.Left + r.Right + w) / 2,
            (r.Top + r.Bottom + h) / 2};
}

TRect TImageSprite::GetPaintRect() const {
    const TRect r = GetWorldBounds();
    if (Transformed || !Image) return r;
    // An untransformed pattern is centred on the sprite's box. A 40-pixel pattern on a 32-pixel
    // sprite is drawn 4 pixels up and to the left.
    return r.Offset((Width - Image->PatternWidth()) / 2, (Height - Image->PatternHeight()) / 2);
}

int TImageSprite::GetPaintPattern() const {
    return Dead ? -1 : AnimStart + Trunc(AnimPos);
}

// Looped animation wraps its position, so with AnimCount 4, 3.5 + 1 becomes 0.5. Unlooped
// animation stops on the last or first frame and sets its speed to 0.
void TImageSprite::Advance(int moveCount) {
    AnimPos += AnimSpeed * moveCount;
    if (AnimLooped) {
        AnimPos = AnimCount > 0 ? FloatMod(AnimPos, AnimCount) : 0;
        return;
    }
    if (AnimPos >= AnimCount) {
        AnimPos = AnimCount - 1;
        AnimSpeed = 0;
    }
    if (AnimPos < 0) {
        AnimPos = 0;
        AnimSpeed = 0;
    }
}

void TImageSprite::AssignImage(TPictureCollectionItem* item) {
    Image = item;
    // The sprite takes the size of one pattern and restarts its animation. A null item zeroes
    // everything.
    AnimCount = item ? item->PatternCount() : 0;
    AnimPos = 0;
    AnimStart = 0;
    Width = item ? item->PatternWidth() : 0;
    Height = item ? item->PatternHeight() : 0;
}

// cell is where the unturned pattern goes. Untransformed images are drawn at its top-left corner;
// transformed ones at angle 0 are stretched into it.
void TImageSprite::paintPattern(int pattern, const TRect& cell, const TRect& clip) {
    TDirectDrawSurface* surface = Engine ? Engine->Surface : nullptr;
    if (!surface || !Image) return;
    if (!Transformed) {
        Image->Draw(*surface, cell.Left, cell.Top, pattern);
        return;
    }
    const QRect rect = cell.ToQRect();
    const int cx = (cell.Left + cell.Right) / 2;
    const int cy = (cell.Top + cell.Bottom) / 2;
    const int w = cell.Width();
    const int h = cell.Height();
    if ((Angle & 255) == 0) {
        if (Additive) {
            Image->DrawAdd(*surface, rect, pattern, Alpha);
        } else {
            Image->DrawAlpha(*surface, rect, pattern, Alpha);
        }
        return;
    }
    // A turned pattern may reach a pixel past its rounded bounds; keep it inside them so the
    // dirty rectangles always cover what was painted.
    QPainter& p = surface->Painter();
    p.setClipRect(clip.ToQRect());
    if (Additive) {
        Image->DrawRotateAdd(*surface, cx, cy, w, h, pattern, 0.5, 0.5, Angle, Alpha);
    } else if (Alpha < 255) {
        Image->DrawRotateAlpha(*surface, cx, cy, w, h, pattern, 0.5, 0.5, Angle, Alpha);
    } else {
        Image->DrawRotate(*surface, cx, cy, w, h, pattern, 0.5, 0.5, Angle);
    }
    p.setClipping(false);
}

void TImageSprite::Paint() {
    // Only sprites marked Changed by the dirty-rectangle pass draw. An unchanged sprite keeps what
    // is already on the screen.
    if (!Changed) return;
    const int pattern = GetPaintPattern();
    const TRect paintRect = GetPaintRect();
    if (Transformed) {
        // A turned sprite is drawn into its own box and clipped to its rotated bounds.
        paintPattern(pattern, Bounds(Trunc(WorldX()), Trunc(WorldY()), Width, Height), paintRect);
    } else {
        paintPattern(pattern, paintRect, paintRect);
    }
}

// ---- TSpriteEngine ----

TSpriteEngine::TSpriteEngine() : TSprite(nullptr) {
    // The engine is the root of its own tree and has no serial.
    tree_ = this;
}

TSpriteEngine::~TSpriteEngine() {
    Clear();
}

// Deletes the oldest list, then ages the other two. A list's sprites are deleted on the third call
// after they were killed. Each deletion removes the sprite from the list, which is what ends the
// loop.
void TSpriteEngine::FreeDead() {
    auto& oldest = deadLists_[2];
    while (!oldest.empty()) delete oldest.back();
    std::swap(deadLists_[2], deadLists_[1]);
    std::swap(deadLists_[1], deadLists_[0]);
}

void TSpriteEngine::DrawAll() {
    DrawCount = 0;
    Draw();
}

void TSpriteEngine::SetSurface(TDirectDrawSurface* surface) {
    Surface = surface;
    // A null surface keeps the previous surface rectangle and size.
    if (!surface) return;
    SurfaceRect = {0, 0, surface->Width(), surface->Height()};
    Width = surface->Width();
    Height = surface->Height();
    // Sprites that cover the whole screen measure themselves by it.
    BoundsChanged();
}

// The contact walk of the tree, without measuring every sprite: the grid names the sprites
// whose rectangles meet CollisionRect, and the walk's rules decide which of them it reaches,
// in its order. A sprite that meets nothing plays no part in the walk but to keep it from its
// children (when dead or not collidable, or once the walk is done descending), so only the
// ancestors of the sprites met are looked at, at the moment the walk would pass them. Every
// Overlaps and HandleContact may move, create or kill sprites: the sprites met are asked for
// again after each, from where the walk stands.
void TSpriteEngine::walkContacts() {
    // The buffers are borrowed: a walk started from inside a contact finds them taken and
    // grows its own.
    std::vector<TWalkFrame> frames = std::move(framesBuffer_);
    std::vector<TSprite*> met = std::move(metBuffer_);
    // The first frame is the engine. A sprite is reached only when its serial is at most its
    // parent frame's Last, so sprites created after a frame opened wait for the next walk.
    frames.assign(1, {this, lastChildSerial()});
    met.clear();
    // The sprite last visited; a fresh lookup keeps only the sprites the walk would reach after
    // it.
    const TSprite* at = nullptr;
    std::size_t next = 0;
    bool askAgain = true;
    // What the sprites met were asked for with: while all of it holds, they are still the answer.
    std::uint64_t askedChanges = 0;
    TRect askedRect;
    const TSprite* askedSprite = nullptr;
    for (;;) {
        if (askAgain) {
            met.clear();
            contactCandidates(at, met);
            next = 0;
            askAgain = false;
            askedChanges = changes_;
            askedRect = CollisionRect;
            askedSprite = CollisionSprite;
        }
        if (next == met.size()) break;
        TSprite* other = met[next++];
        at = other;
        // reach fails when some ancestor is dead, not collidable or newer than its frame, or when
        // the walk is done descending.
        if (!reach(other, frames)) continue;
        TSprite* tested = CollisionSprite;
        if (other != tested && RectsOverlap(other->GetWorldBounds(), CollisionRect)) {
            if (tested->Overlaps(other) && other->Overlaps(tested)) {
                ++CollisionCount;
                tested->HandleContact(other, CollisionDone);
                if (tested->Dead || !tested->Collidable) CollisionDone = true;
            }
            // A walk started from a contact takes the tested sprite and its rectangle over.
            askAgain = changes_ != askedChanges || !(CollisionRect == askedRect) ||
                       CollisionSprite != askedSprite;
        }
        // The frame lets sprites met later inside this one's subtree be entered under it.
        if (!CollisionDone) frames.push_back({other, other->lastChildSerial()});
    }
    framesBuffer_ = std::move(frames);
    metBuffer_ = std::move(met);
}

namespace {

int depthOf(const TSprite* s) {
    int depth = 0;
    for (; s->Parent; s = s->Parent) ++depth;
    return depth;
}

}  // namespace

// Pre-order of the tree. An ancestor comes before its descendants; otherwise the two are lifted to
// siblings under a common parent and compared by serial.
bool TSpriteEngine::walkedBefore(const TSprite* a, const TSprite* b) {
    if (a->Parent != b->Parent) {
        int da = depthOf(a);
        int db = depthOf(b);
        for (; da > db; --da) {
            a = a->Parent;
            if (a == b) return false;
        }
        for (; db > da; --db) {
            b = b->Parent;
            if (b == a) return true;
        }
        while (a->Parent != b->Parent) {
            a = a->Parent;
            b = b->Parent;
        }
    }
    return a->serial_ < b->serial_;
}

void TSpriteEngine::contactCandidates(const TSprite* after, std::vector<TSprite*>& out) {
    refreshBounds();
    grid_.Find(CollisionRect, out);
    std::erase(out, CollisionSprite);
#ifndef NDEBUG
    // Once a walk: a change left unreported stays wrong until the next walk looks.
    if (!after) checkCandidates(out);
#endif
    // A repeated lookup drops every sprite the walk has already passed.
    if (after) std::erase_if(out, [after](const TSprite* s) { return !walkedBefore(after, s); });
    std::sort(out.begin(), out.end(), walkedBefore);
}

// Matches the root-to-sprite path against the open frames, in which frames[i] stands for path[i -
// 1]. For example, frames [engine, A, B] and path [A, C] keep [engine, A], and then only C is
// checked.
bool TSpriteEngine::reach(TSprite* s, std::vector<TWalkFrame>& frames) {
    std::vector<TSprite*>& path = pathBuffer_;
    path.clear();
    for (TSprite* p = s; p != this; p = p->Parent) path.push_back(p);
    std::reverse(path.begin(), path.end());
    // Frames of sprites whose subtrees the walk has left since are done with.
    std::size_t entered = 1;
    while (entered < frames.size() && entered - 1 < path.size() &&
           frames[entered].Sprite == path[entered - 1])
        ++entered;
    frames.resize(entered);
    for (std::size_t i = entered - 1; i < path.size(); ++i) {
        TSprite* p = path[i];
        // A sprite whose serial exceeds its parent frame's Last was created after that frame
        // opened.
        if (p->serial_ > frames.back().Last || !p->Collidable || p->Dead) return false;
        if (p == s) return true;
        // An ancestor that meets nothing (or is the tested sprite): the walk goes on into its
        // children unless it is done descending.
        if (CollisionDone) return false;
        frames.push_back({p, p->lastChildSerial()});
    }
    return false;
}

#ifndef NDEBUG
// A value some GetWorldBounds reads without reporting its changes leaves the grid behind the
// sprites: debug builds measure every sprite and compare.
void TSpriteEngine::checkCandidates(std::vector<TSprite*> found) {
    std::vector<TSprite*> measured;
    // Measures every sprite's bounds directly. The found list was taken by value because it gets
    // sorted.
    const std::function<void(TSprite*)> measure = [&](TSprite* s) {
        for (TSprite* child : s->children_) {
            if (child != CollisionSprite && RectsOverlap(child->GetWorldBounds(), CollisionRect))
                measured.push_back(child);
            measure(child);
        }
    };
    measure(this);
    std::sort(found.begin(), found.end());
    std::sort(measured.begin(), measured.end());
    assert(found == measured && "a sprite's bounds changed without BoundsChanged");
}
#endif

void TSpriteEngine::refreshBounds() {
    for (std::size_t i = 0; i < stale_.size(); ++i) {
        // The flag skips sprites that were already reindexed along with a stale ancestor.
        if (stale_[i]->boundsStale_) reindex(stale_[i]);
    }
    stale_.clear();
}

// A move of a parent moves its children's world bounds, so the whole subtree is placed again.
void TSpriteEngine::reindex(TSprite* s) {
    if (s != this) grid_.Place(s, s->place_, s->GetWorldBounds());
    s->boundsStale_ = false;
    for (TSprite* child : s->children_) reindex(child);
}

void TSpriteEngine::forget(TSprite* s) {
    // The changes_ bump makes a running walk ask the grid again.
    ++changes_;
    grid_.Remove(s, s->place_);
    // Listed also when its flag went with a stale ancestor's refresh.
    std::erase(stale_, s);
}

// ---- TDXSpriteEngine ----

TDXSpriteEngine::TDXSpriteEngine() : engine_(std::make_unique<TSpriteEngine>()) {}

TDXSpriteEngine::~TDXSpriteEngine() {
    SetDXDraw(nullptr);
}

void TDXSpriteEngine::SetDXDraw(TCustomDXDraw* display) {
    if (display == dxDraw_) return;
    // Notifications go only to the current display.
    if (dxDraw_) dxDraw_->UnRegisterNotifyEvent(notifyId_);
    dxDraw_ = display;
    notifyId_ = 0;
    if (!dxDraw_) return;
    // Destroying detaches the engine; Initialize and Finalize give it or take away its surface.
    notifyId_ = dxDraw_->RegisterNotifyEvent([this](platform::dx::TDXDrawNotifyType type) {
        using platform::dx::TDXDrawNotifyType;
        switch (type) {
            case TDXDrawNotifyType::Destroying:
                SetDXDraw(nullptr);
                break;
            case TDXDrawNotifyType::Initialize:
                engine_->SetSurface(dxDraw_->Surface());
                break;
            case TDXDrawNotifyType::Finalize:
                engine_->SetSurface(nullptr);
                break;
            case TDXDrawNotifyType::Restore:
                break;
        }
    });
    // A display that is already initialized hands over its surface at once.
    if (dxDraw_->Initialized()) engine_->SetSurface(dxDraw_->Surface());
}

void TDXSpriteEngine::MoveAll(int moveCount) {
    engine_->Move(moveCount);
}

void TDXSpriteEngine::FreeDead() {
    engine_->FreeDead();
}

// Visits the tree in pre-order. For each sprite whose state changed, it adds the clipped areas of
// its old and new rectangles to the total.
void TDXSpriteEngine::collectStates(TSprite* s, std::int64_t& area) {
    Recorded r{s, {}, false};
    r.Built = s->CurrentDrawState(r.State);
    if (r.Built && r.State != s->DrawState)
        area += DirtyRects.ClippedArea(s->DrawState.Rect) + DirtyRects.ClippedArea(r.State.Rect);
    recorded_.push_back(r);
    for (int i = 0; i < s->Count(); ++i) collectStates(s->Items(i), area);
}

void TDXSpriteEngine::UpdateDirtyRects() {
    // Every state is built before anything is recorded: when the changed sprites alone bring
    // the frame to a whole repaint, it is one from the start and none of their rectangles is
    // sorted into the set first.
    recorded_.clear();
    std::int64_t area = 0;
    collectStates(engine_.get(), area);
    // The total dirty area of the frame is given to DirtyRects before any rectangle is added.
    DirtyRects.Foresee(area);
    for (const Recorded& r : recorded_) r.Sprite->RecordDrawState(r.Built, r.State);
    // Runs only after every sprite has recorded, so that all rectangles from changes are already
    // in the set.
    engine_->SpreadDirty();
}

void TDXSpriteEngine::DrawAll() {
    if (dxDraw_ && dxDraw_->Initialized()) engine_->DrawAll();
}

}  // namespace tank

// ---- TChipsSprite ----

namespace tank {

namespace {

// Cells of a grid met by a rectangle. Floor division equals division toward zero for the
// non-negative positions the game uses, and keeps a rectangle left of the origin sensible.
int floorDiv(int a, int b) {
    // For example, floorDiv(-1, 16) gives -1, where plain division gives 0.
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

}  // namespace

TChipsSprite::TChipsSprite(TSprite* parent) : TSprite(parent) {
    // The map never moves or takes part in contacts; it starts empty, with one layer.
    Collidable = false;
    Movable = false;
    SetMapSize(0, 0, 1);
}

TChipsSprite::~TChipsSprite() {
    SetMapSize(0, 0, 1);
}

TRect TChipsSprite::GetWorldBounds() const {
    return Bounds(Trunc(WorldX()), Trunc(WorldY()), ChipWidth * MapWidth, ChipHeight * MapHeight);
}

bool TChipsSprite::inside(int col, int row) const {
    return col >= 0 && col < MapWidth && row >= 0 && row < MapHeight;
}

// Layer-major, then row, then column. indexOf(LayerCount, 0, 0) is therefore the total cell count.
std::size_t TChipsSprite::indexOf(int layer, int col, int row) const {
    return (std::size_t(layer) * std::size_t(MapHeight) + std::size_t(row)) *
               std::size_t(MapWidth) +
           std::size_t(col);
}

void TChipsSprite::SetMapSize(int width, int height, int layers) {
    // LayerAlphas is empty only before the first sizing, so the first call always allocates.
    if (width == MapWidth && height == MapHeight && layers == LayerCount && !LayerAlphas.empty()) {
        return;
    }
    // Any real change clears every chip to 0, drops the layer images, sets every alpha to 255 and
    // selects layer 0.
    MapWidth = std::max(width, 0);
    MapHeight = std::max(height, 0);
    BoundsChanged();
    LayerCount = std::max(layers, 1);
    const std::size_t total = indexOf(LayerCount, 0, 0);
    Chips.assign(total, 0);
    ChipCache.assign(total, 0);
    LayerImages.assign(std::size_t(LayerCount), nullptr);
    LayerAlphas.assign(std::size_t(LayerCount), 255);
    Layer = 0;
}

void TChipsSprite::FillChips(int value) {
    std::fill(Chips.begin(), Chips.end(), std::int16_t(value));
}

int TChipsSprite::GetChip(int col, int row) const {
    // Reads the selected layer and returns -1 outside the map.
    return inside(col, row) ? Chips[indexOf(Layer, col, row)] : -1;
}

void TChipsSprite::SetChip(int col, int row, int value) {
    if (!inside(col, row)) return;
    std::int16_t& chip = Chips[indexOf(Layer, col, row)];
    if (chip == std::int16_t(value)) return;
    // Stored as 16 bits. OnChange fires only when the stored value actually changes; PutChip below
    // writes without notifying.
    chip = std::int16_t(value);
    if (OnChange) OnChange(this, col, row);
}

void TChipsSprite::PutChip(int col, int row, int value) {
    if (inside(col, row)) Chips[indexOf(Layer, col, row)] = std::int16_t(value);
}

void TChipsSprite::SetLayer(int index) {
    if (index == Layer) return;
    // Clamped into the existing layers.
    Layer = std::clamp(index, 0, LayerCount - 1);
}

void TChipsSprite::SetLayerImage(int index, TPictureCollectionItem* item) {
    if (index >= 0 && index < LayerCount) LayerImages[std::size_t(index)] = item;
}

void TChipsSprite::SetLayerAlpha(int index, int alpha) {
    if (index >= 0 && index < LayerCount) LayerAlphas[std::size_t(index)] = alpha;
}

int TChipsSprite::GetLayerAlpha(int index) const {
    // Returns -1 for a layer that does not exist.
    return index >= 0 && index < LayerCount ? LayerAlphas[std::size_t(index)] : -1;
}

void TChipsSprite::SetBackColor(platform::dx::TColor color) {
    BackColor = color;
    BackPixel = platform::dx::TDirectDrawSurface::ColorMatch(color);
}

// Tiles Background over r, which is given in map pixels, starting from BackgroundOrigin. part is
// the piece inside one tile. For example, with 64-pixel tiles and r spanning 100 to 140, tile 1
// gives its pixels 36 to 64 at x and tile 2 gives 0 to 12 after them.
void TChipsSprite::walkBackground(TDirectDrawSurface& dest, int x, const TRect& r, int y) {
    const int w = Background->Width();
    const int h = Background->Height();
    if (w <= 0 || h <= 0 || r.Width() <= 0 || r.Height() <= 0) return;
    const int ox = BackgroundOrigin.x();
    const int oy = BackgroundOrigin.y();
    for (int row = floorDiv(r.Top - oy, h); row <= floorDiv(r.Bottom - oy - 1, h); ++row) {
        for (int col = floorDiv(r.Left - ox, w); col <= floorDiv(r.Right - ox - 1, w); ++col) {
            const int cellLeft = ox + col * w;
            const int cellTop = oy + row * h;
            const TRect part{std::max(0, r.Left - cellLeft), std::max(0, r.Top - cellTop),
                             std::min(w, r.Right - cellLeft), std::min(h, r.Bottom - cellTop)};
            dest.Draw(x + cellLeft + part.Left - r.Left, y + cellTop + part.Top - r.Top,
                      part.ToQRect(), *Background, false);
        }
    }
}

// Cells outside the map are skipped. Layers are drawn bottom up, and a missing image, an alpha of
// 0 or less, or a negative chip leaves that layer out of the cell.
void TChipsSprite::walkChips(TDirectDrawSurface& dest, int x, const TRect& r, int y) {
    const int w = ChipWidth;
    const int h = ChipHeight;
    if (w <= 0 || h <= 0 || r.Width() <= 0 || r.Height() <= 0) return;
    const int firstRow = std::max(floorDiv(r.Top, h), 0);
    const int lastRow = std::min(floorDiv(r.Bottom - 1, h), MapHeight - 1);
    const int firstCol = std::max(floorDiv(r.Left, w), 0);
    const int lastCol = std::min(floorDiv(r.Right - 1, w), MapWidth - 1);
    for (int row = firstRow; row <= lastRow; ++row) {
        for (int col = firstCol; col <= lastCol; ++col) {
            const int cellLeft = col * w;
            const int cellTop = row * h;
            const TRect part{std::max(0, r.Left - cellLeft), std::max(0, r.Top - cellTop),
                             std::min(w, r.Right - cellLeft), std::min(h, r.Bottom - cellTop)};
            const int dx = x + cellLeft + part.Left - r.Left;
            const int dy = y + cellTop + part.Top - r.Top;
            for (int layer = 0; layer < LayerCount; ++layer) {
                const TPictureCollectionItem* image = LayerImages[std::size_t(layer)];
                const int alpha = LayerAlphas[std::size_t(layer)];
                const int chip = Chips[indexOf(layer, col, row)];
                if (!image || alpha <= 0 || chip < 0) continue;
                if (alpha >= 255) {
                    image->DrawSubRect(dest, part.ToQRect(), dx, dy, chip);
                } else {
                    image->DrawSubRectAlpha(dest, part.ToQRect(),
                                            QRect(dx, dy, part.Width(), part.Height()), chip,
                                            alpha);
                }
            }
        }
    }
}

void TChipsSprite::renderArea(TDirectDrawSurface& dest, int x, const TRect& r, int y) {
    // Only the cache gets the background or the back colour. Drawing straight onto the screen adds
    // chips over what is there.
    if (&dest == CacheSurface) {
        if (Background) {
            walkBackground(dest, x, r, y);
        } else {
            dest.Fill(Bounds(x, y, r.Width(), r.Height()).ToQRect(), BackPixel);
        }
    }
    walkChips(dest, x, r, y);
}

// x and y are the cell's position in map pixels. The cell is cleared to the background and then
// every layer is drawn into it.
void TChipsSprite::drawCellIntoCache(int x, int y, int row, int col) {
    if (!CacheSurface) return;
    const int cx = x - CacheX;
    const int cy = y - CacheY;
    const TRect cell = Bounds(x, y, ChipWidth, ChipHeight);
    if (Background) {
        walkBackground(*CacheSurface, cx, cell, cy);
    } else {
        CacheSurface->Fill(Bounds(cx, cy, ChipWidth, ChipHeight).ToQRect(), BackPixel);
    }
    for (int layer = 0; layer < LayerCount; ++layer) {
        const TPictureCollectionItem* image = LayerImages[std::size_t(layer)];
        const int alpha = LayerAlphas[std::size_t(layer)];
        const int chip = Chips[indexOf(layer, col, row)];
        if (!image || alpha <= 0) continue;
        if (alpha >= 255) {
            image->Draw(*CacheSurface, cx, cy, chip);
        } else {
            image->DrawAlpha(*CacheSurface, QRect(cx, cy, ChipWidth, ChipHeight), chip, alpha);
        }
    }
}

void TChipsSprite::InvalidateAll() {
    // Makes the whole clip dirty. The zeroed DrawState makes the next recording see a change.
    DirtyRects.Clear();
    DirtyRects.Add(DirtyRects.ClipRect);
    Changed = true;
    FullRedraw = 2;
    DrawState = TDrawState{{}, 0, 0, 0};
}

void TChipsSprite::BuildCache() {
    InvalidateAll();
    SetBackColor(BackColor);
    if (!CacheSurface) return;
    const TRect& clip = DirtyRects.ClipRect;
    // Centres the cache on the clip in map coordinates. For example, a 640-wide clip, a 1024-wide
    // cache and WorldX 0 give CacheX = -192, so the cache covers map x from -192 to 832.
    CacheX = (clip.Left + clip.Right - CacheSurface->Width()) / 2 - Trunc(WorldX());
    CacheY = (clip.Top + clip.Bottom - CacheSurface->Height()) / 2 - Trunc(WorldY());
    renderArea(*CacheSurface, 0,
               Bounds(CacheX, CacheY, CacheSurface->Width(), CacheSurface->Height()), 0);
}

void TChipsSprite::RefreshChangedCells() {
    if (ChipWidth <= 0 || ChipHeight <= 0) return;
    const int wx = Trunc(WorldX());
    const int wy = Trunc(WorldY());
    const TRect& clip = DirtyRects.ClipRect;
    // Only cells under the clip are checked.
    const int firstCol = std::max(0, (clip.Left - wx) / ChipWidth);
    const int lastCol = std::min(MapWidth - 1, (clip.Right - wx - 1) / ChipWidth);
    const int firstRow = std::max(0, (clip.Top - wy) / ChipHeight);
    const int lastRow = std::min(MapHeight - 1, (clip.Bottom - wy - 1) / ChipHeight);
    for (int row = firstRow; row <= lastRow; ++row) {
        // Most rows hold no change: compared a layer's row at a time, they cost little.
        bool rowChanged = false;
        for (int layer = 0; layer < LayerCount && !rowChanged && firstCol <= lastCol; ++layer) {
            const auto first = std::ptrdiff_t(indexOf(layer, firstCol, row));
            const auto last = std::ptrdiff_t(indexOf(layer, lastCol, row)) + 1;
            rowChanged =
                !std::equal(Chips.begin() + first, Chips.begin() + last, ChipCache.begin() + first);
        }
        if (!rowChanged) continue;
        for (int col = firstCol; col <= lastCol; ++col) {
            bool redrawn = false;
            for (int layer = 0; layer < LayerCount; ++layer) {
                const std::size_t i = indexOf(layer, col, row);
                // From the first layer that differs, every higher layer of the cell is copied too.
                // The layers below it already match, so the whole cell ends up equal to the cache.
                redrawn = redrawn || ChipCache[i] != Chips[i];
                if (redrawn) ChipCache[i] = Chips[i];
            }
            if (!redrawn) continue;
            drawCellIntoCache(col * ChipWidth, row * ChipHeight, row, col);
            // The repainted cell is marked dirty at its screen position.
            DirtyRects.Add(
                Bounds(col * ChipWidth + wx, row * ChipHeight + wy, ChipWidth, ChipHeight));
        }
    }
}

void TChipsSprite::Paint() {
    TDirectDrawSurface* surface = Engine ? Engine->Surface : nullptr;
    if (!surface) return;
    const int ox = -Trunc(WorldX());
    const int oy = -Trunc(WorldY());
    const TRect& clip = DirtyRects.ClipRect;
    // A changed map repaints the whole clip and counts FullRedraw down.
    if (Changed) {
        if (FullRedraw > 0) --FullRedraw;
        if (CacheSurface) {
            surface->Draw(0, 0, clip.Offset(ox - CacheX, oy - CacheY).ToQRect(), *CacheSurface,
                          false);
        } else {
            renderArea(*surface, 0, clip.Offset(ox, oy), 0);
        }
        return;
    }
    if (CacheSurface) {
        // Copies from the cache replace pixels, so overlapping rectangles may copy twice.
        for (int i = 0; i < DirtyRects.Count(); ++i) {
            const TRect d = DirtyRects.GetRect(i);
            // Screen positions are taken relative to the clip's top-left corner.
            surface->Draw(d.Left - clip.Left, d.Top - clip.Top,
                          d.Offset(ox - CacheX, oy - CacheY).ToQRect(), *CacheSurface, false);
        }
        return;
    }
    // Dirty rectangles may overlap; a wall chip with soft edges drawn twice over the same pixel
    // would blend twice, so the area they cover is painted once, piece by piece.
    QRegion dirty;
    for (int i = 0; i < DirtyRects.Count(); ++i) dirty += DirtyRects.GetRect(i).ToQRect();
    for (const QRect& piece : dirty) {
        const TRect d{piece.left(), piece.top(), piece.right() + 1, piece.bottom() + 1};
        renderArea(*surface, d.Left - clip.Left, d.Offset(ox, oy), d.Top - clip.Top);
    }
}

}  // namespace tank
