// The rain of arrows as the client shows it.
#include "skillvisuals/RainOfArrowsVisuals.h"

#include "actions/ChildActions.h"
#include "app/Random.h"
#include "app/Wrapping.h"
#include "objects/AnimationController.h"
#include "objects/GameObject.h"
#include "objects/Positioned.h"
#include "skillvisuals/SkillVisualHelpers.h"

#include <cmath>

namespace Skills {

namespace {
// The turn the spread and the arrows' facings are drawn over.
constexpr float DrawnTurn = 6.28318f;
}  // namespace

RainSpread RainSpreadFor(int32_t areaIncrease)
{
    const int64_t radius = 2 * (int64_t{areaIncrease} * 9 + 900) / 100;
    const int64_t count = radius * radius * 26 / 324;
    return {static_cast<int32_t>(radius), static_cast<int32_t>(std::max<int64_t>(count, 0))};
}

uint32_t RainArrowRow(int32_t lookVariant) { return lookVariant == 1 ? 68 : 55; }

Utility::Point RainArrowPoint(Utility::Point target, RainSpread spread, int32_t index, uint32_t angleDraw)
{
    const float distance =
        spread.count > 0 ? static_cast<float>(spread.radius) / static_cast<float>(spread.count) * static_cast<float>(index)
                         : 0.0f;
    const float angle = static_cast<float>(angleDraw) * DrawnTurn / 1024.0f;
    return {Utility::WrappingAdd(target.x, Utility::CheckedFloatToInt<int32_t>(std::sin(angle) * distance)),
            Utility::WrappingAdd(target.y, Utility::CheckedFloatToInt<int32_t>(-std::cos(angle) * distance))};
}

ClientRainOfArrows::ClientRainOfArrows(Game::Actor& actor_, Actions::Skill* skill_) : RainOfArrows(actor_, skill_) {}

ClientRainOfArrows::ClientRainOfArrows(const ClientRainOfArrows& other) : RainOfArrows(*other.actor, other.skill.get())
{
    CopyRepeatingFrom(other);
    mainHand = other.mainHand;
    struckTargets = other.struckTargets;
    volleyDelay = other.volleyDelay;
    previewedTargets = other.previewedTargets;
}

std::unique_ptr<ClientRainOfArrows> ClientRainOfArrows::Clone() const
{
    return std::unique_ptr<ClientRainOfArrows>(new ClientRainOfArrows(*this));
}

void ClientRainOfArrows::OnShotContact(const Game::AnimationEventBase&)
{
    // The copy takes the counter as it was; the action's own counter moves on.
    const uint8_t index = childIndex;
    childIndex = static_cast<uint8_t>(childIndex + 1);
    Actions::SpawnChildWithIndex(*this, index).PrepareVolley();
}

void ClientRainOfArrows::Update(float elapsed)
{
    RainOfArrows::Update(elapsed);
    // Only an armed copy lands; the registered action never does.
    if (volleyDelay == 0.0f) return;
    volleyDelay -= elapsed;
    if (volleyDelay > 0.0f) return;
    volleyDelay = 0.0f;
    ShowVolley();
    // Last: the copy leaves its actor's list, which destroys it.
    ApplyVolley();
}

void ClientRainOfArrows::ShowVolley()
{
    const RainSpread spread = RainSpreadFor(Stat(AreaIncreaseStat));
    const uint32_t row = RainArrowRow(Stat(LookVariantStat));
    for (int32_t i = 0; i < spread.count; ++i) {
        Game::GameObject& arrow = SpawnEffectObject(*this, row);
        Game::AnimationController* controller = ShownController(arrow);
        // Art without the animation still falls into place, without a start offset.
        if (controller != nullptr) controller->PlayByName("rainofarrows", 1.0f);
        const float offset = static_cast<float>(Utility::RandomBelow(1024)) / 1024.0f * 0.4f;
        if (controller != nullptr && controller->CurrentIndex() != -1) controller->SetTime(offset);
        PlaceAtWorldPoint(arrow, RainArrowPoint(targetPoint, spread, i, Utility::RandomBelow(1024)));
        const float facing = Game::ReduceRotation(static_cast<float>(Utility::RandomBelow(1024)) * DrawnTurn / 1024.0f);
        if (auto* place = dynamic_cast<Game::Positioned*>(&arrow.GetPositioned())) place->SetRotation(facing);
        if (i == 0) PlaySoundGroupAtObject(arrow, RainOfArrowsSound, 2);
    }
}

}  // namespace Skills
