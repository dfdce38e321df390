// The OpenGL executor on Mesa without a display: what it draws, read back.
#include "support/TestSupport.h"

#include "Resource/TextureResource.h"
#include "Scenes.h"
#include "platform/Fonts.h"
#include "platform/Text.h"
#include "platform/gfx/D3DXFont.h"
#include "platform/gfx/D3DXLine.h"
#include "platform/gfx/D3DXMath.h"
#include "platform/gfx/D3DXSprite.h"
#include "platform/gfx/D3DXTexture.h"
#include "platform/gfx/Png.h"
#include "platform/gfx/ShaderCompiler.h"
#include "platform/gfx/gl/GlExecutor.h"
#include "renderer/PostProcessingPass.h"
#include "renderer/Screenshot.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <filesystem>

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
        if (c.known) {
            EXPECT_EQ(backend, c.backend) << c.value;
        }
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
// The fixed-function path: pre-transformed strips from user memory land on their pixels
// (edges half a pixel before the centres), and the scissor rectangle cuts what is drawn.
TEST_F(GlExecutor, UserMemoryStripsFillTheirPixelsInsideTheScissorRectangle)
{
    struct Vertex {
        float x, y, z, rhw;
        uint32_t colour;
    };
    Device device;
    ASSERT_EQ(device.Reset({64, 48, D3DFMT_A8R8G8B8, 0}), S_OK);
    ASSERT_EQ(device.BeginScene(), S_OK);
    device.Clear(D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0);
    device.SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
    device.SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_DISABLE);
    // Covers 4..11 x 2..9.
    const Vertex strip[] = {{3.5f, 9.5f, 0, 1, 0xFF00FF00u}, {3.5f, 1.5f, 0, 1, 0xFF00FF00u},
                            {11.5f, 9.5f, 0, 1, 0xFF00FF00u}, {11.5f, 1.5f, 0, 1, 0xFF00FF00u}};
    ASSERT_EQ(device.DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, strip, sizeof(Vertex)), S_OK);
    // A red strip over everything, cut to (30, 20)-(40, 30).
    device.SetRenderState(D3DRS_SCISSORTESTENABLE, 1);
    device.SetScissorRect({30, 20, 40, 30});
    const Vertex all[] = {{-0.5f, 47.5f, 0, 1, 0xFFFF0000u}, {-0.5f, -0.5f, 0, 1, 0xFFFF0000u},
                          {63.5f, 47.5f, 0, 1, 0xFFFF0000u}, {63.5f, -0.5f, 0, 1, 0xFFFF0000u}};
    ASSERT_EQ(device.DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, all, sizeof(Vertex)), S_OK);
    device.SetRenderState(D3DRS_SCISSORTESTENABLE, 0);
    ASSERT_EQ(device.EndScene(), S_OK);
    const auto pixels = ReadBack(device);
    struct Case {
        uint32_t x, y, colour;
    };
    for (const Case c : {Case{4, 2, 0xFF00FF00u}, Case{11, 9, 0xFF00FF00u}, Case{3, 2, 0xFF000000u},
                         Case{12, 9, 0xFF000000u}, Case{4, 10, 0xFF000000u}, Case{30, 20, 0xFFFF0000u},
                         Case{39, 29, 0xFFFF0000u}, Case{40, 29, 0xFF000000u}, Case{29, 25, 0xFF000000u}})
        EXPECT_EQ(Pixel(pixels, 64, c.x, c.y), c.colour) << c.x << ", " << c.y;
    EXPECT_EQ(Gl::Counters(*device.Executor()).draws, 2u);
}

// Line strips drawn through the line object land on their pixels: a solid strip along
// a row, the lit stretches of a dashed one only, a wide one across its width.
TEST_F(GlExecutor, LineStripsLandOnTheirPixels)
{
    Device device;
    ASSERT_EQ(device.Reset({64, 48, D3DFMT_A8R8G8B8, 0}), S_OK);
    ComPtr<ID3DXLine> line;
    ASSERT_EQ(D3DXCreateLine(&device, line.Receive()), S_OK);
    ASSERT_EQ(device.BeginScene(), S_OK);
    device.Clear(D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0);
    ASSERT_EQ(line->Begin(), S_OK);
    const D3DXVECTOR2 solid[] = {{2, 5}, {60, 5}, {60, 40}};
    ASSERT_EQ(line->Draw(solid, 3, 0xFFFF0000u), S_OK);
    line->SetPattern(0xAAAAAAAAu);
    line->SetPatternScale(8);
    const D3DXVECTOR2 dashed[] = {{0, 20}, {64, 20}};
    ASSERT_EQ(line->Draw(dashed, 2, 0xFF00FF00u), S_OK);
    line->SetPattern(0xFFFFFFFFu);
    line->SetWidth(6);
    const D3DXVECTOR2 wide[] = {{10, 34}, {40, 34}};
    ASSERT_EQ(line->Draw(wide, 2, 0xFF0000FFu), S_OK);
    ASSERT_EQ(line->End(), S_OK);
    ASSERT_EQ(device.EndScene(), S_OK);
    const auto pixels = ReadBack(device);
    struct Case {
        uint32_t x, y, colour;
    };
    for (const Case c : {Case{10, 5, 0xFFFF0000u}, Case{40, 5, 0xFFFF0000u}, Case{60, 30, 0xFFFF0000u},
                         Case{10, 7, 0xFF000000u}, Case{4, 20, 0xFF000000u}, Case{12, 20, 0xFF00FF00u},
                         Case{20, 20, 0xFF000000u}, Case{28, 20, 0xFF00FF00u}, Case{20, 32, 0xFF0000FFu},
                         Case{20, 36, 0xFF0000FFu}, Case{20, 38, 0xFF000000u}, Case{45, 34, 0xFF000000u}})
        EXPECT_EQ(Pixel(pixels, 64, c.x, c.y), c.colour) << c.x << ", " << c.y;
    EXPECT_EQ(Gl::Counters(*device.Executor()).skippedDraws, 0u);
}

// Untransformed vertices drawn without shaders go through the world, view and
// projection transforms; vertices without a colour draw white.
TEST_F(GlExecutor, UntransformedVerticesGoThroughTheTransforms)
{
    struct Vertex {
        float x, y, z;
        uint32_t colour;
    };
    Device device;
    ASSERT_EQ(device.Reset({32, 32, D3DFMT_A8R8G8B8, 0}), S_OK);
    ASSERT_EQ(device.BeginScene(), S_OK);
    device.Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0);
    device.SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE);
    device.SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_DISABLE);
    device.SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    // The top-left quarter of clip space, moved right by the world and down by the view.
    const uint32_t green = 0xFF00FF00u;
    const Vertex quad[] = {{-1, 1, 0.5f, green}, {0, 1, 0.5f, green}, {-1, 0, 0.5f, green},
                           {0, 1, 0.5f, green},  {0, 0, 0.5f, green}, {-1, 0, 0.5f, green}};
    const float world[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {1, 0, 0, 1}};
    const float view[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, -1, 0, 1}};
    const float identity[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    ASSERT_EQ(device.SetTransform(D3DTS_WORLD, world), S_OK);
    ASSERT_EQ(device.SetTransform(D3DTS_VIEW, view), S_OK);
    ASSERT_EQ(device.SetTransform(D3DTS_PROJECTION, identity), S_OK);
    EXPECT_EQ(device.SetTransform(17, identity), D3DERR_INVALIDCALL);
    ASSERT_EQ(device.DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, quad, sizeof(Vertex)), S_OK);
    // Without a colour: white, back in the top-left quarter.
    const float plain[] = {-1, 1, 0.5f, 0, 1, 0.5f, -1, 0, 0.5f, 0, 1, 0.5f, 0, 0, 0.5f, -1, 0, 0.5f};
    device.SetFVF(D3DFVF_XYZ);
    ASSERT_EQ(device.SetTransform(D3DTS_WORLD, identity), S_OK);
    ASSERT_EQ(device.SetTransform(D3DTS_VIEW, identity), S_OK);
    ASSERT_EQ(device.DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, plain, 12), S_OK);
    ASSERT_EQ(device.EndScene(), S_OK);
    const auto pixels = ReadBack(device);
    EXPECT_EQ(Pixel(pixels, 32, 24, 24), 0xFF00FF00u);
    EXPECT_EQ(Pixel(pixels, 32, 8, 8), 0xFFFFFFFFu);
    EXPECT_EQ(Pixel(pixels, 32, 24, 8), 0xFF000000u);
    EXPECT_EQ(Pixel(pixels, 32, 8, 24), 0xFF000000u);
    EXPECT_EQ(Gl::Counters(*device.Executor()).skippedDraws, 0u);
}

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

