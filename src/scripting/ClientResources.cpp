// Getters of the client visual resources.
#include "scripting/ClientResources.h"

namespace Game {

Resource::Handle<EffectPackResource> GetEffectPackResource(const std::wstring& path, Resource::ResourceManager& manager)
{
    return Resource::GetPendingResource<EffectPackTag>(manager, path);
}

}  // namespace Game
