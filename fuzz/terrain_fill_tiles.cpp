// Feeds arbitrary UTF-16LE text to the FillTiles reader: it must load or fail with its own
// error, never crash, hang or read out of bounds.
#include "terrain/FillTiles.h"

#include "TerrainText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TerrainFuzz::Run(data, size, [](std::wistream& in) { Terrain::FillTiles::Read(in, L"Metadata/Fuzz/f.gft"); });
    return 0;
}