// Timed passes follow the recorded targets: a clear and two strips into the back buffer,
// a strip into a smaller target, a copy back: three passes with their sizes, draws and
// shaded fragments, none kept while timing is off.
TEST_F(GlExecutor, TimedPassesFollowTheTargets)
{
    struct Vertex {
        float x, y, z, rhw;
        uint32_t colour;
    };
    const auto quad = [](float w, float h) {
        return std::array<Vertex, 4>{Vertex{-0.5f, h - 0.5f, 0, 1, 0xFF00FF00u}, Vertex{-0.5f, -0.5f, 0, 1, 0xFF00FF00u},
                                     Vertex{w - 0.5f, h - 0.5f, 0, 1, 0xFF00FF00u},
                                     Vertex{w - 0.5f, -0.5f, 0, 1, 0xFF00FF00u}};
    };
    Device device;
    ASSERT_EQ(device.Reset({64, 48, D3DFMT_A8R8G8B8, 0}), S_OK);
    ComPtr<IDirect3DSurface9> back, small;
    ASSERT_EQ(device.GetRenderTarget(0, back.Receive()), S_OK);
    ASSERT_EQ(device.CreateRenderTarget(16, 8, D3DFMT_A8R8G8B8, small.Receive()), S_OK);
    const auto frame = [&] {
        ASSERT_EQ(device.BeginScene(), S_OK);
        device.Clear(D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0);
        device.SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
        device.SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_DISABLE);
        const auto whole = quad(64, 48), part = quad(16, 8);
        ASSERT_EQ(device.DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, whole.data(), sizeof(Vertex)), S_OK);
        ASSERT_EQ(device.DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, whole.data(), sizeof(Vertex)), S_OK);
        device.SetRenderTarget(0, small.Get());
        ASSERT_EQ(device.DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, part.data(), sizeof(Vertex)), S_OK);
        device.SetRenderTarget(0, back.Get());
        ASSERT_EQ(device.StretchRect(small.Get(), nullptr, back.Get(), nullptr, D3DTEXF_NONE), S_OK);
        ASSERT_EQ(device.EndScene(), S_OK);
        ASSERT_EQ(device.Present(), S_OK);
    };
    frame();
    EXPECT_TRUE(Gl::LastFramePasses(*device.Executor()).empty());
    Gl::TimePasses(*device.Executor(), true);
    frame();
    Gl::TimePasses(*device.Executor(), false);
    const std::vector<Gl::PassTime> passes = Gl::LastFramePasses(*device.Executor());
    ASSERT_EQ(passes.size(), 3u);
    struct Expected {
        uint32_t width, height;
        uint64_t draws, fragments;
    };
    const Expected expected[] = {{64, 48, 2, 2 * 64 * 48}, {16, 8, 1, 16 * 8}, {64, 48, 0, 0}};
    for (size_t i = 0; i < passes.size(); ++i) {
        EXPECT_EQ(passes[i].width, expected[i].width) << i;
        EXPECT_EQ(passes[i].height, expected[i].height) << i;
        EXPECT_EQ(passes[i].draws, expected[i].draws) << i;
        // The driver may count whole blocks of pixels at the edges; a copy draws nothing of ours.
        if (expected[i].draws > 0) {
            EXPECT_GE(passes[i].fragments, expected[i].fragments) << i;
            EXPECT_LE(passes[i].fragments, expected[i].fragments * 2) << i;
        }
        EXPECT_GE(passes[i].milliseconds, 0.0) << i;
    }
}

namespace {

std::vector<uint8_t> CompileShader(const char* source, const char* profile, ComPtr<ID3DXConstantTable>* table = nullptr)
{
    ID3DXBuffer* code = nullptr;
    ID3DXConstantTable* constants = nullptr;
    EXPECT_EQ(D3DXCompileShader(source, uint32_t(std::strlen(source)), nullptr, nullptr, "main", profile, 0, &code,
                                nullptr, &constants),
              S_OK);
    ComPtr<ID3DXBuffer> owner(code);
    if (table) *table = ComPtr<ID3DXConstantTable>(constants);
    else if (constants) constants->Release();
    const auto* bytes = static_cast<const uint8_t*>(code->GetBufferPointer());
    return {bytes, bytes + code->GetBufferSize()};
}

// A vertex and a pixel shader compiled from their sources and made on the device.
struct ShaderPair {
    ComPtr<IDirect3DVertexShader9> vs;
    ComPtr<IDirect3DPixelShader9> ps;
};
ShaderPair MakeShaders(Device& device, const char* vertex, const char* pixel)
{
    ShaderPair pair;
    EXPECT_EQ(device.CreateVertexShader(CompileShader(vertex, "vs_3_0"), pair.vs.Receive()), S_OK);
    EXPECT_EQ(device.CreatePixelShader(CompileShader(pixel, "ps_3_0"), pair.ps.Receive()), S_OK);
    return pair;
}

// The top-left quarter of clip space as two triangles of positions, drawn over black
// with the shaders given.
class QuarterQuad {
public:
    explicit QuarterQuad(Device& device) : device_(device)
    {
        const D3DVERTEXELEMENT9 elements[] = {{0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0},
                                              D3DDECL_END()};
        EXPECT_EQ(device.CreateVertexDeclaration(elements, declaration_.Receive()), S_OK);
        const float quad[] = {-1, 1, 0.5f, 0, 1, 0.5f, -1, 0, 0.5f, 0, 1, 0.5f, 0, 0, 0.5f, -1, 0, 0.5f};
        EXPECT_EQ(device.CreateVertexBuffer(sizeof quad, 0, 0, D3DPOOL_MANAGED, vertices_.Receive()), S_OK);
        void* bytes = nullptr;
        EXPECT_EQ(vertices_->Lock(0, sizeof quad, &bytes, 0), S_OK);
        std::memcpy(bytes, quad, sizeof quad);
        vertices_->Unlock();
    }
    // Without `fresh` the quad goes over what the frame holds.
    void Draw(IDirect3DVertexShader9* vs, IDirect3DPixelShader9* ps, bool fresh = true)
    {
        EXPECT_EQ(device_.BeginScene(), S_OK);
        if (fresh) device_.Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0);
        device_.SetVertexShader(vs);
        device_.SetPixelShader(ps);
        device_.SetVertexDeclaration(declaration_.Get());
        device_.SetStreamSource(0, vertices_.Get(), 0, 12);
        EXPECT_EQ(device_.DrawPrimitive(D3DPT_TRIANGLELIST, 0, 2), S_OK);
        EXPECT_EQ(device_.EndScene(), S_OK);
        if (fresh) {
            EXPECT_EQ(device_.Present(), S_OK);
        }
        EXPECT_EQ(Gl::LastShaderError(*device_.Executor()), "");
    }

private:
    Device& device_;
    ComPtr<IDirect3DVertexDeclaration9> declaration_;
    ComPtr<IDirect3DVertexBuffer9> vertices_;
};

}  // namespace

