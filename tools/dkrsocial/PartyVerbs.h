// dkrsocial's party verbs: the public party list as one list message and a search text
// leave it, and the request the party description box sends for a text.
#pragma once

#include <string>
#include <vector>

namespace SocialTool {

// Each returns the exit status: 0 done, 1 a content error, 2 bad usage (the caller prints
// the usage).
int PartiesVerb(const std::vector<std::string>& args);
int PartyDescriptionVerb(const std::vector<std::string>& args);

}  // namespace SocialTool
