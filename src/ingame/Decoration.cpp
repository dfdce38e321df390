// The client's decoration passes: ground materials, decals and critters.
#include "ingame/Decoration.h"

#include "animation/GraphicsResources.h"
#include "app/Log.h"
#include "app/Random.h"
#include "app/Strings.h"
#include "ingame/ClientWorld.h"
#include "renderer/MaterialAtlas.h"
#include "terrain/Doodads.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace InGame {

namespace {

// Dresses a generated area in three passes that share one global random generator, so an added or
// dropped draw changes what is decided after it. DecorateArea settles the corner materials, stream
// edges and ground blending, then puts down decals, then critters. Sub-graphs are taken by index,
// and where two overlap the later one owns the corners, cells and points. Random decals and
// critters both get their spots from ForEachDecorationPoint, which filters them by tile and by
// nearby objects. A set or list that cannot be loaded is skipped and the pass goes on with the
// next sub-graph.
constexpr int32_t Unit = 23;          // world units per tile
constexpr float TwoPi = 6.2831855f;
// A tile is 250 render units wide, so world x 46 (two tiles) becomes render x 500.
constexpr float RenderPerWorld = 250.0f / 23.0f;

// An empty handle is never held, so a missing neighbour at the map's edge does not count as a
// sprinkled one.
bool Holds(const std::vector<Resource::ResourceHandle>& list, const Resource::ResourceHandle& material)
{
    return material && std::find(list.begin(), list.end(), material) != list.end();
}

// By reference: a handle copied out only to be looked at costs two count changes.
template <class T> const T& At(const std::vector<T>& list, size_t index)
{
    // One empty element per type, kept for good so that the returned reference stays valid. It
    // lets a weight or layer list be shorter than its material list: the missing entries read as
    // zero or as no layer.
    static const T none{};
    return index < list.size() ? list[index] : none;
}

// The corner rectangle [x0, x1) x [y0, y1) of sub-graph i: the whole corner grid for
// the first, its placement's corners for the others.
struct Rect {
    int32_t x0, y0, x1, y1;
    // Half-open on both axes, so x1 and y1 themselves are outside.
    bool Contains(int32_t x, int32_t y) const { return x >= x0 && y >= y0 && x < x1 && y < y1; }
};

// The index must be below PlacedSubGraphs: neither the placement nor the sub-graph is checked
// here.
Rect CornerRegion(const Terrain::GenerationContext& context, size_t i)
{
    if (i == 0) return {0, 0, context.tileMap.Width() + 1, context.tileMap.Height() + 1};
    const auto& place = context.parameters.subGraphPlacements[i];
    const auto& graph = context.subGraphs[i];
    // A row of cells has one corner more than cells. Placed at x 10 with width 4, the corners are
    // 10 to 14, so x1 is 15.
    return {place.x, place.y, place.x + graph.width + 1, place.y + graph.height + 1};
}

// The cells of sub-graph i: the whole map for the first, its placement's cells for the others.
Rect CellRegion(const Terrain::GenerationContext& context, size_t i)
{
    const Rect corners = CornerRegion(context, i);
    // Taking one off the far sides turns corners into cells: corners 10 to 14 become cells 10 to
    // 13.
    return {corners.x0, corners.y0, corners.x1 - 1, corners.y1 - 1};
}

// Sub-graphs and placements are read with the same index, so the shorter list sets the limit.
size_t PlacedSubGraphs(const Terrain::GenerationContext& context)
{
    return std::min(context.subGraphs.size(), context.parameters.subGraphPlacements.size());
}

// A decoration file that cannot be read: the pass goes on without it.
void LogFailure(const std::wstring& what, const std::exception& error)
{
    Utility::LogMessage(what + L": " + Utility::WidenString(error.what()), 0, Utility::LogLevel::Crit);
}

// Puts a decal of the atlas group into the map's decal grid; false when the group has no
// material or rectangles or the grid refuses the position.
bool AddDecal(ClientTileMap& map, const DecorationLoaders& loaders, const Terrain::DecalImage& image, float x, float y,
              float size, float angle, bool flip)
{
    const auto [material, rects] = loaders.decalImage(image);
    if (!material || rects == nullptr || rects->empty()) return false;
    Mesh::Decal decal;
    decal.material = material;
    decal.rects = rects;
    decal.rectsOwner = image.atlas;  // the rectangles live in the atlas
    decal.x = x;
    decal.y = y;
    decal.size = size;
    decal.angle = angle;
    decal.flip = flip ? 1 : 0;
    // The grid reports a refused position by a negative first value.
    return map.Decals().AddDecal(decal).first >= 0;
}

}  // namespace