// Constants reach the shaders through their registers as the constant table writes
// them: a matrix moves a quad, a scalar after a vector and an array element colour it,
// bools in the bool registers choose what does.
TEST_F(GlExecutor, ConstantsReachTheShadersByRegister)
{
    Device device;
    ASSERT_EQ(device.Reset({32, 32, D3DFMT_A8R8G8B8, 0}), S_OK);
    ComPtr<ID3DXConstantTable> vsTable, psTable;
    const auto vsCode = CompileShader(R"(
float4x4 transform;
float4 main(float3 pos : POSITION) : POSITION { return mul(float4(pos, 1.0), transform); }
)",
                                      "vs_3_0", &vsTable);
    const auto psCode = CompileShader(R"(
float4 base;
float green;
float4 extra[3];
bool keepBlue;
bool dropGreen;
float4 main() : COLOR0 { return float4(base.r, dropGreen ? 0.0 : green, keepBlue ? extra[2].b : 0.0, 1.0); }
)",
                                      "ps_3_0", &psTable);
    ComPtr<IDirect3DVertexShader9> vs;
    ComPtr<IDirect3DPixelShader9> ps;
    ASSERT_EQ(device.CreateVertexShader(vsCode, vs.Receive()), S_OK);
    ASSERT_EQ(device.CreatePixelShader(psCode, ps.Receive()), S_OK);
    QuarterQuad quad(device);

    // The quad moved right by half the screen.
    D3DXMATRIX move;
    D3DXMatrixTranslation(&move, 1.0f, 0.0f, 0.0f);
    ASSERT_EQ(vsTable->SetMatrix(&device, vsTable->GetConstantByName(nullptr, "transform"), &move), S_OK);
    const D3DXVECTOR4 base{0.5f, 0, 0, 0};
    const D3DXVECTOR4 extra[3] = {{1, 1, 0, 1}, {1, 1, 0, 1}, {0, 0, 1.0f, 0}};
    ASSERT_EQ(psTable->SetVector(&device, psTable->GetConstantByName(nullptr, "base"), &base), S_OK);
    ASSERT_EQ(psTable->SetFloat(&device, psTable->GetConstantByName(nullptr, "green"), 1.0f), S_OK);
    ASSERT_EQ(psTable->SetVectorArray(&device, psTable->GetConstantByName(nullptr, "extra"), extra, 3), S_OK);
    // Bools go to their own registers; the last value written counts.
    const D3DXHANDLE keepBlue = psTable->GetConstantByName(nullptr, "keepBlue");
    const D3DXHANDLE dropGreen = psTable->GetConstantByName(nullptr, "dropGreen");
    D3DXCONSTANT_DESC keepBlueDesc;
    uint32_t one = 1;
    ASSERT_EQ(psTable->GetConstantDesc(keepBlue, &keepBlueDesc, &one), S_OK);
    ASSERT_EQ(keepBlueDesc.RegisterSet, D3DXRS_BOOL);
    ASSERT_EQ(psTable->SetBool(&device, keepBlue, true), S_OK);
    ASSERT_EQ(psTable->SetBool(&device, dropGreen, true), S_OK);
    ASSERT_EQ(psTable->SetBool(&device, dropGreen, false), S_OK);
    quad.Draw(vs.Get(), ps.Get());
    const auto pixels = ReadBack(device);
    const uint32_t colour = Pixel(pixels, 32, 24, 8);
    EXPECT_NEAR(int((colour >> 16) & 0xFF), 128, 1);
    EXPECT_EQ((colour >> 8) & 0xFF, 255u);
    EXPECT_EQ(colour & 0xFF, 255u);
    EXPECT_EQ(Pixel(pixels, 32, 8, 8), 0xFF000000u) << "moved away from the top left";
    EXPECT_EQ(Pixel(pixels, 32, 24, 24), 0xFF000000u);
}

// Int registers reach the shader as the constant table writes them; the viewport's
// depth range places a quad's depth, so a quad drawn behind the range's start is hidden.
TEST_F(GlExecutor, IntConstantsAndTheViewportsDepthRangeReachTheDraw)
{
    Device device;
    ASSERT_EQ(device.Reset({32, 32, D3DFMT_A8R8G8B8, 0}), S_OK);
    ComPtr<ID3DXConstantTable> vsTable, psTable;
    const auto vsCode = CompileShader("float4 main(float3 pos : POSITION) : POSITION { return float4(pos, 1.0); }",
                                      "vs_3_0", &vsTable);
    const auto psCode = CompileShader(R"(
int4 level;
float4 tint;
float4 main() : COLOR0 { return float4(float(level.x) / 255.0, tint.g, float(level.y) / 255.0, 1.0); }
)",
                                      "ps_3_0", &psTable);
    ComPtr<IDirect3DVertexShader9> vs;
    ComPtr<IDirect3DPixelShader9> ps;
    ASSERT_EQ(device.CreateVertexShader(vsCode, vs.Receive()), S_OK);
    ASSERT_EQ(device.CreatePixelShader(psCode, ps.Receive()), S_OK);
    const D3DXHANDLE level = psTable->GetConstantByName(nullptr, "level");
    D3DXCONSTANT_DESC desc;
    uint32_t one = 1;
    ASSERT_EQ(psTable->GetConstantDesc(level, &desc, &one), S_OK);
    ASSERT_EQ(desc.RegisterSet, D3DXRS_INT4);
    ASSERT_EQ(psTable->SetInt(&device, level, 128), S_OK);
    const int32_t both[4] = {64, 192, 0, 0};
    ASSERT_EQ(device.SetPixelShaderConstantI(desc.RegisterIndex, both, 1), S_OK);
    const D3DXVECTOR4 tint{0, 0, 0, 0};
    ASSERT_EQ(psTable->SetVector(&device, psTable->GetConstantByName(nullptr, "tint"), &tint), S_OK);
    QuarterQuad quad(device);
    quad.Draw(vs.Get(), ps.Get());
    uint32_t colour = Pixel(ReadBack(device), 32, 8, 8);
    EXPECT_NEAR(int((colour >> 16) & 0xFF), 64, 1);
    EXPECT_NEAR(int(colour & 0xFF), 192, 1);

    // Red at depth 0.5, then green over it with the range 0.9 to 1 (depth 0.95): hidden.
    ASSERT_EQ(psTable->SetInt(&device, level, 255), S_OK);
    quad.Draw(vs.Get(), ps.Get());
    const D3DXVECTOR4 green{0, 1, 0, 0};
    ASSERT_EQ(psTable->SetVector(&device, psTable->GetConstantByName(nullptr, "tint"), &green), S_OK);
    ASSERT_EQ(psTable->SetInt(&device, level, 0), S_OK);
    D3DVIEWPORT9 far{0, 0, 32, 32, 0.9f, 1.0f};
    ASSERT_EQ(device.SetViewport(far), S_OK);
    quad.Draw(vs.Get(), ps.Get(), false);
    colour = Pixel(ReadBack(device), 32, 8, 8);
    EXPECT_EQ(colour, 0xFFFF0000u);
    // The range 0 to 0.1 (depth 0.05) draws in front.
    D3DVIEWPORT9 near{0, 0, 32, 32, 0.0f, 0.1f};
    ASSERT_EQ(device.SetViewport(near), S_OK);
    quad.Draw(vs.Get(), ps.Get(), false);
    colour = Pixel(ReadBack(device), 32, 8, 8);
    EXPECT_EQ(colour, 0xFF00FF00u);
    D3DVIEWPORT9 outside{0, 0, 32, 32, -0.5f, 1.0f};
    EXPECT_EQ(device.SetViewport(outside), D3DERR_INVALIDCALL);
}

