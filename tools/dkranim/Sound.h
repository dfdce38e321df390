// The "sound" and "epk" commands of dkranim.
#pragma once

#include <string>
#include <vector>

namespace Tools {

// args[0] is "sound" / "epk"; `usage` prints the usage and returns 2.
int RunSound(const std::vector<std::string>& args, int (*usage)());
int RunEffectPack(const std::vector<std::string>& args, int (*usage)());

}  // namespace Tools
