// A long sound played on a source of its own, decoded a quarter second at a time into
// three OpenAL buffers that circulate through the source's queue: music, ambience and
// voices. The device updates it each frame and refills it from its stream thread.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "audio/SoundBuffer.h"

namespace Audio {

enum class StreamedSoundKind : int32_t { Effects = 0, Music = 1, Dialogue = 2 };

class StreamedSound;

class StreamedSoundListener {
public:
    virtual ~StreamedSoundListener() = default;
    // Every frame while the stream is registered and not playing; the listener may stop,
    // destroy or restart the stream, or remove itself.
    virtual void OnStreamFinished(StreamedSound& stream) = 0;
    // Once, when a start delay runs out and playback begins.
    virtual void OnStreamStarted(StreamedSound& stream) = 0;
};

enum class FadeState : uint8_t { None = 0, In = 1, Out = 255 };

class StreamedSound {
public:
    static constexpr int kBufferCount = 3;

    // An unpositioned stream (heard at the listener). The file is opened even while the
    // device is closed; with the device open, a failure to open the decoder throws
    // Resource::Exception named after the path.
    StreamedSound(StreamedSoundKind kind, std::wstring path, bool looping);
    // A positioned voice: Dialogue, not looping; world units become audio units.
    StreamedSound(std::wstring path, const float position[3], const float velocity[3]);
    ~StreamedSound();
    StreamedSound(const StreamedSound&) = delete;
    StreamedSound& operator=(const StreamedSound&) = delete;

    // Sets the gain (the kind's volume times `scale`), starts playback unless a start
    // delay is set, and registers with the device once.
    void Play(float scale);
    // Stops playback and unregisters.
    void Stop();
    // Main thread, from AudioDevice::Update.
    void Update(float elapsedSeconds);
    // Stream thread, device lock held: fades and refills finished buffers.
    void Refill(float elapsedSeconds);
    void FadeIn(float seconds);
    void FadeOut(float seconds);
    // The new target gain; a running fade ends at it.
    void SetGain(float gain);
    // The decoder's position in seconds (up to three chunks ahead of what is heard).
    double Tell();
    void Seek(double seconds);

    void AddListener(StreamedSoundListener* listener) { listeners_.push_back(listener); }
    // Removes every occurrence of the listener.
    void RemoveListener(StreamedSoundListener* listener);
    // Seconds to wait after Play before playback starts.
    void SetStartDelay(float seconds) { startDelay_ = seconds; }

    StreamedSoundKind Kind() const { return kind_; }
    const std::wstring& Path() const { return path_; }
    bool IsLooping() const { return looping_; }
    bool IsRegistered() const { return registered_; }
    float Length() const { return length_; }
    uint32_t ChunkSize() const { return chunkSize_; }
    int32_t SampleRate() const { return sampleRate_; }
    int Format() const { return format_; }
    int Channels() const { return channels_; }
    uint32_t Source() const { return source_; }
    float StartDelay() const { return startDelay_; }
    float TargetGain();
    FadeState Fade();
    // Buffers queued on the source (finished ones included), 0 while closed.
    int QueuedBuffers() const;
    // Whether the source is playing now; false while the device is closed.
    bool IsSourcePlaying() const;

private:
    // Opens the file, and with the device open the decoder, source and buffers; false
    // while the device is closed.
    bool Begin();
    void Open();
    void Release();
    uint32_t DecodeChunk(uint32_t buffer);

    bool looping_;
    StreamedSoundKind kind_;
    std::recursive_mutex lock_;
    std::wstring path_;
    int format_ = 0;
    int32_t sampleRate_ = 0;
    int channels_ = 0;
    std::unique_ptr<OggVorbis_File> vorbis_;  // set while the decoder is open
    uint32_t buffers_[kBufferCount] = {0, 0, 0};
    uint32_t source_ = 0;
    float targetGain_ = 0;
    float fadeStartGain_ = 0;
    FadeState fadeState_ = FadeState::None;
    float fadeElapsed_ = 0;
    float fadeDuration_ = 0;
    float startDelay_ = 0;
    float length_ = 0;
    uint32_t chunkSize_ = 0;
    std::vector<uint8_t> scratch_;
    VorbisMemorySource sourceData_;
    std::vector<StreamedSoundListener*> listeners_;
    bool registered_ = false;
    // Played and neither stopped nor run out (guarded by lock_): a source in this state
    // that OpenAL stopped was starved, not finished.
    bool feeding_ = false;
    // Shared with a running Update, which stops telling listeners once the stream is gone.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace Audio
