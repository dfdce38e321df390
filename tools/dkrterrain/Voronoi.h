// dkrterrain voronoi: the Voronoi diagram of sites read as text.
#pragma once

#include <string>
#include <vector>

namespace DkrTerrain {

// Reads "X Y" lines from the file named in `args` (standard input without one), prints
// "edge A B X1 Y1 X2 Y2" per output edge and "vertex X Y" per vertex point. Exit 0, 1
// when the input cannot be read (its error printed), BadUsage on bad usage.
int Voronoi(const std::vector<std::string>& args);

}  // namespace DkrTerrain
