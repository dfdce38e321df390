// Feeds arbitrary UTF-16LE text to the ground materials list reader, with loaders that
// accept every path: it must load or fail with its own error, never crash, hang or read
// out of bounds.
#include "terrain/MaterialsList.h"

#include "TerrainText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto load = [](const std::wstring&) { return Resource::ResourceHandle(); };
    const Terrain::MaterialLoaders loaders{load, load};
    TerrainFuzz::Run(data, size,
                     [&](std::wistream& in) { Terrain::MaterialsList::Read(in, L"Metadata/Fuzz/materials.txt", loaders); });
    return 0;
}
