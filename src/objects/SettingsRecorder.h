// A component registry that accepts every component name and every key, so that
// with the settings the reader records a person or a tool can see what an object
// type's files say after inheritance, whichever components the program has built.
#pragma once

#include "objects/types/ComponentRegistry.h"
#include "objects/types/ObjectType.h"

#include <memory>
#include <string>
#include <vector>

namespace Game {

// Accepts every key of every value type; the reader records what it was given on
// the object type (ObjectType::SettingsRead).
class SettingsRecorderType : public ComponentType {
public:
    std::unique_ptr<Component> CreateInstance(ObjectInstance& owner) override;
    bool SetBool(const std::string&, bool) override { return true; }
    bool SetFloat(const std::string&, float) override { return true; }
    bool SetString(const std::string&, const std::wstring&) override { return true; }
    bool SetInt(const std::string&, int32_t) override { return true; }
    // Without the component's own rules every line is shown as the file gives it.
    bool ListsSetting(const std::string&) const override { return true; }
};

class SettingsRecorderRegistry : public ComponentRegistry {
public:
    // Makes a recording factory the first time a name is asked for.
    ComponentFactory* Find(std::string_view name) const override;

private:
    mutable std::vector<std::unique_ptr<ComponentFactory>> made_;
};

// Every component of the type as text blocks, in component order, each with the
// settings its files gave it as read.
void WriteObjectTypeSettings(std::wostream& out, const ObjectType& type);

}  // namespace Game
