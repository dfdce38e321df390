// The display settings change mask.
#include "animation/RendererSettings.h"

namespace Animation {

// Compares two settings field by field and ORs together one rebuild flag per affected group; equal
// settings give 0, and only inequality counts, so swapping the arguments gives the same mask.
uint8_t DisplaySettingsChangeMask(const Settings::DisplaySettings& next, const Settings::DisplaySettings& applied)
{
    uint8_t mask = 0;
    if (next.width != applied.width || next.height != applied.height || next.fullscreen != applied.fullscreen ||
        next.windowMode != applied.windowMode || next.antialias != applied.antialias || next.vsync != applied.vsync)
        mask |= kRebuildDevice;
    if (next.postProcessing != applied.postProcessing) mask |= kRebuildPostProcessing;
    // A new blur alone sets just this flag; a new shadow type also sets kRebuildPrograms below.
    if (next.shadowType != applied.shadowType || next.shadowBlur != applied.shadowBlur) mask |= kRebuildShadowMaps;
    if (next.instancing != applied.instancing) mask |= kRebuildInstancing;
    if (next.textureQuality != applied.textureQuality) mask |= kRebuildTextures;
    // Instancing and shadow type are tested again here because each affects two groups, so
    // toggling only instancing yields kRebuildInstancing | kRebuildPrograms.
    if (next.shaderModel3 != applied.shaderModel3 || next.instancing != applied.instancing ||
        next.lightingDetail != applied.lightingDetail || next.shadowType != applied.shadowType)
        mask |= kRebuildPrograms;
    return mask;
}

}  // namespace Animation
