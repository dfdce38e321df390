// An item as one field of a message or record: held by shared reference and carried in
// the item wire encoding (WriteItem, ReadItem).
#pragma once

#include "items/Item.h"
#include "network/Fields.h"

#include <memory>

namespace Items {

struct ItemField {
    // An item of a type the register does not know takes only its type id.
    static constexpr uint32_t kMinWireBytes = 4;

    std::shared_ptr<Item> item;

    // An item of a type the register does not know reads as no item, its type id taken
    // and the rest of its bytes left for what follows (their length is unknown): one
    // such item leaves the message it came in standing, as an empty link or an entry
    // that fills no cells.
    void ReadWire(Network::SocketStream& stream);
    // Raises std::invalid_argument "No item to send" for an empty field.
    void WriteWire(Network::SocketStream& stream) const;
    // The hex of the item's encoding.
    void PrintWire(Network::FieldPrinter& printer) const;
};

}  // namespace Items
