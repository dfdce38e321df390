// Streamed sounds: opening, the per-frame update, refills, fades and gains.
#include "audio/StreamedSound.h"

#include <AL/al.h>

#include <algorithm>

#include "Resource/Exception.h"
#include "audio/AudioDevice.h"

namespace Audio {

namespace {

// The largest quarter second a header may ask for: a forged sample rate must not make
// the chunk allocation unbounded.
constexpr uint64_t kMaxChunkBytes = 4ull << 20;

bool DeviceOpen()
{
    return GetAudioDevice().IsOpen();
}

// Streams each part into an exception named by the path, in argument order, so a message can end
// in an OpenAL or Vorbis error code.
[[noreturn]] void Fail(const std::wstring& path, auto&&... parts)
{
    Resource::Exception error(path);
    (error << ... << parts);
    throw error;
}

}  // namespace

StreamedSound::StreamedSound(StreamedSoundKind kind, std::wstring path, bool looping)
    : looping_(looping), kind_(kind), path_(std::move(path))
{
    if (!Begin()) return;
    // OpenAL positions only mono sources in space, so only these need pinning to the listener:
    // relative to it, at offset zero and at rest.
    if (channels_ == 1) {
        alSource3f(source_, AL_POSITION, 0, 0, 0);
        alSource3f(source_, AL_VELOCITY, 0, 0, 0);
        alSourcei(source_, AL_SOURCE_RELATIVE, AL_TRUE);
    }
}

StreamedSound::StreamedSound(std::wstring path, const float position[3], const float velocity[3])
    : looping_(false), kind_(StreamedSoundKind::Dialogue), path_(std::move(path))
{
    if (!Begin()) return;
    // World units to the audio coordinate system: metres, z pointing the other way.
    alSourcei(source_, AL_SOURCE_RELATIVE, AL_FALSE);
    // A position of (250, 100, 300) becomes (2.5, 1, -3). The velocity is scaled and mirrored in
    // the same way, so that it matches the direction of movement.
    alSource3f(source_, AL_POSITION, position[0] * 0.01f, position[1] * 0.01f, position[2] * -0.01f);
    alSource3f(source_, AL_VELOCITY, velocity[0] * 0.01f, velocity[1] * 0.01f, velocity[2] * -0.01f);
}

bool StreamedSound::Begin()
{
    OpenVorbisMemorySource(sourceData_, path_);
    if (!DeviceOpen()) return false;
    try {
        Open();
    } catch (...) {
        // The destructor does not run for a constructor that throws.
        Release();
        throw;
    }
    return true;
}

StreamedSound::~StreamedSound()
{
    *alive_ = false;
    Release();
}

// Works on a half-built stream as well as a finished one, because each step checks that its object
// exists. The stream leaves the device before its OpenAL objects go, and the source goes before
// its buffers, since OpenAL refuses to delete buffers still queued on a source. The cleared names
// make a second call do nothing.
void StreamedSound::Release()
{
    if (DeviceOpen()) {
        if (registered_) {
            alSourceStop(source_);
            GetAudioDevice().RemoveStream(this);
        }
        if (source_ != 0) alDeleteSources(1, &source_);
        if (buffers_[0] != 0) alDeleteBuffers(kBufferCount, buffers_);
    }
    registered_ = false;
    source_ = 0;
    std::fill(std::begin(buffers_), std::end(buffers_), 0u);
    // The decoder holds only memory: it goes even when the device went first.
    if (vorbis_) {
        ov_clear(vorbis_.get());
        vorbis_.reset();
    }
}

void StreamedSound::Open()
{
    // Clears any error left by earlier calls, so that the checks below report only their own.
    alGetError();
    alGenBuffers(kBufferCount, buffers_);
    if (const ALenum e = alGetError(); e != AL_NO_ERROR) {
        // The names stay zero after a failed generation, so Release does not try to delete them.
        std::fill(std::begin(buffers_), std::end(buffers_), 0u);
        Fail(path_, L"Unable to create buffer: ", e);
    }
    alGenSources(1, &source_);
    if (const ALenum e = alGetError(); e != AL_NO_ERROR) {
        source_ = 0;
        Fail(path_, L"Unable to create source: ", e);
    }
    auto vorbis = std::make_unique<OggVorbis_File>();
    // The decoder keeps a pointer to sourceData_, which must therefore stay in place for as long
    // as vorbis_ is open. It moves into the member only after opening succeeds, so Release never
    // clears a decoder that failed to open.
    if (const int r = ov_open_callbacks(&sourceData_, vorbis.get(), nullptr, 0, VorbisMemoryCallbacks); r != 0)
        Fail(path_, L"Vorbis couldn't open file: ", r);
    vorbis_ = std::move(vorbis);
    const vorbis_info* info = ov_info(vorbis_.get(), -1);
    if (!info) Fail(path_, L"Couldn't get file info");
    if (info->channels > 2) Fail(path_, L"We don't support more than 2 channels");
    // Whole frames in a quarter second, times channels, times two bytes a sample: 44100 Hz stereo
    // gives 11025 * 2 * 2 = 44100 bytes.
    const uint64_t chunk = uint64_t(info->rate / 4) * uint64_t(info->channels) * 2;
    if (chunk > kMaxChunkBytes) Fail(path_, L"Couldn't get file info");
    channels_ = info->channels;
    format_ = PcmFormatFor(info->channels);
    sampleRate_ = int32_t(info->rate);
    length_ = float(ov_time_total(vorbis_.get(), -1));
    chunkSize_ = uint32_t(chunk);
    scratch_.assign(chunkSize_, 0);
    // A sound too short for three chunks ends this loop early, and only the filled buffers are
    // queued.
    int filled = 0;
    while (filled < kBufferCount && DecodeChunk(buffers_[filled]) != 0) ++filled;
    if (filled > 0) alSourceQueueBuffers(source_, filled, buffers_);
}

uint32_t StreamedSound::DecodeChunk(uint32_t buffer)
{
    return DecodeVorbisToBuffer(chunkSize_, *vorbis_, buffer, format_, sampleRate_, scratch_.data());
}

// The gain is a product: for music with background 1, volume 0.8, factor 0.5 and scale 0.5 it is
// 0.2. A later change of the device's volumes does not reach the stream by itself, only through
// another Play or SetGain.
void StreamedSound::Play(float scale)
{
    AudioDevice& device = GetAudioDevice();
    if (!device.IsOpen()) return;
    const float background = device.BackgroundFactor();
    float base = 0;
    switch (kind_) {
    case StreamedSoundKind::Effects: base = background * device.EffectsVolume(); break;
    case StreamedSoundKind::Music: base = background * device.MusicVolume() * device.MusicFactor(); break;
    case StreamedSoundKind::Dialogue: base = background * device.DialogueVolume(); break;
    }
    {
        // The stream thread reads the target gain when a fade ends.
        std::lock_guard guard(lock_);
        targetGain_ = base * scale;
        // With a fade-in pending the source starts silent and Refill raises it, so FadeIn belongs
        // before Play.
        alSourcef(source_, AL_GAIN, fadeState_ == FadeState::In ? 0.0f : targetGain_);
        feeding_ = true;
    }
    // With a delay set, Update starts the source once the delay has run out.
    if (startDelay_ <= 0) alSourcePlay(source_);
    if (!registered_) {
        registered_ = true;
        device.AddStream(this);
    }
}

void StreamedSound::Stop()
{
    if (!registered_) return;
    if (DeviceOpen()) {
        {
            // Clearing feeding_ and stopping happen under one lock. Otherwise Refill could find
            // the source stopped but still fed, take it for starved and start it again. The lock
            // is dropped before RemoveStream because Refill takes it while the device lock is
            // already held, and the opposite order could deadlock.
            std::lock_guard guard(lock_);
            feeding_ = false;
            alSourceStop(source_);
        }
        GetAudioDevice().RemoveStream(this);
    }
    registered_ = false;
}

void StreamedSound::Update(float elapsedSeconds)
{
    // Keeps the flag readable after a listener has destroyed this object; no member may be touched
    // once it reads false.
    const std::shared_ptr<bool> alive = alive_;
    if (startDelay_ > 0) {
        startDelay_ -= elapsedSeconds;
        if (startDelay_ > 0) return;
        // Exactly zero keeps later frames out of this branch, so the start is announced once per
        // delay.
        startDelay_ = 0;
        alSourcePlay(source_);
        const std::vector<StreamedSoundListener*> told = listeners_;
        for (StreamedSoundListener* listener : told) {
            listener->OnStreamStarted(*this);
            if (!*alive) return;
        }
        return;
    }
    if (DeviceOpen()) {
        ALint state = 0;
        alGetSourcei(source_, AL_SOURCE_STATE, &state);
        if (state == AL_PLAYING) return;
        // Stopped while still fed: the stream pass decides whether it starved or ended.
        std::lock_guard guard(lock_);
        if (state == AL_STOPPED && feeding_) return;
    }
    // A copy: listeners may remove themselves; once one destroys the stream the others
    // are not told about a stream that is gone.
    const std::vector<StreamedSoundListener*> told = listeners_;
    for (StreamedSoundListener* listener : told) {
        listener->OnStreamFinished(*this);
        if (!*alive) return;
    }
}

void StreamedSound::Refill(float elapsedSeconds)
{
    if (!DeviceOpen()) return;
    std::lock_guard guard(lock_);
    ALint state = 0;
    alGetSourcei(source_, AL_SOURCE_STATE, &state);
    // A source the passes could not keep fed (this thread held off for longer than the
    // queue lasts) has stopped on its own: refilled, it plays on from where it starved;
    // with nothing left to queue it has ended.
    const bool starved = state == AL_STOPPED && feeding_;
    if (state != AL_PLAYING && !starved) return;
    if (fadeState_ != FadeState::None && !starved) {
        fadeElapsed_ += elapsedSeconds;
        float gain = 0;
        // This also catches a duration of zero, so the divisions below never divide by zero.
        if (fadeElapsed_ >= fadeDuration_) {
            const bool stopping = fadeState_ == FadeState::Out;
            if (stopping) {
                alSourceStop(source_);
                feeding_ = false;
            }
            fadeState_ = FadeState::None;
            // After a fade-out the source is already stopped, so restoring the gain is not heard.
            alSourcef(source_, AL_GAIN, targetGain_);
            // Stopping marks every queued buffer processed: refilling them now would move
            // the decoder (the position a music track resumes from) 0.75 s past its queue.
            if (stopping) return;
            gain = targetGain_;
        } else if (fadeState_ == FadeState::In) {
            // From 0.2 towards 0.8, one second into four: 0.6 * 1 / 4 + 0.2 = 0.35.
            gain = (targetGain_ - fadeStartGain_) * fadeElapsed_ / fadeDuration_ + fadeStartGain_;
        } else {
            // From 0.8, three seconds into four: (1 - 0.75) * 0.8 = 0.2.
            gain = (1 - fadeElapsed_ / fadeDuration_) * fadeStartGain_;
        }
        alSourcef(source_, AL_GAIN, gain);
    }
    ALint processed = 0;
    alGetSourcei(source_, AL_BUFFERS_PROCESSED, &processed);
    int queued = 0;
    for (ALint i = 0; i < processed; ++i) {
        ALuint buffer = 0;
        alSourceUnqueueBuffers(source_, 1, &buffer);
        uint32_t got = DecodeChunk(buffer);
        // At the end of a looping sound the decoder rewinds and the same buffer takes the first
        // chunk, so the queue carries on without a gap.
        if (got == 0 && looping_) {
            ov_raw_seek(vorbis_.get(), 0);
            got = DecodeChunk(buffer);
        }
        // A buffer that got no data stays off the queue. At the end of a sound that does not loop
        // the queue thus drains and the source stops; a later pass finds nothing to queue and
        // clears feeding_, after which Update reports the finish.
        if (got != 0) {
            alSourceQueueBuffers(source_, 1, &buffer);
            ++queued;
        }
    }
    if (!starved) return;
    if (queued > 0) {
        alSourcePlay(source_);
    } else {
        feeding_ = false;
    }
}

void StreamedSound::FadeOut(float seconds)
{
    if (!DeviceOpen()) return;
    std::lock_guard guard(lock_);
    fadeElapsed_ = 0;
    fadeDuration_ = seconds;
    fadeState_ = FadeState::Out;
    // Starting from the gain in effect avoids a jump when a fade-in is cut short. The target gain
    // is kept for after the stop.
    alGetSourcef(source_, AL_GAIN, &fadeStartGain_);
}

void StreamedSound::FadeIn(float seconds)
{
    std::lock_guard guard(lock_);
    fadeElapsed_ = 0;
    fadeDuration_ = seconds;
    fadeStartGain_ = 0;
    if (DeviceOpen()) {
        ALint state = 0;
        alGetSourcei(source_, AL_SOURCE_STATE, &state);
        // A playing source fades from its present gain; any other starts from zero, as Play sets
        // it.
        if (state == AL_PLAYING) alGetSourcef(source_, AL_GAIN, &fadeStartGain_);
    }
    fadeState_ = FadeState::In;
}

void StreamedSound::SetGain(float gain)
{
    std::lock_guard guard(lock_);
    // During a fade Refill owns the source's gain, so only the target changes here.
    if (fadeState_ == FadeState::None && DeviceOpen()) alSourcef(source_, AL_GAIN, gain);
    targetGain_ = gain;
}

double StreamedSound::Tell()
{
    if (!DeviceOpen() || !vorbis_) return 0;
    std::lock_guard guard(lock_);
    return ov_time_tell(vorbis_.get());
}

// Moves only the decoder: chunks already queued, up to 0.75 s, are still heard before the new
// position. The lock keeps Refill from decoding meanwhile.
void StreamedSound::Seek(double seconds)
{
    if (!DeviceOpen() || !vorbis_) return;
    std::lock_guard guard(lock_);
    ov_time_seek(vorbis_.get(), seconds);
}

// Update walks a copy of the list, so a removal made during its round takes effect from the next
// one.
void StreamedSound::RemoveListener(StreamedSoundListener* listener)
{
    listeners_.erase(std::remove(listeners_.begin(), listeners_.end(), listener), listeners_.end());
}

float StreamedSound::TargetGain()
{
    std::lock_guard guard(lock_);
    return targetGain_;
}

FadeState StreamedSound::Fade()
{
    std::lock_guard guard(lock_);
    return fadeState_;
}

int StreamedSound::QueuedBuffers() const
{
    if (!DeviceOpen() || source_ == 0) return 0;
    ALint queued = 0;
    alGetSourcei(source_, AL_BUFFERS_QUEUED, &queued);
    return queued;
}

// A starved source also gives false here, although Refill may soon start it again.
bool StreamedSound::IsSourcePlaying() const
{
    if (!DeviceOpen() || source_ == 0) return false;
    ALint state = 0;
    alGetSourcei(source_, AL_SOURCE_STATE, &state);
    return state == AL_PLAYING;
}

}  // namespace Audio
