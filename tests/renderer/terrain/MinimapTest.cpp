/*
 * Checks the minimap from the naming of tile packs to the draw calls that reach the device. Tile
 * images are measured, written with their origins into a pack file, found again through the tile's
 * folder, copied into an atlas made for one area, and drawn as textured quads whose visibility is
 * kept in a small bit file. MinimapContent builds that chain in memory with solid-coloured images,
 * so a sampled pixel tells which record it was copied from. Order matters in the tests: a Minimap
 * has no atlas or quads to read before OnDeviceCreated, and the cached pack keeps the picture it
 * was loaded with even when the file behind it changes later.
 */
#include "renderer/terrain/Minimap.h"
#include "renderer/terrain/MinimapTileCache.h"

#include "file/FileAccess.h"
#include "platform/Files.h"
#include "platform/gfx/D3DXTexture.h"
#include "platform/gfx/Png.h"
#include "support/TestSupport.h"
#include "terrain/TileFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <tuple>

using namespace Renderer;
using Utility::Point;

namespace {

// One colour per image so that a copied rectangle shows where it came from.
constexpr uint32_t kColours[] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFF00,
                                 0xFFFF00FF, 0xFF00FFFF, 0xFF808080, 0xFFFFFFFF};

// Asks for colours as ARGB words and stores them as R, G, B, A bytes, row by row from y = 0.
// 0xFFFF0000 therefore becomes FF 00 00 FF, opaque red. Swapping the shifts would make the colour
// checks on the atlas fail.
std::vector<uint8_t> Png(uint32_t width, uint32_t height, const std::function<uint32_t(uint32_t, uint32_t)>& colour)
{
    std::vector<uint8_t> rgba;
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            const uint32_t c = colour(x, y);
            rgba.insert(rgba.end(), {uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c), uint8_t(c >> 24)});
        }
    return Platform::EncodePng(width, height, 4, rgba);
}

// Tiles "T/one.tdt" (1 x 1) and "T/pair.tdt" (2 x 1) with a pack "Minimap/T.mtp" whose
// image holds their four orientations each, side by side, measured as the minimap
// measures them (no meshes: flat), each image one solid colour.
struct MinimapContent {
    // Goes through the four orientations of one tile before the other, so records 0 to 3 belong to
    // the 1 x 1 tile and 4 to 7 to the pair. The tests rely on that order when they turn a tile
    // and an orientation into an index of kColours.
    MinimapContent()
    {
        one = TerrainTest::MakeTileFile(files, L"T/one.tdt", 1, 1);
        pair = TerrainTest::MakeTileFile(files, L"T/pair.tdt", 2, 1);
        uint32_t left = 0, height = 0;
        for (const auto& tile : {one, pair})
            for (uint32_t o = 0; o < 4; ++o) {
                // The image starts at x = left and y = 0 of the sheet, so its origin there is its
                // own origin shifted right by left. A one-column image that starts at 80 with its
                // origin 20 pixels in gets 100.
                const MinimapAtlasItem item = MeasureTileImage(tile, o, NoMesh);
                records.push_back({tile->Name(), o, item.height, item.columns, item.originX, item.originY,
                                   float(left) + item.originX, item.originY});
                left += item.columns * kMinimapColumnWidth;
                height = std::max(height, item.height);
            }
        sheetWidth = left;
        files.AddBytes(L"Minimap/T.png", Png(left, height, [&](uint32_t x, uint32_t) {
                           // The colour depends on x alone: a record's strip is filled down to the
                           // bottom of the sheet, even below a lower image. Subtracting originX
                           // from imageOriginX gives back the left edge that the constructor used,
                           // and the range is half open so that neighbouring strips do not share a
                           // column of pixels.
                           for (size_t r = 0; r < records.size(); ++r) {
                               const float start = records[r].imageOriginX - records[r].originX;
                               if (float(x) >= start && float(x) < start + 40.0f * float(records[r].columns))
                                   return kColours[r];
                           }
                           return 0u;
                       }));
        files.AddBytes(L"Minimap/T.mtp", WriteMinimapTilePack(L"Minimap/T.png", records));
        files.AddBytes(kMinimapMarkerTexture, Png(10, 2, [](uint32_t, uint32_t) { return 0xFFFFFFFFu; }));
        loaders.exists = [](const std::wstring& path) { return File::FileExists(path, File::ProcessPack()); };
        loaders.meshBox = NoMesh;
        // Looks in the manager first, so packLoads counts real loads and not requests. A new pack
        // is read before it gets the device event, and it is added to the manager last. The lambda
        // holds this, so the loaders must not be used after the content is gone.
        loaders.pack = [this](const std::wstring& path) {
            if (auto found = manager.FindHandle<MinimapTilePack>(path)) return found;
            ++packLoads;
            auto pack = std::make_unique<MinimapTilePack>(path, &manager);
            LoadMinimapTilePack(*pack);
            pack->OnDeviceEvent(0, &device);
            return Resource::Handle<MinimapTilePack>(manager.Add(std::move(pack)));
        };
    }
    // The body of a destructor runs before the members are destroyed, so the collection happens
    // while the manager, the device and the files still exist.
    ~MinimapContent() { Resource::CollectGarbage(0); }

    static std::optional<BoundingBox> NoMesh(const std::wstring&) { return std::nullopt; }

