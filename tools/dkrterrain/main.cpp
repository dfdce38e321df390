// dkrterrain: looks inside terrain content files with the readers the game uses.
//   dkrterrain check [--pack PACK] PATH [--kind KIND] [--orientation O]
// loads PATH through its cached getter (from the pack when it holds the path, else from
// the disk below the current folder) and prints the record's fields, one key=value line
// each. The extension picks the reader (.gt .et .tsi .gft .dgr .tgr .tdt .tgt .tmd .arm .arl
// .rs); --kind names it (gt et tsi gft dgr tgr ecf tdt tgt tmd tileset arm arl rs doodads materials
// critters decals), as edge combination files, tile set lists and the decoration files have
// no extension of their own. Materials lists and decal sets print the material, layer and
// atlas paths they name; the renderer's files themselves are not read. --orientation O (0-7) prints a tile's key turned.
//   dkrterrain map [--pack PACK] SCRIPT
// places the tiles a script names ("size W H", then "tile PATH X Y O LEVEL" lines) into
// a tile map, validates it, builds its layers and prints the tile hash, the verdict and
// both layers as digits.
//   dkrterrain prepare [--pack PACK] --topology FILE.tgr --seed N [--stage prepared|regions]
// prepares an outdoor graph for layout from the seed and prints it (see Prepare.cpp).
//   dkrterrain walk X0 Y0 X1 Y1
// prints the cells of the 4-connected line between two cells, one "X Y" line each.
//   dkrterrain gen [--pack PACK] --area AREA --seed N [--png FILE --layer tiles|walk|height] [--grid]
//                  [--topology PATH] [--dump FILE] [--stat ID=VALUE]...
// generates the world area AREA (its Id) from the seed on the base map and prints the
// attempts, both hashes, the objects made by type, the time of each step (and of the
// outdoor layout's steps) and the map as text (see Gen.cpp); --png draws the tiles, the
// walk layer or the heights; --grid then prints the room grid of each dungeon sub-graph
// with its instances and slots; --topology lays out a ".arl", ".dgr" or ".tgr" in place
// of the area's topology; --dump writes every tiled cell and the walk layer to FILE;
// --stat gives one of the world's area stats generation reads (1041 the size increase
// in percent, 1042 a labyrinth when not 0), each id once.
//   dkrterrain voronoi [FILE]
// reads sites as "X Y" lines (unit-square coordinates) from FILE or standard input and
// prints the clipped Voronoi edges ("edge A B X1 Y1 X2 Y2", A and B the sites' line
// indices) and then the vertex points ("vertex X Y"), six decimals each.
//   dkrterrain hash fold TEXT | hash combine V...
// prints the area hashes' fold of TEXT or combination of the unsigned values.
#include "app/Hashes.h"
#include <algorithm>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "support/ToolArgs.h"
#include "support/ToolPack.h"
#include "support/ToolUsage.h"
#include "Resource/ResourceManager.h"
#include "file/PackFile.h"
#include "platform/Text.h"
#include "terrain/CritterSet.h"
#include "terrain/DecalSet.h"
#include "terrain/DoodadList.h"
#include "terrain/EdgeCombination.h"
#include "terrain/MaterialsList.h"
#include "terrain/EdgeType.h"
#include "terrain/FillTiles.h"
#include "terrain/GroundType.h"
#include "terrain/MasterFile.h"
#include "terrain/Room.h"
#include "terrain/RoomList.h"
#include "terrain/RoomSet.h"
#include "terrain/GenerationErrors.h"
#include "terrain/TerrainGraph.h"
#include "terrain/Tile.h"
#include "terrain/TileMap.h"
#include "terrain/TileMapValidation.h"
#include "terrain/TileSet.h"
#include "terrain/dungeon/NodeSides.h"
#include "Gen.h"
#include "Prepare.h"
#include "Voronoi.h"

#include <fstream>
#include <sstream>

