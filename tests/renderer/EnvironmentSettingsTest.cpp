/*
 * Checks that environment settings text is parsed section by section, that omitted or shortened
 * sections keep their defaults, that malformed ones throw an exact message, and that the lightning
 * light follows a curve over time. The text tests go through Read, which feeds a string to the
 * reader with loaders taken from Loaded. Loaded logs the requested paths in order and owns the
 * textures, so it is declared before the settings that hold handles to them. ErrorReading turns a
 * failed read into its message, and a separate fixture covers real files.
 */
#include "renderer/EnvironmentSettings.h"

#include "RendererFiles.h"
#include "renderer/Material.h"
#include "support/ReportedErrors.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <sstream>

using namespace Renderer;

namespace {

// Supplies the loaders and logs the paths they are asked for. The lambdas from Get hold this
// object's address, so it must stay in place while a reader uses them.
struct Loaded {
    std::vector<std::wstring> asked;
    Resource::ResourceManager textures;

    EnvironmentLoaders Get()
    {
        const auto texture = [this](const std::wstring& path) {
            asked.push_back(path);
            if (auto found = textures.FindHandle<Resource::TextureResource>(path)) return found;
            return Resource::Handle<Resource::TextureResource>(
                textures.Add(std::make_unique<Resource::TextureResource>(path, &textures)));
        };
        const auto other = [this](const std::wstring& path) {
            asked.push_back(path);
            return Resource::ResourceHandle();
        };
        return {texture, texture, other, other};
    }
};

EnvironmentSettings Read(const std::wstring& text, Loaded& loaded)
{
    EnvironmentSettings settings;
    std::wistringstream in(text);
    EnvironmentSettingsReader(settings, in, L"a.env", loaded.Get());
    return settings;
}

// Returns the message of a failed read, or an empty text if reading succeeds. Each expected
// message in the table below is non-empty, so a text that is wrongly accepted fails its
// comparison.
std::wstring ErrorReading(const std::wstring& text)
{
    Loaded loaded;
    try {
        Read(text, loaded);
    } catch (const Resource::Exception& error) {
        return error.Details();
    }
    return L"";
}

// The post-processing block that follows the light sections. Its first value is the bloom
// multiplier and its third the bright-pass threshold; the outer spaces keep it apart from
// neighbouring tokens.
const std::wstring kPost = L" { 0.25 2 0.5 } ";

}  // namespace

TEST(EnvironmentSettings, TheShortestFileKeepsEveryLaterDefault)
{
    Loaded loaded;
    const EnvironmentSettings s = Read(L"false false" + kPost, loaded);
    EXPECT_FALSE(s.hasDirectionalLight);
    EXPECT_FALSE(s.hasPlayerLight);
    EXPECT_EQ(s.postProcessing.bloomMultiplier, 0.25f);
    EXPECT_EQ(s.postProcessing.brightPassThreshold, 0.5f);
    EXPECT_EQ(s.irradiance.diffuseBrightness, 1.0f);
    EXPECT_FALSE(s.irradiance.diffuseCube);
    EXPECT_FALSE(s.hasFog);
    EXPECT_EQ(s.groundScale, 0.005f);
    EXPECT_EQ(s.camera.nearClip, 75.0f);
    EXPECT_EQ(s.camera.farClip, 3000.0f);
    EXPECT_EQ(s.water.alpha, 0.3f);
    EXPECT_EQ(s.water.speed2, 0.36f);
    EXPECT_EQ(s.effectSpawners.interval, 1.0f);
    EXPECT_FALSE(s.postTransform.enable);
    EXPECT_TRUE(loaded.asked.empty());
}

