// The post-processing pass and the Gaussian blur: the content effects load with their
// names, the targets follow the back buffer, the downsampling offsets, the fade, and
// what a missing or incomplete effect reports.
#include "renderer/PostProcessingPass.h"
#include "renderer/Renderer.h"

#include "RendererFiles.h"

#include "support/TestSupport.h"
#include "platform/MessageBox.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>

namespace {

using namespace Renderer;
using namespace Platform;

using RendererTest::ContentFiles;
using RendererTest::InFolder;

// Describes the top level of a texture; a null texture gives a zeroed description, so a missing
// target shows up as a failed size check and not as a crash.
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
    // Direct3D 9 refuses to reset a device while default-pool resources are alive, so the count
    // must come back to this value after each OnDeviceLost.
    const uint32_t baseline = device.LiveDefaultPoolObjects();
    for (const uint32_t samples : {3u, 9u}) {
        // The blur is loaded with both sample counts, and the last argument is true for 3 samples
        // and false for 9.
        GaussianBlur blur(0.4f, 0, 0.8f, samples, samples == 3);
        EXPECT_EQ(blur.Load(device), S_OK) << samples;
        EXPECT_NE(blur.Effect(), nullptr);
    }

    PostProcessingPass pass;
    // Nothing to reset before the effect is loaded.
    ASSERT_EQ(pass.OnDeviceReset(device, {1022, 766, D3DFMT_X8R8G8B8, 0}), S_OK);
    // The reset above succeeded without creating targets, so a reset has to follow LoadEffect
    // before the pass can draw.
    EXPECT_EQ(pass.SceneTexture(), nullptr);
    ASSERT_EQ(pass.LoadEffect(device), S_OK);
    // The pass loads its blur's effect along with its own.
    ASSERT_NE(pass.bloomBlur.Effect(), nullptr);

    // Quarter sizes round down: 1022 / 4 = 255.5 gives 255 and 766 / 4 = 191.5 gives 191. The
    // other two sizes divide evenly.
    const struct {
        uint32_t width, height, quarterWidth, quarterHeight;
    } sizes[] = {{1022, 766, 255, 191}, {800, 600, 200, 150}, {1024, 768, 256, 192}};
    for (const auto& s : sizes) {
        SCOPED_TRACE(s.width);
        ASSERT_EQ(pass.OnDeviceReset(device, {s.width, s.height, D3DFMT_X8R8G8B8, 0}), S_OK);
        EXPECT_EQ(pass.QuarterWidth(), s.quarterWidth);
        EXPECT_EQ(pass.QuarterHeight(), s.quarterHeight);
        // The scene and bloom textures take the back buffer's format, here without alpha, while
        // the shimmer and blur targets have an alpha channel whatever the back buffer has.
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
        // Releasing at the end of each round lets the next size start with no targets, as after a
        // real device loss.
        pass.OnDeviceLost();
        EXPECT_EQ(device.LiveDefaultPoolObjects(), baseline);
        EXPECT_EQ(pass.SceneTexture(), nullptr);
    }
}