namespace {

using namespace Terrain;

// Each pair holds a command's arguments and its one-line description, and the text after the list
// closes the usage. main prints it through Help when help is asked for and through Bad on a
// UsageError. The option and kind names here repeat those the parsers and Kinds accept, so a
// change to either needs the other.
const Tools::ToolUsage kUsage("dkrterrain", {
    {"check [--pack PACK] PATH [--kind KIND] [--orientation 0-7]", "a terrain file's record, one key=value line a field"},
    {"map [--pack PACK] SCRIPT", "a tile map placed from a script: its hash, verdict and layers"},
    {"gen [--pack PACK] --area AREA --seed N [--png FILE --layer tiles|walk|height] [--grid] [--topology PATH] "
     "[--dump FILE] [--stat ID=VALUE]...",
     "a world area generated from a seed"},
    {"prepare [--pack PACK] --topology FILE.tgr --seed N [--stage prepared|regions]", "an outdoor graph prepared"},
    {"walk X0 Y0 X1 Y1", "the cells of the 4-connected line between two cells"},
    {"voronoi [FILE]", "the clipped Voronoi edges and vertices of sites"},
    {"hash fold TEXT | combine V...", "the area hashes' fold of a text or combination of values"},
}, "KIND: gt et tsi gft dgr tgr ecf tdt tgt tmd tileset arm arl rs doodads materials critters decals (else the\n"
   "path's extension chooses)");

// The orientation --orientation gives, or none.
uint32_t gOrientation = Utility::kAnyOrientation;

// Thrown for a malformed command line. It does not derive from std::exception, so main's two
// handlers stay distinct: this one prints the usage, while the other prints a message and returns
// 1.
struct UsageError {};

std::string Text(std::wstring_view text)
{
    return Platform::Utf8FromWide(text);
}

// The 64-bit parameter holds signed and unsigned 32-bit fields without loss, and a flag or
// byte-sized field prints as a number instead of a character.
std::string Number(int64_t value)
{
    return std::to_string(value);
}

// A handle prints the path it was loaded from, empty when unset.
std::string PathOf(const Resource::ResourceHandle& handle)
{
    // The name is read only from a set handle, so an unset one leaves an empty field instead of
    // being dereferenced.
    return handle ? Text(handle.Get()->Name()) : std::string();
}

// Formats a range in its own iteration order as "[a,b]", and an empty one as "[]". A hash map
// passed here would print in an unstable order, which is why the printers below go through
// SortedKeys for those.
template <class Items, class Format> std::string List(const Items& items, Format format)
{
    std::string out = "[";
    bool first = true;
    for (const auto& item : items) {
        out += (first ? "" : ",") + format(item);
        first = false;
    }
    return out + "]";
}

// Fields are told apart by position, so an empty one keeps its place: "a", "" and "c" give "a::c".
// Adding a field in the middle of a caller's list shifts those after it for whoever reads the
// output.
std::string Joined(const std::vector<std::string>& fields)
{
    std::string out;
    for (size_t i = 0; i < fields.size(); ++i) out += (i ? ":" : "") + fields[i];
    return out;
}

// The printers in this file send their record fields through here, which keeps the output at one
// key=value line a field.
void Print(const std::string& key, const std::string& value)
{
    std::cout << key << '=' << value << '\n';
}

void PrintGroundType(const std::wstring& path)
{
    const GroundType& g = GetGroundTypeResource(path)->data;
    Print("name", Text(g.name));
    Print("material_kind", Number(g.materialKind));
    Print("flag_1", Number(g.flag1));
    Print("flag_2", Number(g.flag2));
    Print("flag_3", Number(g.flag3));
    Print("flag_4", Number(g.flag4));
    Print("flag_5", Number(g.flag5));
}

void PrintEdgeType(const std::wstring& path)
{
    const EdgeType& e = GetEdgeTypeResource(path)->data;
    Print("name", Text(e.name));
    Print("ground_type_a", PathOf(e.groundTypeA));
    Print("ground_type_b", PathOf(e.groundTypeB));
    Print("third_ground_type", PathOf(e.thirdGroundType));
    Print("inner_split_edge_a", PathOf(e.innerSplitEdgeA));
    Print("inner_split_edge_b", PathOf(e.innerSplitEdgeB));
    Print("inner_chirality_a", Number(e.innerChiralityA));
    Print("inner_chirality_b", Number(e.innerChiralityB));
    Print("virtual", Number(e.isVirtual));
    Print("edge_flag", Number(e.edgeFlag));
    Print("wall", Number(e.wall));
    Print("optional_flag_1", Number(e.optionalFlag1));
    Print("optional_flag_2", Number(e.optionalFlag2));
    Print("virtual_value_1", Number(e.virtualValue1));
    Print("virtual_value_2", Number(e.virtualValue2));
    Print("size", Number(e.size));
    // The stored field and the answer of the IsChiral method are printed separately, so a
    // difference between the two shows in the output.
    Print("chiral", Number(e.chiral));
    Print("is_chiral", Number(e.IsChiral()));
}

void PrintMasterFile(const std::wstring& path)
{
    const MasterFile& m = GetMasterResource(path)->data;
    // Pairs each output key with a pointer into the record, which avoids copying the strings. The
    // order of the rows is the order of the printed lines.
    const std::pair<const char*, const std::wstring*> texts[] = {
        {"directory", &m.directory},
        {"materials_list", &m.materialsList},
        {"room_set", &m.roomSet},
        {"edge_combination", &m.edgeCombination},
        {"fill_tiles", &m.fillTiles},
        {"doodads", &m.doodads},
        {"tile_set", &m.tileSet},
        {"outer_ground_type", &m.outerGroundType},
        {"decals", &m.decals},
        {"critters", &m.critters},
        {"outer_edge_type", &m.outerEdgeType},
        {"chest_data", &m.chestData},
        {"monster_data", &m.monsterData},
        {"reskin", &m.reskin},
        {"restricted_ground_types", &m.restrictedGroundTypes},
    };
    for (const auto& [key, value] : texts) Print(key, Text(*value));
    Print("room_unit_size", Number(m.roomUnitSize));
    Print("storey_height", Number(m.storeyHeight));
    Print("outer_buffer_size", Number(m.outerBufferSize));
    Print("room_overlap", Number(m.roomOverlap));
    // The two overrides share one line, the dungeon value first and the outdoor value second.
    Print("spawn_override", Joined({Number(m.spawnOverride.dungeon), Number(m.spawnOverride.outdoor)}));
    Print("environments", List(m.environments, [](const std::wstring& name) { return Text(name); }));
}

// Formats the weighted entries as path:orientation:weight, in the order the list keeps them.
// PrintFillTiles uses it both for the maps and for the defaults.
std::string FillList(const WeightedFillList& list)
{
    return List(list.Entries(), [](const FillEntry& entry) {
        return Joined({Text(entry.path), Number(entry.orientation), Number(entry.weight)});
    });
}

void PrintFillTiles(const std::wstring& path)
{
    const FillTiles& f = GetFillTilesResource(path)->data;
    // The four maps have the same type, so one loop prints them, with one line for each key in the
    // form name[key]=[path:orientation:weight,...]. They are ordered maps, so the keys come out
    // sorted without further work.
    const std::pair<const char*, const std::map<std::wstring, WeightedFillList>*> maps[] = {
        {"tiles_by_ground_type", &f.tilesByGroundType},
        {"entries_by_ground_type", &f.entriesByGroundType},
        {"tiles_by_edge", &f.tilesByEdge},
        {"entries_by_edge", &f.entriesByEdge},
    };
    for (const auto& [name, map] : maps)
        for (const auto& [key, list] : *map) Print(std::string(name) + "[" + Text(key) + "]", FillList(list));
    Print("default_tiles", FillList(f.defaultTiles));
    Print("default_entries", FillList(f.defaultEntries));
    Print("edge_rules", List(f.edgeRules, [](const EdgeRule& rule) {
              return Joined({PathOf(rule.edgeType), Number(rule.sideKind)});
          }));
}

void PrintEdgeCombinations(const std::wstring& path)
{
    // The key of a combination is itself a pair of names, so both go inside the brackets and the
    // resulting name becomes the value.
    for (const auto& [pair, output] : GetEdgeCombinationResource(path)->data.combinations)
        Print("pair[" + Text(pair.first) + "," + Text(pair.second) + "]", Text(output));
}

// Prints dungeon and outdoor graphs alike. The shared fields come first, and dynamic casts then
// add what the concrete graph, node or edge type has, so the leading positions of a line mean the
// same for both kinds.
void PrintGraph(const TerrainGraph& graph)
{
    Print("version", Number(graph.version));
    Print("width", Number(graph.width));
    Print("height", Number(graph.height));
    Print("x_resolution", Number(graph.xResolution));
    Print("y_resolution", Number(graph.yResolution));
    Print("master_file", Text(graph.masterFile));
    Print("top_ground_type", PathOf(graph.topGroundType));
    Print("bottom_ground_type", PathOf(graph.bottomGroundType));
    Print("default_ground_type", PathOf(graph.defaultGroundType));
    if (const auto* dungeon = dynamic_cast<const DungeonGraph*>(&graph)) {
        Print("default_branching_percent", Number(dungeon->defaultBranchingPercent));
        Print("default_extra_door_percent", Number(dungeon->defaultExtraDoorPercent));
        Print("default_fuzzy_percent", Number(dungeon->defaultFuzzyPercent));
    }
    Print("nodes", Number(static_cast<int64_t>(graph.nodes.size())));
    Print("edges", Number(static_cast<int64_t>(graph.edges.size())));
    // A node line has eight shared fields. A dungeon node adds its void flag as the ninth, and an
    // outdoor node adds its x and y constraints as the ninth and tenth.
    for (const auto& node : graph.nodes) {
        std::vector<std::string> slots;
        // A node refers to its edges by pointer. Printing the graph's index for each one, in slot
        // order, ties the node line to the edge lines and keeps addresses out of the output.
        for (const GraphEdge* edge : node->edges) slots.push_back(Number(graph.IndexOf(edge)));
        std::vector<std::string> fields = {List(slots, [](const std::string& s) { return s; }),
                                           Number(node->x),
                                           Number(node->y),
                                           Text(node->type),
                                           Number(node->orientation),
                                           List(node->descriptions, [](const std::wstring& d) { return Text(d); }),
                                           Number(node->existPercent),
                                           Number(node->height)};
        if (const auto* d = dynamic_cast<const DungeonNode*>(node.get())) fields.push_back(Number(d->isVoid));
        if (const auto* o = dynamic_cast<const OutdoorNode*>(node.get())) {
            fields.push_back(Number(o->xConstraint));
            fields.push_back(Number(o->yConstraint));
        }
        Print("node", Joined(fields));
    }
    // An edge line starts with the indices of its two end nodes, then the points as [x:y,...], the
    // exist percent, the chirality and the edge type's path. A dungeon edge adds eight values to
    // these six and an outdoor edge adds two.
    for (const auto& edge : graph.edges) {
        std::vector<std::string> fields = {
            Number(graph.IndexOf(edge->first)), Number(graph.IndexOf(edge->second)),
            List(edge->points, [](const Utility::Point& p) { return Joined({Number(p.x), Number(p.y)}); }),
            Number(edge->existPercent), Number(edge->chirality), PathOf(edge->edgeType)};
        if (const auto* d = dynamic_cast<const DungeonEdge*>(edge.get())) {
            // The braced list needs a single element type, so the flags are cast to uint32_t to
            // stand beside the numeric fields.
            for (const uint32_t value : {d->branchingFactor, d->branchingPercent, d->extraDoorPercent, d->fuzzyPercent,
                                         d->impenetrability, uint32_t(d->isImpenetrable), uint32_t(d->isVoid),
                                         uint32_t(d->isAccessible)})
                fields.push_back(Number(value));
        }
        if (const auto* o = dynamic_cast<const OutdoorEdge*>(edge.get())) {
            fields.push_back(Number(o->minWidth));
            fields.push_back(Number(o->maxWidth));
        }
        Print("edge", Joined(fields));
    }
}

std::string Float(float value)
{
    // Default stream formatting keeps six significant digits and drops trailing zeros: 0.5 prints
    // as "0.5" and 1234567 as "1.23457e+06". Values that differ only beyond the sixth digit
    // therefore print the same.
    std::ostringstream out;
    out << value;
    return out.str();
}

// A template because both tile keys and room keys come through here; it relies only on the member
// names it prints. PrintTile may pass a turned copy, while PrintRoom passes the stored key.
template <class Key> void PrintKey(const Key& key)
{
    // Reads exactly four elements by index, so it needs nothing of the member but indexing. The
    // formatter is a parameter because some groups hold handles and others numbers.
    auto four = [](const auto& values, auto format) {
        std::string out = "[";
        for (size_t i = 0; i < 4; ++i) out += (i ? "," : "") + format(values[i]);
        return out + "]";
    };
    auto path_ = [](const Resource::ResourceHandle& h) { return PathOf(h); };
    auto number = [](int64_t v) { return Number(v); };
    Print("key.edges", four(key.edges, path_));
    Print("key.width", Number(key.width));
    Print("key.height", Number(key.height));
    Print("key.ground_types", four(key.groundTypes, path_));
    Print("key.corner_heights", four(key.cornerHeights, number));
    Print("key.offset_a", four(key.offsetA, number));
    Print("key.offset_b", four(key.offsetB, number));
}

void PrintTile(const std::wstring& path)
{
    // The handle is kept in a local for as long as the reference to its data is in use.
    const TileHandle handle = GetTileResource(path);
    const Tile& tile = handle->data;
    // Check sets the orientation to 0 to 7 when the option is given, and otherwise the stored key
    // is printed unchanged. Only the key is turned: the corner ground types and heights printed
    // after it are the tile's own, as loaded.
    const TileKey key = gOrientation < 8 ? MakeOrientedTileKey(tile.key, gOrientation) : tile.key;
    auto path_ = [](const Resource::ResourceHandle& h) { return PathOf(h); };
    auto number = [](int64_t v) { return Number(v); };
    Print("name", Text(tile.name));
    Print("label", Text(tile.label));
    PrintKey(key);
    Print("corner_ground_types", List(tile.cornerGroundTypes, path_));
    Print("corner_heights", List(tile.cornerHeights, number));
    for (size_t i = 0; i < tile.subTiles.size(); ++i)
        Print("sub_tile[" + Number(int64_t(i)) + "]",
              Joined({Text(tile.subTiles[i].partName), Number(tile.subTiles[i].flags)}));
    // A tile without an object list prints 0, the same as a tile whose list is empty.
    Print("objects", Number(tile.objects ? int64_t(tile.objects->size()) : 0));
}

// Scalar fields come first, then the key, the exits, and one line for each tile and each spawn
// list. Doodads and decals are given only as counts.
void PrintRoom(const std::wstring& path)
{
    const RoomHandle handle = GetRoomResource(path);
    const Room& room = handle->data;
    Print("reference_size_x", Number(room.referenceSizeX));
    Print("reference_size_y", Number(room.referenceSizeY));
    Print("unit_overlap", Number(room.unitOverlap));
    Print("size_x", Number(room.sizeX));
    Print("size_y", Number(room.sizeY));
    Print("room_type", Text(room.roomType));
    Print("is_unique", Number(room.isUnique));
    Print("allow_random_monsters", Number(room.allowRandomMonsters));
    Print("is_special", Number(room.isSpecial));
    Print("special_index", Number(room.specialIndex));
    Print("is_plain", Number(room.isPlain));
    PrintKey(room.key);
    Print("exit_edge_type", PathOf(room.exitEdgeType));
    // Every exit slot is printed, including one with no edge type, whose path is then empty. A
    // slot's position in the list is therefore its index.
    Print("exits", List(room.exits.slots, [](const RoomEdgeSlot& slot) {
              return Joined({PathOf(slot.edgeType), Number(slot.height), Number(slot.chirality)});
          }));
    for (size_t i = 0; i < room.tiles.size(); ++i) {
        const RoomTile& t = room.tiles[i];
        Print("tile[" + Number(int64_t(i)) + "]",
              Joined({Text(t.name), Number(t.flagN), Number(t.flagO), Number(t.baseHeight), Number(t.corner)}));
    }
    // The index in brackets is the spawn list's position, and an empty list still prints as "[]",
    // so the numbering has no gaps.
    for (size_t s = 0; s < room.spawnLists.size(); ++s)
        Print("spawn[" + Number(int64_t(s)) + "]", List(room.spawnLists[s], [](const SpawnLocation& l) {
                  return Joined({Number(l.x), Number(l.y), Text(l.id)});
              }));
    Print("doodads", Number(int64_t(room.doodads.size())));
    Print("decals", Number(int64_t(room.decals.size())));
    Print("inner_corners", List(room.innerCornerGroundTypes, [](const GroundTypeHandle& g) { return PathOf(g); }));
}

// Like List but without brackets, for a comma list inside a single field of a joined line. An
// empty vector gives an empty field.
template <class T, class Format> std::string Listed(const std::vector<T>& items, Format format)
{
    std::string out;
    for (size_t i = 0; i < items.size(); ++i) out += (i ? "," : "") + format(items[i]);
    return out;
}

void PrintRoomList(const std::wstring& path)
{
    // The list is read into a local record, so nothing here depends on a handle staying alive.
    RoomList list;
    ReadRoomList(list, path);
    Print("path", Text(list.path));
    Print("grid_width", Number(list.gridWidth));
    Print("grid_height", Number(list.gridHeight));
    Print("room_unit_size", Number(list.roomUnitSize));
    Print("room_overlap", Number(list.roomOverlap));
    Print("cells", List(list.cells, [](uint32_t c) { return Number(c); }));
    for (size_t i = 0; i < list.rooms.size(); ++i) {
        const RoomInstance& r = list.rooms[i];
        // Only the indices of slots with an edge type are kept: if slots 0 and 2 of four have one,
        // the door field reads "0,2". A room without doors ends its line with an empty field.
        std::vector<size_t> doors;
        for (size_t d = 0; d < r.doors.slots.size(); ++d)
            if (r.doors.slots[d].edgeType) doors.push_back(d);
        Print("room[" + Number(int64_t(i)) + "]",
              Joined({PathOf(r.room), Number(r.x), Number(r.y), Number(r.heightOffset), Number(r.orientation),
                      Number(r.widthUnits), Number(r.heightUnits),
                      Listed(r.names, [](const std::wstring& n) { return Text(n); }),
                      Listed(doors, [](size_t d) { return Number(int64_t(d)); })}));
    }
}

// Writes each size as width, x, height, colon and weight, so a 2 by 3 room of weight 5 reads
// "2x3:5".
std::string Sizes(const WeightedRoomSizes& sizes)
{
    return List(sizes.Entries(), [](const WeightedRoomSize& s) {
        return Number(s.width) + "x" + Number(s.height) + ":" + Number(s.weight);
    });
}

void PrintRoomSet(const std::wstring& path)
{
    const RoomSetHandle handle = GetRoomSetResource(path);
    const RoomSet& set = handle->data;
    for (const auto& [type, rooms] : set.roomsByType)
        Print("type[" + Text(type) + "]", List(rooms, [](const OrientedRoom& r) {
                  return Joined({PathOf(r.room), Number(r.orientation), Number(r.width) + "x" + Number(r.height)});
              }));
    for (const auto& [edge, sizes] : set.sizesByEdge) Print("sizes[" + Text(edge) + "]", Sizes(sizes));
    for (const auto& [ground, sizes] : set.fillerSizesByGround) Print("filler_sizes[" + Text(ground) + "]", Sizes(sizes));
    auto paths = [](const std::vector<RoomHandle>& rooms) { return List(rooms, [](const RoomHandle& r) { return PathOf(r); }); };
    // The last element of the vector is held back for the unnumbered line below. Writing the bound
    // as n + 1 < size also covers an empty vector, where size() - 1 would wrap to a huge unsigned
    // value. With four elements, indices 0 to 2 are visited, and those without rooms are skipped.
    for (size_t n = 0; n + 1 < set.specialRooms.size(); ++n)
        if (!set.specialRooms[n].empty()) Print("special[" + Number(int64_t(n)) + "]", paths(set.specialRooms[n]));
    // This line is printed even when there is nothing to list, and the empty check keeps back()
    // from being called on an empty vector.
    Print("special_unnumbered", set.specialRooms.empty() ? "[]" : paths(set.specialRooms.back()));
}

void PrintTileObjects(const std::wstring& path)
{
    // The folder part keeps its trailing separator, so "a/b/c.tmd" gives "a/b/", and a bare file
    // name gives an empty base. Both kinds of slash are recognised.
    const size_t slash = path.find_last_of(L"/\\");
    const std::wstring base = slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1);
    std::vector<TileObjectEntry> entries;
    ReadTileObjectList(path, entries, base, L"");
    for (size_t i = 0; i < entries.size(); ++i) {
        const TileObjectEntry& e = entries[i];
        Print("entry[" + Number(int64_t(i)) + "]",
              Joined({Float(e.x), Float(e.y), Float(e.value3), Float(e.value4), Number(e.worldX), Number(e.worldY),
                      Text(e.typePath), Text(e.typeName)}));
    }
}

