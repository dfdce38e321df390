// The character selection on the real pre-game state, after the login road against a
// loopback login server: the list panel, its entry list and the screen's requests.
#include "pregame/CharacterEntryList.h"
#include "pregame/CharacterSelectList.h"
#include "pregame/PreGameStates.h"

#include "LoopbackLoginServer.h"
#include "data/BackendErrors.h"
#include "ingameui/social/SocialWidgets.h"
#include "ingameui/hud/MessageList.h"
#include "platform/Text.h"
#include "platform/Window.h"
#include "settings/GameConfig.h"
#include "settings/options/OptionsPanel.h"
#include "support/PreGameHarness.h"
#include "support/TestSupport.h"
#include "ui/ImageReference.h"
#include "ui/InputEvents.h"
#include "ui/controls/ClickableFrame.h"
#include "ui/controls/ComboBox.h"
#include "ui/controls/Label.h"
#include "ui/controls/LayoutFrames.h"
#include "ui/controls/Picture.h"
#include "ui/controls/TextBox.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <thread>

namespace {

using TestPeers::LoopbackPeer;
using Tools::PreGameHarness;
namespace LoginScripts = TestPeers::LoginScripts;
using States::CharacterEntryList;
using States::CharacterSelectList;

// The Windows virtual-key codes of the up and down arrows, the form in which OnArrowKey reads a
// key.
constexpr int32_t kUp = 0x26;
constexpr int32_t kDown = 0x28;

// Runs the real pre-game screens in a harness. H() runs frames and feeds keys, Select() and
// Panel() reach the live screen, and LogIn() brings the state from the login screen to a filled
// selection. The tests share nothing through the fixture itself: each gets a new harness. The
// working directory and GameConfig are process-wide, which is why the constructor sets both and
// the destructor puts the directory back.
class CharacterSelect : public ::testing::Test {
protected:
    CharacterSelect() : previous_(std::filesystem::current_path())
    {
        // The directory has to be the sample content before the harness is built, and stay so
        // while it lives, since the content is found by relative paths such as
        // Art/2DArt/UIImages/Loading.
        std::filesystem::current_path(TestSupport::SourceDir() / "content/files");
        harness_ = std::make_unique<PreGameHarness>();
        // GameConfig is one object for the whole process, so the setting is fixed before Enter()
        // rather than taken from whatever an earlier test left.
        Settings::GameConfig::Instance().SetRememberPassword(false);
        harness_->Enter();
        H().Frame();
    }
    ~CharacterSelect() override
    {
        // Members are destroyed only after the destructor's body. Without this explicit reset the
        // harness would be torn down after the directory had already been changed back.
        harness_.reset();
        std::filesystem::current_path(previous_);
    }
    PreGameHarness& H() { return *harness_; }
    States::SelectCharacterState& Select() { return H().SelectCharacter(); }
    // Dereferences the state's panel without a check, so it may be called only once the selection
    // screen has built it. LogIn() tests the pointer first for that reason.
    CharacterSelectList& Panel() { return *Select().Panel(); }
    std::wstring Top() { return H().Manager().Top()->GetName(); }
    bool RunUntil(const std::function<bool()>& done) { return H().RunUntil(done); }
    void Char(Platform::WPARAM character) { H().Char(character); }
    // Logs in through the login screen against the peer, then waits for the lists.
    void LogIn(uint16_t port)
    {
        // The fields are set directly, but the login itself starts as a person starts it, with
        // Enter (13). The port must be set before that key, because it names the peer's listening
        // port, which differs from run to run.
        States::LoginState& login = H().Login();
        login.GatewayBox()->TextField()->SetText(L"Loopback");
        login.UsernameBox()->SetText(L"tester");
        login.PasswordBox()->SetText(L"secret");
        login.SetLoginPort(std::to_wstring(port));
        Char(13);
        // The pointer is tested first, so Panel() is not called before the panel exists. The
        // spinner hides when the characters are filled in; a league list sent behind them may
        // still be on its way when this returns.
        ASSERT_TRUE(RunUntil([&] { return Select().Panel() && !Panel().LoadingSpinner()->IsVisible(); }));
    }
    std::vector<std::wstring> Log()
    {
        // Copies the texts, so that the result stays valid while later frames add to the log.
        std::vector<std::wstring> texts;
        for (const auto& entry : H().PreGame().MessageLog()->Entries()) texts.push_back(entry.line->TextLabel().GetText());
        return texts;
    }

