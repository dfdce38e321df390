// The fuzz target's own folder: made fresh for this process and removed when it exits.
// Targets run side by side, and none may rewrite a file another has open (a file cut
// under a reader's mapping kills it with SIGBUS). It lies in memory (/dev/shm) where the
// system has that, else under the temporary folder: targets that write files for every
// input then never wait for a disk (a settings save flushes its file to the disk).
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <unistd.h>

namespace Fuzzing {

inline const std::filesystem::path& OwnFolder()
{
    // Never destroyed: the exit handler that removes the folder runs after the static
    // objects made before it are gone.
    static const std::filesystem::path* const folder = [] {
        std::error_code error;
        const std::filesystem::path memory = "/dev/shm";
        const bool inMemory = std::filesystem::is_directory(memory, error) && ::access(memory.c_str(), W_OK) == 0;
        std::string pattern = ((inMemory ? memory : std::filesystem::temp_directory_path()) / "dkr-fuzz-XXXXXX").string();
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
