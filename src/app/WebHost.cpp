// The game's web host.
#include "app/WebHost.h"

#include "app/Log.h"
#include "platform/Shell.h"
#include "platform/Text.h"

#include <cstdlib>

#ifndef DKR_WEB_HOST
// Chooses the host for the game's web pages and hands page addresses to the platform shell.
// GameWebHost prefers the environment variable when IsWebHost accepts its form, and otherwise
// returns this built-in host, which the build may define itself and which is not checked.
// OpenWebPage uses its address exactly as passed.
#define DKR_WEB_HOST "www.duskreach.invalid"
#endif

namespace Utility {

bool IsWebHost(std::string_view text)
{
    const size_t colon = text.find(':');
    const std::string_view host = text.substr(0, colon);
    if (host.empty() || host.size() > 253) return false;
    for (const char c : host)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-'))
            return false;
    if (colon == std::string_view::npos) return true;
    // "host:" is refused for its empty port, and "a:1:2" because the second colon is not a digit.
    const std::string_view port = text.substr(colon + 1);
    if (port.empty() || port.size() > 5) return false;
    for (const char c : port)
        if (c < '0' || c > '9') return false;
    return true;
}

std::string GameWebHost()
{
    const char* value = std::getenv("DUSKREACH_WEB_ROOT");
    if (value != nullptr && IsWebHost(value)) return value;
    return DKR_WEB_HOST;
}

void OpenWebPage(const std::wstring& address)
{
    std::string reason;
    const intptr_t result = Platform::ShellExecuteW(Platform::MainWindow(), L"open", address, L"", L"",
                                                    Platform::SW_SHOWNORMAL, &reason);
    // ShellExecute reports success as a value above 32.
    if (result > 32) return;
    LogMessage(L"Could not open " + address + L" (" + std::to_wstring(result) +
                   (reason.empty() ? L"" : L": " + Platform::WideFromUtf8(reason)) + L")",
               0x1040, LogLevel::Warn);
}

}  // namespace Utility
