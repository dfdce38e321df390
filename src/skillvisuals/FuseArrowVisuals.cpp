// The fuse arrow's watchers and bursts.
#include "skillvisuals/FuseArrowVisuals.h"

#include "Resource/ResourceManager.h"
#include "objects/Actor.h"
#include "objects/Animated.h"
#include "objects/Buff.h"
#include "objects/GameObject.h"
#include "objects/Positioned.h"
#include "scripting/Render.h"
#include "skillvisuals/SkillVisualHelpers.h"

#include <algorithm>

namespace Skills {

// Carries a fused arrow from its flight to its burst. When the flight ends without striking
// something that has life, a watcher takes over the landing point and, if nothing was struck, the
// lying arrow too. The fuse, death and buff handlers burst through ExplodeAt and set done, which
// Update reads to remove the action. Copying leaves groundArrow null, because the destroyed
// handler is registered for one action and a copy has none to remove.
ClientFuseArrow::ClientFuseArrow(const ClientFuseArrow& other)
    : BowArrowPresentation(other), done(other.done), orbWait(other.orbWait)
{
}

ClientFuseArrow::~ClientFuseArrow()
{
    if (groundArrow != nullptr) groundArrow->destroyedEvent.Remove(this, &ClientFuseArrow::OnGroundArrowGone);
}

void ClientFuseArrow::Update(float elapsed)
{
    FuseArrow::Update(elapsed);
    // Tested after the shared update, so a burst during that update removes the action in the same
    // call.
    if (done) {
        actor->RemoveBackgroundAction(*this);
        return;
    }
    // Zero means no wait is running. From 0.3, a step of 0.2 leaves the watcher waiting and a
    // further 0.2 ends it.
    if (!(orbWait > 0.0f)) return;
    orbWait -= elapsed;
    if (orbWait > 0.0f) return;
    orbWait = 0.0f;
    DropStuckFuseArrows();
    actor->RemoveBackgroundAction(*this);
}

void ClientFuseArrow::OnProjectileHit(Game::GameObject* hit, bool continues)
{
    if (hit != nullptr && !continues) AttachFuseOrb(*hit);
    if (hit != nullptr) {
        Game::Life* life = Game::GetLifeComponent(*hit);
        // Read before the shared hit handling below, so what that does to the life does not count
        // here.
        if (life != nullptr && life->LifeOf().Current() <= 0)
            ExplodeAt(dynamic_cast<const Game::Positioned&>(hit->GetPositioned()).Position(), 1);
    }
    FuseArrow::OnProjectileHit(hit, continues);
}

void ClientFuseArrow::OnProjectileFinished(bool continues)
{
    BowArrowPresentation::OnProjectileFinished(continues);
    if (continues || projectileObject == nullptr) return;
    Game::GameObject* struck = stopTarget != nullptr ? &stopTarget->Object() : nullptr;
    // Something struck that has no life also gets a timed fuse, but its arrow is not handed to the
    // watcher: control goes on to the sticking step below.
    if (struck == nullptr || Game::GetLifeComponent(*struck) == nullptr) {
        const Utility::Point landing = dynamic_cast<const Game::Positioned&>(projectileObject->GetPositioned()).Position();
        auto& watcher = static_cast<ClientFuseArrow&>(AddWatcher());
        watcher.SetFuseTarget(struck, landing);
        if (struck == nullptr) {
            // The arrow lies where it landed until the fuse burns down.
            watcher.groundArrow = ReleaseProjectileObject();
            if (watcher.groundArrow != nullptr)
                watcher.groundArrow->destroyedEvent.Add(&watcher, &ClientFuseArrow::OnGroundArrowGone);
            return;
        }
    }
    // The animated part is checked before the release, since a released object is no longer the
    // action's to clean up.
    if (struck != nullptr && Game::GetAnimatedComponent(*projectileObject) != nullptr)
        if (Game::GameObject* arrow = ReleaseProjectileObject()) StickArrowInTarget(struck, *arrow);
}

void ClientFuseArrow::AttachToLife(Game::Life& life)
{
    FuseArrow::AttachToLife(life);
    const bool carriesOrb =
        std::any_of(life.Buffs().begin(), life.Buffs().end(), [&](const Game::BuffEntry& e) { return IsFuseOrb(e); });
    // An orb that is already present needs no wait, so orbWait is left as it was.
    if (!carriesOrb) orbWait = FuseOrbWaitSeconds;
}

void ClientFuseArrow::Detonate()
{
    ExplodeAt(targetPoint, 1);
    if (groundArrow != nullptr) {
        Game::GameObject& arrow = *groundArrow;
        // Unhooked and cleared before the discard, so the arrow's destruction does not call back
        // into this action.
        arrow.destroyedEvent.Remove(this, &ClientFuseArrow::OnGroundArrowGone);
        groundArrow = nullptr;
        Actions::DiscardObject(arrow);
    }
    done = 1;
}

void ClientFuseArrow::OnFuseTargetDeath()
{
    // A burst that has already happened must not be repeated when the target dies afterwards.
    if (done) return;
    ExplodeAt(TargetPosition(), 1);
    ApplyProjectileHit();
    done = 1;
}

void ClientFuseArrow::OnFuseBuffAdded(const Game::BuffEntry& entry)
{
    // Ending the wait keeps Update from giving up on the target; the orb's removal or the target's
    // death now decides the burst.
    if (IsFuseOrb(entry) && orbWait > 0.0f) orbWait = 0.0f;
}

void ClientFuseArrow::OnFuseBuffRemoved(const Game::BuffEntry& entry)
{
    if (!IsFuseOrb(entry)) return;
    // The charge count comes from the buff's value2, while the ground fuse and the death burst use
    // 1.
    ExplodeAt(TargetPosition(), static_cast<int32_t>(entry.buff->value2));
    ApplyProjectileHit();
    done = 1;
}

void ClientFuseArrow::ExplodeAt(Utility::Point at, int32_t charges)
{
    Game::GameObject& burst = SpawnEffectObject(*this, FuseBurstRow);
    // The radius is truncated to whole units before it scales the art.
    const int32_t radius = std::max(static_cast<int32_t>(GetFuseExplosionRadius(charges)), 0);
    if (Game::Render* render = Game::GetRenderComponent(burst))
        render->scaleX = render->scaleY = static_cast<float>(radius) / static_cast<float>(FuseBurstBaseSize);
    PlaceAtWorldPoint(burst, at);
    DropStuckFuseArrows();
}

bool ClientFuseArrow::IsFuseOrb(const Game::BuffEntry& entry) const
{
    if (!entry.buff || !entry.buff->definition) return false;
    const auto table = Data::GetBuffDefinitionsTable(Resource::GetDefaultResourceManager());
    const auto orb = table->FindById(FuseOrbBuff);
    // Without a table row for the orb, no buff counts as one.
    return orb && entry.buff->definition == orb;
}

Utility::Point ClientFuseArrow::TargetPosition() const
{
    if (target == nullptr) return targetPoint;
    return dynamic_cast<const Game::Positioned&>(target->GetPositioned()).Position();
}

void ClientFuseArrow::OnGroundArrowGone(Game::GameObject*) { groundArrow = nullptr; }

void ClientFuseArrow::DropStuckFuseArrows()
{
    if (target == nullptr) return;
    Game::Render* render = Game::GetRenderComponent(*target);
    if (render == nullptr) return;
    const Game::AnimatedObjectTypeHandle look = Game::GetMiscAnimatedObjectType(FuseArrowLookRow);
    // Arrows are matched by their look's type, not by the action that stuck them.
    render->DetachMatchingArrows(look->Type());
}

}  // namespace Skills
