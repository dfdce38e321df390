// The graphics device that the frame callbacks drive. This headless device keeps real
// memory-backed objects (DeviceResources.h) but draws nothing: it records every state
// change and draw in order in a stream that tests (and a later executor) replay,
// counts the calls it receives and returns results that tests can set, so device loss
// and failed scenes play through the same paths as with a real device.
#pragma once

#include "platform/D3D9Types.h"
#include "platform/DeviceResources.h"
#include "platform/Window.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace Platform {

constexpr uint32_t D3DRS_SRGBWRITEENABLE = 194;
constexpr uint32_t D3DRS_LIGHTING = 137;
constexpr uint32_t D3DRS_SCISSORTESTENABLE = 174;
// Flexible vertex formats of the fixed-function paths.
constexpr uint32_t D3DFVF_XYZ = 0x002, D3DFVF_XYZRHW = 0x004, D3DFVF_DIFFUSE = 0x040, D3DFVF_TEX1 = 0x100;
// Texture stage states and operations.
constexpr uint32_t D3DTSS_COLOROP = 1, D3DTSS_COLORARG1 = 2, D3DTSS_COLORARG2 = 3, D3DTSS_ALPHAOP = 4,
                   D3DTSS_ALPHAARG1 = 5, D3DTSS_ALPHAARG2 = 6;
constexpr uint32_t D3DTOP_DISABLE = 1, D3DTOP_SELECTARG1 = 2, D3DTOP_MODULATE = 4;
constexpr uint32_t D3DTA_DIFFUSE = 0, D3DTA_TEXTURE = 2;
constexpr uint32_t D3DCLEAR_TARGET = 1, D3DCLEAR_ZBUFFER = 2, D3DCLEAR_STENCIL = 4;
// The transforms of untransformed vertices drawn without shaders.
constexpr uint32_t D3DTS_VIEW = 2, D3DTS_PROJECTION = 3, D3DTS_WORLD = 256;

constexpr uint32_t D3DDEVTYPE_HAL = 1, D3DDEVTYPE_REF = 2;
constexpr uint32_t D3DMULTISAMPLE_NONE = 0, D3DMULTISAMPLE_NONMASKABLE = 1;
constexpr uint32_t D3DUSAGE_QUERY_VERTEXTEXTURE = 0x00100000;

struct SurfaceDescription {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t format = 0;
    uint32_t multiSampleType = 0;
    // How presenting waits for the display: 0 (the default) and 1 for its next refresh,
    // D3DPRESENT_INTERVAL_IMMEDIATE not at all.
    uint32_t presentInterval = 0;
};
constexpr uint32_t D3DPRESENT_INTERVAL_ONE = 1, D3DPRESENT_INTERVAL_IMMEDIATE = 0x80000000u;

// What an adapter reports of itself; tests and the headless configuration set them.
struct D3DADAPTER_IDENTIFIER9 {
    std::string Driver = "headless";
    std::string Description = "Headless Device";
    std::string DeviceName = "\\\\.\\DISPLAY1";
    uint32_t VendorId = 0;
    uint32_t DeviceId = 0;
    uint64_t DriverVersion = 0;   // product, version, subversion, build: 16 bits each
};
struct D3DCAPS9 {
    uint32_t VertexShaderVersion = 0xFFFE0300;  // vs_3_0
    uint32_t PixelShaderVersion = 0xFFFF0300;   // ps_3_0
    uint32_t MaxTextureWidth = 8192;
    uint32_t MaxTextureHeight = 8192;
    uint32_t MaxVolumeExtent = 2048;
    uint32_t MaxAnisotropy = 16;
    uint32_t MaxSimultaneousTextures = 8;
    uint32_t NumSimultaneousRTs = 4;
    uint32_t MaxVertexShaderConst = 256;
    uint32_t MaxStreams = 16;
};
struct D3DDISPLAYMODE {
    uint32_t Width = 0;
    uint32_t Height = 0;
    uint32_t RefreshRate = 60;
    D3DFORMAT Format = D3DFMT_X8R8G8B8;
};
struct AdapterDescription {
    D3DADAPTER_IDENTIFIER9 identifier;
    D3DCAPS9 caps;
    std::vector<D3DDISPLAYMODE> modes{{800, 600}, {1024, 768}, {1280, 720}, {1920, 1080}};
    // Multisample types the adapter offers besides none (0).
    std::vector<uint32_t> multiSampleTypes{2, 4};
    // Formats vertex shaders can sample.
    std::vector<D3DFORMAT> vertexTextureFormats{D3DFMT_R16F, D3DFMT_R32F};
};

