// Sound and sound-group getters.
#include "audio/SoundResources.h"

#include "Resource/FileResource.h"
#include "app/Random.h"
#include "file/Exceptions.h"
#include "file/FileAccess.h"
#include "file/PackFile.h"
#include "platform/MessageBox.h"

#include <algorithm>

namespace Audio {

// Loads during construction, so a file that cannot be decoded throws and no resource comes into
// being. While the audio device is closed, Load returns at once and the resource exists with
// buffer name 0.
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

// Each handle is appended as soon as it is loaded. If a later file throws, the earlier ones stay
// in the list.
void LoadSoundList(const std::vector<std::wstring>& files, std::vector<SoundHandle>& sounds)
{
    Resource::ResourceManager& manager = Resource::GetDefaultResourceManager();
    for (const std::wstring& file : files) sounds.push_back(GetSoundResource(file, manager));
}

void LoadDirectorySounds(const std::wstring& directory, std::vector<SoundHandle>& sounds)
{
    // A missing folder or file ends the listing quietly, and the files after the missing one are
    // not tried. Other exceptions, such as a decoding failure, pass on to the caller.
    try {
        std::vector<std::wstring> files;
        File::ListDirectory(directory, files);
        // Appended one by one, so that a file missing half way keeps the ones before it.
        for (const std::wstring& file : files) LoadSoundList({file}, sounds);
    } catch (const File::FileNotFound&) {
    }
}

namespace {

// A word's place in its table is the number stored in a ClassificationKey, so reordering these
// tables changes what callers' classification numbers select.
constexpr std::wstring_view kWeaponKinds[] = {L"cleaving",    L"slashing",   L"bludgeoning",
                                              L"puncturing",  L"animal_claw", L"unarmed"};
constexpr std::wstring_view kGrounds[] = {L"mud", L"water", L"flat_stone", L"rough_stone", L"sand", L"dirt_and_grass"};
constexpr std::wstring_view kMaterials[] = {L"flesh", L"light", L"hard", L"mail", L"plate", L"stone", L"energy"};
constexpr std::wstring_view kSizes[] = {L"small", L"medium", L"large"};
constexpr std::wstring_view kHitResults[] = {L"hit", L"miss"};
constexpr std::wstring_view kAny[] = {L"*"};
// Indexed by SoundCategory, as is kCategoryNames below; both must keep the order of that enum.
constexpr std::span<const std::wstring_view> kCategoryValues[] = {kWeaponKinds, kGrounds, kMaterials,
                                                                  kSizes,       kHitResults, kAny};
constexpr std::wstring_view kCategoryNames[] = {L"weapon", L"ground", L"armour", L"object_size", L"hit_success", L"#"};

// The chance after "%": leading blanks and a sign allowed, then at least one digit,
// anything after the digits ignored; a number past 32 bits is no number. A minus sign
// negates in unsigned arithmetic, as the classic library reader does.
bool ReadChance(std::wstring_view text, uint32_t& chance)
{
    size_t i = 0;
    while (i < text.size() && (text[i] == L' ' || (text[i] >= L'\t' && text[i] <= L'\r'))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == L'+' || text[i] == L'-')) negative = text[i++] == L'-';
    uint64_t value = 0;
    size_t digits = 0;
    for (; i < text.size() && text[i] >= L'0' && text[i] <= L'9'; ++i, ++digits) {
        value = value * 10 + uint64_t(text[i] - L'0');
        // Checked after every digit, so that the 64-bit value cannot overflow however long the
        // number is.
        if (value > 0xffffffffull) return false;
    }
    if (digits == 0) return false;
    // "-1" becomes 4294967295, a chance that no draw below 100 reaches, so Choose then never skips
    // the sound.
    chance = negative ? uint32_t(0u - uint32_t(value)) : uint32_t(value);
    return true;
}

}  // namespace

std::span<const std::wstring_view> SoundCategoryValues(SoundCategory category)
{
    return kCategoryValues[size_t(category)];
}

// One past the last real index, so it cannot be mistaken for a value: 6 for the grounds, 3 for the
// object sizes. The same number serves as the count of values when patterns are expanded.
uint32_t SoundCategoryWildcard(SoundCategory category)
{
    return uint32_t(SoundCategoryValues(category).size());
}

std::wstring_view SoundCategoryName(SoundCategory category)
{
    return kCategoryNames[size_t(category)];
}

// Both the stored keys and the keys Choose looks up take their unused slots from here, which is
// what lets them compare equal.
ClassificationKey DefaultClassificationKey()
{
    ClassificationKey key;
    for (size_t i = 0; i < kSoundCategories; ++i) key[i] = SoundCategoryWildcard(SoundCategory(i));
    return key;
}