DecorationLoaders DefaultDecorationLoaders()
{
    DecorationLoaders loaders;
    loaders.materials = Animation::GetTerrainMaterialLoaders();
    loaders.decalAtlas = Animation::LoadDecalImage;
    loaders.decalImage = [](const Terrain::DecalImage& image)
        -> std::pair<Resource::ResourceHandle, const std::vector<Materials::AtlasRectangle>*> {
        // The handle holds a general resource. One of another type casts to null and is treated
        // like an image without an atlas.
        const Resource::Handle<Materials::MaterialAtlas> atlas(dynamic_cast<Materials::MaterialAtlas*>(image.atlas.Get()));
        if (!atlas || image.group < 0 || size_t(image.group) >= atlas->groups.size()) return {{}, nullptr};
        // The group number counts along the container's own order and is not a key into it, hence
        // the range check above and the walk from the beginning.
        const auto group = std::next(atlas->groups.begin(), image.group);
        // The rectangle pointer points into the atlas. It outlives this call only as long as the
        // caller keeps the image's atlas handle, which AddDecal passes on as the owner.
        return {Resource::ResourceHandle(atlas->material), &group->second.rectangles};
    };
    return loaders;
}

// The left and upper corners must already be decided, so callers go row by row from left to right.
// How many random numbers are drawn depends on the record and on those neighbours.
void ChooseCornerMaterial(int32_t x, int32_t y, ClientTileMap& map, const Terrain::GroundTypeMaterials& record)
{
    const Resource::ResourceHandle& left = x > 0 ? map.CornerMaterial(x - 1, y) : Resource::ResourceHandle();
    const Resource::ResourceHandle& up = y > 0 ? map.CornerMaterial(x, y - 1) : Resource::ResourceHandle();
    if (!record.sprinkleMaterials.empty()) {
        // With sprinkleAdjacency zero, a corner next to a sprinkled one gets no sprinkle. The
        // density roll below is then not drawn at all.
        const bool allowed = record.sprinkleAdjacency != 0 ||
                             !(Holds(record.sprinkleMaterials, left) || Holds(record.sprinkleMaterials, up));
        // The density is a percentage: at 5 the rolls 0 to 4 succeed, at 0 none does and at 100
        // each does.
        if (allowed && Utility::RandomBelow(100) < record.sprinkleDensity) {
            const uint32_t k = Utility::RandomBelow(static_cast<uint32_t>(record.sprinkleMaterials.size()));
            // The layer list runs parallel to the materials. A missing entry, or one that is no
            // DoodadLayer, sets the corner with an empty layer.
            map.SetCornerMaterial(x, y, record.sprinkleMaterials[k],
                                  Resource::Handle<Renderer::DoodadLayer>(dynamic_cast<Renderer::DoodadLayer*>(
                                      At(record.sprinkleDoodadLayers, k).Get())));
            return;
        }
    }
    const auto& mix = record.mixMaterials;
    if (mix.empty()) return;
    size_t chosen = 0;
    // A single mix material is taken without a draw and without a look at its weight.
    if (mix.size() > 1) {
        // Worked out again on the second walk rather than kept: this runs for every corner.
        const auto weight = [&](size_t i) {
            // Counts 0, 1 or 2 matching neighbours; each adds one weightIncrement. With weights 10
            // and 10, increment 5 and both neighbours of the first material, the weights are 20
            // and 10.
            const uint64_t near = (left && left == mix[i] ? 1u : 0u) + (up && up == mix[i] ? 1u : 0u);
            return uint64_t(At(record.mixWeights, i)) + near * record.weightIncrement;
        };
        uint64_t sum = 0;
        for (size_t i = 0; i < mix.size(); ++i) sum += weight(i);
        // Leaves before the draw, so the generator is not moved and the corner keeps what it had.
        if (sum == 0) return;
        // The walk takes weights off r until r lies inside one. With weights 20 and 10, r = 23
        // passes the first, leaves 3 and stops at the second. The bound on chosen makes the last
        // material take whatever remains.
        uint64_t r = Utility::RandomBelow(static_cast<uint32_t>(std::min<uint64_t>(sum, UINT32_MAX)));
        while (chosen + 1 < mix.size() && r >= weight(chosen)) r -= weight(chosen++);
    }
    map.SetCornerMaterial(
        x, y, mix[chosen],
        Resource::Handle<Renderer::DoodadLayer>(dynamic_cast<Renderer::DoodadLayer*>(At(record.mixDoodadLayers, chosen).Get())));
}