// Loads the set into a local object, then prints all its sizes and the sizes under each label.
void PrintTileSet(const std::wstring& path)
{
    TileSet set;
    set.Load(path);
    auto sizes = [](const TileSizes& all) {
        std::string out = "[";
        // The string already holds the opening bracket, so a length above one means a size has
        // been written and a comma is due.
        for (const TileSize& size : all) out += (out.size() > 1 ? "," : "") + Number(size.first) + "x" + Number(size.second);
        return out + "]";
    };
    Print("all_sizes", sizes(set.AllSizes()));
    // The ordered map sorts the labels, so the output does not depend on the order in which the
    // set returns them. It holds pointers obtained from the set, which stays in scope until they
    // have been printed.
    std::map<std::wstring, const TileSizes*> labels;
    for (const std::wstring& label : set.Labels()) labels[label] = set.SizesByLabel(label);
    for (const auto& [label, found] : labels) Print("label[" + Text(label) + "]", sizes(*found));
}

// Sorted names, so that the hash maps print the same on every run.
template <class Map> std::vector<std::wstring> SortedKeys(const Map& map)
{
    std::vector<std::wstring> keys;
    for (const auto& entry : map) keys.push_back(entry.first);
    std::sort(keys.begin(), keys.end());
    return keys;
}

// A nonzero random flag replaces the angle with the word "random", so the stored angle is not
// shown in that case.
std::string Rotation(float rotation, uint8_t random)
{
    return random ? std::string("random") : Float(rotation);
}

