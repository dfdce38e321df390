// The crash report record and the crash handlers.
#include "app/CrashInfo.h"

#include "platform/Crash.h"
#include "platform/System.h"

#include <cstdlib>
#include <exception>
#include <mutex>

namespace App {

namespace {

// Keeps the facts a crash report shows about the running program and hooks up the code that writes
// one. Each CrashInfo setter stores its value in one shared record and passes it on to the
// platform's crash fields under the same lock, so the two change together. InstallCrashHandlers
// copies the record's current values into those fields, then installs the platform handlers and
// the terminate handler.
struct Record {
    std::mutex lock;
    std::wstring user;
    std::wstring area;
    uint32_t seed = 0;
    uint32_t osBits = 64;   // a 64-bit program on a 64-bit system
};

Record& TheRecord()
{
    // A function-local static is built on first use, thread-safely, so the setters work even
    // during another file's static initialisation.
    static Record record;
    return record;
}

[[noreturn]] void OnTerminate()
{
    Platform::WriteCrashReport("std::terminate", 0);
    // A terminate handler must not return, so the process ends here once the report call is done.
    std::abort();
}

}  // namespace

void CrashInfo::SetUser(const std::wstring& user)
{
    std::lock_guard<std::mutex> guard(TheRecord().lock);
    TheRecord().user = user;
    Platform::SetCrashField(Platform::CrashField::User, user);
}

void CrashInfo::SetArea(const std::wstring& area)
{
    std::lock_guard<std::mutex> guard(TheRecord().lock);
    TheRecord().area = area;
    Platform::SetCrashField(Platform::CrashField::Area, area);
}

void CrashInfo::SetSeed(uint32_t seed)
{
    std::lock_guard<std::mutex> guard(TheRecord().lock);
    TheRecord().seed = seed;
    Platform::SetCrashField(Platform::CrashField::Seed, std::to_wstring(seed));
}

void CrashInfo::SetOSBits(uint32_t bits)
{
    std::lock_guard<std::mutex> guard(TheRecord().lock);
    TheRecord().osBits = bits;
    Platform::SetCrashField(Platform::CrashField::OSBits, std::to_wstring(bits));
}

std::wstring CrashInfo::User()
{
    std::lock_guard<std::mutex> guard(TheRecord().lock);
    // The copy is made before the guard releases the lock, so a later SetUser cannot change the
    // caller's string.
    return TheRecord().user;
}

std::wstring CrashInfo::Area()
{
    std::lock_guard<std::mutex> guard(TheRecord().lock);
    return TheRecord().area;
}

uint32_t CrashInfo::Seed()
{
    std::lock_guard<std::mutex> guard(TheRecord().lock);
    return TheRecord().seed;
}

uint32_t CrashInfo::OSBits()
{
    std::lock_guard<std::mutex> guard(TheRecord().lock);
    return TheRecord().osBits;
}

void InstallCrashHandlers(const std::wstring& folder, const std::wstring& uploader)
{
    // The fixed buffers the handlers read start with what the record holds now.
    Platform::SetCrashField(Platform::CrashField::User, CrashInfo::User());
    // Each getter takes and releases the lock itself; do not hold it around these calls, as
    // std::mutex is not recursive.
    Platform::SetCrashField(Platform::CrashField::Area, CrashInfo::Area());
    Platform::SetCrashField(Platform::CrashField::Seed, std::to_wstring(CrashInfo::Seed()));
    Platform::SetCrashField(Platform::CrashField::OSBits, std::to_wstring(CrashInfo::OSBits()));
    Platform::SetCrashField(Platform::CrashField::Build, kBuildText);
    Platform::InstallCrashHandlers(Platform::CrashSetup{folder, uploader});
    std::set_terminate(OnTerminate);
}

void InstallCrashHandlers()
{
    InstallCrashHandlers(Platform::GameDocumentsFolder(), Platform::ExecutableFolder() + L"/CrashUpload");
}

void ReportUncaughtException()
{
    // Unlike OnTerminate, this does not abort, which leaves ending the program to the caller.
    Platform::WriteCrashReport("uncaught C++ exception", 0);
}

}  // namespace App