// Drops the last two characters of the name, takes the chance after the last percent sign, then
// cuts the rest at each "$(...)". From "step_$(ground)_*%50#1" come chance 50, pattern
// "step_$(ground)_*", the pieces "step_" and "_*", and one ground variable. A name shorter than
// two characters gives an empty pattern.
SoundGroupPattern ParseSoundGroupName(const std::wstring& name)
{
    SoundGroupPattern parsed;
    std::wstring pattern = name.substr(0, name.size() >= 2 ? name.size() - 2 : 0);
    if (const size_t percent = pattern.rfind(L'%'); percent != std::wstring::npos) {
        if (!ReadChance(std::wstring_view(pattern).substr(percent + 1), parsed.chance)) {
            Platform::ShowMessageBox(L"Invalid percentage chance specified for sound group " + pattern, L"Error");
            // A bad chance is reported but does not stop the load; the group then plays on every
            // request.
            parsed.chance = 100;
        }
        pattern.resize(percent);
    }
    parsed.pattern = pattern;

    size_t from = 0;
    for (size_t open = pattern.find(L"$(", from); open != std::wstring::npos; open = pattern.find(L"$(", from)) {
        // A piece is stored before each variable, even an empty one, and another after the loop.
        // There is therefore always one piece more than there are variables, which
        // ExpandSoundGroupPattern relies on for pieces[i + 1].
        parsed.pieces.push_back(pattern.substr(from, open - from));
        const size_t close = pattern.find(L')', open + 2);
        if (close == std::wstring::npos)
            throw Resource::Exception(pattern) << L"Unexpected end of file during pseudo-variable expansion.";
        const std::wstring_view variable = std::wstring_view(pattern).substr(open + 2, close - open - 2);
        // The name must match exactly, case included; its place in the table becomes the
        // SoundCategory.
        const auto* known = std::find(std::begin(kCategoryNames), std::end(kCategoryNames), variable);
        if (known == std::end(kCategoryNames)) throw Resource::Exception(pattern) << L"Unrecognized pseudo variable name";
        parsed.variables.push_back(SoundCategory(known - std::begin(kCategoryNames)));
        from = close + 1;
    }
    parsed.pieces.push_back(pattern.substr(from));
    if (parsed.variables.size() > kMaxSoundGroupVariables)
        throw Resource::Exception(pattern) << L"Exceeded max number of pseudo variables: " << kMaxSoundGroupVariables;
    return parsed;
}

void ExpandSoundGroupPattern(const SoundGroupPattern& pattern,
                             const std::function<void(const ClassificationKey&, const std::wstring&)>& visit)
{
    // The product of the value counts. The "#" variable counts as 1, and a pattern without
    // variables still gives one combination, visited with the default key.
    uint32_t combinations = 1;
    for (const SoundCategory category : pattern.variables) combinations *= SoundCategoryWildcard(category);
    for (uint32_t combination = 0; combination < combinations; ++combination) {
        ClassificationKey key = DefaultClassificationKey();
        std::wstring files = pattern.pieces.front();
        // The combination number is taken apart digit by digit, the first variable changing
        // fastest. For an object size followed by a hit result there are 3 * 2 = 6 combinations;
        // number 4 gives 4 % 3 = 1, "medium", then 4 / 3 = 1 and 1 % 2 = 1, "miss".
        uint32_t k = combination;
        for (size_t i = 0; i < pattern.variables.size(); ++i) {
            const SoundCategory category = pattern.variables[i];
            if (category == SoundCategory::Any) {
                // The key keeps its wildcard, so all files this star matches end up under the same
                // key as alternatives.
                files += L'*';
            } else {
                const uint32_t count = SoundCategoryWildcard(category);
                const uint32_t value = k % count;
                k /= count;
                key[size_t(category)] = value;
                files += SoundCategoryValues(category)[value];
            }
            files += pattern.pieces[i + 1];
        }
        visit(key, files);
    }
}

