// The actor: the component of every world object that acts. It owns one current
// action, at most one queued action and the background actions, walks into range for
// the current action, begins, completes, ends and interrupts it, chooses animations by
// kind and stance, follows death and revival, and holds the server's hit results until
// the local animation reaches them.
#pragma once

#include "actions/Action.h"
#include "actions/ActionTable.h"
#include "app/CallbackList.h"
#include "app/MathHelpers.h"
#include "data/SkillTables.h"
#include "data/Tables.h"
#include "objects/AnimationMetadata.h"
#include "objects/types/ObjectType.h"

#include <compare>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Stats {
class StatLookup;
}

namespace Game {

class Actor;
class GameObject;

// The animation kinds that the actor's own operations play.
namespace ActorKind {
inline constexpr uint32_t Idle = 0;
inline constexpr uint32_t Run = 3;
inline constexpr uint32_t TakeHit = 4;
inline constexpr uint32_t Death = 5;
inline constexpr uint32_t Stomp = 6;
inline constexpr uint32_t Block = 33;
inline constexpr uint32_t Revive = 51;
inline constexpr uint32_t Count = 56;
}  // namespace ActorKind

// State bits of Actor::Flags().
namespace ActorFlag {
inline constexpr uint32_t Fresh = 0x1;
inline constexpr uint32_t Committed = 0x2;
inline constexpr uint32_t CompleteWaiting = 0x4;
inline constexpr uint32_t EndWaiting = 0x8;
inline constexpr uint32_t GoAhead = 0x10;
inline constexpr uint32_t QueuedGoAhead = 0x20;
inline constexpr uint32_t Dead = 0x40;
inline constexpr uint32_t Moving = 0x80;
inline constexpr uint32_t Refusing = 0x100;
inline constexpr uint32_t Interrupted = 0x200;
inline constexpr uint32_t InPathRequest = 0x400;
inline constexpr uint32_t StanceChanged = 0x800;
inline constexpr uint32_t ServerFlag = 0x2000;
}  // namespace ActorFlag

// The actor's cached component positions, through which actions reach their actor.
struct ActorComponentCache {
    bool checksCosts = false;
    GameObject* object = nullptr;
    int32_t actorIndex = -1;
    int32_t lifeIndex = -1;
    int32_t inventoriesIndex = -1;
};

// Compared field by field in this order, all unsigned.
struct HitKey {
    uint16_t sequence = 0;
    uint8_t childIndex = 0;
    uint8_t strikeIndex = 0;
    uint32_t target = 0;
    friend auto operator<=>(const HitKey&, const HitKey&) = default;
};

// A hit result the server announced. The actor reads only the key fields and `ready`;
// the rest travels unchanged to the hit event.
struct HitRecord {
    uint16_t sequence = 0;
    uint8_t childIndex = 0;
    uint8_t strikeIndex = 0;
    uint32_t target = 0;
    uint8_t ready = 0;
    std::vector<uint8_t> details;

    HitKey Key() const { return {sequence, childIndex, strikeIndex, target}; }
};

class ActorListener {
public:
    virtual ~ActorListener() = default;
    virtual void OnIdle() {}
    virtual void OnActionStarting(Actions::Action& action) { (void)action; }
    virtual void OnActionBegun(Actions::Action& action) { (void)action; }
    virtual void OnArmourSurfaceChanged() {}
    virtual void OnActionUnreachable(uint16_t actionType) { (void)actionType; }
    virtual void OnBlock(int32_t value) { (void)value; }
    virtual void OnActionEnding(Actions::Action& action) { (void)action; }
    virtual void OnStanceChanged(uint16_t stance) { (void)stance; }
    virtual void OnServerFlagChanged(bool set) { (void)set; }
    // A hit stunned the actor through its notifying stun.
    virtual void OnStunned(float duration, GameObject* attacker) { (void)duration, (void)attacker; }
};

// The stances of an actor animation file as the actor sees them: per stance a name,
// the clip list of each animation kind and the run clip's movement speed.
class ActorStances {
public:
    virtual ~ActorStances() = default;
    virtual uint32_t StanceCount() const = 0;
    // The stance's index, or StanceCount() when the name is unknown.
    virtual uint32_t FindStance(std::wstring_view name) const = 0;
    // Indices into the animated object's animation list; -1 for a clip it lacks.
    virtual const std::vector<int32_t>& Clips(uint32_t stance, uint32_t kind) const = 0;
    virtual float MovementSpeed(uint32_t stance) const = 0;
};

// Everything the actor does to and asks of the rest of its object and world: its
// animation controller, life, stats, placement, path finding, inventories, the area it
// stands in and the player component. The object's own binding forwards to its
// components; tests drive the actor with a scripted one.
class ActorBody {
public:
    virtual ~ActorBody() = default;

