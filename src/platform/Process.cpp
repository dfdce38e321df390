// Waiting for and starting processes: pidfd_open + poll, posix_spawn.
#include "platform/Process.h"

#include "platform/System.h"
#include "platform/Text.h"

#include <cerrno>
#include <cstdio>
#include <csignal>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <unistd.h>

extern char** environ;

namespace Platform {

namespace {

// Kernels without pidfd_open: look every 10 ms whether the id still exists.
ProcessWait PollForExit(int32_t id, uint32_t milliseconds)
{
    const uint64_t end = MonotonicMilliseconds() + milliseconds;
    for (;;) {
        if (kill(id, 0) != 0 && errno == ESRCH) return ProcessWait::Ended;
        if (MonotonicMilliseconds() >= end) return ProcessWait::TimedOut;
        usleep(10000);
    }
}

}  // namespace

ProcessWait WaitForProcessExit(int32_t id, uint32_t milliseconds)
{
    if (id <= 0) return ProcessWait::NoSuchProcess;
    const long fd = syscall(SYS_pidfd_open, static_cast<pid_t>(id), 0u);
    if (fd < 0) {
        if (errno == ESRCH) return ProcessWait::NoSuchProcess;
        if (kill(id, 0) != 0 && errno == ESRCH) return ProcessWait::NoSuchProcess;
        return PollForExit(id, milliseconds);
    }
    const uint64_t end = MonotonicMilliseconds() + milliseconds;
    ProcessWait result = ProcessWait::TimedOut;
    for (;;) {
        const uint64_t now = MonotonicMilliseconds();
        if (now >= end) break;
        pollfd entry{static_cast<int>(fd), POLLIN, 0};
        const int ready = poll(&entry, 1, static_cast<int>(end - now));
        if (ready > 0) {
            result = ProcessWait::Ended;
            break;
        }
        if (ready < 0 && errno != EINTR) break;
    }
    close(static_cast<int>(fd));
    return result;
}

int32_t StartProcess(const std::wstring& program, const std::vector<std::wstring>& arguments)
{
    std::vector<std::string> texts;
    texts.push_back(Utf8FromWide(program));
    for (const auto& argument : arguments) texts.push_back(Utf8FromWide(argument));
    std::vector<char*> argv;
    for (auto& text : texts) argv.push_back(text.data());
    argv.push_back(nullptr);
    pid_t child = -1;
    if (posix_spawn(&child, texts[0].c_str(), nullptr, nullptr, argv.data(), environ) != 0) return -1;
    return static_cast<int32_t>(child);
}

}  // namespace Platform

namespace Platform {

uint64_t ProcessPrivateBytes()
{
    FILE* statm = std::fopen("/proc/self/statm", "r");
    if (!statm) return 0;
    unsigned long long size = 0, resident = 0, shared = 0, text = 0, library = 0, data = 0;
    const int read = std::fscanf(statm, "%llu %llu %llu %llu %llu %llu", &size, &resident, &shared, &text, &library, &data);
    std::fclose(statm);
    if (read != 6) return 0;
    return static_cast<uint64_t>(data) * static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
}

}  // namespace Platform
