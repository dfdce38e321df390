// Inventory grids and inventory sets.
#include "objects/components/InventoryGrid.h"

#include "network/SocketStream.h"
#include "objects/types/ComponentLookup.h"
#include "objects/GameObject.h"
#include "objects/Player.h"
#include "objects/Stats.h"

#include <algorithm>
#include <climits>

namespace Game {

InventoryGrid::InventoryGrid(const Header& header)
    : header_(header), cells_(size_t{header.width} * header.height)
{
}

bool InventoryGrid::PlaceItem(const PlacementHandle& placement)
{
    const InventoryPlacement& p = *placement;
    // A rectangle off the grid would write cells that are not there.
    if (p.x0 < 0 || p.y0 < 0 || p.x1 < p.x0 || p.y1 < p.y0 || static_cast<uint32_t>(p.x1) > header_.width ||
        static_cast<uint32_t>(p.y1) > header_.height)
        return false;
    for (int32_t y = p.y0; y < p.y1; ++y)
        for (int32_t x = p.x0; x < p.x1; ++x) cells_[static_cast<size_t>(x) + size_t{header_.width} * static_cast<size_t>(y)] = placement;
    items_[p.itemId] = placement;
    for (InventoryGridListener* listener : listeners_) listener->OnItemPlaced(*this, *p.item, p);
    return true;
}

void InventoryGrid::RemoveItem(uint32_t itemId)
{
    const auto found = items_.find(itemId);
    if (found == items_.end()) return;
    const PlacementHandle placement = found->second;
    for (int32_t y = placement->y0; y < placement->y1; ++y)
        for (int32_t x = placement->x0; x < placement->x1; ++x) {
            PlacementHandle& cell = cells_[static_cast<size_t>(x) + size_t{header_.width} * static_cast<size_t>(y)];
            cell.reset();
        }
    items_.erase(found);
    for (InventoryGridListener* listener : listeners_) listener->OnItemRemoved(*this, *placement->item);
}

uint32_t InventoryGrid::ItemIdAt(int32_t column, int32_t row) const
{
    if (static_cast<uint32_t>(column) >= header_.width || static_cast<uint32_t>(row) >= header_.height) return 0;
    const PlacementHandle& cell = cells_[static_cast<size_t>(column) + size_t{header_.width} * static_cast<size_t>(row)];
    return cell ? cell->itemId : 0;
}

const Items::Item* InventoryGrid::FindItem(uint32_t itemId) const
{
    const auto found = items_.find(itemId);
    return found == items_.end() ? nullptr : found->second->item.get();
}

bool InventoryGrid::CheckRegion(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t* itemId) const
{
    if (itemId) *itemId = 0;
    if (header_.originOnly && (x0 != 0 || y0 != 0)) return true;
    if (x0 < 0 || y0 < 0 || x1 < 0 || y1 < 0 || static_cast<uint32_t>(x1) > header_.width ||
        static_cast<uint32_t>(y1) > header_.height)
        return true;
    uint32_t met = 0;
    for (int32_t y = y0; y < y1; ++y)
        for (int32_t x = x0; x < x1; ++x) {
            const uint32_t id = ItemIdAt(x, y);
            if (id == 0) continue;
            if (met != 0 && id != met) return true;
            met = id;
        }
    if (met == 0) return false;
    if (itemId) *itemId = met;
    return true;
}

void InventoryGrid::ApplyChange(const InventoryChange& change)
{
    changeWord_ = change.word;
    for (uint32_t itemId : change.removals) RemoveItem(itemId);
    for (const PlacementHandle& placement : change.placements)
        if (placement && !items_.contains(placement->itemId)) PlaceItem(placement);
}

void InventoryGrid::Write(Network::SocketStream& stream) const
{
    stream.WriteU8(static_cast<uint8_t>(header_.kind));
    stream.WriteU8(static_cast<uint8_t>(header_.slot));
    stream.WriteU8(static_cast<uint8_t>(header_.width));
    stream.WriteU8(static_cast<uint8_t>(header_.height));
    stream.WriteU8(header_.originOnly ? 1 : 0);
    stream.WriteU8(header_.restricted ? 1 : 0);
    stream.WriteU8(header_.noQuestItems ? 1 : 0);
    stream.WriteU32(static_cast<uint32_t>(items_.size()));
    for (const auto& [id, placement] : items_) WriteInventoryItem(stream, *placement);
}

void WriteInventoryItem(Network::SocketStream& stream, const InventoryPlacement& placement)
{
    stream.WriteU32(placement.itemId);
    stream.WriteU8(static_cast<uint8_t>(placement.x0));
    stream.WriteU8(static_cast<uint8_t>(placement.y0));
    Items::WriteItem(stream, *placement.item);
}

namespace {

InventoryGrid::Header HeaderOf(const std::array<uint8_t, 7>& bytes)
{
    InventoryGrid::Header header;
    header.kind = bytes[0];
    header.slot = bytes[1];
    header.width = bytes[2];
    header.height = bytes[3];
    header.originOnly = bytes[4] != 0;
    header.restricted = bytes[5] != 0;
    header.noQuestItems = bytes[6] != 0;
    return header;
}

}  // namespace

PlacementHandle MakePlacement(uint32_t itemId, int32_t x, int32_t y, std::shared_ptr<Items::Item> item)
{
    auto placement = std::make_shared<InventoryPlacement>();
    placement->itemId = itemId;
    placement->x0 = x;
    placement->y0 = y;
    placement->x1 = x + static_cast<int32_t>(std::min<uint32_t>(item->Width(), 255));
    placement->y1 = y + static_cast<int32_t>(std::min<uint32_t>(item->Height(), 255));
    placement->item = std::move(item);
    return placement;
}

std::shared_ptr<InventoryGrid> ReadInventory(Network::SocketStream& stream)
{
    std::array<uint8_t, 7> bytes{};
    for (uint8_t& byte : bytes) byte = stream.U8();
    const uint32_t count = stream.U32();
    // Each item takes at least its id, position and type id.
    if (!stream.HaveUnread(uint64_t{count} * 10)) return nullptr;
    auto grid = std::make_shared<InventoryGrid>(HeaderOf(bytes));
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t itemId = stream.U32();
        const int32_t x = stream.U8();
        const int32_t y = stream.U8();
        if (stream.Underflow()) return nullptr;
        std::unique_ptr<Items::Item> item = Items::ReadItem(stream);
        if (!item) return nullptr;
        grid->PlaceItem(MakePlacement(itemId, x, y, std::move(item)));
    }
    return grid;
}

