#include "ingameui/items/ItemControls.h"

#include "network/instance/InstanceSession.h"
#include "ui/controls/Label.h"

#include <algorithm>

namespace UI {

Item::Item(Network::InstanceSession& session, uint32_t itemId, std::shared_ptr<Items::InventoryGrid> inventory)
    : session_(&session), itemId_(itemId), inventory_(inventory)
{
    // Items are picked up and used with the mouse.
    SetMouseEnabled(true);
    auto corner = std::make_unique<Label>();
    cornerLabel_ = corner.get();
    cornerLabel_->SetMouseEnabled(false);
    Children().Append(corner.release());
    SetCellSize(0.0f);
}

Item::~Item() = default;

const Items::Item* Item::FindItem() const
{
    const auto inventory = inventory_.lock();
    return inventory ? inventory->FindItem(itemId_) : nullptr;
}

void Item::ShowSockets(bool show, int32_t mode)
{
    socketsShown_ = show;
    socketMode_ = mode;
}

void Item::SetCellSize(float size)
{
    cellSize_ = size;
    const Items::Item* item = FindItem();
    const float columns = item != nullptr ? static_cast<float>(item->Width()) : 1.0f;
    const float rows = item != nullptr ? static_cast<float>(item->Height()) : 1.0f;
    SetSize(columns * size, rows * size);
}

std::unique_ptr<Item> CreateItemControl(Network::InstanceSession& session, uint32_t itemId,
                                        const std::shared_ptr<Items::InventoryGrid>& inventory)
{
    const Items::Item* item = inventory ? inventory->FindItem(itemId) : nullptr;
    if (item != nullptr && item->Find(Items::ItemComponentKind::Flask) != nullptr)
        return std::make_unique<ItemFlask>(session, itemId, inventory);
    return std::make_unique<Item>(session, itemId, inventory);
}

namespace {

std::vector<ItemContainer*>& Containers()
{
    static std::vector<ItemContainer*> containers;
    return containers;
}

}  // namespace

const std::vector<ItemContainer*>& ItemContainer::All()
{
    return Containers();
}

ItemContainer::ItemContainer(Network::InstanceSession& session, uint32_t inventoryId, ItemContainerKind kind)
    : session_(&session), inventoryId_(inventoryId), kind_(kind),
      inventory_(session.Inventories(0).FindInventory(inventoryId))
{
    Containers().push_back(this);
    if (!inventory_) return;
    inventory_->AddListener(this);
    for (const auto& [id, placement] : inventory_->Placements()) AddItemControl(*placement);
}

ItemContainer::~ItemContainer()
{
    if (inventory_) inventory_->RemoveListener(this);
    auto& containers = Containers();
    containers.erase(std::remove(containers.begin(), containers.end(), this), containers.end());
}

void ItemContainer::SetCellSize(float size)
{
    cellSize_ = size;
    SetSize(static_cast<float>(Columns()) * size, static_cast<float>(Rows()) * size);
    PlaceItemControls();
}

Item* ItemContainer::ItemControlAt(uint32_t column, uint32_t row) const
{
    if (!inventory_) return nullptr;
    const uint32_t id = inventory_->ItemIdAt(static_cast<int32_t>(column), static_cast<int32_t>(row));
    if (id == 0) return nullptr;
    for (Item* item : items_)
        if (item->ItemId() == id) return item;
    return nullptr;
}

void ItemContainer::OnItemPlaced(Items::InventoryGrid&, const Items::Item&, const Items::PlacedItem& area)
{
    AddItemControl(area);
    PlaceItemControls();
}

void ItemContainer::OnItemRemoved(Items::InventoryGrid& grid, const Items::Item&)
{
    // The grid has let the item go: its control is the one whose id it no longer holds.
    for (auto at = items_.begin(); at != items_.end();) {
        if (grid.FindItem((*at)->ItemId()) != nullptr) {
            ++at;
            continue;
        }
        Children().Delete(*at);
        at = items_.erase(at);
    }
}

void ItemContainer::AddItemControl(const Items::PlacedItem& placement)
{
    auto control = CreateItemControl(*session_, placement.itemId, inventory_);
    items_.push_back(control.get());
    Children().Append(control.release());
}

void ItemContainer::PlaceItemControls()
{
    for (Item* item : items_) {
        const auto found = inventory_->Placements().find(item->ItemId());
        if (found == inventory_->Placements().end()) continue;
        const Items::PlacedItem* placement = found->second.get();
        item->SetCellSize(cellSize_);
        item->SetPosition(static_cast<float>(placement->x0) * cellSize_, static_cast<float>(placement->y0) * cellSize_);
    }
}

}  // namespace UI
