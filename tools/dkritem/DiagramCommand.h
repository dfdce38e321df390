// `dkritem socket-diagram`: the ground item label's socket diagram in pixels.
#pragma once

#include <string>
#include <vector>

namespace ItemTool {

// Prints its lines and returns the exit code, 2 for bad usage.
int SocketDiagram(const std::vector<std::string>& args);

}  // namespace ItemTool
