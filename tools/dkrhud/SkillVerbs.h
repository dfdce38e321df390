// The skills bar's figures: `dkrhud skill-cost`, `skill-popup` and `clock`.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace HudTool {

// The verb's output lines, or none for bad usage (exit 2). A malformed number throws
// std::invalid_argument with the argument.
std::optional<std::string> SkillCostVerb(const std::vector<std::string>& args);
std::optional<std::string> SkillPopupVerb(const std::vector<std::string>& args);
std::optional<std::string> ClockVerb(const std::vector<std::string>& args);

}  // namespace HudTool
