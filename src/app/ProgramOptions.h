// The program's own option table: the thirteen options of the client's command line,
// their help texts, and the built-in patching credentials.
#pragma once

#include "app/CommandLine.h"

#include <string>

namespace Utility {

// Option names, for the start-up code that reads them.
namespace Options {
inline constexpr const wchar_t* NoPatch = L"--nopatch";
inline constexpr const wchar_t* NoPreload = L"--nopreload";
inline constexpr const wchar_t* LoginPort = L"--login-port";
inline constexpr const wchar_t* PatchingServer = L"--patching-server";
inline constexpr const wchar_t* PatchingAuth = L"--patching-auth";
inline constexpr const wchar_t* PrevProcId = L"--prev-proc-id";
inline constexpr const wchar_t* RequireLaunch = L"--require-launch";
inline constexpr const wchar_t* Fail = L"--fail";
inline constexpr const wchar_t* GarbageGenerations = L"--garbage-generations";
inline constexpr const wchar_t* NoSound = L"--nosound";
inline constexpr const wchar_t* SoftwareAudio = L"--softwareaudio";
inline constexpr const wchar_t* UseDefaults = L"--use-defaults";
inline constexpr const wchar_t* TestingMaster = L"--testing-master";
}  // namespace Options

// The table the client parses its command line against, in the order of the usage
// rows. `programName` is the executable's file name as the usage line shows it.
OptionTable BuildProgramOptionTable(std::wstring programName);

// "patch:" + the built-in token: the patch server's basic authentication when neither
// "--patching-auth" nor the configuration overrides it. It is a credential: the log
// masks the token wherever it appears, and nothing prints it.
std::wstring BuiltInPatchingAuth();

}  // namespace Utility
