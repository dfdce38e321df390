// The sounds that object visuals share by fixed name: the level-up sounds and the impact
// sound groups of hits. Each getter gets or loads through the manager as the named
// getters do (a name found gains a reference, else the resource is read and registered;
// a failure is reported once through the error callback and raised again). Resources of
// a given name use their own getters: GetParticleEffect, GetAnimatedObjectTypeResource,
// GetEffectPack, GetSkinnedMeshData, GetSoundGroup.
#pragma once

#include "Resource/ResourceManager.h"
#include "audio/SoundResources.h"

#include <string_view>

namespace Game {

// The local player's level-up sound is played without position, everybody else's at
// the object.
enum class LevelUpSound { Stereo, AtObject };
std::wstring_view LevelUpSoundPath(LevelUpSound sound);
Resource::Handle<Audio::SoundResource> GetLevelUpSound(LevelUpSound sound, Resource::ResourceManager& manager);

// A hit's impact sounds by weapon, armour and hit success; the extra gore of a hit; the
// lightning and chaos damage sounds.
enum class HitSoundGroup { WeaponImpact, ExtraGore, Lightning, ChaosDamage };
std::wstring_view HitSoundGroupName(HitSoundGroup group);
Resource::Handle<Audio::SoundGroup> GetHitSoundGroup(HitSoundGroup group, Resource::ResourceManager& manager);

}  // namespace Game
