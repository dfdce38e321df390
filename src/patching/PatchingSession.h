// The start-up patcher that brings the pack and the program files up to date. Not
// built yet: it opens no connection and changes no file; it says so in the log and
// lets start-up go on with the local pack.
#pragma once

#include "file/PackFile.h"

#include <memory>
#include <string>

namespace Patching {

// The patcher's window (its own thread once it draws).
class PatchWindow {
public:
    PatchWindow() = default;
};

class PatchingSession {
public:
    // false when the program must stop now (a self-update restart or the user closed
    // the patcher), true to go on. `pack` may be replaced. `auth` is "user:password"
    // and is never logged.
    static bool Run(const std::string& host, const std::string& port, const std::wstring& folder,
                    PatchWindow& window, std::unique_ptr<File::PackFile>& pack, const std::string& auth);
};

}  // namespace Patching
