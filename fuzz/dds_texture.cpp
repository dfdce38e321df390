// Fuzz target: arbitrary bytes as a texture file (DDS, else whatever the loader makes
// of them) through every loader kind. The result must be a texture or a D3DError.
#include "Resource/D3DError.h"
#include "Resource/TextureResource.h"

#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Half the inputs get a DDS magic, so the header checks are reached quickly.
    std::vector<uint8_t> bytes(data, data + size);
    if (size >= 4 && (data[0] & 1)) std::memcpy(bytes.data(), "DDS ", 4);
    Platform::Device device;
    for (const auto kind : {Resource::TextureKind::QualityAware, Resource::TextureKind::Plain,
                            Resource::TextureKind::Cube, Resource::TextureKind::Volume}) {
        try {
            const auto texture = Resource::LoadTextureFromBytes(device, bytes, kind, size % 4, L"fuzz.dds");
            if (!texture) __builtin_trap();
        } catch (const Resource::D3DError&) {
        }
    }
    return 0;
}
