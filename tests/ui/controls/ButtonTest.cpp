// Buttons: states from the mouse and the Enter key, clicks, auto repeat, sounds, the
// caption and the image skin.
#include "ui/controls/ClickableFrame.h"
#include "ui/controls/Label.h"
#include "ui/ControlTypes.h"

#include "ControlsTesting.h"
#include "Resource/Exception.h"

namespace {

using ControlsTest::ControlsFixture;


class Buttons : public ControlsFixture {
protected:
    // The counter is shared by every button made here, so a test that makes several in turn sets
    // it back to 0 itself. The button belongs to the root frame's children, which is why tests
    // delete it through them.
    UI::Button& MakeButton(const std::wstring& name = L"ok")
    {
        // At 100, 100 and 120 x 32 in size, the button is clear of the points 600, 400 and 5, 5
        // that tests use as outside.
        auto& button = Add<UI::Button>(name, 100, 100, 120, 32, true);
        button.Clicked.AddFixed([this](UI::Control*) { ++clicks; });
        // The Enter key test needs this, since keys go to the focused control.
        button.SetAcceptsFocus(true);
        return button;
    }
    int clicks = 0;
};

TEST_F(Buttons, PressDraggedOutAndReleasedOutsideDoesNotClickButStillSounds)
{
    UI::Button& button = MakeButton();
    ASSERT_TRUE(input.Press(L"ok"));
    EXPECT_EQ(button.GetState(), UI::kButtonPressed);
    // The capture is what brings the release at 600, 400 back to the button although the mouse is
    // no longer over it.
    EXPECT_EQ(ui.Root().GetCapture(), &button);
    EXPECT_EQ(PlayingWith(button.press_sound), 1);
    input.MoveTo(600, 400);
    EXPECT_EQ(button.GetState(), UI::kButtonPressed) << "leaving does not change a pressed button";
    input.ReleaseAt(600, 400);
    EXPECT_EQ(clicks, 0);
    // Normal and not hover, because the mouse ended outside.
    EXPECT_EQ(button.GetState(), UI::kButtonNormal);
    EXPECT_EQ(ui.Root().GetCapture(), nullptr);
    EXPECT_EQ(PlayingWith(button.release_sound), 1) << "the release sound plays outside too";
}

TEST_F(Buttons, AClickIsOneReleaseOnOnePoolSourceWithTheClickBuffer)
{
    UI::Button& button = MakeButton();
    // Stops here if the sound did not load; the play counts below would then have nothing to
    // count.
    ASSERT_TRUE(button.release_sound);
    ASSERT_NE(button.release_sound->Buffer().BufferName(), 0u);
    ASSERT_TRUE(input.Click(L"ok"));
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(button.GetState(), UI::kButtonHover) << "released inside: hovering";
    EXPECT_EQ(PlayingWith(button.release_sound), 1);
    EXPECT_EQ(PlayingAny(), 2) << "the press and the release, nothing more";
}

TEST_F(Buttons, TheFamilySharesItsTwoClickSounds)
{
    UI::Button& a = MakeButton(L"a");
    UI::Button& b = MakeButton(L"b");
    // Compares the objects, not the file names: both buttons hold one press sound and one release
    // sound between them.
    EXPECT_EQ(a.press_sound.Get(), b.press_sound.Get());
    EXPECT_EQ(a.release_sound.Get(), b.release_sound.Get());
    EXPECT_NE(a.press_sound.Get(), a.release_sound.Get());
    EXPECT_EQ(a.release_sound->Buffer().Path(), UI::kClickUpSound);
}

TEST_F(Buttons, AutoRepeatClicksFromAboutHalfASecondThenEveryIntervalAndNotOnRelease)
{
    struct Case {
        bool autoRepeat;
        uint32_t heldMs;
        int whileHeld, afterRelease;
    };
    // Updates every 50 ms: the repeat phase begins at the first update at or past 0.45 s,
    // the first repeated click comes on the next (about 0.5 s), then one every 0.3 s. A
    // release before the repeat phase is an ordinary click.
    const Case cases[] = {
        {true, 400, 0, 1}, {true, 600, 1, 1}, {true, 1000, 2, 2}, {true, 1300, 3, 3}, {false, 1300, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "auto repeat " << c.autoRepeat << " held " << c.heldMs);
        clicks = 0;
        UI::Button& button = MakeButton(L"held");
        button.auto_repeat = c.autoRepeat;
        ASSERT_TRUE(input.Press(L"held"));
        // Time moves in steps of 50 ms, so 600 ms makes 12 updates. Larger steps would shift the
        // moments the table relies on.
        for (uint32_t t = 0; t < c.heldMs; t += 50) input.Tick(50);
        EXPECT_EQ(clicks, c.whileHeld);
        // Released over the button, where an ordinary click would count; a release outside could
        // not show that a repeated press adds none.
        const Platform::Point at = input.CentreOf(button);
        input.ReleaseAt(at.x, at.y);
        EXPECT_EQ(clicks, c.afterRelease);
        // A fresh button for each row keeps repeat state from carrying over, and leaves one
        // control with the name "held".
        ui.RootFrame().Children().Delete(&button);
    }
}

TEST_F(Buttons, EnterDownAndUpClicksOnceWithoutSound)
{
    UI::Button& button = MakeButton();
    // Focus is given directly rather than by a click, which would add a click and two sounds to
    // the counts.
    ui.Root().SetFocus(&button);
    ASSERT_EQ(ui.Root().GetFocus(), &button);
    input.KeyDown(Platform::VK_RETURN);
    EXPECT_EQ(button.GetState(), UI::kButtonPressed);
    EXPECT_EQ(clicks, 0);
    input.KeyUp(Platform::VK_RETURN);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(button.GetState(), UI::kButtonNormal);
    EXPECT_EQ(PlayingAny(), 0) << "keys play no sound";
}

TEST_F(Buttons, HidingDisablingOrLosingTheCaptureReturnsAPressedButtonToNormal)
{
    // Each entry ends the press in a different way while the mouse button is still down.
    const std::function<void(UI::Button&)> ways[] = {
        [](UI::Button& b) { b.SetVisible(false); },
        [](UI::Button& b) { b.SetEnabled(false); },
        [this](UI::Button&) { ui.Root().ReleaseCapture(); },
    };
    for (size_t i = 0; i < std::size(ways); ++i) {
        SCOPED_TRACE(i);
        clicks = 0;
        UI::Button& button = MakeButton(L"b" + std::to_wstring(i));
        ASSERT_TRUE(input.Press(button.GetName()));
        // Runs between the press and the release, so the state and the capture must be given up at
        // once and not at the release.
        ways[i](button);
        EXPECT_EQ(button.GetState(), UI::kButtonNormal);
        EXPECT_EQ(ui.Root().GetCapture(), nullptr);
        const Platform::Point at = input.CentreOf(button);
        // The release falls on the button's centre, yet must not click: the press it would
        // complete has been cancelled.
        input.ReleaseAt(at.x, at.y);
        EXPECT_EQ(clicks, 0);
        ui.RootFrame().Children().Delete(&button);
    }
}

TEST_F(Buttons, DisabledButtonsDrawWithoutColour)
{
    UI::Button& button = MakeButton();
    button.SetEnabled(false);
    EXPECT_EQ(button.GetSaturation(), 0.0f);
    button.SetEnabled(true);
    EXPECT_EQ(button.GetSaturation(), 1.0f);
}

TEST_F(Buttons, EnterAndLeaveFollowTheMouseAndARightPressDoesNothing)
{
    UI::Button& button = MakeButton();
    ASSERT_TRUE(input.MoveTo(L"ok"));
    EXPECT_EQ(button.GetState(), UI::kButtonHover);
    ASSERT_TRUE(input.Click(L"ok", UI::kMouseRight));
    EXPECT_EQ(button.GetState(), UI::kButtonHover);
    EXPECT_EQ(clicks, 0);
    // Leaving returns a hovering button to normal, while a pressed one stays pressed until its
    // release.
    input.MoveTo(5, 5);
    EXPECT_EQ(button.GetState(), UI::kButtonNormal);
}

TEST_F(Buttons, TheCaptionIsShownLowerCasedInTheLabel)
{
    UI::Button& button = MakeButton();
    // The capital E acute shows that lower-casing stops at ASCII. The text is stored lowered, so
    // reading it back does not give the original case.
    button.GetTextInterface()->SetText(L"Enter WORLD \u00C9");
    ASSERT_NE(button.Label(), nullptr);
    EXPECT_EQ(button.Label()->GetName(), L"label");
    EXPECT_EQ(button.Label()->GetText(), L"enter world \u00C9") << "only A to Z change";
    EXPECT_EQ(button.GetTextInterface()->GetText(), L"enter world \u00C9");
    EXPECT_EQ(button.Label()->GetWidth(), button.GetWidth());
    EXPECT_GT(button.Label()->GetHeight(), 0.0f);
    EXPECT_EQ(button.GetFont().FaceName(), ControlsTest::kFace);
    EXPECT_EQ(button.GetForegroundColour(), 0xFFECE2CCu) << "$buttonTextColour";
}

TEST_F(Buttons, TypeIdsNamesAndArt)
{
    auto button = UI::NewControl(UI::kButtonTypeId);
    auto image = UI::NewControl(UI::kImageButtonTypeId);
    // The ids run from the base type to the derived one.
    EXPECT_EQ(button->GetTypeIds(), (std::vector<int32_t>{UI::kFrameTypeId, UI::kButtonTypeId}));
    EXPECT_EQ(image->GetTypeName(), L"Button");
    auto& generic = static_cast<UI::Button&>(*button);
    auto& bare = static_cast<UI::Button&>(*image);
    EXPECT_EQ(generic.GetHeight(), 32.0f) << "the generic normal middle image is 32 high";
    EXPECT_TRUE(generic.Images(UI::kButtonHover).left.Texture());
    EXPECT_FALSE(bare.Images(UI::kButtonNormal).middle.Texture());
    EXPECT_EQ(bare.draw_mode, UI::kDrawModeThreeImages);
    // The second argument picks the state, 1 being hover, and the call fills that state's middle
    // image while its left one stays empty.
    bare.SetButtonImage(L"Art/2DArt/UIImages/Buttons/GenericButtonHoverMiddle", 1);
    EXPECT_TRUE(bare.Images(UI::kButtonHover).middle.Texture());
    EXPECT_FALSE(bare.Images(UI::kButtonHover).left.Texture());
    bare.SetButtonImage(L"Art/2DArt/UIImages/Buttons/GenericButtonHoverMiddle", 3);
    EXPECT_FALSE(bare.Images(UI::kButtonNormal).middle.Texture()) << "slot 3 changes nothing";
    // An empty name clears the image, whereas a name that cannot be found throws.
    bare.SetButtonImage(L"", 1);
    EXPECT_FALSE(bare.Images(UI::kButtonHover).middle.Texture());
    EXPECT_THROW(bare.SetButtonImage(L"NoSuchImage", 0), Resource::Exception);
}

TEST_F(Buttons, ACloneKeepsItsSettingsAndCaptionButNotItsSubscribers)
{
    UI::Button& button = MakeButton();
    button.auto_repeat = true;
    button.repeat_interval = 0.1f;
    button.SetText(L"Copy");
    auto copy = button.Clone();
    auto& clone = static_cast<UI::Button&>(*copy);
    EXPECT_TRUE(clone.auto_repeat);
    EXPECT_EQ(clone.repeat_interval, 0.1f);
    ASSERT_NE(clone.Label(), nullptr);
    // The copy has a label of its own, so changing one caption leaves the other alone; the sound
    // objects are shared.
    EXPECT_NE(clone.Label(), button.Label());
    EXPECT_TRUE(clone.Clicked.Empty());
    EXPECT_EQ(clone.release_sound.Get(), button.release_sound.Get());
}

}  // namespace

