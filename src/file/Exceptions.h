// The errors of files, mapped views and the pack: one class per failure, all derived
// from std::runtime_error, thrown by value and caught by reference.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace File {

// A path that is missing, of the wrong kind, or that the system would not open.
class FileNotFound : public std::runtime_error {
public:
    // `narrowedPath` is the path already narrowed unit by unit; `errorCode` is the
    // system's error code (2 = no such file, 32 = held by another writer) or 0.
    FileNotFound(std::string narrowedPath, uint32_t errorCode);
    const std::string& Path() const { return path_; }
    uint32_t ErrorCode() const { return errorCode_; }

private:
    std::string path_;
    uint32_t errorCode_;
};

// The path narrowed with Utility::NarrowString, message "Error opening file: <path>".
FileNotFound MakeFileNotFound(std::wstring_view path, uint32_t errorCode);

// "<text>. Error Code: <code> Offset: <offset> Size: <size>"
class CannotMapFile : public std::runtime_error {
public:
    CannotMapFile(std::string_view text, uint32_t errorCode, uint64_t offset, uint64_t size);
};

class OutOfDiskSpace : public std::runtime_error {
public:
    OutOfDiskSpace();
};

class ZeroByteFileMap : public std::runtime_error {
public:
    ZeroByteFileMap();
};

class TriedToWriteReadOnly : public std::runtime_error {
public:
    TriedToWriteReadOnly();
};

// A pack that cannot be trusted at all. The pack comes from the network, so every
// structural check names the file offset of the fault and what was wrong there;
// what() begins with the fixed message either way.
class CorruptPackFile : public std::runtime_error {
public:
    CorruptPackFile();
    CorruptPackFile(uint64_t offset, std::string_view problem);
    // The file offset of the fault, when the thrower knew it.
    std::optional<uint64_t> Offset() const { return offset_; }

private:
    std::optional<uint64_t> offset_;
};

// A broken FREE chain: the tree is intact, only the free space must be rebuilt.
class RunReclamation : public std::runtime_error {
public:
    explicit RunReclamation(uint64_t offset);
    uint64_t Offset() const { return offset_; }

private:
    uint64_t offset_;
};

class InvalidPackFormat : public std::runtime_error {
public:
    // The format number found, or 0 when the first record is not a pack header.
    explicit InvalidPackFormat(uint32_t formatNumber);
    uint32_t FormatNumber() const { return formatNumber_; }

private:
    uint32_t formatNumber_;
};

}  // namespace File
