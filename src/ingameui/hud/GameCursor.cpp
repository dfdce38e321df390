/*
 * Shows one held item as a child control and keeps it centred on the mouse. Two paths lead to
 * SetHeldItem: grid events that follow the cursor inventory, and outside callers that borrow an
 * item from another inventory. The inventory is kept as a weak reference beside the item id, so
 * GetHeldItem looks the item up on each call and gives null once either is gone. SetSession has to
 * come first, since inventories are found through the session.
 */
#include "ingameui/hud/GameCursor.h"

#include "audio/SoundResources.h"
#include "ingameui/items/ItemContainer.h"
#include "ingameui/items/SocketDisplay.h"
#include "network/instance/InstanceSession.h"
#include "ui/UIRoot.h"
#include "ui/controls/Label.h"

#include <cmath>

namespace UI {

GameCursor::GameCursor()
{
    AddTypeId(TypeId);
    SetName(L"gameCursor");
    SetMouseEnabled(false);
    SetPropagateProperties(false);
    SetAutoSize(true, true);
    swingSound_ = Audio::GetSoundResource(SwingSoundPath, Resource::GetDefaultResourceManager());
    // Sockets read what the cursor holds.
    SetHeldCursorSource(this, [this] {
        return HeldCursor{mode_, GetHeldItem(), itemId_, extraFlag_, extraValue_, inventoryId_, own_, !IsVisible()};
    });
}

GameCursor::~GameCursor()
{
    // The registered source captures this, so it must be withdrawn before the object goes.
    ClearHeldCursorSource(this);
    StopListening();
}

void GameCursor::StopListening()
{
    // Grids are held weakly, so one that has already been destroyed is skipped here.
    for (const auto& weak : listened_)
        if (const auto grid = weak.lock()) grid->RemoveListener(this);
    listened_.clear();
}

uint32_t GameCursor::CursorInventoryId() const
{
    return session_ != nullptr ? session_->Inventories(0).InventoryOfKind(CursorInventoryKind) : 0;
}

void GameCursor::SetSession(Network::InstanceSession* session)
{
    // Must come before the new grids are added, or the old session's grids would go on reporting
    // to this cursor.
    StopListening();
    ClearHeldItem();
    session_ = session;
    mode_ = Empty;
    if (session_ == nullptr) return;
    for (const auto& entry : session_->Inventories(0).Entries()) {
        if (!entry.grid) continue;
        entry.grid->AddListener(this);
        listened_.push_back(entry.grid);
    }
    const uint32_t cursorId = CursorInventoryId();
    const auto cursor = session_->Inventories(0).FindInventory(cursorId);
    if (!cursor) return;
    const uint32_t held = cursor->ItemIdAt(0, 0);
    if (held != 0) SetHeldItem(cursorId, CursorItem, true, held);
}

// Leaves mode_ and own_ as they are and does not fire HeldItemChanged; SetSession and SetHeldItem
// set mode_ themselves afterwards.
void GameCursor::ClearHeldItem()
{
    inventoryId_ = NoInventory;
    inventory_.reset();
    itemId_ = 0;
    extraFlag_ = false;
    extraValue_ = 0;
    if (itemControl_ != nullptr) {
        Children().Delete(itemControl_);
        itemControl_ = nullptr;
    }
}

void GameCursor::SetHeldItem(uint32_t inventoryId, int32_t mode, bool own, uint32_t itemId, bool extraFlag,
                             uint32_t extraValue)
{
    if (mode == mode_ && own == own_ && inventoryId == inventoryId_ && itemId == itemId_) return;
    ClearHeldItem();
    mode_ = mode;
    own_ = own;
    inventoryId_ = inventoryId;
    std::shared_ptr<Items::InventoryGrid> inventory;
    // Set 0 holds the player's own inventories, set 1 the foreign ones.
    if (session_ != nullptr) inventory = session_->Inventories(own ? 0 : 1).FindInventory(inventoryId);
    inventory_ = inventory;
    itemId_ = itemId;

    // HeldWithoutItem and Empty get no control, and neither does any mode without a session.
    if ((mode == CursorItem || mode == BorrowedHalf || mode == BorrowedFull) && session_ != nullptr) {
        // An id its inventory does not hold gives no control: the cursor shows none.
        if (auto control = CreateItemControl(session_, inventory, itemId)) {
            // Clicks pass through to what lies under the cursor.
            control->SetMouseEnabled(false);
            control->SetKeyboardEnabled(false);
            itemControl_ = control.get();
            itemControl_->SetName(L"heldItem");
            // The child list takes ownership here; itemControl_ stays a plain pointer until
            // ClearHeldItem deletes the control.
            Children().Append(control.release());
            itemControl_->ShowSockets(true, 5);
            itemControl_->SetCellSize(FullCellSize);
            if (mode == BorrowedHalf) {
                itemControl_->CornerLabel().SetVisible(false);
                itemControl_->SetCellSize(HalfCellSize);
            }
            if (GetParent() != nullptr) GetParent()->Children().MoveToBack(this);
        }
    }
    for (ItemContainer* grid : ItemContainer::All()) grid->RefreshSocketDisplay();
    if (mode == BorrowedFull) {
        extraFlag_ = extraFlag;
        extraValue_ = extraValue;
    }
    // Fired last, so callbacks already see the new mode, item, control and extra values.
    HeldItemChanged.Invoke();
}

void GameCursor::ReleaseBorrowedItem()
{
    if (mode_ != CursorItem) SetHeldItem(NoInventory, Empty, own_, 0);
}

const Items::Item* GameCursor::GetHeldItem() const
{
    if (mode_ == Empty) return nullptr;
    const auto inventory = inventory_.lock();
    return inventory ? inventory->FindItem(itemId_) : nullptr;
}

std::pair<uint32_t, uint32_t> GameCursor::GetHeldItemSize() const
{
    const Items::Item* item = GetHeldItem();
    if (item == nullptr) return {0, 0};
    return {item->Width(), item->Height()};
}

void GameCursor::OnItemPlaced(Items::InventoryGrid& grid, const Items::Item&, const Items::PlacedItem& area)
{
    // The cursor listens to all of the session's own grids, so placements in other kinds are
    // filtered out.
    if (grid.Kind() != CursorInventoryKind) return;
    SetHeldItem(CursorInventoryId(), CursorItem, true, grid.ItemIdAt(area.x0, area.y0));
    if (swingSound_) Audio::GetAudioDevice().PlayUnpositioned(swingSound_);
}

void GameCursor::OnItemRemoved(Items::InventoryGrid& grid, const Items::Item&)
{
    if (grid.Kind() == CursorInventoryKind) {
        if (mode_ == CursorItem) SetHeldItem(NoInventory, Empty, own_, 0);
        return;
    }
    // The grid has let the item go already: the held one is gone when its id is no
    // longer there.
    if (mode_ == CursorItem || itemControl_ == nullptr) return;
    // For a borrowed item, both the grid and the missing id must match; removing another item from
    // the same grid keeps the cursor as it is.
    if (inventory_.lock().get() == &grid && grid.FindItem(itemControl_->ItemId()) == nullptr)
        SetHeldItem(NoInventory, Empty, own_, 0);
}

void GameCursor::Update(float now, float elapsed)
{
    Frame::Update(now, elapsed);
    UIRoot* root = GetRoot();
    if (root == nullptr) return;
    const PointF mouse = root->GetCursorPosition();
    const PointF scale = GetScale();
    const float halfWidth = GetWidth() * scale.x / 2.0f;
    const float halfHeight = GetHeight() * scale.y / 2.0f;
    // Half the scaled size is cut to whole units before subtracting: width 78 at scale 0.75 gives
    // 29.25, so a mouse at x 500 puts the left edge at 471.
    SetScreenPosition({mouse.x - std::trunc(halfWidth), mouse.y - std::trunc(halfHeight)});
}

}  // namespace UI
