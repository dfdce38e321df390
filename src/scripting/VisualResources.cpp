// The fixed-name sounds of object visuals.
#include "scripting/VisualResources.h"

#include <array>
#include <string>

namespace Game {

namespace {

// Maps the level-up sounds and hit sound groups to their fixed resource names and loads them
// through the given manager. The enum value is the index into the table, so the order of each
// table must follow its enum in the header.
constexpr std::array<std::wstring_view, 2> LevelUpSoundPaths = {
    L"Audio/Sound Effects/StereoLevelUp.ogg",
    L"Audio/Sound Effects/levelup.ogg",
};

// The $(...) parts are passed on to GetSoundGroup as they stand.
constexpr std::array<std::wstring_view, 4> HitSoundGroupNames = {
    L"Audio/Sound Effects/WeaponImpacts/$(weapon)/$(armour)_$(hit_success)_$(#).oggSG",
    L"Audio/Sound Effects/WeaponImpacts/ExtraGoreMicro/Hit_$(#).oggSG",
    L"Audio/Sound Effects/Elemental/Lightning$(#).oggSG",
    L"Audio/Sound Effects/Elemental/Chaos_Damage_0$(#).oggSG",
};

}  // namespace

std::wstring_view LevelUpSoundPath(LevelUpSound sound)
{
    // at() throws std::out_of_range for a value outside the enum.
    return LevelUpSoundPaths.at(static_cast<size_t>(sound));
}

Resource::Handle<Audio::SoundResource> GetLevelUpSound(LevelUpSound sound, Resource::ResourceManager& manager)
{
    return Audio::GetSoundResource(std::wstring(LevelUpSoundPath(sound)), manager);
}

std::wstring_view HitSoundGroupName(HitSoundGroup group)
{
    return HitSoundGroupNames.at(static_cast<size_t>(group));
}

Resource::Handle<Audio::SoundGroup> GetHitSoundGroup(HitSoundGroup group, Resource::ResourceManager& manager)
{
    return Audio::GetSoundGroup(std::wstring(HitSoundGroupName(group)), manager);
}

}  // namespace Game
