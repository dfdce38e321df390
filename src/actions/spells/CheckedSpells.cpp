// Start checks, traps, the freezing mine and skeleton revival.
#include "actions/spells/CheckedSpells.h"

#include "actions/ActionFactories.h"
#include "actions/ActionRegistration.h"
#include "actions/Curse.h"
#include "actions/TargetSearch.h"
#include "actions/spells/CorpseSpells.h"
#include "app/Wrapping.h"
#include "objects/Actor.h"
#include "objects/CorpseSearch.h"
#include "objects/GameObject.h"
#include "objects/Stats.h"
#include "objects/components/ObjectMagicProperties.h"
#include "objects/types/ComponentLookup.h"
#include "terrain/TileMap.h"

namespace Actions {

// The stat and root checks run before the stance is asked for. Naming Action::CanStart explicitly
// skips every override below the root class, so a spell's own DoCanStart rules are not reached
// through an overridden CanStart.
bool CheckedSpell::StanceStartCheck(std::wstring_view stance)
{
    return Stat(SkillStat::CannotCast) == 0 && Action::CanStart() && actor->IsInStance(stance);
}

namespace {

// (per x s + per x 100) / 100 with s the area increase, wrapping.
uint32_t TrapRadius(int32_t per, int32_t areaIncrease)
{
    // The division comes last and truncates, so small increases can vanish: per 8 with an increase
    // of 50 gives (400 + 800) / 100 = 12, while an increase of 10 gives 880 / 100 = 8.
    return static_cast<uint32_t>(Utility::WrappingAdd(Utility::WrappingMul(per, areaIncrease), per * 100) / 100);
}

}  // namespace

TrapBeartrap::TrapBeartrap(Game::Actor& actor_, Skill* skill_) : CheckedSpell(actor_, skill_, NameId16("TrapBeartrap")) {}

uint32_t TrapBeartrap::GetRadius() const { return TrapRadius(8, Stat(SkillStat::AreaOfEffect)); }

void TrapBeartrap::OnCast(const Game::AnimationEventBase&)
{
    if (target != nullptr) ApplyHit(target->Id());
    // Runs without a target as well, so the strike ends even when nothing was caught.
    FinishStrike();
}

TrapConvert::TrapConvert(Game::Actor& actor_, Skill* skill_) : CheckedSpell(actor_, skill_, NameId16("TrapConvert")) {}

uint32_t TrapConvert::GetRadius() const { return TrapRadius(15, Stat(SkillStat::AreaOfEffect)); }

void TrapConvert::OnCast(const Game::AnimationEventBase&)
{
    if (target == nullptr) return;
    // Only a stats component can forbid the conversion; a target that has none goes on to the
    // interrupt.
    if (const Game::StatsComponent* stats = Game::GetStatsComponent(*target))
        if (stats->GetStat(CheckedSpellStat::CannotBeConverted) != 0) return;
    if (auto* converted = Game::FindComponentAs<Game::Actor>(*target, Game::ActorType::ComponentName))
        converted->Interrupt(0.0f, TakeHitKind);
}

MineFreeze::MineFreeze(Game::Actor& actor_, Skill* skill_) : CheckedSpell(actor_, skill_, NameId16("MineFreeze")) {}

// mineRadius is the base that the area stat is applied to, through the same helper that curses
// use.
uint32_t MineFreeze::GetRadius() const { return CurseRadius(Stat(SkillStat::AreaOfEffect), mineRadius); }

float MineFreeze::GetCastTime() const
{
    // Both the curse cast speed and the general cast speed enter the cast time.
    return CurseCastSeconds(CastTimeMs(), Stat(SkillStat::CurseCastSpeed), Stat(SkillStat::CastSpeed));
}

ReviveSkeleton::ReviveSkeleton(Game::Actor& actor_, Skill* skill_)
    : CheckedSpell(actor_, skill_, NameId16("ReviveSkeleton"))
{
}

// The null and corpse test has to stay first, since the later tests dereference the target.
bool ReviveSkeleton::DoCanStart()
{
    if (target == nullptr || !Game::IsUsableCorpse(*target)) return false;
    if (!SameSide(target->Team(), OwnerTeam())) return false;
    if (const auto* magic = Game::GetObjectMagicPropertiesComponent(*target)) {
        const int32_t rarity = magic->Rarity();
        // Only rarities 1 to 3 are held against the stat: with a stat of 1, rarity 1 passes and 2
        // is refused. Rarity 0, or a corpse without magic properties, needs no stat.
        if (rarity >= 1 && rarity <= 3 && Stat(CheckedSpellStat::MaximumReviveRarity) < rarity) return false;
    }
    if (!TargetPointInSight()) return false;
    return SpellAction::DoCanStart();
}

// Rows already in the table are kept. Appending may reallocate the vector, so callers must not
// hold references to rows across this call.
void AppendCheckedSpellRegistrations(std::vector<ActionRegistration>& rows)
{
    rows.push_back({"TrapBeartrap", 0, "TrapBeartrap", &MakeAction<TrapBeartrap>});
    rows.push_back({"TrapConvert", 0, "TrapConvert", &MakeAction<TrapConvert>});
    rows.push_back({"MineFreeze", 0, "MineFreeze", &MakeAction<MineFreeze>});
    rows.push_back({"ReviveSkeleton", 0, "ReviveSkeleton", &MakeAction<ReviveSkeleton>});
    rows.push_back({"TotemConsumeCorpse", 0, "TotemConsumeCorpse", &MakeAction<TotemConsumeCorpse>});
    rows.push_back({"RaiseSpectre", 0, "RaiseSpectre", &MakeAction<RaiseSpectre>});
}

}  // namespace Actions
