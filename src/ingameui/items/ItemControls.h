// The item controls of the in-game windows as far as the HUD uses them so far: the
// control that stands for one item of an inventory (Item, or ItemFlask for flasks) and
// the grid that shows one of the local player's inventories (ItemContainer), placing a
// control per item at its cell. Not built yet: item art, socket drawing, tooltips,
// dragging and the grids' own mouse handling; RefreshSocketDisplay only notes the
// request.
#pragma once

#include "items/InventoryGrid.h"
#include "ui/Frame.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Network {
class InstanceSession;
}

namespace UI {

class Label;

class Item : public Frame {
public:
    Item(Network::InstanceSession& session, uint32_t itemId, std::shared_ptr<Items::InventoryGrid> inventory);
    ~Item() override;
    std::unique_ptr<Control> Clone() const override { return nullptr; }

    uint32_t ItemId() const { return itemId_; }
    std::shared_ptr<Items::InventoryGrid> Inventory() const { return inventory_.lock(); }
    // The item object, or null once it has left the inventory.
    const Items::Item* FindItem() const;
    // The text at the control's top-left corner (a stack's size).
    Label& CornerLabel() const { return *cornerLabel_; }

    void ShowSockets(bool show, int32_t mode);
    bool SocketsShown() const { return socketsShown_; }
    int32_t SocketMode() const { return socketMode_; }
    // The control becomes the item's cells times the size.
    void SetCellSize(float size);
    float CellSize() const { return cellSize_; }

private:
    Network::InstanceSession* session_;
    uint32_t itemId_;
    std::weak_ptr<Items::InventoryGrid> inventory_;
    Label* cornerLabel_ = nullptr;
    bool socketsShown_ = false;
    int32_t socketMode_ = 0;
    float cellSize_ = 0.0f;
};

class ItemFlask final : public Item {
public:
    using Item::Item;
};

// An ItemFlask for an item with a Flask component, else an Item.
std::unique_ptr<Item> CreateItemControl(Network::InstanceSession& session, uint32_t itemId,
                                        const std::shared_ptr<Items::InventoryGrid>& inventory);

enum class ItemContainerKind : int32_t { Inventory = 0, FlaskBar = 1 };

class ItemContainer final : public Frame, private Items::InventoryGridListener {
public:
    // Bound to the inventory of that id among the session's own; without such an
    // inventory the grid is empty (0 columns and rows).
    ItemContainer(Network::InstanceSession& session, uint32_t inventoryId, ItemContainerKind kind);
    ~ItemContainer() override;
    std::unique_ptr<Control> Clone() const override { return nullptr; }

    uint32_t InventoryId() const { return inventoryId_; }
    ItemContainerKind Kind() const { return kind_; }
    const std::shared_ptr<Items::InventoryGrid>& Inventory() const { return inventory_; }
    uint32_t Columns() const { return inventory_ ? inventory_->Info().width : 0; }
    uint32_t Rows() const { return inventory_ ? inventory_->Info().height : 0; }

    // Columns x size wide, rows x size high; the item controls follow.
    void SetCellSize(float size);
    float CellSize() const { return cellSize_; }
    // The control of the item covering the cell, or null.
    Item* ItemControlAt(uint32_t column, uint32_t row) const;

    void RefreshSocketDisplay() { ++socketRefreshes_; }
    uint32_t SocketDisplayRefreshes() const { return socketRefreshes_; }

    // Every item grid that exists, in the order made.
    static const std::vector<ItemContainer*>& All();
    // The items' highlight overlay, on while the highlight key is held.
    static void SetOverlayFlag(bool on) { overlayFlag_ = on; }
    static bool OverlayFlag() { return overlayFlag_; }

private:
    void OnItemPlaced(Items::InventoryGrid& grid, const Items::Item& item, const Items::PlacedItem& area) override;
    void OnItemRemoved(Items::InventoryGrid& grid, const Items::Item& item) override;
    void AddItemControl(const Items::PlacedItem& placement);
    void PlaceItemControls();

    Network::InstanceSession* session_;
    uint32_t inventoryId_;
    ItemContainerKind kind_;
    std::shared_ptr<Items::InventoryGrid> inventory_;
    float cellSize_ = 0.0f;
    uint32_t socketRefreshes_ = 0;
    static inline bool overlayFlag_ = false;
    std::vector<Item*> items_;
};

}  // namespace UI
