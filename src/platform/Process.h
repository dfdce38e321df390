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

// A started program whose end can be waited for, with its output in files (tests run
// the real executable through this).
class ChildProcess {
public:
    struct Options {
        std::wstring workingFolder;                  // empty: ours
        std::vector<std::wstring> environment;       // "NAME=value" added to ours
        std::wstring standardOutput, standardError;  // files; empty: ours
        // Standard input is a pipe that stays open until CloseInput (or the end), so
        // that a program serving until its input closes can be stopped cleanly.
        bool pipeInput = false;
    };
    // The result of a finished process: its exit code, or the signal that ended it.
    struct End {
        bool finished = false;  // false: still running when the wait ended
        int exitCode = -1;      // when it exited
        int signal = 0;         // when a signal ended it
    };

    ChildProcess(const std::wstring& program, const std::vector<std::wstring>& arguments, const Options& options);
    ~ChildProcess();   // kills and reaps a process still running
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool Started() const { return id_ > 0; }
    // Closes the input pipe: the program reads the end of its input.
    void CloseInput();
    int32_t Id() const { return id_; }
    void SendSignal(int signal);
    // Waits up to `milliseconds` for the end.
    End Wait(uint32_t milliseconds);

private:
    int32_t id_ = -1;
    int input_ = -1;
    End end_;
};

// Starts the program at the absolute path `program` with `arguments`, inheriting the
// environment and the current folder; returns its process id, or -1.
int32_t StartProcess(const std::wstring& program, const std::vector<std::wstring>& arguments);

}  // namespace Platform

namespace Platform {

// The bytes of private memory the process has in use (data and stack pages).
uint64_t ProcessPrivateBytes();

}  // namespace Platform
