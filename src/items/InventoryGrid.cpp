// Inventory grids, their grid record and the change rule.
#include "items/InventoryGrid.h"

#include "network/Message.h"
#include "network/SocketStream.h"

#include <algorithm>

namespace Items {

// Cells are stored row by row, one handle per cell, empty at first. In a grid 12 wide and 5 high
// there are 60 cells, and column 3 of row 2 is cell 3 + 12 * 2 = 27.
InventoryGrid::InventoryGrid(const Header& header)
    : header_(header), cells_(size_t{header.width} * header.height)
{
}

// The placement and its item must not be null. Occupied cells are not tested here but overwritten,
// so a caller that cares asks CheckRegion first. False means nothing changed and no listener was
// told.
bool InventoryGrid::PlaceItem(const PlacedItemHandle& placement)
{
    const PlacedItem& p = *placement;
    // A rectangle off the grid would write cells that are not there.
    if (p.x0 < 0 || p.y0 < 0 || p.x1 < p.x0 || p.y1 < p.y0 || static_cast<uint32_t>(p.x1) > header_.width ||
        static_cast<uint32_t>(p.y1) > header_.height)
        return false;
    // The far edges are exclusive: x0 = 2 and x1 = 4 fill columns 2 and 3, which is why x1 may
    // equal the width.
    for (int32_t y = p.y0; y < p.y1; ++y)
        for (int32_t x = p.x0; x < p.x1; ++x) cells_[static_cast<size_t>(x) + size_t{header_.width} * static_cast<size_t>(y)] = placement;
    items_[p.itemId] = placement;
    // Listeners hear last, when cells and index already show the item.
    for (InventoryGridListener* listener : listeners_) listener->OnItemPlaced(*this, *p.item, p);
    return true;
}

void InventoryGrid::RemoveListener(InventoryGridListener* listener)
{
    const auto found = std::find(listeners_.begin(), listeners_.end(), listener);
    if (found != listeners_.end()) listeners_.erase(found);
}

void InventoryGrid::RemoveItem(uint32_t itemId)
{
    const auto found = items_.find(itemId);
    if (found == items_.end()) return;
    // A copy of the handle, since the resets and the erase below drop the grid's own references
    // while the listeners still need the item.
    const PlacedItemHandle placement = found->second;
    for (int32_t y = placement->y0; y < placement->y1; ++y)
        for (int32_t x = placement->x0; x < placement->x1; ++x) {
            PlacedItemHandle& cell = cells_[static_cast<size_t>(x) + size_t{header_.width} * static_cast<size_t>(y)];
            cell.reset();
        }
    items_.erase(found);
    for (InventoryGridListener* listener : listeners_) listener->OnItemRemoved(*this, *placement->item);
}

uint32_t InventoryGrid::ItemIdAt(int32_t column, int32_t row) const
{
    const PlacedItem* placed = PlacementAt(column, row);
    return placed ? placed->itemId : 0;
}

const PlacedItem* InventoryGrid::PlacementAt(int32_t column, int32_t row) const
{
    // The casts turn a negative coordinate into a huge one, -1 into 4294967295, so one comparison
    // per axis rejects both sides.
    if (static_cast<uint32_t>(column) >= header_.width || static_cast<uint32_t>(row) >= header_.height) return nullptr;
    return cells_[static_cast<size_t>(column) + size_t{header_.width} * static_cast<size_t>(row)].get();
}

const Item* InventoryGrid::FindItem(uint32_t itemId) const
{
    const auto found = items_.find(itemId);
    return found == items_.end() ? nullptr : found->second->item.get();
}

// True means the region is not free. The id then tells why: non-zero when exactly one item is in
// the way, 0 when the region is out of bounds, off the origin of an origin-only grid, or touches
// several items.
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
            // A second, different id ends the search with the output still 0; more cells of the
            // same item do not count again.
            if (met != 0 && id != met) return true;
            met = id;
        }
    if (met == 0) return false;
    if (itemId) *itemId = met;
    return true;
}

// Removals go first, so an id that is both removed and added, as for an item that moves, is placed
// anew. The other way round, the lookup below would still find it and skip the placement.
void ApplyInventoryChange(InventoryGrid& grid, const InventoryContents& change)
{
    grid.SetChangeWord(change.value);
    for (uint32_t itemId : change.removedIds) grid.RemoveItem(itemId);
    for (const PlacedItemHandle& placement : change.added)
        if (placement && placement->item && !grid.FindItem(placement->itemId)) grid.PlaceItem(placement);
}

// ReadInventoryGrid takes the fields in this same order, so the two change together. Kind, slot,
// width and height keep only their low 8 bits.
void InventoryGrid::Write(Network::SocketStream& stream) const
{
    stream.WriteU8(static_cast<uint8_t>(header_.kind));
    stream.WriteU8(static_cast<uint8_t>(header_.slot));
    stream.WriteU8(static_cast<uint8_t>(header_.width));
    stream.WriteU8(static_cast<uint8_t>(header_.height));
    stream.WriteU8(header_.originOnly);
    stream.WriteU8(header_.restricted);
    stream.WriteU8(header_.noQuestItems);
    stream.WriteU32(static_cast<uint32_t>(items_.size()));
    for (const auto& [id, placement] : items_) WritePlacedItem(stream, *placement);
}

std::shared_ptr<InventoryGrid> ReadInventoryGrid(Network::SocketStream& stream, std::vector<PlacedItemHandle>* read)
{
    InventoryGrid::Header header;
    header.kind = stream.U8();
    header.slot = stream.U8();
    header.width = stream.U8();
    header.height = stream.U8();
    header.originOnly = stream.U8();
    header.restricted = stream.U8();
    header.noQuestItems = stream.U8();
    const uint32_t count = Network::ReadCount(stream, 4, PlacedItem::kMinWireBytes);
    // Checked before the vector is sized, so a count larger than the remaining bytes could hold
    // allocates nothing. The product is 64-bit to keep a large count from wrapping.
    if (!stream.HaveUnread(uint64_t{count} * PlacedItem::kMinWireBytes)) return nullptr;
    std::vector<PlacedItemHandle> entries(count);
    for (PlacedItemHandle& entry : entries) {
        entry = std::make_shared<PlacedItem>();
        ReadPlacedItem(stream, *entry);
        // A stream that ends inside an entry yields no grid at all, and the caller's list stays as
        // it was.
        if (stream.Underflow()) return nullptr;
    }
    auto grid = std::make_shared<InventoryGrid>(header);
    // Entries without an item are passed over, and of entries sharing an id the first one placed
    // wins.
    for (const PlacedItemHandle& entry : entries)
        if (entry->item && !grid->FindItem(entry->itemId)) grid->PlaceItem(entry);
    // The list gets every entry read, including those not placed; placed ones are shared with the
    // grid.
    if (read) *read = std::move(entries);
    return grid;
}

}  // namespace Items
