// Scrollable frames: content measurement, which bars show, pixel and cell ranges, the
// client origin and the wheel.
#include "ui/controls/ScrollableFrame.h"
#include "ui/ControlTypes.h"

#include "ControlsTesting.h"

namespace {

using ControlsTest::ControlsFixture;

// A 400 x 400 frame at (100, 100); bars 16 thick.
class ScrollableFrames : public ControlsFixture {
protected:
    // Adds a child at the view's top left corner with scaling off, so width and height are the
    // exact content size the view measures. The caller may delete it through the view's children,
    // after which the reference is no longer valid.
    UI::Frame& Content(float width, float height, const std::wstring& name = L"content")
    {
        UI::Frame& frame = ui.Add<UI::Frame>(L"view", name, 0, 0, width, height);
        frame.SetScaleMode(UI::kScaleNone);
        return frame;
    }
    // Runs one frame, in which the view measures its children and decides which bars show. Tests
    // call it after each change of content and before they read a bar.
    void Refresh() { input.Tick(16); }

    UI::ScrollableFrame& view = Add<UI::ScrollableFrame>(L"view", 100, 100, 400, 400);
    // Both references point to bars the view holds, so view must be declared first.
    UI::Scrollbar& vertical = *view.VerticalBar();
    UI::Scrollbar& horizontal = *view.HorizontalBar();
};

TEST_F(ScrollableFrames, NoChildMeansNoContentAndNoBars)
{
    ASSERT_NE(view.VerticalBar(), nullptr);
    EXPECT_EQ(view.GetTypeId(), UI::kScrollableFrameTypeId);
    EXPECT_TRUE(view.GetClip());
    // A left-over position, planted to show that hiding the bar resets it.
    vertical.position = 7;
    Refresh();
    EXPECT_FALSE(view.IsDirty());
    const UI::RectF content = view.ContentRect();
    EXPECT_EQ(content.left, 0.0f);
    EXPECT_EQ(content.right, 0.0f);
    EXPECT_EQ(content.bottom, 0.0f);
    EXPECT_FALSE(vertical.IsVisible());
    EXPECT_FALSE(horizontal.IsVisible());
    EXPECT_EQ(vertical.position, 0) << "a hidden bar is scrolled back";
}

TEST_F(ScrollableFrames, BarsShowAsTheContentNeedsThem)
{
    // The maximum and page are checked just for cases that show the vertical bar; the zeros
    // elsewhere are fillers.
    struct Case {
        const char* what;
        float width, height;
        bool horizontalShown, verticalShown;
        int32_t verticalMaximum, verticalPage;
    };
    // A bar takes 16 from the other direction. With 390 x 450 the vertical bar leaves 384 across,
    // less than 390, so the horizontal bar shows too and leaves 384 down. The overflow is then 450
    // - 384 = 66, and 90% of it, 59.4, is cut to a page of 59.
    const Case cases[] = {
        {"content exactly the view", 400, 400, false, false, 0, 0},
        {"450 in 400: the page is 90% of the overflow", 100, 450, false, true, 50, 45},
        {"the vertical bar makes the horizontal one necessary", 390, 450, true, true, 66, 59},
        {"the horizontal bar makes the vertical one necessary", 450, 390, true, true, 6, 5},
        {"short of the view", 399, 395, false, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UI::Frame& content = Content(c.width, c.height);
        Refresh();
        EXPECT_EQ(horizontal.IsVisible(), c.horizontalShown);
        EXPECT_EQ(vertical.IsVisible(), c.verticalShown);
        if (c.verticalShown) {
            EXPECT_EQ(vertical.maximum, c.verticalMaximum);
            EXPECT_EQ(vertical.page, c.verticalPage);
            EXPECT_EQ(vertical.GetX(), 384.0f);
            EXPECT_EQ(vertical.GetHeight(), c.horizontalShown ? 384.0f : 400.0f);
            EXPECT_EQ(view.Children().At(view.Children().Count() - 1), &vertical) << "bars draw on top";
        }
        // Each case needs a view without the last one's content. The content reference is dead
        // from here on.
        view.Children().Delete(&content);
        Refresh();
    }
}

TEST_F(ScrollableFrames, PixelOffsetMapsThePositionRangeOntoTheOverflow)
{
    Content(100, 450);
    Refresh();
    ASSERT_TRUE(vertical.IsVisible());
    vertical.step = 1;
    int raised = 0;
    view.VerticalScrolled.AddFixed([&](UI::Scrollbar*, UI::ScrollEvent* event) {
        ++raised;
        EXPECT_TRUE(event->handled);
    });
    // The overflow is 50 and the page 45, so the position runs from 0 to 5 and each unit moves the
    // content 50 / 5 = 10 pixels. The steps add up: 1, then 4, then 13 cut to 5, then back below 0
    // and cut to 0.
    const struct {
        int32_t steps, position;
        float originY;
    } cases[] = {{1, 1, -10.0f}, {3, 4, -40.0f}, {9, 5, -50.0f}, {-9, 0, 0.0f}};
    for (const auto& c : cases) {
        vertical.ScrollBy(c.steps);
        EXPECT_EQ(vertical.position, c.position);
        EXPECT_FLOAT_EQ(view.GetClientOrigin().y, c.originY);
    }
    // One event for each ScrollBy, including the two that were cut short.
    EXPECT_EQ(raised, 4);
}

TEST_F(ScrollableFrames, CellModeScrollsByWholeRows)
{
    // A height of 70 holds three whole rows of 20; the half row left over does not count toward
    // the page.
    view.SetHeight(70.0f);
    Content(100, 200);
    view.default_cell_layout.cell_height = 20.0f;
    // Points at the view's own member, so it stays valid as long as the view does.
    view.cell_layout = &view.default_cell_layout;
    view.SetItemCounts(0, 10);
    EXPECT_EQ(vertical.step, 1);
    Refresh();
    ASSERT_TRUE(vertical.IsVisible());
    EXPECT_EQ(vertical.page, 3);
    EXPECT_EQ(vertical.end_page, 3);
    EXPECT_EQ(vertical.maximum, 10);
    for (int32_t wanted : {2, 7, 9}) {
        vertical.SetPosition(wanted);
        // SetPosition raises no scroll event, so the view has to be told to move its content.
        view.ApplyScrollOffset();
        // With 10 rows and an end page of 3 the last position is 7. A request for 9 stops there,
        // at an offset of -140.
        const int32_t position = std::min(wanted, 7);
        EXPECT_EQ(vertical.position, position);
        EXPECT_FLOAT_EQ(view.GetClientOrigin().y, -20.0f * static_cast<float>(position));
    }
}

TEST_F(ScrollableFrames, WheelScrollsAVisibleBarAndLeavesAHiddenOnesUnhandled)
{
    Content(100, 2000);
    auto& inner = ui.Add<UI::ScrollableFrame>(L"view", L"inner", 10, 10, 200, 200);
    inner.SetScaleMode(UI::kScaleNone);
    ui.Add<UI::Frame>(L"view.inner", L"small", 0, 0, 50, 50).SetScaleMode(UI::kScaleNone);
    Refresh();
    ASSERT_TRUE(vertical.IsVisible());
    ASSERT_FALSE(inner.VerticalBar()->IsVisible());
    vertical.step = 1;
    inner.VerticalBar()->step = 1;
    UI::MouseEvent wheel;
    wheel.wheelLines = 3;
    // Calling the handler directly skips the root's routing, so the test hands the same event on
    // to the outer view itself.
    inner.OnMouseWheel(wheel);
    EXPECT_FALSE(wheel.handled) << "unhandled, so the root passes it to the parent";
    view.OnMouseWheel(wheel);
    EXPECT_TRUE(wheel.handled);
    EXPECT_EQ(vertical.position, 3) << "three lines toward the end";

    ui.Add<UI::Frame>(L"view.inner", L"tall", 0, 0, 50, 900).SetScaleMode(UI::kScaleNone);
    Refresh();
    ASSERT_TRUE(inner.VerticalBar()->IsVisible());
    // A fresh event, because the first one is already marked as handled and could not show what
    // the inner view does.
    UI::MouseEvent handled;
    handled.wheelLines = 3;
    inner.OnMouseWheel(handled);
    EXPECT_TRUE(handled.handled);
    EXPECT_EQ(inner.VerticalBar()->position, 3);
}

TEST_F(ScrollableFrames, AlwaysShownKeepsTheBarWithoutAThumb)
{
    view.vertical_always_shown = true;
    Content(100, 100);
    Refresh();
    EXPECT_TRUE(vertical.IsVisible());
    EXPECT_FALSE(vertical.IsThumbShown());
    vertical.step = 1;
    // The content fits and leaves no range to scroll, so the three steps have nowhere to go even
    // though the bar is visible.
    vertical.ScrollBy(3);
    EXPECT_EQ(vertical.position, 0);
    EXPECT_FLOAT_EQ(view.GetClientOrigin().y, 0.0f) << "range - page of 0 gives offset 0";
}

}  // namespace
