// The tools every presentation class shows its skill with: effect objects made, placed and
// turned, animations played by name, sound groups at objects, and the action's stats.
#pragma once

#include "app/MathHelpers.h"
#include "platform/gfx/D3DXMath.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace Actions {
class Action;
}
namespace Animation {
class ClientAnimationController;
}
namespace Game {
class AnimationController;
class GameObject;
}

namespace Skills {

// A facing from a draw of RandomBelow(1024): draw x 2 pi / 1024, wrapped below 2 pi.
float FacingFromDraw(uint32_t draw);
// Turns the object to a random facing (one RandomBelow(1024) draw).
void RandomFacing(Game::GameObject& object);

// A client-only effect object in the world of the action's actor, showing the animated
// object of MiscAnimated row `row` (1-based). The world owns it. A type that cannot be
// loaded is reported by its loader and passed on.
Game::GameObject& SpawnEffectObject(const Actions::Action& action, uint32_t row);

// Places the object at the world point, drawn at the centre of its world unit.
void PlaceAtWorldPoint(Game::GameObject& object, Utility::Point point);

// The animation controller of the animated object the object shows; null without one.
Game::AnimationController* ShownController(Game::GameObject& object);
// Where an effect rides on an object: its drawn position and effective height (its own,
// else the ground's) plus the translation of the skeleton's root bone in the current pose;
// the object's facing is not applied. No skeleton, or one without bones, adds nothing.
Platform::D3DXVECTOR3 RootBoneAnchor(const Game::GameObject& object,
                                     const Animation::ClientAnimationController* skeleton);
inline Platform::D3DXVECTOR3 RootBoneAnchor(const Game::GameObject& object,
                                            const Animation::ClientAnimationController& skeleton)
{
    return RootBoneAnchor(object, &skeleton);
}
// The client animation controller of the animated object the object shows, or null.
Animation::ClientAnimationController* ShownSkeleton(const Game::GameObject& object);

// Plays the named animation unblended; a name the controller lacks raises the
// controller's invalid-index error.
void PlayNamedAnimation(Game::AnimationController& controller, std::string_view name, float speed = 1.0f);

// Plays a sound of the group at the object's shown animated object, through its
// SoundEvents; nothing when it has none. A group that cannot be loaded is reported and
// passed on.
void PlaySoundGroupAtObject(Game::GameObject& object, const std::wstring& group, int32_t priority);

// Stats read by several presentation classes (through the action's Stat).
inline constexpr int32_t AreaIncreaseStat = 216;
inline constexpr int32_t LookVariantStat = 356;

}  // namespace Skills
