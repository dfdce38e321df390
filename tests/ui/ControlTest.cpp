// Control: hiding and disabling against the root's references, being on screen, fonts,
// cloning, names and destruction.
#include "UiTestControls.h"
#include "ui/ControlTypes.h"
#include "ui/UIRoot.h"

#include <gtest/gtest.h>

namespace {

using UI::Control;
using UiTest::LoggingFrame;

// A root with panel > (box, other) under the root frame, box accepting focus.
class ControlTree : public ::testing::Test {
protected:
    // Both box and other sit inside panel, so a change to panel reaches two children and a change
    // to other tests a sibling of box. Appending hands the frames over to the tree, which frees
    // them with the root.
    ControlTree()
    {
        panel = new LoggingFrame(L"panel", -1, &log);
        box = new LoggingFrame(L"box", -1, &log);
        other = new LoggingFrame(L"other", -1, &log);
        for (LoggingFrame* frame : {panel, box, other}) {
            // No frame is given a position here, so box and other overlap inside panel. The hover
            // test needs the size and the mouse flag: its point 10,10 has to fall on these frames.
            frame->SetSize(100, 50);
            frame->SetMouseEnabled(true);
        }
        // Needed before SetFocus(box) can succeed; the focus tests rest on it.
        box->SetAcceptsFocus(true);
        root.GetRootFrame()->Children().Append(panel);
        panel->Children().Append(box);
        panel->Children().Append(other);
        // Appending logs entries of its own, such as "added child" and "font child". Dropping them
        // here lets a test compare the whole log with what it caused itself.
        log.clear();
    }

    UiTest::ScopedScales scales{1.0f, 1.0f};
    // Declared before root, so it is destroyed after it: the frames hold a pointer to this log for
    // as long as the root's tree lives.
    std::vector<std::string> log;
    UI::UIRoot root;
    // The three pointers do not own their frames. Once a test deletes box or other, the pointer
    // may still be compared in no way that reads through it.
    LoggingFrame* panel;
    LoggingFrame* box;
    LoggingFrame* other;
};

TEST_F(ControlTree, HidingAndDisablingTakeTheSubtreeOutOfTheRootsPlaces)
{
    enum Action { Hide, Disable };
    struct Case {
        Action action;
        const char* target;   // the control hidden or disabled
        // The flags say whether box still holds the place after the action. For {Disable, "panel"}
        // focus, capture and tooltip go and the popup stays, although box itself was not the
        // control disabled.
        bool focusKept, captureKept, popupKept, tooltipKept;
    };
    // box holds all four places; hiding or disabling box or its parent takes them, a
    // sibling leaves them alone, and disabling keeps the popup owner.
    const Case cases[] = {
        {Hide, "box", false, false, false, false},
        {Hide, "panel", false, false, false, false},
        {Hide, "other", true, true, true, true},
        {Disable, "box", false, false, true, false},
        {Disable, "panel", false, false, true, false},
        {Disable, "other", true, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.action == Hide ? "hide " : "disable ") + c.target);
        // The previous case left its target hidden or disabled. All three frames are restored
        // first, because box could not be relied on to take the places back under a hidden or
        // disabled panel.
        for (Control* control : {static_cast<Control*>(panel), static_cast<Control*>(box), static_cast<Control*>(other)}) {
            control->SetVisible(true);
            control->SetEnabled(true);
        }
        root.SetFocus(box);
        root.SetCapture(box);
        root.SetPopupOwner(box);
        root.SetTooltipOwner(box);
        // Had the focus been refused, the cases expecting its loss would pass without testing
        // anything, so the test stops here instead.
        ASSERT_EQ(root.GetFocus(), box);
        // Restoring the frames and taking the places may log too; the counts below must cover the
        // action alone.
        log.clear();

        const std::string name = c.target;
        Control* target = name == "panel" ? static_cast<Control*>(panel) : name == "box" ? box : other;
        if (c.action == Hide) target->SetVisible(false);
        else target->SetEnabled(false);

        EXPECT_EQ(root.GetFocus() == box, c.focusKept);
        EXPECT_EQ(root.GetCapture() == box, c.captureKept);
        EXPECT_EQ(root.GetPopupOwner() == box, c.popupKept);
        EXPECT_EQ(root.GetTooltipOwner() == box, c.tooltipKept);
        // Exactly one message is wanted when a place is lost. Zero or two "focus lost box" entries
        // both make this false and fail a case whose focusKept is false.
        const bool toldFocusLost = std::count(log.begin(), log.end(), "focus lost box") == 1;
        const bool toldCaptureLost = std::count(log.begin(), log.end(), "capture lost box") == 1;
        EXPECT_EQ(toldFocusLost, !c.focusKept);
        EXPECT_EQ(toldCaptureLost, !c.captureKept);
    }
}

