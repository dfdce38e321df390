// The stash panel and its tab edit window over a recording session with seeded tabs:
// which tabs show and in what order, the remove-only notice, when a tab's contents are
// asked for, the grids that arrive, the moves a drag sends, the right click, the live
// preview and what applying and cancelling send and restore.
#include "ingameui/windows/StashPanel.h"

#include "ItemWindowsFixture.h"
#include "ingameui/items/ItemGrids.h"
#include "ingameui/windows/StashTabEditWindow.h"
#include "ui/UIManager.h"
#include "ui/UIRoot.h"
#include "ui/controls/ClickableFrame.h"
#include "ui/controls/Label.h"
#include "ui/controls/TabButton.h"
#include "ui/controls/TabContainer.h"
#include "ui/controls/TextBox.h"
#include "ui/controls/TimerControl.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Network::StashTabRecord;

// name, display order, hidden, remove-only, customisable, colour; inventory id 0.
StashTabRecord Tab(const wchar_t* name, uint16_t order, bool hidden = false, bool removeOnly = false,
                   bool customisable = true, uint32_t colour = 0)
{
    StashTabRecord tab;
    tab.name = name;
    tab.position = order;
    tab.hidden = hidden ? 1 : 0;
    tab.removeOnly = removeOnly ? 1 : 0;
    tab.customisable = customisable ? 1 : 0;
    tab.colour = colour;
    return tab;
}

// Fixture with the panel and its editor side by side under the root frame, both hidden. The editor
// is bound to the session at once, the panel only in Bind, because each test first chooses its own
// list of tabs. Two numberings run through the tests: a tab index is the place in the session's
// list, a position is the place in the bar, and hidden or reordered tabs make them differ.
class Stash : public WindowsTest::ItemWindows {
protected:
    Stash()
    {
        panel_ = new UI::StashPanel();
        ui.RootFrame().Children().Append(panel_);
        panel_->SetVisible(false);
        editor_ = new UI::StashTabEditWindow();
        ui.RootFrame().Children().Append(editor_);
        editor_->SetVisible(false);
        editor_->SetSession(&Session());
        // The panel gets a function instead of the window itself and obtains the editor through
        // it.
        panel_->SetEditWindowSource([this] { return editor_; });
    }
    // The list is replaced before the panel is bound, so the bar is built from the new records.
    void Bind(std::vector<StashTabRecord> tabs)
    {
        Session().ReplaceStashTabs(std::move(tabs));
        panel_->SetSession(&Session());
    }
    // Button captions from left to right, as displayed, so a remove-only suffix is part of the
    // name.
    std::vector<std::wstring> BarNames() const
    {
        std::vector<std::wstring> names;
        for (const UI::TabEntry& tab : panel_->Tabs().Tabs()) names.push_back(tab.button->Label()->GetText());
        return names;
    }
    // Takes a position in the bar, not a tab index.
    uint32_t ButtonColour(int32_t position) const
    {
        return panel_->Tabs().Tabs()[size_t(position)].button->tab_colour;
    }
    // The session's requested tab, then none again as the session's tick would leave it.
    uint16_t TakeRequest()
    {
        // Read before it is reset, so a second call without a new request gives kNoStashTab. That
        // is how the tests tell "asked once" from "asked again".
        const uint16_t requested = Session().PendingStashTab();
        Session().RequestStashTab(Network::InstanceSession::kNoStashTab);
        return requested;
    }

    UI::StashPanel* panel_ = nullptr;
    UI::StashTabEditWindow* editor_ = nullptr;
};

constexpr uint16_t kNone = Network::InstanceSession::kNoStashTab;

