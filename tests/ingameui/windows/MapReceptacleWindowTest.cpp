// The map receptacle window over recording sessions: its grid follows the bound
// session's map device inventory, "Activate" sends 94 once and the close button nothing.
#include "ingameui/windows/MapReceptacleWindow.h"

#include "ItemWindowsFixture.h"
#include "ingameui/items/ItemGrids.h"
#include "ui/controls/ClickableFrame.h"

#include <gtest/gtest.h>

namespace {

// Checks a window whose single item grid follows the map device inventory id of the bound session.
// The constructor attaches the window to the root frame, seeds inventory 90 and sets its id before
// it binds, so each test starts with a grid in place. Tests then rebind or click, and read back
// the grid, the visibility and the bytes sent.
class Receptacle : public WindowsTest::ItemWindows {
protected:
    Receptacle()
    {
        window_ = new UI::MapReceptacleWindow();
        ui.RootFrame().Children().Append(window_);
        AddInventory(90, 2, 2);  // clear of the button below it
        Session().SetMapDeviceInventoryId(90);
        window_->SetSession(&Session());
    }
    UI::MapReceptacleWindow* window_ = nullptr;
};

TEST_F(Receptacle, RebindingReplacesTheGridAndNoSessionLeavesNone)
{
    ASSERT_NE(window_->Grid(), nullptr);
    EXPECT_EQ(window_->Grid()->InventoryId(), 90u);
    EXPECT_TRUE(window_->Grid()->OwnSet());
    EXPECT_FLOAT_EQ(window_->Grid()->GetX(), 214.0f);
    EXPECT_FLOAT_EQ(window_->Grid()->GetY(), 297.0f);
    EXPECT_FLOAT_EQ(window_->GetWidth(), 582.0f);
    EXPECT_FLOAT_EQ(window_->GetHeight(), 662.0f);

    // This session gets an id but the test adds no inventory to it; a grid for 91 is expected all
    // the same.
    HudTest::RecordingSession other;
    other.Session().SetMapDeviceInventoryId(91);
    window_->SetSession(&other.Session());
    ASSERT_NE(window_->Grid(), nullptr);
    EXPECT_EQ(window_->Grid()->InventoryId(), 91u);
    int grids = 0;
    // Grid() shows only the current grid, so the children are counted by type to catch an old one
    // left attached.
    for (UI::Control* child : window_->Children().List())
        grids += dynamic_cast<UI::InventoryGridControl*>(child) != nullptr;
    EXPECT_EQ(grids, 1);

    window_->SetSession(nullptr);
    EXPECT_EQ(window_->Grid(), nullptr);
    for (UI::Control* child : window_->Children().List())
        EXPECT_EQ(dynamic_cast<UI::InventoryGridControl*>(child), nullptr);
}

TEST_F(Receptacle, ActivateSendsOnceAndHidesAndTheCloseButtonSendsNothing)
{
    const UI::Button& activate = window_->ActivateButton();
    EXPECT_EQ(activate.GetText(), L"activate");  // buttons show their captions lower-cased
    EXPECT_FLOAT_EQ(activate.GetX(), 197.0f);
    EXPECT_FLOAT_EQ(activate.GetY(), 526.0f);
    EXPECT_FLOAT_EQ(activate.GetWidth(), 190.0f);

    window_->SetVisible(true);
    Click(activate);
    EXPECT_FALSE(window_->IsVisible());
    // 0x5e is 94, sent without a payload. Reading with Sent() also empties the record, so the next
    // check starts from nothing.
    EXPECT_EQ(Sent(), "5e");
    // The handler is called directly with a foreign control, so it has to compare the source with
    // its own button before it sends.
    window_->OnActivateClicked(window_->CloseButton());
    EXPECT_EQ(Sent(), "") << "another control's click is not the button's";

    // Activating hid the window; without showing it again the visibility check below would pass
    // without the click.
    window_->SetVisible(true);
    Click(*window_->CloseButton());
    EXPECT_FALSE(window_->IsVisible());
    EXPECT_EQ(Sent(), "");
}

}  // namespace
