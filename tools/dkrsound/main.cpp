// dkrsound: makes sample sounds and looks inside sound files with the game's own audio
// code, on OpenAL Soft's loopback device.
//   dkrsound make --tone HZ --rate R --channels C --seconds S OUT.ogg
//   dkrsound info FILE.ogg
//   dkrsound render --music A.ogg [--then B.ogg --switch-at T] [--delay D] --seconds S --out OUT.wav
#include <AL/al.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "ToneFile.h"
#include "audio/AudioDevice.h"
#include "audio/MusicPlayer.h"
#include "audio/SoundResources.h"
#include "audio/StreamedSound.h"
#include "platform/Bytes.h"
#include "platform/Text.h"
#include "support/ToolArgs.h"
#include "support/ToolUsage.h"

namespace {

// Runs one of three jobs from the command line: writing a tone file, printing how the audio code
// loads a sound, or recording the music player's mix as a WAV. main splits the words with Parse,
// then the job rejects unknown options and reads its values through the small helpers. Bad words
// throw UsageError, which main turns into the usage text, while encoding, loading and writing
// failures are printed by the job, which returns 1. Info and Render move the working folder to
// "/", so they resolve file names before that.
const Tools::ToolUsage kUsage("dkrsound", {
    {"make --tone HZ --rate R --channels C --seconds S OUT.ogg", "writes a sine tone as an Ogg Vorbis file"},
    {"info FILE.ogg", "a sound file as the game loads it"},
    {"render --music A.ogg [--then B.ogg --switch-at T] [--delay D] --seconds S --out OUT.wav",
     "the music player rendered on the loopback device"},
});

// The two constants describe the same step. Changing one alone makes the clock given to the player
// drift from the samples mixed.
constexpr double kFrameSeconds = 0.05;
constexpr uint32_t kFrameSamples = 2205;  // 0.05 s at 44.1 kHz

// Not derived from std::exception, so the handlers in the jobs that report content errors can't
// swallow it.
struct UsageError {};

// "--name value" pairs, then the words left over.
struct Arguments {
    // Keys keep their leading dashes, as in "--tone".
    std::map<std::string, std::string> options;
    std::vector<std::string> words;
};

Arguments Parse(int argc, char** argv, int from)
{
    Arguments parsed;
    for (int i = from; i < argc; ++i) {
        const std::string word = argv[i];
        if (word.rfind("--", 0) == 0) {
            // An option takes the next word whatever it looks like: "--tone --rate" gives --tone
            // the value "--rate". A repeated option, or one with no word after it, is bad usage.
            if (i + 1 >= argc || parsed.options.count(word)) throw UsageError{};
            parsed.options[word] = argv[++i];
        } else {
            parsed.words.push_back(word);
        }
    }
    return parsed;
}

// The option is required, and both bounds are allowed values.
double Number(const Arguments& args, const std::string& name, double low, double high)
{
    const auto found = args.options.find(name);
    if (found == args.options.end()) throw UsageError{};
    size_t used = 0;
    double value = 0;
    try {
        value = std::stod(found->second, &used);
    } catch (const std::exception&) {
        throw UsageError{};
    }
    // std::stod stops at the first character it can't use, so "5s" reads as 5 with one character
    // used and is refused here. The negated range test also refuses NaN, for which each comparison
    // is false.
    if (used != found->second.size() || !(value >= low && value <= high)) throw UsageError{};
    return value;
}

// An absent option gives nullopt, which keeps it apart from one given with an empty value.
std::optional<std::string> Text(const Arguments& args, const std::string& name)
{
    const auto found = args.options.find(name);
    if (found == args.options.end()) return std::nullopt;
    return found->second;
}

// An empty list refuses every option, which is how Info uses it.
void CheckKnown(const Arguments& args, std::initializer_list<const char*> known)
{
    for (const auto& [name, value] : args.options) {
        bool ok = false;
        for (const char* k : known) ok = ok || name == k;
        if (!ok) throw UsageError{};
    }
}

bool WriteFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    // A failed open leaves the stream in a failed state, so this one test covers both opening and
    // writing.
    return bool(out);
}

