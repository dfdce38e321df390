// Component types made for the object model tests: they accept a fixed set of keys,
// record what they were told, and read a fixed number of bytes as their state.
#pragma once

#include "support/MemoryStream.h"
#include "objects/types/ComponentRegistry.h"
#include "objects/GameObject.h"
#include "objects/types/ObjectInstance.h"
#include "objects/types/ObjectType.h"

#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace TestObjects {

// Every call a test component or type receives, in order: "Name:Operation".
inline std::vector<std::string>& Journal()
{
    static std::vector<std::string> journal;
    return journal;
}

class RecordingType : public Game::ComponentType {
public:
    RecordingType(const char* name, std::vector<std::string> required, uint32_t stateBytes)
        : name_(name), required_(std::move(required)), stateBytes_(stateBytes)
    {
    }

    std::unique_ptr<Game::Component> CreateInstance(Game::ObjectInstance& owner) override;
    bool SetBool(const std::string& key, bool value) override { return Set(key, "b", value ? L"true" : L"false"); }
    bool SetInt(const std::string& key, int32_t value) override { return Set(key, "i", std::to_wstring(value)); }
    bool SetFloat(const std::string& key, float value) override
    {
        std::wostringstream text;
        text << value;
        return Set(key, "f", text.str());
    }
    bool SetString(const std::string& key, const std::wstring& value) override { return Set(key, "s", value); }
    void GetRequiredComponents(std::vector<std::string>& names) const override
    {
        names.insert(names.end(), required_.begin(), required_.end());
    }
    void OnLoaded(const std::wstring& path) override
    {
        loadedPath = path;
        ComponentType::OnLoaded(path);
    }

    // Keys are accepted by their first letter: b... bool, i... int, f... float,
    // s... string.
    std::map<std::string, std::wstring> settings;
    std::vector<std::wstring> configured;
    std::wstring loadedPath;
    uint32_t StateBytes() const { return stateBytes_; }
    const char* Name() const { return name_; }

private:
    bool Set(const std::string& key, const char* kind, const std::wstring& value)
    {
        if (key.empty() || key[0] != kind[0]) return false;
        settings[key] = value;
        return true;
    }

    const char* name_;
    std::vector<std::string> required_;
    uint32_t stateBytes_;
};

class RecordingComponent : public Game::NetworkedComponent {
public:
    RecordingComponent(Game::ObjectInstance& owner, RecordingType& type) : NetworkedComponent(owner), type_(type)
    {
        Note("Create");
    }
    ~RecordingComponent() override { Note("Destroy"); }

    void OnCreated() override { Note("OnCreated"); }
    void OnWake() override { Note("OnWake"); }
    void OnSleep() override { Note("OnSleep"); }
    void Tick(float) override
    {
        Note("Tick");
        if (onTick) onTick(*this);
    }
    void WriteFull(Network::SocketStream& stream) const override
    {
        for (uint8_t byte : state) stream.WriteU8(byte);
    }
    void ReadFull(Network::SocketStream& stream) override
    {
        state.clear();
        for (uint32_t i = 0; i < type_.StateBytes(); ++i) state.push_back(stream.U8());
        Note("ReadFull");
    }
    void WriteDelta(Network::SocketStream&) const override {}
    void ReadDelta(Network::SocketStream& stream) override
    {
        state.clear();
        for (uint32_t i = 0; i < type_.StateBytes(); ++i) state.push_back(stream.U8());
        Note("ReadDelta");
    }
    void ClearDirty() override { Note("ClearDirty"); }

    Game::GameObject& Object() const { return static_cast<Game::GameObject&>(Owner()); }

    std::vector<uint8_t> state;
    std::function<void(RecordingComponent&)> onTick;

private:
    void Note(const char* what) { Journal().push_back(std::string(type_.Name()) + ":" + what); }

    RecordingType& type_;
};

inline std::unique_ptr<Game::Component> RecordingType::CreateInstance(Game::ObjectInstance& owner)
{
    return std::make_unique<RecordingComponent>(owner, *this);
}

class RecordingFactory : public Game::ComponentFactory {
public:
    RecordingFactory(Game::ComponentRegistry& registry, const char* name, std::vector<std::string> required = {},
                     uint32_t stateBytes = 0)
        : ComponentFactory(registry), name_(name), required_(std::move(required)), stateBytes_(stateBytes)
    {
        Register();
    }
    std::unique_ptr<Game::ComponentType> Create(Game::ObjectType&) const override
    {
        return std::make_unique<RecordingType>(name_, required_, stateBytes_);
    }
    const char* Name() const override { return name_; }
    void Configure(Game::ComponentType& type, const std::wstring& path) const override
    {
        static_cast<RecordingType&>(type).configured.push_back(path);
    }

private:
    const char* name_;
    std::vector<std::string> required_;
    uint32_t stateBytes_;
};

// The factories' own name strings: object types key components by these addresses.
inline constexpr char Alpha[] = "Alpha";
inline constexpr char Beta[] = "Beta";
inline constexpr char Gamma[] = "Gamma";
inline constexpr char Client[] = "Client";

}  // namespace TestObjects

#include "objects/World.h"
#include "platform/Text.h"
#include "support/TestSupport.h"

#include <filesystem>

namespace TestObjects {

// The full state that a new object's Positioned component sends, as a create message
// carries it (made by a throwaway object of the type).
inline std::vector<uint8_t> PositionedFullState(Game::World& world, const Game::GameObjectTypeHandle& type)
{
    Game::GameObject& probe = Game::GameObject::CreateLocal(world, type);
    auto out = TestSupport::WriteStream();
    probe.GetNetworkedComponent(0).WriteFull(*out);
    probe.RequestRemoval();
    return TestSupport::Written(*out);
}

// Object type files in a temporary folder that is the current folder while the test
// runs (content paths are looked up below the current folder), with "ot" and "otc"
// registries of recording factories.
class ObjectFilesFixture {
public:
    ObjectFilesFixture() : previous_(std::filesystem::current_path())
    {
        std::filesystem::current_path(dir_.Path());
        Journal().clear();
    }
    ~ObjectFilesFixture() { std::filesystem::current_path(previous_); }

    // UTF-16LE with a byte-order mark, as the game's text files are.
    void Write(const std::string& name, const std::wstring& text)
    {
        const auto path = dir_.Path() / name;
        std::filesystem::create_directories(path.parent_path());
        std::vector<uint8_t> bytes{0xFF, 0xFE};
        Platform::AppendUtf16Le(bytes, text);
        TestSupport::WriteFileBytes(path, bytes);
    }

    const std::filesystem::path& Dir() const { return dir_.Path(); }

private:
    TestSupport::TempDir dir_;
    std::filesystem::path previous_;
};

}  // namespace TestObjects
