// dkrui flow: a vertical or horizontal layout frame built in code, laid out once.
#pragma once

#include <string>
#include <vector>

namespace UiFlow {

// args: "vertical"|"horizontal" W H L T R B [--autosize] CHILD... with each CHILD
// "W,H,ML,MT,MR,MB[,hidden]"; prints "child I X Y" per visible child (I counts every
// child). Throws std::invalid_argument for bad usage and std::runtime_error for a value
// that does not read as a number.
int Run(const std::vector<std::string>& args);

}  // namespace UiFlow
