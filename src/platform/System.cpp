// Clocks, process facts and folders on Linux.
#include "platform/System.h"
#include "platform/CacheFolder.h"

#include "platform/Text.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <sys/syscall.h>
#include <sys/time.h>
#include <unistd.h>

namespace Platform {

// Answers questions about the running process and its user: time, ids, folders, number format and
// a pseudo-random sequence. The folder functions each go through a chain of sources, mostly
// environment variables, and take the first usable one, converting the UTF-8 path to wide text at
// the end. They look it up again on each call, while the locale is settled once. The generator's
// state belongs to the calling thread, so a seed set in one thread does not affect another.
uint64_t MonotonicMilliseconds()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
}

uint32_t TickCount()
{
    // Keeps the low 32 bits, so the count returns to 0 after 4294967295. Unsigned subtraction of
    // two ticks still gives the right interval across one wrap.
    return static_cast<uint32_t>(MonotonicMilliseconds());
}

LocalTime LocalTimeNow()
{
    timeval tv{};
    // One reading supplies both the seconds and the milliseconds, so the two cannot disagree
    // around a change of second.
    gettimeofday(&tv, nullptr);
    tm parts{};
    const time_t seconds = tv.tv_sec;
    localtime_r(&seconds, &parts);
    LocalTime out;
    // tm counts years from 1900 and months from 0: 125 and 0 become 2025 and 1.
    out.year = parts.tm_year + 1900;
    out.month = parts.tm_mon + 1;
    out.day = parts.tm_mday;
    out.hour = parts.tm_hour;
    out.minute = parts.tm_min;
    out.second = parts.tm_sec;
    out.milliseconds = static_cast<int>(tv.tv_usec / 1000);
    return out;
}

uint32_t ProcessId()
{
    return static_cast<uint32_t>(getpid());
}

uint32_t ThreadId()
{
    // The kernel's thread id; on Linux the main thread's equals the process id.
    return static_cast<uint32_t>(syscall(SYS_gettid));
}

namespace {

// An unset variable and one set to nothing both come back empty, so callers treat them alike.
std::string Environment(const char* name)
{
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

// `xdg-user-dir DOCUMENTS`, when the command exists and names a folder other than $HOME.
std::string XdgDocuments()
{
    FILE* pipe = popen("xdg-user-dir DOCUMENTS 2>/dev/null", "r");
    if (!pipe) return {};
    char buffer[4096];
    std::string out;
    while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
    pclose(pipe);
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    // The line end must be gone before this comparison. The command prints the home folder when no
    // documents folder is configured; an empty answer lets DocumentsFolder try $HOME/Documents
    // first.
    if (out.empty() || out == Environment("HOME")) return {};
    return out;
}

}  // namespace

std::wstring DocumentsFolder()
{
    std::string folder = Environment("DUSKREACH_DOCUMENTS");
    if (folder.empty()) folder = XdgDocuments();
    if (folder.empty() && !Environment("HOME").empty()) {
        const std::string documents = Environment("HOME") + "/Documents";
        // Only existence is checked, and nothing is created here.
        folder = access(documents.c_str(), F_OK) == 0 ? documents : Environment("HOME");
    }
    if (folder.empty()) {
        char cwd[4096];
        folder = getcwd(cwd, sizeof cwd) ? cwd : ".";
    }
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return WideFromUtf8(folder);
}

std::wstring GameDocumentsFolder()
{
    return DocumentsFolder() + L"/My Games/Duskreach";
}

std::wstring CacheFolder()
{
    // An absolute folder from the environment without its trailing separators ("/"
    // becomes empty, so that appending a name keeps one separator); nothing otherwise.
    const auto absolute = [](const char* name) -> std::optional<std::string> {
        std::string folder = Environment(name);
        // A relative path is passed over like an unset one, since it would depend on the current
        // folder.
        if (folder.empty() || folder[0] != '/') return std::nullopt;
        while (!folder.empty() && folder.back() == '/') folder.pop_back();
        return folder;
    };
    if (const auto cache = absolute("XDG_CACHE_HOME")) return WideFromUtf8(*cache + "/duskreach");
    if (const auto home = absolute("HOME")) return WideFromUtf8(*home + "/.cache/duskreach");
    if (const auto temporary = absolute("TMPDIR")) return WideFromUtf8(*temporary + "/duskreach-cache");
    return L"/tmp/duskreach-cache";
}

std::wstring ExecutableFolder()
{
    char path[4096];
    // readlink adds no terminator, so the text is built from the returned length.
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return L".";
    std::string text(path, static_cast<size_t>(n));
    const size_t slash = text.rfind('/');
    // The cases keep the root: "/opt/game/run" gives "/opt/game", and "/run" gives "/" rather than
    // an empty text.
    return WideFromUtf8(slash == std::string::npos ? "." : (slash == 0 ? "/" : text.substr(0, slash)));
}

const std::locale& UserLocale()
{
    // The static is initialised once, even with several threads calling, and the returned
    // reference stays valid until the program exits.
    static const std::locale locale = [] {
        try {
            return std::locale("");
        } catch (const std::runtime_error&) {
            // LANG or LC_* names a locale this system does not have.
            return std::locale::classic();
        }
    }();
    return locale;
}

std::wstring FormatGroupedNumber(int64_t value, const std::locale& locale)
{
    std::wostringstream out;
    // The locale supplies the separators: 1234567 becomes "1,234,567" where groups of three are
    // split by commas.
    out.imbue(locale);
    out << value;
    return out.str();
}

namespace {
thread_local uint32_t g_classicState = 1;
}

int ClassicRand()
{
    // Unsigned arithmetic wraps modulo 2^32, which the sequence relies on. From state 1 the new
    // state is 2745024, and its upper half gives 41 as the first number.
    g_classicState = g_classicState * 214013u + 2531011u;
    return static_cast<int>((g_classicState >> 16) & 0x7FFF);
}

void ClassicSrand(uint32_t seed)
{
    g_classicState = seed;
}

}  // namespace Platform
