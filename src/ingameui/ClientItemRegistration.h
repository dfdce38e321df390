// The client components of item object types (the item controls' visuals).
#pragma once

#include "Resource/PendingResource.h"
#include "app/Registration.h"

#include <memory>

namespace UI {

// Not built yet: no client item component exists; the holder only marks the step.
std::unique_ptr<Utility::Registration> RegisterClientItemObjectTypes();

}  // namespace UI


namespace UI {

struct ItemVisualTag;
// The item visual (inventory art) of an item visual identity. Not built yet: the art
// is not read; it is a named resource of its manager.
using ItemVisualResource = Resource::PendingResource<ItemVisualTag>;
Resource::Handle<ItemVisualResource> LoadItemVisualResource(const std::wstring& path, Resource::ResourceManager& manager);

}  // namespace UI
