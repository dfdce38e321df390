// The resources that client object types hang visuals on: particle effects and effect
// packs (animated object types are the object model's). Not built yet: none is read
// (no particle or effect pack reader exists); each is a named resource of its manager.
#pragma once

#include "Resource/PendingResource.h"

namespace Game {

struct ParticleEffectTag;
struct EffectPackTag;
using ParticleEffectResource = Resource::PendingResource<ParticleEffectTag>;
using EffectPackResource = Resource::PendingResource<EffectPackTag>;

Resource::Handle<ParticleEffectResource> GetParticleEffectResource(const std::wstring& path,
                                                                   Resource::ResourceManager& manager);
Resource::Handle<EffectPackResource> GetEffectPackResource(const std::wstring& path, Resource::ResourceManager& manager);

}  // namespace Game
