// dkrrender's minimap commands (minimap-layout, minimap-explored, minimap, mtp-name).
#pragma once

#include <string>
#include <vector>

namespace MinimapCommands {

bool Handles(const std::string& command);
// Exit 0 on success, 1 on a content error, 2 on bad usage (the caller prints the usage).
int Run(const std::vector<std::string>& args);

}  // namespace MinimapCommands
