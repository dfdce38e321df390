// The renderer object: device lifetime, display settings and the frame.
#include "renderer/Renderer.h"

#include "Resource/TextureResource.h"
#include "renderer/Wrappers.h"
#include "shaders/ShaderSystem.h"

#include <algorithm>
#include <cmath>

namespace Renderer {

using namespace Platform;

namespace {

// Takes the renderer through device creation, reset, loss and destruction, through settings
// changes and through the frame. Objects tied to the device come up in two stages: programs,
// effects and the tile texture when it is created, buffers and targets when it is reset. The loss
// and destroy callbacks undo the same two stages, and state_ records how far things have come. A
// settings change compares the new settings with those in force and repeats just the stages they
// touch. The frame cuts sorted render lists into ranges by blend mode and draws shadows, main
// layers and shimmer in that order.
constexpr D3DFORMAT kAdapterFormat = D3DFMT_X8R8G8B8;

}  // namespace

// The program library and the scene's parameter list get plain pointers to members of this object,
// so it has to stay at one address for its whole life.
RenderSystem::RenderSystem() : sentinel_(FragmentSet::Error())
{
    programLibrary.settings = &settings_;
    scene_.programLibrary = &programLibrary;
    tileMapping_.Generate();
    scene_.Parameters().emplace_back(TILE_TEXTURE_MAPPING_INDEX, &tileMapping_.parameter);
    scene_.postProcessingSettingsChanged.Add(this, &RenderSystem::OnPostProcessingSettings);
}

// The handler is bound to this object, so it is taken off the scene's event before the members,
// the scene among them, are destroyed.
RenderSystem::~RenderSystem() { scene_.postProcessingSettingsChanged.Remove(this, &RenderSystem::OnPostProcessingSettings); }

void RenderSystem::OnPostProcessingSettings(const PostProcessingSettings& settings, const PostTransform& transform)
{
    postProcessing_.SetSettings(settings, transform);
}

bool RenderSystem::EnumerateDevices()
{
    return true;   // the headless device has one adapter
}

// Before the first device there is no capability record and the settings pass unchanged;
// OnDeviceCreated clamps them once the record exists.
void RenderSystem::Clamp(Settings::DisplaySettings& s) const
{
    if (!capabilities_) return;
    if (capabilities_->pixelShaderMajor < 3) s.shaderModel3 = false;
    // With a device maximum of 8, a setting of 16 becomes 8 and a setting of 4 stays 4.
    s.textureFiltering = std::min(int32_t(capabilities_->maxAnisotropy), s.textureFiltering);
    s.instancing = false;
    if (s.postProcessing && !capabilities_->backBufferFormatUsable) s.antialias = {};
}

// Stops at the first step that fails and returns its result. By then state_ is already Created, so
// the later callbacks still treat the device as existing.
HRESULT RenderSystem::OnDeviceCreated(Device& device)
{
    device_ = &device;
    state_ = DeviceState::Created;
    D3DCAPS9 caps;
    device.GetDeviceCaps(&caps);
    const Dxut::DeviceSettings& framework = Dxut::GetDeviceSettings();
    ComPtr<IDirect3D9> d3d(Direct3DCreate9(0));
    bool acceptable = false;
    // An adapter index past the end of the list falls back to adapter 0: index 2 with a single
    // adapter probes adapter 0.
    capabilities_ = std::make_unique<DeviceCapabilities>(DeviceCapabilities::Probe(
        *d3d, caps, kAdapterFormat, framework.backBufferFormat, framework.windowed, acceptable,
        framework.adapter < d3d->GetAdapterCount() ? framework.adapter : 0));
    // Has to follow the probe and precede the steps below, which read settings_ directly or
    // through the pointers handed to them.
    Clamp(settings_);
    pool_ = std::make_unique<InstanceBufferPool>();
    for (int i = 0; i < 4; ++i) pool_->AddBuffer();
    if (const HRESULT r = programLibrary.BuildAll(device, caps); Failed(r)) return r;
    if (const HRESULT r = tileMapping_.CreateTexture(device); Failed(r)) return r;
    shadowTargets_.SetDevice(&device, &settings_);
    if (const HRESULT r = shadowTargets_.LoadBlur(); Failed(r)) return r;
    postProcessing_.SetDisplaySettings(&settings_);
    if (settings_.postProcessing)
        if (const HRESULT r = postProcessing_.LoadEffect(device); Failed(r)) return r;
    return S_OK;
}

HRESULT RenderSystem::OnDeviceReset(Device& device, const SurfaceDescription& backBuffer)
{
    device_ = &device;
    // The size and mode the device really has replace the ones asked for, so the next
    // ApplyDisplaySettings compares against what is in force.
    settings_.width = int32_t(backBuffer.width);
    settings_.height = int32_t(backBuffer.height);
    settings_.fullscreen = !Dxut::IsWindowed();
    state_ = DeviceState::Ready;
    // A null pool tells the scene to build its lists without instancing. The pool's buffers come
    // first because the scene rebuilds its lists with the pool in the same call.
    InstanceBufferPool* pool = pool_ && settings_.instancing ? pool_.get() : nullptr;
    if (pool != nullptr)
        if (const HRESULT r = pool->CreateBuffers(device); Failed(r)) return r;
    scene_.OnDeviceReset(device, pool);
    if (const HRESULT r = shadowTargets_.OnDeviceReset(); Failed(r)) return r;
    if (const HRESULT r = postProcessing_.OnDeviceReset(device, backBuffer); Failed(r)) return r;
    // A Direct3D 9 reset puts render states back to their defaults, so this one has to be set
    // again each time.
    device.SetRenderState(D3DRS_SRGBWRITEENABLE, 1);
    return S_OK;
}

void RenderSystem::OnDeviceLost()
{
    ReleaseSharedDrawingResources();
    postProcessing_.OnDeviceLost();
    shadowTargets_.OnDeviceLost();
    scene_.OnDeviceLost();
    if (pool_) pool_->ReleaseBuffers();
    // A loss reported when there is no device must not turn None into Created.
    if (state_ != DeviceState::None) state_ = DeviceState::Created;
}

// Undoes OnDeviceCreated. The capability record is kept, so settings applied while there is no
// device are still clamped to the last one known.
void RenderSystem::OnDeviceDestroyed()
{
    if (programLibrary.shaderSystem != nullptr) programLibrary.shaderSystem->ReleaseCompiledVariants();
    programLibrary.ReleaseAll();
    ShaderProgramStore().OnDeviceDestroyed();
    tileMapping_.ReleaseTexture();
    postProcessing_.ReleaseEffects();
    postProcessing_.SetDisplaySettings(nullptr);
    shadowTargets_.SetDevice(nullptr, nullptr);
    shadowTargets_.blur.ReleaseEffect();
    pool_.reset();
    device_ = nullptr;
    state_ = DeviceState::None;
    // ApplyDisplaySettings compares this count before and after CreateDevice to learn whether the
    // device was replaced or kept.
    ++devicesDestroyed_;
}

// The blend mode is the high byte of a sort key, so a key with low byte 0xff finds the end of that
// mode: 0x02ff lies past 0x0200 to 0x02ff and before mode 3. The one sentinel is rewritten by each
// call, which is why this is not const.
RenderList::CommandPosition RenderSystem::RangeEnd(const RenderList& list, uint16_t key)
{
    sentinel_.SetKey(key);
    return list.UpperBound(sentinel_);
}

// Needs a device, which RenderFrame checks before its first call. An empty range returns before a
// context is built and adds nothing to the draw count.
void RenderSystem::Draw(RenderList::CommandPosition first, RenderList::CommandPosition end, bool shadowPass,
                        const D3DXVECTOR3& camera)
{
    if (first == end) return;
    DrawContext source;
    source.device = device_;
    source.displaySettings = &settings_;
    source.programLibrary = &programLibrary;
    source.sceneParameters = &scene_.Parameters();
    drawsThisFrame_ += RenderList::DrawRange(source, first, end, shadowPass, camera);
}

void RenderSystem::RenderFrame(float elapsedSeconds)
{
    ++frames_;
    Camera* camera = scene_.GetCamera();
    DirectionalLight* sun = scene_.GetDirectionalLight();
    // The camera has no geometry query while the scene lacks a world or a device, and the fit is
    // then skipped. It comes ahead of the shadow pass, which passes on the light's matrices.
    if (sun != nullptr && camera != nullptr && camera->GeometryFrustum() != nullptr)
        sun->FitShadowMap(camera->GeometryFrustum()->GetFrustum());
    // The fade and the compile queue advance even in frames that draw nothing for want of a camera
    // or device.
    postProcessing_.AdvanceFade(elapsedSeconds);
    if (compileQueue != nullptr) compileQueue->PollResults();
    drawsThisFrame_ = 0;
    if (camera == nullptr || device_ == nullptr) return;
    const D3DXVECTOR3 eye{camera->position.value.x, camera->position.value.y, camera->position.value.z};

    // Shadow pass: blend modes 0 to 2 of each caster's list, all with the opaque preset.
    shadowLights_.clear();
    if (settings_.shadowType != kNoShadows) {
        scene_.CollectShadowLights(shadowLights_);
        ApplyBlendPreset(*device_, 1);
        SceneParameterList& parameters = scene_.Parameters();
        for (const auto& [light, index] : shadowLights_) {
            // A map that cannot begin drops just this light's shadow for the frame; the other
            // lights go on.
            if (Failed(shadowTargets_.BeginShadowMap(index))) continue;
            parameters.emplace_back(SHADOW_MAP_VIEW_PROJECTION, &light->matrices);
            parameters.emplace_back(SHADOW_MAP_VIEW, &light->position);
            if (RenderList* list = light->GetRenderList()) {
                auto start = list->Begin();
                // Each range starts where the previous one ended, so three searches cover keys
                // 0x0000 to 0x02ff. Entries of mode 3 and above are left out of the shadow map.
                for (const uint16_t key : {0x00ff, 0x01ff, 0x02ff}) {
                    const auto end = RangeEnd(*list, key);
                    Draw(start, end, true, eye);
                    start = end;
                }
            }
            // Depth moments can be averaged between texels, so variance maps are filtered
            // linearly; plain depths cannot, so they are point sampled.
            light->SetShadowMap(parameters, shadowTargets_.Map(index),
                                settings_.shadowType == kVarianceShadowMapping ? D3DTEXF_LINEAR : D3DTEXF_POINT);
        }
        // Has to come before the clear and the main layers, which would otherwise go into the last
        // shadow map.
        shadowTargets_.EndShadowPass();
    }

    // Into the scene texture with post-processing; a pass that cannot begin (its
    // targets are missing) leaves the frame to the back buffer as without it.
    postProcessing_.clearColour = clearColour;
    const bool post = settings_.postProcessing && !Failed(postProcessing_.BeginScene(*device_));
    if (!post) device_->Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, clearColour, 1.0f, 0);
    device_->SetRenderState(D3DRS_SRGBWRITEENABLE, 1);

