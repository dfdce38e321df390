// The headless device: locks, reset refusal, loss, the recorded stream and adapters.
#include "platform/Device.h"
#include "platform/Dxut.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace Platform;

namespace {

// Direct3D 9 does not allow dynamic buffers in the managed pool, so the pool follows the usage.
// EXPECT is used because ASSERT needs a function that returns void.
ComPtr<IDirect3DVertexBuffer9> MakeBuffer(Device& device, uint32_t usage, uint32_t size = 16)
{
    ComPtr<IDirect3DVertexBuffer9> buffer;
    EXPECT_EQ(device.CreateVertexBuffer(size, usage, 0, usage & D3DUSAGE_DYNAMIC ? D3DPOOL_DEFAULT : D3DPOOL_MANAGED,
                                        buffer.Receive()),
              S_OK);
    return buffer;
}

// A lock of offset 0 and size 0 covers the whole buffer. A failing ASSERT leaves only this helper,
// not the test that called it.
void Fill(IDirect3DVertexBuffer9& buffer, uint8_t value)
{
    void* bytes = nullptr;
    ASSERT_EQ(buffer.Lock(0, 0, &bytes, 0), S_OK);
    std::memset(bytes, value, buffer.Desc().Size);
    ASSERT_EQ(buffer.Unlock(), S_OK);
}

}  // namespace

