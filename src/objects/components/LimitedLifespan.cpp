// The LimitedLifespan component.
#include "objects/components/LimitedLifespan.h"

#include "objects/GameObject.h"
#include "objects/World.h"
#include "objects/WorldObjectManager.h"

namespace Game {

// Ties an object's removal to the end of an animation. The type holds the setting and the position
// of the Animated component; on creation the instance listens to that component and to the
// controller of the object it shows, and the first completion puts the object to sleep where
// needed, then requests its removal.
std::unique_ptr<Component> LimitedLifespanType::CreateInstance(ObjectInstance& owner)
{
    return std::make_unique<LimitedLifespan>(owner, *this);
}

bool LimitedLifespanType::SetBool(const std::string& key, bool value)
{
    if (key != "delete_when_animation_done") return false;
    deleteWhenAnimationDone_ = value;
    return true;
}

void LimitedLifespan::OnCreated()
{
    if (!type_->DeleteWhenAnimationDone() || type_->AnimatedIndex() < 0) return;
    auto* animated = dynamic_cast<Animated*>(&Owner().GetComponent(static_cast<uint32_t>(type_->AnimatedIndex())));
    if (!animated) return;
    // Registering as a listener covers later attachments; the object already shown is handled
    // here.
    OnAnimatedObjectAttached(*animated);
    animated->AddListener(this);
}

void LimitedLifespan::OnAnimatedObjectAttached(Animated& animated)
{
    AnimatedObject* shown = animated.GetAnimatedObject();
    if (AnimationController* controller = shown ? GetAnimationControllerComponent(*shown) : nullptr)
        controller->AddListener(this);
}

void LimitedLifespan::OnAnimationComplete(AnimationController&, int32_t)
{
    auto& object = static_cast<GameObject&>(Owner());
    if (object.PendingRemoval()) return;
    // During the manager's walk the removal waits for the walk's deferred sleep.
    WorldObjectManager& manager = object.GetWorld().GetObjectManager();
    // Copied first, since the object may be gone once Sleep returns.
    const uint32_t id = object.Id();
    if (manager.IsAwake(id) && !manager.HasPendingSleep(id)) manager.Sleep(id);
    // The sleep's handlers may have had it destroyed already.
    if (manager.Find(id) != nullptr) object.RequestRemoval();
}

}  // namespace Game