TEST_F(ControlTree, ShowingAVisibleControlCallsNothingAndHidingTellsTheParent)
{
    // box starts out visible, so this sets the value it already has.
    box->SetVisible(true);
    EXPECT_TRUE(log.empty());
    box->SetVisible(false);
    // Comparing the whole vector fixes the order as well: box hears of its own change first, then
    // panel is told, and that entry carries the child's name.
    EXPECT_EQ(log, (std::vector<std::string>{"visibility box", "child visibility box"}));
    log.clear();
    box->SetVisible(false);
    EXPECT_TRUE(log.empty());
}

TEST_F(ControlTree, OnScreenOnlyThroughVisibleAncestorsToTheRootFrame)
{
    EXPECT_TRUE(box->IsShownOnScreen());
    panel->SetVisible(false);
    EXPECT_FALSE(box->IsShownOnScreen());
    panel->SetVisible(true);

    // A chain that ends at another frame (not the root frame) is not on screen, even
    // with the same root.
    LoggingFrame stray(L"stray");
    // Setting the root by hand gives stray the same root without placing it under the root frame.
    // The child appended next takes that root over, which separates having a root from being on
    // screen.
    stray.SetRoot(&root);
    LoggingFrame* inside = new LoggingFrame(L"inside");
    stray.Children().Append(inside);
    EXPECT_EQ(inside->GetRoot(), &root);
    EXPECT_FALSE(inside->IsShownOnScreen());
    // stray is a local and dies before the fixture's root, so it and its child are detached from
    // that root beforehand.
    stray.SetRoot(nullptr);

    // A tooltip part is on screen only while its owner is the root's tooltip owner.
    LoggingFrame* part = new LoggingFrame(L"part");
    // box hands its root to the part at once, yet the part stays off screen until box becomes the
    // tooltip owner.
    box->SetTooltipPart(0, part);
    EXPECT_EQ(part->GetRoot(), &root);
    EXPECT_FALSE(part->IsShownOnScreen());
    root.SetTooltipOwner(box);
    EXPECT_TRUE(part->IsShownOnScreen());
    // Hiding box also takes the tooltip place from it, and with it the part's claim to be on
    // screen.
    box->SetVisible(false);
    EXPECT_FALSE(part->IsShownOnScreen());
}

TEST_F(ControlTree, DestroyingAHolderOfTheRootsPlacesLeavesNothingDangling)
{
    LoggingFrame* inner = new LoggingFrame(L"inner");
    inner->SetAcceptsFocus(true);
    box->Children().Append(inner);
    // The places are spread on purpose: inner has focus and capture, its parent box the popup, and
    // the sibling other the tooltip. Deleting box must clear the first three, two of them through
    // a descendant, and leave the fourth.
    root.SetFocus(inner);
    root.SetCapture(inner);
    root.SetPopupOwner(box);
    root.SetTooltipOwner(other);
    root.SetMousePosition({10, 10});
    root.UpdateHover();
    ASSERT_EQ(root.GetFocus(), inner);
    // Only a non-null hover is required, since box, inner and other are not told apart by position
    // here.
    ASSERT_NE(root.GetHover(), nullptr);

    // Delete destroys the control as well as unlinking it, so neither box nor inner may be used
    // after this line.
    panel->Children().Delete(box);   // box and inner go
    EXPECT_EQ(root.GetFocus(), nullptr);
    EXPECT_EQ(root.GetCapture(), nullptr);
    EXPECT_EQ(root.GetPopupOwner(), nullptr);
    EXPECT_EQ(root.GetTooltipOwner(), other);
    EXPECT_EQ(panel->Children().Count(), 1);

    // Deleted directly, a control still leaves its parent and the root.
    delete other;
    EXPECT_EQ(root.GetTooltipOwner(), nullptr);
    EXPECT_EQ(panel->Children().Count(), 0);
    // With both children gone the unchanged mouse position falls through to panel, which shows
    // that the hover is worked out from the frames that remain.
    root.UpdateHover();
    EXPECT_EQ(root.GetHover(), panel);
}

