// The fuzz target's own folder under the system's temporary folder: made fresh for this
// process and removed when it exits. Targets run side by side, and none may rewrite a
// file another has open (a file cut under a reader's mapping kills it with SIGBUS).
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace Fuzzing {

inline const std::filesystem::path& OwnFolder()
{
    // Never destroyed: the exit handler that removes the folder runs after the static
    // objects made before it are gone.
    static const std::filesystem::path* const folder = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "dkr-fuzz-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            std::perror("mkdtemp");
            std::abort();
        }
        auto* made = new std::filesystem::path(pattern);
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(OwnFolder(), ignored);
        });
        return made;
    }();
    return *folder;
}

}  // namespace Fuzzing
