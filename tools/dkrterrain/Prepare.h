// dkrterrain prepare: prepares an outdoor graph for layout and prints the result.
#pragma once

#include <string>
#include <vector>

namespace DkrTerrain {

// Asked for a stage that is not built yet: the reason is printed, the exit is BadUsage
// without the usage.
inline constexpr int StageNotBuilt = -2;

// Exit 0 when the graph was prepared, 1 when reading or preparing failed (the error on
// standard error), BadUsage on bad usage (the caller prints the usage), StageNotBuilt.
int Prepare(const std::vector<std::string>& args);

}  // namespace DkrTerrain
