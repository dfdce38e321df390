// One start-up registration of an object file kind: a component registry published as
// a type register's primary or secondary (extension, registry) pair, with the script
// functions that come with it merged into the program's script registry. The
// destruction takes the pair out again (merged script functions stay, as the script
// registry lives for the whole program).
#pragma once

#include "Resource/ResourceManager.h"
#include "objects/types/ObjectType.h"
#include "objects/VorkScript.h"

#include <string>
#include <type_traits>
#include <vector>

namespace Game {

enum class FileKindSlot { Primary, Secondary };

template <class RegistryType> class FileKindRegistration {
public:
    FileKindRegistration(TypeRegister& reg, FileKindSlot slot, std::wstring extension,
                         const std::vector<ScriptFunction>* functions = nullptr)
        : FileKindRegistration({}, reg, slot, std::move(extension), functions)
    {
    }
    // Keeps the counted handle of the register it publishes in.
    FileKindRegistration(Resource::ResourceHandle holder, TypeRegister& reg, FileKindSlot slot, std::wstring extension,
                         const std::vector<ScriptFunction>* functions = nullptr)
        : holder_(std::move(holder)), register_(&reg), slot_(slot)
    {
        Publish(std::move(extension), &registry_);
        if (functions != nullptr) MergeScriptFunctions(*functions);
    }
    ~FileKindRegistration() { Publish(L"", nullptr); }
    FileKindRegistration(const FileKindRegistration&) = delete;
    FileKindRegistration& operator=(const FileKindRegistration&) = delete;

    RegistryType& Registry() { return registry_; }

private:
    void Publish(std::wstring extension, const ComponentRegistry* registry)
    {
        if (slot_ == FileKindSlot::Primary)
            register_->SetPrimary(std::move(extension), registry);
        else
            register_->SetSecondary(std::move(extension), registry);
    }

    Resource::ResourceHandle holder_;
    TypeRegister* register_;
    FileKindSlot slot_;
    // A registry that takes the register's primary registry is given it: a secondary
    // kind may put factories of its own into the primary one.
    static RegistryType MakeRegistry(const TypeRegister& reg)
    {
        if constexpr (std::is_constructible_v<RegistryType, ComponentRegistry*>)
            // The register lends its registries to loaders read-only; start-up is their
            // one writer.
            return RegistryType(const_cast<ComponentRegistry*>(reg.PrimaryRegistry()));
        else
            return RegistryType();
    }

    RegistryType registry_ = MakeRegistry(*register_);
};

}  // namespace Game
