// The post-processing pass and the Gaussian blur: the content effects load with their
// names, the targets follow the back buffer, the downsampling offsets, the fade, and
// what a missing or incomplete effect reports.
#include "renderer/PostProcessingPass.h"
#include "renderer/Renderer.h"

#include "support/TestSupport.h"
#include "platform/MessageBox.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

namespace {

using namespace Renderer;
using namespace Platform;

// Runs in a folder as the client runs in its content (files are found below it).
struct InFolder {
    explicit InFolder(const std::filesystem::path& folder) : previous(std::filesystem::current_path())
    {
        std::filesystem::current_path(folder);
    }
    ~InFolder() { std::filesystem::current_path(previous); }
    std::filesystem::path previous;
};

std::filesystem::path ContentFiles() { return TestSupport::SourceDir() / "content" / "files"; }

D3DSURFACE_DESC LevelOf(IDirect3DTexture9* texture)
{
    D3DSURFACE_DESC desc{};
    if (texture != nullptr) texture->GetLevelDesc(0, &desc);
    return desc;
}

TEST(PostProcessingPass, ContentEffectsLoadAndTargetsFollowTheBackBuffer)
{
    InFolder content(ContentFiles());
    Device device;
    const uint32_t baseline = device.LiveDefaultPoolObjects();
    for (const uint32_t samples : {3u, 9u}) {
        GaussianBlur blur(0.4f, 0, 0.8f, samples, samples == 3);
        EXPECT_EQ(blur.Load(device), S_OK) << samples;
        EXPECT_NE(blur.Effect(), nullptr);
    }

    PostProcessingPass pass;
    // Nothing to reset before the effect is loaded.
    ASSERT_EQ(pass.OnDeviceReset(device, {1022, 766, D3DFMT_X8R8G8B8, 0}), S_OK);
    EXPECT_EQ(pass.SceneTexture(), nullptr);
    ASSERT_EQ(pass.LoadEffect(device), S_OK);
    ASSERT_NE(pass.bloomBlur.Effect(), nullptr);

    const struct {
        uint32_t width, height, quarterWidth, quarterHeight;
    } sizes[] = {{1022, 766, 255, 191}, {800, 600, 200, 150}, {1024, 768, 256, 192}};
    for (const auto& s : sizes) {
        SCOPED_TRACE(s.width);
        ASSERT_EQ(pass.OnDeviceReset(device, {s.width, s.height, D3DFMT_X8R8G8B8, 0}), S_OK);
        EXPECT_EQ(pass.QuarterWidth(), s.quarterWidth);
        EXPECT_EQ(pass.QuarterHeight(), s.quarterHeight);
        const D3DSURFACE_DESC scene = LevelOf(pass.SceneTexture()), bloom = LevelOf(pass.Bloom()),
                              shimmer = LevelOf(pass.Shimmer()),
                              blurTarget = LevelOf(pass.bloomBlur.Intermediate());
        EXPECT_EQ(std::make_pair(scene.Width, scene.Height), std::make_pair(s.width, s.height));
        EXPECT_EQ(scene.Format, D3DFMT_X8R8G8B8);
        EXPECT_EQ(std::make_pair(bloom.Width, bloom.Height), std::make_pair(s.quarterWidth, s.quarterHeight));
        EXPECT_EQ(bloom.Format, D3DFMT_X8R8G8B8);
        EXPECT_EQ(shimmer.Format, D3DFMT_A8R8G8B8);
        EXPECT_EQ(std::make_pair(blurTarget.Width, blurTarget.Height), std::make_pair(s.quarterWidth, s.quarterHeight));
        EXPECT_EQ(blurTarget.Format, D3DFMT_A8R8G8B8);
        pass.OnDeviceLost();
        EXPECT_EQ(device.LiveDefaultPoolObjects(), baseline);
        EXPECT_EQ(pass.SceneTexture(), nullptr);
    }
}

TEST(PostProcessingPass, MissingOrIncompleteEffectsFail)
{
    TestSupport::TempDir folder;
    InFolder inside(folder.Path());
    Device device;
    ClearRecordedMessageBoxes();
    PostProcessingPass pass;
    EXPECT_EQ(pass.LoadEffect(device), E_FAIL);
    GaussianBlur blur(0.4f, 0, 0.8f, 3, true);
    EXPECT_EQ(blur.Load(device), E_FAIL);
    std::vector<std::wstring> texts;
    for (const MessageBoxRecord& box : RecordedMessageBoxes()) texts.push_back(box.text);
    EXPECT_EQ(texts, (std::vector<std::wstring>{L"Error loading shader: Shaders/PostProcessing.fx",
                                                L"Failed to load Shaders/PostProcessing.fx",
                                                L"Error loading shader: Shaders/GaussianBlur.fx",
                                                L"Failed to load Shaders/GaussianBlur.fx"}));

    // Effects that build but lack a name the passes need.
    std::filesystem::create_directories(folder / "Shaders");
    const std::string shader = "float4 F(float2 uv : TEXCOORD0) : COLOR0 { return uv.x; }\n";
    TestSupport::WriteFileText(folder / "Shaders/PostProcessing.fx",
                               shader + "technique BrightPassTechnique { pass { PixelShader = compile ps_3_0 F(); } }\n");
    TestSupport::WriteFileText(folder / "Shaders/GaussianBlur.fx",
                               "float bloom_weights[NUM_SAMPLES];\n" + shader +
                                   "technique HorizontalBlurTechnique { pass { PixelShader = compile ps_3_0 F(); } }\n");
    ClearRecordedMessageBoxes();
    EXPECT_EQ(pass.LoadEffect(device), E_FAIL);
    EXPECT_EQ(pass.Effect(), nullptr);
    EXPECT_EQ(blur.Load(device), E_FAIL);
    EXPECT_EQ(blur.Effect(), nullptr);
    EXPECT_TRUE(RecordedMessageBoxes().empty());
}

TEST(PostProcessingPass, DownsampleOffsetsAverageSixteenTexels)
{
    const auto offsets = PostProcessingPass::DownsampleOffsetsFor(255, 191);
    const float qw = 255, qh = 191;
    // Rows i = -2 .. 1, each with j = -2 and 0; every pair covers two texels a side.
    const D3DXVECTOR4 expected[] = {
        {-1.5f / qw, -1.5f / qh, -0.5f / qw, -0.5f / qh}, {0.5f / qw, -1.5f / qh, 1.5f / qw, -0.5f / qh},
        {-1.5f / qw, -0.5f / qh, -0.5f / qw, 0.5f / qh},  {0.5f / qw, -0.5f / qh, 1.5f / qw, 0.5f / qh},
        {-1.5f / qw, 0.5f / qh, -0.5f / qw, 1.5f / qh},   {0.5f / qw, 0.5f / qh, 1.5f / qw, 1.5f / qh},
        {-1.5f / qw, 1.5f / qh, -0.5f / qw, 2.5f / qh},   {0.5f / qw, 1.5f / qh, 1.5f / qw, 2.5f / qh},
    };
    for (size_t i = 0; i < 8; ++i) {
        EXPECT_FLOAT_EQ(offsets[i].x, expected[i].x) << i;
        EXPECT_FLOAT_EQ(offsets[i].y, expected[i].y) << i;
        EXPECT_FLOAT_EQ(offsets[i].z, expected[i].z) << i;
        EXPECT_FLOAT_EQ(offsets[i].w, expected[i].w) << i;
    }
}

TEST(PostProcessingPass, FadeAmounts)
{
    const struct {
        float duration;
        bool towardsVisible;
        std::optional<float> atStart, afterOne, afterTwo;
    } cases[] = {
        {2, false, 1.0f, 0.5f, 0.0f},   // towards black: stays black once done
        {2, true, 0.0f, 0.5f, std::nullopt},
        {0, true, std::nullopt, std::nullopt, std::nullopt},   // no fade
        {0, false, 0.0f, 0.0f, 0.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.duration << " " << c.towardsVisible);
        // The frame advances the fade even without a camera or a device.
        RenderSystem renderer;
        renderer.StartFade(c.duration, c.towardsVisible);
        EXPECT_EQ(renderer.PostProcessing().CurrentFadeAmount(), c.atStart);
        renderer.RenderFrame(1.0f);
        EXPECT_EQ(renderer.PostProcessing().CurrentFadeAmount(), c.afterOne);
        renderer.RenderFrame(1.0f);
        EXPECT_EQ(renderer.PostProcessing().CurrentFadeAmount(), c.afterTwo);
    }
}

TEST(PostProcessingPass, EnvironmentSettingsReachBlurAndBrightPass)
{
    RenderSystem renderer;
    renderer.GetScene().postProcessingSettingsChanged.Invoke(PostProcessingSettings{0.25f, 2.0f, 0.6f},
                                                            PostTransform{true, {}});
    const PostProcessingPass& pass = renderer.PostProcessing();
    EXPECT_FLOAT_EQ(pass.bloomBlur.multiplier, 0.25f);
    EXPECT_FLOAT_EQ(pass.bloomBlur.deviation, 2.0f);
    EXPECT_FLOAT_EQ(pass.Threshold(), 0.6f);
    EXPECT_FALSE(pass.Transform().enable);   // no texture: no colour mapping
}

}  // namespace
