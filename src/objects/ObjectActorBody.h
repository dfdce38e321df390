// The actor's body on a real world object: it forwards what the actor does and asks to
// the object's components (Positioned, Animated and its AnimationController, Life,
// Stats, the path finder, the inventories, the Player) and the world, and passes their
// notifications on to the actor.
#pragma once

#include "objects/Actor.h"
#include "objects/Animated.h"
#include "objects/AnimationController.h"
#include "objects/Life.h"
#include "objects/components/Inventories.h"
#include "objects/components/Pathfinding.h"
#include "stats/StatLookup.h"

namespace Game {

class GameObject;
class Positioned;
class StatsComponent;

// Set by the instance session from the server's word: every new action is refused.
inline bool ActionsBlocked = false;

class ObjectActorBody : public ActorBody,
                        private AnimatedListener,
                        private AnimationControllerListener,
                        private LifeListener,
                        private Stats::StatChangeListener,
                        private PathfindingListener,
                        private VisibleEquipmentListener {
public:
    explicit ObjectActorBody(GameObject& object);
    ~ObjectActorBody() override;
    ObjectActorBody(const ObjectActorBody&) = delete;
    ObjectActorBody& operator=(const ObjectActorBody&) = delete;

    // Starts passing the components' notifications to the actor; those of Life and
    // Stats only once the actor is created (ListenToLifeAndStats).
    void Attach(Actor& actor);
    void ListenToLifeAndStats() override;

    uint32_t ObjectId() const override;
    int32_t OwnSizeLessOne() const override { return SizeLessOneOf(*object_); }
    bool IsPlayer() const override;
    const AnimationInfo* CurrentClipInfo() const override;
    void ForgetCurrentClip() override;
    int32_t PoolCurrent(bool life) const override;
    void AddToPool(bool life, int32_t amount) override;
    bool PendingRemoval() const override;
    GameObject* FindObject(uint32_t id) const override;
    bool IsPendingRemoval(const GameObject& object) const override;
    Utility::Point PositionOf(const GameObject& object) const override;
    int32_t SizeLessOneOf(const GameObject& object) const override;

    bool HasController() const override { return controller_ != nullptr; }
    int32_t CurrentClip() const override;
    float ClipLength(int32_t clip) const override;
    void PlayClip(float speed, bool blend, int32_t clip) override;
    void SetClipTime(float time) override;
    float Rate() const override;
    void SetRate(float rate) override;
    float Speed() const override;
    void ChangeSpeed(float speed) override;
    bool CurrentClipHasEvent(uint16_t eventId) const override;

    int32_t CurrentLife() const override;
    bool HasBuff(std::string_view name) const override;
    int32_t Stat(uint32_t statId) const override;
    const Stats::StatLookup* StatsLookup() const override;

    Utility::Point Position() const override;
    float Rotation() const override;
    void SetRotation(float rotation) override;
    float Scale() const override;
    void SetScale(float scale) override;
    float TypeScale() const override;
    bool Blocking() const override;
    void ClearBlocking() override;
    void RestoreBlocking() override;
    void Push(Utility::Point destination, float speed) override;

    bool RequestPath(Utility::Point goal, const GameObject* goalObject, int32_t lineOfSight, int32_t targetRadius,
                     uint32_t maximumRange, uint32_t minimumRange) override;
    void StopPath() override;
    void UpdatePathSpeed() override;
    float PathSpeed() const override;

    int32_t HeldItemClass(uint32_t hand) const override;
    bool InTown() const override;
    bool InArea(Utility::Point point) const override;
    bool ActionsBlocked() const override { return Game::ActionsBlocked; }
    bool ReportRefusedAction(uint16_t sequence) override;

private:
    void OnAnimatedObjectAttached(Animated& animated) override;
    void OnAnimatedObjectDetached(Animated& animated) override;
    void OnAnimationEvent(const AnimationEventBase& event) override;
    void OnAnimationComplete(AnimationController& controller, int32_t index) override;
    void OnDeath(Life& life, uint32_t killer) override;
    void OnRevive(Life& life) override;
    void StatChanged(const Stats::StatLookup& source, Stats::StatId statId) override;
    void OnPathStarted() override;
    void OnPathFailed() override;
    void OnPathArrived() override;
    // A slot's index is the actor's slot kind and its kind value the notification's value.
    void OnSlotSet(const VisibleEquipmentSlot& slot) override;
    void OnSlotCleared(const VisibleEquipmentSlot& old) override;

    Positioned& Place() const;
    void BindController(Animated* animated);

    GameObject* object_;
    Actor* actor_ = nullptr;
    AnimationController* controller_ = nullptr;
    Life* life_ = nullptr;
    bool listensToLife_ = false;
    StatsComponent* stats_ = nullptr;
    Pathfinding* pathfinding_ = nullptr;
    Inventories* inventories_ = nullptr;
};

// An actor whose body is its own world object: the base of the client's actor, which
// adds the action table.
class ObjectBoundActor : private ObjectActorBody, public Actor {
public:
    ObjectBoundActor(GameObject& object, ActorType& type);
};

}  // namespace Game