void ApplyStreamEdge(int32_t x, int32_t y, ClientTileMap& map, const Terrain::GroundTypeMaterials& streamEdge,
                     const Terrain::MaterialsList& list)
{
    const Terrain::SubTileRef& tile = map.GetTile(x, y);
    if (!tile || tile.subTile->tile == nullptr) return;
    // A tile group spans several cells but is handled once, from the cell that is its origin.
    if (map.GetGroupOrigin(x, y) != Utility::Point{x, y}) return;
    Terrain::GroundTypeHandle stream;
    // The first ground type in the tile's key that has a link wins; further links are not looked
    // at.
    for (const Terrain::GroundTypeHandle& ground : tile.subTile->tile->key.groundTypes)
        if (ground && ground->data.linked) {
            stream = ground->data.linked;
            break;
        }
    if (!stream) return;
    if (map.GetTileGroupSize(x, y) != Utility::Point{1, 1}) return;
    const Terrain::GroundTypeMaterials& record = list.FindGroundType(stream);
    if (!record.mixMaterials.empty()) map.SetStreamGround(x, y, record.mixMaterials[0]);
    if (streamEdge.mixMaterials.size() != 1) return;
    // Placed corners (0, 0), (1, 0), (1, 1), (0, 1) of the cell, as the tile stores them.
    const uint32_t orientation = map.GetOrientation(x, y);
    const Utility::Point corners[4] = {{x, y}, {x + 1, y}, {x + 1, y + 1}, {x, y + 1}};
    for (uint32_t k = 0; k < 4; ++k) {
        // Placed corner k is turned back to the corner the tile stores, because the codes are kept
        // unrotated. Corners coded 1 keep the material chosen earlier.
        if (tile.subTile->cornerCodes[Utility::OrientedCorner(orientation, k)] == 1) continue;
        const auto [cx, cy] = corners[k];
        // Hands the corner its present doodad layer again, so only the material changes.
        map.SetCornerMaterial(cx, cy, streamEdge.mixMaterials[0], map.DoodadLayerAt(cx, cy));
    }
}

