// Memory-mapped files on Linux: open + flock for the sharing rule, mmap of the whole
// file, posix_fallocate to grow it, ftruncate to cut it.
#include "platform/FileMapping.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/Files.h"
#include "platform/Text.h"

namespace Platform {

namespace {

// Opens, locks, maps and resizes a file through Linux calls, turning each errno into a
// Windows-numbered code. Open takes the lock and records the size, and Map then makes the mapping.
// Grow and Truncate unmap, change the size and map again, so pointers into the old mapping end
// there. The mapping's length is always taken from size_, which therefore may change only while
// nothing is mapped.
uint32_t CodeOf(int error)
{
    switch (error) {
    case 0: return FileError::kNone;
    case ENOENT: return FileError::kFileNotFound;
    case ENOTDIR: return FileError::kPathNotFound;
    case EACCES:
    case EPERM:
    case EISDIR: return FileError::kAccessDenied;
    case EWOULDBLOCK: return FileError::kSharingViolation;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return FileError::kDiskFull;
    // The errno stays readable in the low bits: 24 becomes 0x20000018.
    default: return FileError::kOtherBase | static_cast<uint32_t>(error);
    }
}

}  // namespace

std::unique_ptr<MappableFile> MappableFile::Open(std::wstring_view path, bool writable, uint32_t& errorCode)
{
    const std::string osPath = OsPath(path);
    // O_CLOEXEC keeps the descriptor, and the lock tied to it, from passing to programs started by
    // exec.
    const int flags = (writable ? (O_RDWR | O_CREAT) : O_RDONLY) | O_CLOEXEC;
    const int fd = ::open(osPath.c_str(), flags, 0644);
    if (fd < 0) {
        errorCode = CodeOf(errno);
        return nullptr;
    }
    auto fail = [&](int error) -> std::unique_ptr<MappableFile> {
        errorCode = CodeOf(error);
        ::close(fd);
        return nullptr;
    };
    struct stat info {};
    if (::fstat(fd, &info) != 0) return fail(errno);
    // A folder opens read-only on Linux but is never a file to map.
    if (S_ISDIR(info.st_mode)) return fail(EISDIR);
    // LOCK_NB makes a conflict fail at once instead of waiting. The lock belongs to this one open,
    // so a second Open in the same process conflicts too.
    if (::flock(fd, (writable ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0) return fail(errno);

    errorCode = FileError::kNone;
    return std::unique_ptr<MappableFile>(new MappableFile(fd, writable, static_cast<uint64_t>(info.st_size)));
}

MappableFile::~MappableFile()
{
    Unmap();
    ::close(fd_);
}

uint32_t MappableFile::MapWhole()
{
    // mmap refuses a length of zero, so an empty file counts as mapped with a null base.
    if (size_ == 0) return FileError::kNone;
    const int protection = PROT_READ | (writable_ ? PROT_WRITE : 0);
    void* base = ::mmap(nullptr, size_, protection, MAP_SHARED, fd_, 0);
    if (base == MAP_FAILED) return CodeOf(errno);
    base_ = static_cast<uint8_t*>(base);
    return FileError::kNone;
}

uint32_t MappableFile::ReadAll(std::vector<uint8_t>& out) const
{
    out.clear();
    out.reserve(static_cast<size_t>(size_));
    // An earlier read leaves the descriptor's position at the end.
    if (::lseek(fd_, 0, SEEK_SET) != 0) return CodeOf(errno);
    return CodeOf(ReadToEnd(fd_, out));
}

void MappableFile::Unmap()
{
    if (base_ != nullptr) ::munmap(base_, size_);
    base_ = nullptr;
}

uint32_t MappableFile::Grow(uint64_t newSize)
{
    if (newSize <= size_) return FileError::kNone;
    // Reserving real blocks makes a full disk show up here as an error, not later as a fault when
    // a mapped page is written. Growing from 4096 to 10000 reserves 5904 bytes at offset 4096. The
    // error is the return value, not errno.
    int error = ::posix_fallocate(fd_, static_cast<off_t>(size_), static_cast<off_t>(newSize - size_));
    // Some file systems cannot reserve blocks; a plain extension still works there.
    if (error == EOPNOTSUPP || error == EINVAL) error = ::ftruncate(fd_, static_cast<off_t>(newSize)) == 0 ? 0 : errno;
    if (error != 0) return CodeOf(error);
    // Must come before the new size is stored, since munmap needs the old length.
    Unmap();
    size_ = newSize;
    return MapWhole();
}

uint32_t MappableFile::Truncate(uint64_t newSize)
{
    Unmap();
    const uint32_t code = ::ftruncate(fd_, static_cast<off_t>(newSize)) == 0 ? FileError::kNone : CodeOf(errno);
    if (code == FileError::kNone) size_ = newSize;
    // Runs even when the resize failed, to bring the file back at its old size; the resize's error
    // is the one reported.
    const uint32_t mapCode = MapWhole();
    return code != FileError::kNone ? code : mapCode;
}

void MappableFile::Flush(uint64_t offset, uint64_t length)
{
    if (base_ == nullptr || offset >= size_ || length == 0) return;
    // Comparing with the remainder avoids the overflow that offset + length could cause.
    if (length > size_ - offset) length = size_ - offset;
    const uint64_t page = PageSize();
    // msync needs a page-aligned start. With 4096-byte pages, offset 5000 and length 100 become
    // start 4096 and length 1004.
    const uint64_t start = offset - offset % page;
    ::msync(base_ + start, length + (offset - start), MS_ASYNC);
}

uint32_t PageSize()
{
    static const uint32_t size = static_cast<uint32_t>(::sysconf(_SC_PAGESIZE));
    return size;
}

}  // namespace Platform
