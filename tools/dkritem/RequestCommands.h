// dkritem request and split: the item grids' requests as their messages write them, and
// the split stack window driven by keys over a session that records what it sends.
#pragma once

#include <string>
#include <vector>

namespace ItemTool {

// Each prints its lines and returns the exit code, 2 for bad usage.
int Request(const std::vector<std::string>& args);
int Split(const std::vector<std::string>& args);

}  // namespace ItemTool
