// Minimap tile images: the tile packs (".mtp": one image file per tile folder and the
// place of every tile's image in it, per image orientation), the cache that finds an
// image through its folder's pack while one atlas is built, the measuring of a tile's
// image from its meshes, and the packing of the images an area uses into one atlas
// texture of the smallest power-of-two size that holds them.
#pragma once

#include "Resource/ResourceManager.h"
#include "platform/Device.h"
#include "platform/gfx/D3DXMath.h"
#include "renderer/Frustum.h"
#include "terrain/Tile.h"
#include "terrain/TileMap.h"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Renderer {

// The tile layout the minimap reads: the client's tile map (tile, orientation, group
// origin and height level of every cell).
using TileLayoutView = Terrain::TileMap;

// Tile images are laid out in columns of this many pixels.
inline constexpr uint32_t kMinimapColumnWidth = 40;
// The image of each tile orientation 0-7; the flipped orientations 4-7 draw it mirrored.
inline constexpr std::array<uint32_t, 8> ImageOrientation = {0, 1, 2, 3, 3, 2, 1, 0};
// The largest atlas: 51 columns of 4096 pixels.
inline constexpr uint32_t kMinimapAtlasMaxWidth = 2048;
inline constexpr uint32_t kMinimapAtlasMaxHeight = 4096;
inline constexpr uint32_t kMinimapAtlasMaxColumns = kMinimapAtlasMaxWidth / kMinimapColumnWidth;

// The fixed view the tile images are drawn from, computed once: the look-at matrix from
// (-400, -400, -754.248) to the origin, the render units per image pixel and the screen
// steps of one cell along x and y and of one height level (y upward).
struct MinimapProjection {
    Platform::D3DXMATRIX view;
    float pixelScale = 0.0f;
    Platform::D3DXVECTOR2 axisX, axisY, axisZ;
};
const MinimapProjection& GetMinimapProjection();

// One tile image: where the tile's origin corner lies in it, and (in a pack) in the
// pack's whole image or (in an atlas) in the atlas.
struct MinimapTileImage {
    Terrain::TileHandle tile;  // null when the tile file does not exist
    uint32_t orientation = 0;  // image orientation 0-3
    uint32_t height = 0;       // pixels
    uint32_t columns = 0;      // of 40 pixels
    float originX = 0.0f;      // from the image's left edge
    float originY = 0.0f;      // from the image's top edge, at height 0
    float imageOriginX = 0.0f; // the same inside the whole image (pack) or the atlas
    float imageOriginY = 0.0f;
};

// {tile resource, image orientation}.
using MinimapTileKey = std::pair<const Resource::LoadedResource*, uint32_t>;

// A tile pack file, or (not registered anywhere, without an image path) an area's atlas.
class MinimapTilePack : public Resource::LoadedResource {
public:
    using LoadedResource::LoadedResource;

    // The record of a key: the last one in the file that has it.
    const MinimapTileImage* Find(const MinimapTileKey& key) const;
    // Appends an image and indexes it under its key (a later equal key wins).
    void Add(MinimapTileImage image);

    // Device events 0 created, 1 reset, 2 lost, 3 destroyed. Created: a pack loads its
    // image into system memory (no sRGB), an atlas makes its DXT1 texture (one level,
    // managed). A render-target pack makes its texture at reset and drops it when lost.
    bool OnDeviceEvent(uint32_t event, Platform::Device* device);

    uint32_t width = 0, height = 0;  // of an atlas, in pixels
    std::vector<MinimapTileImage> images;
    std::wstring imagePath;
    Platform::ComPtr<Platform::IDirect3DTexture9> texture;
    bool renderTarget = false;

private:
    std::map<MinimapTileKey, size_t> index_;
};

// The tile of a pack's path string: null when there is none.
using MinimapTileGetter = std::function<Terrain::TileHandle(const std::wstring& path)>;

// Reads a pack file's bytes into the pack: the header, the records and the string table.
// The counts are checked against the bytes there are and every record against the
// atlas's limits; a bad file is a Resource::Exception named by the pack.
void ReadMinimapTilePack(MinimapTilePack& pack, std::span<const uint8_t> bytes, const MinimapTileGetter& getTile);
// Opens the pack's file (pack or disk) and reads it, its tiles from the default
// resource manager (a missing tile file leaves its records' tile null).
void LoadMinimapTilePack(MinimapTilePack& pack);

// What a pack file holds for one record, with its tile by path.
struct MinimapPackRecord {
    std::wstring tilePath;
    uint32_t orientation = 0;
    uint32_t height = 0;
    uint32_t columns = 0;
    float originX = 0.0f, originY = 0.0f, imageOriginX = 0.0f, imageOriginY = 0.0f;
};
std::vector<uint8_t> WriteMinimapTilePack(const std::wstring& imagePath, std::span<const MinimapPackRecord> records);

