// The item base type tables (base item types, drop pools, pets), the itemised visual
// effects keyed by base item type, and the item type register built from the base types.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "Resource/ResourceManager.h"
#include "data/ItemVisualTables.h"
#include "data/ModTables.h"
#include "data/Tables.h"

namespace Data {

#define DKR_DROP_POOL_COLUMNS(C)                                                                     \
    C(0, String, Id)                                                                                \
    C(4, Bytes<4>, Bytes4)
DKR_DECLARE_ROW(DropPool, 8, DKR_DROP_POOL_COLUMNS);
DKR_TABLE_KEYS(DropPool, IdKey<&DropPool_Row::Id>)

// ItemClass is the item class number (38: none); Types1/Types2 point into the table's
// own rows; Values1/Values2 go with them.
#define DKR_BASE_ITEM_TYPES_COLUMNS(C)                                                               \
    C(0, String, Id)                                                                                \
    C(4, U32, ItemClass)                                                                            \
    C(8, I32, Width)                                                                                \
    C(12, I32, Height)                                                                              \
    C(16, String, Name)                                                                             \
    C(20, String, InheritsFrom)                                                                     \
    C(24, I32, DropLevel)                                                                           \
    C(28, Ref<FlavourText_Row>, FlavourText)                                                        \
    C(36, List<Col::Ref<Mods_Row>>, Mods)                                                           \
    C(44, Bytes<8>, Bytes44)                                                                        \
    C(52, I32, WorldObjectSize)                                                                     \
    C(56, Ref<SoundEffects_Row>, SoundEffect)                                                       \
    C(64, Ref<DropPool_Row>, DropPool)                                                              \
    C(72, List<Col::Ptr<BaseItemTypes_Row>>, Types1)                                                \
    C(80, List<Col::U32>, Values1)                                                                  \
    C(88, List<Col::Ptr<BaseItemTypes_Row>>, Types2)                                                \
    C(96, List<Col::U32>, Values2)                                                                  \
    C(104, List<Col::Ref<Tags_Row>>, Tags)                                                          \
    C(112, Bytes<4>, Bytes112)                                                                      \
    C(116, Ref<ItemVisualIdentity_Row>, ItemVisualIdentity)                                         \
    C(124, U32, ItemKey)
DKR_DECLARE_ROW(BaseItemTypes, 128, DKR_BASE_ITEM_TYPES_COLUMNS);
DKR_TABLE_KEYS(BaseItemTypes, IdKey<&BaseItemTypes_Row::Id>, FurtherKey<&BaseItemTypes_Row::ItemKey>)

// Pets by base item type: further index 0 is by BaseItemType, 1 by Key12.
#define DKR_PET_COLUMNS(C)                                                                           \
    C(0, String, Id)                                                                                \
    C(4, Ref<BaseItemTypes_Row>, BaseItemType)                                                      \
    C(12, U32, Key12)
DKR_DECLARE_ROW(Pet, 16, DKR_PET_COLUMNS);
DKR_TABLE_KEYS(Pet, IdKey<&Pet_Row::Id>, FurtherKey<&Pet_Row::BaseItemType>, FurtherKey<&Pet_Row::Key12>)

// The looks that can be added to an item, named by a base item type.
#define DKR_ITEMISED_VISUAL_EFFECT_COLUMNS(C)                                                        \
    C(0, Ref<BaseItemTypes_Row>, BaseItemType)                                                      \
    C(8, Ref<ItemVisualEffect_Row>, VisualEffect)                                                   \
    C(16, Ref<ItemVisualIdentity_Row>, VisualIdentity1)                                             \
    C(24, Ref<ItemVisualIdentity_Row>, VisualIdentity2)                                             \
    C(32, Ref<Stats_Row>, Stat)                                                                     \
    C(40, I32, Value40)                                                                             \
    C(44, I32, Value44)                                                                             \
    C(48, Offset, Offset48)                                                                         \
    C(52, Ref<BaseItemTypes_Row>, BaseItemType2)
DKR_DECLARE_ROW(ItemisedVisualEffect, 60, DKR_ITEMISED_VISUAL_EFFECT_COLUMNS);
DKR_TABLE_KEYS(ItemisedVisualEffect, RowRefKey<&ItemisedVisualEffect_Row::BaseItemType>)

// The item type paths of the base item types with the parent path each inherits from,
// sorted by the object type key of the path. Paths are views into the table's strings,
// so the register holds the table for as long as it lives.
class ItemTypeRegister final : public Resource::LoadedResource {
public:
    static constexpr std::wstring_view ResourceName = L"Metadata/ItemTypeRegister";

    struct Entry {
        uint32_t key;
        std::wstring_view path;
        std::wstring_view parentPath;
    };

    ItemTypeRegister(std::wstring name, Resource::ResourceManager* manager);

    // Fills an empty register from the table, row 0 first; a later row whose Id has the
    // key of an earlier entry replaces that entry's path and parent path.
    void Build(TableHandle<BaseItemTypes_Row> table);

    // Inserts or replaces the entry of the path's key, keeping keys ascending.
    uint32_t Add(std::wstring_view path, std::wstring_view parentPath);
    // The entry with the key, or null.
    const Entry* Find(uint32_t key) const;
    std::span<const Entry> Entries() const { return entries_; }
    const TableHandle<BaseItemTypes_Row>& Table() const { return table_; }

private:
    TableHandle<BaseItemTypes_Row> table_;
    std::vector<Entry> entries_;
};

// The "Metadata/ItemTypeRegister" resource of the default resource manager, built from
// its BaseItemTypes table on first use.
Resource::Handle<ItemTypeRegister> GetItemTypeRegister();

}  // namespace Data
