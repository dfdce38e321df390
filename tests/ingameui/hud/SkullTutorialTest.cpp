// The skull countdown window (its count, time-out and cancel, restarting from either
// callback) and the tutorial tooltip (ten seconds or a click), driven by a UI root's
// clock.
#include "ingameui/hud/SkullCountdownWindow.h"
#include "ingameui/hud/TutorialTooltip.h"

#include "Resource/ResourceManager.h"
#include "support/ui/UiHarness.h"
#include "ui/ImageReference.h"
#include "ui/controls/ClickableFrame.h"
#include "ui/controls/Label.h"
#include "ui/controls/LayoutFrames.h"
#include "ui/controls/TimerControl.h"
#include "ui/ControlTypes.h"
#include "ui/layout/UiConstants.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

class SkullAndTutorial : public ::testing::Test {
protected:
    SkullAndTutorial()
    {
        // Textures that earlier tests left waiting for a device would load with this one.
        UI::ClearImageDefinitions();
        Resource::CollectGarbage(0);
        ui = std::make_unique<UiTest::UiHarness>();
        UI::ClearUiConstants();
        UI::DefineTextConstant(L"$fontName", L"DejaVu Sans");
        UI::DefineNumberConstant(L"$globalFontSizeNormal", 22.0f);
        UI::DefineNumberConstant(L"$buttonWidth", 150.0f);
        const std::wstring sheet = L"Art/2DArt/UIImages/SamplePvp.dds";
        UI::RegisterImageDefinition(UI::SkullCountdownWindow::Art, sheet, 0, 560, 512, 220);
        UI::RegisterImageDefinition(L"Art/2DArt/UIImages/Tutorial/TooltipTop", sheet, 520, 560, 400, 24);
        UI::RegisterImageDefinition(L"Art/2DArt/UIImages/Tutorial/TooltipMiddle", sheet, 520, 592, 400, 32);
        UI::RegisterImageDefinition(L"Art/2DArt/UIImages/Tutorial/TooltipBottom", sheet, 520, 632, 400, 24);
        skull = &ui->Add<UI::SkullCountdownWindow>(L"", L"skull", 100, 100, 512, 220);
        skull->SetVisible(false);
        tutorial = &ui->Add<UI::TutorialTooltip>(L"", L"tutorial", 100, 400, 420, 80);
        tutorial->SetVisible(false);
    }
    ~SkullAndTutorial() override
    {
        ui->RootFrame().Children().DeleteAllOfType(UI::kAnyControlType, true);
        ui.reset();
        UI::ClearImageDefinitions();
        UI::ClearUiConstants();
        Resource::CollectGarbage(0);
    }

    // Advances the root's clock by `seconds`, a frame at a time.
    void Advance(float seconds)
    {
        const int frames = static_cast<int>(seconds * 10.0f + 0.5f);
        for (int i = 0; i < frames; ++i) ui->Root().Update(100);
    }
    std::wstring Count() const { return skull->CountdownLabel().GetText(); }

    std::unique_ptr<UiTest::UiHarness> ui;
    UI::SkullCountdownWindow* skull = nullptr;
    UI::TutorialTooltip* tutorial = nullptr;
};

}  // namespace

TEST_F(SkullAndTutorial, TheSkullCountsTenSecondsDownToZeroAndThenTimesOut)
{
    struct Case {
        uint32_t seconds;
        float elapsed;
        const wchar_t* text;
    };
    for (const Case c : {Case{10, 0.0f, L"10 seconds"}, Case{10, 0.05f, L"10 seconds"}, Case{10, 8.5f, L"2 seconds"},
                         Case{10, 9.01f, L"1 seconds"}, Case{10, 10.0f, L"0 seconds"}, Case{10, 12.0f, L"0 seconds"},
                         Case{0, 0.0f, L"0 seconds"}, Case{100000, 0.5f, L"100000 seconds"},
                         Case{10000000, 0.0f, L"1e+07 seconds"}})
        EXPECT_EQ(UI::SkullCountdownText(c.seconds, c.elapsed), c.text) << c.seconds << ' ' << c.elapsed;

    EXPECT_FALSE(skull->CancelButton().IsEnabled());
    EXPECT_EQ(skull->GetWidth(), 512.0f);
    int timeouts = 0, cancels = 0;
    ui->Root().Update(1000);
    skull->Show(10, [&] { ++timeouts; }, L"Quit Timer", [&] { ++cancels; });
    EXPECT_TRUE(skull->IsVisible());
    EXPECT_TRUE(skull->CancelButton().IsEnabled());
    EXPECT_EQ(skull->TitleLabel().GetText(), L"Quit Timer");
    Advance(0.1f);
    EXPECT_EQ(Count(), L"10 seconds");
    Advance(9.0f);
    EXPECT_EQ(Count(), L"1 seconds");
    EXPECT_EQ(timeouts, 0);
    Advance(1.0f);
    EXPECT_EQ(Count(), L"0 seconds");
    EXPECT_EQ(timeouts, 1);
    EXPECT_FALSE(skull->CancelButton().IsEnabled());
    // It stays up, not running, until its owner hides it.
    EXPECT_TRUE(skull->IsVisible());
    EXPECT_FALSE(skull->IsRunning());
    Advance(2.0f);
    EXPECT_EQ(timeouts, 1);
    EXPECT_EQ(cancels, 0);
}