// A second position and a second normal in the vertex declaration reach the inputs of
// those semantics.
TEST_F(GlExecutor, SecondPositionsAndNormalsReachTheVertexShader)
{
    Device device;
    ASSERT_EQ(device.Reset({32, 32, D3DFMT_A8R8G8B8, 0}), S_OK);
    const auto [vs, ps] = MakeShaders(device, R"(
float4 main(float3 first : POSITION0, float3 second : POSITION1, float3 tint : NORMAL1, out float4 colour : COLOR0)
    : POSITION
{
    colour = float4(tint, 1.0);
    return float4(second + first * 0.0, 1.0);
}
)",
                                      "float4 main(float4 c : COLOR0) : COLOR0 { return c; }");
    const D3DVERTEXELEMENT9 elements[] = {{0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0},
                                          {0, 12, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 1},
                                          {0, 24, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_NORMAL, 1},
                                          D3DDECL_END()};
    ComPtr<IDirect3DVertexDeclaration9> declaration;
    ASSERT_EQ(device.CreateVertexDeclaration(elements, declaration.Receive()), S_OK);
    // The first positions lie on the left half; the second ones put the quad on the right.
    std::vector<float> vertices;
    for (const auto& [x, y] : std::initializer_list<std::pair<float, float>>{{0, 1}, {1, 1}, {0, 0}, {1, 1}, {1, 0}, {0, 0}})
        vertices.insert(vertices.end(), {x - 1.0f, y, 0.5f, x, y, 0.5f, 0.0f, 0.0f, 1.0f});
    ComPtr<IDirect3DVertexBuffer9> buffer;
    const auto bytes = uint32_t(vertices.size() * sizeof(float));
    ASSERT_EQ(device.CreateVertexBuffer(bytes, 0, 0, D3DPOOL_MANAGED, buffer.Receive()), S_OK);
    void* into = nullptr;
    ASSERT_EQ(buffer->Lock(0, bytes, &into, 0), S_OK);
    std::memcpy(into, vertices.data(), bytes);
    buffer->Unlock();
    ASSERT_EQ(device.BeginScene(), S_OK);
    device.Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0);
    device.SetVertexShader(vs.Get());
    device.SetPixelShader(ps.Get());
    device.SetVertexDeclaration(declaration.Get());
    device.SetStreamSource(0, buffer.Get(), 0, 36);
    ASSERT_EQ(device.DrawPrimitive(D3DPT_TRIANGLELIST, 0, 2), S_OK);
    ASSERT_EQ(device.EndScene(), S_OK);
    const auto pixels = ReadBack(device);
    EXPECT_EQ(Pixel(pixels, 32, 24, 8), 0xFF0000FFu);
    EXPECT_EQ(Pixel(pixels, 32, 8, 8), 0xFF000000u);
    EXPECT_EQ(Gl::LastShaderError(*device.Executor()), "");
}

// Vertices from user memory go through the bound shaders as the declaration's stream 0,
// for that draw only: the next draw reads the bound vertex buffer again.
TEST_F(GlExecutor, UserMemoryVerticesDrawThroughTheBoundShaders)
{
    Device device;
    ASSERT_EQ(device.Reset({32, 32, D3DFMT_A8R8G8B8, 0}), S_OK);
    const auto vsCode = CompileShader("float4 main(float3 pos : POSITION) : POSITION { return float4(pos, 1.0); }",
                                      "vs_3_0", nullptr);
    const auto green = CompileShader("float4 main() : COLOR0 { return float4(0, 1, 0, 1); }", "ps_3_0", nullptr);
    const auto red = CompileShader("float4 main() : COLOR0 { return float4(1, 0, 0, 1); }", "ps_3_0", nullptr);
    ComPtr<IDirect3DVertexShader9> vs;
    ComPtr<IDirect3DPixelShader9> greenPs, redPs;
    ASSERT_EQ(device.CreateVertexShader(vsCode, vs.Receive()), S_OK);
    ASSERT_EQ(device.CreatePixelShader(green, greenPs.Receive()), S_OK);
    ASSERT_EQ(device.CreatePixelShader(red, redPs.Receive()), S_OK);
    QuarterQuad quad(device);  // the top-left quarter, from its vertex buffer

    // The bottom-right quarter, from user memory, after the quad's buffer was bound.
    quad.Draw(vs.Get(), redPs.Get());
    const float corner[] = {0, 0, 0.5f, 1, 0, 0.5f, 0, -1, 0.5f, 1, 0, 0.5f, 1, -1, 0.5f, 0, -1, 0.5f};
    ASSERT_EQ(device.BeginScene(), S_OK);
    device.SetPixelShader(greenPs.Get());
    ASSERT_EQ(device.DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, corner, 12), S_OK);
    ASSERT_EQ(device.EndScene(), S_OK);
    ASSERT_EQ(device.Present(), S_OK);
    const auto pixels = ReadBack(device);
    EXPECT_EQ(Pixel(pixels, 32, 24, 24), 0xFF00FF00u);
    EXPECT_EQ(Pixel(pixels, 32, 8, 8), 0xFFFF0000u);
    EXPECT_EQ(Pixel(pixels, 32, 24, 8), 0xFF000000u);

    // The buffer's quad draws again after the user-memory draw.
    quad.Draw(vs.Get(), greenPs.Get());
    const auto again = ReadBack(device);
    EXPECT_EQ(Pixel(again, 32, 8, 8), 0xFF00FF00u);
    EXPECT_EQ(Pixel(again, 32, 24, 24), 0xFF000000u);
}

// Draws a texture over the whole render target.
class TexturedQuad {
public:
    explicit TexturedQuad(Device& device) : device_(device)
    {
        const auto vsCode = CompileShader(R"(
struct VsOut { float4 pos : POSITION; float2 uv : TEXCOORD0; };
VsOut main(float3 pos : POSITION, float2 uv : TEXCOORD0) { VsOut o; o.pos = float4(pos, 1.0); o.uv = uv; return o; }
)",
                                          "vs_3_0", nullptr);
        const auto psCode = CompileShader(R"(
sampler2D picture : register(s0);
float4 main(float2 uv : TEXCOORD0) : COLOR0 { return tex2D(picture, uv); }
)",
                                          "ps_3_0", nullptr);
        EXPECT_EQ(device.CreateVertexShader(vsCode, vs_.Receive()), S_OK);
        EXPECT_EQ(device.CreatePixelShader(psCode, ps_.Receive()), S_OK);
        const D3DVERTEXELEMENT9 elements[] = {{0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0},
                                              {0, 12, D3DDECLTYPE_FLOAT2, 0, D3DDECLUSAGE_TEXCOORD, 0},
                                              D3DDECL_END()};
        EXPECT_EQ(device.CreateVertexDeclaration(elements, declaration_.Receive()), S_OK);
        const float quad[] = {-1, 1, 0.5f, 0, 0, 1, 1, 0.5f, 1, 0, -1, -1, 0.5f, 0, 1,
                              1,  1, 0.5f, 1, 0, 1, -1, 0.5f, 1, 1, -1, -1, 0.5f, 0, 1};
        EXPECT_EQ(device.CreateVertexBuffer(sizeof quad, 0, 0, D3DPOOL_MANAGED, vertices_.Receive()), S_OK);
        void* bytes = nullptr;
        EXPECT_EQ(vertices_->Lock(0, sizeof quad, &bytes, 0), S_OK);
        std::memcpy(bytes, quad, sizeof quad);
        vertices_->Unlock();
    }

    void Draw(IDirect3DBaseTexture9* texture, bool srgb)
    {
        ASSERT_EQ(device_.BeginScene(), S_OK);
        device_.Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0);
        device_.SetVertexShader(vs_.Get());
        device_.SetPixelShader(ps_.Get());
        device_.SetVertexDeclaration(declaration_.Get());
        device_.SetStreamSource(0, vertices_.Get(), 0, 20);
        device_.SetTexture(0, texture);
        device_.SetSamplerState(0, D3DSAMP_SRGBTEXTURE, srgb);
        ASSERT_EQ(device_.DrawPrimitive(D3DPT_TRIANGLELIST, 0, 2), S_OK);
        ASSERT_EQ(device_.EndScene(), S_OK);
        ASSERT_EQ(device_.Present(), S_OK);
    }

