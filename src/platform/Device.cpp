// The headless graphics device and the adapters it reports.
#include "platform/Device.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace Platform {

namespace {

// A function-local static is built at its first use, so the factory exists even when a device is
// made during static initialisation elsewhere. It starts empty, and a device constructed while it
// is empty has no executor.
DeviceExecutorFactory& ExecutorFactory()
{
    static DeviceExecutorFactory factory;
    return factory;
}

// The list starts with one default adapter. SetHeadlessAdapters replaces the whole list, possibly
// with an empty one, so readers of the first entry must check for that.
std::vector<AdapterDescription>& Adapters()
{
    static std::vector<AdapterDescription> adapters{AdapterDescription{}};
    return adapters;
}

// Stores a new object in the caller's pointer without AddRef: the caller takes over the reference
// the object was made with. Share below differs, because there the device keeps its own reference.
// The callers have already checked that out is not null.
template <class T> HRESULT Hand(T* object, T** out)
{
    *out = object;
    return S_OK;
}

}  // namespace

// The array is indexed by state number, and a state not named here starts at 0. The member
// initialiser and Reset both take their values from here, so a new device and a reset one answer
// GetRenderState alike.
std::array<uint32_t, 256> DefaultRenderStates()
{
    std::array<uint32_t, 256> s{};
    s[D3DRS_ZENABLE] = 1;
    s[D3DRS_FILLMODE] = 3;   // solid
    s[D3DRS_ZWRITEENABLE] = 1;
    s[D3DRS_SRCBLEND] = 2;   // one
    s[D3DRS_DESTBLEND] = 1;  // zero
    s[D3DRS_CULLMODE] = 3;   // counter-clockwise
    s[D3DRS_ZFUNC] = 4;      // less or equal
    s[D3DRS_ALPHAFUNC] = 8;  // always
    s[D3DRS_STENCILFAIL] = s[D3DRS_STENCILZFAIL] = s[D3DRS_STENCILPASS] = D3DSTENCILOP_KEEP;
    s[D3DRS_STENCILFUNC] = 8;
    s[D3DRS_STENCILMASK] = s[D3DRS_STENCILWRITEMASK] = 0xFFFFFFFFu;
    s[D3DRS_COLORWRITEENABLE] = 0xF;
    s[D3DRS_BLENDOP] = 1;    // add
    s[D3DRS_BLENDFACTOR] = 0xFFFFFFFFu;
    s[D3DRS_SRCBLENDALPHA] = 2;
    s[D3DRS_DESTBLENDALPHA] = 1;
    s[D3DRS_BLENDOPALPHA] = 1;
    return s;
}

void SetDeviceExecutorFactory(DeviceExecutorFactory factory)
{
    ExecutorFactory() = std::move(factory);
}

// The change reaches what is created afterwards. An existing IDirect3D9 works on its own copy of
// the list, and an existing device on its own copy of the caps.
void SetHeadlessAdapters(std::vector<AdapterDescription> adapters)
{
    Adapters() = std::move(adapters);
}

const std::vector<AdapterDescription>& HeadlessAdapters()
{
    return Adapters();
}

// The unnamed flags argument has no effect. On failure the caller's structure is left as it was.
HRESULT IDirect3D9::GetAdapterIdentifier(uint32_t adapter, uint32_t, D3DADAPTER_IDENTIFIER9* identifier) const
{
    if (adapter >= adapters_.size() || identifier == nullptr) return D3DERR_INVALIDCALL;
    *identifier = adapters_[adapter].identifier;
    return S_OK;
}

HRESULT IDirect3D9::GetDeviceCaps(uint32_t adapter, uint32_t, D3DCAPS9* caps) const
{
    if (adapter >= adapters_.size() || caps == nullptr) return D3DERR_INVALIDCALL;
    *caps = adapters_[adapter].caps;
    return S_OK;
}

// Gives the number of indices EnumAdapterModes accepts for the same format. With the default modes
// that is 4 for D3DFMT_X8R8G8B8 and 0 for other formats; an unknown adapter also gives 0.
uint32_t IDirect3D9::GetAdapterModeCount(uint32_t adapter, D3DFORMAT format) const
{
    if (adapter >= adapters_.size()) return 0;
    uint32_t count = 0;
    for (const D3DDISPLAYMODE& mode : adapters_[adapter].modes) count += mode.Format == format ? 1 : 0;
    return count;
}

HRESULT IDirect3D9::EnumAdapterModes(uint32_t adapter, D3DFORMAT format, uint32_t index, D3DDISPLAYMODE* out) const
{
    if (adapter >= adapters_.size() || out == nullptr) return D3DERR_INVALIDCALL;
    for (const D3DDISPLAYMODE& mode : adapters_[adapter].modes) {
        if (mode.Format != format) continue;
        // The index counts matching modes only, and it is compared before it is lowered. With the
        // default modes, index 2 is seen as 2 at 800x600, as 1 at 1024x768 and as 0 at 1280x720,
        // which is returned. Index 4 runs off the end and fails, which can end a caller's loop.
        if (index-- == 0) {
            *out = mode;
            return S_OK;
        }
    }
    return D3DERR_INVALIDCALL;
}

HRESULT IDirect3D9::CheckDeviceMultiSampleType(uint32_t adapter, uint32_t, D3DFORMAT, bool, uint32_t type,
                                               uint32_t* qualityLevels) const
{
    if (adapter >= adapters_.size()) return D3DERR_INVALIDCALL;
    // Type 0, no multisampling, is offered whatever the adapter lists. With the default list of 2
    // and 4, type 3 is refused and qualityLevels stays untouched.
    bool offered = type == 0;
    for (uint32_t t : adapters_[adapter].multiSampleTypes) offered = offered || t == type;
    if (!offered) return D3DERR_NOTAVAILABLE;
    if (qualityLevels) *qualityLevels = 1;
    return S_OK;
}

