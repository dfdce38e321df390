// The minimap's geometry, explored state and drawing.
#include "renderer/terrain/Minimap.h"

#include "Resource/D3DError.h"
#include "app/Sha256.h"
#include "platform/Files.h"
#include "platform/System.h"
#include "platform/Text.h"
#include "renderer/Wrappers.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace Renderer {

using namespace Platform;

namespace {

// Visibility multiplies the position before the matrix is applied, so a 0 puts all four corners on
// the map's origin and the quad covers no pixels. The vector stands left of the matrix in mul, so
// matrices combine from left to right, as Draw multiplies them.
constexpr char kMapVertexShader[] = R"(float4x4 transform;

struct Output {
    float4 position : POSITION;
    float2 uv : TEXCOORD0;
};

Output VShad(float2 position : POSITION, float2 uv : TEXCOORD0, float visibility : TEXCOORD1)
{
    Output result;
    result.position = mul(float4(position * visibility, 0.0, 1.0), transform);
    result.uv = uv;
    return result;
}
)";

// Its transform has to keep the same name, type and register as the map shader's: Draw sets the
// matrix once, through the map shader's constant table, and the markers rely on that same value.
constexpr char kMarkerVertexShader[] = R"(float4x4 transform;

struct Output {
    float4 position : POSITION;
    float2 uv : TEXCOORD0;
};

Output VShad(float2 position : POSITION, float2 uv : TEXCOORD0)
{
    Output result;
    result.position = mul(float4(position, 0.0, 1.0), transform);
    result.uv = uv;
    return result;
}
)";

// The cut comes before the fade, so it depends on the texture alone. A texel of alpha 0.6 passes
// and is drawn at 0.42 with alpha 0.7; the other way round, a map at alpha 0.4 would vanish
// entirely.
constexpr char kPixelShader[] = R"(sampler tex;
float alpha;

float4 PShad(float2 uv : TEXCOORD0) : COLOR0
{
    float4 colour = tex2D(tex, uv);
    clip(colour.a - 0.5);
    colour.a *= alpha;
    return colour;
}
)";

struct MapVertex {
    float x, y, u, v;
};
// Draw passes 16 as the stride and BuildGeometry reserves 64 bytes a quad, both as plain numbers
// that follow from this size.
static_assert(sizeof(MapVertex) == 16);

constexpr uint32_t kDrawStates[] = {D3DRS_ALPHABLENDENABLE, D3DRS_ZENABLE,  D3DRS_ALPHATESTENABLE, D3DRS_ALPHAFUNC,
                                    D3DRS_ALPHAREF,         D3DRS_SRCBLEND, D3DRS_DESTBLEND,       D3DRS_BLENDOP};
// Paired with kDrawStates by index. Depth testing is off, so what is drawn later covers what was
// drawn before. The alpha test passes everything at reference 0; the pixel shader's clip does the
// cutting.
constexpr uint32_t kDrawValues[] = {1, 0, 1, D3DCMP_GREATEREQUAL, 0, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA,
                                    D3DBLENDOP_ADD};

D3DXMATRIX Translation(float x, float y)
{
    D3DXMATRIX m;
    D3DXMatrixTranslation(&m, x, y, 0.0f);
    return m;
}

}  // namespace

// A cell's place in this list is its quad number, used for the vertices, the visibility and the
// bits of the saved file; another order would misread files already written. A 3 x 2 area gives
// (2,1), (2,0), (1,1), (1,0), (0,1), (0,0).
std::vector<Utility::Point> MinimapDrawingOrder(int32_t width, int32_t height)
{
    std::vector<Utility::Point> order;
    if (width <= 0 || height <= 0) return order;
    order.reserve(size_t(width) * size_t(height));
    // Starting x at no more than d keeps y = d - x from going negative, and the diagonal ends
    // where y leaves the area.
    for (int32_t d = width + height - 2; d >= 0; --d)
        for (int32_t cx = std::min(width - 1, d); cx >= 0 && d - cx < height; --cx) order.push_back({cx, d - cx});
    return order;
}

