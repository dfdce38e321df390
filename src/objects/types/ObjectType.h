// Object types: ordered lists of component types configured from object type files,
// the component type and component base classes, the object type key and the type
// register through which types are read.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Network {
class SocketStream;
}

namespace Game {

class ComponentRegistry;
class ObjectInstance;
class ObjectType;
class TypeRegister;

// The server's name for an object type: MurmurHash2 (seed 0) of the low byte of each
// UTF-16 unit of the metadata path, no case folding.
uint32_t ObjectTypeKey(std::wstring_view path);

// The instance side of a component: one per component type per object, owned by it.
class Component {
public:
    explicit Component(ObjectInstance& owner) : owner_(&owner) {}
    virtual ~Component() = default;
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;

    // Called once every component of the object exists.
    virtual void OnCreated() {}

    ObjectInstance& Owner() const { return *owner_; }

private:
    ObjectInstance* owner_;
};

// Components of world objects.
class WorldComponent : public Component {
public:
    using Component::Component;
    virtual void OnWake() {}
    virtual void OnSleep() {}
    // Per frame, awake objects only; the elapsed time as the world update passes it.
    virtual void Tick(float elapsed) { (void)elapsed; }
};

// Components of the primary file: their states travel in object messages, addressed
// by component index.
class NetworkedComponent : public WorldComponent {
public:
    using WorldComponent::WorldComponent;
    virtual void WriteFull(Network::SocketStream& stream) const = 0;
    virtual void ReadFull(Network::SocketStream& stream) = 0;
    virtual void WriteDelta(Network::SocketStream& stream) const = 0;
    virtual void ReadDelta(Network::SocketStream& stream) = 0;
    virtual void ClearDirty() = 0;

    bool Changed() const { return changed_; }
    void SetChanged(bool changed) { changed_ = changed; }

private:
    bool changed_ = false;
};

// The shared, configured half of a component: one per component block of an object
// type, owned by the type. Setters return true when they know the key with that
// value type.
class ComponentType {
public:
    ComponentType() = default;
    virtual ~ComponentType() = default;
    ComponentType(const ComponentType&) = delete;
    ComponentType& operator=(const ComponentType&) = delete;

    virtual std::unique_ptr<Component> CreateInstance(ObjectInstance& owner) = 0;
    virtual bool SetBool(const std::string& key, bool value);
    virtual bool SetFloat(const std::string& key, float value);
    virtual bool SetString(const std::string& key, const std::wstring& value);
    virtual bool SetInt(const std::string& key, int32_t value);
    // Whether each line of a file that sets the key adds an entry (a list, such as an
    // actor's innate actions) rather than replacing the value before: what tools show of
    // a file keeps each such line, and only the last of a plain key.
    virtual bool ListsSetting(const std::string& key) const;
    // Appends the names of the components that must be declared before this one.
    virtual void GetRequiredComponents(std::vector<std::string>& names) const;
    virtual void Finalise() {}
    virtual void OnLoaded(const std::wstring& path);
    // The settings as a text block: the name line, "{", one tab-indented
    // key = "value" line per setting, "}", lines ended by CR LF. A type with
    // nothing to show writes an empty block.
    virtual void WriteSettings(std::wostream& out, std::string_view name) const;
};

// Writes one text block from ordered key/value texts; component types use it for
// WriteSettings so the format lives in one place.
void WriteSettingsBlock(std::wostream& out, std::string_view name,
                        const std::vector<std::pair<std::string, std::wstring>>& settings);

class ObjectType {
public:
    static constexpr uint32_t MaxComponents = 255;

    explicit ObjectType(std::wstring_view path);
    virtual ~ObjectType();
    ObjectType(const ObjectType&) = delete;
    ObjectType& operator=(const ObjectType&) = delete;