TEST(ControlFont, AnEqualFontRaisesNothingAndANewOneFlowsDown)
{
    UiTest::ScopedScales scales(1.0f, 1.0f);
    std::vector<std::string> log;
    LoggingFrame parent(L"parent", -1, &log);
    parent.SetScaleMode(UI::kScaleNone);
    const UI::FontDescription font(L"Serif", true, false, 14, 1.0f, false);
    parent.SetFont(font);
    EXPECT_EQ(log, std::vector<std::string>{"font parent"});
    log.clear();
    // A separately built description with the same values, so the comparison is by content and not
    // by object.
    parent.SetFont(UI::FontDescription(L"Serif", true, false, 14, 1.0f, false));
    EXPECT_TRUE(log.empty());

    // A new child receives the font through propagation.
    LoggingFrame* child = new LoggingFrame(L"child", -1, &log);
    child->SetScaleMode(UI::kScaleNone);
    parent.Children().Append(child);
    EXPECT_EQ(child->GetFont().MakeKey(), font.MakeKey());
    // The child is told of being added before the parent's font reaches it.
    EXPECT_EQ(log, (std::vector<std::string>{"added child", "font child"}));

    // A font change reaches the children; a face-less font is not handed down.
    parent.SetFontSize(20);
    EXPECT_EQ(child->GetFont().PointSize(), 20);
    EXPECT_TRUE(child->GetFont().Bold());
    LoggingFrame faceless(L"faceless");
    faceless.SetFont(UI::FontDescription(L"", false, false, 12, 1.0f, false));
    LoggingFrame* second = new LoggingFrame(L"second");
    faceless.Children().Append(second);
    // Size 0 is what second started with: the 12 points did not come down, because the description
    // has no face name.
    EXPECT_EQ(second->GetFont().PointSize(), 0);

    // Without propagate_properties nothing flows.
    LoggingFrame quiet(L"quiet");
    // Switched off before the child is appended, since appending is itself a moment at which the
    // font flows down.
    quiet.SetPropagateProperties(false);
    quiet.SetFont(font);
    LoggingFrame* third = new LoggingFrame(L"third");
    quiet.Children().Append(third);
    EXPECT_TRUE(third->GetFont().FaceName().empty());

    // A tooltip part keeps its own font when it is set; the owner's font reaches it only
    // when the owner's font changes later.
    LoggingFrame* tip = new LoggingFrame(L"tip");
    tip->SetScaleMode(UI::kScaleNone);
    tip->SetFont(UI::FontDescription(L"Sans", false, false, 11, 1.0f, false));
    parent.SetTooltipPart(0, tip);
    EXPECT_EQ(tip->GetFont().FaceName(), L"Sans");
    EXPECT_EQ(tip->GetFont().PointSize(), 11);
    // 24 differs from the 20 set above, so this is a real change and it replaces the part's Sans
    // 11 by the owner's face and size.
    parent.SetFontSize(24);
    EXPECT_EQ(tip->GetFont().FaceName(), L"Serif");
    EXPECT_EQ(tip->GetFont().PointSize(), 24);
}

TEST(ControlFont, FontsFollowTheScaleMode)
{
    UiTest::ScopedScales scales(2.0f, 0.5f);
    // By default the font takes the y scale: 30 points at 0.5 give 15. Changing the mode below
    // rescales the font already set, 30 at 2.0 giving 60, with no second SetFont.
    LoggingFrame frame;   // scale y: 0.5
    frame.SetFont(UI::FontDescription(L"Sans", false, false, 30, 1.0f, false));
    EXPECT_EQ(frame.GetFont().Scale(), 0.5f);
    EXPECT_EQ(frame.GetFont().ScaledSize(), 15);
    frame.SetScaleMode(UI::kScaleX);
    EXPECT_EQ(frame.GetFont().ScaledSize(), 60);
}