void ApplyGroundMaterials(Terrain::GenerationContext& context, ClientTileMap& map, const DecorationLoaders& loaders)
{
    const size_t count = PlacedSubGraphs(context);
    for (size_t i = 0; i < count; ++i) {
        const auto& master = context.subGraphs[i].master;
        // Ownership goes by region alone: a sub-graph without a list still keeps the earlier ones
        // from choosing materials for its corners.
        if (!master || master->data.materialsList.empty()) continue;
        Terrain::MaterialsList list;
        try {
            list = Terrain::MaterialsList::ReadFile(master->data.materialsList, loaders.materials);
        } catch (const std::exception& error) {
            LogFailure(L"Failed to load materials list " + master->data.materialsList, error);
            continue;
        }
        const Rect region = CornerRegion(context, i);
        // Neighbouring corners mostly share a ground type: its record is looked up by name
        // only when the type changes.
        const void* lastGround = nullptr;
        // Matches the null lastGround above, so corners without a ground type use this record from
        // the first one on.
        const Terrain::GroundTypeMaterials* record = &list.FindGroundType({});
        // Rows outside and columns inside, because ChooseCornerMaterial looks left and up. The
        // limits are clamped to the corner grid, which is one larger than the map each way.
        for (int32_t y = std::max(region.y0, 0); y < std::min(region.y1, map.Height() + 1); ++y)
            for (int32_t x = std::max(region.x0, 0); x < std::min(region.x1, map.Width() + 1); ++x) {
                bool later = false;
                // A corner shared by two adjoining sub-graphs lies in both regions and goes to the
                // later one.
                for (size_t j = i + 1; j < count && !later; ++j) later = CornerRegion(context, j).Contains(x, y);
                if (later) continue;
                const Terrain::GroundTypeHandle ground = map.GetCorner(x, y);
                if (ground.Get() != lastGround) {
                    lastGround = ground.Get();
                    record = &list.FindGroundType(ground);
                }
                ChooseCornerMaterial(x, y, map, *record);
            }
        // Looked up after the corner walk, since the edges overwrite materials which that walk
        // sets.
        const Terrain::GroundTypeMaterials& streamEdge = list.FindByName(L"StreamEdge");
        const Rect cells = CellRegion(context, i);
        for (int32_t y = std::max(cells.y0, 0); y < std::min(cells.y1, map.Height()); ++y)
            for (int32_t x = std::max(cells.x0, 0); x < std::min(cells.x1, map.Width()); ++x) {
                bool later = false;
                for (size_t j = i + 1; j < count && !later; ++j) later = CellRegion(context, j).Contains(x, y);
                if (!later) ApplyStreamEdge(x, y, map, streamEdge, list);
            }
    }
    // Waits until all sub-graphs are through, as later ones and stream edges still change corner
    // materials.
    map.BuildGroundBlending();
}

void ForEachDecorationPoint(Terrain::GenerationContext& context, size_t index, float density,
                            const std::function<void(Utility::Point, const Terrain::GroundTypeHandle&)>& use)
{
    const Terrain::TileMap& map = context.tileMap;
    const int32_t w = context.subGraphs[index].width;
    const int32_t h = context.subGraphs[index].height;
    const auto& place = context.parameters.subGraphPlacements[index];
    // Written as a negated comparison so that a density that is not a number is refused too.
    if (w <= 0 || h <= 0 || !(density > 0.0f)) return;
    // Rounds to the nearest whole number: 10 by 8 tiles at density 0.03 want 2.4 points and get 2.
    const double wanted = std::floor(double(float(w) * density * float(h)) + 0.5);
    // A density beyond reason places no more than a point per world unit.
    const uint64_t n = static_cast<uint64_t>(std::min(wanted, double(w) * h * Unit * Unit));
    for (uint64_t k = 0; k < n; ++k) {
        // The draw for y comes before the one for x; swapping them would change the layout. A
        // rejected point is not drawn again, so fewer than n may reach the caller.
        const int32_t y = place.y * Unit + static_cast<int32_t>(Utility::RandomBelow(uint32_t(h * Unit)));
        const int32_t x = place.x * Unit + static_cast<int32_t>(Utility::RandomBelow(uint32_t(w * Unit)));
        if (!context.IsOutsideLaterSubGraphs({x, y}, index)) continue;
        if (map.GetGridLayerValue(x, y, 0) < Terrain::TileMap::OpenValue) continue;
        const Terrain::SubTileRef& tile = map.GetTile(x / Unit, y / Unit);
        if (!tile || (tile.subTile->flags & Terrain::SubTile::DoodadFlag) == 0) continue;
        static const std::vector<Terrain::BucketKind> kinds{Terrain::BucketKind::Blocking,
                                                            Terrain::BucketKind::NotBlocking,
                                                            Terrain::BucketKind::Static};
        // Looks at objects filed in the tiles within 8 world units of the point, with the tile
        // range clamped to the map.
        const bool blocked = map.ForEachTileInRect(
            std::max(0, (x - 8) / Unit), std::max(0, (y - 8) / Unit), std::min(map.Width() - 1, (x + 8) / Unit),
            std::min(map.Height() - 1, (y + 8) / Unit), kinds,
            [&](Terrain::TileObject& object) {
                // The larger of the two axis distances, less the object's size, must be at least
                // 5. An object of size 3 blocks at distance 7 (7 - 3 = 4) but not at 8.
                const int32_t d = std::max(std::abs(object.TileX() - x), std::abs(object.TileY() - y));
                return d - object.TileSize() < 5;
            });
        if (blocked) continue;
        // The remainder within the tile decides: 0 to 11 takes the near corner, 12 to 22 the next.
        // For x = 58 the tile is 2 and the remainder 12, so the corner is 3.
        const int32_t cornerX = x / Unit + (x % Unit > 11 ? 1 : 0);
        const int32_t cornerY = y / Unit + (y % Unit > 11 ? 1 : 0);
        use({x, y}, map.GetCorner(cornerX, cornerY));
    }
}

