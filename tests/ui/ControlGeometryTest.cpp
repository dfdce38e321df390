// Control geometry: scales, screen positions, anchors, centring and hit testing.
#include "UiTestControls.h"
#include "ui/ScreenPlace.h"
#include "ui/UIRoot.h"

#include <gtest/gtest.h>

namespace {

using UI::Control;
using UI::PointF;
using UiTest::LoggingFrame;
using UiTest::ScopedScales;

TEST(ControlGeometry, HorizontalAnchorsFollowTheParentsWidthInWholeUnits)
{
    ScopedScales scales(1.0f, 1.0f);
    struct Case {
        int32_t mode;
        float offset, parentWidth, width, y;
        float wantX, wantY;
    };
    // Worked through: inside right is 200 - 50 - 10 = 140, outside left is -50 - 5 = -55, and
    // outside right is 200 + 3 = 203. Centring gives (101 - 50) / 2 = 25.5, kept as 25. Rounding
    // goes down, not towards zero: a y of -0.5 becomes -1.
    const Case cases[] = {
        {UI::kAnchorInsideRight, 10, 200, 50, 0, 140, 0},
        {UI::kAnchorOutsideLeft, 0, 200, 50, 0, -50, 0},
        {UI::kAnchorOutsideLeft, 5, 200, 50, 0, -55, 0},
        {UI::kAnchorInsideLeft, 12.5f, 200, 50, 0, 12, 0},
        {UI::kAnchorOutsideRight, 3, 200, 50, 0, 203, 0},
        {UI::kAnchorCentre, 0, 101, 50, 7.8f, 25, 7},
        {UI::kAnchorCentre, -0.25f, 100, 50, -0.5f, 24, -1},
        {9, 0, 100, 50, 7.8f, 33, 7},   // no such mode: only the rounding
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "mode " << c.mode << " offset " << c.offset);
        LoggingFrame parent;
        parent.SetSize(c.parentWidth, 100);
        LoggingFrame* child = new LoggingFrame;
        child->SetSize(c.width, 10);
        // Set before the anchor, because an anchored control refuses a new x. The 33.5 shows
        // through in the case without a valid mode, as 33.
        child->SetPosition(33.5f, c.y);
        parent.Children().Append(child);
        child->SetHorizontalAnchor(c.mode, c.offset);
        EXPECT_EQ(child->GetPosition(), (PointF{c.wantX, c.wantY}));
    }

    // The parent growing re-anchors its children.
    LoggingFrame parent;
    parent.SetSize(200, 100);
    LoggingFrame* child = new LoggingFrame;
    child->SetSize(50, 10);
    parent.Children().Append(child);
    child->SetHorizontalAnchor(UI::kAnchorInsideRight, 10);
    EXPECT_EQ(child->GetX(), 140.0f);
    // No call is made on the child: the new width alone moves it to 300 - 50 - 10 = 240.
    parent.SetWidth(300);
    EXPECT_EQ(child->GetX(), 240.0f);

    // Without a parent the base width (not scaled) stands in.
    LoggingFrame alone;
    alone.SetSize(20, 10);
    // 1920 - 20 = 1900, the base width less the frame's own.
    alone.SetHorizontalAnchor(UI::kAnchorInsideRight, 0);
    EXPECT_EQ(alone.GetX(), 1900.0f);
}

TEST(ControlGeometry, AnAnchoredControlKeepsItsXAndSetXAloneRaisesNothing)
{
    ScopedScales scales(1.0f, 1.0f);
    std::vector<std::string> log;
    LoggingFrame parent;
    parent.SetSize(200, 100);
    LoggingFrame* child = new LoggingFrame(L"c", -1, &log);
    child->SetSize(50, 10);
    parent.Children().Append(child);
    child->SetHorizontalAnchor(UI::kAnchorInsideLeft, 10);
    log.clear();
    // The anchor owns x, so the 99 is dropped, and since nothing moved no event is logged.
    child->SetX(99);
    EXPECT_EQ(child->GetX(), 10.0f);
    EXPECT_TRUE(log.empty());
    // x is dropped again but y is taken, which is a real move and logs one event.
    child->SetPosition(99, 5);
    EXPECT_EQ(child->GetPosition(), (PointF{10, 5}));
    EXPECT_EQ(log, std::vector<std::string>{"moved c"});
}

