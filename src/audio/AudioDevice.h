// The one process-wide sound output: an OpenAL device and context, a pool of sources
// shared by short sounds (stolen by priority when full), the four volumes and the
// background factor every gain comes from, and the registered streamed sounds with the
// thread that refills them.
#pragma once

#include <array>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

#include "Resource/ResourceManager.h"

struct ALCdevice_struct;
struct ALCcontext_struct;

namespace Audio {

class AudioDevice;
class SoundResource;
class StreamedSound;
using SoundHandle = Resource::Handle<SoundResource>;

// Read when the device is created: "--nosound" and "--softwareaudio".
void SetAudioFlags(bool noAudioDevice, bool softwareAudioDevice);

// How a device is opened. `loopback` opens OpenAL Soft's loopback device (44.1 kHz
// stereo 16-bit samples handed out by Render) and starts no stream thread: whoever
// renders also runs the stream passes, so what is heard does not depend on timing.
struct AudioDeviceOptions {
    bool noSound = false;
    bool software = false;
    bool loopback = false;
    // A loopback device's output limiter (OpenAL's compressor on integer output): on, as on
    // the default device; off, its sum is clamped as a plain mix's would be.
    bool outputLimiter = true;
};
// The options of the process's device: the flags above, and DUSKREACH_AUDIO=loopback.
AudioDeviceOptions ProcessAudioOptions();

// Where a positioned sound is heard; its owner keeps it up to date and calls
// StopObjectSounds before destroying it (pool slots point at it).
struct SoundPosition {
    float position[3] = {0, 0, 0};
    float velocity[3] = {0, 0, 0};
    AudioDevice* device = nullptr;
};

struct SourceSlot {
    SoundPosition* followed = nullptr;  // null: unpositioned, or free
    int32_t* ownerHandle = nullptr;     // looping sounds only: set to -1 when stolen
    int32_t priority = 0;               // higher values are taken away last
};

// A thread that calls `callback(argument)` once; joined by its owner.
struct CallbackThread {
    std::thread thread;
    void (*callback)(void*) = nullptr;
    void* argument = nullptr;
};
// Throws std::runtime_error "Can not create thread" when no thread can be started.
void StartCallbackThread(CallbackThread& record, void (*callback)(void*), void* argument);

class AudioDevice {
public:
    static constexpr uint32_t kLoopbackRate = 44100;

    explicit AudioDevice(const AudioDeviceOptions& options);
    ~AudioDevice();
    AudioDevice(const AudioDevice&) = delete;
    AudioDevice& operator=(const AudioDevice&) = delete;

    // Closed: "--nosound", no OpenAL device, context or 16 sources, or shut down. Every
    // operation of a closed device returns at once.
    bool IsOpen() const { return device_ != nullptr; }
    bool IsLoopback() const { return loopback_; }
    // Stops the thread, then frees sources, context and device; the device stays closed.
    void Shutdown();

    // 32, or 16 when 32 sources cannot be made; 0 while closed. Also the "no source"
    // answer of AcquireSource.
    uint32_t SourceCount() const { return sourceCount_; }
    // A free slot (searching from the one after the slot handed out last), else the
    // first-met busy slot of the lowest priority below `priority`, stopped; else none.
    uint32_t AcquireSource(int32_t priority);
    uint32_t SourceAt(uint32_t index) const { return sourceNames_.at(index); }
    const SourceSlot& SlotAt(uint32_t index) const { return slots_.at(index); }

    void PlayUnpositioned(const SoundHandle& sound);
    void PlayPositioned(const SoundHandle& sound, SoundPosition& position, int32_t priority, float volume,
                        float pitch);
    // Writes the slot index, or -1 when no source was had, into *ownerHandle.
    void PlayLoopingPositioned(const SoundHandle& sound, SoundPosition& position, int32_t* ownerHandle,
                               int32_t priority, float volume);
    // Stops every pool source that follows `position`; the slots become {null, null, 1}.
    void StopSoundsAt(const SoundPosition& position);
    // Stops the pool source at `index` for the one who holds it; the slot becomes
    // {null, null, 1}, so the holder's index is never written again.
    void StopSource(uint32_t index);