// "Minimap/" + the tile's folder with every '/' made '_' + ".mtp".
std::wstring MinimapPackPath(std::wstring_view tileName);

// How minimap building reaches shared resources (the game's come from the graphics
// resource manager).
struct MinimapLoaders {
    // The pack of a path, found or loaded (its image loaded while the device exists).
    std::function<Resource::Handle<MinimapTilePack>(const std::wstring& path)> pack;
    // Whether a content file exists (pack file or disk).
    std::function<bool(const std::wstring& path)> exists;
    // The bounding box of a tile part's mesh; none when the part has no mesh.
    std::function<std::optional<BoundingBox>(const std::wstring& part)> meshBox;
};

// Finds tile images through their folders' packs, each pack indexed once.
class MinimapTileCache {
public:
    explicit MinimapTileCache(const MinimapLoaders& loaders) : loaders_(loaders) {}

    struct Found {
        Resource::Handle<MinimapTilePack> pack;
        const MinimapTileImage* image = nullptr;
    };
    std::optional<Found> Find(const Terrain::TileHandle& tile, uint32_t imageOrientation);
    size_t LoadedPacks() const { return loaded_.size(); }

private:
    const MinimapLoaders& loaders_;
    std::map<MinimapTileKey, Found> index_;
    std::map<const Resource::LoadedResource*, Resource::Handle<MinimapTilePack>> loaded_;
    std::map<MinimapTileKey, bool> missing_;
};

// An image to place: its size and origin as measured.
struct MinimapAtlasItem {
    Terrain::TileHandle tile;
    uint32_t orientation = 0;
    uint32_t height = 0;
    uint32_t columns = 0;
    float originX = 0.0f, originY = 0.0f;
};

// The distinct {tile, image orientation} of the area's tiled cells, in the order the
// rows first show them.
std::vector<std::pair<Terrain::TileHandle, uint32_t>> CollectMinimapTiles(const TileLayoutView& layout);
// The image size of a tile under an image orientation, from the height range of its
// parts' meshes (a tile none of whose parts has a mesh is measured flat).
MinimapAtlasItem MeasureTileImage(const Terrain::TileHandle& tile, uint32_t imageOrientation,
                                  const std::function<std::optional<BoundingBox>(const std::wstring&)>& meshBox);
// Places the items in order at the given atlas size; false (and `placed` incomplete)
// when they do not fit.
bool TryPackMinimapTiles(std::span<const MinimapAtlasItem> items, uint32_t width, uint32_t height,
                         std::vector<MinimapTileImage>& placed);
// Sorts nothing: the items come widest first. Tries 64 x 64, 64 x 128, 128 x 128, ...
// up to 2048 x 4096 and keeps the first that holds them all in the atlas;
// std::runtime_error "Can not pack minimap tiles" when none does.
void PackMinimapTiles(std::span<const MinimapAtlasItem> items, MinimapTilePack& atlas);
// Measures, packs and copies the images of the area's tiles into a new atlas.
std::shared_ptr<MinimapTilePack> BuildMinimapAtlas(const TileLayoutView& layout, Platform::Device& device,
                                                   const MinimapLoaders& loaders);

// The atlases built lately, each kept with what it was built from: the tile images the
// area uses, each found in its pack (tiles and packs held, so none is another one at the
// same address later). An atlas built again from the very same images (the device made
// again, the area entered again) takes the places and the compressed blocks kept, not
// measuring, packing and encoding them again: compressing the atlas is most of building
// it.
class MinimapAtlasCache {
public:
    static constexpr size_t kKept = 4;

    // The area's atlas, made from a kept one when the images are the same, else built
    // and kept (the least lately used dropped past kKept).
    std::shared_ptr<MinimapTilePack> Build(const TileLayoutView& layout, Platform::Device& device,
                                           const MinimapLoaders& loaders);
    // Atlases built, not made from a kept one, so far.
    size_t Built() const { return built_; }
    size_t Kept() const { return kept_.size(); }

private:
    struct Source {
        Terrain::TileHandle tile;
        uint32_t orientation = 0;
        Resource::Handle<MinimapTilePack> pack;
        const MinimapTileImage* image = nullptr;
        bool operator==(const Source& other) const
        {
            return tile.Get() == other.tile.Get() && orientation == other.orientation &&
                   pack.Get() == other.pack.Get() && image == other.image;
        }
    };
    struct Atlas {
        std::vector<Source> sources;
        uint32_t width = 0, height = 0;
        std::vector<MinimapTileImage> images;
        std::vector<uint8_t> blocks;  // DXT1, rows of blocks packed
    };

    // Measures, packs, gathers and compresses the images.
    static Atlas BuildAtlas(const std::vector<Source>& sources, MinimapTileCache& cache, Platform::Device& device,
                            const MinimapLoaders& loaders);

    std::vector<Atlas> kept_;  // least lately used first
    size_t built_ = 0;
};

}  // namespace Renderer
