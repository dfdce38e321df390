// The display-settings record.
#include "settings/DisplaySettings.h"

namespace Settings {

// Turns stored shadow names into ids and compares display-settings records for the settings object
// and the renderer. Equals answers whether two records differ in effect, leaving the adapter out,
// while the change mask says which parts the renderer must rebuild to get from the applied record
// to the next. One changed field may set several bits.
int32_t ShadowTypeFromName(const std::wstring& keyName)
{
    for (const ShadowTypeRow& row : kShadowTypes)
        if (keyName == row.keyName) return row.id;
    return 0;
}

bool DisplaySettings::Equals(const DisplaySettings& other) const
{
    // Copying the record and levelling the adapter lets the defaulted comparison do the work, so a
    // field added later is compared without a change here.
    DisplaySettings same = other;
    same.adapter = adapter;
    return *this == same;
}

uint8_t DisplaySettingsChangeMask(const DisplaySettings& next, const DisplaySettings& applied)
{
    // A new shadow type alone gives 0x20 | 0x02 = 0x22, and a change of instancing gives 0x10 |
    // 0x02 = 0x12. Equal records give 0.
    uint8_t mask = 0;
    if (next.width != applied.width || next.height != applied.height || next.fullscreen != applied.fullscreen ||
        next.windowMode != applied.windowMode || next.antialias != applied.antialias || next.vsync != applied.vsync)
        mask |= kRebuildDevice;
    if (next.postProcessing != applied.postProcessing) mask |= kRebuildPostProcessing;
    if (next.shadowType != applied.shadowType || next.shadowBlur != applied.shadowBlur) mask |= kRebuildShadowMaps;
    if (next.instancing != applied.instancing) mask |= kRebuildInstancing;
    if (next.textureQuality != applied.textureQuality) mask |= kRebuildTextures;
    if (next.shaderModel3 != applied.shaderModel3 || next.instancing != applied.instancing ||
        next.programOption != applied.programOption || next.lightingDetail != applied.lightingDetail ||
        next.shadowType != applied.shadowType)
        mask |= kRebuildPrograms;
    return mask;
}

}  // namespace Settings
