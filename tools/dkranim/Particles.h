// The "particles" command of dkranim.
#pragma once

#include <string>
#include <vector>

namespace Tools {

// args[0] is "particles"; `usage` prints the usage and returns 2.
int RunParticles(const std::vector<std::string>& args, int (*usage)());

}  // namespace Tools