HRESULT IDirect3D9::CheckDeviceFormat(uint32_t adapter, uint32_t, D3DFORMAT, uint32_t usage, uint32_t,
                                      D3DFORMAT format) const
{
    if (adapter >= adapters_.size()) return D3DERR_INVALIDCALL;
    // The adapter's format list matters only for vertex-texture queries. Any other usage is
    // accepted before the list is looked at.
    if (!(usage & D3DUSAGE_QUERY_VERTEXTEXTURE)) return S_OK;
    const auto& formats = adapters_[adapter].vertexTextureFormats;
    return std::find(formats.begin(), formats.end(), format) != formats.end() ? S_OK : D3DERR_NOTAVAILABLE;
}

// The new object gets a copy of the current list, so a later SetHeadlessAdapters cannot change
// what it enumerates. The version argument is ignored.
IDirect3D9* Direct3DCreate9(uint32_t)
{
    return new IDirect3D9(Adapters());
}

// Without an adapter name the device takes the first adapter's caps. Calling front() on an empty
// list is undefined, so an empty list falls back to the default caps.
Device::Device() : Device(Adapters().empty() ? D3DCAPS9{} : Adapters().front().caps) {}

// The ledger has to exist before MakeBackBuffer, which reads its nextId and also creates
// ownLedger_, which FindObject dereferences. The factory is tested first because calling an empty
// std::function throws.
Device::Device(const D3DCAPS9& caps) : caps_(caps), ledger_(std::make_shared<DeviceObjectLedger>())
{
    MakeBackBuffer();
    if (ExecutorFactory()) executor_ = ExecutorFactory()();
}

Device::~Device() = default;

// Program objects and the device's own surfaces sit in separate ledgers, so both are searched.
// Their ids come from one running sequence, so the order of the two lookups does not change the
// answer. Callers must expect null for an id found in neither.
DeviceObject* Device::FindObject(uint64_t id) const
{
    if (auto found = ledger_->objects.find(id); found != ledger_->objects.end()) return found->second;
    if (auto found = ownLedger_->objects.find(id); found != ownLedger_->objects.end()) return found->second;
    return nullptr;
}

void Device::SetExecutor(std::unique_ptr<DeviceExecutor> executor)
{
    executor_ = std::move(executor);
    // A new executor starts with the records made from here on. If the stream already holds 10
    // records, the next Flush hands over the eleventh onwards and the first 10 are not replayed.
    executed_ = stream_.size();
}

// Passes the half-open range from executed_ to the end of the stream. With 5 of 8 records
// executed, the executor gets records 5, 6 and 7. The whole constant list goes along because
// records hold offsets from its beginning. The span points into stream_, so Execute must not
// record on this device: an append may move the records. Without an executor the records simply
// count as done.
void Device::Flush()
{
    if (executor_ && executed_ < stream_.size()) {
        executor_->Execute(*this, std::span(stream_).subspan(executed_), constants_);
    }
    executed_ = stream_.size();
}

// Builds the back buffer and a depth surface of the same size, then binds both. The constructor
// and Reset call it after backBuffer_ holds the wanted description. These bindings add no record
// to the stream, so a replay has to start from them.
void Device::MakeBackBuffer()
{
    // The device's own surfaces keep a ledger of their own: they never hold up a reset.
    // Their ids follow the device's, so that a record names one object only.
    auto own = std::make_shared<DeviceObjectLedger>();
    own->nextId = ledger_->nextId;
    D3DSURFACE_DESC desc;
    // Format 0 means A8R8G8B8, and a zero width or height becomes 1. A default SurfaceDescription
    // therefore gives a 1x1 surface rather than an empty one.
    desc.Format = backBuffer_.format == 0 ? D3DFMT_A8R8G8B8 : static_cast<D3DFORMAT>(backBuffer_.format);
    desc.Usage = D3DUSAGE_RENDERTARGET;
    desc.Pool = D3DPOOL_DEFAULT;
    desc.Width = std::max(backBuffer_.width, 1u);
    desc.Height = std::max(backBuffer_.height, 1u);
    backBufferSurface_ = ComPtr<IDirect3DSurface9>(new IDirect3DSurface9(own, desc, false));
    desc.Format = D3DFMT_D24S8;
    desc.Usage = D3DUSAGE_DEPTHSTENCIL;
    autoDepthStencil_ = ComPtr<IDirect3DSurface9>(new IDirect3DSurface9(own, desc, false));
    depthStencil_ = autoDepthStencil_;
    // The program's ledger continues after the ids the two surfaces took. Without this its next
    // object would repeat one of them, and FindObject could return the wrong object.
    ledger_->nextId = own->nextId;
    ownLedger_ = own;
    // Slots 1 to 3 end up empty and slot 0 holds the back buffer, the same bindings after
    // construction and after a successful reset.
    for (auto& target : renderTargets_) target.Reset();
    renderTargets_[0] = backBufferSurface_;
}

// The call is counted before anything can refuse it, so failed calls show in CallCount too. The
// result set with SetResult stays in force until it is set again. Callers add their own checks
// only when this result is not a failure.
HRESULT Device::CountCall(Call call)
{
    ++counts_[static_cast<size_t>(call)];
    return results_[static_cast<size_t>(call)];
}

// Reading the failure also clears it, so it strikes once. The creation methods here ask for it
// after checking their arguments, so a call refused for a bad argument leaves the failure waiting
// for the next valid one.
HRESULT Device::TakeCreationFailure()
{
    const HRESULT result = creationFailure_;
    creationFailure_ = S_OK;
    return result;
}

HRESULT Device::Clear(uint32_t flags, uint32_t colour, float depth, uint32_t stencil)
{
    const HRESULT result = CountCall(Call::Clear);
    // The depth is stored as its float bits, so the record gives it back exactly: 1.0 becomes
    // 0x3F800000. A failed call leaves no record.
    if (!Failed(result)) Append(Command::Clear, flags, colour, std::bit_cast<uint32_t>(depth), stencil);
    return result;
}

