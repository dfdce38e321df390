// Other processes: waiting for one to end, and starting one.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Platform {

enum class ProcessWait {
    Ended,          // it ended within the time
    TimedOut,       // it was still running when the time was up
    NoSuchProcess,  // it cannot be opened: it has already ended, or the id names none
};

// Waits up to `milliseconds` for the process `id` to end. Ids of 0 or below name no
// single process and are answered with NoSuchProcess.
ProcessWait WaitForProcessExit(int32_t id, uint32_t milliseconds);

// Starts the program at the absolute path `program` with `arguments`, inheriting the
// environment and the current folder; returns its process id, or -1.
int32_t StartProcess(const std::wstring& program, const std::vector<std::wstring>& arguments);

}  // namespace Platform

namespace Platform {

// The bytes of private memory the process has in use (data and stack pages).
uint64_t ProcessPrivateBytes();

}  // namespace Platform
