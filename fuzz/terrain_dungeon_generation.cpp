// Generates a dungeon from arbitrary graph text over the sample content: every input
// must end in a finished map or in an error of the terrain reader or of generation,
// never in a crash, a hang or a failure of another kind.
#include "GraphGeneration.h"
#include "terrain/Topology.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Graphs larger than 64 cells are refused by the generation itself.
    GraphFuzz::Run<Terrain::DungeonGraph>(data, size, "dungeon.dgr", {64, SIZE_MAX},
                                          [](const std::wstring& path, Terrain::GenerationContext& context) {
                                              Terrain::Generation::GenerateFromDungeonGraph(path, context);
                                          });
    return 0;
}
