// Sliders: the range and value rules, the layout of caps, track and thumb, drags, track
// clicks, keys and the wheel.
#include "ui/controls/Slider.h"
#include "ui/ControlTypes.h"

#include "ControlsTesting.h"

namespace {

using ControlsTest::ControlsFixture;

// One slider at (100, 100), 232 x 16, with a listener that counts value changes. Pointer positions
// in the tests are therefore 100 plus a position inside the slider.
class Sliders : public ControlsFixture {
protected:
    Sliders()
    {
        slider.ValueChanged.AddFixed([this] { ++changes; });
    }

    UI::Slider& slider = Add<UI::Slider>(L"slider", 100, 100, 232, 16);
    int changes = 0;
};

TEST_F(Sliders, RangeAndValueRules)
{
    // A slider starts at 50 although its range is still 0 .. 0; the value is first held to a range
    // when one is set.
    UI::Slider fresh;
    EXPECT_EQ(fresh.GetValue(), 50);
    EXPECT_EQ(fresh.minimum, 0);
    EXPECT_EQ(fresh.maximum, 0);
    slider.SetRange(0, 100);
    EXPECT_EQ(slider.GetValue(), 50);
    EXPECT_EQ(changes, 0) << "the first range keeps 50 silently";
    // Clamping also applies to a quiet set: 150 becomes 100, and the false flag keeps the listener
    // from being called.
    slider.SetValue(150, false);
    EXPECT_EQ(slider.GetValue(), 100);
    EXPECT_EQ(changes, 0);
    slider.SetValue(100, true);
    EXPECT_EQ(changes, 0) << "unchanged: nothing raised";
    // With minimum 10 above maximum 0 the minimum wins, so 100 drops to 10. A range change that
    // moves the value is reported, hence the first count.
    slider.SetRange(10, 0);
    EXPECT_EQ(slider.GetValue(), 10) << "an inverted range clamps to its minimum";
    EXPECT_EQ(changes, 1);
    slider.SetValue(-5, true);
    EXPECT_EQ(slider.GetValue(), 10);
}

TEST_F(Sliders, LayoutPlacesTheThumbBetweenTheCaps)
{
    // Caps 16 wide, a track 24 high (the height limit) and a square thumb.
    const UI::ImageReference cap = UI::GetImageReference(L"Art/2DArt/UIImages/ScrollbarUp");
    const UI::ImageReference track = UI::GetImageReference(L"Art/2DArt/UIImages/Buttons/CheckBoxUnchecked");
    const UI::ImageReference square = UI::GetImageReference(L"Art/2DArt/UIImages/ScrollbarTrack");
    slider.SetArt(cap, cap, track, square);
    slider.SetSize(232.0f, 20.0f);
    slider.SetRange(0, 100);
    // 232 less two caps of 16 leaves 200. The square thumb is 20 wide at height 20, so its centre
    // travels 180, from 16 + 10 = 26 to 206; value 50 sits at 26 + 90 = 116.
    EXPECT_EQ(slider.TrackLength(), 200.0f);
    const struct {
        int32_t value, centre;
    } cases[] = {{0, 26}, {50, 116}, {100, 206}};
    for (const auto& c : cases) {
        slider.SetValue(c.value, false);
        EXPECT_EQ(slider.ThumbCentre(), c.centre) << "value " << c.value;
        EXPECT_EQ(slider.ThumbRect().right - slider.ThumbRect().left, 20.0f);
        EXPECT_EQ(slider.ValueAt(static_cast<float>(c.centre)), c.value) << "the inverse of the layout";
    }
}

TEST_F(Sliders, KeysMoveByTheirSteps)
{
    struct Case {
        int32_t maximum, start;
        Platform::WPARAM key;
        int32_t expected;
    };
    // The page step depends on the range: 10 on 0 .. 50 but 100 on 0 .. 1000. Page Up raises the
    // value, and a step past the end stays at the end.
    const Case cases[] = {
        {50, 20, Platform::VK_PRIOR, 30},  {1000, 20, Platform::VK_PRIOR, 120}, {1000, 500, Platform::VK_NEXT, 400},
        {50, 20, Platform::VK_END, 50},    {50, 20, Platform::VK_HOME, 0},      {50, 20, Platform::VK_LEFT, 19},
        {50, 20, Platform::VK_DOWN, 19},   {50, 20, Platform::VK_UP, 21},       {50, 50, Platform::VK_RIGHT, 50},
    };
    slider.SetAcceptsFocus(true);
    ui.Root().SetFocus(&slider);
    for (const Case& c : cases) {
        // The range has to come before the start value, because SetValue clamps to the range in
        // force.
        slider.SetRange(0, c.maximum);
        slider.SetValue(c.start, false);
        input.Key(c.key);
        EXPECT_EQ(slider.GetValue(), c.expected) << "key " << c.key << " on 0 .. " << c.maximum;
    }
}

TEST_F(Sliders, WheelAwayRaisesTheValue)
{
    slider.SetRange(0, 100);
    UI::MouseEvent wheel;
    // Negative lines raise the value by one a line, 50 to 53; 500 lines the other way stop at the
    // minimum.
    wheel.wheelLines = -3;
    slider.OnMouseWheel(wheel);
    EXPECT_TRUE(wheel.handled);
    EXPECT_EQ(slider.GetValue(), 53);
    wheel.wheelLines = 500;
    slider.OnMouseWheel(wheel);
    EXPECT_EQ(slider.GetValue(), 0);
    EXPECT_EQ(changes, 2);
}

TEST_F(Sliders, DragsKeepThePointerOffsetAndEndOutside)
{
    slider.SetRange(0, 100);
    const float centre = static_cast<float>(slider.ThumbCentre());
    const int y = 110;
    // Pressed 2 to the right of the thumb's centre. The drag must keep that offset, so moving the
    // pointer by 40 puts the centre at exactly centre + 40.
    input.PressAt(100 + static_cast<int>(centre) + 2, y);
    EXPECT_TRUE(slider.IsDragging());
    EXPECT_EQ(changes, 0) << "a press on the thumb moves nothing";
    input.DragTo(100 + static_cast<int>(centre) + 2 + 40, y);
    const int32_t moved = slider.GetValue();
    EXPECT_EQ(moved, slider.ValueAt(centre + 40.0f)) << "the thumb centre follows, not the pointer";
    input.DragTo(2000, y);
    EXPECT_EQ(slider.GetValue(), 100);
    input.ReleaseAt(2000, 500);
    EXPECT_FALSE(slider.IsDragging()) << "released outside, the drag still ends";
    EXPECT_EQ(ui.Root().GetCapture(), nullptr);

    slider.track_step = 5;
    slider.SetValue(50, false);
    input.ClickAt(100 + 220, y);
    EXPECT_EQ(slider.GetValue(), 55) << "a track step pages right of the thumb";
    input.ClickAt(100 + 14, y);
    EXPECT_EQ(slider.GetValue(), 50);
    EXPECT_NE(dynamic_cast<UI::Slider*>(UI::NewControl(UI::kSliderTypeId).get()), nullptr);
}

}  // namespace
