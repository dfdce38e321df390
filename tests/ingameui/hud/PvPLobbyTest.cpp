// The PvP lobby windows over a session without a socket: the rows of the match list with
// the reasons a match cannot be joined, joining and cancelling, and the matchmaking
// status with its Cancel.
#include "ingameui/hud/PvPLobby.h"

#include "BarePlayer.h"
#include "HudFixture.h"
#include "PlayerState.h"
#include "objects/Player.h"
#include "objects/types/ComponentLookup.h"
#include "ui/controls/ClickableFrame.h"
#include "ui/controls/ControlListBox.h"
#include "ui/controls/Label.h"
#include "ui/controls/Popup.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using TestSessions::Bytes;

// The same value is defined as the UI's title colour constant and compared with the text runs, so
// a run matches only if the window really uses that constant.
constexpr uint32_t kTitleColour = 0xFFC0A060u;

// Supplies the art, constants and local player that the lobby windows need. The tests then drive
// the windows through their own methods and button events, and read what goes out through Sent().
class PvPLobby : public HudTest::HudFixture {
protected:
    PvPLobby()
    {
        const std::wstring sheet = L"Art/Pvp.dds";
        UI::RegisterImageDefinition(L"Art/2DArt/UIImages/HUD/PvPMatchRowBackground", sheet, 0, 0, 672, 58);
        UI::RegisterImageDefinition(L"Art/2DArt/UIImages/NPC/speechbar", sheet, 0, 0, 600, 58);
        UI::RegisterImageDefinition(L"Art/2DArt/UIImages/NPC/divider", sheet, 0, 0, 600, 12);
        for (const wchar_t* part : {L"ScrollbarTrack", L"ScrollbarThumbTop", L"ScrollbarThumbMiddle", L"ScrollbarThumbBottom",
                                    L"ScrollbarUp", L"ScrollbarDown", L"CompactScrollbarUp", L"CompactScrollbarDown",
                                    L"CompactScrollbarEnd"})
            UI::RegisterImageDefinition(std::wstring(L"Art/2DArt/UIImages/") + part, sheet, 0, 0, 16, 16);
        // Three states times three parts registers nine pieces, from GenericButtonNormalLeft to
        // GenericButtonPressedRight.
        for (const wchar_t* state : {L"Normal", L"Hover", L"Pressed"})
            for (const wchar_t* part : {L"Left", L"Middle", L"Right"})
                UI::RegisterImageDefinition(std::wstring(L"Art/2DArt/UIImages/Buttons/GenericButton") + state + part,
                                            sheet, 0, 0, 16, 32);
        UI::DefineColourConstant(L"$globalTitleTextColour", kTitleColour);
        UI::DefineNumberConstant(L"$buttonWidth", 150.0f);
        // The order matters: the factory is registered and the .ot file written before
        // GetGameObjectType resolves the type, and Join needs that type to create the local
        // player.
        ot_.Registry().Emplace<Game::SimpleComponentFactory<TestObjects::BarePlayerType>>();
        Write("Metadata/Member.ot", L"version 2 extends \"nothing\" BaseEvents { no_serialise = true } Player { }");
        memberType_ = Game::GetGameObjectType(L"Metadata/Member", resources_, reg_);
        local_ = &Join(L"Hero");
        Assign(*local_);
        // Level L from (L - 1) x 1000 experience.
        for (uint32_t level = 0; level < levels_.size(); ++level) levels_[level] = level * 1000;
        // This stores a pointer, not a copy, so levels_ has to stay in place for as long as a test
        // asks for the player's level.
        Local().Type().thresholds = &levels_;
    }

    // Creates a named player and flushes the pending objects, so that it is in the world before
    // the caller names it in SetParty.
    Game::GameObject& Join(const std::wstring& name)
    {
        Game::GameObject& object = Game::GameObject::CreateLocal(world_, memberType_);
        TestObjects::ReadPlayerState(PlayerOf(object), name, 0);
        world_.GetObjectManager().FlushPending();
        return object;
    }
    // The result is dereferenced unchecked, so the object must have a Player component, as those
    // made from memberType_ do.
    static Game::Player& PlayerOf(Game::GameObject& object)
    {
        return *Game::GetPlayerComponent(object);
    }
    Game::Player& Local() { return PlayerOf(*local_); }

