// The level-up flourish of player characters: an effect on the character, and a sound,
// stereo for the local player and at the object for everybody else.
#include "app/Log.h"
#include "app/Strings.h"
#include "animation/SoundEvents.h"
#include "audio/AudioDevice.h"
#include "objects/AttachedAnimatedObject.h"
#include "objects/types/ComponentLookup.h"
#include "scripting/Render.h"
#include "scripting/VisualResources.h"

#include <exception>

namespace Game {

namespace {

// The MiscAnimated row of the level-up effect.
constexpr uint32_t LevelUpEffectRow = 7;

}  // namespace

void Render::OnLevelChanged(int32_t level)
{
    const bool up = level > level_;
    level_ = level;
    if (up) OnLevelUp();
}

void Render::OnLevelUp()
{
    AnimatedObject* shown = animated_ != nullptr ? animated_->GetAnimatedObject() : nullptr;
    if (shown == nullptr) return;
    // The level arrives inside the player's state: a missing effect or sound must not
    // stop the rest of that state from being read, so each is reported and left out.
    try {
        if (auto* attached = FindComponentAs<AttachedAnimatedObject>(*shown, AttachedAnimatedObjectType::ComponentName))
            attached->AttachControlled(GetMiscAnimatedObjectType(LevelUpEffectRow), 0, 1.0f);
    } catch (const std::exception& error) {
        // A type that fails to load was reported by its loader; a missing row only here.
        Utility::LogMessage(L"No level-up effect: " + Utility::WidenString(error.what()), 0, Utility::LogLevel::Warn);
    }
    Resource::ResourceManager& manager = Resource::GetDefaultResourceManager();
    try {
        if (actor_ != nullptr && actor_->LocallyControlled()) {
            Audio::GetAudioDevice().PlayUnpositioned(GetLevelUpSound(LevelUpSound::Stereo, manager));
        } else if (auto* sounds = FindComponentAs<Animation::SoundEvents>(*shown, Animation::SoundEventsType::ComponentName)) {
            Animation::PlaySoundAtObject(*sounds, GetLevelUpSound(LevelUpSound::AtObject, manager));
        }
    } catch (const std::exception&) {
        // Reported by the getter; the level-up shows without its sound.
    }
}

}  // namespace Game
