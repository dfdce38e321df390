// The minimap: the area seen from a fixed direction, one textured quad per tile group out
// of the area's atlas of tile images, drawn far to near so that nearer images overlap
// farther ones. Only explored tiles show: their visibility (one float per quad, a vertex
// stream of its own) multiplies the quad's corners, so an unexplored quad collapses to a
// point. The explored state is saved to a small file per area (one bit per quad in
// drawing order) when the minimap goes and read again when the player comes back.
// Markers (the player, other players and further kinds) are drawn over the map from one
// texture.
#pragma once

#include "platform/Device.h"
#include "platform/gfx/ConstantTable.h"
#include "renderer/terrain/MinimapTileCache.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace Renderer {

inline constexpr wchar_t kMinimapMarkerTexture[] = L"Art/2DArt/minimap/player.png";

// A marker at a render position (height positive upward); kind 0-4 picks one fifth of
// the marker texture (0 the local player).
struct MinimapMarker {
    float x = 0.0f, y = 0.0f, height = 0.0f;
    int32_t kind = 0;
};

// The cells of a width x height area in drawing order: the diagonals x + y from the far
// corner down to 0, x falling along each.
std::vector<Utility::Point> MinimapDrawingOrder(int32_t width, int32_t height);
// The bytes of an explored-state file: one bit per quad.
uint32_t MinimapExploredBytes(int32_t width, int32_t height);
// 16-bit indices only while the 4 x quads vertices stay within 255.
bool MinimapUses32BitIndices(int32_t width, int32_t height);

// The explored-state folder: the game's documents folder + "/Minimap".
std::wstring MinimapStateFolder();
// The file of an area: the lower-case hexadecimal SHA-256 of "production\0",
// "tags/0.10.0\0", the area id as UTF-16LE and a little-endian 32-bit value (14012727
// for a town, else the seed).
std::wstring MinimapStateFileName(const std::wstring& areaId, bool town, uint32_t seed);

// What the HUD's map views draw with: the minimap (or, in tests, a recorder of the calls).
class MinimapDrawer {
public:
    virtual ~MinimapDrawer() = default;
    virtual void SetAlpha(float value) = 0;
    // The map centred on a render position at a screen point, then the markers.
    virtual void Draw(float x, float y, float height, float screenX, float screenY, float zoom,
                      std::span<const MinimapMarker> markers) = 0;
};

class Minimap : public MinimapDrawer {
public:
    // Sizes itself from the layout (which must outlive it) and reads the explored state
    // of the path (empty: none is kept). Its atlas comes through the cache given (one of
    // its own when none is), which the minimaps of later areas may share.
    Minimap(const TileLayoutView& layout, std::wstring exploredPath, MinimapLoaders loaders,
            std::shared_ptr<MinimapAtlasCache> atlases = nullptr);
    // Saves the explored state, then lets everything go.
    ~Minimap() override;
    Minimap(const Minimap&) = delete;
    Minimap& operator=(const Minimap&) = delete;

    // The atlas, the geometry, the shaders and the marker texture.
    void OnDeviceCreated(Platform::Device& device);
    // Its first part: the atlas, the quads and the indices.
    void BuildDrawData(Platform::Device& device);
    // The back buffer's size and the visibility buffer (dynamic, default pool).
    void OnDeviceReset(Platform::Device& device, uint32_t screenWidth, uint32_t screenHeight);
    // Only the visibility buffer lives in the default pool.
    void OnDeviceLost();
    void ReleaseDeviceObjects();

    // Shows the tile groups of every cell of [minX, maxX] x [minY, maxY] (clipped to the
    // area): the quad of each group's origin cell.
    void MarkExplored(int32_t minX, int32_t minY, int32_t maxX, int32_t maxY);
    // The map centred on a render position at a screen point, then the markers.
    void Draw(float x, float y, float height, float screenX, float screenY, float zoom,
              std::span<const MinimapMarker> markers) override;
    void SetAlpha(float value) override { alpha = value; }
    void UploadVisibility();

    void LoadExploredState();
    void SaveExploredState() const;

    float alpha = 0.7f;

    int32_t Width() const { return width_; }
    int32_t Height() const { return height_; }
    uint32_t QuadIndex(int32_t x, int32_t y) const { return quadIndex_[size_t(y) * size_t(width_) + size_t(x)]; }
    const std::vector<float>& Visibility() const { return visibility_; }
    bool VisibilityStale() const { return visibilityStale_; }
    const std::shared_ptr<MinimapTilePack>& Atlas() const { return atlas_; }
    Platform::IDirect3DVertexBuffer9* QuadBuffer() const { return quads_.Get(); }
    Platform::IDirect3DVertexBuffer9* VisibilityBuffer() const { return visibilityBuffer_.Get(); }
    Platform::IDirect3DIndexBuffer9* IndexBuffer() const { return indices_.Get(); }
    const std::wstring& ExploredPath() const { return exploredPath_; }

private:
    // The declarations, the shaders and the marker texture.
    void CreateShaderObjects(Platform::Device& device);
    void BuildGeometry();
    void BuildIndices();

    const TileLayoutView& layout_;
    MinimapLoaders loaders_;
    int32_t width_ = 0;
    int32_t height_ = 0;
    uint32_t screenWidth_ = 1;
    uint32_t screenHeight_ = 1;
    std::vector<uint32_t> quadIndex_;
    std::vector<float> visibility_;
    bool visibilityStale_ = false;
    std::shared_ptr<MinimapTilePack> atlas_;
    Platform::ComPtr<Platform::IDirect3DVertexBuffer9> quads_;
    Platform::ComPtr<Platform::IDirect3DVertexBuffer9> visibilityBuffer_;
    Platform::ComPtr<Platform::IDirect3DIndexBuffer9> indices_;
    Platform::ComPtr<Platform::IDirect3DVertexDeclaration9> mapDeclaration_;
    Platform::ComPtr<Platform::IDirect3DVertexDeclaration9> markerDeclaration_;
    Platform::ComPtr<Platform::IDirect3DVertexShader9> mapShader_;
    Platform::ComPtr<Platform::IDirect3DVertexShader9> markerShader_;
    Platform::ComPtr<Platform::IDirect3DPixelShader9> pixelShader_;
    Platform::ComPtr<Platform::ID3DXConstantTable> mapConstants_;
    Platform::ComPtr<Platform::ID3DXConstantTable> pixelConstants_;
    Platform::ComPtr<Platform::IDirect3DTexture9> markerTexture_;
    Platform::D3DXHANDLE transform_ = nullptr;
    Platform::D3DXHANDLE alphaHandle_ = nullptr;
    uint32_t sampler_ = 0;
    Platform::Device* device_ = nullptr;
    std::wstring exploredPath_;
    std::shared_ptr<MinimapAtlasCache> atlases_;
};

}  // namespace Renderer
