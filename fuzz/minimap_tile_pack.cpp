// Feeds arbitrary bytes to the minimap tile pack reader: it must read them or refuse
// them with its own error, never crash or read out of bounds, and what it reads must be
// something the atlas can hold.
#include "renderer/terrain/MinimapTileCache.h"

#include <cmath>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Renderer::MinimapTilePack pack(L"Minimap/Fuzz.mtp", nullptr);
    try {
        Renderer::ReadMinimapTilePack(pack, {data, size}, [](const std::wstring&) { return Terrain::TileHandle(); });
    } catch (const Resource::Exception&) {
        return 0;
    }
    for (const Renderer::MinimapTileImage& image : pack.images)
        if (image.orientation > 3 || image.height > Renderer::kMinimapAtlasMaxHeight ||
            image.columns > Renderer::kMinimapAtlasMaxColumns || !std::isfinite(image.imageOriginX) ||
            !std::isfinite(image.originY))
            std::abort();
    return 0;
}
