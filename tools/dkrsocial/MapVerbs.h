// dkrsocial's world map verbs: one pin by its flags and waypoints, and the pins of an
// act of the sample content.
#pragma once

#include <string>
#include <vector>

namespace SocialTool {

// Each returns the exit status: 0 done, 1 a content error, 2 bad usage (usage printed).
int PinVerb(const std::vector<std::string>& args);
int PinsVerb(const std::vector<std::string>& args);

inline constexpr const char* kMapUsage =
    " | pin --difficulty D --areas N [--town] [--waypoint-bit I] [--reveal ID,...] [--visit ID] [--flags ID,...]"
    " [--waypoints I,...] | pins --act N --difficulty D [--flags ID,...] [--waypoints I,...]";

}  // namespace SocialTool
