// The item object types ("ot" and "otc" files read as items) and their registration.
#pragma once

#include "Resource/PendingResource.h"
#include "app/Registration.h"

#include <memory>

namespace Items {

// Not built yet: the item component registry does not exist; the holder only marks
// the step.
std::unique_ptr<Utility::Registration> RegisterItemObjectTypes();

}  // namespace Items


namespace Items {

struct ItemObjectTypeTag;
// An item object type by its metadata path. Not built yet: the type is not read (the
// item model does not exist); it is a named resource of its manager.
using ItemObjectTypeResource = Resource::PendingResource<ItemObjectTypeTag>;
Resource::Handle<ItemObjectTypeResource> GetItemObjectType(const std::wstring& path, Resource::ResourceManager& manager);

}  // namespace Items
