// The message of the day of the login screen: where it is fetched from and what its
// text box shows of a download.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace States {

constexpr const wchar_t* kMotdDownloading = L"Downloading...";
constexpr const wchar_t* kMotdUnavailable = L"News feed not available.";
// A body above this is not read to its end; a text above kMotdMaxUnits is not shown
// (the most a text box takes).
constexpr uint64_t kMotdMaxBytes = 1ull << 20;
constexpr size_t kMotdMaxUnits = 65533;
// A new download starts this long after the previous start.
constexpr uint32_t kMotdIntervalMs = 600000;
constexpr uint32_t kMotdConnectTimeoutMs = 10000;
constexpr uint32_t kMotdTransferTimeoutMs = 30000;

// "http://" + the game's web host (`Utility::GameWebHost`) + "/public/motd.txt"
std::wstring MotdUrl();
// The account creation page: "https://" + the game's web host + "/account/create".
std::wstring AccountCreationUrl();

// Whether the web host (HOST[:PORT]) is under ".invalid", a name that never resolves
// (the build's default).
bool IsReservedHost(std::string_view host);

// The text box's text for a finished download: the body's bytes each widened to one
// unit, or kMotdUnavailable when the download failed (a body above kMotdMaxBytes fails
// it) or the text exceeds kMotdMaxUnits.
std::wstring MotdText(bool failed, std::string_view body);

}  // namespace States