    static std::wstring Tooltip(const UI::Control& row)
    {
        const auto* popup = dynamic_cast<const UI::Popup*>(row.GetTooltipPart(1));
        return popup != nullptr ? popup->GetText() : L"<none>";
    }

    Game::GameObjectTypeHandle memberType_;
    Game::GameObject* local_ = nullptr;
    Data::ExperienceThresholds levels_{};
};

// Builds a record from the fields the join check and the rows depend on; any other field keeps the
// record's default.
Network::PvpMatchRecord Match(std::wstring name, uint32_t queued, uint16_t party, uint16_t cap, uint8_t difficulty)
{
    Network::PvpMatchRecord match;
    match.name = std::move(name);
    match.playersQueued = queued;
    match.maxPartySize = party;
    match.levelCap = cap;
    match.difficulty = difficulty;
    return match;
}

}  // namespace

TEST_F(PvPLobby, AMatchThatCannotBeJoinedSaysWhyInAFixedOrder)
{
    // party counts the other members without the local player, and reasons holds one letter per
    // failed check: L for level, D for difficulty, P for party size.
    struct Case {
        Network::PvpMatchRecord match;
        int32_t level;
        bool completed;
        uint32_t party;
        std::wstring reasons;
    };
    // The local player takes a place too: 3 others fit a maximum of 4, while 4 others make 5 and
    // fail. With 0xFFFFFFFF others, adding one in 32 bits would give 0 and wrongly fit, which the
    // last case rules out.
    const Case cases[] = {
        {Match(L"a", 0, 1, 0, 0), 90, true, 0, L""},                 // no cap, no difficulty, alone
        {Match(L"a", 0, 1, 10, 0), 10, false, 0, L""},               // the cap itself is allowed
        {Match(L"a", 0, 1, 10, 0), 11, false, 0, L"L"},
        {Match(L"a", 0, 4, 0, 1), 5, true, 3, L"D"},
        {Match(L"a", 0, 4, 0, 2), 5, true, 4, L"DP"},
        {Match(L"a", 0, 4, 0, 3), 5, true, 3, L""},                  // only difficulties 1 and 2 restrict
        {Match(L"a", 0, 0, 1, 1), 2, true, 0, L"LDP"},
        {Match(L"a", 0, 0xFFFF, 0, 0), 1, false, 0xFFFFFFFF, L"P"},  // no wrap-around of the party count
    };
    for (const Case& c : cases) {
        const UI::PvPJoinCheck check = UI::CheckPvPMatch(c.match, c.level, c.completed, c.party);
        // Letters are added in the order L, D, P, so one string comparison covers the three flags
        // and shows which of them differ.
        std::wstring failed;
        if (!check.levelOk) failed += L"L";
        if (!check.difficultyOk) failed += L"D";
        if (!check.partyOk) failed += L"P";
        EXPECT_EQ(failed, c.reasons) << c.match.levelCap << ' ' << c.level << ' ' << int(c.match.difficulty);
        EXPECT_EQ(check.CanJoin(), c.reasons.empty());
    }
    // With the three checks failed at once, the text has to list every reason, one to a line, in
    // the order level, difficulty, team.
    UI::PvPJoinCheck all;
    all.levelOk = all.difficultyOk = all.partyOk = false;
    EXPECT_EQ(UI::PvPJoinBlockedText(all), L"You cannot join this PvP match because:\n- Your level is too high\n- You "
                                           L"have already completed the current difficulty\n- Your team is too large");
}

