// dkrnet decode: the server's game messages in a file, one line each.
#pragma once

#include <string>
#include <vector>

namespace Dkrnet {

// The arguments after "decode"; sets `badUsage` and returns 2 for bad ones.
int Decode(const std::vector<std::string>& args, bool& badUsage);

}  // namespace Dkrnet
