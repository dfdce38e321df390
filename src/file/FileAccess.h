// File access for loaders: a content path is opened from the pack when the pack holds
// it, else from disk relative to the current directory, as a wide input stream whose
// bytes stay in the pack's mapping (a disk file's are read whole); plus the path helpers, existence tests, listings and the
// two well-known folders that the rest of the program uses.
#pragma once

#include <cstdint>
#include <istream>
#include <memory>
#include <span>
#include <streambuf>
#include <string>
#include <string_view>
#include <vector>

namespace File {

class PackFile;
class FileSource;

// Attribute bits of ListFiles' mask, numbered as the program has always numbered them.
constexpr uint32_t kAttributeHidden = 0x2;
constexpr uint32_t kAttributeDirectory = 0x10;

// The buffer under every stream that OpenFileStream makes. The file's bytes are read in
// place from the mapped pack record or the disk file's bytes read whole; text readers get UTF-16 units through
// a small decoding window, binary readers take DataBegin()/DataEnd() and read the bytes
// between them directly. Positions count UTF-16 units from DataBegin().
class PackStreamBuffer : public std::wstreambuf {
public:
    explicit PackStreamBuffer(std::unique_ptr<FileSource> source);
    ~PackStreamBuffer() override;
    PackStreamBuffer(const PackStreamBuffer&) = delete;
    PackStreamBuffer& operator=(const PackStreamBuffer&) = delete;

    // The data after a leading 0xFEFF unit, to the last byte (an odd last byte
    // included). Read them again after anything that may grow the pack: a writable
    // pack moves its mapping when it grows.
    const uint8_t* DataBegin() const;
    const uint8_t* DataEnd() const;
    std::span<const uint8_t> Bytes() const { return {DataBegin(), DataEnd()}; }
    // The whole file as stored, a byte-order mark included (what a digest covers).
    std::span<const uint8_t> StoredBytes() const { return {DataBegin() - skip_, DataEnd()}; }
    // Whole UTF-16 units in the data.
    uint64_t UnitCount() const { return byteLength_ / 2; }
    // The stream's position in units, and the bytes from there to DataEnd(), for
    // binary readers that parse the rest of a file in place.
    uint64_t Position() const { return CurrentUnit(); }
    std::span<const uint8_t> BytesFromPosition() const;
    // True when the bytes came from the pack rather than the disk.
    bool FromPack() const;

protected:
    int_type underflow() override;
    int_type pbackfail(int_type c) override;
    std::streamsize showmanyc() override;
    pos_type seekoff(off_type offset, std::ios_base::seekdir direction, std::ios_base::openmode which) override;
    pos_type seekpos(pos_type position, std::ios_base::openmode which) override;

private:
    static constexpr size_t kWindowUnits = 512;

    uint64_t CurrentUnit() const;
    // Decodes the units from `unit` on into the window and makes them the get area.
    bool FillFrom(uint64_t unit);
    char16_t UnitAt(uint64_t unit) const;

    std::unique_ptr<FileSource> source_;
    uint64_t skip_ = 0;         // bytes before DataBegin(): a byte-order mark
    uint64_t byteLength_ = 0;   // bytes from DataBegin() to DataEnd()
    uint64_t windowStart_ = 0;  // unit index of window_[0]
    wchar_t window_[kWindowUnits];
};

// A wide input stream over one file's bytes; owns its buffer.
class FileStream : public std::wistream {
public:
    explicit FileStream(std::unique_ptr<FileSource> source);
    PackStreamBuffer& Buffer() { return buffer_; }
    const uint8_t* DataBegin() const { return buffer_.DataBegin(); }
    const uint8_t* DataEnd() const { return buffer_.DataEnd(); }
    std::span<const uint8_t> Bytes() const { return buffer_.Bytes(); }
    std::span<const uint8_t> StoredBytes() const { return buffer_.StoredBytes(); }
    std::span<const uint8_t> BytesFromPosition() const { return buffer_.BytesFromPosition(); }

private:
    PackStreamBuffer buffer_;
};

// Opens a content path: from the pack when one is given and it holds the path, else
// from disk relative to the current directory (exactly, then folding ASCII case per
// component). The disk is only searched below the current directory: an absolute path
// or one with a ".." component is not looked for there. A path found nowhere raises
// File::FileNotFound; pack errors other than a missing path propagate without the disk
// being tried. An empty disk file gives an empty stream.
std::unique_ptr<FileStream> OpenFileStream(std::wstring_view path, PackFile* pack);
// The same with the process-wide pack.
std::unique_ptr<FileStream> OpenFileStream(std::wstring_view path);

// Whether OpenFileStream would find a content path: in the pack, else on disk under
// the current directory (a folder counts too).
bool FileExists(std::wstring_view path, PackFile* pack);
// Whether anything exists on disk at any path (absolute ones included), for files
// that are not content: settings, logs, screenshots.
bool PathExists(std::wstring_view path);
// While the process-wide pack is open only the pack is asked; otherwise the disk.
bool DirectoryExists(std::wstring_view path);

// Appends the files of a folder: with the process-wide pack open, the FILE records
// directly inside it (as the folder, '/', the name, in the pack's order); otherwise
// every file under it on disk that is not hidden, recursively.
void ListDirectory(std::wstring_view directory, std::vector<std::wstring>& out);
// Appends directory + "/" + name for every disk entry matching the pattern ('*' and
// '?', ASCII case ignored) whose attributes share no bit with the mask; with
// `recursive`, then does the same in every subfolder, depth first. A folder reached
// twice through links is listed once.
void ListFiles(std::wstring_view directory, std::wstring_view pattern, uint32_t attributeMask,
               bool recursive, std::vector<std::wstring>& out);
// Appends directory + "/" + name for every subfolder (one level) matching the pattern
// that is not hidden.
void ListSubdirectories(std::wstring_view directory, std::wstring_view pattern, std::vector<std::wstring>& out);

// Creates every folder along the path; existing ones are fine. False when the path
// does not name a folder afterwards (a file stands in its place, no permission).
bool CreateDirectories(std::wstring_view path);

// Every '/' or '\\' becomes `separator`, runs of them collapse to one.
std::wstring NormalisePath(std::wstring_view path, wchar_t separator);
// Content paths separate their components with either slash.
inline bool IsPathSeparator(wchar_t c) { return c == L'/' || c == L'\\'; }
// Everything before the last separator; empty without one.
std::wstring GetDirectoryPart(std::wstring_view path);
// True when the path is the base or lies inside it: the base must be followed by a
// separator in the path, and "." and ".." components are resolved first, so neither
// "/gamex" nor "/game/../etc" is within "/game". ASCII case is ignored.
bool IsPathWithin(std::wstring_view path, std::wstring_view base);
// The rest of the path after the base (ASCII case ignored, one leading separator
// dropped); the path unchanged when it does not begin with the base.
std::wstring MakeRelativePath(std::wstring_view base, std::wstring_view path);
std::wstring ToBackslashes(std::wstring_view path);
// True for a relative path without "." or ".." steps out: what the disk fallback may open.
bool IsContentRelativePath(std::wstring_view path);

// The current folder with '/' separators.
std::wstring GetCurrentDirectoryPath();
// The user's documents folder (never empty on this platform).
std::wstring GetDocumentsFolder();

// Whether the name matches a listing pattern: '*' any run, '?' any one unit, ASCII
// letters compared without case.
bool MatchesWildcard(std::wstring_view name, std::wstring_view pattern);

}  // namespace File
