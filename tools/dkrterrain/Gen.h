// dkrterrain gen: generates an area on the base map and prints what came out.
#pragma once

#include <string>
#include <vector>

namespace DkrTerrain {

inline constexpr int BadUsage = 2;

// Exit 0 when the area was generated, 1 when generation failed (its error printed),
// BadUsage on bad usage (the caller prints the usage).
int Generate(const std::vector<std::string>& args);

}  // namespace DkrTerrain
