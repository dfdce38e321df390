// The ambient effects that the environment spawns around the player: an effect object
// every so often, at a random spot near the player, showing one of the spawner's
// animated object types.
#include "ingame/ClientWorld.h"

#include "app/Log.h"
#include "app/Random.h"
#include "objects/Animated.h"
#include "objects/AnimatedObjectType.h"
#include "objects/GameObject.h"
#include "objects/Positioned.h"
#include "objects/types/ComponentLookup.h"

namespace InGame {

void ClientWorld::SpawnAmbientEffects(float seconds, const Game::GameObject& player)
{
    const Renderer::EffectSpawnerSettings& spawners = settings_->effectSpawners;
    if (spawners.objectTypes.empty()) return;
    spawnCountdown_ -= seconds;
    if (spawnCountdown_ > 0.0f) return;
    const auto* at = dynamic_cast<const Game::Positioned*>(&player.GetPositioned());
    if (at == nullptr) return;
    Game::GameObjectTypeHandle type;
    try {
        type = Game::GetEffectObjectType(Resource::GetDefaultResourceManager());
    } catch (const std::exception&) {
        // Reported by the type's loader; tried again after a whole interval.
        spawnCountdown_ = spawners.interval;
        return;
    }
    Game::GameObject& effect = Game::GameObject::CreateLocal(*this, type);
    auto* positioned = dynamic_cast<Game::Positioned*>(&effect.GetPositioned());
    const float facing = float(Utility::RandomBelow(1024)) / 1024.0f * 6.2831855f;
    const int32_t dy = int32_t(Utility::RandomBelow(120)) - 60;
    const int32_t dx = int32_t(Utility::RandomBelow(120)) - 60;
    const Utility::Point spot{at->Position().x + dx, at->Position().y + dy};
    if (positioned != nullptr) {
        positioned->SetRotation(Game::ReduceRotation(facing));
        positioned->PlaceAt(spot, {(float(spot.x) + 0.5f) * 250.0f / 23.0f, (float(spot.y) + 0.5f) * 250.0f / 23.0f});
    }
    const Resource::ResourceHandle& chosen =
        spawners.objectTypes[Utility::RandomBelow(static_cast<uint32_t>(spawners.objectTypes.size()))];
    const Game::AnimatedObjectTypeHandle shown(dynamic_cast<Game::AnimatedObjectTypeResource*>(chosen.Get()));
    auto* animated = Game::FindComponentAs<Game::Animated>(effect, Game::AnimatedType::ComponentName);
    if (animated != nullptr && shown) animated->SetAnimatedObject(shown, false);
    spawnCountdown_ = spawners.interval * float(Utility::RandomBelow(1024)) / 512.0f;
}

}  // namespace InGame
