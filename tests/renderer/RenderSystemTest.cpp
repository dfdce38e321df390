#include "renderer/Renderer.h"

#include "ProgramFixtures.h"
#include "RendererFiles.h"
#include "platform/Dxut.h"
#include "platform/gfx/D3DXBuffer.h"
#include "shaders/ShaderSystem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace Renderer;
using Platform::D3DXVECTOR3;

// Reports each application with the pass it is drawn in.
struct Probe : ShaderParameter {
    std::function<void(const DrawContext&)> applied;
    void Apply(DrawContext& context, ShaderParameterId) const override { applied(context); }
};

// Drawn with as many primitives as its blend mode plus one, so that the recorded draws
// tell the modes apart.
struct ProbedMesh : DrawCall {
    ProbedMesh(const FragmentSet& layout, int mode) : DrawCall(layout)
    {
        box.values = {1990, 1990, -20, 2010, 2010, 0};
        SetBlendMode(mode);
        indices.primitiveCount = uint32_t(mode + 1);
        LinkSlot(probeSlot);
        LinkSlot(indexSlot);
    }
    Probe probe;
    IndexBufferParameter indices;
    ParameterSlot probeSlot{9, SlotInstance::Plain, &probe};
    ParameterSlot indexSlot{INDEX_BUFFER, SlotInstance::Plain, &indices};
};

// One draw call of every blend mode in the middle of a 4000-unit world.
struct LayeredWorld : SceneWorld {
    LayeredWorld()
    {
        for (int mode = 0; mode < kBlendModes; ++mode) meshes.push_back(std::make_unique<ProbedMesh>(layout, mode));
    }
    std::pair<float, float> GetMaxExtent() const override { return {4000, 4000}; }
    std::pair<float, float> GetMinExtent() const override { return {0, 0}; }
    float GetCellSize() const override { return 250; }
    void Prepare(Platform::Device&) override {}
    void Release() override {}
    void Activate(CullingQuadtree& geometry, CullingQuadtree&, Scene&) override
    {
        for (auto& mesh : meshes) mesh->Attach(geometry);
    }
    void Deactivate(CullingQuadtree&, CullingQuadtree&, Scene&) override
    {
        for (auto& mesh : meshes) mesh->Detach();
    }
    FragmentSet layout{"Mesh"};
    std::vector<std::unique_ptr<ProbedMesh>> meshes;
};

struct Range {
    bool shadow;
    std::vector<int> modes;
    bool operator==(const Range&) const = default;
};

uint64_t LevelId(Platform::IDirect3DTexture9* texture)
{
    Platform::ComPtr<Platform::IDirect3DSurface9> level;
    if (texture == nullptr || Platform::Failed(texture->GetSurfaceLevel(0, level.Receive()))) return 0;
    return level->Id();
}

