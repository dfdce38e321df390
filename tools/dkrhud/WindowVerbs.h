// The verbs of dkrhud over the in-game windows and the two overlays: each takes the
// arguments after its name and returns the exit code (2 for bad usage, after the usage
// line); malformed numbers throw std::invalid_argument naming the argument.
#pragma once

#include <string>
#include <vector>

namespace HudTool {

extern const char* const WindowVerbsUsage;

// Runs the verb when `args[0]` is one of these; false when it is not.
bool RunWindowVerb(const std::vector<std::string>& args, int& exitCode);

}  // namespace HudTool