TEST(ControlGeometry, ScalesComeFromTheModeAndTheFactor)
{
    // Two different scales, so a mode that picked the wrong axis would give a wrong number.
    ScopedScales scales(2.0f, 1.5f);
    LoggingFrame frame;
    struct Case {
        int32_t mode;
        float factor;
        PointF scale;
        float fontScale;
    };
    // The factor multiplies what the mode picks: kScaleX with 0.5 gives 2 * 0.5 = 1. The font has
    // a single scale, and kScaleBoth takes it from y, 1.5. With kScaleNone a factor of 3 enlarges
    // the frame but leaves the font at 1.
    const Case cases[] = {
        {UI::kScaleNone, 1, {1, 1}, 1},      {UI::kScaleX, 1, {2, 2}, 2},      {UI::kScaleY, 1, {1.5f, 1.5f}, 1.5f},
        {UI::kScaleBoth, 1, {2, 1.5f}, 1.5f}, {UI::kScaleX, 0.5f, {1, 1}, 1},  {7, 2, {2, 2}, 2},
        {UI::kScaleNone, 3, {3, 3}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "mode " << c.mode << " factor " << c.factor);
        frame.SetScaleMode(c.mode);
        frame.SetScaleFactor(c.factor, false, false);
        EXPECT_EQ(frame.GetScale(), c.scale);
        EXPECT_EQ(frame.GetFontScale(), c.fontScale);
    }

    // The factor reaches children only when asked.
    LoggingFrame* child = new LoggingFrame;
    frame.Children().Append(child);
    frame.SetScaleFactor(0.5f, false, false);
    EXPECT_EQ(child->GetScaleFactor(), 1.0f);
    // The frame's factor is 0.5 already, so the call must not stop at an unchanged value: the
    // child still has to receive it.
    frame.SetScaleFactor(0.5f, true, false);
    EXPECT_EQ(child->GetScaleFactor(), 0.5f);
}

TEST(ControlGeometry, ScreenPositionsConvertThroughEachParentsScale)
{
    ScopedScales scales(2.0f, 1.0f);
    LoggingFrame parent;   // scale x: (2, 2)
    parent.SetScaleMode(UI::kScaleX);
    parent.SetPosition(5, 5);
    parent.SetSize(100, 100);
    LoggingFrame* child = new LoggingFrame;   // scale none: (1, 1)
    child->SetScaleMode(UI::kScaleNone);
    child->SetPosition(10, 0);
    child->SetSize(4, 6);
    parent.Children().Append(child);
    // A control's position is multiplied by its own scale and added to its parent's screen
    // position. The parent stands at 5 * 2 = 10 on both axes, so the child is at 10 + 10 * 1 = 20
    // across and 10 + 0 = 10 down.
    EXPECT_EQ(child->GetScreenPosition(), (PointF{20, 10}));
    EXPECT_EQ(child->GetScreenRect(), (UI::RectF{20, 10, 24, 16}));
    // Sizes use the control's own scale too: 10 + 100 * 2 = 210.
    EXPECT_EQ(parent.GetScreenRect(), (UI::RectF{10, 10, 210, 210}));
    EXPECT_EQ(child->LocalToScreen(1, 1), (PointF{21, 11}));
    EXPECT_EQ(child->ScreenToLocal({21, 11}), (PointF{1, 1}));

    // The client origin moves children that use it.
    parent.SetClientOrigin({1, 2});
    // The client origin is scaled by the parent, not the child: (1, 2) * 2 adds (2, 4) to (20,
    // 10).
    EXPECT_EQ(child->GetScreenPosition(), (PointF{22, 14}));
    child->SetUseClientOrigin(false);
    EXPECT_EQ(child->GetScreenPosition(), (PointF{20, 10}));

    // Placing by pixels leaves the client origin out.
    child->SetUseClientOrigin(true);
    child->SetScreenPosition({30, 12});
    // Only the parent's (10, 10) is subtracted from (30, 12); the client origin's (2, 4) is not.
    EXPECT_EQ(child->GetPosition(), (PointF{20, 2}));
}