std::shared_ptr<InventoryGrid> MakeInventoryFromDescription(const Items::InventoryDescription& description)
{
    auto grid = std::make_shared<InventoryGrid>(HeaderOf(description.parameters));
    for (const Items::PlacedItem& placed : description.items)
        if (placed.item.item) grid->PlaceItem(MakePlacement(placed.placementId, placed.x, placed.y, placed.item.item));
    return grid;
}

InventoryChange InventoryChangeOf(const Items::InventoryContents& contents)
{
    InventoryChange change;
    change.word = contents.value;
    change.removals = contents.values;
    for (const Items::PlacedItem& placed : contents.items)
        if (placed.item.item) change.placements.push_back(MakePlacement(placed.placementId, placed.x, placed.y, placed.item.item));
    return change;
}

void InventorySet::ApplyAdd(uint32_t inventoryId, std::shared_ptr<InventoryGrid> grid, uint8_t locked, uint8_t second)
{
    if (grid->Slot() < SlotCount) slotTable_[grid->Slot()] = inventoryId;
    const auto at = std::upper_bound(entries_.begin(), entries_.end(), inventoryId,
                                     [](uint32_t id, const Entry& entry) { return id < entry.inventoryId; });
    entries_.insert(at, Entry{inventoryId, std::move(grid), locked, second});
}

