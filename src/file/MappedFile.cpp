// Mapped files and their counted views.
#include "file/MappedFile.h"

#include <algorithm>

#include "platform/FileMapping.h"

namespace File {

namespace {

// Windows' code for changing the size of a file that still has a mapped view.
constexpr uint32_t kUserMappedFile = 1224;

// Assembles the value byte by byte, lowest byte first, so `p` needs no alignment: 10 00 00 00 in
// hex reads as 16. The caller must have checked that four bytes are there.
uint32_t ReadU32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

// Negative disables the countdown. With 2, two flushes pass and the third throws; the value then
// stays 0, so later flushes throw too until it is set again.
int64_t g_flushesBeforeCrash = -1;
uint64_t g_flushCount = 0;

}  // namespace

void Testing::CrashAfterFlushes(int64_t flushes)
{
    g_flushesBeforeCrash = flushes;
}

uint64_t Testing::FlushCount()
{
    return g_flushCount;
}

const uint8_t* PackChunkView::Data() const
{
    if (owner_ == nullptr) return nullptr;
    // The base is asked for on each call because growing the file can move the mapping; only the
    // offset stays valid.
    const uint8_t* base = owner_->MappedBase();
    return base == nullptr ? nullptr : base + offset_;
}

uint8_t* PackChunkView::WritableData() const
{
    if (!writable_) throw TriedToWriteReadOnly();
    return const_cast<uint8_t*>(Data());
}

std::span<const uint8_t> PackChunkView::Bytes() const
{
    const uint8_t* data = Data();
    return data == nullptr ? std::span<const uint8_t>() : std::span<const uint8_t>(data, length_);
}

std::span<uint8_t> PackChunkView::WritableBytes() const
{
    uint8_t* data = WritableData();
    return data == nullptr ? std::span<uint8_t>() : std::span<uint8_t>(data, length_);
}

void PackChunkView::Release()
{
    if (--references_ > 0) return;
    // An orphaned view has no list to leave, so it deletes itself; otherwise the owner unlinks it
    // first.
    if (owner_ != nullptr)
        owner_->ReleaseView(this);
    else
        delete this;
}

MappedFile::MappedFile(std::wstring path, bool writable) : MappedFileInterface(std::move(path)), writable_(writable)
{
    uint32_t code = 0;
    file_ = Platform::MappableFile::Open(Path(), writable, code);
    if (!file_) throw MakeFileNotFound(Path(), code);
    code = file_->Map();
    if (code == Platform::FileError::kDiskFull) throw OutOfDiskSpace();
    if (code != 0) throw CannotMapFile("Unable to CreateFileMapping in MapFile.", code, 0, 0);
}

MappedFile::~MappedFile()
{
    // Outstanding references still point at these views, so they are detached rather than deleted.
    // `next_` is saved before the links are cleared.
    for (PackChunkView* view = firstView_; view != nullptr;) {
        PackChunkView* next = view->next_;
        view->owner_ = nullptr;
        view->previous_ = view->next_ = nullptr;
        view = next;
    }
}

PackChunkView* MappedFile::MakeView(uint64_t offset, uint64_t length, bool writable)
{
    // The view starts with a count of zero; the PackChunkRef that each caller wraps around it
    // takes the first reference.
    auto* view = new PackChunkView(this, offset, length, writable);
    view->next_ = firstView_;
    if (firstView_ != nullptr) firstView_->previous_ = view;
    firstView_ = view;
    ++liveViews_;
    return view;
}

void MappedFile::ReleaseView(PackChunkView* view)
{
    if (view->previous_ != nullptr)
        view->previous_->next_ = view->next_;
    else
        firstView_ = view->next_;
    if (view->next_ != nullptr) view->next_->previous_ = view->previous_;
    --liveViews_;
    delete view;
}

PackChunkRef MappedFile::AllocateSpaceForChunk(uint32_t n)
{
    if (!writable_) throw TriedToWriteReadOnly();
    // The size before growth is where the new region starts: a 100-byte file grown by 20 gives a
    // view at offset 100, length 20.
    const uint64_t oldSize = file_->Size();
    const uint32_t code = file_->Grow(oldSize + n);
    if (code == Platform::FileError::kDiskFull) throw OutOfDiskSpace();
    if (code != 0) throw CannotMapFile("Unable to CreateFileMapping in MapFile.", code, 0, oldSize + n);
    return PackChunkRef(MakeView(oldSize, n, true));
}

PackChunkRef MappedFile::MapChunk(uint64_t offset, bool writable)
{
    if (writable && !writable_) throw TriedToWriteReadOnly();
    const uint64_t size = file_->Size();
    // Testing `offset > size` first keeps the unsigned subtraction from wrapping. In a 100-byte
    // file, offset 93 leaves 7 bytes and is refused before the length is read.
    if (offset > size || size - offset < 8) throw CorruptPackFile(offset, "record header past the end of the file");
    const uint32_t length = ReadU32(file_->Base() + offset);
    if (length < 8) throw CorruptPackFile(offset, "record shorter than its 8-byte frame");
    // The stored length includes the 8-byte frame, so it is compared with everything left from
    // `offset`.
    if (size - offset < length) throw CorruptPackFile(offset, "record runs past the end of the file");
    return PackChunkRef(MakeView(offset, length, writable));
}

void MappedFile::Flush(const PackChunkView& view, uint32_t offsetInView, uint32_t count)
{
    // Counted before the simulated crash, so the flush that throws is included in the total
    // although its range never reaches the file.
    ++g_flushCount;
    if (g_flushesBeforeCrash == 0) throw Testing::SimulatedCrash();
    if (g_flushesBeforeCrash > 0) --g_flushesBeforeCrash;
    if (offsetInView >= view.Length()) return;
    // Clamps the range to the view: offset 16 and count 8 in a 20-byte view flush 4 bytes.
    const uint64_t n = std::min<uint64_t>(count, view.Length() - offsetInView);
    file_->Flush(view.Offset() + offsetInView, n);
}

void MappedFile::FlushAll()
{
    if (!writable_) throw TriedToWriteReadOnly();
    // Covers just the regions that still have a live view; one whose view was already released is
    // not visited.
    for (const PackChunkView* view = firstView_; view != nullptr; view = view->next_)
        file_->Flush(view->Offset(), view->Length());
}

uint64_t MappedFile::GetSize() const
{
    return file_->Size();
}

uint8_t* MappedFile::MappedBase() const
{
    return file_->Base();
}

PackChunkRef MappedFile::MapEntireFile()
{
    // An empty file has a null base, so this test must come first to report it as ZeroByteFileMap.
    if (file_->Size() == 0) throw ZeroByteFileMap();
    if (file_->Base() == nullptr) throw CannotMapFile("INVALID_HANDLE_VALUE in MapEnterFile", 0, 0, 0);
    return PackChunkRef(MakeView(0, file_->Size(), writable_));
}

std::vector<uint8_t> ReadDiskFile(std::wstring_view path)
{
    uint32_t code = 0;
    const std::unique_ptr<Platform::MappableFile> file = Platform::MappableFile::Open(path, false, code);
    if (!file) throw MakeFileNotFound(path, code);
    std::vector<uint8_t> bytes;
    code = file->ReadAll(bytes);
    if (code != 0) throw MakeFileNotFound(path, code);
    return bytes;
}

// A view may end exactly at the new size: one at offset 100 with length 20 permits a cut to 120
// but not to 119.
void MappedFile::TruncateFile(uint64_t newSize)
{
    if (!writable_) throw TriedToWriteReadOnly();
    // A view past the new end would fault on its next read, so the cut is refused
    // while one is held, as the system refuses it for a mapped section.
    for (const PackChunkView* view = firstView_; view != nullptr; view = view->next_)
        if (view->Offset() + view->Length() > newSize)
            throw CannotMapFile("Unable to SetEndOfFile in TruncateFile", kUserMappedFile, 0, newSize);
    const uint32_t code = file_->Truncate(newSize);
    if (code != 0) throw CannotMapFile("Unable to SetEndOfFile in TruncateFile", code, 0, newSize);
}

}  // namespace File
