// The resources that client object types hang visuals on besides particle effects
// (animation/ParticleEffect.h): effect packs. Not built yet: no effect pack reader
// exists; each is a named resource of its manager.
#pragma once

#include "Resource/PendingResource.h"

namespace Game {

struct EffectPackTag;
using EffectPackResource = Resource::PendingResource<EffectPackTag>;

Resource::Handle<EffectPackResource> GetEffectPackResource(const std::wstring& path, Resource::ResourceManager& manager);

}  // namespace Game