TEST(EnvironmentSettings, EverySectionReads)
{
    // A feature keeps a pointer to its class's set, which outlives it.
    static const FragmentSet sparkle("Sparkle");
    // The finder outlasts a single read, so it is set beforehand and cleared right after, and
    // later tests don't inherit it.
    Materials::SetEffectFeatureFinder([](const std::string& name, const std::string&) {
        return name == "Sparkle" ? std::make_unique<EffectFeature>(sparkle) : nullptr;
    });
    Loaded loaded;
    const EnvironmentSettings s = Read(
        L"true { true 1 2 0.5 0.25 0.125 2 0.5 0.1 500 }\r\n"
        L"true { false 3 }\r\n" +
            kPost +
            L"{ \"Art/diffuse.dds\" 0.5 \"\" 0.75 }\r\n"
            L"true { 10 20 0.1 0.2 0.3 }\r\n0.01\r\n\"Metadata/Particles/dust.pet\"\r\n"
            L"1 \"Sparkle\" \"1 2\"\r\ntrue\r\n"
            L"{ 0.1 0.2 0.3 0.4 0.5 }\r\n{ 500 4000 }\r\n{ 1 \"Art/grade.dds\" }\r\n"
            L"{ 2.5 2 \"Metadata/Effects/a.ao\" \"Metadata/Effects/b.ao\" }",
        loaded);
    Materials::SetEffectFeatureFinder({});
    const DirectionalLightSettings& sun = s.directionalLight;
    EXPECT_TRUE(sun.castsShadows);
    EXPECT_EQ(sun.theta, 1.0f);
    EXPECT_EQ(sun.blue, 0.125f);
    EXPECT_EQ(sun.intensity, 2.0f);
    EXPECT_EQ(sun.shadowFarFraction, 0.5f);
    EXPECT_EQ(sun.shadowNearFraction, 0.1f);
    EXPECT_EQ(sun.shadowDepthExtension, 500.0f);
    // Comes from the lone true after the global effects, not from the light's own block.
    EXPECT_TRUE(sun.lightning);
    EXPECT_FALSE(s.playerLight.castsShadows);
    EXPECT_EQ(s.playerLight.intensity, 3.0f);
    EXPECT_EQ(s.playerLight.blue, 0.7f);  // the block ended early
    EXPECT_EQ(s.irradiance.diffuseBrightness, 0.5f);
    ASSERT_TRUE(s.irradiance.diffuseCube);
    EXPECT_FALSE(s.irradiance.specularCube);
    EXPECT_EQ(s.irradiance.specularBrightness, 0.75f);
    EXPECT_TRUE(s.hasFog);
    EXPECT_EQ(s.fog.value2, 20.0f);
    EXPECT_EQ(s.fog.blue, 0.3f);
    EXPECT_EQ(s.groundScale, 0.01f);
    EXPECT_EQ(s.globalEffects.size(), 1u);
    EXPECT_EQ(s.water.specular, 0.5f);
    EXPECT_EQ(s.water.scale1, 0.007f);  // five values and "}" keep the rest
    EXPECT_EQ(s.water.speed1, 0.44f);
    // The text asks for 500 and gets 200, while the 100 read further down is kept: the near clip
    // is capped.
    EXPECT_EQ(s.camera.nearClip, 200.0f);
    EXPECT_EQ(s.camera.farClip, 4000.0f);
    EXPECT_TRUE(s.postTransform.enable);
    ASSERT_TRUE(s.postTransform.texture);
    EXPECT_EQ(s.effectSpawners.interval, 2.5f);
    EXPECT_EQ(s.effectSpawners.objectTypes.size(), 2u);
    EXPECT_EQ(loaded.asked, (std::vector<std::wstring>{L"Art/diffuse.dds", L"Metadata/Particles/dust.pet",
                                                       L"Art/grade.dds", L"Metadata/Effects/a.ao",
                                                       L"Metadata/Effects/b.ao"}));

    // Defaults of the optional parts: a directional block of six values, a camera near 100.
    const EnvironmentSettings shortSun = Read(
        L"true { false 1 2 0.5 0.5 0.5 } false" + kPost + L"x false 0.005 \"\" 0 false x { 100 900 }", loaded);
    // An x where an optional block could open leaves that block at its defaults. The text uses it
    // to skip irradiance and water and reach the camera.
    EXPECT_EQ(shortSun.directionalLight.intensity, 1.0f);
    EXPECT_EQ(shortSun.directionalLight.shadowFarFraction, 1.0f);
    EXPECT_EQ(shortSun.directionalLight.shadowNearFraction, 0.0f);
    EXPECT_EQ(shortSun.directionalLight.shadowDepthExtension, 1000.0f);
    EXPECT_EQ(shortSun.camera.nearClip, 100.0f);
}

