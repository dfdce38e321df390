// `dkrhud stash SCRIPT`: a stash panel over a recording session with the script's tabs,
// its tab drags and its tab edits, printing the bar's names and the bytes each step sent.
#pragma once

#include <string>
#include <vector>

namespace HudTool {

extern const char* const StashUsage;

// The verb with its arguments (args[0] is "stash"): 0 ok, 1 a bad script (after the
// lines so far), 2 bad usage.
int StashVerb(const std::vector<std::string>& args);

}  // namespace HudTool