HRESULT Device::BeginScene()
{
    HRESULT result = CountCall(Call::BeginScene);
    // Scenes do not nest. A second BeginScene is refused, but the scene already open stays open
    // and draws go on being accepted.
    if (!Failed(result) && inScene_) result = D3DERR_INVALIDCALL;
    if (!Failed(result)) {
        inScene_ = true;
        Append(Command::BeginScene);
    }
    return result;
}

HRESULT Device::EndScene()
{
    HRESULT result = CountCall(Call::EndScene);
    if (!Failed(result) && !inScene_) result = D3DERR_INVALIDCALL;
    if (!Failed(result)) Append(Command::EndScene);
    // The scene counts as ended even when the call fails, so the next BeginScene is not refused as
    // nested. Only a successful call leaves an EndScene record.
    inScene_ = false;
    return result;
}

// The executor has to run first, since Flush reads the stream that the swap below takes away. The
// frame change happens whatever the result: after a failed Present the records still become the
// last frame, and those not yet executed are not carried out later.
HRESULT Device::Present()
{
    HRESULT result = CountCall(Call::Present);
    if (!Failed(result) && loss_ != Loss::None) result = D3DERR_DEVICELOST;
    if (!Failed(result) && executor_) {
        Flush();
        executor_->Present(*this);
    }
    // Swapping hands the old frame's storage to the new stream, so clear keeps its capacity and no
    // records are copied.
    lastFrame_.swap(stream_);
    stream_.clear();
    executed_ = 0;
    // This must follow the swap, because it shifts offsets in lastFrame_, which has to be the
    // finished frame by now.
    DropOldConstants();
    lastBytes_.Swap(bytes_);
    bytes_.Clear();
    ++bytesGeneration_;
    return result;
}

// Only the finished frame's records point into the constants: what frames before it
// set is dropped once it is the larger part of a long list, so that the list does not
// grow frame after frame and short frames pay nothing.
void Device::DropOldConstants()
{
    constexpr size_t kKeptConstants = 1 << 16;
    // Here first is where the finished frame's constants begin, and the present end of the list
    // becomes the start of the next frame's.
    const uint32_t first = frameConstants_;
    frameConstants_ = static_cast<uint32_t>(constants_.size());
    // Nothing is dropped from a list below 65536 values, or while the older part is less than half
    // of it. With 100000 values and first at 60000, the first 60000 go. With 70000 values and
    // first at 20000, all stay.
    if (constants_.size() < kKeptConstants || first < constants_.size() / 2) return;
    // These are the commands whose c is an offset into the constants. In other records c is a
    // plain value such as a stride or a sampler state, which shifting would corrupt. A new command
    // that stores such an offset in c must be added here.
    const auto carriesConstants = [](Command c) {
        return c == Command::SetVertexShaderConstantF || c == Command::SetPixelShaderConstantF ||
               c == Command::SetVertexShaderConstantB || c == Command::SetPixelShaderConstantB ||
               c == Command::SetVertexShaderConstantI || c == Command::SetPixelShaderConstantI ||
               c == Command::SetTransform || c == Command::StretchRect;
    };
    constants_.erase(constants_.begin(), constants_.begin() + first);
    // Offsets move down with the data: if 60000 values were dropped, c = 60016 becomes 16. The
    // subtraction cannot wrap, because this frame's constants were appended at or after first. The
    // current stream is empty at this point and needs no change.
    for (Record& r : lastFrame_)
        if (carriesConstants(r.command)) r.c -= first;
    frameConstants_ -= first;
}

// Records not yet executed are discarded without reaching the executor. The constants can go
// entirely because both frames that point into them go too. Bound objects and render states stay
// as they are.
void Device::ClearStream()
{
    stream_.clear();
    lastFrame_.clear();
    constants_.clear();
    bytes_.Clear();
    lastBytes_.Clear();
    ++bytesGeneration_;
    frameConstants_ = 0;
    executed_ = 0;
}

HRESULT Device::Reset(const SurfaceDescription& backBuffer)
{
    HRESULT result = CountCall(Call::Reset);
    if (Failed(result)) return result;
    // Only a device still marked Lost refuses here. One that AllowReset has released, or that was
    // not lost at all, goes on.
    if (loss_ == Loss::Lost) return D3DERR_DEVICELOST;
    // What the device itself holds goes first; what the program still holds refuses.
    for (auto& target : renderTargets_) target.Reset();
    if (ledger_->liveDefaultPool != 0) {
        // The refused reset leaves the size, the states and the loss as they were. Slot 0 gets the
        // back buffer again, since SetRenderTarget does not allow it to be empty; the other slots
        // remain cleared.
        renderTargets_[0] = backBufferSurface_;
        return D3DERR_INVALIDCALL;
    }
    // The description is stored first because MakeBackBuffer reads the size and format from it.
    backBuffer_ = backBuffer;
    MakeBackBuffer();
    renderStates_ = DefaultRenderStates();
    for (auto& stage : stageStates_) stage.fill(0);
    scissor_ = RECT{};
    fvf_ = 0;
    declaration_.Reset();
    vertexShader_.Reset();
    pixelShader_.Reset();
    loss_ = Loss::None;
    inScene_ = false;
    // What was recorded before the reset is not carried out on the new objects.
    executed_ = stream_.size();
    // The executor is told last, so it finds the new surfaces and the default states already in
    // place.
    if (executor_) executor_->Reset(*this);
    return S_OK;
}

HRESULT Device::TestCooperativeLevel()
{
    // A failure set through SetResult wins over the answer the loss state would give.
    const HRESULT result = CountCall(Call::TestCooperativeLevel);
    if (Failed(result)) return result;
    if (loss_ == Loss::Lost) return D3DERR_DEVICELOST;
    if (loss_ == Loss::NotReset) return D3DERR_DEVICENOTRESET;
    return S_OK;
}

