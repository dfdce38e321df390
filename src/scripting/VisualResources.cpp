// The fixed-name sounds of object visuals.
#include "scripting/VisualResources.h"

namespace Game {

Resource::Handle<Audio::SoundResource> GetStereoLevelUpSound(Resource::ResourceManager& manager)
{
    return Audio::GetSoundResource(StereoLevelUpSoundPath, manager);
}

Resource::Handle<Audio::SoundResource> GetLevelUpSound(Resource::ResourceManager& manager)
{
    return Audio::GetSoundResource(LevelUpSoundPath, manager);
}

Resource::Handle<Audio::SoundGroup> GetWeaponImpactSounds(Resource::ResourceManager& manager)
{
    return Audio::GetSoundGroup(WeaponImpactSoundGroupName, manager);
}

Resource::Handle<Audio::SoundGroup> GetExtraGoreSounds(Resource::ResourceManager& manager)
{
    return Audio::GetSoundGroup(ExtraGoreSoundGroupName, manager);
}

Resource::Handle<Audio::SoundGroup> GetLightningSounds(Resource::ResourceManager& manager)
{
    return Audio::GetSoundGroup(LightningSoundGroupName, manager);
}

Resource::Handle<Audio::SoundGroup> GetChaosDamageSounds(Resource::ResourceManager& manager)
{
    return Audio::GetSoundGroup(ChaosDamageSoundGroupName, manager);
}

}  // namespace Game
