// Sounds of animated objects: the SoundEvents component plays sound groups at given
// times of given animations (".loop.ogg" files loop until the next animation starts),
// and carries the object's sound identity for everyone else: the impact classification
// that callers fill in, and the position record every sound at the object follows.
#pragma once

#include "animation/AnimationEventSettings.h"
#include "animation/ClientComponentTypes.h"
#include "audio/SoundResources.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace Animation {

// A uniform value in [low, high) in steps of 1/1024 of the range: n = (high - low) x
// 1024 + 0.5 truncated; low without a draw when n is 0 or less (a range turned round
// included), else low + (high - low) x RandomBelow(n) / n.
float RandomRange(float low, float high);

// An animation event of kind 1.
struct SoundEvent : Game::AnimationEventBase {
    static constexpr int32_t Kind = 1;
    int32_t animation = -1;
    Resource::Handle<Audio::SoundGroup> group;
    uint8_t priority = 1;
    bool looping = false;
    float volume = 1.0f;
    float volumeVariance = 0.0f;
    float pitchDecrease = 0.0f;
    float pitchIncrease = 0.0f;
};

// A value "FILE[@VOLUME PRIORITY VARIANCE DECREASE INCREASE]" without its group: the
// file is everything before the first "@" (blanks included); each number is read only
// while the ones before it were, else it takes its default (1, 1, 0, and 0 for both
// pitch numbers together). Resource::Exception (empty name) " unable to read sound
// filename." for an empty value.
struct SoundEventValue {
    std::wstring file;
    float volume = 1.0f;
    uint32_t priority = 1;
    float volumeVariance = 0.0f;
    float pitchDecrease = 0.0f;
    float pitchIncrease = 0.0f;
    bool looping = false;
};
SoundEventValue ParseSoundEventValue(const std::wstring& value);

class SoundEventsType : public Game::ComponentType {
public:
    static constexpr const char* ComponentName = ComponentNames::SoundEvents;

    explicit SoundEventsType(Game::ObjectType& owner);

    std::unique_ptr<Game::Component> CreateInstance(Game::ObjectInstance& owner) override;
    // "animation", then time keys whose values name a group (the file + "SG") through
    // GetSoundGroup; errors of the group pass on.
    bool SetString(const std::string& key, const std::wstring& value) override;
    // Every line is an event of the animation named before it.
    bool ListsSetting(const std::string&) const override { return true; }
    void Finalise() override;
    void WriteSettings(std::wostream& out, std::string_view name) const override;

    const std::vector<std::unique_ptr<SoundEvent>>& Events() const { return events_; }
    int32_t RenderIndex() const { return renderIndex_; }

private:
    Game::ObjectType* owner_;
    AnimationEventSettings settings_;
    std::vector<std::unique_ptr<SoundEvent>> events_;
    int32_t renderIndex_ = -1;
};

class SoundEvents : public Game::AnimatedComponent, private AnimationEventListener {
public:
    struct LoopSlot {
        const SoundEvent* event = nullptr;
        int32_t source = -1;
    };

    // Takes the audio device and listens to the object's animation controller.
    SoundEvents(Game::ObjectInstance& owner, SoundEventsType& type);
    // Stops every sound that follows this object's record.
    ~SoundEvents() override;

    // Moves the followed record to the object: audio space is the world scaled by 0.01
    // with the third axis turned round; the velocity is the step over the elapsed time.
    void Advance(float elapsed) override;

    Audio::ClassificationKey& Classification() { return classification_; }
    const Audio::ClassificationKey& Classification() const { return classification_; }
    Audio::SoundPosition& Followed() { return followed_; }
    Audio::AudioDevice& Device() const { return *device_; }
    const std::deque<LoopSlot>& LoopSlots() const { return loops_; }

private:
    void OnAnimationStarted(const Game::AnimationPlayState& state, bool blend) override;
    void OnAnimationEvent(const Game::AnimationEventBase& event) override;

    SoundEventsType* type_;
    Audio::AudioDevice* device_;
    Audio::ClassificationKey classification_ = Audio::DefaultClassificationKey();
    Audio::SoundPosition followed_;
    // The device writes -1 into a slot's source when it takes the source back: slots
    // keep their places while the list grows.
    std::deque<LoopSlot> loops_;
};

// The object's SoundEvents component, or null.
SoundEvents* GetSoundEventsComponent(const Game::ObjectInstance& object);

// A sound of the group chosen for the component's classification, played at its record
// with the priority, volume 1 and pitch 1; nothing when none is chosen.
void PlayClassifiedSound(SoundEvents& sounds, const Resource::Handle<Audio::SoundGroup>& group, int32_t priority);
// The one sound played at the component's record, priority 2, volume 1, pitch 1.
void PlaySoundAtObject(SoundEvents& sounds, const Audio::SoundHandle& sound);

}  // namespace Animation
