// The vertical and horizontal flows and progress bars.
#include "ui/controls/Label.h"
#include "ui/controls/LayoutFrames.h"
#include "ui/controls/ProgressBar.h"
#include "ui/ControlTypes.h"

#include "ControlsTesting.h"

namespace {

using ControlsTest::ControlsFixture;

// Flow tests add fixed-size frames to a layout and read back where it put them, while the progress
// tests set a fraction and check the filled rectangle, the label text and the label position.
// Scaling is off for the flows, children and labelled bars, so expected numbers are plain pixels.
// The flow tests also cover what makes children move again: visibility, size, margins, anchors and
// the release of a layout lock. The labelled bars are clones of a local template, handed over to
// the root frame.
class Flows : public ControlsFixture {
protected:
    template <class Layout> Layout& MakeLayout(float w, float h)
    {
        return Add<Layout>(L"flow", 0, 0, w, h);
    }
    // The child gets its size before it joins the flow, so the first layout that sees it already
    // has its final extent. The reference stays usable only while the flow holds the child.
    UI::Frame& Child(UI::Control& layout, float w, float h)
    {
        auto* child = new UI::Frame();
        child->SetScaleMode(UI::kScaleNone);
        child->SetSize(w, h);
        layout.Children().Append(child);
        return *child;
    }
};

TEST_F(Flows, AVerticalLayoutStacksVisibleChildrenBelowItsPadding)
{
    auto& flow = MakeLayout<UI::VerticalLayout>(200, 200);
    flow.SetPadding(5, 10, 5, 10);
    UI::Frame& a = Child(flow, 50, 20);
    UI::Frame& hidden = Child(flow, 50, 15);
    UI::Frame& b = Child(flow, 50, 30);
    hidden.SetVisible(false);
    EXPECT_EQ(a.GetPosition(), (UI::PointF{5, 10}));
    EXPECT_EQ(b.GetPosition(), (UI::PointF{5, 30})) << "the hidden child takes no room";
    hidden.SetVisible(true);
    EXPECT_EQ(hidden.GetY(), 30.0f);
    EXPECT_EQ(b.GetY(), 45.0f) << "showing it moves the ones after it";
    // The margin shifts b within the flow: x is 5 + 3 = 8, and y is 10 + 20 + 25 + 4 = 59 once the
    // middle child has grown to 25.
    b.SetMargin(3, 4, 0, 0);
    hidden.SetHeight(25);
    EXPECT_EQ(b.GetPosition(), (UI::PointF{8, 59})) << "margins count for frames";
    // The result depends on auto-sizing: false while both dimensions are fixed, true once the
    // height follows the content.
    EXPECT_FALSE(flow.LayOut());
    flow.SetAutoSize(false, true);
    EXPECT_TRUE(flow.LayOut());
    EXPECT_EQ(flow.GetTypeName(), L"Frame");
}

TEST_F(Flows, AHorizontalLayoutBreaksAfterTheChildThatCrossesItsRightEdge)
{
    struct Case {
        bool autoWidth;
        std::vector<UI::PointF> at;
    };
    const Case cases[] = {
        // 100 wide: the third (80 + 40 > 100) stays in the first row, the fourth starts
        // the second one at the start x, one child height lower.
        {false, {{0, 0}, {40, 0}, {80, 0}, {0, 20}}},
        {true, {{0, 0}, {40, 0}, {80, 0}, {120, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.autoWidth);
        auto& flow = MakeLayout<UI::HorizontalLayout>(100, 100);
        // Held until all four children and the width mode are set, so no half-built row is laid
        // out.
        flow.LockLayout();
        std::vector<UI::Frame*> children;
        for (int i = 0; i < 4; ++i) children.push_back(&Child(flow, 40, 20));
        // With the width following the content there is no right edge to cross, so the fourth
        // child lands at 120 instead of wrapping.
        if (c.autoWidth) flow.SetAutoSize(true, false);
        flow.UnlockLayout();
        if (!flow.LayoutPending()) flow.RequestLayout();
        for (size_t i = 0; i < children.size(); ++i) EXPECT_EQ(children[i]->GetPosition(), c.at[i]) << i;
        ui.RootFrame().Children().Delete(&flow);
    }
}

TEST_F(Flows, AnAnchoredChildKeepsItsXAndFollowsTheFlowDown)
{
    auto& vertical = MakeLayout<UI::VerticalLayout>(300, 300);
    auto& horizontal = Add<UI::HorizontalLayout>(L"row", 0, 400, 300, 100);
    // The row's first child is wider than the row, so the anchored one starts the next.
    const std::pair<UI::LayoutFrame*, float> flows[] = {{&vertical, 280}, {&horizontal, 320}};
    for (const auto& [flow, firstWidth] : flows) {
        UI::Frame& first = Child(*flow, firstWidth, 20);
        UI::Frame& anchored = Child(*flow, 50, 20);
        // The anchor decides x on its own: 300 - 10 - 50 = 240. The flow still decides y, 20 in
        // both layouts because the first child is 20 high.
        anchored.SetHorizontalAnchor(UI::kAnchorInsideRight, 10);
        flow->RequestLayout();
        EXPECT_EQ(anchored.GetX(), 240.0f) << "right-anchored inside 300 less 10";
        EXPECT_EQ(anchored.GetY(), 20.0f);
        EXPECT_EQ(first.GetY(), 0.0f);
    }
}

TEST_F(Flows, LockedLayoutsRunOnceOnRelease)
{
    auto& flow = MakeLayout<UI::VerticalLayout>(100, 100);
    flow.LockLayout();
    UI::Frame& a = Child(flow, 10, 10);
    UI::Frame& b = Child(flow, 10, 10);
    // Without the lock b would already be at 10, below a; the layout is only marked pending until
    // the release.
    EXPECT_EQ(b.GetY(), 0.0f) << "nothing moves while locked";
    EXPECT_TRUE(flow.LayoutPending());
    flow.UnlockLayout();
    EXPECT_EQ(a.GetY(), 0.0f);
    EXPECT_EQ(b.GetY(), 10.0f);
}

class Progress : public ControlsFixture {
protected:
    // A bar copied from a template with a "percentageLabel" child, as layouts make them.
    UI::ProgressBar& BarWithLabel(float labelWidth)
    {
        UI::ProgressBar source;
        source.SetScaleMode(UI::kScaleNone);
        source.SetSize(100, 20);
        auto* label = new UI::Label();
        label->SetName(L"percentageLabel");
        label->SetScaleMode(UI::kScaleNone);
        // Auto-sizing would replace the given size with that of the text, and the expected label
        // positions are worked out from labelWidth and a height of 10.
        label->SetAutoSize(false, false);
        label->SetSize(labelWidth, 10);
        source.Children().Append(label);
        auto copy = source.Clone();
        // Taken before the release below, the reference stays valid because only ownership moves,
        // not the object.
        auto& bar = static_cast<UI::ProgressBar&>(*copy);
        bar.SetName(L"bar");
        ui.RootFrame().Children().Append(copy.release());
        return bar;
    }
};

TEST_F(Progress, FillsInProportionAndShowsTheValueAsGiven)
{
    UI::ProgressBar& bar = BarWithLabel(30);
    ASSERT_NE(bar.PercentageLabel(), nullptr);
    UI::TextInterface& text = *bar.PercentageLabel()->GetTextInterface();
    struct Case {
        float value;
        float stored;
        float right;
        const wchar_t* shown;
    };
    // The stored fraction is clamped to 0..1 and drives the fill, but the text shows the value as
    // given: 1.5 fills all 100 pixels and reads 150%.
    const Case cases[] = {
        {1.5f, 1.0f, 100, L"150%"}, {-0.2f, 0.0f, 0, L"-20%"}, {0.125f, 0.125f, 12.5f, L"12.5%"},
        {0.5f, 0.5f, 50, L"50%"},   {1.0f / 3, 1.0f / 3, 100.0f / 3, L"33.3333%"},
    };
    for (const Case& c : cases) {
        bar.GetPercentageInterface()->SetPercentage(c.value);
        EXPECT_EQ(bar.GetPercentage(), c.stored) << c.value;
        EXPECT_FLOAT_EQ(bar.BarRect().right, c.right) << c.value;
        EXPECT_EQ(bar.BarRect().bottom, 20.0f);
        EXPECT_EQ(text.GetText(), c.shown);
    }
    bar.SetPercentage(0.5f);
    bar.SetSize(300, 40);
    EXPECT_EQ(bar.BarRect(), (UI::RectF{0, 0, 150, 40})) << "resized: still half";
}

TEST_F(Progress, TheLabelGoesJustRightOrLeftOfTheBar)
{
    UI::ProgressBar& bar = BarWithLabel(30);
    UI::Control& label = *bar.PercentageLabel();
    struct Case {
        int32_t mode;
        bool visible;
        float x;
    };
    // Order matters here. Mode 1 puts the label one pixel past the bar, 100 + 1; mode 2 puts it
    // one pixel before, -(30 + 1). Modes 0 and 7 only hide it, so x is still the -31 left by mode
    // 2.
    for (const Case c : {Case{1, true, 101}, Case{2, true, -31}, Case{0, false, -31}, Case{7, false, -31}}) {
        bar.GetPercentageDisplayModeInterface()->SetPercentageDisplayMode(c.mode);
        EXPECT_EQ(bar.GetDisplayMode(), c.mode);
        EXPECT_EQ(label.IsVisible(), c.visible) << c.mode;
        EXPECT_EQ(label.GetX(), c.x) << c.mode;
        // Half of the height left over: (20 - 10) / 2.
        EXPECT_EQ(label.GetY(), 5.0f) << "centred on the bar";
    }
}

TEST_F(Progress, ABarWithoutALabelAcceptsEverythingAndStartsRed)
{
    // This bar is never put under the root frame; the unique pointer owns it for the whole test.
    auto made = UI::NewControl(UI::kProgressBarTypeId);
    auto& bar = static_cast<UI::ProgressBar&>(*made);
    EXPECT_EQ(bar.GetBackgroundColour(), 0xFFFF0000u);
    EXPECT_EQ(bar.GetBarColour(), 0u);
    bar.SetSize(80, 10);
    bar.SetPercentage(0.25f);
    // Mode 1 would place a label, so this shows that the bar accepts it with none present.
    bar.SetDisplayMode(1);
    bar.GetBarColourInterface()->SetBarColour(0xFF00FF00u);
    EXPECT_EQ(bar.GetBarColour(), 0xFF00FF00u);
    EXPECT_EQ(bar.PercentageLabel(), nullptr);
    // A quarter of the 80 pixel width is 20, at full height.
    EXPECT_EQ(bar.BarRect(), (UI::RectF{0, 0, 20, 10}));
    EXPECT_EQ(UI::PercentageText(2.0f), L"200%");
}

}  // namespace
