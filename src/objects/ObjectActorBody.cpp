// The actor's body on a world object: forwarding to the object's components and world,
// and their notifications back to the actor.
#include "objects/ObjectActorBody.h"

#include "app/Strings.h"
#include "objects/types/ComponentLookup.h"
#include "objects/GameObject.h"
#include "objects/Player.h"
#include "objects/Positioned.h"
#include "objects/Stats.h"
#include "objects/World.h"
#include "terrain/TileMap.h"

namespace Game {

// Looks the components up once and keeps plain pointers, null for those the object lacks, which is
// why the forwarding methods test them and fall back to a neutral value. Only the animation
// controller is listened to from here on; the other components wait for Attach or
// ListenToLifeAndStats. The controller is also the only one looked up again later, when the
// animated object changes.
ObjectActorBody::ObjectActorBody(GameObject& object) : object_(&object)
{
    life_ = GetLifeComponent(object);
    stats_ = FindComponentAs<StatsComponent>(object, StatsType::ComponentName);
    pathfinding_ = FindComponentAs<Pathfinding>(object, PathfindingType::ComponentName);
    inventories_ = FindComponentAs<Inventories>(object, InventoriesType::ComponentName);
    BindController(GetAnimatedComponent(object));
}

ObjectActorBody::~ObjectActorBody()
{
    // Registered by BindController, possibly before an actor was attached, so its removal does not
    // depend on actor_.
    if (controller_) controller_->RemoveListener(this);
    if (actor_) {
        if (pathfinding_) pathfinding_->RemoveListener(this);
    }
    // The flag is set only where these two listeners are added, so they are removed only if they
    // were registered.
    if (listensToLife_) {
        if (life_) life_->RemoveListener(this);
        if (stats_) stats_->RemoveListener(this);
    }
}

void ObjectActorBody::Attach(Actor& actor)
{
    // The handlers below drop their notifications while this is null.
    actor_ = &actor;
    // These notifications report the animated object coming and going, which is what keeps
    // controller_ current.
    if (Animated* animated = GetAnimatedComponent(*object_)) animated->AddListener(this);
    if (pathfinding_) pathfinding_->AddListener(this);
    if (inventories_) inventories_->AddListener(this);
}

void ObjectActorBody::ListenToLifeAndStats()
{
    // A call before Attach leaves the flag unset, so a later one still works; a repeated call does
    // not register twice.
    if (actor_ == nullptr || listensToLife_) return;
    listensToLife_ = true;
    if (life_) life_->AddListener(this);
    if (stats_) stats_->AddListener(this);
}

void ObjectActorBody::BindController(Animated* animated)
{
    // The old controller is let go first, so the body does not hear two controllers, or the same
    // one twice.
    if (controller_) controller_->RemoveListener(this);
    // The controller belongs to the animated object, not to the world object. If any link is
    // missing, controller_ ends up null.
    AnimatedObject* object = animated ? animated->GetAnimatedObject() : nullptr;
    controller_ = object ? GetAnimationControllerComponent(*object) : nullptr;
    if (controller_) controller_->AddListener(this);
}

// The cast is unchecked: the object's positioned component has to be a Positioned.
Positioned& ObjectActorBody::Place() const { return static_cast<Positioned&>(object_->GetPositioned()); }

uint32_t ObjectActorBody::ObjectId() const { return object_->Id(); }
bool ObjectActorBody::PendingRemoval() const { return object_->PendingRemoval(); }
GameObject* ObjectActorBody::FindObject(uint32_t id) const { return FindWorldObject(id, *object_); }
bool ObjectActorBody::IsPendingRemoval(const GameObject& object) const { return object.PendingRemoval(); }

Utility::Point ObjectActorBody::PositionOf(const GameObject& object) const
{
    return static_cast<const Positioned&>(object.GetPositioned()).Position();
}

int32_t ObjectActorBody::SizeLessOneOf(const GameObject& object) const
{
    return static_cast<const Positioned&>(object.GetPositioned()).SizeLessOne();
}

// -1 stands for no controller; the clip methods below treat every negative index as no clip.
int32_t ObjectActorBody::CurrentClip() const { return controller_ ? controller_->CurrentIndex() : -1; }

float ObjectActorBody::ClipLength(int32_t clip) const
{
    // A missing controller, a negative index, missing metadata and an index past the end all give
    // a length of 0. The sign is tested before the index is cast to an unsigned size.
    if (!controller_ || clip < 0 || !controller_->Type().Metadata()) return 0.0f;
    const auto& animations = controller_->Type().Metadata()->Animations();
    return static_cast<size_t>(clip) < animations.size() ? animations[static_cast<size_t>(clip)].LengthSeconds() : 0.0f;
}

const AnimationInfo* ObjectActorBody::CurrentClipInfo() const
{
    const int32_t clip = CurrentClip();
    // controller_ needs no test of its own: CurrentClip gives -1 without one, so a clip of 0 or
    // more proves it exists.
    if (clip < 0 || !controller_->Type().Metadata()) return nullptr;
    const auto& animations = controller_->Type().Metadata()->Animations();
    return static_cast<size_t>(clip) < animations.size() ? &animations[static_cast<size_t>(clip)] : nullptr;
}

void ObjectActorBody::ForgetCurrentClip()
{
    if (controller_) controller_->ForgetCurrent();
}

void ObjectActorBody::PlayClip(float speed, bool blend, int32_t clip)
{
    if (controller_) controller_->Play(speed, blend, clip);
}

void ObjectActorBody::SetClipTime(float time)
{
    if (controller_) controller_->SetTime(time);
}

// The neutral rate is 1, while Speed below gives 0 when there is no controller.
float ObjectActorBody::Rate() const { return controller_ ? controller_->Rate() : 1.0f; }

void ObjectActorBody::SetRate(float rate)
{
    if (!controller_) return;
    controller_->SetRate(rate);
    controller_->NotifySpeedRestored();
}

float ObjectActorBody::Speed() const { return controller_ ? controller_->Speed() : 0.0f; }

void ObjectActorBody::ChangeSpeed(float speed)
{
    if (!controller_) return;
    // The new speed is in place before the next event is sought, and the notification goes out
    // last, once both are done.
    controller_->SetSpeed(speed);
    controller_->SeekNextEvent();
    controller_->NotifySpeedRestored();
}

bool ObjectActorBody::CurrentClipHasEvent(uint16_t eventId) const
{
    const int32_t clip = CurrentClip();
    if (clip < 0) return false;
    for (const AnimationEventBase* event : controller_->Type().Events(static_cast<uint32_t>(clip)))
        if (event->kind == 0 && static_cast<const AnimationEvent*>(event)->id == eventId) return true;
    return false;
}

// 1 without a Life component, so that an object that has no life is not taken for dead.
int32_t ObjectActorBody::CurrentLife() const { return life_ ? life_->LifeOf().Current() : 1; }

bool ObjectActorBody::HasBuff(std::string_view name) const
{
    if (!life_) return false;
    // Definition ids are wide strings; the name is widened once, ahead of the loop. Entries
    // without a buff or a definition are passed over.
    const std::wstring wide = Utility::WidenString(std::string(name));
    for (const BuffEntry& entry : life_->Buffs())
        if (entry.buff && entry.buff->definition && entry.buff->definition->Id == wide) return true;
    return false;
}

int32_t ObjectActorBody::Stat(uint32_t statId) const { return stats_ ? stats_->GetStat(static_cast<Stats::StatId>(statId)) : 0; }
const Stats::StatLookup* ObjectActorBody::StatsLookup() const { return stats_ ? &stats_->Lookup() : nullptr; }

Utility::Point ObjectActorBody::Position() const { return Place().Position(); }
float ObjectActorBody::Rotation() const { return Place().Rotation(); }
void ObjectActorBody::SetRotation(float rotation) { Place().SetRotation(rotation); }
float ObjectActorBody::Scale() const { return Place().Scale(); }
void ObjectActorBody::SetScale(float scale) { Place().SetScale(scale); }
float ObjectActorBody::TypeScale() const { return Place().Type().Scale(); }
bool ObjectActorBody::Blocking() const { return (Place().Flags() & Positioned::BlockingFlag) != 0; }
void ObjectActorBody::ClearBlocking() { Place().ClearBlocking(); }
void ObjectActorBody::RestoreBlocking() { Place().SetBlocking(); }

void ObjectActorBody::Push(Utility::Point destination, float speed)
{
    Place().PushTo(destination, speed);
}

bool ObjectActorBody::RequestPath(Utility::Point goal, const GameObject* goalObject, int32_t lineOfSight,
                                  int32_t targetRadius, uint32_t maximumRange, uint32_t minimumRange)
{
    if (!pathfinding_) return false;
    // A goal object takes precedence, and the point is then ignored.
    const PathGoal target = goalObject ? PathGoal::Following(*goalObject) : PathGoal::At(goal);
    // MoveTo takes the minimum range before the maximum, the reverse of this method's own
    // parameters. Both are uint32_t, so the compiler would not notice a swap.
    pathfinding_->MoveTo(minimumRange, maximumRange, target, lineOfSight, targetRadius);
    // True means only that the request was handed over; how it went arrives later through
    // OnPathStarted, OnPathFailed or OnPathArrived.
    return true;
}

void ObjectActorBody::StopPath()
{
    if (pathfinding_) pathfinding_->Stop();
}

void ObjectActorBody::UpdatePathSpeed()
{
    if (pathfinding_) pathfinding_->ResumeMove();
}

float ObjectActorBody::PathSpeed() const { return pathfinding_ ? pathfinding_->Speed() : 0.0f; }

int32_t ObjectActorBody::HeldItemClass(uint32_t hand) const
{
    // -1 means the object has no inventories component.
    return inventories_ ? inventories_->HeldItemClass(hand) : -1;
}

bool ObjectActorBody::InTown() const
{
    const CurrentArea* area = object_->GetWorld().GetCurrentArea();
    // With no current area the answer is no.
    return area && area->isTown;
}

bool ObjectActorBody::InArea(Utility::Point point) const
{
    const Terrain::TileMap* map = object_->GetWorld().GetTileMap();
    // Without a map no point is inside. With one, the upper bound is exclusive: a width of 10
    // allows x from 0 to 229.
    if (!map) return false;
    // Compared in 64 bits: a huge map must not wrap the bound.
    return point.x >= 0 && point.y >= 0 && int64_t{point.x} < int64_t{map->Width()} * 23 &&
           int64_t{point.y} < int64_t{map->Height()} * 23;
}

int32_t ObjectActorBody::PoolCurrent(bool life) const
{
    // 0 for both pools without a Life component, where CurrentLife gives 1.
    if (!life_) return 0;
    return life ? life_->LifeOf().Current() : life_->Mana().Current();
}

void ObjectActorBody::AddToPool(bool life, int32_t amount)
{
    // The flag picks the pool as in PoolCurrent: true for life, false for mana.
    if (life_) (life ? life_->LifeOf() : life_->Mana()).Change(amount, 0);
}

bool ObjectActorBody::IsPlayer() const
{
    return GetPlayerComponent(*object_) != nullptr;
}

bool ObjectActorBody::ReportRefusedAction(uint16_t sequence)
{
    Player* player = GetPlayerComponent(*object_);
    // False tells the caller that the object has no Player component to take the refusal.
    if (!player) return false;
    player->OnActionRefused(sequence);
    return true;
}

void ObjectActorBody::OnAnimatedObjectAttached(Animated& animated)
{
    // BindController releases any earlier controller itself, so this also works without a detach
    // in between.
    BindController(&animated);
}

void ObjectActorBody::OnAnimatedObjectDetached(Animated&)
{
    if (controller_) controller_->RemoveListener(this);
    // From here on the clip methods give their neutral answers (clip -1, rate 1, speed 0) until
    // another animated object is attached.
    controller_ = nullptr;
}

void ObjectActorBody::OnAnimationEvent(const AnimationEventBase& event)
{
    if (actor_) actor_->OnAnimationEvent(event);
}

void ObjectActorBody::OnAnimationComplete(AnimationController&, int32_t)
{
    if (actor_) actor_->OnAnimationFinished();
}

void ObjectActorBody::OnDeath(Life& life, uint32_t)
{
    // Only the object's own Life counts. The second argument, the killer, is not passed on.
    if (actor_ && &life == life_) actor_->OnDeath();
}

void ObjectActorBody::OnRevive(Life& life)
{
    if (actor_ && &life == life_) actor_->OnRevive();
}

void ObjectActorBody::StatChanged(const Stats::StatLookup&, Stats::StatId statId)
{
    // Only the id is passed on; the actor can ask for the value through Stat.
    if (actor_) actor_->OnStatChanged(static_cast<uint32_t>(statId));
}

void ObjectActorBody::OnPathStarted()
{
    if (actor_) actor_->OnPathStarted();
}

void ObjectActorBody::OnPathFailed()
{
    if (actor_) actor_->OnPathFailed();
}

void ObjectActorBody::OnPathArrived()
{
    if (actor_) actor_->OnArrived();
}

void ObjectActorBody::OnSlotSet(const VisibleEquipmentSlot& slot)
{
    if (actor_) actor_->OnItemPlaced(slot.slotIndex, slot.extra);
}

void ObjectActorBody::OnSlotCleared(const VisibleEquipmentSlot& old)
{
    // The slot's former contents are not passed on, only which slot was emptied.
    if (actor_) actor_->OnItemRemoved(old.slotIndex);
}

// The body is the first base in the class declaration, so it is complete before Actor receives a
// reference to it, and it is destroyed after Actor. Swapping the bases would hand Actor a body not
// yet constructed, whatever the order written here.
ObjectBoundActor::ObjectBoundActor(GameObject& object, ActorType& type)
    : ObjectActorBody(object), Actor(object, type, static_cast<ObjectActorBody&>(*this))
{
    // Done in the constructor body, when both bases exist, because from here on notifications can
    // call into the actor.
    Attach(*this);
}

}  // namespace Game