TEST(Device, LockFlagsFollowTheBufferKind)
{
    struct Case {
        const char* name;
        uint32_t usage;
        uint32_t flags;
        HRESULT result;
        uint8_t seen;   // first byte the lock shows (after a fill with 7)
        uint8_t after;  // first byte after writing 9 through the lock and unlocking
    };
    // Discard and no-overwrite are accepted only for the dynamic rows of the table; the static
    // rows expect a refusal for the same flags.
    const uint32_t dynamicWriteOnly = D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY;
    const Case cases[] = {
        {"plain", 0, 0, S_OK, 7, 9},
        {"write-only reads back", D3DUSAGE_WRITEONLY, 0, S_OK, 7, 9},
        {"read-only drops writes", 0, D3DLOCK_READONLY, S_OK, 7, 7},
        {"discard on dynamic gives fresh bytes", dynamicWriteOnly, D3DLOCK_DISCARD, S_OK, 0, 9},
        {"no-overwrite on dynamic keeps bytes", dynamicWriteOnly, D3DLOCK_NOOVERWRITE, S_OK, 7, 9},
        {"discard on static", 0, D3DLOCK_DISCARD, D3DERR_INVALIDCALL, 0, 7},
        {"no-overwrite on static", D3DUSAGE_WRITEONLY, D3DLOCK_NOOVERWRITE, D3DERR_INVALIDCALL, 0, 7},
        {"read-only with discard", dynamicWriteOnly, D3DLOCK_READONLY | D3DLOCK_DISCARD, D3DERR_INVALIDCALL, 0, 7},
        {"discard with no-overwrite", dynamicWriteOnly, D3DLOCK_DISCARD | D3DLOCK_NOOVERWRITE, D3DERR_INVALIDCALL, 0,
         7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row gets a new device and buffer, so a lock or content left by one row cannot
        // affect the next.
        Device device;
        auto buffer = MakeBuffer(device, c.usage);
        Fill(*buffer, 7);
        void* bytes = nullptr;
        ASSERT_EQ(buffer->Lock(0, 0, &bytes, c.flags), c.result);
        // A refused lock hands out no bytes to look at, so its "seen" value is not compared; its
        // "after" value of 7 shows that the refusal left the content alone.
        if (c.result == S_OK) {
            EXPECT_EQ(static_cast<uint8_t*>(bytes)[0], c.seen);
            // 16 is the default size in MakeBuffer. In the read-only row these writes go through
            // the pointer too, yet the buffer must still hold 7 after the unlock.
            std::memset(bytes, 9, 16);
            ASSERT_EQ(buffer->Unlock(), S_OK);
        }
        EXPECT_EQ(buffer->Bytes()[0], c.after);
    }
}

TEST(Device, LocksAreSingleAndBounded)
{
    Device device;
    auto buffer = MakeBuffer(device, 0, 16);
    void* bytes = nullptr;
    // Nothing is locked yet, so there is nothing to unlock.
    EXPECT_EQ(buffer->Unlock(), D3DERR_INVALIDCALL);
    // 8 + 9 = 17 runs one byte past the 16 of the buffer.
    EXPECT_EQ(buffer->Lock(8, 9, &bytes, 0), D3DERR_INVALIDCALL);
    // Size 0 means up to the end, but that does not excuse a start beyond the end.
    EXPECT_EQ(buffer->Lock(17, 0, &bytes, 0), D3DERR_INVALIDCALL);
    ASSERT_EQ(buffer->Lock(8, 0, &bytes, 0), S_OK);
    EXPECT_EQ(static_cast<uint8_t*>(bytes), buffer->Bytes().data() + 8);
    void* again = nullptr;
    // Bytes 0 to 3 do not overlap the range already locked from 8 on; the refusal comes from one
    // lock being open at all.
    EXPECT_EQ(buffer->Lock(0, 4, &again, 0), D3DERR_INVALIDCALL);
    EXPECT_EQ(buffer->Unlock(), S_OK);
}

TEST(Device, TextureLevelsHaveTheirSizesAndPitches)
{
    Device device;
    ComPtr<IDirect3DTexture9> texture;
    // Zero levels asks for the full chain down to 1x1. The longer side decides: 64, 32, 16, 8, 4,
    // 2, 1 makes seven levels, while the height reaches 1 at level 4 and stays there.
    ASSERT_EQ(device.CreateTexture(64, 16, 0, 0, D3DFMT_DXT1, D3DPOOL_MANAGED, texture.Receive()), S_OK);
    ASSERT_EQ(texture->GetLevelCount(), 7u);
    D3DSURFACE_DESC desc;
    ASSERT_EQ(texture->GetLevelDesc(6, &desc), S_OK);
    EXPECT_EQ(desc.Width, 1u);
    EXPECT_EQ(desc.Height, 1u);
    D3DLOCKED_RECT locked;
    ASSERT_EQ(texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY), S_OK);
    EXPECT_EQ(locked.Pitch, 16 * 8);  // 16 blocks of 8 bytes
    EXPECT_EQ(texture->UnlockRect(0), S_OK);
    // 16 pixel rows are 4 rows of blocks, each 16 * 8 = 128 bytes long, 512 bytes in all.
    EXPECT_EQ(texture->Level(0).Bytes().size(), 16u * 8 * 4);
    // Rectangles of a block format start on a block edge.
    const RECT inside{4, 4, 8, 8}, offEdge{2, 0, 8, 4};
    ASSERT_EQ(texture->LockRect(0, &locked, &inside, 0), S_OK);
    // Pixel (4,4) lies in the second block of the second block row: one pitch of 128 plus one
    // block of 8 bytes.
    EXPECT_EQ(static_cast<uint8_t*>(locked.pBits), texture->Level(0).Bytes().data() + 128 + 8);
    texture->UnlockRect(0);
    EXPECT_EQ(texture->LockRect(0, &locked, &offEdge, 0), D3DERR_INVALIDCALL);
    // The seven levels are numbered 0 to 6.
    EXPECT_EQ(texture->LockRect(7, &locked, nullptr, 0), D3DERR_INVALIDCALL);
}