    std::filesystem::path previous_;
    std::unique_ptr<PreGameHarness> harness_;
};

// A panel of its own in the pre-game state's root, filled as the screen fills it.
class SelectPanel : public CharacterSelect {
protected:
    SelectPanel()
    {
        // The panel is released to the area's children, and panel_ is only a borrowed pointer to
        // it. It is good as long as harness_ stands, so a test on this fixture must not reset the
        // harness and then go on using panel_.
        auto panel = std::make_unique<CharacterSelectList>();
        panel_ = panel.get();
        H().PreGame().SecondSubStateArea()->Children().Append(panel.release());
        panel_->SetVisible(true);
    }
    void Key(int32_t key)
    {
        // Calls the handler directly with no sender, so keyboard focus plays no part. The handled
        // flag is expected even when the selection cannot move, as at either end of the list.
        UI::KeyEvent event;
        event.key = key;
        panel_->OnArrowKey(nullptr, &event);
        EXPECT_TRUE(event.handled) << key;
    }
    std::vector<bool> Shown()
    {
        // One flag for each row in list order, hidden rows included, so that position i always
        // speaks of row i.
        std::vector<bool> shown;
        for (int32_t i = 0; i < panel_->Entries()->Count(); ++i) shown.push_back(panel_->Row(i)->IsVisible());
        return shown;
    }
    // A choice in the league box, as a person makes it.
    void Choose(const std::wstring& league)
    {
        // The item is set first and the event raised after it, so that whatever listens to the box
        // already reads the new choice.
        ASSERT_TRUE(panel_->LeagueBox()->SelectItemByText(league));
        panel_->LeagueBox()->SelectionChanged.Invoke();
    }
    CharacterSelectList* panel_ = nullptr;
};

// The defaults let a test name only what it checks. Class 3 leads to the intelligence icon in the
// portrait test, and 200 is a class without a portrait.
Network::CharacterEntry Character(const wchar_t* name, const wchar_t* league, uint32_t level = 1, uint8_t classIndex = 1)
{
    Network::CharacterEntry entry;
    entry.name = name;
    entry.league = league;
    entry.level = level;
    entry.classIndex = classIndex;
    return entry;
}

// A flags value of 1 is what makes the panel draw the league's rows in the hardcore colour; 0 is a
// normal league.
Network::LeagueEntry League(const wchar_t* name, uint32_t flags = 0)
{
    Network::LeagueEntry league;
    league.name = name;
    league.flags = flags;
    return league;
}

}  // namespace

// The road: 15 asks for the lists, 13 and 16 fill the panel with the last played row
// selected; Enter sends 8 behind the waiting overlay; a refusal (9) pops it and keeps
// the selection; Enter again sends 8 again and the ticket (12) hands over to play.
TEST_F(CharacterSelect, TheRoadSelectsTheLastPlayedRowPlaysItAgainAfterARefusalAndHandsTheTicketOver)
{
    // The script's steps write into this object while the peer runs, so it is declared before the
    // peer and thereby destroyed after it.
    TestPeers::LoginServerState server;
    // The last argument is the last played index. It is 5 with only two rows, so the selection is
    // held to the last one: index 1, Bo.
    const TestPeers::Bytes characters = TestPeers::CharacterList(
        {{u"Ann", u"Standard", 0, 12, 0, 2}, {u"Bo", u"Hardcore", 0, 40, 0, 3}}, 5);
    // Every byte is different: the largest is 63 * 3 = 189, which still fits in eight bits. A
    // shifted, cut or repeated key block would therefore fail the comparison at the end.
    const std::array<uint8_t, 64> keys = [] {
        std::array<uint8_t, 64> block{};
        for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<uint8_t>(i * 3);
        return block;
    }();
    // The refusal takes a while, so that a press meanwhile meets the waiting overlay.
    TestPeers::ScriptStep refusal = LoginScripts::Await(server, 8, {TestPeers::ResultMessage(9, 2)});
    refusal.delayMs = 400;
    // The steps are played in order, so the first 8 meets the delayed refusal and the second 8 the
    // ticket.
    LoopbackPeer peer(TestPeers::Script{
        LoginScripts::AwaitKeyExchange(server), LoginScripts::AwaitLogin(server, {}, 0),
        LoginScripts::Await(server, 15, {characters, TestPeers::LeagueList({{u"Standard", u"", 0}, {u"Hardcore", u"", 1}})}),
        refusal,
        LoginScripts::Await(server, 8, {TestPeers::InstanceTicket(77, 3, 6112, keys)}), LoginScripts::AwaitClose()});
    LogIn(peer.Port());
    ASSERT_EQ(Panel().Entries()->Count(), 2);
    EXPECT_EQ(Panel().Entries()->SelectedIndex(), 1);
    EXPECT_EQ(Select().GetSelectedCharacterName(), L"Bo");
    EXPECT_EQ(Panel().Row(1)->LeagueLabel()->GetText(), L"Hardcore League");
    EXPECT_EQ(Panel().Row(1)->LeagueLabel()->GetForegroundColour(), States::CharacterSelectEntry::kHardcoreLeagueColour);
    EXPECT_EQ(Panel().Row(0)->LeagueLabel()->GetForegroundColour(), States::CharacterSelectEntry::kNormalLeagueColour);
    // rfind from position 0 can match only at the very start, so this is a prefix test. The text
    // after the level is left open.
    EXPECT_EQ(Panel().Row(0)->DescriptionLabel()->GetText().rfind(L"Level 12 ", 0), 0u);
    EXPECT_TRUE(Panel().PlayButton()->IsEnabled());

    Char(13);
    EXPECT_EQ(Top(), L"WaitingState");
    // The waiting overlay takes the keys: a second Enter sends nothing more.
    Char(13);
    ASSERT_TRUE(RunUntil([&] { return Top() == L"SelectCharacterState"; }));
    // Read after the refusal has come back. Two entries here would mean that the Enter pressed
    // under the overlay had reached the server as well.
    EXPECT_EQ(server.requested.size(), 1u);
    const std::wstring refused = Data::GetBackendErrorText(2);
    // The overlay's end and the log line are awaited separately, so the test does not depend on
    // both happening in the same frame. The log puts "> " before the server's text.
    ASSERT_TRUE(RunUntil([&] {
        const auto log = Log();
        return std::find(log.begin(), log.end(), L"> " + refused) != log.end();
    }));
    // The refusal must not move the selection, or the next Enter would ask for another character
    // than Bo.
    EXPECT_EQ(Panel().Entries()->SelectedIndex(), 1);

    Char(13);
    ASSERT_TRUE(RunUntil([&] { return !H().InGame().received.empty(); }));
    EXPECT_EQ(server.requested, (std::vector<std::u16string>{u"Bo", u"Bo"}));
    const auto& received = H().InGame().received.front();
    EXPECT_EQ(received.ticket, 77u);
    EXPECT_EQ(received.areaHash, 3u);
    EXPECT_EQ(received.characterName, L"Bo");
    EXPECT_EQ(received.keyBlock, keys);
    EXPECT_TRUE(received.withLogin);
    // One state on the stack means that the pre-game states were replaced, not covered, by the
    // game.
    EXPECT_EQ(H().Manager().StackSize(), 1u);
    EXPECT_EQ(Top(), L"InGameState");
    // The login connection went along with the handover, and the peer's last step waits for it to
    // close. It is dropped here so that Finish() can end.
    H().InGame().login.reset();
    EXPECT_EQ(peer.Finish(), "");
}

