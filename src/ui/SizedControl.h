// SizedControl: a control with a width and a height kept between a minimum and a
// maximum size. A size change tells the control (which re-anchors itself and its
// children) and its parent.
#pragma once

#include "ui/Control.h"

#include <limits>

namespace UI {

class SizedControl : public Control {
public:
    float GetWidth() const final { return width_; }
    float GetHeight() const final { return height_; }
    PointF GetSize() const final { return {width_, height_}; }
    void SetWidth(float width) override;
    void SetHeight(float height) override;
    using Control::SetSize;
    void SetSize(float width, float height) override;

    virtual float GetMinWidth() const { return minWidth_; }
    virtual float GetMinHeight() const { return minHeight_; }
    virtual PointF GetMinSize() const { return {minWidth_, minHeight_}; }
    virtual void SetMinWidth(float width);
    virtual void SetMinHeight(float height);
    virtual void SetMinSize(PointF size) { SetMinSize(size.x, size.y); }
    virtual void SetMinSize(float width, float height);
    virtual float GetMaxWidth() const { return maxWidth_; }
    virtual float GetMaxHeight() const { return maxHeight_; }
    virtual PointF GetMaxSize() const { return {maxWidth_, maxHeight_}; }
    virtual void SetMaxWidth(float width);
    virtual void SetMaxHeight(float height);
    virtual void SetMaxSize(PointF size) { SetMaxSize(size.x, size.y); }
    virtual void SetMaxSize(float width, float height);
    virtual void OnMinSizeChanged() {}
    virtual void OnMaxSizeChanged() {}

protected:
    SizedControl() = default;
    SizedControl(const SizedControl& source) = default;
    // OnResized on the control, then OnChildResized on its parent.
    void NotifyResized();
    // The stored size, clamped to the limits, without telling anyone.
    void StoreWidth(float width) { width_ = width < minWidth_ ? minWidth_ : width > maxWidth_ ? maxWidth_ : width; }
    void StoreHeight(float height) { height_ = height < minHeight_ ? minHeight_ : height > maxHeight_ ? maxHeight_ : height; }

private:
    // Stores new minimums (or maximums) for the axes given and moves the size into them.
    void ChangeLimits(bool minimum, const float* width, const float* height);

    float width_ = 0.0f;
    float height_ = 0.0f;
    float minWidth_ = 0.0f;
    float minHeight_ = 0.0f;
    float maxWidth_ = std::numeric_limits<float>::max();
    float maxHeight_ = std::numeric_limits<float>::max();
};

}  // namespace UI
