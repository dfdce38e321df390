// SizedControl: sizes and their limits.
#include "ui/SizedControl.h"

namespace UI {

namespace {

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

void SizedControl::SetMinWidth(float width)
{
    if (width == minWidth_) return;
    minWidth_ = NotNegative(width);
    OnMinSizeChanged();
    if (minWidth_ > width_) {
        width_ = minWidth_;
        NotifyResized();
    }
}

void SizedControl::SetMinHeight(float height)
{
    if (height == minHeight_) return;
    minHeight_ = NotNegative(height);
    OnMinSizeChanged();
    if (minHeight_ > height_) {
        height_ = minHeight_;
        NotifyResized();
    }
}

void SizedControl::SetMinSize(float width, float height)
{
    if (width == minWidth_ && height == minHeight_) return;
    minWidth_ = NotNegative(width);
    minHeight_ = NotNegative(height);
    OnMinSizeChanged();
    bool changed = false;
    if (width_ < minWidth_) {
        width_ = minWidth_;
        changed = true;
    }
    if (height_ < minHeight_) {
        height_ = minHeight_;
        changed = true;
    }
    if (changed) NotifyResized();
}

void SizedControl::SetMaxWidth(float width)
{
    if (width == maxWidth_) return;
    maxWidth_ = NotNegative(width);
    OnMaxSizeChanged();
    if (width_ > maxWidth_) {
        width_ = maxWidth_;
        NotifyResized();
    }
}

void SizedControl::SetMaxHeight(float height)
{
    if (height == maxHeight_) return;
    maxHeight_ = NotNegative(height);
    OnMaxSizeChanged();
    if (height_ > maxHeight_) {
        height_ = maxHeight_;
        NotifyResized();
    }
}

void SizedControl::SetMaxSize(float width, float height)
{
    if (width == maxWidth_ && height == maxHeight_) return;
    maxWidth_ = NotNegative(width);
    maxHeight_ = NotNegative(height);
    OnMaxSizeChanged();
    bool changed = false;
    if (width_ > maxWidth_) {
        width_ = maxWidth_;
        changed = true;
    }
    if (height_ > maxHeight_) {
        height_ = maxHeight_;
        changed = true;
    }
    if (changed) NotifyResized();
}

}  // namespace UI
