// Whole-file decoding, the memory callbacks and the sound resource.
#include "audio/SoundBuffer.h"

#include <gtest/gtest.h>

#include <AL/al.h>

#include <cstring>

#include "AudioTesting.h"
#include "Resource/Exception.h"
#include "file/Exceptions.h"
#include "support/ReportedErrors.h"

namespace Audio {
namespace {

using Testing::AudioTest;
using SoundBufferTest = AudioTest;

// Encodes short tones to Ogg, decodes them and compares what OpenAL reports with the rate,
// channels and length that were encoded. The tests work inwards from SoundBuffer to the read and
// seek callbacks that vorbisfile works through, then to one direct decode call, and end with the
// registry that shares decoded sounds by path. Tests on the fixture write their files with its
// Tone and Bytes helpers, while the closed-device and callback tests do without it.
struct BufferFacts {
    ALint channels = 0, bits = 0, rate = 0, size = 0;
};

BufferFacts FactsOf(uint32_t buffer)
{
    // The fields start at 0, so a query that OpenAL rejects leaves a value that no expectation
    // here accepts.
    BufferFacts facts;
    alGetBufferi(buffer, AL_CHANNELS, &facts.channels);
    alGetBufferi(buffer, AL_BITS, &facts.bits);
    alGetBufferi(buffer, AL_FREQUENCY, &facts.rate);
    alGetBufferi(buffer, AL_SIZE, &facts.size);
    return facts;
}

// Turns a load into its message, so one comparison covers both the throw and the wording. Another
// exception type passes through and fails the test, and a load that succeeds shows up as "(no
// error)" in the mismatch.
std::string ErrorText(const std::function<void()>& load)
{
    try {
        load();
    } catch (const Resource::Exception& error) {
        return error.what();
    }
    return "(no error)";
}

TEST_F(SoundBufferTest, DecodesMonoAndStereoWhole)
{
    struct Case {
        int32_t rate, channels;
        double seconds;
        bool stereo;
    };
    for (const Case c : {Case{22050, 1, 1.0, false}, Case{44100, 2, 0.5, true}}) {
        SoundBuffer buffer(Tone("tone.ogg", 440, c.rate, c.channels, c.seconds));
        buffer.Load();
        ASSERT_NE(buffer.BufferName(), 0u);
        EXPECT_EQ(buffer.IsStereo(), c.stereo);
        const BufferFacts facts = FactsOf(buffer.BufferName());
        EXPECT_EQ(facts.channels, c.channels);
        EXPECT_EQ(facts.bits, 16);
        EXPECT_EQ(facts.rate, c.rate);
        // 22050 frames × 1 channel × 2 bytes make 44100 for the mono tone; 44100 × 0.5 × 2 × 2
        // make 88200 for the stereo one.
        EXPECT_EQ(facts.size, int(c.rate * c.seconds) * c.channels * 2) << "every frame decoded";
    }
}

TEST_F(SoundBufferTest, BadFilesRaiseTheirResourceErrors)
{
    const std::vector<uint8_t> stereo = Tools::EncodeToneOgg({440, 44100, 2, 0.5, 0.5});
    const std::vector<uint8_t> three = Tools::EncodeToneOgg({440, 22050, 3, 0.2, 0.5});
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        std::string text;
    };
    // -132 is vorbisfile's OV_ENOTVORBIS, which an empty file gives as well as one filled with a
    // repeated byte. The three-channel file is valid Vorbis and is refused for its channel count
    // instead.
    const Case cases[] = {
        {"three.ogg", three, "\"three.ogg\": We don't support more than 2 channels"},
        {"empty.ogg", {}, "\"empty.ogg\": Vorbis couldn't open file empty.ogg: -132"},
        {"noise.ogg", std::vector<uint8_t>(500, 0x4F), "\"noise.ogg\": Vorbis couldn't open file noise.ogg: -132"},
        // Cut inside the last audio page: headers read, nothing to decode.
        {"cut.ogg", {stereo.begin(), stereo.begin() + std::ptrdiff_t(stereo.size() - 200)}, "\"cut.ogg\": Decoded no data"},
    };
    for (const Case& c : cases) {
        SoundBuffer buffer(Bytes(c.name, c.bytes));
        EXPECT_EQ(ErrorText([&] { buffer.Load(); }), c.text) << c.name;
        // A failed load leaves the name at 0, so callers can tell from it that there is nothing to
        // play.
        EXPECT_EQ(buffer.BufferName(), 0u);
    }
    // A missing file is checked by exception type, not by text: it comes from the file layer
    // before there are bytes to decode.
    SoundBuffer missing(L"missing.ogg");
    EXPECT_THROW(missing.Load(), File::FileNotFound);
}

TEST(SoundBuffer, ClosedDeviceLoadsNothingAndRaisesNothing)
{
    // The path below does not exist and would throw with an open device, so a quiet load shows
    // that the closed device decides the outcome.
    AudioDevice closed(AudioDeviceOptions{.noSound = true});
    ScopedAudioDevice use(closed);
    SoundBuffer buffer(L"not/even/there.ogg");
    EXPECT_NO_THROW(buffer.Load());
    EXPECT_EQ(buffer.BufferName(), 0u);
}

// Reads count whole elements, as fread does. With 10 bytes, size 4 and count 3, two elements fit:
// the result is 2, the offset moves to 8 and the last 2 bytes stay unread.
TEST(VorbisMemoryCallbacks, ReadSeekAndTellStayWithinTheBytes)
{
    const std::vector<uint8_t> bytes = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    // Each step from a fresh source at `start`: a read of size × count, or a seek.
    struct Case {
        const char* what;
        uint32_t start;
        bool seek;
        int64_t offset;
        int origin;
        size_t size, count;
        size_t expectRead;
        uint32_t expectOffset;
    };
    const Case cases[] = {
        {"whole elements only", 0, false, 0, 0, 4, 3, 2, 8},
        {"element larger than what is left", 8, false, 0, 0, 4, 1, 0, 8},
        {"read at the end", 10, false, 0, 0, 1, 5, 0, 10},
        {"read past the end", 4000, false, 0, 0, 1, 5, 0, 4000},
        {"zero size", 0, false, 0, 0, 0, 5, 0, 0},
        {"zero count", 0, false, 0, 0, 1, 0, 0, 0},
        {"seek from the start", 5, true, 3, SEEK_SET, 0, 0, 0, 3},
        {"seek from here", 5, true, 2, SEEK_CUR, 0, 0, 0, 7},
        {"seek from the end", 5, true, 0, SEEK_END, 0, 0, 0, 10},
        {"seek back from the end", 5, true, -4, SEEK_END, 0, 0, 0, 6},
        {"unknown origin", 5, true, 3, 7, 0, 0, 0, 5},
        {"only the low 32 bits", 0, true, (int64_t(1) << 32) + 2, SEEK_SET, 0, 0, 0, 2},
    };
    for (const Case& c : cases) {
        VorbisMemorySource source;
        source.bytes = bytes;
        source.readOffset = c.start;
        uint8_t out[16] = {};
        if (c.seek) {
            // The seek returns 0 even for an unknown origin, where the offset simply stays at 5.
            // The offset is cut to 32 bits, so 2^32 + 2 lands on 2.
            EXPECT_EQ(VorbisMemorySeek(&source, c.offset, c.origin), 0) << c.what;
        } else {
            EXPECT_EQ(VorbisMemoryRead(out, c.size, c.count, &source), c.expectRead) << c.what;
            // Skipped when nothing is read, because a start of 4000 would form a pointer far
            // outside the ten bytes.
            if (c.expectRead) EXPECT_EQ(std::memcmp(out, bytes.data() + c.start, c.expectRead * c.size), 0);
        }
        EXPECT_EQ(source.readOffset, c.expectOffset) << c.what;
        EXPECT_EQ(VorbisMemoryTell(&source), long(c.expectOffset)) << c.what;
    }
    VorbisMemorySource source;
    EXPECT_EQ(VorbisMemoryClose(&source), 0);
}

TEST_F(SoundBufferTest, DecodeStopsAtTheByteCountOrTheEnd)
{
    const std::wstring path = Tone("short.ogg", 440, 22050, 1, 0.5);
    for (const uint32_t asked : {1000u, 100000u}) {
        VorbisMemorySource source;
        OpenVorbisMemorySource(source, path);
        OggVorbis_File file;
        // The decoder keeps the address of source for its callbacks, so source has to outlive file
        // until ov_clear.
        ASSERT_EQ(ov_open_callbacks(&source, &file, nullptr, 0, VorbisMemoryCallbacks), 0);
        ALuint buffer = 0;
        alGenBuffers(1, &buffer);
        std::vector<uint8_t> scratch(asked);
        const uint32_t got = DecodeVorbisToBuffer(asked, file, buffer, PcmFormatFor(1), 22050, scratch.data());
        // Half a second at 22050 Hz is 11025 frames, or 22050 bytes. Asking for 1000 gives 1000;
        // asking for 100000 gives 22050.
        EXPECT_EQ(got, std::min(asked, 11025u * 2)) << asked;
        EXPECT_EQ(FactsOf(buffer).size, int(got));
        // At the end nothing more comes, and the buffer is left as it was.
        if (asked > 11025u * 2) EXPECT_EQ(DecodeVorbisToBuffer(asked, file, buffer, PcmFormatFor(1), 22050, scratch.data()), 0u);
        ov_clear(&file);
        alDeleteBuffers(1, &buffer);
    }
}

TEST_F(SoundBufferTest, SoundResourcesAreDecodedOncePerPath)
{
    const std::wstring path = Tone("click.ogg", 880, 22050, 1, 0.1);
    const auto first = GetSoundResource(path, sounds_);
    const auto second = GetSoundResource(path, sounds_);
    // The same pointer means the second request was answered from the registry and did not decode
    // again.
    EXPECT_EQ(first.Get(), second.Get());
    EXPECT_NE(first->Buffer().BufferName(), 0u);
    EXPECT_EQ(first->Buffer().Path(), path);

    // A failure is reported and thrown on; nothing is registered for it.
    TestSupport::ReportedErrors reported;
    EXPECT_THROW(GetSoundResource(Bytes("bad.ogg", {1, 2, 3}), sounds_), Resource::Exception);
    ASSERT_EQ(reported.texts().size(), 1u);
    EXPECT_EQ(reported.texts()[0], "\"bad.ogg\": Vorbis couldn't open file bad.ogg: -132");
    // The one entry is click.ogg, whose handles are still held here.
    EXPECT_EQ(sounds_.ResourceCount(), 1u);
}

}  // namespace
}  // namespace Audio
