// The game cursor: the cursor inventory's item under the pointer with the swing sound,
// items borrowed from other inventories, the held-item event, and clicks passing through.
#include "HudFixture.h"
#include "ingameui/hud/GameCursor.h"
#include "ingameui/items/ItemGrids.h"
#include "items/ItemComponentTypes.h"
#include "ui/UIRoot.h"
#include "ui/controls/Label.h"

#include <gtest/gtest.h>

namespace {

// Two inventories, an ordinary one (20) and the cursor's own (50), and a cursor not yet bound to a
// session, so a test can choose whether an item is there before or after binding. changes_ counts
// the held-item events.
class Cursors : public HudTest::HudFixture {
protected:
    Cursors()
    {
        WriteSound("Audio/Sound Effects/WeaponSwinging/Unarmed/unarmed_06.ogg");
        ring_ = types_.Add(L"Metadata/Items/Rings/CursorRing", {Items::ItemComponentKind::Base});
        armour_ = types_.Add(L"Metadata/Items/Armours/CursorArmour", {Items::ItemComponentKind::Base});
        auto* base = Game::FindComponentTypeAs<Items::BaseType>(armour_->Type(), "Base");
        // Two wide and three high, unlike the ring's single cell, so a mix-up of width and height
        // shows. It just fills the cursor inventory.
        base->xSize = 2;
        base->ySize = 3;
        // A stack shows its count in the held control's corner.
        coins_ = types_.Add(L"Metadata/Items/Currency/CursorCoins",
                            {Items::ItemComponentKind::Base, Items::ItemComponentKind::Stack});
        Game::FindComponentTypeAs<Items::StackType>(coins_->Type(), "Stack")->maxStackSize = 20;
        main_ = AddInventory(20, 1, 12, 5);
        cursorGrid_ = AddInventory(50, UI::GameCursor::CursorInventoryKind, 2, 3);
        cursor_ = std::make_unique<UI::GameCursor>();
        cursor_->HeldItemChanged.AddFixed([this] { ++changes_; });
    }
    // Members go in reverse order of declaration, so changes_ would end before the cursor whose
    // handler counts in it. Dropping the cursor here keeps that order right.
    ~Cursors() override { cursor_.reset(); }

