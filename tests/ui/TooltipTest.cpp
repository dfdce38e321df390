// Tooltip parts and context menus: attaching, showing, placing, opening and closing.
#include "ui/Frame.h"

#include "UiTestControls.h"
#include "support/ui/UiHarness.h"

#include <gtest/gtest.h>

namespace {

using UI::PointF;
using UiTest::EventFrame;

// A part measured in screen pixels (no screen scaling), w x h.
EventFrame* Part(const std::wstring& name, float w, float h, std::vector<std::string>* log = nullptr)
{
    // The result is a raw pointer. Handing it to SetTooltipPart or SetContextMenu passes ownership
    // on, unless the part was marked as not owned by its parent.
    auto* part = new EventFrame(log);
    part->SetName(name);
    part->SetScaleMode(UI::kScaleNone);
    part->SetSize(w, h);
    return part;
}

// Converts the part's screen position to pixels through the part itself, so that results compare
// directly with the pixel numbers in the tables.
PointF Placed(const UI::Control& part)
{
    const PointF screen = part.GetScreenPosition();
    return part.ToPixels(screen.x, screen.y);
}

class Tooltips : public ::testing::Test {
protected:
    // The owner: a mouse-enabled frame without scaling at (x, y), 100 x 40 pixels.
    EventFrame& Owner(float x, float y)
    {
        // Events go to the fixture's log under the name "owner", so one list shows the order of
        // owner and part events together.
        auto& owner = ui.Add<EventFrame>(L"", L"owner", x, y, 100, 40, &log);
        owner.SetScaleMode(UI::kScaleNone);
        return owner;
    }

