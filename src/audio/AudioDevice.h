// The audio device: volumes, the background factor, streamed sounds and the music
// player. Not built yet: no sound is played (no OpenAL device is opened, nothing is
// decoded); volumes, gains and the background factor are kept exactly as the output
// will use them.
#pragma once

#include <memory>
#include <vector>

namespace Audio {

// Read when the device is created: "--nosound" and "--softwareaudio".
void SetAudioFlags(bool noAudioDevice, bool softwareAudioDevice);

enum class SoundKind { Effect = 0, Music = 1, Dialogue = 2 };

class StreamedSound {
public:
    explicit StreamedSound(SoundKind kind) : kind_(kind) {}
    SoundKind Kind() const { return kind_; }
    void SetGain(float gain) { gain_ = gain; }
    float Gain() const { return gain_; }

private:
    SoundKind kind_;
    float gain_ = 1.0f;
};

class AudioDevice {
public:
    explicit AudioDevice(bool software) : software_(software) {}

    // Store the volume; the output uses it times the background factor.
    void SetMusicVolume(float volume) { musicVolume_ = volume; }
    void SetEffectsVolume(float volume) { effectsVolume_ = volume; }
    void SetDialogueVolume(float volume) { dialogueVolume_ = volume; }
    void SetBackgroundFactor(float factor) { backgroundFactor_ = factor; }
    float MusicVolume() const { return musicVolume_; }
    float EffectsVolume() const { return effectsVolume_; }
    float DialogueVolume() const { return dialogueVolume_; }
    float BackgroundFactor() const { return backgroundFactor_; }
    // The effective gains the output applies.
    float MusicGain() const { return musicVolume_ * backgroundFactor_; }
    float EffectsGain() const { return effectsVolume_ * backgroundFactor_; }

    // Streamed sounds (not owned): the device sets the gain of dialogue sources.
    void AddStream(StreamedSound* sound) { streams_.push_back(sound); }
    const std::vector<StreamedSound*>& Streams() const { return streams_; }

    void Update(float elapsedSeconds);
    void Shutdown();
    bool IsSoftware() const { return software_; }
    bool IsShutDown() const { return shutDown_; }
    double PlayedSeconds() const { return playedSeconds_; }

private:
    bool software_;
    bool shutDown_ = false;
    float musicVolume_ = 1.0f;
    float effectsVolume_ = 1.0f;
    float dialogueVolume_ = 1.0f;
    float backgroundFactor_ = 1.0f;
    double playedSeconds_ = 0.0;
    std::vector<StreamedSound*> streams_;
};

// Created on first use, unless "--nosound" asked for no device: then null.
AudioDevice* GetAudioDevice();
// Drops the device (tests).
void DestroyAudioDevice();

struct MusicPlayer {
    std::unique_ptr<StreamedSound> current;
    std::unique_ptr<StreamedSound> fadingOut;
};
MusicPlayer& GetMusicPlayer();

}  // namespace Audio