// Content paths are read below the current folder: every file given on the command line
// becomes a path below "/", the current folder from then on.
std::wstring ContentPath(const std::filesystem::path& file)
{
    // Must run before the working folder changes, since absolute() resolves against it. With
    // /home/me current, "a.ogg" becomes "home/me/a.ogg".
    return Platform::WideFromUtf8(std::filesystem::absolute(file).lexically_normal().relative_path().string());
}

long long Integer(const Arguments& args, const std::string& name, long long low, long long high)
{
    const auto found = args.options.find(name);
    if (found == args.options.end()) throw UsageError{};
    const std::optional<long long> value = Tools::WholeNumber(found->second, low, high);
    if (!value) throw UsageError{};
    return *value;
}

int Make(const Arguments& args)
{
    CheckKnown(args, {"--tone", "--rate", "--channels", "--seconds"});
    if (args.words.size() != 1) throw UsageError{};
    Tools::ToneSpec spec;
    spec.hz = Number(args, "--tone", 1, 100000);
    spec.rate = int32_t(Integer(args, "--rate", 8000, 192000));
    spec.channels = int32_t(Integer(args, "--channels", 1, 8));
    spec.seconds = Number(args, "--seconds", 0, 3600);
    std::vector<uint8_t> bytes;
    // The encoder may refuse a rate and channel count that passed the ranges above; that is an
    // error with status 1, not bad usage.
    try {
        bytes = Tools::EncodeToneOgg(spec);
    } catch (const std::exception& error) {
        std::cerr << "error: " << error.what() << "\n";
        return 1;
    }
    if (!WriteFile(args.words[0], bytes)) {
        std::cerr << "error: cannot write " << args.words[0] << "\n";
        return 1;
    }
    return 0;
}

// What the game makes of a file: the whole-file decode (channels, rate, frames) and the
// chunk its stream decodes at a time.
int Info(const Arguments& args)
{
    CheckKnown(args, {});
    if (args.words.size() != 1) throw UsageError{};
    const std::wstring path = ContentPath(args.words[0]);
    std::filesystem::current_path("/");
    Audio::AudioDevice device(Audio::AudioDeviceOptions{.loopback = true});
    Audio::ScopedAudioDevice use(device);
    try {
        // The buffer and the stream live inside the try block, so they are destroyed before the
        // device declared above.
        Audio::SoundBuffer buffer(path);
        buffer.Load();
        ALint channels = 0, rate = 0, size = 0;
        alGetBufferi(buffer.BufferName(), AL_CHANNELS, &channels);
        alGetBufferi(buffer.BufferName(), AL_FREQUENCY, &rate);
        alGetBufferi(buffer.BufferName(), AL_SIZE, &size);
        const Audio::StreamedSound stream(Audio::StreamedSoundKind::Effects, path, false);
        // The size is in bytes, at two bytes per sample: 176400 bytes in stereo are 44100 frames.
        std::cout << "channels " << channels << " rate " << rate << " frames " << size / (2 * channels) << " chunk "
                  << stream.ChunkSize() << "\n";
    } catch (const std::exception& error) {
        std::cerr << "error: " << error.what() << "\n";
        return 1;
    }
    return 0;
}

// A 44-byte header for 16-bit stereo. The sizes come before the samples, so the caller must know
// the data length in advance.
void PutWavHeader(Platform::ByteWriter& out, uint32_t dataBytes)
{
    out.U32(0x46464952);  // "RIFF"
    // The RIFF size leaves out its own first 8 bytes: 44 - 8 = 36, plus the data.
    out.U32(36 + dataBytes);
    out.U32(0x45564157);  // "WAVE"
    out.U32(0x20746D66);  // "fmt "
    out.U32(16);
    out.U16(1);  // PCM
    out.U16(2);
    out.U32(Audio::AudioDevice::kLoopbackRate);
    // Bytes per second: each frame is two channels of two bytes, the 4 that is also written next
    // as the frame size.
    out.U32(Audio::AudioDevice::kLoopbackRate * 4);
    out.U16(4);
    out.U16(16);
    out.U32(0x61746164);  // "data"
    out.U32(dataBytes);
}

