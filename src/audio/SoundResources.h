// Sounds and sound groups as shared resources: a sound is decoded once per path however
// many objects play it; a sound group picks one of its sounds for what an object hit,
// with what, on which ground.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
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
// The name a group's pattern uses for the category: "weapon", "ground", "armour",
// "object_size", "hit_success" and "#".
std::wstring_view SoundCategoryName(SoundCategory category);

using SoundGroupKey = std::array<uint32_t, kSoundCategories>;
// What an object was hit with, on which ground, and so on: one value per category.
using ClassificationKey = SoundGroupKey;
// Every category unset (each entry its category's wildcard).
ClassificationKey DefaultClassificationKey();

// A group's name taken apart: the pattern's literal pieces around its pseudo-variables
// (always one piece more than variables), the listed categories in pattern order ("#"
// included), and the play chance.
struct SoundGroupPattern {
    std::vector<std::wstring> pieces;
    std::vector<SoundCategory> variables;
    uint32_t chance = 100;
    // The name without "SG" and without its "%" part: what errors are named by.
    std::wstring pattern;
};
inline constexpr size_t kMaxSoundGroupVariables = 5;
// Parses "PATTERN[%CHANCE]SG". A chance that is not a number shows one message box
// ("Invalid percentage chance specified for sound group " + the pattern with its "%"
// part, caption "Error") and stays 100. Resource::Exception named by the pattern:
// "Unexpected end of file during pseudo-variable expansion.", "Unrecognized pseudo
// variable name", "Exceeded max number of pseudo variables: 5".
SoundGroupPattern ParseSoundGroupName(const std::wstring& name);
// Every combination of the listed categories' values ("#" counts one, the first listed
// varies fastest): the key it files under and its file pattern ("#" as "*").
void ExpandSoundGroupPattern(const SoundGroupPattern& pattern,
                             const std::function<void(const ClassificationKey&, const std::wstring&)>& visit);
// Lists the files that a file pattern matches, appending their paths.
using SoundFileLister = std::function<void(const std::wstring& pattern, std::vector<std::wstring>& out)>;
// The content's files: through the process pack's wildcard listing while it is open,
// else on disk below the current folder ('*' in the last component only, as a folder
// search does; the pattern's folder part is kept). Each call's paths are sorted by
// their UTF-16 units, so a seed chooses the same file on every machine.
void ListSoundGroupFiles(const std::wstring& pattern, std::vector<std::wstring>& out);
// The groups' table hash: the MurmurHash2 step over the five words from 0x8613, then
// h xor (h >> 15).
struct SoundGroupKeyHash {
    size_t operator()(const SoundGroupKey& key) const;
};

class SoundGroup : public Resource::LoadedResource {
public:
    // Parses the name and files every sound its pattern finds under the key that found
    // it (sounds through GetSoundResource of the same manager, the default one when
    // null). Errors of the name and of the sounds propagate.
    SoundGroup(std::wstring name, Resource::ResourceManager* manager, const SoundFileLister& list = ListSoundGroupFiles);

    // Percent; below 100 a choice first draws RandomBelow(100) against it.
    void SetPlayChance(uint32_t percent) { playChance_ = percent; }
    // The categories the group's sounds are told apart by ("*" entries are skipped).
    void SetCategories(std::vector<SoundCategory> categories);
    // One more sound for a key: the listed categories' values, wildcards elsewhere.
    void AddEntry(const SoundGroupKey& key, SoundHandle sound) { table_[key].push_back(std::move(sound)); }

    // One of the sounds for the caller's five values (of which only the listed
    // categories count), drawn with RandomBelow; null when the chance fails or no entry
    // has the key.
    SoundHandle Choose(const uint32_t* classification) const;
    SoundHandle Choose(const ClassificationKey& key) const { return Choose(key.data()); }

    uint32_t PlayChance() const { return playChance_; }
    const std::vector<SoundCategory>& Categories() const { return categories_; }
    // The keys that hold sounds, and a key's sounds in listing order (null when none).
    std::vector<SoundGroupKey> Keys() const;
    const std::vector<SoundHandle>* Sounds(const SoundGroupKey& key) const;

private:
    uint32_t playChance_ = 100;
    std::vector<SoundCategory> categories_;
    // Per key entry: the query's value when the category is listed, else its wildcard;
    // made once so that a choice builds its key without walking the list.
    std::array<bool, kSoundCategories> listed_{};
    std::unordered_map<SoundGroupKey, std::vector<SoundHandle>, SoundGroupKeyHash> table_;
};

// The manager's sound of that path, else a new one decoded and registered. A missing
// file is reported through the error callback and, while the moved-file index is on,
// the sound of its moved path is taken instead; any other failure is reported and
// thrown on.
Resource::Handle<SoundResource> GetSoundResource(const std::wstring& path, Resource::ResourceManager& manager);
// Appends the default manager's sound of each file, loaded on first use.
void LoadSoundList(const std::vector<std::wstring>& files, std::vector<SoundHandle>& sounds);
// Appends the sound of every file directly in the folder, in the pack's record order
// (sub-folders are skipped); without a pack, the files on disk. A missing folder or
// file ends the list quietly with what was appended so far.
void LoadDirectorySounds(const std::wstring& directory, std::vector<SoundHandle>& sounds);
// The manager's group of that name, else a new one loaded from its pattern (its sounds
// from the same manager); a failure is reported through the error callback and thrown on.
Resource::Handle<SoundGroup> GetSoundGroup(const std::wstring& name, Resource::ResourceManager& manager);

// A sound of the group played with AudioDevice::PlayPositioned; nothing when the group
// chooses none.
void PlaySoundPositioned(const SoundGroup& group, const uint32_t* classification, AudioDevice& device,
                         SoundPosition& position, int32_t priority, float volume, float pitch);
// The same looping; -1 in the owner's handle when the group chooses none.
void PlayLoopingSoundPositioned(const SoundGroup& group, const uint32_t* classification, AudioDevice& device,
                                SoundPosition& position, int32_t* ownerHandle, int32_t priority, float volume);

}  // namespace Audio
