// The item components that carry state of their own on the wire.
#pragma once

#include "data/BaseItemTypes.h"
#include "items/ItemComponent.h"
#include "items/ModSet.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace Items {

// The look of an item: its visual identity, flavour text and a stack of at most four
// itemised visual effects, each the row of its table.
class Base final : public ItemComponent {
public:
    static constexpr size_t MaxEffects = 4;
    // Bits of an effect's mask: the columns of its ItemisedVisualEffect row that are set.
    enum EffectBits : uint8_t { FirstIdentity = 1, SecondIdentity = 2, VisualEffect = 4, Stat = 8 };

    using IdentityRow = Data::RowRef<Data::ItemVisualIdentity_Row>;
    using FlavourRow = Data::RowRef<Data::FlavourText_Row>;
    using EffectRow = Data::RowRef<Data::ItemisedVisualEffect_Row>;

    // Told of every visual identity the item is given.
    class VisualIdentityListener {
    public:
        virtual void OnVisualIdentity(const IdentityRow& identity) = 0;

    protected:
        ~VisualIdentityListener() = default;
    };

    // The default visual identity and flavour text of the type's base item type row
    // (none without a row).
    Base(Game::ObjectInstance& owner, ItemComponentKind kind);

    // The other takes the visual identity (its listeners told) and the flavour text.
    void CopyTo(ItemComponent& other) const override;
    // 16-bit visual identity key (0 without one), 16-bit flavour text key (0 none), 8-bit
    // effect count, each effect's base item type key.
    void Write(Network::SocketStream& stream) const override;
    // A short stream changes nothing. The keys are looked up in the tables of the
    // default resource manager: an identity or effect key without a row raises, a
    // flavour text key without one gives none.
    void Read(Network::SocketStream& stream) override;

    // A null row raises; else the identity is kept and the listeners told, in order.
    void SetVisualIdentity(IdentityRow identity);
    const IdentityRow& VisualIdentity() const { return visualIdentity_; }
    // The identity as the newest effect with a first visual identity replaces it.
    IdentityRow EffectiveVisualIdentity() const;
    // Listeners are not owned; one that goes removes itself first.
    void AddVisualIdentityListener(VisualIdentityListener* listener) { listeners_.push_back(listener); }
    void RemoveVisualIdentityListener(VisualIdentityListener* listener);

    // The effect's mask (EffectBits).
    static uint8_t EffectMask(const Data::ItemisedVisualEffect_Row& effect);
    // Drops the entries whose every look a later entry or the new effect replaces,
    // then appends it; four entries left raise.
    void AddEffect(EffectRow effect);
    // The stack indices AddEffect would drop for the new effect's mask, newest first.
    static std::vector<size_t> OverriddenEffects(const std::vector<EffectRow>& stack, uint8_t newMask);

    FlavourRow flavourText;
    // Oldest first.
    std::vector<EffectRow> effects;

private:
    IdentityRow visualIdentity_;
    std::vector<VisualIdentityListener*> listeners_;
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