size_t PlaceDecalGroup(ClientTileMap& map, const std::vector<Terrain::RoomDecal>& group, Utility::Point groupCells,
                       Utility::Point position, uint32_t orientation, const DecorationLoaders& loaders)
{
    constexpr float RenderPerTile = 250.0f;
    size_t placed = 0;
    for (const Terrain::RoomDecal& d : group) {
        Terrain::DecalImage image;
        try {
            image = loaders.decalAtlas(d.atlas, d.group);
        } catch (const std::exception&) {
            // An unreadable atlas ends up on the same path as a group the atlas lacks: logged,
            // then skipped.
            image = {};
        }
        if (!image.atlas) {
            Utility::LogMessage(L"Failed to load decal group " + d.group, 218, Utility::LogLevel::Crit);
            continue;
        }
        // The offset turns inside the group's own rectangle, 500 by 750 render units for 2 by 3
        // cells. Negative sizes become 0 first, as the unsigned conversion would turn them into
        // huge ones.
        const Utility::PointF offset =
            Utility::OrientPoint(Utility::PointF{d.x, d.y}, orientation, uint32_t(std::max(groupCells.x, 0)) * 250u,
                                 uint32_t(std::max(groupCells.y, 0)) * 250u);
        // The flip is an exclusive or: a mirrored orientation flips a plain decal and turns a
        // flipped one back, so orientation 5 with the flag set gives no flip.
        if (AddDecal(map, loaders, image, float(position.x) * RenderPerTile + offset.x,
                     float(position.y) * RenderPerTile + offset.y, d.size, Terrain::TurnedAngle(orientation, d.angle),
                     (orientation > 3) != (d.flipped != 0)))
            ++placed;
    }
    return placed;
}