// A pass that finds a parent's place once stands and measures its children exactly as
// each child alone would, and a place found again after the parent moved or was rescaled
// follows it: each case changes the tree, then places a child both ways.
TEST(ControlGeometry, PlacingUnderAParentsPlaceFoundOnceMatchesEachChildAlone)
{
    ScopedScales scales(1.5f, 1.25f);
    struct Case {
        const char* name;
        void (*change)(Control& grand, Control& parent, Control& child);
    };
    // The tree is not rebuilt between cases, so every change applies on top of the ones before it.
    const Case cases[] = {
        {"as built", [](Control&, Control&, Control&) {}},
        {"parent moved", [](Control&, Control& parent, Control&) { parent.SetPosition(-7.25f, 31.5f); }},
        {"grandparent moved", [](Control& grand, Control&, Control&) { grand.SetPosition(40.5f, -3.0f); }},
        {"parent resized", [](Control&, Control& parent, Control&) { parent.SetSize(333, 17); }},
        {"parent's scale mode", [](Control&, Control& parent, Control&) { parent.SetScaleMode(UI::kScaleBoth); }},
        {"grandparent's scale factor",
         [](Control& grand, Control&, Control&) { grand.SetScaleFactor(1.75f, false, false); }},
        {"parent's client origin", [](Control&, Control& parent, Control&) { parent.SetClientOrigin({3.5f, -2.0f}); }},
        {"child ignores the client origin",
         [](Control&, Control&, Control& child) { child.SetUseClientOrigin(false); }},
        {"child's own scale", [](Control&, Control&, Control& child) { child.SetScaleMode(UI::kScaleNone); }},
        {"child resized", [](Control&, Control&, Control& child) { child.SetSize(61, 9); }},
        {"child anchored", [](Control&, Control&, Control& child) { child.SetHorizontalAnchor(UI::kAnchorCentre, 0); }},
    };
    LoggingFrame grand;
    grand.SetPosition(12, 8);
    grand.SetSize(500, 400);
    LoggingFrame* parent = new LoggingFrame;
    parent->SetScaleMode(UI::kScaleX);
    parent->SetPosition(20.5f, 11);
    parent->SetSize(300, 200);
    grand.Children().Append(parent);
    // Both frames get the same size and the same changes. One is placed by its own methods, the
    // other through the parent's place, so their positions must agree.
    LoggingFrame* alone = new LoggingFrame;
    LoggingFrame* under = new LoggingFrame;
    for (LoggingFrame* child : {alone, under}) {
        child->SetSize(40, 12);
        parent->Children().Append(child);
    }
    // Shifts the targets by one more pixel at each placement, so a frame that failed to move would
    // not pass by still standing where an earlier case put it.
    int pixels = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Runs once for each child, so changes to the parent or grandparent are made twice. They
        // set fixed values, so the second run alters nothing.
        for (LoggingFrame* child : {alone, under}) c.change(grand, *parent, *child);
        // Taken after the change, because it holds the parent's screen position and scale as they
        // are at this moment; one found earlier would be out of date.
        const UI::ScreenPlace place = UI::ScreenPlaceOf(*parent);
        EXPECT_EQ(place.screen, parent->GetScreenPosition());
        EXPECT_EQ(place.scale, parent->GetScale());
        for (const PointF at : {PointF{0, 0}, PointF{101.3f, 57.9f}, PointF{-33.0f, 640.7f}}) {
            const PointF moved{at.x + static_cast<float>(pixels), at.y};
            ++pixels;
            alone->SetScreenPosition(moved);
            UI::SetScreenPositionUnder(*under, moved, place, under->GetScale());
            EXPECT_EQ(under->GetPosition(), alone->GetPosition());
            EXPECT_EQ(UI::ScreenRectUnder(*under, place, under->GetScale()), under->GetScreenRect());
            // The frame placed by its own methods is measured through the place as well, so
            // measuring is checked apart from placing.
            EXPECT_EQ(UI::ScreenRectUnder(*alone, place, alone->GetScale()), alone->GetScreenRect());
        }
    }
}

