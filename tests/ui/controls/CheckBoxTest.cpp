// Check boxes and radio buttons: toggling by click and space, sounds, and groups.
#include "ui/controls/CheckBox.h"
#include "ui/ControlTypes.h"

#include "ControlsTesting.h"

namespace {

using ControlsTest::ControlsFixture;

class CheckBoxes : public ControlsFixture {};

TEST_F(CheckBoxes, AClickTogglesOnceWithOneReleaseClick)
{
    auto& box = Add<UI::CheckBox>(L"box", 100, 100, 24, 24);
    int changes = 0;
    box.CheckedChanged.AddFixed([&] { ++changes; });
    ASSERT_TRUE(input.Click(L"box"));
    // The change comes with the release: the press alone neither toggles the box nor plays a
    // sound.
    EXPECT_TRUE(box.checked);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(PlayingWith(box.release_sound), 1) << "click_02_up once";
    EXPECT_EQ(PlayingWith(box.press_sound), 0) << "no sound on the press";
    EXPECT_EQ(box.GetState(), UI::kButtonHover);
    EXPECT_EQ(ui.Root().GetFocus(), nullptr) << "a box that does not take focus is not given it";
}

TEST_F(CheckBoxes, ReleasedOutsideLeavesTheStateAndIsStillHandled)
{
    auto& box = Add<UI::CheckBox>(L"box", 100, 100, 24, 24);
    ASSERT_TRUE(input.Press(L"box"));
    EXPECT_EQ(box.GetState(), UI::kButtonPressed);
    // Takes the result of the press out of the way, so that LastResult below speaks for the
    // release.
    ui.TakeResults();
    // The capture taken by the press brings this release to the box although it falls outside,
    // which is how the box can report it as handled.
    input.ReleaseAt(500, 500);
    EXPECT_FALSE(box.checked);
    EXPECT_EQ(box.GetState(), UI::kButtonNormal);
    EXPECT_TRUE(ui.LastResult()) << "the release was handled";
    EXPECT_EQ(ui.Root().GetCapture(), nullptr);
}

TEST_F(CheckBoxes, SetCheckedNotifiesOnlyOnChangesAndOnlyWhenAsked)
{
    auto& box = Add<UI::CheckBox>(L"box", 100, 100, 24, 24);
    int changes = 0;
    box.CheckedChanged.AddFixed([&] { ++changes; });
    // The second argument asks for the event and the sound. Setting false on an unchecked box does
    // nothing even when asked; true with false changes the state silently; the last call both
    // changes and notifies, so it gives the one change and the one sound.
    box.SetChecked(false, true);
    EXPECT_EQ(changes, 0);
    box.SetChecked(true, false);
    EXPECT_TRUE(box.checked);
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(PlayingAny(), 0);
    box.SetChecked(false, true);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(PlayingWith(box.release_sound), 1);
}

TEST_F(CheckBoxes, SpaceTogglesAFocusedBox)
{
    auto& box = Add<UI::CheckBox>(L"box", 100, 100, 24, 24);
    box.SetAcceptsFocus(true);
    ASSERT_TRUE(input.Click(L"box"));
    EXPECT_EQ(ui.Root().GetFocus(), &box) << "a click focuses a box that takes focus";
    // The click left the box checked, so the first space clears it and the second sets it again.
    input.Key(Platform::VK_SPACE);
    EXPECT_FALSE(box.checked);
    input.Key(Platform::VK_SPACE);
    EXPECT_TRUE(box.checked);
}

TEST_F(CheckBoxes, TheBoxIsASquareOfTheHeightAtTheLeftEdgeAndNoLargerThanTheArt)
{
    auto& box = Add<UI::CheckBox>(L"box", 100, 100, 24, 20);
    EXPECT_EQ(box.GetMaxSize(), (UI::PointF{24, 24}));
    // The box is 24 wide and 20 high, so the square's side is 20, taken from the height.
    const UI::RectF r = box.BoxRect();
    EXPECT_EQ(r.right - r.left, 20.0f);
    EXPECT_EQ(r.bottom - r.top, 20.0f);
    // A size of 40 is cut to the maximum of 24 in both directions.
    box.SetSize(40, 40);
    EXPECT_EQ(box.GetSize(), (UI::PointF{24, 24}));
    auto copy = box.Clone();
    EXPECT_EQ(copy->GetTypeIds(), (std::vector<int32_t>{UI::kFrameTypeId, UI::kCheckBoxTypeId}));
    EXPECT_EQ(UI::NewControl(UI::kRadioButtonTypeId)->GetTypeIds().back(), UI::kRadioButtonTypeId);
}

class Radios : public ControlsFixture {
protected:
    UI::RadioButton& Radio(UI::Control& parent, const std::wstring& name, float x)
    {
        auto* radio = new UI::RadioButton();
        radio->SetName(name);
        // Unscaled, so positions are plain pixels: a button at x 0 in a group at 100, 100 covers
        // 100 to 120 both ways.
        radio->SetScaleMode(UI::kScaleNone);
        radio->SetPosition(x, 0);
        radio->SetSize(20, 20);
        // From here the parent's children hold the button; the returned reference is good for as
        // long as the parent keeps it.
        parent.Children().Append(radio);
        radio->CheckedChanged.AddFixed([this, radio] {
            // Logs the state at the moment of the event, so passing states show up too.
            log.push_back(std::string(radio->GetName().begin(), radio->GetName().end()) + (radio->checked ? " on" : " off"));
        });
        return *radio;
    }
    std::vector<std::string> log;
};

TEST_F(Radios, AClickUnchecksTheGroupThenChecksTheClickedOne)
{
    auto& group = Add<UI::Frame>(L"group", 100, 100, 300, 40);
    auto& other = Add<UI::Frame>(L"other", 100, 200, 300, 40);
    UI::RadioButton& a = Radio(group, L"a", 0);
    UI::RadioButton& b = Radio(group, L"b", 40);
    UI::RadioButton& c = Radio(group, L"c", 80);
    UI::RadioButton& elsewhere = Radio(other, L"x", 0);
    a.SetCheckedInGroup(true, true);
    elsewhere.SetCheckedInGroup(true, true);
    // Drops the entries made by the setup, leaving those of the click.
    log.clear();
    ASSERT_TRUE(input.Click(L"group.b"));
    // Every button of the group reports "off" in child order, even those that were not checked and
    // the clicked one itself, and then the clicked one reports "on". A subscriber must therefore
    // not take "off" as a final state.
    EXPECT_EQ(log, (std::vector<std::string>{"a off", "b off", "c off", "b on"}));
    EXPECT_TRUE(b.checked);
    EXPECT_FALSE(a.checked);
    EXPECT_FALSE(c.checked);
    EXPECT_TRUE(elsewhere.checked) << "another parent's group is apart";
    EXPECT_EQ(b.GetState(), UI::kButtonNormal);
    EXPECT_EQ(PlayingAny(), 0) << "radio buttons play no sound";

    log.clear();
    ASSERT_TRUE(input.Click(L"group.b"));
    EXPECT_TRUE(b.checked) << "clicking the checked one leaves it checked";
    // Clicking the checked button runs the whole sequence again, so it passes through unchecked on
    // the way.
    EXPECT_EQ(log, (std::vector<std::string>{"a off", "b off", "c off", "b on"}));

    // Now c is alone in its group: its click sends "off" and "on" to itself and does not touch b,
    // though they share a parent.
    c.SetGroup(1);
    log.clear();
    ASSERT_TRUE(input.Click(L"group.c"));
    EXPECT_EQ(log, (std::vector<std::string>{"c off", "c on"}));
    EXPECT_TRUE(b.checked) << "another group under the same parent";
}

TEST_F(Radios, ADisabledRadioButtonIgnoresTheMouse)
{
    auto& group = Add<UI::Frame>(L"group", 100, 100, 300, 40);
    UI::RadioButton& a = Radio(group, L"a", 0);
    a.SetEnabled(false);
    // The centre of the 20 x 20 button at 100, 100, so the click does land on it.
    input.ClickAt(110, 110);
    EXPECT_FALSE(a.checked);
    EXPECT_TRUE(log.empty());
}

}  // namespace
