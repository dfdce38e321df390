// Folding frames and keyframe animations of controls.
#include "ui/controls/CollapsableFrame.h"

#include "ui/ControlTypes.h"

#include <algorithm>
#include <cmath>

namespace UI {

// --- CollapsableFrame ---

CollapsableFrame::CollapsableFrame()
{
    // OnCollapsed and OnExpanded of a child test the parent for this id before casting it, so
    // without it nested frames would not pass their folding upwards.
    AddTypeId(kCollapsableFrameTypeId);
    // Folding changes this frame's height and leaves the children's sizes alone; the clip is what
    // hides them at height 0.
    SetClip(true);
}

CollapsableFrame::~CollapsableFrame() = default;

// Folding at height 120 stores 120 and sets the height to 0; unfolding puts 120 back and clears
// the store. Setting the state it already has raises no event.
void CollapsableFrame::SetCollapsed(bool collapsed)
{
    if (collapsed == collapsed_) return;
    if (collapsed) {
        expandedHeight_ = GetHeight();
        Frame::SetHeight(0.0f);
        collapsed_ = true;
        OnCollapsed();
        return;
    }
    collapsed_ = false;
    // A frame folded at height 0, or given none while folded, stays at 0 after unfolding until a
    // height is set.
    if (expandedHeight_ > 0.0f) {
        Frame::SetHeight(expandedHeight_);
        expandedHeight_ = 0.0f;
    }
    OnExpanded();
}

// While folded the height is kept for later: SetHeight(80) leaves the frame at 0 and unfolding
// then makes it 80.
void CollapsableFrame::SetHeight(float height)
{
    if (collapsed_) expandedHeight_ = height;
    else Frame::SetHeight(height);
}

void CollapsableFrame::SetSize(float width, float height)
{
    if (!collapsed_) {
        Frame::SetSize(width, height);
        return;
    }
    // Frame::SetSize would apply the height as well and open the frame visually, so the width is
    // stored alone and the resize is announced by hand.
    StoreWidth(width);
    expandedHeight_ = height;
    NotifyResized();
}

void CollapsableFrame::DrawBackground(const DrawContext& context)
{
    if (!collapsed_) Frame::DrawBackground(context);
}

void CollapsableFrame::DrawBorder(const DrawContext& context)
{
    if (!collapsed_) Frame::DrawBorder(context);
}

// The frame's own listeners run before the parent frame is told; by then the height and the flag
// are already changed, so both can read the final state.
void CollapsableFrame::OnCollapsed()
{
    Collapsed.Invoke(this);
    if (Control* parent = GetParent(); parent && parent->IsOfType(kCollapsableFrameTypeId))
        static_cast<CollapsableFrame*>(parent)->OnChildCollapsed(this);
}

void CollapsableFrame::OnExpanded()
{
    Expanded.Invoke(this);
    if (Control* parent = GetParent(); parent && parent->IsOfType(kCollapsableFrameTypeId))
        static_cast<CollapsableFrame*>(parent)->OnChildExpanded(this);
}

// --- ControlAnimation ---

namespace {

// The sort is not stable, so two keys with the same time may end up in either order.
template <class Key> void SortByTime(std::vector<Key>& keys)
{
    std::sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) { return a.time < b.time; });
}

// Needs a sorted track, since it takes the last key for the latest.
template <class Key> float LastTime(const std::vector<Key>& keys)
{
    return keys.empty() ? 0.0f : keys.back().time;
}

// The keys around `at`: an exact key (within 0.001), else the last key before and the
// first after; -1 for a side that has none.
template <class Key> void Bracket(const std::vector<Key>& keys, float at, int32_t& exact, int32_t& before, int32_t& after)
{
    exact = before = after = -1;
    for (int32_t i = 0; i < static_cast<int32_t>(keys.size()); ++i) {
        const float t = keys[size_t(i)].time;
        // An exact hit returns at once and may leave `before` set, so callers must test `exact`
        // first.
        if (std::fabs(t - at) < 0.001f) {
            exact = i;
            return;
        }
        // Relies on the sort: `before` keeps moving forward while `after` stays at the first later
        // key. With keys at 0, 0.6 and 1, time 0.8 gives 1 and 2.
        if (t < at) before = i;
        else if (t > at && after < 0) after = i;
    }
}

}  // namespace

ControlAnimation::ControlAnimation(std::vector<PositionKey> position_, std::vector<ValueKey> opacity_,
                                   std::vector<ValueKey> brightness_, std::vector<ValueKey> saturation_,
                                   std::vector<ValueKey> scale_)
    : position(std::move(position_)),
      opacity(std::move(opacity_)),
      brightness(std::move(brightness_)),
      saturation(std::move(saturation_)),
      scale(std::move(scale_))
{
    SortByTime(position);
    SortByTime(opacity);
    SortByTime(brightness);
    SortByTime(saturation);
    SortByTime(scale);
    // Read after the sorting, because LastTime looks at the back of each track.
    duration = std::max({LastTime(position), LastTime(opacity), LastTime(brightness), LastTime(saturation),
                         LastTime(scale)});
    // Until a player sets another length, one key unit lasts one second.
    length = duration;
}