TEST(ControlGeometry, CentringUsesPixelsAndRespectsTheAnchor)
{
    ScopedScales scales(1.0f, 1.0f);
    LoggingFrame parent;
    parent.SetScaleMode(UI::kScaleNone);
    parent.SetSize(200, 100);
    LoggingFrame* child = new LoggingFrame;
    child->SetScaleMode(UI::kScaleNone);
    child->SetScaleFactor(2, false, false);   // 20 x 10 units are 40 x 20 pixels
    child->SetSize(20, 10);
    parent.Children().Append(child);
    // In pixels the child starts at ((200 - 40) / 2, (100 - 20) / 2) = (80, 40). Its scale of 2
    // turns that into the position (40, 20).
    child->CentreInParent();
    EXPECT_EQ(child->GetPosition(), (PointF{40, 20}));
    child->SetHorizontalAnchor(UI::kAnchorInsideLeft, 0);
    // Moves y away from the centred 20, so that the 20 expected below has to come from
    // CentreVertically.
    child->SetY(0);
    // The anchor holds x at 0, so this call has no effect.
    child->CentreHorizontally();
    child->CentreVertically();
    EXPECT_EQ(child->GetPosition(), (PointF{0, 20}));

    LoggingFrame alone;
    alone.SetSize(20, 80);
    // With no parent the base screen takes its place: (1920 - 20) / 2 = 950 and (1080 - 80) / 2 =
    // 500.
    alone.CentreInParent();
    EXPECT_EQ(alone.GetPosition(), (PointF{950, 500}));
}

// A root frame 1920 x 1080 at scale 1 with panel (10, 10, 100 x 100) holding a button.
class HitTest : public ::testing::Test {
protected:
    HitTest()
    {
        panel = new LoggingFrame(L"panel");
        panel->SetPosition(10, 10);
        panel->SetSize(100, 100);
        panel->SetMouseEnabled(true);
        button = new LoggingFrame(L"button");
        // Relative to the panel, so on screen the button covers (20, 20) to (40, 40).
        button->SetPosition(10, 10);
        button->SetSize(20, 20);
        button->SetMouseEnabled(true);
        root.GetRootFrame()->Children().Append(panel);
        panel->Children().Append(button);
    }
    // Searches from the root frame in screen pixels. A null clip sets no limit, and nullptr comes
    // back when nothing takes the point.
    Control* At(float x, float y, const UI::RectF* clip = nullptr)
    {
        return root.GetRootFrame()->FindControlAt({x, y}, clip);
    }
    // Members are built in the order declared, so the scales are in place before the root and its
    // frames exist, and outlast them.
    ScopedScales scales{1.0f, 1.0f};
    UI::UIRoot root;
    LoggingFrame* panel;
    LoggingFrame* button;
};

TEST_F(HitTest, EdgesChildrenOnTopAndTransparentFrames)
{
    struct Case {
        float x, y;
        Control* want;
    };
    // Left and top edges belong to a control, right and bottom edges do not: the button takes 39.9
    // but leaves 40 to the panel, and the panel ends before 110. At (5, 5) there is nothing but
    // the root frame, which is not reported.
    const Case cases[] = {
        {20, 20, button}, {39.9f, 39.9f, button}, {40, 25, panel},   {25, 40, panel},
        {10, 10, panel},  {110, 50, nullptr},     {5, 5, nullptr},  {109.5f, 109.5f, panel},
    };
    for (const Case& c : cases) EXPECT_EQ(At(c.x, c.y), c.want) << c.x << "," << c.y;
    EXPECT_TRUE(button->ContainsPoint(20, 20));
    EXPECT_FALSE(button->ContainsPoint(40, 20));

    // A control without the mouse is passed through; its children are still found.
    panel->SetMouseEnabled(false);
    EXPECT_EQ(At(50, 50), nullptr);
    EXPECT_EQ(At(25, 25), button);
    // A disabled control's subtree is skipped.
    panel->SetMouseEnabled(true);
    panel->SetEnabled(false);
    EXPECT_EQ(At(25, 25), nullptr);
    // Enabled again first, so that the button's visibility is all that differs in the next search.
    panel->SetEnabled(true);
    button->SetVisible(false);
    EXPECT_EQ(At(25, 25), panel);
    // Starting the search at the hidden control itself finds nothing either.
    EXPECT_EQ(button->FindControlAt({25, 25}, nullptr), nullptr);
}

