// Feeds arbitrary UTF-16LE text to the material atlas reader: it must read or fail with
// its own error, never crash, hang or read out of bounds.
#include "renderer/MaterialAtlas.h"

#include "TerrainText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TerrainFuzz::Run(data, size, [](std::wistream& in) {
        try {
            Materials::MaterialAtlas::Read(in, L"Art/Fuzz/f.atlas", nullptr, {});
        } catch (const std::runtime_error&) {
        }
    });
    return 0;
}
