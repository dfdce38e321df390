// The SoundEmitter component and its type.
#include "scripting/SoundEmitter.h"

#include "Resource/ResourceManager.h"
#include "app/Random.h"
#include "objects/GameObject.h"
#include "objects/Positioned.h"
#include "objects/types/ComponentLookup.h"

namespace Game {

// Plays a sound group's sounds at an object's place, over and over, with random waits, gains and
// pitches. An object type collects the settings through its string keys, each new emitter copies
// them, and Configure can replace them later. Tick does the rest: it moves the sound position with
// the object, runs the countdown down and, at zero, chooses a sound, plays it, draws the next wait
// and tells onPlay. Each random value comes from RandomLerp, so equal bounds give a fixed value.
float RandomLerp(float a, float b)
{
    return a + static_cast<float>(Utility::RandomBelow(1024)) * (b - a) / 1024.0f;
}

std::unique_ptr<Component> SoundEmitterType::CreateInstance(ObjectInstance& owner)
{
    return std::make_unique<SoundEmitter>(owner, *this);
}

bool SoundEmitterType::SetFloat(const std::string& key, float value)
{
    // A single delay sets both bounds, and RandomLerp(d, d) is d, so the wait is then constant.
    if (key == "delay") {
        settings.minDelay = value;
        settings.maxDelay = value;
        return true;
    }
    float* target = key == "min_delay"         ? &settings.minDelay
                    : key == "max_delay"       ? &settings.maxDelay
                    : key == "volume"          ? &settings.volume
                    : key == "volume_variance" ? &settings.volumeVariance
                    : key == "min_pitch"       ? &settings.minPitch
                    : key == "max_pitch"       ? &settings.maxPitch
                                               : nullptr;
    if (target == nullptr) return false;
    *target = value;
    return true;
}

bool SoundEmitterType::SetString(const std::string& key, const std::wstring& value)
{
    if (key != "sound_group") return false;
    settings.soundGroup = value;
    return true;
}

void SoundEmitterType::GetRequiredComponents(std::vector<std::string>& names) const
{
    names.emplace_back("Positioned");
}

SoundEmitter::SoundEmitter(ObjectInstance& owner, const SoundEmitterType& type)
    : WorldComponent(owner), device_(&Audio::GetAudioDevice()), settings_(type.settings)
{
    position_.device = device_;
    countdown_ = RandomLerp(settings_.minDelay, settings_.maxDelay);
    // Without a group name the handle stays null and Tick does nothing until Configure supplies a
    // group.
    if (!settings_.soundGroup.empty())
        group_ = Audio::GetSoundGroup(settings_.soundGroup, Resource::GetDefaultResourceManager());
}

SoundEmitter::~SoundEmitter()
{
    // The sounds were started with position_, a member that goes away with this object.
    device_->StopSoundsAt(position_);
}

void SoundEmitter::Configure(const SoundEmitterSettings& settings)
{
    // The group is fetched before anything is stored: should the fetch throw, the old settings and
    // countdown stay in force.
    group_ = Audio::GetSoundGroup(settings.soundGroup, Resource::GetDefaultResourceManager());
    settings_ = settings;
    countdown_ = RandomLerp(settings_.minDelay, settings_.maxDelay);
}

void SoundEmitter::Tick(float elapsed)
{
    // The countdown stands still as well, so an emitter enabled again resumes its old wait.
    if (!enabled || !group_) return;
    // An emitter outside a world (a tool's) stays where it is.
    const auto* object = dynamic_cast<const GameObject*>(&Owner());
    // Done on every tick, not just when a sound starts, so that sounds already playing follow the
    // object.
    if (const auto* positioned = object != nullptr ? dynamic_cast<const Positioned*>(&object->GetPositioned()) : nullptr) {
        // World units are scaled by 0.01: an x of 250 becomes 2.5.
        position_.position[0] = positioned->Drawn().x * 0.01f;
        position_.position[1] = positioned->Drawn().y * 0.01f;
        // Heights grow upward for the listener, as the animation sounds place theirs.
        position_.position[2] = -positioned->GetZ() * 0.01f;
    }
    countdown_ -= elapsed;
    // At most one play per tick; time past zero is dropped, not taken off the next wait.
    if (countdown_ > 0.0f) return;
    // Volume 0.5 with variance 0.1 gives a gain from 0.4 up to just under 0.6.
    const float gain = settings_.volume + RandomLerp(-settings_.volumeVariance, settings_.volumeVariance);
    // The pitch settings are offsets from 1: -0.1 and 0.1 give 0.9 to 1.1.
    const float pitch = 1.0f + RandomLerp(settings_.minPitch, settings_.maxPitch);
    // As PlaySoundPositioned plays it, with the choice kept for whoever watches.
    const Audio::SoundHandle sound = group_->Choose(classification_);
    if (sound) device_->PlayPositioned(sound, position_, 0, gain, pitch);
    countdown_ = RandomLerp(settings_.minDelay, settings_.maxDelay);
    if (onPlay) onPlay({gain, pitch, sound});
}

SoundEmitter* GetSoundEmitterComponent(const ObjectInstance& object)
{
    return FindComponentAs<SoundEmitter>(object, SoundEmitterType::ComponentName);
}

}  // namespace Game