TEST_F(HitTest, ClipRectanglesLimitTheSearch)
{
    // An empty rectangle is not the same as no clip: it lets nothing be found.
    const UI::RectF empty{0, 0, 0, 0};
    EXPECT_EQ(At(25, 25, &empty), nullptr);
    const UI::RectF left{0, 0, 30, 1080};
    EXPECT_EQ(At(25, 25, &left), button);
    // The button reaches from 20 to 40, but the clip ends at 30, so its right part cannot be hit.
    EXPECT_EQ(At(35, 25, &left), nullptr);

    // A clipping frame that lies outside its own parent's clip hides its subtree.
    panel->SetClip(true);
    LoggingFrame* outside = new LoggingFrame(L"outside");
    outside->SetPosition(200, 0);
    outside->SetSize(50, 50);
    outside->SetClip(true);
    panel->Children().Append(outside);
    LoggingFrame* inner = new LoggingFrame(L"inner");
    inner->SetSize(50, 50);
    inner->SetMouseEnabled(true);
    outside->Children().Append(inner);
    // The outside frame starts at x = 10 + 200 = 210, beyond the panel's right edge at 110. The
    // two clips share no area, so inner is lost although the point lies within it.
    EXPECT_EQ(At(215, 15), nullptr);
    panel->SetClip(false);
    // With the panel no longer clipping, the outside frame limits its children to its own
    // rectangle, which holds the point.
    EXPECT_EQ(At(215, 15), inner);
}

}  // namespace

namespace {

// The hit test written straight from its definition: every control's own screen
// rectangle, intersected with the clip, children last to first.
Control* ReferenceFind(Control& control, PointF point, const UI::RectF* clip)
{
    if (clip && UI::IsEmptyRect(*clip)) return nullptr;
    if (!control.IsShownOnScreen()) return nullptr;
    UI::RectF rect = control.GetScreenRect();
    // Narrowing the rectangle here also makes the final test of the point respect the clip.
    if (clip) rect = UI::IntersectClip(rect, *clip);
    // An empty rectangle ends the search only for a clipping control. Without clipping, children
    // may lie outside their parent and still be hit.
    if (control.GetClip() && UI::IsEmptyRect(rect)) return nullptr;
    // Counts down from the last child, which is on top, to index 0; with no children the body
    // never runs.
    for (int32_t i = control.Children().Count(); i-- > 0;) {
        Control* child = control.Children().At(i);
        if (!child->IsShownOnScreen() || !child->IsEnabled()) continue;
        // A clipping control hands down its narrowed rectangle; otherwise the clip it was given
        // passes on unchanged. The address of the local is good for as long as the recursive call
        // runs.
        if (Control* found = ReferenceFind(*child, point, control.GetClip() ? &rect : clip)) return found;
    }
    // Tested after the children, so a control that ignores the mouse still lets them be found.
    if (!control.IsMouseEnabled() || !control.IsEnabled()) return nullptr;
    const bool inside = rect.left <= point.x && point.x < rect.right && rect.top <= point.y && point.y < rect.bottom;
    return inside ? &control : nullptr;
}

// Seeded draws below a bound, for trees and points that are the same in every run.
class Draws {
public:
    explicit Draws(uint32_t seed) : seed_(seed) {}
    // The bound must not be zero. The state wraps at 32 bits, and the result comes from its upper
    // half, because the low bits of such a generator repeat quickly. From seed 12345 the first
    // state is 3554416254, whose upper half is 54236, so a bound of 4 gives 0.
    uint32_t operator()(uint32_t below)
    {
        seed_ = seed_ * 1103515245u + 12345u;
        return (seed_ >> 16) % below;
    }

private:
    uint32_t seed_;
};

}  // namespace

