// The component types of item object types: what every item of a type shares, set by
// the type's ".ot" files and completed from the item component tables. Each makes the
// instances of its kind for the items of its type.
#pragma once

#include "data/BaseItemTypes.h"
#include "data/ExperienceTables.h"
#include "data/ItemComponentTables.h"
#include "items/ItemComponent.h"
#include "stats/StatDescriptions.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Items {

class ItemComponentType : public Game::ComponentType {
public:
    explicit ItemComponentType(ItemComponentKind kind) : kind_(kind) {}
    ItemComponentKind Kind() const { return kind_; }
    // The instance of this kind (CreateItemComponent).
    std::unique_ptr<Game::Component> CreateInstance(Game::ObjectInstance& owner) override;

private:
    ItemComponentKind kind_;
};

// A component type whose settings are the numbers of an item component table row.
class ArmourType final : public ItemComponentType {
public:
    ArmourType() : ItemComponentType(ItemComponentKind::Armour) {}
    bool SetInt(const std::string& key, int32_t value) override;
    int32_t evasionRating = 0;
    int32_t reductionRating = 0;
    int32_t energyShield = 0;
    // The row's fourth value; no key sets it.
    int32_t fourth = 8;
};

class AttributeRequirementsType final : public ItemComponentType {
public:
    AttributeRequirementsType() : ItemComponentType(ItemComponentKind::AttributeRequirements) {}
    bool SetInt(const std::string& key, int32_t value) override;
    int32_t strength = 0;
    int32_t dexterity = 0;
    int32_t intelligence = 0;
};

class BaseType final : public ItemComponentType {
public:
    BaseType() : ItemComponentType(ItemComponentKind::Base) {}
    bool SetInt(const std::string& key, int32_t value) override;
    bool SetString(const std::string& key, const std::wstring& value) override;
    // Sizes, levels, item class and name from the row; its tags joined to the present ones in
    // table row order; the row kept.
    void Configure(const Data::RowRef<Data::BaseItemTypes_Row>& row);

    int32_t xSize = 0;
    int32_t ySize = 0;
    std::wstring typeName;
    int32_t baseLevel = 0;
    std::wstring descriptionText;
    int32_t worldObjectSize = 0;
    Data::RowRef<Data::BaseItemTypes_Row> baseItemType;
    std::vector<Data::RowRef<Data::Tags_Row>> tags;
    // The item class number of the base item type row (38: none).
    int32_t itemClass = 38;
};

class ChargesType final : public ItemComponentType {
public:
    ChargesType() : ItemComponentType(ItemComponentKind::Charges) {}
    bool SetInt(const std::string& key, int32_t value) override;
    int32_t maxCharges = 0;
    int32_t chargesPerUse = 1;
};

class ModsType final : public ItemComponentType {
public:
    // The inventory type names by index; NoInventoryType is none of them.
    static constexpr std::array<std::string_view, 14> InventoryTypeNames = {
        "maininventory", "bodyarmour", "weapon", "offhand", "helm",   "amulet", "ring",
        "gloves",        "boots",      "belt",   "flask",   "cursor", "map",    "altar"};
    static constexpr uint32_t NoInventoryType = 14;
    enum RarityBits : uint8_t { Normal = 1, Magic = 2, Rare = 4, Unique = 8 };

    explicit ModsType(const Game::ObjectType& owner) : ItemComponentType(ItemComponentKind::Mods), owner_(&owner) {}
    // "stat_description_list", "enable_rarity", "disable_rarity", "inventory_type".
    bool SetString(const std::string& key, const std::wstring& value) override;
    // A Mods component bound to this type's stat descriptions.
    std::unique_ptr<Game::Component> CreateInstance(Game::ObjectInstance& owner) override;
    void GetRequiredComponents(std::vector<std::string>& names) const override;
    // The minimum level of an armour or weapon type: its base level from 5 up, else 0.
    void Finalise() override;

    uint8_t allowedRarities = 0;
    uint32_t inventoryType = NoInventoryType;
    Stats::StatDescriptionFileHandle statDescriptions;
    // Set once the type is complete: the base level of armour and weapons from 5 up.
    int32_t minimumLevel = 0;

private:
    const Game::ObjectType* owner_;
};

class QualityType final : public ItemComponentType {
public:
    QualityType() : ItemComponentType(ItemComponentKind::Quality) {}
    bool SetInt(const std::string& key, int32_t value) override;
    int32_t maxQuality = 0;
};

class SkillGemType final : public ItemComponentType {
public:
    SkillGemType() : ItemComponentType(ItemComponentKind::SkillGem) {}
    // The granted effect, weights and level counts of the gem's row, with the level
    // tables (default resource manager) its items look their levels up in.
    void Configure(const Data::RowRef<Data::SkillGems_Row>& row);

    Data::RowRef<Data::GrantedEffects_Row> grantedEffect;
    // The granted effect's value at byte 17, kept for users outside the item model.
    int32_t effectValue = 5;
    Data::RowRef<Data::SkillGems_Row> gem;
    // The highest gem level with an experience row, and with a granted effect level row.
    uint32_t maxLevel = 1;
    uint32_t maxEffectLevel = 1;
    // Percentages by attribute: strength, dexterity, intelligence.
    std::array<int32_t, 3> weights{};
    Data::TableHandle<Data::ItemExperiencePerLevel_Row> experienceLevels;
    Data::TableHandle<Data::GrantedEffectsPerLevel_Row> effectLevels;
};

