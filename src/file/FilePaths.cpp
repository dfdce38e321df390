// Path helpers, disk listings, folder creation and the well-known folders.
#include "file/FileAccess.h"

#include "app/Strings.h"
#include "platform/Files.h"
#include "platform/System.h"

#include <optional>
#include <set>
#include <utility>

namespace File {

namespace {

// Trimmed, '/'-separated, without one trailing '/' (a lone "/" stays the root).
std::wstring ListingFolder(std::wstring_view directory)
{
    std::wstring folder = NormalisePath(Utility::TrimWhitespace(directory), L'/');
    if (folder.size() > 1 && folder.back() == L'/') folder.pop_back();
    return folder;
}

std::wstring Child(const std::wstring& folder, const std::wstring& name)
{
    return folder == L"/" ? folder + name : folder + L"/" + name;
}

// Splits a '/'-separated path into its components, resolving "." and "x/.." in place.
// A ".." that would climb above the start of a relative path is kept, so that such a
// path never resembles one inside its base.
std::pair<bool, std::vector<std::wstring>> ResolvedComponents(const std::wstring& path)
{
    std::vector<std::wstring> parts;
    const bool absolute = !path.empty() && path[0] == L'/';
    size_t pos = 0;
    while (pos <= path.size()) {
        size_t end = path.find(L'/', pos);
        if (end == std::wstring::npos) end = path.size();
        std::wstring part = path.substr(pos, end - pos);
        pos = end + 1;
        if (part.empty() || part == L".") continue;
        if (part == L"..") {
            if (!parts.empty() && parts.back() != L"..") {
                parts.pop_back();
                continue;
            }
            if (absolute) continue;   // "/.." is "/"
        }
        parts.push_back(std::move(part));
    }
    return {absolute, parts};
}

void ListFilesInto(const std::wstring& folder, std::wstring_view pattern, uint32_t mask, bool recursive,
                   std::vector<std::wstring>& out, std::set<std::pair<uint64_t, uint64_t>>& visited)
{
    const std::optional<Platform::PathInfo> info = Platform::StatPath(folder);
    if (!info || !info->isDirectory) return;
    // Links can make a folder its own descendant: each folder is listed once.
    if (!visited.insert({info->device, info->inode}).second) return;

    const std::vector<Platform::DirectoryEntry> entries = Platform::ReadDirectory(folder);
    for (const Platform::DirectoryEntry& entry : entries) {
        if (!MatchesWildcard(entry.name, pattern)) continue;
        const uint32_t attributes = (entry.isDirectory ? kAttributeDirectory : 0u) | (entry.isHidden ? kAttributeHidden : 0u);
        if ((attributes & mask) == 0) out.push_back(Child(folder, entry.name));
    }
    if (!recursive) return;
    for (const Platform::DirectoryEntry& entry : entries)
        if (entry.isDirectory && !entry.isHidden)
            ListFilesInto(Child(folder, entry.name), pattern, mask, true, out, visited);
}

}  // namespace

std::wstring NormalisePath(std::wstring_view path, wchar_t separator)
{
    // No length limit: a long path cut short would name some other file.
    std::wstring out;
    out.reserve(path.size());
    bool lastWasSeparator = false;
    for (const wchar_t c : path) {
        if (IsPathSeparator(c)) {
            if (!lastWasSeparator) out += separator;
            lastWasSeparator = true;
        } else {
            out += c;
            lastWasSeparator = false;
        }
    }
    return out;
}

std::wstring GetDirectoryPart(std::wstring_view path)
{
    const size_t last = path.find_last_of(L"/\\");
    if (last == std::wstring_view::npos) return std::wstring();
    return std::wstring(path.substr(0, last));
}

std::wstring MakeRelativePath(std::wstring_view base, std::wstring_view path)
{
    if (path.size() < base.size()) return std::wstring(path);
    if (Utility::ToLower(path.substr(0, base.size())) != Utility::ToLower(base)) return std::wstring(path);
    std::wstring_view rest = path.substr(base.size());
    if (!rest.empty() && IsPathSeparator(rest[0])) rest.remove_prefix(1);
    return std::wstring(rest);
}

bool IsPathWithin(std::wstring_view path, std::wstring_view base)
{
    const auto [pathAbsolute, pathParts] = ResolvedComponents(Utility::ToLower(NormalisePath(path, L'/')));
    const auto [baseAbsolute, baseParts] = ResolvedComponents(Utility::ToLower(NormalisePath(base, L'/')));
    if (pathAbsolute != baseAbsolute) return false;
    // Compared component by component, so a base is never a mere text prefix.
    if (pathParts.size() < baseParts.size()) return false;
    for (size_t i = 0; i < baseParts.size(); ++i) {
        if (baseParts[i] == L"..") return false;   // a base above its own start is not a place
        if (pathParts[i] != baseParts[i]) return false;
    }
    for (size_t i = baseParts.size(); i < pathParts.size(); ++i)
        if (pathParts[i] == L"..") return false;
    return true;
}

std::wstring ToBackslashes(std::wstring_view path)
{
    std::wstring out(path);
    for (wchar_t& c : out)
        if (c == L'/') c = L'\\';
    return out;
}

bool IsContentRelativePath(std::wstring_view path)
{
    if (path.empty() || IsPathSeparator(path[0])) return false;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = start;
        while (end < path.size() && !IsPathSeparator(path[end])) ++end;
        if (path.substr(start, end - start) == L"..") return false;
        start = end + 1;
    }
    return true;
}

