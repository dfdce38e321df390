// Repeating actions and the owner reads of the skill layers.
#include "actions/RepeatingAction.h"

#include "objects/Actor.h"
#include "objects/AnimationMetadata.h"
#include "objects/GameObject.h"
#include "objects/Positioned.h"
#include "objects/World.h"
#include "stats/StatLookup.h"

namespace Actions {

uint16_t EventIdOf(const Game::AnimationEventBase& event)
{
    return event.kind == 0 ? static_cast<const Game::AnimationEvent&>(event).id : 0;
}

const Game::AnimationEvent* FindLaterEvent(const Game::AnimationEventBase& event, uint16_t id)
{
    if (event.kind != 0) return nullptr;
    for (const Game::AnimationEvent* e = static_cast<const Game::AnimationEvent&>(event).next; e; e = e->next)
        if (e->id == id) return e;
    return nullptr;
}

RepeatingAction::RepeatingAction(Game::Actor& actor, Skill* skill_, uint16_t typeId_, int32_t repeats)
    : repeatCount(repeats), repeatsLeft(repeats), owner_(&actor)
{
    skill = skill_;
    typeId = typeId_;
    components = &actor.Components();
    if (skill_) statSet = skill_->stats;
}

void RepeatingAction::OnActionComplete()
{
    const int32_t n = repeatsLeft;
    repeatsLeft = static_cast<int32_t>(static_cast<uint32_t>(n) - 1u);
    if (n == 0) {
        owner_->CompleteAction();
        return;
    }
    const uint8_t finished = strikeIndex++;
    owner_->ApplyPendingHits(finished, sequenceId, childIndex, statSet);
    Begin();
}

Game::GameObject& RepeatingAction::OwnerObject() const { return *owner_->Components().object; }

Utility::Point RepeatingAction::OwnerPosition() const { return owner_->Body().Position(); }

int32_t RepeatingAction::OwnerSize() const
{
    return static_cast<Game::Positioned&>(OwnerObject().GetPositioned()).SizeLessOne();
}

uint8_t RepeatingAction::OwnerTeam() const { return OwnerObject().Team(); }

const Terrain::TileMap* RepeatingAction::Map() const { return OwnerObject().GetWorld().GetTileMap(); }

int32_t RepeatingAction::Stat(int32_t statId) const { return statSet ? statSet->GetStat(statId) : 0; }

void RepeatingAction::PlayKind(uint32_t kind, float seconds) { owner_->StartAnimationKind(kind, seconds, AnimationSeed()); }

bool RepeatingAction::ApplyHit(uint32_t targetId)
{
    const Game::HitKey key{sequenceId, childIndex, strikeIndex, targetId};
    const auto& pending = owner_->PendingHits();
    const auto found = pending.find(key);
    if (found == pending.end()) return false;
    // Taken out before it is applied: a hit handler may change the waiting hits.
    const Game::HitRecord record = found->second;
    owner_->ResolvePendingHit(key, false);
    owner_->ApplyHit(record, statSet);
    return true;
}

void RepeatingAction::FaceTarget()
{
    auto& place = static_cast<Game::Positioned&>(OwnerObject().GetPositioned());
    if (target) {
        auto& other = static_cast<Game::Positioned&>(target->GetPositioned());
        if (&other != &place) place.FacePoint(other.Drawn(), false);
        return;
    }
    place.SetRotation(Game::ReduceRotation(Game::FacingAngle(place.Position(), targetPoint)));
}

}  // namespace Actions
