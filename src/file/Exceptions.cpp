// Messages of the file errors.
#include "file/Exceptions.h"

#include "app/Strings.h"

namespace File {

namespace {
// Builds the text of each file error once, at construction. Details a catcher may act on, such as
// a path or offset, are also kept as fields where the class has them.
constexpr const char* kCorruptMessage = "The pack file has unrecoverable corruption and must be discarded";
}

// The base class is initialised before the members, so the message reads the path before it is
// moved from.
FileNotFound::FileNotFound(std::string narrowedPath, uint32_t errorCode)
    : std::runtime_error("Error opening file: " + narrowedPath), path_(std::move(narrowedPath)), errorCode_(errorCode)
{
}

FileNotFound MakeFileNotFound(std::wstring_view path, uint32_t errorCode)
{
    return FileNotFound(Utility::NarrowString(path), errorCode);
}

// The numbers survive only in the text: "Map failed", 8, 4096 and 0 give "Map failed. Error Code:
// 8 Offset: 4096 Size: 0".
CannotMapFile::CannotMapFile(std::string_view text, uint32_t errorCode, uint64_t offset, uint64_t size)
    : std::runtime_error(std::string(text) + ". Error Code: " + std::to_string(errorCode) +
                         " Offset: " + std::to_string(offset) + " Size: " + std::to_string(size))
{
}

OutOfDiskSpace::OutOfDiskSpace() : std::runtime_error("Not enough space on the disk") {}

ZeroByteFileMap::ZeroByteFileMap() : std::runtime_error("An attempt was made to map a zero byte file") {}

TriedToWriteReadOnly::TriedToWriteReadOnly()
    : std::runtime_error("A write operation was performed on a read only object")
{
}

// Leaves the offset empty, which a catcher can tell apart from a fault at offset 0.
CorruptPackFile::CorruptPackFile() : std::runtime_error(kCorruptMessage) {}

// Offset 64 with "bad size" appends " (offset 64: bad size)" to the fixed message.
CorruptPackFile::CorruptPackFile(uint64_t offset, std::string_view problem)
    : std::runtime_error(std::string(kCorruptMessage) + " (offset " + std::to_string(offset) + ": " +
                         std::string(problem) + ")"),
      offset_(offset)
{
}

// The offset is not in the message; a handler must read it from Offset().
RunReclamation::RunReclamation(uint64_t offset)
    : std::runtime_error("The pack file has corruption that can be fixed by running reclamation"), offset_(offset)
{
}

// The number is likewise available only through FormatNumber().
InvalidPackFormat::InvalidPackFormat(uint32_t formatNumber)
    : std::runtime_error("An attempt was made to load a pack file with an invalid format"),
      formatNumber_(formatNumber)
{
}

}  // namespace File
