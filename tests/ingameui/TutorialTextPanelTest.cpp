/*
 * Drives a tutorial text panel through its world's tutorialTextShown event: each text shows the
 * panel and sets its display time back to zero, until the panel is destroyed.
 */
#include "ingameui/TutorialTextPanel.h"
#include "objects/World.h"

#include <gtest/gtest.h>

#include <memory>

TEST(TutorialTextPanel, EachTextShowsThePanelAndRestartsItsTimer)
{
    Game::World world;
    auto panel = std::make_unique<UI::TutorialTextPanel>(world);
    panel->Update(1.0f);
    EXPECT_FALSE(panel->Visible());
    EXPECT_EQ(panel->DisplayTime(), 0.0f);

    world.tutorialTextShown.Invoke(L"Press the key.");
    EXPECT_TRUE(panel->Visible());
    EXPECT_EQ(panel->Text(), L"Press the key.");
    panel->Update(1.5f);
    panel->Update(0.5f);
    // 1.5 and 0.5 add up exactly in binary, so plain equality holds.
    EXPECT_EQ(panel->DisplayTime(), 2.0f);
    world.tutorialTextShown.Invoke(L"Open the door.");
    EXPECT_EQ(panel->Text(), L"Open the door.");
    EXPECT_EQ(panel->DisplayTime(), 0.0f);

    // Gone, it hears nothing more.
    panel.reset();
    world.tutorialTextShown.Invoke(L"Nobody listens.");
}