void PrintDoodadList(const std::wstring& path)
{
    const DoodadList& list = GetDoodadsResource(path)->data;
    // A group's choices carry a weight and print as weight:filename:rotation. The entries
    // formatted by the next lambda have no weight and print as filename:rotation, so the two
    // cannot share one formatter.
    const auto group = [](const DoodadGroup& g) {
        return List(g.Entries(), [](const DoodadChoice& c) {
            return Joined({Number(c.weight), Text(c.filename), Rotation(c.rotation, c.randomRotation)});
        });
    };
    const auto all = [](const std::vector<DoodadAllEntry>& entries) {
        return List(entries, [](const DoodadAllEntry& e) { return Joined({Text(e.filename), Rotation(e.rotation, e.randomRotation)}); });
    };
    Print("max_density", Float(list.maxDensity));
    Print("default_threshold", Number(list.defaultThreshold));
    Print("default", group(list.defaultGroup));
    Print("default_all", all(list.defaultAllEntries));
    // The names come from the map itself, so at() always finds them; it is also needed because the
    // list is const, which rules out operator[].
    for (const std::wstring& name : SortedKeys(list.densityThresholds))
        Print("threshold[" + Text(name) + "]", Number(list.densityThresholds.at(name)));
    for (const std::wstring& name : SortedKeys(list.densityGroups))
        Print("density[" + Text(name) + "]", group(list.densityGroups.at(name)));
    for (const std::wstring& name : SortedKeys(list.allGroups)) Print("all[" + Text(name) + "]", group(list.allGroups.at(name)));
    for (const std::wstring& name : SortedKeys(list.allEntries))
        Print("all_entries[" + Text(name) + "]", all(list.allEntries.at(name)));
}

