// The vote window over a session fed the server's vote states: the question with its
// reward, a line per voter in the player's own colour or the others', the two buttons
// and what they send, locking, hiding and rebuilding.
#include "ingameui/windows/VoteWindow.h"

#include "BarePlayer.h"
#include "PlayerState.h"
#include "TableFixtures.h"
#include "network/instance/SessionFixture.h"
#include "objects/Player.h"
#include "objects/types/ComponentLookup.h"
#include "objects/types/ComponentRegistry.h"
#include "support/ui/UiHarness.h"
#include "ui/ControlTypes.h"
#include "ui/UIManager.h"
#include "ui/controls/ClickableFrame.h"
#include "ui/controls/Label.h"
#include "ui/layout/UiConstants.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {


// Feeds encoded vote messages into a session that a vote window is bound to, then checks what the
// window shows and which bytes its buttons send back. The fixture writes the data tables, enters
// the game as a player called Hero and binds the window. After that State delivers one message,
// Lines reads the voter labels back and Click presses a button through the UI driver. The tables
// have to be in place before the first State call, because the question and the state texts are
// taken from their rows.
struct VoterLine {
    std::u16string name;
    // Counts VoteState rows from 1: 1 gives Undecided, 2 Accepted and 3 Declined, while 9 has no
    // row and leaves the text empty.
    uint8_t state;
};

class Votes : public TestSessions::Sessions {
protected:
    Votes()
    {
        // The object files are read before the harness turns to the sample content.
        ot_.Registry().Emplace<Game::SimpleComponentFactory<TestObjects::BarePlayerType>>();
        Write("Metadata/Voter.ot", L"version 2 extends \"nothing\" BaseEvents { no_serialise = true } Player { }");
        Game::GameObject& local = EnterGame(L"Metadata/Voter");
        // Names the local player Hero; a voter line with exactly this name gets the player's own
        // colour.
        TestObjects::ReadPlayerState(
            *Game::GetPlayerComponent(local), L"Hero", 0);

        ui_ = std::make_unique<UiTest::UiHarness>();
        input_ = std::make_unique<UiTest::UiDriver>(*ui_);
        UI::ClearUiConstants();
        UI::Frame constants;
        constants.LoadUiFile(L"Metadata/UI/Common/Constants.ui");
        const uint32_t* other = UI::FindColourConstant(L"$globalLabelTextColour");
        kOtherColour = other != nullptr ? *other : 0u;

        Data::TableWriter stats(28);
        const uint32_t s = stats.AddRow();
        stats.String(s, 0, L"speed");
        stats.U32(s, 7, 5);
        stats.String(s, 12, L"faster");
        stats.U32(s, 19, Data::NoRowIndex);
        stats.U32(s, 23, Data::NoRowIndex);
        areaTables_.Put<Data::Stats_Row>(stats);
        areaTables_.Put<Data::Difficulties_Row>(Data::Testing::IdRows(12, {L"Normal", L"Cruel"}));
        Data::TableWriter rewards(28);
        const uint32_t r = rewards.AddRow();
        // The first column ties a reward to its vote type: 20 here and 21 below are the numbers
        // the two type rows carry at offset 16. This row holds the 1 that the first question
        // shows, and the other holds the -5 of the second.
        rewards.U32(r, 0, 20);
        rewards.I32(r, 4, 1);
        rewards.Ref(r, 8, Data::NoRowIndex);
        rewards.Ref(r, 20, 0);
        const uint32_t r2 = rewards.AddRow();
        rewards.U32(r2, 0, 21);
        rewards.I32(r2, 4, 0);
        rewards.Ref(r2, 8, 0);
        rewards.I32(r2, 16, -5);
        rewards.Ref(r2, 20, 0);
        areaTables_.Put<Data::QuestStaticRewards_Row>(rewards);
        Data::TableWriter types(20);
        // Messages number these rows from 1, so type 1 asks about the boss and type 2 asks to run.
        // The reward fills both placeholders, and %d may become a value with its own sign and
        // unit, as in "-5%".
        for (const auto& [text, flag] : {std::pair{L"Skip the boss for %d %s?", 20u}, std::pair{L"Run %d %s?", 21u}}) {
            const uint32_t t = types.AddRow();
            types.String(t, 0, L"vote");
            types.String(t, 4, text);
            types.String(t, 8, L"Yes");
            types.String(t, 12, L"No");
            types.U32(t, 16, flag);
        }
        areaTables_.Put<Data::VoteType_Row>(types);
        Data::TableWriter states(8);
        for (const wchar_t* text : {L"Undecided", L"Accepted", L"Declined"}) {
            const uint32_t v = states.AddRow();
            states.String(v, 0, L"state");
            states.String(v, 4, text);
        }
        areaTables_.Put<Data::VoteState_Row>(states);

        window_ = new UI::VoteWindow();
        ui_->RootFrame().Children().Append(window_);
        window_->BindSession(session_.get());
    }
    ~Votes() override
    {
        // The root frame holds the window, so the window is deleted here, while the harness and
        // the inherited session it is bound to still exist.
        ui_->RootFrame().Children().DeleteAllOfType(UI::kAnyControlType, true);
        UI::ClearUiConstants();
    }

