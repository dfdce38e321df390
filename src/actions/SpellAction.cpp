// The spell layer.
#include "actions/SpellAction.h"

#include "actions/NameIds.h"
#include "actions/SkillStats.h"
#include "actions/TargetSearch.h"
#include "terrain/TileMap.h"
#include "objects/AnimationMetadata.h"

namespace Actions {

// Turns a skill's cast time and stats into a spell's duration, range and start conditions.
// BeginCast just faces the target and starts the animation; OnCast follows later, when the contact
// event reaches DoAnimationEvent. A cast of 800 ms with 25 percent increase lasts 0.8 / 1.25 =
// 0.64 seconds.
float CastSeconds(uint32_t castTimeMs, int32_t castSpeedIncrease)
{
    const float t = static_cast<float>(castTimeMs) * 0.001f;
    return t * (1.0f / (1.0f + static_cast<float>(castSpeedIncrease) * 0.01f));
}

uint32_t SpellRange(int32_t rangeIncrease, uint32_t baseRange)
{
    // Dividing last keeps the fraction until the end: 25 percent on a base of 121 gives 15125 /
    // 100 = 151.
    return (static_cast<uint32_t>(rangeIncrease) + 100u) * baseRange / 100u;
}

uint32_t SpellAction::CastTimeMs() const { return skill ? skill->castTimeMs : 0; }

float SpellAction::GetCastTime() const { return CastSeconds(CastTimeMs(), Stat(SkillStat::CastSpeed)); }

uint32_t SpellAction::DoGetMaximumDistance() const { return SpellRange(Stat(SkillStat::SpellRange), GetBaseRange()); }

bool SpellAction::DoCanStart() { return Stat(SkillStat::CannotCast) == 0 && Action::CanStart(); }

void SpellAction::BeginCast()
{
    FaceTarget();
    PlayKind(GetAnimation(), GetCastTime());
}

void SpellAction::DoAnimationEvent(const Game::AnimationEventBase& event)
{
    if (EventIdOf(event) == EventId::Contact) OnCast(event);
}

bool SpellAction::TargetPointInSight() const
{
    const Terrain::TileMap* map = Map();
    return map != nullptr && HasClearLineTo(*map, OwnerPosition(), targetPoint);
}

bool SpellAction::TargetPointStartCheck()
{
    if (Stat(SkillStat::CannotCast) != 0 || !Action::CanStart()) return false;
    if (target != nullptr && !CastsInPlace()) return true;
    const Terrain::TileMap* map = Map();
    // Layer 0 is 0 where nobody can stand. Without a map a bare point is refused.
    return map != nullptr && map->GetGridLayerValue(targetPoint.x, targetPoint.y, 0) != 0 && TargetPointInSight();
}

bool SpellAction::InPlaceLineStartCheck()
{
    // Without a target object the sight test is skipped, so a missing map does not refuse the
    // spell here.
    if (target != nullptr && CastsInPlace() && !TargetPointInSight()) return false;
    return Stat(SkillStat::CannotCast) == 0 && Action::CanStart();
}

}  // namespace Actions