size_t PlaceDecals(Terrain::GenerationContext& context, ClientTileMap& map, const DecorationLoaders& loaders)
{
    size_t placed = 0;
    Terrain::ForEachPlacedRoom(context, [&](const Terrain::RoomOnMap& room) {
        placed += PlaceDecalGroup(map, room.room->decals, {room.room->Width(), room.room->Height()}, room.cell,
                                  room.orientation, loaders);
    });
    for (size_t i = 0; i < PlacedSubGraphs(context); ++i) {
        const auto& master = context.subGraphs[i].master;
        if (!master || master->data.decals.empty()) continue;
        Terrain::DecalSet set;
        try {
            set = Terrain::DecalSet::ReadFile(master->data.decals, loaders.decalAtlas);
        } catch (const std::exception& error) {
            LogFailure(L"Failed to load decal set " + master->data.decals, error);
            // A sub-graph skipped here draws no points, so what follows gets other random numbers
            // than if the set had loaded.
            continue;
        }
        ForEachDecorationPoint(context, i, set.density, [&](Utility::Point at, const Terrain::GroundTypeHandle& ground) {
            const Terrain::DecalChoice& choice = Terrain::ChooseDecal(set, ground);
            // Leaves before the angle and flip draws, so a point without a usable decal takes
            // fewer random numbers.
            if (choice.weight == 0 || !choice.image.atlas) return;
            // One of 512 even steps of a full turn; 128 gives a quarter turn.
            const float angle = float(Utility::RandomBelow(512)) / 512.0f * TwoPi;
            // The flip takes one step of the generator by hand on a copy of its state. The copy
            // must be stored back, or the next draw would start from the old state.
            uint32_t state = Utility::GetRandomState();
            const uint32_t next = Utility::RandomStep(state);
            Utility::SetRandomState(state);
            // Bit 16 of the new state.
            if (AddDecal(map, loaders, choice.image, float(at.x) * RenderPerWorld, float(at.y) * RenderPerWorld,
                         choice.size, angle, (next & 1u) != 0))
                ++placed;
        });
    }
    return placed;
}

size_t PlaceCritters(Terrain::GenerationContext& context, ClientTileMap& map)
{
    size_t made = 0;
    for (size_t i = 0; i < PlacedSubGraphs(context); ++i) {
        const auto& master = context.subGraphs[i].master;
        if (!master || master->data.critters.empty()) continue;
        Terrain::CritterSetHandle set;
        try {
            set = Terrain::GetCritterSetResource(master->data.critters);
        } catch (const std::exception&) {
            // Skipped without a log entry, unlike a decal set.
            continue;
        }
        ForEachDecorationPoint(context, i, set->data.density, [&](Utility::Point at, const Terrain::GroundTypeHandle& ground) {
            const Terrain::CritterChoice& entry = ChooseAreaCritter(set->data, ground);
            if (entry.name.empty()) return;
            // A set whose maximum is below its minimum makes the minimum.
            const uint32_t extra = entry.packMaxCount > entry.packMinCount ? entry.packMaxCount - entry.packMinCount : 0;
            // With a minimum of 3 and a maximum of 5, extra is 2 and the roll 0 to 2 makes 3 to 5
            // critters. The roll is drawn even when extra is 0.
            const uint32_t count = entry.packMinCount + Utility::RandomBelow(extra + 1);
            for (uint32_t c = 0; c < count; ++c) {
                // Three draws per critter in a fixed order: distance, direction, facing. With
                // radii 50 and 150 a roll of 128 gives 100; the outer radius itself is not
                // reached, since the roll ends at 255.
                const float distance = entry.packMinRadius + float(Utility::RandomBelow(256)) / 256.0f *
                                                                 (entry.packMaxRadius - entry.packMinRadius);
                const float angle = float(Utility::RandomBelow(256)) / 256.0f * TwoPi;
                const float rotation = float(Utility::RandomBelow(256)) / 256.0f * TwoPi;
                const float rx = float(at.x) * RenderPerWorld + std::cos(angle) * distance;
                const float ry = float(at.y) * RenderPerWorld + std::sin(angle) * distance;
                // Only the middle of the pack went through the point checks. A member's own place
                // is left to the map, and one it does not spawn is not counted.
                if (map.SpawnObjectAt(rx, ry, entry.name, rotation)) ++made;
            }
        });
    }
    return made;
}

DecorationCounts DecorateArea(Terrain::GenerationContext& context, ClientTileMap& map, const DecorationLoaders& loaders)
{
    ApplyGroundMaterials(context, map, loaders);
    DecorationCounts counts;
    counts.decals = PlaceDecals(context, map, loaders);
    counts.critters = PlaceCritters(context, map);
    return counts;
}

}  // namespace InGame
