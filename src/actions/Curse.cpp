// Curses.
#include "actions/Curse.h"

#include "actions/ActionRegistration.h"
#include "actions/TargetSearch.h"
#include "objects/GameObject.h"
#include "objects/Stats.h"
#include "terrain/TileMap.h"

namespace Actions {

namespace {

// The registration row holds a plain function pointer, which cannot carry a name along. Each index
// therefore gets its own instantiation, with the name's id built in.
template <size_t Index> std::unique_ptr<Action> MakeCurse(Game::Actor& actor, Skill* skill)
{
    return std::make_unique<Curse>(actor, skill, NameId16(CurseNames[Index]));
}

template <size_t... Index> void AppendCurses(std::vector<ActionRegistration>& rows, std::index_sequence<Index...>)
{
    (rows.push_back({CurseNames[Index].data(), 0, "Curse", &MakeCurse<Index>}), ...);
}

}  // namespace

void AppendCurseRegistrations(std::vector<ActionRegistration>& rows)
{
    AppendCurses(rows, std::make_index_sequence<CurseNames.size()>());
}

uint32_t CurseRadius(int32_t areaIncrease, int32_t baseRadius)
{
    // Whole-number division drops the fraction: an increase of 10 on radius 16 gives 110 x 16 /
    // 100 = 17.
    return (static_cast<uint32_t>(areaIncrease) + 100u) * static_cast<uint32_t>(baseRadius) / 100u;
}

float CurseCastSeconds(uint32_t castTimeMs, int32_t curseCastSpeed, int32_t castSpeed)
{
    // Added as unsigned because overflow of a signed sum would be undefined.
    return CastSeconds(castTimeMs, static_cast<int32_t>(static_cast<uint32_t>(curseCastSpeed) +
                                                        static_cast<uint32_t>(castSpeed)));
}

Curse::Curse(Game::Actor& actor, Skill* skill_, uint16_t typeId_) : SpellAction(actor, skill_, typeId_) {}

uint32_t Curse::GetRadius() const { return CurseRadius(Stat(SkillStat::AreaOfEffect), baseRadius); }

float Curse::GetCastTime() const
{
    return CurseCastSeconds(CastTimeMs(), Stat(SkillStat::CurseCastSpeed), Stat(SkillStat::CastSpeed));
}

bool Curse::DoCanStart()
{
    if (Stat(SkillStat::CannotCast) != 0 || !Action::CanStart()) return false;
    // With a target, and without the stand-still flag, the terrain tests below are skipped.
    if (target && !(flags & ActionFlag::StandStill)) return true;
    const Terrain::TileMap* map = Map();
    // A curse on a point needs a map, a value of at least 1 in grid layer 0 there, and a line from
    // the owner that passes.
    return map && map->GetGridLayerValue(targetPoint.x, targetPoint.y, 0) >= 1 &&
           map->PassesLine(1, 1, OwnerPosition(), targetPoint);
}

void Curse::OnCast(const Game::AnimationEventBase&)
{
    const Terrain::TileMap* map = Map();
    if (!map) return;
    // Only noted during the search and acted on after it, so several reflecting targets still
    // curse the caster a single time.
    bool reflected = false;
    GatherTargetsInRadius(*map, targetPoint, GetRadius(), OwnerTeam(), HostileVariant::Curse,
                          [&](Game::GameObject& object) {
                              const Game::StatsComponent* stats = Game::GetStatsComponent(object);
                              // Leaves before the reflection test, so a target that cannot be
                              // cursed does not reflect either. An object without stats is cursed
                              // and never reflects.
                              if (stats && stats->GetStat(SkillStat::CannotBeCursed) != 0) return;
                              ApplyCurse(object);
                              if (stats && stats->GetStat(SkillStat::ReflectsCurses) != 0) reflected = true;
                          });
    // Calls the hook directly, so the caster's own CannotBeCursed stat is not consulted here.
    if (reflected) ApplyCurse(OwnerObject());
}

}  // namespace Actions
