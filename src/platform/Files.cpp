// Files and folders on Linux: POSIX calls behind the wide-path interface of Files.h.
#include "platform/Files.h"

#include "platform/Text.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/syscall.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace Platform {

namespace {

// Reaches files and folders through POSIX calls in two styles. The path functions convert wide
// text to UTF-8 with '/' separators, and those that read, stat or delete first ask
// FindPathFoldingCase for the spelling on disk. FileBeneath, FileWriterBeneath and
// RemoveFileBeneath take names exactly as written and have openat2 confine the opens to a folder
// descriptor. A writer goes from Create through WriteAt calls to Commit; its part file lasts until
// Commit renames it or Discard removes it. Both classes own their descriptors and mark a released
// one with -1.
std::wstring WithSlashes(std::wstring_view path)
{
    std::wstring out(path);
    std::replace(out.begin(), out.end(), L'\\', L'/');
    return out;
}

// stat follows links, so a dangling link counts as absent, and so does a path whose folders may
// not be searched.
bool Exists(const std::wstring& path)
{
    struct stat st {};
    return ::stat(OsPath(path).c_str(), &st) == 0;
}

// Only A to Z change, whatever the locale: L'Q' is 16 past L'A' and becomes L'q', while an
// accented capital stays as it is.
wchar_t FoldAscii(wchar_t c)
{
    return (c >= L'A' && c <= L'Z') ? static_cast<wchar_t>(c - L'A' + L'a') : c;
}

// The length test comes first because the loop indexes b with positions of a.
bool EqualFoldingAscii(std::wstring_view a, std::wstring_view b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
    return true;
}

// unique_ptr does not call its deleter on null, so a failed opendir never reaches closedir.
struct DirCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};

// The entries of a folder given exactly as the OS should see it.
std::vector<DirectoryEntry> ReadExactDirectory(const std::wstring& folder)
{
    std::vector<DirectoryEntry> out;
    // opendir fails on an empty name, so the empty folder is spelled "." for the working folder.
    const std::string osFolder = folder.empty() ? std::string(".") : OsPath(folder);
    std::unique_ptr<DIR, DirCloser> dir(::opendir(osFolder.c_str()));
    if (!dir) return out;
    while (const dirent* entry = ::readdir(dir.get())) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        DirectoryEntry item;
        item.name = WideFromUtf8(name);
        item.isHidden = name[0] == '.';
        bool isDirectory = entry->d_type == DT_DIR;
        if (entry->d_type == DT_UNKNOWN || entry->d_type == DT_LNK) {
            // Links and file systems without types: ask about what the name leads to.
            struct stat st {};
            const std::string full = osFolder + "/" + name;
            // A dangling link fails this stat and is listed as something other than a folder.
            isDirectory = ::stat(full.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
        }
        item.isDirectory = isDirectory;
        out.push_back(std::move(item));
    }
    // readdir promises no order. Sorting makes the first folded match in FindPathFoldingCase
    // repeatable: "README" comes before "readme" because 'R' is 82 and 'r' is 114.
    std::sort(out.begin(), out.end(),
              [](const DirectoryEntry& a, const DirectoryEntry& b) { return a.name < b.name; });
    return out;
}

bool WriteAll(int fd, std::span<const uint8_t> bytes)
{
    // write may take fewer bytes than offered. Of 10 bytes with 6 taken, the next call starts at
    // byte 6 with 4 left; after EINTR the same range is offered again.
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

// Expects '/' separators and no slash at the end, which ReplaceFile checks beforehand. "x/y/z"
// gives "x/y", "/a" gives "/" and "a" gives ".".
std::wstring ParentOf(const std::wstring& path)
{
    const size_t slash = path.rfind(L'/');
    if (slash == std::wstring::npos) return L".";
    if (slash == 0) return L"/";
    return path.substr(0, slash);
}

}  // namespace

// Every backslash becomes a separator, so a file whose Linux name contains one cannot be named
// through here.
std::string OsPath(std::wstring_view path)
{
    return Utf8FromWide(WithSlashes(path));
}