TEST(ControlGeometry, HitTestingAgreesWithEachControlsOwnRectangleInMixedTrees)
{
    // Unequal scales, neither of them 1, so the scale modes drawn below lead to different
    // rectangles.
    ScopedScales scales(1.25f, 0.75f);
    UI::UIRoot root;
    Draws next(12345);
    // Siblings that differ in scale mode, factor and client origin use, with clips,
    // hidden, disabled and mouse-transparent controls among them.
    std::vector<Control*> parents{root.GetRootFrame()};
    for (int i = 0; i < 80; ++i) {
        auto* frame = new LoggingFrame;
        frame->SetScaleMode(static_cast<int32_t>(next(4)));
        const float factors[] = {1.0f, 1.0f, 0.5f, 2.0f};
        frame->SetScaleFactor(factors[next(4)], false, false);
        frame->SetUseClientOrigin(next(3) != 0);
        frame->SetClientOrigin({static_cast<float>(next(20)), static_cast<float>(next(20))});
        frame->SetPosition(static_cast<float>(next(900)) * 0.37f, static_cast<float>(next(600)) * 0.41f);
        frame->SetSize(static_cast<float>(next(300)) + 0.5f, static_cast<float>(next(200)) + 0.25f);
        frame->SetMouseEnabled(next(4) != 0);
        frame->SetClip(next(5) == 0);
        if (next(12) == 0) frame->SetVisible(false);
        if (next(12) == 0) frame->SetEnabled(false);
        // The parent is the root frame or any frame made so far, so the tree grows both wide and
        // deep and no cycle can arise.
        parents[next(static_cast<uint32_t>(parents.size()))]->Children().Append(frame);
        parents.push_back(frame);
    }
    int hits = 0;
    for (int i = 0; i < 4000; ++i) {
        // Steps of half a pixel up to (1199.5, 799.5).
        const PointF point{static_cast<float>(next(2400)) * 0.5f, static_cast<float>(next(1600)) * 0.5f};
        Control* want = ReferenceFind(*root.GetRootFrame(), point, nullptr);
        ASSERT_EQ(root.GetRootFrame()->FindControlAt(point, nullptr), want) << point.x << "," << point.y;
        const UI::RectF clip{100, 50, 700, 400};
        ASSERT_EQ(root.GetRootFrame()->FindControlAt(point, &clip), ReferenceFind(*root.GetRootFrame(), point, &clip));
        hits += want != nullptr;
    }
    // Two searches that found nothing would agree as well; more than a tenth of the points must
    // hit something for the comparison to mean much.
    EXPECT_GT(hits, 400);
}

TEST(ControlGeometry, HitTestingFollowsEveryChangeToAnUnchangedLookingTree)
{
    ScopedScales scales(1.0f, 1.0f);
    UI::UIRoot root;
    Draws next(999);
    std::vector<LoggingFrame*> frames;
    std::vector<Control*> parents{root.GetRootFrame()};
    for (int i = 0; i < 40; ++i) {
        auto* frame = new LoggingFrame;
        frame->SetPosition(static_cast<float>(next(800)), static_cast<float>(next(500)));
        // At least 20 units each way, so every frame starts with an area that can be hit.
        frame->SetSize(static_cast<float>(next(300) + 20), static_cast<float>(next(200) + 20));
        frame->SetMouseEnabled(true);
        parents[next(static_cast<uint32_t>(parents.size()))]->Children().Append(frame);
        parents.push_back(frame);
        // Holds the frames without the root, so the changes below are never applied to the root
        // itself. Frames are moved but not removed, so these pointers stay good.
        frames.push_back(frame);
    }
    // Each change is followed by searches of the same tree, which must see it.
    const std::vector<std::function<void(LoggingFrame&)>> changes = {
        [&](LoggingFrame& f) { f.SetPosition(static_cast<float>(next(800)), static_cast<float>(next(500))); },
        [&](LoggingFrame& f) { f.SetY(static_cast<float>(next(500))); },
        [&](LoggingFrame& f) { f.SetScreenPosition({static_cast<float>(next(900)), static_cast<float>(next(600))}); },
        [&](LoggingFrame& f) { f.SetSize(static_cast<float>(next(300)), static_cast<float>(next(200))); },
        [&](LoggingFrame& f) { f.SetMinWidth(static_cast<float>(next(400))); },
        [&](LoggingFrame& f) { f.SetMaxHeight(static_cast<float>(next(100))); },
        [&](LoggingFrame& f) { f.SetScaleMode(static_cast<int32_t>(next(4))); },
        [&](LoggingFrame& f) { f.SetScaleFactor(next(2) ? 0.5f : 1.5f, next(2) != 0, false); },
        [&](LoggingFrame& f) { f.SetVisible(!f.IsVisible()); },
        [&](LoggingFrame& f) { f.SetEnabled(!f.IsEnabled()); },
        [&](LoggingFrame& f) { f.SetMouseEnabled(!f.IsMouseEnabled()); },
        [&](LoggingFrame& f) { f.SetClip(!f.GetClip()); },
        [&](LoggingFrame& f) { f.SetClientOrigin({static_cast<float>(next(30)), static_cast<float>(next(30))}); },
        [&](LoggingFrame& f) { f.SetUseClientOrigin(!f.UsesClientOrigin()); },
        [&](LoggingFrame& f) { f.SetHorizontalAnchor(static_cast<int32_t>(next(6)), static_cast<float>(next(50))); },
        [&](LoggingFrame& f) { f.CentreInParent(); },
        [&](LoggingFrame& f) {
            if (Control* parent = f.GetParent()) parent->Children().MoveToBack(&f);
        },
        [&](LoggingFrame& f) {
            if (Control* parent = f.GetParent()) parent->Children().MoveToFront(&f);
        },
        [&](LoggingFrame& f) {
            // A move to another part of the tree (never below itself).
            Control* target = root.GetRootFrame();
            // A frame may not go under itself or one of its descendants, which would close a loop.
            // When the draw gives such a candidate, the root frame is used instead.
            const LoggingFrame* candidate = frames[next(static_cast<uint32_t>(frames.size()))];
            if (candidate != &f && !candidate->IsDescendantOf(&f) && candidate->GetParent())
                target = const_cast<LoggingFrame*>(candidate);
            target->Children().Add(static_cast<int32_t>(next(3)), &f);
        },
        [&](LoggingFrame&) {
            UI::UIManager& manager = UI::GetUIManager();
            // Changes the scales for the whole tree and not just for the drawn frame; the new size
            // has to be set before UpdateScale works from it.
            manager.SetScreenSize(1920 + next(1000), 1080 + next(600));
            manager.UpdateScale();
        },
    };
    // Changes pile up over the rounds, so later ones meet trees that are already partly hidden,
    // rescaled or rearranged.
    for (int round = 0; round < 600; ++round) {
        LoggingFrame& frame = *frames[next(static_cast<uint32_t>(frames.size()))];
        const size_t change = next(static_cast<uint32_t>(changes.size()));
        changes[change](frame);
        for (int i = 0; i < 24; ++i) {
            const PointF point{static_cast<float>(next(1100)), static_cast<float>(next(700))};
            // The reference works from the current state at each call, so an answer left over from
            // before the change would differ. The draws are seeded, so the round and change
            // printed on failure lead back to the same case.
            ASSERT_EQ(root.GetRootFrame()->FindControlAt(point, nullptr), ReferenceFind(*root.GetRootFrame(), point, nullptr))
                << "round " << round << " change " << change << " at " << point.x << "," << point.y;
        }
    }
}