// The adapters the next Direct3DCreate9 reports (one default adapter unless set).
void SetHeadlessAdapters(std::vector<AdapterDescription> adapters);
const std::vector<AdapterDescription>& HeadlessAdapters();

class IDirect3D9 : public Unknown {
public:
    explicit IDirect3D9(std::vector<AdapterDescription> adapters) : adapters_(std::move(adapters)) {}
    uint32_t GetAdapterCount() const { return static_cast<uint32_t>(adapters_.size()); }
    HRESULT GetAdapterIdentifier(uint32_t adapter, uint32_t flags, D3DADAPTER_IDENTIFIER9* identifier) const;
    HRESULT GetDeviceCaps(uint32_t adapter, uint32_t deviceType, D3DCAPS9* caps) const;
    uint32_t GetAdapterModeCount(uint32_t adapter, D3DFORMAT format) const;
    HRESULT EnumAdapterModes(uint32_t adapter, D3DFORMAT format, uint32_t mode, D3DDISPLAYMODE* out) const;
    // D3DERR_NOTAVAILABLE for a type the adapter lacks; quality levels: 1 per type.
    HRESULT CheckDeviceMultiSampleType(uint32_t adapter, uint32_t deviceType, D3DFORMAT format, bool windowed,
                                       uint32_t type, uint32_t* qualityLevels) const;
    // D3DERR_NOTAVAILABLE for a vertex-texture query of a format the adapter cannot
    // sample in vertex shaders; every other format is offered.
    HRESULT CheckDeviceFormat(uint32_t adapter, uint32_t deviceType, D3DFORMAT adapterFormat, uint32_t usage,
                              uint32_t resourceType, D3DFORMAT format) const;

private:
    std::vector<AdapterDescription> adapters_;
};
IDirect3D9* Direct3DCreate9(uint32_t sdkVersion);

// One recorded device call. Objects are named by their ids (0: none), so a record
// never dangles; shader constants sit in the stream's constant list.
enum class Command : uint8_t {
    SetRenderState,   // a state, b value
    SetSamplerState,  // a sampler, b type, c value
    SetTexture,       // a stage, object
    SetStreamSource,  // a stream, b offset, c stride, object
    SetIndices,       // object
    SetVertexDeclaration,
    SetVertexShader,
    SetPixelShader,
    SetVertexShaderConstantF,  // a start register, b count of 4-float registers, c first constant
    SetPixelShaderConstantF,
    SetRenderTarget,  // a index, object
    SetDepthStencilSurface,
    SetViewport,  // a x, b y, c width, d height, e and f the depth range's float bits
    Clear,        // a flags, b colour, c depth bits, d stencil
    BeginScene,
    EndScene,
    DrawPrimitive,         // a type, b start vertex, c primitive count
    DrawIndexedPrimitive,  // a type, b base vertex, c min index, d vertices, e start index, f primitives
    SetStreamSourceFreq,   // a stream, b divider
    StretchRect,  // object source, a destination, b filter, c first constant: the two rectangles (8 values)
    SetScissorRect,        // a left, b top, c right, d bottom (int32 bits)
    SetFVF,                // a flexible vertex format
    SetTextureStageState,  // a stage, b type, c value
    DrawPrimitiveUP,       // a type, b primitives, c stride, d first byte, e byte count in the stream's bytes
    SetVertexShaderConstantB,  // a start register, b count of bool registers, c first constant (0 or 1 each)
    SetPixelShaderConstantB,
    SetVertexShaderConstantI,  // a start register, b count of int4 registers, c first constant (each int's bits)
    SetPixelShaderConstantI,
    SetTransform,  // a the transform, c first constant (16 values, row by row)
};
struct Record {
    Command command;
    uint32_t a = 0, b = 0, c = 0, d = 0, e = 0, f = 0;
    uint64_t object = 0;
    bool operator==(const Record&) const = default;
};

