// The purchase window over a recording session with vendor inventories: its numbered
// tabs, the sizes the widest and highest grids give it, what its close sends and what it
// leaves on the game cursor.
#include "ingameui/windows/PurchaseWindow.h"

#include "ItemWindowsFixture.h"
#include "ingameui/items/ItemGrids.h"
#include "ui/InputEvents.h"
#include "ui/controls/ClickableFrame.h"
#include "ui/controls/Label.h"
#include "ui/controls/TabButton.h"
#include "ui/controls/TabContainer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Checks a tabbed window that is filled from a list of inventory ids: Open makes a tab for each id
// and, with a session bound, a grid on its page, then sizes the window from the grids. Close hides
// it, drops the content and, depending on its argument and the cursor mode, sends a message or
// releases the cursor. The tests seed inventories before Open and read the results from the
// window, the session's record and host_.
class Purchase : public WindowsTest::ItemWindows {
protected:
    Purchase()
    {
        window_ = new UI::PurchaseWindow();
        ui.RootFrame().Children().Append(window_);
        window_->SetVisible(false);
        window_->SetSession(&Session());
    }
    // Read from the live control, so the expected heights follow whatever size the tab buttons
    // take.
    float BarHeight() const { return window_->Tabs()->ButtonsContainer()->GetHeight(); }

    UI::PurchaseWindow* window_ = nullptr;
};

TEST_F(Purchase, ThreeInventoriesGiveThreeNumberedTabsSizedByTheLargestGrids)
{
    // 70 is the widest with 12 columns and 71 the highest with 8 rows, so the expected size has to
    // combine two different grids.
    AddInventory(70, 12, 5, 1);
    AddInventory(71, 4, 8, 1);
    AddInventory(72, 2, 2, 1);
    window_->Open({70, 71, 72});
    ASSERT_TRUE(window_->IsVisible());
    UI::TabContainerItemPopup* tabs = window_->Tabs();
    ASSERT_NE(tabs, nullptr);
    std::vector<std::wstring> names;
    for (const UI::TabEntry& tab : tabs->Tabs()) names.push_back(tab.button->Label()->GetText());
    EXPECT_EQ(names, (std::vector<std::wstring>{L"-1-", L"-2-", L"-3-"}));

    const std::vector<UI::ShopItemGrid*>& grids = window_->Grids();
    ASSERT_EQ(grids.size(), 3u);
    for (uint32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(grids[i]->InventoryId(), 70 + i);
        EXPECT_FALSE(grids[i]->OwnSet());
        // The tag is the place in the list given to Open: 0 for inventory 70, 2 for inventory 72.
        EXPECT_EQ(grids[i]->TagValue(), i);
        EXPECT_EQ(grids[i]->GetParent(), tabs->Tabs()[i].page);
        EXPECT_FLOAT_EQ(grids[i]->GetX(), 5.0f);
        EXPECT_FLOAT_EQ(grids[i]->GetY(), 5.0f);
    }
    const float widest = grids[0]->GetWidth(), highest = grids[1]->GetHeight();
    // Guards the premise of the sums below: if one grid were both widest and highest, they could
    // not tell a maximum from the size of a single grid.
    ASSERT_GT(widest, grids[1]->GetWidth());
    ASSERT_GT(highest, grids[0]->GetHeight());
    // The grid's offset of 5 is matched by 5 on the far side, which makes the 10.
    EXPECT_FLOAT_EQ(tabs->GetWidth(), widest + 10.0f);
    EXPECT_FLOAT_EQ(tabs->GetHeight(), highest + BarHeight() + 10.0f);
    const UI::Label& caption = window_->Caption();
    EXPECT_EQ(caption.GetText(), L"Select Items To Buy");
    EXPECT_FLOAT_EQ(tabs->GetY(), caption.GetY() + caption.GetHeight() + 10.0f);
    EXPECT_FLOAT_EQ(window_->GetWidth(), tabs->GetWidth());
    EXPECT_FLOAT_EQ(window_->GetHeight(), tabs->GetY() + tabs->GetHeight());

    // A second vendor replaces the content.
    window_->Open({72});
    // There was no Close in between, so Open itself has to remove the three old tabs, and the
    // width shrinks to that of the small grid.
    EXPECT_EQ(window_->Tabs()->GetTabCount(), 1);
    ASSERT_EQ(window_->Grids().size(), 1u);
    EXPECT_FLOAT_EQ(window_->GetWidth(), window_->Grids()[0]->GetWidth() + 10.0f);
}

