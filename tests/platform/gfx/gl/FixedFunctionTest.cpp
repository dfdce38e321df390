// The executor's fixed-function path: pre-transformed vertices drawn from user memory,
// the first texture stage, and the scissor rectangle.
#include "platform/gfx/gl/GlExecutor.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace Platform;

namespace {

// Field order and size must match D3DFVF_XYZRHW | D3DFVF_DIFFUSE: four floats, then a 32-bit
// colour, 20 bytes in all. The draws pass sizeof(Vertex) as the stride, so an added field also
// needs a new FVF.
struct Vertex {
    float x, y, z, rhw;
    uint32_t colour;
};

class FixedFunction : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(Gl::UseBackend(Gl::Backend::Offscreen), ""); }
    // The backend is chosen outside any Device, so it is switched back here rather than left for
    // later tests.
    void TearDown() override { Gl::UseBackend(Gl::Backend::Headless); }

    // The back buffer as 0xAARRGGBB pixels.
    static std::vector<uint32_t> ReadBack(Device& device)
    {
        const SurfaceDescription back = device.BackBuffer();
        ComPtr<IDirect3DSurface9> copy, target;
        // GetRenderTargetData needs a system-memory surface with the render target's size and
        // format, so the target must be A8R8G8B8 too.
        EXPECT_EQ(device.CreateOffscreenPlainSurface(back.width, back.height, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM,
                                                     copy.Receive()),
                  S_OK);
        EXPECT_EQ(device.GetRenderTarget(0, target.Receive()), S_OK);
        EXPECT_EQ(device.GetRenderTargetData(target.Get(), copy.Get()), S_OK);
        std::vector<uint32_t> pixels(size_t(back.width) * back.height);
        // One block copy relies on tightly packed rows: at width 64, each row is exactly 256
        // bytes.
        std::memcpy(pixels.data(), copy->Bytes().data(), pixels.size() * 4);
        return pixels;
    }
};

}  // namespace

TEST_F(FixedFunction, StripsFillTheirPixelsInsideTheScissorRectangle)
{
    Device device;
    ASSERT_EQ(device.Reset({64, 48, D3DFMT_A8R8G8B8, 0}), S_OK);
    ASSERT_EQ(device.BeginScene(), S_OK);
    device.Clear(D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0);
    device.SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
    // With stage 0 disabled, the diffuse colour reaches the target unmodified, so exact
    // comparisons work.
    device.SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_DISABLE);
    // Pixel edges sit half a pixel before the centres: this strip covers 4..11 x 2..9.
    const Vertex strip[] = {{3.5f, 9.5f, 0, 1, 0xFF00FF00u}, {3.5f, 1.5f, 0, 1, 0xFF00FF00u},
                            {11.5f, 9.5f, 0, 1, 0xFF00FF00u}, {11.5f, 1.5f, 0, 1, 0xFF00FF00u}};
    // Four vertices make two triangles; the first runs clockwise on screen, which default culling
    // keeps.
    ASSERT_EQ(device.DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, strip, sizeof(Vertex)), S_OK);
    // A red strip over everything, cut by the scissor rectangle (30, 20)-(40, 30).
    device.SetRenderState(D3DRS_SCISSORTESTENABLE, 1);
    // Right and bottom are exclusive: columns 30..39 and rows 20..29 pass.
    device.SetScissorRect({30, 20, 40, 30});
    const Vertex all[] = {{-0.5f, 47.5f, 0, 1, 0xFFFF0000u}, {-0.5f, -0.5f, 0, 1, 0xFFFF0000u},
                          {63.5f, 47.5f, 0, 1, 0xFFFF0000u}, {63.5f, -0.5f, 0, 1, 0xFFFF0000u}};
    ASSERT_EQ(device.DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, all, sizeof(Vertex)), S_OK);
    device.SetRenderState(D3DRS_SCISSORTESTENABLE, 0);
    ASSERT_EQ(device.EndScene(), S_OK);
    const auto pixels = ReadBack(device);
    auto at = [&](int x, int y) { return pixels[size_t(y) * 64 + size_t(x)]; };
    // Opposite corners of the green strip are checked first, then pixels just beyond its edges,
    // which also show that red stayed clipped.
    EXPECT_EQ(at(4, 2), 0xFF00FF00u);
    EXPECT_EQ(at(11, 9), 0xFF00FF00u);
    EXPECT_EQ(at(3, 2), 0xFF000000u);
    EXPECT_EQ(at(12, 9), 0xFF000000u);
    EXPECT_EQ(at(4, 10), 0xFF000000u);
    EXPECT_EQ(at(30, 20), 0xFFFF0000u);
    EXPECT_EQ(at(39, 29), 0xFFFF0000u);
    EXPECT_EQ(at(40, 29), 0xFF000000u);
    EXPECT_EQ(at(29, 25), 0xFF000000u);
    // One draw per DrawPrimitiveUP call; the clear adds none.
    EXPECT_EQ(Gl::Counters(*device.Executor()).draws, 2u);
}