    Items::ItemObjectTypeHandle ring_, armour_, coins_;
    std::shared_ptr<Items::InventoryGrid> main_, cursorGrid_;
    std::unique_ptr<UI::GameCursor> cursor_;
    int changes_ = 0;
};

TEST_F(Cursors, AnItemTheServerPutsOnTheCursorIsShownFullSizeWithTheSwingSound)
{
    EXPECT_EQ(cursor_->GetName(), L"gameCursor");
    EXPECT_TRUE(cursor_->IsOfType(UI::GameCursor::TypeId));
    cursor_->SetSession(session_.get());
    EXPECT_EQ(cursor_->GetMode(), UI::GameCursor::Empty);

    // The session is already bound, so this arrives as an inventory change. That is what plays the
    // sound; the next test has the item in place beforehand and stays silent.
    Place(*cursorGrid_, ring_, 31, 0, 0);
    EXPECT_EQ(cursor_->GetMode(), UI::GameCursor::CursorItem);
    EXPECT_EQ(cursor_->GetItemId(), 31u);
    ASSERT_NE(cursor_->GetItemControl(), nullptr);
    EXPECT_EQ(cursor_->GetItemControl()->CellSize(), 78.0f);
    EXPECT_EQ(cursor_->GetItemControl()->GetWidth(), 78.0f);
    EXPECT_TRUE(cursor_->GetItemControl()->SocketsShown());
    EXPECT_EQ(cursor_->GetItemControl()->SocketMode(), 5);
    EXPECT_NE(cursor_->GetHeldItem(), nullptr);
    EXPECT_EQ(Playing(), 1);
    EXPECT_EQ(changes_, 1);

    // The server takes it away again.
    cursorGrid_->RemoveItem(31);
    EXPECT_EQ(cursor_->GetMode(), UI::GameCursor::Empty);
    EXPECT_EQ(cursor_->GetItemControl(), nullptr);
    EXPECT_EQ(changes_, 2);
}

TEST_F(Cursors, BindingASessionShowsTheCursorInventorysItemSilently)
{
    Place(*cursorGrid_, armour_, 32, 0, 0);
    cursor_->SetSession(session_.get());
    EXPECT_EQ(cursor_->GetMode(), UI::GameCursor::CursorItem);
    EXPECT_EQ(cursor_->GetItemId(), 32u);
    EXPECT_EQ(cursor_->GetHeldItemSize(), (std::pair<uint32_t, uint32_t>{2, 3}));
    ASSERT_NE(cursor_->GetItemControl(), nullptr);
    // Two cells of 78.
    EXPECT_EQ(cursor_->GetItemControl()->GetWidth(), 156.0f);
    EXPECT_EQ(Playing(), 0);

    // Unbound, the cursor is empty and hears nothing of the inventories.
    cursor_->SetSession(nullptr);
    EXPECT_EQ(cursor_->GetMode(), UI::GameCursor::Empty);
    // The inventory still changes after the unbinding, and neither the removal nor the new ring
    // may reach the cursor.
    cursorGrid_->RemoveItem(32);
    Place(*cursorGrid_, ring_, 33, 0, 0);
    EXPECT_EQ(cursor_->GetMode(), UI::GameCursor::Empty);
    EXPECT_EQ(Playing(), 0);
}

TEST_F(Cursors, TheSameHeldItemTwiceFiresTheEventOnceAndRefreshesEveryGrid)
{
    cursor_->SetSession(session_.get());
    Place(*main_, coins_, 34, 3, 1);
    // The grid has to exist before the item is held, since it is the one whose refreshes are
    // counted.
    UI::InventoryGridControl grid(*session_, true, 20);
    cursor_->SetHeldItem(20, UI::GameCursor::BorrowedFull, true, 34, true, 99);
    // Same inventory, mode and item as the call above, so it is dropped whole: no event, no second
    // refresh, and the flag and value stay those of the first call, true and 99, not false and 5.
    cursor_->SetHeldItem(20, UI::GameCursor::BorrowedFull, true, 34, false, 5);
    EXPECT_EQ(changes_, 1);
    EXPECT_EQ(grid.SocketDisplayRefreshes(), 1u);
    EXPECT_TRUE(cursor_->GetExtraFlag());
    EXPECT_EQ(cursor_->GetExtraValue(), 99u);
    EXPECT_EQ(cursor_->GetItemControl()->CellSize(), 78.0f);
    EXPECT_TRUE(cursor_->GetItemControl()->CornerLabel().IsVisible());

    // The requester's values belong to mode 3 alone; half size hides the corner label.
    cursor_->SetHeldItem(20, UI::GameCursor::BorrowedHalf, true, 34, true, 99);
    EXPECT_EQ(changes_, 2);
    EXPECT_FALSE(cursor_->GetExtraFlag());
    EXPECT_EQ(cursor_->GetExtraValue(), 0u);
    // Half of the 78 a full-size cell takes. The change of mode alone was enough for a second
    // event, though the item is the same.
    EXPECT_EQ(cursor_->GetItemControl()->CellSize(), 39.0f);
    EXPECT_FALSE(cursor_->GetItemControl()->CornerLabel().IsVisible());
    EXPECT_EQ(Playing(), 0);
}

TEST_F(Cursors, ABorrowedItemGoesWithItsItemOnly)
{
    cursor_->SetSession(session_.get());
    Place(*main_, ring_, 35, 0, 0);
    Place(*main_, ring_, 36, 1, 0);
    for (const int32_t mode : {UI::GameCursor::BorrowedHalf, UI::GameCursor::BorrowedFull}) {
        cursor_->SetHeldItem(20, mode, true, 35);
        // A neighbour's removal from the same inventory must not let go of the held item: the
        // cursor has to compare the item's id and not just the inventory.
        main_->RemoveItem(36);
        EXPECT_EQ(cursor_->GetMode(), mode);
        main_->RemoveItem(35);
        EXPECT_EQ(cursor_->GetMode(), UI::GameCursor::Empty) << mode;
        EXPECT_EQ(cursor_->GetItemControl(), nullptr);
        // Both rings go back under their old ids, so the second mode starts from the same state.
        Place(*main_, ring_, 35, 0, 0);
        Place(*main_, ring_, 36, 1, 0);
    }
}

TEST_F(Cursors, ReleasingKeepsOnlyTheCursorInventorysItem)
{
    cursor_->SetSession(session_.get());
    Place(*main_, ring_, 37, 0, 0);
    for (const int32_t mode : {UI::GameCursor::BorrowedHalf, UI::GameCursor::BorrowedFull,
                               UI::GameCursor::HeldWithoutItem}) {
        cursor_->SetHeldItem(20, mode, true, 37);
        // Covers the mode without an item too: releasing goes by the mode, not by whether there is
        // an item to give back.
        cursor_->ReleaseBorrowedItem();
        EXPECT_EQ(cursor_->GetMode(), UI::GameCursor::Empty) << mode;
        EXPECT_EQ(cursor_->GetHeldItem(), nullptr);
    }
    Place(*cursorGrid_, ring_, 38, 0, 0);
    // An item in the cursor's own inventory is there by the server's word, so a release on the
    // client must leave it.
    cursor_->ReleaseBorrowedItem();
    EXPECT_EQ(cursor_->GetMode(), UI::GameCursor::CursorItem);
    EXPECT_EQ(cursor_->GetItemId(), 38u);
}

TEST_F(Cursors, AnUnknownInventoryLeavesTheModeWithoutAnItem)
{
    cursor_->SetSession(session_.get());
    // The mode is taken over even though no inventory 777 is there. Code that asks the cursor for
    // its mode still has to check the held item for null.
    cursor_->SetHeldItem(777, UI::GameCursor::BorrowedHalf, false, 5);
    EXPECT_EQ(cursor_->GetMode(), UI::GameCursor::BorrowedHalf);
    EXPECT_EQ(cursor_->GetHeldItem(), nullptr);
    EXPECT_EQ(cursor_->GetHeldItemSize(), (std::pair<uint32_t, uint32_t>{0, 0}));
    EXPECT_EQ(cursor_->GetHeldInventory(), nullptr);
}

TEST_F(Cursors, ClicksOverTheHeldItemReachTheControlBelow)
{
    UI::UIRoot root;
    UI::Frame& screen = *root.GetRootFrame();
    auto below = std::make_unique<UI::Frame>();
    below->SetSize(200.0f, 200.0f);
    below->SetMouseEnabled(true);
    UI::Frame* target = below.get();
    screen.Children().Append(below.release());
    // The screen takes over the cursor, so cursor_ is empty from here on and the fixture's
    // destructor has nothing to drop.
    UI::GameCursor* cursor = cursor_.release();
    screen.Children().Append(cursor);
    cursor->SetSession(session_.get());
    Place(*cursorGrid_, ring_, 39, 0, 0);
    ASSERT_NE(cursor->GetItemControl(), nullptr);
    // The item control takes the mouse elsewhere; on the cursor it does not.
    EXPECT_TRUE(UI::CreateItemControl(&*session_, cursorGrid_, 39)->IsMouseEnabled());
    // The search has to pass the cursor, although it was appended after the frame and lies above
    // it.
    EXPECT_EQ(screen.FindControlAt({20.0f, 20.0f}, nullptr), target);
    // Holding an item brings the cursor to the top of its siblings.
    auto late = std::make_unique<UI::Frame>();
    // With a later sibling in place the cursor is no longer last, so the check below can tell
    // whether it was moved.
    screen.Children().Append(late.release());
    // Emptied first, so that the next call is a real change from empty to holding.
    cursor->SetHeldItem(20, UI::GameCursor::Empty, true, 0);
    Place(*main_, ring_, 40, 0, 0);
    cursor->SetHeldItem(20, UI::GameCursor::BorrowedFull, true, 40);
    EXPECT_EQ(screen.Children().At(screen.Children().Count() - 1), cursor);
    cursor->SetSession(nullptr);
}

}  // namespace
