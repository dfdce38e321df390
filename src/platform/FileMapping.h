// A file opened for memory mapping: the whole file is mapped at once, shared with the
// file, and grows or shrinks on request. Errors come back as Windows-numbered codes
// because that is the form callers test and report.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Platform {

// Error codes handed back by the file calls.
namespace FileError {
constexpr uint32_t kNone = 0;
constexpr uint32_t kFileNotFound = 2;
constexpr uint32_t kPathNotFound = 3;
constexpr uint32_t kAccessDenied = 5;
constexpr uint32_t kSharingViolation = 32;
constexpr uint32_t kDiskFull = 112;
// Any other errno comes back with this bit set (the customer bit of Windows codes).
constexpr uint32_t kOtherBase = 0x20000000;
}  // namespace FileError

class MappableFile {
public:
    // Opens `path` ('\\' is taken as '/') without mapping it. A writable open
    // creates a missing file. Sharing follows the read-share-only rule: readers
    // exclude writers and a writer excludes everyone, across processes and within
    // one. Null with `errorCode` set on failure.
    static std::unique_ptr<MappableFile> Open(std::wstring_view path, bool writable, uint32_t& errorCode);
    // Maps the whole file (nothing while it is empty). Returns an error code.
    uint32_t Map() { return MapWhole(); }
    // Reads the file's bytes as they are now, to its end wherever that is (a file cut
    // or grown by someone else since Open gives what it holds at the read), without
    // mapping it. Returns an error code; `out` holds the bytes read on success.
    uint32_t ReadAll(std::vector<uint8_t>& out) const;
    ~MappableFile();
    MappableFile(const MappableFile&) = delete;
    MappableFile& operator=(const MappableFile&) = delete;

    bool Writable() const { return writable_; }
    uint64_t Size() const { return size_; }
    // First byte of the mapping of the whole file; null while the file is empty.
    // Moves whenever the file grows or shrinks.
    uint8_t* Base() const { return base_; }

    // Grows the file to `newSize` bytes (new bytes read as zero) and maps it again.
    // Returns an error code; on failure the old mapping stays.
    uint32_t Grow(uint64_t newSize);
    // Cuts or extends the file to `newSize` and maps it again.
    uint32_t Truncate(uint64_t newSize);
    // Asks the system to write the given range of the mapping back to the file.
    void Flush(uint64_t offset, uint64_t length);

private:
    MappableFile(int fd, bool writable, uint64_t size) : fd_(fd), writable_(writable), size_(size) {}
    uint32_t MapWhole();
    void Unmap();

    int fd_;
    bool writable_;
    uint64_t size_;
    uint8_t* base_ = nullptr;
};

// The system's page size: mappings and flushes are aligned to it.
uint32_t PageSize();

}  // namespace Platform