    // Main layers: blend modes 1 to 8 in order; mode 0 only ever casts shadows.
    RenderList& list = camera->GetRenderList();
    // Starting at the end of mode 0 leaves the pure shadow casters out of the picture.
    auto start = RangeEnd(list, 0x00ff);
    // Found before the main layers are drawn, because the width kept around the picture depends on
    // whether a shimmer range will follow.
    const bool shimmer = post && RangeEnd(list, 0x08ff) != RangeEnd(list, 0x09ff);
    const std::optional<RECT> columns = LayerColumns(*camera, post ? postProcessing_.SceneReach(shimmer) : 0);
    {
        // The inner braces end the scissor guard before post-processing starts, which works with
        // its own columns.
        const ScissorGuard kept(*device_, columns);
        for (int mode = 1; mode <= 8; ++mode) {
            // Mode 3 searches for 0x03ff. When a mode is empty, start already equals end and
            // serves the next mode as it is.
            const auto end = RangeEnd(list, uint16_t(mode << 8 | 0xff));
            if (start == end) continue;
            ApplyBlendPreset(*device_, mode);
            Draw(start, end, false, eye);
            start = end;
        }
    }
    // The shimmer layer distorts the finished picture: only with post-processing.
    if (post) {
        postProcessing_.EndScene(*device_);
        const auto end = RangeEnd(list, 0x09ff);
        if (start != end) {
            device_->SetRenderState(D3DRS_SRGBWRITEENABLE, 0);
            if (!Failed(postProcessing_.BeginShimmer(*device_))) {
                ApplyBlendPreset(*device_, 9);
                {
                    const ScissorGuard kept(*device_, columns);
                    Draw(start, end, false, eye);
                }
                ApplyRestorePreset(*device_);
                postProcessing_.EndShimmer(*device_);
            }
        }
        // The reach is 0 here because the result is no longer read by a later pass: the picture's
        // columns and the one-pixel margin are enough.
        postProcessing_.Run(*device_, LayerColumns(*camera, 0));
    }

