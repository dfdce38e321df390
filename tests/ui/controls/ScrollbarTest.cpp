// Scroll bars: the clamp and the thumb, page clicks, thumb drags, the arrow repeat paced
// by the frame time, the compact style and 64-bit safe arithmetic.
#include "ui/controls/Scrollbar.h"
#include "ui/ControlTypes.h"

#include "ControlsTesting.h"

#include <vector>

namespace {

using ControlsTest::ControlsFixture;

// Time in seconds as the bar sees it. Being global it outlives a test, so the fixture sets it back
// to 0 each time.
double g_now = 0.0;
// SetClock is given a plain function, which can hold no state, hence the global it reads.
double FakeClock()
{
    return g_now;
}

// A vertical bar at (100, 100), 232 high: arrows of 16, a track from 16 to 216 (200 long).
class Scrollbars : public ControlsFixture {
protected:
    // The buttons are set to no scaling so that the arrows stay 16 long and the track numbers
    // hold. Each Scrolled event adds its delta to the list, which lets tests check both how many
    // were raised and their values.
    Scrollbars()
    {
        g_now = 0.0;
        bar.SetClock(&FakeClock);
        for (UI::Control* button : {bar.up_button, bar.down_button, bar.end_button}) button->SetScaleMode(UI::kScaleNone);
        bar.Scrolled.AddFixed([this](UI::Scrollbar*, UI::ScrollEvent* event) { deltas.push_back(event->delta); });
    }
    // The fields are written directly and SetPageSize comes last, so that the thumb is worked out
    // from the new range. Tests read ThumbRect straight after this call.
    void Range(int32_t minimum, int32_t maximum, int32_t page, int32_t endPage, int32_t step = 1)
    {
        bar.minimum = minimum;
        bar.maximum = maximum;
        bar.step = step;
        bar.SetPageSize(page, endPage);
    }
    // Measures top to bottom, so it fits a vertical bar and not the horizontal style.
    int32_t ThumbLength() const { return bar.ThumbRect().bottom - bar.ThumbRect().top; }
    // A point of the bar in window pixels.
    void PressBar(int x, int y) { input.PressAt(100 + x, 100 + y); }

