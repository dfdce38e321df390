// Steps shared around effect objects.
#include "skillvisuals/EffectSteps.h"

#include "actions/Action.h"
#include "Resource/ResourceManager.h"
#include "data/ObjectRules.h"
#include "data/Tables.h"
#include "objects/Actor.h"
#include "objects/Animated.h"
#include "objects/AnimationController.h"
#include "objects/GameObject.h"
#include "objects/Positioned.h"
#include "scripting/Render.h"
#include "skillvisuals/SkillVisualHelpers.h"

#include <algorithm>
#include <cstdint>

namespace Skills {

// Helpers that create, place, scale and look up the objects shown for an action. They keep no
// state of their own: SpawnPlaying returns the object, and the caller hands it on to the placement
// and scaling functions. CasterOf follows the action's actor to its object without checks, so both
// must exist before anything is placed at the caster.
Game::GameObject& CasterOf(const Actions::Action& action) { return *action.actor->Components().object; }

Game::GameObject& SpawnPlaying(const Actions::Action& action, uint32_t row, std::string_view animation, float speed)
{
    Game::GameObject& effect = SpawnEffectObject(action, row);
    if (!animation.empty())
        if (Game::AnimationController* controller = ShownController(effect))
            PlayNamedAnimation(*controller, animation, speed);
    return effect;
}

uint32_t AreaRadiusOf(int64_t base, int32_t areaIncrease)
{
    // The product is divided once and truncates: base 15 with an increase of 10 gives 1650 / 100 =
    // 16. The increase is widened before 100 is added, so a large one cannot overflow there, and
    // one below -100 ends at 0 instead of wrapping to a huge unsigned radius.
    return static_cast<uint32_t>(std::clamp<int64_t>(base * (int64_t{areaIncrease} + 100) / 100, 0, UINT32_MAX));
}

void PlaceAtCaster(Game::GameObject& object, const Actions::Action& action)
{
    PlaceAtWorldPoint(object, Game::PlaceOf(CasterOf(action)).Position());
}

void PlaceAtCasterDrawn(Game::GameObject& object, const Actions::Action& action)
{
    const Game::Positioned& caster = Game::PlaceOf(CasterOf(action));
    Game::PlaceOf(object).SetPosition(caster.Position(), 0, caster.Drawn());
}

void SetRenderFactors(Game::GameObject& object, float x, float y)
{
    if (Game::Render* render = Game::GetRenderComponent(object)) {
        render->scaleX = x;
        render->scaleY = y;
    }
}

Game::AnimatedObject* ShownAnimated(const Game::GameObject& object)
{
    const Game::Animated* animated = Game::GetAnimatedComponent(object);
    return animated != nullptr ? animated->GetAnimatedObject() : nullptr;
}

uint32_t ShownMiscAnimatedRow(const Game::GameObject& object)
{
    const Game::AnimatedObject* shown = ShownAnimated(object);
    if (shown == nullptr) return 0;
    const std::wstring& file = shown->TypeHandle()->Name();
    const auto table = Data::GetMiscAnimatedTable(Resource::GetDefaultResourceManager());
    // Rows are numbered from 1, which leaves 0 free to mean no match.
    for (uint32_t number = 1; number <= table->RowCount(); ++number)
        if (Data::RowByNumber(*table, number)->AnimatedObjectFile == file) return number;
    return 0;
}

}  // namespace Skills
