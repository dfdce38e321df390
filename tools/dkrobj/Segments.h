// dkrobj's segments command.
#pragma once

#include <string>
#include <vector>

namespace Tools {

// segments --mesh FILE --text TEXT [--extra TEXT --chance C] --root DIR --seed S; 2 on
// bad usage.
int SegmentsCommand(const std::vector<std::string>& args, int (*usage)());

}  // namespace Tools
