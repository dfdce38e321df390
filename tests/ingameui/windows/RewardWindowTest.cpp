// The reward window over a recording session with an offered inventory: its size from
// the grid and the grid's border, "Choose Later", Escape, and a second opening.
#include "ingameui/windows/RewardWindow.h"

#include "ItemWindowsFixture.h"
#include "ingameui/items/ItemGrids.h"
#include "ui/InputEvents.h"
#include "ui/controls/ClickableFrame.h"
#include "ui/controls/Label.h"
#include "ui/controls/Popup.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Checks a window that offers one inventory in a single grid. Open replaces the grid and sizes the
// window around it, Escape merely hides, and Close hides, removes the grid and may send a message
// or release the cursor. Inventories 80 and 81 are seeded in different sizes, so a stale grid
// shows in both the id and the width.
class Reward : public WindowsTest::ItemWindows {
protected:
    Reward()
    {
        window_ = new UI::RewardWindow();
        ui.RootFrame().Children().Append(window_);
        window_->SetVisible(false);
        window_->SetSession(&Session());
        AddInventory(80, 10, 6, 1);
        AddInventory(81, 3, 2, 1);
    }
    UI::RewardWindow* window_ = nullptr;
};

TEST_F(Reward, TheWindowIsSizedByTheGridAndItsBorder)
{
    window_->Open(80);
    ASSERT_TRUE(window_->IsVisible());
    const UI::ShopItemGrid* grid = window_->Grid();
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->InventoryId(), 80u);
    EXPECT_FALSE(grid->OwnSet());
    EXPECT_EQ(grid->TagValue(), 0u);
    EXPECT_EQ(window_->Children().At(0), grid) << "the grid is drawn first";
    const float left = grid->GetBorderLeft().Width(), right = grid->GetBorderRight().Width();
    const float top = grid->GetBorderTop().Height(), bottom = grid->GetBorderBottom().Height();
    // A border of zero would let the sums below pass even if the window left the borders out.
    ASSERT_GT(left, 0.0f);
    ASSERT_GT(top, 0.0f);
    const UI::Frame* titleBar = window_->TitleBar();
    const UI::Label& caption = window_->Caption();
    EXPECT_EQ(caption.GetText(), L"Select One Reward");
    EXPECT_FLOAT_EQ(caption.GetY(), titleBar->GetY() + titleBar->GetHeight() + 10.0f);
    // The grid is moved in by its left border, so the border has room inside the window.
    EXPECT_FLOAT_EQ(grid->GetX(), left);
    EXPECT_FLOAT_EQ(window_->GetWidth(), left + grid->GetWidth() + right);
    // From the top: the end of the title bar, a gap of 10, the caption, the top border, another
    // gap of 10, the grid and the bottom border.
    EXPECT_FLOAT_EQ(window_->GetHeight(), titleBar->GetY() + titleBar->GetHeight() + 10.0f + caption.GetHeight() +
                                               top + 10.0f + grid->GetHeight() + bottom);
}

TEST_F(Reward, ChooseLaterEndsTheInteractionAndEscapeOnlyHides)
{
    const auto* tooltip = dynamic_cast<const UI::Popup*>(window_->CloseButton()->GetTooltipPart(1));
    // The cast also gives null for a part of another type, so this stops the test before the
    // pointer is used.
    ASSERT_NE(tooltip, nullptr);
    EXPECT_EQ(tooltip->GetText(), L"Choose Later");

    window_->Open(80);
    UI::KeyEvent escape;
    escape.key = 27;
    window_->OnKeyDown(escape);
    EXPECT_FALSE(window_->IsVisible());
    // The grid that stays behind sets up the next step, an opening over old content.
    EXPECT_NE(window_->Grid(), nullptr);
    EXPECT_EQ(Sent(), "");

    window_->Open(81);  // a second opening with the old grid still there
    ASSERT_NE(window_->Grid(), nullptr);
    EXPECT_EQ(window_->Grid()->InventoryId(), 81u);
    int grids = 0;
    for (UI::Control* child : window_->Children().List()) grids += dynamic_cast<UI::ShopItemGrid*>(child) != nullptr;
    EXPECT_EQ(grids, 1);

    // Mode 3 is a hold by reference, which closing has to release; mode 1 in the next test is left
    // alone.
    host_.mode = 3;
    Click(*window_->CloseButton());
    EXPECT_FALSE(window_->IsVisible());
    EXPECT_EQ(window_->Grid(), nullptr);
    EXPECT_EQ(Sent(), "2e");
    ASSERT_EQ(host_.holds.size(), 1u) << "the reward held by reference goes";
    EXPECT_EQ(host_.holds[0].mode, 0);

    // The first close emptied the record and hid the window, so a second 2e could come only from
    // this call.
    window_->Close(true);
    EXPECT_EQ(Sent(), "") << "closing a hidden window sends nothing";
}

TEST_F(Reward, AClosedWindowOpensWithOnlyTheNewRewards)
{
    window_->Open(80);
    host_.mode = 1;
    window_->Close(false);
    EXPECT_EQ(Sent(), "");
    EXPECT_TRUE(host_.holds.empty()) << "an item of the cursor inventory stays";
    window_->Open(81);
    ASSERT_NE(window_->Grid(), nullptr);
    EXPECT_EQ(window_->Grid()->InventoryId(), 81u);
    // The width comes from the 3 columns of inventory 81 alone; nothing remains of the 10 columns
    // shown before.
    EXPECT_FLOAT_EQ(window_->GetWidth(),
                    window_->Grid()->GetWidth() + window_->Grid()->GetBorderLeft().Width() +
                        window_->Grid()->GetBorderRight().Width());
}

}  // namespace
