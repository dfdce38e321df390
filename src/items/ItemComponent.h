// The item component base and the sixteen item component kinds.
#pragma once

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
};

inline constexpr std::array<std::string_view, 16> ItemComponentNames = {
    "Armour", "AttributeRequirements", "Base",   "Charges",    "Mods",  "Quality", "SkillGem", "Sockets",
    "Stack",  "Usable",                "Weapon", "LocalStats", "Flask", "Shield",  "Quest",    "Map",
};

constexpr std::string_view ItemComponentName(ItemComponentKind kind)
{
    return ItemComponentNames[static_cast<size_t>(kind)];
}

// The kind of a component name, exact and case-sensitive; none for other names.
std::optional<ItemComponentKind> ItemComponentKindOf(std::string_view name);

// One component of one item. A component without state of its own is a plain
// ItemComponent: it attaches, copies, writes and reads nothing.
class ItemComponent {
public:
    ItemComponent(Item& owner, ItemComponentKind kind) : owner_(&owner), kind_(kind) {}
    virtual ~ItemComponent() = default;
    ItemComponent(const ItemComponent&) = delete;
    ItemComponent& operator=(const ItemComponent&) = delete;

    // Called once on every component of a new item after all of them exist, in order.
    virtual void Attach() {}
    // Copies this component's state into another of the same kind.
    virtual void CopyTo(ItemComponent& other) const { (void)other; }
    virtual void Write(Network::SocketStream& stream) const { (void)stream; }
    virtual void Read(Network::SocketStream& stream) { (void)stream; }

    Item& Owner() const { return *owner_; }
    ItemComponentKind Kind() const { return kind_; }

private:
    Item* owner_;
    ItemComponentKind kind_;
};

}  // namespace Items
