// The quest banner: when a message comes up, how long it holds and fades, which of two
// pending messages wins, and the font that fits a long message.
#include "ingameui/hud/QuestMessage.h"

#include "Resource/ResourceManager.h"
#include "support/ui/UiHarness.h"
#include "ui/ImageReference.h"
#include "ui/controls/Label.h"
#include "ui/layout/UiConstants.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// Each test gets a new banner over a new harness. Time passes for it through the seconds handed to
// Update, so nothing waits on a real clock. Fade() reads 0 while a message is fully shown and 1
// when there is none.
class Banners : public ::testing::Test {
protected:
    Banners()
    {
        // Textures that earlier tests left waiting for a device would load with this one.
        UI::ClearImageDefinitions();
        Resource::CollectGarbage(0);
        ui = std::make_unique<UiTest::UiHarness>();
        // Constants an earlier test loaded would win over the ones defined here.
        UI::ClearUiConstants();
        UI::DefineTextConstant(L"$buttonFontName", L"DejaVu Sans");
        UI::DefineNumberConstant(L"$globalFontSizeLarge", 40.0f);
        UI::RegisterImageDefinition(L"Art/2DArt/UIImages/HUD/QuestMessageBackgroundHalf", L"Art/2DArt/UIImages/SampleHud.dds", 0, 0, 400, 116);
        banner = std::make_unique<UI::QuestMessage>();
        // The banner centres itself on this height: 810 less 58, half the 116 of the registered
        // picture, puts its top at 752.
        banner->anchorHeight = 810.0f;
    }

    ~Banners() override
    {
        banner.reset();
        ui.reset();
        UI::ClearImageDefinitions();
        Resource::CollectGarbage(0);
    }

    std::wstring Shown() { return banner->MessageLabel().GetText(); }

    std::unique_ptr<UiTest::UiHarness> ui;
    std::unique_ptr<UI::QuestMessage> banner;
};

}  // namespace

TEST_F(Banners, AMessageWithoutDelayComesUpNextUpdateHoldsFiveSecondsAndFadesOverThree)
{
    EXPECT_EQ(banner->GetWidth(), 800.0f);
    EXPECT_EQ(banner->Fade(), 1.0f);
    // ShowMessage only queues the text. The hold starts from the clock of the update that brings
    // it up, here 10, so it ends at 15 and the fade at 18.
    banner->ShowMessage(L"The bandit lord is slain", {}, 0.0f);
    EXPECT_EQ(Shown(), L"");
    banner->Update(10.0f, 0.016f);
    EXPECT_EQ(Shown(), L"The bandit lord is slain");
    EXPECT_EQ(banner->Fade(), 0.0f);
    EXPECT_FLOAT_EQ(banner->GetY(), 810.0f - 58.0f);

    struct Frame {
        float now, fade, opacity;
    };
    // From 15 on the fade is (now - 15) / 3 and the opacity 1 - 0.96 * fade: 16.5 gives 0.5 and
    // 0.52, 17.99 gives 0.99667 and 0.0432.
    for (const Frame f : {Frame{14.99f, 0.0f, 1.0f}, Frame{15.0f, 0.0f, 1.0f}, Frame{16.5f, 0.5f, 0.52f},
                          Frame{17.99f, 0.99667f, 0.04320f}}) {
        banner->Update(f.now, 0.016f);
        EXPECT_NEAR(banner->Fade(), f.fade, 1e-4f) << f.now;
        EXPECT_NEAR(banner->GetOpacity(), f.opacity, 1e-4f) << f.now;
        EXPECT_EQ(Shown(), L"The bandit lord is slain") << f.now;
    }
    banner->Update(18.0f, 0.016f);
    EXPECT_EQ(Shown(), L"");
    EXPECT_EQ(banner->Fade(), 1.0f);
}

TEST_F(Banners, OfTwoPendingMessagesOnlyTheSecondComesUpAfterItsOwnDelay)
{
    // Delays are in milliseconds, Update's clock in seconds. A delay runs from the first update
    // after ShowMessage: the second message is picked up at 1.2 and due at 1.7. The first would
    // have been due at 3.0, so the update at 3.5 shows that it was dropped.
    banner->ShowMessage(L"first", {}, 2000.0f);
    banner->Update(1.0f, 0.1f);
    banner->ShowMessage(L"second", {}, 500.0f);
    banner->Update(1.2f, 0.2f);
    EXPECT_EQ(Shown(), L"");
    banner->Update(1.69f, 0.49f);
    EXPECT_EQ(Shown(), L"");
    banner->Update(1.7f, 0.01f);
    EXPECT_EQ(Shown(), L"second");
    banner->Update(3.5f, 1.8f);
    EXPECT_EQ(Shown(), L"second");
}

TEST_F(Banners, AMessageDueWhileAnotherFadesReplacesItAndTheHoldStartsAgain)
{
    banner->ShowMessage(L"old", {}, 0.0f);
    banner->Update(0.0f, 0.0f);
    banner->Update(6.5f, 0.1f);
    EXPECT_NEAR(banner->Fade(), 0.5f, 1e-4f);
    banner->ShowMessage(L"new", {}, 0.0f);
    // Up at 6.6, the new message holds until 11.6; on the old message's times the banner would
    // have been empty from 8.0 on.
    banner->Update(6.6f, 0.1f);
    EXPECT_EQ(Shown(), L"new");
    EXPECT_EQ(banner->Fade(), 0.0f);
    EXPECT_EQ(banner->GetOpacity(), 1.0f);
    banner->Update(11.5f, 0.1f);
    EXPECT_EQ(banner->Fade(), 0.0f);
    EXPECT_EQ(Shown(), L"new");

    // Empty text clears at once and drops what is pending.
    banner->ShowMessage(L"never", {}, 100.0f);
    banner->ShowMessage(L"", {}, 0.0f);
    banner->Update(20.0f, 0.1f);
    EXPECT_EQ(Shown(), L"");
    EXPECT_EQ(banner->Fade(), 1.0f);
}

TEST_F(Banners, ALongMessageShrinksItsFontButNeverBelowTwenty)
{
    struct Case {
        std::wstring text;
        uint16_t size;
    };
    const Case cases[] = {
        {L"Short", 40},
        {std::wstring(400, L'W'), 20},
    };
    // The clock moves one second per message, less than the hold, so a new text replaces one still
    // showing.
    float now = 0.0f;
    for (const Case& c : cases) {
        banner->ShowMessage(c.text, {}, 0.0f);
        banner->Update(now += 1.0f, 1.0f);
        EXPECT_EQ(banner->MessageLabel().GetFont().PointSize(), c.size) << c.text.size();
    }
    // A message that fits only a few sizes down gets the largest size that fits.
    banner->ShowMessage(std::wstring(40, L'W'), {}, 0.0f);
    banner->Update(now += 1.0f, 1.0f);
    // The exact size depends on the font's measurements, so only the bounds are checked: below the
    // starting 40, above the floor of 20.
    const uint16_t fitted = banner->MessageLabel().GetFont().PointSize();
    EXPECT_GT(fitted, 20);
    EXPECT_LT(fitted, 40);
}
