// The tab container: button placement in each alignment, the overflow strip, selection
// and its events, swapping, removal, the tab list and drag reordering.
#include "ui/controls/TabContainer.h"
#include "ui/controls/TabButton.h"
#include "ui/UIRoot.h"
#include "ui/layout/UiConstants.h"

#include "ControlsTesting.h"

#include <string>
#include <vector>

namespace {

using ControlsTest::ControlsFixture;

// A container 400 x 300 at (0, 0) whose events are written down in order.
class TabContainers : public ControlsFixture {
protected:
    // The listeners write to one list, so tests can check the order between different events. The
    // selected listener also looks up the page while the event is running: the entry must already
    // be at its new index by then, or the check fails, and an index out of range throws.
    TabContainers()
    {
        tabs.TabSelected.AddFixed([this](int32_t index, UI::Frame* page) {
            events.push_back("selected " + std::to_string(index));
            EXPECT_EQ(page, tabs.Tabs().at(static_cast<size_t>(index)).page);
        });
        tabs.TabClicked.AddFixed([this](int32_t index, int32_t button) {
            // The second number is the mouse button, 1 for left and 2 for right.
            events.push_back("clicked " + std::to_string(index) + " " + std::to_string(button));
        });
        tabs.TabsSwapped.AddFixed([this](int32_t a, int32_t b) {
            events.push_back("swapped " + std::to_string(a) + " " + std::to_string(b));
        });
    }
    // Three tabs with buttons of the widths given.
    void AddThree(float a = 100.0f, float b = 80.0f, float c = 60.0f)
    {
        for (const wchar_t* name : {L"One", L"Two", L"Three"}) tabs.AddTab(name);
        const float widths[] = {a, b, c};
        // Indices 0 to 2 are the new tabs only if the container was empty. Setting the widths by
        // hand makes positions independent of how wide the names are.
        for (size_t i = 0; i < 3; ++i) tabs.Tabs()[i].button->SetWidth(widths[i]);
        // Adding the first tab raises a selection; it is dropped here so that tests start with no
        // events.
        events.clear();
    }
    // Positions within the row of buttons, without the scroll offset, which the container keeps
    // apart from them.
    std::vector<float> ButtonXs() const
    {
        std::vector<float> xs;
        for (const UI::TabEntry& entry : tabs.Tabs()) xs.push_back(entry.button->GetX());
        return xs;
    }
    Platform::Point Centre(const UI::Control& control) const
    {
        const UI::RectF r = control.GetScreenRect();
        return {int((r.left + r.right) * 0.5f), int((r.top + r.bottom) * 0.5f)};
    }
    // Press and release at one point, so no drag takes place. The point comes from the current
    // screen rectangle, so the control must have been laid out.
    void PressOn(const UI::Control& control, int32_t button = UI::kMouseLeft)
    {
        const Platform::Point at = Centre(control);
        input.PressAt(at.x, at.y, button);
        input.ReleaseAt(at.x, at.y, button);
    }