    // Sends byte 80, the type, the lock byte and the voter count, then a name and a state byte per
    // voter. The count is one byte, so a list must stay within 255 voters. The tick lets the
    // session handle the message before the caller looks at the window.
    void State(uint8_t type, uint8_t locked, const std::vector<VoterLine>& voters)
    {
        TestPeers::ByteWriter message;
        message.U8(80).U8(type).U8(locked).U8(static_cast<uint8_t>(voters.size()));
        for (const VoterLine& voter : voters) message.WideString(voter.name).U8(voter.state);
        Receive(message.Take());
        Tick();
    }
    // The labels after the question: name and state texts with their colours.
    std::vector<std::pair<std::wstring, uint32_t>> Lines() const
    {
        std::vector<std::pair<std::wstring, uint32_t>> lines;
        // The question can be among the labels too, so it is left out by address. Each voter then
        // gives two entries, name before state, so four voters make eight.
        for (UI::Control* child : window_->Children().List())
            if (auto* label = dynamic_cast<UI::AdvancedLabel*>(child); label != nullptr && label != window_->Question())
                lines.emplace_back(label->GetText(), label->GetForegroundColour());
        return lines;
    }
    void Click(const UI::Control& control)
    {
        // Lays the tree out first, since a rebuilt button has no settled position until then and
        // the click is aimed at the control's centre.
        ui_->Root().Update(16);
        const Platform::Point at = input_->CentreOf(control);
        input_->ClickAt(at.x, at.y);
        ui_->Pump();
    }

    std::unique_ptr<UiTest::UiHarness> ui_;
    // Declared after the harness it refers to, so it is destroyed before it.
    std::unique_ptr<UiTest::UiDriver> input_;
    // Not owned: the root frame's child list deletes the window.
    UI::VoteWindow* window_ = nullptr;
    // Every line but the player's own.
    uint32_t kOtherColour = 0;
};

}  // namespace

TEST_F(Votes, AStateShowsTheQuestionTheVotersAndTwoButtons)
{
    State(1, 0, {{u"Anna", 2}, {u"Hero", 1}, {u"hero", 3}, {u"Bo", 9}});
    ASSERT_TRUE(window_->IsVisible());
    // If both colours were the same, the comparison below could not tell the player's line from
    // the others.
    ASSERT_NE(kOtherColour, 0xFF9FFBFBu);
    ASSERT_NE(window_->Question(), nullptr);
    EXPECT_EQ(window_->Question()->GetText(), L"Skip the boss for 1 Passive Skill Points?");
    const std::vector<std::pair<std::wstring, uint32_t>> expected{
        {L"Anna", kOtherColour},     {L"Accepted", kOtherColour},
        {L"Hero", 0xFF9FFBFBu},      {L"Undecided", 0xFF9FFBFBu},
        {L"hero", kOtherColour},     {L"Declined", kOtherColour},  // letter case counts
        {L"Bo", kOtherColour},       {L"", kOtherColour},          // a state without a row: no text
    };
    EXPECT_EQ(Lines(), expected);
    ASSERT_NE(window_->FirstButton(), nullptr);
    ASSERT_NE(window_->SecondButton(), nullptr);
    EXPECT_EQ(window_->FirstButton()->GetX(), 17.0f);
    EXPECT_EQ(window_->SecondButton()->GetX(), 623.0f);
    EXPECT_EQ(window_->FirstButton()->GetY(), 11.0f);
    EXPECT_TRUE(window_->FirstButton()->IsEnabled());
    EXPECT_TRUE(window_->SecondButton()->IsEnabled());
    EXPECT_EQ(window_->GetWidth(), 900.0f);
}

