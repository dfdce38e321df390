// The notification stack: notices rising in from below, fading after 15 seconds, closed
// early, pushed down by a notice that grows; the text notice's close button and its cut.
#include "ingameui/hud/NotificationStack.h"

#include "ui/ImageReference.h"
#include "ui/UIManager.h"
#include "ui/UIRoot.h"
#include "ui/controls/ClickableFrame.h"
#include "ui/controls/Label.h"
#include "ui/layout/UiConstants.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

// What the stack told the notices before destroying them.
struct Told {
    std::vector<std::wstring> lines;
};

// A notice of a given height that logs the stack's calls in the fixture's Told. The log sits
// outside the notice, so it can still be read once the stack has destroyed it.
class TestPopup : public UI::NotificationPopup {
public:
    TestPopup(std::wstring name, float height, Told& told) : name_(std::move(name)), told_(told) { SetSize(200, height); }
    std::unique_ptr<UI::Control> Clone() const override { return nullptr; }
    void GetText(std::wstring& text) const override { text = name_; }
    // Only null or not matters here: the stack passes null as it lets a notice go, which logs "no
    // session".
    void SetSession(Network::InstanceSession* session) override
    {
        told_.lines.push_back(name_ + (session ? L" session" : L" no session"));
    }
    void OnExpired() override { told_.lines.push_back(name_ + L" expired"); }

private:
    std::wstring name_;
    Told& told_;
};

// Time is driven by hand: a notice's expiry counts from the `now` of the last Update, or from 0 if
// none ran. The stack is 300 high, so 300 is the bottom edge in the y values below.
class Notices : public ::testing::Test {
protected:
    Notices() { stack.SetSize(400, 300); }

    // The stack owns the notice; the returned pointer is good only until its entry is removed.
    TestPopup* Add(const wchar_t* name, float height)
    {
        auto popup = std::make_unique<TestPopup>(name, height, told);
        TestPopup* added = popup.get();
        stack.AddPopup(std::move(popup));
        return added;
    }
    // Frames of `step` seconds from `from` up to `to`.
    void Run(float from, float to, float step)
    {
        // The frame at `from` itself is not run. The small slack keeps the last frame when adding
        // up steps such as 0.1 lands just above `to`.
        for (float now = from + step; now <= to + 1e-4f; now += step) stack.Update(now, step);
    }

    UI::NotificationStack stack;
    Told told;
};

}  // namespace

TEST_F(Notices, ANoticeRisesInFromBelowThenFadesAfterFifteenSecondsAndGoes)
{
    TestPopup* popup = Add(L"one", 50);
    // It starts with its top on the stack's bottom edge, wholly below the stack.
    EXPECT_FLOAT_EQ(popup->GetY(), 300.0f);
    EXPECT_EQ(popup->GetAnchorMode(), UI::kAnchorInsideRight);
    stack.Update(0.05f, 0.05f);
    EXPECT_FLOAT_EQ(popup->GetY(), 270.0f);  // 600 a second
    // Another 30 would reach 240, but the rise ends at 300 - 50 = 250.
    stack.Update(0.1f, 0.05f);
    EXPECT_FLOAT_EQ(popup->GetY(), 250.0f);  // stops with its bottom on the stack's bottom
    stack.Update(1.0f, 0.9f);
    EXPECT_FLOAT_EQ(popup->GetY(), 250.0f);

    struct Frame {
        float now;
        float opacity;
    };
    // Added at time 0, the notice expires at 15 and fades over 0.25 s: at 15.125 half of that is
    // gone. At 15.25 it is fully clear yet still listed; a later frame removes it.
    for (const Frame f : {Frame{14.99f, 1.0f}, Frame{15.0f, 1.0f}, Frame{15.125f, 0.5f}, Frame{15.25f, 0.0f}}) {
        stack.Update(f.now, 0.01f);
        EXPECT_NEAR(popup->GetOpacity(), f.opacity, 1e-4f) << f.now;
        ASSERT_EQ(stack.Entries().size(), 1u) << f.now;
    }
    stack.Update(15.26f, 0.01f);
    EXPECT_TRUE(stack.Entries().empty());
    EXPECT_EQ(stack.Children().Count(), 0);
    // OnExpired comes before the session is taken away, and each is called once.
    EXPECT_EQ(told.lines, (std::vector<std::wstring>{L"one expired", L"one no session"}));
}

