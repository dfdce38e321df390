// The resources that client object types hang visuals on: particle effects, animated
// object types and effect packs. Not built yet: none is read (no particle, animated
// object or effect pack reader exists); each is a named resource of its manager.
#pragma once

#include "Resource/PendingResource.h"

namespace Game {

struct ParticleEffectTag;
struct AnimatedObjectTypeTag;
struct EffectPackTag;
using ParticleEffectResource = Resource::PendingResource<ParticleEffectTag>;
using AnimatedObjectTypeResource = Resource::PendingResource<AnimatedObjectTypeTag>;
using EffectPackResource = Resource::PendingResource<EffectPackTag>;

Resource::Handle<ParticleEffectResource> GetParticleEffectResource(const std::wstring& path,
                                                                   Resource::ResourceManager& manager);
Resource::Handle<AnimatedObjectTypeResource> GetAnimatedObjectTypeResource(const std::wstring& path,
                                                                           Resource::ResourceManager& manager);
Resource::Handle<EffectPackResource> GetEffectPackResource(const std::wstring& path, Resource::ResourceManager& manager);

}  // namespace Game