    // Once per frame: streams start and finish, positioned sources follow their records
    // and ended ones let go of them.
    void Update(float elapsedSeconds);

    // The listener's position, velocity and orientation (at, then up), as OpenAL takes
    // them; remembered for tests, set while open.
    void SetListener(const std::array<float, 3>& position, const std::array<float, 3>& velocity,
                     const std::array<float, 6>& orientation);
    const std::array<float, 3>& ListenerPosition() const { return listenerPosition_; }
    const std::array<float, 3>& ListenerVelocity() const { return listenerVelocity_; }
    const std::array<float, 6>& ListenerOrientation() const { return listenerOrientation_; }

    void SetMusicVolume(float volume);
    void SetEffectsVolume(float volume);
    void SetDialogueVolume(float volume);
    float MusicVolume() const { return musicVolume_; }
    float EffectsVolume() const { return effectsVolume_; }
    float DialogueVolume() const { return dialogueVolume_; }
    // Lowers music on top of the music volume; callers re-apply SetMusicVolume after.
    void SetMusicFactor(float factor) { musicFactor_ = factor; }
    float MusicFactor() const { return musicFactor_; }
    // 0 while muted in the background, else 1; callers re-apply the three volumes after.
    void SetBackgroundFactor(float factor) { backgroundFactor_ = factor; }
    float BackgroundFactor() const { return backgroundFactor_; }

    // Registration of streamed sounds (not owned) for Update and the refills.
    void AddStream(StreamedSound* stream);
    void RemoveStream(StreamedSound* stream);
    size_t StreamCount() const { return streams_.size(); }
    // One refill pass of the stream thread: every registered stream, under the lock.
    void RunStreamPass(float elapsedSeconds);
    // The device lock, always taken before a stream's own lock.
    std::recursive_mutex& Lock() { return lock_; }

    // Loopback devices only: mixes `frames` stereo frames into `samples` (2 per frame).
    void Render(std::span<int16_t> samples);

private:
    friend class ScopedAudioDevice;
    // OpenAL calls go to the current context: the device in force makes its own current.
    void MakeCurrent();
    static void StreamThreadBody(void* device);
    void Close();
    void SetUpPlay(uint32_t index, const SoundHandle& sound, const SoundPosition* position, float gain,
                   float pitch, bool looping);
    void ApplyStreamGain(int kind, float gain);

    std::array<float, 3> listenerPosition_{0, 0, 0};
    std::array<float, 3> listenerVelocity_{0, 0, 0};
    std::array<float, 6> listenerOrientation_{0, 0, -1, 0, 1, 0};
    uint32_t sourceCount_ = 0;
    std::vector<uint32_t> sourceNames_;
    std::vector<SourceSlot> slots_;
    uint32_t lastSlot_ = 0;
    ALCdevice_struct* device_ = nullptr;
    ALCcontext_struct* context_ = nullptr;
    bool loopback_ = false;
    float musicVolume_ = 1.0f;
    float effectsVolume_ = 1.0f;
    float musicFactor_ = 1.0f;
    float dialogueVolume_ = 1.0f;
    CallbackThread thread_;
    std::atomic<bool> stop_{false};
    std::recursive_mutex lock_;
    std::vector<StreamedSound*> streams_;
    // The per-frame walk: the next stream to update while `walking_`.
    size_t walk_ = 0;
    bool walking_ = false;
    float backgroundFactor_ = 1.0f;
};

// The process's device, created on first use with ProcessAudioOptions (a closed device
// with "--nosound"); never null. An override in force is returned instead.
AudioDevice& GetAudioDevice();
// The device GetAudioDevice gives once it has been made; null before (nothing is opened).
AudioDevice* ExistingAudioDevice();
// Makes GetAudioDevice return `device` while the object lives (tests, tools).
class ScopedAudioDevice {
public:
    explicit ScopedAudioDevice(AudioDevice& device);
    ~ScopedAudioDevice();
    ScopedAudioDevice(const ScopedAudioDevice&) = delete;
    ScopedAudioDevice& operator=(const ScopedAudioDevice&) = delete;

private:
    AudioDevice* previous_;
};

// StopSoundsAt on the device the record names.
void StopObjectSounds(SoundPosition& position);

}  // namespace Audio
