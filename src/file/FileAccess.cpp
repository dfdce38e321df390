// Opening content files as streams (pack first, then disk), existence tests over the
// pack and the disk, and folder listings.
#include "file/FileAccess.h"
#include "file/NamedFile.h"

#include "file/Exceptions.h"
#include "file/MappedFile.h"
#include "file/PackFile.h"
#include "platform/FileMapping.h"
#include "platform/Files.h"

#include <algorithm>
#include <locale>

namespace File {

// The bytes behind one stream: a FILE record of the pack, a disk file's bytes, or
// nothing (an empty disk file). The pack's data pointer is fetched from the view every
// time because a writable pack moves its mapping when it grows. A disk file is read
// whole rather than mapped: a loose file is small, and anyone may cut it while it is
// read (an editor saving, a patch replacing it), which through a mapping would end the
// process with SIGBUS at the first read past the new end.
class FileSource {
public:
    static std::unique_ptr<FileSource> FromPack(PackChunkRef record)
    {
        auto source = std::unique_ptr<FileSource>(new FileSource());
        const std::span<const uint8_t> data = PackFileData(*record);
        source->dataOffset_ = static_cast<uint64_t>(data.data() - record->Data());
        source->length_ = data.size();
        source->view_ = std::move(record);
        source->fromPack_ = true;
        return source;
    }

    static std::unique_ptr<FileSource> FromDisk(std::vector<uint8_t> bytes)
    {
        auto source = std::unique_ptr<FileSource>(new FileSource());
        source->length_ = bytes.size();
        source->bytes_ = std::move(bytes);
        return source;
    }

    // Null when there are no bytes (an empty file, or a pack that went away).
    const uint8_t* Data() const
    {
        if (!fromPack_) return bytes_.empty() ? nullptr : bytes_.data();
        if (!view_) return nullptr;
        const uint8_t* base = view_->Data();
        return base == nullptr ? nullptr : base + dataOffset_;
    }
    uint64_t Length() const { return Data() == nullptr ? 0 : length_; }
    bool FromPackFile() const { return fromPack_; }

private:
    FileSource() = default;