// The music player on the loopback device: each 0.05 s frame starts what is due, mixes
// the frame, runs one stream pass and one device update.
int Render(const Arguments& args)
{
    CheckKnown(args, {"--music", "--then", "--switch-at", "--delay", "--seconds", "--out"});
    if (!args.words.empty()) throw UsageError{};
    const std::optional<std::string> music = Text(args, "--music");
    const std::optional<std::string> then = Text(args, "--then");
    const std::optional<std::string> out = Text(args, "--out");
    // --then and --switch-at go together: both or neither.
    if (!music || !out || then.has_value() != args.options.count("--switch-at")) throw UsageError{};
    const double seconds = Number(args, "--seconds", 0, 3600);
    const double delay = args.options.count("--delay") ? Number(args, "--delay", 0, 3600) : 0.0;
    const double switchAt = then ? Number(args, "--switch-at", 0, 3600) : 0.0;
    // Made absolute while the caller's folder is still current; later a relative name would land
    // below "/".
    const std::filesystem::path outPath = std::filesystem::absolute(*out);
    const std::wstring first = ContentPath(*music);
    const std::wstring second = then ? ContentPath(*then) : std::wstring();
    std::filesystem::current_path("/");

    Audio::AudioDevice device(Audio::AudioDeviceOptions{.loopback = true});
    Audio::ScopedAudioDevice use(device);
    if (!device.IsOpen()) {
        std::cerr << "error: no loopback audio device\n";
        return 1;
    }
    Platform::ByteWriter wav;
    // Rounded to whole steps: 1 second gives 20 frames and 20 * 2205 * 4 = 176400 data bytes,
    // while 1.02 seconds also gives 20.
    const auto frames = uint32_t(std::llround(seconds / kFrameSeconds));
    PutWavHeader(wav, frames * kFrameSamples * 4);
    try {
        Audio::MusicPlayer player;
        bool started = false, switched = false;
        // Left and right interleaved, so two values per sample frame.
        std::vector<int16_t> samples(kFrameSamples * 2);
        for (uint32_t i = 0; i < frames; ++i) {
            // The small addition keeps a product that falls a hair below the typed time from
            // delaying a start by a whole frame. A delay of 0.12 starts at frame 3, at 0.15 s.
            const double now = i * kFrameSeconds + 1e-9;
            if (!started && now >= delay) {
                started = true;
                player.SetTrack(first);
                player.Start();
            }
            // The switch waits for the first track. With a delay of 2 and a switch at 1, both
            // happen in frame 40, the second track right after the first.
            if (then && started && !switched && now >= switchAt) {
                switched = true;
                player.SetTrack(second);
                player.Start();
            }
            device.Render(samples);
            // Every pass appends the full buffer, 4410 values of two bytes, so the data ends up as
            // long as the header promised.
            for (const int16_t sample : samples) wav.I16(sample);
            device.RunStreamPass(float(kFrameSeconds));
            device.Update(float(kFrameSeconds));
        }
    } catch (const std::exception& error) {
        std::cerr << "error: " << error.what() << "\n";
        return 1;
    }
    // Written only after the last frame, so an error while rendering leaves the output file
    // untouched.
    if (!WriteFile(outPath, wav.Data())) {
        std::cerr << "error: cannot write " << outPath.string() << "\n";
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    // Checked before Parse, which would take a lone "--" word for an option without its value.
    if (Tools::ToolUsage::Asked(argc, argv)) return kUsage.Help();
    try {
        if (argc < 2) throw UsageError{};
        const std::string command = argv[1];
        const Arguments args = Parse(argc, argv, 2);
        if (command == "make") return Make(args);
        if (command == "info") return Info(args);
        if (command == "render") return Render(args);
        // An unknown command ends the same way as bad options.
        throw UsageError{};
    } catch (const UsageError&) {
        return kUsage.Bad();
    }
}
