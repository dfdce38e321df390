// The inventory panel in the HUD: its grids made at each binding from the session's slot
// table, their places, and the weapon swap buttons over a session the server drives.
#include "ingameui/panels/InventoryPanel.h"

#include "HudFixture.h"
#include "ingameui/items/GemLevelUp.h"
#include "ingameui/items/ItemGrids.h"
#include "platform/Text.h"
#include "ui/controls/ClickableFrame.h"
#include "ui/layout/UiConstants.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using TestSessions::Bytes;
using UI::InventoryPanel;

// Fills the session's slot table in the constructor, ahead of any Bind in a test, because the
// panel makes its grids from that table when it is bound.
class InventoryHud : public HudTest::LocalPlayerHud {
protected:
    static constexpr uint8_t kServerWeaponSet = 96;

    InventoryHud()
    {
        // The art and the grids' places are the sample content's.
        for (uint32_t slot = 0; slot < InventoryPanel::GridCount; ++slot) {
            // Each slot gets an inventory whose id is 100 + slot, so a grid on the panel can be
            // traced back to its slot. The sizes are 12x5 for the main inventory, 5x1 for the
            // flasks and 2x2 for all others.
            Items::InventoryGrid::Header header;
            header.slot = slot;
            header.kind = slot == InventoryPanel::Flasks ? 11 : 1;
            header.width = slot == InventoryPanel::MainInventory ? 12 : slot == InventoryPanel::Flasks ? 5 : 2;
            header.height = slot == InventoryPanel::MainInventory ? 5 : slot == InventoryPanel::Flasks ? 1 : 2;
            session_->Inventories(0).ApplyAdd(100 + slot, std::make_shared<Items::InventoryGrid>(header), 0, 0);
        }
    }

    // A cast to a reference throws if the HUD holds another class here, so no null check is
    // needed.
    InventoryPanel& Panel() { return dynamic_cast<InventoryPanel&>(*hud_->Panel(UI::HudPanel::Inventory)); }
    // Counts the item containers attached to the panel and does not go through Grid(), so grids
    // left over from an earlier binding would be counted too.
    int32_t GridChildren()
    {
        int32_t count = 0;
        Panel().Children().ForEachOfType(UI::ItemContainer::TypeId, true, [&](UI::Control*) { ++count; });
        return count;
    }
    // Triggers the button directly, without a mouse, then draws one frame before the caller looks
    // at what was sent.
    void Click(UI::ButtonBase& button)
    {
        button.OnClicked();
        hud_->harness.DrawFrame();
    }
    // Plays the server's side: the message number, then the set. Tick is needed so that the
    // session handles it before the test goes on.
    void ServerWeaponSet(uint8_t set)
    {
        TestPeers::ByteWriter message;
        message.U8(kServerWeaponSet).U8(set);
        Receive(message);
        Tick();
    }
};

TEST_F(InventoryHud, NothingBeforeBindingThenTwelveGridsOfTheSlotTable)
{
    // The harness binds its own session first.
    hud_->ui->BindPlayer(nullptr, nullptr);
    // Clears requests left from the harness's own session, so that the empty check after the click
    // covers only the click.
    hud_->session.TakeRequests();
    hud_->ui->OpenPanel(&Panel(), false);
    EXPECT_EQ(GridChildren(), 0);
    // The button is there without a player, but clicking it must send no message and make no
    // request.
    Click(Panel().LeftSwapButton());
    EXPECT_EQ(Sent(), Bytes{});
    EXPECT_TRUE(hud_->session.TakeRequests().empty());

    Bind();
    // Empties what binding sent; later comparisons expect exact bytes.
    Sent();
    EXPECT_EQ(GridChildren(), InventoryPanel::GridCount);
    for (int32_t slot = 0; slot < InventoryPanel::GridCount; ++slot) {
        UI::ItemContainer* grid = Panel().Grid(static_cast<InventoryPanel::Slot>(slot));
        ASSERT_NE(grid, nullptr) << slot;
        EXPECT_EQ(grid->InventoryId(), 100u + uint32_t(slot)) << slot;
        EXPECT_TRUE(grid->OwnSet());
        EXPECT_EQ(grid->GetParent(), &Panel());
    }
    // The flask slot gets its own grid class, while the other slots are only checked as item
    // containers.
    EXPECT_NE(dynamic_cast<UI::PanelFlaskGrid*>(Panel().Grid(InventoryPanel::Flasks)), nullptr);
    // The border art goes with the grid's 12x5 size, which comes from the header made in the
    // constructor.
    EXPECT_EQ(Panel().Grid(InventoryPanel::MainInventory)->GetBorderLeft().X(),
              UI::GetImageReference(L"Art/2DArt/UIImages/Borders/12x5_InventoryBorderLeft").X());
    // Two empty image references would also agree in X, so the width shows that the art was really
    // found.
    EXPECT_GT(Panel().Grid(InventoryPanel::MainInventory)->GetBorderLeft().Width(), 0);

    // A second binding replaces the grids; the panel never holds more than twelve. The old
    // grid is marked by name: a new one may take its freed address.
    Panel().Grid(InventoryPanel::Helmet)->SetName(L"first binding");
    Bind();
    EXPECT_EQ(GridChildren(), InventoryPanel::GridCount);
    EXPECT_NE(Panel().Grid(InventoryPanel::Helmet)->GetName(), L"first binding");

    // Unbound: no grids, the buttons and the gem list stay.
    hud_->ui->BindPlayer(nullptr, nullptr);
    // Unbinding takes the grids off the panel and clears the slots, so Grid() returns null until
    // the next binding.
    EXPECT_EQ(GridChildren(), 0);
    EXPECT_EQ(Panel().Grid(InventoryPanel::Helmet), nullptr);
    EXPECT_EQ(Panel().LeftSwapButton().GetParent(), &Panel());
    EXPECT_EQ(Panel().GemLevelUpList().GetPosition(), (UI::PointF{28, 1296}));
    Click(Panel().LeftSwapButton());
    EXPECT_EQ(Sent(), Bytes{});
}

