// What the projectile skills show beyond the shared flight.
#include "skillvisuals/ProjectileVisuals.h"

#include "objects/GameObject.h"
#include "objects/Positioned.h"
#include "objects/pathing/LineWalk.h"
#include "scripting/Render.h"
#include "skillvisuals/SkillVisualHelpers.h"

#include "skillvisuals/SkillVisualRegistration.h"

#include <algorithm>
#include <cmath>

namespace Skills {

namespace {

const Game::Positioned* PositionedOf(const Game::GameObject* object)
{
    return object != nullptr ? dynamic_cast<const Game::Positioned*>(&object->GetPositioned()) : nullptr;
}

// An effect object of the row at the point, its Render scaled on both axes.
Game::GameObject& ShowBurst(const Actions::Action& action, uint32_t row, Utility::Point at, float scale)
{
    Game::GameObject& burst = SpawnEffectObject(action, row);
    PlaceAtWorldPoint(burst, at);
    if (Game::Render* render = Game::GetRenderComponent(burst)) render->scaleX = render->scaleY = scale;
    return burst;
}

}  // namespace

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
    const Game::Positioned* projectile = PositionedOf(projectileObject);
    if (projectile == nullptr) return;
    const Utility::Point at = projectile->Position();
    Game::GameObject& explosion =
        ShowBurst(*this, IceShotExplosionRow, at, IceShotExplosionScale(Stat(AreaIncreaseStat)));
    if (auto* place = dynamic_cast<Game::Positioned*>(&explosion.GetPositioned()))
        place->SetRotation(IceShotExplosionFacing(launchPosition, at));
}

float LightningArrowBurstScale(int32_t areaIncrease)
{
    const int64_t radius = std::max<int64_t>((int64_t{areaIncrease} + 100) * 16 / 100, 0);
    return static_cast<float>(radius) / static_cast<float>(LightningArrowEffectBaseSize);
}

void ClientLightningArrow::OnProjectileHit(Game::GameObject* target, bool continues)
{
    LightningArrow::OnProjectileHit(target, continues);
    const Game::Positioned* at = PositionedOf(target);
    if (at == nullptr) at = PositionedOf(projectileObject);
    if (at == nullptr) return;
    ShowBurst(*this, LightningArrowBurstRow, at->Position(), LightningArrowBurstScale(Stat(AreaIncreaseStat)));
}

float FireballBlastScale(int32_t baseRadius, int32_t areaIncrease)
{
    if (baseRadius <= 0) return 0.0f;
    const int64_t radius = std::max<int64_t>(int64_t{baseRadius} * (int64_t{areaIncrease} + 100) / 100, 0);
    return static_cast<float>(radius) / static_cast<float>(baseRadius);
}

void ClientFireball::OnProjectileHit(Game::GameObject* target, bool continues)
{
    Fireball::OnProjectileHit(target, continues);
    if (Stat(LookVariantStat) != DragonFireballVariant) return;
    const Game::Positioned* projectile = PositionedOf(projectileObject);
    const Game::Positioned* at = PositionedOf(target);
    if (at == nullptr) at = projectile;
    if (at == nullptr) return;
    Game::GameObject& blast = SpawnEffectObject(*this, FireballBlastRow);
    PlaceAtWorldPoint(blast, at->Position());
    auto* place = dynamic_cast<Game::Positioned*>(&blast.GetPositioned());
    if (place == nullptr) return;
    place->SetScale(FireballBlastScale(visualValue, Stat(AreaIncreaseStat)));
    if (projectile != nullptr) {
        // Without a height of its own the projectile flies at the terrain's.
        const float z = projectile->GetZ();
        const int32_t height = projectile->Height() != Game::NoHeight
                                   ? projectile->Height()
                                   : Utility::CheckedFloatToInt<int32_t>(z * -Game::HeightUnitsPerSpaceUnit);
        place->SetHeight(height, z);
    }
}

float ArcticBreathFrostScale(int32_t areaIncrease)
{
    const int64_t radius = std::max<int64_t>(2 * (int64_t{areaIncrease} * 7 + 700) / 100, 0);
    return static_cast<float>(radius) / 14.0f;
}

void ClientArcticBreath::Fire(const Game::AnimationEventBase& event)
{
    ArcticBreath::Fire(event);
    if (Game::GameObject* caster = actor->Components().object) PlaySoundGroupAtObject(*caster, ArcticBreathSound, 1);
}

void ClientArcticBreath::OnProjectileHit(Game::GameObject* target, bool continues)
{
    if (const Game::Positioned* projectile = PositionedOf(projectileObject); projectile != nullptr && !continues) {
        Game::GameObject& frost = SpawnEffectObject(*this, ArcticBreathFrostRow);
        PlaceAtWorldPoint(frost, projectile->Position());
        if (auto* place = dynamic_cast<Game::Positioned*>(&frost.GetPositioned()))
            place->SetScale(ArcticBreathFrostScale(Stat(AreaIncreaseStat)));
    }
    ArcticBreath::OnProjectileHit(target, continues);
}

}  // namespace Skills