const InventorySet::Entry* InventorySet::Find(uint32_t inventoryId) const
{
    const auto at = std::lower_bound(entries_.begin(), entries_.end(), inventoryId,
                                     [](const Entry& entry, uint32_t id) { return entry.inventoryId < id; });
    return at != entries_.end() && at->inventoryId == inventoryId ? &*at : nullptr;
}

void InventorySet::ApplyChange(uint32_t inventoryId, const InventoryChange& change)
{
    const Entry* entry = Find(inventoryId);
    if (!entry) throw std::runtime_error("Got an inventory set change for an inventory that isn't in the set");
    entry->grid->ApplyChange(change);
}

void InventorySet::ApplyRemove(uint32_t inventoryId)
{
    const Entry* entry = Find(inventoryId);
    if (!entry) throw std::runtime_error("Got an inventory set remove for an inventory that isn't in the set");
    if (entry->grid->Slot() < SlotCount) slotTable_[entry->grid->Slot()] = 0;
    entries_.erase(entries_.begin() + (entry - entries_.data()));
}

std::shared_ptr<InventoryGrid> InventorySet::FindInventory(uint32_t inventoryId) const
{
    const Entry* entry = Find(inventoryId);
    return entry ? entry->grid : nullptr;
}

std::shared_ptr<InventoryGrid> InventorySet::GetInventoryBySlot(uint32_t slot) const
{
    if (slot >= SlotCount) return nullptr;
    return FindInventory(slotTable_[slot]);
}

const Items::Item* InventorySet::FindItem(uint32_t inventoryId, uint32_t itemId) const
{
    const Entry* entry = Find(inventoryId);
    return entry ? entry->grid->FindItem(itemId) : nullptr;
}

const Items::Item* InventorySet::HeldIn(uint32_t slot) const
{
    const auto grid = GetInventoryBySlot(slot);
    return grid ? grid->FindItem(grid->ItemIdAt(0, 0)) : nullptr;
}

namespace {

constexpr uint32_t WeaponHand = 2;
constexpr uint32_t OffHand = 3;
constexpr int32_t BowClass = 14;
constexpr int32_t QuiverClass = 21;
constexpr uint32_t WandWeaponType = 6;

bool IsWandType(const Items::Item& item) { return item.HasWeapon() && item.WeaponType() == WandWeaponType; }
bool ExactlyOneWand(const Items::Item& a, const Items::Item& b) { return IsWandType(a) != IsWandType(b); }
bool OfClass(const Items::Item* item, int32_t itemClass) { return item && item->ItemClass() == itemClass; }

}  // namespace