    UI::Scrollbar& bar = Add<UI::Scrollbar>(L"bar", 100, 100, 16, 232);
    std::vector<int32_t> deltas;
};

TEST_F(Scrollbars, LaysOutArrowsAndTrack)
{
    EXPECT_EQ(bar.GetTypeId(), UI::kScrollbarTypeId);
    EXPECT_EQ(bar.GetWidth(), 16.0f) << "the track image's width";
    EXPECT_EQ(bar.up_button->GetY(), 0.0f);
    // The last 16 of the 232, which leaves 232 - 2 * 16 = 200 for the track.
    EXPECT_EQ(bar.down_button->GetY(), 216.0f);
    EXPECT_EQ(bar.TrackRect().top, 16);
    EXPECT_EQ(bar.TrackRect().bottom, 216);
    EXPECT_FALSE(bar.end_button->IsVisible());
    EXPECT_EQ(bar.MinThumbLength(), 16) << "the two caps, above 2% of the screen height";
}

TEST_F(Scrollbars, ClampAndThumbTable)
{
    struct Case {
        const char* what;
        int32_t minimum, maximum, page, endPage, position;
        bool shown;
        int32_t expectedPosition, thumbLength, thumbTop, endPageAfter;
    };
    // The thumb takes the page's share of the 200 track: 20 of 100 gives 40, and its top can go
    // from 16 to 176. The last position is the maximum less the end page, so 95 is cut to 80 in
    // the third case. A thumbTop of -1 means there is no thumb to check.
    const Case cases[] = {
        {"range equal to the page: no thumb, the minimum", 0, 10, 10, 10, 5, false, 0, 0, -1, 10},
        {"page 0: the minimum thumb length", 0, 100, 0, 0, 0, true, 0, 16, 16, 0},
        {"end page 0 takes the page", 0, 100, 20, 0, 95, true, 80, 40, 176, 20},
        {"below the minimum", 10, 110, 20, 20, 3, true, 10, 40, 16, 20},
        {"a smaller end page lets the position go further", 0, 100, 20, 5, 99, true, 95, 40, 176, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Range(c.minimum, c.maximum, c.page, c.endPage);
        bar.SetPosition(c.position);
        EXPECT_EQ(bar.IsThumbShown(), c.shown);
        EXPECT_EQ(bar.position, c.expectedPosition);
        EXPECT_EQ(ThumbLength(), c.thumbLength);
        if (c.thumbTop >= 0) {
            EXPECT_EQ(bar.ThumbRect().top, c.thumbTop);
        }
        EXPECT_EQ(bar.end_page, c.endPageAfter);
    }
    EXPECT_TRUE(deltas.empty()) << "setters raise no event";
}

TEST_F(Scrollbars, ScrollIntoViewAndScrollByRaiseTheirDeltas)
{
    Range(0, 100, 10, 10);
    struct Case {
        int32_t from, index, expected;
    };
    // An index below the page becomes its last row, 50 - 10 + 1 = 41, and one above it becomes the
    // first. An index already in view leaves the position alone, -1 goes to the end, and 1000 is
    // cut to 90.
    const Case cases[] = {{0, -1, 90}, {0, 50, 41}, {20, 5, 5}, {20, 25, 20}, {0, 1000, 90}};
    for (const Case& c : cases) {
        bar.SetPosition(c.from);
        deltas.clear();
        bar.ScrollIntoView(c.index);
        EXPECT_EQ(bar.position, c.expected) << "index " << c.index << " from " << c.from;
        ASSERT_EQ(deltas.size(), 1u);
        // The delta is the old position less the new one, so scrolling forward gives a negative
        // number: 0 to 41 raises -41.
        EXPECT_EQ(deltas[0], c.from - c.expected);
    }
    bar.SetPosition(0);
    deltas.clear();
    bar.ScrollBy(-3);
    EXPECT_EQ(bar.position, 0);
    EXPECT_EQ(deltas, std::vector<int32_t>{0}) << "a scroll that cannot move still raises delta 0";
}

TEST_F(Scrollbars, PageClicksMovePageMinusOneSteps)
{
    // Page 10 and step 20 give (10 - 1) * 20 = 180 for one click. The page's share of the track
    // would be a thumb of 2, so the minimum of 16 applies.
    Range(0, 1000, 10, 10, 20);
    // Thumb at the top (16 .. 32); a click below it pages forward.
    PressBar(8, 150);
    input.ReleaseAt(108, 250);
    EXPECT_EQ(bar.position, 180);
    ASSERT_EQ(deltas.size(), 1u);
    EXPECT_EQ(deltas[0], -180);
    // At position 180 the thumb has moved down to about 49, so a press at 17 lands on the track
    // above it.
    PressBar(8, 17);
    input.ReleaseAt(108, 117);
    EXPECT_EQ(bar.position, 0) << "a click above the thumb pages back, clamped";
    EXPECT_EQ(ui.Root().GetCapture(), nullptr);
}

TEST_F(Scrollbars, ArrowStepsAtOnceThenAfterTheDelayThenEveryFrame)
{
    Range(0, 100, 10, 10, 1);
    ASSERT_TRUE(input.Press(L"bar.button_down"));
    EXPECT_EQ(bar.position, 1) << "one step at once";
    EXPECT_EQ(bar.RepeatState(), UI::kArrowDownDelay);
    // At 0.2 the first delay is still running, and by 0.34 it is over. After that, 0.01 since the
    // last step is too soon and 0.03 is enough, so a tick by itself does not cause a step.
    const struct {
        double now;
        int32_t position;
    } frames[] = {{0.2, 1}, {0.34, 2}, {0.35, 2}, {0.37, 3}, {0.40, 4}};
    for (const auto& frame : frames) {
        g_now = frame.now;
        input.Tick(16);
        EXPECT_EQ(bar.position, frame.position) << "at " << frame.now;
    }
    input.DragTo(600, 600);
    EXPECT_EQ(bar.RepeatState(), UI::kArrowDownPaused);
    g_now = 1.0;
    input.Tick(16);
    EXPECT_EQ(bar.position, 4) << "paused while the pointer is off the arrow";
    const Platform::Point centre = input.CentreOf(*bar.down_button);
    input.DragTo(centre.x, centre.y);
    EXPECT_EQ(bar.RepeatState(), UI::kArrowDownRepeat) << "resumes without a new delay";
    // The clock still reads 1.0, well past the last step at 0.40, so this tick steps at once. It
    // steps a single time, with no catching up for the pause.
    input.Tick(16);
    EXPECT_EQ(bar.position, 5);
    input.ReleaseAt(centre.x, centre.y);
    EXPECT_EQ(bar.RepeatState(), UI::kArrowIdle);
    g_now = 2.0;
    input.Tick(16);
    EXPECT_EQ(bar.position, 5);
}

TEST_F(Scrollbars, DraggingPastEitherEndPins)
{
    Range(0, 100, 10, 10, 1);
    ASSERT_EQ(bar.ThumbRect().top, 16);
    ASSERT_EQ(ThumbLength(), 20);
    // Grabs the thumb 4 below its top, and the drag keeps that distance.
    PressBar(8, 20);
    EXPECT_TRUE(bar.IsDragging());
    input.DragTo(108, 100 + 2000);
    EXPECT_EQ(bar.position, 90);
    EXPECT_EQ(bar.ThumbRect().bottom, 216) << "the thumb stays in the track";
    // The pointer is at 110 within the bar; less the 4 of the grab, the thumb top is at 106, which
    // is 90 of the free 180. Half of the position range of 90 is 45.
    input.DragTo(108, 100 + 126 - 20 + 4);  // thumb top at 106: halfway through the free 180
    EXPECT_EQ(bar.position, 45);
    input.DragTo(108, -500);
    EXPECT_EQ(bar.position, 0);
    EXPECT_EQ(bar.ThumbRect().top, 16);
    input.ReleaseAt(108, 0);
    EXPECT_FALSE(bar.IsDragging());
    // Down 90, back 45, back 45 again, then the release, which changes nothing.
    EXPECT_EQ(deltas, (std::vector<int32_t>{-90, 45, 45, 0})) << "the release's move raises delta 0";
}

TEST_F(Scrollbars, ProductsAtTwoToTheThirtyDoNotOverflow)
{
    constexpr int32_t kBig = 1 << 30;
    // End page 0 takes the page, 2^29, so that is also the last position. The thumb is half of the
    // 200 track, and working that out needs 200 * 2^29, far beyond int32.
    Range(0, kBig, kBig / 2, 0, 1 << 20);
    EXPECT_EQ(ThumbLength(), 100);
    bar.SetPosition(kBig);
    EXPECT_EQ(bar.position, kBig / 2);
    EXPECT_EQ(bar.ThumbRect().top, 116);
    bar.SetPosition(0);
    PressBar(8, 20);
    // Moves the thumb 50 through the free 100, so the position is half of 2^29, which is 2^28.
    input.DragTo(108, 100 + 20 + 50);
    EXPECT_EQ(bar.position, 1 << 28) << "a thumb halfway through the free track";
    input.ReleaseAt(108, 170);
    // 2^30 steps of 2^20 each make 2^50, which must be cut to the end and not wrap around.
    bar.ScrollBy(1 << 30);
    EXPECT_EQ(bar.position, kBig / 2) << "steps x step beyond int32 clamp at the end";
}

// The three buttons are 12 high and stacked from the top at 0, 12 and 24, with the end button
// shown in this style. Clicking it goes to the last position, 100 - 10 = 90.
TEST_F(Scrollbars, CompactStacksItsButtonsAndItsEndShowsTheLastUnit)
{
    bar.SetArrowStyle(UI::kScrollbarCompact);
    Range(0, 100, 10, 10, 1);
    EXPECT_EQ(bar.GetWidth(), 12.0f);
    EXPECT_EQ(bar.down_button->GetY(), 12.0f);
    EXPECT_EQ(bar.end_button->GetY(), 24.0f);
    EXPECT_TRUE(bar.end_button->IsVisible());
    PressBar(6, 150);
    input.ReleaseAt(106, 250);
    EXPECT_EQ(bar.position, 0) << "no track in the compact style";
    ASSERT_TRUE(input.Click(L"bar.button_end"));
    EXPECT_EQ(bar.position, 90);
}

// The caller sets the length and the style sets the height to 16. The numbers are those of the
// vertical bar turned on their side: a track from 16 to 216 and a thumb of 200 * 10 / 100 = 20.
TEST_F(Scrollbars, HorizontalFixesTheThicknessAndLaysTheTrackAcross)
{
    bar.SetArrowStyle(UI::kScrollbarHorizontal);
    bar.SetWidth(232.0f);
    EXPECT_EQ(bar.GetHeight(), 16.0f);
    EXPECT_EQ(bar.up_button->rotation, 2);
    EXPECT_EQ(bar.TrackRect().left, 16);
    EXPECT_EQ(bar.TrackRect().right, 216);
    Range(0, 100, 10, 10, 1);
    EXPECT_EQ(bar.ThumbRect().left, 16);
    EXPECT_EQ(bar.ThumbRect().right, 36);
    ASSERT_TRUE(input.Click(L"bar.button_down"));
    EXPECT_EQ(bar.position, 1);
}

TEST_F(Scrollbars, NewControlAndCloneKeepWorkingButtons)
{
    const auto made = UI::NewControl(UI::kScrollbarTypeId);
    ASSERT_NE(dynamic_cast<UI::Scrollbar*>(made.get()), nullptr);
    Range(0, 100, 10, 10, 1);
    auto copy = bar.Clone();
    auto* clone = dynamic_cast<UI::Scrollbar*>(copy.get());
    ASSERT_NE(clone, nullptr);
    ASSERT_NE(clone->up_button, nullptr);
    // The clone needs pointers to buttons of its own; sharing them would make a click on one bar
    // move the other.
    EXPECT_NE(clone->up_button, bar.up_button);
    EXPECT_EQ(clone->up_button->GetName(), L"button_up");
    clone->SetName(L"copy");
    // Moves the copy clear of the original at 100, so the click below cannot land on the wrong
    // bar.
    clone->SetX(300.0f);
    clone->SetClock(&FakeClock);
    // The unique_ptr gives up the clone here, and the raw pointer taken earlier stays usable for
    // the checks below.
    ui.RootFrame().Children().Append(copy.release());
    ASSERT_TRUE(input.Click(L"copy.button_down"));
    EXPECT_EQ(clone->position, 1);
    EXPECT_EQ(bar.position, 0);
}

}  // namespace
