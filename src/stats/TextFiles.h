// What the stat text file readers share: their errors and how they open a file.
#pragma once

#include "file/FileAccess.h"

#include <memory>
#include <string>

namespace Stats {

// Raises Resource::Exception under the name with the message.
[[noreturn]] void FailResource(const std::wstring& name, const std::wstring& message);
// Opens a content path (pack first, then disk); any failure is "Couldn't open file"
// under the path.
std::unique_ptr<File::FileStream> OpenTextFile(const std::wstring& path);

}  // namespace Stats
