// dkrsocial's world map verbs: one pin by its flags and waypoints, and the pins of an
// act of the sample content.
#pragma once

#include <string>
#include <vector>

namespace SocialTool {

// Each returns the exit status: 0 done, 1 a content error, 2 bad usage (the caller prints
// the usage).
int PinVerb(const std::vector<std::string>& args);
int PinsVerb(const std::vector<std::string>& args);

}  // namespace SocialTool
