// Feeds arbitrary UTF-16LE text to the outdoor graph reader and runs the outdoor steps
// that edit the graph on what it reads: preparation, node regions, node classification,
// the tile-less handling of every virtual node, virtual edge splitting and link
// resolution. Every outcome must be the reader's error, a terrain error, or a graph
// whose references stay inside it.
#include <algorithm>
#include <filesystem>
#include <cstdlib>

#include "TerrainText.h"
#include "OwnFolder.h"
#include "TextFiles.h"
#include "app/Random.h"
#include "terrain/TerrainGraph.h"
#include "terrain/TileSet.h"
#include "terrain/outdoor/EdgeSplitting.h"
#include "terrain/outdoor/LinkResolution.h"
#include "terrain/outdoor/NodeLists.h"
#include "terrain/outdoor/NodeRegions.h"
#include "terrain/outdoor/OutdoorGenerator.h"
#include "terrain/outdoor/VirtualEnds.h"

namespace {

using namespace Terrain;
using namespace Terrain::Generation::Outdoor;

// The edge types graphs may name: a plain one, a wide one and two virtual bands (one
// chiral). Made once per process in its own folder, which becomes the current one.
void MakeEdgeTypes()
{
    static const bool made = [] {
        const auto& folder = Fuzzing::OwnFolder();
        WriteText(folder / "g.gt", L"G 1 1 1 1 0");
        WriteText(folder / "h.gt", L"H 1 1 1 1 0");
        WriteText(folder / "p.et", L"P g.gt g.gt 0 1 0");
        WriteText(folder / "w.et", L"W g.gt h.gt 0 3 0");
        WriteText(folder / "v.et", L"V g.gt g.gt 0 3 0 virtual p.et 0 p.et 0 0 0");
        WriteText(folder / "c.et", L"C g.gt h.gt 0 3 0 virtual w.et 0 w.et 1 0 0");
        std::filesystem::current_path(folder);
        return true;
    }();
    (void)made;
}

// Every node an edge names and every edge a slot names is in the graph (a malformed
// file may name ends that do not name the edge back; nothing may name what is gone).
void CheckReferences(const OutdoorGraph& graph)
{
    for (const auto& edge : graph.edges)
        if (graph.IndexOf(edge->first) < 0 || graph.IndexOf(edge->second) < 0) std::abort();
    for (const auto& node : graph.nodes)
        for (const GraphEdge* slot : node->edges)
            if (slot != nullptr && graph.IndexOf(slot) < 0) std::abort();
}

void Prepare(std::wistream& in, uint32_t seed)
{
    OutdoorGraph graph;
    graph.Load(in, L"Metadata/Fuzz/g.tgr");
    const auto cells = [](uint32_t n) { return static_cast<int32_t>(std::min<uint32_t>(n, INT32_MAX)); };
    // The steps read only the view's size: no map is made for it.
    TileMapView view{nullptr, 0, 0, cells(graph.width), cells(graph.height)};
    TileSet tileSet;
    OutdoorGenerator generator(FillTilesHandle(), tileSet, graph, view, RoomSetHandle());
    Utility::SetRandomState(seed);
    generator.PrepareGraph();
    CheckReferences(graph);
    RegionBuilder regions;
    BuildVoronoiRegions(regions, generator);
    JitterInRegions(regions);
    CheckReferences(graph);
    NodeLists lists(generator);
    lists.tilelessVirtualNodes = lists.virtualNodes;
    for (OutdoorNode* node : lists.tilelessVirtualNodes) HandleTilelessVirtualNode(lists, *node);
    SplitVirtualEdges(generator, lists.plainNodes);
    ResolveLogicalLinks(generator, lists);
    CheckReferences(graph);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 4) return 0;
    MakeEdgeTypes();
    const uint32_t seed = data[0] | data[1] << 8 | data[2] << 16 | uint32_t(data[3]) << 24;
    TerrainFuzz::Run(data + 4, size - 4, [seed](std::wistream& in) { Prepare(in, seed); });
    return 0;
}
