#pragma once
// Rectangles (right and bottom exclusive) and the set of dirty rectangles of one frame.

#include <QRect>

#include <cstdint>
#include <vector>

namespace tank {

struct TRect {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;

    int Width() const { return Right - Left; }
    int Height() const { return Bottom - Top; }
    QRect ToQRect() const { return QRect(Left, Top, Right - Left, Bottom - Top); }
    TRect Offset(int dx, int dy) const { return {Left + dx, Top + dy, Right + dx, Bottom + dy}; }
    bool operator==(const TRect&) const = default;
};

inline TRect Bounds(int left, int top, int width, int height) {
    return {left, top, left + width, top + height};
}

// Strict: rectangles that only share an edge do not overlap; an empty one overlaps nothing,
// not even a rectangle around it.
inline bool RectsOverlap(const TRect& a, const TRect& b) {
    if (a.Left >= a.Right || a.Top >= a.Bottom || b.Left >= b.Right || b.Top >= b.Bottom) {
        return false;
    }
    return a.Left < b.Right && b.Left < a.Right && a.Top < b.Bottom && b.Top < a.Bottom;
}

// a lies inside b (equal rectangles lie inside each other).
inline bool RectInside(const TRect& a, const TRect& b) {
    return a.Left >= b.Left && a.Right <= b.Right && a.Top >= b.Top && a.Bottom <= b.Bottom;
}
// No emptiness test.
TRect IntersectRects(const TRect& a, const TRect& b);
TRect UnionRects(const TRect& a, const TRect& b);

class TDrawRect {
public:
    // collapseAtHalf: as soon as the rectangles handed in cover half the clip rectangle, the
    // set becomes the clip rectangle alone; the many pieces would repaint the same pixels
    // with far more, smaller copies, and every later add costs nothing.
    explicit TDrawRect(bool collapseAtHalf = false) : collapseAtHalf_(collapseAtHalf) {}

    TRect ClipRect;
    int MergeArea = 0;

    // Clips, drops what is already covered, joins touching strips, merges large overlapping
    // rectangles and keeps the list ascending by area. Returns the new entry's index or -1.
    int Add(const TRect& rect);
    // Rectangles of this clipped area are about to be added: when they will make the set
    // collapse, it collapses now, before any of them is sorted in.
    void Foresee(std::int64_t area);
    // The area of rect that Add would hand in.
    std::int64_t ClippedArea(const TRect& rect) const;
    void Delete(int index);
    void Clear();
    int Count() const { return int(list_.size()); }
    TRect GetRect(int index) const { return list_.at(std::size_t(index)).Rect; }
    int GetArea(int index) const { return list_.at(std::size_t(index)).Area; }
    // A mark stays with its entry until the entry is deleted or replaced by a grown one.
    bool Marked(int index) const { return list_.at(std::size_t(index)).Marked; }
    void Mark(int index) { list_.at(std::size_t(index)).Marked = true; }

private:
    struct Entry {
        int Area;
        TRect Rect;
        bool Marked = false;
    };
    bool collapsed() const { return list_.size() == 1 && list_.front().Rect == ClipRect; }
    void collapse();
    bool collapseAtHalf_;
    std::int64_t handedIn_ = 0;
    std::vector<Entry> list_;
};

}  // namespace tank