    uint32_t Key() const { return key_; }
    uint32_t ComponentCount() const { return static_cast<uint32_t>(componentTypes_.size()); }
    uint32_t NetworkedComponentCount() const { return networkedComponentCount_; }
    ComponentType& GetComponentType(uint32_t index) const { return *componentTypes_.at(index); }
    // The static name that component `index` was added under.
    const char* ComponentName(uint32_t index) const { return names_.at(index); }

    // Index of the component added under this very string (not its text), or -1.
    int32_t FindComponent(const char* staticName) const;
    // The reader's lookup: compares texts. -1 when absent.
    int32_t FindComponentByText(std::string_view name) const;

    // Raises std::runtime_error "Too many components in object" past 255.
    void AddComponent(std::unique_ptr<ComponentType> type, const char* staticName);
    // Runs the registry factory's configure step of component `index` for `path`.
    void ConfigureComponent(const ComponentRegistry& registry, uint32_t index, const std::wstring& path);
    // Reads the type's files through the register (primary, then secondary).
    void Load(const std::wstring& path, const TypeRegister& reg);

    // The settings the files gave component `index` and it accepted, as key and value
    // text in the order keys were first set; a key set again by a derived file, or again
    // by the same file when it is plain, keeps its place and takes the new value, while a
    // list key (`list`: ComponentType::ListsSetting) one file gives several times keeps each. Tools show a type through these.
    using SettingTexts = std::vector<std::pair<std::string, std::wstring>>;
    void RecordSetting(uint32_t index, const std::string& key, std::wstring value, const std::wstring& file,
                       bool list);
    const SettingTexts& SettingsRead(uint32_t index) const { return settingsRead_.at(index); }

private:
    uint32_t key_;
    std::vector<std::unique_ptr<ComponentType>> componentTypes_;
    // Keyed by the address of the factory's static name; equal text elsewhere is
    // a different key.
    std::unordered_map<const char*, uint32_t> componentIndex_;
    std::vector<const char*> names_;
    std::vector<SettingTexts> settingsRead_;
    // The file each recorded setting came from, entry for entry.
    std::vector<std::vector<std::wstring>> settingFiles_;
    uint32_t networkedComponentCount_ = 0;
};

// Which files object types are read from, and the paths that have no file of their
// own (each with the parent it derives from; an empty parent means none).
class TypeRegister {
public:
    struct Entry {
        uint32_t key;
        std::wstring path;
        std::wstring parentPath;
    };

    virtual ~TypeRegister() = default;

    // Inserts or replaces the entry of ObjectTypeKey(path), keeping keys ascending.
    uint32_t Add(const std::wstring& path, const std::wstring& parentPath);
    void Remove(size_t position);
    // The entry with this key, or null.
    const Entry* Find(uint32_t key) const;
    // Position of the first entry whose key is not below `key`.
    size_t LowerBound(uint32_t key) const;
    // What the type loader asks of a path without a file: the parent path of the
    // virtual type with this key (empty when it has none), or nothing when the key is
    // no virtual type. A register that keeps its entries elsewhere answers from there.
    virtual std::optional<std::wstring> VirtualParent(uint32_t key) const;
    const std::vector<Entry>& Entries() const { return entries_; }

    void SetPrimary(std::wstring extension, const ComponentRegistry* registry);
    void SetSecondary(std::wstring extension, const ComponentRegistry* registry);
    const std::wstring& PrimaryExtension() const { return primaryExtension_; }
    const ComponentRegistry* PrimaryRegistry() const { return primaryRegistry_; }
    const std::wstring& SecondaryExtension() const { return secondaryExtension_; }
    const ComponentRegistry* SecondaryRegistry() const { return secondaryRegistry_; }

private:
    std::vector<Entry> entries_;
    std::wstring primaryExtension_;
    const ComponentRegistry* primaryRegistry_ = nullptr;
    std::wstring secondaryExtension_;
    const ComponentRegistry* secondaryRegistry_ = nullptr;
};

}  // namespace Game