TEST_F(Notices, TwoNoticesOfOneFrameRiseTogetherTheSecondBelow)
{
    TestPopup* first = Add(L"first", 50);
    TestPopup* second = Add(L"second", 40);
    EXPECT_FLOAT_EQ(second->GetY(), 350.0f);
    stack.Update(0.1f, 0.1f);
    // Both move by 60. The first passes 250, where it would rest alone, because the newest
    // notice's bottom decides when the rise ends: 290 + 40 = 330 is still 30 too low.
    EXPECT_FLOAT_EQ(first->GetY(), 240.0f);
    EXPECT_FLOAT_EQ(second->GetY(), 290.0f);
    Run(0.1f, 1.0f, 0.1f);
    EXPECT_FLOAT_EQ(second->GetY(), 260.0f);
    EXPECT_FLOAT_EQ(first->GetY(), 210.0f);

    // A notice added while the newest ends on the bottom edge starts below it.
    TestPopup* third = Add(L"third", 30);
    EXPECT_FLOAT_EQ(third->GetY(), 300.0f);
}

TEST_F(Notices, ClosingANoticeFadesItAtOnceAndLeavesAGap)
{
    TestPopup* a = Add(L"a", 50);
    TestPopup* b = Add(L"b", 50);
    TestPopup* c = Add(L"c", 50);
    // Three heights of 50 need a rise of 150, done in 0.25 s, so all are at rest: a at 150, b at
    // 200, c at 250.
    Run(0.0f, 3.0f, 0.1f);
    const float ay = a->GetY(), cy = c->GetY();
    EXPECT_FLOAT_EQ(cy, 250.0f);

    b->Closed.Invoke(b);
    EXPECT_FALSE(b->IsEnabled());
    ASSERT_EQ(stack.Entries().size(), 3u);
    // Closing moves the expiry from 15 to the present time, so the usual fade starts at once.
    EXPECT_NEAR(stack.Entries()[1].expiry, 3.0f, 1e-4f);
    b->Closed.Invoke(b);  // a second close changes nothing
    EXPECT_NEAR(stack.Entries()[1].expiry, 3.0f, 1e-4f);

    stack.Update(3.1f, 0.1f);
    // 0.1 s of the 0.25 s fade is over: 1 - 0.4 = 0.6.
    EXPECT_NEAR(b->GetOpacity(), 0.6f, 1e-3f);
    // 3.3 is past the fade's end at 3.25, so b is destroyed here and its pointer must not be used
    // below.
    stack.Update(3.3f, 0.2f);
    ASSERT_EQ(stack.Entries().size(), 2u);
    EXPECT_EQ(stack.Entries()[0].popup, a);
    EXPECT_EQ(stack.Entries()[1].popup, c);
    EXPECT_FLOAT_EQ(a->GetY(), ay);
    EXPECT_FLOAT_EQ(c->GetY(), cy);
    EXPECT_EQ(told.lines, (std::vector<std::wstring>{L"b expired", L"b no session"}));
}

TEST_F(Notices, ANoticeThatGrowsPushesTheLaterOnesDownOneThatShrinksDoesNot)
{
    TestPopup* a = Add(L"a", 50);
    TestPopup* b = Add(L"b", 50);
    TestPopup* c = Add(L"c", 50);
    Run(0.0f, 1.0f, 0.1f);
    EXPECT_FLOAT_EQ(a->GetY(), 150.0f);
    // No Update follows: the resize itself moves the others. With a's bottom going from 200 to
    // 230, b and c each shift by 30, and c now reaches below the stack's edge.
    a->SetSize(200, 80);
    EXPECT_FLOAT_EQ(b->GetY(), 230.0f);
    EXPECT_FLOAT_EQ(c->GetY(), 280.0f);
    a->SetSize(200, 20);
    EXPECT_FLOAT_EQ(b->GetY(), 230.0f);
    EXPECT_FLOAT_EQ(c->GetY(), 280.0f);
    c->SetSize(200, 90);  // the last one pushes nothing
    EXPECT_FLOAT_EQ(b->GetY(), 230.0f);
}

