// The UI manager's scales and the colour conversion of the sprite batch.
#include "ui/Colour.h"
#include "ui/UIManager.h"

#include <gtest/gtest.h>

namespace {

TEST(UIManager, ScalesAreTheScreenOverTheBaseResolutionTimesTheUserScale)
{
    UI::UIManager& manager = UI::GetUIManager();
    manager.Reset();
    EXPECT_EQ(manager.BaseWidth(), 1920u);
    EXPECT_EQ(manager.BaseHeight(), 1080u);
    EXPECT_EQ(manager.ScaleX(), 0.0f);
    struct Case {
        uint32_t width, height;
        float user;
        float x, y;
    };
    for (const Case& c : {Case{1280, 720, 1, 1280.0f / 1920, 720.0f / 1080}, Case{1280, 1024, 1, 1280.0f / 1920, 1024.0f / 1080},
                          Case{1920, 1080, 1, 1, 1}, Case{1920, 1080, 1.5f, 1.5f, 1.5f}}) {
        manager.SetUserScale(c.user);
        manager.SetScreenSize(c.width, c.height);
        manager.UpdateScale();
        EXPECT_FLOAT_EQ(manager.ScaleX(), c.x) << c.width << "x" << c.height;
        EXPECT_FLOAT_EQ(manager.ScaleY(), c.y) << c.width << "x" << c.height;
    }
    manager.SetBaseResolution(0, 0);
    manager.UpdateScale();
    EXPECT_EQ(manager.ScaleX(), 0.0f);
    manager.Reset();
}

TEST(Colour, LinearColoursRaiseEachChannelToThePower2Point2)
{
    struct Case {
        uint32_t in, out;
    };
    // 128 / 255 to the power 2.2 is 0.2195..., times 255 is 55.98: 55 (0x37).
    // 200 gives 149.4 (0x95); 1 gives 0.
    for (const Case& c : {Case{0xFF000000u, 0xFF000000u}, Case{0x00FFFFFFu, 0x00FFFFFFu},
                          Case{0x80808080u, 0x80373737u}, Case{0x12C80100u, 0x12950000u}}) {
        EXPECT_EQ(UI::ColourToLinear(c.in), c.out) << std::hex << c.in;
    }
}

}  // namespace
