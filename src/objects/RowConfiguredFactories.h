// The "ot" factories of the component types that take their values from a data row
// whose Id is the path of the object type being configured: Monster (its variety),
// Player (its character class), NPC, Chest and Projectile. A path that is no row's Id configures
// nothing.
#pragma once

#include "objects/types/ComponentRegistry.h"

namespace Game {

class MonsterComponentFactory : public ComponentFactory {
public:
    explicit MonsterComponentFactory(ComponentRegistry& registry);
    std::unique_ptr<ComponentType> Create(ObjectType& owner) const override;
    const char* Name() const override;
    void Configure(ComponentType& type, const std::wstring& path) const override;
};

class PlayerComponentFactory : public ComponentFactory {
public:
    explicit PlayerComponentFactory(ComponentRegistry& registry);
    std::unique_ptr<ComponentType> Create(ObjectType& owner) const override;
    const char* Name() const override;
    void Configure(ComponentType& type, const std::wstring& path) const override;
};

class NpcComponentFactory : public ComponentFactory {
public:
    explicit NpcComponentFactory(ComponentRegistry& registry);
    std::unique_ptr<ComponentType> Create(ObjectType& owner) const override;
    const char* Name() const override;
    void Configure(ComponentType& type, const std::wstring& path) const override;
};

// "Projectile": the row sets the object type's Animated component up (its animated
// object), as for NPCs.
class ProjectileComponentFactory : public ComponentFactory {
public:
    explicit ProjectileComponentFactory(ComponentRegistry& registry);
    std::unique_ptr<ComponentType> Create(ObjectType& owner) const override;
    const char* Name() const override;
    void Configure(ComponentType& type, const std::wstring& path) const override;
};

class ChestComponentFactory : public ComponentFactory {
public:
    explicit ChestComponentFactory(ComponentRegistry& registry);
    std::unique_ptr<ComponentType> Create(ObjectType& owner) const override;
    const char* Name() const override;
    void Configure(ComponentType& type, const std::wstring& path) const override;
};

}  // namespace Game
