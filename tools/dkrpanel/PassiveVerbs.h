// dkrpanel's passive skill screen verbs: node places, arcs, the points text and the
// layout of a graph file.
#pragma once

#include <string>
#include <vector>

namespace PanelTool {

inline constexpr const char* kPassiveUsage =
    "passive-node GX GY RADIUS INDEX COUNT | passive-arc FROM TO COUNT | passive-points N"
    " | passive-layout [--pack PACK] [PATH]";

int PassiveNodeVerb(const std::vector<std::string>& args);
int PassiveArcVerb(const std::vector<std::string>& args);
int PassivePointsVerb(const std::vector<std::string>& args);
int PassiveLayoutVerb(const std::vector<std::string>& args);

}  // namespace PanelTool
