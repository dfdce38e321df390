// dkrnet instance: an instance ticket played into a client world, from a shell.
#pragma once

#include <string>
#include <vector>

namespace Dkrnet {

// `args` are the words after "instance". Returns the exit status (2 for bad usage,
// after printing nothing).
int Instance(const std::vector<std::string>& args, bool& badUsage);

}  // namespace Dkrnet
