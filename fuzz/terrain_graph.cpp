// Feeds arbitrary UTF-16LE text to the graph reader of both kinds, then copies the graph,
// applies the edits of its kind (labyrinth settings, splitting nodes over side points) and
// removes its nodes one by one: every outcome must be the reader's error or a graph whose
// references stay inside it.
#include "terrain/TerrainGraph.h"

#include <type_traits>

#include "TerrainText.h"

namespace {

template <class Graph> void ReadAndEdit(std::wistream& in)
{
    Graph graph;
    graph.Load(in, L"Metadata/Fuzz/g.dgr");
    Graph copy = graph;
    if constexpr (std::is_same_v<Graph, Terrain::DungeonGraph>) {
        Terrain::ApplyLabyrinth(copy);
    } else {
        copy.ForEachNode([&](Terrain::GraphNode& node) {
            const Utility::Point at{node.x, node.y};
            Terrain::SplitNodeAtSidePoints({{at, at, at, at}}, copy, static_cast<Terrain::OutdoorNode&>(node));
        });
    }
    // A stripped node loses its type and goes at the next removal; a cut-back end takes
    // one point of its edge's route; so this ends.
    while (!copy.nodes.empty()) copy.RemoveNode(copy.nodes.front().get());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    if (data[0] & 1) TerrainFuzz::Run(data + 1, size - 1, ReadAndEdit<Terrain::DungeonGraph>);
    else TerrainFuzz::Run(data + 1, size - 1, ReadAndEdit<Terrain::OutdoorGraph>);
    return 0;
}
