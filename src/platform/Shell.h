// Handing a document or a web address to the desktop. Every request is kept, in order,
// so that callers can be checked; with a desktop (an SDL window) an address opened goes
// to the person's web browser, without one nothing is launched and it is answered as done.
#pragma once

#include "platform/Window.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Platform {

constexpr int32_t SW_SHOWNORMAL = 1;

struct ShellRequest {
    std::wstring verb;
    std::wstring file;
    std::wstring parameters;
    int32_t show = 0;
};

// Values above 32 report success; an empty file or verb is refused with 2 (not found),
// an address the desktop could not open with 31 (no program for it), the reason in
// `error` when asked for.
intptr_t ShellExecuteW(Window* owner, const std::wstring& verb, const std::wstring& file,
                       const std::wstring& parameters, const std::wstring& directory, int32_t show,
                       std::string* error = nullptr);

// The requests taken so far, oldest first, and their removal.
std::vector<ShellRequest> ShellRequests();
void ClearShellRequests();

}  // namespace Platform