    // Members are destroyed in reverse order of declaration: the tile handles go before the
    // manager, the manager before the device, and the packed files last. Moving a line here
    // changes that order.
    TerrainTest::PackedFiles files;
    Platform::Device device;
    Resource::ResourceManager manager;
    MinimapLoaders loaders;
    Terrain::TileHandle one, pair;
    std::vector<MinimapPackRecord> records;
    uint32_t sheetWidth = 0;
    int packLoads = 0;
};

// Mirrors the layout of a corner in the quad buffer: four floats, 16 bytes, so a quad takes 64
// bytes. QuadAt copies raw bytes into it, which holds only while the two layouts agree.
struct Vertex {
    float x, y, u, v;
};

// Finds the quad through QuadIndex because the buffer is in drawing order and not in row order. In
// a 3 x 3 area cell (0, 0) is quad 8 and its bytes start at 512. The quad buffer must exist, so
// the device has to be created first.
std::array<Vertex, 4> QuadAt(const Minimap& minimap, int32_t x, int32_t y)
{
    std::array<Vertex, 4> quad;
    std::memcpy(quad.data(), minimap.QuadBuffer()->Bytes().data() + size_t(minimap.QuadIndex(x, y)) * 64, 64);
    return quad;
}

// A quad of zeros has its four corners in one point and covers no pixels. That is how a cell
// without an image of its own keeps its place in the buffer, so the comparison with zero is exact.
bool AllZero(const std::array<Vertex, 4>& quad)
{
    for (const Vertex& v : quad)
        if (v.x != 0 || v.y != 0 || v.u != 0 || v.v != 0) return false;
    return true;
}

}  // namespace

TEST(Minimap, DrawingOrderFileSizeAndIndexWidthFollowTheAreaSize)
{
    const auto order = [](int32_t w, int32_t h) { return MinimapDrawingOrder(w, h); };
    // The sums x + y run 2, 1, 1, 0, so cells farther up the picture come before the nearer ones
    // that may overlap them. Within one sum the larger x comes first.
    EXPECT_EQ(order(2, 2), (std::vector<Point>{{1, 1}, {1, 0}, {0, 1}, {0, 0}}));
    // A diagonal is walked from its largest x, rows past the height left out.
    EXPECT_EQ(order(3, 2), (std::vector<Point>{{2, 1}, {2, 0}, {1, 1}, {1, 0}, {0, 1}, {0, 0}}));
    EXPECT_EQ(order(1, 3), (std::vector<Point>{{0, 2}, {0, 1}, {0, 0}}));
    EXPECT_TRUE(order(0, 4).empty());
    // Bytes are cells divided by eight, rounded up: 9 cells need 2 bytes, 4 need 1, and 63 and 64
    // both need 8. The switch to wide indices lies between 7 x 9 = 63 cells and 8 x 8 = 64, and 1
    // x 64 shows that the product decides, not a side.
    struct Case {
        int32_t w, h;
        uint32_t bytes;
        bool wide;
    } cases[] = {
        {3, 3, 2, false}, {2, 2, 1, false}, {8, 8, 8, true}, {7, 9, 8, false}, {1, 64, 8, true}, {0, 0, 0, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MinimapExploredBytes(c.w, c.h), c.bytes) << c.w << "x" << c.h;
        EXPECT_EQ(MinimapUses32BitIndices(c.w, c.h), c.wide) << c.w << "x" << c.h;
        EXPECT_EQ(order(c.w, c.h).size(), size_t(std::max(c.w, 0) * std::max(c.h, 0)));
    }
}

TEST(Minimap, ProjectionStepsMatchTheFixedView)
{
    const MinimapProjection& p = GetMinimapProjection();
    // Divided by the pixel scale, a step along x or y is 176.777 / 8.8388 = 20 pixels across and
    // 141.421 / 8.8388 = 16 pixels up. These are the half column and the cell height that the
    // measuring test counts in, so the scale and the axes have to change together.
    EXPECT_NEAR(p.pixelScale, 8.8388f, 1e-3f);
    EXPECT_NEAR(p.axisX.x, 176.777f, 1e-2f);
    EXPECT_NEAR(p.axisX.y, 141.421f, 1e-2f);
    EXPECT_NEAR(p.axisY.x, -176.777f, 1e-2f);
    EXPECT_NEAR(p.axisY.y, 141.421f, 1e-2f);
    EXPECT_NEAR(p.axisZ.x, 0.0f, 1e-3f);
    EXPECT_NEAR(p.axisZ.y, 75.0f, 1e-2f);
}

TEST(MinimapTileCache, PackNamesComeFromTheTileFolder)
{
    // The file name is dropped and the separators of the folder become underscores, with
    // backslashes treated like slashes. A tile without a folder leaves nothing before the
    // extension. The extension of the tile plays no part.
    const std::pair<std::wstring, std::wstring> cases[] = {
        {L"Metadata/Terrain/Forest/grass.tdt", L"Minimap/Metadata_Terrain_Forest.mtp"},
        {L"grass.tdt", L"Minimap/.mtp"},
        {L"Art/Terrain/Sample/bridge.tgt", L"Minimap/Art_Terrain_Sample.mtp"},
        {L"A\\b.tdt", L"Minimap/A.mtp"},
    };
    for (const auto& [tile, pack] : cases) EXPECT_EQ(MinimapPackPath(tile), pack) << Platform::Utf8FromWide(tile);
}