// Both lists in one frame are applied in one update, characters first; an empty list
// pushes the creation screen with the league choice ("Default" for "[Show All]").
TEST_F(CharacterSelect, ListsOfOneFrameAreAppliedTogetherAndAnEmptyListPushesTheCreation)
{
    // The last field is the loading label's text after the fill: cleared when there are rows, the
    // hint for creating a character when there are none.
    const struct {
        const char* what;
        std::vector<TestPeers::PeerCharacter> characters;
        std::wstring top;
        std::wstring loading;
    } cases[] = {
        {"two characters", {{u"Ann", u"Standard"}, {u"Bo", u"Standard"}}, L"SelectCharacterState", L""},
        {"none", {}, L"CreateCharacterState", CharacterSelectList::kEmpty},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The old harness is destroyed before the new one is made. The assignment alone would
        // build the second while the first was still alive.
        harness_.reset();
        harness_ = std::make_unique<PreGameHarness>();
        harness_->Enter();
        H().Frame();
        TestPeers::LoginServerState server;
        // Both lists are given as the answer to one request, so that they reach the client
        // together.
        LoopbackPeer peer(TestPeers::Script{
            LoginScripts::AwaitKeyExchange(server), LoginScripts::AwaitLogin(server, {}, 0),
            LoginScripts::Await(server, 15,
                                {TestPeers::CharacterList(c.characters, 0), TestPeers::LeagueList({{u"Standard", u"", 0}})}),
            LoginScripts::AwaitClose(20000, true)});
        LogIn(peer.Port());
        EXPECT_EQ(Panel().Entries()->Count(), static_cast<int32_t>(c.characters.size()));
        EXPECT_EQ(Panel().LoadingLabel()->GetText(), c.loading);
        EXPECT_EQ(Top(), c.top);
        // With characters the leagues came in the same update; without, in the next.
        if (c.characters.empty()) H().Frame();
        // The box holds "[Show All]" and the one league, hence 2, while the creation screen is
        // given the leagues alone, hence 1.
        EXPECT_EQ(Panel().LeagueBox()->items.size(), 2u);
        EXPECT_EQ(H().CreateCharacter().League(), L"Default");
        EXPECT_EQ(H().CreateCharacter().Leagues().size(), 1u);
        // Destroying the harness closes the client's connection, which the peer's last step waits
        // for.
        harness_.reset();
        peer.Finish();
    }
}

