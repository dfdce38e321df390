// The audio device: OpenAL device and context, the source pool and the stream thread.
#include "audio/AudioDevice.h"

#define AL_ALEXT_PROTOTYPES
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <string_view>
#include <system_error>

#include "app/Application.h"
#include "app/Log.h"
#include "audio/SoundResources.h"
#include "audio/StreamedSound.h"

namespace Audio {

namespace {

// Plays buffered sounds on a fixed pool of OpenAL sources and keeps registered streams filled from
// a background thread. The play methods get a source from AcquireSource, configure it in SetUpPlay
// and record in the matching slot which position it follows and how important it is; Update then
// moves the followed sources and updates the streams. RunStreamPass holds lock_ while it walks the
// stream list, and adding or erasing a stream takes the same lock. A device that could not open
// accepts play calls and stays silent. GetAudioDevice builds the process's device on first use
// unless a ScopedAudioDevice has put another in front.
bool g_noDevice = false;
bool g_software = false;
AudioDevice* g_override = nullptr;

constexpr uint32_t kFullPool = 32;
constexpr uint32_t kSmallPool = 16;
constexpr float kPositionedGainBoost = 3.0f;
constexpr auto kStreamPassInterval = std::chrono::milliseconds(30);

// A paused or stopped source counts as free, and so does a failed query, because state then keeps
// its 0.
bool IsPlaying(ALuint source)
{
    ALint state = 0;
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    return state == AL_PLAYING;
}

}  // namespace

// Must run before GetAudioDevice first builds the process's device, because the flags are read
// once at that point.
void SetAudioFlags(bool noAudioDevice, bool softwareAudioDevice)
{
    g_noDevice = noAudioDevice;
    g_software = softwareAudioDevice;
}

AudioDeviceOptions ProcessAudioOptions()
{
    AudioDeviceOptions options;
    options.noSound = g_noDevice;
    options.software = g_software;
    const char* kind = std::getenv("DUSKREACH_AUDIO");
    options.loopback = kind && std::string_view(kind) == "loopback";
    return options;
}

// The thread reads the record by reference, so the record must stay in place until the thread is
// joined, and both fields are filled before it starts.
void StartCallbackThread(CallbackThread& record, void (*callback)(void*), void* argument)
{
    record.callback = callback;
    record.argument = argument;
    try {
        record.thread = std::thread([&record] { record.callback(record.argument); });
    } catch (const std::system_error&) {
        throw std::runtime_error("Can not create thread");
    }
}

AudioDevice::AudioDevice(const AudioDeviceOptions& options) : loopback_(options.loopback)
{
    if (options.noSound) return;
    if (loopback_) {
        device_ = alcLoopbackOpenDeviceSOFT(nullptr);
    } else {
        // The named software device exists only where a system offers it by that name;
        // elsewhere (the null backend of the tests among them) the default one serves.
        if (options.software) device_ = alcOpenDevice("Generic Software");
        if (!device_) device_ = alcOpenDevice(nullptr);
    }
    if (!device_) return;
    const ALCint loopbackAttributes[] = {ALC_FORMAT_CHANNELS_SOFT,
                                         ALC_STEREO_SOFT,
                                         ALC_FORMAT_TYPE_SOFT,
                                         ALC_SHORT_SOFT,
                                         ALC_FREQUENCY,
                                         ALCint(kLoopbackRate),
                                         ALC_OUTPUT_LIMITER_SOFT,
                                         options.outputLimiter ? ALC_TRUE : ALC_FALSE,
                                         0};
    context_ = alcCreateContext(device_, loopback_ ? loopbackAttributes : nullptr);
    if (!context_) {
        Utility::LogMessage(L"Failed to create audio context", 0x1701, Utility::LogLevel::Warn);
        alcCloseDevice(device_);
        device_ = nullptr;
        return;
    }
    if (!alcMakeContextCurrent(context_)) {
        // A constructor that throws gets no destructor call, so context and device are released by
        // hand.
        alcDestroyContext(context_);
        context_ = nullptr;
        alcCloseDevice(device_);
        device_ = nullptr;
        throw std::runtime_error("Failed to make audio context current");
    }
    // Drops an error left from earlier, so the check after alGenSources sees that call's result
    // alone.
    alGetError();
    sourceNames_.assign(kFullPool, 0);
    alGenSources(ALsizei(kFullPool), sourceNames_.data());
    if (alGetError() != AL_NO_ERROR) {
        // alGenSources creates all the names or none, so a refused 32 leaves nothing to delete
        // before 16 are tried. Reading the error above also reset it for the next check.
        sourceNames_.assign(kSmallPool, 0);
        alGenSources(ALsizei(kSmallPool), sourceNames_.data());
        if (alGetError() != AL_NO_ERROR) {
            Utility::LogMessage(L"Failed to create audio context with at least 16 sources", 0x1702,
                                Utility::LogLevel::Warn);
            sourceNames_.clear();
            alcMakeContextCurrent(nullptr);
            alcDestroyContext(context_);
            context_ = nullptr;
            alcCloseDevice(device_);
            device_ = nullptr;
            return;
        }
    }
    sourceCount_ = uint32_t(sourceNames_.size());
    slots_.assign(sourceNames_.size(), SourceSlot{});
    // Started last, once the pool is complete. Loopback gets no thread, so there RunStreamPass has
    // to be called directly.
    if (!loopback_) StartCallbackThread(thread_, &AudioDevice::StreamThreadBody, this);
}

AudioDevice::~AudioDevice()
{
    Shutdown();
}

// The thread is joined before Close destroys the sources it may be filling; the wait can include
// one 30 ms sleep. A second call, such as the destructor's after an explicit one, finds nothing
// left to join or close.
void AudioDevice::Shutdown()
{
    stop_ = true;
    if (thread_.thread.joinable()) thread_.thread.join();
    Close();
}

void AudioDevice::Close()
{
    if (!sourceNames_.empty()) {
        for (const uint32_t name : sourceNames_) alSourceStop(name);
        alDeleteSources(ALsizei(sourceNames_.size()), sourceNames_.data());
    }
    if (context_) {
        // Another device's context may be current by now (tests and tools make several).
        if (alcGetCurrentContext() == context_) alcMakeContextCurrent(nullptr);
        alcDestroyContext(context_);
        context_ = nullptr;
    }
    if (device_) {
        alcCloseDevice(device_);
        device_ = nullptr;
    }
    std::lock_guard guard(lock_);
    streams_.clear();
    walking_ = false;
    slots_.clear();
    sourceNames_.clear();
    sourceCount_ = 0;
}

void AudioDevice::StreamThreadBody(void* argument)
{
    auto& device = *static_cast<AudioDevice*>(argument);
    uint64_t previous = App::GetTimeMs();
    while (!device.stop_) {
        const uint64_t now = App::GetTimeMs();
        const float elapsed = float(double(now - previous) * 0.001);
        previous = now;
        device.RunStreamPass(elapsed);
        std::this_thread::sleep_for(kStreamPassInterval);
    }
}

// Holds the lock for the whole pass, so another thread cannot take a stream off the list while its
// Refill runs.
void AudioDevice::RunStreamPass(float elapsedSeconds)
{
    std::lock_guard guard(lock_);
    for (StreamedSound* stream : streams_) stream->Refill(elapsedSeconds);
}

// Searches the ring from the slot after lastSlot_: with 32 sources and lastSlot_ at 30 the order
// is 31, 0, 1 and so on to 30. The first source not playing wins. Otherwise the lowest priority
// strictly below the request is taken: for a request of 2 over priorities 2, 1, 0, 1 the threshold
// falls to 1, then 0, and the third is chosen. With none lower it returns sourceCount_, which
// callers treat as a refusal.
uint32_t AudioDevice::AcquireSource(int32_t priority)
{
    const auto n = uint32_t(sourceNames_.size());
    uint32_t best = sourceCount_;
    int32_t threshold = priority;
    for (uint32_t i = 1; i <= n; ++i) {
        const uint32_t index = (lastSlot_ + i) % n;
        if (!IsPlaying(sourceNames_[index])) {
            lastSlot_ = index;
            return index;
        }
        if (slots_[index].priority < threshold) {
            best = index;
            threshold = slots_[index].priority;
        }
    }
    if (best == sourceCount_) return best;
    alSourceStop(sourceNames_[best]);
    // Tells the owner of a looping sound that its source is gone. The int must therefore stay
    // valid as long as the slot points to it.
    if (slots_[best].ownerHandle) *slots_[best].ownerHandle = -1;
    lastSlot_ = best;
    return best;
}

// Needs a non-null sound and a source that is not playing, since OpenAL refuses a new AL_BUFFER on
// a playing source. Without a position the source sits at the origin relative to the listener, so
// it sounds the same wherever the listener is.
void AudioDevice::SetUpPlay(uint32_t index, const SoundHandle& sound, const SoundPosition* position, float gain,
                            float pitch, bool looping)
{
    const ALuint source = sourceNames_[index];
    alSourcei(source, AL_BUFFER, ALint(sound->Buffer().BufferName()));
    static constexpr float kOrigin[3] = {0, 0, 0};
    alSourcefv(source, AL_POSITION, position ? position->position : kOrigin);
    alSourcefv(source, AL_VELOCITY, position ? position->velocity : kOrigin);
    alSourcei(source, AL_SOURCE_RELATIVE, position ? AL_FALSE : AL_TRUE);
    alSourcef(source, AL_GAIN, gain);
    alSourcef(source, AL_PITCH, pitch);
    alSourcei(source, AL_LOOPING, looping ? AL_TRUE : AL_FALSE);
    alSourcePlay(source);
}

void AudioDevice::PlayUnpositioned(const SoundHandle& sound)
{
    if (!IsOpen() || !sound) return;
    const uint32_t index = AcquireSource(2);
    if (index == sourceCount_) return;
    SetUpPlay(index, sound, nullptr, backgroundFactor_ * effectsVolume_, 1.0f, false);
    slots_[index] = {nullptr, nullptr, 2};
}

// Keeps a pointer to position for Update to read, so the object must outlive the sound or be
// passed to StopSoundsAt first. With a background factor of 1, effects at 0.5 and volume at 0.8,
// AL_GAIN is set to 1.2.
void AudioDevice::PlayPositioned(const SoundHandle& sound, SoundPosition& position, int32_t priority, float volume,
                                 float pitch)
{
    if (!IsOpen() || !sound) return;
    const uint32_t index = AcquireSource(priority);
    if (index == sourceCount_) return;
    SetUpPlay(index, sound, &position, backgroundFactor_ * effectsVolume_ * volume * kPositionedGainBoost, pitch,
              false);
    slots_[index] = {&position, nullptr, priority};
}

void AudioDevice::PlayLoopingPositioned(const SoundHandle& sound, SoundPosition& position, int32_t* ownerHandle,
                                        int32_t priority, float volume)
{
    const uint32_t index = IsOpen() && sound ? AcquireSource(priority) : sourceCount_;
    if (index == sourceCount_) {
        if (ownerHandle) *ownerHandle = -1;
        return;
    }
    SetUpPlay(index, sound, &position, backgroundFactor_ * effectsVolume_ * volume * kPositionedGainBoost, 1.0f,
              true);
    slots_[index] = {&position, ownerHandle, priority};
    // Written last: if AcquireSource displaced a source with this same ownerHandle, it has just
    // set the int to -1, and the new index must win.
    if (ownerHandle) *ownerHandle = int32_t(index);
}

void AudioDevice::StopSoundsAt(const SoundPosition& position)
{
    for (uint32_t i = 0; i < slots_.size(); ++i) {
        if (slots_[i].followed != &position) continue;
        alSourceStop(sourceNames_[i]);
        slots_[i] = {nullptr, nullptr, 1};
    }
}

// An owner's handle of -1 converts to 4294967295, which is out of range, so stopping a sound that
// got no source does nothing.
void AudioDevice::StopSource(uint32_t index)
{
    if (index >= slots_.size()) return;
    alSourceStop(sourceNames_[index]);
    slots_[index] = {nullptr, nullptr, 1};
}

void StopObjectSounds(SoundPosition& position)
{
    if (position.device) position.device->StopSoundsAt(position);
}

void AudioDevice::Update(float elapsedSeconds)
{
    if (!IsOpen()) return;
    // A stream may unregister (and be destroyed) during its own update, and streams may
    // register during the walk: RemoveStream and AddStream keep walk_ on the next entry.
    walking_ = true;
    walk_ = 0;
    while (walk_ < streams_.size()) {
        StreamedSound* stream = streams_[walk_];
        ++walk_;
        stream->Update(elapsedSeconds);
    }
    walking_ = false;
    for (uint32_t i = 0; i < slots_.size(); ++i) {
        SourceSlot& slot = slots_[i];
        if (!slot.followed) continue;
        const ALuint source = sourceNames_[i];
        if (!IsPlaying(source)) {
            slot.followed = nullptr;
            alSourceStop(source);
        } else {
            alSourcefv(source, AL_POSITION, slot.followed->position);
            alSourcefv(source, AL_VELOCITY, slot.followed->velocity);
        }
    }
}

// Appended at the end, so a stream registered during Update's walk is still reached in that walk.
void AudioDevice::AddStream(StreamedSound* stream)
{
    std::lock_guard guard(lock_);
    streams_.push_back(stream);
}

// The erase waits for a running pass of the stream thread, so afterwards that thread no longer
// touches the stream. Example: while entry 2 is updated walk_ is 3; removing entry 2 makes it 2,
// where the former entry 3 now stands, and removing entry 5 leaves it at 3.
void AudioDevice::RemoveStream(StreamedSound* stream)
{
    size_t at = 0;
    while (at < streams_.size() && streams_[at] != stream) ++at;
    if (at == streams_.size()) return;
    std::lock_guard guard(lock_);
    streams_.erase(streams_.begin() + std::ptrdiff_t(at));
    // Entries after the erased one moved down: the walk's next entry moves with them
    // when it was one of them.
    if (walking_ && at < walk_) --walk_;
}

void AudioDevice::ApplyStreamGain(int kind, float gain)
{
    for (StreamedSound* stream : streams_)
        if (int(stream->Kind()) == kind) stream->SetGain(gain);
}

// The values are stored even when the device is closed. The listener belongs to the current
// context, hence MakeCurrent before the three calls.
void AudioDevice::SetListener(const std::array<float, 3>& position, const std::array<float, 3>& velocity,
                              const std::array<float, 6>& orientation)
{
    listenerPosition_ = position;
    listenerVelocity_ = velocity;
    listenerOrientation_ = orientation;
    if (!IsOpen()) return;
    std::lock_guard<std::recursive_mutex> guard(lock_);
    MakeCurrent();
    alListenerfv(AL_POSITION, position.data());
    alListenerfv(AL_VELOCITY, velocity.data());
    alListenerfv(AL_ORIENTATION, orientation.data());
}

void AudioDevice::SetMusicVolume(float volume)
{
    musicVolume_ = volume;
    if (!IsOpen()) return;
    ApplyStreamGain(int(StreamedSoundKind::Music), backgroundFactor_ * volume * musicFactor_);
}

void AudioDevice::SetEffectsVolume(float volume)
{
    effectsVolume_ = volume;
    if (!IsOpen()) return;
    ApplyStreamGain(int(StreamedSoundKind::Effects), backgroundFactor_ * volume);
    for (uint32_t i = 0; i < slots_.size(); ++i)
        if (slots_[i].followed)
            alSourcef(sourceNames_[i], AL_GAIN, backgroundFactor_ * volume * kPositionedGainBoost);
}

void AudioDevice::SetDialogueVolume(float volume)
{
    dialogueVolume_ = volume;
    if (!IsOpen()) return;
    ApplyStreamGain(int(StreamedSoundKind::Dialogue), backgroundFactor_ * volume);
}

void AudioDevice::Render(std::span<int16_t> samples)
{
    if (!IsOpen() || !loopback_) return;
    // Counts frames, not samples: in stereo, 960 values are 480 frames.
    alcRenderSamplesSOFT(device_, samples.data(), ALCsizei(samples.size() / 2));
}

namespace {
// Set by the first caller on any thread (the stream thread asks too), read by any.
std::atomic<AudioDevice*> g_process{nullptr};
}  // namespace

AudioDevice& GetAudioDevice()
{
    if (g_override) return *g_override;
    static AudioDevice device(ProcessAudioOptions());
    g_process.store(&device, std::memory_order_relaxed);
    return device;
}

// Unlike GetAudioDevice this builds nothing, so without an override it returns null before the
// first use.
AudioDevice* ExistingAudioDevice()
{
    return g_override != nullptr ? g_override : g_process.load(std::memory_order_relaxed);
}

void AudioDevice::MakeCurrent()
{
    if (context_) alcMakeContextCurrent(context_);
}

// Nested scopes restore what they replaced, so they must end in reverse order of creation.
ScopedAudioDevice::ScopedAudioDevice(AudioDevice& device) : previous_(g_override)
{
    g_override = &device;
    device.MakeCurrent();
}

ScopedAudioDevice::~ScopedAudioDevice()
{
    g_override = previous_;
    // The device in force again takes OpenAL back, the process's own included: left
    // without a current context, its next buffer or source would fail.
    if (AudioDevice* device = ExistingAudioDevice()) device->MakeCurrent();
}

}  // namespace Audio
