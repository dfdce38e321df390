// A small register of item types for the fuzz targets whose inputs carry items: a bare
// type, one with Base, and one with Base, Stack and Quest.
#pragma once

#include "data/BaseItemTypes.h"
#include "items/ItemComponentRegistry.h"

#include <memory>
#include <string>
#include <vector>

namespace FuzzSupport {

// Registered under their path hashes, which the corpus's seeds name; built in code and
// kept in the default resource manager, where ReadItem finds them.
inline void RegisterItemTypes()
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

}  // namespace FuzzSupport
