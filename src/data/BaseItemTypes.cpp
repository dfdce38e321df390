// The item type register made from the base item types.
#include "data/BaseItemTypes.h"

#include <algorithm>

#include "app/Hashes.h"

namespace Data {

// Keeps item type paths in an array sorted by a hash of the path, so that a type is found by
// binary search. The resource manager's load callback creates the register and has Build pass each
// table row to Add. Add and Find both rely on the keys being ascending and unique, so entries must
// enter through Add.
ItemTypeRegister::ItemTypeRegister(std::wstring name, Resource::ResourceManager* manager)
    : LoadedResource(std::move(name), manager)
{
}

void ItemTypeRegister::Build(TableHandle<BaseItemTypes_Row> table)
{
    // Stored before the rows are read, because the entries made from them are views into this
    // table's strings.
    table_ = std::move(table);
    entries_.clear();
    for (const BaseItemTypes_Row& row : table_->Rows()) Add(row.Id, row.InheritsFrom);
}

uint32_t ItemTypeRegister::Add(std::wstring_view path, std::wstring_view parentPath)
{
    const uint32_t key = Utility::MurmurHash2OfLowBytes(path);
    const auto at = std::lower_bound(entries_.begin(), entries_.end(), key,
                                     [](const Entry& e, uint32_t k) { return e.key < k; });
    // The search stops at the first key not below the new one, which is also the insertion point:
    // with keys 10 and 30, 20 goes in before 30.
    if (at != entries_.end() && at->key == key) {
        at->path = path;
        at->parentPath = parentPath;
    } else {
        // Inserting shifts or reallocates the array, so pointers from Find and spans from Entries
        // do not survive it.
        entries_.insert(at, Entry{key, path, parentPath});
    }
    return key;
}

const ItemTypeRegister::Entry* ItemTypeRegister::Find(uint32_t key) const
{
    const auto at = std::lower_bound(entries_.begin(), entries_.end(), key,
                                     [](const Entry& e, uint32_t k) { return e.key < k; });
    // The search may stop at a larger key, so equality is checked, after ruling out the end.
    return at != entries_.end() && at->key == key ? &*at : nullptr;
}

Resource::Handle<ItemTypeRegister> GetItemTypeRegister()
{
    Resource::ResourceManager& manager = Resource::GetDefaultResourceManager();
    // The register has no file of its own: a missing file is the base item types'.
    return Resource::GetOrLoadFile<ItemTypeRegister>(manager, std::wstring(ItemTypeRegister::ResourceName),
                                                     [&](const std::wstring& name) {
        auto made = std::make_unique<ItemTypeRegister>(name, &manager);
        made->Build(GetBaseItemTypesTable(manager));
        return made;
    });
}

// The loaders of the tables declared in BaseItemTypes.h.
DKR_INSTANTIATE_TABLE(DropPool)
DKR_INSTANTIATE_TABLE(BaseItemTypes)
DKR_INSTANTIATE_TABLE(Pet)
DKR_INSTANTIATE_TABLE(ItemisedVisualEffect)

}  // namespace Data
