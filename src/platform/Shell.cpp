// Shell requests, kept and handed to the desktop.
#include "platform/Shell.h"

#include "platform/Desktop.h"

#include <mutex>

namespace Platform {

namespace {

// Records each request that has a verb and a file in a process-wide list, then hands "open"
// requests to the desktop when there is one. The list is built on first use and is touched only
// while its mutex is held.
std::mutex& RequestsLock()
{
    static std::mutex lock;
    return lock;
}

std::vector<ShellRequest>& Requests()
{
    static std::vector<ShellRequest> requests;
    return requests;
}

}  // namespace

intptr_t ShellExecuteW(Window*, const std::wstring& verb, const std::wstring& file, const std::wstring& parameters,
                       const std::wstring&, int32_t show, std::string* error)
{
    if (verb.empty() || file.empty()) return 2;
    {
        std::lock_guard<std::mutex> hold(RequestsLock());
        // Kept before the desktop is asked, so a failed launch is listed too; the lock ends with
        // this block and is not held during OpenUrl.
        Requests().push_back({verb, file, parameters, show});
    }
    Desktop* desktop = GetDesktop();
    if (desktop == nullptr || verb != L"open") return 42;
    std::string reason;
    if (desktop->OpenUrl(file, reason)) return 42;
    if (error) *error = reason;
    return 31;
}

std::vector<ShellRequest> ShellRequests()
{
    std::lock_guard<std::mutex> hold(RequestsLock());
    return Requests();
}

void ClearShellRequests()
{
    std::lock_guard<std::mutex> hold(RequestsLock());
    Requests().clear();
}

}  // namespace Platform
