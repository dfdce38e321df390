// The visible equipment entry's wire form.
#include "items/VisibleEquipment.h"

#include "Resource/ResourceManager.h"
#include "network/SocketStream.h"

namespace Items {

// Reads the slot header, then, for a present item, the keys, which become table rows only once
// every byte has arrived. Fields not reached keep what the entry held before, so pass a fresh one.
void ReadEquippedItemVisual(Network::SocketStream& stream, VisibleEquipmentSlot& entry)
{
    entry.slotIndex = stream.U8();
    entry.present = stream.U8() != 0;
    if (stream.Underflow() || !entry.present) return;
    const uint16_t identity = stream.U16();
    const uint16_t second = stream.U16();
    const uint16_t effect = stream.U16();
    entry.extra = stream.U8();
    if (stream.Underflow()) return;
    Resource::ResourceManager& resources = Resource::GetDefaultResourceManager();
    const auto identities = Data::GetItemVisualIdentityTable(resources);
    entry.identity = Data::VisualIdentityOf(*identities, identity);
    // A key of 0 skips the lookup and leaves the row reference as it was.
    if (second != 0) entry.secondIdentity = Data::VisualIdentityOf(*identities, second);
    if (effect != 0) entry.effect = Data::GetItemVisualEffectTable(resources)->FindByKey32(effect);
}

}  // namespace Items
