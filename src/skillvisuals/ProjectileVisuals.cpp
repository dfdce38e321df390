// What the projectile skills show beyond the shared flight.
#include "skillvisuals/ProjectileVisuals.h"

#include "objects/GameObject.h"
#include "objects/Positioned.h"
#include "scripting/Render.h"
#include "skillvisuals/SkillVisualHelpers.h"

#include <cmath>

namespace Skills {

float IceShotExplosionScale(int32_t areaIncrease)
{
    const int64_t radius = (int64_t{areaIncrease} * 22 + 2200) / 100;
    return static_cast<float>(radius) / static_cast<float>(IceShotEffectBaseSize);
}

float IceShotExplosionFacing(Utility::Point launch, Utility::Point hit)
{
    const float dx = static_cast<float>(int64_t{launch.x} - hit.x);
    const float dy = static_cast<float>(int64_t{launch.y} - hit.y);
    return Game::ReduceRotation(3.0f * Game::TwoPi * 0.5f - std::atan2(dx, dy));
}

void ClientIceShot::OnProjectileHit(Game::GameObject* target, bool continues)
{
    IceShot::OnProjectileHit(target, continues);
    const auto* projectile =
        projectileObject != nullptr ? dynamic_cast<const Game::Positioned*>(&projectileObject->GetPositioned()) : nullptr;
    if (projectile == nullptr) return;
    const Utility::Point at = projectile->Position();
    Game::GameObject& explosion = SpawnEffectObject(*this, IceShotExplosionRow);
    PlaceAtWorldPoint(explosion, at);
    if (auto* place = dynamic_cast<Game::Positioned*>(&explosion.GetPositioned()))
        place->SetRotation(IceShotExplosionFacing(launchPosition, at));
    if (Game::Render* render = Game::GetRenderComponent(explosion)) {
        render->scaleX = render->scaleY = IceShotExplosionScale(Stat(AreaIncreaseStat));
    }
}

}  // namespace Skills
