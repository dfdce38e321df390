// Scrollbar: an integer position inside an integer range, shown by a proportional thumb
// in a track between two arrow buttons (vertical or horizontal), or, in the compact
// style, by three stacked buttons (up, down, to the end). Owners choose the units
// (pixels, items, rows), write the range and page fields and call UpdateThumb; the user
// moves the position with the arrows (repeating while held), page clicks on the track,
// thumb drags and the owner's wheel, each raising the scroll event.
#pragma once

#include "ui/ImageReference.h"
#include "ui/SizedControl.h"

#include "app/CallbackList.h"

#include <cstdint>

namespace UI {

class ButtonBase;

// Raised after a scroll; delta is the position before minus the position after
// (positive toward the minimum), 0 when the scroll could not move.
struct ScrollEvent {
    bool handled = false;
    int32_t delta = 0;
};

enum ScrollbarStyle : int32_t { kScrollbarVertical = 0, kScrollbarHorizontal = 1, kScrollbarCompact = 2 };

enum ArrowRepeatState : int32_t {
    kArrowIdle = 0,
    kArrowUpDelay = 1,
    kArrowDownDelay = 2,
    kArrowUpRepeat = 3,
    kArrowDownRepeat = 4,
    kArrowUpPaused = 5,
    kArrowDownPaused = 6,
};

// A bar-local rectangle in whole pixels.
struct IntRect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
};

class Scrollbar : public SizedControl {
public:
    Scrollbar();
    ~Scrollbar() override;

    std::unique_ptr<Control> Clone() const override;
    // The arrow repeat, paced by the game loop's frame time.
    void Update(float now, float elapsed) override;
    void DrawBorder(const DrawContext& context) override;
    void OnResized() override;
    void OnMouseDown(MouseEvent& event) override;
    void OnMouseUp(MouseEvent& event) override;
    void OnMouseMove(MouseEvent& event) override;
    void OnAnchored() override;

    using Control::SetPosition;
    // Stores the position, clamps it and places the thumb; no event.
    void SetPosition(int32_t value);
    // An end page of 0 takes the page; the position is clamped again; no event.
    void SetPageSize(int32_t pageSize, int32_t endPageSize);
    // A new range; the position is clamped and the thumb placed again; no event.
    void SetRange(int32_t minimumValue, int32_t maximumValue);
    // Moves by steps x step, clamps, raises the scroll event (also when nothing moved).
    void ScrollBy(int32_t steps);
    // Scrolls the least that shows the index (compared unsigned: -1 is the last unit).
    void ScrollIntoView(int32_t index);
    void SetArrowStyle(int32_t arrowStyle);
    // Places the thumb from track, range, page and position.
    void UpdateThumb();
    // The position rule shared by the setters: the minimum when the range fits in a page,
    // else no further than maximum - end page.
    void Clamp();

    const IntRect& TrackRect() const { return track_; }
    const IntRect& ThumbRect() const { return thumb_; }
    bool IsThumbShown() const { return thumb_shown_; }
    bool IsDragging() const { return dragging_; }
    int32_t RepeatState() const { return repeat_state_; }
    int32_t MinThumbLength() const { return min_thumb_length_; }
    float ThumbMiddleLength() const { return thumb_middle_length_; }
    int32_t TrackWidth() const { return track_width_; }

    // The frame time that paces the arrow repeat; tests put a clock of their own here.
    using Clock = double (*)();
    void SetClock(Clock clock) { clock_ = clock; }

    Utility::CallbackList<Scrollbar*, ScrollEvent*> Scrolled;

    // Public fields owners read and write directly (then call UpdateThumb).
    int32_t position = 0;
    int32_t step = 0;
    int32_t page = 1;
    int32_t end_page = 1;
    int32_t minimum = 0;
    int32_t maximum = 1;
    int32_t style = kScrollbarVertical;
    bool draw = true;
    ImageReference grip_image;
    ButtonBase* up_button = nullptr;
    ButtonBase* down_button = nullptr;
    ButtonBase* end_button = nullptr;

protected:
    Scrollbar(const Scrollbar& source);

private:
    void ConnectButtonEvents();
    void OnArrowMouseDown(Control* button, MouseEvent* event);
    void OnEndMouseDown(Control* button, MouseEvent* event);
    void OnArrowMouseUp(Control* button, MouseEvent* event);
    void OnArrowMouseMove(Control* button, MouseEvent* event);
    void OnButtonMouseEnter(Control* button, MouseEvent* event);
    void OnButtonMouseLeave(Control* button, MouseEvent* event);
    void ResumeArrowRepeat(Control* button);
    void Raise(int32_t before);
    void EndCapture();
    void Remember(const MouseEvent& event);
    void SetButtonArt(ButtonBase& button, const wchar_t* name);

    int32_t min_thumb_length_ = 0;
    ImageReference track_image_;
    ImageReference thumb_middle_image_;
    ImageReference thumb_top_image_;
    ImageReference thumb_bottom_image_;
    int32_t track_width_ = 0;
    int32_t compact_width_ = 0;
    bool thumb_shown_ = true;
    bool dragging_ = false;
    IntRect track_;
    IntRect thumb_;
    float thumb_middle_length_ = 0.0f;
    float grip_offset_ = 0.0f;
    int32_t last_mouse_x_ = 0;
    int32_t last_mouse_y_ = 0;
    int32_t repeat_state_ = kArrowIdle;
    double last_step_time_ = 0.0;
    int32_t drag_offset_ = 0;
    Clock clock_;
};

}  // namespace UI