    UI::TabContainerItemPopup& tabs = Add<UI::TabContainerItemPopup>(L"tabs", 0, 0, 400, 300);
    std::vector<std::string> events;
};

TEST_F(TabContainers, ButtonsFollowTheAlignmentAndOverflowStartsAtTheLeft)
{
    AddThree();
    struct Case {
        const char* what;
        int32_t alignment;
        float width;
        std::vector<float> xs;
        bool overflow;
    };
    // The row is 240 wide. Centred in 400 it starts at (400 - 240) / 2 = 80; in 200 that would be
    // -20, so it is held at 0. Right alignment has no such limit and starts at 200 - 240 = -40.
    const Case cases[] = {
        {"centred in 400", UI::kTabsCentre, 400.0f, {80.0f, 180.0f, 260.0f}, false},
        {"centred in 200 overflows from 0", UI::kTabsCentre, 200.0f, {0.0f, 100.0f, 180.0f}, true},
        {"left in 400", UI::kTabsLeft, 400.0f, {0.0f, 100.0f, 180.0f}, false},
        {"right in 400 ends at the width", UI::kTabsRight, 400.0f, {160.0f, 260.0f, 340.0f}, false},
        {"right in 200 ends at the width", UI::kTabsRight, 200.0f, {-40.0f, 60.0f, 140.0f}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        tabs.tab_alignment = c.alignment;
        // Two sizes in a row make sure that the width really changes, even where it equals the
        // previous one, as in the first case. The alignment is a plain field and shows in the
        // layout that follows.
        tabs.SetSize(c.width + 1.0f, 300.0f);
        tabs.SetSize(c.width, 300.0f);
        EXPECT_EQ(ButtonXs(), c.xs);
        EXPECT_EQ(tabs.IsOverflowing(), c.overflow);
        for (UI::Control* shown : {static_cast<UI::Control*>(tabs.TabListButton()),
                                   static_cast<UI::Control*>(tabs.ScrollLeftButton()),
                                   static_cast<UI::Control*>(tabs.ScrollRightButton())})
            EXPECT_EQ(shown->IsVisible(), c.overflow);
        // The bar reaches under the whole row: 400 wide when the tabs fit, but 240 and not 200
        // when they overflow.
        EXPECT_EQ(tabs.FadeBar()->GetWidth(), std::max(240.0f, c.width));
        const float arrows = tabs.TabListButton()->GetWidth() + tabs.ScrollLeftButton()->GetWidth() +
                             tabs.ScrollRightButton()->GetWidth();
        // On overflow the strip gives up the width of all three buttons and begins after the left
        // arrow, so that tabs are not drawn beneath the controls.
        EXPECT_EQ(tabs.ButtonsContainer()->GetWidth(), c.overflow ? c.width - arrows : c.width);
        EXPECT_EQ(tabs.ButtonsContainer()->GetX(), c.overflow ? tabs.ScrollLeftButton()->GetWidth() : 0.0f);
        EXPECT_EQ(tabs.PagesContainer()->GetY(), tabs.ButtonsContainer()->GetHeight());
        EXPECT_EQ(tabs.PagesContainer()->GetHeight(), 300.0f - tabs.ButtonsContainer()->GetHeight());
        EXPECT_EQ(tabs.List()->GetMaxHeight(), 300.0f) << "the list is never taller than the container";
    }
}

TEST_F(TabContainers, TheFirstTabSelectsItselfAndShowsOnlyItsPage)
{
    UI::Frame* first = tabs.AddTab(L"One");
    EXPECT_EQ(events, (std::vector<std::string>{"selected 0"}));
    UI::Frame* second = tabs.AddTab(L"Two");
    EXPECT_EQ(tabs.GetSelectedTab(), 0);
    EXPECT_EQ(events.size(), 1u) << "more tabs leave the selection";
    EXPECT_TRUE(first->IsVisible() && first->IsEnabled());
    EXPECT_FALSE(second->IsVisible() || second->IsEnabled());
    EXPECT_EQ(tabs.Tabs()[0].button->GetBrightness(), 1.0f);
    EXPECT_EQ(tabs.Tabs()[1].button->GetBrightness(), 0.85f) << "dimmed beside a shown fade bar";
    EXPECT_EQ(tabs.List()->Items().size(), 2u);
    EXPECT_EQ(first->GetSize().x, tabs.PagesContainer()->GetWidth());
    EXPECT_EQ(first->GetPadding().left, 16.0f) << "padding inside the page border";

    // The first call finds no tab before 0 and the last none after 1, so just the middle call
    // changes the selection and adds the second event.
    tabs.SelectPreviousTab();
    tabs.SelectNextTab();
    tabs.SelectNextTab();
    EXPECT_EQ(tabs.GetSelectedTab(), 1);
    EXPECT_EQ(events.back(), "selected 1");
    EXPECT_TRUE(second->IsVisible());
    EXPECT_FALSE(first->IsVisible());
    EXPECT_EQ(events.size(), 2u) << "no wrap-around at either end";
    EXPECT_EQ(tabs.List()->GetSelectedIndex(), 1);
}

TEST_F(TabContainers, PressesRaiseClickedAndSelectWithTheLeftButtonOnly)
{
    AddThree();
    // Tab 0 was selected while the tabs were added, so this press has nothing to select and
    // reports the click alone.
    PressOn(*tabs.Tabs()[0].button);
    EXPECT_EQ(events, (std::vector<std::string>{"clicked 0 1"})) << "the selected tab is only clicked";
    events.clear();
    // A right press is reported but leaves the selection alone and starts no drag.
    PressOn(*tabs.Tabs()[2].button, UI::kMouseRight);
    EXPECT_EQ(events, (std::vector<std::string>{"clicked 2 2"}));
    EXPECT_EQ(tabs.GetSelectedTab(), 0);
    EXPECT_EQ(tabs.DraggedButton(), nullptr);
    events.clear();
    const Platform::Point at = Centre(*tabs.Tabs()[1].button);
    // Checked between press and release: selecting happens on the press, before the click is
    // reported, and the pressed button holds the capture until the release.
    input.PressAt(at.x, at.y);
    EXPECT_EQ(events, (std::vector<std::string>{"selected 1", "clicked 1 1"}));
    EXPECT_EQ(tabs.DraggedButton(), tabs.Tabs()[1].button);
    EXPECT_EQ(ui.Root().GetCapture(), tabs.Tabs()[1].button);
    input.ReleaseAt(at.x, at.y);
    EXPECT_EQ(tabs.DraggedButton(), nullptr);
    EXPECT_EQ(ui.Root().GetCapture(), nullptr);
}

TEST_F(TabContainers, SwappingTheSelectedTabReportsItsNewIndexFirst)
{
    AddThree();
    tabs.SelectTab(1);
    events.clear();
    UI::Frame* page = tabs.Tabs()[1].page;
    // The selection follows the tab and not the index. Its new index is reported before the swap,
    // so a listener for the swap already sees the right selection.
    tabs.SwapTabs(1, 2);
    EXPECT_EQ(events, (std::vector<std::string>{"selected 2", "swapped 1 2"}));
    EXPECT_EQ(tabs.GetSelectedTab(), 2);
    EXPECT_EQ(tabs.Tabs()[2].page, page);
    EXPECT_EQ(tabs.Tabs()[2].name, L"Two");
    EXPECT_EQ(tabs.List()->Items()[2]->GetText(), L"Two");
    EXPECT_EQ(tabs.List()->GetSelectedIndex(), 2);
    // Widths in the new order are 100, 60 and 80, which gives starts at 0, 100 and 160.
    EXPECT_EQ(ButtonXs(), (std::vector<float>{0.0f, 100.0f, 160.0f})) << "buttons placed in the new order";
    events.clear();
    tabs.SwapTabs(0, 1);
    EXPECT_EQ(events, (std::vector<std::string>{"swapped 0 1"})) << "the selected tab did not move";
}

TEST_F(TabContainers, RemovingTabsKeepsTheIndexUnlessTheLastGoes)
{
    AddThree();
    tabs.SelectTab(1);
    events.clear();
    // The third tab moves into index 1 and the index stays there without an event. As no selection
    // is made, that tab's page remains hidden.
    tabs.RemoveTab(1);
    EXPECT_EQ(tabs.GetSelectedTab(), 1) << "the index is kept, as written";
    EXPECT_TRUE(events.empty());
    EXPECT_FALSE(tabs.Tabs()[1].page->IsVisible());
    EXPECT_EQ(tabs.List()->Items().size(), 2u);
    // Index 1 is now the last tab, so keeping it would point past the end; the selection goes to 0
    // and is reported.
    tabs.RemoveTab(1);
    EXPECT_EQ(events, (std::vector<std::string>{"selected 0"})) << "a removed last tab selects the new last";
    tabs.RemoveTab(0);
    EXPECT_EQ(tabs.GetSelectedTab(), -1);
    EXPECT_EQ(tabs.PagesContainer()->Children().Count(), 0);
    // With no tabs left the index is -1, and a further removal throws instead of being ignored.
    EXPECT_THROW(tabs.RemoveTab(0), std::out_of_range);

    AddThree();
    // Clearing everything takes the selection to -1 quietly, without a selected event.
    tabs.RemoveAllTabs();
    EXPECT_EQ(tabs.GetTabCount(), 0);
    EXPECT_EQ(tabs.GetSelectedTab(), -1);
    EXPECT_TRUE(tabs.List()->Items().empty());
    EXPECT_TRUE(events.empty());
}

TEST_F(TabContainers, TheStripScrollsToTabsAndTheArrowsFollowTheEdges)
{
    AddThree();
    tabs.SetSize(200.0f, 300.0f);
    // Read from the container because the three buttons take their own widths out of the 200.
    const float strip = tabs.ButtonsContainer()->GetWidth();
    EXPECT_EQ(tabs.ScrollOffset(), 0.0f);
    EXPECT_FALSE(tabs.ScrollLeftButton()->IsEnabled());
    EXPECT_TRUE(tabs.ScrollRightButton()->IsEnabled());
    tabs.SelectTab(2);
    const UI::TabButton& last = *tabs.Tabs()[2].button;
    // The buttons end at 240, so scrolling this one fully into view with one unit to spare gives
    // an offset of strip - 241. The wheel check further down uses the same number.
    EXPECT_EQ(last.GetX() + last.GetWidth() + tabs.ScrollOffset(), strip - 1.0f) << "one unit inside the strip";
    EXPECT_TRUE(tabs.ScrollLeftButton()->IsEnabled());
    EXPECT_FALSE(tabs.ScrollRightButton()->IsEnabled());
    EXPECT_TRUE(input.Wheel(L"tabs.buttons_container", -1));
    EXPECT_EQ(tabs.ScrollOffset(), strip - 241.0f) << "toward the user: no tab past the right edge";
    EXPECT_TRUE(input.Wheel(L"tabs.buttons_container", 1));
    // The wheel stops with a tab's left edge on the strip's left edge: the second tab starts at
    // 100, so the offset is -100.
    EXPECT_EQ(tabs.ScrollOffset(), -tabs.Tabs()[1].button->GetX()) << "away from the user: to the left edge tab";
    tabs.SetSize(400.0f, 300.0f);
    EXPECT_EQ(tabs.ScrollOffset(), 0.0f) << "no offset without overflow";
}

TEST_F(TabContainers, TheTabListOpensChoosesAndClosesOnAnOutsidePress)
{
    AddThree();
    // At 200 the tabs overflow, and only then is the list button visible and able to be pressed.
    tabs.SetSize(200.0f, 300.0f);
    input.Tick(16);
    UI::TabList& list = *tabs.List();
    UI::Control* tooltip = tabs.TabListButton()->GetTooltipPart(0);
    ASSERT_NE(tooltip, nullptr);
    EXPECT_EQ(tooltip->GetTextInterface()->GetText(), L"Click to show the tab list");
    PressOn(*tabs.TabListButton());
    ASSERT_TRUE(list.IsVisible());
    EXPECT_EQ(ui.Root().GetFocus(), &list);
    EXPECT_EQ(tooltip->GetTextInterface()->GetText(), L"Click to hide the tab list");
    // The list has just been shown; the tick lets its items take their places before one is aimed
    // at.
    input.Tick(16);

    const Platform::Point item = Centre(*list.Items()[2]);
    input.PressAt(item.x, item.y);
    input.ReleaseAt(item.x, item.y);
    EXPECT_FALSE(list.IsVisible());
    EXPECT_EQ(tabs.GetSelectedTab(), 2);

    PressOn(*tabs.TabListButton());
    ASSERT_TRUE(list.IsVisible());
    const Platform::Point page = Centre(*tabs.PagesContainer());
    input.PressAt(page.x, page.y);
    input.ReleaseAt(page.x, page.y);
    EXPECT_FALSE(list.IsVisible()) << "a press on the page hides the list";

    PressOn(*tabs.TabListButton());
    // This press also falls outside the list, and an outside press hides it. The button must not
    // open it again in the same press.
    PressOn(*tabs.TabListButton());
    EXPECT_FALSE(list.IsVisible()) << "the button toggles it closed";
}

TEST_F(TabContainers, DraggingATabOverItsNeighbourSwapsThem)
{
    tabs.drag_enabled = true;
    AddThree();
    input.Tick(16);
    // Taken before the drag, because the swap moves the buttons and would change the target.
    const UI::RectF second = tabs.Tabs()[1].button->GetScreenRect();
    const Platform::Point first = Centre(*tabs.Tabs()[0].button);
    input.PressAt(first.x, first.y);
    // The second button covers 100 to 180, so the pointer goes to 178. After the swap the dragged
    // tab covers 80 to 180 and is still under the pointer.
    input.DragTo(int(second.right) - 2, first.y);
    input.Tick(16);
    // The pressed tab was selected already, so the press is only a click. The selection event
    // belongs to the swap and comes before it.
    EXPECT_EQ(events, (std::vector<std::string>{"clicked 0 1", "selected 1", "swapped 0 1"}));
    EXPECT_EQ(tabs.Tabs()[1].name, L"One");
    EXPECT_EQ(tabs.DraggedButton(), tabs.Tabs()[1].button) << "the drag goes on with the same button";
    input.ReleaseAt(int(second.right) - 2, first.y);
    EXPECT_EQ(tabs.DraggedButton(), nullptr);

    // The tab now at index 1 is dragged far left, over its neighbour, and must stay where it is.
    tabs.drag_enabled = false;
    events.clear();
    const Platform::Point again = Centre(*tabs.Tabs()[1].button);
    input.PressAt(again.x, again.y);
    input.DragTo(0, again.y);
    input.Tick(16);
    EXPECT_EQ(tabs.Tabs()[1].name, L"One") << "without dragging on, nothing moves";
    input.ReleaseAt(0, again.y);
}

TEST_F(TabContainers, SwapsAtTheStripsEdgeWaitBetweenSteps)
{
    tabs.drag_enabled = true;
    for (const wchar_t* name : {L"One", L"Two", L"Three"}) tabs.AddTab(name);
    // These buttons keep the widths their names give them, so the overflow at 150 is asserted and
    // not assumed.
    tabs.SetSize(150.0f, 300.0f);
    input.Tick(16);
    ASSERT_TRUE(tabs.IsOverflowing());
    events.clear();
    const Platform::Point first = Centre(*tabs.Tabs()[0].button);
    input.PressAt(first.x, first.y);
    // One pixel inside the container's right edge, which is past the end of the strip because the
    // list and right arrow buttons take up room there.
    const int right = int(tabs.GetScreenRect().right) - 1;
    input.DragTo(right, first.y);
    input.Tick(16);
    EXPECT_EQ(events.back(), "swapped 0 1");
    // The swap moves the same button object to index 1. Its right edge plus the offset must lie
    // inside the strip, so the dragged tab stays in view.
    const UI::TabButton& dragged = *tabs.Tabs()[1].button;
    EXPECT_LT(dragged.GetX() + dragged.GetWidth() + tabs.ScrollOffset(), tabs.ButtonsContainer()->GetWidth())
        << "scrolled to the moved tab";
    // The pointer does not move from here on, so further swaps come from time passing alone.
    // Another 16 is too short a wait and 250 more is enough; without the wait the tab would run to
    // the end at once.
    input.Tick(16);
    EXPECT_EQ(events.back(), "swapped 0 1") << "the next step at the edge waits";
    input.Tick(250);
    EXPECT_EQ(events.back(), "swapped 1 2");
    EXPECT_EQ(tabs.Tabs()[2].name, L"One");
    EXPECT_EQ(tabs.GetSelectedTab(), 2) << "the selection moved with the tab";
    input.ReleaseAt(right, first.y);
}

TEST_F(TabContainers, RenamingKeepsTheListAndTheButtonInStep)
{
    tabs.AddTab(L"One");
    tabs.AddTab(L"Two");
    input.Tick(16);
    UI::TabButton& button = *tabs.Tabs()[1].button;
    const float labelBefore = button.Label()->GetWidth(), before = button.GetWidth();
    // The same 50 around the label as for a single tab button, so the button's width can be
    // derived from its label's.
    EXPECT_EQ(before, labelBefore + 50.0f);
    tabs.SetTabName(1, L"Two and a much longer name");
    // The tick comes before the widths are read, so that the longer name has been measured and the
    // row laid out.
    input.Tick(16);
    EXPECT_EQ(tabs.Tabs()[1].name, L"Two and a much longer name");
    EXPECT_EQ(button.Label()->GetText(), L"Two and a much longer name");
    EXPECT_EQ(tabs.List()->Items()[1]->GetText(), L"Two and a much longer name");
    EXPECT_GT(button.Label()->GetWidth(), labelBefore);
    EXPECT_EQ(button.GetWidth() - before, button.Label()->GetWidth() - labelBefore) << "wider by the label's growth";
    EXPECT_EQ(button.GetX(), tabs.Tabs()[0].button->GetWidth()) << "laid out again";

    // One call colours both the button and the border of its page, so the two match.
    tabs.SetTabColour(1, 0xFF0000FFu);
    EXPECT_EQ(button.tab_colour, 0xFF0000FFu);
    EXPECT_EQ(tabs.Tabs()[1].page->GetBorder()->tint, 0xFF0000FFu);
    tabs.SetTabColour(1, 0);
    EXPECT_EQ(button.tab_colour, UI::GetConstantColour(L"$defaultTabColour").second) << "0 is the default colour";
}

TEST_F(TabContainers, LayoutsMakeItButItReportsAFrame)
{
    const std::unique_ptr<UI::Control> made = UI::NewControl(UI::kTabContainerItemPopupTypeId);
    ASSERT_NE(dynamic_cast<UI::TabContainerItemPopup*>(made.get()), nullptr);
    // The type name is that of a plain frame although the object is the container class, so code
    // must tell them apart by the C++ type and not by the name.
    EXPECT_EQ(made->GetTypeName(), L"Frame");
    EXPECT_FALSE(made->GetPropagateProperties());
    tabs.AddTab(L"One");
    EXPECT_EQ(tabs.Tabs()[0].button->GetTypeName(), L"Frame");
    EXPECT_EQ(tabs.List()->GetTypeName(), L"ScrollableFrame");
    EXPECT_NE(tabs.FindChildByPath(L"buttons_container.fade_bar"), nullptr);
    EXPECT_NE(tabs.FindChildByPath(L"pages_container"), nullptr);
    EXPECT_NE(tabs.FindChildByPath(L"scroll_right_button"), nullptr);

    // The copy is a frame's: the parts come along as plain controls and the source keeps working.
    std::unique_ptr<UI::Control> copy = tabs.Clone();
    EXPECT_EQ(dynamic_cast<UI::TabContainerItemPopup*>(copy.get()), nullptr);
    EXPECT_NE(copy->FindChildByPath(L"buttons_container.fade_bar"), nullptr);
    // Destroys the copy before the source is used again. If the two shared any part, adding a tab
    // afterwards would run into it.
    copy.reset();
    tabs.AddTab(L"Two");
    EXPECT_EQ(tabs.GetTabCount(), 2);
}

}  // namespace
