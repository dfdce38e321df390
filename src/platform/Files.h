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

// The whole file (after FindPathFoldingCase), nullopt when it cannot be opened or read.
std::optional<std::vector<uint8_t>> ReadWholeFile(std::wstring_view path);

// Writes the bytes to a temporary file beside the path, flushes it to the disk and
// renames it over the path, so that a reader or a crash sees either the old file or
// the new one, never a part of either. False (and the old file untouched) on failure.
bool ReplaceFile(std::wstring_view path, std::span<const uint8_t> bytes);

}  // namespace Platform
