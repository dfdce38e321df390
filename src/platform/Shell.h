// Handing a document or a web address to the desktop, headless: nothing is launched
// here (there is no desktop to hand it to); every request is answered as done and kept,
// in order, so that callers can be checked.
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

// Values above 32 report success; an empty file or verb is refused with 2 (not found).
intptr_t ShellExecuteW(Window* owner, const std::wstring& verb, const std::wstring& file,
                       const std::wstring& parameters, const std::wstring& directory, int32_t show);

// The requests taken so far, oldest first, and their removal.
std::vector<ShellRequest> ShellRequests();
void ClearShellRequests();

}  // namespace Platform
