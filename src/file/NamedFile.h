// Files a person names (a tool's command-line argument), as opposed to content paths.
#pragma once

#include "file/FileAccess.h"

#include <memory>
#include <string_view>

namespace File {

// Opens the file as named: on disk only, an absolute path or one relative to the current
// directory, ".." steps included (exactly, then folding ASCII case per component). The
// program's own content paths go through OpenFileStream and stay confined.
std::unique_ptr<FileStream> OpenNamedFileStream(std::wstring_view path);

}  // namespace File
