// Item object types and their registration.
#include "items/ItemRegistration.h"

#include "items/ItemComponentRegistry.h"

#include "Resource/FileResource.h"

#include <stdexcept>
#include <vector>

namespace Items {

namespace {

// The holders alive, the newest last: the newest is in force.
std::vector<const ItemObjectTypes*> holders;

}  // namespace

ItemObjectType::ItemObjectType(const std::wstring& path) : Game::ObjectType(path), path_(path)
{
    const ItemObjectTypes* registration = CurrentItemObjectTypes();
    if (registration == nullptr)
        throw std::logic_error("Item types are loaded before the item object types were registered");
    Load(path, registration->Register());
}

ItemObjectType::ItemObjectType(const std::wstring& path, const Game::TypeRegister& reg)
    : Game::ObjectType(path), path_(path)
{
    Load(path, reg);
}

ItemObjectType::ItemObjectType(const std::wstring& path, Unloaded) : Game::ObjectType(path), path_(path) {}

ItemObjectTypeResource::ItemObjectTypeResource(Resource::ResourceManager* manager, std::unique_ptr<ItemObjectType> type)
    : Game::ObjectTypeResource(type->Path(), manager), type_(std::move(type))
{
}

ItemObjectTypeHandle GetItemObjectType(const std::wstring& path, Resource::ResourceManager& manager)
{
    // The loader builds the type from the path it is handed, which is the moved path when the file
    // was found there, so the type is not tied to the path first asked for.
    return Resource::GetOrLoadFile<ItemObjectTypeResource>(manager, path, [&](const std::wstring& from) {
        return std::make_unique<ItemObjectTypeResource>(&manager, std::make_unique<ItemObjectType>(from));
    });
}

ItemObjectTypeHandle FindItemTypeByHash(const Data::ItemTypeRegister& reg, uint32_t id)
{
    const Data::ItemTypeRegister::Entry* entry = reg.Find(id);
    if (entry == nullptr) return {};
    return GetItemObjectType(std::wstring(entry->path), Resource::GetDefaultResourceManager());
}

ItemTypeLoadRegister::ItemTypeLoadRegister(Resource::Handle<Data::ItemTypeRegister> types,
                                           const ItemComponentRegistry* registry)
    : types_(std::move(types))
{
    // The registry goes in as a plain pointer and is not owned here, so whoever holds both must
    // detach it before destroying the registry.
    SetPrimary(L"ot", registry);
}

std::optional<std::wstring> ItemTypeLoadRegister::VirtualParent(uint32_t key) const
{
    const Data::ItemTypeRegister::Entry* entry = types_->Find(key);
    // No value means the path is not a listed type. A listed type with an empty parent path still
    // gives a value.
    if (entry == nullptr) return std::nullopt;
    return std::wstring(entry->parentPath);
}

// The registry is declared before the register in the class, so it already exists when its pointer
// is passed on here.
ItemObjectTypes::ItemObjectTypes()
    : registry_(std::make_unique<ItemComponentRegistry>()),
      register_(std::make_unique<ItemTypeLoadRegister>(Data::GetItemTypeRegister(), registry_.get()))
{
    // Joining the list comes last: if building either member throws, no pointer to a half-built
    // holder stays behind.
    holders.push_back(this);
}

ItemObjectTypes::~ItemObjectTypes()
{
    // Removal is by address, so holders may go in any order. With A then B alive, losing A leaves
    // B in force, while losing B puts A back in force.
    std::erase(holders, this);
    // The register still points at the registry, so that link is cut first and the register
    // released before the registry it was reading from.
    register_->SetPrimary(L"", nullptr);
    register_.reset();
    registry_.reset();
}

const ItemObjectTypes* CurrentItemObjectTypes()
{
    return holders.empty() ? nullptr : holders.back();
}

namespace {

class ItemObjectTypeRegistration final : public Utility::Registration {
public:
    ItemObjectTypeRegistration() : Utility::Registration(L"item object types") {}

private:
    // Constructing this member puts the types in force and destroying it withdraws them, so the
    // registration needs no code of its own.
    ItemObjectTypes types_;
};

}  // namespace

std::unique_ptr<Utility::Registration> RegisterItemObjectTypes()
{
    return std::make_unique<ItemObjectTypeRegistration>();
}

}  // namespace Items