// A loader that names what it was asked for: the handle stays unset.
std::vector<std::wstring> gNamed;

void PrintMaterialsList(const std::wstring& path)
{
    // Stands in for the real loaders: it records the path and returns an unset handle, so no
    // material is loaded. The recorded paths are printed at the end of this function.
    const auto name = [](const std::wstring& file) {
        gNamed.push_back(file);
        return Resource::ResourceHandle();
    };
    // Materials are shown as counts because their handles are unset here. The fields are the mix
    // count, mix weights, weight increment, sprinkle count, sprinkle density and sprinkle
    // adjacency.
    const auto section = [](const std::string& key, const GroundTypeMaterials& m) {
        Print(key, Joined({Number(int64_t(m.mixMaterials.size())), List(m.mixWeights, [](uint32_t w) { return Number(w); }),
                           Number(m.weightIncrement), Number(int64_t(m.sprinkleMaterials.size())),
                           Number(m.sprinkleDensity), Number(m.sprinkleAdjacency)}));
    };
    // Reading the file directly, instead of through a getter as most printers do, lets the
    // recording loader be passed in. It fills both loader places, so the two sorts of path land in
    // one list in the order they are asked for.
    const MaterialsList list = MaterialsList::ReadFile(path, MaterialLoaders{name, name});
    section("default", list.defaultMaterials);
    for (const std::wstring& ground : SortedKeys(list.byGroundType))
        section("section[" + Text(ground) + "]", list.byGroundType.at(ground));
    // This has to follow the read, which fills the list. The list is not cleared, and that is
    // enough because one run of the tool checks a single path.
    Print("files", List(gNamed, [](const std::wstring& file) { return Text(file); }));
}

