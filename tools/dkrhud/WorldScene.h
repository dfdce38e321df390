// The world map scene of `dkrhud scene`: act 1 of the sample content with pins in every
// state, the routes to a quest's two locations, one blockage and the waypoint card of a
// visited location.
#pragma once

#include "WindowScenes.h"

#include <memory>

namespace HudTool {

// The content's UI settings (their image definition files), read before the scene's base
// resolution is set.
void LoadWorldSettings();
std::unique_ptr<WindowScene> AddWorldScene(UI::Frame& top);

}  // namespace HudTool
