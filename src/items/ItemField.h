// An item as one field of a message or record: held by shared reference and carried in
// the item wire encoding (WriteItem, ReadItem).
#pragma once

#include "items/Item.h"
#include "network/Fields.h"

#include <memory>

namespace Items {

struct ItemField {
    static constexpr uint32_t kMinWireBytes = 4 + 1;

    std::shared_ptr<Item> item;

    // An item of a type the register does not know cannot be skipped (its length is
    // unknown): DeserialisationFailure "Received an item of an unknown type".
    void ReadWire(Network::SocketStream& stream);
    // Raises std::invalid_argument "No item to send" for an empty field.
    void WriteWire(Network::SocketStream& stream) const;
    // The hex of the item's encoding.
    void PrintWire(Network::FieldPrinter& printer) const;
};

}  // namespace Items
