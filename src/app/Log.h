// The program's log: one line format shared by the file log ("logs/" + name + ".txt")
// and the process-wide console log, and the per-thread current log that every
// LogMessage call goes through.
#pragma once

#include "platform/System.h"

#include <cstdint>
#include <fstream>
#include <iosfwd>
#include <mutex>
#include <string>
#include <string_view>

namespace Utility {

enum class LogLevel : int32_t { Info = 0, Warn = 1, Crit = 2, Debug = 3 };

// Who a line is about; None writes no context into the line.
enum class LogContext : uint8_t {
    None = 0,
    Account = 1,
    Party = 2,
    AccountSession = 3,
    Character = 4,
    Instance = 5,
    InstMngr = 6,
    League = 7,
    PartyMngr = 8,
    PendingLogin = 9,
    InstPending = 10,
};

// "INFO", "WARN", "CRIT", "DEBUG"; "UNKNOWN" for any other value.
std::string_view LogLevelName(LogLevel level);
// "None", "Account", ... "InstPending"; "Unknown" for any other value.
std::string_view LogContextName(LogContext kind);

// "%04d/%02d/%02d %02d:%02d:%02d" of the given local time.
std::string FormatLogTime(const Platform::LocalTime& time);

// Everything a line carries besides its text.
struct LogStamp {
    uint32_t site = 0;                  // fixed per call site, written in hexadecimal
    Platform::LocalTime time;
    uint32_t tick = 0;
    LogLevel level = LogLevel::Info;
    std::string_view logName;
    uint32_t processId = 0;
    LogContext context = LogContext::None;
    int64_t contextValue = 0;
};

// A log object: something that writes one line at a time.
class LogSink {
public:
    LogSink(std::string name, uint32_t processId) : name_(std::move(name)), processId_(processId) {}
    virtual ~LogSink() = default;
    LogSink(const LogSink&) = delete;
    LogSink& operator=(const LogSink&) = delete;

    // Writes one whole line; never throws.
    virtual void Write(const LogStamp& stamp, std::wstring_view text) = 0;

    const std::string& Name() const { return name_; }
    uint32_t ProcessId() const { return processId_; }
    void SetProcessId(uint32_t processId) { processId_ = processId; }

private:
    std::string name_;
    uint32_t processId_;
};

// The file log. Lines end with CR LF, text is written as UTF-8 so that no character
// can fail the stream; every line is flushed at once.
class Log : public LogSink {
public:
    // Creates "logs" when needed and appends to "logs/" + name + ".txt" (relative to
    // the current directory), starting with the opening line. Throws
    // std::runtime_error "Unable to open log file " + path when it cannot.
    explicit Log(std::string name);
    ~Log() override;

    void Write(const LogStamp& stamp, std::wstring_view text) override;

    const std::string& Path() const { return path_; }

private:
    void Reopen();

    std::string path_;
    std::ofstream file_;
    std::recursive_mutex lock_;   // the file log belongs to one thread; this only guards misuse
};

// Writes lines to standard output (or a given stream). Whole lines are serialised
// with one re-entrant lock so that lines and colour changes of different threads
// never mix.
class ConsoleLog : public LogSink {
public:
    ConsoleLog(std::string name, uint32_t processId, bool colour, std::ostream& out);

    // The one process-wide console log: named after the program's first argument,
    // writing to standard output, in colour when that is a terminal. It lasts until the
    // process ends, so the destructors run at exit may write to it.
    static ConsoleLog& Instance();

    void Write(const LogStamp& stamp, std::wstring_view text) override;

    bool Colour() const { return colour_; }

private:
    bool colour_;
    std::ostream& out_;
    std::recursive_mutex lock_;
};

// The calling thread's current log; the console log until SetCurrentLog changes it.
LogSink& CurrentLog();
// Makes `log` the calling thread's current log (null returns to the console log).
// The log must outlive its use as current log.
void SetCurrentLog(LogSink* log);

// Writes `text` through `log` with the log's own name and process id and no context.
void LogMessage(LogSink& log, std::wstring_view text, uint32_t site, const Platform::LocalTime& time,
                uint32_t tick, LogLevel level);
// The same, stamped with the local time and tick count of now.
void LogMessage(LogSink& log, std::wstring_view text, uint32_t site, LogLevel level);
// The same through the calling thread's current log.
void LogMessage(std::wstring_view text, uint32_t site, LogLevel level);

// Secrets (passwords, tokens) that no log line may show: every occurrence in a line's
// text is written as "********". The built-in patching credentials are registered
// from the start. Empty secrets are ignored.
void RegisterLogSecret(std::wstring_view secret);
// `text` with registered secrets, the password of any "scheme://user:password@" and
// that of the patching credentials' option ("-pa user:password") masked. What every
// log writes instead of the raw text.
std::wstring RedactCredentials(std::wstring_view text);

}  // namespace Utility
