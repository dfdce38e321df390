// CollapsableFrame folds to height 0 and unfolds to the height it had, clipping its
// children. ControlAnimation describes how a control's opacity, brightness, saturation,
// scale and centre change over key times; PlayControlAnimation runs a copy of one on a
// control, advanced by an animation host frame, with a callback when it ends.
#pragma once

#include "ui/Frame.h"

#include <functional>
#include <vector>

namespace UI {

class CollapsableFrame : public Frame {
public:
    CollapsableFrame();
    ~CollapsableFrame() override;

    // A new frame in its first state: nothing of this one is copied.
    std::unique_ptr<Control> Clone() const override { return std::make_unique<CollapsableFrame>(); }
    void SetHeight(float height) override;
    using Frame::SetSize;
    void SetSize(float width, float height) override;
    void DrawBackground(const DrawContext& context) override;
    void DrawBorder(const DrawContext& context) override;

    virtual void OnCollapsed();
    virtual void OnExpanded();
    virtual void OnChildCollapsed(Control* child) { OnChildLayoutChanged(child); }
    virtual void OnChildExpanded(Control* child) { OnChildLayoutChanged(child); }

    void SetCollapsed(bool collapsed);
    bool IsCollapsed() const { return collapsed_; }
    float ExpandedHeight() const { return expandedHeight_; }

    Event Collapsed;
    Event Expanded;

private:
    bool collapsed_ = false;
    float expandedHeight_ = -1.0f;
};

struct PositionKey {
    float time = 0.0f;
    float x = 0.0f;
    float y = 0.0f;
};
struct ValueKey {
    float time = 0.0f;
    float value = 0.0f;
};

class ControlAnimation {
public:
    ControlAnimation() = default;
    // Each track sorted by time; the duration is the largest key time of all.
    ControlAnimation(std::vector<PositionKey> position, std::vector<ValueKey> opacity, std::vector<ValueKey> brightness,
                     std::vector<ValueKey> saturation, std::vector<ValueKey> scale);

    // The neutral 1.0 without keys, without a duration or before 0.
    float Sample(const std::vector<ValueKey>& track, float at) const;
    PointF SamplePosition(float at) const;

    std::vector<PositionKey> position;
    std::vector<ValueKey> opacity;
    std::vector<ValueKey> brightness;
    std::vector<ValueKey> saturation;
    std::vector<ValueKey> scale;
    float duration = 0.0f;
    // Seconds the whole curve plays for.
    float length = 0.0f;
    // Where in the curve it is, in key time.
    float time = 0.0f;
};

// The three built-in animations: grow in (5 key units), zoom in (3) and fade out (1).
const ControlAnimation& GrowInAnimation();
const ControlAnimation& ZoomInAnimation();
const ControlAnimation& FadeOutAnimation();

struct AnimationInstance {
    Control* control = nullptr;
    PointF centre;
    ControlAnimation animation;
    std::function<void()> done;
};

// A frame that advances the animations started on it at every update. The controls are
// not held: one must not be deleted while an animation on it runs.
class AnimationHost : public Frame {
public:
    void Update(float now, float elapsed) override;

    void Start(AnimationInstance instance) { started_.push_back(std::move(instance)); }
    size_t RunningCount() const { return running_.size() + started_.size(); }

private:
    std::vector<AnimationInstance> running_;
    std::vector<AnimationInstance> started_;
};

// Starts a copy of the animation on the control, played over `length` seconds.
void PlayControlAnimation(Control& control, AnimationHost& host, const ControlAnimation& animation, float length,
                          std::function<void()> done);

}  // namespace UI
