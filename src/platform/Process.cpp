// Waiting for and starting processes: pidfd_open + poll, posix_spawn.
#include "platform/Process.h"

#include "platform/System.h"
#include "platform/Text.h"

#include <cerrno>
#include <cstdio>
#include <csignal>
#include <poll.h>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <sys/syscall.h>
#include <unistd.h>

// Waits for, starts and controls processes. WaitForProcessExit follows a process by id through a
// pidfd, or by repeated probing where none can be had. ChildProcess owns the child it spawns: the
// constructor sets up arguments, environment, redirections and an optional input pipe, Wait reaps
// the child and records its end, and the destructor kills and reaps one not yet seen to end.
// StartProcess only launches and returns the id, and ProcessPrivateBytes measures the calling
// process itself.
extern char** environ;

namespace Platform {

namespace {

// Kernels without pidfd_open: look every 10 ms whether the id still exists.
ProcessWait PollForExit(int32_t id, uint32_t milliseconds)
{
    const uint64_t end = MonotonicMilliseconds() + milliseconds;
    for (;;) {
        // Signal 0 delivers nothing and only tests the id. The test precedes the deadline check,
        // so even a wait of 0 ms looks once.
        if (kill(id, 0) != 0 && errno == ESRCH) return ProcessWait::Ended;
        if (MonotonicMilliseconds() >= end) return ProcessWait::TimedOut;
        usleep(10000);
    }
}

// The program and its arguments as UTF-8, with the null-ended pointer array exec wants.
class ArgumentVector {
public:
    ArgumentVector(const std::wstring& program, const std::vector<std::wstring>& arguments)
    {
        texts_.push_back(Utf8FromWide(program));
        for (const auto& argument : arguments) texts_.push_back(Utf8FromWide(argument));
        // Pointers are taken only after the last text is added, since a growing vector moves its
        // strings and would leave them dangling.
        for (auto& text : texts_) pointers_.push_back(text.data());
        pointers_.push_back(nullptr);
    }
    const char* Program() const { return texts_[0].c_str(); }
    char* const* data() { return pointers_.data(); }

private:
    std::vector<std::string> texts_;
    std::vector<char*> pointers_;
};

}  // namespace

ProcessWait WaitForProcessExit(int32_t id, uint32_t milliseconds)
{
    // kill reads 0 and negative ids as process groups, so they must not get that far.
    if (id <= 0) return ProcessWait::NoSuchProcess;
    const long fd = syscall(SYS_pidfd_open, static_cast<pid_t>(id), 0u);
    if (fd < 0) {
        if (errno == ESRCH) return ProcessWait::NoSuchProcess;
        // Tells a process already gone from one that ends during the wait, which PollForExit
        // reports as Ended.
        if (kill(id, 0) != 0 && errno == ESRCH) return ProcessWait::NoSuchProcess;
        return PollForExit(id, milliseconds);
    }
    const uint64_t end = MonotonicMilliseconds() + milliseconds;
    ProcessWait result = ProcessWait::TimedOut;
    for (;;) {
        const uint64_t now = MonotonicMilliseconds();
        if (now >= end) break;
        // A pidfd becomes readable when its process ends.
        pollfd entry{static_cast<int>(fd), POLLIN, 0};
        // The time left is worked out anew on each pass, so interrupted polls do not lengthen the
        // wait.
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

ChildProcess::ChildProcess(const std::wstring& program, const std::vector<std::wstring>& arguments,
                           const Options& options)
{
    ArgumentVector argv(program, arguments);

    std::vector<std::string> environment;
    for (char** entry = environ; *entry; ++entry) environment.emplace_back(*entry);
    for (const auto& added : options.environment) {
        const std::string text = Utf8FromWide(added);
        // The '=' belongs to the compared prefix, so adding "PATH=/bin" removes an old "PATH=..."
        // but leaves "PATHEXT=..." alone.
        const std::string name = text.substr(0, text.find('=') + 1);
        std::erase_if(environment, [&](const std::string& e) { return e.compare(0, name.size(), name) == 0; });
        environment.push_back(text);
    }
    // Collected once `environment` has its final contents, because later changes would move the
    // strings.
    std::vector<char*> envp;
    for (auto& text : environment) envp.push_back(text.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const std::string folder = Utf8FromWide(options.workingFolder);
    const std::string out = Utf8FromWide(options.standardOutput);
    const std::string err = Utf8FromWide(options.standardError);
    // Actions run in the child in the order added, so relative output paths are resolved inside
    // the working folder.
    if (!folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    if (!out.empty()) posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (!err.empty()) posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int input[2] = {-1, -1};
    // O_CLOEXEC keeps the child from inheriting the write end, which would stop it from ever
    // seeing the end of its input. The dup2 copy on descriptor 0 stays open.
    if (options.pipeInput && pipe2(input, O_CLOEXEC) == 0) posix_spawn_file_actions_adddup2(&actions, input[0], 0);
    pid_t child = -1;
    if (posix_spawn(&child, argv.Program(), &actions, nullptr, argv.data(), envp.data()) == 0) id_ = child;
    posix_spawn_file_actions_destroy(&actions);
    if (input[0] >= 0) close(input[0]);
    input_ = input[1];
}

// Closing the write end gives the child its end of input. The -1 makes a second call, such as the
// destructor's, do nothing.
void ChildProcess::CloseInput()
{
    if (input_ >= 0) close(input_);
    input_ = -1;
}

ChildProcess::~ChildProcess()
{
    CloseInput();
    if (id_ > 0 && !end_.finished) {
        kill(id_, SIGKILL);
        // Reaps the killed child so that no zombie remains.
        waitpid(id_, nullptr, 0);
    }
}

void ChildProcess::SendSignal(int signal)
{
    // A reaped id may be given to another process, so nothing is sent once the end is recorded.
    if (id_ > 0 && !end_.finished) kill(id_, signal);
}

ChildProcess::End ChildProcess::Wait(uint32_t milliseconds)
{
    if (id_ <= 0 || end_.finished) return end_;
    const uint64_t end = MonotonicMilliseconds() + milliseconds;
    for (;;) {
        int status = 0;
        // WNOHANG returns 0 while the child runs. The deadline is tested afterwards, so Wait(0) is
        // a single look, and `finished` stays false on a timeout.
        const pid_t done = waitpid(id_, &status, WNOHANG);
        if (done == id_) {
            end_.finished = true;
            if (WIFEXITED(status)) end_.exitCode = WEXITSTATUS(status);
            if (WIFSIGNALED(status)) end_.signal = WTERMSIG(status);
            return end_;
        }
        if (done < 0 || MonotonicMilliseconds() >= end) return end_;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

int32_t StartProcess(const std::wstring& program, const std::vector<std::wstring>& arguments)
{
    ArgumentVector argv(program, arguments);
    pid_t child = -1;
    // Without file actions the child shares this process's standard streams, and it gets the
    // environment unchanged.
    if (posix_spawn(&child, argv.Program(), nullptr, nullptr, argv.data(), environ) != 0) return -1;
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
    // statm counts in pages: 300 pages of 4096 bytes give 1228800.
    return static_cast<uint64_t>(data) * static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
}

}  // namespace Platform
