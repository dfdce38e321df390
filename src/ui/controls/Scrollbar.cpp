// The scroll bar: clamp, thumb placement, page clicks, thumb drags and the arrow repeat.
#include "ui/controls/Scrollbar.h"

#include "platform/Dxut.h"
#include "ui/ControlTypes.h"
#include "ui/controls/Truncate.h"
#include "ui/DrawHelpers.h"
#include "ui/UIManager.h"
#include "ui/UIRoot.h"
#include "ui/controls/ClickableFrame.h"
#include "ui/layout/UiConstants.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace UI {

namespace {

// Keeps an integer position between minimum and maximum, turns it into a thumb rectangle in the
// track, and turns a dragged thumb back into a position. Arrow presses, page clicks and owner
// calls go through ScrollBy or ScrollIntoView, which change the position, place the thumb and then
// raise Scrolled; SetPosition, SetPageSize and SetRange raise no event. OnAnchored sizes the
// buttons and measures track_ between them, so it has to run before UpdateThumb can place thumb_
// there. A press on an arrow sets repeat_state_, which Update turns into timed steps until the
// release.
constexpr const wchar_t* kUpArt = L"Art/2DArt/UIImages/ScrollbarUp";
constexpr const wchar_t* kDownArt = L"Art/2DArt/UIImages/ScrollbarDown";
constexpr const wchar_t* kCompactUpArt = L"Art/2DArt/UIImages/CompactScrollbarUp";
constexpr const wchar_t* kCompactDownArt = L"Art/2DArt/UIImages/CompactScrollbarDown";
constexpr const wchar_t* kCompactEndArt = L"Art/2DArt/UIImages/CompactScrollbarEnd";

// Sums of positions are formed in 64 bits and come back through here, so a result beyond 32 bits
// sticks at the limit instead of wrapping to the other sign.
int32_t Narrow(int64_t value)
{
    return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

bool HasTexture(const ImageReference& image)
{
    return static_cast<bool>(image.Texture());
}

// The right and bottom edges are outside, so an empty thumb contains no point and a press at
// thumb_.bottom counts as below the thumb.
bool InRect(const IntRect& r, int32_t x, int32_t y)
{
    return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

bool InRect(const RectF& r, PointF p)
{
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

}  // namespace

Scrollbar::Scrollbar() : clock_(&Platform::Dxut::GetTime)
{
    SetMinSize(0.0f, 0.0f);
    // Without this constant step is 0: ScrollBy then leaves a position already in range where it
    // is, but still raises the event.
    const float* increment = FindNumberConstant(L"$defaultScrollIncrement");
    step = increment ? TruncateToInt(*increment) : 0;
    AddTypeId(kScrollbarTypeId);
    SetMouseEnabled(true);

    track_image_ = GetImageReference(L"Art/2DArt/UIImages/ScrollbarTrack");
    thumb_top_image_ = GetImageReference(L"Art/2DArt/UIImages/ScrollbarThumbTop");
    thumb_middle_image_ = GetImageReference(L"Art/2DArt/UIImages/ScrollbarThumbMiddle");
    thumb_bottom_image_ = GetImageReference(L"Art/2DArt/UIImages/ScrollbarThumbBottom");

    // The thumb may not shrink below its two caps or 2% of the screen height, rounded up. Caps of
    // 8 and 8 pixels on a screen 1080 high give the larger of 16 and 22, so 22.
    const float screenMinimum = std::ceil(0.02f * static_cast<float>(GetUIManager().ScreenHeight()));
    min_thumb_length_ = std::max(TruncateToInt(thumb_top_image_.Height() + thumb_bottom_image_.Height()),
                                 TruncateToInt(screenMinimum));
    track_width_ = TruncateToInt(track_image_.Width());
    const ImageReference endImage = GetImageReference(kCompactEndArt);
    compact_width_ = TruncateToInt(endImage.Width());
    StoreWidth(static_cast<float>(track_width_));

    auto makeButton = [this](const wchar_t* name) {
        auto button = std::make_unique<ButtonBase>(false);
        // The copy constructor finds the buttons again by these names, so both places must use the
        // same strings.
        button->SetName(name);
        button->draw_mode = kDrawModeStretched;
        ButtonBase* raw = button.get();
        Children().Append(button.release());
        return raw;
    };
    up_button = makeButton(L"button_up");
    SetButtonArt(*up_button, kUpArt);
    down_button = makeButton(L"button_down");
    SetButtonArt(*down_button, kDownArt);
    end_button = makeButton(L"button_end");
    for (ButtonState state : {kButtonNormal, kButtonHover, kButtonPressed}) end_button->Images(state).middle = endImage;
    end_button->SetVisible(false);
    ConnectButtonEvents();
}

// A copy made during a drag starts at rest: dragging_ is false, and repeat_state_, drag_offset_
// and last_step_time_ are left out of the list, so they take their defaults.
Scrollbar::Scrollbar(const Scrollbar& source)
    : SizedControl(source),
      position(source.position),
      step(source.step),
      page(source.page),
      end_page(source.end_page),
      minimum(source.minimum),
      maximum(source.maximum),
      style(source.style),
      draw(source.draw),
      grip_image(source.grip_image),
      min_thumb_length_(source.min_thumb_length_),
      track_image_(source.track_image_),
      thumb_middle_image_(source.thumb_middle_image_),
      thumb_top_image_(source.thumb_top_image_),
      thumb_bottom_image_(source.thumb_bottom_image_),
      track_width_(source.track_width_),
      compact_width_(source.compact_width_),
      thumb_shown_(source.thumb_shown_),
      dragging_(false),
      track_(source.track_),
      thumb_(source.thumb_),
      thumb_middle_length_(source.thumb_middle_length_),
      grip_offset_(source.grip_offset_),
      last_mouse_x_(source.last_mouse_x_),
      last_mouse_y_(source.last_mouse_y_),
      clock_(source.clock_)
{
    // The source's pointers lead to the source's buttons, so the copy looks up its own children
    // and connects their events to itself. A failed lookup gives null, which ConnectButtonEvents
    // and OnAnchored both check for.
    up_button = dynamic_cast<ButtonBase*>(Children().FindByName(L"button_up"));
    down_button = dynamic_cast<ButtonBase*>(Children().FindByName(L"button_down"));
    end_button = dynamic_cast<ButtonBase*>(Children().FindByName(L"button_end"));
    ConnectButtonEvents();
    OnAnchored();
}

Scrollbar::~Scrollbar() = default;

std::unique_ptr<Control> Scrollbar::Clone() const
{
    return std::unique_ptr<Control>(new Scrollbar(*this));
}

void Scrollbar::SetButtonArt(ButtonBase& button, const wchar_t* name)
{
    for (ButtonImageSlot slot : {0, 1, 2}) button.SetButtonImage(name, slot);
}

void Scrollbar::ConnectButtonEvents()
{
    for (ButtonBase* button : {up_button, down_button, end_button}) {
        if (!button) continue;
        if (button == end_button) button->MouseDown.Add(this, &Scrollbar::OnEndMouseDown);
        else button->MouseDown.Add(this, &Scrollbar::OnArrowMouseDown);
        button->MouseUp.Add(this, &Scrollbar::OnArrowMouseUp);
        button->MouseMove.Add(this, &Scrollbar::OnArrowMouseMove);
        button->MouseEnter.Add(this, &Scrollbar::OnButtonMouseEnter);
        button->MouseLeave.Add(this, &Scrollbar::OnButtonMouseLeave);
    }
}

// --- position ---

void Scrollbar::Clamp()
{
    const int64_t range = int64_t{maximum} - minimum;
    // With minimum 0, maximum 100 and both pages 10, position 95 becomes 90, so the last page is
    // full. A range that fits in the page has nowhere to scroll and goes to the minimum.
    if (position < minimum || range <= page) position = minimum;
    else if (int64_t{position} + end_page > maximum) position = Narrow(int64_t{maximum} - end_page);
}

void Scrollbar::SetPosition(int32_t value)
{
    position = value;
    Clamp();
    UpdateThumb();
}

void Scrollbar::SetPageSize(int32_t pageSize, int32_t endPageSize)
{
    page = pageSize;
    end_page = endPageSize != 0 ? endPageSize : pageSize;
    Clamp();
    UpdateThumb();
}

void Scrollbar::SetRange(int32_t minimumValue, int32_t maximumValue)
{
    minimum = minimumValue;
    maximum = maximumValue;
    Clamp();
    UpdateThumb();
}

void Scrollbar::Raise(int32_t before)
{
    ScrollEvent event;
    event.delta = Narrow(int64_t{before} - position);
    Scrolled.Invoke(this, &event);
}

void Scrollbar::ScrollBy(int32_t steps)
{
    // Taken before the move so that Raise reports the distance left after clamping: from 88 with a
    // limit of 90, 5 steps of 1 give 93, cut back to 90, and a delta of -2.
    const int32_t before = position;
    position = Narrow(int64_t{position} + int64_t{steps} * step);
    Clamp();
    UpdateThumb();
    Raise(before);
}

void Scrollbar::ScrollIntoView(int32_t index)
{
    const int32_t before = position;
    // An index of maximum or more also becomes the last unit; OnEndMouseDown relies on this to ask
    // for the end.
    if (static_cast<uint32_t>(index) >= static_cast<uint32_t>(maximum)) index = Narrow(int64_t{maximum} - 1);
    const int64_t visible = int64_t{index} >= int64_t{maximum} - end_page ? end_page : page;
    // An index before the view becomes its first unit, one after it the last. With a page of 10
    // and position 0, index 25 gives 25 - 10 + 1 = 16, which shows 16 to 25. An index already in
    // view moves nothing.
    if (position > index) position = index;
    else if (int64_t{position} + visible <= index) position = Narrow(int64_t{index} - visible + 1);
    UpdateThumb();
    Raise(before);
}

// --- layout ---

void Scrollbar::UpdateThumb()
{
    // The compact style has no thumb to place, so thumb_ and thumb_shown_ stay as they were.
    if (style == kScrollbarCompact) return;
    const bool vertical = style != kScrollbarHorizontal;
    int32_t& lead = vertical ? thumb_.top : thumb_.left;
    int32_t& trail = vertical ? thumb_.bottom : thumb_.right;
    const int32_t trackLead = vertical ? track_.top : track_.left;
    const int32_t trackTrail = vertical ? track_.bottom : track_.right;

    const int64_t range = int64_t{maximum} - minimum;
    int64_t thumbLength = 0;
    if (range > page) {
        const int64_t trackLength = int64_t{trackTrail} - trackLead;
        // The thumb is to the track as the page is to the range. A range of 100, both pages 10 and
        // a track from 20 to 220 give 10 * 200 / 100 = 20, unless the minimum length is larger.
        thumbLength = int64_t{page} * trackLength / range;
        if (thumbLength < min_thumb_length_) thumbLength = min_thumb_length_;
        // The position runs over the range minus the end page, so the last position puts the thumb
        // at the end of the track. In the same example position 45 gives 180 / 90 * 45 + 20 = 110.
        // The 1 avoids a division by zero.
        const int64_t divisor = range > end_page ? range - end_page : 1;
        const float offset = static_cast<float>(trackLength - thumbLength) / static_cast<float>(divisor) *
                                 static_cast<float>(int64_t{position} - minimum) +
                             static_cast<float>(trackLead);
        lead = TruncateToInt(offset);
        trail = Narrow(int64_t{lead} + thumbLength);
        thumb_shown_ = true;
    } else {
        trail = lead;
        thumb_shown_ = false;
    }
    // The caps keep their size and the middle takes the rest, cut off at 0 below when the thumb is
    // shorter than the caps.
    thumb_middle_length_ = static_cast<float>(int64_t{trail} - lead) - thumb_bottom_image_.Height() -
                           thumb_top_image_.Height();
    if (HasTexture(grip_image))
        grip_offset_ = static_cast<float>(thumbLength) * 0.5f - grip_image.Height() * 0.5f;
    thumb_middle_length_ = std::max(thumb_middle_length_, 0.0f);
    grip_offset_ = std::max(grip_offset_, 0.0f);
}

void Scrollbar::OnResized()
{
    SizedControl::OnResized();
    OnAnchored();
}

void Scrollbar::OnAnchored()
{
    if (!up_button || !down_button || !end_button) return;
    auto imageSize = [](ButtonBase& button) {
        const ImageReference& image = button.Images(kButtonNormal).middle;
        return PointF{static_cast<float>(image.Width()), static_cast<float>(image.Height())};
    };
    if (style == kScrollbarHorizontal) {
        StoreHeight(static_cast<float>(track_width_));
        for (ButtonBase* button : {up_button, down_button}) {
            const PointF size = imageSize(*button);
            // The arrow art lies on its side in the horizontal style, so its width and height
            // change places.
            button->SetSize(size.y, size.x);
        }
    } else {
        StoreWidth(static_cast<float>(style == kScrollbarCompact ? compact_width_ : track_width_));
        for (ButtonBase* button : {up_button, down_button, end_button}) {
            if (button == end_button && style != kScrollbarCompact) continue;
            const PointF size = imageSize(*button);
            button->SetSize(size.x, size.y);
        }
    }

    if (style != kScrollbarHorizontal) {
        up_button->ApplyHorizontalAnchor(1, 0.0f);
        down_button->ApplyHorizontalAnchor(1, 0.0f);
        up_button->SetY(0.0f);
        // Needs the button's height, which is why the sizes are set before the positions.
        down_button->SetY(GetHeight() - down_button->GetHeight());
        track_.left = TruncateToInt(up_button->GetX());
        track_.top = TruncateToInt(up_button->GetY() + up_button->GetHeight());
        track_.right = TruncateToInt(down_button->GetX() + down_button->GetWidth());
        // A bar shorter than its two buttons gets an empty track instead of one with a negative
        // length.
        track_.bottom = std::max(track_.top, TruncateToInt(down_button->GetY()));
        thumb_.left = 0;
        thumb_.right = TruncateToInt(GetWidth());
    } else {
        up_button->ApplyHorizontalAnchor(1, 0.0f);
        down_button->ApplyHorizontalAnchor(3, 0.0f);
        up_button->SetY(0.0f);
        down_button->SetPosition(GetWidth() - down_button->GetWidth(), 0.0f);
        track_.left = TruncateToInt(up_button->GetX() + up_button->GetWidth());
        track_.top = TruncateToInt(up_button->GetY());
        track_.right = std::max(track_.left, TruncateToInt(down_button->GetX()));
        track_.bottom = TruncateToInt(down_button->GetY() + down_button->GetHeight());
        thumb_.top = 0;
        thumb_.bottom = TruncateToInt(GetHeight());
    }
    if (style == kScrollbarCompact) {
        // The buttons are stacked after the track was measured, so track_ still has the left and
        // right edges from which SetArrowStyle takes the width.
        down_button->SetY(up_button->GetY() + up_button->GetHeight());
        end_button->SetSize(down_button->GetWidth(), down_button->GetHeight());
        end_button->SetPosition(down_button->GetX(), down_button->GetY() + down_button->GetHeight());
        end_button->SetVisible(true);
    }
    UpdateThumb();
}

void Scrollbar::SetArrowStyle(int32_t arrowStyle)
{
    style = arrowStyle;
    if (style == kScrollbarCompact) {
        // The art goes in before the call to OnAnchored, which sizes the buttons from their normal
        // images.
        SetButtonArt(*up_button, kCompactUpArt);
        SetButtonArt(*down_button, kCompactDownArt);
        const float minimumHeight = end_button->Images(kButtonNormal).middle.Height() +
                                    down_button->Images(kButtonNormal).middle.Height() +
                                    up_button->Images(kButtonNormal).middle.Height();
        SetMinHeight(minimumHeight);
        if (minimumHeight > GetHeight()) SetHeight(minimumHeight);
    } else {
        SetButtonArt(*up_button, kUpArt);
        SetButtonArt(*down_button, kDownArt);
    }
    OnAnchored();
    if (style == kScrollbarHorizontal) {
        up_button->rotation = down_button->rotation = 2;
        // Read after OnAnchored, which has just measured the track with the new art. Equal minimum
        // and maximum then fix the thickness and leave the length free.
        const float thickness = static_cast<float>(int64_t{track_.bottom} - track_.top);
        SetMaxHeight(thickness);
        SetMinHeight(thickness);
        SetHeight(thickness);
    } else {
        up_button->rotation = down_button->rotation = 0;
        const float thickness = static_cast<float>(int64_t{track_.right} - track_.left);
        SetMaxWidth(thickness);
        SetMinWidth(thickness);
        SetWidth(thickness);
    }
}

// --- mouse ---

void Scrollbar::Remember(const MouseEvent& event)
{
    last_mouse_x_ = TruncateToInt(event.local.x);
    last_mouse_y_ = TruncateToInt(event.local.y);
}

void Scrollbar::OnMouseDown(MouseEvent& event)
{
    if (event.button == kMouseLeft) {
        Remember(event);
        const int32_t x = last_mouse_x_, y = last_mouse_y_;
        const bool vertical = style != kScrollbarHorizontal;
        UIRoot* root = GetRoot();
        // The thumb lies inside the track, so it is tested first; otherwise grabbing it would
        // count as a press on the track.
        if (thumb_shown_ && InRect(thumb_, x, y)) {
            if (root) root->SetCapture(this);
            dragging_ = true;
            // The distance from the thumb's leading edge to the pointer: with the thumb at 110 and
            // the pointer at 115 it is 5. OnMouseMove subtracts it so that the thumb does not
            // jump.
            drag_offset_ = vertical ? y - thumb_.top : x - thumb_.left;
            event.handled = true;
        } else if (style != kScrollbarCompact && InRect(track_, x, y)) {
            if (root) root->SetCapture(this);
            if (thumb_shown_) {
                const int32_t at = vertical ? y : x;
                // One step less than the page: with a step of 1 and a page of 10 a click moves 9,
                // so one unit of the old view stays visible.
                if (at < (vertical ? thumb_.top : thumb_.left)) ScrollBy(Narrow(1 - int64_t{page}));
                else if (at >= (vertical ? thumb_.bottom : thumb_.right)) ScrollBy(Narrow(int64_t{page} - 1));
            }
            event.handled = true;
        }
    }
    MouseDown.Invoke(this, &event);
}

void Scrollbar::OnMouseMove(MouseEvent& event)
{
    Remember(event);
    if (dragging_) {
        const int32_t before = position;
        if (style != kScrollbarCompact) {
            const bool vertical = style != kScrollbarHorizontal;
            int32_t& lead = vertical ? thumb_.top : thumb_.left;
            int32_t& trail = vertical ? thumb_.bottom : thumb_.right;
            const int32_t trackLead = vertical ? track_.top : track_.left;
            const int32_t trackTrail = vertical ? track_.bottom : track_.right;
            const int64_t length = int64_t{trail} - lead;
            int64_t newLead = int64_t{vertical ? last_mouse_y_ : last_mouse_x_} - drag_offset_;
            if (newLead < trackLead) newLead = trackLead;
            else if (newLead + length > trackTrail) newLead = trackTrail - length;
            lead = Narrow(newLead);
            trail = Narrow(newLead + length);
            // The pixels the thumb can travel: the gap after it plus the gap before it, a sum that
            // stays the same wherever it stands.
            const int64_t free = (int64_t{trackTrail} - trail) + (int64_t{lead} - trackLead);
            // The positions to spread over those pixels. Adding free / (2 * span), half a position
            // in pixels, rounds to the nearest: with free 180, span 90 and the thumb 110 into the
            // track, (1 + 110) * 90 / 180 gives 55. At full travel 181 * 90 / 180 gives 90, the
            // last position, so no clamp is needed.
            const int64_t span = int64_t{maximum} - end_page - minimum;
            // A thumb as long as the track, or an end page as large as the range, gives
            // no scale between thumb and position: the position stays.
            if (free > 0 && span > 0)
                position = Narrow(minimum + (free / (2 * span) + (int64_t{lead} - trackLead)) * span / free);
        }
        event.handled = true;
        // Raised for each move of a drag, with delta 0 when the position stayed. UpdateThumb is
        // left out here, so the thumb can follow the pointer between two positions.
        Raise(before);
    }
    SizedControl::OnMouseMove(event);
}

void Scrollbar::EndCapture()
{
    UIRoot* root = GetRoot();
    // The capture can be on the bar or on an arrow button, so its holder is not compared with
    // this.
    if (root && root->GetCapture()) root->ReleaseCapture();
}

void Scrollbar::OnMouseUp(MouseEvent& event)
{
    EndCapture();
    Remember(event);
    dragging_ = false;
    // Snaps a dragged thumb to the place of its position: with the numbers of the drag above and a
    // track starting at 20, a thumb let go at 131 has position 56 and moves to 132.
    UpdateThumb();
    SizedControl::OnMouseUp(event);
}

// --- arrows ---

void Scrollbar::OnArrowMouseDown(Control* button, MouseEvent* event)
{
    if (event->button != kMouseLeft) return;
    Remember(*event);
    UIRoot* root = GetRoot();
    if (button == up_button || button == down_button) {
        const bool up = button == up_button;
        // The button takes the capture, not the bar, because OnArrowMouseMove checks the holder to
        // know that the press began on that button.
        if (root) root->SetCapture(button);
        repeat_state_ = up ? kArrowUpDelay : kArrowDownDelay;
        // The first step happens at once in this call; the wait for the second one, timed by
        // Update, counts from here.
        last_step_time_ = clock_();
        event->handled = true;
        ScrollBy(up ? -1 : 1);
    }
    OnMouseDown(*event);
}

void Scrollbar::OnEndMouseDown(Control* button, MouseEvent* event)
{
    // maximum is one past the last unit and is cut back to maximum - 1, so 100 units with an end
    // page of 10 end at position 90. The call below starts no repeat for this button.
    ScrollIntoView(maximum);
    OnArrowMouseDown(button, event);
}

void Scrollbar::OnArrowMouseUp(Control*, MouseEvent* event)
{
    EndCapture();
    Remember(*event);
    dragging_ = false;
    UpdateThumb();
    repeat_state_ = kArrowIdle;
}

void Scrollbar::OnArrowMouseMove(Control* button, MouseEvent* event)
{
    UIRoot* root = GetRoot();
    if (!root || root->GetCapture() != button) return;  // the left button is not held on it
    const bool inside = InRect(button->GetScreenRect(), event->window);
    if (repeat_state_ != kArrowUpPaused && repeat_state_ != kArrowDownPaused) {
        // Leaving the held button pauses the first delay as well as the repeat. Coming back goes
        // straight to repeating, without a second delay.
        if (!inside && repeat_state_ != kArrowIdle)
            repeat_state_ = button == up_button ? kArrowUpPaused : kArrowDownPaused;
    } else if (inside) {
        ResumeArrowRepeat(button);
    }
}

void Scrollbar::ResumeArrowRepeat(Control* button)
{
    if (repeat_state_ == kArrowUpPaused && button == up_button) repeat_state_ = kArrowUpRepeat;
    else if (repeat_state_ == kArrowDownPaused && button == down_button) repeat_state_ = kArrowDownRepeat;
}

void Scrollbar::OnButtonMouseEnter(Control*, MouseEvent* event)
{
    Control::OnMouseEnter(*event);
}

void Scrollbar::OnButtonMouseLeave(Control*, MouseEvent* event)
{
    // Moving from a button to another part of the bar does not count as leaving the bar.
    if (InRect(GetScreenRect(), event->window)) return;
    Control::OnMouseLeave(*event);
}

void Scrollbar::Update(float now, float elapsed)
{
    SizedControl::Update(now, elapsed);
    const double frameTime = clock_();
    const double since = frameTime - last_step_time_;
    switch (repeat_state_) {
    case kArrowUpDelay:
    case kArrowDownDelay:
        // A held arrow waits 0.33 seconds before its second step and just over 0.02 between later
        // ones, measured with clock_ because last_step_time_ comes from it too.
        if (since > static_cast<double>(0.33f)) {
            const bool up = repeat_state_ == kArrowUpDelay;
            ScrollBy(up ? -1 : 1);
            repeat_state_ = up ? kArrowUpRepeat : kArrowDownRepeat;
            last_step_time_ = frameTime;
        }
        break;
    case kArrowUpRepeat:
    case kArrowDownRepeat:
        // One call makes at most one step and drops the surplus time. With frames 1/60 second
        // apart a single frame (0.017) is too short, so a step comes every second frame.
        if (since > static_cast<double>(0.02f)) {
            ScrollBy(repeat_state_ == kArrowUpRepeat ? -1 : 1);
            last_step_time_ = frameTime;
        }
        break;
    default:
        break;
    }
}

// --- drawing ---

void Scrollbar::DrawBorder(const DrawContext& context)
{
    if (!draw || style == kScrollbarCompact) return;
    const float sw = static_cast<float>(GetUIManager().ScreenWidth());
    const float sh = static_cast<float>(GetUIManager().ScreenHeight());
    const float trackW = static_cast<float>(int64_t{track_.right} - track_.left);
    const float trackH = static_cast<float>(int64_t{track_.bottom} - track_.top);
    const float thumbW = static_cast<float>(int64_t{thumb_.right} - thumb_.left);
    const float thumbH = static_cast<float>(int64_t{thumb_.bottom} - thumb_.top);
    const float topCap = thumb_top_image_.Height();
    const float bottomCap = thumb_bottom_image_.Height();
    const float mid = thumb_middle_length_;
    if (style == kScrollbarVertical) {
        if (trackH <= sh && trackW <= sw && trackH >= 0.0f && trackW >= 0.0f)
            DrawImageTiled(track_image_, context, float(track_.left), float(track_.top), trackW, trackH);
        if (!thumb_shown_ || thumbW > sw || mid > sh || thumbW < 0.0f || mid < 0.0f) return;
        const float left = float(thumb_.left), top = float(thumb_.top);
        // The middle starts below the top cap and the bottom cap follows it: lengths of 8, 6 and 8
        // fill a thumb of 22. The grip comes last so that it lies over them.
        DrawImageTiled(thumb_middle_image_, context, left, top + topCap, thumbW, mid);
        DrawImageSized(thumb_top_image_, context, left, top, thumbW, topCap);
        DrawImageSized(thumb_bottom_image_, context, left, top + topCap + mid, thumbW, bottomCap);
        if (HasTexture(grip_image))
            DrawImageSized(grip_image, context, left, top + grip_offset_, thumbW, grip_image.Height());
        return;
    }
    // Three quarters of a turn lays the vertical art on its side: image height runs to the right
    // and image width upward. Pieces are therefore placed by their bottom left corner, and sizes
    // are passed in the image's own order.
    constexpr float kTurn = 3.0f * std::numbers::pi_v<float> / 2.0f;
    if (trackW <= sh && trackH <= sw && trackW >= 0.0f && trackH >= 0.0f)
        DrawImageTiledRotated(track_image_, context, float(track_.left), float(track_.bottom), trackH, trackW, 0.0f,
                              kTurn);
    if (!thumb_shown_ || thumbH > sw || mid > sh || thumbH < 0.0f || mid < 0.0f) return;
    const float left = float(thumb_.left), bottom = float(thumb_.bottom);
    DrawImageTiledRotated(thumb_middle_image_, context, left + topCap, bottom, thumbH, mid, 0.0f, kTurn);
    const ImageRegion whole{};
    auto cap = [&](const ImageReference& image, float x) {
        DrawImageRegionSized(whole, image, PointF{}, context, x, bottom, thumbH, image.Height(), kTurn, false, false);
    };
    cap(thumb_top_image_, left);
    cap(thumb_bottom_image_, float(thumb_.right) - bottomCap);
    if (HasTexture(grip_image)) cap(grip_image, left + grip_offset_);
}

}  // namespace UI