TEST(EnvironmentSettings, BlockErrors)
{
    // Each text is well formed up to the section under test. Values can be left out just at set
    // points: the directional block may end after six values or run to all ten, so nine fail;
    // water may stop after five, so six fail. An effect with one string can't be read; with two it
    // is read but not found.
    struct Case {
        std::wstring text;
        std::wstring error;
    } cases[] = {
        {L"maybe", L"Expected bool"},
        {L"true ( 1 )", L"Expected { to open Directional Light Settings"},
        {L"true { true 1 2 x }", L"Failed to read directional light settings"},
        {L"true { true 1 2 0.5 0.5 0.5 1 0.5 0.5 }", L"Failed to read directional light settings"},
        {L"false true { 1 }", L"Failed to read Player light settings"},
        {L"false true x", L"Expected { to open Player Light Settings"},
        {L"false false { 1 2 }", L"Failed to read PostProcessingSettings"},
        {L"false false" + kPost + L"{ Art/d.dds", L"Expected string for diffuse cube map"},
        {L"false false" + kPost + L"x true ( 1 2 3 4 5 )", L"Expected { to open Fog settings"},
        {L"false false" + kPost + L"x false 0.01 \"\" 1 \"Missing\" \"\"", L"Unable to create effect namedMissing"},
        {L"false false" + kPost + L"x false 0.01 \"\" 1 \"Missing\"", L"Unable to read global effect"},
        {L"false false" + kPost + L"x false 0.01 \"\" 0 false { 1 2 3 4 5 6 }", L"Failed to read Water Settings"},
        {L"false false" + kPost + L"x false 0.01 \"\" 0 false x { 1 }", L"Failed to read Camera Settings"},
        {L"false false" + kPost + L"x false 0.01 \"\" 0 false x x { 1 grade }", L"Failed to read PostTransform settings"},
        {L"false false" + kPost + L"x false 0.01 \"\" 0 false x x x { 1 x }",
         L"Failed to read number of effect spawner objects"},
        {L"false false" + kPost + L"x false 0.01 \"\" 0 false x x x { 1 1 a.ao }",
         L"Failed to get effect spawner object name"},
    };
    for (const Case& c : cases) EXPECT_EQ(ErrorReading(c.text), c.error) << Platform::Utf8FromWide(c.text);
}

class EnvironmentFiles : public RendererTest::ContentFolder {};

TEST_F(EnvironmentFiles, MissingFilesKeepDefaultsAndErrorsNameTheFile)
{
    Loaded loaded;
    EnvironmentSettings settings;
    // Not the default, so finding 0.005 afterwards shows that the settings were reset although no
    // file was read.
    settings.groundScale = 7.0f;
    {
        // A missing file is reported once and doesn't throw, unlike the malformed file below.
        TestSupport::ReportedErrors errors;
        ReadEnvironmentSettings(L"missing.env", settings, loaded.Get());
        EXPECT_EQ(errors.texts().size(), 1u);
    }
    EXPECT_EQ(settings.groundScale, 0.005f);

    WriteText("bad.env", L"false false { 1 2 }");
    try {
        ReadEnvironmentSettings(L"bad.env", settings, loaded.Get());
        ADD_FAILURE() << "a bad file was read";
    } catch (const Resource::Exception& error) {
        EXPECT_EQ(error.Name(), L"bad.env");
        EXPECT_EQ(error.Details(), L"Failed to read PostProcessingSettings\nWhile reading environment settings file");
    }
}

TEST(EnvironmentSettings, LightningFlashesGreyWithATurningAzimuth)
{
    DirectionalLightSettings sun;
    // Red is kept below green so the calm colour isn't grey: 0.5 times 2 gives 1, and the default
    // green of 1 gives 2. At time 0 the curve is 0, so no flash is on.
    sun.red = 0.5f;
    sun.intensity = 2.0f;
    // The normal light: the settings' direction and colour.
    const auto [calmDirection, calmColour] = ComputeLightningLight(0.0, sun);
    EXPECT_EQ(calmColour.x, 1.0f);
    EXPECT_EQ(calmColour.y, 2.0f);
    EXPECT_NEAR(calmDirection.z, -std::cos(sun.theta), 1e-6);

    // Find flashes by the curve; within one half second the azimuth stays, the colour is 8e.
    int flashes = 0;
    std::map<int, Platform::D3DXVECTOR3> byHalfSecond;
    for (double t = 0.0; t < 20.0; t += 0.01) {
        const double u = 2 * t;
        const double e = std::sin(3.1 * u) * std::sin(u) * std::cos(1.3 * u) * std::cos(4 * u);
        const auto [direction, colour] = ComputeLightningLight(t, sun);
        // Weaker samples are passed over, so the test doesn't pin down where a flash begins. At
        // 0.5, red and blue would both be 4.
        if (e < 0.4) continue;
        ++flashes;
        EXPECT_NEAR(colour.x, 8 * e, 1e-5);
        EXPECT_EQ(colour.x, colour.z);
        // Numbers the half seconds: t = 1.27 gives u = 2.54 and number 2, shared by times from 1.0
        // up to 1.5.
        const auto k = static_cast<int>(u);
        // emplace keeps an entry that is already there, so each direction is compared with the
        // first flash sample of its half second.
        const auto seen = byHalfSecond.emplace(k, direction).first->second;
        EXPECT_EQ(seen.x, direction.x) << t;
        EXPECT_EQ(seen.y, direction.y) << t;
        EXPECT_NEAR(direction.z, -std::cos(sun.theta), 1e-6);
    }
    // If no sample reached 0.4, the flash checks in the loop would not have run at all.
    EXPECT_GT(flashes, 0);
}
