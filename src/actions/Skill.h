// One skill of an actor as the server granted it: the action it starts, what it costs,
// whether the wielded weapons allow it and whether its cooldown lets it run now. The
// actor's skill table and every action made for the skill hold it by shared pointer.
#pragma once

#include "data/SkillTables.h"
#include "platform/System.h"

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace Network {
class LayeredStatList;
}

namespace Stats {
class StatLookup;
}

namespace Actions {

// Item class numbers of the weapon kinds the skill rules name: Nothing is a hand that
// holds no weapon, OffHandNonWeapon an off-hand item that is no weapon.
namespace WeaponKind {
inline constexpr uint32_t Wand = 9, Bow = 14, OffHandNonWeapon = 21, Shield = 27, Nothing = 38;
}  // namespace WeaponKind

// The item class number of a hand weapon-type stat value (0-15, in the order of the
// weapon type names "OneHandSword" ... "NotWeapon"); 0 for any other value.
uint32_t WeaponTypeItemClass(int32_t weaponType);

// Whether the main-hand kind wields a weapon and the off hand holds another weapon.
constexpr bool IsDualWielding(uint32_t mainHand, uint32_t offHand)
{
    return mainHand != WeaponKind::Nothing && offHand != WeaponKind::OffHandNonWeapon &&
           offHand != WeaponKind::Shield && offHand != WeaponKind::Nothing;
}

class Skill : public std::enable_shared_from_this<Skill> {
public:
    using LevelRow = Data::RowRef<Data::GrantedEffectsPerLevel_Row>;

    // A record made in place (innate skills, tools, tests): no row, enabled.
    Skill() = default;
    // The server's skill: takes the action type from the row's active skill, its uses and
    // cooldown from the row (the shortest positive support cooldown replaces them), runs
    // the enabled rule with the two kinds and works the mana cost out. A skill of the
    // actor's own starts with every use recharging from `now`; one of another object
    // starts ready. `stats` may be null.
    Skill(uint16_t skillId, LevelRow levelRow, std::vector<LevelRow> supports,
          std::shared_ptr<Network::LayeredStatList> stats, uint32_t mainHand, uint32_t offHand,
          uint32_t userObjectId, uint16_t userSkillId, uint32_t now = Platform::TickCount());
    virtual ~Skill() = default;
    Skill(const Skill&) = delete;
    Skill& operator=(const Skill&) = delete;

    // The granted effect's Id text; empty for a skill without a row.
    std::wstring_view GrantedEffectId() const;
    // Recomputes the enabled flag for the wielded kinds; a skill without a row keeps it.
    void UpdateEnabled(uint32_t mainHand, uint32_t offHand);
    // Row cost plus the supports' costs, times the row's multiplier and each support's
    // in percent, every division truncating at its own step.
    void UpdateManaCost();
    // Whether a use is free at the tick count `now`, and takes it. Skills without stored
    // uses or cooldown always grant. Tick counts wrap; differences are signed.
    bool TryUseCooldown(uint32_t now);
    bool TryUseCooldown() { return TryUseCooldown(Platform::TickCount()); }
    // Whether the weapon the hand holds (by the skill's weapon-type stats 3 and 4) allows
    // the skill, for the skill tooltips.
    bool CanUseWithHand(bool mainHand) const;

    bool HasActiveSkillType(uint32_t type) const
    {
        for (const uint32_t t : activeSkillTypes)
            if (t == type) return true;
        return false;
    }
    // The cost change is read from stat 871 instead of 796.
    bool HasActiveSkillType16() const { return HasActiveSkillType(16); }
    // The cost is a percentage of the paying pool's maximum.
    bool HasActiveSkillType17() const { return HasActiveSkillType(17); }

    uint16_t id = 0;
    uint16_t actionType = 0;
    // Whether the skill has a granted-effect level row; skills without one pay nothing.
    bool hasRow = false;
    // Whether the wielded weapons allow the skill.
    bool enabled = true;
    // The object whose stats and weapons the skill uses (0: the actor itself) and that
    // object's skill, whose enabled flag decides for this one.
    uint32_t linkedObjectId = 0;
    uint16_t linkedSkillId = 0;
    // The cost after the supports; a percentage of the pool's maximum for active type 17.
    int32_t manaCost = 0;
    // How many uses the cooldown holds (0: no limit), milliseconds per use, and the tick
    // count at which every stored use has recharged.
    int32_t storedUses = 0;
    int32_t cooldown = 0;
    uint32_t rechargeTime = 0;
    // The weapon kinds the skill allows; empty allows every kind.
    std::vector<uint32_t> weaponRestrictions;
    // The granted effect's cast time in milliseconds.
    uint32_t castTimeMs = 0;
    // The skill's own stats (its gem's and its supports'); may be null.
    const Stats::StatLookup* stats = nullptr;
    // 1 endurance, 2 frenzy, 3 charge counter; 0 none.
    uint32_t counterKind = 0;
    std::vector<uint32_t> activeSkillTypes;
    // The granted effect at the skill's level and the support gems' levels; null for an
    // innate skill.
    LevelRow levelRow;
    std::vector<LevelRow> supports;
    // The skill's own stat values over its user's stats; `stats` reads it.
    std::shared_ptr<Network::LayeredStatList> statList;
    // The granted effect's flag that makes a totem's range follow the skill's maximum
    // distance instead of its radius.
    bool totemRangeFollowsDistance = false;
};

}  // namespace Actions
