// dkrterrain prepare: prepares an outdoor graph for layout and prints the result.
#pragma once

#include <string>
#include <vector>

namespace DkrTerrain {

// Exit 0 when the graph was prepared, 1 when reading or preparing failed (the error on
// standard error), BadUsage on bad usage (the caller prints the usage).
int Prepare(const std::vector<std::string>& args);

}  // namespace DkrTerrain
