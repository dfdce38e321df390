// Placing one doodad.
#include "terrain/Doodads.h"

#include "app/Random.h"

namespace Terrain {

namespace {

// Both PlaceDoodad overloads end here. The turn is drawn before the mirror, and later placements
// continue from the generator state this leaves, so adding, dropping or reordering a draw changes
// what follows it.
void Place(const std::wstring& filename, float rotation, uint8_t randomRotation, DoodadPoint point, bool placeExactly,
           bool mirrorAllowed, const std::wstring& objectTypePath, const DoodadSpawner& spawn, uint32_t& doodadHash)
{
    // Leaving before the draws means an empty choice changes neither the generator state nor the
    // hash.
    if (filename.empty()) return;
    // The rotation is a fraction of a full turn, not radians. A draw of 128 gives 128 / 512 =
    // 0.25, which the next line makes about 1.5708, a quarter turn.
    const float fraction = randomRotation ? static_cast<float>(Utility::RandomBelow(512)) / 512.0f : rotation;
    const float angle = fraction * 2.0f * 3.1415927f;
    uint8_t mirror = 0;
    // The draw happens only when both conditions hold, so a doodad with a fixed turn is never
    // mirrored here, even where mirroring is allowed.
    if (randomRotation && mirrorAllowed) mirror = Utility::RandomBelow(2) != 0 ? 1 : 0;
    const DoodadPlacement placement =
        MakeDoodadPlacement(filename, objectTypePath, point.x, point.y, mirror, angle, 1.0f);
    if (spawn) spawn(placement, placeExactly);
    // The hash takes the requested point and is updated even when no spawner is set. Where the
    // spawner finally puts the object has no influence on it.
    doodadHash = AddToDoodadHash(doodadHash, placement.filename, point.x, point.y);
}

}  // namespace

void PlaceDoodad(const DoodadChoice& choice, DoodadPoint point, bool placeExactly, bool mirrorAllowed,
                 const std::wstring& objectTypePath, const DoodadSpawner& spawn, uint32_t& doodadHash)
{
    Place(choice.filename, choice.rotation, choice.randomRotation, point, placeExactly, mirrorAllowed, objectTypePath,
          spawn, doodadHash);
}

void PlaceDoodad(const DoodadAllEntry& entry, DoodadPoint point, bool placeExactly, bool mirrorAllowed,
                 const std::wstring& objectTypePath, const DoodadSpawner& spawn, uint32_t& doodadHash)
{
    Place(entry.filename, entry.rotation, entry.randomRotation, point, placeExactly, mirrorAllowed, objectTypePath,
          spawn, doodadHash);
}

}  // namespace Terrain

// Filling a whole map.
#include <cmath>
#include <map>

#include "app/MathHelpers.h"
#include "app/Strings.h"
#include "file/FileAccess.h"
#include "file/PackFile.h"

