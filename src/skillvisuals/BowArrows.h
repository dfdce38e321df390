// Arrows shot from a bow: the arrow the bow holds until the shot leaves, the trail
// behind the flying arrow and the arrow left stuck in what it struck.
#pragma once

#include "actions/RepeatingAction.h"
#include "actions/WieldedWeapons.h"
#include "actions/projectiles/ProjectileAttack.h"
#include "skillvisuals/Presentation.h"
#include "skillvisuals/SkillVisualRegistration.h"

#include <utility>

namespace Skills {

// How long a bow arrow's trail stays after the arrow stops.
inline constexpr float ArrowTrailLingerSeconds = 0.25f;

// Shows or hides the arrow on the bow: the first mesh of the owner's first main-hand
// visual. Nothing without Render, a main-hand visual or a fixed mesh.
void SetHeldArrowVisible(Game::Actor& owner, bool visible);
// Makes the projectile's bones current and starts its trail on the first bone group;
// nothing without a trail.
void StartArrowTrail(Game::GameObject& projectile);
// The trail records no more and fades after its linger time.
void StopArrowTrail(Game::GameObject& projectile);
// Takes the projectile's animated object (the world object goes) and sticks it in the
// target's nearest bone; nothing without a target.
void StickArrowInTarget(Game::GameObject* target, Game::GameObject& projectile);
// The action gives up its projectile object and sticks it in the target its flight
// stopped at; without a target or an animated object the shared end removes it.
void StickLandedArrow(Actions::ProjectileAction& action);
// True while the actor's main hand wields a bow.
bool WieldsBow(const Actions::Skill* skill, Game::Actor& actor);

// A projectile presentation whose arrows, when a bow shot them, are held on the bow,
// trail behind them and (with StickArrows) stay in the target the flight ended in while
// the shooter still holds a bow.
template <class Self, class Shared, bool StickArrows = false>
class BowArrowPresentation : public Presentation<Self, Shared> {
public:
    template <class... Args>
    BowArrowPresentation(Game::Actor& actor, Actions::Skill* skill, Args&&... args)
        : Presentation<Self, Shared>(actor, skill, std::forward<Args>(args)...),
          firedFromBow(WieldsBow(skill, actor)),
          owner(&actor)
    {
    }

    // "contact" fires (shared); on a bow "arrow_appear" shows the held arrow and
    // "contact" hides it as the real one leaves.
    void DoAnimationEvent(const Game::AnimationEventBase& event) override
    {
        Shared::DoAnimationEvent(event);
        const uint16_t id = Actions::EventIdOf(event);
        if (firedFromBow && (id == ContactEventId || id == ArrowAppearEventId))
            SetHeldArrowVisible(*owner, id == ArrowAppearEventId);
    }
    void LaunchProjectile(Utility::Point destination, int32_t height, float speed, uint32_t layer) override
    {
        Shared::LaunchProjectile(destination, height, speed, layer);
        if (firedFromBow && this->projectileObject != nullptr) StartArrowTrail(*this->projectileObject);
    }
    // `continues` is set when the flight goes on elsewhere (or arrived nowhere).
    void OnProjectileFinished(bool continues) override
    {
        Shared::OnProjectileFinished(continues);
        if (!firedFromBow || this->projectileObject == nullptr) return;
        StopArrowTrail(*this->projectileObject);
        if constexpr (StickArrows) {
            if (!continues && WieldsBow(this->skill.get(), *this->actor)) StickLandedArrow(*this);
        }
    }

    bool firedFromBow;
    Game::Actor* owner;
};

}  // namespace Skills
