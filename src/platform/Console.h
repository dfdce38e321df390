// Facts about the process's standard output and its own command line that the
// console log needs.
#pragma once

#include <string>

namespace Platform {

// True when standard output is a terminal (colour codes are then worth writing).
bool StandardOutputIsTerminal();

// The first argument of the process's command line as the process was started
// (UTF-8 decoded); empty when it cannot be read.
std::wstring ProgramArgumentZero();

}  // namespace Platform