TEST_F(Stash, TabsStandInAscendingDisplayOrderWithoutTheHiddenOnes)
{
    const struct {
        const char* what;
        std::vector<StashTabRecord> tabs;
        std::vector<std::wstring> bar;
        // The tab index behind each button: A, B, C with orders 2, 0, 1 stand as B, C, A, which
        // gives 1, 2, 0.
        std::vector<uint16_t> indices;
    } cases[] = {
        {"list order differs from display order",
         {Tab(L"A", 2), Tab(L"B", 0), Tab(L"C", 1)},
         {L"B", L"C", L"A"},
         {1, 2, 0}},
        {"hidden tabs get no button",
         {Tab(L"A", 0), Tab(L"Secret", 1, true), Tab(L"C", 2)},
         {L"A", L"C"},
         {0, 2}},
        {"equal orders keep their list order",
         {Tab(L"A", 3), Tab(L"B", 1), Tab(L"C", 1), Tab(L"D", 0)},
         {L"D", L"B", L"C", L"A"},
         {3, 1, 2, 0}},
        {"remove-only tabs carry the suffix",
         {Tab(L"Guild", 0, false, true), Tab(L"Mine", 1)},
         {L"Guild (Remove-only)", L"Mine"},
         {0, 1}},
        {"no tabs", {}, {}, {}},
    };
    for (const auto& c : cases) {
        Bind(c.tabs);
        EXPECT_TRUE(panel_->TabsBuilt()) << c.what;
        EXPECT_EQ(BarNames(), c.bar) << c.what;
        // Entries run parallel to the bar, and each one keeps the way back to the session's list.
        std::vector<uint16_t> indices;
        for (const UI::StashTabEntry& entry : panel_->Entries()) indices.push_back(entry.tabIndex);
        EXPECT_EQ(indices, c.indices) << c.what;
        // The width is fixed and does not depend on the tabs; the row without tabs has it too.
        EXPECT_FLOAT_EQ(panel_->Tabs().GetWidth(), UI::StashPanel::kPageSize) << c.what;
        // Unbinding has to empty the bar, which also lets the next row start from a panel without
        // tabs.
        panel_->SetSession(nullptr);
        EXPECT_FALSE(panel_->TabsBuilt()) << c.what;
        EXPECT_EQ(panel_->Tabs().GetTabCount(), 0) << c.what;
    }
}

TEST_F(Stash, OnlyCustomisableTabsTakeTheirColourAndTheHint)
{
    Bind({Tab(L"Plain", 0, false, false, false, 0xFF112233u), Tab(L"Mine", 1, false, false, true, 0xFF445566u)});
    // Gives an empty string both when the button has no such tooltip part and when the part is of
    // another type.
    const auto hint = [&](int32_t position) -> std::wstring {
        const UI::Control* part = panel_->Tabs().Tabs()[size_t(position)].button->GetTooltipPart(1);
        const auto* label = dynamic_cast<const UI::AdvancedLabel*>(part);
        return label != nullptr ? label->GetText() : L"";
    };
    // The record of the fixed tab does carry a colour; the panel has to ignore it because the tab
    // is not customisable.
    EXPECT_NE(ButtonColour(0), 0xFF112233u);
    EXPECT_EQ(hint(0), L"");
    EXPECT_EQ(ButtonColour(1), 0xFF445566u);
    EXPECT_EQ(hint(1), L"Right click to customise");
}

TEST_F(Stash, TheRemoveOnlyNoticeShowsWhileARemoveOnlyTabIsSelected)
{
    Bind({Tab(L"Mine", 0), Tab(L"Guild", 1, false, true), Tab(L"Other", 2)});
    panel_->SetVisible(true);
    const UI::Label& notice = panel_->RemoveOnlyLabel();
    EXPECT_EQ(notice.GetText(), L"This is a remove-only tab. You cannot place items in it.");
    EXPECT_EQ(notice.GetForegroundColour(), 0xFFFF0000u);
    EXPECT_TRUE(notice.GetFont().Italic());
    // The label belongs to the panel and not to a tab's page, so it does not vanish with the page
    // and has to be switched on each selection.
    EXPECT_EQ(notice.GetParent(), panel_);
    // Tab 1 comes up twice, so the notice has to return after it has been hidden once.
    const struct {
        int32_t select;
        bool shown;
    } steps[] = {{1, true}, {2, false}, {1, true}, {0, false}};
    for (const auto& step : steps) {
        panel_->Tabs().SelectTab(step.select);
        EXPECT_EQ(notice.IsVisible(), step.shown) << step.select;
    }
}

TEST_F(Stash, OpeningAsksOnceForTheShownTabAndATabWithAGridAsksNothing)
{
    AddInventory(500, 12, 12);
    // Orders 1, 0, 2 put the bar as B, A, C: positions 0, 1, 2 stand for tab indices 1, 0, 2.
    // SelectTab below takes positions, the requests carry tab indices.
    Bind({Tab(L"A", 1), Tab(L"B", 0), Tab(L"C", 2)});
    // Built while hidden: nothing asked.
    EXPECT_EQ(TakeRequest(), kNone);

    panel_->SetVisible(true);  // B (index 1) is shown first
    EXPECT_EQ(TakeRequest(), 1);
    // The contents have not arrived yet, and an update must not repeat the request.
    ui.Root().Update(16);
    EXPECT_EQ(TakeRequest(), kNone);

    ContentsArrive(0, 500);  // A's contents come while B is shown
    // Position 1 is A, whose grid was built while B was selected.
    panel_->Tabs().SelectTab(1);
    EXPECT_EQ(TakeRequest(), kNone) << "A has its grid";
    panel_->Tabs().SelectTab(2);
    EXPECT_EQ(TakeRequest(), 2);

    panel_->SetVisible(false);
    // Position 0 is B, which still has no grid. The request is not lost: it is made when the panel
    // is shown again below.
    panel_->Tabs().SelectTab(0);
    EXPECT_EQ(TakeRequest(), kNone) << "a hidden panel asks nothing";
    panel_->SetVisible(true);
    EXPECT_EQ(TakeRequest(), 1);
    EXPECT_EQ(Sent(), "") << "the session's tick sends 85, not the panel";
}