class SocketsType final : public ItemComponentType {
public:
    SocketsType() : ItemComponentType(ItemComponentKind::Sockets) {}
    // "socket_info" (Sockets::SetSocketInfo).
    bool SetString(const std::string& key, const std::wstring& value) override;
    std::array<std::array<int32_t, 2>, 7> socketInfo{};
};

class StackType final : public ItemComponentType {
public:
    StackType() : ItemComponentType(ItemComponentKind::Stack) {}
    bool SetInt(const std::string& key, int32_t value) override;
    // Takes the stack size and the help text from the row and keeps it.
    void Configure(const Data::RowRef<Data::CurrencyItems_Row>& row);
    int32_t maxStackSize = 0;
    std::wstring text;
    Data::RowRef<Data::CurrencyItems_Row> currency;
};

class UsableType final : public ItemComponentType {
public:
    explicit UsableType(const Game::ObjectType& owner) : ItemComponentType(ItemComponentKind::Usable), owner_(&owner) {}
    // "use_type" ("Appliable" or "Usable"), "action".
    bool SetString(const std::string& key, const std::wstring& value) override;
    // Takes the use type and the action from the row, and gives the type's Base its
    // description text.
    void Configure(const Data::CurrencyItems_Row& row);
    bool Appliable() const { return useType == L"Appliable"; }
    std::wstring useType = L"Usable";
    std::wstring action;

private:
    const Game::ObjectType* owner_;
};

class WeaponType final : public ItemComponentType {
public:
    // The weapon classes by index; the last, "NotWeapon", no key value names.
    static constexpr std::array<std::string_view, 16> ClassNames = {
        "OneHandSword", "OneHandSwordThrusting", "TwoHandSword", "OneHandMace", "TwoHandMace", "Sceptre",
        "Wand",         "OneHandAxe",            "TwoHandAxe",   "Bow",         "Dagger",     "Staff",
        "Claw",         "Shield",                "Unarmed",      "NotWeapon"};
    static constexpr int32_t NotWeapon = 15;

    // The settings the keys and the WeaponTypes row fill.
    struct Settings {
        int32_t weaponClass = 0;
        int32_t minimumDamage = 0;
        int32_t maximumDamage = 0;
        int32_t weaponSpeed = 0;
        int32_t criticalChance = 0;
        int32_t accuracyRating = 0;
        int32_t minimumAttackDistance = 0;
        int32_t maximumAttackDistance = 0;
        // The row's value after the maximum distance; no key sets it.
        int32_t last = 6;

        bool SetInt(const std::string& key, int32_t value);
        bool SetString(const std::string& key, const std::wstring& value);
    };

    WeaponType() : ItemComponentType(ItemComponentKind::Weapon) {}
    bool SetInt(const std::string& key, int32_t value) override { return settings.SetInt(key, value); }
    bool SetString(const std::string& key, const std::wstring& value) override
    {
        return settings.SetString(key, value);
    }
    void GetRequiredComponents(std::vector<std::string>& names) const override;
    // Whether the class is held in both hands (local stats aside).
    bool TwoHandedClass() const;

    Settings settings;
};

class LocalStatsType final : public ItemComponentType {
public:
    LocalStatsType() : ItemComponentType(ItemComponentKind::LocalStats) {}
};

class FlaskType final : public ItemComponentType {
public:
    FlaskType() : ItemComponentType(ItemComponentKind::Flask) {}
    // "local_flask_life_to_recover" (stat 13), "local_flask_mana_to_recover" (15),
    // "local_flask_deciseconds_to_recover" (18), else a Stats row Id; 0 removes the stat.
    bool SetInt(const std::string& key, int32_t value) override;
    // A flask stat's value, 0 when unset.
    int32_t FlaskStat(uint32_t statId) const;
    Data::FlaskSetup flask;
};

class ShieldType final : public ItemComponentType {
public:
    ShieldType() : ItemComponentType(ItemComponentKind::Shield) {}
    bool SetInt(const std::string& key, int32_t value) override;
    int32_t blockPercentage = 0;
};

class QuestType final : public ItemComponentType {
public:
    // The quest flag id that stands for no flag.
    static constexpr int32_t NoFlag = 485;
    QuestType() : ItemComponentType(ItemComponentKind::Quest) {}
    // "remove_flag", "grant_flag", "extra_flag": a quest flag name; an unknown name
    // raises Resource::Exception.
    bool SetString(const std::string& key, const std::wstring& value) override;
    int32_t removeFlag = NoFlag;
    int32_t grantFlag = NoFlag;
    int32_t extraFlag = NoFlag;
};

class MapType final : public ItemComponentType {
public:
    MapType() : ItemComponentType(ItemComponentKind::Map) {}
    Data::RowRef<Data::Maps_Row> map;
};

}  // namespace Items
