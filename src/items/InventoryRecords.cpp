// The inventory records' wire forms.
#include "items/InventoryRecords.h"

#include <algorithm>

namespace Items {

// Carries placed items and inventory changes between memory and the wire. Only an item's top-left
// cell travels; the reader works out the far corner from the item's size, and reader, writer and
// printer must keep the same order of id, column, row and item.
DKR_DEFINE_FIELD_RECORD(InventoryContents)

void PlacedItem::PlaceAt(int32_t x, int32_t y)
{
    // An item 2 wide placed at column 3 gets x1 = 5 and covers columns 3 and 4.
    x0 = x;
    y0 = y;
    // A size from content is never trusted to stay within a grid's byte-sized extent.
    x1 = x + static_cast<int32_t>(std::min<uint32_t>(item ? item->Width() : 1, 255));
    y1 = y + static_cast<int32_t>(std::min<uint32_t>(item ? item->Height() : 1, 255));
}

void PlacedItem::ReadWire(Network::SocketStream& stream)
{
    itemId = stream.U32();
    const uint8_t x = stream.U8();
    const uint8_t y = stream.U8();
    // Returning here leaves the id set but the item and rectangle as they were.
    if (stream.Underflow()) return;
    ItemField field;
    field.ReadWire(stream);
    item = std::move(field.item);
    if (item) PlaceAt(x, y);
    else x0 = x, y0 = y, x1 = x, y1 = y;
}

void PlacedItem::WriteWire(Network::SocketStream& stream) const
{
    stream.WriteU32(itemId);
    stream.WriteU8(static_cast<uint8_t>(x0));
    stream.WriteU8(static_cast<uint8_t>(y0));
    ItemField{item}.WriteWire(stream);
}

void PlacedItem::PrintWire(Network::FieldPrinter& printer) const
{
    printer.Number(itemId);
    printer.Number(static_cast<uint8_t>(x0));
    printer.Number(static_cast<uint8_t>(y0));
    ItemField{item}.PrintWire(printer);
}

}  // namespace Items