void ListSoundGroupFiles(const std::wstring& pattern, std::vector<std::wstring>& out)
{
    std::vector<std::wstring> found;
    // When there is a pack, it alone is searched, and the disk is not consulted even if the pack
    // has no match.
    if (File::PackFile* pack = File::ProcessPack()) {
        for (File::DirectoryListing listing = pack->List(pattern); listing.IsLive(); listing.Advance())
            found.push_back(listing.Current());
    } else {
        // A folder search: the folder part is taken as it stands and only the name may
        // hold wildcards; the disk is searched below the current folder only.
        const size_t slash = pattern.find_last_of(L"/\\");
        const std::wstring folder = slash == std::wstring::npos ? std::wstring() : pattern.substr(0, slash);
        const std::wstring name = slash == std::wstring::npos ? pattern : pattern.substr(slash + 1);
        if (!folder.empty() && (!File::IsContentRelativePath(folder) || folder.find_first_of(L"*?") != std::wstring::npos))
            return;
        std::vector<std::wstring> listed;
        File::ListFiles(folder.empty() ? L"." : folder, name, File::kAttributeDirectory | File::kAttributeHidden, false,
                        listed);
        const std::wstring prefix = slash == std::wstring::npos ? std::wstring() : pattern.substr(0, slash + 1);
        // Only the file name of each result is kept and put behind the folder part as the pattern
        // spells it, slash included. A result without a slash is kept whole, because npos + 1 is
        // 0.
        for (const std::wstring& path : listed) found.push_back(prefix + path.substr(path.find_last_of(L'/') + 1));
    }
    // Sorting makes the order independent of how the pack or the disk lists its files. Only this
    // call's finds are sorted; entries already in out stay in front.
    std::sort(found.begin(), found.end());
    out.insert(out.end(), found.begin(), found.end());
}

// Loads every sound of the group up front: the name is parsed, each combination of its variables
// becomes a file pattern, the lister turns that into paths, and each path's sound is filed under
// the combination's key. A combination without files adds no entry, and an exception from parsing
// or loading abandons the group.
SoundGroup::SoundGroup(std::wstring name, Resource::ResourceManager* manager, const SoundFileLister& list)
    : LoadedResource(std::move(name), manager)
{
    // The name parameter has been moved into the base class by now, so the text is read back
    // through Name().
    const SoundGroupPattern pattern = ParseSoundGroupName(Name());
    playChance_ = pattern.chance;
    // Has to name the same variables that the expansion below puts into the keys, or Choose would
    // build keys that are not in the table.
    SetCategories(pattern.variables);
    Resource::ResourceManager& sounds = manager ? *manager : Resource::GetDefaultResourceManager();
    std::vector<std::wstring> paths;
    ExpandSoundGroupPattern(pattern, [&](const ClassificationKey& key, const std::wstring& files) {
        paths.clear();
        list(files, paths);
        for (const std::wstring& path : paths) AddEntry(key, GetSoundResource(path, sounds));
    });
}

std::vector<SoundGroupKey> SoundGroup::Keys() const
{
    std::vector<SoundGroupKey> keys;
    for (const auto& [key, sounds] : table_) keys.push_back(key);
    // Sorted so that the result does not depend on the order in which the table is walked.
    std::sort(keys.begin(), keys.end());
    return keys;
}

// Null when the key has no entry. The pointer leads into the group's own table, so it must not
// outlive the group.
const std::vector<SoundHandle>* SoundGroup::Sounds(const SoundGroupKey& key) const
{
    const auto found = table_.find(key);
    return found == table_.end() ? nullptr : &found->second;
}

// Scrambles each number of the key and folds it into h in slot order, so the same numbers in other
// slots usually hash differently. The arithmetic is unsigned and wraps at 32 bits.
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

void SoundGroup::SetCategories(std::vector<SoundCategory> categories)
{
    categories_ = std::move(categories);
    listed_ = {};
    for (const SoundCategory category : categories_)
        if (category != SoundCategory::Any) listed_[size_t(category)] = true;
}

// Rolls the play chance, builds the lookup key, then picks one of the sounds under it at random.
// An empty handle means silence: the roll failed or no sound fits the classification.
SoundHandle SoundGroup::Choose(const uint32_t* classification) const
{
    // With a chance of 30, draws from 0 to 29 play and the rest do not. A chance of 100 skips the
    // draw altogether, so it uses up no random number.
    if (playChance_ != 100 && Utility::RandomBelow(100) >= playChance_) return {};
    static const SoundGroupKey unset = DefaultClassificationKey();
    SoundGroupKey key;
    // Categories the group's name does not mention are replaced by their wildcard, since the
    // stored keys hold it there too. A group that lists only the ground thus ignores the caller's
    // weapon, while the ground must be a real index: its wildcard matches no entry.
    for (size_t i = 0; i < kSoundCategories; ++i) key[i] = listed_[i] ? classification[i] : unset[i];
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
    // The choice is made even when the device is closed, so random numbers are drawn either way.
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
