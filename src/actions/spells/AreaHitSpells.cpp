// The area-hit spells.
#include "actions/spells/AreaHitSpells.h"

#include "actions/ActionFactories.h"
#include "actions/ActionRegistration.h"
#include "actions/SkillStats.h"
#include "objects/Actor.h"
#include "objects/GameObject.h"
#include "objects/Life.h"

namespace Actions {

// Cast events become hits on the hostile objects around a point. Each OnCast chooses the centre
// and the shape, AreaRadius turns the area stat into a radius, and ApplyHitsInRadius gathers the
// targets completely before applying the first hit by object id. The search uses the team of the
// user's object, or the owner's team when the user has no object, and does nothing without a map.
void AreaHitSpell::ApplyHitsInRadius(Utility::Point centre, uint32_t radius)
{
    const Terrain::TileMap* map = Map();
    if (map == nullptr) return;
    const Game::GameObject* userObject = user->Components().object;
    const uint8_t team = userObject != nullptr ? userObject->Team() : OwnerTeam();
    const AreaHitTargets found = GatherAreaHitTargets(*map, centre, radius, team);
    for (size_t i = 0; i < found.count; ++i) ApplyHit(found.objects[i]->Id());
}

uint32_t AreaHitSpell::AreaRadius(AreaHitShape shape) const
{
    return static_cast<uint32_t>(AreaHitRadius(shape, Stat(SkillStat::AreaOfEffect)));
}

void GroundTrapSpell::OnCast(const Game::AnimationEventBase&)
{
    ApplyHitsInRadius(targetPoint, AreaRadius(AreaHitShape::Ground));
}

TrapGroundFire::TrapGroundFire(Game::Actor& actor_, Skill* skill_)
    : GroundTrapSpell(actor_, skill_, NameId16("TrapGroundFire"))
{
}

TrapGroundPoison::TrapGroundPoison(Game::Actor& actor_, Skill* skill_)
    : GroundTrapSpell(actor_, skill_, NameId16("TrapGroundPoison"))
{
}

SuicideExplosion::SuicideExplosion(Game::Actor& actor_, Skill* skill_)
    : AreaHitSpell(actor_, skill_, NameId16("SuicideExplosion"))
{
}

void SuicideExplosion::OnCast(const Game::AnimationEventBase&)
{
    // The circle lies around the owner, so the aimed point plays no part.
    ApplyHitsInRadius(OwnerPosition(), AreaRadius(AreaHitShape::Ground));
}

void SerethForm::OnCast(const Game::AnimationEventBase&)
{
    if (target == nullptr) return;
    Game::Life* life = Game::GetLifeComponent(*target);
    // A target without a life component, or with current life below 1, stops the cast here, and
    // FinishStrike is then not called either.
    if (life == nullptr || life->LifeOf().Current() < 1) return;
    // The target only decides whether the cast counts; the hits go to whatever the circle around
    // the user holds.
    ApplyHitsInRadius(user->Body().Position(), AreaRadius(AreaHitShape::Form));
    // Comes after the hits because they use up the hit waiting for this strike.
    FinishStrike();
}

SerethFireForm::SerethFireForm(Game::Actor& actor_, Skill* skill_)
    : SerethForm(actor_, skill_, NameId16("SerethFireForm"))
{
}

SerethIceForm::SerethIceForm(Game::Actor& actor_, Skill* skill_) : SerethForm(actor_, skill_, NameId16("SerethIceForm"))
{
}

void AppendAreaHitSpellRegistrations(std::vector<ActionRegistration>& rows)
{
    rows.push_back({"TrapGroundFire", 0, "TrapGroundFire", &MakeAction<TrapGroundFire>});
    rows.push_back({"TrapGroundPoison", 0, "TrapGroundPoison", &MakeAction<TrapGroundPoison>});
    rows.push_back({"SuicideExplosion", 0, "SuicideExplosion", &MakeAction<SuicideExplosion>});
    rows.push_back({"SerethFireForm", 0, "SerethFireForm", &MakeAction<SerethFireForm>});
    rows.push_back({"SerethIceForm", 0, "SerethIceForm", &MakeAction<SerethIceForm>});
}

}  // namespace Actions
