// Items as message fields.
#include "items/ItemField.h"

namespace Items {

void ItemField::ReadWire(Network::SocketStream& stream)
{
    item = ReadItem(stream);
}

void ItemField::WriteWire(Network::SocketStream& stream) const
{
    if (!item) throw std::invalid_argument("No item to send");
    WriteItem(stream, *item);
}

void ItemField::PrintWire(Network::FieldPrinter& printer) const
{
    if (!item) return printer.Hex({});
    // WriteItem needs a stream, so the item is encoded into one held in memory, and its send
    // buffer then has just the bytes that WriteWire would send.
    const auto scratch = Network::SocketStream::InMemory();
    WriteItem(*scratch, *item);
    printer.Hex(scratch->SendBuffer());
}

}  // namespace Items