TEST_F(PvPLobby, TheListBuildsARowPerMatchAndJoinsTheThirdByItsIndex)
{
    // The server's player state: difficulties 1 and 2 completed (bit 27 of each flag
    // set's first word), with another flag of difficulty 1 beside it.
    std::vector<uint8_t> flags(3 * Data::QuestFlagSetBytes);
    // Offsets 64 and 128 start the flag sets of difficulties 1 and 2. In a little-endian word, bit
    // 3 of byte 3 is bit 3 x 8 + 3 = 27, hence the 0x08 at +3; the 0x01 at +0 is the unrelated
    // flag.
    flags[64 + 0] = 0x01;
    flags[64 + 3] = 0x08;
    flags[128 + 3] = 0x08;
    TestObjects::ReadPlayerState(Local(), L"Hero", 0, 1, flags);
    // 9500 lies between the thresholds 9000 and 10000, which is level 10: above the cap of 5 used
    // below and under the cap of 20.
    Local().SetExperience(9500);
    ASSERT_EQ(Local().Level(), 10);
    Join(L"Mira");
    // With Mira the team is two strong, too large for a maximum of 1 but just fitting a maximum of
    // 2.
    SetParty({L"Hero", L"Mira"});

    UI::PvPMatchList list;
    EXPECT_EQ(list.GetWidth(), 701.0f);
    list.SetSession(session_.get());
    // Open Arena has no cap or difficulty and room for 6. Novice Duel fails three times: level 10
    // over 5, difficulty 1 completed, 2 players over 1. Brawl passes on level and team size and
    // fails only on difficulty 2.
    list.SetMatches({Match(L"Open Arena", 4, 6, 0, 0), Match(L"Novice Duel", 2, 1, 5, 1),
                     Match(L"<b>{Brawl", 9, 2, 20, 2)});
    list.Rebuild();
    ASSERT_EQ(list.List().GetItemCount(), 3);

    struct Row {
        std::wstring name, cap, queue;
        bool canJoin;
        std::wstring tooltip;
    };
    // A cap of 0 shows as a dash, and the name that looks like markup must come back from its
    // label unchanged.
    const Row rows[] = {
        {L"Open Arena", L"-", L"4", true, L"<none>"},
        {L"Novice Duel", L"5", L"2", false,
         L"You cannot join this PvP match because:\n- Your level is too high\n- You have already completed the current "
         L"difficulty\n- Your team is too large"},
        {L"<b>{Brawl", L"20", L"9", false, L"You cannot join this PvP match because:\n- You have already completed the "
                                           L"current difficulty"},
    };
    float height = 0.0f;
    for (uint32_t i = 0; i < 3; ++i) {
        UI::PvPMatchRow* row = list.Row(i);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->Index(), i);
        EXPECT_EQ(row->NameLabel().GetText(), rows[i].name) << i;
        EXPECT_EQ(row->LevelCapLabel().GetText(), rows[i].cap) << i;
        EXPECT_EQ(row->QueueLabel().GetText(), rows[i].queue) << i;
        EXPECT_EQ(row->JoinButton().IsEnabled(), rows[i].canJoin) << i;
        // A row that cannot be joined is dimmed to half brightness as well as having its button
        // disabled.
        EXPECT_EQ(row->GetBrightness(), rows[i].canJoin ? 1.0f : 0.5f) << i;
        EXPECT_EQ(Tooltip(*row), rows[i].tooltip) << i;
        EXPECT_FLOAT_EQ(row->JoinButton().GetWidth(), 0.158f * 574.0f);
        height += row->GetHeight();
    }
    // The list is exactly as high as its rows together, with no gap or padding between them.
    EXPECT_EQ(list.List().GetHeight(), height);
    // The divider and Cancel follow the list down.
    EXPECT_GE(list.CancelButton().GetY(), list.List().GetY() + height + 20.0f);

    // Joining the third: message 105 with index 2, and the list goes.
    list.SetVisible(true);
    // The earlier third match was blocked, so three joinable ones replace it. Rows are fetched
    // again through Row(2) after the rebuild rather than kept from before.
    list.SetMatches({Match(L"Open Arena", 4, 6, 0, 0), Match(L"Open Arena II", 4, 6, 0, 0),
                     Match(L"Open Arena III", 4, 6, 0, 0)});
    list.Rebuild();
    ASSERT_TRUE(list.Row(2)->JoinButton().IsEnabled());
    list.Row(2)->JoinButton().Clicked.Invoke(&list.Row(2)->JoinButton());
    // One byte of message id, 0x69 = 105, then the index in two bytes with the high byte first.
    EXPECT_EQ(Sent(), (Bytes{0x69, 0x00, 0x02}));
    EXPECT_FALSE(list.IsVisible());

    // Cancel ends the interaction only while shown and bound.
    list.CancelButton().Clicked.Invoke(&list.CancelButton());
    // Sent() returns only what went out since its last call, so the join message checked above
    // does not show up here.
    EXPECT_TRUE(Sent().empty());
    list.SetVisible(true);
    list.CancelButton().Clicked.Invoke(&list.CancelButton());
    EXPECT_EQ(Sent(), Bytes{46});
    EXPECT_FALSE(list.IsVisible());
    list.SetSession(nullptr);
    // The list is shown again so that the missing session is the only thing left to stop Cancel.
    // JoinMatch is called directly for the same reason.
    list.SetVisible(true);
    list.CancelButton().Clicked.Invoke(&list.CancelButton());
    list.JoinMatch(0);
    EXPECT_TRUE(Sent().empty());
}