TEST_F(Stash, ContentsBuildTheTabsGridAndHiddenTabsContentsAreIgnored)
{
    AddInventory(500, 12, 12);
    AddInventory(501, 12, 12);
    AddInventory(502, 4, 4);
    Bind({Tab(L"A", 0), Tab(L"Secret", 1, true), Tab(L"C", 2)});

    // Tab 1 is hidden and has no entry, so its contents have nowhere to go; neither an entry nor a
    // page may pick them up.
    ContentsArrive(1, 501);
    for (const UI::StashTabEntry& entry : panel_->Entries()) EXPECT_EQ(entry.grid, nullptr);
    for (const UI::TabEntry& tab : panel_->Tabs().Tabs()) EXPECT_EQ(tab.page->Children().Count(), 0);

    ContentsArrive(2, 500);
    // The hidden tab takes no place in the bar, so tab index 2 is entry 1.
    const UI::StashTabEntry& entry = panel_->Entries()[1];
    ASSERT_NE(entry.grid, nullptr);
    EXPECT_EQ(entry.grid->InventoryId(), 500u);
    EXPECT_EQ(entry.grid->GetParent(), panel_->Tabs().Tabs()[1].page);
    EXPECT_FLOAT_EQ(entry.grid->GetX(), 5.0f);
    EXPECT_FLOAT_EQ(entry.grid->GetY(), 5.0f);

    // New contents replace the grid; the page never holds two.
    ContentsArrive(2, 502);
    ASSERT_NE(panel_->Entries()[1].grid, nullptr);
    EXPECT_EQ(panel_->Entries()[1].grid->InventoryId(), 502u);
    // Counts the children of the page, since the entry would show just the newest grid even if the
    // old one had stayed.
    EXPECT_EQ(panel_->Tabs().Tabs()[1].page->Children().Count(), 1);

    // A rebuilt panel makes the grids of the tabs whose contents are there.
    panel_->SetSession(&Session());
    ASSERT_NE(panel_->Entries()[1].grid, nullptr);
    EXPECT_EQ(panel_->Entries()[0].grid, nullptr);
}

TEST_F(Stash, ADragSendsMovesForExactlyThePositionsThatChanged)
{
    const struct {
        const char* what;
        std::vector<std::pair<int32_t, int32_t>> swaps;
        // 0x5a is 90, followed by the tab index and its new display order, two bytes each with the
        // high byte first: 5a 00 02 00 00 moves tab 2 to order 0.
        std::vector<std::string> sent;  // one per move, in position order
        // After (2, 0) A stands at 2 and C at 0, while B and D keep 1 and 3, so the list reads 2,
        // 1, 0, 3.
        std::vector<uint16_t> orders;   // the session's display orders afterwards, by tab index
    } cases[] = {
        {"(2, 0): the two tabs swap",
         {{2, 0}},
         {"5a 00 02 00 00", "5a 00 00 00 02"},
         {2, 1, 0, 3}},
        {"across two neighbours: one swap each",
         {{0, 1}, {1, 2}},
         {"5a 00 01 00 00", "5a 00 00 00 01", "5a 00 02 00 01", "5a 00 00 00 02"},
         {2, 0, 1, 3}},
        {"onto itself: nothing", {{1, 1}}, {}, {0, 1, 2, 3}},
    };
    for (const auto& c : cases) {
        // A swap writes the new orders into the session, so each row needs a fresh list to start
        // from.
        Bind({Tab(L"A", 0), Tab(L"B", 1), Tab(L"C", 2), Tab(L"D", 3)});
        Sent();
        std::vector<std::string> sent;
        for (const auto& [from, to] : c.swaps) {
            // Arguments are positions at the time of the call. In the second row (0, 1) puts A at
            // position 1, so (1, 2) moves A again and not B, and A ends at order 2.
            panel_->Tabs().SwapTabs(from, to);
            for (const std::string& send : recording_.TakeSends()) sent.push_back(send);
        }
        EXPECT_EQ(sent, c.sent) << c.what;
        std::vector<uint16_t> orders;
        for (const StashTabRecord& tab : Session().StashTabs()) orders.push_back(tab.position);
        EXPECT_EQ(orders, c.orders) << c.what;
        // The entries have to be renumbered along with the bar, because the next drag is compared
        // with these orders.
        for (size_t p = 0; p < panel_->Entries().size(); ++p)
            EXPECT_EQ(panel_->Entries()[p].displayOrder, p) << c.what;
        panel_->SetSession(nullptr);
    }
}

