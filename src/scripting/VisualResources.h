// The sounds that object visuals share by fixed name: the level-up sounds and the impact
// sound groups of hits. Each getter gets or loads through the manager as the named
// getters do (a name found gains a reference, else the resource is read and registered;
// a failure is reported once through the error callback and raised again). Resources of
// a given name use their own getters: GetParticleEffect, GetAnimatedObjectTypeResource,
// GetEffectPack, GetSkinnedMeshData, GetSoundGroup.
#pragma once

#include "Resource/ResourceManager.h"
#include "audio/SoundResources.h"

namespace Game {

inline constexpr wchar_t StereoLevelUpSoundPath[] = L"Audio/Sound Effects/StereoLevelUp.ogg";
inline constexpr wchar_t LevelUpSoundPath[] = L"Audio/Sound Effects/levelup.ogg";
inline constexpr wchar_t WeaponImpactSoundGroupName[] =
    L"Audio/Sound Effects/WeaponImpacts/$(weapon)/$(armour)_$(hit_success)_$(#).oggSG";
inline constexpr wchar_t ExtraGoreSoundGroupName[] = L"Audio/Sound Effects/WeaponImpacts/ExtraGoreMicro/Hit_$(#).oggSG";
inline constexpr wchar_t LightningSoundGroupName[] = L"Audio/Sound Effects/Elemental/Lightning$(#).oggSG";
inline constexpr wchar_t ChaosDamageSoundGroupName[] = L"Audio/Sound Effects/Elemental/Chaos_Damage_0$(#).oggSG";

// The local player's level-up sound, played without position.
Resource::Handle<Audio::SoundResource> GetStereoLevelUpSound(Resource::ResourceManager& manager);
// Everybody else's, played at the object.
Resource::Handle<Audio::SoundResource> GetLevelUpSound(Resource::ResourceManager& manager);
// A hit's impact sounds by weapon, armour and hit success.
Resource::Handle<Audio::SoundGroup> GetWeaponImpactSounds(Resource::ResourceManager& manager);
Resource::Handle<Audio::SoundGroup> GetExtraGoreSounds(Resource::ResourceManager& manager);
Resource::Handle<Audio::SoundGroup> GetLightningSounds(Resource::ResourceManager& manager);
Resource::Handle<Audio::SoundGroup> GetChaosDamageSounds(Resource::ResourceManager& manager);

}  // namespace Game
