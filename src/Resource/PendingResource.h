// A resource of a kind whose loader is not built yet: it has its name and a place in
// its manager, so getters, counts and garbage generations work for it as for a loaded
// resource, but its file is not read.
#pragma once

#include "Resource/ResourceManager.h"

#include <memory>
#include <string>

namespace Resource {

template <class Tag> class PendingResource : public LoadedResource {
public:
    PendingResource(std::wstring name, ResourceManager* manager) : LoadedResource(std::move(name), manager) {}
};

// The getter of such a resource: found by name, else made and registered.
template <class Tag> Handle<PendingResource<Tag>> GetPendingResource(ResourceManager& manager, const std::wstring& name)
{
    return GetOrLoad<PendingResource<Tag>>(manager, name,
                                           [&] { return std::make_unique<PendingResource<Tag>>(name, &manager); });
}

}  // namespace Resource
