// Fuzz target: arbitrary bytes behind a PNG signature, decoded by libpng and made into
// a texture. The result must be pixels or an error, never a crash or a read past the end.
#include "Resource/D3DError.h"
#include "Resource/TextureResource.h"
#include "platform/gfx/Png.h"

#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const uint8_t kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> bytes(kSignature, kSignature + 8);
    bytes.insert(bytes.end(), data, data + size);
    Platform::PngImage image;
    std::string error;
    if (Platform::DecodePng(bytes, image, error) && image.rgba.size() != size_t(image.width) * image.height * 4)
        __builtin_trap();
    Platform::Device device;
    try {
        Resource::LoadTextureFromBytes(device, bytes, Resource::TextureKind::Plain, 0, L"fuzz.png");
    } catch (const Resource::D3DError&) {
    }
    return 0;
}
