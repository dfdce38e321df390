// The "particles" command of dkranim.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Tools {

// A decimal count of at most `limit` (digits only), for the commands' numeric arguments.
bool ParseUnsigned(const std::string& text, uint64_t limit, uint64_t& out);

// args[0] is "particles"; `usage` prints the usage and returns 2.
int RunParticles(const std::vector<std::string>& args, int (*usage)());

}  // namespace Tools
