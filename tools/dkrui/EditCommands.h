// The editing commands of dkrui. Each loads LAYOUT (1920 x 1080, scale 1), runs one
// update, gives PATH the focus, acts through the root as the window's messages arrive
// and prints:
//   type LAYOUT PATH TEXT [--keys K,...]          text VALUE / caret N sel A B
//   slider LAYOUT PATH --range MIN MAX [--value V] [--keys K,...] [--wheel N]...
//                                                 value V
//   scroll LAYOUT PATH [--wheel N]...             scroll POSITION MAXIMUM PAGE STEP
// --wheel N is one wheel message of N notches toward the user at PATH's centre.
#pragma once

#include <string>
#include <vector>

namespace EditCommands {

// Bad usage (exit 2).
struct Usage {};

// `args` starts with the command's name.
int Type(const std::vector<std::string>& args);
int Slider(const std::vector<std::string>& args);
int Scroll(const std::vector<std::string>& args);

}  // namespace EditCommands
