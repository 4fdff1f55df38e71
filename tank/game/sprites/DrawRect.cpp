/*
 * Clips rectangles into one frame's dirty set. Add keeps the set ascending by area while it drops
 * covered pieces, joins strips and merges large overlapping rectangles. With collapseAtHalf the
 * set turns into the clip rectangle once the area handed in reaches half of it, and Foresee
 * triggers that before a batch.
 */
#include "tank/game/sprites/DrawRect.h"

#include <algorithm>
#include <cstdint>
#include <stdexcept>

namespace tank {

TRect IntersectRects(const TRect& a, const TRect& b) {
    return {std::max(a.Left, b.Left), std::max(a.Top, b.Top), std::min(a.Right, b.Right),
            std::min(a.Bottom, b.Bottom)};
}

TRect UnionRects(const TRect& a, const TRect& b) {
    return {std::min(a.Left, b.Left), std::min(a.Top, b.Top), std::max(a.Right, b.Right),
            std::max(a.Bottom, b.Bottom)};
}

namespace {

std::int64_t areaOf(const TRect& r) {
    // A 64-bit product, so large sides do not overflow int.
    return std::int64_t(r.Width()) * r.Height();
}

bool inRange(int value, int low, int high) {
    return value >= low && value <= high;
}

// Folds entry e into n when e is covered by n or continues it as a strip of the same width or
// height; false when e stays.
bool absorb(TRect& n, const TRect& e) {
    if (RectInside(e, n)) return true;
    const bool sameColumns = e.Left == n.Left && e.Right == n.Right;
    const bool sameRows = e.Top == n.Top && e.Bottom == n.Bottom;
    // The range tests include their ends, so strips that only touch are joined: n (0,0,10,5) and e
    // (0,5,10,8) make n (0,0,10,8).
    if (sameColumns && inRange(e.Top, n.Top, n.Bottom)) {
        n.Bottom = e.Bottom;
    } else if (sameColumns && inRange(e.Bottom, n.Top, n.Bottom)) {
        n.Top = e.Top;
    } else if (sameRows && inRange(e.Left, n.Left, n.Right)) {
        n.Right = e.Right;
    } else if (sameRows && inRange(e.Right, n.Left, n.Right)) {
        n.Left = e.Left;
    } else {
        return false;
    }
    return true;
}

}  // namespace

int TDrawRect::Add(const TRect& rect) {
    if (!RectsOverlap(rect, ClipRect)) return -1;
    if (collapsed()) return -1;  // what is left of it lies inside
    TRect n = IntersectRects(rect, ClipRect);
    if (collapseAtHalf_) {
        // Overlapping pieces count each time they are handed in; with a 100 by 100 clip the set
        // collapses once 5000 pixels have come in.
        handedIn_ += areaOf(n);
        if (handedIn_ * 2 >= areaOf(ClipRect) && !collapsed()) {
            collapse();
            return 0;
        }
    }
    for (auto it = list_.rbegin(); it != list_.rend(); ++it) {
        if (RectInside(n, it->Rect)) return -1;
    }
    for (std::size_t i = 0; i < list_.size();) {
        if (absorb(n, list_[i].Rect)) {
            list_.erase(list_.begin() + std::ptrdiff_t(i));
        } else {
            ++i;
        }
    }
    std::int64_t area = areaOf(n);
    if (area >= MergeArea) {
        for (int i = Count() - 1; i >= 0; --i) {
            const Entry& e = list_[std::size_t(i)];
            // The list ascends by area, so once one entry is below MergeArea, all earlier ones are
            // too.
            if (e.Area < MergeArea) break;
            if (!RectsOverlap(n, e.Rect)) continue;
            const TRect u = UnionRects(n, e.Rect);
            // Merges only when the bounding box is smaller than the two areas together: two 10 by
            // 10 squares offset by 5 give 150 < 200.
            if (areaOf(u) < area + e.Area) {
                n = u;
                area = areaOf(u);
                list_.erase(list_.begin() + i);
            }
        }
    }
    // The new entry goes after every entry of equal or smaller area, so entries of equal area keep
    // their arrival order.
    int position = Count() - 1;
    while (position >= 0 && list_[std::size_t(position)].Area > area) --position;
    ++position;
    list_.insert(list_.begin() + position, Entry{int(area), n});
    return position;
}

void TDrawRect::collapse() {
    // The single entry starts unmarked, so earlier marks are lost.
    list_.assign(1, Entry{int(areaOf(ClipRect)), ClipRect});
}

void TDrawRect::Foresee(std::int64_t area) {
    // An empty clip rectangle has an area of zero or less, which would meet the half test at once.
    if (!collapseAtHalf_ || area <= 0 || ClipRect.Left >= ClipRect.Right ||
        ClipRect.Top >= ClipRect.Bottom) {
        return;
    }
    if ((handedIn_ + area) * 2 >= areaOf(ClipRect) && !collapsed()) collapse();
}

std::int64_t TDrawRect::ClippedArea(const TRect& rect) const {
    return RectsOverlap(rect, ClipRect) ? areaOf(IntersectRects(rect, ClipRect)) : 0;
}

void TDrawRect::Delete(int index) {
    if (index < 0 || index >= Count()) throw std::out_of_range("TDrawRect::Delete");
    list_.erase(list_.begin() + index);
}

void TDrawRect::Clear() {
    list_.clear();
    // Resetting the handed-in total restarts the collapse count; ClipRect and MergeArea stay.
    handedIn_ = 0;
}

}  // namespace tank