TEST(RenderSystem, LayersShadowsAndShimmerInFrameOrder)
{
    // The post-processing and blur effects load with the device, from the content.
    const RendererTest::InFolder content(RendererTest::ContentFiles());
    // With a view offset the picture takes the left 500 of 800 columns (a side panel
    // hides the rest): the layers are kept to it and to what post-processing reads around
    // it, the composition to the picture and a pixel beside it.
    struct Case {
        int32_t shadowType;
        bool postProcessing;
        bool besidePanel = false;
    } cases[] = {{0, true}, {1, false}, {2, true}, {2, true, true}, {1, false, true}};
    for (const Case& c : cases) {
        Platform::Device device;
        const uint32_t baseline = device.LiveObjects();
        LayeredWorld world;
        PerspectiveCamera camera({0, -600, -900});
        DirectionalLight sun(true, {1, 1, 1}, {0.2f, 0.3f, 1}, 0, 1, 0);
        {
            RenderSystem renderer;
            Settings::DisplaySettings settings;
            settings.shadowType = c.shadowType;
            settings.postProcessing = c.postProcessing;
            renderer.ApplyDisplaySettings(settings);
            std::vector<Range> ranges;   // consecutive applications of one pass form a range
            for (auto& mesh : world.meshes)
                mesh->probe.applied = [&, mode = mesh->BlendMode()](const DrawContext& context) {
                    if (ranges.empty() || ranges.back().shadow != context.shadowPass)
                        ranges.push_back({context.shadowPass, {}});
                    ranges.back().modes.push_back(mode);
                    if (!context.shadowPass && c.shadowType != 0) {
                        EXPECT_EQ(sun.shadowMap.texture, renderer.ShadowTargets().Map(3));
                    }
                };
            ASSERT_EQ(renderer.OnDeviceCreated(device), Platform::S_OK);
            // Four pool records; instancing is off on every device, so they get no buffers.
            ASSERT_NE(renderer.InstancePool(), nullptr);
            EXPECT_EQ(renderer.InstancePool()->Records().size(), 4u);
            const uint32_t beforeReset = device.LiveDefaultPoolObjects();
            ASSERT_EQ(renderer.OnDeviceReset(device, {800, 600, Platform::D3DFMT_A8R8G8B8, 0}), Platform::S_OK);
            EXPECT_EQ(device.LiveDefaultPoolObjects() > beforeReset, c.shadowType != 0 || c.postProcessing);
            EXPECT_EQ(renderer.PostProcessing().Effect() != nullptr, c.postProcessing);
            EXPECT_EQ(renderer.ShadowTargets().blur.Effect() != nullptr, c.shadowType == 2);
            Scene& scene = renderer.GetScene();
            camera.SetViewport(800, 600);
            if (c.besidePanel) camera.SetViewOffset(0, 500);
            scene.SetWorld(&world);

            // Without a camera nothing is drawn.
            renderer.RenderFrame(0.016f);
            EXPECT_TRUE(ranges.empty());
            EXPECT_EQ(renderer.DrawsThisFrame(), 0u);

            scene.SetCamera(&camera);
            scene.SetDirectionalLight(&sun);
            camera.Update({2000, 2000, 0}, {0, -600, -900}, 0);
            // The programs the sun's arrival composed are still compiling: ready ones stand in.
            const auto lit = ProgramFixtures::ReadyProgram(device, "lit" + std::to_string(c.shadowType), {"camera_position"});
            const auto shadow = ProgramFixtures::ReadyProgram(device, "shadow" + std::to_string(c.shadowType), {"camera_position"});
            for (auto& mesh : world.meshes) {
                ShaderProgramDescription& description = renderer.programLibrary.GetDescription(*mesh);
                description.programs[ShaderProgramDescription::Lit] = lit;
                description.programs[ShaderProgramDescription::Shadow] = shadow;
            }
            const uint64_t clears = device.CallCount(Platform::Device::Call::Clear);
            const size_t mark = device.Stream().size();
            renderer.clearColour = 0xFF203040u;
            device.BeginScene();
            renderer.RenderFrame(0.016f);
            device.EndScene();

            std::vector<Range> expected;
            if (c.shadowType != 0) expected = {{true, {0, 1, 2}}};
            expected.push_back({false, {1, 2, 3, 4, 5, 6, 7, 8}});
            if (c.postProcessing) expected.back().modes.push_back(9);
            EXPECT_EQ(ranges, expected) << c.shadowType;
            // The device receives one draw per entry, each with the pass's program, into
            // the pass's target: the shadow map, the scene texture (the back buffer
            // without post-processing) or, for the shimmer layer, the shimmer texture.
            const PostProcessingPass& post = renderer.PostProcessing();
            const uint64_t backBuffer = device.BackBufferSurface()->Id(), map = LevelId(renderer.ShadowTargets().Map(3)),
                           sceneTarget = c.postProcessing ? LevelId(post.SceneTexture()) : backBuffer;
            std::vector<uint32_t> drawn, expectedDrawn;
            std::vector<uint64_t> quadTargets, expectedQuadTargets;
            uint64_t shader = 0, target = backBuffer;
            size_t sceneClears = 0;
            // The right edge of the scissor each draw meets, 0 with the test off: the bloom
            // reaches 4 x (2 + 4 + 1) + 1 pixels, the shimmer 0.025 x 800, a pixel of slack.
            bool scissor = false;
            int32_t scissorRight = 0;
            const auto keptTo = [&] { return scissor ? scissorRight : 0; };
            const int32_t layersRight = !c.besidePanel ? 0 : c.postProcessing ? 500 + 29 + 20 + 1 : 501;
            std::vector<int32_t> quadScissors, expectedQuadScissors;
            for (size_t i = mark; i < device.Stream().size(); ++i) {
                const Platform::Record& r = device.Stream()[i];
                if (r.command == Platform::Command::SetVertexShader) shader = r.object;
                if (r.command == Platform::Command::SetRenderTarget) target = r.object;
                if (r.command == Platform::Command::SetRenderState && r.a == Platform::D3DRS_SCISSORTESTENABLE)
                    scissor = r.b != 0;
                if (r.command == Platform::Command::SetScissorRect) {
                    // Whole columns: all rows of the picture or of the quarter-size bloom.
                    EXPECT_EQ(int32_t(r.a), 0);
                    EXPECT_TRUE(int32_t(r.d) == 600 || int32_t(r.d) == 150) << r.d;
                    scissorRight = int32_t(r.c);
                }
                if (r.command == Platform::Command::DrawPrimitiveUP) {
                    quadTargets.push_back(target);
                    quadScissors.push_back(keptTo());
                }
                // The main layers' target starts as the renderer's clear colour, with or
                // without post-processing.
                if (r.command == Platform::Command::Clear && target == sceneTarget) {
                    EXPECT_EQ(r.b, renderer.clearColour);
                    ++sceneClears;
                }
                if (r.command != Platform::Command::DrawIndexedPrimitive) continue;
                drawn.push_back(r.f - 1);
                const bool shadowDraw = drawn.size() <= (c.shadowType != 0 ? 3u : 0u);
                EXPECT_EQ(keptTo(), shadowDraw ? 0 : layersRight) << drawn.size();
                EXPECT_EQ(shader, (shadowDraw ? shadow : lit)->VertexShader()->Id()) << drawn.size();
                EXPECT_EQ(target, shadowDraw ? map : drawn.back() == 9 ? LevelId(post.Shimmer()) : sceneTarget)
                    << drawn.size();
            }
            EXPECT_EQ(sceneClears, 1u);
            for (const Range& r : expected) expectedDrawn.insert(expectedDrawn.end(), r.modes.begin(), r.modes.end());
            EXPECT_EQ(drawn, expectedDrawn);
            // Image passes: the variance map's blur (through the blur's target and back),
            // then the bright pass into the bloom texture, its blur, and the composition
            // into the back buffer.
            if (c.shadowType == 2)
                expectedQuadTargets = {LevelId(renderer.ShadowTargets().blur.Intermediate()), map};
            if (c.postProcessing) {
                const uint64_t bloom = LevelId(post.Bloom());
                expectedQuadTargets.insert(expectedQuadTargets.end(),
                                           {bloom, LevelId(post.bloomBlur.Intermediate()), bloom, backBuffer});
            }
            EXPECT_EQ(quadTargets, expectedQuadTargets);
            // The bloom's passes keep to the quarter texels the picture reads: 550 / 4 of 200.
            expectedQuadScissors.assign(expectedQuadTargets.size(), 0);
            if (c.postProcessing && c.besidePanel)
                std::copy_n(std::array{138, 138, 138, 501}.begin(), 4, expectedQuadScissors.end() - 4);
            EXPECT_EQ(quadScissors, expectedQuadScissors);
            EXPECT_FALSE(scissor);
            EXPECT_EQ(target, backBuffer);
            EXPECT_EQ(renderer.DrawsThisFrame(), expectedDrawn.size());
            EXPECT_EQ(sun.shadowMap.texture, nullptr);   // taken back after the frame
            // The back buffer is cleared without post-processing, else the scene and shimmer
            // textures; the shadow pass clears each map it starts.
            EXPECT_EQ(device.CallCount(Platform::Device::Call::Clear) - clears,
                      (c.postProcessing ? 2u : 1u) + (c.shadowType != 0 ? 1u : 0u));

            renderer.OnDeviceLost();
            EXPECT_EQ(device.LiveDefaultPoolObjects(), beforeReset);
            EXPECT_EQ(renderer.GetDeviceState(), DeviceState::Created);
            EXPECT_EQ(camera.GeometryFrustum(), nullptr);
            renderer.OnDeviceDestroyed();
            EXPECT_EQ(renderer.InstancePool(), nullptr);
            scene.SetDirectionalLight(nullptr);
            scene.SetCamera(nullptr);
            scene.SetWorld(nullptr);
        }
        // The device keeps the shaders it last drew with until others are set.
        device.SetVertexShader(nullptr);
        device.SetPixelShader(nullptr);
        EXPECT_EQ(device.LiveObjects(), baseline) << c.shadowType;
    }
}

