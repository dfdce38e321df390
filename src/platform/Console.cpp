// Standard output and the process's own command line on Linux.
#include "platform/Console.h"

#include "platform/Text.h"

#include <cstdio>
#include <unistd.h>

namespace Platform {

bool StandardOutputIsTerminal()
{
    return isatty(STDOUT_FILENO) == 1;
}

std::wstring ProgramArgumentZero()
{
    // /proc/self/cmdline holds the arguments separated by NUL bytes; the first one
    // is all we need, so a short read is enough.
    FILE* file = std::fopen("/proc/self/cmdline", "rb");
    if (!file) return {};
    std::string first;
    int c;
    while ((c = std::fgetc(file)) != EOF && c != 0 && first.size() < 4096)
        first.push_back(static_cast<char>(c));
    std::fclose(file);
    return WideFromUtf8(first);
}

}  // namespace Platform
