// The experience bar as a widget: its fill and text from the world's experience event,
// its place on the screen, its sections, and the subscription moving with the session.
#include "HudFixture.h"
#include "ingameui/hud/ExperienceBar.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Level L starts at (L - 1) x 1000.
Data::ExperienceThresholds Thousands()
{
    Data::ExperienceThresholds table{};
    // Index 0 is level 1, so 1500 lies between table[1] = 1000 and table[2] = 2000 and makes level
    // 2, half way.
    for (uint32_t level = 0; level < table.size(); ++level) table[level] = level * 1000;
    return table;
}

class ExperienceBars : public HudTest::HudFixture {
protected:
    // The bar comes with its table and art but without a session; the tests that need events bind
    // one.
    std::unique_ptr<UI::ExperienceBar> MakeBar()
    {
        auto bar = std::make_unique<UI::ExperienceBar>();
        bar->SetExperienceTable(Thousands());
        bar->SetFillImage(UI::ExperienceBar::FillArt);
        return bar;
    }
};

TEST_F(ExperienceBars, FillAndTextFollowTheWorldsExperienceEvent)
{
    UI::DefineNumberConstant(L"$numberOfExpBarSections", 10);
    auto bar = MakeBar();
    bar->SetSession(session_.get());
    // Without a local player the total is 0.
    EXPECT_EQ(bar->Progress().experience, 0u);
    EXPECT_EQ(bar->TooltipText(), L"Level 1 (0%)\nCurrent Exp: 0 / Next Level: 1000");

    struct Case {
        uint32_t experience;
        const wchar_t* percent;
        float fill;  // of the bar's width
    };
    // Level 2 runs from 1000 to 2000. The text is cut to whole percents, so 1999 reads 99 and not
    // 100, and a share above zero but under one percent (1005 is 0.5) reads "<1". The fill keeps
    // the exact share.
    const Case cases[] = {
        {1500, L"50", 0.5f}, {1005, L"<1", 0.005f}, {1000, L"0", 0.0f}, {1999, L"99", 0.999f},
    };
    for (const Case& c : cases) {
        world_.localPlayerExperienceChanged.Invoke(c.experience);
        EXPECT_EQ(bar->Progress().level, 2u) << c.experience;
        EXPECT_EQ(bar->Progress().percentText, c.percent) << c.experience;
        EXPECT_FLOAT_EQ(bar->FillWidth(), bar->GetWidth() * c.fill) << c.experience;
    }
    // The loop ended at 1999, so the total is sent again for the tooltip.
    world_.localPlayerExperienceChanged.Invoke(1500);
    EXPECT_EQ(bar->TooltipText(), L"Level 2 (50%)\nCurrent Exp: 1500 / Next Level: 2000");
    EXPECT_EQ(bar->Sections(), 10);
    EXPECT_FLOAT_EQ(bar->SectionSpacing(), bar->GetWidth() / 10.0f);
}

TEST_F(ExperienceBars, SpanTheScreenBetweenTheMarginsAtAnyWidth)
{
    auto bar = MakeBar();
    for (const uint32_t width : {2560u, 1920u}) {
        UI::GetUIManager().SetScreenSize(width, 1080);
        UI::GetUIManager().UpdateScale();
        bar->UpdateLayout();
        // 2560 leaves 923 between the margins and 1920 leaves 283.
        EXPECT_FLOAT_EQ(bar->GetWidth(), static_cast<float>(width) - 816.0f - 821.0f);
        EXPECT_FLOAT_EQ(bar->GetX(), 816.0f);
        EXPECT_FLOAT_EQ(bar->GetHeight(), 12.0f);
    }
    // Widening the screen again shows that the width is taken from the screen and not from the
    // bar's last size.
    UI::GetUIManager().SetScreenSize(2560, 1080);
    UI::GetUIManager().UpdateScale();
    bar->UpdateLayout();
    EXPECT_FLOAT_EQ(bar->GetWidth(), 923.0f);
}

TEST_F(ExperienceBars, AMissingOrBadSectionCountGivesOneSection)
{
    // Zero, a negative count and a fraction below one would all make the spacing useless as a
    // divisor, so they fall back to one section across the whole bar.
    for (const float sections : {0.0f, -3.0f, 0.5f}) {
        UI::DefineNumberConstant(L"$numberOfExpBarSections", sections);
        EXPECT_EQ(MakeBar()->Sections(), 1) << sections;
    }
    UI::ClearUiConstants();
    auto bar = MakeBar();
    EXPECT_EQ(bar->Sections(), 1);
    EXPECT_FLOAT_EQ(bar->SectionSpacing(), bar->GetWidth());
}

TEST_F(ExperienceBars, TheOldSessionsEventsNoLongerArrive)
{
    auto bar = MakeBar();
    bar->SetSession(session_.get());
    world_.localPlayerExperienceChanged.Invoke(1500);
    EXPECT_EQ(bar->Progress().experience, 1500u);

    // The world is declared before the session that refers to it, so it outlasts that session.
    InGame::ClientWorld otherWorld;
    Network::InstanceSession other(otherWorld, Network::SocketStream::InMemory(), 7, L"Other",
                                   Network::SessionKeyBlock(keys_));
    bar->SetSession(&other);
    otherWorld.localPlayerExperienceChanged.Invoke(2500);
    EXPECT_EQ(bar->Progress().experience, 2500u);
    world_.localPlayerExperienceChanged.Invoke(1200);
    EXPECT_EQ(bar->Progress().experience, 2500u);

    // The bar was made before the other session and outlives it, so it has to be unbound here.
    // Unbinding keeps the last total shown: the progress stays at 2500.
    bar->SetSession(nullptr);
    otherWorld.localPlayerExperienceChanged.Invoke(3500);
    EXPECT_EQ(bar->Progress().experience, 2500u);
}

TEST_F(ExperienceBars, TheTopLevelShowsAnEmptyBar)
{
    auto bar = MakeBar();
    bar->SetSession(session_.get());
    // Level 100 starts at 99000 and has no next threshold, so there is no share to work out: the
    // bar is empty and the tooltip names the total alone.
    world_.localPlayerExperienceChanged.Invoke(200000);
    EXPECT_EQ(bar->Progress().level, 100u);
    EXPECT_EQ(bar->FillWidth(), 0.0f);
    EXPECT_EQ(bar->TooltipText(), L"Level 100 (0%)\nCurrent Exp: 200000 / Top level reached");
}

}  // namespace