uint32_t MinimapExploredBytes(int32_t width, int32_t height)
{
    // Multiplied in 64 bits so that two large sides do not overflow; 9 quads round up to 2 bytes.
    const uint64_t quads = width > 0 && height > 0 ? uint64_t(width) * uint64_t(height) : 0;
    return static_cast<uint32_t>((quads + 7) / 8);
}

bool MinimapUses32BitIndices(int32_t width, int32_t height)
{
    // 63 quads have 252 vertices and stay at 16 bits; 64 quads have 256 and go to 32.
    const uint64_t quads = width > 0 && height > 0 ? uint64_t(width) * uint64_t(height) : 0;
    return quads * 4 > 255;
}

std::wstring MinimapStateFolder()
{
    return GameDocumentsFolder() + L"/Minimap";
}

std::wstring MinimapStateFileName(const std::wstring& areaId, bool town, uint32_t seed)
{
    Utility::Sha256Context context;
    // The lengths count each literal's closing zero: 10 + 1 here and 11 + 1 on the next line. Any
    // change to the hashed bytes gives another file name, and the state saved under the old one is
    // no longer found.
    Utility::Sha256Update(context, "production", 11);
    Utility::Sha256Update(context, "tags/0.10.0", 12);
    std::vector<uint8_t> bytes;
    AppendUtf16Le(bytes, areaId);
    const uint32_t value = town ? 14012727u : seed;
    // Lowest byte first: 14012727 is 0xD5D137 and goes in as 37 D1 D5 00.
    for (int i = 0; i < 4; ++i) bytes.push_back(uint8_t(value >> (8 * i)));
    Utility::Sha256Update(context, bytes);
    Utility::Sha256Digest digest;
    Utility::Sha256Finish(context, digest);
    return WideFromUtf8(HexFromBytes(digest));
}

// ---------------------------------------------------------------------------------------

Minimap::Minimap(const TileLayoutView& layout, std::wstring exploredPath, MinimapLoaders loaders,
                 std::shared_ptr<MinimapAtlasCache> atlases)
    : layout_(layout), loaders_(std::move(loaders)), width_(std::max(layout.Width(), 0)),
      height_(std::max(layout.Height(), 0)), exploredPath_(std::move(exploredPath)),
      atlases_(atlases ? std::move(atlases) : std::make_shared<MinimapAtlasCache>())
{
    const size_t quads = size_t(width_) * size_t(height_);
    // The drawing order depends on the size alone: marking needs no device.
    quadIndex_.assign(quads, 0);
    const std::vector<Utility::Point> order = MinimapDrawingOrder(width_, height_);
    for (uint32_t quad = 0; quad < order.size(); ++quad)
        quadIndex_[size_t(order[quad].y) * size_t(width_) + size_t(order[quad].x)] = quad;
    visibility_.assign(quads, 0.0f);
    // Quad 0 is the far corner, cell (width - 1, height - 1); it counts as explored from the
    // start.
    if (quads > 0) visibility_[0] = 1.0f;
    LoadExploredState();
}

Minimap::~Minimap()
{
    SaveExploredState();
    visibilityBuffer_.Reset();
    ReleaseDeviceObjects();
}

void Minimap::OnDeviceCreated(Device& device)
{
    BuildDrawData(device);
    CreateShaderObjects(device);
}

void Minimap::BuildDrawData(Device& device)
{
    // The atlas has to come first: BuildGeometry takes texture coordinates from its placements and
    // leaves every quad empty without it.
    atlas_ = atlases_->Build(layout_, device, loaders_);
    device_ = &device;
    BuildGeometry();
    BuildIndices();
}

void Minimap::OnDeviceReset(Device& device, uint32_t screenWidth, uint32_t screenHeight)
{
    screenWidth_ = std::max(screenWidth, 1u);
    screenHeight_ = std::max(screenHeight, 1u);
    visibilityBuffer_.Reset();
    if (!visibility_.empty())
        visibilityBuffer_ = MakeVertexBuffer(device, static_cast<uint32_t>(visibility_.size() * 16),
                                             D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, D3DPOOL_DEFAULT);
    visibilityStale_ = true;
}

// Direct3D 9 refuses to reset a device while default-pool resources remain. The explored state
// itself stays in visibility_, and the next OnDeviceReset marks it for upload.
void Minimap::OnDeviceLost()
{
    visibilityBuffer_.Reset();
}