void PrintCritterSet(const std::wstring& path)
{
    const CritterSet& set = GetCritterSetResource(path)->data;
    // A choice prints as weight, name, smallest and largest pack radius, then smallest and largest
    // pack count. The default list and the lists by ground type share this format.
    const auto list = [](const CritterList& l) {
        return List(l.Entries(), [](const CritterChoice& c) {
            return Joined({Number(c.weight), Text(c.name), Float(c.packMinRadius), Float(c.packMaxRadius),
                           Number(c.packMinCount), Number(c.packMaxCount)});
        });
    };
    Print("density", Float(set.density));
    Print("default", list(set.defaultList));
    for (const auto& [name, l] : set.byGroundType) Print("section[" + Text(name) + "]", list(l));
}

void PrintDecalSet(const std::wstring& path)
{
    // Records atlas and group as one "atlas#group" text and returns an empty image, so the set can
    // be read without opening an atlas.
    const DecalAtlasLoader loader = [](const std::wstring& atlas, const std::wstring& group) {
        gNamed.push_back(atlas + L"#" + group);
        return DecalImage();
    };
    const DecalSet set = DecalSet::ReadFile(path, loader);
    // Only weight and size are printed for a choice, as its image is the empty one from the loader
    // above. The names asked for follow on the "images" line.
    const auto weights = [](const DecalList& l) {
        return List(l.Entries(), [](const DecalChoice& c) { return Joined({Number(c.weight), Float(c.size)}); });
    };
    Print("density", Float(set.density));
    Print("default", weights(set.defaultList));
    for (const auto& [name, l] : set.byGroundType) Print("section[" + Text(name) + "]", weights(l));
    Print("images", List(gNamed, [](const std::wstring& image) { return Text(image); }));
}

// Maps a kind to the function that prints it. The keys double as file extensions without the dot,
// and the match is case-sensitive, so "TDT" is unknown. The two graph kinds differ only in the
// getter, since PrintGraph finds the concrete type itself. The table is built on the first call
// and shared afterwards.
const std::map<std::string, std::function<void(const std::wstring&)>>& Kinds()
{
    static const std::map<std::string, std::function<void(const std::wstring&)>> kinds = {
        {"gt", PrintGroundType},
        {"et", PrintEdgeType},
        {"tsi", PrintMasterFile},
        {"gft", PrintFillTiles},
        {"ecf", PrintEdgeCombinations},
        {"dgr", [](const std::wstring& path) { PrintGraph(GetDungeonGraphResource(path)->data); }},
        {"tgr", [](const std::wstring& path) { PrintGraph(GetOutdoorGraphResource(path)->data); }},
        {"tdt", PrintTile},
        {"tgt", PrintTile},
        {"tmd", PrintTileObjects},
        {"tileset", PrintTileSet},
        {"arm", PrintRoom},
        {"arl", PrintRoomList},
        {"rs", PrintRoomSet},
        {"doodads", PrintDoodadList},
        {"materials", PrintMaterialsList},
        {"critters", PrintCritterSet},
        {"decals", PrintDecalSet},
    };
    return kinds;
}

