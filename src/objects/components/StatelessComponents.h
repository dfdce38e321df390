// Component types without settings whose instances do nothing: networked, they move no
// bytes in object messages. "Projectile" and the shared "Portal" are such components;
// the others named here hold their slot in the "ot" and "ao" registries until their
// settings and behaviour are built (they refuse every key until then).
#pragma once

#include "objects/types/ObjectType.h"

#include <memory>

namespace Game {

// The static names of the registry slots; one address per name across the program.
namespace ComponentNames {
inline constexpr char AreaTransition[] = "AreaTransition";
inline constexpr char Inventories[] = "Inventories";
inline constexpr char ObjectMagicProperties[] = "ObjectMagicProperties";
inline constexpr char Pathfinding[] = "Pathfinding";
inline constexpr char WorldItem[] = "WorldItem";
inline constexpr char LimitedLifespan[] = "LimitedLifespan";
inline constexpr char TriggerableBlockage[] = "TriggerableBlockage";
inline constexpr char Projectile[] = "Projectile";
inline constexpr char Portal[] = "Portal";
inline constexpr char Hull[] = "Hull";
inline constexpr char Animated[] = "Animated";
inline constexpr char Positioned[] = "Positioned";
inline constexpr char Stats[] = "Stats";
}  // namespace ComponentNames

class StatelessComponent : public NetworkedComponent {
public:
    using NetworkedComponent::NetworkedComponent;
    void WriteFull(Network::SocketStream&) const override {}
    void ReadFull(Network::SocketStream&) override {}
    void WriteDelta(Network::SocketStream&) const override {}
    void ReadDelta(Network::SocketStream&) override {}
    void ClearDirty() override {}
};

// `Required` are the components that must be declared before this one.
template <const char* Name, const char*... Required>
class StatelessComponentType : public ComponentType {
public:
    static constexpr const char* ComponentName = Name;

    explicit StatelessComponentType(ObjectType& owner) : owner_(&owner) {}
    std::unique_ptr<Component> CreateInstance(ObjectInstance& owner) override
    {
        return std::make_unique<StatelessComponent>(owner);
    }
    void GetRequiredComponents(std::vector<std::string>& names) const override { (names.emplace_back(Required), ...); }
    ObjectType& Owner() const { return *owner_; }

private:
    ObjectType* owner_;
};

using ProjectileType = StatelessComponentType<ComponentNames::Projectile>;
using SharedPortalType = StatelessComponentType<ComponentNames::Portal>;

}  // namespace Game