    // The object.
    virtual uint32_t ObjectId() const = 0;
    virtual bool PendingRemoval() const = 0;
    // An object of the same world (awake first), or null.
    virtual GameObject* FindObject(uint32_t id) const = 0;
    virtual bool IsPendingRemoval(const GameObject& object) const = 0;
    virtual Utility::Point PositionOf(const GameObject& object) const = 0;
    virtual int32_t SizeLessOneOf(const GameObject& object) const = 0;
    // The object's own size less one, as SizeLessOneOf gives it for other objects.
    virtual int32_t OwnSizeLessOne() const = 0;
    // Whether the object has a Player component.
    virtual bool IsPlayer() const = 0;

    // The record (name, length, events) of the clip playing now; null without one.
    virtual const AnimationInfo* CurrentClipInfo() const { return nullptr; }
    // Forgets the clip playing now and its time, so that the next play starts from
    // the first frame even when it is the same clip.
    virtual void ForgetCurrentClip() {}

    // The animation controller of the animated object; the actor does nothing to
    // animations while there is none.
    virtual bool HasController() const = 0;
    virtual int32_t CurrentClip() const = 0;
    // Seconds; 0 for -1.
    virtual float ClipLength(int32_t clip) const = 0;
    // Raises the controller's error for -1 or an unknown clip.
    virtual void PlayClip(float speed, bool blend, int32_t clip) = 0;
    virtual void SetClipTime(float time) = 0;
    virtual float Rate() const = 0;
    // Sets the rate and tells the controller's listeners.
    virtual void SetRate(float rate) = 0;
    virtual float Speed() const = 0;
    // Sets the speed, looks the next event up again and tells the listeners.
    virtual void ChangeSpeed(float speed) = 0;
    // Whether the clip playing now has an event of that id with a first field of 0.
    virtual bool CurrentClipHasEvent(uint16_t eventId) const = 0;

    virtual int32_t CurrentLife() const = 0;
    // The current value of the life (true) or mana pool; 0 without a Life component.
    virtual int32_t PoolCurrent(bool life) const = 0;
    // Adds to that pool; nothing without a Life component.
    virtual void AddToPool(bool life, int32_t amount) = 0;
    virtual bool HasBuff(std::string_view name) const = 0;
    virtual int32_t Stat(uint32_t statId) const = 0;
    virtual const Stats::StatLookup* StatsLookup() const = 0;

    virtual Utility::Point Position() const = 0;
    virtual float Rotation() const = 0;
    virtual void SetRotation(float rotation) = 0;
    virtual float Scale() const = 0;
    virtual void SetScale(float scale) = 0;
    virtual float TypeScale() const = 0;
    virtual bool Blocking() const = 0;
    virtual void ClearBlocking() = 0;
    // Sets the blocking flag again and re-files a filed object.
    virtual void RestoreBlocking() = 0;
    // A push that no object blocks.
    virtual void Push(Utility::Point destination, float speed) = 0;

    // Answers at once through the actor's OnArrived or OnPathFailed when the goal is
    // in range or unreachable; false when no path can be requested. With a goal
    // object the move follows that object (and fails once it is gone).
    virtual bool RequestPath(Utility::Point goal, const GameObject* goalObject, int32_t lineOfSight,
                             int32_t targetRadius, uint32_t maximumRange, uint32_t minimumRange) = 0;
    virtual void StopPath() = 0;
    virtual void UpdatePathSpeed() = 0;
    // World units per second.
    virtual float PathSpeed() const = 0;

