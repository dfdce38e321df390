// Frames: auto size and span, border rectangles, drawing, measuring text and the layout
// frames' request protocol.
#include "platform/gfx/D3DXFont.h"
#include "ui/Frame.h"

#include "support/ui/UiHarness.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using UI::Frame;
using UI::RectF;

// The rectangles of the coloured fills of the last frame drawn (pixels).
std::vector<RectF> Fills(const Platform::Device& device)
{
    std::vector<RectF> fills;
    for (const Platform::Record& r : device.LastFrame()) {
        if (r.command != Platform::Command::DrawPrimitiveUP) continue;
        UI::StripVertex strip[4];
        // The record's d is the byte offset of its vertices in the frame's stream. A rectangle
        // fill is a strip of four, ordered left-bottom, left-top, right-bottom, right-top, so
        // vertices 1 and 2 alone give left, top, right and bottom. Each draw is read as four
        // vertices, so this helper suits rectangle fills only.
        std::memcpy(strip, device.LastFrameBytes().data() + r.d, sizeof strip);
        fills.push_back({strip[1].x, strip[1].y, strip[2].x, strip[2].y});
    }
    return fills;
}

// Gives all the border pieces the same square image, so every side of the border is equally thick
// and the expected rectangles depend on one number.
UI::FrameBorder EdgesOf(uint16_t thickness)
{
    UI::FrameBorder border;
    for (UI::ImageReference& image : border.images)
        image = UI::ImageReference::FromDefinition(
            {L"edge", L"Art/2DArt/UIImages/SampleAtlas.dds", 0, 0, thickness, thickness});
    return border;
}

TEST(Frame, AutoSizeFollowsTheVisibleChildrenAtTheNextUpdate)
{
    UiTest::UiHarness ui;
    Frame& frame = ui.Add(L"", L"frame", 0, 0, 10, 10);
    // The padding order is left, top, right, bottom, so the 5 here is added to the right of the
    // furthest child edge.
    frame.SetPadding(0, 0, 5, 0);
    frame.SetAutoSize(true, false);
    ui.Add(L"frame", L"a", 10, 0, 30, 10);
    Frame& second = ui.Add(L"frame", L"b", 50, 0, 20, 10);
    EXPECT_EQ(frame.GetWidth(), 10.0f);  // nothing before the update
    ui.Root().Update(16);
    // The second child reaches furthest: 50 + 20, plus 5 of right padding, is 75. The height stays
    // at 10 because only the width was set to auto size.
    EXPECT_EQ(frame.GetWidth(), 75.0f);
    EXPECT_EQ(frame.GetHeight(), 10.0f);
    // Hiding a child only marks the width as pending; the next update measures again without it:
    // 10 + 30 + 5 = 45.
    second.SetVisible(false);
    EXPECT_TRUE(frame.AutoSizePending().width);
    ui.Root().Update(16);
    EXPECT_EQ(frame.GetWidth(), 45.0f);
    // Switching auto size off clears what is pending too.
    second.SetVisible(true);
    frame.SetAutoSize(false, false);
    EXPECT_FALSE(frame.AutoSizePending().width);
    ui.Root().Update(16);
    EXPECT_EQ(frame.GetWidth(), 45.0f);
}

TEST(Frame, AnchoredChildrenCountWithTheLeftPaddingAndSpanningOnesNotAtAll)
{
    UiTest::UiHarness ui;
    Frame& frame = ui.Add(L"", L"frame", 0, 0, 300, 40);
    frame.SetPadding(7, 0, 3, 2);
    frame.SetAutoSize(true, true);
    Frame& right = ui.Add(L"frame", L"right", 0, 5, 20, 10);
    right.SetHorizontalAnchor(UI::kAnchorInsideRight, 0);
    Frame& spanning = ui.Add(L"frame", L"spanning", 0, 0, 10, 10);
    spanning.SetAutoSpan(true, false);
    ui.Root().Update(16);
    // Width: 3 + (20 + 7), whatever the spanning child did; height: 2 + the taller child.
    EXPECT_EQ(frame.GetWidth(), 30.0f);
    // The anchored child ends at 5 + 10 = 15, and the bottom padding of 2 makes 17.
    EXPECT_EQ(frame.GetHeight(), 17.0f);
    // The anchored child followed the shrinking frame, and a second update settles.
    ui.Root().Update(16);
    EXPECT_EQ(frame.GetWidth(), 30.0f);
    // The anchor holds the child to the frame's own right edge, not to the padded one: 30 - 20 =
    // 10.
    EXPECT_EQ(right.GetX(), 10.0f);
}