TEST_F(PvPLobby, TheMatchmakingStatusNamesTheMatchAndTheOtherPlayers)
{
    struct Case {
        uint32_t others;
        std::wstring text;
    };
    // Only a count of exactly 1 takes the singular wording, which also lacks "in party." and the
    // full stop; 0 uses the plural.
    for (const Case& c : {Case{1, L"Finding match for Duel...\n1 other player"},
                          Case{3, L"Finding match for Duel...\n3 other players in party."},
                          Case{0, L"Finding match for Duel...\n0 other players in party."}}) {
        const UI::ColouredText status = UI::MatchmakingStatusText(L"Duel", c.others, kTitleColour);
        EXPECT_EQ(status.text, c.text) << c.others;
        // The name and the count in the title colour.
        EXPECT_EQ(status.runs, (std::vector<UI::ColouredRun>{{18, 4, kTitleColour}, {26, 1, kTitleColour}})) << c.others;
    }

    UI::MatchmakingWindow window;
    // Hidden first, so that the later change to visible can only come from SetStatus.
    window.SetVisible(false);
    // Nothing without a session.
    window.SetStatus(L"Duel", 1);
    EXPECT_FALSE(window.IsVisible());
    EXPECT_EQ(window.StatusLabel().GetText(), L"");
    window.SetSession(session_.get());
    window.SetStatus(L"Duel", 1);
    EXPECT_TRUE(window.IsVisible());
    // The label's own text carries the colour markup, so the readable wording is compared through
    // GetPlainText.
    EXPECT_EQ(window.StatusLabel().GetPlainText(), L"Finding match for Duel...\n1 other player");
    EXPECT_EQ(window.CancelButton().GetWidth(), 170.0f);
    // A server name shows as the characters it has, whatever it holds, in the title colour.
    for (const std::wstring name : {L"<bold>{x} <colour:argb(1,2,3)>{", L"<b>{x}", L"a}b"}) {
        window.SetStatus(name, 2);
        EXPECT_EQ(window.StatusLabel().GetPlainText(), L"Finding match for " + name + L"...\n2 other players in party.");
        std::vector<UI::MarkupRun> runs;
        std::wstring plain;
        // Parsing the label's text again shows how the name was really formatted, which the plain
        // text alone cannot tell.
        window.StatusLabel().GetFormatter()->Parse(runs, plain, window.StatusLabel().GetText());
        ASSERT_GE(runs.size(), 2u);
        // Run 0 is the 18 characters of lead text and run 1 the name. Positions count plain
        // characters, so "a}b" has length 3 however it is escaped in the markup.
        EXPECT_EQ(runs[1].start, 18u);
        EXPECT_EQ(runs[1].length, name.size());
        EXPECT_EQ(runs[1].colour, kTitleColour);
    }

    // Cancel leaves the queue (message 103) and leaves the window to its owner.
    window.CancelButton().Clicked.Invoke(&window.CancelButton());
    // The exact match also shows that none of the SetStatus calls above sent a message.
    EXPECT_EQ(Sent(), Bytes{103});
    EXPECT_TRUE(window.IsVisible());
}
