// The item components that carry state of their own on the wire.
#pragma once

#include "items/ItemComponent.h"
#include "items/ModSet.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace Items {

// The look of an item: its visual identity, flavour text and a stack of at most four
// itemised visual effects. Identities and flavour texts are kept as their wire keys.
class Base final : public ItemComponent {
public:
    static constexpr size_t MaxEffects = 4;
    // Bits of an effect's mask: the columns of its ItemisedVisualEffect row that are set.
    enum EffectBits : uint8_t { FirstIdentity = 1, SecondIdentity = 2, VisualEffect = 4, Stat = 8 };

    struct Effect {
        // The 32-bit key of the base item type that names the effect.
        uint32_t key = 0;
        uint8_t mask = 0;
    };

    Base(Game::ObjectInstance& owner, ItemComponentKind kind) : ItemComponent(owner, kind) {}

    void CopyTo(ItemComponent& other) const override;
    // 16-bit visual identity key, 16-bit flavour text key (0 none), 8-bit effect count,
    // the effects' 32-bit keys.
    void Write(Network::SocketStream& stream) const override;
    // A short stream changes nothing. Each effect key is looked up in the BaseItemTypes
    // and ItemisedVisualEffect tables of the default resource manager.
    void Read(Network::SocketStream& stream) override;

    // Drops the entries whose every look a later entry or the new effect replaces,
    // then appends it; four entries left raise.
    void AddEffect(Effect effect);
    // The stack indices AddEffect would drop for the new effect's mask.
    static std::vector<size_t> OverriddenEffects(const std::vector<Effect>& stack, uint8_t newMask);

    uint16_t visualIdentity = 0;
    uint16_t flavourText = 0;
    std::vector<Effect> effects;
};

// Rarity, identification, levels and mods.
class Mods final : public ItemComponent {
public:
    Mods(Game::ObjectInstance& owner, ItemComponentKind kind) : ItemComponent(owner, kind) {}

    void CopyTo(ItemComponent& other) const override;
    void Write(Network::SocketStream& stream) const override;
    void Read(Network::SocketStream& stream) override;

    ModSet mods;
    bool unusable = false;
    bool mirrored = false;
    uint32_t itemLevel = 0;
    uint32_t levelRequirement = 0;
};

// Coloured sockets in linked groups, each able to hold an item of its own.
class Sockets final : public ItemComponent {
public:
    static constexpr size_t MaxSockets = 6;
    // A new socket's colour number.
    static constexpr int32_t DefaultColour = 5;

    Sockets(Game::ObjectInstance& owner, ItemComponentKind kind);
    ~Sockets() override;

    // The other takes the colours and groups; its socketed items are destroyed.
    void CopyTo(ItemComponent& other) const override;
    // Hidden byte; unless hidden, the socket count, per socket colour, occupied byte and
    // the socketed item's encoding, then the group count and sizes.
    void Write(Network::SocketStream& stream) const override;
    // A socket count or group size sum above six raises, as does nesting past
    // MaxItemNesting; a socketed item of an unknown type ends the read there.
    void Read(Network::SocketStream& stream) override;

    // The sum of the group sizes.
    uint32_t SocketCount() const;

    // The seven socket_info entries of a Sockets component type, by socket index.
    using SocketInfo = std::array<std::array<int32_t, 2>, 7>;
    // The "socket_info" key: white-space separated words "i:a:b" (each part as atoi
    // reads it) set entry i to (a, b). False, with the table unchanged, when an index
    // is outside 0 to 6.
    static bool SetSocketInfo(SocketInfo& table, std::wstring_view value);

    std::array<int32_t, MaxSockets> colours;
    std::array<std::unique_ptr<Item>, MaxSockets> items;
    std::vector<uint8_t> groups;
    uint8_t hidden = 0;
};

// A component whose whole state is one 32-bit value: the stack size, the current
// charges, the quality, the quest value.
template <ItemComponentKind K, uint32_t Start> class ValueComponent final : public ItemComponent {
public:
    ValueComponent(Game::ObjectInstance& owner, ItemComponentKind kind) : ItemComponent(owner, kind) {}
    void CopyTo(ItemComponent& other) const override { dynamic_cast<ValueComponent&>(other).value = value; }
    void Write(Network::SocketStream& stream) const override;
    // A short stream changes nothing.
    void Read(Network::SocketStream& stream) override;
    uint32_t value = Start;
};

using Stack = ValueComponent<ItemComponentKind::Stack, 1>;
using Charges = ValueComponent<ItemComponentKind::Charges, 0>;
using Quality = ValueComponent<ItemComponentKind::Quality, 0>;
using Quest = ValueComponent<ItemComponentKind::Quest, 0>;
extern template class ValueComponent<ItemComponentKind::Stack, 1>;
extern template class ValueComponent<ItemComponentKind::Charges, 0>;
extern template class ValueComponent<ItemComponentKind::Quality, 0>;
extern template class ValueComponent<ItemComponentKind::Quest, 0>;

// 32-bit experience, 8-bit gem flags.
class SkillGem final : public ItemComponent {
public:
    SkillGem(Game::ObjectInstance& owner, ItemComponentKind kind) : ItemComponent(owner, kind) {}
    void CopyTo(ItemComponent& other) const override;
    void Write(Network::SocketStream& stream) const override;
    void Read(Network::SocketStream& stream) override;
    uint32_t experience = 0;
    uint8_t gemFlags = 0;
};

// A new component of the kind for the item: the stateless kinds get a plain one.
std::unique_ptr<ItemComponent> CreateItemComponent(Game::ObjectInstance& owner, ItemComponentKind kind);

}  // namespace Items
