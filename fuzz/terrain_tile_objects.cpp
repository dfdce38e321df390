// Feeds arbitrary bytes to the tile object list (".tmd") reader: it must read or fail
// with its own error, never crash, hang or read out of bounds.
#include "Resource/ResourceManager.h"
#include "TerrainText.h"
#include "terrain/TileObjectList.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ErrorCallback = &TerrainFuzz::Quiet;
    try {
        std::vector<Terrain::TileObjectEntry> entries;
        Terrain::ReadTileObjectList(L"Art/Fuzz/t.tmd", std::span(data, size), entries, L"Art/Fuzz/", L"pre");
    } catch (const Resource::Exception&) {
    }
    return 0;
}
