// The SoundEmitter component: after a random wait it plays a sound of its sound group at
// the object's place with a randomised gain and pitch, then waits again. Object types
// set it up with keys; the client world sets up the terrain's emitters from their
// settings.
#pragma once

#include "audio/AudioDevice.h"
#include "audio/SoundResources.h"
#include "objects/types/ObjectType.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Game {

// What the terrain gives an emitter.
struct SoundEmitterSettings {
    std::wstring soundGroup;
    float minDelay = 0.0f;
    float maxDelay = 0.0f;
    float volume = 1.0f;
    float volumeVariance = 0.0f;
    float minPitch = 0.0f;
    float maxPitch = 0.0f;
};

// a + RandomBelow(1024) x (b - a) / 1024: [a, b) in steps of (b - a) / 1024.
float RandomLerp(float a, float b);

class SoundEmitterType : public ComponentType {
public:
    static constexpr char ComponentName[] = "SoundEmitter";

    explicit SoundEmitterType(ObjectType&) {}
    std::unique_ptr<Component> CreateInstance(ObjectInstance& owner) override;
    // "delay" (both delays), "min_delay", "max_delay", "volume", "volume_variance",
    // "min_pitch", "max_pitch".
    bool SetFloat(const std::string& key, float value) override;
    // "sound_group".
    bool SetString(const std::string& key, const std::wstring& value) override;
    void GetRequiredComponents(std::vector<std::string>& names) const override;

    SoundEmitterSettings settings;
};

class SoundEmitter : public WorldComponent {
public:
    // The first wait is drawn here; the group is taken when the type names one.
    SoundEmitter(ObjectInstance& owner, const SoundEmitterType& type);
    // Stops every sound that still follows the emitter.
    ~SoundEmitter() override;

    void Tick(float elapsed) override;
    // The terrain's settings: the group (replacing the held one) and the six numbers;
    // a new wait is drawn.
    void Configure(const SoundEmitterSettings& settings);

    // What the last tick played (the sound null when the group chose none).
    struct Play {
        float gain;
        float pitch;
        Audio::SoundHandle sound;
    };
    // Told of every play, once the device was asked to play it and the next wait drawn.
    std::function<void(const Play&)> onPlay;

    float Countdown() const { return countdown_; }
    const Resource::Handle<Audio::SoundGroup>& Group() const { return group_; }
    const Audio::SoundPosition& Position() const { return position_; }
    bool enabled = true;

private:
    Audio::ClassificationKey classification_ = Audio::DefaultClassificationKey();
    Audio::SoundPosition position_;
    Audio::AudioDevice* device_;
    Resource::Handle<Audio::SoundGroup> group_;
    SoundEmitterSettings settings_;
    float countdown_ = 0.0f;
};

// The object's SoundEmitter component, or null.
SoundEmitter* GetSoundEmitterComponent(const ObjectInstance& object);

}  // namespace Game
