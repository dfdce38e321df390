// The crash guard: the process-wide crash report record, the handlers that turn
// aborts, std::terminate and faults into a crash report, and the report of an
// exception that leaves the main routine.
#pragma once

#include <cstdint>
#include <string>

namespace App {

// The build text that every crash report carries.
inline constexpr const wchar_t* kBuildText = L"beta tags/0.10.0c";

// Each field is filled by its owner and read only by the crash report.
class CrashInfo {
public:
    static void SetUser(const std::wstring& user);
    static void SetArea(const std::wstring& area);
    static void SetSeed(uint32_t seed);
    static void SetOSBits(uint32_t bits);

    static std::wstring User();
    static std::wstring Area();
    static uint32_t Seed();
    static uint32_t OSBits();
};

// Installs the handlers: reports go to "<documents>/My Games/Duskreach", and the
// uploader "CrashUpload" beside the executable is started when it exists.
void InstallCrashHandlers();
// The same with explicit places (tests).
void InstallCrashHandlers(const std::wstring& folder, const std::wstring& uploader);

// An exception left the main routine: write the report now (once per process).
void ReportUncaughtException();

}  // namespace App
