// Hostile-target search and area hits.
#include "actions/TargetSearch.h"

#include "actions/SkillStats.h"
#include "objects/Chest.h"
#include "objects/types/ComponentLookup.h"
#include "objects/GameObject.h"
#include "objects/Life.h"
#include "objects/NPC.h"
#include "objects/Positioned.h"
#include "objects/Stats.h"

namespace Actions {

// Finds the objects a skill may affect around a point. ReadTargetFacts copies what matters from an
// object's components into plain values, so the hostility test can judge without touching the
// object. GatherTargetsInRadius plugs both into the header's template search, and
// GatherAreaHitTargets keeps the results in a fixed array.
TargetFacts ReadTargetFacts(const Game::GameObject& object)
{
    TargetFacts facts;
    if (Game::Life* life = Game::GetLifeComponent(object)) {
        facts.hasLife = true;
        facts.life = life->LifeOf().Current();
    }
    if (const auto* chest = Game::FindComponentAs<Game::Chest>(object, Game::ChestComponentType::ComponentName)) {
        facts.hasChest = true;
        facts.chestOpened = chest->IsOpen();
        facts.openingDestroys = chest->Type().openingDestroys;
    }
    facts.hasActor = object.Type().FindComponentByText("Actor") >= 0;
    facts.team = object.Team();
    if (const auto* npc = Game::FindComponentAs<Game::NPC>(object, Game::NpcComponentType::ComponentName))
        facts.npcFlag = npc->Talkable();
    if (const Game::StatsComponent* stats = Game::GetStatsComponent(object)) {
        facts.isMine = stats->GetStat(SkillStat::IsMine);
        facts.isTrap = stats->GetStat(SkillStat::IsTrap);
        facts.untargetable = stats->GetStat(SkillStat::Untargetable);
    }
    return facts;
}

bool IsValidHostileTarget(const TargetFacts& facts, uint8_t team, HostileVariant variant)
{
    if (facts.hasLife) {
        // Life decides before the chest does: an object with a Life component at 0 is refused even
        // when it is also a chest.
        if (facts.life < 1) return false;
    } else if (!facts.hasChest || (facts.chestOpened && facts.openingDestroys)) {
        // Without Life the object has to be a chest. One already opened stays a target as long as
        // opening does not destroy it.
        return false;
    }
    const bool attack = variant == HostileVariant::Attack || variant == HostileVariant::Line;
    // Curse and AreaHit skip this test, so mines and traps can pass them.
    if (attack && (facts.isMine != 0 || facts.isTrap != 0)) return false;
    if (facts.hasActor) {
        if (SameSide(facts.team, team)) return false;
    } else if (variant == HostileVariant::Attack || (variant != HostileVariant::Line && !facts.hasChest)) {
        // No team is compared without an Actor: Attack refuses such an object, Line takes it, and
        // Curse and AreaHit take it if it is a chest.
        return false;
    }
    if (facts.npcFlag) return false;
    return facts.untargetable == 0;
}

bool IsValidHostileTarget(const Game::GameObject& object, uint8_t team, HostileVariant variant)
{
    return IsValidHostileTarget(ReadTargetFacts(object), team, variant);
}

bool HasClearLineTo(const Terrain::TileMap& map, Utility::Point from, Utility::Point centre)
{
    return map.PassesLine(1, 1, from, centre);
}

void GatherTargetsInRadius(const Terrain::TileMap& map, Utility::Point centre, uint32_t radius, uint8_t team,
                           HostileVariant variant, const std::function<void(Game::GameObject&)>& visit)
{
    GatherTargetsInRadius(
        map, centre, radius, team, variant,
        [](Game::PathOccupant& filed, TargetFacts& facts) {
            // Rejecting whatever is not Positioned here is what allows the unchecked static_cast
            // in the visiting lambda below.
            const auto* placed = dynamic_cast<Game::Positioned*>(&filed);
            if (!placed) return false;
            facts = ReadTargetFacts(placed->Object());
            return true;
        },
        [&](Game::PathOccupant& filed) { visit(static_cast<Game::Positioned&>(filed).Object()); });
}

AreaHitTargets GatherAreaHitTargets(const Terrain::TileMap& map, Utility::Point centre, uint32_t radius, uint8_t team)
{
    AreaHitTargets found;
    GatherTargetsInRadius(map, centre, radius, team, HostileVariant::AreaHit, [&](Game::GameObject& object) {
        // The kept objects are the first in the map's cell order, not the nearest.
        if (found.count < AreaHitTargets::Capacity) found.objects[found.count++] = &object;
    });
    return found;
}

int32_t AreaHitRadius(AreaHitShape shape, int32_t areaIncrease)
{
    // Wrapping as the stat arithmetic does; the division truncates towards zero.
    const uint32_t per = shape == AreaHitShape::Form ? 30u : 15u;
    // Without an increase the radii are 30 and 15. Ground with 10 percent: 150 + 1500 = 1650,
    // which gives 16.
    const int32_t scaled = static_cast<int32_t>(static_cast<uint32_t>(areaIncrease) * per + per * 100u);
    return scaled / 100;
}

}  // namespace Actions