TEST(Frame, AutoSpanFillsTheParentInsideItsPaddingAndFollowsItsResizes)
{
    UiTest::UiHarness ui;
    Frame& parent = ui.Add(L"", L"parent", 10, 10, 200, 100);
    parent.SetPadding(4, 4, 4, 4);
    // Built by hand rather than through ui.Add, so that the span can be applied while the child
    // still has no parent.
    auto child = std::make_unique<Frame>();
    child->SetName(L"child");
    child->SetMargin(2, 2, 2, 2);
    child->SetAutoSpan(true, true);
    // Without a parent the span waits.
    child->ApplyAutoLayout();
    EXPECT_TRUE(child->AutoSpanPending().width && child->AutoSpanPending().height);
    // The reference is taken before release() empties the unique_ptr; from then on the child is
    // reached through it.
    Frame& added = *child;
    parent.Children().Append(child.release());
    ui.Root().Update(16);
    // Padding 4 and margin 2 add up on each side: the child starts at 6 and loses 12 from both
    // dimensions, giving 200 - 12 = 188 and 100 - 12 = 88.
    EXPECT_EQ(added.GetPosition(), (UI::PointF{6, 6}));
    EXPECT_EQ(added.GetSize(), (UI::PointF{188, 88}));
    EXPECT_FALSE(added.AutoSpanPending().width);
    // Resizing the parent only marks the child's span as pending in both directions; the new size,
    // 300 - 12 by 50 - 12, arrives with the next update.
    parent.SetSize(300, 50);
    EXPECT_TRUE(added.AutoSpanPending().width && added.AutoSpanPending().height);
    ui.Root().Update(16);
    EXPECT_EQ(added.GetSize(), (UI::PointF{288, 38}));
}

TEST(Frame, BorderRectanglesTakeTheEdgesAndTheOffset)
{
    UiTest::UiHarness ui;
    Frame& frame = ui.Add(L"", L"frame", 30, 60, 100, 50);
    EXPECT_EQ(frame.GetBorderRect(true, false), (RectF{0, 0, 100, 50}));
    frame.SetBorderOffset(2);
    EXPECT_EQ(frame.GetBorderOffset(), 0.0f);  // no border yet
    frame.SetBorderOffset(0);
    frame.SetBorder(EdgesOf(8));
    struct Case {
        int32_t position;
        float offset;
        bool inner;
        RectF rect;
    };
    // With 8-unit edges, an inside border has its outer rectangle on the frame and its inner one 8
    // units in; an outside border has its inner rectangle on the frame and its outer one 8 units
    // out. A positive offset pushes the border outwards: inside, the inner left edge goes from 8
    // to 8 - 2 = 6, and outside, the outer one goes from -8 to -10.
    const Case cases[] = {
        {UI::kBorderInside, 0, true, {8, 8, 92, 42}},   {UI::kBorderInside, 2, true, {6, 6, 94, 44}},
        {UI::kBorderInside, 0, false, {0, 0, 100, 50}}, {UI::kBorderOutside, 0, false, {-8, -8, 108, 58}},
        {UI::kBorderOutside, 0, true, {0, 0, 100, 50}}, {UI::kBorderOutside, 2, false, {-10, -10, 110, 60}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.position << " " << c.offset << " " << c.inner);
        frame.SetBorderPosition(c.position);
        frame.SetBorderOffset(c.offset);
        EXPECT_EQ(frame.GetBorderOffset(), c.offset);
        EXPECT_EQ(frame.GetBorderRect(c.inner, false), c.rect);
        const RectF& r = c.rect;
        // The second argument moves the same rectangle by the frame's position, here (30, 60),
        // without changing its size.
        EXPECT_EQ(frame.GetBorderRect(c.inner, true), (RectF{r.left + 30, r.top + 60, r.right + 30, r.bottom + 60}));
    }
    // A pixel border takes one screen pixel inside.
    frame.ClearBorder();
    frame.SetPixelBorderColour(0xFFFFFFFFu);
    // Border rectangles are in the frame's units, so one screen pixel is the inverse of the scale:
    // at a scale of 2 it would be half a unit.
    const float px = 1.0f / frame.GetScale().x;
    EXPECT_EQ(frame.GetBorderRect(true, false), (RectF{px, px, 100 - px, 50 - px}));
    EXPECT_EQ(frame.GetBorderRect(false, false), (RectF{0, 0, 100, 50}));
}

TEST(Frame, BackgroundColourZeroDrawsNothingAndThePixelBorderIsOnePixelAtAnyScale)
{
    UiTest::UiHarness ui;
    Frame& frame = ui.Add(L"", L"frame", 30, 60, 100, 50);
    Platform::Device& device = ui.Device();
    ui.DrawFrame();
    EXPECT_TRUE(Fills(device).empty());
    frame.SetBackgroundColour(0xFF000000u);
    ui.DrawFrame();
    ASSERT_EQ(Fills(device).size(), 1u);
    // With the background back at zero, the only fills left are the four strips of the pixel
    // border.
    frame.SetBackgroundColour(0);
    frame.SetPixelBorderColour(0xFFFF0000u);
    // The factors include a fractional one and one below 1, where a line one unit thick would
    // cover less than a pixel.
    for (const float factor : {1.0f, 1.5f, 3.0f, 0.4f}) {
        SCOPED_TRACE(factor);
        frame.SetScaleFactor(factor, false, false);
            ui.DrawFrame();
        const std::vector<RectF> fills = Fills(device);
        ASSERT_EQ(fills.size(), 4u);
        EXPECT_EQ(fills[0].bottom - fills[0].top, 1.0f);    // top
        EXPECT_EQ(fills[1].bottom - fills[1].top, 1.0f);    // bottom
        EXPECT_EQ(fills[2].right - fills[2].left, 1.0f);    // left
        EXPECT_EQ(fills[3].right - fills[3].left, 1.0f);    // right
        // Both ends of the strip snap to pixel edges, so its length may differ from the scaled
        // width by up to a pixel.
        EXPECT_NEAR(fills[0].right - fills[0].left, 100 * frame.GetScale().x, 1.0f);  // the whole edge
    }
}

