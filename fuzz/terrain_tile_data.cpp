// Feeds arbitrary bytes to the tile data (".tdt") reader: it must load or fail with its
// own errors, never crash, hang or read out of bounds.
#include <stdexcept>

#include "Resource/ResourceManager.h"
#include "TerrainText.h"
#include "terrain/Tile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ErrorCallback = &TerrainFuzz::Quiet;
    try {
        Terrain::Tile tile;
        tile.name = L"Art/Fuzz/t.tdt";
        Terrain::ReadTileData(tile, std::span(data, size));
    } catch (const Resource::Exception&) {
    } catch (const File::FileNotFound&) {
    } catch (const std::runtime_error& error) {
        if (std::string(error.what()) != "Old format .tdt detected") throw;
    }
    Resource::CollectGarbage(0);
    return 0;
}
