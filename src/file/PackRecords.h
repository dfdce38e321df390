// Checked reading of pack records: every field read is bounded by its record and by
// the file, and every structural fault raises CorruptPackFile with its file offset.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "file/MappedFile.h"
#include "file/PackFile.h"
#include "platform/Bytes.h"

namespace File {

struct DirectoryInfo {
    bool valid = false;       // false when the record is not a PDIR
    uint64_t offset = 0;      // of the record
    uint32_t length = 0;
    uint32_t nameUnits = 0;   // the zero unit included
    uint32_t count = 0;
    uint64_t entries = 0;     // file offset of the first entry
};

struct FileRecordInfo {
    uint32_t nameUnits = 0;
    uint64_t dataStart = 0;   // from the record's start
    uint64_t dataSize = 0;
};

class RecordReader {
public:
    // Reads inside one record; offsets are from the record's start.
    explicit RecordReader(const PackChunkView& record);
    // Reads anywhere in the file; offsets are file offsets.
    explicit RecordReader(const MappedFileInterface& file);

    uint32_t U32At(uint64_t offset) const;
    uint64_t U64At(uint64_t offset) const;
    bool TagAt(uint64_t offset, std::string_view tag) const;

    bool IsDirectory() const { return TagAt(4, "PDIR"); }
    bool IsFile() const { return TagAt(4, "FILE"); }
    // This record as a directory / a file; CorruptPackFile when it is not one or its
    // parts do not fit its length.
    DirectoryInfo Directory() const;
    FileRecordInfo FileInfo() const;
    // The name stored at `start` (units up to the first zero unit).
    std::wstring Name(uint32_t nameUnits, uint64_t start) const;

    // Whole-file readers: the directory at a file offset (valid = false when the
    // record there is not a PDIR), its entries, and the binary search over them.
    DirectoryInfo DirectoryAt(uint64_t offset) const;
    PackEntry Entry(const DirectoryInfo& directory, uint32_t index) const;
    uint32_t FindEntry(const DirectoryInfo& directory, uint32_t hash) const;

private:
    DirectoryInfo CheckDirectory(uint64_t offset, uint64_t length) const;
    uint64_t Absolute(uint64_t offset, uint64_t width) const;

    Platform::ByteReader file_;
    uint64_t start_;
    uint64_t length_;
};

// Follows the FREE chain from `first`, handing each FREE record to `each`. A loop, a
// link into the header or past the end, or a record that is not FREE (or shorter
// than 16 bytes) raises RunReclamation naming the link; CannotMapFile ends the walk.
void WalkFreeChain(MappedFileInterface& file, uint64_t first, const std::function<void(const PackChunkView&)>& each);

bool IsZeroDigest(std::span<const uint8_t> digest);

// Where a PDIR's or FILE's digest lies in its record (16 or 12), after checking that
// the record's parts fit it; CorruptPackFile for any other record.
uint64_t PackDigestOffset(const PackChunkView& record);

// Names as the pack compares them: equal length, equal but for the ASCII letters' case.
bool SamePackName(std::wstring_view a, std::wstring_view b);

}  // namespace File