class Device;

// The render states a device starts with and returns to on every reset (depth test and
// writes on, counter-clockwise culling, "less or equal" depth, one-to-zero blending, every
// colour channel written, ...): what the device answers and what an executor draws with.
std::array<uint32_t, 256> DefaultRenderStates();

// Carries out what a device records on real hardware (the OpenGL executor). The device
// hands it the records of its stream as they become needed: at Present, before a read
// of a render target, and on Flush. Objects are found by id through Device::FindObject.
class DeviceExecutor {
public:
    virtual ~DeviceExecutor() = default;
    virtual void Execute(Device& device, std::span<const Record> records, std::span<const float> constants) = 0;
    // Shows the back buffer (a window) or does nothing (an off-screen context).
    virtual void Present(Device& device) = 0;
    // Copies a render target's pixels into a system-memory surface of its size and format.
    virtual HRESULT ReadRenderTarget(Device& device, const IDirect3DSurface9& source, IDirect3DSurface9& destination) = 0;
    // After a successful reset: every object of the executor is made anew.
    virtual void Reset(Device& device) = 0;
};
// Makes the executor of every device created from now on (none: devices only record).
using DeviceExecutorFactory = std::function<std::unique_ptr<DeviceExecutor>()>;
void SetDeviceExecutorFactory(DeviceExecutorFactory factory);

class Device {
public:
    enum class Call { Clear, BeginScene, EndScene, Reset, TestCooperativeLevel, Present, Count };

    Device();
    explicit Device(const D3DCAPS9& caps);
    ~Device();
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;

    HRESULT Clear(uint32_t flags, uint32_t colour, float depth, uint32_t stencil);
    HRESULT BeginScene();
    HRESULT EndScene();
    // Starts a new recorded stream; the finished one stays readable (LastFrame).
    HRESULT Present();
    // D3DERR_INVALIDCALL while any default-pool object lives.
    HRESULT Reset(const SurfaceDescription& backBuffer);
    HRESULT TestCooperativeLevel();
    // Inline: state changes and draws are recorded by the hundred thousand a frame.
    HRESULT SetRenderState(uint32_t state, uint32_t value)
    {
        if (state >= kRenderStates) return D3DERR_INVALIDCALL;
        renderStates_[state] = value;
        Append(Command::SetRenderState, state, value);
        return S_OK;
    }
    HRESULT GetRenderState(uint32_t state, uint32_t* value) const;
    HRESULT SetSamplerState(uint32_t sampler, uint32_t type, uint32_t value);
    HRESULT GetDeviceCaps(D3DCAPS9* caps) const;

