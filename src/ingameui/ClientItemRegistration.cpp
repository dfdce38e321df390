// Client item object type registration.
#include "ingameui/ClientItemRegistration.h"

namespace UI {

std::unique_ptr<Utility::Registration> RegisterClientItemObjectTypes()
{
    return std::make_unique<Utility::Registration>(L"client item object types");
}

}  // namespace UI

namespace UI {

Resource::Handle<ItemVisualResource> LoadItemVisualResource(const std::wstring& path, Resource::ResourceManager& manager)
{
    return Resource::GetPendingResource<ItemVisualTag>(manager, path);
}

}  // namespace UI