void Device::Lose()
{
    loss_ = Loss::Lost;
}

void Device::AllowReset()
{
    // Only a lost device moves on to waiting for a reset. On a working device the call does
    // nothing, so it cannot force a reset.
    if (loss_ == Loss::Lost) loss_ = Loss::NotReset;
}

HRESULT Device::GetRenderState(uint32_t state, uint32_t* value) const
{
    if (state >= kRenderStates || value == nullptr) return D3DERR_INVALIDCALL;
    *value = renderStates_[state];
    return S_OK;
}

uint32_t Device::RenderState(uint32_t state) const
{
    // A state number of 256 or more gives 0, which cannot be told from a state holding 0.
    // GetRenderState reports that case as an error instead.
    return state < kRenderStates ? renderStates_[state] : 0;
}

HRESULT Device::SetSamplerState(uint32_t sampler, uint32_t type, uint32_t value)
{
    // Sampler states live in the stream alone; the device keeps no copy that it could answer from.
    Append(Command::SetSamplerState, sampler, type, value);
    return S_OK;
}

HRESULT Device::GetDeviceCaps(D3DCAPS9* caps) const
{
    if (caps == nullptr) return D3DERR_INVALIDCALL;
    *caps = caps_;
    return S_OK;
}

HRESULT Device::CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, D3DFORMAT format,
                              D3DPOOL pool, IDirect3DTexture9** texture)
{
    // The size limits come from the caps the device was made with: with the default caps a width
    // of 8192 passes and 8193 does not. A format whose layout has block size 0 is refused, and the
    // caller's pointer is left untouched on failure.
    if (texture == nullptr || width == 0 || height == 0 || LayoutOf(format).blockSize == 0 ||
        width > caps_.MaxTextureWidth || height > caps_.MaxTextureHeight)
        return D3DERR_INVALIDCALL;
    if (const HRESULT failure = TakeCreationFailure(); Failed(failure)) return failure;
    return Hand(new IDirect3DTexture9(ledger_, width, height, levels, usage, format, pool), texture);
}

HRESULT Device::CreateCubeTexture(uint32_t edge, uint32_t levels, uint32_t usage, D3DFORMAT format, D3DPOOL pool,
                                  IDirect3DCubeTexture9** texture)
{
    // A cube's faces are square, so the edge is checked against the width limit alone.
    if (texture == nullptr || edge == 0 || LayoutOf(format).blockSize == 0 || edge > caps_.MaxTextureWidth)
        return D3DERR_INVALIDCALL;
    if (const HRESULT failure = TakeCreationFailure(); Failed(failure)) return failure;
    return Hand(new IDirect3DCubeTexture9(ledger_, edge, levels, usage, format, pool), texture);
}

HRESULT Device::CreateVolumeTexture(uint32_t width, uint32_t height, uint32_t depth, uint32_t levels, uint32_t usage,
                                    D3DFORMAT format, D3DPOOL pool, IDirect3DVolumeTexture9** texture)
{
    // Each of the three extents has the same limit, 2048 with the default caps.
    if (texture == nullptr || width == 0 || height == 0 || depth == 0 || LayoutOf(format).blockSize == 0 ||
        width > caps_.MaxVolumeExtent || height > caps_.MaxVolumeExtent || depth > caps_.MaxVolumeExtent)
        return D3DERR_INVALIDCALL;
    if (const HRESULT failure = TakeCreationFailure(); Failed(failure)) return failure;
    return Hand(new IDirect3DVolumeTexture9(ledger_, width, height, depth, levels, usage, format, pool), texture);
}

HRESULT Device::CreateVertexBuffer(uint32_t length, uint32_t usage, uint32_t, D3DPOOL pool,
                                   IDirect3DVertexBuffer9** buffer)
{
    if (buffer == nullptr || length == 0) return D3DERR_INVALIDCALL;
    if (const HRESULT failure = TakeCreationFailure(); Failed(failure)) return failure;
    return Hand(new IDirect3DVertexBuffer9(ledger_, {D3DFMT_UNKNOWN, D3DRTYPE_VERTEXBUFFER, usage, pool, length}),
                buffer);
}

HRESULT Device::CreateIndexBuffer(uint32_t length, uint32_t usage, D3DFORMAT format, D3DPOOL pool,
                                  IDirect3DIndexBuffer9** buffer)
{
    if (buffer == nullptr || length == 0 || (format != D3DFMT_INDEX16 && format != D3DFMT_INDEX32))
        return D3DERR_INVALIDCALL;
    if (const HRESULT failure = TakeCreationFailure(); Failed(failure)) return failure;
    return Hand(new IDirect3DIndexBuffer9(ledger_, {format, D3DRTYPE_INDEXBUFFER, usage, pool, length}), buffer);
}

HRESULT Device::CreateVertexDeclaration(const D3DVERTEXELEMENT9* elements, IDirect3DVertexDeclaration9** declaration)
{
    if (elements == nullptr || declaration == nullptr) return D3DERR_INVALIDCALL;
    std::vector<D3DVERTEXELEMENT9> list;
    // A list without its end marker within the 64 elements a declaration may hold is refused.
    for (size_t i = 0; elements[i].Stream != 0xFF; ++i) {
        // The loop condition has already read the element's stream, so an end marker at index 64
        // still closes a full list of 64 elements. An ordinary element at that index is refused.
        // The marker itself is not copied, and a list holding nothing else gives a declaration
        // without elements.
        if (i == 64 || elements[i].Type >= D3DDECLTYPE_UNUSED) return D3DERR_INVALIDCALL;
        list.push_back(elements[i]);
    }
    if (const HRESULT failure = TakeCreationFailure(); Failed(failure)) return failure;
    return Hand(new IDirect3DVertexDeclaration9(ledger_, std::move(list)), declaration);
}

