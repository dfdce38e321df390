// Item types made in code for a test: each type is put together from the item component
// registry's factories, entered in the item type register and kept in the default
// resource manager under its path, so that ReadItem finds it as it finds a loaded type.
// Nothing is left in the manager once the fixture and the items go.
#pragma once

#include "TableFixtures.h"
#include "items/Item.h"
#include "items/ItemComponentRegistry.h"
#include "objects/types/ComponentLookup.h"

#include <list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Items::Testing {

class ItemTypes {
public:
    // With the test's tables the register is built from their base item types; without,
    // an empty register is made (or the one in place is taken), and no table is loaded.
    explicit ItemTypes(Data::Testing::Tables* tables = nullptr)
    {
        auto& manager = Resource::GetDefaultResourceManager();
        const std::wstring name(Data::ItemTypeRegister::ResourceName);
        if (tables != nullptr) {
            tables->Get<Data::BaseItemTypes_Row>();
            register_ = Data::GetItemTypeRegister();
        } else if (!(register_ = manager.FindHandle<Data::ItemTypeRegister>(name))) {
            register_ = Resource::Handle<Data::ItemTypeRegister>(
                manager.Add(std::make_unique<Data::ItemTypeRegister>(name, &manager)));
        }
    }
    ~ItemTypes()
    {
        types_.clear();
        register_.Release();
        Resource::CollectGarbage(0);
    }
    ItemTypes(const ItemTypes&) = delete;
    ItemTypes& operator=(const ItemTypes&) = delete;

    // A type of these components in this order, its Base type named `name`.
    ItemObjectTypeHandle Add(const std::wstring& path, const std::vector<ItemComponentKind>& kinds,
                             const std::wstring& name = L"")
    {
        auto& manager = Resource::GetDefaultResourceManager();
        register_->Add(paths_.emplace_back(path), L"");
        // A type that an earlier test of the program made and an item still holds.
        if (auto found = manager.FindHandle<ItemObjectTypeResource>(path)) return found;
        auto type = BuildItemObjectType(path, kinds);
        if (auto* base = Game::FindComponentTypeAs<BaseType>(*type, "Base")) {
            base->typeName = name;
            base->xSize = base->ySize = 1;
        }
        ItemObjectTypeHandle handle(manager.Add(std::make_unique<ItemObjectTypeResource>(&manager, std::move(type))));
        types_.push_back(handle);
        return handle;
    }

private:
    Resource::Handle<Data::ItemTypeRegister> register_;
    std::list<std::wstring> paths_;
    std::vector<ItemObjectTypeHandle> types_;
};

// Visual identities ("Look <key>") and flavour texts ("Text <key>") with these keys, put
// in the test's tables before the tables that refer to them.
inline void PutLooks(Data::Testing::Tables& tables, std::initializer_list<uint32_t> identityKeys,
                     std::initializer_list<uint32_t> flavourKeys = {})
{
    Data::TableWriter identities(84);
    for (uint32_t key : identityKeys) {
        const uint32_t r = identities.AddRow();
        identities.String(r, 0, L"Look " + std::to_wstring(key));
        identities.Ref(r, 12, Data::NoRowIndex);
        identities.U32(r, 20, key);
    }
    tables.Put<Data::ItemVisualIdentity_Row>(identities);
    Data::TableWriter texts(12);
    for (uint32_t key : flavourKeys) {
        const uint32_t r = texts.AddRow();
        texts.String(r, 0, L"Text " + std::to_wstring(key));
        texts.U32(r, 4, key);
        texts.String(r, 8, L"Flavour " + std::to_wstring(key));
    }
    tables.Put<Data::FlavourText_Row>(texts);
}

// The component type of that class of an item type.
template <class T> T& TypeOf(const ItemObjectTypeHandle& type)
{
    for (uint32_t index = 0; index < type->Type().ComponentCount(); ++index)
        if (auto* found = dynamic_cast<T*>(&type->Type().GetComponentType(index))) return *found;
    throw std::logic_error("the item type has no such component type");
}

}  // namespace Items::Testing