    // Item class of the item held in the main (0) or off (1) hand, or -1 when empty.
    virtual int32_t HeldItemClass(uint32_t hand) const = 0;
    virtual bool InTown() const = 0;
    virtual bool InArea(Utility::Point point) const = 0;
    virtual bool ActionsBlocked() const = 0;
    // Tells the Player component; false when the object has none.
    virtual bool ReportRefusedAction(uint16_t sequence) = 0;
};

class ActorType : public ComponentType {
public:
    static constexpr char ComponentName[] = "Actor";

    explicit ActorType(ObjectType& owner);

    // The actor is made by the client's actor type, which adds the action table.
    std::unique_ptr<Component> CreateInstance(ObjectInstance& owner) override = 0;
    bool SetBool(const std::string& key, bool value) override;
    bool SetString(const std::string& key, const std::wstring& value) override;
    bool ListsSetting(const std::string& key) const override { return key == "basic_action"; }
    bool SetInt(const std::string& key, int32_t value) override;
    void GetRequiredComponents(std::vector<std::string>& names) const override;
    void Finalise() override;

    ObjectType& Owner() const { return *owner_; }

    std::wstring actorFile;
    bool slowAnimationsGoToIdle = false;
    uint8_t team = 0;
    int32_t actorSize = 1;
    Data::RowRef<Data::BloodTypes_Row> bloodType;
    uint32_t mainHandUnarmedType = 37;
    uint32_t offHandUnarmedType = 38;
    uint32_t mainHandValue = 7;
    uint32_t armourSurfaceType = 8;
    int32_t statsIndex = -1;
    int32_t animatedIndex = -1;
    int32_t lifeIndex = -1;
    int32_t pathfindingIndex = -1;
    std::vector<Data::RowRef<Data::GrantedEffectsPerLevel_Row>> grantedEffects;
    std::vector<uint16_t> basicActions;
    // The stances of the actor animation file, loaded at finalisation through the
    // default resource manager unless set before.
    std::shared_ptr<const ActorStances> stances;

private:
    ObjectType* owner_;
};

class Actor : public NetworkedComponent {
public:
    // The body and type outlive the actor.
    Actor(ObjectInstance& owner, ActorType& type, ActorBody& body);
    ~Actor() override;

    // Component operations. The base actor keeps no network state.
    void OnCreated() override;
    void Tick(float elapsed) override;
    void WriteFull(Network::SocketStream&) const override {}
    void ReadFull(Network::SocketStream&) override {}
    void WriteDelta(Network::SocketStream&) const override {}
    void ReadDelta(Network::SocketStream&) override {}
    void ClearDirty() override {}

    virtual void Block(float duration, int32_t value);
    virtual Actions::ActionTable& GetActionTable() = 0;
    virtual bool CanUseSkill(Actions::Skill* skill);
    virtual void ApplyHit(const HitRecord& record, const Stats::StatLookup* statSet);
    virtual void OnActionCancelled() {}
    virtual void OnActionEnded() {}
    virtual void PlayAnimation(uint32_t kind, float speed, uint32_t position);

    // Offers an action; a refused one is destroyed.
    bool QueueAction(std::unique_ptr<Actions::Action> action);
    bool StartActionOnTarget(uint16_t skillId, uint32_t targetId, bool standStill, uint16_t& sequence);
    bool StartActionAtLocation(uint16_t skillId, Utility::Point point, bool standStill, uint16_t& sequence);
    bool CreateTargetedAction(uint16_t sequence, uint16_t skillId, uint32_t targetId, bool standStill);
    bool CreateActionAtLocation(uint16_t sequence, uint16_t skillId, Utility::Point point, bool standStill);
    void CompleteAction();
    void EndCurrentAction();
    bool Interrupt(float duration, uint32_t kind);
    // Interrupts with animation kind 33 when the duration is positive, then
    // tells the listeners.
    void InterruptNotifying(float duration, GameObject* attacker);
    void ResetActions();
    void MoveIntoRange();
    void StartNextAction();
    void NotifyIdle();
    // The server ended the actor's action: the pending-end count goes down; a queued
    // action starts at once, else the current one goes ahead (walking into range or
    // beginning) unless the actor is moving or committed.
    void OnServerActionEnded();
    // Sets or clears the server's flag; the listeners hear a change.
    void SetServerFlag(bool set);

