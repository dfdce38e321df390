// dkrpanel's pictures of the panels, drawn on the platform's device.
#pragma once

#include <string>
#include <vector>

namespace PanelTool {

int SceneVerb(const std::vector<std::string>& args);

inline constexpr const char* kSceneUsage = "scene character --screenshot FILE";

}  // namespace PanelTool