TEST_F(Stash, AMovedSelectionKeepsTheNoticeOfTheSelectedTab)
{
    Bind({Tab(L"Guild", 0, false, true), Tab(L"Mine", 1)});
    panel_->SetVisible(true);
    panel_->Tabs().SelectTab(0);
    ASSERT_TRUE(panel_->RemoveOnlyLabel().IsVisible());
    panel_->Tabs().SwapTabs(0, 1);
    // Guild now stands at position 1, but its tab index is still 0. The selection follows the tab
    // and not the place, and so does the notice.
    EXPECT_EQ(panel_->CurrentTabIndex(), 0);
    EXPECT_TRUE(panel_->RemoveOnlyLabel().IsVisible());
}

TEST_F(Stash, ARightClickOpensTheEditorOnlyOnCustomisableTabs)
{
    const struct {
        const char* what;
        int32_t position;
        int32_t button;
        // Only the press that opens the editor also selects its tab; in the other rows the first
        // tab stays selected.
        int32_t selected;
        bool opened;
    } cases[] = {
        {"right click on a fixed tab", 1, 2, 0, false},
        {"left click on a customisable tab", 2, 1, 0, false},
        {"right click on a customisable tab", 2, 2, 2, true},
    };
    for (const auto& c : cases) {
        Bind({Tab(L"A", 0), Tab(L"Fixed", 1, false, false, false), Tab(L"Mine", 2)});
        panel_->SetVisible(true);
        // Hidden by hand, so that its visibility afterwards tells of this press alone.
        editor_->SetVisible(false);
        panel_->OnTabButtonPressed(c.position, c.button);
        EXPECT_EQ(panel_->Tabs().GetSelectedTab(), c.selected) << c.what;
        EXPECT_EQ(editor_->IsVisible(), c.opened) << c.what;
        if (c.opened) {
            EXPECT_EQ(panel_->EditWindow(), editor_) << c.what;
            EXPECT_EQ(editor_->TabIndex(), 2) << c.what;
            EXPECT_EQ(editor_->Position(), 2) << c.what;
            EXPECT_EQ(editor_->NameBox().GetText(), L"Mine") << c.what;
            // Under the tab's button: the box's top edge below it, centred on it.
            const UI::RectF button = panel_->Tabs().Tabs()[2].button->GetScreenRect();
            const UI::RectF box = editor_->Box().GetScreenRect();
            // Compared in screen pixels, with half a pixel allowed for rounding.
            EXPECT_GE(box.top, button.bottom - 0.5f) << c.what;
            EXPECT_NEAR((box.left + box.right) / 2.0f, (button.left + button.right) / 2.0f, 1.0f) << c.what;
        }
        panel_->SetSession(nullptr);
    }
}

TEST_F(Stash, TheTabShowsTheEditAtOnceAndCancellingPutsTheStoredOnesBack)
{
    Bind({Tab(L"Guild", 0, false, true, true, 0), Tab(L"Mine", 1, false, false, true, 0xFF590000u)});
    panel_->SetVisible(true);
    // Button 2 is the right button, here on the tab at position 1.
    panel_->OnTabButtonPressed(1, 2);
    ASSERT_TRUE(editor_->IsVisible());
    Sent();

    editor_->NameBox().SetText(L"Gems");
    EXPECT_EQ(BarNames()[1], L"Gems");
    UI::MouseEvent left;
    left.button = UI::kMouseLeft;
    // Calls the palette's handler directly, without hit testing. Child 0 is the default colour, so
    // child 13 is the thirteenth of the fixed ones.
    editor_->Palette().OnSwatchMouseDown(editor_->Palette().Children().At(13), &left);
    EXPECT_EQ(ButtonColour(1), 0xFF0000FFu);
    EXPECT_EQ(editor_->Preview().GetBackgroundColour(), 0xFF0000FFu);

    editor_->Cancel();
    EXPECT_FALSE(editor_->IsVisible());
    // The earlier name and colour return to the button although both had been changed by the
    // preview.
    EXPECT_EQ(BarNames()[1], L"Mine");
    EXPECT_EQ(ButtonColour(1), 0xFF590000u);
    EXPECT_EQ(Sent(), "") << "cancelling sends nothing";
    EXPECT_EQ(Session().StashTabs()[1].name, L"Mine");

    // The remove-only suffix stays through the preview.
    panel_->OnTabButtonPressed(0, 2);
    // The suffix is not part of the editable name: the panel adds it to whatever is typed, and
    // again to the stored name after cancelling.
    editor_->NameBox().SetText(L"Shared");
    EXPECT_EQ(BarNames()[0], L"Shared (Remove-only)");
    editor_->Cancel();
    EXPECT_EQ(BarNames()[0], L"Guild (Remove-only)");
}

}  // namespace