void Minimap::ReleaseDeviceObjects()
{
    markerTexture_.Reset();
    quads_.Reset();
    indices_.Reset();
    atlas_.reset();
    mapDeclaration_.Reset();
    markerDeclaration_.Reset();
    mapConstants_.Reset();
    pixelConstants_.Reset();
    mapShader_.Reset();
    markerShader_.Reset();
    pixelShader_.Reset();
    // These handles belong to the constant tables just released.
    transform_ = alphaHandle_ = nullptr;
    device_ = nullptr;
}

void Minimap::CreateShaderObjects(Device& device)
{
    const D3DVERTEXELEMENT9 map[] = {
        {0, 0, D3DDECLTYPE_FLOAT2, 0, D3DDECLUSAGE_POSITION, 0},
        {0, 8, D3DDECLTYPE_FLOAT2, 0, D3DDECLUSAGE_TEXCOORD, 0},
        {1, 0, D3DDECLTYPE_FLOAT1, 0, D3DDECLUSAGE_TEXCOORD, 1},
        D3DDECL_END(),
    };
    const D3DVERTEXELEMENT9 marker[] = {
        {0, 0, D3DDECLTYPE_FLOAT2, 0, D3DDECLUSAGE_POSITION, 0},
        {0, 8, D3DDECLTYPE_FLOAT2, 0, D3DDECLUSAGE_TEXCOORD, 0},
        D3DDECL_END(),
    };
    mapDeclaration_ = MakeVertexDeclaration(device, map);
    markerDeclaration_ = MakeVertexDeclaration(device, marker);

    CompiledShader mapCode = CompileShader(kMapVertexShader, "VShad", "vs_3_0");
    CompiledShader pixelCode = CompileShader(kPixelShader, "PShad", "ps_3_0");
    CompiledShader markerCode = CompileShader(kMarkerVertexShader, "VShad", "vs_3_0");
    mapShader_ = MakeVertexShader(device, *mapCode.code.Get());
    pixelShader_ = MakePixelShader(device, *pixelCode.code.Get());
    markerShader_ = MakeVertexShader(device, *markerCode.code.Get());
    mapConstants_ = std::move(mapCode.table);
    pixelConstants_ = std::move(pixelCode.table);

    transform_ = mapConstants_->GetConstantByName(nullptr, "transform");
    alphaHandle_ = pixelConstants_->GetConstantByName(nullptr, "alpha");
    const D3DXHANDLE tex = pixelConstants_->GetConstantByName(nullptr, "tex");
    const int32_t sampler = tex != nullptr ? pixelConstants_->GetSamplerIndex(tex) : -1;
    if (transform_ == nullptr || alphaHandle_ == nullptr || sampler < 0)
        throw std::runtime_error("Failed to get handles to shader constants");
    sampler_ = static_cast<uint32_t>(sampler);
    markerTexture_ = LoadTextureFromPack(kMinimapMarkerTexture, device, D3DPOOL_MANAGED, true);
}