    // Stances and animation choice.
    void SetStance(uint32_t stance);
    void SetStanceByName(std::wstring_view name);
    bool IsInStance(std::wstring_view name) const;
    void UpdateWeaponStance();
    // seed 0 means none: the program's generator picks the position.
    void PlayAnimationKind(uint32_t kind, float speed, uint32_t seed);
    void StartAnimationKind(uint32_t kind, float duration, uint32_t seed);
    float GetRunAnimationSpeed() const;
    void KnockBack(Utility::Point from, float distance);

    // Pending hits.
    void AddPendingHit(const HitRecord& record);
    void ResolvePendingHit(const HitKey& key, bool apply);
    // Applies and forgets the waiting hit of that key; false when there is none.
    bool ApplyPendingHit(const HitKey& key, const Stats::StatLookup* statSet);
    void ApplyPendingHits(uint8_t lastStrike, uint16_t sequence, uint8_t childIndex, const Stats::StatLookup* statSet);
    void AddBackgroundAction(std::unique_ptr<Actions::Action> action);
    // Called by a background action that has finished: its waiting hits are applied
    // and it leaves the list. It is destroyed once no call into it can be running
    // (after the tick's walk), never under its own call.
    void RemoveBackgroundAction(Actions::Action& action);
    // A child action is being destroyed: its waiting hits of every strike are applied.
    // The list owns its children, so a listed child has already left it by then.
    void OnChildActionDestroyed(const Actions::Action& action);

    // What the actor's peers tell it.
    void OnPathStarted();
    void OnPathFailed();
    void OnArrived();
    void OnAnimationEvent(const AnimationEventBase& event);
    void OnAnimationFinished();
    void OnDeath();
    void OnRevive();
    void OnStatChanged(uint32_t statId);
    // Slot kinds: 0 main hand, 2 body armour.
    void OnItemPlaced(uint32_t slotKind, uint32_t value);
    void OnItemRemoved(uint32_t slotKind);

    void AddListener(ActorListener* listener) { listeners_.push_back(listener); }
    void RemoveListener(ActorListener* listener);

    ActorType& Type() const { return *type_; }
    ActorBody& Body() const { return *body_; }
    ActorComponentCache& Components() { return components_; }
    const ActorComponentCache& Components() const { return components_; }
    Actions::Action* CurrentAction() const { return current_.get(); }
    Actions::Action* QueuedAction() const { return queued_.get(); }
    size_t BackgroundActionCount() const { return background_.size(); }
    // The running children, in the order they were added.
    const std::vector<std::unique_ptr<Actions::Action>>& BackgroundActions() const { return background_; }
    uint32_t Flags() const { return flags_; }
    void SetFlags(uint32_t set, uint32_t clear) { flags_ = (flags_ | set) & ~clear; }
    uint16_t NextSequence() const { return nextSequence_; }
    // The next number of the 15-bit counter.
    uint16_t AllocateSequence();
    // The number of an action the client starts itself: the next number, with bit 15
    // set when the actor's world does not predict actions (an actor without an object
    // predicts).
    uint16_t AllocateStartSequence();
    uint32_t Stance() const { return stance_; }
    // Desynchronisations counted by the object code; the instance session resets the
    // count and lets it decay.
    uint16_t DesyncCount() const { return desyncCount_; }
    void SetDesyncCount(uint16_t count) { desyncCount_ = count; }
    // Set on the actor the player controls.
    bool LocallyControlled() const { return locallyControlled_; }
    void SetLocallyControlled(bool controlled) { locallyControlled_ = controlled; }
    uint16_t BegunCount() const { return begunCount_; }
    void SetBegunCount(uint16_t count) { begunCount_ = count; }
    int32_t Depth() const { return depth_; }
    uint32_t MainHandValue() const { return mainHandValue_; }
    uint32_t ArmourSurfaceType() const { return armourSurfaceType_; }
    float AnimationTimer() const { return animationTimer_; }
    float RepathTimer() const { return repathTimer_; }
    float StartDelay() const { return startDelay_; }
    void SetStartDelay(float delay) { startDelay_ = delay; }
    uint32_t RememberedDeathIndex() const { return rememberedDeathIndex_; }
    const std::map<HitKey, HitRecord>& PendingHits() const { return pendingHits_; }

