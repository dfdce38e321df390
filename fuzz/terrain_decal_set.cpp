// Feeds arbitrary UTF-16LE text to the decal set reader, with an atlas loader that finds
// every group: it must load or fail with its own error, never crash, hang or read out of
// bounds.
#include "terrain/DecalSet.h"

#include "TerrainText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const Terrain::DecalAtlasLoader loader = [](const std::wstring&, const std::wstring& group) {
        Terrain::DecalImage image;
        image.group = static_cast<int32_t>(group.size());
        return image;
    };
    TerrainFuzz::Run(data, size, [&](std::wistream& in) { Terrain::DecalSet::Read(in, L"Metadata/Fuzz/decals.txt", loader); });
    return 0;
}
