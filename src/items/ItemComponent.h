// The item component base and the sixteen item component kinds.
#pragma once

#include "objects/types/ObjectType.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace Network {
class SocketStream;
}

namespace Items {

class Item;

// The sixteen item components, in the order their factories are made.
enum class ItemComponentKind : uint8_t {
    Armour,
    AttributeRequirements,
    Base,
    Charges,
    Mods,
    Quality,
    SkillGem,
    Sockets,
    Stack,
    Usable,
    Weapon,
    LocalStats,
    Flask,
    Shield,
    Quest,
    Map,
    // The client's component of every item type (its art and sounds), read from the
    // item type's client file; it has no factory among the sixteen.
    RenderItem,
};

inline constexpr std::array<std::string_view, 16> ItemComponentNames = {
    "Armour", "AttributeRequirements", "Base",   "Charges",    "Mods",  "Quality", "SkillGem", "Sockets",
    "Stack",  "Usable",                "Weapon", "LocalStats", "Flask", "Shield",  "Quest",    "Map",
};

constexpr std::string_view ItemComponentName(ItemComponentKind kind)
{
    if (kind == ItemComponentKind::RenderItem) return "RenderItem";
    return ItemComponentNames[static_cast<size_t>(kind)];
}

// The kind of a component name, exact and case-sensitive; none for other names.
std::optional<ItemComponentKind> ItemComponentKindOf(std::string_view name);

// One component of one item, made by its component type for the item (an object
// instance of an item object type). A component without state of its own is a plain
// ItemComponent: it attaches, copies, writes and reads nothing.
class ItemComponent : public Game::Component {
public:
    ItemComponent(Game::ObjectInstance& owner, ItemComponentKind kind) : Game::Component(owner), kind_(kind) {}

    // Called once on every component of a new item after all of them exist, in order.
    virtual void Attach() {}
    // Copies this component's state into another of the same kind.
    virtual void CopyTo(ItemComponent& other) const { (void)other; }
    virtual void Write(Network::SocketStream& stream) const { (void)stream; }
    virtual void Read(Network::SocketStream& stream) { (void)stream; }

    // The item; only once the item is fully built (from Attach on).
    Item& OwnerItem() const;
    ItemComponentKind Kind() const { return kind_; }

private:
    ItemComponentKind kind_;
};

}  // namespace Items
