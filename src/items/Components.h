// The item components that carry state of their own on the wire.
#pragma once

#include "data/BaseItemTypes.h"
#include "items/ItemComponent.h"
#include "items/ItemComponentTypes.h"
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

// A skill gem: its experience and the level that follows from it. 32-bit experience,
// 8-bit gem flags on the wire.
class SkillGem final : public ItemComponent {
public:
    // Gem flag bit that keeps the HUD from calling the gem near its next level.
    static constexpr uint8_t NoLevelUpHint = 2;

    SkillGem(Game::ObjectInstance& owner, ItemComponentKind kind) : ItemComponent(owner, kind) {}
    // The level is computed once the item's Base exists.
    void Attach() override;
    // The other gem takes the experience and computes its level again; flags stay.
    void CopyTo(ItemComponent& other) const override;
    void Write(Network::SocketStream& stream) const override;
    // Unless the stream ran short, the level is computed again from the experience.
    void Read(Network::SocketStream& stream) override;

    const SkillGemType& Type() const;
    // Whether the gem is at its type's maximum level (it has no next threshold).
    bool AtMaxLevel() const;
    // The character level the gem needs at its level + offset; 0 without a level row.
    uint32_t RequiredLevel(uint32_t offset) const;
    // The attribute (0 strength, 1 dexterity, 2 intelligence) the gem needs at its level
    // + offset; 0 without a level row or below 14.
    uint32_t AttributeRequirement(uint32_t attribute, uint32_t offset) const;
    // The levels the holding item's local stats add (none without a holder), at most up
    // to the granted effect's highest level.
    int32_t LevelBonus(const Item* holder) const;
    // The granted effect's level row at the gem level plus the holder's bonus, or null.
    Data::RowRef<Data::GrantedEffectsPerLevel_Row> EffectiveLevelRow(const Item* holder) const;
    // Whether the gem is close to its next level: within ten times the experience of
    // its level row's monster level and within a quarter of the level's span.
    bool CanLevelUp() const;

    uint32_t experience = 0;
    uint8_t gemFlags = 0;
    uint32_t level = 0;
    uint32_t currentThreshold = 0;
    uint32_t nextThreshold = 0;

private:
    // Raises the level while the next threshold is reached; at the maximum level the
    // experience is held at its threshold.
    void ComputeLevel();
    Data::RowRef<Data::GrantedEffectsPerLevel_Row> LevelRow(uint32_t gemLevel) const;
};

// The stats of the item's mods that act on the item itself.
class LocalStats final : public ItemComponent {
public:
    LocalStats(Game::ObjectInstance& owner, ItemComponentKind kind) : ItemComponent(owner, kind) {}
    // The locally flagged stats of the implicit list, then (when identified) of the
    // explicit list, whose values win. Stats without a Stats row are skipped.
    void Recompute(const ModSet& mods);
    Stats::SortedStatList stats;
};

// The item's local stat, 0 without LocalStats.
int32_t LocalStat(const Item& item, Stats::StatId stat);
// The item's quality in percent, 0 without Quality.
uint32_t QualityOf(const Item& item);

// A weapon's final values from its type's settings, local stats and quality.
class Weapon final : public ItemComponent {
public:
    Weapon(Game::ObjectInstance& owner, ItemComponentKind kind) : ItemComponent(owner, kind) {}
    const WeaponType::Settings& Settings() const;
    int32_t MinimumDamage() const;
    int32_t MaximumDamage() const;
    // Milliseconds per attack.
    int32_t AttackTime() const;
    // In hundredths of a percent.
    int32_t CriticalChance() const;
    // A two-handed class, or local stat 971 set.
    static bool IsTwoHanded(const Item& item);
    // The item's class (its base item type's kind) is 14, the class that pairs with a
    // quiver in the other hand.
    static bool HasItemKind14(const Item& item);
};

// Armour values, each increased by quality and its local increases.
class Armour final : public ItemComponent {
public:
    Armour(Game::ObjectInstance& owner, ItemComponentKind kind) : ItemComponent(owner, kind) {}
    // Raises "Unable to find armour row for item" when the ComponentArmour table has no
    // row for the item's path.
    void Attach() override;
    int32_t Evasion() const;
    int32_t Reduction() const;
    int32_t EnergyShield() const;
    int32_t FlatEvasion() const;
    int32_t FlatReduction() const;
    int32_t FlatEnergyShield() const;
    int32_t IncreasedEvasion() const;
    int32_t IncreasedReduction() const;
    int32_t IncreasedEnergyShield() const;

private:
    const Quality* quality_ = nullptr;
};

class Shield final : public ItemComponent {
public:
    Shield(Game::ObjectInstance& owner, ItemComponentKind kind) : ItemComponent(owner, kind) {}
    // Percent: the type's block plus local stat 880.
    int32_t Block() const;
    bool IsBlockModified() const;
};

// The most charges a flask holds: at least 1.
uint32_t MaxCharges(const Item& item);
// The same of the flask's local stats 19 and 397 and its type's max_charges.
uint32_t MaxCharges(int32_t local19, int32_t local397, int32_t typeMaxCharges);

// A flask's recovery and the bonus buff its local stats give it.
class Flask final : public ItemComponent {
public:
    Flask(Game::ObjectInstance& owner, ItemComponentKind kind) : ItemComponent(owner, kind) {}
    void Attach() override;
    const FlaskType& Type() const;
    int32_t LifeToRecover() const;
    int32_t ManaToRecover() const;
    // Tenths of a second.
    int32_t RecoveryTime() const;
    bool IsLifeRecoveryModified() const;
    bool IsManaRecoveryModified() const;
    bool CheckLocal400And394() const;
    // The first row of the flask bonus table whose local stat is set gives the bonus
    // buff (BuffDefinitions of the default resource manager) and its one value.
    void ComputeBonus();

    Data::RowRef<Data::BuffDefinitions_Row> bonusBuff;
    std::vector<int32_t> bonusValues;
    // Whether a bonus row was found (its buff may be missing from the table).
    bool hasBonus = false;

private:
    int32_t Recovery(Stats::StatId amount, Stats::StatId increase) const;
    const Quality* quality_ = nullptr;
    const LocalStats* local_ = nullptr;
};

// The area a map opens: the second area of a unique map, else the first.
Data::RowRef<Data::WorldAreas_Row> MapWorldArea(const Item& item);
// Local 1065 when identified, plus the quality.
int32_t MapQuantityBonus(const Item& item);

// A new component of the kind for the item: the stateless kinds get a plain one.
std::unique_ptr<ItemComponent> CreateItemComponent(Game::ObjectInstance& owner, ItemComponentKind kind);

}  // namespace Items
