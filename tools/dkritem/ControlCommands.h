// dkritem sockets, flask, place, cell and click: the item controls' socket layout, flask
// liquid and tooltip placement; the item grid's hovered cell and click dispatch.
#pragma once

#include <string>
#include <vector>

namespace ItemTool {

// Each prints its lines and returns the exit code, 2 for bad usage.
int Sockets(const std::vector<std::string>& args);
int Flask(const std::vector<std::string>& args);
int Place(const std::vector<std::string>& args);
// The grid's hovered cell and the dispatch of a click over an item.
int Cell(const std::vector<std::string>& args);
int Click(const std::vector<std::string>& args);

}  // namespace ItemTool
