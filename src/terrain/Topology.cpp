// The topology kinds and the preparation of their sub-graphs.
#include "terrain/Topology.h"

#include <algorithm>
#include <bit>
#include <locale>
#include <map>
#include <sstream>

#include "app/Random.h"
#include "terrain/GenerationErrors.h"

namespace Terrain::Generation {

namespace {

// Turns a dungeon graph, an outdoor graph or a room list into sub-graph entries with matching
// placements, then drives the installed layout steps over them. Both graph kinds walk the
// sub-graph list by index, because preparing a dungeon graph can append further sub-graphs that
// the same loop then reaches. Entry i and placement i describe the same sub-graph, so the two
// lists must grow together. Graph resources are copied before the random choices change them. The
// tile map, the pending golden chest and the dungeon fill flag are shared through the context; a
// context without layout steps fails on first use.
LayoutSteps& Layouts(GenerationContext& context)
{
    if (context.layouts == nullptr) throw CriticalTerrainGenerationError() << L"No layout steps are installed";
    return *context.layouts;
}

// The tile set and the storey height are shared by the whole generation, so the sub-graph prepared
// last decides them. A master that names no tile set leaves the loaded one in place, while the
// storey height is overwritten regardless.
void UseMasterSettings(GenerationContext& context, const MasterFile& master)
{
    if (!master.tileSet.empty()) context.tileSet.Load(master.tileSet);
    CurrentStoreyHeight = master.storeyHeight;
}

uint32_t RoomStep(const MasterFile& master)
{
    return master.roomUnitSize - master.roomOverlap;
}

// A graph whose room grid or map would be larger than a map can be is bad content, not
// a reason to run out of memory.
void CheckDungeonGraphSize(const DungeonGraph& graph, const MasterFile& master, const std::wstring& path)
{
    // Signed 64-bit values let an overlap larger than the unit show up as a negative step instead
    // of wrapping. With unit 10, overlap 2, buffer 5 and 4 units, the width is 2 + 4 * 8 + 10 = 44
    // cells.
    const int64_t step = int64_t(master.roomUnitSize) - int64_t(master.roomOverlap);
    const int64_t border = 2 * int64_t(master.outerBufferSize);
    const int64_t width = int64_t(master.roomOverlap) + int64_t(graph.width) * step + border;
    const int64_t height = int64_t(master.roomOverlap) + int64_t(graph.height) * step + border;
    if (graph.width > MaxRoomGridSide || graph.height > MaxRoomGridSide || step < 0 || width > MaxTileMapSide ||
        height > MaxTileMapSide || width * height >= MaxTileMapCells)
        throw CriticalTerrainGenerationError() << L"Graph too large for a map: " << path;
}

}  // namespace

// Neighbouring units share their overlap, so each unit adds only its size less the overlap, and
// one overlap is left at the end. Three units of 10 with overlap 2 give 2 + 3 * 8 = 26. The
// overlap must not exceed the unit size, or the unsigned subtraction wraps.
int32_t RoomGridCells(uint32_t units, uint32_t unitSize, uint32_t overlap)
{
    return static_cast<int32_t>(overlap + units * (unitSize - overlap));
}

uint32_t ScaleOutdoorSide(uint32_t side, uint32_t sizePercent)
{
    // The 64-bit product keeps a large side from overflowing before the division. Side 50 at 125 %
    // gives 62, which leaves 2 and goes up to 63; a scaled 61 leaves 1 and goes down to 60. A
    // scaled side of 1 becomes 0.
    uint32_t scaled = static_cast<uint32_t>(uint64_t(side) * sizePercent / 100);
    if (scaled % 3 == 2) return scaled + 1;
    return scaled - scaled % 3;
}

uint32_t DrawShuffleIndex(uint32_t remaining)
{
    // Takes just enough bits for the largest index and redraws values out of range, which keeps
    // the indexes equally likely where a modulo would favour low ones. For 5 remaining, 3 bits
    // give 0 to 7, and 5, 6 and 7 are drawn again. The count must be at least 1: nothing is below
    // 0, so the loop would not end.
    const uint32_t bits = static_cast<uint32_t>(std::bit_width(remaining - 1));
    for (;;) {
        const uint32_t value = Utility::RandomBits(bits);
        if (value < remaining) return value;
    }
}

// The underscore is looked for only after the last forward slash, so one in a folder name does not
// cut the path. "Rooms/crypt_small.arl" gives "Metadata/Terrain/crypt/master.tsi". Without an
// underscore the whole file name, extension included, becomes the folder.
std::wstring RoomListMasterPath(const std::wstring& path)
{
    const size_t slash = path.rfind(L'/');
    std::wstring name = slash == std::wstring::npos ? path : path.substr(slash + 1);
    const size_t underscore = name.find(L'_');
    if (underscore != std::wstring::npos) name.resize(underscore);
    return L"Metadata/Terrain/" + name + L"/master.tsi";
}

void SelectGoldenChestNode(TerrainGraph& graph, uint8_t& goldenChestPending)
{
    std::vector<GraphNode*> candidates;
    for (const auto& node : graph.nodes)
        if (std::find(node->descriptions.begin(), node->descriptions.end(), L"goldenchest") != node->descriptions.end())
            candidates.push_back(node.get());
    // Leaving here keeps the pending flag set, so a later sub-graph that has a candidate can still
    // take the chest.
    if (candidates.empty()) return;
    ShuffleForward(candidates);
    size_t first = 0;
    if (goldenChestPending) {
        goldenChestPending = 0;
        // 100 survives any draw below 100 and 0 survives none, so this choice must be made before
        // existence is rolled.
        candidates[0]->existPercent = 100;
        candidates[0]->descriptions = {L"accessible"};
        first = 1;
    }
    for (size_t k = first; k < candidates.size(); ++k) {
        candidates[k]->existPercent = 0;
        candidates[k]->descriptions.clear();
    }
}

int32_t UniqueGroupOf(const GraphNode& node)
{
    static constexpr std::wstring_view Unique = L"unique";
    for (const auto& description : node.descriptions) {
        // The first description with the prefix settles the answer; later ones are not read.
        // "unique 7" gives 7, "unique" and "unique0" share group 0, and "uniquex" gives -1.
        // "unique-3" gives -3, which the existence roll treats as no group.
        if (!description.starts_with(Unique)) continue;
        if (description.size() == Unique.size()) return 0;
        std::wistringstream tail(description.substr(Unique.size()));
        // The classic locale keeps number parsing independent of the locale set for the program.
        tail.imbue(std::locale::classic());
        int32_t group = 0;
        if (!(tail >> group)) return -1;
        return group;
    }
    return -1;
}

void RollGraphExistence(TerrainGraph& graph)
{
    std::vector<GraphNode*> removals;
    // Ordered by group number; a large number makes no long list.
    std::map<int32_t, std::vector<GraphNode*>> groups;
    for (const auto& node : graph.nodes) {
        // The draw is made even for 0 and 100 %, so the number of draws does not depend on the
        // percentages. A node that fails is skipped before grouping and so cannot be the one its
        // group keeps.
        if (Utility::RandomBelow(100) >= node->existPercent) {
            removals.push_back(node.get());
            continue;
        }
        const int32_t group = UniqueGroupOf(*node);
        if (group >= 0) groups[group].push_back(node.get());
    }
    for (auto& [group, members] : groups) {
        ShuffleForward(members);
        // A group exists only once a member was added, so there is a first element to keep. A
        // group of one removes nothing and its shuffle draws nothing.
        removals.insert(removals.end(), members.begin() + 1, members.end());
    }
    std::vector<GraphEdge*> edgeRemovals;
    for (const auto& edge : graph.edges)
        if (Utility::RandomBelow(100) >= edge->existPercent) edgeRemovals.push_back(edge.get());
    for (GraphEdge* edge : edgeRemovals) graph.RemoveEdge(edge);
    for (GraphNode* node : removals) graph.RemoveNode(node);
}

void GenerateFromDungeonGraph(const std::wstring& path, GenerationContext& context)
{
    context.dungeonFillFlag = 0;
    context.subGraphs.push_back({0, 0, path, {}});
    context.parameters.subGraphPlacements.push_back({0, 0, 1});
    // The size is read again on each turn because the call may append sub-graphs; a range-based
    // loop would not be sound while the list grows.
    for (size_t i = 0; i < context.subGraphs.size(); ++i) PrepareDungeonSubGraph(context, i);
    // Skipping validation also skips the outside fill and the completion of the map, not just the
    // walkable check.
    if (context.parameters.skipValidation) return;
    const SubGraphEntry& first = context.subGraphs[0];
    const SubGraphPlacement& at = context.parameters.subGraphPlacements[0];
    const MapRect view{at.x, at.y, first.width, first.height};
    LayoutSteps& layouts = Layouts(context);
    const MasterFile& master = first.master->data;
    if (!master.outerGroundType.empty())
        layouts.FillDungeonOutside(context, view, GetGroundTypeResource(master.outerGroundType),
                                   master.fillTiles.empty() ? FillTilesHandle() : GetFillTilesResource(master.fillTiles),
                                   context.dungeonFillFlag);
    layouts.CompleteTileMap(context, first.master, view);
    layouts.CheckWalkableArea(context, {0, 0, context.tileMap.Width(), context.tileMap.Height()});
}

void GenerateFromTileGraph(const std::wstring& path, GenerationContext& context)
{
    context.subGraphs.push_back({0, 0, path, {}});
    context.parameters.subGraphPlacements.push_back({0, 0, 0});
    for (size_t i = 0; i < context.subGraphs.size(); ++i) {
        if (context.parameters.subGraphPlacements[i].isDungeon)
            PrepareDungeonSubGraph(context, i);
        else
            LayoutOutdoorSubGraph(context, i);
    }
}

void GenerateFromRoomList(GenerationContext& context, const std::wstring& path)
{
    auto list = std::make_shared<RoomList>();
    ReadRoomList(*list, path);
    context.parameters.roomLists.push_back(list);
    const MasterFileHandle master = GetMasterResource(RoomListMasterPath(path));
    const MasterFile& m = master->data;
    const int32_t buffer = static_cast<int32_t>(m.outerBufferSize);
    context.parameters.outerBufferSize = buffer;
    const int32_t width = RoomGridCells(list->gridWidth, m.roomUnitSize, m.roomOverlap);
    const int32_t height = RoomGridCells(list->gridHeight, m.roomUnitSize, m.roomOverlap);
    // The size and master are already known here, so the entry is complete from the start and no
    // preparation step follows. The size percentage is not applied to a fixed list.
    context.subGraphs.push_back({width, height, path, master});
    context.parameters.subGraphPlacements.push_back({buffer, buffer, 1});
    UseMasterSettings(context, m);
    context.tileMap.SetSize(width + 2 * buffer, height + 2 * buffer);
    context.tileMap.cornerCheck = false;
    // The list was appended above: tiling it must not append it again.
    DungeonTiling tiling;
    tiling.master = master;
    tiling.rooms = list;
    tiling.view = {buffer, buffer, width, height};
    context.dungeonFillFlag |= Layouts(context).TileDungeonRooms(context, tiling);
}

void PrepareDungeonSubGraph(GenerationContext& context, size_t index)
{
    // Copied by value, so the path stays usable when sub-graphs are appended at the end.
    const std::wstring path = context.subGraphs[index].graphPath;
    // The changes below go into this copy; the loaded resource keeps its size, nodes and
    // percentages for the next use.
    DungeonGraph copy(GetDungeonGraphResource(path)->data);
    copy.width = static_cast<uint32_t>(uint64_t(copy.width) * context.sizePercent / 100);
    copy.height = static_cast<uint32_t>(uint64_t(copy.height) * context.sizePercent / 100);
    SelectGoldenChestNode(copy, context.goldenChestPending);
    RollGraphExistence(copy);
    if (context.isLabyrinth) Layouts(context).ApplyLabyrinth(context, copy);
    if (copy.masterFile.empty()) throw CriticalTerrainGenerationError() << L"No master file specified by " << path;
    const MasterFileHandle master = GetMasterResource(copy.masterFile);
    const MasterFile& m = master->data;
    // The check comes after scaling and the labyrinth step, which may both alter the graph, and
    // before any cell count is narrowed to 32 bits or the map is sized.
    CheckDungeonGraphSize(copy, m, path);
    SubGraphEntry& entry = context.subGraphs[index];
    entry.master = master;
    context.tileMap.reskin = m.reskin;
    entry.width = RoomGridCells(copy.width, m.roomUnitSize, m.roomOverlap);
    entry.height = RoomGridCells(copy.height, m.roomUnitSize, m.roomOverlap);
    SubGraphPlacement& placement = context.parameters.subGraphPlacements[index];
    const int32_t buffer = static_cast<int32_t>(m.outerBufferSize);
    // The first sub-graph sizes the map and the others must fit inside it. A nested one arrives
    // with the map position of its room and moves in by its own master's buffer: parent at 5, step
    // 8 and room x 2 give 21, and a buffer of 3 makes it 24.
    if (index > 0) {
        placement.x += buffer;
        placement.y += buffer;
        if (int64_t(context.tileMap.Width()) < int64_t(placement.x) + entry.width ||
            int64_t(context.tileMap.Height()) < int64_t(placement.y) + entry.height)
            throw CriticalTerrainGenerationError() << L"Sub-graph is larger than container graph";
    } else {
        placement.x = placement.y = buffer;
        context.parameters.outerBufferSize = buffer;
        context.tileMap.SetSize(entry.width + 2 * buffer, entry.height + 2 * buffer);
    }
    const SubGraphPlacement at = placement;

    // Laying the graph out.
    if (copy.masterFile.empty()) throw CriticalTerrainGenerationError() << L"No master file specified by graph";
    UseMasterSettings(context, m);
    const RoomSetHandle roomSet = m.roomSet.empty() ? RoomSetHandle() : GetRoomSetResource(m.roomSet);
    LayoutSteps& layouts = Layouts(context);
    DungeonRoomLayout layout = layouts.PlaceDungeonRooms(context, copy, master, roomSet, at, path);
    if (layout.rooms) {
        context.parameters.roomLists.push_back(layout.rooms);
        DungeonTiling tiling;
        tiling.master = master;
        tiling.rooms = layout.rooms;
        tiling.view = {at.x, at.y, RoomGridCells(layout.rooms->gridWidth, m.roomUnitSize, m.roomOverlap),
                       RoomGridCells(layout.rooms->gridHeight, m.roomUnitSize, m.roomOverlap)};
        tiling.bottomGroundType = copy.bottomGroundType;
        tiling.topGroundType = copy.topGroundType;
        tiling.defaultGroundType = copy.defaultGroundType;
        context.dungeonFillFlag |= layouts.TileDungeonRooms(context, tiling);
    }
    // Raised only after any rooms that were returned have been listed and tiled, so a failed
    // placement still leaves them in the context.
    if (!layout.error.empty()) throw CriticalTerrainGenerationError() << layout.error;
    const int32_t step = static_cast<int32_t>(RoomStep(m));
    for (const SubGraphRoom& room : layout.subGraphRooms) {
        if (room.graphPath.empty()) continue;
        context.subGraphs.push_back({0, 0, room.graphPath, {}});
        // Node grid positions become map cells by the room step plus this graph's origin. The new
        // entry's own buffer is added later, when the loop prepares it.
        context.parameters.subGraphPlacements.push_back({step * room.x + at.x, step * room.y + at.y, 1});
    }
}

void LayoutOutdoorSubGraph(GenerationContext& context, size_t index)
{
    const std::wstring path = context.subGraphs[index].graphPath;
    auto copy = std::make_shared<OutdoorGraph>(GetOutdoorGraphResource(path)->data);
    const uint32_t w = ScaleOutdoorSide(copy->width, context.sizePercent);
    const uint32_t h = ScaleOutdoorSide(copy->height, context.sizePercent);
    // The layout works on the graph at the area's size.
    copy->width = w;
    copy->height = h;
    // Existence is not rolled in this function; the changed percentages travel with the copy into
    // the outdoor layout.
    SelectGoldenChestNode(*copy, context.goldenChestPending);
    if (copy->masterFile.empty()) throw CriticalTerrainGenerationError() << L"No master file specified by " << path;
    const MasterFileHandle master = GetMasterResource(copy->masterFile);
    const MasterFile& m = master->data;
    SubGraphEntry& entry = context.subGraphs[index];
    entry.master = master;
    entry.width = static_cast<int32_t>(w);
    entry.height = static_cast<int32_t>(h);
    const int32_t buffer = static_cast<int32_t>(m.outerBufferSize);
    context.parameters.outerBufferSize = buffer;
    context.parameters.subGraphPlacements[index].x = buffer;
    context.parameters.subGraphPlacements[index].y = buffer;
    context.tileMap.reskin = m.reskin;
    UseMasterSettings(context, m);
    const FillTilesHandle fillTiles = m.fillTiles.empty() ? FillTilesHandle() : GetFillTilesResource(m.fillTiles);
    const RoomSetHandle roomSet = m.roomSet.empty() ? RoomSetHandle() : GetRoomSetResource(m.roomSet);
    context.tileMap.SetSize(entry.width + 2 * buffer, entry.height + 2 * buffer);
    const MapRect view{buffer, buffer, entry.width, entry.height};
    context.tileMap.cornerCheck = true;
    LayoutSteps& layouts = Layouts(context);
    layouts.RunOutdoorLayout(context, *copy, view, fillTiles, roomSet);
    layouts.CompleteTileMap(context, context.subGraphs[0].master, view);
    const int32_t shift = TileUnits * buffer;
    // The nodes move by the border only after the layout has worked on the graph, from positions
    // relative to the graph to positions in the bordered map. Shifting earlier would hand the
    // layout moved nodes.
    for (auto& node : copy->nodes) {
        node->x += shift;
        node->y += shift;
    }
    // The graph is recorded last, so a layout that throws leaves no entry for it.
    context.parameters.outdoorGraphs.push_back(std::move(copy));
}

}  // namespace Terrain::Generation
