// dkraction's cast and gather verbs: each takes the words after its name and gives the
// exit code (0 ok, 1 failure, 2 bad usage after printing its usage line).
#pragma once

#include <string>
#include <vector>

namespace DkrAction {

using Args = std::vector<std::string>;

int Cast(const Args& args);
int Gather(const Args& args);

}  // namespace DkrAction
