// Inventory sets.
#include "objects/components/InventoryGrid.h"

#include "network/SocketStream.h"
#include "objects/types/ComponentLookup.h"
#include "objects/GameObject.h"
#include "objects/Player.h"
#include "objects/Stats.h"

#include <algorithm>
#include <climits>

namespace Game {

// Keeps a set's inventories sorted by id, beside a table from slot to id, and answers which items
// can be found, placed or spent. Lookups by id and by slot share one binary search. The placement
// check first asks the grid what lies in the way, then applies the hand rules of restricted
// inventories, and last the item's requirements. Queries leave the set as it is and report through
// the swap or the take records.
void InventorySet::ApplyAdd(uint32_t inventoryId, std::shared_ptr<Items::InventoryGrid> grid, uint8_t locked, uint8_t second)
{
    if (grid->Slot() < SlotCount) slotTable_[grid->Slot()] = inventoryId;
    const auto at = std::upper_bound(entries_.begin(), entries_.end(), inventoryId,
                                     [](uint32_t id, const Entry& entry) { return id < entry.inventoryId; });
    // The grid is moved away here, so its slot has to be read before this.
    entries_.insert(at, Entry{inventoryId, std::move(grid), locked, second});
}

// Binary search for the first entry with the id. The pointer aims into entries_ and goes stale
// with the next add, remove or clear.
const InventorySet::Entry* InventorySet::Find(uint32_t inventoryId) const
{
    const auto at = std::lower_bound(entries_.begin(), entries_.end(), inventoryId,
                                     [](const Entry& entry, uint32_t id) { return entry.inventoryId < id; });
    return at != entries_.end() && at->inventoryId == inventoryId ? &*at : nullptr;
}

// The grid is changed in place, so holders of a pointer from FindInventory see the new contents.
void InventorySet::ApplyChange(uint32_t inventoryId, const Items::InventoryContents& change)
{
    const Entry* entry = Find(inventoryId);
    if (!entry) throw std::runtime_error("Got an inventory set change for an inventory that isn't in the set");
    Items::ApplyInventoryChange(*entry->grid, change);
}

void InventorySet::ApplyRemove(uint32_t inventoryId)
{
    const Entry* entry = Find(inventoryId);
    if (!entry) throw std::runtime_error("Got an inventory set remove for an inventory that isn't in the set");
    if (entry->grid->Slot() < SlotCount) slotTable_[entry->grid->Slot()] = 0;
    // Find points into the vector's own storage, so the difference is the index: the third entry
    // gives 2. The slot is freed before this because the erase invalidates entry.
    entries_.erase(entries_.begin() + (entry - entries_.data()));
}

std::shared_ptr<Items::InventoryGrid> InventorySet::FindInventory(uint32_t inventoryId) const
{
    const Entry* entry = Find(inventoryId);
    return entry ? entry->grid : nullptr;
}

uint32_t InventorySet::InventoryOfKind(uint32_t kind) const
{
    for (const Entry& entry : entries_)
        if (entry.grid && entry.grid->Kind() == kind) return entry.inventoryId;
    return 0;
}

std::shared_ptr<Items::InventoryGrid> InventorySet::GetInventoryBySlot(uint32_t slot) const
{
    if (slot >= SlotCount) return nullptr;
    // An empty slot holds 0, which is looked up like any other id.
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

// Each hand's number serves both as an item's equip kind and as a slot number.
constexpr uint32_t WeaponHand = 2;
constexpr uint32_t OffHand = 3;
constexpr int32_t QuiverClass = 21;
constexpr uint32_t WandWeaponType = 6;

bool IsWandType(const Items::Item& item) { return item.HasWeapon() && item.WeaponType() == WandWeaponType; }
bool ExactlyOneWand(const Items::Item& a, const Items::Item& b) { return IsWandType(a) != IsWandType(b); }
bool OfClass(const Items::Item* item, int32_t itemClass) { return item && item->ItemClass() == itemClass; }

}  // namespace

// Decides by the hand the item belongs to and the slot it is aimed at. One swap names one item, so
// a placement that would push out both the target's occupant and the other hand's item is refused.
// On entry swap already names the occupant, if there is one.
bool InventorySet::RestrictedRules(const Items::Item& item, const Items::InventoryGrid& grid, bool occupied,
                                   InventorySwap& swap) const
{
    const uint32_t equip = item.EquipKind();
    const Items::Item* inTarget = grid.FindItem(grid.ItemIdAt(0, 0));
    // The item held in the other hand leaves.
    auto swapWith = [&](uint32_t slot) {
        // Overwrites the occupant that swap may name. Callers have already found an item in that
        // hand, so the slot's grid exists.
        swap.inventoryId = slotTable_[slot];
        swap.itemId = GetInventoryBySlot(slot)->ItemIdAt(0, 0);
    };
    if (equip == WeaponHand && grid.Slot() == WeaponHand) {
        const Items::Item* off = HeldIn(OffHand);
        if (!off) return true;
        if (item.IsTwoHanded()) {
            // A bow keeps its quiver; the swap stays the one in this inventory.
            if (Items::Weapon::HasItemKind14(item) && off->ItemClass() == QuiverClass) return true;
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
            // Over a filled off hand, a two-handed weapon passes only as a bow over a quiver; swap
            // then names the main hand's item, not the quiver.
            if (occupied && !(Items::Weapon::HasItemKind14(item) && OfClass(inTarget, QuiverClass))) return false;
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
            if (Items::Weapon::HasItemKind14(*main) && item.ItemClass() == QuiverClass) return true;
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
        // The mirrored exception: a quiver aimed at a bow in the main hand passes, and swap names
        // the off hand's item, not the bow.
        if (occupied && !(item.ItemClass() == QuiverClass && (inTarget && Items::Weapon::HasItemKind14(*inTarget)))) return false;
        swapWith(OffHand);
        return true;
    }
    return grid.Kind() == equip;
}

// The swap has meaning only when this returns true; a refusal may leave it partly filled.
bool InventorySet::CanPlaceItem(const Items::Item& item, uint32_t inventoryId, int32_t x, int32_t y,
                                InventorySwap& swap) const
{
    swap = {};
    const Entry* entry = Find(inventoryId);
    if (!entry || entry->locked || entry->grid->Kind() == Items::InventoryGrid::NeverAcceptsKind) return false;
    const Items::InventoryGrid& grid = *entry->grid;
    // The far corner in 64 bits: a position near the top of the range must not wrap.
    auto farEdge = [](int32_t at, uint32_t extent) {
        // Caps the extent at 255 and the sum at the largest int: 2147483640 plus a width of 10
        // gives 2147483647.
        return static_cast<int32_t>(std::min<int64_t>(int64_t{at} + std::min<uint32_t>(extent, 255), INT32_MAX));
    };
    const bool occupied =
        grid.CheckRegion(x, y, farEdge(x, item.Width()), farEdge(y, item.Height()), &swap.itemId);
    // Blocked without an item id means there is nothing to swap out.
    if (occupied && swap.itemId == 0) return false;
    if (occupied) swap.inventoryId = inventoryId;
    if (item.HasQuest() && (grid.Info().noQuestItems || !owner_)) return false;
    if (!grid.Info().restricted) return grid.Kind() != Items::InventoryGrid::MapsOnlyKind || item.HasMap();
    if (!owner_ || !item.HasMods()) return false;
    if (!RestrictedRules(item, grid, occupied, swap)) return false;
    const auto* player = GetPlayerComponent(*owner_);
    const auto* stats = FindComponentAs<StatsComponent>(*owner_, StatsType::ComponentName);
    return Items::MeetsItemRequirements(item, player ? static_cast<uint32_t>(player->Level()) : 0,
                                        stats ? &stats->Lookup() : nullptr);
}

uint32_t InventorySet::CollectFromStacks(const Items::Item& item, uint32_t amount, std::vector<StackTake>& out) const
{
    return CollectFromStacks(item.Type(), amount, out);
}

// Gathers into a local list so that out stays untouched when the set falls short. For 10 from
// stacks of 6 and 7 it records 6, then min(4, 7) = 4, and returns 2.
uint32_t InventorySet::CollectFromStacks(const ObjectType& type, uint32_t amount, std::vector<StackTake>& out) const
{
    std::vector<StackTake> records;
    uint32_t taken = 0;
    for (const Entry& entry : entries_)
        for (const auto& [itemId, placement] : entry.grid->Placements()) {
            if (placement->item->Type().Key() != type.Key()) continue;
            // Each take is capped by what is left, so taken cannot pass amount and the subtraction
            // cannot wrap.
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
