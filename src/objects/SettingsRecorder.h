// A component registry that accepts every component name and every key, and keeps
// the settings as written, so that a person or a tool can see what an object type's
// files say after inheritance, whichever components the program has built.
#pragma once

#include "objects/types/ComponentRegistry.h"
#include "objects/types/ObjectType.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Game {

// Keeps each setting's text in the order keys were first set; setting a key again
// replaces its value in place.
class SettingsRecorderType : public ComponentType {
public:
    std::unique_ptr<Component> CreateInstance(ObjectInstance& owner) override;
    bool SetBool(const std::string& key, bool value) override;
    bool SetFloat(const std::string& key, float value) override;
    bool SetString(const std::string& key, const std::wstring& value) override;
    bool SetInt(const std::string& key, int32_t value) override;
    void WriteSettings(std::wostream& out, std::string_view name) const override;

    const std::vector<std::pair<std::string, std::wstring>>& Settings() const { return settings_; }

private:
    bool Record(const std::string& key, std::wstring value);

    std::vector<std::pair<std::string, std::wstring>> settings_;
};

class SettingsRecorderRegistry : public ComponentRegistry {
public:
    // Makes a recording factory the first time a name is asked for.
    ComponentFactory* Find(std::string_view name) const override;

private:
    mutable std::vector<std::unique_ptr<ComponentFactory>> made_;
};

// Every component of the type as text blocks, in component order.
void WriteObjectTypeSettings(std::wostream& out, const ObjectType& type);

}  // namespace Game
