// The accept and decline bar: its default texts, the plate's size whatever the texts, one
// event per click, and the buttons following the bar's enabled state.
#include "ingameui/hud/InvitationNotice.h"

#include "Resource/Exception.h"
#include "support/ui/UiHarness.h"
#include "ui/ImageReference.h"
#include "ui/controls/ClickableFrame.h"
#include "ui/controls/Label.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class AcceptBar : public ::testing::Test {
protected:
    AcceptBar()
    {
        UI::RegisterImageDefinition(UI::InvitationNotice::PlateArt, L"Art/2DArt/UIImages/SampleAtlas.dds", 0, 0, 584,
                                    47);
    }
    ~AcceptBar() override { UI::ClearImageDefinitions(); }

    UiTest::UiHarness ui;
};

TEST_F(AcceptBar, ButtonsReadTheirTextsOrTheDefaultsOnAPlateOfTheArtsSize)
{
    struct Case {
        const wchar_t* accept;
        const wchar_t* decline;
        const wchar_t* acceptShown;  // buttons show their captions lower-cased
        const wchar_t* declineShown;
    };
    for (const Case c : {Case{L"", L"", L"accept", L"decline"}, Case{L"I Agree", L"I Disagree", L"i agree", L"i disagree"},
                         Case{L"Submit", L"", L"submit", L"decline"}}) {
        auto& bar = ui.Add<UI::InvitationNotice>(L"", L"bar", 100, 100, 0, 0, c.accept, c.decline);
        EXPECT_EQ(bar.AcceptButton().GetText(), c.acceptShown);
        EXPECT_EQ(bar.DeclineButton().GetText(), c.declineShown);
        // The harness sized it after construction; a new one shows the art's size.
        UI::InvitationNotice fresh(c.accept, c.decline);
        EXPECT_EQ(fresh.GetSize(), (UI::PointF{584, 47})) << c.accept;
        for (const auto& [button, x] : {std::pair{&fresh.AcceptButton(), 10.0f}, std::pair{&fresh.DeclineButton(), 313.0f}}) {
            EXPECT_EQ(button->GetPosition(), (UI::PointF{x, 4}));
            EXPECT_EQ(button->GetWidth(), UI::InvitationNotice::kButtonWidth);
        }
        EXPECT_FALSE(fresh.GetPropagateProperties());
        ui.RootFrame().Children().Delete(&bar);
    }
}

TEST_F(AcceptBar, AClickFiresItsOwnEventOnce)
{
    auto& bar = ui.Add<UI::InvitationNotice>(L"", L"bar", 100, 100, 584, 47, L"", L"");
    bar.AcceptButton().SetName(L"accept");
    bar.DeclineButton().SetName(L"decline");
    int accepted = 0, declined = 0;
    bar.Accepted.AddFixed([&] { ++accepted; });
    bar.Declined.AddFixed([&] { ++declined; });
    ui.DrawFrame();

    UiTest::UiDriver input(ui);
    ASSERT_TRUE(input.Click(L"bar.decline"));
    EXPECT_EQ(declined, 1);
    EXPECT_EQ(accepted, 0);
    ASSERT_TRUE(input.Click(L"bar.accept"));
    EXPECT_EQ(declined, 1);
    EXPECT_EQ(accepted, 1);
}

TEST_F(AcceptBar, DisablingTheBarDisablesBothButtonsAndEnablingItEnablesBoth)
{
    UI::InvitationNotice bar(L"", L"");
    bar.SetEnabled(false);
    EXPECT_FALSE(bar.AcceptButton().IsEnabled());
    EXPECT_FALSE(bar.DeclineButton().IsEnabled());
    bar.SetEnabled(true);
    EXPECT_TRUE(bar.AcceptButton().IsEnabled());
    EXPECT_TRUE(bar.DeclineButton().IsEnabled());
    // A button disabled on its own is enabled again with the bar.
    bar.AcceptButton().SetEnabled(false);
    bar.SetEnabled(false);
    bar.SetEnabled(true);
    EXPECT_TRUE(bar.AcceptButton().IsEnabled());
}

TEST_F(AcceptBar, AMissingPlateArtIsAResourceError)
{
    // Defined nowhere: neither here nor in the content's definition files.
    UI::ClearImageDefinitions();
    UI::LoadImageDefinitions();
    UI::RemoveImageDefinition(UI::InvitationNotice::PlateArt);
    EXPECT_THROW(UI::InvitationNotice(L"", L""), Resource::Exception);
}

}  // namespace