TEST(MinimapTileCache, MeasuringTurnsOddOrientationsAndFollowsTheMeshes)
{
    TerrainTest::PackedFiles files;
    const auto tall = TerrainTest::MakeTileFile(files, L"T/tall.tdt", 2, 3);
    const auto none = [](const std::wstring&) -> std::optional<BoundingBox> { return std::nullopt; };
    // A 2 x 3 tile at orientation 1 is 3 x 2: three columns, the origin two half columns in.
    const MinimapAtlasItem turned = MeasureTileImage(tall, 1, none);
    // Width and height together make 3 + 2 = 5 half columns of 20 pixels, which is 100 pixels and
    // rounds up to three columns of 40. The sum is the same in both orientations, so only the
    // origin moves: two half columns in when turned, three when straight.
    EXPECT_EQ(turned.columns, 3u);
    EXPECT_EQ(turned.originX, 40.0f);
    const MinimapAtlasItem straight = MeasureTileImage(tall, 0, none);
    EXPECT_EQ(straight.columns, 3u);
    EXPECT_EQ(straight.originX, 60.0f);
    // Flat: the far corner 5 cells of 16 pixels above the origin corner, the image as high.
    EXPECT_EQ(straight.originY, 80.0f);
    EXPECT_EQ(straight.height, 80u);

    // A mesh reaching 100 units up raises the top by 60 units (7 pixels); one 50 below
    // the ground lowers the bottom by 30 units (3 pixels). Every part counts.
    const auto one = TerrainTest::MakeTileFile(files, L"T/one.tdt", 1, 1);
    std::map<std::wstring, BoundingBox> boxes;
    // The values are the lowest x, y, z followed by the highest, and z grows downwards: -100 is
    // the top of the mesh and 50 lies below the ground.
    boxes[L"part_0"].values = {0, 0, -100, 250, 250, 50};
    const auto boxed = [&](const std::wstring& part) -> std::optional<BoundingBox> {
        const auto found = boxes.find(part);
        return found == boxes.end() ? std::nullopt : std::optional(found->second);
    };
    const MinimapAtlasItem raised = MeasureTileImage(one, 2, boxed);
    // The flat 1 x 1 image has its origin 2 x 16 = 32 pixels down. The mesh adds 60 / 8.8388 =
    // 6.8, rounded to 7, above it, which gives 39, and 30 / 8.8388 = 3.4, rounded to 3, below it,
    // which gives a height of 42.
    EXPECT_EQ(raised.originY, 39.0f);
    EXPECT_EQ(raised.height, 42u);
    EXPECT_EQ(MeasureTileImage(one, 2, none).height, 32u);
}

TEST(MinimapTileCache, PackingChoosesTheSmallestAtlasAndPlacesColumnsLevel)
{
    // The origins are the same for these items, so an atlas origin less (20, 5) is the corner
    // where the image was put. An origin of (20, 45) means column 0, 40 pixels down, right under
    // an image 40 high.
    const auto item = [](uint32_t columns, uint32_t height) {
        MinimapAtlasItem i;
        i.columns = columns;
        i.height = height;
        i.originX = 20.0f;
        i.originY = 5.0f;
        return i;
    };
    struct Case {
        std::vector<MinimapAtlasItem> items;
        uint32_t width, height;
        std::vector<std::pair<float, float>> origins;  // atlas origins, in order
    } cases[] = {
        // 70 pixels do not fit 64 high.
        {{item(1, 70)}, 64, 128, {{20, 5}}},
        // Two of one column stack in the one column of 64 x 64.
        {{item(1, 40), item(1, 24)}, 64, 64, {{20, 5}, {20, 45}}},
        // 40 and 30 are more than 64 high: stacked the same way in 64 x 128.
        {{item(1, 40), item(1, 30)}, 64, 128, {{20, 5}, {20, 45}}},
        // 128 wide has three columns: a two-column image next to columns of unequal
        // free height (column 0 used, 1 and 2 free) goes where two are level.
        {{item(1, 30), item(2, 20)}, 128, 128, {{20, 5}, {60, 5}}},
    };
    for (size_t n = 0; n < std::size(cases); ++n) {
        MinimapTilePack atlas(L"", nullptr);
        PackMinimapTiles(cases[n].items, atlas);
        EXPECT_EQ(atlas.width, cases[n].width) << n;
        EXPECT_EQ(atlas.height, cases[n].height) << n;
        ASSERT_EQ(atlas.images.size(), cases[n].origins.size()) << n;
        for (size_t i = 0; i < atlas.images.size(); ++i) {
            EXPECT_EQ(atlas.images[i].imageOriginX, cases[n].origins[i].first) << n << " " << i;
            EXPECT_EQ(atlas.images[i].imageOriginY, cases[n].origins[i].second) << n << " " << i;
        }
    }
    std::vector<MinimapTileImage> placed;
    const std::vector<MinimapAtlasItem> tall{item(1, 40), item(1, 30)};
    // The same two images as in the third case, but with the size fixed: 64 pixels of width hold
    // one column of 40, and 40 + 30 = 70 does not fit under 64. The function reports this by its
    // result, while PackMinimapTiles moves on to a larger size and throws when none is left.
    EXPECT_FALSE(TryPackMinimapTiles(tall, 64, 64, placed));
    // 52 columns are wider than the largest atlas, 4097 pixels higher.
    for (const MinimapAtlasItem& big : {item(52, 10), item(1, 4097)}) {
        MinimapTilePack atlas(L"", nullptr);
        const std::vector<MinimapAtlasItem> items{big};
        try {
            PackMinimapTiles(items, atlas);
            // Reached only if packing returned without throwing, which would otherwise let the
            // test pass unnoticed.
            ADD_FAILURE() << "packed " << big.columns << " x " << big.height;
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(), "Can not pack minimap tiles");
        }
    }
}

