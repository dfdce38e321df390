// SizedControl: sizes and their limits.
#include "ui/SizedControl.h"

namespace UI {

namespace {

// Stores a control's size and its limits and tells the control and its parent about a resize. The
// size setters compare the request with the stored value, then clamp, store and end in
// NotifyResized. The limit setters all go through ChangeLimits, which floors a limit at zero and
// pulls the size to it where needed.
float Clamp(float value, float low, float high)
{
    if (value < low) return low;
    if (value > high) return high;
    return value;
}

float NotNegative(float value)
{
    return value < 0.0f ? 0.0f : value;
}

}  // namespace

// The new size is stored before this runs, so both callbacks read it, and the control settles
// itself before its parent reacts. A control without a parent tells only itself.
void SizedControl::NotifyResized()
{
    NoteGeometryChange();
    OnResized();
    if (Control* parent = GetParent()) parent->OnChildResized(this);
}

void SizedControl::SetWidth(float width)
{
    if (width == width_) return;
    width_ = Clamp(width, minWidth_, maxWidth_);
    NotifyResized();
}

void SizedControl::SetHeight(float height)
{
    if (height == height_) return;
    height_ = Clamp(height, minHeight_, maxHeight_);
    NotifyResized();
}

void SizedControl::SetSize(float width, float height)
{
    if (width == width_ && height == height_) return;
    width_ = Clamp(width, minWidth_, maxWidth_);
    height_ = Clamp(height, minHeight_, maxHeight_);
    NotifyResized();
}

// Callers have checked that a limit changes. Limits are stored first and announced, then
// the size follows them: a minimum raises it, a maximum lowers it, with one notification.
void SizedControl::ChangeLimits(bool minimum, const float* width, const float* height)
{
    float& widthLimit = minimum ? minWidth_ : maxWidth_;
    float& heightLimit = minimum ? minHeight_ : maxHeight_;
    if (width) widthLimit = NotNegative(*width);
    if (height) heightLimit = NotNegative(*height);
    if (minimum) OnMinSizeChanged();
    else OnMaxSizeChanged();
    // Returns whether the size moved: with a minimum of 50, a width of 30 becomes 50 and gives
    // true, while 80 stays and gives false.
    auto follow = [minimum](float& size, float limit) {
        if (!(minimum ? size < limit : size > limit)) return false;
        size = limit;
        return true;
    };
    bool moved = false;
    if (width) moved = follow(width_, widthLimit);
    // The call stands left of the || so that the height follows its limit even when the width has
    // already moved.
    if (height) moved = follow(height_, heightLimit) || moved;
    if (moved) NotifyResized();
}

void SizedControl::SetMinWidth(float width)
{
    if (width != minWidth_) ChangeLimits(true, &width, nullptr);
}

void SizedControl::SetMinHeight(float height)
{
    if (height != minHeight_) ChangeLimits(true, nullptr, &height);
}

void SizedControl::SetMinSize(float width, float height)
{
    if (width != minWidth_ || height != minHeight_) ChangeLimits(true, &width, &height);
}

void SizedControl::SetMaxWidth(float width)
{
    if (width != maxWidth_) ChangeLimits(false, &width, nullptr);
}

void SizedControl::SetMaxHeight(float height)
{
    if (height != maxHeight_) ChangeLimits(false, nullptr, &height);
}

void SizedControl::SetMaxSize(float width, float height)
{
    if (width != maxWidth_ || height != maxHeight_) ChangeLimits(false, &width, &height);
}

}  // namespace UI
