// The creation wrappers' results and failure texts, and the state guards.
#include "renderer/Wrappers.h"

#include <gtest/gtest.h>

using namespace Platform;
using namespace Renderer;

namespace {

// Each call gets its own fresh device, whose next creation is set to fail with the given result,
// and the text of the std::runtime_error is handed back. A wrapper that returns normally yields
// "no error", which matches no expected text, so the comparison shows it. An exception of another
// type is not caught here and fails the test by itself.
std::string FailureText(const std::function<void(Device&)>& call, HRESULT result)
{
    Device device;
    device.FailNextCreation(result);
    try {
        call(device);
    } catch (const std::runtime_error& error) {
        return error.what();
    }
    return "no error";
}

}  // namespace

TEST(Wrappers, FailuresAreThePrefixFollowedAtOnceByTheResultText)
{
    // The result text must follow the prefix with nothing put between them, so a separator belongs
    // to the prefix. "Unable to create texture. " brings its own point and blank; "Unable to
    // create line" has neither and reads "Unable to create lineD3DERR_INVALIDCALL ...".
    const std::string invalid = "D3DERR_INVALIDCALL The call is not valid: a parameter or the object's state is wrong.";
    struct Case {
        const char* prefix;
        std::function<void(Device&)> call;
    };
    const Case cases[] = {
        {"Unable to create line", [](Device& d) { MakeLine(d); }},
        {"Unable to create font", [](Device& d) { MakeDebugFont(d, L"Arial"); }},
        {"Unable to create vertex buffer. ", [](Device& d) { MakeVertexBuffer(d, 64, 0, D3DPOOL_MANAGED); }},
        {"Unable to create index buffer. ", [](Device& d) { MakeIndexBuffer(d, 6, D3DFMT_INDEX16, D3DPOOL_MANAGED); }},
        {"Unable to create texture. ", [](Device& d) { MakeTexture(d, 4, 4, D3DFMT_A8R8G8B8, 0, D3DPOOL_MANAGED); }},
        {"Unable to create vertex declaration. ",
         [](Device& d) {
             const D3DVERTEXELEMENT9 elements[] = {{0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0},
                                                   D3DDECL_END()};
             MakeVertexDeclaration(d, elements);
         }},
        {"Unable to create pixel shader. ",
         [](Device& d) {
             ID3DXBuffer code(4);
             MakePixelShader(d, code);
         }},
        {"Unable to create Vertex shader. ",
         [](Device& d) {
             ID3DXBuffer code(4);
             MakeVertexShader(d, code);
         }},
    };
    for (const Case& c : cases) EXPECT_EQ(FailureText(c.call, D3DERR_INVALIDCALL), c.prefix + invalid);
}

TEST(Wrappers, IndexBuffersHoldTwoOrFourBytesAnIndex)
{
    Device device;
    // The wrapper takes a number of indices but Size is in bytes: 600 * 2 = 1200 here, 600 * 4 =
    // 2400 for the 32-bit format.
    EXPECT_EQ(MakeIndexBuffer(device, 600, D3DFMT_INDEX16, D3DPOOL_MANAGED)->Desc().Size, 1200u);
    auto wide = MakeIndexBuffer(device, 600, D3DFMT_INDEX32, D3DPOOL_DEFAULT);
    EXPECT_EQ(wide->Desc().Size, 2400u);
    // The caller passes no usage; the wrapper adds write-only by itself.
    EXPECT_EQ(wide->Desc().Usage, D3DUSAGE_WRITEONLY);
    EXPECT_EQ(wide->Desc().Pool, D3DPOOL_DEFAULT);
}

TEST(Wrappers, SurfacesAndTheRenderTarget)
{
    Device device;
    device.Reset({320, 200, D3DFMT_A8R8G8B8});
    EXPECT_EQ(FetchRenderTarget(device)->Desc().Width, 320u);
    auto texture = MakeTexture(device, 16, 8, D3DFMT_A8R8G8B8, D3DUSAGE_RENDERTARGET, D3DPOOL_DEFAULT);
    EXPECT_EQ(texture->GetLevelCount(), 1u);
    EXPECT_EQ(FetchSurfaceLevel(*texture)->Desc().Height, 8u);
}