TEST(Device, ResetIsRefusedWhileADefaultPoolObjectLives)
{
    Device device;
    ComPtr<IDirect3DTexture9> managed, target;
    ASSERT_EQ(device.CreateTexture(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, managed.Receive()), S_OK);
    ASSERT_EQ(device.CreateTexture(8, 8, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT,
                                   target.Receive()),
              S_OK);
    ComPtr<IDirect3DSurface9> surface;
    ASSERT_EQ(target->GetSurfaceLevel(0, surface.Receive()), S_OK);
    ASSERT_EQ(device.SetRenderTarget(0, surface.Get()), S_OK);
    // Gives back the test's own reference to the surface, so that the texture and the device's
    // binding are all that is left of it.
    surface.Reset();
    // The managed texture does not count, since managed objects survive a reset, and the surface
    // is not counted apart from its texture.
    EXPECT_EQ(device.LiveDefaultPoolObjects(), 1u);
    // A refused reset must leave the back buffer as it was; its width is still 0 because no reset
    // has succeeded yet.
    EXPECT_EQ(device.Reset({640, 480, D3DFMT_A8R8G8B8}), D3DERR_INVALIDCALL);
    EXPECT_EQ(device.BackBuffer().width, 0u);
    // The texture's surface is still set as render target 0, yet dropping this reference is enough
    // for the reset to succeed. A binding held by the device itself must not block its own reset.
    target.Reset();
    EXPECT_EQ(device.Reset({640, 480, D3DFMT_A8R8G8B8}), S_OK);
    EXPECT_EQ(device.BackBuffer().width, 640u);
    ComPtr<IDirect3DSurface9> backBuffer;
    // The reset puts the back buffer in place of the old target, so the width read is 640 and not
    // the texture's 8.
    ASSERT_EQ(device.GetRenderTarget(0, backBuffer.Receive()), S_OK);
    EXPECT_EQ(backBuffer->Desc().Width, 640u);
    EXPECT_TRUE(managed);
}

TEST(Device, LossThenResetAsTheCooperativeLevelSays)
{
    Device device;
    EXPECT_EQ(device.TestCooperativeLevel(), S_OK);
    device.Lose();
    EXPECT_EQ(device.TestCooperativeLevel(), D3DERR_DEVICELOST);
    EXPECT_EQ(device.Present(), D3DERR_DEVICELOST);
    // A lost device cannot be reset at once. AllowReset moves it to "not reset", and only from
    // there does Reset bring it back to S_OK.
    EXPECT_EQ(device.Reset({800, 600}), D3DERR_DEVICELOST);
    device.AllowReset();
    EXPECT_EQ(device.TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
    EXPECT_EQ(device.Reset({800, 600}), S_OK);
    EXPECT_EQ(device.TestCooperativeLevel(), S_OK);
    EXPECT_EQ(device.Present(), S_OK);
}

TEST(Device, RecordsStateChangesAndDrawsInOrder)
{
    Device device;
    auto buffer = MakeBuffer(device, 0);
    ComPtr<IDirect3DTexture9> texture;
    ASSERT_EQ(device.CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, texture.Receive()), S_OK);
    const float constants[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_EQ(device.DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), D3DERR_INVALIDCALL);  // outside a scene
    ASSERT_EQ(device.BeginScene(), S_OK);
    device.SetRenderState(D3DRS_ZENABLE, 1);
    device.SetTexture(2, texture.Get());
    device.SetStreamSource(0, buffer.Get(), 4, 12);
    // Two registers of four floats each, so all eight values are copied to the front of the
    // constants list.
    device.SetVertexShaderConstantF(10, constants, 2);
    const int32_t bools[3] = {0, 7, -1};  // any value but 0 is true
    device.SetPixelShaderConstantB(4, bools, 3);
    device.DrawPrimitive(D3DPT_TRIANGLESTRIP, 3, 2);
    device.SetTexture(2, nullptr);
    device.EndScene();
    // Objects are recorded by id, with 0 for none. The records that set constants hold the first
    // register, the count and the index of their first value in StreamConstants: 0 for the floats,
    // then 8 for the bools. The refused draw before BeginScene leaves no record.
    const std::vector<Record> expected{
        {Command::BeginScene},
        {Command::SetRenderState, D3DRS_ZENABLE, 1},
        {Command::SetTexture, 2, 0, 0, 0, 0, 0, texture->Id()},
        {Command::SetStreamSource, 0, 4, 12, 0, 0, 0, buffer->Id()},
        {Command::SetVertexShaderConstantF, 10, 2, 0},
        {Command::SetPixelShaderConstantB, 4, 3, 8},
        {Command::DrawPrimitive, D3DPT_TRIANGLESTRIP, 3, 2},
        {Command::SetTexture, 2, 0, 0, 0, 0, 0, 0},
        {Command::EndScene},
    };
    EXPECT_EQ(device.Stream(), expected);
    // Floats and bools share one list: the eight floats, then 0, 7 and -1 stored as 0, 1 and 1.
    EXPECT_EQ(device.StreamConstants(), (std::vector<float>{1, 2, 3, 4, 5, 6, 7, 8, 0, 1, 1}));
    EXPECT_EQ(device.RenderState(D3DRS_ZENABLE), 1u);
    // Present closes the frame: its records move to LastFrame and the stream starts empty.
    device.Present();
    EXPECT_TRUE(device.Stream().empty());
    EXPECT_EQ(device.LastFrame(), expected);
}

