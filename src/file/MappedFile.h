// Memory-mapped files and the counted views through which records of the pack and
// loose files are read. The whole file is mapped once; a view is a region of it
// (offset and length), so its bytes are always read through the view and stay
// correct when a writable file grows and its mapping moves.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "file/Exceptions.h"

namespace Platform {
class MappableFile;
}

namespace File {

class MappedFileInterface;

// One mapped region. Made by a mapped file and freed by it when the last reference
// goes. Never keep Data() across an operation that may grow the file.
class PackChunkView {
public:
    PackChunkView(const PackChunkView&) = delete;
    PackChunkView& operator=(const PackChunkView&) = delete;

    // Null once the owning file is gone (an orphaned view holds no bytes).
    const uint8_t* Data() const;
    // TriedToWriteReadOnly unless the view was mapped for writing.
    uint8_t* WritableData() const;
    std::span<const uint8_t> Bytes() const;
    std::span<uint8_t> WritableBytes() const;

    uint64_t Offset() const { return offset_; }
    uint64_t Length() const { return length_; }
    bool Writable() const { return writable_; }
    int32_t References() const { return references_; }
    MappedFileInterface* Owner() const { return owner_; }

    void Copy() { ++references_; }
    // Drops one reference; at zero the owner frees the view.
    void Release();

private:
    friend class MappedFile;
    PackChunkView(MappedFileInterface* owner, uint64_t offset, uint64_t length, bool writable)
        : owner_(owner), offset_(offset), length_(length), writable_(writable) {}
    ~PackChunkView() = default;

    MappedFileInterface* owner_;
    uint64_t offset_;
    uint64_t length_;
    int32_t references_ = 0;
    bool writable_;
    // Every view of a file is linked into its owner's list of live views.
    PackChunkView* previous_ = nullptr;
    PackChunkView* next_ = nullptr;
};

// Holds one reference to a view; copies take another, destruction releases it.
class PackChunkRef {
public:
    PackChunkRef() = default;
    explicit PackChunkRef(PackChunkView* view) : view_(view) { if (view_ != nullptr) view_->Copy(); }
    PackChunkRef(const PackChunkRef& other) : PackChunkRef(other.view_) {}
    PackChunkRef(PackChunkRef&& other) noexcept : view_(other.view_) { other.view_ = nullptr; }
    PackChunkRef& operator=(PackChunkRef other) noexcept
    {
        std::swap(view_, other.view_);
        return *this;
    }
    ~PackChunkRef() { Reset(); }

    void Reset()
    {
        if (view_ != nullptr) view_->Release();
        view_ = nullptr;
    }
    PackChunkView* Get() const { return view_; }
    PackChunkView* operator->() const { return view_; }
    PackChunkView& operator*() const { return *view_; }
    explicit operator bool() const { return view_ != nullptr; }

private:
    PackChunkView* view_ = nullptr;
};

// What the pack and the digest helpers need of a mapped file.
class MappedFileInterface {
public:
    explicit MappedFileInterface(std::wstring path) : path_(std::move(path)) {}
    virtual ~MappedFileInterface() = default;
    MappedFileInterface(const MappedFileInterface&) = delete;
    MappedFileInterface& operator=(const MappedFileInterface&) = delete;

    // A writable view of n new bytes at the old end of the file.
    virtual PackChunkRef AllocateSpaceForChunk(uint32_t n) = 0;
    // A view of the whole record that starts at `offset` (its length is the record's
    // first 4 bytes).
    virtual PackChunkRef MapChunk(uint64_t offset, bool writable) = 0;
    virtual void ReleaseView(PackChunkView* view) = 0;
    virtual void Flush(const PackChunkView& view, uint32_t offsetInView, uint32_t count) = 0;
    virtual void FlushAll() = 0;
    virtual uint64_t GetSize() const = 0;
    virtual PackChunkRef MapEntireFile() = 0;
    virtual void TruncateFile(uint64_t newSize) = 0;

    const std::wstring& Path() const { return path_; }
    // Where the file's first byte is mapped now; null while it is empty.
    virtual uint8_t* MappedBase() const = 0;

private:
    std::wstring path_;
};

class MappedFile final : public MappedFileInterface {
public:
    // FileNotFound (with the system's code) when the file cannot be opened; a
    // writable open creates a missing file.
    MappedFile(std::wstring path, bool writable);
    // Views still held elsewhere are orphaned: they keep their counts but no bytes.
    ~MappedFile() override;

    PackChunkRef AllocateSpaceForChunk(uint32_t n) override;
    PackChunkRef MapChunk(uint64_t offset, bool writable) override;
    void ReleaseView(PackChunkView* view) override;
    void Flush(const PackChunkView& view, uint32_t offsetInView, uint32_t count) override;
    void FlushAll() override;
    uint64_t GetSize() const override;
    PackChunkRef MapEntireFile() override;
    void TruncateFile(uint64_t newSize) override;
    uint8_t* MappedBase() const override;

    bool Writable() const { return writable_; }
    // Views handed out and not yet released.
    uint32_t LiveViewCount() const { return liveViews_; }

private:
    PackChunkView* MakeView(uint64_t offset, uint64_t length, bool writable);

    bool writable_;
    std::unique_ptr<Platform::MappableFile> file_;
    PackChunkView* firstView_ = nullptr;
    uint32_t liveViews_ = 0;
};

// A disk file's bytes as they are when read, never mapped: a file that another process
// cuts while it is read gives what it still holds instead of a fault. Opened under the
// mapped files' sharing rule (a file held by a writer gives code 32). FileNotFound with
// the system's code when the file cannot be opened or read.
std::vector<uint8_t> ReadDiskFile(std::wstring_view path);

// For the tests that show a crash between any two writes leaves a pack that opens:
// every write to a pack is followed by a flush, so a flush that throws stands in for
// the process dying at that point.
namespace Testing {
class SimulatedCrash : public std::runtime_error {
public:
    SimulatedCrash() : std::runtime_error("simulated crash") {}
};
// After `flushes` more flushes, the next one throws SimulatedCrash; negative = never.
void CrashAfterFlushes(int64_t flushes);
// Flushes made by every mapped file of the process so far.
uint64_t FlushCount();
}  // namespace Testing

}  // namespace File
