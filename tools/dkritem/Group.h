// dkritem group: an item tooltip group over plain frames.
#pragma once

#include <string>
#include <vector>

// The verb's arguments after "group"; prints the placements and returns the exit code,
// -1 for bad usage.
int GroupFrames(const std::vector<std::string>& args);
