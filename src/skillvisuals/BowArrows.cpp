// Arrows shot from a bow.
#include "skillvisuals/BowArrows.h"

#include "animation/BoneGroupTrail.h"
#include "animation/FixedMesh.h"
#include "objects/Animated.h"
#include "objects/GameObject.h"
#include "objects/World.h"
#include "objects/types/ComponentLookup.h"
#include "scripting/Render.h"

#include <memory>

namespace Skills {

namespace {

// The trail sits on the animated object the projectile shows, not on the projectile itself; null
// when any link of that chain is missing.
Animation::BoneGroupTrail* TrailOf(const Game::GameObject& projectile)
{
    const Game::Animated* animated = Game::GetAnimatedComponent(projectile);
    Game::AnimatedObject* shown = animated != nullptr ? animated->GetAnimatedObject() : nullptr;
    if (shown == nullptr) return nullptr;
    return Game::FindComponentAs<Animation::BoneGroupTrail>(*shown, Animation::ComponentNames::BoneGroupTrail);
}

}  // namespace

bool WieldsBow(const Actions::Skill* skill, Game::Actor& actor)
{
    return Actions::GetWieldedWeaponKinds(skill, actor).first == Actions::WeaponKind::Bow;
}

void SetHeldArrowVisible(Game::Actor& owner, bool visible)
{
    Game::GameObject* object = owner.Components().object;
    const Game::Render* render = object != nullptr ? Game::GetRenderComponent(*object) : nullptr;
    if (render == nullptr) return;
    // Slot 0 is the main-hand weapon, the same hand that WieldsBow tests; the held arrow is the
    // fixed mesh on that weapon, and a weapon without one is left as it is.
    const std::shared_ptr<Game::AnimatedObject> weapon = Game::SharedRefList::At(render->Equipment(), 0);
    if (!weapon) return;
    if (auto* mesh = Game::FindComponentAs<Animation::FixedMesh>(*weapon, Animation::ComponentNames::FixedMesh))
        mesh->SetVisible(visible);
}

void StartArrowTrail(Game::GameObject& projectile)
{
    // The bones stand where the arrow starts before the first row is taken.
    const uint32_t id = projectile.Id();
    Game::WorldObjectManager& objects = projectile.GetWorld().GetObjectManager();
    for (uint32_t index = 0; index < projectile.ComponentCount(); ++index) {
        projectile.GetWorldComponent(index).Tick(0.0f);
        // A tick may remove the projectile, so the world is asked by the id copied beforehand.
        // Only the address is compared, and the loop touches the projectile again only once it is
        // known to be there.
        if (objects.Find(id) != &projectile) return;
    }
    if (Animation::BoneGroupTrail* trail = TrailOf(projectile)) trail->Start(0, ArrowTrailLingerSeconds);
}

void StopArrowTrail(Game::GameObject& projectile)
{
    if (Animation::BoneGroupTrail* trail = TrailOf(projectile)) trail->Stop();
}

void StickArrowInTarget(Game::GameObject* target, Game::GameObject& projectile)
{
    if (target == nullptr) return;
    Game::Animated* animated = Game::GetAnimatedComponent(projectile);
    if (animated == nullptr) return;
    // The arrow's art leaves the projectile for good here; if the target has no render component,
    // the last reference may end with this function and the arrow simply disappears.
    std::shared_ptr<Game::AnimatedObject> arrow = animated->TakeAnimatedObject();
    if (Game::Render* render = Game::GetRenderComponent(*target)) render->AttachArrow(arrow);
}

void StickLandedArrow(Actions::ProjectileAction& action)
{
    Game::GameObject* target = action.stopTarget != nullptr ? &action.stopTarget->Object() : nullptr;
    if (target == nullptr || action.projectileObject == nullptr) return;
    // Tested before the release, because releasing makes the action give up its object; a
    // projectile with nothing to stick stays with the action.
    if (Game::GetAnimatedComponent(*action.projectileObject) == nullptr) return;
    if (Game::GameObject* arrow = action.ReleaseProjectileObject()) StickArrowInTarget(target, *arrow);
}

}  // namespace Skills