TEST_F(InventoryHud, SwapButtonsFollowTheWeaponSetAndRequestTheOther)
{
    Bind();
    Sent();
    hud_->ui->OpenPanel(&Panel(), false);
    // {weapon set the server reported, the image the buttons show, the request's byte}
    const struct {
        int serverSet;  // -1: none reported yet
        const wchar_t* image;
        uint8_t requested;
    } cases[] = {{-1, InventoryPanel::SwapImage1, 1}, {1, InventoryPanel::SwapImage2, 0},
                 {0, InventoryPanel::SwapImage1, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.serverSet);
        if (c.serverSet >= 0) ServerWeaponSet(static_cast<uint8_t>(c.serverSet));
        // Both buttons are clicked in turn and must send the same byte. The first click therefore
        // may not switch the set itself; only the server's message does that.
        for (UI::ButtonBase* button : {&Panel().LeftSwapButton(), &Panel().RightSwapButton()}) {
            const UI::ImageReference shown = button->Images(UI::kButtonNormal).middle;
            const UI::ImageReference expected = UI::GetImageReference(c.image);
            EXPECT_EQ(shown.X(), expected.X());
            EXPECT_EQ(shown.Y(), expected.Y());
            // The button takes its width from the image it shows, so it has to be sized again when
            // the image changes.
            EXPECT_EQ(button->GetWidth(), expected.Width());
            Click(*button);
            EXPECT_EQ(Sent(), (Bytes{0x5F, c.requested}));
        }
    }
}

TEST_F(InventoryHud, GridsSitAtTheirConstantsAndTheFlasksAreCentred)
{
    Bind();
    // The constants are measured from inside the border and below the title bar. A panel without a
    // border starts at 0, and the title bar's height is added either way.
    const UI::FrameBorder* border = Panel().GetBorder();
    const float x0 = border != nullptr ? border->LeftEdge() : 0.0f;
    const float y0 = (border != nullptr ? border->TopEdge() : 0.0f) + Panel().TitleBarImage().Height();
    // A missing constant is reported and gives the point (0, 0), so the test can go on and check
    // the remaining grids.
    const auto place = [](const wchar_t* name) {
        const UI::PointF* point = UI::FindPointConstant(name);
        EXPECT_NE(point, nullptr) << Platform::Utf8FromWide(name);
        return point != nullptr ? *point : UI::PointF{};
    };
    const struct {
        InventoryPanel::Slot slot;
        const wchar_t* constant;
    } places[] = {
        {InventoryPanel::Helmet, L"$helmetLoc"},     {InventoryPanel::Amulet, L"$amuletLoc"},
        {InventoryPanel::BodyArmour, L"$bodyArmorLoc"}, {InventoryPanel::MainHand, L"$leftWeaponLoc"},
        {InventoryPanel::OffHand, L"$rightWeaponLoc"}, {InventoryPanel::LeftRing, L"$leftRingLoc"},
        {InventoryPanel::RightRing, L"$rightRingLoc"}, {InventoryPanel::Gloves, L"$glovesLoc"},
        {InventoryPanel::Belt, L"$beltLoc"},         {InventoryPanel::Boots, L"$bootsLoc"},
    };
    for (const auto& p : places) {
        const UI::PointF at = place(p.constant);
        EXPECT_EQ(Panel().Grid(p.slot)->GetPosition(), (UI::PointF{x0 + at.x, y0 + at.y})) << p.slot;
    }
    // The main grid's border falls at its constant's point.
    const UI::ItemContainer& main = *Panel().Grid(InventoryPanel::MainInventory);
    const UI::PointF inventory = place(L"$inventoryLoc");
    // A grid's position is that of its cells, with the border drawn outside them. Adding the
    // border's width and height puts the border's corner on the constant's point.
    EXPECT_EQ(main.GetPosition(), (UI::PointF{x0 + inventory.x + main.GetBorderLeft().Width(),
                                              y0 + inventory.y + main.GetBorderTop().Height()}));
    const UI::ItemContainer& flasks = *Panel().Grid(InventoryPanel::Flasks);
    // Compares the centres, so the check does not depend on how wide the flask grid is. Only its y
    // comes from a constant.
    EXPECT_FLOAT_EQ(flasks.GetPosition().x + flasks.GetWidth() / 2, x0 + Panel().GetWidth() / 2);
    const float* flaskY = UI::FindNumberConstant(L"$flaskLocY");
    ASSERT_NE(flaskY, nullptr);
    EXPECT_FLOAT_EQ(flasks.GetPosition().y, y0 + *flaskY);
    // The main grid lies inside the panel's frame.
    EXPECT_LE(main.GetPosition().x + main.GetWidth(), Panel().GetWidth());
    // The buttons sit centred on top of the weapon grids.
    const UI::ItemContainer& mainHand = *Panel().Grid(InventoryPanel::MainHand);
    const UI::ButtonBase& left = Panel().LeftSwapButton();
    EXPECT_FLOAT_EQ(left.GetPosition().x + left.GetWidth() / 2, mainHand.GetPosition().x + mainHand.GetWidth() / 2);
    // The button's bottom edge meets the top edge of the weapon grid, with no gap or overlap.
    EXPECT_FLOAT_EQ(left.GetPosition().y + left.GetHeight(), mainHand.GetPosition().y);
}

}  // namespace
