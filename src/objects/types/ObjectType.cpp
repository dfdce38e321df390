// Object types, component type defaults and the type register.
#include "objects/types/ObjectType.h"

#include "app/Hashes.h"
#include "objects/types/ComponentRegistry.h"
#include "objects/types/ObjectTypeFile.h"

#include <algorithm>
#include <ostream>
#include <stdexcept>

namespace Game {

// Holds the component types of an object type in the order they were added, with the name,
// settings and source files of each in parallel vectors that share one index. Load fills them
// through the file reader, first from the primary file and its parents, then from the secondary
// one, and tells each component type when both are done. The TypeRegister supplies the extensions
// and component registries for this, and the parents of types that have no file, from a list
// sorted by key.
uint32_t ObjectTypeKey(std::wstring_view path)
{
    return Utility::MurmurHash2OfLowBytes(path);
}

// The default setters refuse every key, and the file reader turns a refusal into a load error,
// except for a string it can keep as a temporary.
bool ComponentType::SetBool(const std::string&, bool) { return false; }
bool ComponentType::SetFloat(const std::string&, float) { return false; }
bool ComponentType::SetString(const std::string&, const std::wstring&) { return false; }
bool ComponentType::SetInt(const std::string&, int32_t) { return false; }
bool ComponentType::ListsSetting(const std::string&) const { return false; }
void ComponentType::GetRequiredComponents(std::vector<std::string>&) const {}
// Load calls only OnLoaded, so an override of it also replaces this call of Finalise.
void ComponentType::OnLoaded(const std::wstring&) { Finalise(); }

void ComponentType::WriteSettings(std::wostream& out, std::string_view name) const
{
    WriteSettingsBlock(out, name, {});
}

void WriteSettingsBlock(std::wostream& out, std::string_view name,
                        const std::vector<std::pair<std::string, std::wstring>>& settings)
{
    out << std::wstring(name.begin(), name.end()) << L"\r\n{\r\n";
    for (const auto& [key, value] : settings)
        out << L'\t' << std::wstring(key.begin(), key.end()) << L" = \"" << value << L"\"\r\n";
    out << L"}\r\n";
}

ObjectType::ObjectType(std::wstring_view path) : key_(ObjectTypeKey(path))
{
    componentIndex_.max_load_factor(1.0f);
    // At a load factor of 1, eight components fit before the index has to grow.
    componentIndex_.rehash(8);
}

ObjectType::~ObjectType()
{
    // Index order, 0 first: a later component type may still look at an earlier one.
    for (auto& type : componentTypes_) type.reset();
}

int32_t ObjectType::FindComponent(const char* staticName) const
{
    const auto found = componentIndex_.find(staticName);
    return found == componentIndex_.end() ? -1 : static_cast<int32_t>(found->second);
}

int32_t ObjectType::FindComponentByText(std::string_view name) const
{
    // The index is hashed by address, so a search by text has to walk it; comparing a string_view
    // with the key compares characters.
    for (const auto& [key, index] : componentIndex_)
        if (name == key) return static_cast<int32_t>(index);
    return -1;
}

void ObjectType::AddComponent(std::unique_ptr<ComponentType> type, const char* staticName)
{
    // Checked before anything is changed, so the parallel vectors stay equally long. The 255
    // components allowed have the indices 0 to 254.
    if (componentTypes_.size() >= MaxComponents) throw std::runtime_error("Too many components in object");
    // The size before the push is the new component's index. Only the pointer to the name is kept,
    // so the string must outlive the object type.
    componentIndex_[staticName] = static_cast<uint32_t>(componentTypes_.size());
    names_.push_back(staticName);
    settingsRead_.emplace_back();
    settingFiles_.emplace_back();
    componentTypes_.push_back(std::move(type));
}

// Example: a base file gives list key k the values 1 and 2, stored as k=1, k=2. A derived file
// then sets k to 3: the last k came from another file, so the first becomes 3 and the second is
// erased. When the derived file also sets k to 4, the file matches and 4 is inserted after 3. The
// reader passes the path without extension, so a type's primary and secondary files count as one
// file here.
void ObjectType::RecordSetting(uint32_t index, const std::string& key, std::wstring value, const std::wstring& file,
                               bool list)
{
    SettingTexts& settings = settingsRead_.at(index);
    std::vector<std::wstring>& files = settingFiles_.at(index);
    // Both stay at the size when the key is absent. Otherwise they bound its entries, and the file
    // of the last one decides the case.
    size_t first = settings.size(), last = settings.size();
    for (size_t i = 0; i < settings.size(); ++i) {
        if (settings[i].first != key) continue;
        if (first == settings.size()) first = i;
        last = i;
    }
    if (first == settings.size()) {
        settings.emplace_back(key, std::move(value));
        files.push_back(file);
    } else if (files[last] == file && !list) {
        // The same file again for a plain key: the value the component keeps is the last.
        settings[last].second = std::move(value);
    } else if (files[last] == file) {
        // The same file again: one more entry of a list, after the others.
        settings.emplace(settings.begin() + static_cast<std::ptrdiff_t>(last + 1), key, std::move(value));
        files.insert(files.begin() + static_cast<std::ptrdiff_t>(last + 1), file);
    } else {
        // A derived file: its value replaces what the files before it gave.
        settings[first].second = std::move(value);
        // Without the new file name here, the derived file's next line for a list key would
        // replace this value instead of adding to it.
        files[first] = file;
        // Runs from the back so that an erase does not shift entries still to be visited; the
        // entry at first is kept.
        for (size_t i = settings.size(); i-- > first + 1;) {
            if (settings[i].first != key) continue;
            settings.erase(settings.begin() + static_cast<std::ptrdiff_t>(i));
            files.erase(files.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
}

void ObjectType::ConfigureComponent(const ComponentRegistry& registry, uint32_t index, const std::wstring& path)
{
    const char* name = ComponentName(index);
    const ComponentFactory* factory = registry.Find(name);
    // A component that the registry does not know was made by the type's own class
    // (or by the other file kind's registry): it has no configure step here.
    if (factory == nullptr) return;
    factory->Configure(GetComponentType(index), path);
}

void ObjectType::Load(const std::wstring& path, const TypeRegister& reg)
{
    if (reg.PrimaryRegistry() == nullptr)
        throw std::logic_error("Object types are loaded before their component registry was registered");
    LoadObjectTypeFile(*this, path, reg.PrimaryExtension(), *reg.PrimaryRegistry(), reg);
    // Must be taken between the two loads: components below this count came from the primary file.
    // It is still 0 during the first load, and the reader uses it as the first index to configure.
    networkedComponentCount_ = ComponentCount();
    // A type with a primary file still needs a secondary file or a virtual entry once a secondary
    // registry is set, or the load fails.
    if (reg.SecondaryRegistry() != nullptr)
        LoadObjectTypeFile(*this, path, reg.SecondaryExtension(), *reg.SecondaryRegistry(), reg);
    for (auto& type : componentTypes_) type->OnLoaded(path);
}

uint32_t TypeRegister::Add(const std::wstring& path, const std::wstring& parentPath)
{
    const uint32_t key = ObjectTypeKey(path);
    // With keys 10 and 30 present, key 20 gives position 1 and is inserted between them, which
    // keeps the order LowerBound depends on.
    const size_t at = LowerBound(key);
    if (at < entries_.size() && entries_[at].key == key) {
        entries_[at].path = path;
        entries_[at].parentPath = parentPath;
    } else {
        entries_.insert(entries_.begin() + static_cast<std::ptrdiff_t>(at), Entry{key, path, parentPath});
    }
    return key;
}

void TypeRegister::Remove(size_t position)
{
    if (position < entries_.size()) entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(position));
}

size_t TypeRegister::LowerBound(uint32_t key) const
{
    const auto at = std::lower_bound(entries_.begin(), entries_.end(), key,
                                     [](const Entry& entry, uint32_t k) { return entry.key < k; });
    return static_cast<size_t>(at - entries_.begin());
}

// The pointer leads into the vector, so it holds only until entries are next inserted or removed.
const TypeRegister::Entry* TypeRegister::Find(uint32_t key) const
{
    const size_t at = LowerBound(key);
    return at < entries_.size() && entries_[at].key == key ? &entries_[at] : nullptr;
}

std::optional<std::wstring> TypeRegister::VirtualParent(uint32_t key) const
{
    const Entry* entry = Find(key);
    // The loader treats nothing as an error but an empty parent as a valid type without a base, so
    // the two must stay distinct.
    if (entry == nullptr) return std::nullopt;
    return entry->parentPath;
}

// The extension is given without a dot, which the reader adds. The registry is not owned and must
// live as long as types are loaded through this register.
void TypeRegister::SetPrimary(std::wstring extension, const ComponentRegistry* registry)
{
    primaryExtension_ = std::move(extension);
    primaryRegistry_ = registry;
}

void TypeRegister::SetSecondary(std::wstring extension, const ComponentRegistry* registry)
{
    secondaryExtension_ = std::move(extension);
    secondaryRegistry_ = registry;
}

}  // namespace Game
