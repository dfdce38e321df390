// Arbitrary bytes as "HashCache.dat": the reader never crashes or over-reads, and what
// it reads is written back into bytes that read as the same entries.
#include "patching/HashCache.h"

#include <cstdlib>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto entries = Patching::HashCache::Parse(std::span<const uint8_t>(data, size));
    if (!entries) return 0;
    const auto again = Patching::HashCache::Parse(Patching::HashCache::Serialise(*entries));
    if (!again || *again != *entries) std::abort();
    return 0;
}
