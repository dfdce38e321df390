// dkrnet login: the login road of the pre-game screens, run from a shell.
#pragma once

#include <string>
#include <vector>

namespace Dkrnet {

// `args` are the words after "login". Returns the exit status (2 for bad usage, after
// printing nothing).
int Login(const std::vector<std::string>& args, bool& badUsage);

}  // namespace Dkrnet
