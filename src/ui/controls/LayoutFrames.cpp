// The vertical and horizontal flows.
#include "ui/controls/LayoutFrames.h"

#include "ui/ControlTypes.h"

#include <vector>

namespace UI {

namespace {

// A child's margin in pixels; only frames have one.
Insets MarginPixels(Control& child)
{
    if (!child.IsOfType(kFrameTypeId)) return {};
    const Insets m = static_cast<Frame&>(child).GetMargin();
    const PointF s = child.GetScale();
    return {m.left * s.x, m.top * s.y, m.right * s.x, m.bottom * s.y};
}

// A placed child's size and margin in pixels.
struct Placed {
    PointF size;
    Insets margin;
};

// Moves a child to the cursor (pixels) plus its margin; an anchored child keeps its x.
Placed Place(Control& child, PointF cursor)
{
    const Insets margin = MarginPixels(child);
    const PointF at = child.ToUnits(cursor.x + margin.left, cursor.y + margin.top);
    child.SetPosition(at.x, at.y);
    return {child.ToPixels(child.GetWidth(), child.GetHeight()), margin};
}

// How many children ahead a flow asks for the memory it will read (see PrefetchPlacement):
// placing one takes less time than a read from memory.
constexpr size_t kPrefetchAhead = 8;

void PrefetchAhead(const std::vector<Control*>& children, size_t at)
{
    if (at + kPrefetchAhead < children.size()) children[at + kPrefetchAhead]->PrefetchPlacement();
}

bool SizesItself(Frame& frame)
{
    const AutoSizeInterface::Flags flags = frame.GetAutoSize();
    return flags.width || flags.height;
}

}  // namespace

bool VerticalLayout::LayOut()
{
    const PointF scale = GetScale();
    const Insets padding = GetPadding();
    PointF cursor{padding.left * scale.x, padding.top * scale.y};
    for (int32_t i = 0; i < Children().Count(); ++i) {
        PrefetchAhead(Children().List(), static_cast<size_t>(i));
        Control& child = *Children().At(i);
        if (!child.IsVisible()) continue;
        const auto [size, margin] = Place(child, cursor);
        cursor.y += size.y + margin.top + margin.bottom;
    }
    return SizesItself(*this);
}

bool HorizontalLayout::LayOut()
{
    const PointF scale = GetScale();
    const Insets padding = GetPadding();
    const PointF start{padding.left * scale.x, padding.top * scale.y};
    const float limit = (GetWidth() - padding.right) * scale.x;
    const bool autoWidth = GetAutoSize().width;
    PointF cursor = start;
    for (int32_t i = 0; i < Children().Count(); ++i) {
        Control& child = *Children().At(i);
        if (!child.IsVisible()) continue;
        const auto [size, margin] = Place(child, cursor);
        if (!autoWidth && cursor.x + size.x > limit) {
            cursor.x = start.x;
            cursor.y += size.y + margin.top + margin.bottom;
        } else {
            cursor.x += size.x + margin.left + margin.right;
        }
    }
    return SizesItself(*this);
}

}  // namespace UI
