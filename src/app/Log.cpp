// The file log, the console log, the current log and credential masking.
#include "app/Log.h"

#include "app/ProgramOptions.h"
#include "platform/Console.h"
#include "platform/Text.h"

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <stdexcept>
#include <vector>

namespace Utility {

namespace {

constexpr std::string_view kLevelNames[] = {"INFO", "WARN", "CRIT", "DEBUG"};
constexpr char kLevelCodes[] = {'I', 'W', 'C', 'D'};
constexpr std::string_view kContextNames[] = {
    "None",     "Account",   "Party",        "AccountSession", "Character",  "Instance",
    "InstMngr", "League",    "PartyMngr",    "PendingLogin",   "InstPending",
};

constexpr std::wstring_view kMask = L"********";

// ANSI colours standing in for the console text attributes of the levels.
constexpr std::string_view kYellow = "\x1b[93m";
constexpr std::string_view kRed = "\x1b[91m";
constexpr std::string_view kGrey = "\x1b[90m";
constexpr std::string_view kPlain = "\x1b[0m";

std::string_view LevelColour(LogLevel level)
{
    switch (level) {
    case LogLevel::Warn: return kYellow;
    case LogLevel::Crit: return kRed;
    case LogLevel::Debug: return kGrey;
    default: return {};
    }
}

char LevelCode(LogLevel level)
{
    const auto index = static_cast<uint32_t>(level);
    return index < std::size(kLevelCodes) ? kLevelCodes[index] : '?';
}

// " " + kind + " " + value, or nothing for lines without context.
std::string ContextPart(const LogStamp& stamp)
{
    if (stamp.context == LogContext::None) return {};
    std::string out = " ";
    out += LogContextName(stamp.context);
    out += ' ';
    out += std::to_string(stamp.contextValue);
    return out;
}

std::string Hex(uint32_t value)
{
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%x", value);
    return buffer;
}

// Text as it goes into a file or to a terminal: credentials masked, UTF-8.
std::string LineText(std::wstring_view text)
{
    return Platform::Utf8FromWide(RedactCredentials(text));
}

// The built-in patching token is a secret from the start.
struct SecretList {
    SecretList()
    {
        const std::wstring builtIn = BuiltInPatchingAuth();
        secrets.push_back(builtIn.substr(builtIn.find(L':') + 1));
    }
    std::mutex lock;
    std::vector<std::wstring> secrets;
};

SecretList& Secrets()
{
    // Never destroyed, as the console log: lines written at exit are redacted too.
    static SecretList* const list = new SecretList;
    return *list;
}

void ReplaceAll(std::wstring& text, std::wstring_view what, std::wstring_view with)
{
    for (size_t at = text.find(what); at != std::wstring::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
}

bool Blank(wchar_t c)
{
    return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n' || c == L'"' || c == L'\'';
}

// Masks the password of the patching credentials where a command line shows them: the
// value after the option's names ("-pa USER:PASS", "--patching-auth=USER:PASS"), from
// its first colon (the whole value without one) to the end of the argument. Found by
// its place, not its text, so a short password masks nothing else in the line.
void MaskAuthArguments(std::wstring& text)
{
    for (const std::wstring_view name : {std::wstring_view(L"-pa"), std::wstring_view(Options::PatchingAuth)}) {
        for (size_t at = text.find(name); at != std::wstring::npos; at = text.find(name, at + 1)) {
            const size_t after = at + name.size();
            if ((at > 0 && !Blank(text[at - 1])) || after >= text.size() || (text[after] != L' ' && text[after] != L'='))
                continue;
            size_t start = after;
            while (start < text.size() && (text[start] == L' ' || text[start] == L'=')) ++start;
            size_t end = start;
            while (end < text.size() && !Blank(text[end])) ++end;
            const size_t colon = text.find(L':', start);
            const size_t from = colon != std::wstring::npos && colon < end ? colon + 1 : start;
            if (from < end) text.replace(from, end - from, kMask);
        }
    }
}

// Masks the password of every "scheme://user:password@host".
void MaskUrlPasswords(std::wstring& text)
{
    size_t from = 0;
    while ((from = text.find(L"://", from)) != std::wstring::npos) {
        const size_t start = from + 3;
        size_t end = start;
        while (end < text.size() && text[end] != L'/' && text[end] != L'@' && text[end] > L' ') ++end;
        if (end < text.size() && text[end] == L'@') {
            const size_t colon = text.find(L':', start);
            if (colon != std::wstring::npos && colon < end) {
                text.replace(colon + 1, end - colon - 1, kMask);
                end = colon + 1 + kMask.size();
            }
        }
        from = end;
    }
}

thread_local LogSink* t_currentLog = nullptr;

// The file name part of the program's first argument: everything after the last
// '\\' or '/', the whole argument when it has neither.
std::string ProgramFileName()
{
    const std::string argument = Platform::Utf8FromWide(Platform::ProgramArgumentZero());
    const size_t slash = argument.find_last_of("\\/");
    return slash == std::string::npos ? argument : argument.substr(slash + 1);
}

}  // namespace

std::string_view LogLevelName(LogLevel level)
{
    const auto index = static_cast<uint32_t>(level);
    return index < std::size(kLevelNames) ? kLevelNames[index] : std::string_view("UNKNOWN");
}

std::string_view LogContextName(LogContext kind)
{
    const auto index = static_cast<uint32_t>(kind);
    return index < std::size(kContextNames) ? kContextNames[index] : std::string_view("Unknown");
}

std::string FormatLogTime(const Platform::LocalTime& time)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%04d/%02d/%02d %02d:%02d:%02d", time.year, time.month, time.day,
                  time.hour, time.minute, time.second);
    return buffer;
}