TEST(ControlClone, CopiesOwnedChildrenSharesTheRestAndDropsPlaceAndName)
{
    UiTest::ScopedScales scales(1.0f, 1.0f);
    LoggingFrame holder(L"holder");
    LoggingFrame* source = new LoggingFrame(L"source");
    holder.Children().Append(source);
    source->SetPosition(3, 4);
    source->SetSize(30, 40);
    source->SetContextMenu(new LoggingFrame(L"menu"));
    LoggingFrame* owned = new LoggingFrame(L"owned");
    source->Children().Append(owned);
    owned->Children().Append(new LoggingFrame(L"deep"));
    LoggingFrame borrowed(L"borrowed");
    // borrowed lives on the stack, so its parent must not delete it. The same flag decides what
    // Clone does: an unowned child is left out of the copy, while an unowned tooltip part is
    // shared with it.
    borrowed.SetOwnedByParent(false);
    source->Children().Append(&borrowed);
    LoggingFrame sharedPart(L"tip");
    sharedPart.SetOwnedByParent(false);
    source->SetTooltipPart(2, &sharedPart);
    source->SetTooltipPart(3, new LoggingFrame(L"ownedTip"));

    std::unique_ptr<Control> copy = source->Clone();
    EXPECT_EQ(copy->GetName(), L"");
    EXPECT_EQ(copy->GetParent(), nullptr);
    EXPECT_EQ(copy->GetContextMenu(), nullptr);
    EXPECT_EQ(copy->GetPosition(), (UI::PointF{3, 4}));
    EXPECT_EQ(copy->GetSize(), (UI::PointF{30, 40}));
    // owned was copied and borrowed was not, hence one child instead of two.
    ASSERT_EQ(copy->Children().Count(), 1);
    // The path starts below the copy, so the copy's empty name plays no part. The children keep
    // their names, unlike the copied control itself.
    Control* deep = copy->FindChildByPath(L"owned.deep");
    ASSERT_NE(deep, nullptr);
    EXPECT_NE(deep, owned->FindChildByPath(L"deep"));
    EXPECT_EQ(copy->GetTooltipPart(2), &sharedPart);
    ASSERT_NE(copy->GetTooltipPart(3), nullptr);
    EXPECT_NE(copy->GetTooltipPart(3), source->GetTooltipPart(3));
    EXPECT_EQ(copy->GetTooltipPart(3)->GetName(), L"ownedTip");
    // The slots used are 2 and 3 but the count is 2: it tells how many parts are set, not the
    // highest slot.
    EXPECT_EQ(copy->GetTooltipPartCount(), 2);
    EXPECT_EQ(source->GetTooltipPartCount(), 2);
    EXPECT_EQ(borrowed.GetParent(), source);

    // Destroying the copy must leave the shared part alone, as source still points to it.
    copy.reset();
    EXPECT_EQ(source->GetTooltipPart(2), &sharedPart);
    // Let the parts that are not owned go before they are destroyed.
    source->SetTooltipPart(2, nullptr);
    // Remove unlinks without deleting, unlike Delete. Locals die in reverse order, so borrowed and
    // sharedPart go before holder, which takes source down with it.
    source->Children().Remove(&borrowed);
}

TEST(ControlClone, AClassWithoutACopyNamesItsType)
{
    // Plain supplies no copy of its own, so the call ends in the exception of Control. The message
    // takes the type name from the id added in the constructor; 33 has no name and leaves the
    // quotes empty.
    class Plain : public Control {
    public:
        explicit Plain(int32_t id) { AddTypeId(id); }
        void DrawBorder(const UI::DrawContext&) override {}
    };
    struct Case {
        int32_t id;
        const char* message;
    };
    for (const Case& c : {Case{9, "Clone not implemented on type \"Label\"."},
                          Case{33, "Clone not implemented on type \"\"."}}) {
        Plain plain(c.id);
        try {
            plain.Clone();
            // Reached when Clone returns normally. Without it a missing exception would pass
            // unnoticed.
            ADD_FAILURE() << "no exception for " << c.id;
        } catch (const std::exception& error) {
            EXPECT_STREQ(error.what(), c.message);
        }
    }
}

TEST_F(ControlTree, FullNamesBeginAtTheRootFrame)
{
    EXPECT_EQ(box->GetFullName(), L"root.panel.box");
    EXPECT_EQ(root.GetRootFrame()->GetFullName(), L"root");
    LoggingFrame alone(L"alone");
    // A control outside the root frame's tree gets its own name with no prefix.
    EXPECT_EQ(alone.GetFullName(), L"alone");
    EXPECT_TRUE(box->IsDescendantOf(root.GetRootFrame()));
    // The relation is strict: a control does not count as its own descendant, and null is no
    // ancestor.
    EXPECT_FALSE(box->IsDescendantOf(box));
    EXPECT_FALSE(box->IsDescendantOf(nullptr));
}

}  // namespace