TEST(RenderSystem, ACameralessFrameStillPollsTheCompileQueue)
{
    ShaderCompileQueue queue([](ShaderCompileJob& job) {
        const std::vector<uint8_t> code{1, 2, 3};
        job.result.code = Platform::ComPtr<Platform::ID3DXBuffer>(Platform::MakeD3DXBuffer(code));
    });
    RenderSystem renderer;
    renderer.compileQueue = &queue;
    bool delivered = false;
    queue.Submit(L"key", "main", {}, {}, "vs_3_0",
                 [&](std::span<const uint8_t>, Platform::ID3DXConstantTable*) { delivered = true; });
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!delivered && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        renderer.RenderFrame(0.016f);
    }
    EXPECT_TRUE(delivered);
    EXPECT_EQ(renderer.DrawsThisFrame(), 0u);
}

Platform::D3DFORMAT ShadowFormat(RenderSystem& renderer)
{
    Platform::D3DSURFACE_DESC desc;
    renderer.ShadowTargets().Map(0)->GetLevelDesc(0, &desc);
    return desc.Format;
}

TEST(RenderSystem, DisplaySettingsRebuildShadowMapsThenTheDevice)
{
    const RendererTest::InFolder content(RendererTest::ContentFiles());
    namespace Dxut = Platform::Dxut;
    Dxut::ResetForTests();
    RenderSystem renderer;
    Dxut::SetCallbackDeviceCreated([&](Platform::Device& d, const Platform::SurfaceDescription&) {
        return renderer.OnDeviceCreated(d);
    });
    Dxut::SetCallbackDeviceReset([&](Platform::Device& d, const Platform::SurfaceDescription& back) {
        return renderer.OnDeviceReset(d, back);
    });
    Dxut::SetCallbackDeviceLost([&] { renderer.OnDeviceLost(); });
    Dxut::SetCallbackDeviceDestroyed([&] { renderer.OnDeviceDestroyed(); });
    ASSERT_EQ(Dxut::CreateDevice(Dxut::DeviceSettings{0, true, 800, 600}), Platform::S_OK);
    EXPECT_EQ(renderer.GetDeviceState(), DeviceState::Ready);
    EXPECT_EQ(ShadowFormat(renderer), Platform::D3DFMT_G32R32F);

    // Texture filtering alone rebuilds nothing.
    Settings::DisplaySettings settings = renderer.GetDisplaySettings();
    Platform::Device* first = Dxut::GetDevice();
    settings.textureFiltering = 2;
    renderer.ApplyDisplaySettings(settings);
    EXPECT_EQ(Dxut::GetDevice(), first);
    EXPECT_EQ(renderer.GetDisplaySettings().textureFiltering, 2);

    // The shadow type rebuilds the maps; vsync and the size make a new device, whose
    // settings the device-choice callbacks completed.
    settings.shadowType = 1;
    settings.vsync = false;
    settings.width = 1024;
    settings.height = 768;
    renderer.ApplyDisplaySettings(settings);
    EXPECT_EQ(renderer.GetDevice(), Dxut::GetDevice());
    EXPECT_EQ(Dxut::GetBackBufferSurfaceDesc().width, 1024u);
    EXPECT_EQ(Dxut::GetDeviceSettings().presentInterval, 0x80000000u);
    EXPECT_EQ(Dxut::GetDeviceSettings().depthStencilFormat, Platform::D3DFMT_D24S8);
    EXPECT_EQ(renderer.GetDeviceState(), DeviceState::Ready);
    EXPECT_EQ(renderer.GetDisplaySettings().width, 1024);
    EXPECT_EQ(ShadowFormat(renderer), Platform::D3DFMT_R32F);
    Dxut::ResetForTests();
}