namespace Terrain {

namespace {

constexpr float Pi = 3.1415927f;
constexpr float Turn = 6.2831855f;

// Runs `make` on the global state for a both-sided type, on the private one for a type
// of this map's side, and not at all for the other side.
template <class Make> void BySide(TileMap& map, const std::wstring& typePath, uint32_t& privateState, Make&& make)
{
    // Without an object factory there is no side to ask for, so the type counts as both-sided and
    // runs on the global state.
    const ObjectSide side = map.objectFactory != nullptr ? map.objectFactory->SideOf(typePath) : ObjectSide::Both;
    if (side == ObjectSide::Both) {
        make();
    } else if (MadeOnMap(side, map.isClientMap)) {
        // The scope has to be a named local so that it lasts through make(); a temporary would end
        // before the call. The state is passed by reference, and callers hand the same variable to
        // one entry after another.
        const Utility::ScopedRandomState scope(privateState);
        make();
    }
}


// What a tile entry is made as: its type name, else its type's path.
const std::wstring& EntryType(const TileObjectEntry& entry)
{
    return entry.typeName.empty() ? entry.typePath : entry.typeName;
}

// Replaces an orientation outside the valid range by 0. A negative value cast to unsigned also
// lands here: -1 becomes 4294967295 and so 0.
uint32_t Concrete(uint32_t orientation)
{
    return orientation < Utility::kOrientationCount ? orientation : 0;
}

// Fills one sub-graph in two passes: random candidate points by density, then the inner tile
// corners in row order. Both passes leave out points covered by a later sub-graph, so where
// sub-graphs overlap the later one decides.
void ScatterDoodads(GenerationContext& context, size_t index, const DoodadList& list, const DoodadSpawner& spawn)
{
    TileMap& map = context.tileMap;
    const SubGraphEntry& entry = context.subGraphs[index];
    const SubGraphPlacement& at = context.parameters.subGraphPlacements[index];
    const int32_t w = entry.width;
    const int32_t h = entry.height;
    const int32_t count = DoodadCandidateCount(w, h, list.maxDensity);
    for (int32_t n = 0; n < count; ++n) {
        // The y offset is drawn before the x offset, in separate statements that fix the order.
        // Swapping them would move the candidates. Both draws come before the checks below, so a
        // rejected candidate still uses them up. Rejected candidates are not retried, which makes
        // the count an upper limit.
        const int32_t dy = static_cast<int32_t>(Utility::RandomBelow(static_cast<uint32_t>(TileUnits * h)));
        const int32_t dx = static_cast<int32_t>(Utility::RandomBelow(static_cast<uint32_t>(TileUnits * w)));
        const Utility::Point point{TileUnits * at.x + dx, TileUnits * at.y + dy};
        if (!context.IsOutsideLaterSubGraphs(point, index)) continue;
        if (IsPointCrowded(map, point)) continue;
        const int32_t cx = point.x / TileUnits;
        const int32_t cy = point.y / TileUnits;
        const SubTileRef& cell = map.GetTile(cx, cy);
        if (!cell || (cell.subTile->flags & SubTile::DoodadFlag) == 0) continue;
        // Takes the ground at the nearest of the cell's four corners. With 23 units per cell, x =
        // 57 is cell 2 with remainder 11 and uses corner 2, while x = 58 has remainder 12 and uses
        // corner 3.
        const GroundTypeHandle ground =
            map.GetCorner(cx + (point.x % TileUnits > 11 ? 1 : 0), cy + (point.y % TileUnits > 11 ? 1 : 0));
        PlaceDoodad(ChooseDensityDoodad(list, ground), {point.x, point.y}, false, true, DoodadObjectTypePath, spawn,
                    context.doodadHash);
    }
    if (list.allGroups.empty() && list.defaultAllEntries.empty() && list.allEntries.empty()) return;
    // Starting at 1 and stopping before the size leaves out the corners on the sub-graph's border.
    // A 3 x 3 sub-graph has 2 x 2 = 4 corners visited.
    for (int32_t y = 1; y < h; ++y)
        for (int32_t x = 1; x < w; ++x) {
            const Utility::Point point{TileUnits * (at.x + x), TileUnits * (at.y + y)};
            if (!context.IsOutsideLaterSubGraphs(point, index)) continue;
            const GroundTypeHandle ground = map.GetCorner(at.x + x, at.y + y);
            const std::vector<DoodadAllEntry>* entries = &list.defaultAllEntries;
            // The default entries serve corners without a ground type. A ground type that the list
            // does not name gets no entries at all rather than the defaults.
            if (ground) {
                const auto found = list.allEntries.find(ground->data.name);
                entries = found != list.allEntries.end() ? &found->second : nullptr;
            }
            if (entries != nullptr)
                for (const DoodadAllEntry& all : *entries)
                    PlaceDoodad(all, {point.x, point.y}, true, false, DoodadObjectTypePath, spawn, context.doodadHash);
            // The group choice comes on top of the entries above and is made even when there were
            // none. Unlike them it may be mirrored.
            PlaceDoodad(ChooseAllGroupDoodad(list, ground), {point.x, point.y}, true, true, DoodadObjectTypePath, spawn,
                        context.doodadHash);
        }
}

// Room positions come in map cells and are turned into world units here, while the room size stays
// in cells, as SpawnObjectList expects.
void SpawnRoomDoodads(GenerationContext& context, uint32_t& privateState)
{
    ForEachPlacedRoom(context, [&](const RoomOnMap& placed) {
        SpawnObjectList(placed.room->doodads, context.tileMap, {TileUnits * placed.cell.x, TileUnits * placed.cell.y},
                        {placed.room->Width(), placed.room->Height()}, placed.orientation, placed.heightLevel,
                        privateState);
    });
}

}  // namespace

float TurnedAngle(uint32_t orientation, float angle)
{
    // Orientation 6 with an angle of pi / 2 gives 2 quarter turns (pi) plus the mirrored 3 pi / 2,
    // so 5 pi / 2, which the second loop brings back to pi / 2. The loops move one turn per step,
    // so the angle must be finite.
    float turned = static_cast<float>(orientation % 4) * Pi / 2.0f + (orientation >= 4 ? Turn - angle : angle);
    while (turned < 0.0f) turned += Turn;
    while (turned >= Turn) turned -= Turn;
    return turned;
}

void ForEachPlacedRoom(const GenerationContext& context, const std::function<void(const RoomOnMap&)>& visit)
{
    const TileMap& map = context.tileMap;
    const auto& placements = context.parameters.subGraphPlacements;
    // Placements of both kinds share one sequence, but their layouts are stored in two separate
    // lists, each with its own counter. Placements dungeon, outdoor, dungeon take roomLists[0],
    // outdoorGraphs[0] and roomLists[1]. A placement whose list has run out is skipped.
    size_t nextList = 0;
    size_t nextGraph = 0;
    for (size_t i = 0; i < placements.size() && i < context.subGraphs.size(); ++i) {
        const SubGraphPlacement& at = placements[i];
        if (at.isDungeon) {
            if (nextList >= context.parameters.roomLists.size()) continue;
            const RoomList& list = *context.parameters.roomLists[nextList++];
            const MasterFileHandle& master = context.subGraphs[i].master;
            // Neighbouring rooms share their overlap, so the step is the room unit less that
            // overlap. With a unit of 10 and an overlap of 1, rooms 0, 1 and 2 start 0, 9 and 18
            // cells from the placement. The master file's values win over the list's own.
            const int32_t step = master ? static_cast<int32_t>(master->data.roomUnitSize - master->data.roomOverlap)
                                        : static_cast<int32_t>(list.roomUnitSize - list.roomOverlap);
            // Rooms on the grid stand at room-unit steps, whole rooms placed by tiling at
            // their cells.
            auto visitAt = [&](int32_t unit) {
                // The unit is captured by value because the returned visitor outlives visitAt's
                // parameter. The references it holds belong to the enclosing call and stay valid
                // while the records are visited.
                return [&, unit](const RoomInstance& room) {
                    if (!room.room) return;
                    visit({&room.room->data,
                           {unit * static_cast<int32_t>(room.x) + at.x, unit * static_cast<int32_t>(room.y) + at.y},
                           Concrete(room.orientation),
                           room.heightOffset});
                };
            };
            VisitTerrainRecords(list, visitAt(step));
            VisitTilePositionedTerrainRecords(list, visitAt(1));
        } else {
            if (nextGraph >= context.parameters.outdoorGraphs.size()) continue;
            const OutdoorGraph& graph = *context.parameters.outdoorGraphs[nextGraph++];
            for (const auto& placed : graph.placedRooms) {
                if (!placed.room) continue;
                const Room& room = placed.room->data;
                const uint32_t o = Concrete(static_cast<uint32_t>(placed.orientation));
                // The map cell where the room's own first cell lands under the orientation.
                const Utility::Point first = Utility::OrientPoint({0, 0}, o, room.Width(), room.Height());
                const int32_t mx = placed.x + at.x + first.x;
                const int32_t my = placed.y + at.y + first.y;
                const int32_t base = room.tiles.empty() ? 0 : room.tiles[0].baseHeight;
                // The height level is how far the placed room sits above its own data: the map's
                // level at the room's first cell, less that cell's base height in the room. Map
                // level 5 over base height 2 gives 3.
                visit({&room, {placed.x + at.x, placed.y + at.y}, o, map.GetHeightLevel(mx, my) - base});
            }
        }
    }
}

int32_t DoodadCandidateCount(int32_t width, int32_t height, float maxDensity)
{
    // For 12 x 10 tiles at density 0.02 this is 2.4 + 0.5, rounded down to 2. The order of the
    // multiplications matters, since single precision can round differently when they are
    // regrouped.
    const float count = std::floor(static_cast<float>(width) * maxDensity * static_cast<float>(height) + 0.5f);
    // A negative density ends as 0, so the candidate loop does not run.
    return std::max(Utility::CheckedFloatToInt<int32_t>(count), 0);
}

void GenerateDoodads(GenerationContext& context)
{
    TileMap& map = context.tileMap;
    // This return also leaves out the rooms' doodads, whatever their own types are, and leaves the
    // hash and the generator untouched.
    if (map.objectFactory != nullptr && !MadeOnMap(map.objectFactory->SideOf(DoodadObjectTypePath), map.isClientMap))
        return;
    const DoodadSpawner spawn = [&map](const DoodadPlacement& placement, bool placeExactly) {
        map.SpawnTileObject(placement, placeExactly);
    };
    for (size_t i = 0; i < context.subGraphs.size() && i < context.parameters.subGraphPlacements.size(); ++i) {
        const MasterFileHandle& master = context.subGraphs[i].master;
        if (!master || master->data.doodads.empty()) continue;
        const DoodadListHandle list = GetDoodadsResource(master->data.doodads);
        ScatterDoodads(context, i, list->data, spawn);
    }
    // The copy is taken after the scattering, so it starts from the state that left behind.
    // One-sided room doodads advance this copy, which keeps the global sequence independent of
    // which side the map is for.
    uint32_t privateState = Utility::GetRandomState();
    SpawnRoomDoodads(context, privateState);
}

void SpawnObjectList(const std::vector<DoodadPlacement>& list, TileMap& map, Utility::Point worldPosition,
                     Utility::Point roomCells, uint32_t orientation, int32_t heightLevel, uint32_t& privateState)
{
    const bool mirrored = orientation >= 4;
    for (const DoodadPlacement& doodad : list)
        BySide(map, doodad.objectTypePath, privateState, [&] {
            DoodadPlacement placed = doodad;
            // The point is turned inside the room's rectangle, so the size must be in the same
            // world units as the doodad's position and be that of the unturned room.
            const Utility::Point turned = Utility::OrientPoint({doodad.x, doodad.y}, orientation,
                                                               TileUnits * roomCells.x, TileUnits * roomCells.y);
            placed.x = worldPosition.x + turned.x;
            placed.y = worldPosition.y + turned.y;
            placed.angle = TurnedAngle(orientation, doodad.angle);
            // Two mirrorings cancel out: a flipped doodad in a mirrored room comes out unflipped,
            // and an unflipped one comes out flipped.
            placed.flip = static_cast<uint8_t>((doodad.flip != 0) != mirrored);
            // The height is lowered by the level times the storey height times 7.8125. With a
            // storey height of 8, level 2 takes off 125. Doodads without a fixed height keep the
            // field as it was.
            if (placed.hasFixedHeight)
                placed.fixedHeight = doodad.fixedHeight - static_cast<float>(heightLevel) *
                                                              static_cast<float>(CurrentStoreyHeight) * 7.8125f;
            map.SpawnTileObject(placed, true);
        });
}

// Works with two positions for the same entry: the integer world point serves the checks, and the
// finer float position goes into the pose. Both are turned with the tile group. A failed check
// drops the entry without trying another place.
void SpawnTileObjectEntry(const TileObjectEntry& entry, TileMap& map, Utility::Point origin,
                          const GenerationParameters& parameters)
{
    if (map.objectFactory == nullptr) return;
    const uint32_t o = map.GetOrientation(origin.x, origin.y);
    const Utility::Point size = map.GetTileGroupSize(origin.x, origin.y);
    const Utility::Point turned =
        Utility::OrientPoint({entry.worldX, entry.worldY}, o, TileUnits * size.x, TileUnits * size.y);
    const Utility::Point point{TileUnits * origin.x + turned.x, TileUnits * origin.y + turned.y};
    // Types with "Spawner" in their name need free ground: neither the origin cell's first corner
    // nor its opposite one may be extended, the grid value at the point must not be 0, and no
    // object may stand too close.
    if (EntryType(entry).find(L"Spawner") != std::wstring::npos) {
        if (map.IsCornerExtended(origin.x, origin.y) || map.IsCornerExtended(origin.x + 1, origin.y + 1)) return;
        if (map.GetGridLayerValue(point.x, point.y, 0) == 0) return;
        constexpr int32_t Reach = 4;
        const bool near = map.ForEachTileInRect(
            (point.x - Reach) / TileUnits, (point.y - Reach) / TileUnits, (point.x + Reach) / TileUnits,
            (point.y + Reach) / TileUnits, {BucketKind::Blocking, BucketKind::NotBlocking}, [&](TileObject& object) {
                // The distance is the larger of the two axis distances. An object of size 3 that
                // is 5 and 2 units away gives 5 - 3 = 2 and does not count as near; at 3 and 2
                // units it gives 0 and does.
                const int32_t distance =
                    std::max(std::abs(object.TileX() - point.x), std::abs(object.TileY() - point.y));
                return distance - object.TileSize() < 1;
            });
        if (near) return;
    }
    if (!map.Contains(point.x, point.y)) return;
    // The pose uses 250 units per cell against 23 for the point above, so the group size is scaled
    // to match before turning.
    const Utility::PointF at = Utility::OrientPoint(Utility::PointF{entry.x, entry.y}, o,
                                                    static_cast<uint32_t>(250 * size.x), static_cast<uint32_t>(250 * size.y));
    MapObjectPose pose;
    pose.x = at.x + 250.0f * static_cast<float>(origin.x);
    pose.y = at.y + 250.0f * static_cast<float>(origin.y);
    pose.angle = TurnedAngle(o, entry.value3);
    pose.mirror = o >= 4;
    pose.hasHeight = true;
    pose.height = entry.value4 - static_cast<float>(map.GetHeightLevel(origin.x, origin.y)) *
                                     static_cast<float>(CurrentStoreyHeight) * 7.8125f;
    TileObject* made = map.objectFactory->CreateObject(EntryType(entry), entry.objectType, std::wstring(), pose, true);
    // The factory may hand back no object, and then the map is not told.
    if (made != nullptr) map.OnSpawnerObject(*made, map.GetCellTags(origin.x, origin.y), parameters);
}

void SpawnTileObjects(TileMap& map, GenerationParameters& parameters)
{
    // One private copy serves the whole map. Sound emitters and one-sided objects advance it in
    // turn, in row order.
    uint32_t privateState = Utility::GetRandomState();
    // Reskinned object lists already read, by path, so that a tile used many times is parsed once.
    // Adding to the map does not move its elements, so pointers to the lists stay valid. Paths
    // without a file are not remembered and are checked again.
    std::map<std::wstring, std::vector<TileObjectEntry>> alternatives;
    for (int32_t y = 0; y < map.Height(); ++y)
        for (int32_t x = 0; x < map.Width(); ++x) {
            const SubTileRef& cell = map.GetTile(x, y);
            // A tile covering several cells is handled once, at its group's origin cell; its other
            // cells are skipped here.
            if (!cell || !(map.GetGroupOrigin(x, y) == Utility::Point{x, y})) continue;
            const Tile& tile = *cell.subTile->tile;
            const Utility::Point size = map.GetTileGroupSize(x, y);
            if (tile.extra && map.isClientMap) {
                const Utility::ScopedRandomState scope(privateState);
                // The emitter stands at the middle of the tile group. A group 2 cells wide at x =
                // 3 gives 69 + 23 = 92.
                map.AddSoundEmitter({TileUnits * x + (TileUnits * size.x) / 2, TileUnits * y + (TileUnits * size.y) / 2},
                                    *tile.extra);
            }
            if (!tile.objects) continue;
            const std::vector<TileObjectEntry>* objects = tile.objects.get();
            if (!map.reskin.empty()) {
                const std::wstring own = GetTileObjectListFile(tile);
                const size_t slash = own.rfind(L'/');
                if (slash != std::wstring::npos) {
                    const std::wstring folder = own.substr(0, slash + 1);
                    // With reskin "snow", the list "a/b/c" is looked for at
                    // "a/b/alttiles/snow/snow_c". If that file does not exist, the tile's own list
                    // is used.
                    const std::wstring path =
                        folder + L"alttiles/" + map.reskin + L"/" + map.reskin + L"_" + own.substr(slash + 1);
                    auto found = alternatives.find(path);
                    if (found == alternatives.end() && File::FileExists(path, File::ProcessPack())) {
                        std::vector<TileObjectEntry> list;
                        ReadTileObjectList(path, list, folder, map.reskin + L"_");
                        found = alternatives.emplace(path, std::move(list)).first;
                    }
                    if (found != alternatives.end()) objects = &found->second;
                }
            }
            for (const TileObjectEntry& entry : *objects)
                BySide(map, EntryType(entry), privateState,
                       [&] { SpawnTileObjectEntry(entry, map, {x, y}, parameters); });
        }
}

}  // namespace Terrain