    // Hit record, stat set to use.
    Utility::CallbackList<const HitRecord*, const Stats::StatLookup*> hitEvent;
    // Raised on the target when another actor's hit lands on it.
    Utility::CallbackList<const HitRecord*> hitReceivedEvent;
    // The second of the actor's lists: actions waiting for the server's word (a town
    // portal's cast) listen here. Nothing raises it yet.
    Utility::CallbackList<> signalEvent;

    // The actor's minions as {object id, id of the skill that made it}, in order of
    // arrival, as the server's actor state lists them, and the event told of every entry
    // the server touches (skill id 0: the object is no longer a minion).
    struct MinionEntry {
        uint32_t objectId = 0;
        uint16_t skillId = 0;
    };
    const std::vector<MinionEntry>& Minions() const { return minions_; }
    // A skill id other than 0 appends the entry, even for an object already listed (the
    // server's word is kept as it comes; the HUD counts an object once); 0 removes the
    // object's first entry, if any. The event is told either way.
    void AddMinion(uint32_t objectId, uint16_t skillId);
    Utility::CallbackList<uint32_t, uint16_t> minionEvent;

    static const uint16_t MoveType;
    static const uint16_t MeleeType;
    static const uint16_t RemoveCollidabilityEvent;

private:
    // Runs a call into the current action with depth held; deferred completion or
    // ending runs when the outermost section closes.
    class DepthSection {
    public:
        explicit DepthSection(Actor& actor) : actor_(actor) { ++actor_.depth_; }
        ~DepthSection() noexcept(false);

    private:
        Actor& actor_;
    };

    void OnAnimationTimerExpired();
    void PlayIdleUnlessBusy();
    void PlayIdle();
    // Position in the kind's list for a seed (0: the program's generator), with the
    // death position remembered and reused by revival.
    uint32_t ChoosePosition(uint32_t kind, uint32_t seed);
    const std::vector<int32_t>* KindClips(uint32_t kind) const;
    // Destroys a background action as its owner, applying its waiting hits first.
    void DestroyBackgroundAction(size_t index);
    void ApplyRange(const HitKey& from, const HitKey& to, const Stats::StatLookup* statSet);
    template <class Call> void Tell(Call&& call)
    {
        // Over a copy: listeners may leave while they are told.
        const std::vector<ActorListener*> copy = listeners_;
        for (ActorListener* listener : copy) call(*listener);
    }

    ActorType* type_;
    ActorBody* body_;
    std::unique_ptr<Actions::Action> current_;
    std::unique_ptr<Actions::Action> queued_;
    ActorComponentCache components_;
    std::vector<std::unique_ptr<Actions::Action>> background_;
    std::vector<std::unique_ptr<Actions::Action>> retired_;
    bool walkingBackground_ = false;
    std::vector<ActorListener*> listeners_;
    std::vector<MinionEntry> minions_;
    std::map<HitKey, HitRecord> pendingHits_;
    uint32_t flags_ = 0;
    uint16_t nextSequence_ = 1;
    uint16_t stance_ = 0;
    uint16_t begunCount_ = 0;
    uint16_t desyncCount_ = 0;
    bool locallyControlled_ = false;
    int32_t depth_ = 0;
    // Set while the actor is destroyed: the children that go with it apply nothing.
    bool closing_ = false;
    uint32_t mainHandValue_;
    uint32_t armourSurfaceType_;
    uint32_t targetObjectId_ = 0;
    float animationTimer_ = 0.0f;
    float repathTimer_ = 0.0f;
    float startDelay_ = 0.0f;
    uint32_t rememberedDeathIndex_ = 0;
};

}  // namespace Game