private:
    Device& device_;
    ComPtr<IDirect3DVertexShader9> vs_;
    ComPtr<IDirect3DPixelShader9> ps_;
    ComPtr<IDirect3DVertexDeclaration9> declaration_;
    ComPtr<IDirect3DVertexBuffer9> vertices_;
};

// Compressed textures reach the sampler as S3TC: a DXT1 texture of four colour
// quarters drawn over the whole target reads back as those colours; read as sRGB the
// grey darkens as the decode says and full channels stay full.
TEST_F(GlExecutor, Dxt1TexturesAreSampledAsStored)
{
    Device device;
    ASSERT_EQ(device.Reset({16, 16, D3DFMT_A8R8G8B8, 0}), S_OK);
    TexturedQuad quad(device);
    // 8 x 8: red, green / blue, grey quarters (4 x 4 blocks each).
    std::vector<uint32_t> pixels(64);
    for (uint32_t y = 0; y < 8; ++y)
        for (uint32_t x = 0; x < 8; ++x)
            pixels[y * 8 + x] = y < 4 ? (x < 4 ? 0xFFFF0000u : 0xFF00FF00u) : (x < 4 ? 0xFF0000FFu : 0xFF808080u);
    const auto blocks = EncodeDxt1(pixels, 8, 8);
    ComPtr<IDirect3DTexture9> texture;
    ASSERT_EQ(device.CreateTexture(8, 8, 1, 0, D3DFMT_DXT1, D3DPOOL_MANAGED, texture.Receive()), S_OK);
    D3DLOCKED_RECT locked;
    ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), S_OK);
    ASSERT_EQ(texture->Level(0).Bytes().size(), blocks.size());
    std::memcpy(locked.pBits, blocks.data(), blocks.size());
    texture->UnlockRect(0);

    for (const bool srgb : {false, true}) {
        quad.Draw(texture.Get(), srgb);
        const auto read = ReadBack(device);
        EXPECT_EQ(Pixel(read, 16, 3, 3), 0xFFFF0000u) << srgb;
        EXPECT_EQ(Pixel(read, 16, 12, 3), 0xFF00FF00u) << srgb;
        EXPECT_EQ(Pixel(read, 16, 3, 12), 0xFF0000FFu) << srgb;
        // Grey 0x80 stored as 5:6:5 comes back as about 0x84; decoded from sRGB about 0x3B.
        const uint32_t grey = Pixel(read, 16, 12, 12);
        for (const uint32_t shift : {0u, 8u, 16u}) {
            const int channel = int((grey >> shift) & 0xFF);
            EXPECT_NEAR(channel, srgb ? 59 : 131, 4) << srgb << " " << shift;
        }
    }
    EXPECT_EQ(Gl::LastShaderError(*device.Executor()), "");
}

// A texture drawn into as a render target and then sampled shows what was drawn, the
// right way up.
TEST_F(GlExecutor, RenderTargetTexturesAreSampledAsDrawn)
{
    Device device;
    ASSERT_EQ(device.Reset({32, 32, D3DFMT_A8R8G8B8, 0}), S_OK);
    ComPtr<IDirect3DTexture9> target;
    ASSERT_EQ(device.CreateTexture(32, 32, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT,
                                   target.Receive()),
              S_OK);
    ComPtr<IDirect3DSurface9> level, back;
    ASSERT_EQ(target->GetSurfaceLevel(0, level.Receive()), S_OK);
    ASSERT_EQ(device.GetRenderTarget(0, back.Receive()), S_OK);
    ASSERT_EQ(device.SetRenderTarget(0, level.Get()), S_OK);
    Scenes::Draw(device, "orientation", 1);
    ASSERT_EQ(device.SetRenderTarget(0, back.Get()), S_OK);
    TexturedQuad quad(device);
    quad.Draw(target.Get(), false);
    const auto read = ReadBack(device);
    EXPECT_EQ(Pixel(read, 32, 2, 2), 0xFFFF0000u);
    EXPECT_EQ(Pixel(read, 32, 29, 29), 0xFF000000u);
    EXPECT_EQ(Pixel(read, 32, 2, 29), 0xFF000000u);
    EXPECT_EQ(Gl::LastShaderError(*device.Executor()), "");
}

// Pre-transformed vertices drawn from memory through a pixel shader alone (the image
// passes): texture coordinates and colours reach the shader, constants too, and the
// strip covers the pixels its corners name.
TEST_F(GlExecutor, PreTransformedStripsDrawThroughAPixelShader)
{
    Device device;
    ASSERT_EQ(device.Reset({32, 32, D3DFMT_A8R8G8B8, 0}), S_OK);
    const auto uvCode = CompileShader(R"(
float4 tint : register(c0);
float4 main(float2 uv : TEXCOORD0) : COLOR0 { return float4(uv.x, uv.y, tint.b, 1.0); }
)",
                                      "ps_3_0", nullptr);
    const auto colourCode = CompileShader(R"(
float4 main(float4 colour : COLOR0) : COLOR0 { return colour.bgra; }
)",
                                          "ps_3_0", nullptr);
    ComPtr<IDirect3DPixelShader9> uvShader, colourShader;
    ASSERT_EQ(device.CreatePixelShader(uvCode, uvShader.Receive()), S_OK);
    ASSERT_EQ(device.CreatePixelShader(colourCode, colourShader.Receive()), S_OK);
    ASSERT_EQ(device.BeginScene(), S_OK);
    device.Clear(D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0);
    device.SetVertexShader(nullptr);
    // Texture coordinates 0..1 over the 16 x 16 pixels from (0, 0).
    const float textured[4][6] = {{-0.5f, -0.5f, 0, 1, 0, 0}, {15.5f, -0.5f, 0, 1, 1, 0},
                                  {-0.5f, 15.5f, 0, 1, 0, 1}, {15.5f, 15.5f, 0, 1, 1, 1}};
    const float tint[4] = {0, 0, 1, 0};
    device.SetPixelShader(uvShader.Get());
    device.SetPixelShaderConstantF(0, tint, 1);
    device.SetFVF(D3DFVF_XYZRHW | D3DFVF_TEX1);
    ASSERT_EQ(device.DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, textured, sizeof textured[0]), S_OK);
    // A coloured strip over (20, 20)-(27, 27), the colour's channels turned by the shader.
    struct Coloured {
        float x, y, z, rhw;
        uint32_t colour;
    };
    const Coloured coloured[] = {{19.5f, 19.5f, 0, 1, 0xFF204080u}, {27.5f, 19.5f, 0, 1, 0xFF204080u},
                                 {19.5f, 27.5f, 0, 1, 0xFF204080u}, {27.5f, 27.5f, 0, 1, 0xFF204080u}};
    device.SetPixelShader(colourShader.Get());
    device.SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
    ASSERT_EQ(device.DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, coloured, sizeof coloured[0]), S_OK);
    ASSERT_EQ(device.EndScene(), S_OK);
    const auto pixels = ReadBack(device);
    EXPECT_EQ(Gl::LastShaderError(*device.Executor()), "");
    EXPECT_EQ(Gl::Counters(*device.Executor()).draws, 2u);

    // u grows to the right and v downwards; blue is the constant.
    struct Case {
        uint32_t x, y;
        int red, green, blue;   // -1: below 32; 256: above 223
    };
    for (const Case c : {Case{0, 0, -1, -1, 255}, Case{15, 0, 256, -1, 255}, Case{0, 15, -1, 256, 255},
                         Case{15, 15, 256, 256, 255}, Case{16, 8, 0, 0, 0}, Case{8, 16, 0, 0, 0},
                         Case{20, 20, 0x80, 0x40, 0x20}, Case{27, 27, 0x80, 0x40, 0x20}, Case{28, 27, 0, 0, 0}}) {
        const uint32_t p = Pixel(pixels, 32, c.x, c.y);
        const int channels[3] = {int(p >> 16 & 0xFF), int(p >> 8 & 0xFF), int(p & 0xFF)};
        const int expected[3] = {c.red, c.green, c.blue};
        for (int i = 0; i < 3; ++i) {
            if (expected[i] == -1) EXPECT_LT(channels[i], 32) << c.x << ", " << c.y << " channel " << i;
            else if (expected[i] == 256) EXPECT_GT(channels[i], 223) << c.x << ", " << c.y << " channel " << i;
            else EXPECT_EQ(channels[i], expected[i]) << c.x << ", " << c.y << " channel " << i;
        }
    }
}

