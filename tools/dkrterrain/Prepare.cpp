// dkrterrain prepare --pack PACK --topology FILE.tgr --seed N [--stage prepared|regions]
// reads the outdoor graph, snaps its size to a multiple of 3 as the layout does at
// 100 %, sets the random state to N, prepares the graph (sizes checked, existence
// rolled, positions in world units), for the regions stage (the default) moves nodes
// and edge points inside their Voronoi regions, and prints the graph:
//   size W H resolution RX RY
//   node I X Y S0 S1 S2 S3 ORIENTATION TYPE      (slots: edge indices or -, TYPE JSON)
//   edge I FIRST SECOND N X1 Y1 ... XN YN EDGETYPE  (N internal points, EDGETYPE JSON)
//   random S                                      (the random state afterwards)
#include "Prepare.h"

#include <iostream>
#include <optional>
#include <string>

#include "../dkrnet/Json.h"
#include "Gen.h"
#include "app/Random.h"
#include "platform/Text.h"
#include "support/ToolArgs.h"
#include "support/ToolPack.h"
#include "terrain/TerrainGraph.h"
#include "terrain/TileMap.h"
#include "terrain/TileSet.h"
#include "terrain/Topology.h"
#include "terrain/outdoor/NodeRegions.h"
#include "terrain/outdoor/OutdoorGenerator.h"

namespace DkrTerrain {

namespace {

using namespace Terrain;

struct PrepareOptions {
    std::string pack;
    std::string topology;
    std::string stage = "regions";
    std::optional<uint32_t> seed;
};

std::optional<PrepareOptions> ParsePrepareOptions(const std::vector<std::string>& args)
{
    PrepareOptions options;
    bool stageGiven = false;
    for (size_t i = 0; i + 1 < args.size(); i += 2) {
        const std::string& name = args[i];
        const std::string& value = args[i + 1];
        if (name == "--seed") {
            const auto seed = Tools::WholeNumber(value, 0, UINT32_MAX);
            if (!seed || options.seed) return std::nullopt;
            options.seed = static_cast<uint32_t>(*seed);
        } else if (name == "--stage" && !stageGiven) {
            stageGiven = true;
            options.stage = value;
        } else if ((name == "--pack" || name == "--topology") && !value.empty()) {
            std::string& field = name == "--pack" ? options.pack : options.topology;
            if (!field.empty()) return std::nullopt;
            field = value;
        } else {
            return std::nullopt;
        }
    }
    if (args.size() % 2 != 0 || options.topology.empty() || !options.seed) return std::nullopt;
    if (options.stage != "prepared" && options.stage != "regions") return std::nullopt;
    return options;
}

void Print(const OutdoorGraph& graph)
{
    std::cout << "size " << graph.width << ' ' << graph.height << " resolution " << graph.xResolution << ' '
              << graph.yResolution << '\n';
    for (size_t i = 0; i < graph.nodes.size(); ++i) {
        const GraphNode& node = *graph.nodes[i];
        std::cout << "node " << i << ' ' << node.x << ' ' << node.y;
        for (const GraphEdge* edge : node.edges) {
            if (edge == nullptr) std::cout << " -";
            else std::cout << ' ' << graph.IndexOf(edge);
        }
        std::cout << ' ' << node.orientation << ' ' << Dkrnet::Json(node.type) << '\n';
    }
    for (size_t i = 0; i < graph.edges.size(); ++i) {
        const GraphEdge& edge = *graph.edges[i];
        std::cout << "edge " << i << ' ' << graph.IndexOf(edge.first) << ' ' << graph.IndexOf(edge.second) << ' '
                  << edge.points.size();
        for (const Utility::Point& point : edge.points) std::cout << ' ' << point.x << ' ' << point.y;
        std::cout << ' ' << Dkrnet::Json(edge.edgeType ? edge.edgeType->Name() : std::wstring()) << '\n';
    }
}

}  // namespace

int Prepare(const std::vector<std::string>& args)
{
    const std::optional<PrepareOptions> options = ParsePrepareOptions(args);
    if (!options) return BadUsage;
    const Tools::ProcessPackScope opened(Platform::WideFromUtf8(options->pack));
    Generation::Outdoor::StandaloneOutdoorLayout layout(Platform::WideFromUtf8(options->topology), 100);
    OutdoorGraph& graph = layout.graph;
    Generation::Outdoor::OutdoorGenerator& generator = layout.generator;
    Utility::SetRandomState(*options->seed);
    try {
        generator.PrepareGraph();
        if (options->stage == "regions") {
            Generation::Outdoor::RegionBuilder regions;
            Generation::Outdoor::BuildVoronoiRegions(regions, generator);
            Generation::Outdoor::JitterInRegions(regions);
        }
    } catch (const Resource::Exception& error) {
        std::cerr << error.what() << '\n';
        return 1;
    }
    Print(graph);
    std::cout << "random " << Utility::GetRandomState() << '\n';
    return 0;
}

}  // namespace DkrTerrain
