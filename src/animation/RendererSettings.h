// The change mask of display settings: what the renderer rebuilds when they change.
// One function serves the renderer and the animated objects: the settings' own.
#pragma once

#include "settings/DisplaySettings.h"

namespace Animation {

using Settings::DisplaySettingsChangeMask;
using Settings::kRebuildDevice;
using Settings::kRebuildInstancing;
using Settings::kRebuildPostProcessing;
using Settings::kRebuildPrograms;
using Settings::kRebuildShadowMaps;
using Settings::kRebuildTextures;

}  // namespace Animation
