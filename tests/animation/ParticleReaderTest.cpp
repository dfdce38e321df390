// The ".pet" reader: group order, defaults, single rates, infinite emitters, texture paths
// and the error texts.
#include "ParticleTestSupport.h"

#include "Resource/Exception.h"

#include <gtest/gtest.h>

using namespace Animation;
using ParticleTest::EmitterText;
using ParticleTest::FileText;
using ParticleTest::Read;

namespace {

// Each test starts from the valid EmitterText defaults, replaces a few parts, lets FileText add
// the emitter count, and hands the result to the reader. Successful reads are checked field by
// field on the returned templates. Failing reads go through ErrorOf, which turns the thrown
// Resource::Exception into its text so that a table of cases can compare whole messages. One test
// also runs the parsed effect through a simulation to show that its values are usable.
std::string ErrorOf(const std::wstring& text)
{
    try {
        Read(text, L"Metadata/Particles/bad.pet");
    } catch (const Resource::Exception& error) {
        return error.what();
    }
    // Matches no expected message, so a text that wrongly reads without an error fails the
    // comparison instead of slipping through.
    return "(no error)";
}

}  // namespace

TEST(ParticleReader, ReadsEveryGroupInOrder)
{
    EmitterText e;
    e.type = L"CircleEmitter";
    // Flags, curves and enum values here differ from the defaults checked in the next test, so a
    // group that was skipped would show up as a wrong value.
    e.groups = L"blend_type AdditiveBlend rotation_locked 1 stretch 1 2 3 4 5 6 7 stretch_variance 0.5 "
               L"face_type ZLock particle_offset 0.25 -1 is_locked_to_parent 1";
    e.rate = L"is_infinite 1 particles_per_second 1 2 3 4 5 6 7";
    // Colours are bare hex words with no prefix, in either letter case, and leading zeros are
    // optional: 000000ff gives 0xff and 1 gives 1. ff000000 is above the signed 32-bit maximum, so
    // the values have to be read as unsigned.
    e.colour = L"colour ff000000 00ff0000 0000ff00 000000ff 1 2 ABCDEF12";
    const auto t = Read(FileText({e}));
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(t[0].emitterType, EmitterType::CircleEmitter);
    EXPECT_EQ(t[0].texturePath, L"Art/particle.dds");
    EXPECT_EQ(t[0].blendType, BlendType::AdditiveBlend);
    EXPECT_TRUE(t[0].rotationLocked);
    EXPECT_EQ(t[0].stretch, (Curve{1, 2, 3, 4, 5, 6, 7}));
    EXPECT_FLOAT_EQ(t[0].stretchVariance, 0.5f);
    EXPECT_EQ(t[0].faceType, FaceType::ZLock);
    EXPECT_EQ(t[0].particleOffset, (std::array<float, 2>{0.25f, -1.0f}));
    EXPECT_TRUE(t[0].isLockedToParent);
    EXPECT_TRUE(t[0].isInfinite);
    EXPECT_EQ(t[0].particlesPerSecond, (Curve{1, 2, 3, 4, 5, 6, 7}));
    EXPECT_FLOAT_EQ(t[0].emitterDuration, 5.0f);
    EXPECT_EQ(t[0].colour, (ColourCurve{0xff000000, 0x00ff0000, 0x0000ff00, 0xff, 1, 2, 0xabcdef12}));
}

TEST(ParticleReader, DefaultsOfLeftOutGroups)
{
    EmitterText e;
    // With lock_flat in front, the rotation_locked, stretch and stretch_variance values that
    // follow are not kept: the template is expected to hold false, seven ones and 0, not true,
    // nines and 3.
    e.groups = L"lock_flat 1 rotation_locked 1 stretch 9 9 9 9 9 9 9 stretch_variance 3";
    e.rate = L"rate 7.5";  // a single rate under any key
    const auto t = Read(FileText({e}));
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(t[0].blendType, BlendType::AlphaBlend);
    EXPECT_FALSE(t[0].rotationLocked);
    EXPECT_EQ(t[0].stretch, (Curve{1, 1, 1, 1, 1, 1, 1}));
    EXPECT_EQ(t[0].stretchVariance, 0.0f);
    EXPECT_EQ(t[0].faceType, FaceType::FaceCamera);
    EXPECT_FALSE(t[0].isLockedToParent);
    EXPECT_FALSE(t[0].isInfinite);
    // One number fills all seven points of the curve.
    EXPECT_EQ(t[0].particlesPerSecond, (Curve{7.5f, 7.5f, 7.5f, 7.5f, 7.5f, 7.5f, 7.5f}));
    // The single rate stays finite through a simulation.
    auto effect = ParticleTest::Effect({e});
    auto instance = CreateParticleEffectInstance(effect, {{0, 0, 0}, {0, 0, 1}}, nullptr);
    D3DXMATRIX identity;
    Platform::D3DXMatrixIdentity(&identity);
    // Sixty steps of 0.1 cover 6 seconds, past the 5-second emitter_duration. Particles last 2
    // seconds, so those born late in that time can still be alive for the checks below.
    for (int i = 0; i < 60; ++i) UpdateParticleEffect(*instance, {{0, 0, 0}, {0, 0, 1}}, identity, 0.1f);
    EXPECT_GT(instance->emitters[0]->LiveCount(), 0u);
    // Particles() can also hold dead entries, whose values are not checked.
    for (const Particle& p : instance->emitters[0]->Particles())
        if (!p.dead) EXPECT_TRUE(std::isfinite(p.position.z) && std::isfinite(p.size));
}