namespace {

TEST_F(Buttons, APulseSwingsTheBrightnessAndClearingItKeepsTheLastValue)
{
    UI::Button& button = MakeButton();
    button.pulse = true;
    for (int i = 0; i < 5; ++i) {
        input.Tick(130);
        const float now = ui.Root().Clock();
        // The brightness swings between 0.6 and 1.0. At a clock of 0.13 s the sine of 0.286 is
        // about 0.282, which gives about 0.713. The expected value uses the root's clock, so it
        // does not depend on when the test began.
        EXPECT_NEAR(button.GetBrightness(), std::fabs(std::sin(2.2f * now)) * 0.4f + 0.6f, 1e-5f) << now;
        EXPECT_GE(button.GetBrightness(), 0.6f);
    }
    button.pulse = false;
    // Read after the pulse is switched off, then compared after another half second: nothing sets
    // the brightness back to 1.
    const float last = button.GetBrightness();
    input.Tick(500);
    EXPECT_EQ(button.GetBrightness(), last);
}

TEST_F(Buttons, AButtonSizedToItsCaptionAddsTheLabelPadding)
{
    UI::Button& button = MakeButton();
    button.SetText(L"Trade");
    // The side values add up to 20 for the width, and 4 and 6 to 10 for the height.
    button.label_padding = {10, 4, 10, 6};
    button.SetAutoSize(true, true);
    // The sizes are read after a frame is drawn, and the check for a width above 0 keeps the sums
    // from passing on an empty label.
    ui.DrawFrame();
    UI::AdvancedLabel& label = *button.Label();
    EXPECT_GT(label.GetWidth(), 0.0f);
    EXPECT_EQ(button.GetWidth(), label.GetWidth() + 20);
    EXPECT_EQ(button.GetHeight(), label.GetHeight() + 10);
    // Just one of the two may follow the other: while the button takes its width from the label,
    // the label must not span the button.
    EXPECT_FALSE(label.GetAutoSpan().width) << "the label sizes its own width";
    button.SetAutoSize(false, false);
    EXPECT_TRUE(label.GetAutoSpan().width) << "now it spans the button";
}

}  // namespace

namespace {

TEST_F(Buttons, AMissingClickFileIsReportedAndLeavesNoSound)
{
    // Static, so that the callback can reach it without a capture; cleared because it keeps its
    // content if the test runs again in the same process.
    static std::vector<std::string> reported;
    reported.clear();
    const ErrorCallbackFunction saved = ErrorCallback;
    ErrorCallback = [](const std::exception& error) { reported.emplace_back(error.what()); };
    const auto sound = UI::LoadButtonSound(L"Audio/Sound Effects/UI/absent.ogg");
    // Put back before the first check, so a failed assertion cannot leave the test's callback
    // installed.
    ErrorCallback = saved;
    EXPECT_FALSE(sound);
    // Playing an empty sound must be accepted, since a button whose file is missing holds one.
    UI::PlayClickSound(sound);
    // Guards the access to the first entry below.
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_NE(reported[0].find("absent.ogg"), std::string::npos) << reported[0];
}

}  // namespace
