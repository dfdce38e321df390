// dkrpanel's pictures of the panels, drawn on the platform's device.
#pragma once

#include <string>
#include <vector>

namespace PanelTool {

// 0 done, 1 a content error, 2 bad usage (main prints the usage).
int SceneVerb(const std::vector<std::string>& args);

}  // namespace PanelTool