    UiTest::UiHarness ui;
    // Holds on to the harness above, which must therefore be declared first.
    UiTest::UiDriver input{ui};
    std::vector<std::string> log;
};

TEST_F(Tooltips, DefaultPlacesPartsByIndexAndKeepsThemOnTheScreen)
{
    struct Case {
        const char* what;
        // The index chooses the placement. Part 0 goes 32 right of the pointer (550 + 32 = 582), 1
        // above the owner, 2 below it, 3 and 4 centred at the screen's top and bottom. Centring on
        // the owner gives 500 + (100 - 200) / 2 = 450.
        int32_t index;
        float ownerX, ownerY;
        int mouseX, mouseY;
        // Part 0 may overlap the edge by one pixel: 1280 - 200 + 1 = 1081 and 720 - 50 + 1 = 671.
        // Part 4 ends exactly at the edge, 720 - 50 = 670. Part 1 has no room above an owner at y
        // = 10, so it moves beside it: 500 - 200 = 300 on the left, or 100 + 100 = 200 on the
        // right.
        PointF at;
    };
    // Parts are 200 x 50 pixels on a 1280 x 720 screen; the cursor is 32 wide.
    const Case cases[] = {
        {"part 0 beside the pointer", 0, 500, 300, 550, 320, {582, 320}},
        {"part 0 past the right edge ends a pixel beyond it", 0, 1150, 300, 1200, 320, {1081, 320}},
        {"part 0 past the bottom", 0, 500, 690, 550, 700, {582, 671}},
        {"part 1 above the owner", 1, 500, 300, 550, 320, {450, 250}},
        {"part 1 at the top goes left of the owner", 1, 500, 10, 550, 20, {300, 0}},
        {"part 1 at the top goes right without room on the left", 1, 100, 10, 150, 20, {200, 0}},
        {"part 2 below the owner", 2, 500, 300, 550, 320, {450, 340}},
        {"part 3 centred at the top", 3, 500, 300, 550, 320, {540, 0}},
        {"part 3 wherever the mouse is", 3, 1100, 600, 1150, 620, {540, 0}},
        {"part 4 centred at the bottom", 4, 500, 300, 550, 320, {540, 670}},
        {"part 2 left of the screen is held at 0", 2, 0, 300, 20, 320, {0, 340}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EventFrame& owner = Owner(c.ownerX, c.ownerY);
        EventFrame* part = Part(L"part", 200, 50);
        owner.SetTooltipPart(c.index, part);
        input.MoveTo(c.mouseX, c.mouseY);
        EXPECT_EQ(ui.Root().GetTooltipOwner(), &owner);
        EXPECT_EQ(Placed(*part), c.at);
        // The owner is deleted while its tooltip is showing. The root must drop its pointer then,
        // or the next mouse move would reach a dead control.
        ui.RootFrame().Children().Delete(&owner);
        EXPECT_EQ(ui.Root().GetTooltipOwner(), nullptr);
    }
}

TEST_F(Tooltips, OnlyPartZeroFollowsTheMouseOnceShownAndLeavingHidesThem)
{
    EventFrame& owner = Owner(500, 300);
    EventFrame* first = Part(L"first", 100, 20, &log);
    EventFrame* below = Part(L"below", 100, 20, &log);
    owner.SetTooltipPart(0, first);
    owner.SetTooltipPart(2, below);
    input.MoveTo(510, 310);
    // Each part hears "shown" twice on entering, in two rounds that both go by index.
    EXPECT_EQ(log, (std::vector<std::string>{"owner enter", "first shown", "below shown", "first shown", "below shown"}));
    EXPECT_EQ(Placed(*first), (PointF{542, 310}));
    // Moves the part to a place no rule would give it, so the next check can tell whether it was
    // placed again.
    below->SetScreenPosition({5, 5});
    input.MoveTo(520, 315);
    // 520 + 32 = 552: part 0 keeps its distance to the pointer on each move.
    EXPECT_EQ(Placed(*first), (PointF{552, 315}));
    EXPECT_EQ(Placed(*below), (PointF{5, 5}));
    log.clear();
    input.MoveTo(100, 100);
    EXPECT_EQ(log, (std::vector<std::string>{"owner leave", "first hidden", "below hidden"}));
    EXPECT_EQ(ui.Root().GetTooltipOwner(), nullptr);
    // A part that resizes while shown is placed again.
    input.MoveTo(510, 310);
    below->SetScreenPosition({5, 5});
    below->SetSize(120, 20);
    // The new width is used for centring: 500 + (100 - 120) / 2 = 490, just below the owner at 300
    // + 40 = 340.
    EXPECT_EQ(Placed(*below), (PointF{490, 340}));
    // Disabling the owner ends the tooltip and tells the parts.
    log.clear();
    owner.SetEnabled(false);
    EXPECT_EQ(ui.Root().GetTooltipOwner(), nullptr);
    // The mouse has not moved, so unlike before there is no "owner leave", only the parts' own
    // messages.
    EXPECT_EQ(log, (std::vector<std::string>{"first hidden", "below hidden"}));
}

TEST_F(Tooltips, ReplacingAnOwnedPartDeletesItAndABorrowedOneIsDetached)
{
    EventFrame& owner = Owner(500, 300);
    bool ownedGone = false, borrowedGone = false;
    EventFrame* owned = Part(L"owned", 10, 10);
    owned->destroyed = &ownedGone;
    // The test keeps ownership here. The part must be detached from the owner before this pointer
    // deletes it at the end of the test, since the owner lives on in the fixture.
    auto borrowed = std::unique_ptr<EventFrame>(Part(L"borrowed", 10, 10));
    borrowed->destroyed = &borrowedGone;
    // Has to be set before the part is replaced, because replacing decides by it whether to delete
    // or only to detach.
    borrowed->SetOwnedByParent(false);
    owner.SetTooltipPart(0, owned);
    owner.SetTooltipPart(1, borrowed.get());
    EXPECT_EQ(owner.GetTooltipPartCount(), 2);
    EXPECT_EQ(borrowed->GetRoot(), &ui.Root());
    owner.SetTooltipPart(0, Part(L"new0", 10, 10));
    owner.SetTooltipPart(1, Part(L"new1", 10, 10));
    EXPECT_TRUE(ownedGone);
    EXPECT_FALSE(borrowedGone);
    // Without a root the borrowed part is out of the tree, yet still alive for its real owner.
    EXPECT_EQ(borrowed->GetRoot(), nullptr);
    EXPECT_EQ(owner.GetTooltipPartCount(), 2);
    // By name, whoever owns it; removing keeps the part.
    owner.DeleteTooltipPartByName(L"new1");
    EXPECT_EQ(owner.GetTooltipPart(1), nullptr);
    // Fetched before the removal, which empties the slot and would leave no way to reach the part.
    UI::Control* kept = owner.GetTooltipPart(0);
    owner.RemoveTooltipPart(0);
    EXPECT_EQ(owner.GetTooltipPartCount(), 0);
    EXPECT_EQ(kept->GetRoot(), nullptr);
    // Removing handed the part back to the caller, who now has to delete it.
    delete kept;
}

class Menus : public Tooltips {
protected:
    // An owner at (300, 200) whose 100 x 60 pixel menu opens for the buttons given.
    EventFrame& WithMenu(uint32_t buttons)
    {
        // The owner covers (300, 200) to (400, 240), so clicks at (320, 210) land on it.
        EventFrame& owner = Owner(300, 200);
        owner.SetContextMenu(Part(L"menu", 100, 60, &log));
        owner.SetContextMenuButtons(buttons);
        return owner;
    }
};

TEST_F(Menus, OpenBesideTheCursorAndStayOnTheScreen)
{
    struct Case {
        const char* what;
        float ownerX, ownerY;
        int x, y;
        // Right of the cursor is x + 32 = 352. At the right edge the menu goes left, to 1250 - 100
        // - 1 = 1149. At the bottom it is pulled up to 720 - 60 - 1 = 659, keeping a pixel free
        // where a tooltip overlaps by one.
        PointF at;
    };
    const Case cases[] = {
        {"right of the cursor", 300, 200, 320, 210, {352, 210}},
        {"left of the cursor at the right edge", 1180, 200, 1250, 210, {1149, 210}},
        {"pulled up from the bottom, beside the cursor", 300, 680, 320, 700, {352, 659}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EventFrame& owner = Owner(c.ownerX, c.ownerY);
        owner.SetContextMenu(Part(L"menu", 100, 60));
        owner.SetContextMenuButtons(UI::kMouseRight);
        input.ClickAt(c.x, c.y, UI::kMouseRight);
        ASSERT_TRUE(owner.IsContextMenuOpen());
        EXPECT_EQ(Placed(*owner.GetContextMenu()), c.at);
        // Deleting the owner with its menu open must also clear the root's popup owner.
        ui.RootFrame().Children().Delete(&owner);
        EXPECT_EQ(ui.Root().GetPopupOwner(), nullptr);
    }
}

TEST_F(Menus, OpenOnlyForTheirButtonsAndTakeTheFocus)
{
    EventFrame& owner = WithMenu(UI::kMouseRight);
    auto& box = ui.Add<EventFrame>(L"", L"box", 10, 10, 50, 20, &log, true);
    ui.Root().SetFocus(&box);
    input.ClickAt(320, 210, UI::kMouseLeft);
    EXPECT_FALSE(owner.IsContextMenuOpen());
    // Focus is given back to the box, as the left click may have moved it, so that the blur looked
    // for below comes from opening the menu.
    ui.Root().SetFocus(&box);
    log.clear();
    input.ClickAt(320, 210, UI::kMouseRight);
    EXPECT_TRUE(owner.IsContextMenuOpen());
    EXPECT_EQ(ui.Root().GetFocus(), nullptr);
    EXPECT_NE(std::find(log.begin(), log.end(), "box blur"), log.end());
    // A press outside the open menu closes it; one inside reaches it.
    const PointF menuAt = Placed(*owner.GetContextMenu());
    input.ClickAt(int(menuAt.x) + 10, int(menuAt.y) + 10, UI::kMouseLeft);
    EXPECT_TRUE(owner.IsContextMenuOpen());
    EXPECT_NE(std::find(log.begin(), log.end(), "menu down 1"), log.end());
    // This point is clear of the menu, the owner and the box, so closing is the press's only
    // effect to see.
    input.ClickAt(5, 700, UI::kMouseLeft);
    EXPECT_FALSE(owner.IsContextMenuOpen());
}

TEST_F(Menus, AReplacedOpenMenuOpensWhereTheOldOneWasAndTheApplicationsKeyOpensAtTheCentre)
{
    EventFrame& owner = WithMenu(UI::kMouseRight);
    input.ClickAt(320, 210, UI::kMouseRight);
    const PointF at = Placed(*owner.GetContextMenu());
    bool oldGone = false;
    // The flag outlives the menu; the menu itself cannot be asked after it has been replaced.
    static_cast<EventFrame*>(owner.GetContextMenu())->destroyed = &oldGone;
    owner.SetContextMenu(Part(L"second", 300, 300));
    EXPECT_TRUE(oldGone);
    EXPECT_TRUE(owner.IsContextMenuOpen());
    // The new menu is 300 x 300 and still fits at (352, 210), so keeping the old position needs no
    // correction at the edges.
    EXPECT_EQ(Placed(*owner.GetContextMenu()), at);
    // Setting no menu closes the open one and clears the popup owner.
    owner.SetContextMenu(nullptr);
    EXPECT_EQ(ui.Root().GetPopupOwner(), nullptr);

    owner.SetContextMenu(Part(L"menu", 100, 60));
    owner.SetAcceptsFocus(true);
    ui.Root().SetFocus(&owner);
    input.Key(Platform::VK_APPS);
    EXPECT_FALSE(owner.IsContextMenuOpen());  // the key is not the menu's yet
    owner.SetContextMenuKey(true);
    ui.Root().SetFocus(&owner);
    // Moves the pointer far away, so that a menu placed by the cursor could not end up at the
    // expected point.
    input.MoveTo(5, 5);
    input.Key(Platform::VK_APPS);
    ASSERT_TRUE(owner.IsContextMenuOpen());
    // The owner's centre: 300 + 100 / 2 = 350 and 200 + 40 / 2 = 220. The menu's top left corner
    // goes there.
    EXPECT_EQ(Placed(*owner.GetContextMenu()), (PointF{350, 220}));
}

}  // namespace