// ---- the file log ----

Log::Log(std::string name) : LogSink(std::move(name), Platform::ProcessId())
{
    path_ = "logs/" + Name() + ".txt";
    std::error_code ignored;
    std::filesystem::create_directories("logs", ignored);
    file_.open(path_, std::ios::out | std::ios::app | std::ios::binary);
    if (!file_.is_open()) throw std::runtime_error("Unable to open log file " + path_);
    file_ << FormatLogTime(Platform::LocalTimeNow()) << " ***** LOG FILE OPENING *****\r\n";
    file_.flush();
}

Log::~Log() = default;

void Log::Write(const LogStamp& stamp, std::wstring_view text)
{
    std::lock_guard guard(lock_);
    try {
        std::string line = FormatLogTime(stamp.time);
        line += ' ';
        line += std::to_string(stamp.tick);
        line += ' ';
        line += Hex(stamp.site);
        line += " [";
        line += LogLevelName(stamp.level);
        line += ' ';
        line += stamp.logName;
        line += ' ';
        line += std::to_string(stamp.processId);
        line += ContextPart(stamp);
        line += "] ";
        // The file is CR LF text: every line feed, also one inside the text, becomes CR LF.
        for (char c : LineText(text)) {
            if (c == '\n') line += '\r';
            line += c;
        }
        line += "\r\n";
        file_.write(line.data(), static_cast<std::streamsize>(line.size()));
        file_.flush();
        if (!file_.good()) Reopen();
    } catch (...) {
        // A log line must never take its caller down.
    }
}

void Log::Reopen()
{
    // The line that failed is lost; the reopening line tells a reader so.
    file_.close();
    file_.open(path_, std::ios::out | std::ios::app | std::ios::binary);
    if (file_.is_open()) {
        file_.clear();
        file_ << "***** LOG FILE ERROR. REOPENING *****\r\n";
        file_.flush();
    } else {
        file_.setstate(std::ios::failbit);
    }
}

// ---- the console log ----

ConsoleLog::ConsoleLog(std::string name, uint32_t processId, bool colour, std::ostream& out)
    : LogSink(std::move(name), processId), colour_(colour), out_(out)
{
}

ConsoleLog& ConsoleLog::Instance()
{
    // Never destroyed: objects of static storage (the default resource manager among them)
    // report through it while they are destroyed at exit, in whatever order they were made.
    static ConsoleLog* const instance = new ConsoleLog(ProgramFileName(), Platform::ProcessId(),
                                                       Platform::StandardOutputIsTerminal(), std::cout);
    return *instance;
}

void ConsoleLog::Write(const LogStamp& stamp, std::wstring_view text)
{
    try {
        const std::string body = LineText(text);
        std::lock_guard guard(lock_);
        out_ << FormatLogTime(stamp.time) << ' ' << stamp.tick << " [";
        const std::string_view colour = colour_ ? LevelColour(stamp.level) : std::string_view();
        if (colour_) {
            out_ << colour << LevelCode(stamp.level);
            if (!colour.empty()) out_ << kPlain;
        } else {
            out_ << LogLevelName(stamp.level);
        }
        out_ << ' ' << stamp.logName << ' ' << stamp.processId << ContextPart(stamp) << ']';
        const bool greyText = colour_ && stamp.level == LogLevel::Debug;
        if (greyText) out_ << kGrey;
        out_ << ' ' << body;
        if (greyText) out_ << kPlain;
        out_ << std::endl;
    } catch (...) {
        // A log line must never take its caller down.
    }
}

// ---- the current log and the entry points ----

LogSink& CurrentLog()
{
    return t_currentLog ? *t_currentLog : ConsoleLog::Instance();
}

void SetCurrentLog(LogSink* log)
{
    t_currentLog = log;
}

void LogMessage(LogSink& log, std::wstring_view text, uint32_t site, const Platform::LocalTime& time,
                uint32_t tick, LogLevel level)
{
    LogStamp stamp;
    stamp.site = site;
    stamp.time = time;
    stamp.tick = tick;
    stamp.level = level;
    stamp.logName = log.Name();
    stamp.processId = log.ProcessId();
    log.Write(stamp, text);
}

void LogMessage(LogSink& log, std::wstring_view text, uint32_t site, LogLevel level)
{
    LogMessage(log, text, site, Platform::LocalTimeNow(), Platform::TickCount(), level);
}

void LogMessage(std::wstring_view text, uint32_t site, LogLevel level)
{
    LogMessage(CurrentLog(), text, site, level);
}

void RegisterLogSecret(std::wstring_view secret)
{
    if (secret.empty()) return;
    SecretList& list = Secrets();
    std::lock_guard guard(list.lock);
    for (const std::wstring& known : list.secrets)
        if (known == secret) return;
    list.secrets.emplace_back(secret);
}

std::wstring RedactCredentials(std::wstring_view text)
{
    std::wstring out(text);
    MaskUrlPasswords(out);
    MaskAuthArguments(out);
    SecretList& list = Secrets();
    std::lock_guard guard(list.lock);
    for (const std::wstring& secret : list.secrets) ReplaceAll(out, secret, kMask);
    return out;
}

}  // namespace Utility
