// The display settings change mask.
#include "animation/RendererSettings.h"

#include <gtest/gtest.h>

#include <functional>

using namespace Animation;

// Compares two default DisplaySettings after changing one of them and checks which bits
// DisplaySettingsChangeMask returns. Each table row holds a change, applied through a function,
// and the exact mask it must give, including changes that must give 0.
TEST(RendererSettings, ChangeMaskNamesWhatToRebuild)
{
    using Settings::DisplaySettings;
    struct Case {
        const char* name;
        std::function<void(DisplaySettings&)> change;
        uint8_t mask;
    };
    // One setting can raise several bits: instancing gives 0x12, which is 0x10 plus the 0x02 that
    // a shader model change also gives. Changes made together are joined by OR, so 0x80 for vsync
    // and 0x22 for the shadow type give 0xA2.
    const Case cases[] = {
        {"nothing", [](DisplaySettings&) {}, 0},
        {"instancing", [](DisplaySettings& s) { s.instancing = true; }, 0x12},
        {"shadow type 2 -> 1", [](DisplaySettings& s) { s.shadowType = 1; }, 0x22},
        {"shadow blur", [](DisplaySettings& s) { s.shadowBlur = false; }, 0x20},
        {"vsync", [](DisplaySettings& s) { s.vsync = false; }, 0x80},
        {"width", [](DisplaySettings& s) { s.width = 1280; }, 0x80},
        {"borderless", [](DisplaySettings& s) { s.windowMode = 1; }, 0x80},
        {"antialias quality", [](DisplaySettings& s) { s.antialias = {true, 1}; }, 0x80},
        {"post processing", [](DisplaySettings& s) { s.postProcessing = false; }, 0x40},
        {"texture quality", [](DisplaySettings& s) { s.textureQuality = 1; }, 0x04},
        {"shader model", [](DisplaySettings& s) { s.shaderModel3 = false; }, 0x02},
        {"lighting detail", [](DisplaySettings& s) { s.lightingDetail = 0; }, 0x02},
        {"program option", [](DisplaySettings& s) { s.programOption = 0; }, 0x02},
        {"adapter alone", [](DisplaySettings& s) { s.adapter = 1; }, 0},
        {"filtering alone", [](DisplaySettings& s) { s.textureFiltering = 16; }, 0},
        {"vsync and shadow type", [](DisplaySettings& s) { s.vsync = false, s.shadowType = 0; }, 0xA2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both start from the same defaults, so a row tests something only if it sets a value
        // other than the default.
        DisplaySettings applied, next;
        c.change(next);
        EXPECT_EQ(DisplaySettingsChangeMask(next, applied), c.mask);
    }
}
