// Ogg Vorbis files of one sine tone, written with libvorbisenc: the sample sounds of the
// audio tests, the benchmark and `dkrsound make`.
#pragma once

#include <cstdint>
#include <vector>

namespace Tools {

struct ToneSpec {
    double hz = 440;
    int32_t rate = 44100;
    int32_t channels = 1;
    double seconds = 1;
    double amplitude = 0.5;
};

// The whole file; the stream serial is fixed, so the same spec gives the same bytes.
// Throws std::runtime_error when the encoder refuses the rate or channel count.
std::vector<uint8_t> EncodeToneOgg(const ToneSpec& spec);

}  // namespace Tools
