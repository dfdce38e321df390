// dkrterrain: looks inside terrain content files with the readers the game uses.
//   dkrterrain check [--pack PACK] PATH [--kind KIND]
// loads PATH through its cached getter (from the pack when it holds the path, else from
// the disk below the current folder) and prints the record's fields, one key=value line
// each. The extension picks the reader (.gt .et .tsi .gft .dgr .tgr); --kind names it
// (gt et tsi gft dgr tgr ecf), as edge combination files have no extension of their own.
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "support/ToolPack.h"
#include "Resource/ResourceManager.h"
#include "file/PackFile.h"
#include "platform/Text.h"
#include "terrain/EdgeCombination.h"
#include "terrain/EdgeType.h"
#include "terrain/FillTiles.h"
#include "terrain/GroundType.h"
#include "terrain/MasterFile.h"
#include "terrain/TerrainGraph.h"

namespace {

using namespace Terrain;

constexpr const char* kUsage = "usage: dkrterrain check [--pack PACK] PATH [--kind gt|et|tsi|gft|dgr|tgr|ecf]";

struct UsageError {};

std::string Text(std::wstring_view text)
{
    return Platform::Utf8FromWide(text);
}

std::string Number(int64_t value)
{
    return std::to_string(value);
}

// A handle prints the path it was loaded from, empty when unset.
std::string PathOf(const Resource::ResourceHandle& handle)
{
    return handle ? Text(handle.Get()->Name()) : std::string();
}

template <class T, class Format> std::string List(const std::vector<T>& items, Format format)
{
    std::string out = "[";
    for (size_t i = 0; i < items.size(); ++i) out += (i ? "," : "") + format(items[i]);
    return out + "]";
}

std::string Joined(const std::vector<std::string>& fields)
{
    std::string out;
    for (size_t i = 0; i < fields.size(); ++i) out += (i ? ":" : "") + fields[i];
    return out;
}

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
    Print("chiral", Number(e.chiral));
    Print("is_chiral", Number(e.IsChiral()));
}

void PrintMasterFile(const std::wstring& path)
{
    const MasterFile& m = GetMasterResource(path)->data;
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
    Print("spawn_override", Joined({Number(m.spawnOverride.dungeon), Number(m.spawnOverride.outdoor)}));
    Print("environments", List(m.environments, [](const std::wstring& name) { return Text(name); }));
}

std::string FillList(const WeightedFillList& list)
{
    return List(list.Entries(), [](const FillEntry& entry) {
        return Joined({Text(entry.path), Number(entry.orientation), Number(entry.weight)});
    });
}

void PrintFillTiles(const std::wstring& path)
{
    const FillTiles& f = GetFillTilesResource(path)->data;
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
    for (const auto& [pair, output] : GetEdgeCombinationResource(path)->data.combinations)
        Print("pair[" + Text(pair.first) + "," + Text(pair.second) + "]", Text(output));
}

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
    for (const auto& node : graph.nodes) {
        std::vector<std::string> slots;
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
    for (const auto& edge : graph.edges) {
        std::vector<std::string> fields = {
            Number(graph.IndexOf(edge->first)), Number(graph.IndexOf(edge->second)),
            List(edge->points, [](const Utility::Point& p) { return Joined({Number(p.x), Number(p.y)}); }),
            Number(edge->existPercent), Number(edge->chirality), PathOf(edge->edgeType)};
        if (const auto* d = dynamic_cast<const DungeonEdge*>(edge.get())) {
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
    };
    return kinds;
}

int Check(const std::vector<std::string>& args)
{
    std::string pack;
    std::string path;
    std::string kind;
    for (size_t i = 0; i < args.size(); ++i) {
        if ((args[i] == "--pack" || args[i] == "--kind") && i + 1 < args.size()) {
            std::string& value = args[i] == "--pack" ? pack : kind;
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
        const size_t dot = path.rfind('.');
        const size_t slash = path.find_last_of("/\\");
        if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) kind = path.substr(dot + 1);
    }
    const auto reader = Kinds().find(kind);
    if (reader == Kinds().end()) throw UsageError{};

    if (!pack.empty()) {
        std::error_code error;
        if (!std::filesystem::is_regular_file(pack, error)) throw std::runtime_error("no pack file at " + pack);
    }
    const Tools::ProcessPackScope opened(Platform::WideFromUtf8(pack));
    reader->second(Platform::WideFromUtf8(path));
    return 0;
}

// Reader errors are printed by main; the default report would print them twice.
void Quiet(const std::exception&)
{
}

}  // namespace

int main(int argc, char** argv)
{
    ErrorCallback = &Quiet;
    const std::vector<std::string> args(argv + 1, argv + argc);
    try {
        if (args.empty() || args[0] != "check") throw UsageError{};
        return Check(std::vector<std::string>(args.begin() + 1, args.end()));
    } catch (const UsageError&) {
        std::cerr << kUsage << '\n';
        return 2;
    } catch (const std::exception& error) {
        std::cerr << error.what() << '\n';
        return 1;
    }
}