HRESULT Device::CreateVertexShader(std::span<const uint8_t> code, IDirect3DVertexShader9** shader)
{
    // Only the presence of code is checked; its bytes are not examined here.
    if (shader == nullptr || code.empty()) return D3DERR_INVALIDCALL;
    if (const HRESULT failure = TakeCreationFailure(); Failed(failure)) return failure;
    return Hand(new IDirect3DVertexShader9(ledger_, {code.begin(), code.end()}), shader);
}

HRESULT Device::CreatePixelShader(std::span<const uint8_t> code, IDirect3DPixelShader9** shader)
{
    if (shader == nullptr || code.empty()) return D3DERR_INVALIDCALL;
    if (const HRESULT failure = TakeCreationFailure(); Failed(failure)) return failure;
    return Hand(new IDirect3DPixelShader9(ledger_, {code.begin(), code.end()}), shader);
}

HRESULT Device::CreateRenderTarget(uint32_t width, uint32_t height, D3DFORMAT format, IDirect3DSurface9** surface)
{
    // The block size must be exactly 1 here and for depth surfaces, while textures and offscreen
    // surfaces accept any block size other than 0.
    if (surface == nullptr || width == 0 || height == 0 || LayoutOf(format).blockSize != 1) return D3DERR_INVALIDCALL;
    if (const HRESULT failure = TakeCreationFailure(); Failed(failure)) return failure;
    D3DSURFACE_DESC desc{format, D3DRTYPE_SURFACE, D3DUSAGE_RENDERTARGET, D3DPOOL_DEFAULT, width, height};
    return Hand(new IDirect3DSurface9(ledger_, desc, false), surface);
}

HRESULT Device::CreateDepthStencilSurface(uint32_t width, uint32_t height, D3DFORMAT format,
                                          IDirect3DSurface9** surface)
{
    if (surface == nullptr || width == 0 || height == 0 || LayoutOf(format).blockSize != 1) return D3DERR_INVALIDCALL;
    if (const HRESULT failure = TakeCreationFailure(); Failed(failure)) return failure;
    D3DSURFACE_DESC desc{format, D3DRTYPE_SURFACE, D3DUSAGE_DEPTHSTENCIL, D3DPOOL_DEFAULT, width, height};
    return Hand(new IDirect3DSurface9(ledger_, desc, false), surface);
}

HRESULT Device::CreateOffscreenPlainSurface(uint32_t width, uint32_t height, D3DFORMAT format, D3DPOOL pool,
                                            IDirect3DSurface9** surface)
{
    if (surface == nullptr || width == 0 || height == 0 || LayoutOf(format).blockSize == 0) return D3DERR_INVALIDCALL;
    if (const HRESULT failure = TakeCreationFailure(); Failed(failure)) return failure;
    // Usage 0 means the surface does not pass as a render target, so StretchRect refuses it. Made
    // in D3DPOOL_SYSTEMMEM, it can be the destination of GetRenderTargetData.
    D3DSURFACE_DESC desc{format, D3DRTYPE_SURFACE, 0, pool, width, height};
    return Hand(new IDirect3DSurface9(ledger_, desc, false), surface);
}

namespace {

// Null gives false, so callers can test a pointer here first and dereference it in their later
// conditions.
bool IsRenderTarget(const IDirect3DSurface9* surface)
{
    return surface != nullptr && (surface->Desc().Usage & D3DUSAGE_RENDERTARGET) != 0;
}

bool RectInside(const RECT* rect, const IDirect3DSurface9& surface)
{
    // Right and bottom are exclusive: 0, 0, 800, 600 fits an 800x600 surface, a right edge of 801
    // does not, and an empty rectangle is refused. The sign and order tests come first, so right
    // and bottom are positive when they are cast to unsigned.
    return rect == nullptr || (rect->left >= 0 && rect->top >= 0 && rect->left < rect->right &&
                               rect->top < rect->bottom && uint32_t(rect->right) <= surface.Desc().Width &&
                               uint32_t(rect->bottom) <= surface.Desc().Height);
}

}  // namespace

HRESULT Device::StretchRect(IDirect3DSurface9* source, const RECT* sourceRect, IDirect3DSurface9* destination,
                            const RECT* destinationRect, uint32_t filter)
{
    // The render target tests must stay in front, as they also catch null before the descriptions
    // are read. The destination's id has to fit 32 bits because it travels in field a; the
    // record's only 64-bit field holds the source.
    if (!IsRenderTarget(source) || !IsRenderTarget(destination) || source == destination ||
        source->Desc().Format != destination->Desc().Format || !RectInside(sourceRect, *source) ||
        !RectInside(destinationRect, *destination) || destination->Id() > UINT32_MAX || filter > D3DTEXF_LINEAR)
        return D3DERR_INVALIDCALL;
    const auto whole = [](const IDirect3DSurface9& s) {
        return RECT{0, 0, int32_t(s.Desc().Width), int32_t(s.Desc().Height)};
    };
    const RECT from = sourceRect ? *sourceRect : whole(*source);
    const RECT to = destinationRect ? *destinationRect : whole(*destination);
    // The offset is taken before the values are appended. Copying a whole 800x600 surface into a
    // 400x300 one stores 0, 0, 800, 600, 0, 0, 400, 300. The copy is just recorded here and
    // reaches an executor at the next Flush.
    const auto first = static_cast<uint32_t>(constants_.size());
    for (int32_t v : {from.left, from.top, from.right, from.bottom, to.left, to.top, to.right, to.bottom})
        constants_.push_back(static_cast<float>(v));
    Append(Command::StretchRect, static_cast<uint32_t>(destination->Id()), filter, first, 0, 0, 0, source->Id());
    return S_OK;
}

