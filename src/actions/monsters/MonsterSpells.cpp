// Monster spells.
#include "actions/monsters/MonsterSpells.h"

#include "actions/ActionRegistration.h"
#include "objects/Actor.h"
#include "objects/GameObject.h"
#include "objects/Life.h"
#include "terrain/TileMap.h"

namespace Actions {

// Builds monster spells from rows of a constant table: a row fixes the start test, animation,
// range and whether the cast applies hits, so one class serves many registered names. The action
// keeps a pointer to its row rather than a copy, so the row must outlive it, as the table's rows
// do. The summoning class has no row and instead moves its target point once the cast has begun.
// Registration appends a factory per row, then the two summons.
MonsterSpell::MonsterSpell(Game::Actor& actor_, Skill* skill_, const MonsterSpellRow& row)
    : CorpseSpell(actor_, skill_, NameId16(row.name)), row_(&row)
{
}

bool MonsterSpell::DoCanStart()
{
    // Cases that break go on to the base check, so their own test can refuse a start but never
    // force one. The corpse case returns its result directly.
    switch (row_->check) {
    case MonsterSpellCheck::Spell: break;
    case MonsterSpellCheck::Corpse: return CorpseStartCheck(false);
    case MonsterSpellCheck::Living:
        if (target == nullptr || Game::GetLifeComponent(*target) == nullptr) return false;
        if (CastsInPlace() && !TargetPointInSight()) return false;
        break;
    // Without a target object this goes straight to the base check, where Living would refuse.
    case MonsterSpellCheck::Sight:
        if (target != nullptr && CastsInPlace() && !TargetPointInSight()) return false;
        break;
    }
    return SpellAction::DoCanStart();
}

void MonsterSpell::OnCast(const Game::AnimationEventBase&)
{
    if (row_->appliesHits) FinishStrike();
}

bool MonsterSpell::QueryActorState() const { return (actor->Flags() & Game::ActorFlag::ServerFlag) != 0; }

RaiseSkeleton::RaiseSkeleton(Game::Actor& actor_, Skill* skill_, uint16_t typeId_) : SpellAction(actor_, skill_, typeId_)
{
}

void RaiseSkeleton::DoBegin()
{
    // The cast starts even when there is no map; the target point then stays as it was given.
    BeginCast();
    // The fit test and the walk back are those of a delivered skill's placement.
    if (const Terrain::TileMap* map = Map())
        targetPoint = PlaceDeliveredSkill(*map, OwnerPosition(), OwnerSize(), targetPoint, GetBaseRange());
}

namespace {

// The registered factory receives only the actor and skill, so the row has to be fixed at compile
// time through the index.
template <size_t Index> std::unique_ptr<Action> MakeSpell(Game::Actor& actor, Skill* skill)
{
    return std::make_unique<MonsterSpell>(actor, skill, MonsterSpellRows[Index]);
}

// The comma fold appends in table order. Passing data() drops the length, which works because the
// names are views of whole, null-terminated literals.
template <size_t... Index> void AppendSpells(std::vector<ActionRegistration>& rows, std::index_sequence<Index...>)
{
    (rows.push_back({MonsterSpellRows[Index].name.data(), 0, MonsterSpellRows[Index].className, &MakeSpell<Index>}),
     ...);
}

template <const char* Name> std::unique_ptr<Action> MakeSummon(Game::Actor& actor, Skill* skill)
{
    return std::make_unique<RaiseSkeleton>(actor, skill, NameId16(Name));
}

// Named arrays, because a string literal cannot itself be a template argument.
constexpr char RaiseSkeletonName[] = "RaiseSkeleton", SummonWaterElementalsName[] = "SummonWaterElementals";

}  // namespace

void AppendMonsterSpellRegistrations(std::vector<ActionRegistration>& rows)
{
    AppendSpells(rows, std::make_index_sequence<std::size(MonsterSpellRows)>());
    rows.push_back({"RaiseSkeleton", 0, "RaiseSkeleton", &MakeSummon<RaiseSkeletonName>});
    rows.push_back({"SummonWaterElementals", 0, "RaiseSkeleton", &MakeSummon<SummonWaterElementalsName>});
}

}  // namespace Actions
