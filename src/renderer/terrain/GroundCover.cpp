// Ground cover: the scatter of a layer's doodads over a group, thinned along ground
// borders by the ground cover mask.
#include "renderer/terrain/GroundCover.h"

#include "app/Random.h"
#include "renderer/GroundLayout.h"
#include "renderer/terrain/CellDrawRecord.h"
#include "terrain/Tile.h"
#include "terrain/TileMap.h"

#include <algorithm>
#include <limits>
#include <numbers>

namespace Renderer {

using namespace Platform;

namespace {

// Valid steps are 0 to 22, which is why the grids read through Oriented span 22 from low to high.
constexpr int32_t kSteps = 23;                  // positions along a tile side
constexpr float kStepUnits = 250.0f / 23.0f;    // render units per step
constexpr float kHeightUnit = 7.8125f;          // render units per height step
constexpr float kLeastDensity = 0.15f;

// The placed position (sy, sx) of a tile under an orientation, as the stored (first,
// second) of a grid whose side runs `low` to `high` (the flag grid 4 to 26, the height
// grid 0 to 22).
std::pair<int32_t, int32_t> Oriented(uint32_t orientation, int32_t sy, int32_t sx, int32_t low, int32_t high)
{
    // One rule serves both grids, so a step finds the flag and the height of the same spot. With
    // orientation 1, sy = 2 and sx = 5, the flag grid is read at (21, 6) and the height grid at
    // (17, 2), which is 4 less in each direction.
    const auto up = [&](int32_t v) { return v + low; };
    const auto down = [&](int32_t v) { return high - v; };
    // The mask keeps any orientation within the eight cases; the default is case 7.
    switch (orientation & 7) {
    case 0: return {up(sy), up(sx)};
    case 1: return {down(sx), up(sy)};
    case 2: return {down(sy), down(sx)};
    case 3: return {up(sx), down(sy)};
    case 4: return {up(sy), down(sx)};
    case 5: return {down(sx), down(sy)};
    case 6: return {down(sy), up(sx)};
    default: return {up(sx), up(sy)};
    }
}

// What the scatter needs to know of one tile, worked out once per group. A null subTile means that
// nothing may be placed there, either for want of a tile or because none of its corners has the
// layer.
struct CoverTile {
    const Terrain::SubTile* subTile = nullptr;
    uint32_t orientation = 0;
    int32_t storey = 0;
    bool firstCornerSet = false;
    // 0 full, 1 one border mask, 2 two.
    int maskKind = 0;
    std::array<std::array<float, 8>, 2> transforms{};
};

// The corners come in order around the tile, so edge k joins corner k to corner k + 1, and corner
// 3 back to corner 0. A border crosses an edge when its two corners differ.
CoverTile ClassifyTile(const DoodadTile& tile, int32_t x, int32_t y, const std::array<uint8_t, 4>& set)
{
    CoverTile t;
    const int n = (set[0] != 0) + (set[1] != 0) + (set[2] != 0) + (set[3] != 0);
    if (tile.subTile == nullptr || n == 0) return t;
    t.subTile = tile.subTile;
    t.orientation = tile.orientation;
    t.storey = tile.storey;
    t.firstCornerSet = set[0] != 0;
    const auto variant = [&](uint32_t edge) { return uint8_t(DrawCalls::Terrain::EdgeVariant(x, y, edge)); };
    const auto transform = [&](uint8_t a, uint8_t b) {
        return DrawCalls::Terrain::GroundCoverMaskTransform({a, b, variant(a), variant(b)});
    };
    if (n == 4) {
        t.maskKind = 0;
    } else if (n == 2 && set[0] == set[2]) {
        // Two opposite corners are set, so all four edges are crossed, and two masks are combined
        // later, one for each pair of facing edges.
        t.maskKind = 2;
        t.transforms = {transform(0, 2), transform(1, 3)};
    } else {
        t.maskKind = 1;
        std::array<uint8_t, 2> edges{};
        size_t found = 0;
        // With one or three corners set, or two adjacent ones, exactly two edges are crossed, so
        // both entries get filled. Corners {1, 0, 0, 0} give edges 0 and 3; {1, 1, 0, 0} give 1
        // and 3.
        for (uint8_t k = 0; k < 4 && found < 2; ++k)
            if ((set[k] != 0) != (set[(k + 1) % 4] != 0)) edges[found++] = k;
        t.transforms[0] = transform(edges[0], edges[1]);
    }
    return t;
}

// The mask's value under a transform at the normalised position (ny, nx), 0 to 1.
float Texel(const GroundCoverMask& mask, const std::array<float, 8>& t, float ny, float nx)
{
    // The first four terms of the transform yield the horizontal coordinate and the next four the
    // vertical one.
    const auto row = static_cast<int64_t>((t[5] * ny + t[4] * nx + t[6]) * float(mask.height));
    // The horizontal coordinate is doubled, so 0 to 0.5 spans the whole width. In a mask 256
    // texels wide, 0.25 gives column 128 and reads byte 257, the second of that texel's two.
    const auto column = static_cast<int64_t>((t[1] * ny + t[0] * nx + t[2]) * 2.0f * float(mask.width));
    return float(mask.At(row, 2 * column + 1)) / 255.0f;
}

}  // namespace

uint8_t GroundCoverMask::At(int64_t row, int64_t offset) const
{
    if (width == 0 || height == 0 || bits.empty()) return 0;
    // The border arithmetic can step just outside the mask: the nearest texel is read.
    row = std::clamp<int64_t>(row, 0, int64_t(height) - 1);
    // Only the texels' own bytes count, not the padding at the end of a row: with width 4 and
    // pitch 16, offset 9 is held to 7.
    const int64_t rowBytes = std::min<int64_t>(int64_t(pitch), int64_t(width) * 2);
    offset = std::clamp<int64_t>(offset, 0, rowBytes - 1);
    const auto index = static_cast<size_t>(row * int64_t(pitch) + offset);
    return index < bits.size() ? bits[index] : 0;
}

LockedGroundCoverMask::LockedGroundCoverMask(IDirect3DBaseTexture9* texture)
{
    // The type is checked before the cast, since cube and volume textures share this base
    // interface.
    if (texture == nullptr || texture->GetType() != D3DRTYPE_TEXTURE) return;
    auto* plain = static_cast<IDirect3DTexture9*>(texture);
    D3DSURFACE_DESC desc;
    if (plain->GetLevelDesc(0, &desc) != D3D_OK) return;
    D3DLOCKED_RECT locked;
    if (plain->LockRect(0, &locked, nullptr, D3DLOCK_READONLY) != D3D_OK || locked.pBits == nullptr ||
        locked.Pitch <= 0)
        return;
    // Set only once the lock has succeeded, so the destructor unlocks exactly what was locked. No
    // reference is taken: the caller must keep the texture alive longer than this object.
    texture_ = plain;
    mask_.width = desc.Width;
    mask_.height = desc.Height;
    mask_.pitch = uint32_t(locked.Pitch);
    // The span points into the locked memory and is valid only until the destructor unlocks it.
    mask_.bits = {static_cast<const uint8_t*>(locked.pBits), size_t(locked.Pitch) * desc.Height};
}

LockedGroundCoverMask::~LockedGroundCoverMask()
{
    if (texture_ != nullptr) texture_->UnlockRect(0);
}

// Classifies the nine tiles, then makes random attempts, each of which picks a tile and a step on
// it, tests ground and mask, and adds at most one doodad. Failed attempts are not repeated; that
// is how cover gets thinner, and why the count never exceeds the layer's copies.
GroundDoodadScatter ScatterGroundDoodads(const DoodadLayer& layer, const GroundLayoutView& view, int32_t tileX,
                                         int32_t tileY, const std::array<uint8_t, 16>& corners,
                                         const GroundCoverMask& mask, int blendMode)
{
    std::array<CoverTile, 9> tiles;
    for (int32_t j = 0; j < kDoodadGroupTiles; ++j)
        for (int32_t i = 0; i < kDoodadGroupTiles; ++i) {
            const auto corner = [&](int32_t ci, int32_t cj) { return corners[size_t(cj * 4 + ci)]; };
            tiles[size_t(j * 3 + i)] = ClassifyTile(view.DoodadTileAt(tileX + i, tileY + j), tileX + i, tileY + j,
                                                    {corner(i, j), corner(i + 1, j), corner(i + 1, j + 1),
                                                     corner(i, j + 1)});
        }

    uint32_t attempts = 0;
    // A sum that wraps round comes out smaller than before, so max keeps the earlier total: 10
    // plus 0xFFFFFFFF wraps to 9 and stays 10.
    for (const DoodadLayerEntry& entry : layer.entries) attempts = std::max(attempts, attempts + entry.copies);
    // The cap keeps the doubling below, and its conversion to degrees, well inside 32 bits.
    const uint32_t spread = std::min<uint32_t>(layer.maximumRotation, 1u << 29);
    const float storeyUnit = float(Terrain::CurrentStoreyHeight) * kHeightUnit;

    GroundDoodadScatter result;
    result.lowest = std::numeric_limits<float>::infinity();
    result.highest = -std::numeric_limits<float>::infinity();
    for (uint32_t attempt = 0; attempt < attempts; ++attempt) {
        const auto row = int32_t(Utility::RandomBelow(3));
        const auto column = int32_t(Utility::RandomBelow(3));
        const CoverTile& tile = tiles[size_t(row * 3 + column)];
        if (tile.subTile == nullptr) continue;
        const auto sy = int32_t(Utility::RandomBelow(kSteps));
        const auto sx = int32_t(Utility::RandomBelow(kSteps));
        const auto [flagFirst, flagSecond] = Oriented(tile.orientation, sy, sx, 4, 26);
        // A spot needs at least one of the low four flag bits to take a doodad.
        if ((tile.subTile->passability[size_t(flagFirst * Terrain::PassabilityPoints + flagSecond)] & 0x0F) == 0)
            continue;
        // Dividing by 127 lets the largest draw reach the maximum: for scales 0.8 to 1.2, a draw
        // of 0 gives 0.8 and 127 gives 1.2.
        float scale = layer.minimumScale + (layer.maximumScale - layer.minimumScale) *
                                               float(Utility::RandomBelow(128)) / 127.0f;
        if (tile.maskKind != 0) {
            // Centres the step on zero, as the mask transforms take it: step 0 gives about -0.0615
            // and step 22 about 0.0562.
            const float ny = (float(sy) / 23.0f) * 0.123046875f - 0.0615234375f;
            const float nx = (float(sx) / 23.0f) * 0.123046875f - 0.0615234375f;
            float d1 = Texel(mask, tile.transforms[0], ny, nx);
            // The same mask serves either side of a border, so it is inverted when the first
            // corner has the layer: a value of 0.2 becomes a density of 0.8.
            if (tile.firstCornerSet) d1 = 1.0f - d1;
            float density = d1;
            if (tile.maskKind == 2) {
                const float d2 = Texel(mask, tile.transforms[1], ny, nx);
                // Works as a soft exclusive-or: dense where one mask is high and the other low,
                // empty where both agree at 0 or 1. With d1 = 0.9 and d2 = 0.2 the result is 1 -
                // (0.08 + 0.18) = 0.74.
                density = 1.0f - ((1.0f - d2) * (1.0f - d1) + d2 * d1);
            }
            // Doodads shrink towards the border as well as getting fewer, and those below the
            // least density are dropped.
            scale *= density;
            if (density < kLeastDensity) continue;
        }
        const uint32_t turn = Utility::RandomBelow(2 * spread);
        const uint32_t half = Utility::RandomBelow(2);
        // The turn lies within the spread on either side of -45 degrees, or of the opposite
        // direction. A spread of 10 gives -55 to -36 or 125 to 144 degrees.
        const double degrees = double(turn) + 180.0 * double(half) - double(spread) - 45.0;
        GroundDoodad d;
        d.scale = scale;
        d.yaw = float(degrees * std::numbers::pi / 180.0);
        // The half puts the doodad in the middle of its step: column 1 and sx = 3 give 26.5 steps,
        // about 288 units from the group's corner.
        d.x = (float(column * kSteps + sx) + 0.5f) * kStepUnits;
        d.y = (float(row * kSteps + sy) + 0.5f) * kStepUnits;
        d.sortKey = d.x * d.x + d.y * d.y;
        const auto [heightFirst, heightSecond] = Oriented(tile.orientation, sy, sx, 0, 22);
        const int8_t height = tile.subTile->heights[size_t(heightFirst * Terrain::SubTilePoints + heightSecond)];
        // Up is negative z, so higher ground and higher storeys both lower the value: a height of
        // 10 on storey 0 gives -78.125.
        d.z = -float(height) * kHeightUnit - storeyUnit * float(tile.storey);
        // Uses the scale after thinning, so the bounds fit the meshes as drawn. Without any doodad
        // they stay infinite, and the caller must test for an empty list first.
        result.lowest = std::min(result.lowest, d.z + scale * layer.lowestZ);
        result.highest = std::max(result.highest, d.z + scale * layer.highestZ);
        result.doodads.push_back(d);
    }
    const bool farthestFirst = blendMode > 3;
    // The key is the squared distance from the group's corner, not from the viewer, so the order
    // stays fixed once placed. Equal keys keep the order in which they were drawn.
    std::stable_sort(result.doodads.begin(), result.doodads.end(), [&](const GroundDoodad& a, const GroundDoodad& b) {
        return farthestFirst ? a.sortKey > b.sortKey : a.sortKey < b.sortKey;
    });
    return result;
}

bool PlaceGroundDoodads(DoodadGroupDrawObject& object, const GroundLayoutView& view, int32_t tileX, int32_t tileY,
                        const std::array<uint8_t, 16>& corners, CullingQuadtree& tree, const GroundCoverMask& mask)
{
    const DoodadLayer& layer = *object.layer;
    const Materials::Material* material = layer.material ? &layer.material->material : nullptr;
    const GroundDoodadScatter scatter = ScatterGroundDoodads(layer, view, tileX, tileY, corners, mask,
                                                             material != nullptr ? material->EffectiveBlendMode() : 1);
    if (scatter.doodads.empty()) {
        // A reused object must not keep an earlier draw call when this group gets nothing.
        object.ReleaseDrawCall();
        return false;
    }
    const float originX = float(tileX) * 250.0f;
    const float originY = float(tileY) * 250.0f;
    std::vector<D3DXMATRIX> placements(scatter.doodads.size());
    for (size_t i = 0; i < placements.size(); ++i) {
        const GroundDoodad& d = scatter.doodads[i];
        D3DXMATRIX scaling, turn, move;
        D3DXMatrixScaling(&scaling, d.scale, d.scale, d.scale);
        D3DXMatrixRotationZ(&turn, d.yaw);
        D3DXMatrixTranslation(&move, d.x + originX, d.y + originY, d.z);
        // Scale, then turn, then move, in D3DX's row-vector order. Moving before turning would
        // swing each doodad around the map's origin.
        D3DXMatrixMultiply(&placements[i], &scaling, &turn);
        D3DXMatrixMultiply(&placements[i], &placements[i], &move);
    }
    const auto [vertices, indices] = layer.FillVertices(placements, *object.vertexBuffer.Get());
    // The counts cover only what was written this time, which may be less than the buffer holds,
    // so old vertices behind them are not drawn.
    object.vertices.vertexCount = vertices;
    object.range.indexBuffer = layer.indexBuffer.Get();
    object.range.startIndex = 0;
    object.range.indexCount = indices;
    object.range.primitiveCount = indices / 3;
    object.range.primitiveType = D3DPT_TRIANGLELIST;
    BoundingBox box;
    // Three tiles of 250 units make the 750. The z values go in as lowest, then highest, both from
    // the scatter.
    box.values = {originX, originY, scatter.lowest, originX + 750.0f, originY + 750.0f, scatter.highest};
    object.CreateDrawCall(box, tree);
    return true;
}

DoodadPlacer MakeGroundDoodadPlacer(const GroundLayoutView& view, Materials::TextureGetter getTexture)
{
    // The view is captured by reference and must outlive the placer; the texture getter is moved
    // in and owned by it.
    return [&view, getTexture = std::move(getTexture)](DoodadGroupDrawObject& object, int32_t tileX, int32_t tileY,
                                                       const std::array<uint8_t, 16>& corners, CullingQuadtree& tree) {
        Resource::Handle<Resource::TextureResource> texture;
        // A mask that cannot be had (the getter reports why) is an empty one: the group's
        // full tiles are still covered, its border tiles not.
        try {
            if (getTexture) texture = getTexture(kDefaultGroundMaskPath);
        } catch (const std::exception&) {
            texture = {};
        }
        // Declared after the texture handle, so it is destroyed first and unlocks while the handle
        // still holds the texture. The lock lasts through the whole placement, which reads the
        // mask.
        const LockedGroundCoverMask locked(texture ? texture->Texture() : nullptr);
        return PlaceGroundDoodads(object, view, tileX, tileY, corners, tree, locked.Mask());
    };
}

}  // namespace Renderer
