// Steps the spell, curse and attack presentations share around their effect objects:
// spawning one playing an animation, placing it at the caster, and the caster's place.
#pragma once

#include "app/MathHelpers.h"

#include <cstdint>
#include <string_view>

namespace Actions {
class Action;
}
namespace Game {
class AnimatedObject;
class GameObject;
class Positioned;
}

namespace Skills {

// The acting object of the action.
Game::GameObject& CasterOf(const Actions::Action& action);

// An effect object of the row, playing the named animation at the speed on the
// controller of its shown animated object (nothing to play without one); an empty name
// plays nothing.
Game::GameObject& SpawnPlaying(const Actions::Action& action, uint32_t row, std::string_view animation = {},
                               float speed = 1.0f);
// base x (100 + s) / 100 in integers, computed wide and kept within 0 and 2^32 - 1.
uint32_t AreaRadiusOf(int64_t base, int32_t areaIncrease);

// Placed at the caster's world position, drawn at the centre of its unit.
void PlaceAtCaster(Game::GameObject& object, const Actions::Action& action);
// Placed at the caster's world position, drawn where the caster is drawn.
void PlaceAtCasterDrawn(Game::GameObject& object, const Actions::Action& action);
// Sets both Render scale factors; nothing without a Render.
void SetRenderFactors(Game::GameObject& object, float x, float y);

// The animated object the object shows; null without one.
Game::AnimatedObject* ShownAnimated(const Game::GameObject& object);

// The first row of "Data/MiscAnimated.dat" whose animated object file is the one the
// object shows; 0 when it shows none or one of no row.
uint32_t ShownMiscAnimatedRow(const Game::GameObject& object);

}  // namespace Skills