// Parses the arguments completely before any pack or file is opened, so a usage error never comes
// after partial output. The chosen printer then does the reading, and whatever it throws goes on
// to main.
int Check(const std::vector<std::string>& args)
{
    std::string pack;
    std::string path;
    std::string kind;
    std::string orientation;
    for (size_t i = 0; i < args.size(); ++i) {
        // An option needs a word after it. One that stands last fails this test and falls to the
        // next branch, where its leading dashes make it a usage error.
        if ((args[i] == "--pack" || args[i] == "--kind" || args[i] == "--orientation") && i + 1 < args.size()) {
            std::string& value = args[i] == "--pack" ? pack : args[i] == "--kind" ? kind : orientation;
            // A value that is already filled means the option was given twice, which is refused
            // instead of letting the last one win.
            if (!value.empty()) throw UsageError{};
            value = args[++i];
        } else if (args[i].starts_with("--") || !path.empty()) {
            throw UsageError{};
        } else {
            path = args[i];
        }
    }
    if (path.empty()) throw UsageError{};
    if (kind.empty()) {
        // The dot counts only when it comes after the last separator: "maps/x.tdt" gives "tdt",
        // while "maps.old/x" gives no kind. A path without a usable extension then fails the
        // lookup below unless the kind was named.
        const size_t dot = path.rfind('.');
        const size_t slash = path.find_last_of("/\\");
        if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) kind = path.substr(dot + 1);
    }
    const auto reader = Kinds().find(kind);
    if (reader == Kinds().end()) throw UsageError{};
    if (!orientation.empty()) {
        // Exactly one digit from 0 to 7 is accepted, and only for the two tile kinds, because
        // PrintTile is the only printer that reads the orientation.
        if (orientation.size() != 1 || orientation[0] < '0' || orientation[0] > '7' || (kind != "tdt" && kind != "tgt"))
            throw UsageError{};
        // Set before the printer runs, since the printers take only a path and the orientation
        // reaches PrintTile through this global.
        gOrientation = static_cast<uint32_t>(orientation[0] - '0');
    }

    // The scope is a named local so that it lasts through the printer call below. It nests inside
    // the one main opened and ends before it.
    const Tools::ProcessPackScope opened(Platform::WideFromUtf8(pack));
    reader->second(Platform::WideFromUtf8(path));
    return 0;
}

// Errors in a script's content are runtime errors, so main prints the message and returns 1
// without the usage. The attribute tells the compiler that control does not come back, so callers
// need no return after it.
[[noreturn]] void ScriptError(size_t line, const std::string& what)
{
    throw std::runtime_error("line " + std::to_string(line) + ": " + what);
}

// Runs the script line by line against one map, then prints the hash, the verdict and the layers.
// Nothing is printed until the whole script has been accepted, so a bad line leaves standard
// output empty.
int MapScript(const std::vector<std::string>& args)
{
    std::string pack;
    std::string script;
    for (size_t i = 0; i < args.size(); ++i) {
        // A repeated --pack or one without a value does not match here and is refused by the next
        // branch.
        if (args[i] == "--pack" && i + 1 < args.size() && pack.empty()) {
            pack = args[++i];
        } else if (args[i].starts_with("--") || !script.empty()) {
            throw UsageError{};
        } else {
            script = args[i];
        }
    }
    if (script.empty()) throw UsageError{};
    // The script is opened as an ordinary file, even with --pack; the pack scope below serves the
    // tile paths that the script names.
    std::ifstream in(script);
    if (!in) throw std::runtime_error("cannot open " + script);
    const Tools::ProcessPackScope opened(Platform::WideFromUtf8(pack));

    TileMap map;
    bool sized = false;
    std::string line;
    // Counts every line, including blank lines and comments, so that errors give the position in
    // the file.
    for (size_t number = 1; std::getline(in, line); ++number) {
        std::istringstream words(line);
        std::string word;
        // Blank lines and lines whose first word starts with # are skipped. A # later in a line is
        // not a comment and is reported as an unexpected word.
        if (!(words >> word) || word.starts_with("#")) continue;
        if (word == "size") {
            int32_t w = 0, h = 0;
            // A second size line is refused, as it would resize a map that may already hold tiles.
            // The upper limit also bounds the work and the output of the layer loops below.
            if (sized || !(words >> w >> h) || w < 1 || h < 1 || w > 256 || h > 256)
                ScriptError(number, "expected one size of 1 to 256 cells a side");
            map.SetSize(w, h);
            sized = true;
        } else if (word == "tile") {
            std::string path;
            int32_t x = 0, y = 0, level = 0;
            uint32_t o = 0;
            // The map has no cells to place tiles in until its size is set, so the order of the
            // script's lines matters.
            if (!sized) ScriptError(number, "tile before size");
            // The path is read as one word and so cannot contain spaces. The orientation is
            // unsigned: "-1" wraps to a huge value on reading and is caught by the test against 7.
            if (!(words >> path >> x >> y >> o >> level) || o > 7) ScriptError(number, "expected tile PATH X Y O LEVEL");
            map.PlaceTileGroup(x, y, GetTileResource(Platform::WideFromUtf8(path)), level, o);
        } else {
            ScriptError(number, "unknown command " + word);
        }
        // Leftover text after a complete command is an error. This also catches a number with a
        // tail: a level of "1x" reads as 1 and leaves "x" behind.
        if (words >> word) ScriptError(number, "unexpected " + word);
    }
    if (!sized) ScriptError(0, "no size line");
    std::cout << "Tile hash: " << map.ComputeTileHash() << '\n';
    // A map that fails validation is a result and not a failure of the tool: the details are
    // printed, the layers still follow and the exit code stays 0. Other exceptions pass on to
    // main.
    try {
        ValidateTileMap(map);
        std::cout << "valid\n";
    } catch (const Generation::CriticalTerrainGenerationError& error) {
        std::cout << "invalid: " << Text(error.Details()) << '\n';
    }
    // Builds the grids before the loops below read them, after the last tile has been placed.
    map.BuildPassabilityGrids();
    for (uint32_t layer = 0; layer < TileMap::LayerCount; ++layer) {
        std::cout << "layer " << layer << '\n';
        // The layers are finer than the tiles, with TileUnits cells along each side of a tile, so
        // a map of W by H tiles prints H * TileUnits rows of W * TileUnits characters.
        for (int32_t y = 0; y < map.Height() * TileUnits; ++y) {
            std::string row(static_cast<size_t>(map.Width() * TileUnits), '0');
            // Adding the value to '0' gives one character a cell, which is the right digit for
            // values 0 to 9.
            for (int32_t x = 0; x < map.Width() * TileUnits; ++x)
                row[static_cast<size_t>(x)] = static_cast<char>('0' + map.GetGridLayerValue(x, y, layer));
            std::cout << row << '\n';
        }
    }
    return 0;
}

