// Skill entries: construction from the granted effect's rows, the enabled rule, the mana
// cost, the cooldown and the hand check.
#include "actions/Skill.h"

#include "actions/NameIds.h"
#include "app/Strings.h"
#include "app/Wrapping.h"
#include "network/LayeredStatList.h"

#include <algorithm>
#include <array>

namespace Actions {

namespace {

// Stats of the skill's own stats that the rules read.
constexpr Stats::StatId MainHandWeaponType = 3, OffHandWeaponType = 4, OffHandWithoutWeaponList = 247;
// When this stat is not 0, UpdateEnabled disables attacks unless the main hand holds a bow or a
// wand.
constexpr Stats::StatId AttacksNeedBowOrWand = 1230;
// The weapon-type stat value of "Unarmed".
constexpr int32_t Unarmed = 14;

// Item class numbers of the weapon types, in weapon type order.
constexpr std::array<uint32_t, 16> WeaponTypeClasses = {10, 11, 16, 13, 18, 33, 9, 12, 17, 14, 8, 15, 7, 27, 37, 38};

bool Contains(const std::vector<uint32_t>& list, uint32_t value)
{
    return std::ranges::find(list, value) != list.end();
}

// A skill without a stat list reads 0 for every stat, so rules that test for a nonzero stat do not
// apply to it.
int32_t StatOf(const Stats::StatLookup* stats, Stats::StatId id) { return stats != nullptr ? stats->GetStat(id) : 0; }

}  // namespace

// The weapon type is an index into the table: Unarmed, 14, gives class 37. Negative values and 16
// or more give 0, which is no entry of the table.
uint32_t WeaponTypeItemClass(int32_t weaponType)
{
    return weaponType >= 0 && weaponType < static_cast<int32_t>(WeaponTypeClasses.size())
               ? WeaponTypeClasses[static_cast<size_t>(weaponType)]
               : 0;
}

// Members are initialised in declaration order, so hasRow has to be declared before levelRow,
// whose initialiser moves levelRow_ away.
Skill::Skill(uint16_t skillId, LevelRow levelRow_, std::vector<LevelRow> supports_,
             std::shared_ptr<Network::LayeredStatList> stats_, uint32_t mainHand, uint32_t offHand,
             uint32_t userObjectId, uint16_t userSkillId, uint32_t now)
    : id(skillId), hasRow(static_cast<bool>(levelRow_)), enabled(false), linkedObjectId(userObjectId),
      linkedSkillId(userSkillId), rechargeTime(now), levelRow(std::move(levelRow_)), supports(std::move(supports_)),
      statList(std::move(stats_))
{
    // Taken from the member, since stats_ has been moved from. It must be set before
    // UpdateEnabled, which reads a stat through it.
    stats = statList.get();
    if (levelRow) {
        if (const auto& active = levelRow->ActiveSkill) {
            actionType = NameId16(Utility::NarrowString(active->ActionName));
            totemRangeFollowsDistance = active->Flag65;
            // A negative cast time becomes 0; cast directly to unsigned it would turn into a huge
            // duration.
            castTimeMs = active->CastTime > 0 ? static_cast<uint32_t>(active->CastTime) : 0;
            for (const int32_t type : active->SkillTypes) activeSkillTypes.push_back(static_cast<uint32_t>(type));
            for (const int32_t kind : active->WeaponRestrictions) weaponRestrictions.push_back(static_cast<uint32_t>(kind));
        }
        storedUses = levelRow->StoredUses;
        cooldown = levelRow->Cooldown;
    }
    // Needs the skill types and weapon restrictions filled in above. Without a level row it
    // returns at once and the skill stays disabled.
    UpdateEnabled(mainHand, offHand);
    UpdateManaCost();
    // The shortest positive support cooldown wins; the first positive one replaces the
    // row's whatever its length.
    bool supportChosen = false;
    for (const LevelRow& support : supports) {
        if (!support || support->Cooldown <= 0) continue;
        // Equal cooldowns keep the earlier support, and with it that support's stored uses. With a
        // row cooldown of 4000 and supports of 8000 and 3000, 8000 is taken first and then 3000
        // replaces it.
        if (supportChosen && support->Cooldown >= cooldown) continue;
        storedUses = support->StoredUses;
        cooldown = support->Cooldown;
        supportChosen = true;
    }
    // An unlinked skill starts with all its uses spent. With 2 uses, a cooldown of 500 and now at
    // 1000, rechargeTime becomes 2000, and TryUseCooldown first succeeds at 1500.
    if (linkedObjectId == 0)
        rechargeTime += static_cast<uint32_t>(storedUses) * static_cast<uint32_t>(cooldown);
}

std::wstring_view Skill::GrantedEffectId() const
{
    if (!levelRow) return {};
    const auto& active = levelRow->ActiveSkill;
    return active ? active->Id : std::wstring_view();
}

// The first matching branch decides, so the stat, dual wielding and shield rules come before the
// weapon restrictions. An off hand weapon can satisfy the restrictions alone only when dual
// wielding without types 7 and 8; type 8 needs both weapons to match.
void Skill::UpdateEnabled(uint32_t mainHand, uint32_t offHand)
{
    if (!levelRow) return;
    const bool attack = HasActiveSkillType(1);
    const bool dual = IsDualWielding(mainHand, offHand);
    const bool eitherHand = HasActiveSkillType(6) || HasActiveSkillType(4);
    if (attack && mainHand != WeaponKind::Bow && mainHand != WeaponKind::Wand &&
        StatOf(stats, AttacksNeedBowOrWand) != 0)
        enabled = false;
    else if (attack && dual && !eitherHand)
        enabled = false;
    else if (attack && !dual && HasActiveSkillType(4))
        enabled = false;
    else if (HasActiveSkillType(14) && offHand != WeaponKind::Shield)
        enabled = false;
    else if (weaponRestrictions.empty())
        enabled = true;
    else if (Contains(weaponRestrictions, mainHand))
        enabled = !(HasActiveSkillType(8) && dual && !Contains(weaponRestrictions, offHand));
    else if (HasActiveSkillType(7) || HasActiveSkillType(8) || !dual)
        enabled = false;
    else
        enabled = Contains(weaponRestrictions, offHand);
}

// Support costs are added before the combined multiplier is applied, and each percentage step
// truncates. A row with multiplier 100 and cost 10 and supports of 150 and 125 without cost give
// 150, then 187, then a cost of 18.
void Skill::UpdateManaCost()
{
    int32_t multiplier = levelRow ? levelRow->ManaMultiplier : 100;
    int32_t cost = levelRow ? levelRow->ManaCost : 0;
    // Data values are outside input: products and sums wrap rather than overflow.
    const auto percentOf = [](int32_t a, int32_t b) { return Utility::WrappingMul(a, b) / 100; };
    for (const LevelRow& support : supports) {
        if (!support) continue;
        multiplier = percentOf(multiplier, support->ManaMultiplier);
        cost = Utility::WrappingAdd(cost, support->ManaCost);
    }
    manaCost = percentOf(multiplier, cost);
}

// A successful call spends a use, so it is no mere query. rechargeTime is when the last spent use
// is back; the uses still recharging are the time left until then divided by the cooldown, rounded
// up.
bool Skill::TryUseCooldown(uint32_t now)
{
    // Must come before the division below, which a cooldown of 0 would break.
    if (storedUses == 0 || cooldown == 0) return true;
    int64_t pending = 0;
    if (levelRow) {
        // Tick counts wrap: the distance ahead is taken as a signed difference, and the
        // division is done wide so that no quotient overflows.
        const int32_t ahead = Utility::WrappingSub(static_cast<int32_t>(rechargeTime + static_cast<uint32_t>(cooldown)),
                                                   static_cast<int32_t>(now + 1u));
        pending = std::max<int64_t>(int64_t{ahead} / cooldown, 0);
    }
    if (pending >= storedUses) return false;
    // With uses pending the new one queues behind them; otherwise it counts from now, so idle time
    // earns no extra uses.
    rechargeTime = (pending > 0 ? rechargeTime : now) + static_cast<uint32_t>(cooldown);
    return true;
}

bool Skill::CanUseWithHand(bool mainHand) const
{
    if (!levelRow || !levelRow->ActiveSkill) return true;
    // The off hand has conditions of its own: type 7 rules it out, type 6 or 4 is required, and
    // the main hand must not be unarmed.
    if (!mainHand) {
        if (HasActiveSkillType(7)) return false;
        if (!HasActiveSkillType(6) && !HasActiveSkillType(4)) return false;
        if (StatOf(stats, MainHandWeaponType) == Unarmed) return false;
    }
    // Without restrictions the main hand passes, while the off hand needs the stat, and so a stat
    // list.
    if (weaponRestrictions.empty()) return mainHand || StatOf(stats, OffHandWithoutWeaponList) != 0;
    const int32_t weaponType = StatOf(stats, mainHand ? MainHandWeaponType : OffHandWeaponType);
    return Contains(weaponRestrictions, WeaponTypeItemClass(weaponType));
}

}  // namespace Actions
