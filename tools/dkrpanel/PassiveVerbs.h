// dkrpanel's passive skill screen verbs: node places, arcs, the points text and the
// layout of a graph file.
#pragma once

#include <string>
#include <vector>

namespace PanelTool {

// Each returns the exit status: 0 done, 1 a content error, 2 bad usage (main prints the
// usage).
int PassiveNodeVerb(const std::vector<std::string>& args);
int PassiveArcVerb(const std::vector<std::string>& args);
int PassivePointsVerb(const std::vector<std::string>& args);
int PassiveLayoutVerb(const std::vector<std::string>& args);

}  // namespace PanelTool