// Enter plays nothing while the options are open; Escape closes them, a second returns
// to the login screen.
TEST_F(CharacterSelect, EscapeClosesTheOptionsFirstThenReturnsToTheLoginScreen)
{
    TestPeers::LoginServerState server;
    // No league list is sent here. LogIn() still returns, because it waits only for the
    // characters.
    LoopbackPeer peer(TestPeers::Script{
        LoginScripts::AwaitKeyExchange(server), LoginScripts::AwaitLogin(server, {}, 0),
        LoginScripts::Await(server, 15, {TestPeers::CharacterList({{u"Ann", u"Standard"}}, 0)}),
        LoginScripts::AwaitClose(20000, true)});
    LogIn(peer.Port());
    H().Click(*Panel().OptionsButton());
    ASSERT_TRUE(H().PreGame().Options()->IsVisible());
    Char(13);
    EXPECT_EQ(Top(), L"SelectCharacterState");
    Char(27);
    EXPECT_FALSE(H().PreGame().Options()->IsVisible());
    EXPECT_EQ(Top(), L"SelectCharacterState");
    Char(27);
    H().Frame();
    EXPECT_EQ(Top(), L"LoginState");
    // Asked only at the end, so that it covers the Enter pressed under the options as well: no
    // play request may have been recorded at any time.
    EXPECT_TRUE(server.requested.empty());
    // The harness is still alive here, so an empty result also shows that going back to the login
    // screen closed the connection by itself.
    EXPECT_EQ(peer.Finish(), "");
}

// The rows, the league filter and the buttons.
TEST_F(SelectPanel, FillsRowsSelectsTheLastPlayedAndFiltersByLeague)
{
    // Bo is the only row outside Standard, so that filter hides exactly the middle row.
    const std::vector<Network::CharacterEntry> three = {Character(L"Ann", L"Standard"), Character(L"Bo", L"Hardcore"),
                                                        Character(L"Cy", L"Standard")};
    // The selected index and the name are separate results. When the filter hides the selected
    // row, the index stays on it but the name is empty: with Bo at 1 and Standard chosen, selected
    // is 1 and name is "".
    const struct {
        const char* what;
        int32_t lastPlayed;
        const wchar_t* league;   // chosen after the fill (null: none)
        int32_t selected;
        std::vector<bool> shown;
        std::wstring name;       // GetSelectedCharacterName
        std::wstring filter;
    } cases[] = {
        {"last played", 1, nullptr, 1, {true, true, true}, L"Bo", L"Default"},
        {"past the end selects the last", 9, nullptr, 2, {true, true, true}, L"Cy", L"Default"},
        {"none keeps the first", -1, nullptr, 0, {true, true, true}, L"Ann", L"Default"},
        {"a league that keeps the selected", 2, L"Standard", 2, {true, false, true}, L"Cy", L"Standard"},
        {"a league that hides the selected", 1, L"Standard", 1, {true, false, true}, L"", L"Standard"},
        {"back to all", 1, CharacterSelectList::kShowAll, 1, {true, true, true}, L"Bo", L"Default"},
    };
    panel_->FillLeagues({League(L"Standard"), League(L"Hardcore", 1)});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        panel_->FillCharacters(three, c.lastPlayed);
        if (c.league) Choose(c.league);
        EXPECT_EQ(panel_->Entries()->SelectedIndex(), c.selected);
        EXPECT_EQ(Shown(), c.shown);
        EXPECT_EQ(panel_->GetSelectedCharacterName(), c.name);
        EXPECT_EQ(panel_->GetLeagueFilter(), c.filter);
        // An empty name stands for "nothing to act on", so the buttons must be enabled exactly
        // when there is a name.
        EXPECT_EQ(panel_->PlayButton()->IsEnabled(), !c.name.empty());
        EXPECT_EQ(panel_->DeleteButton()->IsEnabled(), !c.name.empty());
        EXPECT_FALSE(panel_->LoadingSpinner()->IsVisible());
        // GetLeague() gives the bare league name, which the filter compares, not the label's text
        // with " League" after it.
        EXPECT_EQ(panel_->Row(1)->GetLeague(), L"Hardcore");
        // The league choice belongs to the panel and not to its rows, so it is put back before the
        // next case fills the panel.
        Choose(CharacterSelectList::kShowAll);
    }
}

