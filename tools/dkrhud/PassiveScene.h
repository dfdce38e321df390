// The passive skill scenes of `dkrhud scene`: the skills panel over the sample graph for
// a Warden with one path allocated, at full size ("passive") and zoomed out
// ("passive-far").
#pragma once

#include "WindowScenes.h"

#include <memory>

namespace HudTool {

std::unique_ptr<WindowScene> AddPassiveScene(UI::Frame& top, int32_t zoomPercent);

}  // namespace HudTool