    // The maps are shared targets drawn anew in the next frame, so no collected light keeps
    // pointing at one after this frame.
    for (const auto& [light, index] : shadowLights_) light->shadowMap.texture = nullptr;
    ApplyRestorePreset(*device_);
    shadowLights_.clear();
}

// Rounds outward and clips to the viewport. With first 100, count 800, reach 4 and a viewport 1000
// wide, the slack is 5 and the columns run from 95 up to, but not including, 905. A range that
// covers the full width gives no rectangle, so no scissor is needed.
std::optional<RECT> RenderSystem::LayerColumns(const Camera& camera, uint32_t reach) const
{
    // Beside the picture lie the side panels, which hide what is drawn under them: the
    // layers are kept to the picture's columns, a pixel either side for the panels'
    // edges between whole pixels, and as far around as post-processing reads the scene.
    const auto [first, count] = camera.PictureColumns();
    const float slack = float(reach) + 1;
    const auto left = int32_t(std::max(std::floor(first - slack), 0.0f));
    const auto right = int32_t(std::min(std::ceil(first + count + slack), float(camera.viewportWidth)));
    if (left == 0 && right >= int32_t(camera.viewportWidth)) return std::nullopt;
    return RECT{left, 0, right, int32_t(camera.viewportHeight)};
}

