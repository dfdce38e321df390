// The usage lines of one of dkritem's verbs, cut from the tool's one usage text in main.cpp.
#pragma once

#include <string_view>

namespace ItemTool {

// On standard error; 2, the status of a bad call.
int VerbUsage(std::string_view verb);

}  // namespace ItemTool