TEST(RenderSystem, DeviceCreationClampsTheSettings)
{
    const RendererTest::InFolder content(RendererTest::ContentFiles());
    Platform::D3DCAPS9 caps;
    caps.PixelShaderVersion = 0xFFFF0200;
    caps.MaxAnisotropy = 2;
    Platform::Device device(caps);
    RenderSystem renderer;
    Settings::DisplaySettings settings;
    settings.textureFiltering = 8;
    settings.instancing = true;
    renderer.ApplyDisplaySettings(settings);
    ASSERT_EQ(renderer.OnDeviceCreated(device), Platform::S_OK);
    EXPECT_FALSE(renderer.GetDisplaySettings().shaderModel3);
    EXPECT_EQ(renderer.GetDisplaySettings().textureFiltering, 2);
    EXPECT_FALSE(renderer.GetDisplaySettings().instancing);
    EXPECT_TRUE(renderer.IsDeviceAcceptable(caps, Platform::D3DFMT_X8R8G8B8, Platform::D3DFMT_A8R8G8B8, true));
    caps.PixelShaderVersion = 0xFFFF0101;
    EXPECT_FALSE(renderer.IsDeviceAcceptable(caps, Platform::D3DFMT_X8R8G8B8, Platform::D3DFMT_A8R8G8B8, true));
    // The tile texture is the scene's parameter 90.
    EXPECT_EQ(renderer.GetScene().Parameters().back().first, TILE_TEXTURE_MAPPING_INDEX);
    EXPECT_NE(renderer.TileMapping().parameter.texture, nullptr);
    renderer.OnDeviceDestroyed();
    EXPECT_EQ(renderer.TileMapping().parameter.texture, nullptr);
}