void RenderSystem::ApplyDisplaySettings(const Settings::DisplaySettings& next)
{
    Settings::DisplaySettings copy = next;
    Clamp(copy);
    // Compared after clamping, so asking for something the device cannot do triggers no rebuild,
    // and before settings_ is overwritten, which would hide the change.
    const uint8_t changed = Settings::DisplaySettingsChangeMask(copy, settings_);
    const bool deviceChanged = changed & Settings::kRebuildDevice, shadowsChanged = changed & Settings::kRebuildShadowMaps,
               programsChanged = changed & Settings::kRebuildPrograms,
               instancingChanged = changed & Settings::kRebuildInstancing,
               postProcessingChanged = changed & Settings::kRebuildPostProcessing,
               texturesChanged = changed & Settings::kRebuildTextures;
    settings_ = copy;
    Resource::SetTextureQuality(uint32_t(copy.textureQuality));
    // Without a device it is enough to store the settings: OnDeviceCreated and OnDeviceReset build
    // from them later.
    if (device_ == nullptr) return;
    const bool ready = state_ == DeviceState::Ready;
    if (shadowsChanged) {
        if (ready) shadowTargets_.OnDeviceLost();
        if (state_ != DeviceState::None) {
            shadowTargets_.SetDevice(device_, &settings_);
            shadowTargets_.LoadBlur();
        }
        if (ready) shadowTargets_.OnDeviceReset();
    }
    if (deviceChanged) {
        const uint64_t destroyed = devicesDestroyed_;
        // CreateDevice may run the device callbacks of this object before it returns, and they
        // read settings_, so the new settings are already stored by now.
        Dxut::CreateDevice(
            Dxut::DeviceSettings{copy.adapter, !copy.fullscreen, uint32_t(copy.width), uint32_t(copy.height)},
            [this](const D3DCAPS9& caps, D3DFORMAT adapter, D3DFORMAT backBuffer, bool windowed) {
                return IsDeviceAcceptable(caps, adapter, backBuffer, windowed);
            },
            [this](Dxut::DeviceSettings& s) { return ModifyDeviceSettings(s); });
        // A device made anew has built its programs already.
        if (devicesDestroyed_ != destroyed) return;
    }
    if (programsChanged && state_ != DeviceState::None) programLibrary.Rebuild();
    if (texturesChanged && reloadTextures) reloadTextures();
    // The scene drops its batches before the pool's buffers go, then is reset with the new pool or
    // with null, which activates the world and rebuilds the lists.
    if (instancingChanged && state_ == DeviceState::Ready && pool_) {
        scene_.OnDeviceLost();
        pool_->ReleaseBuffers();
        if (copy.instancing) pool_->CreateBuffers(*device_);
        scene_.OnDeviceReset(*device_, copy.instancing ? pool_.get() : nullptr);
    }
    // Targets are released and remade only when the device is ready, while the effects need just a
    // created device. The effects are swapped between the two target steps.
    if (postProcessingChanged) {
        if (state_ == DeviceState::Ready) postProcessing_.OnDeviceLost();
        if (state_ != DeviceState::None) {
            postProcessing_.ReleaseEffects();
            postProcessing_.SetDisplaySettings(&settings_);
            if (settings_.postProcessing) postProcessing_.LoadEffect(*device_);
        }
        if (state_ == DeviceState::Ready) postProcessing_.OnDeviceReset(*device_, device_->BackBuffer());
    }
}

