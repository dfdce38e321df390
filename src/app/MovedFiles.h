// The moved-file index: where a content file that is no longer at its old path went.
// Resource getters consult it after a missing file, and only while its switch is on.
#pragma once

#include <string>
#include <string_view>

namespace Utility {

// The switch; off at program start.
void SetMovedFileIndexEnabled(bool enabled);
bool MovedFileIndexEnabled();

// Files a path that exists under its file name (the part after the last '/' or '\',
// ASCII case folded). Clearing empties the index; the switch stays as it is.
void AddToMovedFileIndex(std::wstring_view path);
void ClearMovedFileIndex();

// The one indexed path with the missing path's file name, with a warning in the log;
// empty while the switch is off, when no path has that name, or when several have.
std::wstring ResolveMovedPath(std::wstring_view path);

}  // namespace Utility
