// Item object type registration.
#include "items/ItemRegistration.h"

namespace Items {

std::unique_ptr<Utility::Registration> RegisterItemObjectTypes()
{
    return std::make_unique<Utility::Registration>(L"item object types");
}

}  // namespace Items

namespace Items {

Resource::Handle<ItemObjectTypeResource> GetItemObjectType(const std::wstring& path, Resource::ResourceManager& manager)
{
    return Resource::GetPendingResource<ItemObjectTypeTag>(manager, path);
}

}  // namespace Items