// A pass that saves a state and puts it back (the image passes turn depth off and on
// again) must get the state the executor draws with, from the start and after a reset.
TEST(Device, RenderStatesStartAndResetAtTheDefaults)
{
    Device device;
    const struct {
        uint32_t state, value;
    } defaults[] = {{D3DRS_ZENABLE, 1},  {D3DRS_ZWRITEENABLE, 1}, {D3DRS_CULLMODE, 3},
                    {D3DRS_ZFUNC, 4},    {D3DRS_SRCBLEND, 2},     {D3DRS_DESTBLEND, 1},
                    {D3DRS_COLORWRITEENABLE, 0xF}, {D3DRS_ALPHABLENDENABLE, 0}};
    // Round 0 looks at a new device, round 1 at the same device after a reset. The two states
    // changed at the end of round 0 must be back at 1 and 3 by then.
    for (int round = 0; round < 2; ++round) {
        for (const auto& d : defaults) {
            // A value no default has, so a call that returned S_OK without writing its result
            // would be noticed.
            uint32_t value = 0xDEAD;
            ASSERT_EQ(device.GetRenderState(d.state, &value), S_OK);
            EXPECT_EQ(value, d.value) << "state " << d.state << " round " << round;
            EXPECT_EQ(value, DefaultRenderStates()[d.state]);
        }
        device.SetRenderState(D3DRS_ZENABLE, 0);
        device.SetRenderState(D3DRS_CULLMODE, 1);
        ASSERT_EQ(device.Reset({64, 64, D3DFMT_A8R8G8B8}), S_OK);
    }
}