TEST(MinimapTileCache, PackFilesReadBackAndBadOnesAreRefusedByName)
{
    const std::vector<MinimapPackRecord> records = {
        {L"T/a.tdt", 0, 32, 1, 20, 32, 20, 32},
        {L"T/b.tdt", 3, 48, 2, 40, 48, 100, 48},
        {L"T/a.tdt", 0, 30, 1, 20, 30, 180, 30},  // replaces the first
    };
    const std::vector<uint8_t> bytes = WriteMinimapTilePack(L"Minimap/T.png", records);
    Resource::ResourceManager manager;
    std::vector<std::wstring> asked;
    std::map<std::wstring, Terrain::TileHandle> tiles;
    // Returns an empty handle, so the images are keyed by a null tile and their orientation. Both
    // records of T/a.tdt share the key (null, 0), while T/b.tdt stays apart through its
    // orientation 3.
    const auto getTile = [&](const std::wstring& path) {
        asked.push_back(path);
        return Terrain::TileHandle();
    };
    MinimapTilePack pack(L"Minimap/T.mtp", &manager);
    ReadMinimapTilePack(pack, bytes, getTile);
    EXPECT_EQ(pack.imagePath, L"Minimap/T.png");
    ASSERT_EQ(pack.images.size(), 3u);
    EXPECT_EQ(pack.images[1].orientation, 3u);
    EXPECT_EQ(pack.images[1].columns, 2u);
    EXPECT_EQ(pack.images[1].imageOriginX, 100.0f);
    // Each path asked for once; the later record of a key wins.
    EXPECT_EQ(asked, (std::vector<std::wstring>{L"T/a.tdt", L"T/b.tdt"}));
    ASSERT_NE(pack.Find({nullptr, 0}), nullptr);
    // All three images stay in the list, but the lookup has to lead to the one of height 30 and
    // not to the first, of height 32.
    EXPECT_EQ(pack.Find({nullptr, 0})->height, 30u);

    // Overwrites one little-endian 32-bit field in a copy of the good file, so a case differs from
    // a readable pack in a single value.
    const auto patched = [&](size_t offset, uint32_t value) {
        std::vector<uint8_t> b = bytes;
        for (int i = 0; i < 4; ++i) b[offset + i] = uint8_t(value >> (8 * i));
        return b;
    };
    const uint32_t nan = std::bit_cast<uint32_t>(std::numeric_limits<float>::quiet_NaN());
    // The file starts with two 32-bit fields, the offset of the picture's name and the number of
    // records. Records of 32 bytes follow, and then the string table with its size in front, here
    // at byte 104. Within a record the name offset is at 0, the orientation at 4, the height at 8,
    // the columns at 12 and the x origin at 16.
    const size_t tableAt = 8 + 3 * 32;
    struct Case {
        std::vector<uint8_t> bytes;
        std::string error;
    } cases[] = {
        {{1, 0, 0}, "ends too early at byte 0"},
        {patched(4, 0x08000000), "ends too early at byte 8"},
        {patched(tableAt, 0x7FFFFFFF), "ends too early"},
        {patched(0, 5000), "outside the string table"},
        {patched(8 + 32, 9999), "outside the string table"},
        {patched(8 + 4, 4), "Record 0 has image orientation 4"},
        {patched(8 + 8, 4097), "Record 0 is 1 columns by 4097 pixels"},
        {patched(8 + 32 + 12, 52), "Record 1 is 52 columns"},
        {patched(8 + 16, nan), "Record 0 has an origin out of range"},
    };
    for (const Case& c : cases) {
        MinimapTilePack bad(L"Minimap/Bad.mtp", &manager);
        const std::string error = TerrainTest::ErrorOf([&] { ReadMinimapTilePack(bad, c.bytes, getTile); });
        // The path has to be in the message along with the reason, since an area can draw on
        // several packs and the reason alone would not tell which file is bad.
        EXPECT_NE(error.find("\"Minimap/Bad.mtp\""), std::string::npos) << error;
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
}

TEST(MinimapTileCache, ImagesAreFoundThroughTheirFoldersPackOnce)
{
    MinimapContent content;
    TerrainTest::PackedFiles& files = content.files;
    // The tile exists but its folder leads to Minimap/U.mtp, which was not added, so the lookup
    // has to end at the exists loader instead of trying to read a pack.
    const auto stray = TerrainTest::MakeTileFile(files, L"U/stray.tdt", 1, 1);
    MinimapTileCache cache(content.loaders);
    const auto found = cache.Find(content.pair, 1);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->pack->Name(), L"Minimap/T.mtp");
    EXPECT_EQ(found->image->columns, 2u);
    EXPECT_TRUE(cache.Find(content.one, 3));
    // A folder without a pack, and the cache's pack without that key: nothing, and the
    // pack is not read again.
    EXPECT_FALSE(cache.Find(stray, 0));
    // Images are numbered 0 to 3, so 4 is a key the pack cannot hold. Asking twice shows that a
    // miss in a loaded pack does not cause another load.
    EXPECT_FALSE(cache.Find(content.one, 4));
    EXPECT_FALSE(cache.Find(content.one, 4));
    EXPECT_EQ(content.packLoads, 1);
    EXPECT_EQ(cache.LoadedPacks(), 1u);
}

