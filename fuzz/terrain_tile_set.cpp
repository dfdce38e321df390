// Feeds arbitrary UTF-16LE text to the tile set list reader: lines it cannot use are
// skipped, tiles it cannot load are logged; it must never crash, hang or read out of
// bounds.
#include "TerrainText.h"
#include "terrain/TileSet.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TerrainFuzz::Run(data, size, [](std::wistream& in) {
        Terrain::TileSet set;
        set.Read(in);
    });
    return 0;
}