TEST(Frame, MeasureTextNeedsALoadedFontAndARoomyWrap)
{
    UiTest::UiHarness ui;
    const std::wstring text = L"Words that wrap onto several lines";
    EXPECT_EQ(UI::MeasureText(0, UI::FontDescription(), 0, text), (UI::PointF{0, 0}));  // no font held
    UI::FontDescription font(L"DejaVu Sans", false, false, 12, 1.0f, false);
    font.Acquire();
    ASSERT_NE(font.LoadedFont(), nullptr);
    const UI::PointF line = UI::MeasureText(0, font, 0, text);
    EXPECT_GT(line.x, 100.0f);
    EXPECT_GT(line.y, 5.0f);
    // Wrapping needs a positive width, so 0 and -5 both measure as nothing, while the single-line
    // call above ignores its width of 0.
    EXPECT_EQ(UI::MeasureText(Platform::DT_WORDBREAK, font, 0, text), (UI::PointF{0, 0}));
    EXPECT_EQ(UI::MeasureText(Platform::DT_WORDBREAK, font, -5, text), (UI::PointF{0, 0}));
    const UI::PointF wrapped = UI::MeasureText(Platform::DT_WORDBREAK, font, 80, text);
    EXPECT_LE(wrapped.x, 80.0f);
    EXPECT_GE(wrapped.y, 3 * line.y);
    // A huge width does not overflow the rectangle.
    EXPECT_EQ(UI::MeasureText(Platform::DT_WORDBREAK, font, 1e30f, text), line);
}

// A layout frame that counts its layouts and asks for one more from inside.
class CountingLayout : public UI::LayoutFrame {
public:
    void Layout() override
    {
        ++layouts;
        // Were this inner request carried out or kept for later, each layout would start another
        // without end.
        RequestLayout();
    }
    int layouts = 0;
};

TEST(Frame, LayoutRequestsWaitForTheLastLockAndAreDroppedInsideALayout)
{
    CountingLayout frame;
    frame.layouts = 0;
    frame.RequestLayout();
    EXPECT_EQ(frame.layouts, 1);  // the request from inside was dropped
    // Locks are counted. Under two of them the resize and the appended child both ask for a
    // layout, and the requests merge into a single pending one.
    frame.LockLayout();
    frame.LockLayout();
    frame.SetSize(10, 10);
    frame.Children().Append(new Frame());
    EXPECT_EQ(frame.layouts, 1);
    EXPECT_TRUE(frame.LayoutPending());
    frame.UnlockLayout();
    EXPECT_EQ(frame.layouts, 1);
    // The last unlock runs the pending layout once, however many requests came in: the count goes
    // from 1 to 2.
    frame.UnlockLayout();
    EXPECT_EQ(frame.layouts, 2);
    EXPECT_FALSE(frame.LayoutPending());
    // Releasing a lock nobody holds leaves the count at 0.
    frame.UnlockLayout();
    EXPECT_EQ(frame.LayoutLockCount(), 0);
    // With the lock count at 0 rather than -1, this resize is laid out at once.
    frame.SetSize(20, 20);
    EXPECT_EQ(frame.layouts, 3);
}

TEST(Frame, ForegroundColourReachesChildFramesAndTooltipParts)
{
    UiTest::UiHarness ui;
    Frame& frame = ui.Add(L"", L"frame", 0, 0, 100, 100);
    Frame& child = ui.Add(L"frame", L"child", 0, 0, 10, 10);
    auto* part = new Frame();
    frame.SetTooltipPart(2, part);
    frame.SetForegroundColour(0xFF123456u);
    EXPECT_EQ(child.GetForegroundColour(), 0xFF123456u);
    EXPECT_EQ(part->GetForegroundColour(), 0xFF123456u);
    // A frame added after the colour was set takes it from its parent on being added, with no
    // second call to SetForegroundColour.
    Frame& late = ui.Add(L"frame", L"late", 0, 0, 10, 10);
    EXPECT_EQ(late.GetForegroundColour(), 0xFF123456u);
    // The root frame does not pass its colour on.
    ui.RootFrame().SetForegroundColour(0xFF00FF00u);
    EXPECT_EQ(frame.GetForegroundColour(), 0xFF123456u);
}

}  // namespace