TEST(MinimapTileCache, TheAtlasHoldsTheImagesTheAreaUses)
{
    MinimapContent content;
    Terrain::TileMap map(3, 2);
    map.PlaceTileGroup(0, 0, content.pair, 0, 0);
    map.PlaceTileGroup(2, 0, content.one, 0, 4);   // FI: image 3
    map.PlaceTileGroup(0, 1, content.one, 0, 3);   // R270: image 3 again
    map.PlaceTileGroup(1, 1, content.one, 0, 0);
    const auto keys = CollectMinimapTiles(map);
    // Four groups give three keys, because orientations 3 and 4 of the same tile use one image.
    // The mirroring is left to the quad, so the atlas holds that image once.
    ASSERT_EQ(keys.size(), 3u);
    EXPECT_EQ(keys[0].second, 0u);
    EXPECT_EQ(keys[1].second, 3u);
    const auto atlas = BuildMinimapAtlas(map, content.device, content.loaders);
    ASSERT_EQ(atlas->images.size(), 3u);
    // The pair (two columns) goes first; 64 wide holds one column, so 128 x 128 is the
    // first size with room for two.
    EXPECT_EQ(atlas->images[0].columns, 2u);
    EXPECT_EQ(atlas->width, 128u);
    EXPECT_EQ(atlas->height, 128u);
    Platform::D3DSURFACE_DESC desc;
    atlas->texture->GetLevelDesc(0, &desc);
    EXPECT_EQ(desc.Format, Platform::D3DFMT_DXT1);
    // The texture is block compressed, which may change colours. The three images used here are
    // records 4, 3 and 0, whose channels are either 0 or 255, and these come back exactly.
    const auto pixels = Platform::DecodeDxt1(atlas->texture->Level(0).Bytes(), atlas->width, atlas->height);
    for (const MinimapTileImage& entry : atlas->images) {
        const size_t record = (entry.tile == content.pair ? 4 : 0) + entry.orientation;
        // Origin less offset gives the top left corner of the image in the atlas. Four pixels
        // further in, the sample is clear of the first compression block and of the neighbouring
        // image.
        const int32_t x = int32_t(entry.imageOriginX - entry.originX) + 4, y = int32_t(entry.imageOriginY - entry.originY) + 4;
        EXPECT_EQ(pixels[size_t(y) * atlas->width + size_t(x)], kColours[record]) << record;
    }
}

// A kept atlas serves only an area whose images are the very same: another tile, another
// image of a tile, or the pack read anew (another resource) builds it again, and so does
// an area whose atlas was dropped for newer ones.
TEST(MinimapTileCache, AKeptAtlasServesOnlyTheSameImages)
{
    MinimapContent content;
    // Makes an area one row high from groups given as x, tile and orientation. The groups lie on
    // level 0.
    const auto place = [](int32_t width, std::initializer_list<std::tuple<int32_t, Terrain::TileHandle, uint32_t>> groups) {
        auto map = std::make_unique<Terrain::TileMap>(width, 1);
        for (const auto& [x, tile, orientation] : groups) map->PlaceTileGroup(x, 0, tile, 0, orientation);
        return map;
    };
    const auto pairMap = place(2, {{0, content.pair, 0}});
    const auto pairAgain = place(2, {{0, content.pair, 0}});
    const auto oneMap = place(1, {{0, content.one, 0}});
    const auto pairTurned = place(2, {{0, content.pair, 1}});
    const auto both = place(3, {{0, content.pair, 0}, {2, content.one, 0}});
    // The same pack file read again into a resource of its own, its picture since made
    // green all over.
    Resource::ResourceManager otherManager;
    // Copies the loaders and replaces the pack loader alone. Its packs live in otherManager, so
    // the same path gives a different resource, and a cache that compared paths would wrongly
    // reuse the old atlas.
    MinimapLoaders reread = content.loaders;
    reread.pack = [&](const std::wstring& path) {
        if (auto found = otherManager.FindHandle<MinimapTilePack>(path)) return found;
        auto pack = std::make_unique<MinimapTilePack>(path, &otherManager);
        LoadMinimapTilePack(*pack);
        pack->OnDeviceEvent(0, &content.device);
        return Resource::Handle<MinimapTilePack>(otherManager.Add(std::move(pack)));
    };

    struct Case {
        const char* name;
        const Terrain::TileMap& map;
        const MinimapLoaders& loaders;
        bool built;
        uint32_t colour;  // of the first image placed
    };
    // The rows depend on their order. After the fifth row four atlases are kept. The sixth uses
    // the first of them again, so the atlas of oneMap becomes the one unused for longest, the
    // seventh row pushes it out and the eighth has to build it once more. That makes six builds in
    // eight rows.
    const Case cases[] = {
        {"the first build", *pairMap, content.loaders, true, kColours[4]},
        {"the same images in another map", *pairAgain, content.loaders, false, kColours[4]},
        {"another tile", *oneMap, content.loaders, true, kColours[0]},
        {"another image of the tile", *pairTurned, content.loaders, true, kColours[5]},
        {"the pack read anew", *pairMap, reread, true, 0xFF00FF00},
        {"kept still (four kept)", *pairAgain, content.loaders, false, kColours[4]},
        {"a fifth atlas", *both, content.loaders, true, kColours[4]},
        {"dropped for the fifth, the least lately used", *oneMap, content.loaders, true, kColours[0]},
    };
    MinimapAtlasCache atlases;
    size_t built = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The picture is replaced after content's pack was loaded and before otherManager loads
        // its own. The later rows that use content's loaders therefore still expect the old
        // colours. The new picture keeps the sheet's width, so the recorded strips still lie
        // inside it.
        if (std::string(c.name) == "the pack read anew")
            content.files.AddBytes(L"Minimap/T.png", Png(content.sheetWidth, 200, [](uint32_t, uint32_t) { return 0xFF00FF00u; }));
        const auto atlas = atlases.Build(c.map, content.device, c.loaders);
        built += c.built ? 1 : 0;
        EXPECT_EQ(atlases.Built(), built);
        EXPECT_LE(atlases.Kept(), MinimapAtlasCache::kKept);
        // What it holds is what a build from nothing gives.
        const auto fresh = BuildMinimapAtlas(c.map, content.device, c.loaders);
        ASSERT_EQ(atlas->images.size(), fresh->images.size());
        EXPECT_EQ(atlas->width, fresh->width);
        EXPECT_EQ(atlas->height, fresh->height);
        EXPECT_EQ(atlas->texture->Level(0).Bytes(), fresh->texture->Level(0).Bytes());
        for (size_t i = 0; i < atlas->images.size(); ++i) {
            EXPECT_EQ(atlas->images[i].tile, fresh->images[i].tile);
            EXPECT_EQ(atlas->images[i].orientation, fresh->images[i].orientation);
            EXPECT_EQ(atlas->images[i].imageOriginX, fresh->images[i].imageOriginX);
            // Compares addresses, not values: the lookup must lead into this atlas's own list and
            // not to an equal entry elsewhere.
            EXPECT_EQ(atlas->Find({atlas->images[i].tile.Get(), atlas->images[i].orientation}), &atlas->images[i]);
        }
        const MinimapTileImage& first = atlas->images.at(0);
        const auto pixels = Platform::DecodeDxt1(atlas->texture->Level(0).Bytes(), atlas->width, atlas->height);
        const int32_t x = int32_t(first.imageOriginX - first.originX) + 4, y = int32_t(first.imageOriginY - first.originY) + 4;
        EXPECT_EQ(pixels[size_t(y) * atlas->width + size_t(x)], c.colour);
    }
}

