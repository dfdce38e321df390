// Rectangles of the UI (left, top, right, bottom; right and bottom exclusive) and the
// clip arithmetic of hit testing.
#pragma once

namespace UI {

struct RectF {
    float left = 0.0f;
    float top = 0.0f;
    float right = 0.0f;
    float bottom = 0.0f;
    friend bool operator==(const RectF&, const RectF&) = default;
};

// Exactly (0, 0, 0, 0): the rectangle that stands for "nothing".
inline bool IsEmptyRect(const RectF& r)
{
    return r.left == 0.0f && r.top == 0.0f && r.right == 0.0f && r.bottom == 0.0f;
}

// Tells hit testing that some control's screen rectangle, or whether it can be hit, may
// have changed: positions, sizes, scales, client origins, the visible, enabled and
// mouse flags, the children of any control and the screen scales. Classes that
// keep a size of their own call it whenever that size changes.
void NoteGeometryChange();

// The overlap of a control's rectangle a with a clip b, or the empty rectangle. A clip
// that touches a's left or top edge still overlaps it.
inline RectF IntersectClip(const RectF& a, const RectF& b)
{
    if (!(b.left < a.right && b.top < a.bottom && b.right >= a.left && b.bottom >= a.top)) return {};
    return {a.left > b.left ? a.left : b.left, a.top > b.top ? a.top : b.top, a.right < b.right ? a.right : b.right,
            a.bottom < b.bottom ? a.bottom : b.bottom};
}

}  // namespace UI
