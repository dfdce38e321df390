// The sound tool, run as a person runs it.
#include <gtest/gtest.h>

#include "AudioTesting.h"
#include "platform/Bytes.h"

namespace {

// Runs the built tool as a separate process in the given folder and hands back its exit status and
// its two output streams, so the tests see what a user at a shell would see. Relative file names
// in the arguments are resolved in that folder; an empty folder will do when the names are
// absolute. The program's path is worked out once, at the first call.
TestSupport::ProgramRun Dkrsound(const std::vector<std::string>& args, const std::filesystem::path& folder)
{
    static const std::filesystem::path program = TestSupport::BuildDir() / "tools" / "dkrsound" / "dkrsound";
    return TestSupport::RunProgram(program, args, folder);
}

TEST(Dkrsound, MakesFilesThatInfoDescribes)
{
    TestSupport::TempDir dir;
    struct Case {
        std::vector<std::string> make;
        std::string info;
    };
    // The frames are the rate times the seconds: 44100 * 0.5 = 22050. The chunk figures agree with
    // a quarter second of 16-bit samples in bytes: 22050 * 2 / 4 = 11025, cut to the whole sample
    // at 11024, and 44100 * 4 / 4 = 44100.
    const Case cases[] = {
        {{"--tone", "440", "--rate", "22050", "--channels", "1", "--seconds", "1"},
         "channels 1 rate 22050 frames 22050 chunk 11024\n"},
        {{"--tone", "660", "--rate", "44100", "--channels", "2", "--seconds", "0.5"},
         "channels 2 rate 44100 frames 22050 chunk 44100\n"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"make"};
        args.insert(args.end(), c.make.begin(), c.make.end());
        args.push_back("out.ogg");
        const auto made = Dkrsound(args, dir.Path());
        ASSERT_EQ(made.status, 0) << made.err;
        const auto info = Dkrsound({"info", (dir / "out.ogg").string()}, {});
        EXPECT_EQ(info.status, 0) << info.err;
        EXPECT_EQ(info.out, c.info);
        // The same tone twice gives the same bytes.
        const auto first = TestSupport::ReadFileBytes(dir / "out.ogg");
        // This overwrites out.ogg, which is why the first bytes were read before the second run.
        ASSERT_EQ(Dkrsound(args, dir.Path()).status, 0);
        EXPECT_EQ(TestSupport::ReadFileBytes(dir / "out.ogg"), first);
    }
}

TEST(Dkrsound, ReportsBadFilesAndBadUsage)
{
    TestSupport::TempDir dir;
    // The tool is willing to make a file of three channels; it is reading one that gets refused,
    // so the test can make its own bad input.
    ASSERT_EQ(Dkrsound({"make", "--tone", "440", "--rate", "22050", "--channels", "3", "--seconds", "0.2", "three.ogg"},
                       dir.Path())
                  .status,
              0);
    TestSupport::WriteFileBytes(dir / "empty.ogg", {});
    const auto three = Dkrsound({"info", "three.ogg"}, dir.Path());
    EXPECT_EQ(three.status, 1);
    EXPECT_NE(three.err.find("\": We don't support more than 2 channels\n"), std::string::npos) << three.err;
    // rfind with a start of 0 can match only at the very beginning, so this checks a prefix.
    EXPECT_EQ(three.err.rfind("error: \"", 0), 0u) << three.err;
    const auto empty = Dkrsound({"info", "empty.ogg"}, dir.Path());
    EXPECT_EQ(empty.status, 1);
    EXPECT_NE(empty.err.find("Vorbis couldn't open file"), std::string::npos) << empty.err;
    EXPECT_EQ(Dkrsound({"info", "missing.ogg"}, dir.Path()).status, 1);

    // Wrong usage ends with status 2, bad files with 1. None of the files named here exist, so the
    // arguments must be checked before a file is opened. Among the mistakes are a missing
    // --seconds, a rate that is not whole, a tone that is not a number, a missing --out and a
    // volume of 2.
    const std::vector<std::vector<std::string>> usage = {
        {},
        {"play", "x.ogg"},
        {"info"},
        {"info", "a.ogg", "b.ogg"},
        {"make", "--tone", "440", "--rate", "22050", "--channels", "1", "out.ogg"},
        {"make", "--tone", "440", "--rate", "2.5", "--channels", "1", "--seconds", "1", "out.ogg"},
        {"make", "--tone", "x", "--rate", "22050", "--channels", "1", "--seconds", "1", "out.ogg"},
        {"render", "--music", "a.ogg", "--then", "b.ogg", "--seconds", "1", "--out", "o.wav"},
        {"render", "--music", "a.ogg", "--seconds", "1"},
        {"render", "--music", "a.ogg", "--seconds", "1", "--out", "o.wav", "--volume", "2"},
    };
    for (const auto& args : usage) {
        const auto run = Dkrsound(args, dir.Path());
        EXPECT_EQ(run.status, 2) << (args.empty() ? "(none)" : args[0]);
        EXPECT_EQ(run.err.rfind("usage: dkrsound", 0), 0u);
    }
}

TEST(Dkrsound, RendersACrossFadeOfTwoTones)
{
    TestSupport::TempDir dir;
    for (const auto& [hz, name] : {std::pair{"440", "a.ogg"}, std::pair{"660", "b.ogg"}})
        ASSERT_EQ(Dkrsound({"make", "--tone", hz, "--rate", "44100", "--channels", "2", "--seconds", "6", name},
                           dir.Path())
                      .status,
                  0);
    const auto run = Dkrsound({"render", "--music", "a.ogg", "--then", "b.ogg", "--switch-at", "1", "--delay", "0.5",
                               "--seconds", "5", "--out", "mix.wav"},
                              dir.Path());
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<uint8_t> wav = TestSupport::ReadFileBytes(dir / "mix.wav");
    Platform::ByteReader in(wav, L"mix.wav");
    EXPECT_EQ(in.U32(), 0x46464952u);  // "RIFF"
    // The size field of a RIFF file leaves out the eight bytes of the tag and of the field itself.
    EXPECT_EQ(in.U32(), uint32_t(wav.size() - 8));
    // Skips "WAVE", "fmt " and the chunk's length, four bytes each, and the two-byte format tag,
    // to arrive at the channel count.
    in.Skip(14);
    EXPECT_EQ(in.U16(), 2u);
    EXPECT_EQ(in.U32(), 44100u);
    // Skips the four-byte byte rate and the two-byte block size; the skip after the sample width
    // passes the "data" tag.
    in.Skip(6);
    EXPECT_EQ(in.U16(), 16u);
    in.Skip(4);
    const uint32_t bytes = in.U32();
    // Five seconds of 44100 stereo frames, each of two 16-bit samples: 882000 bytes.
    ASSERT_EQ(bytes, 5u * 44100 * 4);
    std::vector<int16_t> samples(bytes / 2);
    for (int16_t& s : samples) s = int16_t(in.U16());
    // Gives 0.1 s of sound from the time asked for. The frame number is rounded down before it is
    // doubled, so each window begins on a left sample, as ToneLevel needs.
    const auto window = [&](double from) {
        const size_t at = size_t(from * 44100) * 2;
        return std::span<const int16_t>(samples).subspan(at, 4410 * 2);
    };
    using Audio::Testing::ToneLevel;
    EXPECT_LE(Audio::Testing::Peak(window(0.3)), Audio::Testing::kSilence) << "before the delay";
    // The window from 0.8 to 0.9 s lies after the 0.5 s delay and before the switch at 1 s, so the
    // first tone is alone.
    EXPECT_GT(ToneLevel(window(0.8), 440), 0.1);
    EXPECT_LT(ToneLevel(window(0.8), 660), 0.002);
    EXPECT_GT(ToneLevel(window(2.2), 440), 0.02) << "both during the cross-fade";
    EXPECT_GT(ToneLevel(window(2.2), 660), 0.02);
    EXPECT_LT(ToneLevel(window(4.8), 440), 0.002);
    EXPECT_GT(ToneLevel(window(4.8), 660), 0.1);
}

}  // namespace
