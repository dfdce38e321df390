// Feeds arbitrary UTF-16LE text to the doodad list reader: it must load or fail with its
// own error, never crash, hang or read out of bounds.
#include "terrain/DoodadList.h"

#include "TerrainText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TerrainFuzz::Run(data, size, [](std::wistream& in) { Terrain::DoodadList::Read(in, L"Metadata/Fuzz/doodads.txt"); });
    return 0;
}