std::optional<std::wstring> FindPathFoldingCase(std::wstring_view path)
{
    if (path.empty()) return std::nullopt;
    const std::wstring slashed = WithSlashes(path);
    // A path that is right as written returns here without any folder being listed.
    if (Exists(slashed)) return slashed;

    // Holds the spelling on disk of the part walked so far. For "Data/Maps" where the disk has
    // "data/maps" it grows from "" to "data" and then "data/maps".
    std::wstring found;
    size_t pos = 0;
    if (slashed[0] == L'/') {
        found = L"/";
        pos = 1;
    }
    while (pos < slashed.size()) {
        size_t end = slashed.find(L'/', pos);
        if (end == std::wstring::npos) end = slashed.size();
        const std::wstring_view component = std::wstring_view(slashed).substr(pos, end - pos);
        pos = end + 1;
        if (component.empty()) continue;
        // Copied before the slash is added. It is empty for the first component of a relative
        // path, which ReadExactDirectory takes as the working folder.
        const std::wstring folder = found;
        if (!found.empty() && found.back() != L'/') found += L'/';
        const std::wstring exact = found + std::wstring(component);
        // "." and ".." must pass as they stand, since the listing leaves them out and a search
        // would fail.
        if (component == L"." || component == L".." || Exists(exact)) {
            found = exact;
            continue;
        }
        bool matched = false;
        // The first match is final: the walk does not return to try another name that folds alike
        // if a later component is missing.
        for (const DirectoryEntry& entry : ReadExactDirectory(folder)) {
            if (EqualFoldingAscii(entry.name, component)) {
                found += entry.name;
                matched = true;
                break;
            }
        }
        if (!matched) return std::nullopt;
    }
    // The closing slash is kept so that stat rejects the path when its last component is a file
    // and not a folder.
    if (slashed.back() == L'/' && found.back() != L'/') found += L'/';
    if (!Exists(found)) return std::nullopt;
    return found;
}

std::optional<PathInfo> StatPath(std::wstring_view path)
{
    const std::optional<std::wstring> found = FindPathFoldingCase(path);
    if (!found) return std::nullopt;
    struct stat st {};
    if (::stat(OsPath(*found).c_str(), &st) != 0) return std::nullopt;
    PathInfo info;
    info.isDirectory = S_ISDIR(st.st_mode);
    info.size = static_cast<uint64_t>(st.st_size);
    info.device = static_cast<uint64_t>(st.st_dev);
    info.inode = static_cast<uint64_t>(st.st_ino);
    // Slashes at the end would leave an empty last component: "/srv/.cache/" is cut to
    // "/srv/.cache", whose last part ".cache" is hidden. The root keeps its single slash and
    // counts as not hidden.
    std::wstring trimmed = *found;
    while (trimmed.size() > 1 && trimmed.back() == L'/') trimmed.pop_back();
    const size_t slash = trimmed.rfind(L'/');
    const std::wstring last = slash == std::wstring::npos ? trimmed : trimmed.substr(slash + 1);
    info.isHidden = !last.empty() && last[0] == L'.' && last != L"." && last != L"..";
    return info;
}

std::vector<DirectoryEntry> ReadDirectory(std::wstring_view folder)
{
    // Handled apart because FindPathFoldingCase answers nullopt for an empty path, while here it
    // means the working folder.
    if (folder.empty()) return ReadExactDirectory(std::wstring());
    const std::optional<std::wstring> found = FindPathFoldingCase(folder);
    if (!found) return {};
    return ReadExactDirectory(*found);
}

bool MakeDirectory(std::wstring_view path)
{
    if (path.empty()) return false;
    // The path is used as written, without folding case. The umask narrows 0777, and a missing
    // parent makes the call fail.
    return ::mkdir(OsPath(path).c_str(), 0777) == 0;
}

bool DeleteFile(std::wstring_view path)
{
    const std::optional<std::wstring> found = FindPathFoldingCase(path);
    if (!found) return false;
    // unlink removes a symbolic link itself and not the file it leads to, and on Linux it refuses
    // a folder.
    return ::unlink(OsPath(*found).c_str()) == 0;
}

std::wstring CurrentDirectory()
{
    std::vector<char> buffer(256);
    // ERANGE means the buffer is too short, so it doubles from 256 to 512, 1024 and on. Any other
    // error, such as a removed working folder, gives an empty string.
    while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
        if (errno != ERANGE) return std::wstring();
        buffer.resize(buffer.size() * 2);
    }
    return WideFromUtf8(buffer.data());
}

