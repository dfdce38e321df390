// Crash reports. Everything a report needs is prepared when the handlers are
// installed; the handlers themselves run in signal context on an alternate stack,
// use only async-signal-safe calls, write the report once per process and then let
// the crash continue (the default action of the signal ends the process).
#pragma once

#include <cstdint>
#include <string>

namespace Platform {

// The fields of the text report. Copied into fixed buffers (narrowed unit by unit,
// cut at 255 bytes) so that a handler can read them without allocating.
enum class CrashField { User, Area, Seed, OSBits, Build };
void SetCrashField(CrashField field, const std::wstring& value);

struct CrashSetup {
    std::wstring folder;    // where "Dkr-<date>-<time>-<pid>-<tid>.dmp" and ".dmp.txt" go
    std::wstring uploader;  // absolute path of the uploader, started when it exists; may be empty
};

// Installs the handlers of SIGSEGV, SIGBUS, SIGFPE, SIGILL and SIGABRT. May be called
// again to change the setup.
void InstallCrashHandlers(const CrashSetup& setup);

// Writes the dump and the report now (an exception that no handler inside the main
// routine caught), unless one was written already. `reason` is a short static text.
// Safe in signal context.
void WriteCrashReport(const char* reason, int signalNumber);

// True once a report has been written by this process.
bool CrashReportWritten();

}  // namespace Platform