HRESULT Device::GetRenderTargetData(IDirect3DSurface9* renderTarget, IDirect3DSurface9* destination)
{
    if (!IsRenderTarget(renderTarget) || destination == nullptr || destination->Desc().Pool != D3DPOOL_SYSTEMMEM ||
        renderTarget->Desc().Format != destination->Desc().Format ||
        renderTarget->Desc().Width != destination->Desc().Width ||
        renderTarget->Desc().Height != destination->Desc().Height)
        return D3DERR_INVALIDCALL;
    if (loss_ != Loss::None) return D3DERR_DEVICELOST;
    if (!executor_) {
        // Recording only: the target's own memory is what it holds.
        destination->Bytes() = renderTarget->Bytes();
        return S_OK;
    }
    // Clears and copies do not flush by themselves, so they may still be waiting. The target must
    // have received them before it is read.
    Flush();
    return executor_->ReadRenderTarget(*this, *renderTarget, *destination);
}

HRESULT Device::GetRenderTarget(uint32_t index, IDirect3DSurface9** surface)
{
    if (surface == nullptr || index >= kRenderTargets) return D3DERR_INVALIDCALL;
    // An empty slot is an error here, whereas the declaration and shader getters answer S_OK with
    // null.
    if (!renderTargets_[index]) return D3DERR_NOTFOUND;
    renderTargets_[index]->AddRef();
    *surface = renderTargets_[index].Get();
    return S_OK;
}

HRESULT Device::GetDepthStencilSurface(IDirect3DSurface9** surface)
{
    if (surface == nullptr) return D3DERR_INVALIDCALL;
    if (!depthStencil_) return D3DERR_NOTFOUND;
    depthStencil_->AddRef();
    *surface = depthStencil_.Get();
    return S_OK;
}

HRESULT Device::GetBackBuffer(IDirect3DSurface9** surface)
{
    if (surface == nullptr) return D3DERR_INVALIDCALL;
    // No null check is needed, since the constructor makes the surface and Reset replaces it
    // without leaving a gap.
    backBufferSurface_->AddRef();
    *surface = backBufferSurface_.Get();
    return S_OK;
}

HRESULT Device::SetRenderTarget(uint32_t index, IDirect3DSurface9* surface)
{
    if (index >= kRenderTargets || (index == 0 && surface == nullptr)) return D3DERR_INVALIDCALL;
    // The reference is taken before the slot lets go of its old surface. Otherwise setting the
    // surface that is already bound could destroy it in between.
    if (surface) surface->AddRef();
    renderTargets_[index] = ComPtr<IDirect3DSurface9>(surface);
    Append(Command::SetRenderTarget, index, 0, 0, 0, 0, 0, surface ? surface->Id() : 0);
    return S_OK;
}

// Null is allowed and unbinds the depth surface: the record then names object 0, and
// GetDepthStencilSurface answers D3DERR_NOTFOUND.
HRESULT Device::SetDepthStencilSurface(IDirect3DSurface9* surface)
{
    if (surface) surface->AddRef();
    depthStencil_ = ComPtr<IDirect3DSurface9>(surface);
    Append(Command::SetDepthStencilSurface, 0, 0, 0, 0, 0, 0, surface ? surface->Id() : 0);
    return S_OK;
}

HRESULT Device::SetTexture(uint32_t stage, IDirect3DBaseTexture9* texture)
{
    // The record holds the id alone and no reference is taken, so binding a texture does not keep
    // it alive. Stream sources and indices work the same way. Declarations and shaders are held,
    // because their getters hand them out again.
    Append(Command::SetTexture, stage, 0, 0, 0, 0, 0, texture ? texture->Id() : 0);
    return S_OK;
}

HRESULT Device::SetStreamSource(uint32_t stream, IDirect3DVertexBuffer9* buffer, uint32_t offset, uint32_t stride)
{
    // With the default caps, streams 0 to 15 are accepted.
    if (stream >= caps_.MaxStreams) return D3DERR_INVALIDCALL;
    Append(Command::SetStreamSource, stream, offset, stride, 0, 0, 0, buffer ? buffer->Id() : 0);
    return S_OK;
}

HRESULT Device::SetStreamSourceFreq(uint32_t stream, uint32_t divider)
{
    if (stream >= caps_.MaxStreams) return D3DERR_INVALIDCALL;
    Append(Command::SetStreamSourceFreq, stream, divider);
    return S_OK;
}

HRESULT Device::SetIndices(IDirect3DIndexBuffer9* buffer)
{
    Append(Command::SetIndices, 0, 0, 0, 0, 0, 0, buffer ? buffer->Id() : 0);
    return S_OK;
}

HRESULT Device::SetVertexDeclaration(IDirect3DVertexDeclaration9* declaration)
{
    if (declaration) declaration->AddRef();
    declaration_ = ComPtr<IDirect3DVertexDeclaration9>(declaration);
    // Only a real declaration replaces the vertex format; setting null leaves the format in force.
    // The change of format gets no record of its own, so a replay must apply the same rule.
    if (declaration) fvf_ = 0;
    Append(Command::SetVertexDeclaration, 0, 0, 0, 0, 0, 0, declaration ? declaration->Id() : 0);
    return S_OK;
}

HRESULT Device::SetVertexShader(IDirect3DVertexShader9* shader)
{
    if (shader) shader->AddRef();
    vertexShader_ = ComPtr<IDirect3DVertexShader9>(shader);
    Append(Command::SetVertexShader, 0, 0, 0, 0, 0, 0, shader ? shader->Id() : 0);
    return S_OK;
}

HRESULT Device::SetPixelShader(IDirect3DPixelShader9* shader)
{
    if (shader) shader->AddRef();
    pixelShader_ = ComPtr<IDirect3DPixelShader9>(shader);
    Append(Command::SetPixelShader, 0, 0, 0, 0, 0, 0, shader ? shader->Id() : 0);
    return S_OK;
}