// A palette of 4x3 matrices (one register per column, as skinned meshes use) reaches
// the shader whole: the third matrix moves the quad right by half the screen.
TEST_F(GlExecutor, MatrixArraysOfThreeColumnsReachTheShader)
{
    Device device;
    ASSERT_EQ(device.Reset({32, 32, D3DFMT_A8R8G8B8, 0}), S_OK);
    ComPtr<ID3DXConstantTable> vsTable, psTable;
    const auto vsCode = CompileShader(R"(
float4x3 palette[3];
float4 main(float3 pos : POSITION) : POSITION { return float4(mul(float4(pos, 1.0), palette[2]), 1.0); }
)",
                                      "vs_3_0", &vsTable);
    const auto psCode = CompileShader("float4 main() : COLOR0 { return float4(1.0, 1.0, 1.0, 1.0); }", "ps_3_0",
                                      &psTable);
    ComPtr<IDirect3DVertexShader9> vs;
    ComPtr<IDirect3DPixelShader9> ps;
    ASSERT_EQ(device.CreateVertexShader(vsCode, vs.Receive()), S_OK);
    ASSERT_EQ(device.CreatePixelShader(psCode, ps.Receive()), S_OK);
    QuarterQuad quad(device);

    // The first two squash everything to a point; the third moves right and scales y by 1.
    D3DXMATRIX palette[3];
    D3DXMatrixScaling(&palette[0], 0, 0, 0);
    D3DXMatrixScaling(&palette[1], 0, 0, 0);
    D3DXMatrixTranslation(&palette[2], 1.0f, 0.0f, 0.0f);
    ASSERT_EQ(vsTable->SetMatrixArray(&device, vsTable->GetConstantByName(nullptr, "palette"), palette, 3), S_OK);
    quad.Draw(vs.Get(), ps.Get());
    const auto pixels = ReadBack(device);
    EXPECT_EQ(Pixel(pixels, 32, 4, 4), 0xFF000000u);
    EXPECT_EQ(Pixel(pixels, 32, 20, 4), 0xFFFFFFFFu);
    EXPECT_EQ(Pixel(pixels, 32, 28, 12), 0xFFFFFFFFu);
    EXPECT_EQ(Pixel(pixels, 32, 20, 20), 0xFF000000u);
}

// The lit world made, drawn and destroyed twice in one process (each time a shader
// system, a renderer and a device of its own) gets its programs ready both times and
// draws the same picture: the process-wide program store must not hand the second world
// programs that still belong to the first one's shader system.
TEST_F(GlExecutor, TheLitWorldDrawsTheSamePictureWhenMadeASecondTime)
{
    TestSupport::TempDir dir;
    const auto content = TestSupport::SourceDir() / "content/files";
    std::filesystem::copy(content / "Shaders", dir / "Shaders", std::filesystem::copy_options::recursive);
    std::filesystem::copy_file(content / "ShaderCache.dat", dir / "ShaderCache.dat");
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(dir.Path());
    std::vector<uint8_t> pictures[2];
    for (auto& picture : pictures) {
        Device device;
        ASSERT_EQ(device.Reset({80, 60, D3DFMT_A8R8G8B8, 0}), S_OK);
        EXPECT_NO_THROW(Scenes::Draw(device, "lit-box", 2));
        picture = ReadBack(device);
    }
    std::filesystem::current_path(previous);
    ASSERT_EQ(pictures[0].size(), pictures[1].size());
    EXPECT_TRUE(pictures[0] == pictures[1]);
    // The clear colour at the top, the lit box in the middle.
    EXPECT_EQ(Pixel(pictures[1], 80, 2, 2), 0xFF203040u);
    EXPECT_NE(Pixel(pictures[1], 80, 40, 30), 0xFF203040u);
}

// A volume texture (the colour mapping of post-processing) is sampled at the texel its
// three coordinates name: each of the 2 x 2 x 2 texels in its own colour.
TEST_F(GlExecutor, VolumeTexturesAreSampledAtTheirCoordinates)
{
    Device device;
    ASSERT_EQ(device.Reset({16, 16, D3DFMT_A8R8G8B8, 0}), S_OK);
    const auto code = CompileShader(R"(
sampler3D volume : register(s0);
float4 depth : register(c0);
float4 main(float2 uv : TEXCOORD0) : COLOR0 { return tex3D(volume, float3(uv, depth.x)); }
)",
                                    "ps_3_0", nullptr);
    ComPtr<IDirect3DPixelShader9> shader;
    ASSERT_EQ(device.CreatePixelShader(code, shader.Receive()), S_OK);
    ComPtr<IDirect3DVolumeTexture9> volume;
    ASSERT_EQ(device.CreateVolumeTexture(2, 2, 2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, volume.Receive()), S_OK);
    // Texel (x, y, z): red x, green y, blue z, each 0x20 or 0xE0.
    const auto texel = [](uint32_t x, uint32_t y, uint32_t z) {
        return 0xFF000000u | (x ? 0xE0u : 0x20u) << 16 | (y ? 0xE0u : 0x20u) << 8 | (z ? 0xE0u : 0x20u);
    };
    D3DLOCKED_BOX locked;
    ASSERT_EQ(volume->LockBox(0, &locked, 0), S_OK);
    for (uint32_t z = 0; z < 2; ++z)
        for (uint32_t y = 0; y < 2; ++y)
            for (uint32_t x = 0; x < 2; ++x) {
                const uint32_t value = texel(x, y, z);
                std::memcpy(static_cast<uint8_t*>(locked.pBits) + z * uint32_t(locked.SlicePitch) +
                                y * uint32_t(locked.RowPitch) + x * 4,
                            &value, 4);
            }
    ASSERT_EQ(volume->UnlockBox(0), S_OK);

    const float quad[4][6] = {{-0.5f, -0.5f, 0, 1, 0, 0}, {15.5f, -0.5f, 0, 1, 1, 0},
                              {-0.5f, 15.5f, 0, 1, 0, 1}, {15.5f, 15.5f, 0, 1, 1, 1}};
    for (uint32_t z = 0; z < 2; ++z) {
        ASSERT_EQ(device.BeginScene(), S_OK);
        device.Clear(D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0);
        device.SetVertexShader(nullptr);
        device.SetPixelShader(shader.Get());
        device.SetTexture(0, volume.Get());
        device.SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
        device.SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
        const float depth[4] = {z ? 0.75f : 0.25f, 0, 0, 0};
        device.SetPixelShaderConstantF(0, depth, 1);
        device.SetFVF(D3DFVF_XYZRHW | D3DFVF_TEX1);
        ASSERT_EQ(device.DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof quad[0]), S_OK);
        ASSERT_EQ(device.EndScene(), S_OK);
        const auto read = ReadBack(device);
        for (const auto& [x, y] : {std::pair{0u, 0u}, std::pair{1u, 0u}, std::pair{0u, 1u}, std::pair{1u, 1u}})
            EXPECT_EQ(Pixel(read, 16, 3 + 8 * x, 3 + 8 * y), texel(x, y, z)) << x << ", " << y << ", " << z;
    }
    EXPECT_EQ(Gl::LastShaderError(*device.Executor()), "");
}

