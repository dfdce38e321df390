// Feeds arbitrary UTF-16LE text to the EdgeCombinationTable reader: it must load or fail with its own
// error, never crash, hang or read out of bounds.
#include "terrain/EdgeCombination.h"

#include "TerrainText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TerrainFuzz::Run(data, size, [](std::wistream& in) { Terrain::EdgeCombinationTable::Read(in, L"Metadata/Fuzz/c.ecf"); });
    return 0;
}