// One frame through the pass: where the layers are drawn (the scene and shimmer
// textures, or the multisampled back buffer copied into them), the bright pass, the
// bloom blur and the composition into the back buffer, with the shimmer texture bound
// only when the shimmer layer was drawn and the fade's technique only while fading.
TEST(PostProcessingPass, FramesDrawTheLayersIntoTexturesAndComposeIntoTheBackBuffer)
{
    InFolder content(ContentFiles());
    // The fade column is the amount after one second: towards black over 2 seconds it is 1 - 1 / 2
    // = 0.5, towards visible over 4 seconds 1 / 4 = 0.25. A duration of 0 towards visible means no
    // fade.
    const struct Case {
        bool multisampled, shimmer;
        float fadeSeconds;
        bool towardsVisible;
        std::optional<float> fade;
    } cases[] = {
        {false, false, 0, true, std::nullopt},
        {false, true, 2, false, 0.5f},
        {true, true, 0, true, std::nullopt},
        {true, false, 4, true, 0.25f},
    };
    std::vector<uint64_t> finalShaders;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.multisampled << " " << c.shimmer << " " << c.fadeSeconds);
        Device device;
        // The last value is the multisample type; the display settings below are given the
        // matching antialias flag so that device and pass agree.
        device.Reset({800, 600, D3DFMT_A8R8G8B8, c.multisampled ? 1u : 0u});
        Settings::DisplaySettings settings;
        settings.antialias.enabled = c.multisampled;
        PostProcessingPass pass;
        pass.SetDisplaySettings(&settings);
        ASSERT_EQ(pass.LoadEffect(device), S_OK);
        // Comes after LoadEffect, since a reset without an effect creates no textures.
        ASSERT_EQ(pass.OnDeviceReset(device, device.BackBuffer()), S_OK);
        pass.StartFade(c.fadeSeconds, c.towardsVisible);
        pass.AdvanceFade(1.0f);
        // Depth testing is switched on beforehand so that the check after the frame can tell
        // whether the pass restored it.
        device.SetRenderState(D3DRS_ZENABLE, 1);
        device.BeginScene();
        // Dropping the setup commands leaves just the frame in the stream, which the counts and
        // orders below rely on.
        device.ClearStream();
        ASSERT_EQ(pass.BeginScene(device), S_OK);
        ASSERT_EQ(pass.EndScene(device), S_OK);
        if (c.shimmer) {
            // The shimmer layer comes after the scene layer has ended and before Run, which
            // composes both.
            ASSERT_EQ(pass.BeginShimmer(device), S_OK);
            ASSERT_EQ(pass.EndShimmer(device), S_OK);
        }
        EXPECT_EQ(pass.ShimmerDrawn(), c.shimmer);
        ASSERT_EQ(pass.Run(device), S_OK);
        // Run clears the flag, so a later frame without shimmer won't bind an old shimmer texture.
        EXPECT_FALSE(pass.ShimmerDrawn());
        device.EndScene();
        EXPECT_EQ(device.RenderState(D3DRS_ZENABLE), 1u);

        // Returns the id of the texture's top surface, which is what render target and copy
        // records hold. The texture keeps the surface alive after the local reference is gone.
        const auto level = [](IDirect3DTexture9* texture) {
            ComPtr<IDirect3DSurface9> surface;
            texture->GetSurfaceLevel(0, surface.Receive());
            return surface->Id();
        };
        const uint64_t back = device.BackBufferSurface()->Id(), scene = level(pass.SceneTexture()),
                       shimmer = level(pass.Shimmer()), bloom = level(pass.Bloom()),
                       blurTarget = level(pass.bloomBlur.Intermediate());
        std::vector<uint64_t> targets, copies, quadTargets;
        std::vector<uint32_t> clears;
        std::vector<uint64_t> finalTextures;
        std::vector<float> finalConstants;
        // Replaying the stream needs a starting target: nothing has been set yet, so drawing goes
        // to the back buffer.
        uint64_t target = back, pixelShader = 0;
        size_t draws = 0;
        const auto& stream = device.Stream();
        for (const Record& r : stream) {
            if (r.command == Command::SetRenderTarget) targets.push_back(target = r.object);
            // For a copy the record's object is the source and a is the destination.
            if (r.command == Command::StretchRect) {
                EXPECT_EQ(r.object, back);
                copies.push_back(r.a);
            }
            if (r.command == Command::Clear) clears.push_back(r.a);
            if (r.command == Command::SetPixelShader) pixelShader = r.object;
            // Quads are noted with the target set at that moment, since a target can also be set
            // and replaced with nothing drawn to it.
            if (r.command == Command::DrawPrimitiveUP) {
                quadTargets.push_back(target);
                ++draws;
            }
            // What the composition (after the third quad) binds and sends.
            if (draws == 3 && r.command == Command::SetTexture && r.object != 0) finalTextures.push_back(r.object);
            // b counts registers of four floats each and c is where their values start in the
            // shared constant array, so two registers at c = 8 cover floats 8 to 15.
            if (draws == 3 && r.command == Command::SetPixelShaderConstantF)
                finalConstants.insert(finalConstants.end(), device.StreamConstants().begin() + r.c,
                                      device.StreamConstants().begin() + r.c + 4 * r.b);
        }
        // Holds the last pixel shader set in the frame, for comparing the cases with each other
        // after the loop.
        finalShaders.push_back(pixelShader);

        std::vector<uint64_t> expectedTargets, expectedCopies;
        std::vector<uint32_t> expectedClears;
        // Direct3D 9 textures can't be multisampled, so an antialiased layer has to be drawn in
        // the back buffer and resolved into its texture by a copy.
        if (c.multisampled) {
            // The layers stay in the back buffer; copies take them into the textures.
            expectedCopies.push_back(scene);
            // The scene has been copied out by now, so the back buffer's colour can be cleared and
            // reused for the shimmer layer.
            if (c.shimmer) {
                expectedClears.push_back(D3DCLEAR_TARGET);
                expectedCopies.push_back(shimmer);
            }
        } else {
            // Beginning the layer sets its texture as the target and ending it puts the back
            // buffer back.
            expectedTargets = {scene, back};
            expectedClears.push_back(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL);
            if (c.shimmer) {
                expectedTargets.insert(expectedTargets.end(), {shimmer, back});
                // Colour alone is cleared, which leaves the scene's depth in place while the
                // shimmer layer is drawn.
                expectedClears.push_back(D3DCLEAR_TARGET);
            }
        }
        EXPECT_EQ(copies, expectedCopies);
        EXPECT_EQ(clears, expectedClears);
        // Bright pass into the bloom texture, its blur there and back, the composition.
        expectedTargets.insert(expectedTargets.end(), {bloom, back, blurTarget, bloom, back});
        // Five targets but four quads: the back buffer that follows the first bloom entry is the
        // bright pass restoring its target, and nothing is drawn before the blur replaces it.
        EXPECT_EQ(targets, expectedTargets);
        EXPECT_EQ(quadTargets, (std::vector<uint64_t>{bloom, blurTarget, bloom, back}));

        // The composition reads the scene and the bloom, and the shimmer only when drawn.
        const auto bound = [&](IDirect3DTexture9* texture) {
            return std::count(finalTextures.begin(), finalTextures.end(), texture->Id()) > 0;
        };
        EXPECT_TRUE(bound(pass.SceneTexture()));
        EXPECT_TRUE(bound(pass.Bloom()));
        EXPECT_EQ(bound(pass.Shimmer()), c.shimmer);
        if (c.fade) {
            // Looks for the amount anywhere among the composition's constants, so the test doesn't
            // depend on the register the shader compiler chose.
            EXPECT_NE(std::find(finalConstants.begin(), finalConstants.end(), *c.fade), finalConstants.end());
        }
        pass.OnDeviceLost();
    }
    // The fading composition is a technique of its own.
    EXPECT_EQ(finalShaders[0], finalShaders[2]);
    // Cases 0 and 2 don't fade and differ in multisampling and shimmer, yet share a shader; cases
    // 1 and 3 fade and share the other. The choice therefore follows the fade alone.
    EXPECT_NE(finalShaders[0], finalShaders[1]);
    EXPECT_EQ(finalShaders[1], finalShaders[3]);
}

