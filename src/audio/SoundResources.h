// Sounds and sound groups as shared resources: a sound is decoded once per path however
// many objects play it; a sound group picks one of its sounds for what an object hit,
// with what, on which ground.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "Resource/ResourceManager.h"
#include "audio/AudioDevice.h"
#include "audio/SoundBuffer.h"

namespace Audio {

// One decoded sound: the path and its buffer, loaded by the constructor.
class SoundResource : public Resource::LoadedResource {
public:
    SoundResource(const std::wstring& path, Resource::ResourceManager* manager);
    const SoundBuffer& Buffer() const { return buffer_; }

private:
    SoundBuffer buffer_;
};

// The five classification categories of object sounds, in key order, and "*", which a
// group may list and which stands for none of them.
enum class SoundCategory : uint32_t { WeaponKind, Ground, TargetMaterial, Size, HitResult, Any };
inline constexpr size_t kSoundCategories = 5;
// The value names of each category, in value order ("*" has the one value "*").
std::span<const std::wstring_view> SoundCategoryValues(SoundCategory category);
// A category's wildcard: the number of its values.
uint32_t SoundCategoryWildcard(SoundCategory category);

using SoundGroupKey = std::array<uint32_t, kSoundCategories>;
// The groups' table hash: the MurmurHash2 step over the five words from 0x8613, then
// h xor (h >> 15).
struct SoundGroupKeyHash {
    size_t operator()(const SoundGroupKey& key) const;
};

class SoundGroup : public Resource::LoadedResource {
public:
    SoundGroup(std::wstring name, Resource::ResourceManager* manager) : LoadedResource(std::move(name), manager) {}

    // Percent; below 100 a choice first draws RandomBelow(100) against it.
    void SetPlayChance(uint32_t percent) { playChance_ = percent; }
    // The categories the group's sounds are told apart by ("*" entries are skipped).
    void SetCategories(std::vector<SoundCategory> categories) { categories_ = std::move(categories); }
    // One more sound for a key: the listed categories' values, wildcards elsewhere.
    void AddEntry(const SoundGroupKey& key, SoundHandle sound) { table_[key].push_back(std::move(sound)); }

    // One of the sounds for the caller's five values (of which only the listed
    // categories count), drawn with RandomBelow; null when the chance fails or no entry
    // has the key.
    SoundHandle Choose(const uint32_t* classification) const;

private:
    uint32_t playChance_ = 100;
    std::vector<SoundCategory> categories_;
    std::unordered_map<SoundGroupKey, std::vector<SoundHandle>, SoundGroupKeyHash> table_;
};

// The manager's sound of that path, else a new one decoded and registered. A missing
// file is reported through the error callback and, while the moved-file index is on,
// the sound of its moved path is taken instead; any other failure is reported and
// thrown on.
Resource::Handle<SoundResource> GetSoundResource(const std::wstring& path, Resource::ResourceManager& manager);
// The manager's group of that name, else a new one. Group files are not read yet: a new
// group has no entries and chooses nothing until entries are added.
Resource::Handle<SoundGroup> GetSoundGroup(const std::wstring& name, Resource::ResourceManager& manager);

// A sound of the group played with AudioDevice::PlayPositioned; nothing when the group
// chooses none.
void PlaySoundPositioned(const SoundGroup& group, const uint32_t* classification, AudioDevice& device,
                         SoundPosition& position, int32_t priority, float volume, float pitch);
// The same looping; -1 in the owner's handle when the group chooses none.
void PlayLoopingSoundPositioned(const SoundGroup& group, const uint32_t* classification, AudioDevice& device,
                                SoundPosition& position, int32_t* ownerHandle, int32_t priority, float volume);

}  // namespace Audio
