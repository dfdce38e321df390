// The objects tests' item visual tables in the default manager: visual identities with
// keys 11 ("Ring", shown by "WorldItems/Ring.ao"), 12 ("Sword", on the ground and in a
// hand "WorldItems/Sword.ao") and 0 ("Plain", shown by
// nothing: items of types without a base item type row are written with it), and the
// visual effect with key 5 ("Glow"). Registered once for the whole run, or held by an
// ItemVisualTables for as long as it lives (for test programs whose other tests put
// tables of their own under the same names).
#pragma once

#include "data/ItemVisualTables.h"
#include "data/TableWriter.h"

#include <vector>

namespace TestObjects {

inline std::vector<Resource::ResourceHandle> MakeItemVisualTables()
{
    Resource::ResourceManager& manager = Resource::GetDefaultResourceManager();
    std::vector<Resource::ResourceHandle> keep;
    keep.push_back(Data::GetTableFromBytes<Data::SoundEffects_Row>(manager, Data::TableWriter(8).Bytes()));
    Data::TableWriter identities(84);
    const struct {
        const wchar_t* id;
        const wchar_t* animated;
        uint32_t key;
    } rows[] = {{L"Ring", L"WorldItems/Ring.ao", 11}, {L"Sword", L"WorldItems/Sword.ao", 12}, {L"Plain", L"", 0}};
    for (const auto& row : rows) {
        const uint32_t r = identities.AddRow();
        identities.String(r, 0, row.id);
        identities.String(r, 8, row.animated);
        identities.Ref(r, 12, Data::NoRowIndex);
        identities.U32(r, 20, row.key);
        if (row.key == 12) identities.String(r, 24, row.animated);
    }
    keep.push_back(Data::GetTableFromBytes<Data::ItemVisualIdentity_Row>(manager, identities.Bytes()));
    Data::TableWriter effects(56);
    const uint32_t r = effects.AddRow();
    effects.String(r, 0, L"Glow");
    effects.U32(r, 32, 5);
    keep.push_back(Data::GetTableFromBytes<Data::ItemVisualEffect_Row>(manager, effects.Bytes()));
    return keep;
}

inline void RegisterItemVisualTables()
{
    // The manager first: the handles kept here must go before it does at exit.
    Resource::GetDefaultResourceManager();
    static std::vector<Resource::ResourceHandle> keep;
    if (keep.empty()) keep = MakeItemVisualTables();
}

class ItemVisualTables {
public:
    ItemVisualTables() : tables_(MakeItemVisualTables()) {}
    ~ItemVisualTables()
    {
        tables_.clear();
        Resource::CollectGarbage(0);
    }
    ItemVisualTables(const ItemVisualTables&) = delete;
    ItemVisualTables& operator=(const ItemVisualTables&) = delete;

private:
    std::vector<Resource::ResourceHandle> tables_;
};

}  // namespace TestObjects
