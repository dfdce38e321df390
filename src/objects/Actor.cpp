// The actor's type keys and its action life cycle: queueing, starting, walking into
// range, beginning, completing, ending, interrupting, death and revival, pending hits.
#include "objects/Actor.h"

#include "Resource/Exception.h"
#include "app/Log.h"
#include "app/Random.h"
#include "app/Strings.h"
#include "data/FixedNames.h"
#include "objects/ActorStances.h"
#include "objects/GameObject.h"
#include "objects/World.h"
#include "stats/HitChance.h"
#include "stats/StatLookup.h"

#include <algorithm>
#include <exception>
#include <stdexcept>

namespace Game {

const uint16_t Actor::MoveType = Actions::NameId16("Move");
const uint16_t Actor::MeleeType = Actions::NameId16("Melee");
const uint16_t Actor::RemoveCollidabilityEvent = EventNameId16("remove_collidability");

namespace {

constexpr uint32_t ActorSizeLogSite = 0x3126;
constexpr uint32_t AnimationEventLogSite = 0x3127;
// Set by AllocateStartSequence where the world does not predict actions. OnPathFailed and
// OnArrived test it to wait and try again where a confirmed action would give up or commit.
constexpr uint16_t UnconfirmedSequenceBit = 0x8000;

}  // namespace

ActorType::ActorType(ObjectType& owner) : owner_(&owner)
{
    statsIndex = owner.FindComponentByText("Stats");
    animatedIndex = owner.FindComponentByText("Animated");
    lifeIndex = owner.FindComponentByText("Life");
    pathfindingIndex = owner.FindComponentByText("Pathfinding");
}

bool ActorType::SetBool(const std::string& key, bool value)
{
    if (key != "slow_animations_go_to_idle") return false;
    slowAnimationsGoToIdle = value;
    return true;
}

// True means the key was recognised, not that the value was stored: an unknown size is logged and
// skipped, yet still returns true. A bad item class or surface type throws instead. Repeated
// basic_action keys add up, while the other keys overwrite.
bool ActorType::SetString(const std::string& key, const std::wstring& value)
{
    if (key == "actor") {
        actorFile = value;
    } else if (key == "basic_action") {
        basicActions.push_back(Actions::NameId16(Utility::NarrowString(value)));
    } else if (key == "actor_size") {
        static constexpr const wchar_t* Sizes[] = {L"Small", L"Medium", L"Large", L"Epic"};
        const auto found = std::find_if(std::begin(Sizes), std::end(Sizes), [&](const wchar_t* s) { return value == s; });
        if (found == std::end(Sizes))
            Utility::LogMessage(L"Unknown value when trying to set actor size, string value '" + value +
                                    L"' is invalid. Skipping.",
                                ActorSizeLogSite, Utility::LogLevel::Warn);
        else
            actorSize = static_cast<int32_t>(found - std::begin(Sizes));
    } else if (key == "main_hand_unarmed_type" || key == "off_hand_unarmed_type") {
        const uint32_t itemClass = Data::ItemClassFromName(value);
        if (itemClass == Data::NoItemClass) throw Resource::Exception() << L"Invalid item class " << value;
        (key[0] == 'm' ? mainHandUnarmedType : offHandUnarmedType) = itemClass;
    } else if (key == "armour_surface_type") {
        const uint32_t surface = Data::ArmourSurfaceTypeFromName(value);
        if (surface == Data::NoArmourSurfaceType)
            throw Resource::Exception() << L"Invalid armour surface type " << value;
        armourSurfaceType = surface;
    } else {
        return false;
    }
    return true;
}

// Keeps the low eight bits: -1 becomes 255 and 256 becomes 0.
bool ActorType::SetInt(const std::string& key, int32_t value)
{
    if (key != "team") return false;
    team = static_cast<uint8_t>(static_cast<uint32_t>(value) & 0xFF);
    return true;
}

void ActorType::GetRequiredComponents(std::vector<std::string>& names) const
{
    names.insert(names.end(), {"Pathfinding", "Stats", "Life", "Animated"});
}

// Works on what the Set methods left behind, and must run before an actor of this type is built,
// because the Actor constructor copies the main-hand value and the surface type. Stances already
// loaded are kept, and a type without an actor file goes without them.
void ActorType::Finalise()
{
    // A file that fails to load stops the object type's load.
    if (!stances && !actorFile.empty()) stances = LoadActorStances(actorFile, Resource::GetDefaultResourceManager());
    if (mainHandValue == 7) mainHandValue = 6;
    if (armourSurfaceType == Data::NoArmourSurfaceType) armourSurfaceType = 1;
}

// While depth_ is above 0, CompleteAction and EndCurrentAction just set a flag, because destroying
// current_ inside one of its own calls would leave that call running on freed memory. Going from
// depth 2 to 1 does nothing; going from 1 to 0 does the waiting work. That work calls listeners
// and hit handlers, which may throw, hence noexcept(false).
Actor::DepthSection::~DepthSection() noexcept(false)
{
    --actor_.depth_;
    // While an exception from the action unwinds, deferred work waits for the next
    // section rather than running on a half-finished call.
    if (actor_.depth_ != 0 || std::uncaught_exceptions() != 0) return;
    // Completing includes ending, so it clears both flags. They are cleared before the call
    // because the call opens sections of its own, which would otherwise find the flags and run the
    // work again.
    if (actor_.flags_ & ActorFlag::CompleteWaiting) {
        actor_.flags_ &= ~(ActorFlag::CompleteWaiting | ActorFlag::EndWaiting);
        actor_.CompleteAction();
    } else if (actor_.flags_ & ActorFlag::EndWaiting) {
        actor_.flags_ &= ~ActorFlag::EndWaiting;
        actor_.EndCurrentAction();
    }
}

Actor::Actor(ObjectInstance& owner, ActorType& type, ActorBody& body)
    : NetworkedComponent(owner),
      type_(&type),
      body_(&body),
      mainHandValue_(type.mainHandValue),
      armourSurfaceType_(type.armourSurfaceType)
{
    auto* object = dynamic_cast<GameObject*>(&owner);
    components_.object = object;
    components_.actorIndex = owner.Type().FindComponentByText(ActorType::ComponentName);
    components_.lifeIndex = owner.Type().FindComponentByText("Life");
    components_.inventoriesIndex = owner.Type().FindComponentByText("Inventories");
    if (object) object->SetTeam(type.team);
    PlayAnimationKind(ActorKind::Idle, 1.0f, 0);
}

// closing_ comes first so that child actions destroyed below do not apply hits through a dying
// actor. The waiting hits are dropped before EndCurrentAction could apply them, and depth_ is
// zeroed so that it ends the action now instead of setting a flag.
Actor::~Actor()
{
    closing_ = true;
    pendingHits_.clear();
    queued_.reset();
    depth_ = 0;
    EndCurrentAction();
    while (!background_.empty()) background_.pop_back();
    retired_.clear();
}

void Actor::RemoveListener(ActorListener* listener)
{
    const auto found = std::find(listeners_.begin(), listeners_.end(), listener);
    if (found != listeners_.end()) listeners_.erase(found);
}

// A skill id of 0 means removal. The event is sent in both cases, even when the object to remove
// was not in the list.
void Actor::AddMinion(uint32_t objectId, uint16_t skillId)
{
    if (skillId != 0) {
        minions_.push_back({objectId, skillId});
    } else {
        const auto found = std::find_if(minions_.begin(), minions_.end(),
                                        [objectId](const MinionEntry& entry) { return entry.objectId == objectId; });
        if (found != minions_.end()) minions_.erase(found);
    }
    minionEvent.Invoke(objectId, skillId);
}

// The counter wraps within 15 bits: 0x7FFF is followed by 0.
uint16_t Actor::AllocateSequence()
{
    const uint16_t id = nextSequence_;
    nextSequence_ = static_cast<uint16_t>((nextSequence_ + 1) & 0x7FFF);
    return id;
}

// Where the world does not predict actions, id 5 goes out as 0x8005 and the action waits on
// arrival for the server's go-ahead. An actor without a game object counts as predicting.
uint16_t Actor::AllocateStartSequence()
{
    const uint16_t id = AllocateSequence();
    const bool predicted = components_.object == nullptr || components_.object->GetWorld().PredictsActions();
    return predicted ? id : static_cast<uint16_t>(id | UnconfirmedSequenceBit);
}

// An actor that arrives without life is put straight into the end of a random death clip, so it
// lies there instead of dying again. OnDeath is not called, so the Dead flag and the blocking are
// dealt with here.
void Actor::OnCreated()
{
    if (body_->CurrentLife() <= 0) {
        const std::vector<int32_t>* clips = KindClips(ActorKind::Death);
        if (clips && !clips->empty() && body_->HasController()) {
            const uint32_t position = Utility::RandomBelow(static_cast<uint32_t>(clips->size()));
            body_->PlayClip(1.0f, false, (*clips)[position]);
            body_->SetClipTime(body_->ClipLength(body_->CurrentClip()));
        }
        flags_ |= ActorFlag::Dead;
        body_->ClearBlocking();
    }
    body_->ListenToLifeAndStats();
    // A stat of 30 gives rate 0.7, and 100 or more gives 0, since the cap keeps the rate from
    // going negative.
    if (body_->HasController()) body_->SetRate(1.0f - static_cast<float>(std::min(body_->Stat(355), 100)) * 0.01f);
    body_->SetScale(static_cast<float>(body_->Stat(734)) * 0.01f + 1.0f);
    nextSequence_ = static_cast<uint16_t>(body_->ObjectId() % 65535u);
}

// True means the action was dealt with, which includes a refusal reported through the body; false
// means it was dropped without a report. There is one waiting slot: a newcomer replaces a queued
// action unless that one is not interruptible.
bool Actor::QueueAction(std::unique_ptr<Actions::Action> action)
{
    if (!action) return false;
    if (body_->ActionsBlocked()) return false;
    // An uninterruptible action gets past the refusal. The sequence is copied first because the
    // action is gone by the time it is reported.
    if ((flags_ & ActorFlag::Refusing) && !action->IsUninterruptible()) {
        const uint16_t sequence = action->sequenceId;
        action.reset();
        body_->ReportRefusedAction(sequence);
        return true;
    }
    if (queued_ && !queued_->IsInterruptible()) return false;
    queued_ = std::move(action);
    StartNextAction();
    return true;
}

bool Actor::StartActionOnTarget(uint16_t skillId, uint32_t targetId, bool standStill, uint16_t& sequence)
{
    sequence = AllocateStartSequence();
    return CreateTargetedAction(sequence, skillId, targetId, standStill);
}

bool Actor::StartActionAtLocation(uint16_t skillId, Utility::Point point, bool standStill, uint16_t& sequence)
{
    sequence = AllocateStartSequence();
    return CreateActionAtLocation(sequence, skillId, point, standStill);
}

bool Actor::CreateTargetedAction(uint16_t sequence, uint16_t skillId, uint32_t targetId, bool standStill)
{
    GameObject* target = body_->FindObject(targetId);
    if (!target) return false;
    std::unique_ptr<Actions::Action> action = GetActionTable().CreateActionForSkill(skillId, components_);
    if (!action) return false;
    action->sequenceId = sequence;
    action->SetTargetObject(target);
    action->targetPoint = body_->PositionOf(*target);
    action->flags = standStill ? Actions::ActionFlag::StandStill : 0;
    return QueueAction(std::move(action));
}

bool Actor::CreateActionAtLocation(uint16_t sequence, uint16_t skillId, Utility::Point point, bool standStill)
{
    if (!body_->InArea(point)) return false;
    std::unique_ptr<Actions::Action> action = GetActionTable().CreateActionForSkill(skillId, components_);
    if (!action) return false;
    action->sequenceId = sequence;
    action->targetPoint = point;
    action->flags = standStill ? Actions::ActionFlag::StandStill : 0;
    return QueueAction(std::move(action));
}

// The queued action stays put while the current one is committed, an interruption runs or the
// delay has not run out; Tick tries again later. A current action that is still approaching is
// replaced without waiting.
void Actor::StartNextAction()
{
    if (!queued_ || (flags_ & (ActorFlag::Committed | ActorFlag::Interrupted)) || startDelay_ > 0.0f) return;

    current_.reset();
    flags_ &= ~ActorFlag::Fresh;
    current_ = std::move(queued_);
    // A go-ahead that came while the action was queued moves along with it, so OnArrived need not
    // wait for another.
    if (flags_ & ActorFlag::QueuedGoAhead) {
        flags_ |= ActorFlag::GoAhead;
        flags_ &= ~ActorFlag::QueuedGoAhead;
    }

    if (!current_->CanStart()) {
        const bool attack = current_->IsAttackSkill();
        GameObject* target = current_->target;
        const Utility::Point point = current_->targetPoint;
        const uint8_t flags = current_->flags;
        const uint16_t sequence = current_->sequenceId;
        current_.reset();
        if (attack) {
            Actions::ActionTable& table = GetActionTable();
            const uint16_t melee = table.FindSkillByActionType(MeleeType);
            if (melee != 0) current_ = table.CreateActionForSkill(melee, components_);
            if (current_) {
                current_->SetTargetObject(target);
                current_->targetPoint = point;
                current_->flags = flags;
                current_->sequenceId = sequence;
                if (!current_->CanStart()) current_.reset();
            }
        }
    }

    if (current_) {
        if ((flags_ & ActorFlag::Dead) || body_->PendingRemoval()) {
            current_.reset();
        } else {
            Actions::Action& action = *current_;
            Tell([&](ActorListener& l) { l.OnActionStarting(action); });
            MoveIntoRange();
            SetChanged(true);
        }
    }
    // Set even if nothing came of the start, so that failing actions are not tried on each Tick;
    // in the same pass it also keeps Tick from reporting idle.
    startDelay_ = 0.04f;
}

// Arrival leads to the action's start, even for one that needs no walking. Tick calls this again
// for a current action that neither moves nor is committed once repathTimer_ has run out.
void Actor::MoveIntoRange()
{
    if (!current_) return;
    Actions::Action& action = *current_;
    if (action.typeId == MoveType) repathTimer_ = components_.checksCosts ? 0.05f : 0.25f;
    if (action.target) targetObjectId_ = action.target->Id();

    // Standing still asks for a path to the actor's own position, so the action begins by the same
    // route without a walk. InPathRequest keeps a completion inside the request from starting the
    // next action there.
    if (action.flags & Actions::ActionFlag::StandStill) {
        flags_ |= ActorFlag::InPathRequest;
        body_->RequestPath(body_->Position(), nullptr, 1, -1, 0, 0);
        flags_ &= ~ActorFlag::InPathRequest;
        return;
    }

    const uint16_t typeId = action.typeId;
    const Utility::Point goal = action.target ? body_->PositionOf(*action.target) : action.targetPoint;
    int32_t radius = -1;
    if (action.target && !(action.skill && action.skill->HasActiveSkillType(8)))
        radius = body_->SizeLessOneOf(*action.target);
    // Raising the distance to at least 1 before subtracting keeps the unsigned value from
    // wrapping: 0 and 1 both give 0, and 10 gives 9.
    const uint32_t maximum = std::max<uint32_t>(action.GetMaximumDistance(), 1) - 1;
    const uint32_t minimum = std::max<uint32_t>(action.GetMinimumDistance(), 1) - 1;
    flags_ |= ActorFlag::InPathRequest;
    const bool requested = body_->RequestPath(goal, action.target, action.GetLineOfSightLevel(), radius, maximum, minimum);
    flags_ &= ~ActorFlag::InPathRequest;
    // Uses the copied type id because the request may already have ended the action, which would
    // leave the reference dangling.
    if (!requested) Tell([&](ActorListener& l) { l.OnActionUnreachable(typeId); });
}

void Actor::OnPathStarted()
{
    flags_ |= ActorFlag::Moving;
    animationTimer_ = 0.0f;
    const std::vector<int32_t>* clips = KindClips(ActorKind::Run);
    const uint32_t count = clips ? static_cast<uint32_t>(clips->size()) : 0;
    PlayAnimation(ActorKind::Run, GetRunAnimationSpeed(), Utility::RandomBelow(count));
}

void Actor::PlayIdle()
{
    PlayAnimationKind(ActorKind::Idle, 1.0f, 0);
}

// A moving or committed action keeps its own animation, and a dead actor keeps its death pose.
void Actor::PlayIdleUnlessBusy()
{
    if (flags_ & ActorFlag::Dead) return;
    if (current_ && (flags_ & (ActorFlag::Moving | ActorFlag::Committed))) return;
    PlayIdle();
}

// An unconfirmed action, or one on a side that does not check costs, stays and asks again after
// 0.25 seconds. With costs checked, a confirmed action is completed, which makes way for the next
// one. Without an action the completion just looks for the next or reports idle.
void Actor::OnPathFailed()
{
    flags_ &= ~ActorFlag::Moving;
    if (!current_) {
        CompleteAction();
    } else if (current_->sequenceId & UnconfirmedSequenceBit) {
        repathTimer_ = 0.25f;
    } else if (components_.checksCosts) {
        CompleteAction();
    } else {
        repathTimer_ = 0.25f;
    }
    PlayIdleUnlessBusy();
}

void Actor::OnArrived()
{
    flags_ &= ~ActorFlag::Moving;
    if (current_) {
        Actions::Action& action = *current_;
        // Such an action holds here until GoAhead is set and asks for its path again after 0.25
        // seconds. Moves are exempt, as they need no permission to have arrived.
        const bool unconfirmed = (action.sequenceId & UnconfirmedSequenceBit) || !components_.checksCosts;
        if (unconfirmed && !(flags_ & ActorFlag::GoAhead) && action.typeId != MoveType) {
            repathTimer_ = 0.25f;
            return;
        }
        // From here on StartNextAction cannot replace the action and Tick no longer asks for a
        // path. It must be set before Start, whose calls may reach either.
        flags_ |= ActorFlag::Committed;
        SetChanged(true);
        // The target may have moved during the walk, so the point is refreshed. One about to be
        // removed is let go, and the action aims at the last point it had.
        if (action.target) {
            if (body_->IsPendingRemoval(*action.target))
                action.SetTargetObject(nullptr);
            else
                action.targetPoint = body_->PositionOf(*action.target);
        }
        // CanUseSkill must stay last: it may use up a cooldown, and the short circuit keeps an
        // action that fails the other tests from spending it.
        if (action.CanStart() && !body_->PendingRemoval() && CanUseSkill(action.skill.get())) {
            {
                // Holds a completion asked for by Start or a listener until both are done, since
                // they still use the action. It then runs at the closing brace, which is why
                // current_ is tested again afterwards.
                DepthSection section(*this);
                action.Start();
                Tell([&](ActorListener& l) { l.OnActionBegun(action); });
            }
            if (current_) ++begunCount_;
        } else {
            CompleteAction();
        }
    }
    PlayIdleUnlessBusy();
}

// Listeners hear of the ending while the action still exists; then it is ended and the next one
// started, or idle reported. Inside a path request the next start is left to a later Tick, so that
// requests do not nest.
void Actor::CompleteAction()
{
    if (depth_ != 0) {
        flags_ |= ActorFlag::CompleteWaiting;
        return;
    }
    if (current_) {
        Actions::Action& action = *current_;
        Tell([&](ActorListener& l) { l.OnActionEnding(action); });
    }
    EndCurrentAction();
    if (!(flags_ & ActorFlag::InPathRequest)) {
        StartNextAction();
        if (!current_) NotifyIdle();
    }
}

// The action is taken out of current_ first, so handlers called from here find no current action,
// but it lives until the function returns because its stats are needed for its hits. Ready hits of
// strikes 0 to 255 with child index 0 are applied; those not ready go on waiting.
void Actor::EndCurrentAction()
{
    if (depth_ != 0) {
        flags_ |= ActorFlag::EndWaiting;
        return;
    }
    std::unique_ptr<Actions::Action> detached = std::move(current_);
    flags_ &= ~(ActorFlag::Fresh | ActorFlag::Committed | ActorFlag::GoAhead);
    OnActionEnded();
    if (detached) {
        DepthSection section(*this);
        ApplyRange({detached->sequenceId, 0, 0, 0}, {detached->sequenceId, 0, 255, 0xFFFFFFFFu}, detached->statSet);
    }
}

void Actor::NotifyIdle()
{
    if (flags_ & ActorFlag::Interrupted) return;
    Tell([](ActorListener& l) { l.OnIdle(); });
}

// With an action queued, the go-ahead is meant for that one: the current action ends and the delay
// is lifted so that the next Tick can start it. EndCurrentAction clears GoAhead but leaves
// QueuedGoAhead. Otherwise the current action gets it, and if it was waiting in place it tries
// again now instead of sitting out its timer.
void Actor::OnServerActionEnded()
{
    if (begunCount_ != 0) --begunCount_;
    if (queued_) {
        flags_ |= ActorFlag::QueuedGoAhead;
        EndCurrentAction();
        startDelay_ = 0.0f;
        return;
    }
    flags_ |= ActorFlag::GoAhead;
    if (current_ && !(flags_ & (ActorFlag::Moving | ActorFlag::Committed))) MoveIntoRange();
}

void Actor::SetServerFlag(bool set)
{
    if (((flags_ & ActorFlag::ServerFlag) != 0) == set) return;
    flags_ = set ? flags_ | ActorFlag::ServerFlag : flags_ & ~ActorFlag::ServerFlag;
    Tell([&](ActorListener& l) { l.OnServerFlagChanged(set); });
}

// Timers run first, then path retries and starts, then the current action's update and last the
// background ones, so an action started in this Tick is also updated in it.
void Actor::Tick(float elapsed)
{
    if (animationTimer_ > 0.0f) {
        // The animation timer follows the controller's rate: at rate 0.5, a tick of 0.1 seconds
        // takes off 0.05, so a slowed animation holds its action for longer.
        animationTimer_ -= (body_->HasController() ? body_->Rate() : 1.0f) * elapsed;
        if (animationTimer_ <= 0.0f) OnAnimationTimerExpired();
    }
    startDelay_ -= elapsed;
    repathTimer_ -= elapsed;

    if (current_ && !(flags_ & (ActorFlag::Moving | ActorFlag::Committed)) && repathTimer_ <= 0.0f) MoveIntoRange();

    const uint32_t busy = ActorFlag::Committed | ActorFlag::Interrupted;
    if (!current_) {
        StartNextAction();
        if (!(flags_ & busy) && startDelay_ <= 0.0f) NotifyIdle();
    } else if (queued_ && !(flags_ & busy) && startDelay_ <= 0.0f) {
        // A move whose repath time has run out counts as idle for the listeners although it is
        // still current, so they can react before the walk ends.
        StartNextAction();
    } else if (current_->typeId == MoveType && repathTimer_ <= 0.0f) {
        NotifyIdle();
    }

    if (current_) {
        Actions::Action& action = *current_;
        DepthSection section(*this);
        action.Update(elapsed);
    }

    // The walk goes by index because an update may add or remove background actions. Removed ones
    // wait in retired_ until the walk is over, since an action may remove itself from inside its
    // own Update.
    walkingBackground_ = true;
    for (size_t i = 0; i < background_.size();) {
        Actions::Action* action = background_[i].get();
        action->Update(elapsed);
        // An action that removed itself is not skipped over: the next one has moved up.
        if (i < background_.size() && background_[i].get() == action) ++i;
    }
    walkingBackground_ = false;
    retired_.clear();
}

// The section closes before the interruption is looked at, so an action that completes here is
// already gone. The end of the timer is also what ends an interruption and lets a queued action
// start. Idle follows only if no other clip has been set going.
void Actor::OnAnimationTimerExpired()
{
    if (current_) {
        Actions::Action& action = *current_;
        DepthSection section(*this);
        action.OnAnimationComplete();
    }
    if (flags_ & ActorFlag::Interrupted) {
        flags_ &= ~ActorFlag::Interrupted;
        StartNextAction();
        if (!current_) NotifyIdle();
    }
    if (!body_->HasController() || body_->CurrentClip() >= 0 || (flags_ & ActorFlag::Dead)) return;
    animationTimer_ = 0.0f;
    PlayIdle();
}

void Actor::OnAnimationFinished()
{
    if (animationTimer_ <= 0.0f) {
        OnAnimationTimerExpired();
    } else if (!(flags_ & ActorFlag::Dead)) {
        // The clip was shorter than the time asked for: idle while the timer runs on.
        PlayAnimation(ActorKind::Idle, 1.0f, 0);
    }
}

void Actor::OnAnimationEvent(const AnimationEventBase& event)
{
    // Kind 0 is required because the event is later cast to AnimationEvent without a further
    // check.
    if (body_->PendingRemoval() || event.kind != 0) return;
    if (current_) {
        Actions::Action& action = *current_;
        // Opened outside the try, so CompleteAction in the handler just sets a flag, and the
        // action is destroyed after the handler has been left.
        DepthSection section(*this);
        try {
            action.OnAnimationEvent(event);
        } catch (const std::runtime_error& error) {
            // An animation whose events the action cannot follow ends the action; the
            // actor goes on.
            Utility::LogMessage(Utility::WidenString(error.what()), AnimationEventLogSite, Utility::LogLevel::Crit);
            CompleteAction();
        }
    }
    if (static_cast<const AnimationEvent&>(event).id == RemoveCollidabilityEvent) body_->ClearBlocking();
}

// False means nothing was changed. An uninterruptible action protects the actor even while it is
// still queued. On success the queued action is lost, not postponed.
bool Actor::Interrupt(float duration, uint32_t kind)
{
    if (flags_ & ActorFlag::Dead) return false;
    if (current_ && current_->IsUninterruptible()) return false;
    if (queued_ && queued_->IsUninterruptible()) return false;
    if (current_) {
        if (!current_->IsInterruptible()) return false;
        const Stats::StatLookup* set = current_->statSet;
        // The action's own stats take precedence over the body's. The roll comes from the sequence
        // id: with a chance of 30, a roll of 29 resists the interruption and a roll of 30 does
        // not.
        const int32_t chance = set ? set->GetStat(444) : body_->Stat(444);
        if (chance != 0 && static_cast<int32_t>(Stats::PMStep(current_->sequenceId) % 100) < chance) return false;
    }
    queued_.reset();
    flags_ &= ~ActorFlag::QueuedGoAhead;
    // Worked out now because EndCurrentAction clears both current_ and Committed; afterwards it
    // could not be told whether a path has to be stopped.
    const bool approaching = current_ && !(flags_ & ActorFlag::Committed);
    OnActionCancelled();
    EndCurrentAction();
    // Blocks new starts and idle reports until OnAnimationTimerExpired clears it.
    flags_ |= ActorFlag::Interrupted;
    if (approaching) body_->StopPath();
    StartAnimationKind(kind, duration, 0);
    return true;
}

// Listeners are told even when the duration is zero or the interruption was refused.
void Actor::InterruptNotifying(float duration, GameObject* attacker)
{
    if (duration > 0.0f) Interrupt(duration, ActorKind::Block);
    Tell([&](ActorListener& l) { l.OnStunned(duration, attacker); });
}

void Actor::Block(float duration, int32_t value)
{
    if (duration > 0.0f) Interrupt(duration, ActorKind::Block);
    Tell([&](ActorListener& l) { l.OnBlock(value); });
}

// The queue is emptied first, so that a completion still waiting in an outer section finds nothing
// to start. Interrupted is cleared because death replaces that animation, and the zeroed timer
// keeps Tick from ending the death clip by time.
void Actor::OnDeath()
{
    queued_.reset();
    OnActionCancelled();
    EndCurrentAction();
    flags_ |= ActorFlag::Dead;
    flags_ &= ~ActorFlag::Interrupted;
    body_->StopPath();
    const std::vector<int32_t>* clips = KindClips(ActorKind::Death);
    rememberedDeathIndex_ = Utility::RandomBelow(clips ? static_cast<uint32_t>(clips->size()) : 0);
    animationTimer_ = 0.0f;
    PlayAnimation(ActorKind::Death, 1.0f, rememberedDeathIndex_);
    // A death clip that stops the blocking itself at the right moment is left to do so.
    if (body_->HasController() && body_->CurrentClipHasEvent(RemoveCollidabilityEvent)) return;
    body_->ClearBlocking();
}

// Blocking may still be on if the revival comes before the death clip's event has cleared it, so
// it is restored only when it is off.
void Actor::OnRevive()
{
    if (!body_->Blocking()) body_->RestoreBlocking();
    flags_ &= ~ActorFlag::Dead;
    PlayIdle();
}

// Where costs are not checked, the cooldown is not touched. Otherwise a skill whose cooldown
// cannot be used may still pass if the actor has the buff named by its counter kind, 1 to 3; other
// kinds fail.
bool Actor::CanUseSkill(Actions::Skill* skill)
{
    if (!components_.checksCosts) return true;
    // An action without a skill has no limiter to ask.
    if (!skill) return true;
    if (skill->TryUseCooldown()) return true;
    if (!skill->hasRow) return false;
    switch (skill->counterKind) {
    case 1: return body_->HasBuff("endurance_counter");
    case 2: return body_->HasBuff("frenzy_counter");
    case 3: return body_->HasBuff("charge_counter");
    default: return false;
    }
}

void Actor::ApplyHit(const HitRecord& record, const Stats::StatLookup* statSet, const HitImpact* impact)
{
    hitEvent.Invoke(&record, statSet, impact);
}

// Child index 0 means the current action, others a background action with the same sequence and
// child index. A record waits if it is not ready or its strike is still to come: with the action
// at strike 1, strike 1 waits and a ready strike 0 is applied now. A ready record without an
// action is applied with no stats.
void Actor::AddPendingHit(const HitRecord& record)
{
    Actions::Action* match = nullptr;
    if (record.childIndex == 0) {
        if (current_ && current_->sequenceId == record.sequence) match = current_.get();
    } else {
        for (const auto& action : background_) {
            if (action->sequenceId == record.sequence && action->childIndex == record.childIndex) {
                match = action.get();
                break;
            }
        }
    }
    if ((match && record.strikeIndex >= match->strikeIndex) || !record.ready) {
        pendingHits_.emplace(record.Key(), record);
        return;
    }
    DepthSection section(*this);
    ApplyHit(record, match ? match->statSet : nullptr);
}

// With apply false the hit is discarded. A hit for a strike the current action has not finished is
// just marked ready, and is applied when that strike finishes.
void Actor::ResolvePendingHit(const HitKey& key, bool apply)
{
    const auto found = pendingHits_.find(key);
    if (found == pendingHits_.end()) return;
    const bool currentMatches = current_ && current_->sequenceId == key.sequence;
    if (apply && currentMatches && key.strikeIndex >= current_->strikeIndex) {
        found->second.ready = 1;
        return;
    }
    // Taken out before it is applied: a hit handler may change the waiting hits.
    const HitRecord record = std::move(found->second);
    pendingHits_.erase(found);
    if (apply) {
        DepthSection section(*this);
        ApplyHit(record, currentMatches ? current_->statSet : nullptr);
    }
}

// Takes the hit whether or not it is marked ready, because the action itself asks for it. False
// tells the caller that none was waiting.
bool Actor::ApplyPendingHit(const HitKey& key, const Stats::StatLookup* statSet)
{
    const auto found = pendingHits_.find(key);
    if (found == pendingHits_.end()) return false;
    const HitRecord record = std::move(found->second);
    pendingHits_.erase(found);
    DepthSection section(*this);
    ApplyHit(record, statSet);
    return true;
}

// Handlers may add or take waiting hits, which could invalidate an iterator, so the keys are
// collected first and looked up again one by one; a hit gone by then is skipped. Both bounds are
// included. Callers must hold a DepthSection.
void Actor::ApplyRange(const HitKey& from, const HitKey& to, const Stats::StatLookup* statSet, const HitImpact* impact)
{
    std::vector<HitKey> ready;
    for (auto it = pendingHits_.lower_bound(from); it != pendingHits_.end() && it->first <= to; ++it)
        if (it->second.ready) ready.push_back(it->first);
    for (const HitKey& key : ready) {
        const auto found = pendingHits_.find(key);
        if (found == pendingHits_.end() || !found->second.ready) continue;
        const HitRecord record = std::move(found->second);
        pendingHits_.erase(found);
        ApplyHit(record, statSet, impact);
    }
}

// A lastStrike of 2 takes in strikes 0, 1 and 2, and the highest target id as upper bound covers
// all targets of the last one.
void Actor::ApplyPendingHits(uint8_t lastStrike, uint16_t sequence, uint8_t childIndex, const Stats::StatLookup* statSet,
                             const HitImpact* impact)
{
    DepthSection section(*this);
    ApplyRange({sequence, childIndex, 0, 0}, {sequence, childIndex, lastStrike, 0xFFFFFFFFu}, statSet, impact);
}

void Actor::AddBackgroundAction(std::unique_ptr<Actions::Action> action)
{
    if (action) background_.push_back(std::move(action));
}

// The hits go first, while the action's stats exist, and the search follows because handlers may
// change the list. The action may be the caller, so it moves to retired_ and is freed here only if
// no walk or section is running; otherwise Tick frees it.
void Actor::RemoveBackgroundAction(Actions::Action& action)
{
    ApplyPendingHits(255, action.sequenceId, action.childIndex, action.statSet);
    const auto found = std::find_if(background_.begin(), background_.end(),
                                    [&](const std::unique_ptr<Actions::Action>& a) { return a.get() == &action; });
    if (found == background_.end()) return;
    retired_.push_back(std::move(*found));
    background_.erase(found);
    if (!walkingBackground_ && depth_ == 0) retired_.clear();
}

// Called from the destructor of a child action, so the action may be read but not kept.
void Actor::OnChildActionDestroyed(const Actions::Action& action)
{
    if (closing_) return;
    ApplyPendingHits(255, action.sequenceId, action.childIndex, action.GetStats());
}

// The index holds only until the hits are applied; after that the action is found by its address.
void Actor::DestroyBackgroundAction(size_t index)
{
    Actions::Action& action = *background_[index];
    ApplyPendingHits(255, action.sequenceId, action.childIndex, action.statSet);
    // The hit handlers may have changed the list.
    const auto found = std::find_if(background_.begin(), background_.end(),
                                    [&](const std::unique_ptr<Actions::Action>& a) { return a.get() == &action; });
    if (found != background_.end()) background_.erase(found);
}

// EndCurrentAction does not start a successor, so the queued action can be dropped after it. The
// background list is checked afresh on each round, because applying hits may shorten or lengthen
// it.
void Actor::ResetActions()
{
    if (current_) EndCurrentAction();
    queued_.reset();
    while (!background_.empty()) DestroyBackgroundAction(background_.size() - 1);
}

}  // namespace Game
