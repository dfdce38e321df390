// Recording component types for looking inside object type files.
#include "objects/SettingsRecorder.h"

#include <algorithm>
#include <sstream>

namespace Game {

namespace {

// Recorded types describe files; they never make objects.
class NoComponent : public Component {
public:
    using Component::Component;
};

class RecorderFactory : public ComponentFactory {
public:
    RecorderFactory(ComponentRegistry& registry, std::string name) : ComponentFactory(registry), name_(std::move(name))
    {
        Register();
    }
    std::unique_ptr<ComponentType> Create(ObjectType&) const override { return std::make_unique<SettingsRecorderType>(); }
    const char* Name() const override { return name_.c_str(); }
    void Configure(ComponentType&, const std::wstring&) const override {}

private:
    const std::string name_;
};

}  // namespace

std::unique_ptr<Component> SettingsRecorderType::CreateInstance(ObjectInstance& owner)
{
    return std::make_unique<NoComponent>(owner);
}

bool SettingsRecorderType::Record(const std::string& key, std::wstring value)
{
    const auto found = std::find_if(settings_.begin(), settings_.end(), [&](const auto& s) { return s.first == key; });
    if (found != settings_.end()) found->second = std::move(value);
    else settings_.emplace_back(key, std::move(value));
    return true;
}

bool SettingsRecorderType::SetBool(const std::string& key, bool value) { return Record(key, value ? L"true" : L"false"); }
bool SettingsRecorderType::SetInt(const std::string& key, int32_t value) { return Record(key, std::to_wstring(value)); }
bool SettingsRecorderType::SetString(const std::string& key, const std::wstring& value) { return Record(key, value); }

bool SettingsRecorderType::SetFloat(const std::string& key, float value)
{
    std::wostringstream text;
    text << value;
    return Record(key, text.str());
}

void SettingsRecorderType::WriteSettings(std::wostream& out, std::string_view name) const
{
    WriteSettingsBlock(out, name, settings_);
}

ComponentFactory* SettingsRecorderRegistry::Find(std::string_view name) const
{
    if (ComponentFactory* found = ComponentRegistry::Find(name)) return found;
    // The factory enters itself into the map; lookups are main-thread only.
    auto& self = const_cast<SettingsRecorderRegistry&>(*this);
    made_.push_back(std::make_unique<RecorderFactory>(self, std::string(name)));
    return made_.back().get();
}

void WriteObjectTypeSettings(std::wostream& out, const ObjectType& type)
{
    for (uint32_t index = 0; index < type.ComponentCount(); ++index)
        type.GetComponentType(index).WriteSettings(out, type.ComponentName(index));
}

}  // namespace Game
