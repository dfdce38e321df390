// Whole-file Vorbis decoding from memory into OpenAL buffers.
#include "audio/SoundBuffer.h"

#include <AL/al.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "Resource/Exception.h"
#include "audio/AudioDevice.h"
#include "file/FileAccess.h"

namespace Audio {

namespace {

VorbisMemorySource& SourceOf(void* source)
{
    return *static_cast<VorbisMemorySource*>(source);
}

// Closes the decoder on every way out of a load.
struct DecoderGuard {
    OggVorbis_File* file = nullptr;
    ~DecoderGuard()
    {
        if (file) ov_clear(file);
    }
};

}  // namespace

const ov_callbacks VorbisMemoryCallbacks = {VorbisMemoryRead, VorbisMemorySeek, VorbisMemoryClose, VorbisMemoryTell};

void OpenVorbisMemorySource(VorbisMemorySource& source, const std::wstring& path)
{
    // bytes is a view into the stream's memory, so the source has to keep file for as long as the
    // decoder reads.
    source.file = File::OpenFileStream(path);
    source.bytes = source.file->Bytes();
    source.readOffset = 0;
}

// Works like fread: only whole items are copied and their number is returned. With 10 bytes left,
// size 4 and count 5, two items fit, so 8 bytes are copied and 2 is returned.
size_t VorbisMemoryRead(void* destination, size_t size, size_t count, void* source)
{
    if (size == 0 || count == 0) return 0;
    VorbisMemorySource& from = SourceOf(source);
    const size_t length = from.bytes.size();
    // A seek can leave the offset past the end. Testing that first keeps the unsigned subtraction
    // from wrapping to a huge length.
    const size_t available = from.readOffset >= length ? 0 : (length - from.readOffset) / size;
    const size_t n = std::min(count, available);
    if (n == 0) return 0;
    std::memcpy(destination, from.bytes.data() + from.readOffset, n * size);
    from.readOffset += uint32_t(n * size);
    return n;
}

int VorbisMemorySeek(void* source, ogg_int64_t offset, int origin)
{
    VorbisMemorySource& from = SourceOf(source);
    // Only the low 32 bits count; a position outside the file reads as its end.
    const auto low = uint32_t(uint64_t(offset));
    switch (origin) {
    case SEEK_SET: from.readOffset = low; break;
    case SEEK_CUR: from.readOffset += low; break;
    // Negative offsets work through 32-bit wrap-around: -100 from the end of a 1000-byte file
    // gives offset 900.
    case SEEK_END: from.readOffset = uint32_t(from.bytes.size()) + low; break;
    default: break;
    }
    // Success tells libvorbisfile that the source is seekable, which ov_pcm_total needs in order
    // to give Decode a length.
    return 0;
}

// The bytes belong to the VorbisMemorySource, so ov_clear has nothing to release through this
// callback.
int VorbisMemoryClose(void*)
{
    return 0;
}

long VorbisMemoryTell(void* source)
{
    return long(SourceOf(source).readOffset);
}

int PcmFormatFor(int channels)
{
    return channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16;
}

uint32_t DecodeVorbisToBuffer(uint32_t byteCount, OggVorbis_File& file, uint32_t buffer, int format,
                              int32_t sampleRate, uint8_t* scratch)
{
    uint32_t total = 0;
    while (total < byteCount) {
        int section = 0;
        // One ov_read call usually gives far less than was asked for, hence the loop. The
        // arguments 0, 2, 1 ask for little-endian, 16-bit, signed samples.
        const long read = ov_read(&file, reinterpret_cast<char*>(scratch + total), int(byteCount - total), 0, 2, 1,
                                  &section);
        // Zero is the end of the stream and a negative value an error. Both end the loop, and
        // whatever was decoded before is still handed to OpenAL.
        if (read <= 0) break;
        total += uint32_t(read);
    }
    if (total == 0) return 0;
    // Clears any older error, so that the check below speaks for alBufferData alone.
    alGetError();
    alBufferData(buffer, format, scratch, ALsizei(total), sampleRate);
    return alGetError() == AL_NO_ERROR ? total : 0;
}

SoundBuffer::~SoundBuffer()
{
    // Shutdown frees the context that OpenAL calls go to, so after it the name is simply dropped.
    if (buffer_ != 0 && GetAudioDevice().IsOpen()) alDeleteBuffers(1, &buffer_);
}

void SoundBuffer::Load()
{
    if (!GetAudioDevice().IsOpen()) return;
    VorbisMemorySource source;
    OpenVorbisMemorySource(source, path_);
    Decode(source);
}

void SoundBuffer::LoadBytes(std::span<const uint8_t> bytes)
{
    if (!GetAudioDevice().IsOpen()) return;
    VorbisMemorySource source;
    // file stays null here. The caller's bytes need to last only for this call, because OpenAL
    // keeps its own copy of the decoded samples.
    source.bytes = bytes;
    Decode(source);
}

void SoundBuffer::Decode(VorbisMemorySource& source)
{
    // Always throws, so the code after a failed check can rely on what was checked.
    const auto fail = [&](auto&&... parts) {
        Resource::Exception error(path_);
        (error << ... << parts);
        throw error;
    };
    OggVorbis_File file;
    const int opened = ov_open_callbacks(&source, &file, nullptr, 0, VorbisMemoryCallbacks);
    if (opened != 0) fail(L"Vorbis couldn't open file ", path_, L": ", opened);
    // Set up only after a successful open, since libvorbisfile cleans up after a failed one
    // itself.
    DecoderGuard guard{&file};
    const vorbis_info* info = ov_info(&file, -1);
    if (!info) fail(L"Couldn't get file info for ", path_);
    if (info->channels > 2) fail(L"We don't support more than 2 channels");
    // The total may be negative (an error) and its byte size overflows 32 bits for long
    // files: computed in 64 bits and bounded before anything is allocated.
    const int64_t samples = ov_pcm_total(&file, -1);
    const int64_t size = samples * info->channels * 2;
    // The size is samples per channel times channels times 2 bytes: ten seconds of 44.1 kHz stereo
    // is 441000 * 2 * 2 = 1764000 bytes. The 64 MiB limit is reached after about 380 seconds of
    // such sound.
    if (samples <= 0 || size <= 0 || uint64_t(size) > kMaxDecodedBytes) fail(L"Decoded no data");
    stereo_ = info->channels > 1 ? 1 : 0;
    ALuint name = 0;
    alGetError();
    alGenBuffers(1, &name);
    if (const ALenum e = alGetError(); e != AL_NO_ERROR) fail(L"Unable to create a buffer: ", e);
    std::vector<uint8_t> scratch(static_cast<size_t>(size));
    const uint32_t decoded =
        DecodeVorbisToBuffer(uint32_t(size), file, name, PcmFormatFor(info->channels), int32_t(info->rate),
                             scratch.data());
    if (decoded == 0) {
        // Only the local variable holds the new name yet, so it has to be deleted before fail
        // throws.
        alDeleteBuffers(1, &name);
        fail(L"Decoded no data");
    }
    // The old buffer goes only once the new one is filled; a load that fails earlier leaves
    // buffer_ as it was.
    if (buffer_ != 0) alDeleteBuffers(1, &buffer_);
    buffer_ = name;
}

}  // namespace Audio