TEST(PostProcessingPass, MissingOrIncompleteEffectsFail)
{
    TestSupport::TempDir folder;
    InFolder inside(folder.Path());
    Device device;
    ClearRecordedMessageBoxes();
    PostProcessingPass pass;
    // The pass stops at its own missing effect: the list below has two messages for
    // PostProcessing.fx and then the two from the separate blur.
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
    // Valid code, so the effects compile and the failure has to come from looking up names in
    // them.
    const std::string shader = "float4 F(float2 uv : TEXCOORD0) : COLOR0 { return uv.x; }\n";
    TestSupport::WriteFileText(folder / "Shaders/PostProcessing.fx",
                               shader + "technique BrightPassTechnique { pass { PixelShader = compile ps_3_0 F(); } }\n");
    // NUM_SAMPLES is not defined in the text, so the blur has to supply it when it compiles the
    // effect. Just the horizontal of the two blur directions is present.
    TestSupport::WriteFileText(folder / "Shaders/GaussianBlur.fx",
                               "float bloom_weights[NUM_SAMPLES];\n" + shader +
                                   "technique HorizontalBlurTechnique { pass { PixelShader = compile ps_3_0 F(); } }\n");
    ClearRecordedMessageBoxes();
    EXPECT_EQ(pass.LoadEffect(device), E_FAIL);
    // A half-usable effect is not kept: after the failed lookup the pass and the blur hold none.
    EXPECT_EQ(pass.Effect(), nullptr);
    EXPECT_EQ(blur.Load(device), E_FAIL);
    EXPECT_EQ(blur.Effect(), nullptr);
    // Message boxes are for files that can't be loaded; a missing name is reported by the return
    // value alone.
    EXPECT_TRUE(RecordedMessageBoxes().empty());
}

TEST(PostProcessingPass, DownsampleOffsetsAverageSixteenTexels)
{
    // Each of the eight vectors packs two texture offsets, xy and zw, which makes sixteen. For row
    // i and column j they are (j + 0.5, i + 0.5) and (j + 1.5, i + 1.5), divided by the quarter
    // size. With i = -2 and j = 0 that is (0.5, -1.5) and (1.5, -0.5), the second entry.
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
        // Compared with a small tolerance because the divisions by 255 and 191 can round
        // differently.
        EXPECT_FLOAT_EQ(offsets[i].x, expected[i].x) << i;
        EXPECT_FLOAT_EQ(offsets[i].y, expected[i].y) << i;
        EXPECT_FLOAT_EQ(offsets[i].z, expected[i].z) << i;
        EXPECT_FLOAT_EQ(offsets[i].w, expected[i].w) << i;
    }
}

TEST(PostProcessingPass, FadeAmounts)
{
    // An amount of 1 is fully visible and 0 is black; no value means that no fade is running.
    // Towards visible the fade ends by itself after its 2 seconds, while towards black it holds 0.
    // A duration of 0 goes straight to that end state.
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
        // The starting amount is in place at once, before a frame has advanced it.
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
    // The settings travel through the scene's event, to which the renderer is already subscribed
    // when constructed. The three numbers are the blur's multiplier, its deviation and the bright
    // pass threshold; the transform asks to be enabled but brings no texture.
    renderer.GetScene().postProcessingSettingsChanged.Invoke(PostProcessingSettings{0.25f, 2.0f, 0.6f},
                                                            PostTransform{true, {}});
    const PostProcessingPass& pass = renderer.PostProcessing();
    EXPECT_FLOAT_EQ(pass.bloomBlur.multiplier, 0.25f);
    EXPECT_FLOAT_EQ(pass.bloomBlur.deviation, 2.0f);
    EXPECT_FLOAT_EQ(pass.Threshold(), 0.6f);
    EXPECT_FALSE(pass.Transform().enable);   // no texture: no colour mapping
}

}  // namespace