TEST(MinimapTileCache, AnImageOutsideItsPacksPictureIsRefusedByName)
{
    MinimapContent content;
    // The origin lies 20 pixels into a 1 x 1 image, so its left edge lands exactly at the sheet's
    // width, the first position with no pixels. The pack is written again before anything has
    // loaded it, because a loaded pack would be served from the manager.
    content.records[0].imageOriginX = float(content.sheetWidth) + 20.0f;
    content.files.AddBytes(L"Minimap/T.mtp", WriteMinimapTilePack(L"Minimap/T.png", content.records));
    Terrain::TileMap map(1, 1);
    map.PlaceTileGroup(0, 0, content.one, 0, 0);
    const std::string error =
        TerrainTest::ErrorOf([&] { BuildMinimapAtlas(map, content.device, content.loaders); });
    EXPECT_NE(error.find("\"Minimap/T.mtp\""), std::string::npos) << error;
    EXPECT_NE(error.find("lies outside the pack's image"), std::string::npos) << error;
}

TEST(Minimap, GroupsAreDrawnOnceAtTheirOriginAndFlippedTilesMirrored)
{
    MinimapContent content;
    Terrain::TileMap map(3, 2);
    map.PlaceTileGroup(0, 0, content.pair, 2, 0);
    map.PlaceTileGroup(2, 0, content.one, 0, 3);   // R270
    map.PlaceTileGroup(2, 1, content.one, 0, 4);   // FI: R270's image mirrored
    Minimap minimap(map, L"", content.loaders);
    // Builds the atlas and fills the quad and index buffers, which the rest of the test reads.
    minimap.OnDeviceCreated(content.device);
    const auto& atlas = *minimap.Atlas();
    const float s = GetMinimapProjection().pixelScale;

    EXPECT_FALSE(AllZero(QuadAt(minimap, 0, 0)));
    EXPECT_TRUE(AllZero(QuadAt(minimap, 1, 0)));   // the group's second cell
    EXPECT_TRUE(AllZero(QuadAt(minimap, 0, 1)));   // empty
    EXPECT_TRUE(AllZero(QuadAt(minimap, 1, 1)));

    const MinimapTileImage& image = *atlas.Find({content.one.Get(), 3});
    const auto plain = QuadAt(minimap, 2, 0), mirrored = QuadAt(minimap, 2, 1);
    const float w = 40.0f * float(image.columns);
    // The same image either way, its u running the other way round when mirrored.
    EXPECT_FLOAT_EQ(plain[0].u, (image.imageOriginX - image.originX) / float(atlas.width));
    EXPECT_FLOAT_EQ(plain[1].u, (image.imageOriginX - image.originX + w) / float(atlas.width));
    EXPECT_FLOAT_EQ(mirrored[0].u, plain[1].u);
    EXPECT_FLOAT_EQ(mirrored[1].u, plain[0].u);
    EXPECT_FLOAT_EQ(mirrored[0].v, plain[0].v);
    // Mirrored about the origin corner: left and right swap their distances from it.
    const float originX = GetMinimapProjection().axisX.x * 2 + GetMinimapProjection().axisY.x * 1;
    EXPECT_NEAR(mirrored[0].x, originX - (w - image.originX) * s, 1e-3f);
    EXPECT_NEAR(mirrored[1].x, originX + image.originX * s, 1e-3f);
    // Height level 2 lifts the group by two steps of 75.
    const MinimapTileImage& pairImage = *atlas.Find({content.pair.Get(), 0});
    // Up is negative y. The flat pair spans three cells of 16 pixels, so its top is 48 x 8.8388 =
    // 424.26 above its origin, and with the lift of 150 it comes to about -574.26.
    EXPECT_NEAR(QuadAt(minimap, 0, 0)[0].y, -150.0f - pairImage.originY * s, 1e-3f);

    // Indices: 6 quads, 16-bit, two triangles a quad.
    const auto& indices = minimap.IndexBuffer()->Bytes();
    EXPECT_EQ(minimap.IndexBuffer()->Desc().Format, Platform::D3DFMT_INDEX16);
    ASSERT_EQ(indices.size(), 6u * 6u * 2u);
    uint16_t last[6];
    std::memcpy(last, indices.data() + indices.size() - 12, 12);
    // The last of six quads owns vertices 20 to 23. Its triangles share the edge from 20 to 22,
    // and 72 bytes in all make the last 12 the indices of this quad.
    EXPECT_EQ(std::vector<uint16_t>(last, last + 6), (std::vector<uint16_t>{20, 21, 22, 20, 22, 23}));
}

