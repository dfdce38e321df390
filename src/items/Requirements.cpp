// What a character must have to equip or use an item.
#include "items/Item.h"

#include <algorithm>

namespace Items {

namespace {

// The character's attribute stats, by attribute.
constexpr std::array<Stats::StatId, 3> CharacterAttributeStats = {584, 590, 587};

uint32_t CharacterStat(const Stats::StatLookup* stats, Stats::StatId stat)
{
    return stats ? static_cast<uint32_t>(stats->GetStat(stat)) : 0;
}

}  // namespace

// Returns 0, meaning nothing is required, for a type without attribute requirements and for an
// index above 2.
uint32_t AttributeRequirement(const Item& item, uint32_t attribute)
{
    const AttributeRequirementsType* type = item.TypeOf<AttributeRequirementsType>();
    if (type == nullptr || attribute > 2) return 0;
    // The index order (strength, dexterity, intelligence) is also the one MeetsItemRequirements
    // uses to index CharacterAttributeStats, so the two must change together.
    const int32_t base = std::array{type->strength, type->dexterity, type->intelligence}[attribute];
    const LocalStats* local = item.Get<LocalStats>();
    if (local == nullptr) return static_cast<uint32_t>(base);
    // The local stat is a percentage on top of 100: base 50 with a stat of -20 gives 80 * 50 / 100
    // = 40, fractions dropped. The 64-bit product cannot overflow.
    const int64_t scaled = (int64_t{local->stats.GetStat(LocalRequirementStats[attribute])} + 100) * base / 100;
    // A stat below -100 makes the result negative; without the clamp the cast would turn that into
    // a huge requirement.
    return static_cast<uint32_t>(std::clamp<int64_t>(scaled, 0, INT32_MAX));
}

std::vector<const SkillGem*> SocketedGems(const Item& item)
{
    std::vector<const SkillGem*> gems;
    const Sockets* sockets = item.Get<Sockets>();
    if (sockets == nullptr) return gems;
    const uint32_t count = std::min<uint32_t>(sockets->SocketCount(), Sockets::MaxSockets);
    for (uint32_t i = 0; i < count; ++i)
        if (sockets->items[i])
            if (const SkillGem* gem = sockets->items[i]->Get<SkillGem>()) gems.push_back(gem);
    return gems;
}

bool MeetsItemRequirements(const Item& item, uint32_t level, const Stats::StatLookup* stats)
{
    const Mods* mods = item.Get<Mods>();
    const ModsType* modsType = item.TypeOf<ModsType>();
    if (mods == nullptr || modsType == nullptr) return false;
    const uint32_t required = std::max(mods->levelRequirement, static_cast<uint32_t>(modsType->minimumLevel));
    if (level < required || !mods->mods.identified || mods->unusable) return false;
    if (LocalStat(item, 1121) != 0 && CharacterStat(stats, 714) != 0) return false;
    // A type without attribute requirements passes here, so the levels and attributes its socketed
    // gems ask for are not looked at.
    if (item.TypeOf<AttributeRequirementsType>() == nullptr) return true;
    const auto gems = SocketedGems(item);
    for (const SkillGem* gem : gems)
        if (gem->RequiredLevel(0) > level) return false;
    for (uint32_t attribute = 0; attribute < 3; ++attribute) {
        uint32_t requirement = AttributeRequirement(item, attribute);
        // The strictest demand counts, not the sum: an item asking 40 with gems asking 60 and 55
        // needs 60.
        for (const SkillGem* gem : gems) requirement = std::max(requirement, gem->AttributeRequirement(attribute, 0));
        if (CharacterStat(stats, CharacterAttributeStats[attribute]) < requirement) return false;
    }
    return true;
}

}  // namespace Items
