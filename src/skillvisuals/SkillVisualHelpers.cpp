// The shared tools of the presentation classes.
#include "skillvisuals/SkillVisualHelpers.h"

#include "Resource/ResourceManager.h"
#include "actions/Action.h"
#include "animation/ClientAnimationController.h"
#include "animation/SoundEvents.h"
#include "app/Random.h"
#include "audio/SoundResources.h"
#include "objects/Actor.h"
#include "objects/Animated.h"
#include "objects/AnimationController.h"
#include "objects/GameObject.h"
#include "objects/Positioned.h"
#include "objects/types/ObjectInstance.h"

namespace Skills {

// Makes local effect objects for a skill and places, turns, animates and sounds them. A caller
// starts with SpawnEffectObject and passes the returned object to the placing and playing
// functions; nothing is remembered between calls. Where a component is missing, placing, turning
// and sounding quietly do nothing. The facing computed here splits a full turn into 1024 steps, so
// a draw of 256 gives a quarter turn, pi / 2.
float FacingFromDraw(uint32_t draw)
{
    return Game::ReduceRotation(static_cast<float>(draw) * Game::TwoPi / 1024.0f);
}

void RandomFacing(Game::GameObject& object)
{
    // Drawn before the position check, so one random number is used up whatever kind of object is
    // passed.
    const float facing = FacingFromDraw(Utility::RandomBelow(1024));
    if (auto* place = dynamic_cast<Game::Positioned*>(&object.GetPositioned())) place->SetRotation(facing);
}

// The action needs an actor with an object, since both are dereferenced for the world. An effect
// without an Animated component is still returned, showing nothing.
Game::GameObject& SpawnEffectObject(const Actions::Action& action, uint32_t row)
{
    const Game::GameObjectTypeHandle type = Game::GetEffectObjectType(Resource::GetDefaultResourceManager());
    const Game::AnimatedObjectTypeHandle shown = Game::GetMiscAnimatedObjectType(row);
    Game::GameObject& effect = Game::GameObject::CreateLocal(action.actor->Components().object->GetWorld(), type);
    if (Game::Animated* animated = Game::GetAnimatedComponent(effect)) animated->SetAnimatedObject(shown, false);
    return effect;
}

void PlaceAtWorldPoint(Game::GameObject& object, Utility::Point point)
{
    if (auto* place = dynamic_cast<Game::Positioned*>(&object.GetPositioned())) place->SetPositionCentred(point, 0);
}

Game::AnimationController* ShownController(Game::GameObject& object)
{
    return Game::GetShownAnimationController(object);
}

Platform::D3DXVECTOR3 RootBoneAnchor(const Game::GameObject& object,
                                     const Animation::ClientAnimationController* skeleton)
{
    Platform::D3DXVECTOR3 anchor{0.0f, 0.0f, 0.0f};
    if (const auto* place = dynamic_cast<const Game::Positioned*>(&object.GetPositioned())) {
        anchor = {place->Drawn().x, place->Drawn().y, place->GetZ()};
    }
    // Bone 0 is read below, so an empty skeleton has to leave here with the plain position.
    if (skeleton == nullptr || skeleton->Skeleton().Bones().empty()) return anchor;
    const Platform::D3DXMATRIX root = skeleton->GetBoneTransform(0);
    // The fourth matrix row holds the translation: a position of (100, 50, -10) with a root offset
    // of (0, 0, -20) gives (100, 50, -30).
    return {anchor.x + root.m[3][0], anchor.y + root.m[3][1], anchor.z + root.m[3][2]};
}

Animation::ClientAnimationController* ShownSkeleton(const Game::GameObject& object)
{
    const Game::Animated* animated = Game::GetAnimatedComponent(object);
    return Animation::GetClientAnimationControllerComponent(animated != nullptr ? animated->GetAnimatedObject() : nullptr);
}

void PlayNamedAnimation(Game::AnimationController& controller, std::string_view name, float speed)
{
    controller.Play(speed, false, controller.FindAnimation(name));
}

void PlaySoundGroupAtObject(Game::GameObject& object, const std::wstring& group, int32_t priority)
{
    Game::Animated* animated = Game::GetAnimatedComponent(object);
    Game::AnimatedObject* shown = animated ? animated->GetAnimatedObject() : nullptr;
    Animation::SoundEvents* sounds = shown ? Animation::GetSoundEventsComponent(*shown) : nullptr;
    // Leaves before the group is requested, so an object that cannot play sounds never causes a
    // load or its error.
    if (sounds == nullptr) return;
    const auto handle = Audio::GetSoundGroup(group, Resource::GetDefaultResourceManager());
    Animation::PlayClassifiedSound(*sounds, handle, priority);
}

}  // namespace Skills