TEST_F(Votes, TheButtonsSendOneAndZero)
{
    State(2, 0, {{u"Hero", 1}});
    EXPECT_EQ(window_->Question()->GetText(), L"Run -5% faster?");
    // Empties what the session has sent so far, so that each comparison below sees the bytes of
    // one click alone.
    Sent();
    struct Case {
        bool first;
        uint8_t answer;
    } const cases[] = {{true, 1}, {false, 0}};
    for (const Case& c : cases) {
        Click(c.first ? *window_->FirstButton() : *window_->SecondButton());
        Tick();
        EXPECT_EQ(Sent(), (std::vector<uint8_t>{79, c.answer})) << c.first;
        // An answer does not close the window, which is what lets the loop go on to press the
        // second button.
        EXPECT_TRUE(window_->IsVisible());
    }
}

TEST_F(Votes, LockingDisablesBothButtons)
{
    // The 7 shows that any non-zero byte locks, and the 0 between two locked states shows that a
    // later message can enable the buttons again.
    for (uint8_t locked : {1, 0, 7}) {
        State(1, locked, {{u"Hero", 1}});
        EXPECT_EQ(window_->FirstButton()->IsEnabled(), locked == 0) << int(locked);
        EXPECT_EQ(window_->SecondButton()->IsEnabled(), locked == 0) << int(locked);
    }
}

TEST_F(Votes, EachStateReplacesTheLastAndTypeZeroHidesWithoutRebuilding)
{
    State(1, 0, {{u"Anna", 1}, {u"Bo", 1}});
    UI::Control* first = window_->FirstButton();
    State(1, 0, {{u"Cy", 2}});
    EXPECT_EQ(Lines(), (std::vector<std::pair<std::wstring, uint32_t>>{{L"Cy", kOtherColour},
                                                                       {L"Accepted", kOtherColour}}));
    const auto& children = window_->Children().List();
    EXPECT_EQ(std::find(children.begin(), children.end(), first), children.end());

    UI::Control* kept = window_->FirstButton();
    // The message names a new voter on purpose: had type 0 rebuilt the content, the first line
    // would read Dee and not Cy.
    State(0, 0, {{u"Dee", 1}});
    EXPECT_FALSE(window_->IsVisible());
    EXPECT_EQ(window_->FirstButton(), kept);  // the content stays as it was
    EXPECT_EQ(Lines().front().first, L"Cy");
}

TEST_F(Votes, ATypeWithoutARowHidesTheWindow)
{
    State(1, 0, {{u"Anna", 1}});
    // There are two vote type rows, so 3 is the first number past the end. Unlike type 0, which
    // keeps the old content, this also leaves the window without buttons.
    State(3, 0, {{u"Anna", 1}});
    EXPECT_FALSE(window_->IsVisible());
    EXPECT_EQ(window_->FirstButton(), nullptr);
}

TEST_F(Votes, AScreenResizeRebuildsTheSameContent)
{
    State(1, 0, {{u"Anna", 2}, {u"Hero", 1}});
    const auto before = Lines();
    const std::wstring question = window_->Question()->GetText();
    // The old button is marked: a rebuilt window has a new one (its address may be the
    // old one's again, so the mark tells them apart).
    ASSERT_NE(window_->FirstButton(), nullptr);
    window_->FirstButton()->SetName(L"beforeResize");
    // Raises the resize event by hand. No new message arrives, so the window has to rebuild from
    // the vote it remembers.
    window_->ScreenResized.Invoke(window_);
    ASSERT_NE(window_->FirstButton(), nullptr);
    EXPECT_NE(window_->FirstButton()->GetName(), L"beforeResize");
    EXPECT_EQ(Lines(), before);
    EXPECT_EQ(window_->Question()->GetText(), question);
    EXPECT_TRUE(window_->IsVisible());
}

TEST_F(Votes, BindingAnotherSessionHidesAndStopsListening)
{
    State(1, 0, {{u"Anna", 2}});
    window_->BindSession(nullptr);
    EXPECT_FALSE(window_->IsVisible());
    // The session still receives and handles this vote, but the window no longer follows it. The
    // line below therefore still finds Anna, from the last state seen while bound.
    State(1, 0, {{u"Bo", 2}});
    EXPECT_FALSE(window_->IsVisible());
    EXPECT_EQ(Lines().front().first, L"Anna");
}