// Writes four vertices for each cell in drawing order, but only a group's origin cell can get a
// real quad; the rest stay at zero size so that quad numbers keep matching visibility_ and the
// indices. A group of 2 x 2 cells has one visible quad and three empty ones.
void Minimap::BuildGeometry()
{
    const std::vector<Utility::Point> order = MinimapDrawingOrder(width_, height_);
    if (order.empty()) return;
    // 64 bytes a quad (four vertices of 16) must fit a 32-bit size, which allows 67108863 quads.
    if (order.size() > std::numeric_limits<uint32_t>::max() / 64)
        throw std::runtime_error("Unable to create vertex buffer. The minimap's area is too large");
    quads_ = MakeVertexBuffer(*device_, static_cast<uint32_t>(order.size() * 64), D3DUSAGE_WRITEONLY, D3DPOOL_MANAGED);
    void* locked = nullptr;
    Resource::ThrowIfFailed(quads_->Lock(0, 0, &locked, 0), "Unable to lock vertex buffer. ");
    auto* out = static_cast<MapVertex*>(locked);

    const MinimapProjection& projection = GetMinimapProjection();
    const D3DXVECTOR2 ax = projection.axisX, ay = projection.axisY, az = projection.axisZ;
    const float s = projection.pixelScale;
    const float invW = atlas_ && atlas_->width > 0 ? 1.0f / float(atlas_->width) : 0.0f;
    const float invH = atlas_ && atlas_->height > 0 ? 1.0f / float(atlas_->height) : 0.0f;
    for (uint32_t quad = 0; quad < order.size(); ++quad) {
        const auto [cx, cy] = order[quad];
        quadIndex_[size_t(cy) * size_t(width_) + size_t(cx)] = quad;
        MapVertex* v = out + size_t(quad) * 4;
        // A fresh buffer has undefined contents, and the cells skipped below are left as written
        // here.
        std::memset(v, 0, sizeof(MapVertex) * 4);
        const Terrain::SubTileRef& cell = layout_.GetTile(cx, cy);
        const Utility::Point origin = layout_.GetGroupOrigin(cx, cy);
        if (!cell || !cell.tile || origin.x != cx || origin.y != cy || !atlas_) continue;
        const uint32_t orientation = layout_.GetOrientation(cx, cy) & 7;
        // Pack records hold image orientations 0 to 3 only, so the eight placements share them;
        // placements 4 to 7 are mirrored below.
        const MinimapTileImage* entry = atlas_->Find({cell.tile.Get(), ImageOrientation[orientation]});
        if (entry == nullptr) continue;
        const float level = float(layout_.GetHeightLevel(cx, cy));
        // The position in view units: one axis step a cell and one a height level. The y is
        // negated to run downward like the image's rows, and Draw's scale turns it back.
        const float px = ax.x * float(cx) + ay.x * float(cy) + az.x * level;
        const float py = -(ax.y * float(cx) + ay.y * float(cy) + az.y * level);
        const float w = float(kMinimapColumnWidth * entry->columns);
        const float ox = entry->originX, oy = entry->originY, h = float(entry->height);
        float left, right, uLeft, uRight;
        if (orientation < 4) {
            // ox is the distance in pixels from the image's left edge to the tile's origin, and s
            // turns pixels into view units. With w = 80 and ox = 20 the quad reaches 20 pixels
            // left and 60 right of px; mirrored, 60 left and 20 right.
            left = px - ox * s;
            right = px + (w - ox) * s;
            uLeft = (entry->imageOriginX - ox) * invW;
            uRight = (entry->imageOriginX - ox + w) * invW;
        } else {
            // Flipped left to right about the origin.
            left = px - (w - ox) * s;
            right = px + ox * s;
            uLeft = (entry->imageOriginX - ox + w) * invW;
            uRight = (entry->imageOriginX - ox) * invW;
        }
        const float top = py - oy * s, bottom = py + (h - oy) * s;
        const float vTop = (entry->imageOriginY - oy) * invH, vBottom = (entry->imageOriginY - oy + h) * invH;
        v[0] = {left, top, uLeft, vTop};
        v[1] = {right, top, uRight, vTop};
        v[2] = {right, bottom, uRight, vBottom};
        v[3] = {left, bottom, uLeft, vBottom};
    }
    quads_->Unlock();
}

void Minimap::BuildIndices()
{
    const uint32_t quads = static_cast<uint32_t>(visibility_.size());
    if (quads == 0) return;
    const bool wide = MinimapUses32BitIndices(width_, height_);
    indices_ = MakeIndexBuffer(*device_, quads * 6, wide ? D3DFMT_INDEX32 : D3DFMT_INDEX16, D3DPOOL_MANAGED);
    void* locked = nullptr;
    Resource::ThrowIfFailed(indices_->Lock(0, 0, &locked, 0), "Unable to lock index buffer. ");
    for (uint32_t q = 0; q < quads; ++q) {
        // Two triangles sharing the diagonal from corner 0 to corner 2; quad 1 gives 4, 5, 6, 4,
        // 6, 7.
        const std::array<uint32_t, 6> six = {4 * q, 4 * q + 1, 4 * q + 2, 4 * q, 4 * q + 2, 4 * q + 3};
        for (size_t i = 0; i < 6; ++i) {
            if (wide)
                static_cast<uint32_t*>(locked)[6 * size_t(q) + i] = six[i];
            else
                static_cast<uint16_t*>(locked)[6 * size_t(q) + i] = static_cast<uint16_t>(six[i]);
        }
    }
    indices_->Unlock();
}

