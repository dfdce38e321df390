// Feeds arbitrary bytes to the fixed mesh reader as a version 1 or version 2 file (the
// first byte's low bit picks which): it must read or fail with its own error, never
// crash, hang or read out of bounds.
#include "Mesh/FixedMesh.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> bytes(data, data + size);
    if (!bytes.empty()) bytes[0] = (bytes[0] & 1) ? 1 : 2;
    Platform::Device device;
    Mesh::FixedMeshData mesh(L"Art/Fuzz/f.fmt", nullptr, (size & 1) != 0);
    try {
        mesh.Read(device, bytes, {});
    } catch (const Resource::Exception&) {
    }
    return 0;
}