TEST(ParticleReader, EmitterDurationZeroIsAOneSecondInfiniteCycle)
{
    // Covers both ways of writing the rate. The zero duration wins even over an explicit
    // is_infinite 0.
    for (const wchar_t* rate : {L"is_infinite 0 particles_per_second 1 1 1 1 1 1 1", L"single 3"}) {
        EmitterText e;
        e.rate = rate;
        e.emitterDuration = L"emitter_duration 0";
        const auto t = Read(FileText({e}));
        EXPECT_TRUE(t[0].isInfinite) << rate;
        EXPECT_EQ(t[0].emitterDuration, 1.0f) << rate;
    }
}

TEST(ParticleReader, TexturePaths)
{
    // The quoted column goes into the file text as it stands, quotes included. Spaces inside the
    // quotes belong to the path, while blanks and tabs before the opening quote are skipped.
    const struct {
        const wchar_t* quoted;
        const wchar_t* path;
    } cases[] = {
        {L"\"\"", L""},
        {L"\"Art/My Particles/spark 2.dds\"", L"Art/My Particles/spark 2.dds"},
        {L"   \t\"a.dds\"", L"a.dds"},
    };
    for (const auto& c : cases) {
        EmitterText e;
        e.texture = c.quoted;
        // Records each path the reader passes to the texture callback, which answers with an empty
        // handle so that no real texture is needed.
        std::vector<std::wstring> asked;
        std::wistringstream in(FileText({e}));
        const auto t = ReadParticleEffect(in, L"t.pet", [&](const std::wstring& p) {
            asked.push_back(p);
            return Resource::Handle<Resource::TextureResource>();
        });
        EXPECT_EQ(t[0].texturePath, c.path);
        // An empty path asks for no texture.
        EXPECT_EQ(asked.size(), std::wstring(c.path).empty() ? 0u : 1u);
    }
}

TEST(ParticleReader, ErrorsNameTheFileAndTheEmitter)
{
    const std::string prefix = "\"Metadata/Particles/bad.pet\": ";
    EmitterText good;
    // Puts the changed emitter last of three, so two good ones must be read first. Messages count
    // emitters from 0, hence "emitter 2" for the third.
    auto with = [&](auto change) {
        EmitterText e;
        change(e);
        return FileText({good, good, e});
    };
    // The first two texts fail on the count itself, before any emitter is begun, so their messages
    // carry no "While loading emitter" ending.
    const struct {
        std::wstring text;
        std::string message;
    } cases[] = {
        {L"", "Couldn't read number of emitters"},
        {L"x", "Couldn't read number of emitters"},
        {with([](EmitterText& e) { e.type = L"Foo"; }), "Emitter type incorrect. Found Foo While loading emitter 2"},
        {with([](EmitterText& e) { e.groups = L"blend_type Glow"; }),
         "Blend type incorrect. Found Glow While loading emitter 2"},
        {with([](EmitterText& e) { e.groups = L"face_type Sideways"; }), "Face type incorrect While loading emitter 2"},
        // Groups out of order.
        {with([](EmitterText& e) {
             // Both groups are valid by themselves; only their order makes the read fail.
             e.groups = L"face_type ZLock blend_type AlphaTest";
         }),
         "Unable to load particle template. While loading emitter 2"},
        {with([](EmitterText& e) {
             e.groups = L"is_locked_to_parent 1 particle_offset 1 1";
         }),
         "Unable to load particle template. While loading emitter 2"},
        {with([](EmitterText& e) { e.texture = L"Art/particle.dds"; }),
         "Unable to load particle template. While loading emitter 2"},
        {with([](EmitterText& e) { e.texture = L"\"Art/particle.dds"; }),
         "Unable to load particle template. While loading emitter 2"},
        {with([](EmitterText& e) { e.opacity = L"opacity 1 1 1 x 1 1 1"; }),
         "Unable to load particle template. While loading emitter 2"},
        {with([](EmitterText& e) { e.up = L"velocity_down 0 0 0 0 0 0 0 velocity_up_variance 0"; }),
         "Unable to load particle template. While loading emitter 2"},
        {with([](EmitterText& e) { e.colour = L"colour ff ff ff"; }),
         "Unable to load particle template. While loading emitter 2"},
        // More emitters announced than the file holds.
        {L"2\r\n" + good.Text(), "Emitter type incorrect. Found  While loading emitter 1"},
    };
    for (const auto& c : cases) EXPECT_EQ(ErrorOf(c.text), prefix + c.message);
}

TEST(ParticleReader, AHugeCountInAShortFileFailsWithoutReservingIt)
{
    // The count is the largest 32-bit unsigned value and parses without error, but one emitter
    // follows. The failure must therefore come from finding no type for emitter 1, which is also
    // why nothing stands between "Found" and "While".
    EXPECT_EQ(ErrorOf(L"4294967295\r\n" + EmitterText{}.Text()),
              "\"Metadata/Particles/bad.pet\": Emitter type incorrect. Found  While loading emitter 1");
}