bool MatchesWildcard(std::wstring_view name, std::wstring_view pattern)
{
    // Greedy match with one backtrack point: the last '*' seen.
    size_t n = 0, p = 0;
    size_t starPattern = std::wstring_view::npos, starName = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == L'*') {
            starPattern = p++;
            starName = n;
        } else if (p < pattern.size() &&
                   (pattern[p] == L'?' || Utility::ToLower(pattern[p]) == Utility::ToLower(name[n]))) {
            ++p;
            ++n;
        } else if (starPattern != std::wstring_view::npos) {
            p = starPattern + 1;
            n = ++starName;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == L'*') ++p;
    return p == pattern.size();
}

void ListFiles(std::wstring_view directory, std::wstring_view pattern, uint32_t attributeMask, bool recursive,
               std::vector<std::wstring>& out)
{
    const std::wstring folder = ListingFolder(directory);
    if (folder.empty()) return;
    std::set<std::pair<uint64_t, uint64_t>> visited;
    ListFilesInto(folder, pattern, attributeMask, recursive, out, visited);
}

void ListSubdirectories(std::wstring_view directory, std::wstring_view pattern, std::vector<std::wstring>& out)
{
    const std::wstring folder = ListingFolder(directory);
    if (folder.empty()) return;
    for (const Platform::DirectoryEntry& entry : Platform::ReadDirectory(folder))
        if (entry.isDirectory && !entry.isHidden && MatchesWildcard(entry.name, pattern))
            out.push_back(Child(folder, entry.name));
}

bool CreateDirectories(std::wstring_view path)
{
    const std::wstring normalised = NormalisePath(path, L'/');
    std::vector<std::wstring> pieces;
    Utility::SplitAndTrim(pieces, normalised, L'/');
    // An absolute path stays absolute: folders outside the current one (the documents
    // folder) are created where they belong.
    std::wstring built = !normalised.empty() && normalised[0] == L'/' ? L"/" : L"";
    for (const std::wstring& piece : pieces) {
        if (piece.empty()) continue;
        built += piece;
        Platform::MakeDirectory(built);   // an existing folder is fine
        built += L'/';
    }
    // Whatever failed on the way (a file in a folder's place, no permission), the answer
    // is whether the whole path now names a folder.
    const std::optional<Platform::PathInfo> made = Platform::StatPath(built.empty() ? L"." : built);
    return made && made->isDirectory;
}

bool PathExists(std::wstring_view path)
{
    return Platform::StatPath(path).has_value();
}

std::wstring GetCurrentDirectoryPath()
{
    return NormalisePath(Platform::CurrentDirectory(), L'/');
}

std::wstring GetDocumentsFolder()
{
    return Platform::DocumentsFolder();
}

}  // namespace File
