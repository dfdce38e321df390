// `dkrhud label-state`: the label rule of one world object under the label options.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace HudTool {

// "allocated A suppressed S visible V mouse M" (each 0 or 1), or none for bad usage.
std::optional<std::string> LabelStateVerb(const std::vector<std::string>& args);

}  // namespace HudTool
