// dkrpanel's NPC dialogue verbs.
#pragma once

#include <string>
#include <vector>

namespace PanelTool {

// Each returns the exit status: 0 done, 1 a content error, 2 bad usage (usage printed).
int NpcMenuVerb(const std::vector<std::string>& args);
int NpcDurationVerb(const std::vector<std::string>& args);

inline constexpr const char* kNpcMenuUsage = "npc-menu [--talk CATEGORY:NUMBER:HASQUEST:FLAG]... [--flags ID,...] [--screenshot PNG]";
inline constexpr const char* kNpcDurationUsage = "npc-duration -- TEXT";

}  // namespace PanelTool
