// Feeds arbitrary UTF-16LE text to the doodad layer properties reader: it must read or
// fail with its own error, never crash, hang or read out of bounds.
#include "renderer/terrain/DoodadLayer.h"

#include "TerrainText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TerrainFuzz::Run(data, size, [](std::wistream& in) {
        Renderer::DoodadLayer layer(L"Art/Fuzz/f.dlp", nullptr);
        Renderer::ReadDoodadLayer(layer, in, layer.Name());
    });
    return 0;
}