class TextNotices : public Notices {
protected:
    TextNotices()
    {
        // The content's own close button art, read by an earlier test, would win.
        UI::ClearImageDefinitions();
        // The three button states share one 24 by 20 image, which gives the button the width
        // checked below.
        for (const wchar_t* name : {L"Normal", L"Down", L"Hover"})
            UI::RegisterImageDefinition(std::wstring(L"Art/2DArt/UIImages/Buttons/CloseButton") + name, L"Art/2DArt/UIImages/SampleHud.dds", 0,
                                        0, 24, 20);
    }
    // Image definitions outlive a test, so these are removed for the next one.
    ~TextNotices() override { UI::ClearImageDefinitions(); }
};

TEST_F(TextNotices, TheCloseButtonStartsTheFadeAndLongTextsAreCut)
{
    // Sets the stack's time to 2 before the notices are added, so they expire at 17.
    stack.Update(2.0f, 0.1f);
    stack.AddTextNotification(L"Player joined the party");
    stack.AddTextNotification(std::wstring(5000, L'x'));
    ASSERT_EQ(stack.Entries().size(), 2u);
    auto* notice = dynamic_cast<UI::ClosablePopup*>(stack.Entries()[0].popup);
    auto* long_ = dynamic_cast<UI::ClosablePopup*>(stack.Entries()[1].popup);
    ASSERT_NE(notice, nullptr);
    ASSERT_NE(long_, nullptr);
    std::wstring text;
    notice->GetText(text);
    EXPECT_EQ(text, L"Player joined the party");
    long_->GetText(text);
    EXPECT_EQ(text.size(), UI::ClosablePopup::kMaxTextLength);
    EXPECT_FLOAT_EQ(notice->CloseButton().GetWidth(), 24.0f);
    EXPECT_GE(notice->CloseButton().GetX(), notice->TextLabel().GetX() + notice->TextLabel().GetWidth() + 10.0f);

    // The click goes through the notice's own button and brings only that notice's expiry forward,
    // from 17 to 2.
    notice->CloseButton().Clicked.Invoke(&notice->CloseButton());
    EXPECT_NEAR(stack.Entries()[0].expiry, 2.0f, 1e-4f);
    EXPECT_NEAR(stack.Entries()[1].expiry, 17.0f, 1e-4f);
    stack.Update(2.3f, 0.3f);
    ASSERT_EQ(stack.Entries().size(), 1u);
    EXPECT_EQ(stack.Entries()[0].popup, long_);
}

// A text notice is as high as the taller of its text and its close button, both centred
// in it, from its first frame on; the next notice starts below it.
TEST_F(TextNotices, APopupTakesItsTallerPartsHeightWithBothCentred)
{
    stack.Update(2.0f, 0.1f);
    stack.AddTextNotification(L"Player joined the party");
    stack.AddTextNotification(L"Another player joined the party");
    UI::UpdateControlTree(stack, 2.1f, 0.1f);
    auto* first = dynamic_cast<UI::ClosablePopup*>(stack.Entries().at(0).popup);
    auto* second = dynamic_cast<UI::ClosablePopup*>(stack.Entries().at(1).popup);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    for (UI::ClosablePopup* popup : {first, second}) {
        // Taken from the parts, as the text's height depends on the font. With a text 30 high and
        // the button 20, the notice would be 30 high, the text at 0 and the button at 5.
        const float height = std::max(popup->TextLabel().GetHeight(), popup->CloseButton().GetHeight());
        EXPECT_GT(height, 0.0f);
        EXPECT_FLOAT_EQ(popup->GetHeight(), height);
        for (UI::Frame* part : {static_cast<UI::Frame*>(&popup->TextLabel()), static_cast<UI::Frame*>(&popup->CloseButton())})
            EXPECT_FLOAT_EQ(part->GetY(), (height - part->GetHeight()) / 2.0f);
    }
    EXPECT_GE(second->GetY(), first->GetY() + first->GetHeight());
}
