// dkritem sockets, flask and place: the item controls' socket layout, flask liquid and
// tooltip placement.
#pragma once

#include <string>
#include <vector>

namespace ItemTool {

// Each prints its lines and returns the exit code, 2 for bad usage.
int Sockets(const std::vector<std::string>& args);
int Flask(const std::vector<std::string>& args);
int Place(const std::vector<std::string>& args);

}  // namespace ItemTool