// The post-processing pass hands the scene on in the colours it was drawn in: the scene
// texture holds sRGB bytes (the layers draw with sRGB writes on), the pass reads it
// decoded and writes once encoded, and the colour mapping is read as stored whatever the
// last draw on its sampler left. Through the sample's identity mapping, and without one,
// a colour below the bloom's threshold comes out as it went in (encoded twice it comes
// out lighter, through a decoded mapping darker). Every sampler reading
// sRGB beforehand stands for the draws of a frame.
TEST_F(GlExecutor, PostProcessingHandsTheSceneOnInItsOwnColours)
{
    TestSupport::TempDir dir;
    const auto content = TestSupport::SourceDir() / "content/files";
    std::filesystem::copy(content / "Shaders", dir / "Shaders", std::filesystem::copy_options::recursive);
    std::filesystem::create_directories(dir / "Art/Textures/Sample");
    std::filesystem::copy_file(content / "Art/Textures/Sample/grade.dds", dir / "Art/Textures/Sample/grade.dds");
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(dir.Path());

    Device device;
    ASSERT_EQ(device.Reset({32, 32, D3DFMT_A8R8G8B8, 0}), S_OK);
    Settings::DisplaySettings settings;
    Renderer::PostProcessingPass pass;
    pass.SetDisplaySettings(&settings);
    ASSERT_EQ(pass.LoadEffect(device), S_OK);
    ASSERT_EQ(pass.OnDeviceReset(device, device.BackBuffer()), S_OK);
    Resource::ResourceManager textures;
    const Resource::Handle<Resource::TextureResource> grade(textures.Add(std::make_unique<Resource::TextureResource>(
        L"Art/Textures/Sample/grade.dds", &textures, Resource::TextureKind::Volume)));
    grade->Load(device);
    ASSERT_NE(grade->Texture(), nullptr);

    for (const bool mapped : {false, true}) {
        for (const uint32_t colour : {0xFF6B5A3Cu, 0xFF4A6A34u, 0xFF102040u}) {
            pass.SetSettings(Renderer::PostProcessingSettings{},
                             mapped ? Renderer::PostTransform{true, grade} : Renderer::PostTransform{});
            for (uint32_t unit = 0; unit < 16; ++unit) device.SetSamplerState(unit, D3DSAMP_SRGBTEXTURE, 1);
            ASSERT_EQ(device.BeginScene(), S_OK);
            pass.clearColour = colour;   // a clear stores its bytes as they are
            ASSERT_EQ(pass.BeginScene(device), S_OK);
            ASSERT_EQ(pass.EndScene(device), S_OK);
            ASSERT_EQ(pass.Run(device), S_OK);
            ASSERT_EQ(device.EndScene(), S_OK);
            const uint32_t drawn = Pixel(ReadBack(device), 32, 16, 16);
            for (const uint32_t shift : {0u, 8u, 16u}) {
                const int want = int((colour >> shift) & 0xFF), got = int((drawn >> shift) & 0xFF);
                // The identity mapping, looked up with the colours as seen, keeps them;
                // the darkest (0x10) exactly.
                if (want == 0x10) {
                    EXPECT_EQ(got, want) << std::hex << colour << " mapped " << mapped;
                }
                EXPECT_NEAR(got, want, 1) << std::hex << colour << " mapped " << mapped << " shift " << std::dec
                                          << shift;
            }
        }
    }
    pass.OnDeviceLost();
    std::filesystem::current_path(previous);
    EXPECT_EQ(Gl::LastShaderError(*device.Executor()), "");
}

// An outline drawn in one opacity frame after frame draws each glyph as one composite
// picture: the colours its eight copies, blended one over another, draw (up to the
// rounding of each blend), over a coloured ground and with the text drawn on top, the
// glyph the box cuts drawn copy by copy beside them. (The back buffer's alpha, which no
// one sees, keeps what each blend wrote there.)
TEST_F(GlExecutor, AComposedOutlineDrawsTheColoursOfItsCopies)
{
    const FontHandle handle =
        AddFontMemResource(TestSupport::ReadFileBytes("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"));
    Device device;
    ASSERT_EQ(device.Reset({200, 48, D3DFMT_A8R8G8B8, 0}), S_OK);
    ComPtr<ID3DXFont> font;
    ASSERT_EQ(D3DXCreateFontW(&device, 20, 0, FW_NORMAL, 1, false, DEFAULT_CHARSET, 0, 0, 0, L"DejaVu Sans",
                              font.Receive()),
              S_OK);
    const std::pair<int32_t, int32_t> ring[] = {{1, 0}, {0, 0}, {0, 1}, {-1, 0}, {-1, 0}, {-1, -1}, {0, -1}, {0, -1}};
    const std::wstring text = L"Outlined, q&A %W";
    const RECT box{6, 8, 150, 40};  // cuts the last glyph
    size_t quads = 0;
    auto frame = [&] {
        EXPECT_EQ(device.BeginScene(), S_OK);
        device.Clear(D3DCLEAR_TARGET, 0xFF5080B0u, 1.0f, 0);
        const size_t before = device.StreamBytes().size();
        font->DrawTextShifted(nullptr, text, -1, box, 0, 0xAC102030u, ring);
        quads = (device.StreamBytes().size() - before) / (6 * sizeof(ID3DXSprite::Vertex));
        RECT on = box;
        font->DrawTextW(nullptr, text, -1, &on, 0, 0xFFF0E0C0u);
        EXPECT_EQ(device.EndScene(), S_OK);
        auto pixels = ReadBack(device);
        EXPECT_EQ(device.Present(), S_OK);
        return pixels;
    };
    const auto copies = frame();
    const size_t copiedQuads = quads;
    for (uint32_t i = 2; i < ID3DXFont::kOutlineFramesBeforeComposing; ++i) frame();
    const auto composed = frame();
    // 14 glyphs to draw (two spaces), the last cut: 8 quads each, then 1 for each whole one.
    EXPECT_EQ(copiedQuads, 8u * 14);
    EXPECT_EQ(quads, 13u + 8);
    ASSERT_EQ(copies.size(), composed.size());
    int largest = 0;
    size_t outlined = 0;
    for (uint32_t y = 0; y < 48; ++y)
        for (uint32_t x = 0; x < 200; ++x) {
            const uint32_t a = Pixel(copies, 200, x, y), b = Pixel(composed, 200, x, y);
            for (uint32_t shift : {0u, 8u, 16u})
                largest = std::max(largest, std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)));
            outlined += (a & 0xFFFFFFu) != 0x5080B0u ? 1 : 0;
        }
    EXPECT_GT(outlined, 400u) << "the outline and text are drawn";
    EXPECT_LE(largest, 2);
    EXPECT_EQ(Gl::LastShaderError(*device.Executor()), "");
    RemoveFontMemResource(handle);
}