// A whole signed 32-bit decimal number, else bad usage.
int32_t Coordinate(const std::string& text)
{
    // The limits passed here are those of int32_t, which makes the narrowing cast below lossless.
    // Text that gives no value in this range is bad usage.
    const auto value = Tools::WholeNumber(text, INT32_MIN, INT32_MAX);
    if (!value) throw UsageError{};
    return static_cast<int32_t>(*value);
}

// All four numbers are parsed before the walk starts, so a bad one prints no cells. The cells are
// then written in the order in which WalkLineCells reports them.
int Walk(const std::vector<std::string>& args)
{
    if (args.size() != 4) throw UsageError{};
    int32_t c[4];
    for (size_t i = 0; i < 4; ++i) c[i] = Coordinate(args[i]);
    Generation::Dungeon::WalkLineCells(c[0], c[1], c[2], c[3], [](Utility::Point p) {
        std::cout << p.x << ' ' << p.y << '\n';
    });
    return 0;
}

// Reader errors are printed by main; the default report would print them twice.
void Quiet(const std::exception&)
{
}

}  // namespace

namespace {

// The fold of a UTF-8 text or the combination of unsigned 32-bit values, as the area
// hashes use them.
int Hash(const std::vector<std::string>& args)
{
    if (args.empty()) throw UsageError{};
    // The text must arrive as a single argument, so a text with spaces has to be quoted in the
    // shell.
    if (args[0] == "fold") {
        if (args.size() != 2) throw UsageError{};
        std::printf("%u\n", Utility::FoldHash(Platform::WideFromUtf8(args[1])));
        return 0;
    }
    // At least one value must follow "combine", and any other first word is bad usage as well.
    if (args[0] != "combine" || args.size() < 2) throw UsageError{};
    std::vector<uint32_t> values;
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& text = args[i];
        uint64_t value = 0;
        // Signs, spaces and empty text are refused. Ten digits are enough for the largest 32-bit
        // value, 4294967295, and ten nines still fit easily in 64 bits, so the sum below cannot
        // overflow. Leading zeros count towards the ten.
        if (text.empty() || text.size() > 10 || text.find_first_not_of("0123456789") != std::string::npos)
            throw UsageError{};
        for (char c : text) value = value * 10 + uint64_t(c - '0');
        // Ten digits can still exceed 32 bits: 4294967296 passes the length test and is refused
        // here instead of wrapping to 0.
        if (value > UINT32_MAX) throw UsageError{};
        values.push_back(static_cast<uint32_t>(value));
    }
    // The values are combined in the order they were given on the command line.
    std::printf("%u\n", Utility::CombineHash(values));
    return 0;
}

}  // namespace

// Sends the first word to its command and turns the outcome into an exit code. Commands return
// their own code, a UsageError prints the usage, and any other standard exception prints its
// message to standard error and returns 1.
int main(int argc, char** argv)
{
    if (Tools::ToolUsage::Asked(argc, argv)) return kUsage.Help();
    // The sample content wherever the tool runs from: the working folder's own, else the
    // build's pack.
    const Tools::ProcessPackScope content(L"");
    // Installed before any command runs, so that no reader can report an error through the default
    // callback first.
    ErrorCallback = &Quiet;
    const std::vector<std::string> args(argv + 1, argv + argc);
    try {
        // The dispatch below ends with MapScript for whatever it has not matched, so this list is
        // what keeps an unknown word out of it. A new command needs an entry here and a branch
        // below; with the entry alone it would run as map.
        if (args.empty() || (args[0] != "check" && args[0] != "map" && args[0] != "walk" && args[0] != "gen" &&
                              args[0] != "prepare" && args[0] != "voronoi" && args[0] != "hash"))
            throw UsageError{};
        const std::vector<std::string> rest(args.begin() + 1, args.end());
        if (args[0] == "gen" || args[0] == "prepare") {
            // These two live in the DkrTerrain namespace and signal bad usage by return value, as
            // UsageError is private to this file. The code is turned into the exception here so
            // that the usage is printed in one place, and other codes pass through unchanged.
            const int code = args[0] == "gen" ? DkrTerrain::Generate(rest) : DkrTerrain::Prepare(rest);
            if (code == DkrTerrain::BadUsage) throw UsageError{};
            return code;
        }
        // Voronoi follows the same convention as gen and prepare. Its read errors arrive as
        // exceptions and reach the handler at the end.
        if (args[0] == "voronoi") {
            const int code = DkrTerrain::Voronoi(rest);
            if (code == DkrTerrain::BadUsage) throw UsageError{};
            return code;
        }
        if (args[0] == "walk") return Walk(rest);
        if (args[0] == "hash") return Hash(rest);
        return args[0] == "check" ? Check(rest) : MapScript(rest);
    } catch (const UsageError&) {
        return kUsage.Bad();
    } catch (const std::exception& error) {
        // Messages go to standard error, which keeps them out of results sent to a file. Output
        // printed before the exception stays as it is, so a caller should check the exit code.
        std::cerr << error.what() << '\n';
        return 1;
    }
}
