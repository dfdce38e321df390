// Feeds arbitrary UTF-16LE text to the GroundType reader: it must load or fail with its own
// error, never crash, hang or read out of bounds.
#include "terrain/GroundType.h"

#include "TerrainText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TerrainFuzz::Run(data, size, [](std::wistream& in) { Terrain::GroundType::Read(in, L"Metadata/Fuzz/g.gt"); });
    return 0;
}