TEST(ControlGeometry, EachKindOfChangeReachesTheNextHitTest)
{
    // P (0, 0, 200 x 200) holds A (10, 10, 50 x 50) and B (30, 30, 50 x 50) on top; the
    // point (40, 40) hits B until the change. C (0, 0, 100 x 100) is made beforehand
    // for the cases that attach it.
    struct Frames {
        LoggingFrame& p;
        LoggingFrame& a;
        LoggingFrame& b;
        LoggingFrame& c;
    };
    // 1920 x 1080 stands for scale 1, so 3840 x 1080 doubles the x scale alone.
    auto setScreen = [](uint32_t width, uint32_t height) {
        UI::UIManager& manager = UI::GetUIManager();
        manager.SetScreenSize(width, height);
        manager.UpdateScale();
    };
    struct Case {
        const char* what;
        std::function<void(Frames&)> change;
        const char* want;
    };
    // Each change takes B off the point (40, 40) or puts something over it. For example, a size of
    // 5 ends B at 35, anchoring right puts it at 200 - 50 = 150, centring starts it at (200 - 50)
    // / 2 = 75, and a factor of 0.1 shrinks it to 3 to 8.
    const Case cases[] = {
        {"A to the back", [](Frames& f) { f.p.Children().MoveToBack(&f.a); }, "A"},
        {"B to the front", [](Frames& f) { f.p.Children().MoveToFront(&f.b); }, "A"},
        {"position", [](Frames& f) { f.b.SetPosition(100, 100); }, "A"},
        {"x", [](Frames& f) { f.b.SetX(100); }, "A"},
        {"y", [](Frames& f) { f.b.SetY(100); }, "A"},
        {"screen position", [](Frames& f) { f.b.SetScreenPosition({100, 100}); }, "A"},
        {"size", [](Frames& f) { f.b.SetSize(5, 5); }, "A"},
        {"width", [](Frames& f) { f.b.SetWidth(5); }, "A"},
        {"maximum size", [](Frames& f) { f.b.SetMaxSize(5, 5); }, "A"},
        {"scale factor", [](Frames& f) { f.b.SetScaleFactor(0.1f, false, false); }, "A"},
        {"scale mode",
         [&](Frames& f) {
             setScreen(3840, 1080);
             EXPECT_EQ(f.p.FindControlAt({40, 40}, nullptr), &f.b);   // B scales by the unchanged y
             // B now follows the doubled x scale and starts at 30 * 2 = 60, past the point. A
             // still scales by y and keeps 10 to 60.
             f.b.SetScaleMode(UI::kScaleX);
         },
         "A"},
        {"screen scales below an unscaled parent",
         [&](Frames& f) {
             f.p.SetScaleMode(UI::kScaleNone);
             // Searching between the two steps means the screen change alone has to alter an
             // answer already given.
             EXPECT_EQ(f.p.FindControlAt({40, 40}, nullptr), &f.b);
             // P keeps its rectangle while its children double: A covers 20 to 120 and still holds
             // the point, B starts at 60.
             setScreen(3840, 2160);
         },
         "A"},
        {"screen scales reset below an unscaled parent",
         [&](Frames& f) {
             f.p.SetScaleMode(UI::kScaleNone);
             EXPECT_EQ(f.p.FindControlAt({40, 40}, nullptr), &f.b);
             UI::GetUIManager().Reset();   // scales 0: A and B shrink to nothing
         },
         "P"},
        {"hidden", [](Frames& f) { f.b.SetVisible(false); }, "A"},
        {"disabled", [](Frames& f) { f.b.SetEnabled(false); }, "A"},
        {"mouse off", [](Frames& f) { f.b.SetMouseEnabled(false); }, "A"},
        {"anchored right", [](Frames& f) { f.b.SetHorizontalAnchor(UI::kAnchorInsideRight, 0); }, "A"},
        {"centred", [](Frames& f) { f.b.CentreInParent(); }, "A"},
        {"centred across", [](Frames& f) { f.b.CentreHorizontally(); }, "A"},
        {"centred down", [](Frames& f) { f.b.CentreVertically(); }, "A"},
        {"client origin", [](Frames& f) { f.p.SetClientOrigin({100, 100}); }, "P"},
        {"client origin unused",
         [](Frames& f) {
             // Would push both children 100 pixels away, to 110 and 130, so each is told to ignore
             // it and B stays under the point.
             f.p.SetClientOrigin({100, 100});
             f.a.SetUseClientOrigin(false);
             f.b.SetUseClientOrigin(false);
             EXPECT_EQ(f.p.FindControlAt({40, 40}, nullptr), &f.b);
             // B alone takes up the origin again and moves to 130, which uncovers A.
             f.b.SetUseClientOrigin(true);
         },
         "A"},
        {"removed", [](Frames& f) { f.p.Children().Remove(&f.b); }, "A"},
        {"added", [](Frames& f) { f.p.Children().Append(&f.c); }, "C"},
        {"grown a child", [](Frames& f) { f.b.Children().Append(&f.c); }, "C"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        // Some cases change the screen or reset the manager, so the scales are set anew for every
        // case, before the tree is built.
        ScopedScales scales(1.0f, 1.0f);
        UI::UIRoot root;
        auto* p = new LoggingFrame(L"P");
        auto* a = new LoggingFrame(L"A");
        auto* b = new LoggingFrame(L"B");
        auto* c = new LoggingFrame(L"C");
        p->SetSize(200, 200);
        a->SetPosition(10, 10);
        b->SetPosition(30, 30);
        for (LoggingFrame* frame : {p, a, b, c}) frame->SetMouseEnabled(true);
        a->SetSize(50, 50);
        b->SetSize(50, 50);
        c->SetSize(100, 100);
        root.GetRootFrame()->Children().Append(p);
        p->Children().Append(a);
        p->Children().Append(b);
        // Confirms the starting point, and also makes sure the tree has been searched once before
        // it changes.
        ASSERT_EQ(root.GetRootFrame()->FindControlAt({40, 40}, nullptr), b);
        Frames frames{*p, *a, *b, *c};
        test.change(frames);
        Control* after = root.GetRootFrame()->FindControlAt({40, 40}, nullptr);
        // Stops here on nullptr, because the next line reads the name through the pointer.
        ASSERT_NE(after, nullptr);
        EXPECT_EQ(after->GetName(), std::wstring(test.want, test.want + std::strlen(test.want)));
        // C has a parent only in the two cases that attach it, and B loses its own in the one that
        // removes it. A frame left without a parent is not deleted with the tree, so it is deleted
        // here, after the name has been read.
        if (c->GetParent() == nullptr) delete c;
        if (b->GetParent() == nullptr) delete b;
    }
}