bool InventorySet::RestrictedRules(const Items::Item& item, const InventoryGrid& grid, bool occupied,
                                   InventorySwap& swap) const
{
    const uint32_t equip = item.EquipKind();
    const Items::Item* inTarget = grid.FindItem(grid.ItemIdAt(0, 0));
    // The item held in the other hand leaves.
    auto swapWith = [&](uint32_t slot) {
        swap.inventoryId = slotTable_[slot];
        swap.itemId = GetInventoryBySlot(slot)->ItemIdAt(0, 0);
    };
    if (equip == WeaponHand && grid.Slot() == WeaponHand) {
        const Items::Item* off = HeldIn(OffHand);
        if (!off) return true;
        if (item.IsTwoHanded()) {
            // A bow keeps its quiver; the swap stays the one in this inventory.
            if (item.ItemClass() == BowClass && off->ItemClass() == QuiverClass) return true;
            if (occupied) return false;
            swapWith(OffHand);
            return true;
        }
        if (off->HasWeapon()) return !ExactlyOneWand(item, *off);
        if (off->ItemClass() == QuiverClass) {
            if (occupied) return false;
            swapWith(OffHand);
        }
        return true;
    }
    if (equip == WeaponHand && grid.Slot() == OffHand) {
        const Items::Item* main = HeldIn(WeaponHand);
        if (!main) return true;
        if (item.IsTwoHanded()) {
            if (occupied && !(item.ItemClass() == BowClass && OfClass(inTarget, QuiverClass))) return false;
            swapWith(WeaponHand);
            return true;
        }
        if (main->IsTwoHanded()) {
            if (occupied) return false;
            swapWith(WeaponHand);
        }
        return !ExactlyOneWand(item, *main);
    }
    if (equip == OffHand && grid.Slot() == OffHand) {
        const Items::Item* main = HeldIn(WeaponHand);
        if (!main) return true;
        if (main->IsTwoHanded()) {
            if (main->ItemClass() == BowClass && item.ItemClass() == QuiverClass) return true;
            if (occupied) return false;
            swapWith(WeaponHand);
            return true;
        }
        if (item.ItemClass() == QuiverClass) {
            if (occupied) return false;
            swapWith(WeaponHand);
        }
        return true;
    }
    if (equip == OffHand && grid.Slot() == WeaponHand) {
        const Items::Item* off = HeldIn(OffHand);
        if (!off) return true;
        if (occupied && !(item.ItemClass() == QuiverClass && OfClass(inTarget, BowClass))) return false;
        swapWith(OffHand);
        return true;
    }
    return grid.Kind() == equip;
}

bool InventorySet::CanPlaceItem(const Items::Item& item, uint32_t inventoryId, int32_t x, int32_t y,
                                InventorySwap& swap) const
{
    swap = {};
    const Entry* entry = Find(inventoryId);
    if (!entry || entry->locked || entry->grid->Kind() == InventoryGrid::NeverAcceptsKind) return false;
    const InventoryGrid& grid = *entry->grid;
    // The far corner in 64 bits: a position near the top of the range must not wrap.
    auto farEdge = [](int32_t at, uint32_t extent) {
        return static_cast<int32_t>(std::min<int64_t>(int64_t{at} + std::min<uint32_t>(extent, 255), INT32_MAX));
    };
    const bool occupied =
        grid.CheckRegion(x, y, farEdge(x, item.Width()), farEdge(y, item.Height()), &swap.itemId);
    if (occupied && swap.itemId == 0) return false;
    if (occupied) swap.inventoryId = inventoryId;
    if (item.HasQuest() && (grid.Info().noQuestItems || !owner_)) return false;
    if (!grid.Info().restricted) return grid.Kind() != InventoryGrid::MapsOnlyKind || item.HasMap();
    if (!owner_ || !item.HasMods()) return false;
    if (!RestrictedRules(item, grid, occupied, swap)) return false;
    const auto* player = FindComponentAs<Player>(*owner_, PlayerComponentType::ComponentName);
    const auto* stats = FindComponentAs<StatsComponent>(*owner_, StatsType::ComponentName);
    return Items::MeetsItemRequirements(item, player ? static_cast<uint32_t>(player->Level()) : 0,
                                        stats ? &stats->Lookup() : nullptr);
}

uint32_t InventorySet::CollectFromStacks(const Items::Item& item, uint32_t amount, std::vector<StackTake>& out) const
{
    std::vector<StackTake> records;
    uint32_t taken = 0;
    for (const Entry& entry : entries_)
        for (const auto& [itemId, placement] : entry.grid->Placements()) {
            if (placement->item->Type().Key() != item.Type().Key()) continue;
            const uint32_t take = std::min(amount - taken, placement->item->StackSize());
            records.push_back({entry.inventoryId, itemId, take, 0});
            taken += take;
            if (taken >= amount) {
                out.insert(out.end(), records.begin(), records.end());
                return static_cast<uint32_t>(records.size());
            }
        }
    return 0;
}

}  // namespace Game