// Draws in a row keep their own index buffers, constants and alpha test, also where the
// values return to ones an earlier draw sent; a clear between draws leaves the colour
// writes the states say.
TEST_F(GlExecutor, IndexedDrawsInARowKeepTheirOwnIndicesConstantsAndStates)
{
    Device device;
    ASSERT_EQ(device.Reset({32, 32, D3DFMT_A8R8G8B8, 0}), S_OK);
    const auto [vs, ps] = MakeShaders(device, "float4 main(float3 pos : POSITION) : POSITION { return float4(pos, 1.0); }",
                                      "float4 tint; float4 main() : COLOR0 { return tint; }");
    const D3DVERTEXELEMENT9 elements[] = {{0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0}, D3DDECL_END()};
    ComPtr<IDirect3DVertexDeclaration9> declaration;
    ASSERT_EQ(device.CreateVertexDeclaration(elements, declaration.Receive()), S_OK);
    // A 3 x 3 grid over clip space; one index buffer holds the top-left and bottom-right
    // quarters, the other the top-right and bottom-left ones.
    float grid[27];
    for (int i = 0; i < 9; ++i) {
        grid[i * 3] = float(i % 3) - 1.0f;
        grid[i * 3 + 1] = 1.0f - float(i / 3);
        grid[i * 3 + 2] = 0.5f;
    }
    ComPtr<IDirect3DVertexBuffer9> vertices;
    ASSERT_EQ(device.CreateVertexBuffer(sizeof grid, 0, 0, D3DPOOL_MANAGED, vertices.Receive()), S_OK);
    void* bytes = nullptr;
    ASSERT_EQ(vertices->Lock(0, sizeof grid, &bytes, 0), S_OK);
    std::memcpy(bytes, grid, sizeof grid);
    vertices->Unlock();
    const auto quarters = [&](std::initializer_list<uint16_t> corners) {
        std::vector<uint16_t> list;
        for (const uint16_t v : corners) list.insert(list.end(), {v, uint16_t(v + 1), uint16_t(v + 3), uint16_t(v + 1),
                                                                  uint16_t(v + 4), uint16_t(v + 3)});
        ComPtr<IDirect3DIndexBuffer9> buffer;
        EXPECT_EQ(device.CreateIndexBuffer(uint32_t(list.size() * 2), 0, D3DFMT_INDEX16, D3DPOOL_MANAGED,
                                           buffer.Receive()),
                  S_OK);
        void* at = nullptr;
        EXPECT_EQ(buffer->Lock(0, uint32_t(list.size() * 2), &at, 0), S_OK);
        std::memcpy(at, list.data(), list.size() * 2);
        buffer->Unlock();
        return buffer;
    };
    const ComPtr<IDirect3DIndexBuffer9> falling = quarters({0, 4}), rising = quarters({1, 3});

    struct Step {
        const char* what;
        bool fallingQuarters;
        D3DXVECTOR4 tint;
        uint32_t alphaRef;     // the alpha test passes above it; 0: no test
        int colourWrites = -1;  // -1: left as it is
        bool clearCorner = false;  // clears the bottom-right pixel first, through a viewport of its own
    };
    struct Frame {
        std::vector<Step> steps;
        uint32_t topLeft, topRight, bottomLeft, bottomRight, corner;  // 0x00RRGGBB
    };
    const Frame frames[] = {
        {{{"red falling", true, {1, 0, 0, 1}, 0, 0xF}, {"green rising", false, {0, 1, 0, 1}, 0}},
         0xFF0000, 0x00FF00, 0x00FF00, 0xFF0000, 0xFF0000},
        {{{"half-alpha blue below the reference", true, {0, 0, 1, 0.5f}, 200},
          {"the same blue above the reference", false, {0, 0, 1, 0.5f}, 100},
          {"red with no colour writes", true, {1, 0, 0, 1}, 0, 0},
          {"red again after a clear, the writes still off", true, {1, 0, 0, 1}, 0, -1, true}},
         0x000000, 0x0000FF, 0x0000FF, 0x000000, 0xFFFFFF},
    };
    for (const Frame& frame : frames) {
        ASSERT_EQ(device.BeginScene(), S_OK);
        device.SetRenderState(D3DRS_COLORWRITEENABLE, 0xF);
        device.Clear(D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0);
        device.SetRenderState(D3DRS_ZENABLE, 0);
        device.SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        device.SetVertexShader(vs.Get());
        device.SetPixelShader(ps.Get());
        device.SetVertexDeclaration(declaration.Get());
        device.SetStreamSource(0, vertices.Get(), 0, 12);
        for (const Step& step : frame.steps) {
            if (step.clearCorner) {
                const D3DVIEWPORT9 corner{31, 31, 1, 1, 0.0f, 1.0f}, whole{0, 0, 32, 32, 0.0f, 1.0f};
                device.SetViewport(corner);
                device.Clear(D3DCLEAR_TARGET, 0xFFFFFFFFu, 1.0f, 0);
                device.SetViewport(whole);
            }
            if (step.colourWrites >= 0) device.SetRenderState(D3DRS_COLORWRITEENABLE, uint32_t(step.colourWrites));
            device.SetRenderState(D3DRS_ALPHATESTENABLE, step.alphaRef != 0);
            device.SetRenderState(D3DRS_ALPHAFUNC, 5);  // greater
            device.SetRenderState(D3DRS_ALPHAREF, step.alphaRef);
            device.SetPixelShaderConstantF(0, &step.tint.x, 1);
            device.SetIndices(step.fallingQuarters ? falling.Get() : rising.Get());
            EXPECT_EQ(device.DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 9, 0, 4), S_OK) << step.what;
        }
        ASSERT_EQ(device.EndScene(), S_OK);
        ASSERT_EQ(device.Present(), S_OK);
        EXPECT_EQ(Gl::LastShaderError(*device.Executor()), "");
        const auto pixels = ReadBack(device);
        const std::string last = frame.steps.back().what;
        EXPECT_EQ(Pixel(pixels, 32, 8, 8) & 0xFFFFFF, frame.topLeft) << last;
        EXPECT_EQ(Pixel(pixels, 32, 24, 8) & 0xFFFFFF, frame.topRight) << last;
        EXPECT_EQ(Pixel(pixels, 32, 8, 24) & 0xFFFFFF, frame.bottomLeft) << last;
        EXPECT_EQ(Pixel(pixels, 32, 24, 24) & 0xFFFFFF, frame.bottomRight) << last;
        EXPECT_EQ(Pixel(pixels, 32, 31, 31) & 0xFFFFFF, frame.corner) << last;
    }
    EXPECT_EQ(Gl::Counters(*device.Executor()).skippedDraws, 0u);
}
