// Files and folders on disk: existence, listing, folder creation, whole-file reads and
// replacing writes. Paths are wide text with '/' or '\\' separators; on a case-sensitive
// file system a path that does not exist as written is looked up again folding the
// ASCII letters of each component, the way the program's content paths expect.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Platform {

// The path as it exists on disk: first exactly as written (separators made '/'), then
// folding ASCII case one component at a time (of several names that fold alike the
// first in code-unit order wins). nullopt when neither finds it.
std::optional<std::wstring> FindPathFoldingCase(std::wstring_view path);
// The path as the system calls take it: separators made '/', UTF-8.
std::string OsPath(std::wstring_view path);

struct PathInfo {
    bool isDirectory = false;
    bool isHidden = false;   // the last component begins with '.'
    uint64_t size = 0;
    // Together they tell one file or folder from every other, whatever path leads to it.
    uint64_t device = 0;
    uint64_t inode = 0;
};
// What the path names (after FindPathFoldingCase), nullopt when nothing does.
std::optional<PathInfo> StatPath(std::wstring_view path);

struct DirectoryEntry {
    std::wstring name;
    bool isDirectory = false;
    bool isHidden = false;
};
// The entries of a folder without "." and "..", sorted by name in code-unit order so
// that every listing is the same on every machine. Empty when the folder cannot be read.
std::vector<DirectoryEntry> ReadDirectory(std::wstring_view folder);

// Creates one folder; false when it could not be created (an existing one included).
bool MakeDirectory(std::wstring_view path);

// Removes one file (after FindPathFoldingCase); false when there was none or it could
// not be removed. Folders are left alone.
bool DeleteFile(std::wstring_view path);

// The process's working folder as wide text with '/' separators.
std::wstring CurrentDirectory();

// Appends everything an open descriptor reads from its current position to its end, as
// it is at the read (a file cut or grown meanwhile gives what it then holds). 0, or the
// errno of the read that failed.
int ReadToEnd(int fd, std::vector<uint8_t>& out);

// The whole file (after FindPathFoldingCase), nullopt when it cannot be opened or read.
std::optional<std::vector<uint8_t>> ReadWholeFile(std::wstring_view path);

// Writes the bytes to a temporary file beside the path, flushes it to the disk and
// renames it over the path, so that a reader or a crash sees either the old file or
// the new one, never a part of either. False (and the old file untouched) on failure.
// The new file keeps the old one's permissions; with `ownerOnly` (files that hold
// secrets) only the owner may read and write it, whatever the old one allowed.
bool ReplaceFile(std::wstring_view path, std::span<const uint8_t> bytes, bool ownerOnly = false);

// Renames a file or folder, replacing a file of the new name; false on failure.
bool RenamePath(std::wstring_view from, std::wstring_view to);

}  // namespace Platform

namespace Platform {

// A regular file opened for reading strictly beneath a folder: the relative path may not
// leave the folder ("..", an absolute path) nor pass through a symbolic link, whatever
// the names on the way say (openat2 with RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS). Paths
// are taken exactly as written, '/' between components.
class FileBeneath {
public:
    // nullopt when the file cannot be opened that way or is not a regular file.
    static std::optional<FileBeneath> Open(std::wstring_view folder, std::wstring_view relative);
    ~FileBeneath();
    FileBeneath(FileBeneath&& other) noexcept;
    FileBeneath& operator=(FileBeneath&&) = delete;
    FileBeneath(const FileBeneath&) = delete;

    uint64_t Size() const { return size_; }
    // The last-write time as a Windows FILETIME: 100 ns units since 1601-01-01 UTC.
    uint64_t LastWriteTime() const { return lastWriteTime_; }
    // Hands the whole content to `sink` in pieces, from the start; false on a read error.
    template <class Sink> bool ReadAll(Sink&& sink)
    {
        return ReadPieces([](void* context, std::span<const uint8_t> piece) { (*static_cast<Sink*>(context))(piece); },
                          &sink);
    }

private:
    FileBeneath(int fd, uint64_t size, uint64_t lastWriteTime) : fd_(fd), size_(size), lastWriteTime_(lastWriteTime) {}
    bool ReadPieces(void (*sink)(void*, std::span<const uint8_t>), void* context);

    int fd_;
    uint64_t size_;
    uint64_t lastWriteTime_;
};

// Removes the file `relative` beneath `folder` under the same rules; false when it could
// not (a missing file included).
bool RemoveFileBeneath(std::wstring_view folder, std::wstring_view relative);

// A file written strictly beneath a folder under the same rules, through "<name>.part"
// beside it: the folders on the way are made when missing, bytes go in at any offset,
// and only Commit puts the file in place of an old one of the name (which keeps its
// permissions for the new one). A writer dropped before Commit removes its part file and
// leaves the old file as it was.
class FileWriterBeneath {
public:
    // nullopt when a folder on the way or the part file cannot be made that way. New
    // files may be run as programs when `executable`. The bytes go to the name followed
    // by `partSuffix` until Commit.
    static std::optional<FileWriterBeneath> Create(std::wstring_view folder, std::wstring_view relative,
                                                   bool executable = false, std::string_view partSuffix = ".part");
    ~FileWriterBeneath();
    FileWriterBeneath(FileWriterBeneath&& other) noexcept;
    FileWriterBeneath& operator=(FileWriterBeneath&&) = delete;
    FileWriterBeneath(const FileWriterBeneath&) = delete;

    // False on a write error.
    bool WriteAt(uint64_t offset, std::span<const uint8_t> bytes);
    // Cuts the part file to `size` bytes, flushes it to the disk and renames it over the
    // name; false (the part file removed, an old file untouched) when any step fails.
    bool Commit(uint64_t size);

private:
    FileWriterBeneath(int parentFd, int fd, std::string name, std::string part)
        : parentFd_(parentFd), fd_(fd), name_(std::move(name)), part_(std::move(part))
    {
    }
    void Discard();

    int parentFd_;
    int fd_;
    std::string name_;   // the last component, UTF-8
    std::string part_;   // where the bytes go until Commit
};

}  // namespace Platform