    PackChunkRef view_;
    std::vector<uint8_t> bytes_;
    uint64_t dataOffset_ = 0;
    uint64_t length_ = 0;
    bool fromPack_ = false;
};

namespace {

// Where both pointers of an empty stream point.
const uint8_t kNoBytes[2] = {0, 0};

}  // namespace

PackStreamBuffer::PackStreamBuffer(std::unique_ptr<FileSource> source) : source_(std::move(source))
{
    const uint8_t* data = source_->Data();
    byteLength_ = source_->Length();
    if (data != nullptr && byteLength_ >= 2 && data[0] == 0xFF && data[1] == 0xFE) {
        skip_ = 2;
        byteLength_ -= 2;
    }
    setg(window_, window_, window_);
}

PackStreamBuffer::~PackStreamBuffer() = default;

const uint8_t* PackStreamBuffer::DataBegin() const
{
    const uint8_t* data = source_->Data();
    return data == nullptr ? kNoBytes : data + skip_;
}

const uint8_t* PackStreamBuffer::DataEnd() const
{
    const uint8_t* data = source_->Data();
    return data == nullptr ? kNoBytes : data + skip_ + byteLength_;
}

std::span<const uint8_t> PackStreamBuffer::BytesFromPosition() const
{
    const std::span<const uint8_t> all = Bytes();
    const uint64_t offset = std::min<uint64_t>(2 * CurrentUnit(), all.size());
    return all.subspan(static_cast<size_t>(offset));
}

bool PackStreamBuffer::FromPack() const
{
    return source_->FromPackFile();
}

uint64_t PackStreamBuffer::CurrentUnit() const
{
    return windowStart_ + static_cast<uint64_t>(gptr() - eback());
}

char16_t PackStreamBuffer::UnitAt(uint64_t unit) const
{
    const uint8_t* p = DataBegin() + 2 * unit;
    return static_cast<char16_t>(p[0] | (p[1] << 8));
}

bool PackStreamBuffer::FillFrom(uint64_t unit)
{
    windowStart_ = unit;
    // A pack destroyed under the stream leaves no bytes: the stream simply ends.
    const uint64_t available = source_->Data() == nullptr ? 0 : UnitCount();
    if (unit >= available) {
        setg(window_, window_, window_);
        return false;
    }
    const uint64_t count = std::min<uint64_t>(kWindowUnits, available - unit);
    const uint8_t* p = DataBegin() + 2 * unit;
    for (uint64_t i = 0; i < count; ++i, p += 2) window_[i] = static_cast<wchar_t>(p[0] | (p[1] << 8));
    setg(window_, window_, window_ + count);
    return true;
}

PackStreamBuffer::int_type PackStreamBuffer::underflow()
{
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    if (!FillFrom(CurrentUnit())) return traits_type::eof();
    return traits_type::to_int_type(*gptr());
}

PackStreamBuffer::int_type PackStreamBuffer::pbackfail(int_type c)
{
    const uint64_t current = CurrentUnit();
    if (current == 0 || source_->Data() == nullptr || current > UnitCount()) return traits_type::eof();
    const wchar_t previous = static_cast<wchar_t>(UnitAt(current - 1));
    if (!traits_type::eq_int_type(c, traits_type::eof()) && traits_type::to_char_type(c) != previous)
        return traits_type::eof();
    FillFrom(current - 1);
    return traits_type::to_int_type(previous);
}

std::streamsize PackStreamBuffer::showmanyc()
{
    const uint64_t current = CurrentUnit();
    const uint64_t count = source_->Data() == nullptr ? 0 : UnitCount();
    return current < count ? static_cast<std::streamsize>(count - current) : -1;
}

PackStreamBuffer::pos_type PackStreamBuffer::seekoff(off_type offset, std::ios_base::seekdir direction,
                                                     std::ios_base::openmode which)
{
    const pos_type failed = pos_type(off_type(-1));
    if ((which & std::ios_base::in) == 0) return failed;
    const int64_t count = static_cast<int64_t>(UnitCount());
    int64_t base = 0;
    if (direction == std::ios_base::cur)
        base = static_cast<int64_t>(CurrentUnit());
    else if (direction == std::ios_base::end)
        base = count;
    // Positions before the start or past the end are refused rather than followed
    // out of the mapping (compared without forming an overflowing sum).
    if ((offset > 0 && offset > count - base) || (offset < 0 && offset < -base)) return failed;
    const int64_t position = base + offset;

    // The window is decoded afresh at the next read, so a seek never serves units
    // that the bytes no longer hold.
    windowStart_ = static_cast<uint64_t>(position);
    setg(window_, window_, window_);
    return pos_type(off_type(position));
}

PackStreamBuffer::pos_type PackStreamBuffer::seekpos(pos_type position, std::ios_base::openmode which)
{
    return seekoff(off_type(position), std::ios_base::beg, which);
}

FileStream::FileStream(std::unique_ptr<FileSource> source) : std::wistream(nullptr), buffer_(std::move(source))
{
    rdbuf(&buffer_);
    // Numbers in content files read the same whatever the process locale is.
    imbue(std::locale::classic());
}

namespace {

// A disk file (exactly, then folding ASCII case per component); a folder is refused.
std::unique_ptr<FileStream> OpenDiskFileStream(std::wstring_view path)
{
    const std::optional<std::wstring> found = Platform::FindPathFoldingCase(path);
    if (!found) throw MakeFileNotFound(path, Platform::FileError::kFileNotFound);
    const std::optional<Platform::PathInfo> info = Platform::StatPath(*found);
    if (info && info->isDirectory) throw MakeFileNotFound(path, Platform::FileError::kAccessDenied);
    return std::make_unique<FileStream>(FileSource::FromDisk(ReadDiskFile(*found)));
}

}  // namespace

std::unique_ptr<FileStream> OpenFileStream(std::wstring_view path, PackFile* pack)
{
    if (pack != nullptr) {
        try {
            return std::make_unique<FileStream>(FileSource::FromPack(pack->OpenFile(path)));
        } catch (const FileNotFound&) {
            // Not in the pack: the disk is tried next.
        }
    }
    // The disk fallback serves content below the current directory only: an absolute
    // path or a ".." step could reach any file of the machine.
    if (!IsContentRelativePath(path)) throw MakeFileNotFound(path, Platform::FileError::kFileNotFound);
    return OpenDiskFileStream(path);
}

std::unique_ptr<FileStream> OpenNamedFileStream(std::wstring_view path)
{
    return OpenDiskFileStream(path);
}

std::unique_ptr<FileStream> OpenFileStream(std::wstring_view path)
{
    return OpenFileStream(path, ProcessPack());
}

bool FileExists(std::wstring_view path, PackFile* pack)
{
    if (pack != nullptr && pack->IsFile(path)) return true;
    return IsContentRelativePath(path) && Platform::StatPath(path).has_value();
}

bool DirectoryExists(std::wstring_view path)
{
    if (PackFile* pack = ProcessPack()) return pack->IsDirectory(path);
    const std::optional<Platform::PathInfo> info = Platform::StatPath(path);
    return info && info->isDirectory;
}

void ListDirectory(std::wstring_view directory, std::vector<std::wstring>& out)
{
    if (PackFile* pack = ProcessPack()) {
        std::wstring pattern(directory);
        pattern += (!pattern.empty() && pattern.back() == L'/') ? L"*" : L"/*";
        for (DirectoryListing listing = pack->List(pattern); listing.IsLive(); listing.Advance())
            if (!listing.Current().empty()) out.push_back(listing.Current());
        return;
    }
    ListFiles(directory, L"*", kAttributeDirectory | kAttributeHidden, true, out);
}

}  // namespace File
