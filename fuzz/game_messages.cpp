// Feeds arbitrary bytes, in arbitrary chunks, to the game message factory through the
// dispatcher (the checks are those of MessageRoundTrip.h), with a small register of
// item types for the messages that carry items.
#include "data/BaseItemTypes.h"
#include "items/ItemComponentRegistry.h"
#include "network/game/GameMessages.h"

#include "MessageRoundTrip.h"

#include <memory>
#include <string>
#include <vector>

namespace {

// Registered under their path hashes, which the corpus's seeds name; built in code and
// kept in the default resource manager, where ReadItem finds them.
void RegisterItemTypes()
{
    using K = Items::ItemComponentKind;
    static const struct {
        const wchar_t* path;
        std::vector<K> kinds;
    } types[] = {
        {L"Metadata/Items/Bare", {}},
        {L"Metadata/Items/Plain", {K::Base}},
        {L"Metadata/Items/Stacked", {K::Base, K::Stack, K::Quest}},
    };
    static std::vector<Resource::ResourceHandle> keep;
    auto& manager = Resource::GetDefaultResourceManager();
    const std::wstring name(Data::ItemTypeRegister::ResourceName);
    Resource::Handle<Data::ItemTypeRegister> reg(
        manager.Add(std::make_unique<Data::ItemTypeRegister>(name, &manager)));
    keep.emplace_back(reg.Get());
    for (const auto& type : types) {
        reg->Add(type.path, L"");
        keep.emplace_back(manager.Add(
            std::make_unique<Items::ItemObjectTypeResource>(&manager, Items::BuildItemObjectType(type.path, type.kinds))));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool registered = (RegisterItemTypes(), true);
    (void)registered;
    return FuzzSupport::FuzzMessageFactory<Network::GameMessageFactory>(data, size);
}
