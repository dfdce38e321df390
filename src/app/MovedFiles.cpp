// The moved-file index: file names to the paths that carry them.
#include "app/MovedFiles.h"

#include <map>
#include <set>

#include "app/Log.h"
#include "app/Strings.h"

namespace Utility {

namespace {

// Maps a lower-cased file name to the set of full paths filed under it, so that a missing path can
// be answered by another one ending in the same name. Adding and clearing work whatever the switch
// says; only the lookup tests it.
bool enabled = false;

std::map<std::wstring, std::set<std::wstring>>& Index()
{
    static std::map<std::wstring, std::set<std::wstring>> index;
    return index;
}

std::wstring FileNameKey(std::wstring_view path)
{
    const size_t slash = path.find_last_of(L"/\\");
    return ToLower(slash == std::wstring_view::npos ? path : path.substr(slash + 1));
}

}  // namespace

void SetMovedFileIndexEnabled(bool on)
{
    enabled = on;
}

bool MovedFileIndexEnabled()
{
    return enabled;
}

void AddToMovedFileIndex(std::wstring_view path)
{
    Index()[FileNameKey(path)].emplace(path);
}

void ClearMovedFileIndex()
{
    Index().clear();
}

std::wstring ResolveMovedPath(std::wstring_view path)
{
    if (!enabled) return {};
    const auto found = Index().find(FileNameKey(path));
    // The set drops repeats, so a path filed twice still counts as one; two different paths leave
    // no way to choose.
    if (found == Index().end() || found->second.size() != 1) return {};
    const std::wstring& moved = *found->second.begin();
    constexpr uint32_t kSite = 0x7a1;
    LogMessage(L"File " + std::wstring(path) + L" is missing; using its moved copy " + moved, kSite, LogLevel::Warn);
    return moved;
}

}  // namespace Utility
