// The Public Parties tab over a session with a local player: keywords, order and empty
// texts; when the list asks for the parties; the watched entry's requests, its members,
// what a new list or the party's end does to it; the entry's labels, Join and spinner;
// and random orders of the server's list, party and closing messages.
#include "PartyFixture.h"

#include "ingameui/social/PublicPartyEntry.h"
#include "ingameui/social/PublicPartyList.h"
#include "ingameui/social/SocialWidgets.h"
#include "ingameui/windows/WindowConstants.h"
#include "ui/controls/CollapsableFrame.h"
#include "ui/controls/LayoutFrames.h"
#include "ui/controls/TextBox.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <random>

namespace {

using SocialTest::Joined;
using SocialTest::kLeader;
using SocialTest::kMember;
using SocialTest::kNotAMember;
using SocialTest::U32Hex;
namespace Id = Network::GameMessageId;
using Members = std::vector<std::pair<std::wstring, uint8_t>>;

// The defaults describe a party of two with levels 10 to 14, for tests that care only about the id
// and the description.
Network::PublicPartyRecord Summary(uint32_t id, const std::wstring& description, uint8_t members = 2,
                                   uint8_t from = 10, uint8_t to = 14)
{
    Network::PublicPartyRecord record;
    record.partyId = id;
    record.description = description;
    record.memberCount = members;
    record.levelFrom = from;
    record.levelTo = to;
    return record;
}

TEST(PartyKeywords, SplitAtSpacesTrimmedAndLowerCased)
{
    struct Case {
        const wchar_t* text;
        std::vector<std::wstring> keywords;
    };
    // Only the space separates: the tab in " a\tb " stays inside its keyword. Runs of spaces give
    // no empty keywords, so blank text gives none at all, and a repeated word is kept twice.
    const Case cases[] = {
        {L"Maps  lab", {L"maps", L"lab"}},
        {L"", {}},
        {L"   ", {}},
        {L"LAB", {L"lab"}},
        {L" a\tb ", {L"a\tb"}},
        {L"x y x", {L"x", L"y", L"x"}},
    };
    for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(UI::PartyKeywords(cases[i].text), cases[i].keywords) << i;
}

class PublicParties : public SocialTest::PartyHud {
protected:
    PublicParties()
    {
        SelectTab(Panel().PublicPartiesTab());
        Frame();
        // Selecting the tab and the first frame on screen each ask for the list. Both requests are
        // dropped here, so the tests start from a tab that is already showing.
        Take();
    }
    UI::PublicPartyList& List()
    {
        UI::PublicPartyList* list = Panel().PublicParties();
        EXPECT_NE(list, nullptr);
        return *list;
    }
    UI::TextBox& Keywords() { return Panel().PublicPartySearch().KeywordsBox(); }
    // The entries in list order: "description" when shown, "(description)" when hidden.
    std::vector<std::wstring> Listed()
    {
        std::vector<std::wstring> shown;
        // Filtered entries remain in the list at their sorted place and are only hidden, which is
        // why they are reported in brackets rather than left out.
        for (UI::PublicPartyEntry* entry : List().EntryList())
            shown.push_back(entry->IsVisible() ? entry->GetDescription() : L"(" + entry->GetDescription() + L")");
        return shown;
    }
    // "none" stands for a hidden label, so a case can tell that apart from any text the label
    // shows.
    std::wstring EmptyText() { return List().EmptyLabel().IsVisible() ? List().EmptyLabel().GetText() : L"none"; }
    UI::PublicPartyEntry& Entry(uint32_t id)
    {
        UI::PublicPartyEntry* entry = List().EntryById(id);
        EXPECT_NE(entry, nullptr) << id;
        return *entry;
    }
    std::vector<std::wstring> BarsOf(UI::PublicPartyEntry& entry)
    {
        std::vector<std::wstring> bars;
        // A character bar is reported by its account and any other control by its name, so the
        // waiting sign turns up as "spinner" among the members.
        for (UI::Control* child : entry.DetailsList().Children().List()) {
            if (auto* bar = dynamic_cast<UI::CharacterBar*>(child)) bars.push_back(bar->Account());
            else bars.push_back(child->GetName());
        }
        return bars;
    }
    std::wstring Prefix()
    {
        // The colour is looked up instead of written out, so the label tests hold whatever it is.
        // The value is split as alpha, red, green and blue: 0xFF102030 would give
        // "<colour:argb(255,16,32,48)>".
        const uint32_t c = UI::WindowColour(L"$numberColour");
        return L"<colour:argb(" + std::to_wstring(c >> 24) + L"," + std::to_wstring((c >> 16) & 0xFF) + L"," +
               std::to_wstring((c >> 8) & 0xFF) + L"," + std::to_wstring(c & 0xFF) + L")>";
    }
};

TEST_F(PublicParties, KeywordsFilterTheDescriptionsAndTheEmptyTextTells)
{
    PublicList({Summary(1, L"Maps and Lab runs"), Summary(2, L"lab only"), Summary(3, L"MAPS LAB"),
                Summary(4, L"Merciless maps")});
    struct Case {
        const char* name;
        std::wstring typed;
        std::vector<std::wstring> listed;
        std::wstring empty;
    };
    // Every keyword has to occur somewhere in the description, in any case: "lab only" fails "Maps
    // lab" because it has no "maps". Spaces alone give no keywords and so hide nothing, and the
    // box's own hint counts as no filter. The order is by code unit, so capitals come before "lab
    // only".
    const Case cases[] = {
        {"two keywords in any case", L"Maps  lab",
         {L"MAPS LAB", L"Maps and Lab runs", L"(Merciless maps)", L"(lab only)"}, L"none"},
        {"one keyword", L"lab", {L"MAPS LAB", L"Maps and Lab runs", L"(Merciless maps)", L"lab only"}, L"none"},
        {"spaces only", L"   ", {L"MAPS LAB", L"Maps and Lab runs", L"Merciless maps", L"lab only"}, L"none"},
        {"none matching", L"trade", {L"(MAPS LAB)", L"(Maps and Lab runs)", L"(Merciless maps)", L"(lab only)"},
         L"No matches found."},
        {"the placeholder", Panel().PublicPartySearch().Placeholder(),
         {L"MAPS LAB", L"Maps and Lab runs", L"Merciless maps", L"lab only"}, L"none"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Keywords().SetText(c.typed);
        EXPECT_EQ(Listed(), c.listed);
        EXPECT_EQ(EmptyText(), c.empty);
    }
    // An empty list whatever the keywords.
    for (const std::wstring typed : {L"lab", L""}) {
        Keywords().SetText(typed);
        PublicList({});
        // With no entries at all the label says that there are no parties, even while a keyword is
        // typed; "No matches found." is kept for a list whose entries are all hidden.
        EXPECT_EQ(Listed(), std::vector<std::wstring>{});
        EXPECT_EQ(EmptyText(), L"There are currently no public parties.");
        EXPECT_EQ(List().EmptyLabel().GetShadowColour(), 0xFF000000u);
    }
}

TEST_F(PublicParties, TheSearchBoxKeepsAtMost120CharactersAndEscapeRestoresItsHint)
{
    Keywords().SetText(std::wstring(300, L'k'));
    EXPECT_EQ(Keywords().GetText(), std::wstring(120, L'k'));
    // The filter takes the shortened text, not the 300 characters that were set.
    EXPECT_EQ(List().FilterText(), std::wstring(120, L'k'));
    UI::KeyEvent escape;
    escape.key = 27;
    Keywords().OnKeyDown(escape);
    // The key is left unhandled although the box has reacted to it, so that others can still act
    // on Escape.
    EXPECT_FALSE(escape.handled);
    EXPECT_EQ(Keywords().GetText(), Panel().PublicPartySearch().Placeholder());
    // The hint is visible in the box again, yet the filter is empty.
    EXPECT_EQ(List().FilterText(), L"");
}

TEST_F(PublicParties, DescriptionsSortByCodeUnitsAndEqualOnesKeepTheirOrder)
{
    PublicList({Summary(1, L"beta"), Summary(2, L"alpha"), Summary(3, L"Beta")});
    EXPECT_EQ(Listed(), (std::vector<std::wstring>{L"Beta", L"alpha", L"beta"}));
    // Prefixes, zero units, long shared beginnings and the highest unit.
    const std::vector<std::wstring> texts{L"abcde", std::wstring(L"ab\0", 3), L"abcd", L"ab", L"\xFFFF", L"abcdd",
                                          std::wstring(L"ab\0x", 4), L"", L"abcdda", L"b"};
    std::vector<Network::PublicPartyRecord> tricky;
    // The texts with a zero unit were built with an explicit length, since a plain literal would
    // end at the zero. Ids 20 to 29 keep every entry distinct.
    for (size_t i = 0; i < texts.size(); ++i) tricky.push_back(Summary(static_cast<uint32_t>(20 + i), texts[i]));
    PublicList(tricky);
    std::vector<std::wstring> sorted = texts;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(Listed(), sorted);
    // Equal descriptions must follow the order of arrival, and the second round moves party 7 to
    // the front while the same parties are already listed. "a first" comes last in the message and
    // still stands first.
    for (const std::vector<uint32_t>& order : {std::vector<uint32_t>{5, 6, 7}, std::vector<uint32_t>{7, 5, 6}}) {
        std::vector<Network::PublicPartyRecord> list;
        for (const uint32_t id : order) list.push_back(Summary(id, L"same"));
        list.push_back(Summary(1, L"a first"));
        PublicList(list);
        std::vector<uint32_t> ids;
        for (UI::PublicPartyEntry* entry : List().EntryList()) ids.push_back(entry->Id());
        std::vector<uint32_t> expected{1};
        expected.insert(expected.end(), order.begin(), order.end());
        EXPECT_EQ(ids, expected);
    }
}

TEST_F(PublicParties, TheListAsksOnSelectionAtOnceOnScreenAndEveryTenSeconds)
{
    const std::string ask = "41";   // message 65, no fields
    SelectTab(Panel().FriendsTab());
    Frame();
    Take();
    SelectTab(Panel().PublicPartiesTab());
    EXPECT_EQ(Take(), ask);   // the selection
    // The list was on screen before: its next time stands. Time passes in frames.
    std::vector<int> asked;
    // 260 frames of 100 ms make 26 seconds. Wherever in its ten seconds the timer stands at the
    // start, at least two requests fall into that time, so there is a gap to measure.
    for (int frame = 1; frame <= 260; ++frame) {
        Frame(100);
        if (Take() == ask) asked.push_back(frame);
    }
    ASSERT_GE(asked.size(), 2u);
    // Ten seconds are 100 of these frames; one frame either way is allowed for rounding to whole
    // frames.
    for (size_t i = 1; i < asked.size(); ++i) EXPECT_NEAR(asked[i] - asked[i - 1], 100, 1);
    // Never while another tab shows.
    SelectTab(Panel().FriendsTab());
    Take();
    // Thirty seconds, three full periods, so a timer still running behind the other tab would show
    // itself.
    for (int frame = 0; frame < 300; ++frame) Frame(100);
    EXPECT_EQ(Take(), "");
    // Nor while the panel is hidden.
    SelectTab(Panel().PublicPartiesTab());
    Take();
    Panel().SetVisible(false);
    for (int frame = 0; frame < 300; ++frame) Frame(100);
    EXPECT_EQ(Take(), "");
}

// Built on the plain party fixture, because the PublicParties constructor already uses up the
// list's first showing.
class FirstShowing : public SocialTest::PartyHud {};

TEST_F(FirstShowing, TheListAsksAtSelectionAndAtOnceOnItsFirstUpdate)
{
    SelectTab(Panel().PublicPartiesTab());
    EXPECT_EQ(Take(), "41");
    // The selection has asked once already. The first update on screen asks a second time, and
    // only then does the ten-second wait begin, so the two seconds below bring nothing.
    Frame();
    EXPECT_EQ(Take(), "41");
    Frame(2000);
    EXPECT_EQ(Take(), "");
}

TEST_F(PublicParties, OpeningAnEntryWatchesItAndOnlyOneIsOpen)
{
    PublicList({Summary(0x0A, L"alpha"), Summary(0x0B, L"beta")});
    EXPECT_TRUE(Press(Entry(0x0A), UI::kMouseLeft));
    EXPECT_TRUE(Entry(0x0A).IsExpanded());
    // Watching a party is a request with its id; the same request with id 0 ends the watch.
    EXPECT_EQ(Take(), U32Hex(Id::kPublicPartyJoinRequest, 0x0A));
    EXPECT_EQ(Session().PendingPartyId(), 0x0Au);
    // Opening the other closes the first: a stop, then the new watch.
    Press(Entry(0x0B), UI::kMouseLeft);
    EXPECT_FALSE(Entry(0x0A).IsExpanded());
    // The order matters: the stop has to go out before the new watch, since id 0 sent last would
    // end the watch just begun.
    EXPECT_EQ(Take(), Joined({U32Hex(Id::kPublicPartyJoinRequest, 0), U32Hex(Id::kPublicPartyJoinRequest, 0x0B)}));
    // A right click leaves it as it is.
    EXPECT_FALSE(Press(Entry(0x0B), UI::kMouseRight));
    EXPECT_TRUE(Entry(0x0B).IsExpanded());
    EXPECT_EQ(Take(), "");
    Press(Entry(0x0B), UI::kMouseLeft);
    EXPECT_EQ(Take(), U32Hex(Id::kPublicPartyJoinRequest, 0));
    // Closing the open entry by a second click clears the watched party as well, so session and
    // list agree again.
    EXPECT_EQ(Session().PendingPartyId(), 0u);
    // Leaving the tab closes an open entry.
    Press(Entry(0x0A), UI::kMouseLeft);
    Take();
    SelectTab(Panel().FriendsTab());
    EXPECT_FALSE(Entry(0x0A).IsExpanded());
    EXPECT_EQ(Take(), U32Hex(Id::kPublicPartyJoinRequest, 0));
}

TEST_F(PublicParties, TheSpinnerShowsUntilTheMembersArrive)
{
    PublicList({Summary(3, L"maps", 2, 20, 20)});
    UI::PublicPartyEntry& entry = Entry(3);
    // Equal lowest and highest levels are shown as the one number 20, not as a range.
    EXPECT_EQ(entry.LevelLabel().GetText(), L"level " + Prefix() + L"{20}");
    EXPECT_EQ(entry.PlayersLabel().GetText(), L"players " + Prefix() + L"{2/6}");
    EXPECT_FALSE(entry.JoinButton().IsVisible());
    Press(entry, UI::kMouseLeft);
    // The entry knows only its summary so far, so a spinner holds the place of the members.
    EXPECT_EQ(BarsOf(entry), std::vector<std::wstring>{L"spinner"});
    EXPECT_TRUE(entry.JoinButton().IsVisible());
    EXPECT_TRUE(entry.JoinButton().IsEnabled());
    // Once the members are here, the labels follow them instead of the summary. Their known levels
    // are 40, 12, 20 and 5, so the range becomes 5-40 and the count goes from 2 to 4. The bars
    // keep the order of the message.
    Party(3, L"maps", kNotAMember, {{L"LeaAcc", kLeader}, {L"AnnaAcc", kMember}, {L"BoAcc", kMember},
                                    {L"CyAcc", kMember}});
    EXPECT_EQ(BarsOf(entry), (std::vector<std::wstring>{L"LeaAcc", L"AnnaAcc", L"BoAcc", L"CyAcc"}));
    EXPECT_EQ(entry.PlayersLabel().GetText(), L"players " + Prefix() + L"{4/6}");
    EXPECT_EQ(entry.LevelLabel().GetText(), L"level " + Prefix() + L"{5-40}");
    // Closed and opened again: the last members, no spinner.
    Press(entry, UI::kMouseLeft);
    Press(entry, UI::kMouseLeft);
    EXPECT_EQ(BarsOf(entry).size(), 4u);
    // Drops the stop and the new watch from closing and reopening, leaving only the join to be
    // checked.
    Take();
    Click(entry.JoinButton());
    EXPECT_EQ(Take(), U32Hex(Id::kJoinParty, 3));
}

TEST_F(PublicParties, TheOwnPartysJoinIsDisabled)
{
    // Own index 0 points at the first member, Hero, which makes party 8 the local player's own.
    Party(8, L"ours", 0, {{L"HeroAcc", kLeader}, {L"AnnaAcc", kMember}});
    // Selected again after the party message, so the check does not depend on which tab the panel
    // shows by then.
    SelectTab(Panel().PublicPartiesTab());
    PublicList({Summary(8, L"ours"), Summary(9, L"theirs")});
    EXPECT_FALSE(Entry(8).JoinButton().IsEnabled());
    EXPECT_TRUE(Entry(9).JoinButton().IsEnabled());
}

TEST_F(PublicParties, AListArrivingKeepsTheOpenEntryAndTheEndOfItsPartyRemovesIt)
{
    PublicList({Summary(3, L"maps"), Summary(4, L"lab")});
    // Only the open entry survives a list without its party. The closed ones follow the list:
    // party 5 arrives here with one list and is gone with the next.
    Press(Entry(3), UI::kMouseLeft);
    Party(3, L"maps", kNotAMember, {{L"LeaAcc", kLeader}, {L"AnnaAcc", kMember}});
    Take();
    // The new list no longer holds party 3 and renames party 4.
    PublicList({Summary(4, L"lab two"), Summary(5, L"new")});
    Frame();
    EXPECT_EQ(Listed(), (std::vector<std::wstring>{L"lab two", L"maps", L"new"}));
    EXPECT_TRUE(Entry(3).IsExpanded());
    EXPECT_EQ(BarsOf(Entry(3)), (std::vector<std::wstring>{L"LeaAcc", L"AnnaAcc"}));
    // Keeping the entry open across a new list neither stops the watch nor asks for it again.
    EXPECT_EQ(Take(), "");
    // A member's record forgotten meanwhile: the kept entry drops that bar at the next list.
    Forget(L"AnnaAcc");
    PublicList({Summary(4, L"lab two")});
    EXPECT_EQ(BarsOf(Entry(3)), std::vector<std::wstring>{L"LeaAcc"});
    // Message 64 for the watched party: its entry goes.
    Gone(Id::kInvitationGone, 3);
    // The check for the removed entry comes after a frame has passed.
    Frame();
    EXPECT_EQ(Listed(), std::vector<std::wstring>{L"lab two"});
    EXPECT_EQ(List().EntryById(3), nullptr);
}

TEST_F(PublicParties, AnEntryListedAgainStandsAsANewEntryWould)
{
    // Rounds of new descriptions, counts and levels over the same parties (one
    // description long enough to take a second line, one entry opened and closed
    // between rounds): each entry's line matches an entry made anew from its summary.
    std::wstring longText;
    // Sixty times nine characters, 540 in all, enough to wrap the description.
    for (int i = 0; i < 60; ++i) longText += L"maps lab ";
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(round);
        std::vector<Network::PublicPartyRecord> list;
        for (uint32_t id = 1; id <= 4; ++id) {
            // The long text moves between parties: party 3 has it in round 0, party 2 in round 1,
            // parties 1 and 4 in round 2, and party 3 again in round 3. Lines therefore have to
            // grow and to shrink back.
            const std::wstring text = (id + static_cast<uint32_t>(round)) % 3 == 0 ? longText : L"party " + std::to_wstring(id * 10 + round);
            // The count changes only every second round, because round / 2 is a whole-number
            // division, and stays between 1 and 6. The upper level alternates between 10 and 11,
            // so the level label switches between a single number and a range.
            list.push_back(Summary(id, text, static_cast<uint8_t>(1 + (round / 2 + id) % 6), 10, static_cast<uint8_t>(10 + round % 2)));
        }
        PublicList(list);
        if (round == 1) {
            // Party 2 has the long description in this round, so opening and closing it also
            // covers a wrapped line. The next list must undo whatever that left behind.
            Press(Entry(2), UI::kMouseLeft);
            Press(Entry(2), UI::kMouseLeft);
        }
        for (const Network::PublicPartyRecord& summary : list) {
            UI::PublicPartyEntry& kept = Entry(summary.partyId);
            // A separate entry made from the same summary serves as the measure, so the test needs
            // no fixed positions or sizes.
            UI::PublicPartyEntry fresh(&Session(), summary);
            const auto same = [](const UI::Control& a, const UI::Control& b) {
                return a.GetPosition() == b.GetPosition() && a.GetSize() == b.GetSize() && a.IsVisible() == b.IsVisible();
            };
            EXPECT_TRUE(same(kept.DescriptionLabel(), fresh.DescriptionLabel())) << summary.partyId;
            EXPECT_TRUE(same(kept.PlayersLabel(), fresh.PlayersLabel())) << summary.partyId;
            EXPECT_TRUE(same(kept.LevelLabel(), fresh.LevelLabel())) << summary.partyId;
            EXPECT_TRUE(same(kept.HeaderLine(), fresh.HeaderLine())) << summary.partyId;
            // Hidden on a closed line (an opened one's button stays where it was centred).
            EXPECT_FALSE(kept.JoinButton().IsVisible());
            EXPECT_EQ(kept.JoinButton().GetSize(), fresh.JoinButton().GetSize());
            EXPECT_EQ(kept.JoinButton().IsEnabled(), fresh.JoinButton().IsEnabled());
            EXPECT_TRUE(same(*kept.DescriptionLabel().GetParent(), *fresh.DescriptionLabel().GetParent())) << summary.partyId;
            EXPECT_EQ(kept.DescriptionLabel().GetText(), summary.description);
            EXPECT_EQ(kept.PlayersLabel().GetText(), fresh.PlayersLabel().GetText());
            EXPECT_EQ(kept.LevelLabel().GetText(), fresh.LevelLabel().GetText());
            EXPECT_EQ(kept.GetSize(), fresh.GetSize()) << summary.partyId;
        }
    }
}

TEST_F(PublicParties, ALaterSummaryOfTheSameIdTakesItsPlaceInTheMapAndBothAreListed)
{
    for (int round = 0; round < 2; ++round) {   // into an empty list, then over kept entries
        SCOPED_TRACE(round);
        // Two summaries share id 4. Both get a line of their own, but looking up the id finds the
        // later one, "a second", although sorting puts it first.
        PublicList({Summary(4, L"b first"), Summary(2, L"c other"), Summary(4, L"a second")});
        EXPECT_EQ(Listed(), (std::vector<std::wstring>{L"a second", L"b first", L"c other"}));
        EXPECT_EQ(Entry(4).GetDescription(), L"a second");
        EXPECT_EQ(Entry(2).GetDescription(), L"c other");
        EXPECT_EQ(List().EntryById(3), nullptr);
    }
    // The watched party's members reach the entry the map holds.
    Press(Entry(4), UI::kMouseLeft);
    // The message carries an empty description, and the entry must keep the one from its summary.
    Party(4, L"", kNotAMember, {{L"LeaAcc", kLeader}});
    EXPECT_EQ(BarsOf(Entry(4)), std::vector<std::wstring>{L"LeaAcc"});
    EXPECT_EQ(Entry(4).GetDescription(), L"a second");
    // The empty list drops every closed entry, including the other one with id 4; only the open
    // one stays.
    PublicList({});
    EXPECT_EQ(Listed(), std::vector<std::wstring>{L"a second"});
    EXPECT_EQ(List().EntryById(2), nullptr);
}

TEST_F(PublicParties, AClosedEntryListedAgainShowsTheNewSummaryAndForgetsItsMembers)
{
    PublicList({Summary(3, L"maps", 2, 20, 20), Summary(4, L"lab", 1, 5, 9), Summary(8, L"ours", 2, 1, 2),
                Summary(9, L"gone")});
    // Party 3 opened, its members received, closed again; then the player joins party 8.
    Press(Entry(3), UI::kMouseLeft);
    Party(3, L"maps", kNotAMember, {{L"LeaAcc", kLeader}, {L"AnnaAcc", kMember}, {L"BoAcc", kMember}});
    Press(Entry(3), UI::kMouseLeft);
    // Closing alone keeps the members. It is the next list that must clear them.
    ASSERT_EQ(BarsOf(Entry(3)).size(), 3u);
    // Noted before the player joins party 8, so that the disabled button later is known to come
    // from the membership.
    EXPECT_TRUE(Entry(8).JoinButton().IsEnabled());
    Party(8, L"ours", 0, {{L"HeroAcc", kLeader}, {L"AnnaAcc", kMember}});
    SelectTab(Panel().PublicPartiesTab());
    Take();

    // One list covers every way an entry can go: party 3 changes, 4 stays the same, 8 is now the
    // player's own, 6 is new and 9 is missing.
    PublicList({Summary(3, L"zz maps again", 5, 30, 41), Summary(4, L"lab", 1, 5, 9), Summary(8, L"ours", 2, 1, 2),
                Summary(6, L"new", 1, 7, 7)});
    Frame();
    EXPECT_EQ(Listed(), (std::vector<std::wstring>{L"lab", L"new", L"ours", L"zz maps again"}));
    EXPECT_EQ(List().EntryById(9), nullptr);
    // Party 3 has to show the summary's count and its levels 30 to 41, not the three members
    // received before. Party 8 can no longer be joined because the player is in it.
    const struct {
        uint32_t id;
        std::wstring description, players, level;
        bool joinable;
    } cases[] = {
        {3, L"zz maps again", L"{5/6}", L"{30-41}", true},
        {4, L"lab", L"{1/6}", L"{5-9}", true},
        {8, L"ours", L"{2/6}", L"{1-2}", false},
        {6, L"new", L"{1/6}", L"{7}", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        UI::PublicPartyEntry& entry = Entry(c.id);
        EXPECT_EQ(entry.GetDescription(), c.description);
        EXPECT_EQ(entry.PlayersLabel().GetText(), L"players " + Prefix() + c.players);
        EXPECT_EQ(entry.LevelLabel().GetText(), L"level " + Prefix() + c.level);
        EXPECT_EQ(entry.JoinButton().IsEnabled(), c.joinable);
        EXPECT_FALSE(entry.IsExpanded());
        EXPECT_FALSE(entry.JoinButton().IsVisible());
        EXPECT_EQ(BarsOf(entry), std::vector<std::wstring>{});
        // The stored members must be gone too, not just their bars, or opening the entry would
        // show the old ones instead of waiting.
        EXPECT_EQ(entry.Details().members.size(), 0u);
    }
    // Opened again, party 3 waits for its members like a new entry.
    Press(Entry(3), UI::kMouseLeft);
    EXPECT_EQ(BarsOf(Entry(3)), std::vector<std::wstring>{L"spinner"});
    // Exactly one request: the list that arrived in between sent nothing for party 3.
    EXPECT_EQ(Take(), U32Hex(Id::kPublicPartyJoinRequest, 3));
    Press(Entry(3), UI::kMouseLeft);
    Take();

    // A later summary of an equal id takes the map's place and both are listed.
    PublicList({Summary(4, L"b twin"), Summary(4, L"a twin"), Summary(6, L"new")});
    EXPECT_EQ(Listed(), (std::vector<std::wstring>{L"a twin", L"b twin", L"new"}));
    EXPECT_EQ(Entry(4).GetDescription(), L"a twin");
    // From two entries with the same id down to one: neither the list nor the lookup may hold on
    // to the other twin.
    PublicList({Summary(4, L"one again")});
    EXPECT_EQ(Listed(), std::vector<std::wstring>{L"one again"});
    EXPECT_EQ(Entry(4).GetDescription(), L"one again");
}

TEST_F(PublicParties, RandomOrdersOfListsPartiesAndClosingsKeepTheListWhole)
{
    // The fixed seed repeats the same walk in every run of a build, so a failing step number can
    // be reproduced.
    std::mt19937 random(20261216);
    // The fixture introduces all of these but DeeAcc, who stays unknown until a step happens to
    // introduce it, so parties also hold members without a record.
    const std::vector<std::wstring> accounts{L"AnnaAcc", L"BoAcc", L"CyAcc", L"LeaAcc", L"DeeAcc"};
    const auto pick = [&](uint32_t n) { return static_cast<uint32_t>(random() % n); };
    for (int step = 0; step < 600; ++step) {
        // Six numbered steps and, for the seventh value, a frame, so updates fall between messages
        // at irregular distances.
        switch (pick(7)) {
        case 0: {   // 66 with some of parties 1-6
            std::vector<Network::PublicPartyRecord> list;
            for (uint32_t id = 1; id <= 6; ++id)
                if (pick(2) == 0) list.push_back(Summary(id, L"party " + std::to_wstring(pick(3))));
            PublicList(list);
            break;
        }
        case 1: {   // 62 for a party, often the watched one
            // Half the time the message is for the watched party, whose id is 0 while none is
            // open. Otherwise a random id from 1 to 6 may well belong to a closed entry or to
            // none.
            const uint32_t id = pick(2) == 0 ? Session().PendingPartyId() : 1 + pick(6);
            Members members;
            // Between none and three members, and the same account may come up twice.
            for (uint32_t n = pick(4); n > 0; --n) members.push_back({accounts[pick(5)], kMember});
            Party(id, L"", kNotAMember, members);
            break;
        }
        case 2: Gone(Id::kInvitationGone, pick(2) == 0 ? Session().PendingPartyId() : 1 + pick(6)); break;
        case 3: Forget(accounts[pick(5)]); break;
        case 4: Know(accounts[pick(5)], L"Char" + std::to_wstring(pick(9)), 1 + pick(90)); break;
        case 5: {
            // A copy of the entry pointers is taken before the press. The check for an empty list
            // also keeps pick from dividing by zero.
            const std::vector<UI::PublicPartyEntry*> entries = List().EntryList();
            if (!entries.empty()) Press(*entries[pick(static_cast<uint32_t>(entries.size()))], UI::kMouseLeft);
            break;
        }
        default: Frame(); break;
        }
        int open = 0;
        for (UI::PublicPartyEntry* entry : List().EntryList()) {
            open += entry->IsExpanded() ? 1 : 0;
            // The entry's own state and its details frame must agree after every step, whichever
            // message came last.
            ASSERT_EQ(entry->IsExpanded(), !entry->DetailsFrame().IsCollapsed()) << "step " << step;
            // The list and the lookup must match: each listed entry's id has to be found. The
            // entry found may be another one with an equal id, so only the ids are compared.
            const UI::PublicPartyEntry* mapped = List().EntryById(entry->Id());
            ASSERT_NE(mapped, nullptr) << "step " << step;
            ASSERT_EQ(mapped->Id(), entry->Id()) << "step " << step;
            for (UI::Control* bar : entry->DetailsList().Children().List())
                if (auto* member = dynamic_cast<UI::CharacterBar*>(bar)) member->Refresh();
        }
        // At most one open entry, since the session watches a single party at a time.
        ASSERT_LE(open, 1) << "step " << step;
        const UI::PublicPartyEntry* expanded = List().FindExpandedEntry();
        if (expanded != nullptr) {
            // An open entry must be the watched one. With none open the watched id is not checked.
            ASSERT_EQ(Session().PendingPartyId(), expanded->Id()) << "step " << step;
        }
    }
}

}  // namespace