float ControlAnimation::Sample(const std::vector<ValueKey>& track, float at) const
{
    if (duration == 0.0f || track.empty() || at < 0.0f) return 1.0f;
    int32_t exact, before, after;
    Bracket(track, at, exact, before, after);
    if (exact >= 0) return track[size_t(exact)].value;
    // Outside its keys a track gives its last value, also for a time before its first key.
    if (before < 0 || after < 0) return track.back().value;
    const ValueKey& p = track[size_t(before)];
    const ValueKey& n = track[size_t(after)];
    // The divisor cannot be 0, as both keys lie at least 0.001 from `at` on opposite sides. Keys
    // (0, 0.25) and (0.7, 0.75) at 0.35 give 0.5.
    return p.value + (at - p.time) / (n.time - p.time) * (n.value - p.value);
}

// Unlike Sample, the neutral result is (0, 0), because positions are offsets added to the
// control's centre.
PointF ControlAnimation::SamplePosition(float at) const
{
    if (duration == 0.0f || position.empty() || at < 0.0f) return {};
    int32_t exact, before, after;
    Bracket(position, at, exact, before, after);
    if (exact >= 0) return {position[size_t(exact)].x, position[size_t(exact)].y};
    if (before < 0 || after < 0) return {position.back().x, position.back().y};
    const PositionKey& p = position[size_t(before)];
    const PositionKey& n = position[size_t(after)];
    const float f = (at - p.time) / (n.time - p.time);
    return {p.x + f * (n.x - p.x), p.y + f * (n.y - p.y)};
}

// Full scale is reached at key 0.6 and full opacity at 1; the keys at 5 hold that look and delay
// the end.
const ControlAnimation& GrowInAnimation()
{
    static const ControlAnimation animation({}, {{0.0f, 0.25f}, {0.6f, 0.75f}, {1.0f, 1.0f}, {5.0f, 1.0f}}, {}, {},
                                            {{0.0f, 0.0f}, {0.6f, 1.0f}, {5.0f, 1.0f}});
    return animation;
}

// The opacity track sets the duration of 3; the scale track ends at 2 and holds its last value of
// 3 from there.
const ControlAnimation& ZoomInAnimation()
{
    static const ControlAnimation animation({}, {{0.0f, 0.25f}, {0.7f, 0.75f}, {1.0f, 1.0f}, {3.0f, 1.0f}}, {}, {},
                                            {{0.0f, 0.0f}, {0.7f, 3.0f}, {2.0f, 3.0f}});
    return animation;
}

const ControlAnimation& FadeOutAnimation()
{
    static const ControlAnimation animation({}, {{0.0f, 1.0f}, {1.0f, 0.0f}}, {}, {}, {});
    return animation;
}

namespace {
// Made when the program starts, in this order.
[[maybe_unused]] const bool g_builtInAnimations = (GrowInAnimation(), ZoomInAnimation(), FadeOutAnimation(), true);
}  // namespace

// The animation is copied, so the shared built-in curves keep their own length and time. The
// control first changes at the host's next Update.
void PlayControlAnimation(Control& control, AnimationHost& host, const ControlAnimation& animation, float length,
                          std::function<void()> done)
{
    const PointF size = control.GetSize();
    AnimationInstance instance{&control, {control.GetX() + size.x * 0.5f, control.GetY() + size.y * 0.5f}, animation,
                               std::move(done)};
    instance.animation.length = length;
    host.Start(std::move(instance));
}

void AnimationHost::Update(float now, float elapsed)
{
    Frame::Update(now, elapsed);
    // Starts are queued apart and moved over before the loop, so a `done` callback that starts
    // another animation does not reallocate running_ while it is being walked.
    for (AnimationInstance& instance : started_) running_.push_back(std::move(instance));
    started_.clear();
    for (size_t i = 0; i < running_.size(); ++i) {
        AnimationInstance& a = running_[i];
        ControlAnimation& curve = a.animation;
        Control& control = *a.control;
        // Elapsed seconds are turned into key time: 5 key units played over 2 seconds advance 0.25
        // in a 0.1 second frame.
        if (curve.time < curve.duration) {
            // A curve played in no time (or a negative one) ends at once.
            curve.time = curve.length > 0.0f ? curve.time + curve.duration / curve.length * elapsed : curve.duration;
            // Tracks without keys sample as 1, so a running animation overwrites these properties
            // even where it does not animate them.
            control.SetOpacity(curve.Sample(curve.opacity, curve.time));
            control.SetBrightness(curve.Sample(curve.brightness, curve.time));
            control.SetSaturation(curve.Sample(curve.saturation, curve.time));
            control.SetScaleFactor(curve.Sample(curve.scale, curve.time), true, true);
            const PointF offset = curve.SamplePosition(curve.time);
            // Read back after the scale is set. Dividing by it keeps the centre in place: centre
            // 100, size 40 and scale 0.5 give position 180, and (180 + 20) * 0.5 is 100 again.
            const float s = control.GetScaleFactor();
            const PointF size = control.GetSize();
            // At scale 0 (the first key of growing in) there is no position to divide out.
            if (s != 0.0f)
                control.SetPosition((a.centre.x + offset.x) / s - size.x * 0.5f, (a.centre.y + offset.y) / s - size.y * 0.5f);
        }
        if (curve.time >= curve.duration && a.done) running_[i].done();
    }
    // The same test as for `done` above, in the same update, so each callback runs once.
    std::erase_if(running_, [](const AnimationInstance& a) { return a.animation.time >= a.animation.duration; });
}

}  // namespace UI
