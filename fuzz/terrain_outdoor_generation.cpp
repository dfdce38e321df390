// Lays out an outdoor graph from arbitrary graph text over the sample content: every
// input must end in a finished map or in an error of the terrain reader or of
// generation, never in a crash, a hang or a failure of another kind.
#include "GraphGeneration.h"
#include "terrain/Topology.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The sample graph is 12 x 12 with 10 nodes.
    GraphFuzz::Run<Terrain::OutdoorGraph>(data, size, "outdoor.tgr", {400, 32},
                                          [](const std::wstring& path, Terrain::GenerationContext& context) {
                                              Terrain::Generation::GenerateFromTileGraph(path, context);
                                          });
    return 0;
}