    // levels 0: the full chain.
    HRESULT CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, D3DFORMAT format,
                          D3DPOOL pool, IDirect3DTexture9** texture);
    HRESULT CreateCubeTexture(uint32_t edge, uint32_t levels, uint32_t usage, D3DFORMAT format, D3DPOOL pool,
                              IDirect3DCubeTexture9** texture);
    HRESULT CreateVolumeTexture(uint32_t width, uint32_t height, uint32_t depth, uint32_t levels, uint32_t usage,
                                D3DFORMAT format, D3DPOOL pool, IDirect3DVolumeTexture9** texture);
    HRESULT CreateVertexBuffer(uint32_t length, uint32_t usage, uint32_t fvf, D3DPOOL pool,
                               IDirect3DVertexBuffer9** buffer);
    HRESULT CreateIndexBuffer(uint32_t length, uint32_t usage, D3DFORMAT format, D3DPOOL pool,
                              IDirect3DIndexBuffer9** buffer);
    // The list ends with D3DDECL_END().
    HRESULT CreateVertexDeclaration(const D3DVERTEXELEMENT9* elements, IDirect3DVertexDeclaration9** declaration);
    HRESULT CreateVertexShader(std::span<const uint8_t> code, IDirect3DVertexShader9** shader);
    HRESULT CreatePixelShader(std::span<const uint8_t> code, IDirect3DPixelShader9** shader);
    HRESULT CreateRenderTarget(uint32_t width, uint32_t height, D3DFORMAT format, IDirect3DSurface9** surface);
    HRESULT CreateDepthStencilSurface(uint32_t width, uint32_t height, D3DFORMAT format, IDirect3DSurface9** surface);
    HRESULT CreateOffscreenPlainSurface(uint32_t width, uint32_t height, D3DFORMAT format, D3DPOOL pool,
                                        IDirect3DSurface9** surface);
    // Copies (and scales) a render target's rectangle into another render target's
    // (rectangles null: whole surfaces), resolving a multisampled source; filter
    // D3DTEXF_NONE/POINT or D3DTEXF_LINEAR. The formats must match.
    HRESULT StretchRect(IDirect3DSurface9* source, const RECT* sourceRect, IDirect3DSurface9* destination,
                        const RECT* destinationRect, uint32_t filter);
    // Reads a render target into a system-memory surface of the same size and format.
    HRESULT GetRenderTargetData(IDirect3DSurface9* renderTarget, IDirect3DSurface9* destination);

    // Add a reference to what they give.
    HRESULT GetRenderTarget(uint32_t index, IDirect3DSurface9** surface);
    HRESULT GetDepthStencilSurface(IDirect3DSurface9** surface);
    HRESULT GetBackBuffer(IDirect3DSurface9** surface);
    HRESULT SetRenderTarget(uint32_t index, IDirect3DSurface9* surface);
    HRESULT SetDepthStencilSurface(IDirect3DSurface9* surface);

    HRESULT SetTexture(uint32_t stage, IDirect3DBaseTexture9* texture);
    HRESULT SetStreamSource(uint32_t stream, IDirect3DVertexBuffer9* buffer, uint32_t offset, uint32_t stride);
    HRESULT SetIndices(IDirect3DIndexBuffer9* buffer);
    // The divider of a stream: D3DSTREAMSOURCE_INDEXEDDATA or _INSTANCEDATA with a count, or 1.
    HRESULT SetStreamSourceFreq(uint32_t stream, uint32_t divider);
    HRESULT SetVertexDeclaration(IDirect3DVertexDeclaration9* declaration);
    HRESULT SetVertexShader(IDirect3DVertexShader9* shader);
    HRESULT SetPixelShader(IDirect3DPixelShader9* shader);
    HRESULT SetVertexShaderConstantF(uint32_t start, const float* values, uint32_t count);
    HRESULT SetPixelShaderConstantF(uint32_t start, const float* values, uint32_t count);
    // Bool registers: any value other than 0 is true.
    HRESULT SetVertexShaderConstantB(uint32_t start, const int32_t* values, uint32_t count);
    HRESULT SetPixelShaderConstantB(uint32_t start, const int32_t* values, uint32_t count);
    // Int registers: four values each.
    HRESULT SetVertexShaderConstantI(uint32_t start, const int32_t* values, uint32_t count);
    HRESULT SetPixelShaderConstantI(uint32_t start, const int32_t* values, uint32_t count);
    // D3DTS_WORLD, D3DTS_VIEW or D3DTS_PROJECTION (else D3DERR_INVALIDCALL), row by row.
    HRESULT SetTransform(uint32_t state, const float (&matrix)[4][4]);
    // D3DERR_INVALIDCALL for a depth range outside 0 to 1.
    HRESULT SetViewport(const D3DVIEWPORT9& viewport);
    HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, uint32_t startVertex, uint32_t primitives)
    {
        if (!inScene_) return D3DERR_INVALIDCALL;
        Append(Command::DrawPrimitive, type, startVertex, primitives);
        // Buffers and textures may change before the next draw: an executor draws now.
        if (executor_) Flush();
        return S_OK;
    }
    HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, int32_t baseVertex, uint32_t minIndex, uint32_t vertices,
                                 uint32_t startIndex, uint32_t primitives);
    // Draws from the caller's memory: the vertices are copied into the stream's bytes.
    HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE type, uint32_t primitives, const void* vertices, uint32_t stride);
    // Room for `size` bytes of user-memory vertices at the end of this frame's stream
    // bytes, for a caller that builds its vertices in place (no copy of its own to hand
    // over); `first` gets their offset. The room holds until the next append, Present or
    // ClearStream, whichever comes first.
    uint8_t* AppendStreamBytes(uint32_t size, uint32_t& first);
    // Draws vertices appended to this frame's stream bytes, as DrawPrimitiveUP draws the
    // caller's: D3DERR_INVALIDCALL when they are not all there.
    HRESULT DrawStreamBytes(D3DPRIMITIVETYPE type, uint32_t primitives, uint32_t first, uint32_t stride);
    // Changes whenever this frame's stream bytes are let go (Present, ClearStream): an
    // offset taken under another value no longer names the caller's vertices.
    uint64_t StreamBytesGeneration() const { return bytesGeneration_; }
    HRESULT SetScissorRect(const RECT& rect);
    HRESULT GetScissorRect(RECT* rect) const;
    // Setting a format clears the vertex declaration, setting a declaration the format.
    HRESULT SetFVF(uint32_t fvf);
    HRESULT GetFVF(uint32_t* fvf) const;
    HRESULT SetTextureStageState(uint32_t stage, uint32_t type, uint32_t value);
    HRESULT GetTextureStageState(uint32_t stage, uint32_t type, uint32_t* value) const;
    // Add a reference to what they give (null when nothing is set).
    HRESULT GetVertexDeclaration(IDirect3DVertexDeclaration9** declaration);
    HRESULT GetVertexShader(IDirect3DVertexShader9** shader);
    HRESULT GetPixelShader(IDirect3DPixelShader9** shader);

    const SurfaceDescription& BackBuffer() const { return backBuffer_; }
    // 0 for a state never set.
    uint32_t RenderState(uint32_t state) const;

    // The stream recorded since the last Present, the one before, and the constants
    // their shader-constant records point into (older frames' constants are dropped in time).
    const std::vector<Record>& Stream() const { return stream_; }
    const std::vector<float>& StreamConstants() const { return constants_; }
    const std::vector<Record>& LastFrame() const { return lastFrame_; }
    // The vertices of the current stream's DrawPrimitiveUP records, and of the last
    // finished frame's (older ones are dropped at Present).
    std::span<const uint8_t> StreamBytes() const { return bytes_; }
    std::span<const uint8_t> LastFrameBytes() const { return lastBytes_; }
    void ClearStream();

    // Device loss as a real device shows it: TestCooperativeLevel answers
    // D3DERR_DEVICELOST until AllowReset, then D3DERR_DEVICENOTRESET until a Reset
    // succeeds; Present fails with D3DERR_DEVICELOST meanwhile.
    void Lose();
    void AllowReset();
    bool Lost() const { return loss_ != Loss::None; }

    // What the next calls of one kind return (S_OK unless set).
    void SetResult(Call call, HRESULT result) { results_[static_cast<size_t>(call)] = result; }
    uint64_t CallCount(Call call) const { return counts_[static_cast<size_t>(call)]; }
    // The next creation call of any kind (the D3DX helpers' included) fails with this
    // result, then they succeed again. Creation calls take it with TakeCreationFailure.
    void FailNextCreation(HRESULT result) { creationFailure_ = result; }
    HRESULT TakeCreationFailure();
    bool InScene() const { return inScene_; }
    uint32_t LiveDefaultPoolObjects() const { return ledger_->liveDefaultPool; }
    uint32_t LiveObjects() const { return ledger_->liveObjects; }
    const std::shared_ptr<DeviceObjectLedger>& Ledger() const { return ledger_; }

    // The live object of an id, the device's own back buffer and depth surface
    // included; null for none.
    DeviceObject* FindObject(uint64_t id) const;
    // The executor replaying this device's stream (null: the device only records).
    void SetExecutor(std::unique_ptr<DeviceExecutor> executor);
    DeviceExecutor* Executor() const { return executor_.get(); }
    // Hands the records not yet executed to the executor.
    void Flush();
    // The surfaces the device made itself.
    IDirect3DSurface9* BackBufferSurface() const { return backBufferSurface_.Get(); }
    IDirect3DSurface9* AutoDepthStencil() const { return autoDepthStencil_.Get(); }

