// The energy-shield overlay's geometry: which picture the shield's size selects, how far
// it fills, and the trim that follows the orb's edge at the fill level; the HUD's parts
// making it.
#include "ingameui/hud/ShieldOrbOverlay.h"

#include "ingameui/hud/HudParts.h"
#include "ingameui/windows/VoteWindow.h"
#include "support/ui/UiHarness.h"
#include "ui/ImageReference.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Four pictures of different widths, 315 high like the orb, and a 100 × 20 trim.
UI::ShieldArt Art()
{
    UI::ShieldArt art;
    for (size_t i = 0; i < 4; ++i) art.images[i] = {10.0f * float(i), 5.0f, 200.0f + 10.0f * float(i), 315.0f};
    art.trimWidth = 100.0f;
    art.trimHeight = 20.0f;
    art.trimPercents = {0.5f, 0.6f, 0.7f, 0.8f};
    art.edgeOverlap = 4.0f;
    art.trimEdgeOverlap = 10.0f;
    art.trimTopOverlap = 2.0f;
    return art;
}

}  // namespace

TEST(ShieldOrbOverlay, TheShieldsSizeAgainstLifeSelectsThePictureStrictly)
{
    struct Case {
        uint32_t maximum;
        int32_t life;
        int32_t image;
    } const cases[] = {
        {500, 1000, 3},   // half of life
        {490, 1000, 2},   // 0.49 is not above 0.49
        {376, 1000, 2},
        {375, 1000, 1},   // exactly 0.375
        {251, 1000, 1},
        {250, 1000, 0},
        {1, 1000, 0},
        {10, 0, 3},       // no life: the largest shield, not a division by zero
    };
    for (const Case& c : cases) {
        UI::ShieldGeometry g;
        ASSERT_TRUE(UI::ComputeShieldGeometry(c.maximum, c.maximum, c.life, Art(), g));
        EXPECT_EQ(g.image, c.image) << c.maximum << "/" << c.life;
        EXPECT_FLOAT_EQ(g.trimWidth, 100.0f * Art().trimPercents[size_t(c.image)]);
        EXPECT_FLOAT_EQ(g.shieldX, 315.0f - Art().images[size_t(c.image)].width + 4.0f);
    }
}

TEST(ShieldOrbOverlay, FillsFromTheBottomAndClampsAFullShield)
{
    struct Case {
        uint32_t current, maximum;
        float empty;
    } const cases[] = {
        {100, 100, 0.0f},
        {250, 100, 0.0f},  // above the maximum: full
        {50, 100, 157.5f},
        {0, 100, 315.0f},
        {25, 100, 236.25f},
    };
    for (const Case& c : cases) {
        UI::ShieldGeometry g;
        ASSERT_TRUE(UI::ComputeShieldGeometry(c.current, c.maximum, 1000, Art(), g));
        EXPECT_FLOAT_EQ(g.shieldY, c.empty) << c.current;
        EXPECT_FLOAT_EQ(g.source.top, 5.0f + c.empty) << c.current;
        EXPECT_FLOAT_EQ(g.source.bottom, 5.0f + 315.0f);
        EXPECT_FLOAT_EQ(g.source.left, 0.0f);
        EXPECT_FLOAT_EQ(g.trimY, c.empty - 20.0f + 2.0f);
    }
}

TEST(ShieldOrbOverlay, TheTrimFollowsTheOrbsChordAtTheFillLevel)
{
    UI::ShieldGeometry g;
    // At the centre line the chord is the whole radius: the trim has its full height.
    ASSERT_TRUE(UI::ComputeShieldGeometry(50, 100, 1000, Art(), g));
    EXPECT_NEAR(g.trimHeight, 20.0f, 1e-4f);
    const float width = 100.0f * 0.5f;
    EXPECT_NEAR(g.trimX, 157.5f + 157.5f - width + (width / 100.0f) * 10.0f, 1e-3f);

    // At the top and the bottom the chord is empty (a rim beyond the radius gives 0, not
    // the root of a negative number).
    for (uint32_t current : {0u, 100u}) {
        ASSERT_TRUE(UI::ComputeShieldGeometry(current, 100, 1000, Art(), g));
        EXPECT_TRUE(std::isfinite(g.trimHeight));
        EXPECT_NEAR(g.trimHeight, 0.0f, 1e-3f) << current;
    }
    // A quarter full: the chord at 78.75 from the centre.
    ASSERT_TRUE(UI::ComputeShieldGeometry(25, 100, 1000, Art(), g));
    const float c = std::sqrt(24806.25f - 78.75f * 78.75f) * 0.0063492064f;
    EXPECT_NEAR(g.trimHeight, 20.0f * c, 1e-4f);
}

TEST(ShieldOrbOverlay, NoMaximumShieldKeepsTheOldGeometry)
{
    UI::ShieldGeometry g;
    ASSERT_TRUE(UI::ComputeShieldGeometry(30, 100, 1000, Art(), g));
    const UI::ShieldGeometry before = g;
    EXPECT_FALSE(UI::ComputeShieldGeometry(0, 0, 1000, Art(), g));
    EXPECT_EQ(g.image, before.image);
    EXPECT_FLOAT_EQ(g.shieldY, before.shieldY);
}

// The HUD's parts make the overlay over its art, and a plain frame of its name in its
// place when the content has none (the sample content's shield art taken away); the vote
// window over the sample content's vote tables and art.
TEST(ShieldOrbOverlay, ThePartsMakeItOverItsArtAndAPlainFrameWithout)
{
    UiTest::UiHarness ui;
    UI::HudParts parts;
    const std::unique_ptr<UI::Frame> vote = parts.MakeWindow(UI::HudWindow::Vote);
    EXPECT_NE(dynamic_cast<UI::VoteWindow*>(vote.get()), nullptr);
    EXPECT_EQ(vote->GetName(), L"VoteWindow");
    UI::LoadImageDefinitions();
    UI::RemoveImageDefinition(L"Art/2DArt/UIImages/HUD/Shield0");
    const std::unique_ptr<UI::Frame> plain = parts.MakeWindow(UI::HudWindow::ShieldOrbOverlay);
    EXPECT_EQ(plain->GetName(), L"ShieldOrbOverlay");
    EXPECT_EQ(dynamic_cast<UI::ShieldOrbOverlay*>(plain.get()), nullptr);
    const std::wstring sheet = L"Art/2DArt/UIImages/SampleHud.dds";
    for (int i = 0; i < 4; ++i)
        UI::RegisterImageDefinition(L"Art/2DArt/UIImages/HUD/Shield" + std::to_wstring(i), sheet, 0, 0, 200, 315);
    UI::RegisterImageDefinition(L"Art/2DArt/UIImages/HUD/ShieldTrim", sheet, 0, 0, 100, 20);
    const std::unique_ptr<UI::Frame> overlay = parts.MakeWindow(UI::HudWindow::ShieldOrbOverlay);
    EXPECT_NE(dynamic_cast<UI::ShieldOrbOverlay*>(overlay.get()), nullptr);
    EXPECT_EQ(overlay->GetName(), L"ShieldOrbOverlay");
    UI::ClearImageDefinitions();
}