// Probes into a temporary record, so a candidate device leaves capabilities_ and the settings in
// force untouched.
bool RenderSystem::IsDeviceAcceptable(const D3DCAPS9& caps, D3DFORMAT adapterFormat, D3DFORMAT backBufferFormat,
                                      bool windowed) const
{
    ComPtr<IDirect3D9> d3d(Direct3DCreate9(0));
    bool acceptable = false;
    DeviceCapabilities::Probe(*d3d, caps, adapterFormat, backBufferFormat, windowed, acceptable);
    return acceptable;
}

bool RenderSystem::ModifyDeviceSettings(Dxut::DeviceSettings& s) const
{
    ComPtr<IDirect3D9> d3d(Direct3DCreate9(0));
    const uint32_t adapter = s.adapter < d3d->GetAdapterCount() ? s.adapter : 0;
    // Settled before the probe below, which judges the back-buffer format finally chosen.
    if (s.backBufferFormat != D3DFMT_A8R8G8B8 &&
        !Failed(d3d->CheckDeviceFormat(adapter, s.deviceType, kAdapterFormat, D3DUSAGE_RENDERTARGET,
                                       D3DRTYPE_SURFACE, D3DFMT_A8R8G8B8)))
        s.backBufferFormat = D3DFMT_A8R8G8B8;
    D3DCAPS9 caps;
    d3d->GetDeviceCaps(adapter, s.deviceType, &caps);
    bool acceptable = false;
    const DeviceCapabilities c =
        DeviceCapabilities::Probe(*d3d, caps, kAdapterFormat, s.backBufferFormat, s.windowed, acceptable, adapter);
    // The first multisample entry is {none, 0}. This is the same rule as in Clamp, but tested on
    // the device about to be made rather than on the current one.
    if (settings_.postProcessing && !c.backBufferFormatUsable) {
        s.multiSampleType = c.multisamples.front().type;
        s.multiSampleQuality = c.multisamples.front().quality;
    } else {
        s.multiSampleType = settings_.antialias.enabled ? D3DMULTISAMPLE_NONMASKABLE : D3DMULTISAMPLE_NONE;
        s.multiSampleQuality = settings_.antialias.enabled ? uint32_t(settings_.antialias.level) : 0;
    }
    s.presentInterval = settings_.vsync ? D3DPRESENT_INTERVAL_ONE : D3DPRESENT_INTERVAL_IMMEDIATE;
    // The frame clears stencil along with depth, and Direct3D 9 refuses that clear on a format
    // without stencil bits.
    s.depthStencilFormat = D3DFMT_D24S8;
    // Performance-analysis adapters are not looked for: the headless adapters have none.
    return true;
}

void RenderSystem::ReleaseSharedDrawingResources()
{
}

RenderSystem& GetRenderer()
{
    static RenderSystem renderer;
    return renderer;
}

}  // namespace Renderer
