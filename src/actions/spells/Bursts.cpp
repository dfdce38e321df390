// Burst spells.
#include "actions/spells/Bursts.h"

#include "actions/ActionFactories.h"
#include "actions/ActionRegistration.h"
#include "actions/TargetSearch.h"
#include "objects/GameObject.h"
#include "objects/Positioned.h"

#include <algorithm>

namespace Actions {

// Bursts gather the hostile objects in a circle and apply the cast's hit to them. BurstSpell takes
// centre, radius and capacity from its BurstShape and hits everything gathered during OnCast.
// IceNova instead stores its targets sorted by distance in OnCast, lets Update hit them as a
// growing ring passes, and leaves the remainder to DoActionComplete, which also resets the ring's
// state.
void AppendBurstRegistrations(std::vector<ActionRegistration>& rows)
{
    // The shock nova comes only with what is seen of it.
    rows.push_back({"ColdSnap", 0, "ColdSnap", &MakeAction<ColdSnap>});
    rows.push_back({"TotemEarthquake", 0, "TotemEarthquake", &MakeAction<TotemEarthquake>});
    rows.push_back({"IceNova", 0, "IceNova", &MakeAction<IceNova>});
}

int32_t BurstRadius(uint32_t perPercent, bool unsignedDivision, int32_t areaIncrease)
{
    // Wrapping as the stat arithmetic does.
    const uint32_t scaled = static_cast<uint32_t>(areaIncrease) * perPercent + perPercent * 100u;
    // With perPercent 26 and an increase of -110 the sum is -260: signed division gives -2,
    // unsigned division 42949670.
    return unsignedDivision ? static_cast<int32_t>(scaled / 100u) : static_cast<int32_t>(scaled) / 100;
}

// Only the shape's address is kept, so the shape must outlive the spell; the ones passed here are
// namespace constants.
BurstSpell::BurstSpell(Game::Actor& actor_, Skill* skill_, uint16_t typeId_, const BurstShape& shape)
    : CheckedSpell(actor_, skill_, typeId_), shape_(&shape)
{
}

uint32_t BurstSpell::GetRadius() const
{
    return static_cast<uint32_t>(BurstRadius(shape_->perPercent, shape_->unsignedDivision, Stat(SkillStat::AreaOfEffect)));
}

Utility::Point BurstSpell::Centre() const { return shape_->aroundOwner ? OwnerPosition() : targetPoint; }

template <class Visit> void BurstSpell::Gather(Visit&& visit) const
{
    const Terrain::TileMap* map = Map();
    if (map == nullptr) return;
    size_t taken = 0;
    GatherTargetsInRadius(*map, Centre(), GetRadius(), OwnerTeam(), HostileVariant::AreaHit,
                          [&](Game::GameObject& object) {
                              // The search still runs to its end when full, but later objects are
                              // dropped. Which ones are kept depends on the gathering order, not
                              // on distance.
                              if (taken == shape_->capacity) return;
                              ++taken;
                              visit(object);
                          });
}

void BurstSpell::OnCast(const Game::AnimationEventBase&)
{
    // Gathered first: applying a hit may change what stands in the circle.
    std::vector<uint32_t> ids;
    Gather([&](Game::GameObject& object) { ids.push_back(object.Id()); });
    for (const uint32_t id : ids) ApplyHit(id);
}

ColdSnap::ColdSnap(Game::Actor& actor_, Skill* skill_) : BurstSpell(actor_, skill_, NameId16("ColdSnap"), ColdSnapBurst)
{
}

ShockNova::ShockNova(Game::Actor& actor_, Skill* skill_)
    : BurstSpell(actor_, skill_, NameId16("ShockNova"), ShockNovaBurst)
{
}

uint32_t ShockNova::GetRadius() const
{
    // The member novaRadius is used instead of the shape's perPercent, so changing it changes the
    // circle. At 26, an increase of 50 gives 3900 / 100 = 39.
    return static_cast<uint32_t>(
        BurstRadius(static_cast<uint32_t>(novaRadius), true, Stat(SkillStat::AreaOfEffect)));
}

TotemEarthquake::TotemEarthquake(Game::Actor& actor_, Skill* skill_)
    : BurstSpell(actor_, skill_, NameId16("TotemEarthquake"), TotemEarthquakeBurst)
{
}

void TotemEarthquake::DoBegin() { PlayKind(GetAnimation(), GetCastTime()); }

IceNova::IceNova(Game::Actor& actor_, Skill* skill_) : BurstSpell(actor_, skill_, NameId16("IceNova"), IceNovaBurst) {}

void IceNova::OnCast(const Game::AnimationEventBase&)
{
    const Utility::Point centre = Centre();
    targetCount = 0;
    Gather([&](Game::GameObject& object) {
        const Utility::Point p = static_cast<const Game::Positioned&>(object.GetPositioned()).Position();
        // Unsigned arithmetic still squares correctly: a difference of -3 wraps, yet its square
        // wraps back to 9.
        const uint32_t dx = static_cast<uint32_t>(p.x) - static_cast<uint32_t>(centre.x);
        const uint32_t dy = static_cast<uint32_t>(p.y) - static_cast<uint32_t>(centre.y);
        // The index stays in range because IceNovaBurst's capacity of 30 equals the array's size;
        // the two must change together.
        targets[static_cast<size_t>(targetCount++)] = {object.Id(), dx * dx + dy * dy};
    });
    // Update stops at the first target outside the ring, which is only right when the nearest come
    // first.
    std::sort(targets.begin(), targets.begin() + targetCount,
              [](const Target& a, const Target& b) { return a.squaredDistance < b.squaredDistance; });
}

void IceNova::Update(float dt)
{
    // Equal counts mean nothing is gathered or everything is hit, so time starts to add up only
    // once a cast has found targets.
    if (nextTarget == targetCount) return;
    elapsed += dt;
    // The ring's radius divides unsigned, whatever the circle's own division.
    const auto reach = static_cast<uint32_t>(BurstRadius(shape_->perPercent, true, Stat(SkillStat::AreaOfEffect)));
    // With a reach of 30, the ring is 15 wide after 0.25 s and the limit 225: a target 10 away
    // (100) is hit, one exactly 15 away waits. Growth does not stop at the reach.
    const float ring = elapsed * 2.0f * static_cast<float>(reach);
    const uint32_t limit = Utility::CheckedFloatToInt<uint32_t>(ring * ring);
    while (nextTarget < targetCount && targets[static_cast<size_t>(nextTarget)].squaredDistance < limit)
        ApplyHit(targets[static_cast<size_t>(nextTarget++)].objectId);
}

void IceNova::DoActionComplete()
{
    // Starts at nextTarget, so targets the ring already hit are not hit twice. The leftovers go
    // out before the base class completes the action.
    for (int32_t i = nextTarget; i < targetCount; ++i) ApplyHit(targets[static_cast<size_t>(i)].objectId);
    targetCount = 0;
    nextTarget = 0;
    elapsed = 0.0f;
    BurstSpell::DoActionComplete();
}

}  // namespace Actions
