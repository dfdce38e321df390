// Feeds arbitrary bytes to the tile mesh reader as a version 1 or version 2 file (the
// first byte's low bit picks which): it must read or fail with its own error, never
// crash, hang or read out of bounds.
#include "Mesh/TileMesh.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> bytes(data, data + size);
    if (!bytes.empty()) bytes[0] = (bytes[0] & 1) ? 1 : 2;
    Platform::Device device;
    Mesh::TileMesh mesh;
    try {
        Mesh::ReadTileMeshBinary(mesh, device, bytes, L"Art/Fuzz/f.tgm", {});
    } catch (const Resource::Exception&) {
    }
    return 0;
}