// Float registers take four values each, bool registers one.
HRESULT Device::SetConstants(Command command, uint32_t start, const float* values, uint32_t count)
{
    // A null pointer is accepted with count 0, which appends no values but still leaves a record.
    if (values == nullptr && count != 0) return D3DERR_INVALIDCALL;
    const bool bools = command == Command::SetVertexShaderConstantB || command == Command::SetPixelShaderConstantB;
    const size_t perRegister = bools ? 1 : 4;
    const auto first = static_cast<uint32_t>(constants_.size());
    // Two float registers from register 10 append 8 values, and the record holds start 10, count 2
    // and the offset of the first value. The count is widened before multiplying, so four times a
    // large count does not wrap at 32 bits.
    constants_.insert(constants_.end(), values, values + size_t(count) * perRegister);
    Append(command, start, count, first);
    return S_OK;
}

HRESULT Device::SetVertexShaderConstantF(uint32_t start, const float* values, uint32_t count)
{
    return SetConstants(Command::SetVertexShaderConstantF, start, values, count);
}

HRESULT Device::SetPixelShaderConstantF(uint32_t start, const float* values, uint32_t count)
{
    return SetConstants(Command::SetPixelShaderConstantF, start, values, count);
}

// Bool registers keep 0 or 1.
HRESULT Device::SetBoolConstants(Command command, uint32_t start, const int32_t* values, uint32_t count)
{
    // The check belongs here as well, since the loop reads values and SetConstants would see just
    // the converted array.
    if (values == nullptr && count != 0) return D3DERR_INVALIDCALL;
    std::vector<float> bits(count);
    for (uint32_t i = 0; i < count; ++i) bits[i] = values[i] != 0 ? 1.0f : 0.0f;
    return SetConstants(command, start, bits.data(), count);
}

HRESULT Device::SetVertexShaderConstantB(uint32_t start, const int32_t* values, uint32_t count)
{
    return SetBoolConstants(Command::SetVertexShaderConstantB, start, values, count);
}

HRESULT Device::SetPixelShaderConstantB(uint32_t start, const int32_t* values, uint32_t count)
{
    return SetBoolConstants(Command::SetPixelShaderConstantB, start, values, count);
}

// Int registers keep their four values' bits, so a value far from zero stays exact.
HRESULT Device::SetIntConstants(Command command, uint32_t start, const int32_t* values, uint32_t count)
{
    if (values == nullptr && count != 0) return D3DERR_INVALIDCALL;
    std::vector<float> bits(size_t(count) * 4);
    // The value 16777217 converted to float would become 16777216; copying its bits avoids that.
    // Whoever reads the constants must cast the bits back to an integer, as the float value itself
    // means nothing.
    for (size_t i = 0; i < bits.size(); ++i) bits[i] = std::bit_cast<float>(values[i]);
    return SetConstants(command, start, bits.data(), count);
}

HRESULT Device::SetVertexShaderConstantI(uint32_t start, const int32_t* values, uint32_t count)
{
    return SetIntConstants(Command::SetVertexShaderConstantI, start, values, count);
}

HRESULT Device::SetPixelShaderConstantI(uint32_t start, const int32_t* values, uint32_t count)
{
    return SetIntConstants(Command::SetPixelShaderConstantI, start, values, count);
}

HRESULT Device::SetTransform(uint32_t state, const float (&matrix)[4][4])
{
    if (state != D3DTS_WORLD && state != D3DTS_VIEW && state != D3DTS_PROJECTION) return D3DERR_INVALIDCALL;
    const auto first = static_cast<uint32_t>(constants_.size());
    // Sixteen values go in, the first row's four first. The matrix is kept nowhere else in the
    // device.
    for (const auto& row : matrix) constants_.insert(constants_.end(), row, row + 4);
    Append(Command::SetTransform, state, 0, first);
    return S_OK;
}

HRESULT Device::SetViewport(const D3DVIEWPORT9& viewport)
{
    // The test is written as a negated set of accepted ranges so that NaN is refused too: every
    // comparison with NaN is false. MinZ may be larger than MaxZ.
    if (!(viewport.MinZ >= 0.0f && viewport.MinZ <= 1.0f && viewport.MaxZ >= 0.0f && viewport.MaxZ <= 1.0f))
        return D3DERR_INVALIDCALL;
    Append(Command::SetViewport, viewport.X, viewport.Y, viewport.Width, viewport.Height,
           std::bit_cast<uint32_t>(viewport.MinZ), std::bit_cast<uint32_t>(viewport.MaxZ));
    return S_OK;
}

HRESULT Device::DrawIndexedPrimitive(D3DPRIMITIVETYPE type, int32_t baseVertex, uint32_t minIndex, uint32_t vertices,
                                     uint32_t startIndex, uint32_t primitives)
{
    if (!inScene_) return D3DERR_INVALIDCALL;
    // A negative base vertex keeps its bits: -1 is recorded as 0xFFFFFFFF, and the reader casts it
    // back to a signed integer.
    Append(Command::DrawIndexedPrimitive, type, static_cast<uint32_t>(baseVertex), minIndex, vertices, startIndex,
           primitives);
    if (executor_) Flush();
    return S_OK;
}

namespace {

// Vertices a primitive count of the type uses; 0 for a type that draws nothing.
uint64_t VerticesOf(D3DPRIMITIVETYPE type, uint64_t primitives)
{
    // Lists use separate vertices for each primitive, while strips and fans share them: two
    // triangles take 6 vertices as a list but 4 as a strip or fan. The 64-bit result keeps a large
    // primitive count from wrapping.
    switch (type) {
    case D3DPT_POINTLIST: return primitives;
    case D3DPT_LINELIST: return primitives * 2;
    case D3DPT_LINESTRIP: return primitives + 1;
    case D3DPT_TRIANGLELIST: return primitives * 3;
    case D3DPT_TRIANGLESTRIP:
    case D3DPT_TRIANGLEFAN: return primitives + 2;
    }
    // Both callers multiply this by the stride and refuse a product of 0, so an unknown type is
    // rejected there.
    return 0;
}

// Nothing set is a success that gives null. Otherwise the caller gets a reference of its own and
// has to release it.
template <class T> HRESULT Share(const ComPtr<T>& held, T** out)
{
    if (out == nullptr) return D3DERR_INVALIDCALL;
    *out = held.Get();
    if (*out) (*out)->AddRef();
    return S_OK;
}

}  // namespace

