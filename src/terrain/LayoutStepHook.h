// The costly steps inside an outdoor layout, as the layout step hook reports them for
// measuring; a step that runs in several parts is reported once per part.
#pragma once

#include <functional>

namespace Terrain {

enum class LayoutStep { Regions, NodeTiles, Routing, EdgeTiles, GroundTypes, Heights };
using LayoutStepHook = std::function<void(LayoutStep step, bool started)>;

}  // namespace Terrain
