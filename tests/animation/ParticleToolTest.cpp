// dkranim particles, run as a person runs it: an effect file on disk, the printed
// particles and generator state, the errors and bad usage.
#include "ParticleTestSupport.h"

#include "app/Random.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

// Runs the dkranim program on effect files in a temporary directory and compares its exit status,
// output and error text. SetUp writes a good file with one emitting and one silent emitter, and a
// file whose second emitter has an unknown type. Args supplies a complete, valid command line, so
// the usage test spells out its own broken ones. The fixed seed makes the printed generator state
// predictable.
class ParticleTool : public ::testing::Test {
protected:
    void SetUp() override
    {
        ParticleTest::EmitterText e;
        e.groups = L"rotation_locked 1 stretch 1 1 1 1 1 1 1 stretch_variance 0";
        // Speed 1 with no variance makes the distance travelled equal to the age, which keeps the
        // expected positions easy to work out.
        e.along = L"velocity_along 1 1 1 1 1 1 1 velocity_along_variance 0";
        ParticleTest::EmitterText second = e;
        second.type = L"SphereEmitter";
        // A zero rate gives an emitter that is listed in the output with no particles.
        second.rate = L"is_infinite 0 particles_per_second 0 0 0 0 0 0 0";
        TestSupport::WriteFileBytes(dir_.Path() / "one.pet",
                                    TestSupport::Utf16File(ParticleTest::FileText({e, second})));
        ParticleTest::EmitterText bad;
        bad.type = L"Foo";
        // The good emitter comes first, so the error has to name emitter 1.
        TestSupport::WriteFileBytes(dir_.Path() / "bad.pet", TestSupport::Utf16File(ParticleTest::FileText({e, bad})));
    }
    TestSupport::TempDir dir_;
};

std::vector<std::string> Args(const std::string& file, const std::string& frames = "3")
{
    // The points run along z, the axis on which the expected particles move.
    return {"particles", file, "--points", "0,0,0;0,0,10", "--seed", "4242", "--dt", "0.1", "--frames", frames};
}

}  // namespace

TEST_F(ParticleTool, PrintsEveryLivingParticleAndTheGeneratorState)
{
    // Three particles, each taking the scatter (2 draws) and the random factor: 9 draws.
    uint32_t state = 4242;
    // Steps a copy of the seed as often as the tool should draw, so one draw too many or too few
    // changes the last printed line.
    for (int i = 0; i < 9; ++i) Utility::RandomStep(state);
    const auto run = TestSupport::RunTool("dkranim", Args("one.pet"), dir_.Path());
    EXPECT_EQ(run.status, 0) << run.err;
    // Ten particles per second at 0.1 s a frame is one new particle per frame. After three frames
    // the first has aged by two steps, to 0.2, and the newest is still at 0. The capacities fit
    // rate times particle duration plus 2: 10 * 2 + 2 = 22, and 0 * 2 + 2 = 2.
    EXPECT_EQ(run.out, "emitter 0 type PointEmitter capacity 22 live 3\n"
                       "particle 0 0.00000 0.00000 0.20000 age 0.20000 size 1.00000 rotation 0.00000 colour FF102030\n"
                       "particle 1 0.00000 0.00000 0.10000 age 0.10000 size 1.00000 rotation 0.00000 colour FF102030\n"
                       "particle 2 0.00000 0.00000 0.00000 age 0.00000 size 1.00000 rotation 0.00000 colour FF102030\n"
                       "emitter 1 type SphereEmitter capacity 2 live 0\n"
                       "random " + std::to_string(state) + "\n");
    EXPECT_EQ(run.err, "");

    // With zero frames nothing is drawn, so the state printed is the seed itself.
    const auto none = TestSupport::RunTool("dkranim", Args("one.pet", "0"), dir_.Path());
    EXPECT_EQ(none.out, "emitter 0 type PointEmitter capacity 22 live 0\n"
                        "emitter 1 type SphereEmitter capacity 2 live 0\nrandom 4242\n");
}

TEST_F(ParticleTool, ErrorsAndBadUsage)
{
    const auto bad = TestSupport::RunTool("dkranim", Args("bad.pet"), dir_.Path());
    EXPECT_EQ(bad.status, 1);
    EXPECT_EQ(bad.err, "error: \"bad.pet\": Emitter type incorrect. Found Foo While loading emitter 1\n");
    // The valid first emitter must not be printed before the error is found.
    EXPECT_EQ(bad.out, "");
    const auto missing = TestSupport::RunTool("dkranim", Args("missing.pet"), dir_.Path());
    EXPECT_EQ(missing.status, 1);
    // Searching backwards from position 0 can only match at the start, so this checks the prefix
    // and leaves the rest of the message open.
    EXPECT_EQ(missing.err.rfind("error: ", 0), 0u) << missing.err;

    // Bad usage ends with status 2, while a file that cannot be loaded ends with 1. Each row after
    // the first has one defect, such as a point with two coordinates, a trailing semicolon, or the
    // seed 4294967296, one more than 32 bits can hold. The last two rows replace a required option
    // with a repeated or unknown one, so the number of arguments stays the same.
    const std::vector<std::vector<std::string>> usage = {
        {"particles", "one.pet"},
        {"particles", "one.pet", "--points", "0,0", "--seed", "1", "--dt", "0.1", "--frames", "1"},
        {"particles", "one.pet", "--points", "0,0,0;", "--seed", "1", "--dt", "0.1", "--frames", "1"},
        {"particles", "one.pet", "--points", "0,0,x", "--seed", "1", "--dt", "0.1", "--frames", "1"},
        {"particles", "one.pet", "--points", "0,0,0", "--seed", "-1", "--dt", "0.1", "--frames", "1"},
        {"particles", "one.pet", "--points", "0,0,0", "--seed", "4294967296", "--dt", "0.1", "--frames", "1"},
        {"particles", "one.pet", "--points", "0,0,0", "--seed", "1", "--dt", "-0.1", "--frames", "1"},
        {"particles", "one.pet", "--points", "0,0,0", "--seed", "1", "--dt", "nan", "--frames", "1"},
        {"particles", "one.pet", "--points", "0,0,0", "--seed", "1", "--dt", "0.1", "--frames", "1.5"},
        {"particles", "one.pet", "--points", "0,0,0", "--seed", "1", "--seed", "1", "--frames", "1"},
        {"particles", "one.pet", "--points", "0,0,0", "--seed", "1", "--dt", "0.1", "--count", "1"},
    };
    for (const auto& args : usage) {
        const auto run = TestSupport::RunTool("dkranim", args, dir_.Path());
        EXPECT_EQ(run.status, 2) << args[3] << " " << args.back();
        EXPECT_EQ(run.out, "");
    }
}
