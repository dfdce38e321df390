// Item object types: the object types of items, read from ".ot" files through the item
// component registry, with the base item types' paths and parents as the register of
// virtual types; their registration at start-up and the lookup by item type id.
#pragma once

#include "Resource/ResourceManager.h"
#include "app/Registration.h"
#include "data/BaseItemTypes.h"
#include "objects/types/ObjectInstance.h"
#include "objects/types/ObjectType.h"

#include <memory>
#include <optional>
#include <string>

namespace Items {

class ItemComponentRegistry;

// The object type of an item, keyed by its metadata path.
class ItemObjectType final : public Game::ObjectType {
public:
    // Loads the path's ".ot" chain through the registration in force; without one it
    // raises std::logic_error.
    explicit ItemObjectType(const std::wstring& path);
    // Loads through the given register.
    ItemObjectType(const std::wstring& path, const Game::TypeRegister& reg);
    // An empty type whose components the caller adds (tools and tests build types
    // this way without files).
    struct Unloaded {};
    ItemObjectType(const std::wstring& path, Unloaded);

    const std::wstring& Path() const { return path_; }

private:
    std::wstring path_;
};

// The resource that holds one item object type, named by its metadata path.
class ItemObjectTypeResource final : public Game::ObjectTypeResource {
public:
    ItemObjectTypeResource(Resource::ResourceManager* manager, std::unique_ptr<ItemObjectType> type);
    Game::ObjectType& Type() const override { return *type_; }
    ItemObjectType& ItemType() const { return *type_; }

private:
    std::unique_ptr<ItemObjectType> type_;
};

using ItemObjectTypeHandle = Resource::Handle<ItemObjectTypeResource>;

// The manager's type of that path, else a new one loaded and added. Load errors are
// reported and pass through; a missing file is looked for at its moved path while the
// moved-file index is on.
ItemObjectTypeHandle GetItemObjectType(const std::wstring& path, Resource::ResourceManager& manager);

// The type of the register entry with this id, loaded into the default resource manager
// on first use; null when the register has no entry of that id.
ItemObjectTypeHandle FindItemTypeByHash(const Data::ItemTypeRegister& reg, uint32_t id);

// The object type register of items: files of the word "ot" read with the item component
// registry; a path without a file is virtual when the base item types list it, its
// parent the row's parent path.
class ItemTypeLoadRegister final : public Game::TypeRegister {
public:
    ItemTypeLoadRegister(Resource::Handle<Data::ItemTypeRegister> types, const ItemComponentRegistry* registry);
    std::optional<std::wstring> VirtualParent(uint32_t key) const override;
    const Data::ItemTypeRegister& Types() const { return *types_; }

private:
    Resource::Handle<Data::ItemTypeRegister> types_;
};

// The register handle and the item component registry, in force for item type loads
// while the holder lives. Start-up keeps one through RegisterItemObjectTypes; tools
// that log nothing hold one directly.
class ItemObjectTypes final {
public:
    ItemObjectTypes();
    // The register's empty word and no registry again, the registry gone, the handle
    // released.
    ~ItemObjectTypes();
    ItemObjectTypes(const ItemObjectTypes&) = delete;
    ItemObjectTypes& operator=(const ItemObjectTypes&) = delete;

    const ItemComponentRegistry& Registry() const { return *registry_; }
    const ItemTypeLoadRegister& Register() const { return *register_; }

private:
    std::unique_ptr<ItemComponentRegistry> registry_;
    std::unique_ptr<ItemTypeLoadRegister> register_;
};

// The registration in force, or null.
const ItemObjectTypes* CurrentItemObjectTypes();

// Builds the base item type register and the item component registry and puts them in
// force until the holder goes.
std::unique_ptr<Utility::Registration> RegisterItemObjectTypes();

}  // namespace Items
