// The slider: layout of caps, track and thumb, the value at a point, drags, keys, wheel.
#include "ui/controls/Slider.h"

#include "ui/ControlTypes.h"
#include "ui/controls/Truncate.h"
#include "ui/DrawHelpers.h"
#include "ui/UIRoot.h"

#include <algorithm>
#include <limits>

namespace UI {

namespace {

// Maps an integer value between minimum and maximum to a thumb on a track between two caps, and
// points on the track back to values. OnAnchored computes the thumb from the value and ValueAt is
// its inverse, so both must use the same margins. Mouse, wheel and key handlers clamp the new
// value, and if it differs they lay out again and then call OnValueChanged. A drag runs from
// OnMouseDown, which takes the capture and stores drag_offset_, through OnMouseMove to OnMouseUp.
constexpr int32_t kSliderPageUpKey = 0x21;
constexpr int32_t kSliderPageDownKey = 0x22;
constexpr int32_t kSliderEndKey = 0x23;
constexpr int32_t kSliderHomeKey = 0x24;
constexpr int32_t kSliderLeftKey = 0x25;
constexpr int32_t kSliderUpKey = 0x26;
constexpr int32_t kSliderRightKey = 0x27;
constexpr int32_t kSliderDownKey = 0x28;

float Dimension(uint16_t value)
{
    // DrawBorder divides by image sizes, so a size of 0 must not get through.
    return value == 0 ? 1.0f : static_cast<float>(value);
}

}  // namespace

Slider::Slider()
{
    AddTypeId(kSliderTypeId);
    SetMouseEnabled(true);
    SetKeyboardEnabled(true);
    left_cap_ = GetImageReference(L"Art/2DArt/UIImages/SliderLeftButton");
    right_cap_ = GetImageReference(L"Art/2DArt/UIImages/SliderRightButton");
    track_ = GetImageReference(L"Art/2DArt/UIImages/SliderTrack");
    thumb_image_ = GetImageReference(L"Art/2DArt/UIImages/SliderButton");
    StoreArt();
}

Slider::Slider(const Slider& source)
    : SizedControl(source),
      track_step(source.track_step),
      minimum(source.minimum),
      maximum(source.maximum),
      left_cap_(source.left_cap_),
      right_cap_(source.right_cap_),
      track_(source.track_),
      thumb_image_(source.thumb_image_),
      left_cap_width_(source.left_cap_width_),
      right_cap_width_(source.right_cap_width_),
      track_length_(source.track_length_),
      value_(source.value_),
      drag_offset_(source.drag_offset_),
      dragging_(source.dragging_)
{
}

Slider::~Slider() = default;

std::unique_ptr<Control> Slider::Clone() const
{
    return std::unique_ptr<Control>(new Slider(*this));
}

void Slider::StoreArt()
{
    left_cap_width_ = static_cast<float>(left_cap_.Width());
    right_cap_width_ = static_cast<float>(right_cap_.Width());
    SetMaxHeight(static_cast<float>(track_.Height()));
}

void Slider::SetArt(const ImageReference& leftCap, const ImageReference& rightCap, const ImageReference& track,
                    const ImageReference& thumb)
{
    left_cap_ = leftCap;
    right_cap_ = rightCap;
    track_ = track;
    thumb_image_ = thumb;
    StoreArt();
    OnAnchored();
}

int32_t Slider::Clamped(int64_t value) const
{
    // The minimum is applied last, so a maximum below the minimum yields the minimum, a case
    // std::clamp does not allow. The 64-bit input lets callers add a step near the integer limits.
    return static_cast<int32_t>(std::max<int64_t>(minimum, std::min<int64_t>(value, maximum)));
}

void Slider::SetValue(int32_t value, bool notify)
{
    const int32_t v = Clamped(value);
    if (v == value_) return;
    value_ = v;
    // The thumb is placed first, so OnValueChanged finds the layout of the new value.
    OnAnchored();
    if (notify) OnValueChanged();
}

void Slider::SetRange(int32_t minimumValue, int32_t maximumValue)
{
    minimum = minimumValue;
    maximum = maximumValue;
    const int32_t v = Clamped(value_);
    if (v == value_) return;
    value_ = v;
    OnAnchored();
    OnValueChanged();
}

void Slider::OnAnchored()
{
    const float width = GetWidth(), height = GetHeight();
    track_length_ = width - left_cap_width_ - right_cap_width_;
    // The thumb keeps the shape of its image: 32 by 40 at a slider height of 20 gives a width of
    // 16. An image without height gives a square thumb.
    const float thumbWidth = thumb_image_.Height() == 0
                                 ? height
                                 : height / static_cast<float>(thumb_image_.Height()) * static_cast<float>(thumb_image_.Width());
    const float span = static_cast<float>(int64_t{maximum} - minimum);
    // An empty range puts the thumb at the left end.
    const float fraction = span != 0.0f ? static_cast<float>(int64_t{value_} - minimum) / span : 0.0f;
    // The centre stays half a thumb away from both track ends. With width 232, caps of 16 and a
    // thumb 20 wide the track is 200, and value 50 of 0 to 100 gives 0.5 * 180 + 10 + 16 = 116.
    thumb_centre_ = TruncateToInt(fraction * (track_length_ - thumbWidth) + thumbWidth * 0.5f + left_cap_width_);
    const float centre = static_cast<float>(thumb_centre_);
    thumb_ = {centre - thumbWidth * 0.5f, 0.0f, centre + thumbWidth * 0.5f, height};
}

int32_t Slider::ValueAt(float x) const
{
    const float thumbWidth = thumb_.right - thumb_.left;
    const float room = track_length_ - thumbWidth;
    // Without room to travel or with an empty range there is no scale, so the current value is
    // kept and the division avoided.
    if (room <= 0.0f || maximum == minimum) return value_;
    // Half is added before the truncation: with the numbers above x = 116 gives 90 / 180 * 100 +
    // 0.5 = 50.5, so 50, even if float error makes the product slightly less than 50.
    const float at = (x - left_cap_width_ - thumbWidth * 0.5f) / room * static_cast<float>(int64_t{maximum} - minimum) +
                     static_cast<float>(minimum) + 0.5f;
    return Clamped(TruncateToInt(at));
}

void Slider::DrawBorder(const DrawContext& context)
{
    const float width = GetWidth(), height = GetHeight();
    auto draw = [&](const ImageReference& image, float x, float w) {
        // DrawImage takes scale factors here, so a width of 200 from an image 4 wide becomes 50.
        DrawImage(ImageRegion{}, image, PointF{}, context, PointF{x, 0.0f},
                  PointF{w / Dimension(image.Width()), height / Dimension(image.Height())}, 0.0f, false, false);
    };
    draw(track_, left_cap_width_, track_length_);
    draw(left_cap_, 0.0f, left_cap_width_);
    draw(right_cap_, width - right_cap_width_, right_cap_width_);
    DrawImage(ImageRegion{}, thumb_image_, PointF{}, context, PointF{thumb_.left, thumb_.top},
              PointF{(thumb_.right - thumb_.left) / Dimension(thumb_image_.Width()),
                     (thumb_.bottom - thumb_.top) / Dimension(thumb_image_.Height())},
              0.0f, false, false);
}

void Slider::OnMouseDown(MouseEvent& event)
{
    if (IsEnabled() && IsShownOnScreen() && event.button == kMouseLeft) {
        const float x = event.local.x, y = event.local.y;
        const bool inside = x >= 0.0f && x < GetWidth() && y >= 0.0f && y < GetHeight();
        if (x >= thumb_.left && x < thumb_.right && y >= thumb_.top && y < thumb_.bottom) {
            dragging_ = true;
            if (UIRoot* root = GetRoot()) root->SetCapture(this);
            // Centre minus pointer, so the thumb does not jump when grabbed: a press at 120 with
            // the centre at 116 stores -4, and moving to 129 asks for the value at 125, which is
            // 55.
            drag_offset_ = TruncateToInt(static_cast<double>(thumb_centre_) - static_cast<double>(TruncateToInt(x)));
            event.handled = true;
            return;
        }
        // With a track step, a press beside the thumb moves the value by that step. Without one
        // the value jumps to the pointer and a drag starts, with offset 0 so that the thumb stays
        // centred on it.
        if (track_step != 0 && inside) {
            if (x >= thumb_.right) SetValue(Clamped(int64_t{value_} + track_step), true);
            else if (x < thumb_.left) SetValue(Clamped(int64_t{value_} - track_step), true);
            event.handled = true;
        } else if (track_step == 0 && x >= left_cap_width_ && x < track_length_ && y >= 0.0f && y < GetHeight()) {
            drag_offset_ = 0;
            dragging_ = true;
            if (UIRoot* root = GetRoot()) root->SetCapture(this);
            SetValue(ValueAt(x), true);
            event.handled = true;
        }
    }
    MouseDown.Invoke(this, &event);
}

void Slider::OnMouseMove(MouseEvent& event)
{
    if (IsEnabled() && IsShownOnScreen() && dragging_) {
        SetValue(ValueAt(event.local.x + static_cast<float>(drag_offset_)), true);
        event.handled = true;
        return;
    }
    SizedControl::OnMouseMove(event);
}

void Slider::OnMouseUp(MouseEvent& event)
{
    if (IsEnabled() && IsShownOnScreen() && event.button == kMouseLeft && dragging_) {
        // Cleared before the listeners run, so they find the drag over.
        dragging_ = false;
        if (UIRoot* root = GetRoot()) root->ReleaseCapture();
        MouseUp.Invoke(this, &event);
        event.handled = true;
        return;
    }
    SizedControl::OnMouseUp(event);
}

void Slider::OnMouseWheel(MouseEvent& event)
{
    if (!IsEnabled() || !IsShownOnScreen()) return;
    // Positive wheelLines lower the value: 50 with 3 lines becomes 47. The event is marked handled
    // even when the value is already at its end.
    const int32_t v = Clamped(int64_t{value_} - event.wheelLines);
    if (v != value_) {
        value_ = v;
        OnAnchored();
        OnValueChanged();
    }
    event.handled = true;
    MouseWheel.Invoke(this, &event);
}

void Slider::OnKeyDown(KeyEvent& event)
{
    if (!IsEnabled() || !IsShownOnScreen()) return;
    // A tenth of the range but at least 10: 0 to 1000 gives 100, 0 to 50 gives 10.
    const int64_t page = std::max<int64_t>(10, (int64_t{maximum} - minimum) / 10);
    int64_t next = 0;
    switch (event.key) {
    case kSliderPageUpKey: next = value_ + page; break;
    case kSliderPageDownKey: next = value_ - page; break;
    case kSliderEndKey: next = maximum; break;
    case kSliderHomeKey: next = minimum; break;
    case kSliderLeftKey:
    case kSliderDownKey: next = int64_t{value_} - 1; break;
    case kSliderUpKey:
    case kSliderRightKey: next = int64_t{value_} + 1; break;
    default: KeyDown.Invoke(this, &event); return;
    }
    SetValue(Clamped(next), true);
    event.handled = true;
}

}  // namespace UI
