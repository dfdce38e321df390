// Feeds arbitrary bytes to the skinned mesh readers: with the first byte's low bit set,
// the rest is a header's UTF-16LE text; else the rest is raw mesh data (its first byte
// made version 1). Each must read or fail with its own error, never crash, hang or read
// out of bounds.
#include "Mesh/SkinnedMesh.h"

#include "TerrainText.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) return 0;
    if (data[0] & 1) {
        TerrainFuzz::Run(data + 1, size - 1, [](std::wistream& in) {
            Mesh::SkinnedMeshData mesh(L"Art/Fuzz/f.smd", nullptr);
            mesh.Read(in, {}, {});
        });
        return 0;
    }
    std::vector<uint8_t> bytes(data + 1, data + size);
    if (!bytes.empty()) bytes[0] = 1;
    Platform::Device device;
    Mesh::AnimatedMeshRawData raw(L"Art/Fuzz/f.raw", nullptr);
    try {
        raw.Read(device, bytes);
    } catch (const Resource::Exception&) {
    }
    return 0;
}
