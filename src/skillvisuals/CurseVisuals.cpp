// The curse effect at the target point.
#include "skillvisuals/CurseVisuals.h"

#include "objects/GameObject.h"
#include "objects/Positioned.h"
#include "skillvisuals/EffectSteps.h"
#include "skillvisuals/ProjectileVisuals.h"
#include "skillvisuals/SkillVisualHelpers.h"

namespace Skills {

float CurseEffectScale(int32_t areaIncrease, int32_t baseRadius)
{
    // The same integer radius over the base as the fireball's blast.
    return FireballBlastScale(baseRadius, areaIncrease);
}

Game::GameObject& ShowCurse(const Actions::Curse& curse, uint32_t row, int32_t areaIncrease)
{
    Game::GameObject& effect = SpawnPlaying(curse, row, "curse");
    Game::PlaceOf(effect).SetScale(CurseEffectScale(areaIncrease, curse.baseRadius));
    PlaceAtWorldPoint(effect, curse.targetPoint);
    return effect;
}

}  // namespace Skills
