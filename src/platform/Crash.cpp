// Crash reports written from signal handlers: only async-signal-safe calls below the
// installation code (open, write, close, mkdir, access, fork, execve, getpid,
// clock_gettime, raise; backtrace is loaded at installation so that it does not
// allocate when first used inside a handler).
#include "platform/Crash.h"

#include "platform/Text.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <execinfo.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

// Writes a crash dump and a short text report when a fatal signal arrives or when WriteCrashReport
// is called. InstallCrashHandlers and SetCrashField do the work that may allocate ahead of time
// and leave the results in fixed global buffers. Both ways in then meet in Write, which lets one
// caller through, names the files after the time, process and thread, writes them and starts the
// uploader. Installation has to come first, since it supplies the folder, the UTC offset and the
// signal stack.
extern char** environ;

namespace Platform {

namespace {

constexpr size_t kPathSize = 4096;
constexpr size_t kFieldSize = 256;
constexpr int kFieldCount = 5;
constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

char g_folder[kPathSize];
char g_uploader[kPathSize];
// Indexed by the value of CrashField, so kFieldCount must grow with that enum. A field that was
// never set is an empty string and gives an empty line in the report.
char g_fields[kFieldCount][kFieldSize];
long g_utcOffsetSeconds = 0;
// Set before the files are opened and never cleared, not even by a second installation.
std::atomic<bool> g_written{false};
// Write keeps two Line objects and WriteDump a third plus a read buffer, over 16 KB at once, so a
// minimal signal stack would not do.
alignas(16) char g_alternateStack[256 * 1024];

// Cuts text to size - 1 bytes and always terminates it; size must be at least 1.
void CopyNarrow(char* out, size_t size, const std::string& text)
{
    const size_t n = text.size() < size - 1 ? text.size() : size - 1;
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
}

// A small fixed buffer that formats without allocating.
class Line {
public:
    // Text that does not fit is cut without notice, and the buffer stays terminated.
    void Text(const char* text)
    {
        while (*text && length_ < sizeof buffer_ - 1) buffer_[length_++] = *text++;
        buffer_[length_] = '\0';
    }
    // The digits come out lowest first and are reversed before they are appended. Shorter numbers
    // get leading zeros up to width: 7 with width 2 gives "07". The do loop makes 0 print as "0".
    void Unsigned(unsigned long long value, int width = 0)
    {
        char digits[24];
        int n = 0;
        do {
            digits[n++] = static_cast<char>('0' + value % 10);
            value /= 10;
        } while (value != 0);
        for (int pad = n; pad < width; ++pad) Text("0");
        char reversed[24];
        for (int i = 0; i < n; ++i) reversed[i] = digits[n - 1 - i];
        reversed[n] = '\0';
        Text(reversed);
    }
    void Hex(uintptr_t value)
    {
        char digits[2 + 2 * sizeof value + 1];
        digits[0] = '0';
        digits[1] = 'x';
        // Takes four bits at a time from the top, leading zeros included: with 8-byte addresses
        // the first shift is 60 and 0x1234 ends in twelve zeros and 1234.
        for (size_t i = 0; i < 2 * sizeof value; ++i)
            digits[2 + i] = "0123456789abcdef"[(value >> (4 * (2 * sizeof value - 1 - i))) & 0xF];
        digits[sizeof digits - 1] = '\0';
        Text(digits);
    }
    const char* CStr() const { return buffer_; }
    size_t Length() const { return length_; }

private:
    char buffer_[kPathSize + 128] = {};
    size_t length_ = 0;
};

// write may take only part of the data, so it is repeated for the rest. An interrupted call is
// retried; another error drops what is left, as a crashing process has nobody to tell.
void WriteAll(int fd, const char* data, size_t size)
{
    while (size > 0) {
        const ssize_t n = write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        data += n;
        size -= static_cast<size_t>(n);
    }
}

void WriteText(int fd, const char* text)
{
    WriteAll(fd, text, std::strlen(text));
}

// Creates the folder and the ones above it; existing folders are fine.
void MakeFolders(const char* path)
{
    char partial[kPathSize];
    size_t i = 0;
    for (; path[i] && i < kPathSize - 1; ++i) {
        // Each slash after the first character ends a parent: "/a/b" makes "/a" here and "/a/b"
        // after the loop. The slash then overwrites the terminator.
        if (path[i] == '/' && i > 0) {
            partial[i] = '\0';
            mkdir(partial, 0755);
        }
        partial[i] = path[i];
    }
    partial[i] = '\0';
    mkdir(partial, 0755);
}

struct CivilTime {
    long long year;
    unsigned month, day, hour, minute, second;
};

// Local time from the realtime clock and the offset taken at installation
// (localtime_r may lock, so it is not used here).
CivilTime LocalNow()
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    const long long seconds = static_cast<long long>(now.tv_sec) + g_utcOffsetSeconds;
    long long days = seconds / 86400;
    long long rest = seconds % 86400;
    // Division rounds toward zero, so a time before 1970 leaves a negative rest: -3600 becomes
    // 82800 on day -1, which is 23:00 the day before.
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    // Days since 1970-01-01 to a civil date (proleptic Gregorian calendar).
    days += 719468;
    // Years are counted from 1 March, which puts the leap day last, in eras of 400 years or 146097
    // days. For 1970-01-01 days is 719468: era 4, day 135080 of the era, year 369, day 306 of that
    // year, month index 10. That gives day 1, month 1 and year 369 + 1600 + 1 = 1970, the last 1
    // because January and February belong to the March year before.
    const long long era = (days >= 0 ? days : days - 146096) / 146097;
    const long long dayOfEra = days - era * 146097;
    const long long yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const long long dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const long long monthIndex = (5 * dayOfYear + 2) / 153;
    CivilTime out{};
    out.day = static_cast<unsigned>(dayOfYear - (153 * monthIndex + 2) / 5 + 1);
    out.month = static_cast<unsigned>(monthIndex < 10 ? monthIndex + 3 : monthIndex - 9);
    out.year = yearOfEra + era * 400 + (out.month <= 2 ? 1 : 0);
    out.hour = static_cast<unsigned>(rest / 3600);
    out.minute = static_cast<unsigned>(rest / 60 % 60);
    out.second = static_cast<unsigned>(rest % 60);
    return out;
}

void WriteDump(const char* path, const char* reason, int signalNumber, uintptr_t faultAddress, long pid, long tid)
{
    const int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return;
    Line head;
    head.Text("Duskreach crash dump\nReason: ");
    head.Text(reason);
    head.Text("\nSignal: ");
    head.Unsigned(static_cast<unsigned long long>(signalNumber));
    head.Text("\nFault address: ");
    head.Hex(faultAddress);
    head.Text("\nProcess: ");
    head.Unsigned(static_cast<unsigned long long>(pid));
    head.Text("\nThread: ");
    head.Unsigned(static_cast<unsigned long long>(tid));
    head.Text("\nBuild: ");
    head.Text(g_fields[static_cast<int>(CrashField::Build)]);
    head.Text("\n\nBacktrace:\n");
    // The head goes out before the stack is walked, so it is already in the file should the walk
    // itself fault.
    WriteAll(fd, head.CStr(), head.Length());
    void* frames[64];
    const int count = backtrace(frames, 64);
    // This variant writes straight to the descriptor; backtrace_symbols would allocate its result.
    backtrace_symbols_fd(frames, count, fd);
    WriteText(fd, "\nMemory map:\n");
    // The map shows where each module was loaded, which is needed to relate the raw addresses
    // above to a binary.
    const int maps = open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (maps >= 0) {
        char buffer[4096];
        for (;;) {
            const ssize_t n = read(maps, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            WriteAll(fd, buffer, static_cast<size_t>(n));
        }
        close(maps);
    }
    close(fd);
}

// The report keeps the line ends of its readers' platform: CR LF.
void WriteReport(const char* path)
{
    const int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return;
    static const char* const kHeadings[] = {"User", "Area", "Seed", "Build", "OSBits"};
    // Pairs with kHeadings by position. The order differs from the enum, where OSBits comes before
    // Build, so the fields are looked up through this table.
    static const CrashField kOrder[] = {CrashField::User, CrashField::Area, CrashField::Seed, CrashField::Build,
                                        CrashField::OSBits};
    for (int i = 0; i < kFieldCount; ++i) {
        WriteText(fd, kHeadings[i]);
        WriteText(fd, "\r\n");
        WriteText(fd, g_fields[static_cast<int>(kOrder[i])]);
        WriteText(fd, "\r\n");
    }
    close(fd);
}

void StartUploader()
{
    // An empty uploader fails the first test, and so does a relative path, which would depend on
    // the current folder.
    if (g_uploader[0] != '/' || access(g_uploader, X_OK) != 0) return;
    const pid_t child = fork();
    if (child == 0) {
        char* const argv[] = {g_uploader, nullptr};
        execve(g_uploader, argv, environ);
        // Reached only when execve fails. _exit skips the exit handlers and stdio buffers the
        // child copied from its parent.
        _exit(127);
    }
}

void Write(const char* reason, int signalNumber, uintptr_t faultAddress)
{
    // The atomic exchange admits the first caller alone, so a signal that follows WriteCrashReport
    // adds no second report.
    if (g_written.exchange(true)) return;
    const CivilTime time = LocalNow();
    const long pid = static_cast<long>(getpid());
    const long tid = static_cast<long>(syscall(SYS_gettid));
    MakeFolders(g_folder);
    // Gives for example "/Dkr-20240305-140709-812-815.dmp" after the folder; the 128 bytes a Line
    // has beyond kPathSize leave room for this and ".txt".
    Line dump;
    dump.Text(g_folder);
    dump.Text("/Dkr-");
    dump.Unsigned(static_cast<unsigned long long>(time.year), 4);
    dump.Unsigned(time.month, 2);
    dump.Unsigned(time.day, 2);
    dump.Text("-");
    dump.Unsigned(time.hour, 2);
    dump.Unsigned(time.minute, 2);
    dump.Unsigned(time.second, 2);
    dump.Text("-");
    dump.Unsigned(static_cast<unsigned long long>(pid));
    dump.Text("-");
    dump.Unsigned(static_cast<unsigned long long>(tid));
    dump.Text(".dmp");
    WriteDump(dump.CStr(), reason, signalNumber, faultAddress, pid, tid);
    Line report;
    report.Text(dump.CStr());
    report.Text(".txt");
    WriteReport(report.CStr());
    StartUploader();
}

const char* SignalName(int signalNumber)
{
    switch (signalNumber) {
    case SIGSEGV: return "access violation (SIGSEGV)";
    case SIGBUS: return "bus error (SIGBUS)";
    case SIGFPE: return "arithmetic fault (SIGFPE)";
    case SIGILL: return "illegal instruction (SIGILL)";
    case SIGABRT: return "abort (SIGABRT)";
    default: return "signal";
    }
}

void OnCrashSignal(int signalNumber, siginfo_t* info, void*)
{
    const int savedErrno = errno;
    Write(SignalName(signalNumber), signalNumber, info ? reinterpret_cast<uintptr_t>(info->si_addr) : 0);
    errno = savedErrno;
    // The handler was reset to the default action on entry: raising again (or, for a
    // fault, returning to the faulting instruction) ends the process as it would have.
    raise(signalNumber);
}

}  // namespace

void SetCrashField(CrashField field, const std::wstring& value)
{
    std::string narrow;
    narrow.reserve(value.size());
    // Keeps the low 8 bits of each unit: U+0041 stays "A", but U+0141 becomes "A" too.
    for (const wchar_t unit : value) narrow.push_back(static_cast<char>(static_cast<uint8_t>(unit)));
    CopyNarrow(g_fields[static_cast<int>(field)], kFieldSize, narrow);
}

void InstallCrashHandlers(const CrashSetup& setup)
{
    // Write adds its own slash, so trailing ones go; a lone "/" is kept.
    std::string folder = Utf8FromWide(setup.folder);
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    CopyNarrow(g_folder, kPathSize, folder);
    CopyNarrow(g_uploader, kPathSize, Utf8FromWide(setup.uploader));

    // localtime_r is fine here, outside a handler. A later change of the offset is not seen until
    // the next installation.
    const time_t now = time(nullptr);
    tm parts{};
    localtime_r(&now, &parts);
    g_utcOffsetSeconds = parts.tm_gmtoff;

    void* warmUp[4];
    backtrace(warmUp, 4);

    // Lets the handler run when the calling thread has overflowed its own stack; the setting
    // belongs to that thread.
    stack_t stack{};
    stack.ss_sp = g_alternateStack;
    stack.ss_size = sizeof g_alternateStack;
    sigaltstack(&stack, nullptr);

    struct sigaction action {};
    action.sa_sigaction = OnCrashSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESETHAND is what makes the raise at the end of OnCrashSignal fatal; with the handler
    // still in place it would be entered again.
    action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND;
    for (const int signalNumber : kSignals) sigaction(signalNumber, &action, nullptr);
}

// Shares the once-only flag with the signal handlers and records a fault address of 0.
void WriteCrashReport(const char* reason, int signalNumber)
{
    Write(reason, signalNumber, 0);
}

bool CrashReportWritten()
{
    return g_written.load();
}

}  // namespace Platform