void Minimap::MarkExplored(int32_t minX, int32_t minY, int32_t maxX, int32_t maxY)
{
    minX = std::max(minX, 0);
    minY = std::max(minY, 0);
    maxX = std::min(maxX, width_ - 1);
    maxY = std::min(maxY, height_ - 1);
    for (int32_t y = minY; y <= maxY; ++y)
        for (int32_t x = minX; x <= maxX; ++x) {
            // An empty cell is its own group.
            const Utility::Point origin = layout_.GetTile(x, y) ? layout_.GetGroupOrigin(x, y) : Utility::Point{x, y};
            // A group placed across the map's edge may have its origin outside it.
            if (origin.x < 0 || origin.y < 0 || origin.x >= width_ || origin.y >= height_) continue;
            float& seen = visibility_[QuadIndex(origin.x, origin.y)];
            // Only a real change marks the buffer stale, so marking the same cells again costs no
            // upload.
            if (seen == 0.0f) {
                seen = 1.0f;
                visibilityStale_ = true;
            }
        }
}

void Minimap::UploadVisibility()
{
    if (!visibilityBuffer_) return;
    void* locked = nullptr;
    // Discard hands out fresh memory, so the whole buffer is written, not just the changes. If the
    // lock fails the stale flag stays set and the next Draw tries again.
    if (Failed(visibilityBuffer_->Lock(0, 0, &locked, D3DLOCK_DISCARD))) return;
    auto* out = static_cast<float*>(locked);
    for (size_t q = 0; q < visibility_.size(); ++q) std::fill_n(out + 4 * q, 4, visibility_[q]);
    visibilityBuffer_->Unlock();
    visibilityStale_ = false;
}

