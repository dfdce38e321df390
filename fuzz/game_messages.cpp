// Feeds arbitrary bytes, in arbitrary chunks, to the game message factory through the
// dispatcher (the checks are those of MessageRoundTrip.h), with a small register of
// item types for the messages that carry items.
#include "network/game/GameMessages.h"

#include "MessageRoundTrip.h"

namespace {

// Registered under their path hashes, which the corpus's seeds name.
void RegisterItemTypes()
{
    Items::ItemType bare;
    bare.path = L"Metadata/Items/Bare";
    Items::ItemType plain;
    plain.path = L"Metadata/Items/Plain";
    plain.components = {Items::ItemComponentKind::Base};
    Items::ItemType stacked;
    stacked.path = L"Metadata/Items/Stacked";
    stacked.components = {Items::ItemComponentKind::Base, Items::ItemComponentKind::Stack, Items::ItemComponentKind::Quest};
    for (const Items::ItemType& type : {bare, plain, stacked}) Items::GetItemTypeRegister().Add(type);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool registered = (RegisterItemTypes(), true);
    (void)registered;
    return FuzzSupport::FuzzMessageFactory<Network::GameMessageFactory>(data, size);
}
