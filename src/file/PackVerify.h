// A full check of a pack: every record reachable from the root and from the FREE
// chain, their bounds, overlaps and digests. The pack command's "verify" and the
// fuzz target run it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "file/PackFile.h"

namespace File {

struct PackReport {
    uint32_t directories = 0;  // the root included
    uint32_t files = 0;
    uint32_t freeRecords = 0;
    uint64_t fileBytes = 0;    // data bytes of every file
    uint64_t freeBytes = 0;    // lengths of every FREE record
    uint32_t digestsChecked = 0;
    // Files whose digest was never computed, so that nothing vouches for their bytes
    // (every writer digests what it stores): paths as stored.
    std::vector<std::wstring> undigested;
};

// Walks the whole pack. CorruptPackFile (naming the offset) for a record out of
// bounds, one reached twice, records that overlap each other or the header, or a
// stored digest that does not match; RunReclamation for a broken FREE chain.
// `onFile` (optional) receives each file's path (as stored) and record, depth-first
// in stored order. Without `checkDigests` the stored digests are not recomputed.
PackReport VerifyPack(PackFile& pack,
                      const std::function<void(const std::wstring&, const PackChunkView&)>& onFile = {},
                      bool checkDigests = true);

}  // namespace File
