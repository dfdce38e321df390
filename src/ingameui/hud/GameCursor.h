// The game cursor: the transparent frame that carries a picked-up item under the mouse
// pointer. It holds at most one item control: the item in the player's cursor inventory
// (the server moved it there) or an item another panel shows on it while the item stays
// in its own inventory. Every change fires HeldItemChanged and refreshes the socket
// display of all item grids.
#pragma once

#include "app/CallbackList.h"
#include "audio/AudioDevice.h"
#include "ingameui/items/GridRequests.h"
#include "items/InventoryGrid.h"
#include "ui/Frame.h"

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace Network {
class InstanceSession;
}

namespace UI {

class Item;

class GameCursor : public Frame, public RequestCursor, private Items::InventoryGridListener {
public:
    static constexpr int32_t TypeId = 23;
    static constexpr uint32_t CursorInventoryKind = 12;
    static constexpr const wchar_t* SwingSoundPath = L"Audio/Sound Effects/WeaponSwinging/Unarmed/unarmed_06.ogg";
    static constexpr float FullCellSize = 78.0f;
    static constexpr float HalfCellSize = 39.0f;
    static constexpr uint32_t NoInventory = 0xFFFFFFFFu;

    // What the cursor holds.
    enum Mode : int32_t {
        Empty = 0,
        CursorItem = 1,    // the item in the cursor inventory
        BorrowedHalf = RequestCursor::BorrowedHalfMode,  // an item of another inventory, at half size
        BorrowedFull = 3,  // an item of another inventory, with the requester's two values
        HeldWithoutItem = 4,
    };

    // Takes the swing sound from the default resource manager (a missing file is
    // reported and leaves the cursor silent).
    GameCursor();
    ~GameCursor() override;
    // One lives in the HUD: the cursor is not copied.
    std::unique_ptr<Control> Clone() const override { return nullptr; }

    // Leaves the old session's inventories, empties the cursor and listens to the new
    // session's own inventories; an item already in the cursor inventory is shown
    // without the swing sound.
    void SetSession(Network::InstanceSession* session);
    // Holds an item of an inventory of the session's own set (`own`) or of its foreign
    // set; mode Empty with no inventory and item 0 empties the cursor. The same mode,
    // flag, inventory and item again changes nothing.
    void SetHeldItem(uint32_t inventoryId, int32_t mode, bool own, uint32_t itemId, bool extraFlag = false,
                     uint32_t extraValue = 0) override;
    // Empties the cursor unless it holds the cursor inventory's own item.
    void ReleaseBorrowedItem();
    void ClearHeldItem();

    // The held item, or null (nothing held, the inventory gone, the id not in it).
    const Items::Item* GetHeldItem() const override;
    // Its size in cells; (0, 0) without one.
    std::pair<uint32_t, uint32_t> GetHeldItemSize() const;
    std::shared_ptr<Items::InventoryGrid> GetHeldInventory() const { return inventory_.lock(); }

    int32_t GetMode() const { return mode_; }
    uint32_t GetInventoryId() const override { return inventoryId_; }
    bool IsOwnSet() const { return own_; }
    uint32_t GetItemId() const override { return itemId_; }
    Item* GetItemControl() const { return itemControl_; }
    bool GetExtraFlag() const { return extraFlag_; }
    uint32_t GetExtraValue() const { return extraValue_; }

    // Centres the cursor on the mouse pointer.
    void Update(float now, float elapsed) override;

    Utility::CallbackList<> HeldItemChanged;

private:
    void OnItemPlaced(Items::InventoryGrid& grid, const Items::Item& item, const Items::PlacedItem& area) override;
    void OnItemRemoved(Items::InventoryGrid& grid, const Items::Item& item) override;
    void StopListening();
    uint32_t CursorInventoryId() const;

    Network::InstanceSession* session_ = nullptr;
    int32_t mode_ = Empty;
    bool own_ = false;
    uint32_t inventoryId_ = NoInventory;
    std::weak_ptr<Items::InventoryGrid> inventory_;
    uint32_t itemId_ = 0;
    Item* itemControl_ = nullptr;
    bool extraFlag_ = false;
    uint32_t extraValue_ = 0;
    Audio::SoundHandle swingSound_;
    std::vector<std::weak_ptr<Items::InventoryGrid>> listened_;
};

}  // namespace UI
