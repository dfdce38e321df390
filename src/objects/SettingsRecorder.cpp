// Recording component types for looking inside object type files.
#include "objects/SettingsRecorder.h"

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
        WriteSettingsBlock(out, type.ComponentName(index), type.SettingsRead(index));
}

}  // namespace Game
