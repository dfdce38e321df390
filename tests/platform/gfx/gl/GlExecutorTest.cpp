// The OpenGL executor on Mesa without a display: what it draws, read back.
#include "support/TestSupport.h"

#include "Scenes.h"
#include "platform/Text.h"
#include "platform/gfx/Png.h"
#include "platform/gfx/gl/GlExecutor.h"
#include "renderer/Screenshot.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace Platform;

namespace {

class GlExecutor : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(Gl::UseBackend(Gl::Backend::Offscreen), ""); }
    void TearDown() override { Gl::UseBackend(Gl::Backend::Headless); }

    // The back buffer's pixels as the device holds them (B, G, R, A per pixel).
    static std::vector<uint8_t> ReadBack(Device& device)
    {
        const SurfaceDescription back = device.BackBuffer();
        ComPtr<IDirect3DSurface9> copy, target;
        EXPECT_EQ(device.CreateOffscreenPlainSurface(back.width, back.height, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM,
                                                     copy.Receive()),
                  S_OK);
        EXPECT_EQ(device.GetRenderTarget(0, target.Receive()), S_OK);
        EXPECT_EQ(device.GetRenderTargetData(target.Get(), copy.Get()), S_OK);
        return copy->Bytes();
    }
};

uint32_t Pixel(const std::vector<uint8_t>& bgra, uint32_t width, uint32_t x, uint32_t y)
{
    const uint8_t* p = &bgra[(size_t(y) * width + x) * 4];
    return uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
}

}  // namespace

TEST(GlPlatform, BackendNames)
{
    struct Case {
        const char* value;
        bool known;
        Gl::Backend backend;
    };
    const Case cases[] = {{"", true, Gl::Backend::Headless},     {"headless", true, Gl::Backend::Headless},
                          {"gl", true, Gl::Backend::Offscreen},  {"sdl", true, Gl::Backend::Window},
                          {"GL", false, Gl::Backend::Headless},  {"vulkan", false, Gl::Backend::Headless}};
    for (const Case& c : cases) {
        Gl::Backend backend = Gl::Backend::Headless;
        EXPECT_EQ(Gl::ParseBackend(c.value, backend), c.known) << c.value;
        if (c.known) EXPECT_EQ(backend, c.backend) << c.value;
    }
    setenv("DUSKREACH_PLATFORM", "metal", 1);
    EXPECT_EQ(Gl::UsePlatformFromEnvironment(), "unknown DUSKREACH_PLATFORM value \"metal\" (headless, gl or sdl)");
    unsetenv("DUSKREACH_PLATFORM");
}

// The triangle at the top-left corner of clip space lands in the first rows of the
// read-back, in the texture's red; culling keeps it (it winds clockwise on screen).
TEST_F(GlExecutor, OrientationTriangleAtTheTopLeftInRed)
{
    Device device;
    ASSERT_NE(device.Executor(), nullptr);
    ASSERT_EQ(device.Reset({64, 48, D3DFMT_A8R8G8B8, 0}), S_OK);
    Scenes::Draw(device, "orientation", 1);
    const auto pixels = ReadBack(device);
    EXPECT_EQ(Pixel(pixels, 64, 1, 1), 0xFFFF0000u);
    EXPECT_EQ(Pixel(pixels, 64, 62, 1), 0xFF000000u);
    EXPECT_EQ(Pixel(pixels, 64, 1, 46), 0xFF000000u);
    EXPECT_EQ(Pixel(pixels, 64, 62, 46), 0xFF000000u);
    EXPECT_EQ(Gl::LastShaderError(*device.Executor()), "");
}

// A lost device, once reset, makes its OpenGL objects anew and draws the same picture.
TEST_F(GlExecutor, DeviceLossAndResetDrawTheSamePicture)
{
    Device device;
    ASSERT_EQ(device.Reset({96, 64, D3DFMT_A8R8G8B8, 0}), S_OK);
    Scenes::Draw(device, "blend-presets", 2);
    const auto before = ReadBack(device);
    const uint64_t created = Gl::Counters(*device.Executor()).objectsCreated;

    device.Lose();
    EXPECT_EQ(device.Present(), D3DERR_DEVICELOST);
    device.AllowReset();
    ASSERT_EQ(device.Reset({96, 64, D3DFMT_A8R8G8B8, 0}), S_OK);
    Scenes::Draw(device, "blend-presets", 2);
    const auto after = ReadBack(device);
    EXPECT_GT(Gl::Counters(*device.Executor()).objectsCreated, created + 4);
    ASSERT_EQ(before.size(), after.size());
    EXPECT_TRUE(before == after);
    EXPECT_NE(Pixel(after, 96, 2, 2), 0xFF000000u) << "the picture is not empty";
}

// The screenshot of a multisampled back buffer is the resolved picture: the
// triangle's slanted edge gets colours between red and black, which one sample per
// pixel never gives.
TEST_F(GlExecutor, MultisampledBackBufferIsResolvedInTheScreenshot)
{
    TestSupport::TempDir dir;
    Device device;
    ASSERT_EQ(device.Reset({64, 48, D3DFMT_A8R8G8B8, 4}), S_OK);
    Scenes::Draw(device, "orientation", 1);
    const auto path = dir / "shot.png";
    ASSERT_EQ(Renderer::SaveBackBuffer(device, WideFromUtf8(path.string())), S_OK);
    const auto bytes = TestSupport::ReadFileBytes(path);
    ASSERT_GT(bytes.size(), 26u);
    EXPECT_EQ(bytes[25], 2) << "colour type: RGB";
    PngImage image;
    std::string error;
    ASSERT_TRUE(DecodePng(bytes, image, error)) << error;
    EXPECT_EQ(image.rgba[(2 * size_t(image.width) + 2) * 4], 255);
    size_t between = 0;
    for (size_t p = 0; p < size_t(image.width) * image.height; ++p) {
        const uint8_t red = image.rgba[p * 4];
        between += red > 0 && red < 255 ? 1 : 0;
        EXPECT_EQ(image.rgba[p * 4 + 1], 0);
    }
    EXPECT_GT(between, 10u);
}

// A render target drawn into, copied with StretchRect and read back holds the picture.
TEST_F(GlExecutor, StretchRectCopiesARenderTarget)
{
    Device device;
    ASSERT_EQ(device.Reset({32, 32, D3DFMT_A8R8G8B8, 0}), S_OK);
    Scenes::Draw(device, "clear", 1);
    ComPtr<IDirect3DSurface9> back, target, copy;
    ASSERT_EQ(device.GetRenderTarget(0, back.Receive()), S_OK);
    ASSERT_EQ(device.CreateRenderTarget(16, 16, D3DFMT_A8R8G8B8, target.Receive()), S_OK);
    const RECT bottomRight{16, 16, 32, 32};
    ASSERT_EQ(device.StretchRect(back.Get(), &bottomRight, target.Get(), nullptr, D3DTEXF_NONE), S_OK);
    ASSERT_EQ(device.CreateOffscreenPlainSurface(16, 16, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, copy.Receive()), S_OK);
    ASSERT_EQ(device.GetRenderTargetData(target.Get(), copy.Get()), S_OK);
    EXPECT_EQ(Pixel(copy->Bytes(), 16, 0, 0), 0xFFFFFFFFu);
    EXPECT_EQ(Pixel(copy->Bytes(), 16, 15, 15), 0xFFFFFFFFu);
    EXPECT_EQ(device.StretchRect(back.Get(), nullptr, back.Get(), nullptr, D3DTEXF_NONE), D3DERR_INVALIDCALL);
}
