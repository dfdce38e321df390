// Feeds arbitrary bytes to the skeleton reader, as a version 3 or version 2 file (the
// first byte's low bit picks which): it must read or fail with its own error, never
// crash, hang or read out of bounds.
#include "Mesh/AnimatedSkeleton.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> bytes(data, data + size);
    if (!bytes.empty()) bytes[0] = (bytes[0] & 1) ? 2 : 3;
    try {
        Mesh::AnimatedSkeleton skeleton(L"Art/Fuzz/f.ast", nullptr, bytes);
    } catch (const Resource::Exception&) {
    }
    return 0;
}