int ReadToEnd(int fd, std::vector<uint8_t>& out)
{
    uint8_t chunk[65536];
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0) {
            if (errno == EINTR) continue;
            // Bytes read before the failure stay in `out`.
            return errno;
        }
        if (n == 0) return 0;
        out.insert(out.end(), chunk, chunk + n);
    }
}

std::optional<std::vector<uint8_t>> ReadWholeFile(std::wstring_view path)
{
    const std::optional<std::wstring> found = FindPathFoldingCase(path);
    if (!found) return std::nullopt;
    const int fd = ::open(OsPath(*found).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    struct stat st {};
    // Asks about the open descriptor, not the path, so the answer concerns the very file that is
    // read. A folder can be opened read-only and is turned away here.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return std::nullopt;
    }
    std::vector<uint8_t> bytes;
    // The size is only a hint to save reallocations; ReadToEnd decides how much there is.
    bytes.reserve(static_cast<size_t>(st.st_size));
    if (ReadToEnd(fd, bytes) != 0) {
        ::close(fd);
        return std::nullopt;
    }
    ::close(fd);
    return bytes;
}

bool ReplaceFile(std::wstring_view path, std::span<const uint8_t> bytes, bool ownerOnly)
{
    if (path.empty()) return false;
    // Replace the file that a reader would find, also when its case differs.
    const std::wstring target = FindPathFoldingCase(path).value_or(WithSlashes(path));
    // back() needs a non-empty target, which the check on `path` ensures. A name ending in a slash
    // has no file part to write.
    if (target.back() == L'/') return false;
    const std::string osTarget = OsPath(target);
    // Placed in the target's own folder because rename cannot cross file systems. The process id
    // keeps two processes apart: "a.dat" written by process 412 goes through "a.dat.tmp412".
    const std::string osTemporary = osTarget + ".tmp" + std::to_string(::getpid());

    mode_t mode = ownerOnly ? 0600 : 0666;
    struct stat old {};
    const bool hadOld = ::stat(osTarget.c_str(), &old) == 0;
    if (hadOld) {
        // A folder, device or pipe under this name is not replaced.
        if (!S_ISREG(old.st_mode)) return false;
        if (!ownerOnly) mode = old.st_mode & 07777;
    }

    const int fd = ::open(osTemporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
    if (fd < 0) return false;
    // The permissions first, so that no byte is ever readable under wider ones.
    bool ok = !(hadOld || ownerOnly) || ::fchmod(fd, mode) == 0;
    ok = ok && WriteAll(fd, bytes);
    // Must come before the rename, or a crash could leave the final name on a file whose bytes
    // never reached the disk.
    ok = ok && ::fsync(fd) == 0;
    // close stands left of && so that it runs even when an earlier step failed.
    ok = ::close(fd) == 0 && ok;
    if (ok) ok = ::rename(osTemporary.c_str(), osTarget.c_str()) == 0;
    if (!ok) {
        ::unlink(osTemporary.c_str());
        return false;
    }
    // Make the rename itself durable; a failure here leaves a complete file either way.
    const int dirFd = ::open(OsPath(ParentOf(target)).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return true;
}

bool RenamePath(std::wstring_view from, std::wstring_view to)
{
    if (from.empty() || to.empty()) return false;
    // Only the source is looked up; the new name is used as written, which lets a rename change
    // nothing but case. When the lookup finds nothing the source is still tried as given, so a
    // dangling link can be renamed.
    const std::wstring source = FindPathFoldingCase(from).value_or(WithSlashes(from));
    return ::rename(OsPath(source).c_str(), OsPath(to).c_str()) == 0;
}

}  // namespace Platform

// Opening files strictly beneath a folder, for names that come from outside the program.
namespace Platform {

namespace {

// Windows counts 100 ns units from 1601; the two epochs are this many units apart.
constexpr uint64_t kUnixEpochAsFileTime = 116444736000000000ull;

// Returns a descriptor the caller must close, or -1 with errno set. `mode` defaults to 0 because
// openat2 rejects a mode when the flags do not create a file.
int OpenBeneath(int folderFd, const std::string& relative, uint64_t flags, uint64_t mode = 0)
{
    open_how how {};
    how.flags = flags | O_CLOEXEC;
    how.mode = mode;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
    int fd;
    // Besides EINTR, openat2 reports EAGAIN when a rename running alongside keeps it from
    // confirming that ".." stayed beneath the folder; both are worth another try.
    do {
        fd = static_cast<int>(::syscall(SYS_openat2, folderFd, relative.c_str(), &how, sizeof(how)));
    } while (fd < 0 && (errno == EINTR || errno == EAGAIN));
    return fd;
}

// The folder itself is named by the program (never by outside input), so it is opened
// as an ordinary path.
int OpenFolder(std::wstring_view folder)
{
    const std::string path = folder.empty() ? std::string(".") : OsPath(folder);
    return ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

}  // namespace

std::optional<FileBeneath> FileBeneath::Open(std::wstring_view folder, std::wstring_view relative)
{
    if (relative.empty()) return std::nullopt;
    const int folderFd = OpenFolder(folder);
    if (folderFd < 0) return std::nullopt;
    // O_NONBLOCK keeps the open from waiting on a pipe that has no writer; the fstat below then
    // turns the pipe away.
    const int fd = OpenBeneath(folderFd, Utf8FromWide(relative), O_RDONLY | O_NOCTTY | O_NONBLOCK);
    ::close(folderFd);
    if (fd < 0) return std::nullopt;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return std::nullopt;
    }
    // A time of 1 s and 500 ns after 1970 gives 116444736000000000 + 10000000 + 5 =
    // 116444736010000005.
    const uint64_t seconds = static_cast<uint64_t>(st.st_mtim.tv_sec);
    const uint64_t time = kUnixEpochAsFileTime + seconds * 10000000ull + static_cast<uint64_t>(st.st_mtim.tv_nsec) / 100;
    return FileBeneath(fd, static_cast<uint64_t>(st.st_size), time);
}

FileBeneath::~FileBeneath()
{
    if (fd_ >= 0) ::close(fd_);
}

// The source gives up its descriptor, so only one of the two objects closes it.
FileBeneath::FileBeneath(FileBeneath&& other) noexcept : fd_(other.fd_), size_(other.size_), lastWriteTime_(other.lastWriteTime_)
{
    other.fd_ = -1;
}

// Each piece points into one reused 1 MiB buffer, so the sink must copy whatever it wants to keep
// after it returns.
bool FileBeneath::ReadPieces(void (*sink)(void*, std::span<const uint8_t>), void* context)
{
    // Rewinding lets the content be read more than once. A moved-from object holds -1 and fails
    // here.
    if (::lseek(fd_, 0, SEEK_SET) != 0) return false;
    std::vector<uint8_t> buffer(1 << 20);
    for (;;) {
        const ssize_t got = ::read(fd_, buffer.data(), buffer.size());
        if (got < 0) {
            if (errno == EINTR || errno == EAGAIN) continue;
            return false;
        }
        if (got == 0) return true;
        sink(context, std::span<const uint8_t>(buffer.data(), static_cast<size_t>(got)));
    }
}

bool RemoveFileBeneath(std::wstring_view folder, std::wstring_view relative)
{
    if (relative.empty()) return false;
    const int folderFd = OpenFolder(folder);
    if (folderFd < 0) return false;
    // The parent is opened beneath the folder; the last component is removed inside it.
    const std::wstring_view::size_type slash = relative.rfind(L'/');
    // Without a slash the parent is the folder itself, hence the comparison before closing, which
    // avoids closing one descriptor twice. "a/b/c.txt" opens "a/b" and removes "c.txt" in it.
    int parentFd = folderFd;
    std::wstring_view name = relative;
    if (slash != std::wstring_view::npos) {
        parentFd = OpenBeneath(folderFd, Utf8FromWide(relative.substr(0, slash)), O_RDONLY | O_DIRECTORY);
        name = relative.substr(slash + 1);
    }
    const std::string last = Utf8FromWide(name);
    // A path ending in a slash leaves `last` empty and is refused. Flag 0 makes unlinkat refuse
    // folders.
    const bool ok = parentFd >= 0 && !last.empty() && last != "." && last != ".." &&
                    ::unlinkat(parentFd, last.c_str(), 0) == 0;
    if (parentFd >= 0 && parentFd != folderFd) ::close(parentFd);
    ::close(folderFd);
    return ok;
}

std::optional<FileWriterBeneath> FileWriterBeneath::Create(std::wstring_view folder, std::wstring_view relative,
                                                           bool executable, std::string_view partSuffix)
{
    std::vector<std::string> parts;
    {
        const std::string text = Utf8FromWide(relative);
        size_t begin = 0;
        for (;;) {
            const size_t slash = text.find('/', begin);
            parts.push_back(text.substr(begin, slash == std::string::npos ? std::string::npos : slash - begin));
            if (slash == std::string::npos) break;
            begin = slash + 1;
        }
    }
    // Checked before anything is created, so a bad component late in the path leaves no folders
    // behind. "a//b", "/a" and "a/" each yield an empty part and are refused.
    for (const std::string& part : parts)
        if (part.empty() || part == "." || part == "..") return std::nullopt;

    int parentFd = OpenFolder(folder);
    if (parentFd < 0) return std::nullopt;
    // Steps down one folder at a time, holding only the current one open, and stops before the
    // last part, the file name.
    for (size_t i = 0; i + 1 < parts.size(); ++i) {
        int next = OpenBeneath(parentFd, parts[i], O_RDONLY | O_DIRECTORY);
        // A folder just made is opened through OpenBeneath as well, so a link put in its place is
        // not followed.
        if (next < 0 && errno == ENOENT && ::mkdirat(parentFd, parts[i].c_str(), 0755) == 0)
            next = OpenBeneath(parentFd, parts[i], O_RDONLY | O_DIRECTORY);
        ::close(parentFd);
        if (next < 0) return std::nullopt;
        parentFd = next;
    }
    const std::string& name = parts.back();
    // The old file's permissions pass to the new one.
    mode_t mode = executable ? 0755 : 0644;
    struct stat old {};
    // An existing regular file's mode overrides `executable`. A symbolic link of that name is not
    // followed, so its target lends no mode.
    if (::fstatat(parentFd, name.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(old.st_mode))
        mode = old.st_mode & 07777;
    const std::string part = name + std::string(partSuffix);
    // O_TRUNC empties a part file left by an earlier run.
    const int fd = OpenBeneath(parentFd, part, O_WRONLY | O_CREAT | O_TRUNC | O_NOCTTY, mode);
    if (fd < 0) {
        ::close(parentFd);
        return std::nullopt;
    }
    ::fchmod(fd, mode);   // whatever the umask left
    return FileWriterBeneath(parentFd, fd, name, part);
}

// After Commit or a move both descriptors are -1 and Discard does nothing.
FileWriterBeneath::~FileWriterBeneath()
{
    Discard();
}

FileWriterBeneath::FileWriterBeneath(FileWriterBeneath&& other) noexcept
    : parentFd_(other.parentFd_), fd_(other.fd_), name_(std::move(other.name_)), part_(std::move(other.part_))
{
    other.parentFd_ = other.fd_ = -1;
}

// An open fd_ means the part file is still uncommitted. The parent is closed last because unlinkat
// needs it.
void FileWriterBeneath::Discard()
{
    if (fd_ >= 0) {
        ::close(fd_);
        ::unlinkat(parentFd_, part_.c_str(), 0);
    }
    if (parentFd_ >= 0) ::close(parentFd_);
    fd_ = parentFd_ = -1;
}

bool FileWriterBeneath::WriteAt(uint64_t offset, std::span<const uint8_t> bytes)
{
    if (fd_ < 0) return false;
    while (!bytes.empty()) {
        // pwrite ignores the file position, so pieces may come in any order. If 6 of 10 bytes at
        // offset 100 are taken, the next call writes 4 at 106.
        const ssize_t put = ::pwrite(fd_, bytes.data(), bytes.size(), static_cast<off_t>(offset));
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return false;
        bytes = bytes.subspan(static_cast<size_t>(put));
        offset += static_cast<uint64_t>(put);
    }
    return true;
}

bool FileWriterBeneath::Commit(uint64_t size)
{
    if (fd_ < 0) return false;
    const std::string& part = part_;
    // The || chain runs cut, flush and rename in that order and stops at the first failure. A
    // `size` beyond the written bytes extends the file with zeros. Either outcome ends the writer:
    // later WriteAt and Commit calls return false.
    if (::ftruncate(fd_, static_cast<off_t>(size)) != 0 || ::fsync(fd_) != 0 ||
        ::renameat(parentFd_, part.c_str(), parentFd_, name_.c_str()) != 0) {
        Discard();
        return false;
    }
    ::fsync(parentFd_);   // the rename itself
    ::close(fd_);
    ::close(parentFd_);
    fd_ = parentFd_ = -1;
    return true;
}

}  // namespace Platform
