// Minimap tile packs, the tile image cache, measuring and the atlas.
#include "renderer/terrain/MinimapTileCache.h"

#include "Mesh/MeshFiles.h"
#include "Resource/D3DError.h"
#include "app/MathHelpers.h"
#include "file/Exceptions.h"
#include "file/FileAccess.h"
#include "platform/Bytes.h"
#include "platform/gfx/D3DXTexture.h"
#include "renderer/Wrappers.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <set>
#include <stdexcept>

namespace Renderer {

using namespace Platform;

namespace {

// Four 32-bit integers and four floats, as read below; it lets the record count be checked against
// the bytes left before anything is allocated for it.
constexpr uint32_t kRecordSize = 32;

}  // namespace

// Worked out once, at the first call, and shared by measuring, geometry and drawing, which must
// agree on it. One cell along x comes to about (176.8, 141.4) in view units, along y to (-176.8,
// 141.4), and a height level to (0, 75).
const MinimapProjection& GetMinimapProjection()
{
    static const MinimapProjection projection = [] {
        MinimapProjection p;
        const D3DXVECTOR3 eye{-400.0f, -400.0f, -754.248f}, at{0.0f, 0.0f, 0.0f}, down{0.0f, 0.0f, -1.0f};
        const D3DXVECTOR3 n = Normalised(eye);
        // Leaves the part of down at right angles to the view direction, which makes a falling z
        // point up in the view.
        const D3DXVECTOR3 up = Cross(n, Cross(down, n));
        D3DXMatrixLookAtLH(&p.view, &eye, &at, &up);
        // The view units in one image pixel, about 8.84. The root is a cell's diagonal, 250 times
        // the square root of 2, and 0.025 is one fortieth, so a diagonal covers 40 pixels: one
        // column.
        p.pixelScale = std::sqrt(125000.0f) * 0.025f;
        const auto apply = [&](float x, float y, float z) {
            const D3DXVECTOR3 in{x, y, z};
            D3DXVECTOR3 out;
            D3DXVec3TransformCoord(&out, &in, &p.view);
            return out;
        };
        // The camera looks at the origin, whose view x and y are 0, so these points serve as
        // direction vectors: one cell along x, one along y, one height level.
        const D3DXVECTOR3 ax = apply(250.0f, 0.0f, 0.0f), ay = apply(0.0f, 250.0f, 0.0f), az = apply(0.0f, 0.0f, 125.0f);
        p.axisX = {ax.x, ax.y};
        p.axisY = {ay.x, ay.y};
        // The render z falls as height rises, so y is turned over to let a level above 0 move up.
        p.axisZ = {az.x, -az.y};
        return p;
    }();
    return projection;
}

// ---------------------------------------------------------------------------------------

const MinimapTileImage* MinimapTilePack::Find(const MinimapTileKey& key) const
{
    // The pointer goes into images, so an Add that grows the vector invalidates it.
    const auto found = index_.find(key);
    return found == index_.end() ? nullptr : &images[found->second];
}

void MinimapTilePack::Add(MinimapTileImage image)
{
    // Indexed before the image is moved from. A repeated key points to the newer image, while the
    // older one stays in images.
    index_[{image.tile.Get(), image.orientation}] = images.size();
    images.push_back(std::move(image));
}

// Events 0 and 3 make and drop a texture that survives a lost device, 1 and 2 one in the default
// pool; renderTarget decides which pair does anything. Other events return false.
bool MinimapTilePack::OnDeviceEvent(uint32_t event, Device* device)
{
    switch (event) {
    case 0:
        if (!renderTarget && device != nullptr) {
            // A pack's own picture is just a source for copying, so it lives in system memory; an
            // atlas has no path and needs width and height set before this event.
            if (!imagePath.empty())
                texture = LoadTextureFromPack(imagePath, *device, D3DPOOL_SYSTEMMEM, false);
            else
                texture = MakeTexture(*device, width, height, D3DFMT_DXT1, 0, D3DPOOL_MANAGED);
        }
        return true;
    case 1:
        if (renderTarget && device != nullptr)
            texture = MakeTexture(*device, width, height, D3DFMT_A8R8G8B8, D3DUSAGE_RENDERTARGET, D3DPOOL_DEFAULT);
        return true;
    case 2:
        if (renderTarget) texture.Reset();
        return true;
    case 3:
        if (!renderTarget) texture.Reset();
        return true;
    }
    return false;
}

void ReadMinimapTilePack(MinimapTilePack& pack, std::span<const uint8_t> bytes, const MinimapTileGetter& getTile)
{
    const std::wstring& path = pack.Name();
    // The order is the image path's place in the string table, the record count, the records, the
    // table's length in 16-bit units, then the table. Strings come last, so records are held raw
    // until they can be named.
    ByteReader in(bytes, path, ByteOrder::Little, &Mesh::ThrowTruncated);
    const uint32_t imageIndex = in.U32();
    const uint32_t count = in.U32();
    // Multiplied in 64 bits, so a damaged count fails here rather than wrapping round or asking
    // for a huge vector.
    in.Require(uint64_t(count) * kRecordSize);
    struct Raw {
        uint32_t tileIndex, orientation, height, columns;
        float originX, originY, imageOriginX, imageOriginY;
    };
    std::vector<Raw> raw(count);
    for (uint32_t i = 0; i < count; ++i) {
        Raw& r = raw[i];
        r.tileIndex = in.U32();
        r.orientation = in.U32();
        r.height = in.U32();
        r.columns = in.U32();
        r.originX = in.F32();
        r.originY = in.F32();
        r.imageOriginX = in.F32();
        r.imageOriginY = in.F32();
        // Nothing larger than the atlas can ever be copied into it.
        if (r.orientation > 3) Mesh::FailFile(path, L"Record ", i, L" has image orientation ", r.orientation);
        if (r.height > kMinimapAtlasMaxHeight || r.columns > kMinimapAtlasMaxColumns)
            Mesh::FailFile(path, L"Record ", i, L" is ", r.columns, L" columns by ", r.height,
                           L" pixels: larger than the minimap atlas");
        // Keeps later conversions to pixel positions within an integer's range and throws out NaN
        // and infinity.
        for (const float v : {r.originX, r.originY, r.imageOriginX, r.imageOriginY})
            if (!std::isfinite(v) || std::fabs(v) > 1.0e6f)
                Mesh::FailFile(path, L"Record ", i, L" has an origin out of range");
    }
    const uint32_t units = in.U32();
    in.Require(uint64_t(units) * 2);
    const std::wstring table = in.Utf16(units);

    // Up to here the pack is untouched, so a truncated file or a bad record leaves it as it was.
    pack.images.clear();
    pack.imagePath = Mesh::PoolString(table, imageIndex, path);
    std::map<uint32_t, Terrain::TileHandle> tiles;
    for (const Raw& r : raw) {
        auto [at, added] = tiles.try_emplace(r.tileIndex);
        if (added) at->second = getTile(Mesh::PoolString(table, r.tileIndex, path));
        pack.Add({at->second, r.orientation, r.height, r.columns, r.originX, r.originY, r.imageOriginX,
                  r.imageOriginY});
    }
}

void LoadMinimapTilePack(MinimapTilePack& pack)
{
    const auto stream = File::OpenFileStream(pack.Name());
    ReadMinimapTilePack(pack, stream->StoredBytes(), [](const std::wstring& tilePath) {
        try {
            return Terrain::GetTileResource(tilePath);
        } catch (const File::FileNotFound&) {
            // A tile that is not found costs its own record and not the whole pack: the record
            // keeps an empty handle. Other errors still pass up.
            return Terrain::TileHandle();
        }
    });
}

std::vector<uint8_t> WriteMinimapTilePack(const std::wstring& imagePath, std::span<const MinimapPackRecord> records)
{
    std::wstring table;
    std::map<std::wstring, uint32_t> offsets;
    // Gives a string's start in the table in units, adding it with a closing zero the first time.
    // If the image path is a.png it sits at 0 and the next new string at 6; a repeated tile path
    // adds nothing.
    const auto offset = [&](const std::wstring& text) {
        const auto [at, added] = offsets.try_emplace(text, static_cast<uint32_t>(table.size()));
        if (added) table += text + L'\0';
        return at->second;
    };
    ByteWriter out;
    out.U32(offset(imagePath));
    out.U32(static_cast<uint32_t>(records.size()));
    for (const MinimapPackRecord& r : records) {
        out.U32(offset(r.tilePath));
        out.U32(r.orientation);
        out.U32(r.height);
        out.U32(r.columns);
        for (const float v : {r.originX, r.originY, r.imageOriginX, r.imageOriginY}) out.U32(std::bit_cast<uint32_t>(v));
    }
    out.U32(static_cast<uint32_t>(table.size()));
    for (const wchar_t unit : table) out.U16(static_cast<uint16_t>(unit));
    return out.Take();
}

// Tiles of one folder share a pack: Art/Tiles/a.tile gives Minimap/Art_Tiles.mtp. A backslash ends
// the folder too but is not replaced inside it.
std::wstring MinimapPackPath(std::wstring_view tileName)
{
    const size_t slash = tileName.find_last_of(L"/\\");
    std::wstring folder(slash == std::wstring_view::npos ? std::wstring_view() : tileName.substr(0, slash));
    std::replace(folder.begin(), folder.end(), L'/', L'_');
    return L"Minimap/" + folder + L".mtp";
}

// ---------------------------------------------------------------------------------------

std::optional<MinimapTileCache::Found> MinimapTileCache::Find(const Terrain::TileHandle& tile, uint32_t imageOrientation)
{
    const MinimapTileKey key{tile.Get(), imageOrientation};
    if (const auto found = index_.find(key); found != index_.end()) return found->second;
    // Failed lookups are remembered, so a tile without an image asks the loaders once. The handle
    // is tested because its name is needed next.
    if (missing_.contains(key) || !tile) return std::nullopt;
    const std::wstring path = MinimapPackPath(tile->Name());
    if (loaders_.exists(path)) {
        Resource::Handle<MinimapTilePack> pack = loaders_.pack(path);
        // A pack is indexed only once; if it was loaded before and the key was not in the index,
        // it has no such image.
        if (pack && !loaded_.contains(pack.Get())) {
            // Holding the handle keeps the pack alive, and with it the image pointers handed out.
            loaded_.emplace(pack.Get(), pack);
            // A later record of an equal key replaces an earlier one, as in the pack.
            for (const MinimapTileImage& image : pack->images)
                index_[{image.tile.Get(), image.orientation}] = Found{pack, pack->Find({image.tile.Get(), image.orientation})};
            if (const auto found = index_.find(key); found != index_.end()) return found->second;
        }
    }
    missing_.emplace(key, true);
    return std::nullopt;
}

// ---------------------------------------------------------------------------------------

std::vector<std::pair<Terrain::TileHandle, uint32_t>> CollectMinimapTiles(const TileLayoutView& layout)
{
    std::vector<std::pair<Terrain::TileHandle, uint32_t>> keys;
    // The set drops repeats while the vector keeps the order of first meeting, row by row.
    // MinimapAtlasCache::Build compares in that order, so equal layouts can find the same kept
    // atlas.
    std::set<MinimapTileKey> seen;
    for (int32_t y = 0; y < layout.Height(); ++y)
        for (int32_t x = 0; x < layout.Width(); ++x) {
            const Terrain::SubTileRef& cell = layout.GetTile(x, y);
            if (!cell || !cell.tile) continue;
            const uint32_t orientation = ImageOrientation[layout.GetOrientation(x, y) & 7];
            if (seen.insert({cell.tile.Get(), orientation}).second) keys.emplace_back(cell.tile, orientation);
        }
    return keys;
}

// Works out size and origin from the tile's footprint and the height range of its parts, without
// drawing. A flat 1 x 1 tile takes one column, with its origin 20 pixels from the left and about
// 32 down, and is about 32 high.
MinimapAtlasItem MeasureTileImage(const Terrain::TileHandle& tile, uint32_t imageOrientation,
                                  const std::function<std::optional<BoundingBox>(const std::wstring&)>& meshBox)
{
    const MinimapProjection& projection = GetMinimapProjection();
    const Terrain::Tile& data = tile->data;
    int32_t width = std::max(data.Width(), 0), height = std::max(data.Height(), 0);
    float zMin = std::numeric_limits<float>::infinity(), zMax = -std::numeric_limits<float>::infinity();
    for (const Terrain::SubTile& cell : data.subTiles) {
        const std::optional<BoundingBox> box = cell.partName.empty() ? std::nullopt : meshBox(cell.partName);
        if (!box) continue;
        zMin = std::min(zMin, box->values[2]);
        zMax = std::max(zMax, box->values[5]);
    }
    // Without a mesh there is nothing above or below the ground: the image is measured
    // flat rather than from an empty height range.
    if (zMin > zMax) zMin = zMax = 0.0f;
    // An odd image orientation is turned by a quarter, so the footprint's sides change places.
    if (imageOrientation & 1) std::swap(width, height);
    const auto viewY = [&](float x, float y, float z) {
        const D3DXVECTOR3 in{x, y, z};
        D3DXVECTOR3 out;
        D3DXVec3TransformCoord(&out, &in, &projection.view);
        return out.y;
    };
    // The lowest point of the picture: the near corner at the largest z, since view y falls as z
    // grows. The far corner at the smallest z, next, is the highest.
    const float q1 = viewY(0.0f, 0.0f, zMax);
    const float q2 = viewY(float(width) * 250.0f, float(height) * 250.0f, zMin);
    const float s = projection.pixelScale;
    MinimapAtlasItem item;
    item.tile = tile;
    item.orientation = imageOrientation;
    // Each cell along either side adds half a column, and the sum is rounded up to whole ones: 2 x
    // 1 cells take 2.
    item.columns = static_cast<uint32_t>((width + height + 1) / 2);
    item.originX = float(height) * 0.5f * float(kMinimapColumnWidth);
    item.originY = float(Utility::CheckedFloatToInt<int32_t>(double(q2 / s + 0.5f)));
    item.height = static_cast<uint32_t>(std::max(0, Utility::CheckedFloatToInt<int32_t>(double(-q1 / s + item.originY + 0.5f))));
    return item;
}

bool TryPackMinimapTiles(std::span<const MinimapAtlasItem> items, uint32_t width, uint32_t height,
                         std::vector<MinimapTileImage>& placed)
{
    const uint32_t columns = width / kMinimapColumnWidth;
    // The rows still free at the bottom of each column; images are stacked from the top down.
    std::vector<uint32_t> free(columns, height);
    for (const MinimapAtlasItem& item : items) {
        if (item.columns > columns || item.height > height) return false;
        uint32_t start = 0;
        std::optional<uint32_t> at;
        // The start moves right after each uneven run, so the search ends in a place or in false.
        // Uneven runs are refused because free[k] gives the top for all columns: with free rows of
        // 200 and 180 side by side, the image would cover 20 rows already taken.
        while (!at) {
            // The first run of adjacent columns each with room for the item.
            uint32_t k = start;
            for (; k + item.columns <= columns; ++k) {
                bool fits = true;
                for (uint32_t j = k; j < k + item.columns && fits; ++j) fits = free[j] >= item.height;
                if (fits) break;
            }
            if (k + item.columns > columns) return false;
            // Only a run whose columns are filled to one level takes it.
            bool level = true;
            for (uint32_t j = k; j < k + item.columns && level; ++j) level = free[j] == free[k];
            if (level)
                at = k;
            else
                start = k + 1;
        }
        const uint32_t k = *at;
        const uint32_t top = k < columns ? height - free[k] : 0;
        for (uint32_t j = k; j < k + item.columns; ++j) free[j] -= item.height;
        // The last two values are the origin's place in the atlas. Column 3 with 200 of 512 rows
        // free and an origin of (20, 32) gives (140, 344).
        placed.push_back({item.tile, item.orientation, item.height, item.columns, item.originX, item.originY,
                          float(kMinimapColumnWidth * k) + item.originX, float(top) + item.originY});
    }
    return true;
}

void PackMinimapTiles(std::span<const MinimapAtlasItem> items, MinimapTilePack& atlas)
{
    // Doubles the area each step, first the height and then the width: 64 x 64, 64 x 128, 128 x
    // 128, up to 2048 x 4096. The first size that holds everything wins.
    for (uint32_t i = 12; i <= 23; ++i) {
        const uint32_t width = 1u << (i / 2), height = 1u << ((i + 1) / 2);
        std::vector<MinimapTileImage> placed;
        if (!TryPackMinimapTiles(items, width, height, placed)) continue;
        atlas.width = width;
        atlas.height = height;
        atlas.images.clear();
        for (MinimapTileImage& image : placed) atlas.Add(std::move(image));
        return;
    }
    throw std::runtime_error("Can not pack minimap tiles");
}

namespace {

// The rectangle of an image: its left edge (a column boundary) and top edge from the
// origin, 40 pixels a column wide and its height high.
RECT ImageRect(float imageOriginX, float imageOriginY, float originX, float originY, uint32_t columns, uint32_t height)
{
    RECT r;
    r.left = Utility::CheckedFloatToInt<int32_t>(double(imageOriginX) - double(originX));
    r.top = Utility::CheckedFloatToInt<int32_t>(double(imageOriginY) - double(originY));
    r.right = r.left + static_cast<int32_t>(kMinimapColumnWidth * columns);
    r.bottom = r.top + static_cast<int32_t>(height);
    return r;
}

bool Inside(const RECT& r, const D3DSURFACE_DESC& desc)
{
    // Right and bottom are exclusive and may equal the surface's size.
    return r.left >= 0 && r.top >= 0 && r.right <= int32_t(desc.Width) && r.bottom <= int32_t(desc.Height);
}

// Copies a rectangle of a surface into 0xAARRGGBB pixels (`width` a row) at `to`: rows
// straight from a 32-bit ARGB surface of the same size, anything else through the general
// surface copy (converted and scaled) into a surface of the rectangle's size first.
void CopyImage(Device& device, IDirect3DSurface9& source, const RECT& from, std::vector<uint32_t>& pixels,
               uint32_t width, const RECT& to)
{
    const uint32_t w = uint32_t(to.right - to.left), h = uint32_t(to.bottom - to.top);
    const auto copyRows = [&](const IDirect3DSurface9& surface, int32_t left, int32_t top) {
        for (uint32_t y = 0; y < h; ++y)
            std::memcpy(&pixels[size_t(uint32_t(to.top) + y) * width + uint32_t(to.left)],
                        surface.Bytes().data() + size_t(uint32_t(top) + y) * surface.Pitch() + size_t(left) * 4,
                        size_t(w) * 4);
    };
    if (source.Desc().Format == D3DFMT_A8R8G8B8 && from.right - from.left == to.right - to.left &&
        from.bottom - from.top == to.bottom - to.top) {
        copyRows(source, from.left, from.top);
        return;
    }
    ComPtr<IDirect3DSurface9> converted;
    Resource::ThrowIfFailed(device.CreateOffscreenPlainSurface(w, h, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM,
                                                               converted.Receive()),
                            "Unable to create texture. ");
    Resource::ThrowIfFailed(
        D3DXLoadSurfaceFromSurface(converted.Get(), nullptr, nullptr, &source, nullptr, &from, D3DX_FILTER_NONE, 0),
        "Unable to copy a minimap tile image. ");
    copyRows(*converted.Get(), 0, 0);
}

}  // namespace

std::shared_ptr<MinimapTilePack> BuildMinimapAtlas(const TileLayoutView& layout, Device& device,
                                                   const MinimapLoaders& loaders)
{
    return MinimapAtlasCache().Build(layout, device, loaders);
}

// Makes a new pack with its own texture on each call; only the encoded blocks and the placements
// are kept and shared between areas.
std::shared_ptr<MinimapTilePack> MinimapAtlasCache::Build(const TileLayoutView& layout, Device& device,
                                                          const MinimapLoaders& loaders)
{
    MinimapTileCache cache(loaders);
    std::vector<Source> sources;
    // A tile without an image is left out here, and BuildGeometry then finds no entry for it and
    // leaves its quad empty.
    for (const auto& [tile, orientation] : CollectMinimapTiles(layout))
        if (const auto found = cache.Find(tile, orientation))
            sources.push_back({tile, orientation, found->pack, found->image});

    // The order counts too: the same images met in another order make another atlas.
    auto kept = std::find_if(kept_.begin(), kept_.end(), [&](const Atlas& atlas) { return atlas.sources == sources; });
    if (kept != kept_.end()) {
        // Moves the match to the back. The list runs from the longest unused to the latest, so the
        // front is the one dropped when it is full.
        std::rotate(kept, kept + 1, kept_.end());
    } else {
        Atlas built = BuildAtlas(sources, cache, device, loaders);
        ++built_;
        if (kept_.size() >= kKept) kept_.erase(kept_.begin());
        kept_.push_back(std::move(built));
    }
    const Atlas& atlas = kept_.back();

    auto made = std::make_shared<MinimapTilePack>(L"", nullptr);
    made->width = atlas.width;
    made->height = atlas.height;
    for (const MinimapTileImage& image : atlas.images) made->Add(image);
    made->OnDeviceEvent(0, &device);
    const auto target = FetchSurfaceLevel(*made->texture.Get());
    IDirect3DSurface9& level = *target.Get();
    D3DLOCKED_RECT locked;
    Resource::ThrowIfFailed(level.LockRect(&locked, nullptr, 0), "Unable to copy a minimap tile image. ");
    // DXT1 packs 4 x 4 pixels into 8 bytes, so a width of 64 gives 128 bytes a row of blocks. Rows
    // are copied singly because the locked pitch may be longer.
    const size_t rowBytes = size_t(atlas.width / 4) * 8;
    for (uint32_t row = 0; row < atlas.height / 4; ++row)
        std::memcpy(static_cast<uint8_t*>(locked.pBits) + size_t(row) * uint32_t(locked.Pitch),
                    atlas.blocks.data() + size_t(row) * rowBytes, rowBytes);
    level.UnlockRect();
    return made;
}

MinimapAtlasCache::Atlas MinimapAtlasCache::BuildAtlas(const std::vector<Source>& sources, MinimapTileCache& cache,
                                                       Device& device, const MinimapLoaders& loaders)
{
    // A tile is measured once for each of its image orientations: its parts' boxes are
    // looked up once.
    std::map<std::wstring, std::optional<BoundingBox>> boxes;
    const auto meshBox = [&](const std::wstring& part) {
        const auto [at, added] = boxes.try_emplace(part);
        if (added) at->second = loaders.meshBox(part);
        return at->second;
    };
    std::vector<MinimapAtlasItem> items;
    for (const Source& source : sources) items.push_back(MeasureTileImage(source.tile, source.orientation, meshBox));
    // Wide images go first, while long level runs are still free. The sort is stable so that equal
    // sources give the same placements.
    std::stable_sort(items.begin(), items.end(), [](const auto& a, const auto& b) { return a.columns > b.columns; });
    MinimapTilePack placed(L"", nullptr);
    PackMinimapTiles(items, placed);

    // The images are gathered uncompressed and the atlas is compressed once at the end,
    // as the surface copy into it would compress them (a rectangle written into a
    // compressed surface re-encodes all of it).
    std::vector<uint32_t> pixels(size_t(placed.width) * placed.height, 0);
    D3DSURFACE_DESC whole;
    whole.Width = placed.width;
    whole.Height = placed.height;
    for (const MinimapTileImage& entry : placed.images) {
        // The pack's record says where to read and the placed entry where to write; the two share
        // the key but not the position.
        const auto found = cache.Find(entry.tile, entry.orientation);
        if (!found || entry.height == 0) continue;
        const MinimapTilePack& pack = *found->pack;
        const MinimapTileImage& record = *found->image;
        if (!pack.texture) Mesh::FailFile(pack.Name(), L"The pack's image ", pack.imagePath, L" is not loaded");
        const auto source = FetchSurfaceLevel(*pack.texture.Get());
        const RECT from = ImageRect(record.imageOriginX, record.imageOriginY, record.originX, record.originY,
                                    record.columns, record.height);
        const RECT to = ImageRect(entry.imageOriginX, entry.imageOriginY, entry.originX, entry.originY, entry.columns,
                                  entry.height);
        if (!Inside(from, source->Desc()) || from.right == from.left || from.bottom == from.top)
            Mesh::FailFile(pack.Name(), L"The image of ", entry.tile->Name(), L" (orientation ", entry.orientation,
                           L") lies outside the pack's image ", pack.imagePath);
        if (!Inside(to, whole)) throw std::runtime_error("Can not pack minimap tiles");
        CopyImage(device, *source.Get(), from, pixels, placed.width, to);
    }
    Atlas atlas;
    atlas.sources = sources;
    atlas.width = placed.width;
    atlas.height = placed.height;
    // Positions are kept with the pixels, since a later Build gives both to a new pack without
    // packing again.
    atlas.images = placed.images;
    atlas.blocks = EncodeDxt1(pixels, placed.width, placed.height);
    return atlas;
}

}  // namespace Renderer