TEST_F(SelectPanel, ARefreshedLeagueListKeepsAChoiceThatStillExistsAndRecoloursTheRows)
{
    // Here the characters come before the leagues, the order in which the server sends them. The
    // rows must therefore be coloured again when the leagues arrive.
    panel_->FillCharacters({Character(L"Ann", L"Standard"), Character(L"Bo", L"Event")}, 0);
    // Before any league list, no league counts as hardcore.
    EXPECT_EQ(panel_->Row(1)->LeagueLabel()->GetForegroundColour(), States::CharacterSelectEntry::kNormalLeagueColour);
    panel_->FillLeagues({League(L"Standard"), League(L"Event", 1)});
    EXPECT_EQ(panel_->Row(1)->LeagueLabel()->GetForegroundColour(), States::CharacterSelectEntry::kHardcoreLeagueColour);
    Choose(L"Event");
    EXPECT_EQ(Shown(), (std::vector<bool>{false, true}));

    // The cases build on each other. The first finds Event chosen from above and must keep it
    // although its place in the list has changed; the second takes Event away, so the choice falls
    // back to all and Ann's row returns.
    const struct {
        const char* what;
        std::vector<Network::LeagueEntry> leagues;
        std::wstring chosen;
        std::vector<bool> shown;
    } cases[] = {
        {"still there", {League(L"Event", 1), League(L"Standard")}, L"Event", {false, true}},
        {"gone", {League(L"Standard")}, CharacterSelectList::kShowAll, {true, true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        panel_->FillLeagues(c.leagues);
        EXPECT_EQ(panel_->LeagueBox()->GetSelectedText(), c.chosen);
        EXPECT_EQ(Shown(), c.shown);
    }
    // Event is no longer in the list, so nothing marks it as hardcore and Bo's row goes back to
    // the normal colour.
    EXPECT_EQ(panel_->Row(1)->LeagueLabel()->GetForegroundColour(), States::CharacterSelectEntry::kNormalLeagueColour);
}

TEST_F(SelectPanel, ArrowKeysStepThroughHiddenRowsAndStopAtBothEnds)
{
    panel_->FillLeagues({League(L"Standard"), League(L"Hardcore", 1)});
    panel_->FillCharacters({Character(L"Ann", L"Standard"), Character(L"Bo", L"Hardcore"), Character(L"Cy", L"Standard")}, 0);
    Choose(L"Standard");
    // Each step goes on from the one before, starting at row 0. Up stays at 0; down reaches 1, the
    // hidden Bo, where Play is disabled; down reaches 2 and a further down stays there; two ups
    // lead back through 1 to 0.
    const struct {
        int32_t key;
        int32_t selected;
        bool play;
    } steps[] = {{kUp, 0, true}, {kDown, 1, false}, {kDown, 2, true}, {kDown, 2, true}, {kUp, 1, false}, {kUp, 0, true}};
    for (const auto& step : steps) {
        Key(step.key);
        EXPECT_EQ(panel_->Entries()->SelectedIndex(), step.selected);
        EXPECT_EQ(panel_->PlayButton()->IsEnabled(), step.play);
    }
    // Other keys are left alone.
    UI::KeyEvent other;
    other.key = 0x41;
    panel_->OnArrowKey(nullptr, &other);
    EXPECT_FALSE(other.handled);
}

TEST_F(SelectPanel, AnEmptyListSaysHowToCreateAndShowsTheTopFade)
{
    // Nothing has been filled yet, so these are the panel's own starting looks.
    EXPECT_EQ(panel_->LoadingLabel()->GetText(), CharacterSelectList::kLoading);
    EXPECT_TRUE(panel_->LoadingSpinner()->IsVisible());
    // While the list is awaited the loading picture turns with the UI clock, and the label
    // stands centred against it.
    auto& spinner = *panel_->LoadingSpinner();
    const auto& picture = spinner.Image().GetImage();
    const auto loading = UI::GetImageReference(L"Art/2DArt/UIImages/Loading");
    EXPECT_TRUE(picture.HasTexture());
    // The same texture object is expected, not merely an equal picture.
    EXPECT_EQ(picture.Texture().Get(), loading.Texture().Get());
    EXPECT_EQ(picture.Width(), loading.Width());
    EXPECT_GT(spinner.GetHeight(), 0.0f);
    // Two seconds must give twice the rate per second, so the angle depends on the time passed and
    // not on the number of frames.
    spinner.Update(2.0f, 0.0f);
    EXPECT_FLOAT_EQ(spinner.Image().GetRotation(), 2.0f * UI::LoadingSpinner::kRadiansPerSecond);
    EXPECT_FLOAT_EQ(panel_->LoadingLabel()->GetY() + panel_->LoadingLabel()->GetHeight() / 2.0f,
                    spinner.GetY() + spinner.GetHeight() / 2.0f);
    // The last played index 0 names no row in an empty list. It must leave nothing selected, and
    // so no name and no Play.
    panel_->FillCharacters({}, 0);
    EXPECT_EQ(panel_->LoadingLabel()->GetText(), CharacterSelectList::kEmpty);
    EXPECT_FALSE(panel_->LoadingSpinner()->IsVisible());
    EXPECT_EQ(panel_->Entries()->Count(), 0);
    EXPECT_TRUE(panel_->TopFade()->IsVisible());
    EXPECT_FALSE(panel_->PlayButton()->IsEnabled());
    EXPECT_EQ(panel_->GetSelectedCharacterName(), L"");
}

TEST_F(SelectPanel, ALongNameIsDrawnSmallerButNotBelowTen)
{
    // The lengths are chosen by effect: two letters fit at the normal size, 60 wide ones need a
    // smaller font, and 400 already reach the floor, which 800 then prove by coming out the same.
    panel_->FillCharacters({Character(L"Al", L"Standard"), Character(std::wstring(60, L'W').c_str(), L"Standard"),
                            Character(std::wstring(400, L'W').c_str(), L"Standard"),
                            Character(std::wstring(800, L'W').c_str(), L"Standard")},
                           0);
    const uint16_t normal = panel_->Row(0)->NameLabel()->GetFont().PointSize();
    const uint16_t longer = panel_->Row(1)->NameLabel()->GetFont().PointSize();
    const uint16_t smallest = panel_->Row(2)->NameLabel()->GetFont().PointSize();
    EXPECT_LT(longer, normal);
    EXPECT_LT(smallest, longer);
    // The floor: a name twice as long is drawn no smaller.
    EXPECT_GE(smallest, 10);
    EXPECT_EQ(panel_->Row(3)->NameLabel()->GetFont().PointSize(), smallest);
}

// A class without a portrait of its own shows the unannounced one.
TEST_F(SelectPanel, PortraitsFollowTheClassWordElseTheUnannouncedOne)
{
    panel_->FillCharacters({Character(L"Ann", L"Standard", 1, 3), Character(L"Bo", L"Standard", 1, 200)}, 0);
    const UI::ImageReference unannounced = UI::GetImageReference(CharacterSelectList::kUnannounced);
    const UI::ImageReference intelligence = UI::GetImageReference(L"Art/2DArt/UIImages/Social/IconInt");
    // The pictures are told apart by their X alone.
    EXPECT_EQ(panel_->Row(0)->Portrait()->GetImage().X(), intelligence.X());
    EXPECT_EQ(panel_->Row(1)->Portrait()->GetImage().X(), unannounced.X());
    EXPECT_EQ(panel_->Row(1)->Portrait()->GetX(), 12.0f);
    EXPECT_EQ(panel_->Row(1)->Portrait()->GetY(), 6.0f);
}

// The entry list on its own.
TEST_F(SelectPanel, TheEntryListSelectsClampsAndCountsOnlyShownRows)
{
    CharacterEntryList& list = *panel_->Entries();
    std::vector<int32_t> changes;
    // The handler is given the index that was selected before the change, with -1 for none. The
    // new one has to be read from the list.
    list.SelectionChanged.AddFixed([&](int32_t before) { changes.push_back(before); });
    int activated = 0;
    list.Activated.AddFixed([&] { ++activated; });

    list.Select(3);   // an empty list: nothing
    EXPECT_EQ(list.SelectedIndex(), -1);
    list.AddEntry(0);
    // The first row added to an empty list selects itself, which is reported as a change from -1.
    // The nine rows added next leave the selection alone.
    EXPECT_EQ(changes, (std::vector<int32_t>{-1}));
    EXPECT_EQ(list.SelectedIndex(), 0);
    for (uint32_t i = 1; i < 10; ++i) list.AddEntry(i);
    EXPECT_EQ(changes.size(), 1u);
    // The scroll checks need ten rows to overflow the page, so a page of ten or more ends the test
    // here instead of failing further down for an unclear reason.
    const int32_t page = list.PageRows();
    ASSERT_GT(page, 0);
    ASSERT_LT(page, 10);
    EXPECT_EQ(list.VerticalBar()->maximum, 10);

    list.Select(50);
    EXPECT_EQ(list.SelectedIndex(), 9);
    list.ScrollIntoView();
    // The position is the number of shown rows above the page. With a page of 4, for example, the
    // last row is in view at 10 - 4 = 6, which shows rows 6 to 9.
    EXPECT_EQ(list.VerticalBar()->position, 10 - page);
    EXPECT_EQ(list.GetEntry(9)->control->GetBrightness(), 1.0f);
    EXPECT_EQ(list.GetEntry(0)->control->GetBrightness(), CharacterEntryList::kDimBrightness);
    EXPECT_EQ(list.GetEntry(0)->control->GetSaturation(), CharacterEntryList::kDimSaturation);

    // A hidden selected row keeps the selection and the scroll position; the range
    // counts the shown rows.
    list.Select(0);
    list.ScrollIntoView();
    EXPECT_EQ(list.VerticalBar()->position, 0);
    list.GetEntry(0)->control->SetVisible(false);
    EXPECT_EQ(list.VerticalBar()->maximum, 9);
    EXPECT_EQ(list.SelectedIndex(), 0);
    // Row 0 is selected but hidden. Were it still scrolled to, the position would go from 2 back
    // to 0.
    list.VerticalBar()->SetPosition(2);
    list.ScrollIntoView();
    EXPECT_EQ(list.VerticalBar()->position, 2);
    list.GetEntry(0)->control->SetVisible(true);

    // A press on the selected row changes nothing; on another row it selects it.
    UI::MouseEvent press;
    list.GetEntry(0)->control->MouseDown.Invoke(list.GetEntry(0)->control, &press);
    EXPECT_TRUE(press.handled);
    // Still one entry although Select(50) and Select(0) have moved the selection since: Select()
    // raises no SelectionChanged. The first AddEntry(), a press on another row and Clear() do
    // raise it, so code that calls Select() must update what depends on the selection itself.
    EXPECT_EQ(changes.size(), 1u);
    list.GetEntry(4)->control->MouseDown.Invoke(list.GetEntry(4)->control, &press);
    EXPECT_EQ(list.SelectedIndex(), 4);
    EXPECT_EQ(changes.back(), 0);
    list.GetEntry(4)->control->DoubleClick.Invoke(list.GetEntry(4)->control, &press);
    EXPECT_EQ(activated, 1);

    // Fewer rows than a page: the position stays 0.
    list.Clear();
    // Clear() reports the row that was selected, 4, and only then is the list ready to select its
    // first new row again.
    EXPECT_EQ(changes.back(), 4);
    EXPECT_EQ(list.SelectedIndex(), -1);
    list.AddEntry(0);
    list.AddEntry(1);
    list.VerticalBar()->SetPosition(1);
    list.Refresh();
    EXPECT_EQ(list.VerticalBar()->position, 0);
}

// Adding and selecting touch only the rows they change; every step leaves the rows, the
// shown counts and the scrollbar as a whole refresh would.
TEST_F(SelectPanel, EachAddAndSelectLeavesTheListAsAWholeRefreshDoes)
{
    CharacterEntryList& list = *panel_->Entries();
    // Everything that adding, selecting and hiding can change, gathered so that two moments
    // compare with one ==.
    struct Look {
        std::vector<std::pair<float, float>> rows;   // brightness, saturation
        std::vector<int32_t> before;                 // ShownBefore of every index and one past
        int32_t shown, maximum, position;
        bool operator==(const Look&) const = default;
    };
    const auto look = [&] {
        Look l{{}, {}, list.ShownCount(), list.VerticalBar()->maximum, list.VerticalBar()->position};
        // Goes one past the last row on purpose: ShownBefore(Count()) has no row behind it but
        // must equal the whole shown count.
        for (int32_t i = 0; i <= list.Count(); ++i) {
            if (i < list.Count())
                l.rows.emplace_back(list.GetEntry(i)->control->GetBrightness(), list.GetEntry(i)->control->GetSaturation());
            l.before.push_back(list.ShownBefore(i));
        }
        return l;
    };
    // Hides the row through its control and not through the list, so the list has to learn of it
    // from the control for its counts to stay right.
    const auto hidden = [&](int32_t i) { list.GetEntry(i)->control->SetVisible(false); };
    // The steps run on one list and each starts from what the last one left, so their order
    // matters. At the end there are twelve rows, the third still hidden and the sixth selected.
    const struct {
        const char* what;
        std::function<void()> step;
    } steps[] = {
        {"the first row", [&] { list.AddEntry(0); }},
        {"nine more", [&] { for (uint32_t i = 1; i < 10; ++i) list.AddEntry(i); }},
        {"the fourth selected", [&] { list.Select(3); }},
        {"the third and sixth hidden", [&] { hidden(2); hidden(5); }},
        {"a hidden row selected", [&] { list.Select(5); }},
        {"past the end", [&] { list.Select(40); }},
        {"scrolled to the selection", [&] { list.ScrollIntoView(); }},
        {"no selection", [&] { list.Select(-1); }},
        {"a row added with none selected", [&] { list.AddEntry(10); }},
        {"the sixth shown again and selected", [&] { list.GetEntry(5)->control->SetVisible(true); list.Select(5); }},
        {"a row added under the hidden one", [&] { list.AddEntry(11); }},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.what);
        s.step();
        // Taken before Refresh(), so it shows what the step alone has left behind.
        const Look now = look();
        int32_t shown = 0;
        for (int32_t i = 0; i <= list.Count(); ++i) {
            // The count is made anew from the rows' visibility. With the third and sixth of ten
            // hidden, before[3] is 2, before[6] is 4 and before[10] is 8.
            EXPECT_EQ(now.before[size_t(i)], shown) << i;
            if (i < list.Count() && list.GetEntry(i)->control->IsVisible()) ++shown;
        }
        EXPECT_EQ(now.shown, shown);
        list.Refresh();
        // A whole refresh must find nothing to correct. A difference means that the step missed a
        // row, a count or the scrollbar.
        EXPECT_TRUE(look() == now);
    }
    EXPECT_EQ(list.SelectedIndex(), 5);
    EXPECT_EQ(list.GetEntry(5)->control->GetBrightness(), 1.0f);
    EXPECT_EQ(list.GetEntry(0)->control->GetBrightness(), CharacterEntryList::kDimBrightness);
}

// Deletion: the warning names the selected character; Enter sends 6 (again while
// waiting); a refusal shows the server's text and enables the dialog; agreement closes
// it and the list the server sends next replaces the rows.
TEST_F(CharacterSelect, DeletionNamesTheCharacterSendsItsNameAndTheNextListReplacesTheRows)
{
    TestPeers::LoginServerState server;
    TestPeers::ScriptStep refusal = LoginScripts::Await(server, 6, {TestPeers::ResultMessage(7, 2)});
    refusal.delayMs = 300;
    // Three requests with three outcomes: the first is refused after a delay, the second gets no
    // answer at all, and the third is agreed to, with the shorter list right behind.
    LoopbackPeer peer(TestPeers::Script{
        LoginScripts::AwaitKeyExchange(server), LoginScripts::AwaitLogin(server, {}, 0),
        LoginScripts::Await(server, 15, {TestPeers::CharacterList({{u"Ann", u"Standard"}, {u"Bo", u"Standard"}}, 0)}),
        refusal, LoginScripts::Await(server, 6, {}),
        LoginScripts::Await(server, 6, {TestPeers::ResultMessage(7, 0), TestPeers::CharacterList({{u"Bo", u"Standard"}}, 0)}),
        LoginScripts::AwaitClose(20000, true)});
    LogIn(peer.Port());
    // No league list came: every row is shown.
    EXPECT_TRUE(Panel().Row(1)->IsVisible());
    H().Click(*Panel().DeleteButton());
    ASSERT_EQ(Top(), L"DeleteCharacterState");
    // The reference is kept beyond the dialog's closing, because the last checks look at the state
    // once more.
    auto& deletion = dynamic_cast<States::DeleteCharacterState&>(*H().Manager().Top());
    ASSERT_NE(deletion.WarningLabel(), nullptr);
    EXPECT_EQ(deletion.WarningLabel()->GetText(), L"Delete character\n\"Ann\"?");
    EXPECT_FALSE(Panel().IsVisible());

    Char(13);
    // The frame is disabled while the answer is out, yet Enter still sends, as the third request
    // below shows.
    EXPECT_FALSE(deletion.MainFrame()->IsEnabled());
    const std::wstring refused = Data::GetBackendErrorText(2);
    ASSERT_TRUE(RunUntil([&] { return deletion.MessageLabel()->GetText() == refused; }));
    EXPECT_TRUE(deletion.MainFrame()->IsEnabled());
    EXPECT_EQ(Top(), L"DeleteCharacterState");

    Char(13);
    EXPECT_EQ(deletion.MessageLabel()->GetText(), States::DeleteCharacterState::kAwaiting);
    // The second request stays unanswered, so the dialog is still waiting when this Enter sends
    // the third.
    Char(13);
    // The agreement closes the dialog and the list changes the rows. They are two messages, so
    // both conditions are awaited together.
    ASSERT_TRUE(RunUntil([&] { return Top() == L"SelectCharacterState" && Panel().Entries()->Count() == 1; }));
    EXPECT_TRUE(Panel().IsVisible());
    EXPECT_EQ(Select().GetSelectedCharacterName(), L"Bo");
    EXPECT_EQ(server.requested, (std::vector<std::u16string>{u"Ann", u"Ann", u"Ann"}));
    // The state object outlives its time on the stack, but its frame does not: it must be gone
    // once the dialog has closed.
    EXPECT_EQ(deletion.MainFrame(), nullptr);
    // Closes the connection, so that the peer's last step can end before Finish() asks for its
    // result.
    harness_.reset();
    EXPECT_EQ(peer.Finish(), "");
}

// Escape while the answer is awaited closes the dialog at once; the late answer changes
// nothing on the selection.
TEST_F(CharacterSelect, EscapeWhileADeletionIsAwaitedClosesTheDialog)
{
    TestPeers::LoginServerState server;
    // The server agrees to the deletion but sends no new list after it, so Ann's row has to stay.
    TestPeers::ScriptStep late = LoginScripts::Await(server, 6, {TestPeers::ResultMessage(7, 0)});
    late.delayMs = 300;
    LoopbackPeer peer(TestPeers::Script{
        LoginScripts::AwaitKeyExchange(server), LoginScripts::AwaitLogin(server, {}, 0),
        LoginScripts::Await(server, 15, {TestPeers::CharacterList({{u"Ann", u"Standard"}}, 0)}), late,
        LoginScripts::AwaitClose(20000, true)});
    LogIn(peer.Port());
    H().Click(*Panel().DeleteButton());
    ASSERT_EQ(Top(), L"DeleteCharacterState");
    Char(13);
    Char(27);
    H().Frame();
    EXPECT_EQ(Top(), L"SelectCharacterState");
    H().Run(600);
    EXPECT_EQ(Top(), L"SelectCharacterState");
    EXPECT_EQ(Panel().Entries()->Count(), 1);
    // The frames above take no real time: the peer may read the request only now.
    ASSERT_TRUE(RunUntil([&] { return server.requestedCount > 0; }));
    EXPECT_EQ(Top(), L"SelectCharacterState");
    EXPECT_EQ(server.requested, (std::vector<std::u16string>{u"Ann"}));
    harness_.reset();
    EXPECT_EQ(peer.Finish(), "");
}
