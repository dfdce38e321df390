// Sounds decoded whole from Ogg Vorbis in memory into one OpenAL buffer, and the memory
// callbacks and chunk decoder that the streamed sounds share.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include <vorbis/vorbisfile.h>

#include "file/FileAccess.h"

namespace Audio {

// The most PCM one sound may decode to: a bigger total is refused as "Decoded no data".
inline constexpr uint64_t kMaxDecodedBytes = 64ull << 20;

// The data source handed to libvorbisfile: a file's bytes in memory, read in place.
struct VorbisMemorySource {
    std::unique_ptr<File::FileStream> file;  // owner of `bytes` when opened from a path
    std::span<const uint8_t> bytes;
    uint32_t readOffset = 0;
};

// Opens `path` (pack, else disk) into the source, read offset 0; File::FileNotFound
// when it is nowhere.
void OpenVorbisMemorySource(VorbisMemorySource& source, const std::wstring& path);

size_t VorbisMemoryRead(void* destination, size_t size, size_t count, void* source);
int VorbisMemorySeek(void* source, ogg_int64_t offset, int origin);
int VorbisMemoryClose(void* source);
long VorbisMemoryTell(void* source);
extern const ov_callbacks VorbisMemoryCallbacks;

// Decodes up to `byteCount` bytes of 16-bit PCM into `scratch` and hands them to the
// OpenAL buffer; the bytes put there, or 0 (nothing decoded, or OpenAL refused them).
uint32_t DecodeVorbisToBuffer(uint32_t byteCount, OggVorbis_File& file, uint32_t buffer, int format,
                              int32_t sampleRate, uint8_t* scratch);

// AL_FORMAT_MONO16 for one channel, else AL_FORMAT_STEREO16.
int PcmFormatFor(int channels);

class SoundBuffer {
public:
    explicit SoundBuffer(std::wstring path) : path_(std::move(path)) {}
    ~SoundBuffer();
    SoundBuffer(const SoundBuffer&) = delete;
    SoundBuffer& operator=(const SoundBuffer&) = delete;

    // Decodes the whole file into a new OpenAL buffer; nothing while the audio device
    // is closed. Failures are Resource::Exception named after the path.
    void Load();
    // The same over bytes already in memory (named after the path all the same).
    void LoadBytes(std::span<const uint8_t> bytes);

    const std::wstring& Path() const { return path_; }
    uint32_t BufferName() const { return buffer_; }
    bool IsStereo() const { return stereo_ != 0; }

private:
    void Decode(VorbisMemorySource& source);

    std::wstring path_;
    uint32_t buffer_ = 0;
    uint8_t stereo_ = 0;
};

}  // namespace Audio
