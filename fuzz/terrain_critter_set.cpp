// Feeds arbitrary UTF-16LE text to the critter set reader: it must load or fail with its
// own error, never crash, hang or read out of bounds.
#include "terrain/CritterSet.h"

#include "TerrainText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TerrainFuzz::Run(data, size, [](std::wistream& in) { Terrain::CritterSet::Read(in, L"Metadata/Fuzz/critters.txt"); });
    return 0;
}