// Post-processing and texture quality on a ready device: the pass's effect and
// targets come and go with the setting, a new quality loads every texture again, and
// losing and destroying the device leaves neither effects nor targets behind.
TEST(RenderSystem, PostProcessingAndTextureQualityChanges)
{
    const RendererTest::InFolder content(RendererTest::ContentFiles());
    Platform::Device device;
    device.Reset({800, 600, Platform::D3DFMT_A8R8G8B8, 0});
    const uint32_t baseline = device.LiveDefaultPoolObjects();
    RenderSystem renderer;
    int reloads = 0;
    renderer.reloadTextures = [&] { ++reloads; };
    Settings::DisplaySettings settings;
    settings.shadowType = 0;
    renderer.ApplyDisplaySettings(settings);
    ASSERT_EQ(renderer.OnDeviceCreated(device), Platform::S_OK);
    ASSERT_EQ(renderer.OnDeviceReset(device, {800, 600, Platform::D3DFMT_A8R8G8B8, 0}), Platform::S_OK);
    // Scene, bloom and shimmer textures and the bloom blur's target.
    EXPECT_EQ(device.LiveDefaultPoolObjects(), baseline + 4);

    const struct Step {
        const char* name;
        std::function<void(Settings::DisplaySettings&)> change;
        bool post;
        int reloads;
    } steps[] = {
        {"post-processing off", [](Settings::DisplaySettings& s) { s.postProcessing = false; }, false, 0},
        {"texture quality", [](Settings::DisplaySettings& s) { s.textureQuality = 1; }, false, 1},
        {"post-processing on", [](Settings::DisplaySettings& s) { s.postProcessing = true; }, true, 1},
        {"texture filtering", [](Settings::DisplaySettings& s) { s.textureFiltering = 1; }, true, 1},
        {"quality back", [](Settings::DisplaySettings& s) { s.textureQuality = 0; }, true, 2},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        Settings::DisplaySettings next = renderer.GetDisplaySettings();
        step.change(next);
        renderer.ApplyDisplaySettings(next);
        const PostProcessingPass& post = renderer.PostProcessing();
        EXPECT_EQ(post.Effect() != nullptr, step.post);
        EXPECT_EQ(post.bloomBlur.Effect() != nullptr, step.post);
        EXPECT_EQ(post.SceneTexture() != nullptr, step.post);
        EXPECT_EQ(device.LiveDefaultPoolObjects(), baseline + (step.post ? 4u : 0u));
        EXPECT_EQ(reloads, step.reloads);
    }
    renderer.OnDeviceLost();
    EXPECT_EQ(device.LiveDefaultPoolObjects(), baseline);
    renderer.OnDeviceDestroyed();
    EXPECT_EQ(renderer.PostProcessing().Effect(), nullptr);
    EXPECT_EQ(renderer.PostProcessing().bloomBlur.Effect(), nullptr);
}

}  // namespace