TEST(Wrappers, GuardsRestoreWhatTheyWereGiven)
{
    Device device;
    device.SetRenderState(D3DRS_ZENABLE, 1);
    device.SetRenderState(D3DRS_ZWRITEENABLE, 1);
    auto target = MakeTexture(device, 8, 8, D3DFMT_A8R8G8B8, D3DUSAGE_RENDERTARGET, D3DPOOL_DEFAULT);
    auto backBuffer = FetchRenderTarget(device);
    device.ClearStream();
    {
        // The guard is handed the values to put back, write state first and then ZENABLE, so they
        // must be read before the block changes them. Being built first, it is destroyed last.
        DepthStateGuard depth(device, device.RenderState(D3DRS_ZWRITEENABLE), device.RenderState(D3DRS_ZENABLE));
        // The 3 is the value set when the guard ends, not one read from the device, so 3 is
        // expected below whatever the cull mode was before.
        RenderStateGuard cull(device, D3DRS_CULLMODE, 3);
        RenderTargetGuard targetGuard(device, FetchRenderTarget(device));
        device.SetRenderTarget(0, FetchSurfaceLevel(*target).Get());
        device.SetRenderState(D3DRS_ZENABLE, 0);
        device.SetRenderState(D3DRS_ZWRITEENABLE, 0);
        device.SetRenderState(D3DRS_CULLMODE, 1);
    }
    EXPECT_EQ(device.RenderState(D3DRS_ZENABLE), 1u);
    EXPECT_EQ(device.RenderState(D3DRS_ZWRITEENABLE), 1u);
    EXPECT_EQ(device.RenderState(D3DRS_CULLMODE), 3u);
    EXPECT_EQ(FetchRenderTarget(device).Get(), backBuffer.Get());
    // Restored in reverse order of the guards: target, cull mode, then ZENABLE before ZWRITEENABLE.
    const auto& stream = device.Stream();
    // Stops the test before size() - 4 could wrap round, since size_t is unsigned.
    ASSERT_GE(stream.size(), 4u);
    EXPECT_EQ(stream[stream.size() - 4], (Record{Command::SetRenderTarget, 0, 0, 0, 0, 0, 0, backBuffer->Id()}));
    EXPECT_EQ(stream[stream.size() - 3], (Record{Command::SetRenderState, D3DRS_CULLMODE, 3}));
    EXPECT_EQ(stream[stream.size() - 2], (Record{Command::SetRenderState, D3DRS_ZENABLE, 1}));
    EXPECT_EQ(stream[stream.size() - 1], (Record{Command::SetRenderState, D3DRS_ZWRITEENABLE, 1}));
}

TEST(Wrappers, ShadersCompileWithTheirTablesOrNameTheCompilersMessagesLast)
{
    // alpha has to be used by the entry point, because the compiler leaves unused constants out of
    // the table.
    const CompiledShader good = CompileShader("float alpha;\nfloat4 PShad() : COLOR0 { return alpha; }\n", "PShad", "ps_3_0");
    ASSERT_NE(good.code.Get(), nullptr);
    ASSERT_NE(good.table.Get(), nullptr);
    EXPECT_NE(good.table->GetConstantByName(nullptr, "alpha"), nullptr);
    struct Case {
        const char* source;
        const char* profile;
        std::string begins;
        bool messages;  // the compiler's text follows after a blank
    } cases[] = {
        {"float4 PShad() : COLOR0 { return undefinedName; }", "ps_3_0", "Unable to compile shader. E_FAIL ", true},
        {"float4 PShad() : COLOR0 { return 1; }", "ps_9_9", "Unable to compile shader. D3DERR_INVALIDCALL ", false},
    };
    for (const Case& c : cases) {
        try {
            CompileShader(c.source, "PShad", c.profile);
            // Reached only when nothing was thrown. It records the failure and lets the remaining
            // cases run.
            ADD_FAILURE() << c.source;
        } catch (const std::runtime_error& error) {
            const std::string text = error.what();
            // rfind with position 0 can match only at the start, so this is a prefix test.
            EXPECT_EQ(text.rfind(c.begins, 0), 0u) << text;
            if (c.messages) {
                // The prefix does not contain this name, so finding it shows that the compiler's
                // own message was appended.
                EXPECT_NE(text.find("undefinedName"), std::string::npos) << text;
            }
        }
    }
}
