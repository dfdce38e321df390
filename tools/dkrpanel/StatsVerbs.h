// dkrpanel's character panel verbs.
#pragma once

#include <string>
#include <vector>

namespace PanelTool {

// Each returns the exit status: 0 done, 1 a content error, 2 bad usage (main prints the
// usage).
int StatsFileVerb(const std::vector<std::string>& args);

}  // namespace PanelTool
