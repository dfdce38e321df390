// Fuzz target: arbitrary bytes as a texture file (DDS, else whatever the loader makes
// of them) through every loader kind. The result must be a texture or a D3DError.
#include "Resource/D3DError.h"
#include "Resource/TextureResource.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

void PutU32(std::vector<uint8_t>& bytes, size_t offset, uint32_t value)
{
    for (int i = 0; i < 4; ++i) bytes[offset + i] = uint8_t(value >> (8 * i));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Half the inputs get a DDS magic, so the header checks are reached quickly; a
    // quarter of all also get the extended header's marks, a DXGI number among the
    // first 128 and a whole extended header, so its checks and formats are reached too.
    std::vector<uint8_t> bytes(data, data + size);
    if (size >= 4 && (data[0] & 1)) std::memcpy(bytes.data(), "DDS ", 4);
    if (size >= 4 && (data[0] & 3) == 3) {
        if (bytes.size() < 148) bytes.resize(148);
        PutU32(bytes, 4, 124);
        PutU32(bytes, 76, 32);
        PutU32(bytes, 80, bytes[80] | 0x4u);
        std::memcpy(bytes.data() + 84, "DX10", 4);
        PutU32(bytes, 128, bytes[128] & 0x7Fu);
    }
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
