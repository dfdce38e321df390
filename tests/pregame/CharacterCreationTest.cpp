// The character creation on the real pre-game state: the name box's limit, the league
// box and its password frame, choosing a class with the mouse, the voices, and the
// request and its answers against a loopback login server.
#include "pregame/CharacterEntryList.h"
#include "pregame/CharacterSelectList.h"
#include "pregame/PreGameStates.h"

#include "LoopbackLoginServer.h"
#include "Resource/ResourceManager.h"
#include "audio/StreamedSound.h"
#include "data/BackendErrors.h"
#include "data/CharacterTables.h"
#include "items/CharacterTables.h"
#include "platform/Clipboard.h"
#include "platform/Text.h"
#include "platform/Window.h"
#include "settings/GameConfig.h"
#include "support/PreGameHarness.h"
#include "support/TestSupport.h"
#include "ui/UIRoot.h"
#include "ui/controls/ComboBox.h"
#include "ui/controls/Label.h"
#include "ui/controls/TextBox.h"
#include "ui/layout/UiConstants.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

using States::CreateCharacterState;
using TestPeers::LoopbackPeer;
using Tools::PreGameHarness;
namespace LoginScripts = TestPeers::LoginScripts;

constexpr float kAudioFrame = 0.1f;

Network::LeagueEntry OfferedLeague(const wchar_t* name, uint32_t flags = 0, const wchar_t* text = L"")
{
    Network::LeagueEntry league;
    league.name = name;
    league.text = text;
    league.flags = flags;
    return league;
}

class CharacterCreation : public ::testing::Test {
protected:
    CharacterCreation() : previous_(std::filesystem::current_path())
    {
        std::filesystem::current_path(TestSupport::SourceDir() / "content/files");
        harness_ = std::make_unique<PreGameHarness>();
        Settings::GameConfig::Instance().SetRememberPassword(false);
        harness_->Enter();
        H().Frame();
    }
    ~CharacterCreation() override
    {
        harness_.reset();
        std::filesystem::current_path(previous_);
    }
    PreGameHarness& H() { return *harness_; }
    CreateCharacterState& Create() { return H().CreateCharacter(); }
    std::wstring Top() { return H().Manager().Top()->GetName(); }
    // The screen pushed over the login screen, its leagues applied.
    void Open(const std::wstring& league = L"Default", std::vector<Network::LeagueEntry> leagues = {OfferedLeague(L"Default")})
    {
        Create().SetLeagues(league, leagues);
        App::PushState(H().Manager(), H().Manager().GetState(CreateCharacterState::kName));
        H().Frame();
        ASSERT_EQ(Top(), CreateCharacterState::kName);
        ASSERT_NE(Create().NameBox(), nullptr);
    }
    // Frames as the game runs them: mix, one stream pass, one device update, one update;
    // until `done` holds, when given.
    void Hear(double seconds, const std::function<bool()>& done = {})
    {
        Audio::AudioDevice& device = H().Audio();
        std::vector<int16_t> samples(size_t(Audio::AudioDevice::kLoopbackRate * kAudioFrame) * 2);
        for (double heard = 0; heard < seconds - 1e-6; heard += kAudioFrame) {
            device.Render(samples);
            device.RunStreamPass(kAudioFrame);
            device.Update(kAudioFrame);
            H().Frame(static_cast<uint32_t>(kAudioFrame * 1000));
            if (done && done()) return;
        }
    }
    // The mouse over the middle of a control, as the window reports it.
    void MoveOver(const UI::Control& control)
    {
        const UI::RectF rect = control.GetScreenRect();
        Platform::PostMouse(&H().Window(), Platform::WM_MOUSEMOVE, 0, int((rect.left + rect.right) / 2),
                            int((rect.top + rect.bottom) / 2));
        H().Frame();
    }
    void MoveTo(int x, int y)
    {
        Platform::PostMouse(&H().Window(), Platform::WM_MOUSEMOVE, 0, x, y);
        H().Frame();
    }
    void ClickAt(int x, int y)
    {
        Platform::PostClick(&H().Window(), x, y);
        H().Frame();
    }
    std::wstring ClassText(uint32_t characterClass, bool description)
    {
        const auto table = Data::GetCharactersTable(Resource::GetDefaultResourceManager());
        const auto row = table->FindById(Items::CharacterClassPath(characterClass));
        if (!row) return {};
        return std::wstring(description ? row->Description : row->Name);
    }
    std::wstring TextOf(const UI::Control* control)
    {
        return control ? const_cast<UI::Control*>(control)->GetTextInterface()->GetText() : std::wstring();
    }
    std::vector<std::string> BackdropCalls(const char* prefix)
    {
        std::vector<std::string> calls;
        for (const std::string& call : H().Backdrop().calls)
            if (call.rfind(prefix, 0) == 0) calls.push_back(call);
        return calls;
    }