TEST(Device, AdaptersReportWhatIsConfigured)
{
    AdapterDescription perf;
    perf.identifier.Description = "Analysis PerfHUD";
    perf.caps.PixelShaderVersion = 0xFFFF0200;
    perf.modes = {{1024, 768}, {640, 480, 60, D3DFMT_R5G6B5}};
    SetHeadlessAdapters({AdapterDescription{}, perf});
    ComPtr<IDirect3D9> d3d(Direct3DCreate9(32));
    // Changing the list right after creation shows that the object keeps the adapters it was
    // created with: it still reports two. It also leaves a plain single adapter for later tests.
    SetHeadlessAdapters({AdapterDescription{}});
    ASSERT_EQ(d3d->GetAdapterCount(), 2u);
    D3DADAPTER_IDENTIFIER9 identifier;
    ASSERT_EQ(d3d->GetAdapterIdentifier(1, 0, &identifier), S_OK);
    EXPECT_EQ(identifier.Description, "Analysis PerfHUD");
    EXPECT_EQ(d3d->GetAdapterIdentifier(2, 0, &identifier), D3DERR_INVALIDCALL);
    D3DCAPS9 caps;
    ASSERT_EQ(d3d->GetDeviceCaps(1, 1, &caps), S_OK);
    EXPECT_EQ(caps.PixelShaderVersion, 0xFFFF0200u);
    // Modes are counted per format, so the R5G6B5 mode is left out and only 1024x768 remains.
    EXPECT_EQ(d3d->GetAdapterModeCount(1, D3DFMT_X8R8G8B8), 1u);
    D3DDISPLAYMODE mode;
    // The index counts within the format: 640x480 is second in the configured list but number 0
    // among the R5G6B5 modes, and there is no number 1.
    ASSERT_EQ(d3d->EnumAdapterModes(1, D3DFMT_R5G6B5, 0, &mode), S_OK);
    EXPECT_EQ(mode.Width, 640u);
    EXPECT_EQ(d3d->EnumAdapterModes(1, D3DFMT_R5G6B5, 1, &mode), D3DERR_INVALIDCALL);
    uint32_t quality = 0;
    EXPECT_EQ(d3d->CheckDeviceMultiSampleType(0, 1, D3DFMT_A8R8G8B8, true, 4, &quality), S_OK);
    EXPECT_EQ(d3d->CheckDeviceMultiSampleType(0, 1, D3DFMT_A8R8G8B8, true, 8, &quality), D3DERR_NOTAVAILABLE);
}

TEST(Device, ObjectsOutliveTheirDevice)
{
    ComPtr<IDirect3DIndexBuffer9> kept;
    {
        Device device;
        ASSERT_EQ(device.CreateIndexBuffer(12, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_DEFAULT, kept.Receive()),
                  S_OK);
        EXPECT_EQ(device.CreateIndexBuffer(12, 0, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, nullptr), D3DERR_INVALIDCALL);
        // Makes the next creation fail with this code although its arguments are valid; the
        // caller's pointer must stay empty.
        device.FailNextCreation(D3DERR_OUTOFVIDEOMEMORY);
        ComPtr<IDirect3DIndexBuffer9> failed;
        EXPECT_EQ(device.CreateIndexBuffer(12, 0, D3DFMT_INDEX16, D3DPOOL_DEFAULT, failed.Receive()),
                  D3DERR_OUTOFVIDEOMEMORY);
        EXPECT_FALSE(failed);
    }
    // The device was destroyed at the end of the block, so the buffer has to answer from its own
    // data.
    EXPECT_EQ(kept->Desc().Size, 12u);
}

// Frame after frame, the constants list stays bounded (older frames' values are
// dropped) and the finished frame's records still point at their own values.
TEST(Device, ConstantsOfOlderFramesAreDropped)
{
    Device device;
    std::vector<float> values(1024);
    for (int frame = 0; frame < 300; ++frame) {
        values[0] = float(frame);
        values[4] = float(frame) + 0.5f;
        device.BeginScene();
        device.SetVertexShaderConstantF(0, values.data(), 1);
        // 255 registers are 1020 floats, read from index 4 to the very end of the 1024 values.
        // With the 4 floats of the call above, each frame adds 1024.
        device.SetPixelShaderConstantF(0, values.data() + 4, 255);
        device.EndScene();
        device.Present();
    }
    EXPECT_LT(device.StreamConstants().size(), 140000u);  // 300 frames set 307,200
    const auto& last = device.LastFrame();
    ASSERT_EQ(last.size(), 4u);
    // Record 0 is BeginScene, so 1 and 2 are the two constant calls, and c is the index of their
    // first value. Dropping old values has to keep these indexes right, or they would point at
    // another frame's numbers.
    EXPECT_EQ(device.StreamConstants()[last[1].c], 299.0f);
    EXPECT_EQ(device.StreamConstants()[last[2].c], 299.5f);
}
