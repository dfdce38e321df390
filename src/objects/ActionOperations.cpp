// The operations every action shares, on the actor's side of the action: its cost, the
// default start check, starting, facing, the target's destruction listener, the network
// read and applying the server's hits.
#include "actions/Action.h"

#include "objects/SkillCosts.h"
#include "network/SocketStream.h"
#include "objects/Actor.h"
#include "objects/GameObject.h"
#include "objects/Life.h"
#include "objects/Positioned.h"
#include "stats/StatLookup.h"

namespace Actions {

namespace {

// Beyond this box distance a player's target is out of reach.
constexpr uint32_t PlayerReach = 119;

}  // namespace

// The action shares ownership of its skill, so a skill the table removes or replaces stays alive
// until the action goes. A Skill not held by a shared_ptr locks to null here, and the action then
// counts as one without a skill.
Action::Action(Game::Actor* actor_, Skill* skill_, uint16_t typeId_)
    : actor(actor_), typeId(typeId_), skill(skill_ != nullptr ? skill_->weak_from_this().lock() : nullptr)
{
    if (actor != nullptr) components = &actor->Components();
}

// A child reports while its ids and stats can still be read, because the actor uses them to apply
// the hits waiting for it. The target's event must forget this action before its memory goes.
Action::~Action()
{
    if (isChild != 0 && actor != nullptr) actor->OnChildActionDestroyed(*this);
    if (target != nullptr) target->destroyedEvent.Remove(this, &Action::OnTargetDestroyed);
}

// The target goes through SetTargetObject so that this action gets its own subscription; a copied
// pointer alone would dangle once the target is destroyed.
void Action::CopyFrom(const Action& other)
{
    actor = other.actor;
    skill = other.skill;
    typeId = other.typeId;
    sequenceId = other.sequenceId;
    childIndex = other.childIndex;
    strikeIndex = other.strikeIndex;
    isChild = other.isChild;
    flags = other.flags;
    targetPoint = other.targetPoint;
    statSet = other.statSet;
    statsOverride = other.statsOverride;
    components = other.components;
    SetTargetObject(other.target);
}

// Actor::StartNextAction asks this when an action cannot start: true lets the melee action take
// its place, false drops it.
bool Action::IsAttackSkill() const
{
    if (skill == nullptr || !skill->hasRow) return false;
    // The default attack is never replaced by itself.
    if (typeId == NameId16("Melee") && skill->GrantedEffectId() == L"melee") return false;
    return skill->HasActiveSkillType(1);
}

void Action::SetTargetObject(Game::GameObject* object)
{
    if (object == target) return;
    if (target != nullptr) target->destroyedEvent.Remove(this, &Action::OnTargetDestroyed);
    target = object;
    if (target != nullptr) target->destroyedEvent.Add(this, &Action::OnTargetDestroyed);
}

void Action::OnTargetDestroyed(Game::GameObject* object)
{
    // The object's list goes with it: there is nothing to unsubscribe from.
    if (object == target) target = nullptr;
}

void Action::FaceTarget()
{
    Game::GameObject* own = components != nullptr ? components->object : nullptr;
    if (own == nullptr) return;
    auto& place = static_cast<Game::Positioned&>(own->GetPositioned());
    if (target != nullptr) {
        auto& other = static_cast<Game::Positioned&>(target->GetPositioned());
        // An actor that targets itself keeps its rotation, as there is no direction to turn to.
        if (&other != &place) place.FacePoint(other.Drawn(), FacesAwayFromTarget());
        return;
    }
    float angle = Game::FacingAngle(place.Position(), targetPoint);
    if (FacesAwayFromTarget()) angle -= 3.14159265f;
    place.SetRotation(Game::ReduceRotation(angle));
}

bool Action::CostsLife() const
{
    const Stats::StatLookup* stats = GetStats();
    return stats != nullptr && stats->GetStat(static_cast<Stats::StatId>(Game::CostStat::CostsLife)) != 0;
}

int32_t Action::GetManaCost()
{
    if (skill == nullptr) return 0;
    Game::CostContext context;
    context.actionStats = GetStats();
    if (actor != nullptr) {
        const Game::ActorBody& body = actor->Body();
        context.ownerStats = body.StatsLookup();
        context.maximumLife = body.Stat(Game::LifeStats::MaximumLife);
        context.maximumMana = body.Stat(Game::LifeStats::MaximumMana);
    }
    return Game::ComputeSkillCost(*skill, context);
}

// Asked when the action leaves the queue and again on arrival, since the target, the point and the
// pools may change during the walk. A player at box distance 119 passes and at 120 fails; other
// actors skip the reach test. Without an actor or a skill row there is no cost to meet.
bool Action::CanStart()
{
    if (actor == nullptr) return true;
    const Game::ActorBody& body = actor->Body();
    if (body.IsPlayer()) {
        const int32_t targetSize = target != nullptr ? body.SizeLessOneOf(*target) : -1;
        if (Utility::BoxDistance(body.Position(), targetPoint, body.OwnSizeLessOne(), targetSize) > PlayerReach)
            return false;
    }
    if (skill == nullptr || !skill->hasRow) return true;
    const Game::ActorCostPools pools(actor->Components(), actor->Body());
    return Game::CanPayCost(pools, GetManaCost(), CostsLife());
}

// The cost is paid before the life test, so the test sees the life left after payment, and an
// owner with none left has paid without beginning.
void Action::Start()
{
    if (actor == nullptr) {
        Begin();
        return;
    }
    if (skill != nullptr && skill->hasRow) {
        Game::ActorCostPools pools(actor->Components(), actor->Body());
        Game::PayCost(pools, GetManaCost(), CostsLife());
    }
    // Only an owner with life left begins; one without a Life component has none.
    if (actor->Body().PoolCurrent(true) > 0) Begin();
}

bool Action::ApplyHit(uint32_t targetId)
{
    if (actor == nullptr) return false;
    return actor->ApplyPendingHit({sequenceId, childIndex, strikeIndex, targetId}, GetStats());
}

// The counter moves on before the hits are applied, so that a hit for this strike arriving from
// now on counts as past. Finishing strike 0 leaves strikeIndex at 1: a ready record for strike 0
// is then applied at once, one for strike 1 waits.
void Action::FinishStrike(const Game::HitImpact* impact)
{
    const uint8_t finished = strikeIndex++;
    if (actor != nullptr) actor->ApplyPendingHits(finished, sequenceId, childIndex, GetStats(), impact);
}

// A field is stored after its own underflow check, so a short record keeps what was read before
// the break and leaves the later fields and the target as they were.
void Action::Read(Network::SocketStream& stream)
{
    const uint16_t sequence = stream.U16();
    if (stream.Underflow()) return;
    sequenceId = sequence;
    const uint32_t targetId = stream.U32();
    const int32_t x = stream.I32();
    if (stream.Underflow()) return;
    targetPoint.x = x;
    const int32_t y = stream.I32();
    if (stream.Underflow()) return;
    targetPoint.y = y;
    const uint8_t readFlags = stream.U8();
    if (stream.Underflow()) return;
    flags = readFlags;
    // Id 0 leaves the target alone and the point as read. For another id the object's own position
    // replaces the point, while an id that finds no object clears the target and keeps the point.
    if (targetId == 0 || actor == nullptr) return;
    const Game::ActorBody& body = actor->Body();
    Game::GameObject* own = actor->Components().object;
    Game::GameObject* object = targetId == body.ObjectId() && own != nullptr ? own : body.FindObject(targetId);
    SetTargetObject(object);
    if (target != nullptr) targetPoint = body.PositionOf(*target);
}

}  // namespace Actions