private:
    enum class Loss { None, Lost, NotReset };
    HRESULT CountCall(Call call);
    void Append(Command command, uint32_t a = 0, uint32_t b = 0, uint32_t c = 0, uint32_t d = 0, uint32_t e = 0,
                uint32_t f = 0, uint64_t object = 0)
    {
        // Filled in place: a record built aside and copied in is read back while its
        // stores are still on their way, a stall at every call.
        Record& record = stream_.emplace_back();
        record.command = command;
        record.a = a;
        record.b = b;
        record.c = c;
        record.d = d;
        record.e = e;
        record.f = f;
        record.object = object;
    }
    HRESULT SetConstants(Command command, uint32_t start, const float* values, uint32_t count);
    HRESULT SetBoolConstants(Command command, uint32_t start, const int32_t* values, uint32_t count);
    HRESULT SetIntConstants(Command command, uint32_t start, const int32_t* values, uint32_t count);
    void DropOldConstants();
    void MakeBackBuffer();

    static constexpr size_t kCalls = static_cast<size_t>(Call::Count);
    static constexpr size_t kRenderStates = 256;
    static constexpr size_t kRenderTargets = 4;
    std::array<HRESULT, kCalls> results_{};
    std::array<uint64_t, kCalls> counts_{};
    std::array<uint32_t, kRenderStates> renderStates_ = DefaultRenderStates();
    D3DCAPS9 caps_;
    std::shared_ptr<DeviceObjectLedger> ledger_;
    std::shared_ptr<DeviceObjectLedger> ownLedger_;
    std::unique_ptr<DeviceExecutor> executor_;
    size_t executed_ = 0;         // records of stream_ already executed
    uint32_t frameConstants_ = 0;  // where the constants of stream_ begin
    uint64_t bytesGeneration_ = 0;
    SurfaceDescription backBuffer_;
    ComPtr<IDirect3DSurface9> backBufferSurface_;
    ComPtr<IDirect3DSurface9> autoDepthStencil_;
    ComPtr<IDirect3DSurface9> depthStencil_;
    std::array<ComPtr<IDirect3DSurface9>, kRenderTargets> renderTargets_;
    std::vector<Record> stream_;
    std::vector<Record> lastFrame_;
    std::vector<float> constants_;
    // Bytes grown without zeroing: every byte is written by whoever appended it. Not a
    // vector: even one whose allocator skips the zeroing constructs and destroys each byte
    // through calls of its own in an unoptimised build, which took a good part of a
    // sanitized frame full of text.
    class StreamBuffer {
    public:
        size_t Size() const { return size_; }
                operator std::span<const uint8_t>() const { return {data_.get(), size_}; }
        // Room for `more` bytes at the end; what was there stays.
        uint8_t* Append(size_t more);
        void Clear() { size_ = 0; }
        void Swap(StreamBuffer& other) noexcept
        {
            std::swap(data_, other.data_);
            std::swap(size_, other.size_);
            std::swap(capacity_, other.capacity_);
        }

    private:
        std::unique_ptr<uint8_t[]> data_;
        size_t size_ = 0, capacity_ = 0;
    };
    // The user-memory vertices of stream_ and of lastFrame_: two buffers that trade places
    // at Present, so a finished frame's vertices are never moved and each keeps its room.
    StreamBuffer bytes_, lastBytes_;
    static constexpr size_t kStages = 8, kStageStates = 33;
    std::array<std::array<uint32_t, kStageStates>, kStages> stageStates_{};
    RECT scissor_;
    uint32_t fvf_ = 0;
    ComPtr<IDirect3DVertexDeclaration9> declaration_;
    ComPtr<IDirect3DVertexShader9> vertexShader_;
    ComPtr<IDirect3DPixelShader9> pixelShader_;
    HRESULT creationFailure_ = S_OK;
    Loss loss_ = Loss::None;
    bool inScene_ = false;
};

}  // namespace Platform