HRESULT Device::DrawPrimitiveUP(D3DPRIMITIVETYPE type, uint32_t primitives, const void* vertices, uint32_t stride)
{
    if (!inScene_ || vertices == nullptr || stride == 0 || primitives == 0) return D3DERR_INVALIDCALL;
    // Two triangles of a list with 20-byte vertices need 6 * 20 = 120 bytes. The limit of
    // 0x10000000 bytes keeps the count within the 32 bits that the append and the record use.
    // These checks come before the append, so a refused call leaves no bytes behind.
    const uint64_t count = VerticesOf(type, primitives) * stride;
    if (count == 0 || count > 0x10000000) return D3DERR_INVALIDCALL;
    uint32_t first = 0;
    std::memcpy(AppendStreamBytes(static_cast<uint32_t>(count), first), vertices, count);
    return DrawStreamBytes(type, primitives, first, stride);
}

uint8_t* Device::AppendStreamBytes(uint32_t size, uint32_t& first)
{
    // The old size is the offset of the new room. Records use offsets rather than pointers because
    // growing moves the buffer. The room is not initialised, so the caller must fill it before
    // drawing: with an executor, the draw happens at once.
    first = static_cast<uint32_t>(bytes_.Size());
    return bytes_.Append(size);
}

uint8_t* Device::StreamBuffer::Append(size_t more)
{
    // Comparing with the space left avoids adding up a sum that could overflow; size_ does not
    // exceed capacity_.
    if (more > capacity_ - size_) {
        // The first append of 100 bytes reserves 4096. With 4000 of 4096 bytes used, 200 more need
        // 4200, so the doubled capacity of 8192 is taken. Doubling keeps the number of moves low
        // when many small pieces are added.
        const size_t capacity = std::max({size_ + more, capacity_ * 2, size_t{4096}});
        std::unique_ptr<uint8_t[]> grown(new uint8_t[capacity]);
        // At first there is no old block, and memcpy must not be given a null pointer even for 0
        // bytes.
        if (size_ != 0) std::memcpy(grown.get(), data_.get(), size_);
        data_ = std::move(grown);
        capacity_ = capacity;
    }
    uint8_t* at = data_.get() + size_;
    size_ += more;
    return at;
}

HRESULT Device::DrawStreamBytes(D3DPRIMITIVETYPE type, uint32_t primitives, uint32_t first, uint32_t stride)
{
    if (!inScene_ || stride == 0 || primitives == 0) return D3DERR_INVALIDCALL;
    const uint64_t count = VerticesOf(type, primitives) * stride;
    // The sum is made in 64 bits, so a large offset cannot wrap past the test. With first 120 and
    // 120 bytes to draw, the buffer must hold at least 240.
    if (count == 0 || count > 0x10000000 || first + count > bytes_.Size()) return D3DERR_INVALIDCALL;
    Append(Command::DrawPrimitiveUP, type, primitives, stride, first, static_cast<uint32_t>(count));
    if (executor_) Flush();
    return S_OK;
}

HRESULT Device::SetScissorRect(const RECT& rect)
{
    // The rectangle is kept as given for GetScissorRect, without clipping it to a target. The
    // record stores the signed edges as their bits.
    scissor_ = rect;
    Append(Command::SetScissorRect, static_cast<uint32_t>(rect.left), static_cast<uint32_t>(rect.top),
           static_cast<uint32_t>(rect.right), static_cast<uint32_t>(rect.bottom));
    return S_OK;
}

HRESULT Device::GetScissorRect(RECT* rect) const
{
    if (rect == nullptr) return D3DERR_INVALIDCALL;
    *rect = scissor_;
    return S_OK;
}

HRESULT Device::SetFVF(uint32_t fvf)
{
    fvf_ = fvf;
    // The mirror of SetVertexDeclaration: a format other than 0 drops the declaration, and 0
    // leaves it bound.
    if (fvf != 0) declaration_.Reset();
    Append(Command::SetFVF, fvf);
    return S_OK;
}

HRESULT Device::GetFVF(uint32_t* fvf) const
{
    if (fvf == nullptr) return D3DERR_INVALIDCALL;
    *fvf = fvf_;
    return S_OK;
}

HRESULT Device::SetTextureStageState(uint32_t stage, uint32_t type, uint32_t value)
{
    // The bounds are those of the stored table: stages 0 to 7 and types 0 to 32. A call outside
    // them changes nothing and leaves no record.
    if (stage >= kStages || type >= kStageStates) return D3DERR_INVALIDCALL;
    stageStates_[stage][type] = value;
    Append(Command::SetTextureStageState, stage, type, value);
    return S_OK;
}

HRESULT Device::GetTextureStageState(uint32_t stage, uint32_t type, uint32_t* value) const
{
    if (stage >= kStages || type >= kStageStates || value == nullptr) return D3DERR_INVALIDCALL;
    *value = stageStates_[stage][type];
    return S_OK;
}

HRESULT Device::GetVertexDeclaration(IDirect3DVertexDeclaration9** declaration)
{
    return Share(declaration_, declaration);
}

HRESULT Device::GetVertexShader(IDirect3DVertexShader9** shader)
{
    return Share(vertexShader_, shader);
}

HRESULT Device::GetPixelShader(IDirect3DPixelShader9** shader)
{
    return Share(pixelShader_, shader);
}

}  // namespace Platform