TEST_F(Purchase, AnEmptyListShowsAnEmptyTabContainer)
{
    window_->Open({});
    ASSERT_TRUE(window_->IsVisible());
    ASSERT_NE(window_->Tabs(), nullptr);
    EXPECT_EQ(window_->Tabs()->GetTabCount(), 0);
    // With no grid the largest size counts as 0, which leaves the margins of 5 + 5 and, in the
    // height, the button bar.
    EXPECT_FLOAT_EQ(window_->Tabs()->GetWidth(), 10.0f);
    EXPECT_FLOAT_EQ(window_->Tabs()->GetHeight(), BarHeight() + 10.0f);
}

TEST_F(Purchase, ClosingEndsTheInteractionOnceAndLetsGoOfAReferenceHold)
{
    AddInventory(70, 12, 5, 1);
    // The two effects of closing are independent: sendEnd decides about the message 2e, cursor
    // mode 3 about releasing the hold. The third row therefore releases without sending, and the
    // last shows that a hidden window does neither.
    const struct {
        const char* what;
        bool shown;
        bool sendEnd;
        int32_t cursorMode;
        std::string sent;
        size_t holds;
    } cases[] = {
        {"held by reference", true, true, 3, "2e", 1},
        {"held in the cursor inventory", true, true, 1, "2e", 0},
        {"closed by the in-game interface", true, false, 3, "", 1},
        {"already hidden", false, true, 3, "", 0},
    };
    for (const auto& c : cases) {
        window_->Open({70});
        window_->SetVisible(c.shown);
        host_.mode = c.cursorMode;
        host_.holds.clear();
        // Discards what opening may have recorded, so that the comparison below sees only what
        // Close sends.
        Sent();
        window_->Close(c.sendEnd);
        EXPECT_FALSE(window_->IsVisible()) << c.what;
        EXPECT_EQ(Sent(), c.sent) << c.what;
        ASSERT_EQ(host_.holds.size(), c.holds) << c.what;
        if (c.holds == 1) {
            // Letting go is itself a hold call, with mode 0 and item 0.
            EXPECT_EQ(host_.holds[0].mode, 0) << c.what;
            EXPECT_EQ(host_.holds[0].itemId, 0u) << c.what;
        }
        // The hidden row is left out: nothing is claimed there about the content.
        if (c.shown) EXPECT_EQ(window_->Tabs(), nullptr) << c.what;
    }
    window_->Close(true);
    EXPECT_EQ(Sent(), "") << "a second close sends nothing";
}

TEST_F(Purchase, TheCloseButtonSendsTheEndAndEscapeOnlyHides)
{
    AddInventory(70, 12, 5, 1);
    window_->Open({70});
    UI::KeyEvent escape;
    escape.key = 27;
    window_->OnKeyDown(escape);
    EXPECT_FALSE(window_->IsVisible());
    EXPECT_NE(window_->Tabs(), nullptr) << "Escape keeps the content";
    EXPECT_EQ(Sent(), "");

    // Opens over the content that Escape left behind; the close button then takes the path that
    // does send.
    window_->Open({70});
    Click(*window_->CloseButton());
    EXPECT_FALSE(window_->IsVisible());
    EXPECT_EQ(Sent(), "2e");

    window_->SetSession(nullptr);
    window_->Open({70});
    // The tab comes from the id list alone, while a grid needs a session to be built from.
    EXPECT_EQ(window_->Tabs()->GetTabCount(), 1) << "without a session the tabs stay empty";
    EXPECT_TRUE(window_->Grids().empty());
    window_->Close(true);
    EXPECT_EQ(Sent(), "");
}

}  // namespace