    std::filesystem::path previous_;
    std::unique_ptr<PreGameHarness> harness_;
};

}  // namespace

// Typing stops at 23 characters; a paste that would pass them is taken back whole.
TEST_F(CharacterCreation, TheNameKeepsTwentyThreeCharactersTypedOrPasted)
{
    Open();
    UI::TextBox& box = *Create().NameBox();
    EXPECT_EQ(H().PreGame().Root().GetFocus(), &box);
    for (int i = 0; i < 24; ++i) H().Char(L'a' + i);
    EXPECT_EQ(box.GetText(), L"abcdefghijklmnopqrstuvw");

    const struct {
        const char* what;
        std::wstring before;
        int32_t caret;
        std::u16string pasted;
        std::wstring after;
    } cases[] = {
        {"fits exactly", std::wstring(21, L'x'), 21, u"yz", std::wstring(21, L'x') + L"yz"},
        {"one past: all of it goes", std::wstring(21, L'x'), 21, u"yzw", std::wstring(21, L'x')},
        {"into the middle", L"abcdefghijklmnopqrst", 5, u"1234", L"abcdefghijklmnopqrst"},
        {"into the middle, fitting", L"abcdefghijklmnopqrst", 5, u"123", L"abcde123fghijklmnopqrst"},
        {"an empty box", L"", 0, std::u16string(24, u'p'), L""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        box.SetText(c.before);
        box.MoveCaretToEnd();
        for (int32_t left = box.TextLength() - c.caret; left > 0; --left) {
            H().Key(Platform::VK_LEFT, true);
            H().Key(Platform::VK_LEFT, false);
        }
        ASSERT_EQ(box.Caret(), c.caret);
        ASSERT_EQ(box.Anchor(), c.caret);
        ASSERT_TRUE(Platform::OpenClipboard(&H().Window()));
        Platform::EmptyClipboard();
        ASSERT_TRUE(Platform::SetClipboardText(c.pasted));
        Platform::CloseClipboard();
        box.Paste();
        EXPECT_EQ(box.GetText(), c.after);
    }
}

// The league box offers the leagues in order and chooses the preferred one, else
// "Default", else the first; the new character's league follows the choice.
TEST_F(CharacterCreation, TheLeagueBoxPrefersTheChoiceThenDefaultThenTheFirst)
{
    const struct {
        const char* what;
        std::wstring preferred;
        std::vector<Network::LeagueEntry> leagues;
        std::wstring chosen;
        std::wstring description;
    } cases[] = {
        {"the preferred", L"Hardcore", {OfferedLeague(L"Default"), OfferedLeague(L"Hardcore", 1, L"One life.")}, L"Hardcore",
         L"Hardcore League\nOne life."},
        {"Default when the preferred is missing", L"Gone", {OfferedLeague(L"Event"), OfferedLeague(L"Default", 0, L"Usual.")},
         L"Default", L""},
        {"the first with neither", L"Gone", {OfferedLeague(L"Event"), OfferedLeague(L"Sprint")}, L"Event", L""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Open(c.preferred, c.leagues);
        UI::ComboBox& box = *Create().LeagueBox();
        ASSERT_EQ(box.items.size(), c.leagues.size());
        for (size_t i = 0; i < c.leagues.size(); ++i) {
            EXPECT_EQ(box.items[i].text, c.leagues[i].name);
            EXPECT_EQ(box.items[i].value, int32_t(i));
        }
        EXPECT_EQ(box.GetSelectedText(), c.chosen);
        EXPECT_EQ(Create().League(), c.chosen);
        EXPECT_EQ(Create().LeagueDescription()->GetText(), c.description);
        H().Char(27);
        H().Frame();
        EXPECT_EQ(Top(), States::PreGameState::kLoginStateName);
    }
}

// A league that asks for a password shows the password frame and makes the form taller
// by its height; choosing another league hides it again.
TEST_F(CharacterCreation, APasswordLeagueShowsThePasswordFrameAndGrowsTheForm)
{
    Open(L"Default", {OfferedLeague(L"Default"), OfferedLeague(L"Sealed", Network::LeagueEntry::kPasswordRequired),
                      OfferedLeague(L"Hardcore", Network::LeagueEntry::kHardcore)});
    const float* base = UI::FindNumberConstant(CreateCharacterState::kMainFrameHeight);
    ASSERT_NE(base, nullptr);
    const float password = Create().PasswordFrame()->GetHeight();
    ASSERT_GT(password, 0.0f);
    EXPECT_EQ(Create().PasswordBox()->placeholder_text, CreateCharacterState::kPasswordHint);
    const struct {
        const wchar_t* league;
        bool shown;
    } steps[] = {{L"Default", false}, {L"Sealed", true}, {L"Hardcore", false}, {L"Sealed", true}};
    for (const auto& step : steps) {
        SCOPED_TRACE(Platform::Utf8FromWide(step.league));
        ASSERT_TRUE(Create().LeagueBox()->SelectItemByText(step.league));
        Create().LeagueBox()->SelectionChanged.Invoke();
        EXPECT_EQ(Create().League(), step.league);
        EXPECT_EQ(Create().PasswordFrame()->IsVisible(), step.shown);
        EXPECT_EQ(Create().MainFrame()->GetHeight(), *base + (step.shown ? password : 0.0f));
    }
}

// The league's description shows beside the box while a league is pointed at in the
// open list (a hardcore one says so first); the frame stands at the box's right edge
// and above it by the description's height. Leaving the box hides it; losing the focus
// takes the chosen league.
TEST_F(CharacterCreation, TheLeagueDescriptionFollowsThePointedLeague)
{
    Open(L"Default", {OfferedLeague(L"Default"), OfferedLeague(L"Hardcore", Network::LeagueEntry::kHardcore, L"One life."),
                      OfferedLeague(L"Sealed", Network::LeagueEntry::kPasswordRequired, L"Invited players.")});
    UI::ComboBox& box = *Create().LeagueBox();
    UI::Control& frame = *Create().LeagueFrame();
    UI::Label& label = *Create().LeagueDescription();
    EXPECT_FALSE(frame.IsVisible());
    H().Click(box);
    ASSERT_TRUE(box.IsOpen());
    H().Frame();
    const auto pointAt = [&](size_t row) {
        const UI::IntRect& rect = box.items[row].row;
        const UI::PointF at = box.LocalToScreen((rect.left + rect.right) / 2.0f, (rect.top + rect.bottom) / 2.0f);
        MoveTo(int(at.x), int(at.y));
    };
    const struct {
        size_t row;
        std::wstring description;
    } rows[] = {{1, L"Hardcore League\n\nOne life."}, {2, L"Invited players."}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.row);
        pointAt(r.row);
        EXPECT_EQ(box.GetHighlightedIndex(), int32_t(r.row));
        EXPECT_EQ(label.GetText(), r.description);
        EXPECT_TRUE(frame.IsVisible());
        EXPECT_NEAR(frame.GetScreenRect().left, box.GetScreenRect().right, 1.0f);
        const float above = box.GetScreenRectUnits().top - label.GetHeight() - frame.GetParent()->GetScreenRectUnits().top;
        EXPECT_NEAR(frame.GetY(), above, 0.5f);
    }
    // A click on the name box: the list closes, the box loses the focus.
    H().Click(*Create().NameBox());
    EXPECT_FALSE(box.IsOpen());
    EXPECT_FALSE(frame.IsVisible());
    EXPECT_EQ(Create().League(), L"Default");
    EXPECT_EQ(label.GetText(), L"");

    ASSERT_TRUE(box.SelectItemByText(L"Sealed"));
    box.SelectionChanged.Invoke();
    H().PreGame().Root().SetFocus(&box);
    H().PreGame().Root().SetFocus(Create().NameBox());
    EXPECT_EQ(label.GetText(), L"Invited players.");
    MoveTo(5, 700);
    MoveOver(box);
    EXPECT_TRUE(frame.IsVisible());
    MoveTo(5, 700);
    EXPECT_FALSE(frame.IsVisible());
}

// Pointing at an overlay highlights its class in the scene, pointing away clears it;
// a click chooses the class (its overlay disabled), another click moves the choice,
// a click on the form keeps it and a click on empty space drops it.
TEST_F(CharacterCreation, TheMouseHighlightsChoosesAndDropsAClass)
{
    Open();
    for (uint32_t c = 1; c <= 6; ++c) ASSERT_NE(Create().Overlay(c), nullptr) << c;
    UI::Control& dex = *Create().Overlay(2);
    UI::Control& intelligence = *Create().Overlay(3);
    H().Backdrop().calls.clear();

    MoveOver(dex);
    MoveOver(dex);
    MoveTo(5, 700);
    EXPECT_EQ(BackdropCalls("highlight"), (std::vector<std::string>{"highlight 2", "highlight 7"}));

    H().Click(dex);
    EXPECT_EQ(Create().SelectedClass(), 2u);
    EXPECT_FALSE(dex.IsEnabled());
    H().Click(intelligence);
    EXPECT_EQ(Create().SelectedClass(), 3u);
    EXPECT_TRUE(dex.IsEnabled());
    EXPECT_FALSE(intelligence.IsEnabled());
    // A click on the form is the form's: the class stays.
    MoveTo(5, 700);
    H().Click(*Create().MainFrame());
    EXPECT_EQ(Create().SelectedClass(), 3u);
    H().Run(500);
    EXPECT_FALSE(TextOf(Create().ClassNameLabel()).empty());

    MoveTo(5, 700);
    ClickAt(5, 700);
    EXPECT_EQ(Create().SelectedClass(), CreateCharacterState::kNoClass);
    EXPECT_TRUE(intelligence.IsEnabled());
    EXPECT_EQ(TextOf(Create().ClassNameLabel()), L"");
    EXPECT_EQ(TextOf(Create().ClassDescriptionLabel()), L"");
    EXPECT_EQ(BackdropCalls("select"), (std::vector<std::string>{"select 2", "select 3", "select 7"}));
    // Create without a class says so and sends nothing.
    H().Char(13);
    EXPECT_EQ(Create().MessageLabel()->GetText(), CreateCharacterState::kNoClassSelected);
    EXPECT_EQ(Top(), CreateCharacterState::kName);
}

// The chosen class's name and description fade in at 2.5 per second, marked up with an
// outline of the same alpha, in the label's own colour.
TEST_F(CharacterCreation, TheClassTextsFadeInWithTheirOutline)
{
    Open();
    const uint32_t base = Create().ClassNameLabel()->GetForegroundColour();
    // The click's own frame is the first step.
    H().Click(*Create().Overlay(4));
    const std::wstring name = ClassText(4, false);
    const std::wstring description = ClassText(4, true);
    float alpha = 0.0f;
    for (int frame = 0; frame < 30; ++frame) {
        SCOPED_TRACE(frame);
        if (frame > 0) H().Frame(PreGameHarness::kFrameMs);
        alpha = std::min(1.0f, alpha + static_cast<float>(PreGameHarness::kFrameMs) * (0.001f * 2.5f));
        EXPECT_FLOAT_EQ(Create().TextAlpha(), alpha);
        const uint32_t a = static_cast<uint32_t>(alpha * 255.0f);
        const std::wstring outline = L"<outlinecolour:argb(" + std::to_wstring(a) + L",0,0,0)>{";
        EXPECT_EQ(TextOf(Create().ClassNameLabel()), outline + name + L"}");
        EXPECT_EQ(TextOf(Create().ClassDescriptionLabel()), outline + description + L"}");
        EXPECT_EQ(Create().ClassNameLabel()->GetForegroundColour(), (a << 24) | (base & 0xFFFFFFu));
        EXPECT_EQ(Create().ClassDescriptionLabel()->GetForegroundColour(), (a << 24) | (base & 0xFFFFFFu));
    }
    EXPECT_EQ(alpha, 1.0f);
}

// With no class shown the guard speaks his six lines in turn, the first half a second
// after the screen opens and each later one 30 s after the one before ended, starting
// again after the sixth; a shown class fades him out, and he stays quiet while its name
// shows.
TEST_F(CharacterCreation, GuardLinesFollowInTableOrderThirtySecondsApart)
{
    Open();
    std::vector<std::wstring> paths;
    std::vector<float> delays;
    bool waiting = false;
    const auto note = [&] {
        Audio::StreamedSound* line = Create().GuardLine();
        if (line && line->StartDelay() > 0 && !waiting) {
            paths.push_back(line->Path());
            delays.push_back(line->StartDelay());
        }
        waiting = line && line->StartDelay() > 0;
    };
    note();
    Hear(7 * 31.5, [&] {
        note();
        return paths.size() == 7;
    });
    ASSERT_GE(paths.size(), 7u);
    for (size_t i = 0; i < 7; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(paths[i], CreateCharacterState::kGuardLines[i % 6]);
        // The first delay is counted from the screen's first update, the others are
        // seen at most one audio frame after they were set.
        const float expected = i == 0 ? CreateCharacterState::kGuardFirstDelay : CreateCharacterState::kGuardGap;
        EXPECT_NEAR(delays[i], expected, i == 0 ? 0.02f : kAudioFrame + 0.01f);
    }

    // The seventh line starts; a class is chosen while it plays.
    Hear(30.2);
    ASSERT_NE(Create().GuardLine(), nullptr);
    ASSERT_EQ(Create().GuardLine()->StartDelay(), 0.0f);
    H().Click(*Create().Overlay(2));
    EXPECT_EQ(Create().GuardLine()->Fade(), Audio::FadeState::Out);
    Hear(40);
    // He speaks on only when the class shows no name (a class without its row).
    EXPECT_EQ(Create().GuardLine() == nullptr, !ClassText(2, false).empty());
}

// The class line starts 2 s after the choice and ducks the music to 0.7; once it ended
// it is heard once more 20 s later; leaving brings the music back to 1.0. Dropping the
// class while the line still waits removes it at once; while it plays, it fades out.
TEST_F(CharacterCreation, TheClassLineDucksTheMusicAndLeavingRestoresIt)
{
    Open();
    Audio::AudioDevice& device = H().Audio();
    EXPECT_EQ(device.MusicFactor(), 1.0f);
    H().Click(*Create().Overlay(5));
    ASSERT_NE(Create().ClassLine(), nullptr);
    EXPECT_EQ(Create().ClassLine()->Path(), CreateCharacterState::kClassIntroLines[5]);
    EXPECT_EQ(Create().ClassLine()->StartDelay(), CreateCharacterState::kClassLineDelay);
    Hear(1.8);
    EXPECT_EQ(device.MusicFactor(), 1.0f);
    Hear(0.3);
    EXPECT_EQ(device.MusicFactor(), CreateCharacterState::kDuckedMusic);
    // The one-second line ends; its repeat waits 20 s.
    Hear(1.5);
    ASSERT_NE(Create().ClassLine(), nullptr);
    EXPECT_NEAR(Create().ClassLine()->StartDelay(), CreateCharacterState::kClassLineRepeatDelay, 1.0f);
    EXPECT_EQ(Create().ClassLine()->Path(), CreateCharacterState::kClassIntroLines[5]);
    H().Char(27);
    H().Frame();
    EXPECT_NE(Top(), CreateCharacterState::kName);
    EXPECT_EQ(device.MusicFactor(), 1.0f);
    EXPECT_EQ(Create().ClassLine(), nullptr);

    const struct {
        const char* what;
        double heard;
        size_t fading;
    } cases[] = {{"still waiting", 1.0, 0}, {"playing", 2.3, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Open();
        H().Click(*Create().Overlay(2));
        Hear(c.heard);
        MoveTo(5, 700);
        ClickAt(5, 700);
        EXPECT_EQ(Create().ClassLine(), nullptr);
        EXPECT_EQ(Create().FadingClassLines(), c.fading);
        Hear(3.5);
        EXPECT_EQ(Create().FadingClassLines(), 0u);
        H().Char(27);
        H().Frame();
    }
}

// The road: the account has no character, so the creation opens over the selection.
// Create without a class sends nothing; with one, 10 leaves behind the waiting overlay
// with the name, league, class and the league password's digest, and the password box
// is emptied. A refusal (11 with a code) shows the server's text and keeps the form; an
// agreement plays the new character (8) while the selection beneath takes the new list,
// and the ticket hands over to play.
TEST_F(CharacterCreation, TheRoadCreatesAfterARefusalThenPlaysTheNewCharacter)
{
    TestPeers::LoginServerState server;
    const TestPeers::Bytes none = TestPeers::CharacterList({}, 0);
    const TestPeers::Bytes leagues =
        TestPeers::LeagueList({{u"Default", u"", 0}, {u"Sealed", u"Invited players.", 2}});
    const TestPeers::Bytes created = TestPeers::CharacterList({{u"Elowen", u"Sealed", 0, 1, 0, 2}}, 0);
    TestPeers::ScriptStep ticket = LoginScripts::Await(server, 8, {TestPeers::InstanceTicket(91, 3, 6112)});
    ticket.delayMs = 400;
    // The refusal takes a while, so that the waiting overlay can be seen.
    TestPeers::ScriptStep refusal = LoginScripts::Await(server, 10, {TestPeers::ResultMessage(11, 4)});
    refusal.delayMs = 400;
    LoopbackPeer peer(TestPeers::Script{
        LoginScripts::AwaitKeyExchange(server), LoginScripts::AwaitLogin(server, {}, 0),
        LoginScripts::Await(server, 15, {none, leagues}), refusal,
        LoginScripts::Await(server, 10, {TestPeers::ResultMessage(11, 0), created}), ticket,
        LoginScripts::AwaitClose()});
    States::LoginState& login = H().Login();
    login.GatewayBox()->TextField()->SetText(L"Loopback");
    login.UsernameBox()->SetText(L"tester");
    login.PasswordBox()->SetText(L"secret");
    login.SetLoginPort(std::to_wstring(peer.Port()));
    H().Char(13);
    ASSERT_TRUE(H().RunUntil([&] { return Top() == CreateCharacterState::kName && Create().LeagueBox(); }));
    ASSERT_TRUE(H().RunUntil([&] { return Create().LeagueBox()->items.size() == 2; }));
    EXPECT_EQ(Create().League(), L"Default");

    for (const wchar_t c : std::wstring(L"Elowen")) H().Char(c);
    ASSERT_TRUE(Create().LeagueBox()->SelectItemByText(L"Sealed"));
    Create().LeagueBox()->SelectionChanged.Invoke();
    ASSERT_TRUE(Create().PasswordFrame()->IsVisible());
    H().PreGame().Root().SetFocus(Create().PasswordBox());
    for (const wchar_t c : std::wstring(L"opensesame")) H().Char(c);
    H().Char(13);
    EXPECT_EQ(Create().MessageLabel()->GetText(), CreateCharacterState::kNoClassSelected);

    H().Click(*Create().Overlay(2));
    H().Char(13);
    EXPECT_EQ(Top(), L"WaitingState");
    EXPECT_EQ(Create().MessageLabel()->GetText(), CreateCharacterState::kAwaiting);
    EXPECT_EQ(Create().PasswordBox()->GetText(), L"");
    ASSERT_TRUE(H().RunUntil([&] { return Top() == CreateCharacterState::kName; }));
    EXPECT_EQ(Create().MessageLabel()->GetText(), Data::GetBackendErrorText(4));
    EXPECT_EQ(H().PreGame().Root().GetFocus(), Create().NameBox());
    EXPECT_EQ(Create().NameBox()->GetText(), L"Elowen");
    EXPECT_EQ(server.createdLeague, u"Sealed");
    EXPECT_EQ(server.createdClass, 2u);
    const Network::PasswordDigest digest = Network::DigestPassword(L"opensesame");
    EXPECT_EQ(server.leaguePasswordDigest, TestPeers::Bytes(digest.begin(), digest.end()));

    // Again, with the password typed again.
    H().PreGame().Root().SetFocus(Create().PasswordBox());
    for (const wchar_t c : std::wstring(L"opensesame")) H().Char(c);
    H().Char(13);
    ASSERT_TRUE(H().RunUntil([&] { return server.requestedCount == 3; }));
    EXPECT_EQ(server.requested, (std::vector<std::u16string>{u"Elowen", u"Elowen", u"Elowen"}));
    EXPECT_EQ(Top(), L"WaitingState");
    bool done = false;
    Settings::GameConfig::Instance().GetConfigFile().GetBool(L"UI", L"character_creation_done", done);
    EXPECT_TRUE(done);
    // The selection beneath takes the list with the new character while play is asked.
    ASSERT_TRUE(H().RunUntil([&] {
        States::CharacterSelectList* panel = H().SelectCharacter().Panel();
        return panel && panel->Entries()->Count() == 1;
    }));
    EXPECT_EQ(H().SelectCharacter().GetSelectedCharacterName(), L"Elowen");

    ASSERT_TRUE(H().RunUntil([&] { return !H().InGame().received.empty(); }));
    EXPECT_EQ(H().InGame().received.front().characterName, L"Elowen");
    EXPECT_EQ(H().InGame().received.front().ticket, 91u);
    EXPECT_EQ(H().Manager().StackSize(), 1u);
    H().InGame().login.reset();
    EXPECT_EQ(peer.Finish(), "");
}