TEST(Minimap, ExploringShowsGroupOriginsAndUploadsOnlyAfterAChange)
{
    MinimapContent content;
    Terrain::TileMap map(3, 3);
    map.PlaceTileGroup(0, 0, content.pair, 0, 0);
    Minimap minimap(map, L"", content.loaders);
    // Quad 0, the far corner, shows before anything is explored.
    EXPECT_EQ(minimap.QuadIndex(2, 2), 0u);
    std::vector<float> expected(9, 0.0f);
    expected[0] = 1.0f;
    EXPECT_EQ(minimap.Visibility(), expected);

    minimap.OnDeviceCreated(content.device);
    minimap.OnDeviceReset(content.device, 800, 600);
    EXPECT_TRUE(minimap.VisibilityStale());
    minimap.UploadVisibility();
    EXPECT_FALSE(minimap.VisibilityStale());
    // The group's second cell shows its origin's quad; the rectangle is clipped.
    minimap.MarkExplored(1, -5, 1, 0);
    expected[minimap.QuadIndex(0, 0)] = 1.0f;
    EXPECT_EQ(minimap.Visibility(), expected);
    EXPECT_TRUE(minimap.VisibilityStale());
    minimap.UploadVisibility();
    const auto& uploaded = minimap.VisibilityBuffer()->Bytes();
    ASSERT_EQ(uploaded.size(), 9u * 16u);
    for (size_t q = 0; q < 9; ++q)
        for (size_t corner = 0; corner < 4; ++corner) {
            float value;
            std::memcpy(&value, uploaded.data() + (q * 4 + corner) * 4, 4);
            EXPECT_EQ(value, expected[q]) << q;
        }
    // Marking what is shown already changes nothing and asks for no upload.
    minimap.MarkExplored(0, 0, 1, 0);
    // Rows 5 to 9 lie below an area of three rows, so nothing is left after clipping. The wide
    // range of columns must not pull in a cell.
    minimap.MarkExplored(-10, 5, 40, 9);
    EXPECT_FALSE(minimap.VisibilityStale());
    minimap.OnDeviceLost();
    EXPECT_EQ(minimap.VisibilityBuffer(), nullptr);
}