TEST_F(SkullAndTutorial, HidingTheSkullDropsItsCountAndACallbackMayStartItAgain)
{
    std::vector<std::string> calls;
    skull->Show(5, [&] { calls.push_back("old timeout"); }, L"First", [&] { calls.push_back("cancel"); });
    Advance(2.0f);
    skull->SetVisible(false);
    EXPECT_FALSE(skull->IsRunning());
    skull->Show(3, [&] { calls.push_back("new timeout"); }, L"Second", [&] { calls.push_back("cancel"); });
    Advance(4.0f);
    EXPECT_EQ(calls, std::vector<std::string>{"new timeout"});

    // The Cancel button runs the cancel callback, which here starts the window again over
    // itself: the new callbacks take effect, the running one finishes from its copy.
    calls.clear();
    int generation = 0;
    std::function<void()> restart = [&] {
        ++generation;
        calls.push_back("restart " + std::to_string(generation));
        skull->Show(2, nullptr, L"Again", restart);
    };
    skull->Show(8, nullptr, L"Restartable", restart);
    skull->CancelButton().Clicked.Invoke(&skull->CancelButton());
    skull->Cancel();
    EXPECT_EQ(calls, (std::vector<std::string>{"restart 1", "restart 2"}));
    EXPECT_EQ(skull->TitleLabel().GetText(), L"Again");
    // An empty time-out is skipped; an empty cancel does nothing.
    Advance(2.5f);
    EXPECT_EQ(Count(), L"0 seconds");
    skull->Show(1, nullptr, L"", nullptr);
    skull->Cancel();
    Advance(1.5f);
    EXPECT_EQ(calls.size(), 2u);
}

TEST_F(SkullAndTutorial, ATutorialHintStaysTenSecondsOrUntilClicked)
{
    const float width = tutorial->Middle().GetWidth();
    EXPECT_EQ(width, 400.0f);
    tutorial->ShowText(L"Press the left mouse button to move.");
    EXPECT_TRUE(tutorial->IsVisible());
    const float shortHeight = tutorial->Middle().GetHeight();
    Advance(9.9f);
    EXPECT_TRUE(tutorial->IsVisible());
    Advance(0.2f);
    EXPECT_FALSE(tutorial->IsVisible());

    // A long text wraps inside the middle part, which grows; the ends keep their size.
    std::wstring text;
    for (int i = 0; i < 20; ++i) text += L"Skills are used with the keys and buttons they are bound to. ";
    tutorial->ShowText(text);
    EXPECT_LE(tutorial->TextLabel().GetWidth(), width - 20.0f);
    EXPECT_GT(tutorial->Middle().GetHeight(), shortHeight + 100.0f);
    EXPECT_EQ(tutorial->Middle().GetWidth(), width);
    const auto& parts = tutorial->Column().Children();
    EXPECT_EQ(parts.At(0)->GetHeight(), 24.0f);
    EXPECT_EQ(parts.At(2)->GetHeight(), 24.0f);
    EXPECT_FLOAT_EQ(parts.At(2)->GetY(), 24.0f + tutorial->Middle().GetHeight());
    // A new text restarts the ten seconds.
    Advance(6.0f);
    tutorial->ShowText(L"Again");
    Advance(6.0f);
    EXPECT_TRUE(tutorial->IsVisible());

    // A click hides it at once and is passed on; the timer firing later only hides it again.
    int clicks = 0;
    tutorial->MouseDown.AddFixed([&](UI::Control* sender, UI::MouseEvent*) {
        EXPECT_EQ(sender, tutorial);
        ++clicks;
    });
    UI::MouseEvent click;
    click.button = 1;
    tutorial->OnMouseDown(click);
    EXPECT_FALSE(tutorial->IsVisible());
    EXPECT_EQ(clicks, 1);
    Advance(5.0f);
    EXPECT_FALSE(tutorial->IsVisible());
    EXPECT_TRUE(tutorial->Timer().IsStopped());
}
