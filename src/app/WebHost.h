// Where the game's web site is (a build setting, overridden by DUSKREACH_WEB_ROOT), and
// opening its pages.
#pragma once

#include <string>
#include <string_view>

namespace Utility {

// Whether the text is HOST[:PORT]: letters, digits, '.' and '-' in the host, 1 to 5
// digits after a ':', nothing else (no scheme, path, user or blank to steer a request).
bool IsWebHost(std::string_view text);

// DUSKREACH_WEB_ROOT when it is set and a web host, else the build's web host.
std::string GameWebHost();

// Opens a web page in the person's browser (ShellExecuteW's "open"); an address that
// cannot be opened is logged with the reason, and the game goes on.
void OpenWebPage(const std::wstring& address);

}  // namespace Utility