TEST(Minimap, ExploredFilesHoldOneBitAQuadAndAreReadOnlyAsFarAsTheArea)
{
    TestSupport::TempDir dir;
    const std::wstring path = (dir / "explored").wstring();
    MinimapContent content;
    Terrain::TileMap map(3, 3);
    struct Case {
        std::vector<uint8_t> file;
        std::vector<float> visibility;
    } cases[] = {
        // Shorter than the area: only the quads it covers.
        {{0x0A}, {1, 1, 0, 1, 0, 0, 0, 0, 0}},
        // Longer: the rest of the last byte and the bytes past it add nothing.
        {{0x00, 0xFF, 0xFF, 0xFF}, {1, 0, 0, 0, 0, 0, 0, 0, 1}},
        {{}, {1, 0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        // A minimap writes its state when it is destroyed at the end of a pass, so the file is
        // written anew before the next one is made.
        TestSupport::WriteFileBytes(dir / "explored", c.file);
        Minimap minimap(map, path, content.loaders);
        EXPECT_EQ(minimap.Visibility(), c.visibility);
    }
    // Saved when the minimap goes: quad 0 and what was explored, in drawing order.
    std::filesystem::remove(dir / "explored");
    {
        Minimap minimap(map, path, content.loaders);
        minimap.MarkExplored(0, 0, 0, 0);   // the last quad, 8
        minimap.MarkExplored(2, 1, 2, 1);   // quad 1
    }
    // Quads 0 and 1 make 0x03 in the first byte. Quad 8 is the lowest bit of the second, and the
    // seven bits past the area stay zero.
    EXPECT_EQ(TestSupport::ReadFileBytes(dir / "explored"), (std::vector<uint8_t>{0x03, 0x01}));
    // A missing folder: nothing is written and nothing fails.
    Minimap nowhere(map, (dir / "none" / "explored").wstring(), content.loaders);
}

TEST(Minimap, DrawingSetsEightStatesAndRestoresThemInReverse)
{
    MinimapContent content;
    Terrain::TileMap map(2, 2);
    map.PlaceTileGroup(0, 0, content.one, 0, 0);
    Minimap minimap(map, L"", content.loaders);
    minimap.OnDeviceCreated(content.device);
    minimap.OnDeviceReset(content.device, 800, 600);
    Platform::Device& device = content.device;
    // Two states are set before drawing to values that Draw itself changes. Restoring fixed
    // defaults instead of what was read from the device could then show up in the list below. The
    // stream is cleared afterwards so that these calls are not counted.
    device.SetRenderState(Platform::D3DRS_ZENABLE, 1);
    device.SetRenderState(Platform::D3DRS_SRCBLEND, Platform::D3DBLEND_ONE);
    device.ClearStream();
    ASSERT_EQ(device.BeginScene(), Platform::S_OK);
    const MinimapMarker markers[] = {{0, 0, 0, 0}, {250, 0, 0, 2}};
    minimap.Draw(125.0f, 125.0f, 0.0f, 10.0f, -20.0f, 1.0f, markers);
    device.EndScene();

    std::vector<std::pair<uint32_t, uint32_t>> states;
    size_t indexed = 0, fromMemory = 0;
    for (const Platform::Record& r : device.Stream()) {
        if (r.command == Platform::Command::SetRenderState) states.emplace_back(r.a, r.b);
        if (r.command == Platform::Command::DrawIndexedPrimitive) {
            ++indexed;
            // One call draws the whole 2 x 2 area: four quads of four vertices and two triangles,
            // the three empty cells included, since their zero quads cover nothing.
            EXPECT_EQ(r.d, 16u);   // vertices
            EXPECT_EQ(r.f, 8u);    // triangles
        }
        // Markers are not part of the quad buffer. They are drawn from memory, one call of two
        // triangles for each of the two passed in.
        if (r.command == Platform::Command::DrawPrimitiveUP) {
            ++fromMemory;
            EXPECT_EQ(r.b, 2u);
        }
    }
    using namespace Platform;
    const std::vector<std::pair<uint32_t, uint32_t>> expected = {
        {D3DRS_ALPHABLENDENABLE, 1}, {D3DRS_ZENABLE, 0}, {D3DRS_ALPHATESTENABLE, 1},
        {D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL}, {D3DRS_ALPHAREF, 0}, {D3DRS_SRCBLEND, D3DBLEND_SRCALPHA},
        {D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA}, {D3DRS_BLENDOP, D3DBLENDOP_ADD},
        // Restored last first, to what the device held.
        {D3DRS_BLENDOP, DefaultRenderStates()[D3DRS_BLENDOP]},
        {D3DRS_DESTBLEND, DefaultRenderStates()[D3DRS_DESTBLEND]}, {D3DRS_SRCBLEND, D3DBLEND_ONE},
        {D3DRS_ALPHAREF, DefaultRenderStates()[D3DRS_ALPHAREF]}, {D3DRS_ALPHAFUNC, DefaultRenderStates()[D3DRS_ALPHAFUNC]},
        {D3DRS_ALPHATESTENABLE, DefaultRenderStates()[D3DRS_ALPHATESTENABLE]}, {D3DRS_ZENABLE, 1},
        {D3DRS_ALPHABLENDENABLE, DefaultRenderStates()[D3DRS_ALPHABLENDENABLE]},
    };
    // Compares the full sequence, so an extra, missing or reordered state change fails, not just a
    // wrong final value.
    EXPECT_EQ(states, expected);
    EXPECT_EQ(indexed, 1u);
    EXPECT_EQ(fromMemory, 2u);
    // The visibility was uploaded on the way.
    EXPECT_FALSE(minimap.VisibilityStale());
}

TEST(Minimap, StateFilesAreNamedByAreaAndSeed)
{
    const std::wstring a = MinimapStateFileName(L"SampleDungeon", false, 12345);
    // The name is 64 lowercase hexadecimal digits, so an area's name cannot bring a separator or
    // another unsuitable character into the path. A change of one in the seed or another area
    // gives a different name.
    EXPECT_EQ(a.size(), 64u);
    EXPECT_EQ(a.find_first_not_of(L"0123456789abcdef"), std::wstring::npos);
    EXPECT_NE(a, MinimapStateFileName(L"SampleDungeon", false, 12346));
    EXPECT_NE(a, MinimapStateFileName(L"SampleHalls", false, 12345));
    // A town keeps one file whatever its seed.
    EXPECT_EQ(MinimapStateFileName(L"Town", true, 1), MinimapStateFileName(L"Town", true, 2));
    // For a town the given seed is replaced by the fixed value 14012727 before the name is made.
    // Changing that value would give towns a new name, and their saved exploration would no longer
    // be found.
    EXPECT_EQ(MinimapStateFileName(L"Town", true, 1), MinimapStateFileName(L"Town", false, 14012727));
    EXPECT_TRUE(MinimapStateFolder().ends_with(L"/My Games/Duskreach/Minimap"));
}