void Minimap::Draw(float x, float y, float height, float screenX, float screenY, float zoom,
                   std::span<const MinimapMarker> markers)
{
    // BuildDrawData alone sets device_ but makes no shaders, hence the second test.
    if (device_ == nullptr || !mapConstants_) return;
    Device& device = *device_;
    const MinimapProjection& projection = GetMinimapProjection();
    const D3DXVECTOR2 ax = projection.axisX, ay = projection.axisY, az = projection.axisZ;
    // screenX and screenY count pixels from the middle of the screen, y downward; clip space is 2
    // wide. On a 1920 wide screen, 480 shifts the map by 0.5.
    const D3DXMATRIX t1 = Translation(2.0f * screenX / float(screenWidth_), -2.0f * screenY / float(screenHeight_));
    // Render units become cells (250 each) and height levels (125 each), then go through the same
    // axes as the quads.
    const float cx = ax.x * x / 250.0f + ay.x * y / 250.0f + az.x * height / 125.0f;
    const float cy = ax.y * x / 250.0f + ay.y * y / 250.0f + az.y * height / 125.0f;
    if (visibilityStale_) UploadVisibility();
    // The quads' y is negated, so the centre lies at (cx, -cy) and this moves it to 0.
    const D3DXMATRIX t2 = Translation(-cx, cy);
    D3DXMATRIX scale;
    // The height to width ratio keeps x and y at one size on the screen, and the minus turns the
    // downward y upward. At zoom 1, 1000 view units cover 0.3 of clip space's 2 in height.
    D3DXMatrixScaling(&scale, float(screenHeight_) / float(screenWidth_) * 0.0003f * zoom, -0.0003f * zoom, 0.0f);
    // Centre, scale, then shift: with the shift last, zoom does not move the chosen screen point.
    const D3DXMATRIX transform = Multiply(Multiply(t2, scale), t1);
    mapConstants_->SetMatrix(&device, transform_, &transform);
    pixelConstants_->SetFloat(&device, alphaHandle_, alpha);

    // Only these render states are put back at the end; textures, shaders, streams and sampler
    // states stay as Draw leaves them.
    std::array<uint32_t, std::size(kDrawStates)> saved{};
    for (size_t i = 0; i < saved.size(); ++i) {
        device.GetRenderState(kDrawStates[i], &saved[i]);
        device.SetRenderState(kDrawStates[i], kDrawValues[i]);
    }

    const auto bind = [&](IDirect3DBaseTexture9* texture) {
        device.SetTexture(sampler_, texture);
        device.SetSamplerState(sampler_, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
        device.SetSamplerState(sampler_, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
        device.SetSamplerState(sampler_, D3DSAMP_MIPFILTER, D3DTEXF_LINEAR);
        device.SetSamplerState(sampler_, D3DSAMP_SRGBTEXTURE, 1);
    };
    const uint32_t quads = static_cast<uint32_t>(visibility_.size());
    // Without the visibility buffer, as after a lost device, the map is skipped but the markers
    // can still be drawn.
    if (quads > 0 && quads_ && indices_ && visibilityBuffer_ && atlas_ && atlas_->texture) {
        bind(atlas_->texture.Get());
        device.SetVertexDeclaration(mapDeclaration_.Get());
        device.SetPixelShader(pixelShader_.Get());
        device.SetVertexShader(mapShader_.Get());
        device.SetStreamSource(0, quads_.Get(), 0, 16);
        device.SetStreamSource(1, visibilityBuffer_.Get(), 0, 4);
        device.SetIndices(indices_.Get());
        device.DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, quads * 4, 0, quads * 2);
    }

    if (!markers.empty() && markerTexture_) {
        bind(markerTexture_.Get());
        device.SetVertexDeclaration(markerDeclaration_.Get());
        device.SetPixelShader(pixelShader_.Get());
        device.SetVertexShader(markerShader_.Get());
        for (const MinimapMarker& marker : markers) {
            const float px = ax.x * marker.x / 250.0f + ay.x * marker.y / 250.0f + az.x * marker.height / 125.0f;
            const float py = -(ax.y * marker.x / 250.0f + ay.y * marker.y / 250.0f + az.y * marker.height / 125.0f);
            // Kind 2 takes u from 0.4 to 0.6.
            const float u0 = float(marker.kind) * 0.2f, u1 = u0 + 0.2f;
            // 104 by 80 view units around the marker's position, so markers grow and shrink with
            // the zoom.
            const MapVertex corners[4] = {{px - 52.0f, py - 40.0f, u0, 0.0f},
                                          {px + 52.0f, py - 40.0f, u1, 0.0f},
                                          {px + 52.0f, py + 40.0f, u1, 1.0f},
                                          {px - 52.0f, py + 40.0f, u0, 1.0f}};
            // The quad's two triangles, corners 0, 1, 2 and 0, 2, 3.
            const MapVertex triangles[6] = {corners[0], corners[1], corners[2], corners[0], corners[2], corners[3]};
            device.DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, triangles, sizeof(MapVertex));
        }
    }

    for (size_t i = saved.size(); i-- > 0;) device.SetRenderState(kDrawStates[i], saved[i]);
}

// Only ever turns quads on, so what the constructor set stays, and when no file can be read
// nothing changes.
void Minimap::LoadExploredState()
{
    if (exploredPath_.empty()) return;
    const auto bytes = ReadWholeFile(exploredPath_);
    if (!bytes) return;
    // Only as far as the area's quads: a longer file (another area's) adds nothing more.
    const size_t quads = visibility_.size();
    const size_t usable = std::min(bytes->size(), (quads + 7) / 8);
    for (size_t b = 0; b < usable; ++b)
        for (uint32_t bit = 0; bit < 8; ++bit)
            if (((*bytes)[b] >> bit) & 1) {
                // Byte 1, bit 3 is quad 11; SaveExploredState packs them the same way.
                const size_t q = b * 8 + bit;
                if (q < quads) visibility_[q] = 1.0f;
            }
    visibilityStale_ = true;
}

void Minimap::SaveExploredState() const
{
    if (exploredPath_.empty()) return;
    std::vector<uint8_t> bytes((visibility_.size() + 7) / 8, 0);
    for (size_t q = 0; q < visibility_.size(); ++q)
        if (visibility_[q] > 0.0f) bytes[q / 8] = uint8_t(bytes[q / 8] | (1u << (q % 8)));
    // A write that fails is not reported: the area is explored again next time.
    ReplaceFile(exploredPath_, bytes);
}

}  // namespace Renderer
