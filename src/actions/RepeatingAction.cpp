// Repeating actions and the owner reads of the skill layers.
#include "actions/RepeatingAction.h"

#include "objects/Actor.h"
#include "objects/AnimationMetadata.h"
#include "objects/GameObject.h"
#include "objects/Positioned.h"
#include "objects/World.h"
#include "stats/StatLookup.h"

namespace Actions {

// The kind is tested before the cast because only entries of kind 0 are treated as AnimationEvent.
uint16_t EventIdOf(const Game::AnimationEventBase& event)
{
    return event.kind == 0 ? static_cast<const Game::AnimationEvent&>(event).id : 0;
}

// The search starts at the entry's successor, so the given event is not returned even if its own
// id matches.
const Game::AnimationEvent* FindLaterEvent(const Game::AnimationEventBase& event, uint16_t id)
{
    if (event.kind != 0) return nullptr;
    for (const Game::AnimationEvent* e = static_cast<const Game::AnimationEvent&>(event).next; e; e = e->next)
        if (e->id == id) return e;
    return nullptr;
}

RepeatingAction::RepeatingAction(Game::Actor& actor, Skill* skill_, uint16_t typeId_, int32_t repeats)
    : Action(&actor, skill_, typeId_), repeatCount(repeats), repeatsLeft(repeats)
{
    // Only a skill the action holds: one it could not share may go at any time.
    if (skill) statSet = skill->stats;
}

// The count is tested before it drops, so a repeat count of 2 gives three runs: the calls see 2, 1
// and 0, and the last one completes the action.
void RepeatingAction::OnActionComplete()
{
    const int32_t n = repeatsLeft;
    repeatsLeft = static_cast<int32_t>(static_cast<uint32_t>(n) - 1u);
    if (n == 0) {
        actor->CompleteAction();
        return;
    }
    // Takes the number of the run that just ended and moves strikeIndex on before Begin starts the
    // next one.
    const uint8_t finished = strikeIndex++;
    actor->ApplyPendingHits(finished, sequenceId, childIndex, GetStats());
    Begin();
}

Game::GameObject& RepeatingAction::OwnerObject() const { return *actor->Components().object; }

Utility::Point RepeatingAction::OwnerPosition() const { return actor->Body().Position(); }

int32_t RepeatingAction::OwnerSize() const
{
    return static_cast<Game::Positioned&>(OwnerObject().GetPositioned()).SizeLessOne();
}

uint8_t RepeatingAction::OwnerTeam() const { return OwnerObject().Team(); }

const Terrain::TileMap* RepeatingAction::Map() const { return OwnerObject().GetWorld().GetTileMap(); }

int32_t RepeatingAction::Stat(int32_t statId) const
{
    const Stats::StatLookup* stats = GetStats();
    return stats ? stats->GetStat(statId) : 0;
}

// The seed adds repeatsLeft to the sequence id, so successive runs differ: sequence 7 gives 9 with
// two repeats left, then 8 with one.
void RepeatingAction::PlayKind(uint32_t kind, float seconds) { actor->StartAnimationKind(kind, seconds, AnimationSeed()); }

}  // namespace Actions
