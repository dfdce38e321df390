// Sound and sound-group getters.
#include "audio/SoundResources.h"

#include "Resource/FileResource.h"
#include "app/Random.h"

namespace Audio {

SoundResource::SoundResource(const std::wstring& path, Resource::ResourceManager* manager)
    : LoadedResource(path, manager), buffer_(path)
{
    buffer_.Load();
}

Resource::Handle<SoundResource> GetSoundResource(const std::wstring& path, Resource::ResourceManager& manager)
{
    return Resource::GetOrLoadFile<SoundResource>(
        manager, path, [&](const std::wstring& at) { return std::make_unique<SoundResource>(at, &manager); }, {},
        L"sound");
}

namespace {

constexpr std::wstring_view kWeaponKinds[] = {L"cleaving",    L"slashing",   L"bludgeoning",
                                              L"puncturing",  L"animal_claw", L"unarmed"};
constexpr std::wstring_view kGrounds[] = {L"mud", L"water", L"flat_stone", L"rough_stone", L"sand", L"dirt_and_grass"};
constexpr std::wstring_view kMaterials[] = {L"flesh", L"light", L"hard", L"mail", L"plate", L"stone", L"energy"};
constexpr std::wstring_view kSizes[] = {L"small", L"medium", L"large"};
constexpr std::wstring_view kHitResults[] = {L"hit", L"miss"};
constexpr std::wstring_view kAny[] = {L"*"};
constexpr std::span<const std::wstring_view> kCategoryValues[] = {kWeaponKinds, kGrounds, kMaterials,
                                                                  kSizes,       kHitResults, kAny};

}  // namespace

std::span<const std::wstring_view> SoundCategoryValues(SoundCategory category)
{
    return kCategoryValues[size_t(category)];
}

uint32_t SoundCategoryWildcard(SoundCategory category)
{
    return uint32_t(SoundCategoryValues(category).size());
}

size_t SoundGroupKeyHash::operator()(const SoundGroupKey& key) const
{
    constexpr uint32_t m = 0x5bd1e995;
    uint32_t h = 0x8613;
    for (uint32_t k : key) {
        k *= m;
        k ^= k >> 24;
        k *= m;
        h *= m;
        h ^= k;
    }
    return h ^ (h >> 15);
}

SoundHandle SoundGroup::Choose(const uint32_t* classification) const
{
    if (playChance_ != 100 && Utility::RandomBelow(100) >= playChance_) return {};
    SoundGroupKey key;
    for (size_t i = 0; i < kSoundCategories; ++i) key[i] = SoundCategoryWildcard(SoundCategory(i));
    for (const SoundCategory category : categories_)
        if (category != SoundCategory::Any) key[size_t(category)] = classification[size_t(category)];
    const auto found = table_.find(key);
    if (found == table_.end() || found->second.empty()) return {};
    return found->second[Utility::RandomBelow(uint32_t(found->second.size()))];
}

Resource::Handle<SoundGroup> GetSoundGroup(const std::wstring& name, Resource::ResourceManager& manager)
{
    return Resource::GetOrLoad<SoundGroup>(manager, name, [&] { return std::make_unique<SoundGroup>(name, &manager); });
}

void PlaySoundPositioned(const SoundGroup& group, const uint32_t* classification, AudioDevice& device,
                         SoundPosition& position, int32_t priority, float volume, float pitch)
{
    const SoundHandle chosen = group.Choose(classification);
    if (chosen) device.PlayPositioned(chosen, position, priority, volume, pitch);
}

void PlayLoopingSoundPositioned(const SoundGroup& group, const uint32_t* classification, AudioDevice& device,
                                SoundPosition& position, int32_t* ownerHandle, int32_t priority, float volume)
{
    const SoundHandle chosen = group.Choose(classification);
    if (chosen) device.PlayLoopingPositioned(chosen, position, ownerHandle, priority, volume);
    else if (ownerHandle) *ownerHandle = -1;
}

}  // namespace Audio
