// Folding frames and control animations.
#include "ui/controls/CollapsableFrame.h"
#include "ui/ControlTypes.h"

#include "ControlsTesting.h"

namespace {

using ControlsTest::ControlsFixture;

// Checks a frame that folds to zero height and the animations that change a control over time. The
// folding tests call the frame directly and draw a frame only where a parent has to work out its
// size again. The animation tests start a playback on a target through a host control, move time
// on with ticks of a few milliseconds, and then read the target and a counter raised by the end
// callback. Sampling is also tested alone, without a target or a clock.
class Folding : public ControlsFixture {};

TEST_F(Folding, UnfoldingRestoresTheHeightItHadOrWasGivenWhileFolded)
{
    auto& frame = Add<UI::CollapsableFrame>(L"fold", 0, 0, 100, 120);
    int collapsed = 0, expanded = 0;
    frame.Collapsed.AddFixed([&](UI::Control*) { ++collapsed; });
    frame.Expanded.AddFixed([&](UI::Control*) { ++expanded; });
    frame.SetCollapsed(false);
    EXPECT_EQ(frame.GetHeight(), 120.0f) << "never folded: nothing changes";
    EXPECT_EQ(expanded, 0);

    frame.SetCollapsed(true);
    EXPECT_EQ(frame.GetHeight(), 0.0f);
    // Folding a folded frame must change nothing. If it took the present height of 0 as the one to
    // remember, unfolding could not bring back 120.
    frame.SetCollapsed(true);
    EXPECT_EQ(collapsed, 1);
    frame.SetCollapsed(false);
    EXPECT_EQ(frame.GetHeight(), 120.0f);
    EXPECT_EQ(expanded, 1);

    frame.SetCollapsed(true);
    frame.SetHeight(80);
    EXPECT_EQ(frame.GetHeight(), 0.0f) << "folded: the height is only remembered";
    // The two parts of the size go different ways here: 150 applies at once, while 90 replaces the
    // remembered 80.
    frame.SetSize(150, 90);
    EXPECT_EQ(frame.GetSize(), (UI::PointF{150, 0})) << "the width applies";
    // Replaces the 90 in turn, so the last height given while folded is the one that comes back.
    frame.SetHeight(80);
    frame.SetCollapsed(false);
    EXPECT_EQ(frame.GetHeight(), 80.0f);
    EXPECT_TRUE(frame.GetClip());
    EXPECT_EQ(frame.GetTypeName(), L"CollapsableFrame");
    EXPECT_THROW(UI::NewControl(UI::kCollapsableFrameTypeId), std::logic_error);
}

TEST_F(Folding, FoldingAnInnerFrameShrinksAnAutoSizedOuterOneAtItsNextUpdate)
{
    auto& outer = Add<UI::CollapsableFrame>(L"outer", 0, 0, 100, 100);
    auto* inner = new UI::CollapsableFrame();
    inner->SetScaleMode(UI::kScaleNone);
    inner->SetSize(100, 60);
    outer.Children().Append(inner);
    // The second flag is the height, so the outer frame goes from 100 to the inner frame's 60 when
    // it is drawn.
    outer.SetAutoSize(false, true);
    ui.DrawFrame();
    EXPECT_EQ(outer.GetHeight(), 60.0f);
    // Folding just marks the outer height as pending; it changes from 60 to 0 in the next drawn
    // frame.
    inner->SetCollapsed(true);
    EXPECT_TRUE(outer.AutoSizePending().height);
    ui.DrawFrame();
    EXPECT_EQ(outer.GetHeight(), 0.0f);
}

class Animations : public ControlsFixture {
protected:
    // Plays the animation over `length` seconds; `steps` updates of `ms` each.
    UI::Frame& Target()
    {
        auto& target = Add<UI::Frame>(L"target", 100, 100, 40, 20);
        return target;
    }
    UI::AnimationHost& Host() { return Add<UI::AnimationHost>(L"host", 0, 0, 0, 0); }
};

TEST_F(Animations, FadingOutOverHalfASecond)
{
    UI::Frame& target = Target();
    UI::AnimationHost& host = Host();
    int done = 0;
    UI::PlayControlAnimation(target, host, UI::FadeOutAnimation(), 0.5f, [&] { ++done; });
    EXPECT_EQ(UI::FadeOutAnimation().length, 1.0f) << "the built-in copy is untouched";
    // Five ticks of 50 ms make 0.25 s, half of the 0.5 s asked for, so the opacity is halfway from
    // 1 to 0.
    for (int i = 0; i < 5; ++i) input.Tick(50);
    EXPECT_NEAR(target.GetOpacity(), 0.5f, 1e-4f);
    EXPECT_EQ(target.GetBrightness(), 1.0f);
    EXPECT_EQ(target.GetSaturation(), 1.0f);
    EXPECT_EQ(target.GetScaleFactor(), 1.0f);
    EXPECT_EQ(target.GetPosition(), (UI::PointF{100, 100})) << "no position keys: the centre stays";
    // Brings the total to 0.55 s, one tick past the end, so rounding in the summed steps cannot
    // leave the animation running.
    for (int i = 0; i < 6; ++i) input.Tick(50);
    EXPECT_EQ(target.GetOpacity(), 0.0f);
    EXPECT_EQ(done, 1);
    EXPECT_EQ(host.RunningCount(), 0u);
}

TEST_F(Animations, SamplingFollowsTheKeys)
{
    const UI::ControlAnimation& grow = UI::GrowInAnimation();
    EXPECT_EQ(grow.duration, 5.0f);
    EXPECT_EQ(UI::ZoomInAnimation().duration, 3.0f);
    EXPECT_EQ(UI::FadeOutAnimation().duration, 1.0f);
    struct Case {
        float at, opacity, scale;
    };
    // A time below zero gives 1 on both tracks, unlike time 0, and a time past the end holds the
    // last value. At 0.6005 a straight line from 0.25 at 0 through 0.5 at 0.3 would give about
    // 0.7504; expecting 0.75 means a time right beside a key counts as that key.
    for (const Case c : {Case{0.8f, 0.875f, 1.0f}, Case{0.3f, 0.5f, 0.5f}, Case{0.0f, 0.25f, 0.0f}, Case{-1, 1, 1},
                         Case{9.0f, 1.0f, 1.0f}, Case{0.6005f, 0.75f, 1.0f}}) {
        EXPECT_FLOAT_EQ(grow.Sample(grow.opacity, c.at), c.opacity) << c.at;
        EXPECT_FLOAT_EQ(grow.Sample(grow.scale, c.at), c.scale) << c.at;
    }
    const UI::ControlAnimation moving({{2, 10, -10}, {0, 0, 0}}, {}, {}, {}, {});
    EXPECT_EQ(moving.position.front().time, 0.0f) << "keys sorted by time";
    EXPECT_EQ(moving.SamplePosition(1.0f), (UI::PointF{5, -5}));
    EXPECT_EQ(moving.Sample(moving.opacity, 1.0f), 1.0f) << "an empty track holds 1";
}

TEST_F(Animations, MovingAndEmptyAnimations)
{
    UI::Frame& target = Target();
    UI::AnimationHost& host = Host();
    // Position keys are offsets from where the target stands: (100, 100) plus the last key's (30,
    // 10) gives (130, 110).
    const UI::ControlAnimation slide({{0, 0, 0}, {1, 30, 10}}, {}, {}, {}, {});
    UI::PlayControlAnimation(target, host, slide, 1.0f, nullptr);
    for (int i = 0; i < 30; ++i) input.Tick(50);
    EXPECT_EQ(target.GetPosition(), (UI::PointF{130, 110})) << "the centre moved by the last key";

    int done = 0;
    UI::PlayControlAnimation(target, host, UI::ControlAnimation({}, {}, {}, {}, {}), 2.0f, [&] { ++done; });
    input.Tick(16);
    EXPECT_EQ(done, 1) << "no keys: ends in the first update";
    input.Tick(16);
    EXPECT_EQ(done, 1);
    // A length of zero must still apply the last key before it ends, hence the opacity of 0 below.
    UI::PlayControlAnimation(target, host, UI::FadeOutAnimation(), 0.0f, [&] { ++done; });
    input.Tick(16);
    EXPECT_EQ(done, 2) << "played in no time: ends at once";
    EXPECT_EQ(target.GetOpacity(), 0.0f);
}

}  // namespace
