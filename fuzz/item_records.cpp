// Feeds arbitrary bytes to the item model's wire records (the first byte picks one): an
// inventory grid record, a change record applied to a grid, and a chat record with its
// digest. The only outcomes are the readers' own: a record read, a short stream leaving
// its underflow flag (and no grid) behind, and the errors of unknown item types,
// impossible counts and item components. Whatever is read writes and reads back the same,
// but for a chat record linking an item of a type the register does not know: that link
// reads as no item, and a record holding one cannot be sent again.
#include "items/ChatRecords.h"
#include "items/InventoryGrid.h"

#include "ItemTypes.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <stdexcept>
#include <vector>

namespace {

std::vector<uint8_t> Written(const auto& write)
{
    auto out = Network::SocketStream::InMemory();
    write(*out);
    const auto bytes = out->SendBuffer();
    return {bytes.begin(), bytes.end()};
}

void Grid(std::span<const uint8_t> bytes)
{
    auto in = Network::SocketStream::InMemory(bytes);
    const auto grid = Items::ReadInventoryGrid(*in);
    if (!grid) {
        if (!in->Underflow()) std::abort();
        return;
    }
    // Every placed entry covers exactly its own cells, inside the grid.
    for (const auto& [id, placed] : grid->Placements())
        for (int32_t y = placed->y0; y < placed->y1; ++y)
            for (int32_t x = placed->x0; x < placed->x1; ++x)
                if (grid->PlacementAt(x, y) != placed.get()) std::abort();
    const auto written = Written([&](Network::SocketStream& out) { grid->Write(out); });
    auto again = Network::SocketStream::InMemory(written);
    const auto reread = Items::ReadInventoryGrid(*again);
    if (!reread || Written([&](Network::SocketStream& out) { reread->Write(out); }) != written) std::abort();
}

void Change(std::span<const uint8_t> bytes)
{
    auto in = Network::SocketStream::InMemory(bytes);
    Items::InventoryContents change;
    Items::ReadInventoryChange(*in, change);
    if (in->Underflow()) return;
    Items::InventoryGrid grid(Items::InventoryGrid::Header{0, 24, 12, 5});
    Items::ApplyInventoryChange(grid, change);
    Items::ApplyInventoryChange(grid, change);
    if (grid.ChangeWord() != change.value) std::abort();
}

void Chat(std::span<const uint8_t> bytes)
{
    auto in = Network::SocketStream::InMemory(bytes);
    Items::ChatMessageWithItems record;
    Items::ReadChatMessageWithItems(*in, record);
    if (in->Underflow()) return;
    const auto digest = Items::ChatMessageDigest(record);
    if (std::any_of(record.links.begin(), record.links.end(), [](const Items::ChatLink& link) { return !link.item.item; })) {
        const auto out = Network::SocketStream::InMemory();
        try {
            Items::WriteChatMessageWithItems(*out, record);
        } catch (const std::invalid_argument&) {
            return;
        }
        std::abort();
    }
    const auto written = Written([&](Network::SocketStream& out) { Items::WriteChatMessageWithItems(out, record); });
    auto again = Network::SocketStream::InMemory(written);
    Items::ChatMessageWithItems reread;
    Items::ReadChatMessageWithItems(*again, reread);
    if (again->Underflow() || Items::ChatMessageDigest(reread) != digest || reread.links.size() != record.links.size())
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool registered = (FuzzSupport::RegisterItemTypes(), true);
    (void)registered;
    if (size == 0) return 0;
    const std::span<const uint8_t> bytes(data + 1, size - 1);
    try {
        switch (data[0] % 3) {
            case 0: Grid(bytes); break;
            case 1: Change(bytes); break;
            default: Chat(bytes); break;
        }
    } catch (const std::runtime_error&) {
        // An unknown item type, a count that no message could hold, or an item
        // component's own read error.
    }
    return 0;
}
