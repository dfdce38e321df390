// The login screen on the real pre-game state, against a loopback login server.
#include "pregame/PreGameStates.h"

#include "LoopbackLoginServer.h"
#include "Resource/ResourceManager.h"
#include "TableFixtures.h"
#include "data/BackendErrors.h"
#include "ingameui/hud/MessageList.h"
#include "network/LoginMessages.h"
#include "platform/Shell.h"
#include "platform/Text.h"
#include "platform/Window.h"
#include "pregame/Motd.h"
#include "pregame/TermsOfUse.h"
#include "settings/GameConfig.h"
#include "settings/options/OptionsPanel.h"
#include "file/SettingsFile.h"
#include "support/HttpTestServer.h"
#include "support/PreGameHarness.h"
#include "support/TestSupport.h"
#include "ui/controls/CheckBox.h"
#include "ui/controls/ComboBox.h"
#include "ui/controls/Label.h"
#include "ui/controls/TextBox.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace {

using TestPeers::LoopbackPeer;
using Tools::PreGameHarness;
namespace LoginScripts = TestPeers::LoginScripts;

// Drives the login screen through a pre-game harness and checks what it shows, what the settings
// keep and what a scripted loopback server receives. The fixture moves into the sample content's
// folder; its Enter builds a new harness, writes the LOGIN settings and only then enters the
// state, which fills the form from them. A test fills the form, sends keys or clicks, and pumps
// frames with RunUntil until a log line or a control shows the outcome. Where a server takes part,
// its peer's Finish is compared with an empty string at the end.
std::wstring Hex(const std::wstring& password)
{
    // Gives the digest in the text form hashed_password holds, so a test can both store it and
    // compare it: 64 hex digits.
    return Platform::WideFromUtf8(Platform::HexFromBytes(Network::DigestPassword(password)));
}

// Owns the harness and the working directory for one test. Tests reach the screen through H() and
// Login(), which need a harness to exist, so Enter or a hand-made harness comes first.
class LoginScreen : public ::testing::Test {
protected:
    LoginScreen() : previous_(std::filesystem::current_path())
    {
        // Content is found relative to the working directory, so this must precede the first
        // harness.
        std::filesystem::current_path(TestSupport::SourceDir() / "content/files");
    }
    ~LoginScreen() override
    {
        // The harness goes while the content folder is still the current one; resetting it is
        // harmless if the test has already done so.
        harness_.reset();
        // Cleared here too, because a failed ASSERT leaves a test early and the host would
        // otherwise carry over into the next one.
        unsetenv("DUSKREACH_WEB_ROOT");
        std::filesystem::current_path(previous_);
    }
    // The screen entered with these LOGIN settings.
    void Enter(bool remember, const std::wstring& username = L"", const std::wstring& digest = L"")
    {
        harness_.reset();   // one harness at a time: each makes the settings anew
        harness_ = std::make_unique<PreGameHarness>();
        Settings::GameConfig& config = Settings::GameConfig::Instance();
        // Set between construction and entry: the harness makes the settings anew, and the screen
        // reads them when it is entered.
        config.SetRememberPassword(remember);
        config.SetUsername(username);
        config.SetHashedPassword(digest);
        harness_->Enter();
        H().Frame();
    }
    PreGameHarness& H() { return *harness_; }
    States::LoginState& Login() { return H().Login(); }
    std::vector<std::wstring> Log()
    {
        std::vector<std::wstring> texts;
        // Entries hold the text as displayed, so each carries the "> " put before a message.
        for (const auto& entry : H().PreGame().MessageLog()->Entries()) texts.push_back(entry.line->TextLabel().GetText());
        return texts;
    }
    bool Logged(const std::wstring& line)
    {
        // Compares whole lines: "Authenticated." matches only an entry reading "> Authenticated.",
        // not a longer text that contains it.
        const auto log = Log();
        return std::find(log.begin(), log.end(), L"> " + line) != log.end();
    }
    void Fill(const std::wstring& gateway, const std::wstring& user, const std::wstring& password, uint16_t port)
    {
        // The name goes into the combo box's text field instead of picking an item, so a host that
        // is not listed, such as localhost, can be tried as well.
        Login().GatewayBox()->TextField()->SetText(gateway);
        Login().UsernameBox()->SetText(user);
        Login().PasswordBox()->SetText(password);
        // Points the login at the peer's port, which differs from one peer to the next.
        Login().SetLoginPort(std::to_wstring(port));
    }
    std::wstring Top() { return H().Manager().Top()->GetName(); }

    std::filesystem::path previous_;
    std::unique_ptr<PreGameHarness> harness_;
};

}  // namespace

TEST_F(LoginScreen, TheScreenIsBuiltWithOneItemPerGatewayAndThePrompt)
{
    Enter(true, L"tester", Hex(L"secret"));
    ASSERT_NE(Login().LoginFrame(), nullptr);
    UI::ComboBox& gateways = *Login().GatewayBox();
    // FindItem gives -1 for a text that no item has.
    EXPECT_NE(gateways.FindItem(L"Loopback"), -1);
    EXPECT_EQ(gateways.TextField()->GetText(), L"Select Gateway...");
    EXPECT_EQ(Login().UsernameBox()->GetText(), L"tester");
    // A digest cannot be turned back into its password, so the box stays empty and only the
    // placeholder tells that one is stored.
    EXPECT_EQ(Login().PasswordBox()->GetText(), L"");
    EXPECT_EQ(Login().PasswordBox()->placeholder_text, L"[Stored Password]");
    EXPECT_TRUE(Login().RememberBox()->IsChecked());
    EXPECT_FALSE(Login().ConnectingFrame()->IsVisible());
    EXPECT_FALSE(Login().QueueFrame()->IsVisible());
    // Spaces never reach the account name.
    EXPECT_FALSE(Login().UsernameBox()->IsAcceptedCharacter(L' '));
    EXPECT_EQ(Login().VersionLabel()->GetText(), L"beta tags/0.10.0c");
}

TEST_F(LoginScreen, TheLoginRoadAndItsVariants)
{
    // One login attempt: the settings before it, what is typed, how the server behaves, and what
    // the log, the state stack and the settings hold afterwards.
    struct Case {
        const char* name;
        bool remember;
        std::wstring storedDigest;      // in the settings before entering
        std::wstring gateway, user, password;
        // Queue positions the server announces before its answer; empty in these rows, as the
        // queue has its own test.
        std::vector<uint32_t> queue;
        int result;  // the server's answer; -1: no server listens; -3: it closes after the key exchange
        // The last line is the one waited for, so it must be the final message of the attempt; the
        // others need only be present by then.
        std::vector<std::wstring> lines;
        std::wstring top;
        std::wstring digestKept;        // hashed_password afterwards
    };
    const std::wstring typed = Hex(L"hunter2");
    const std::wstring stored = Hex(L"secret");
    const Case cases[] = {
        {"typed password", true, L"", L"Loopback", L"tester", L"hunter2", {}, 0,
         {L"Connecting to login server...", L"Connected to login server.", L"Authenticating user...", L"Authenticated."},
         L"SelectCharacterState", typed},
        {"stored digest, empty box", true, stored, L"Loopback", L"tester", L"", {}, 0,
         {L"Authenticated."}, L"SelectCharacterState", stored},
        {"remember off keeps no digest", false, L"", L"Loopback", L"tester", L"hunter2", {}, 0,
         {L"Authenticated."}, L"SelectCharacterState", L""},
        {"refused", true, L"", L"Loopback", L"tester", L"hunter2", {}, 5,
         {L"Authenticating user...", Data::GetBackendErrorText(5)}, L"LoginState", L""},
        {"localhost typed", true, L"", L"localhost", L"tester", L"hunter2", {}, 0,
         {L"Authenticated."}, L"SelectCharacterState", typed},
        {"no gateway", true, L"", L"Select Gateway...", L"tester", L"hunter2", {}, -2,
         {L"You must select a gateway before you can log in."}, L"LoginState", L""},
        {"refused connect", true, L"", L"Loopback", L"tester", L"hunter2", {}, -1,
         {L"Connecting to login server...", L"Unable to connect to login server."}, L"LoginState", L""},
        {"peer closes mid-way", true, L"", L"Loopback", L"tester", L"hunter2", {}, -3,
         {L"Authenticating user...", Data::GetBackendErrorText(15)}, L"LoginState", L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The stored account name is left empty, so a name found in the settings afterwards can
        // only have come from the form.
        Enter(c.remember, L"", c.storedDigest);
        // Declared ahead of the peer so that it is destroyed after it.
        TestPeers::LoginServerState server;
        // The digest the server must see: the typed password's, else the stored one's.
        server.expectedPassword = c.password.empty() ? u"secret" : u"hunter2";
        // Stays empty for results -1 and -2, where the login is meant to fail before any server is
        // needed.
        std::optional<LoopbackPeer> peer;
        // Kept by the rows without a peer; the refused connect row relies on nothing listening on
        // this port.
        uint16_t port = 1;
        if (c.result == -3) {
            // The script ends after the key exchange, so the peer goes away while the client is
            // still waiting for its answer.
            peer.emplace(TestPeers::Script{LoginScripts::AwaitKeyExchange(server)});
            port = peer->Port();
        } else if (c.result >= 0) {
            // Only 0 and 5 get here, so the narrowing to one byte loses nothing.
            TestPeers::Script script{LoginScripts::AwaitKeyExchange(server),
                                     LoginScripts::AwaitLogin(server, c.queue, uint8_t(c.result))};
            // A logged-in client opens the character selection and stays until it goes.
            if (c.result == 0)
                script.insert(script.end(), {LoginScripts::Await(server, 15, {}), LoginScripts::AwaitClose()});
            peer.emplace(std::move(script));
            port = peer->Port();
        }
        Fill(c.gateway, c.user, c.password, port);
        // Character 13 is the Enter key, the same road a user takes from the password box.
        H().Char(13);
        const std::wstring last = L"> " + c.lines.back();
        // Messages arrive over several frames. Once the last one is there the earlier ones must be
        // too, so the loop below can check them without waiting.
        ASSERT_TRUE(H().RunUntil([&] { return Logged(c.lines.back()); })) << Platform::Utf8FromWide(last);
        for (const std::wstring& line : c.lines) EXPECT_TRUE(Logged(line)) << Platform::Utf8FromWide(line);
        // The state may change some frames after the line was logged, hence a second wait; rows
        // that stay on the login screen pass at once.
        EXPECT_TRUE(H().RunUntil([&] { return Top() == c.top; }));

        // A digest is kept only after a successful login with remembering on. The refused row
        // typed a password and still ends with an empty setting.
        EXPECT_EQ(Settings::GameConfig::Instance().GetHashedPassword(), c.digestKept);
        if (c.top == L"SelectCharacterState") {
            EXPECT_EQ(Settings::GameConfig::Instance().GetGateway(), c.gateway);
            // With remembering off this test makes no demand on the stored account name.
            if (c.remember) {
                EXPECT_EQ(Settings::GameConfig::Instance().GetUsername(), c.user);
            }
            // The login wrote the file at once, readable by its owner only.
            const std::filesystem::path file = Settings::GameConfig::ConfigPath();
            const std::string text = TestSupport::ReadFileText(file);
            EXPECT_NE(text.find("gateway=" + Platform::Utf8FromWide(c.gateway)), std::string::npos) << text;
            // The line end makes the match exact. For an empty digest the search is for
            // "hashed_password=\r\n"; without the line end it would also match a line that still
            // holds a digest.
            EXPECT_NE(text.find("hashed_password=" + Platform::Utf8FromWide(c.digestKept) + "\r\n"), std::string::npos)
                << text;
            if (c.remember) {
                EXPECT_NE(text.find("username=" + Platform::Utf8FromWide(c.user)), std::string::npos) << text;
            }
            // The mask leaves the nine read, write and execute bits, which must equal 0600:
            // nothing for the group or for others.
            EXPECT_EQ(std::filesystem::status(file).permissions() & std::filesystem::perms::all,
                      std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
        } else {
            // The form is usable again; a password that went out is not kept in its box.
            EXPECT_TRUE(Login().LoginFrame()->IsEnabled());
            EXPECT_FALSE(Login().ConnectingFrame()->IsVisible());
            // Both sides must agree. The refused and closed rows reached authentication, so the
            // box is empty; the rows without a gateway or a connection did not, so "hunter2" is
            // still there to try again.
            EXPECT_EQ(Login().PasswordBox()->GetText().empty(), Logged(L"Authenticating user..."));
        }
        // A logged-in client holds its connection open, and the script of a successful login waits
        // for it to close. The harness therefore goes before Finish is called.
        harness_.reset();
        // The server takes only the digest of its expected password.
        if (peer) {
            EXPECT_EQ(peer->Finish(), "");
        }
    }
}

TEST_F(LoginScreen, AQueueNoticeShowsTheNumberAheadInRed)
{
    Enter(true);
    TestPeers::LoginServerState server;
    server.expectedPassword = u"hunter2";
    // One queue position, 1234, and then refusal 5, which gives the test a definite line to wait
    // for.
    LoopbackPeer peer(TestPeers::Script{LoginScripts::AwaitKeyExchange(server),
                                        LoginScripts::AwaitLogin(server, {1234}, 5)});
    Fill(L"Loopback", L"tester", L"hunter2", peer.Port());
    Login().PressLogin();
    // The refusal follows the notice; the notice's text stays on its label.
    ASSERT_TRUE(H().RunUntil([&] { return Logged(Data::GetBackendErrorText(5)); }));
    EXPECT_EQ(peer.Finish(), "");
    // The whole text is compared, with the colour tag and the braces around the number, since both
    // are part of what the label is given.
    EXPECT_EQ(Login().QueueLabel()->GetText(), L"The servers are currently full while we work on adding capacity.\n"
                      L"There are <colour:rgb(255,0,0)>{1234} people ahead of you in the queue.");
}

TEST_F(LoginScreen, RememberOffForgetsTheDigestAndEscapeClosesTheOptionsBeforeExiting)
{
    Enter(true, L"tester", Hex(L"secret"));
    Login().RememberBox()->SetChecked(false, true);
    EXPECT_FALSE(Settings::GameConfig::Instance().GetRememberPassword());
    // The digest leaves the settings as soon as the box is unchecked; neither a login nor an exit
    // is needed.
    EXPECT_EQ(Settings::GameConfig::Instance().GetHashedPassword(), L"");
    EXPECT_EQ(Login().PasswordBox()->placeholder_text, L"[Password]");

    H().PreGame().ToggleOptionsPanel();
    H().Frame();
    // Enter does nothing over the options panel; Escape closes it and stays.
    H().Char(13);
    EXPECT_FALSE(Login().ConnectingFrame()->IsVisible());
    H().Char(27);
    EXPECT_FALSE(H().PreGame().Options()->IsVisible());
    EXPECT_EQ(Top(), L"LoginState");
}

TEST_F(LoginScreen, GatewayFieldEmptiesOnFocusAndTakesThePromptBackWhenLeftBlank)
{
    Enter(true);
    UI::TextBox& field = *Login().GatewayBox()->TextField();
    // The focus events are raised by hand, so the test does not depend on which control really has
    // the focus.
    field.FocusGained.Invoke(&field);
    EXPECT_EQ(field.GetText(), L"");
    // Spaces alone count as blank, so the prompt returns instead of a gateway name made of spaces.
    field.SetText(L"   ");
    field.FocusLost.Invoke(&field);
    EXPECT_EQ(field.GetText(), L"Select Gateway...");
    // Spaces around a real name are trimmed on both sides when the field is left.
    field.SetText(L"  localhost ");
    field.FocusLost.Invoke(&field);
    EXPECT_EQ(field.GetText(), L"localhost");
}

// Guards the round trip between a digest and its stored text, and the refusal of a damaged
// setting.
TEST(LoginDigest, DigestTextReadsBackOnlyAsSixtyFourDigits)
{
    const Network::PasswordDigest digest = Network::DigestPassword(L"hunter2");
    const std::wstring text = States::DigestToHexString(digest);
    EXPECT_EQ(text.size(), 64u);
    // White space around the digits is accepted. Cutting one digit gives 63 and adding one gives
    // 65, both refused; "zz" in place of two digits keeps the length at 64, so only a check of the
    // characters can refuse it.
    const struct {
        std::wstring text;
        bool ok;
    } cases[] = {{text, true}, {L"  " + text + L"\n", true}, {text.substr(1), false}, {text + L"0", false},
                 {L"zz" + text.substr(2), false}, {L"", false}};
    for (const auto& c : cases) {
        // Cleared for each case, so a digest left by an earlier parse cannot make a later one
        // pass.
        Network::PasswordDigest back{};
        EXPECT_EQ(States::ParseDigestHex(c.text, back), c.ok) << Platform::Utf8FromWide(c.text);
        if (c.ok) {
            EXPECT_EQ(back, digest);
        }
    }
}

// The message of the day comes from the web host the environment names: the page's
// bytes as they came, else the notice (a missing page, a refused connection, a text longer
// than its box takes, a body above the download's cap). Without one the build's host is under
// ".invalid" and the notice shows without any download.
TEST_F(LoginScreen, TheMessageOfTheDayShowsThePageOrTheNotice)
{
    TestSupport::HttpTestServer web;
    // The served page is a plain file, so writing or removing it changes what the next download
    // finds.
    const std::filesystem::path page = web.Folder() / "motd.txt";
    const std::wstring unavailable = States::kMotdUnavailable;
    // The byte E9 alone is not valid UTF-8. It must come out as the one character U+00E9, so the
    // page is read one byte to a character.
    const std::string news = "Realm restart at 12:00.\r\nCaf\xe9 event this week.";
    // The rows stand on both sides of the box's limit: 65533 characters are shown, 65534 give the
    // notice. The last body is 1048577 bytes, one more than 2 to the power of 20. The refused row
    // has a page on disk, so only the failed connection can bring its notice.
    const struct {
        const char* name;
        std::string host;
        std::optional<std::string> body;   // none: no page
        std::wstring shown;
    } cases[] = {
        {"news", web.Host(), news, L"Realm restart at 12:00.\r\nCaf\u00e9 event this week."},
        {"no page", web.Host(), std::nullopt, unavailable},
        {"refused", "127.0.0.1:" + TestSupport::ClosedLoopbackPort(), news, unavailable},
        {"longest text", web.Host(), std::string(65533, 'm'), std::wstring(65533, L'm')},
        {"text too long", web.Host(), std::string(65534, 'm'), unavailable},
        {"body over the cap", web.Host(), std::string((1u << 20) + 1, 'm'), unavailable},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Removed first, or the row without a page would be served the file of the row before it.
        std::filesystem::remove(page);
        if (c.body) TestSupport::WriteFileText(page, *c.body);
        // Must stand before Enter, because the host is needed once the screen begins its download.
        setenv("DUSKREACH_WEB_ROOT", c.host.c_str(), 1);
        Enter(true);
        UI::TextBox& text = *Login().MotdTextBox();
        // The downloading text is only a stage on the way; whatever replaces it is the result.
        ASSERT_TRUE(H().RunUntil([&] { return text.GetText() != States::kMotdDownloading; }));
        EXPECT_EQ(text.GetText(), c.shown);
    }

    // The next download starts ten minutes after the previous start, not before.
    TestSupport::WriteFileText(page, news);
    Enter(true);
    UI::TextBox& text = *Login().MotdTextBox();
    ASSERT_TRUE(H().RunUntil([&] { return text.GetText() == cases[0].shown; }));
    // With the page gone, a second download would show itself by turning the news into the notice.
    std::filesystem::remove(page);
    // One long frame stops 1000 ms short of the interval and the 500 ms run still leaves it short,
    // so the news must stand. The next 1000 ms go past it by 500.
    H().Frame(States::kMotdIntervalMs - 1000);
    H().Run(500);
    EXPECT_EQ(text.GetText(), cases[0].shown);
    H().Frame(1000);
    EXPECT_TRUE(H().RunUntil([&] { return text.GetText() == unavailable; }));

    unsetenv("DUSKREACH_WEB_ROOT");
    Enter(true);
    // Read without a wait: with no host named, the notice is already there after the single frame
    // Enter runs.
    EXPECT_EQ(Login().MotdTextBox()->GetText(), unavailable);
}

// The new-account button hands the account page to the desktop; Exit with remember off
// takes the digest out of the file on disk and leaves the settings not saved yet unsaved.
TEST_F(LoginScreen, NewAccountOpensTheAccountPageAndExitForgetsAnUnrememberedDigest)
{
    // Remembering is off while a digest is still stored, which is the state the exit button has to
    // clear up.
    Enter(false, L"tester", Hex(L"secret"));
    // Requests are recorded for the whole process; emptying the list makes the count of one belong
    // to this click.
    Platform::ClearShellRequests();
    H().Click(*Login().LoginFrame()->FindChildByPath(L"newAccountButton"));
    const auto opened = Platform::ShellRequests();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].verb, L"open");
    EXPECT_EQ(opened[0].file, L"https://www.duskreach.invalid/account/create");
    EXPECT_EQ(opened[0].show, Platform::SW_SHOWNORMAL);

    Settings::GameConfig& config = Settings::GameConfig::Instance();
    // Puts the digest into the file first, so its absence later is the work of the exit button.
    ASSERT_TRUE(config.Save());
    // Changed in memory only. If exit saved the whole configuration, this name would turn up in
    // the file.
    config.SetGateway(L"Not Saved");
    H().Click(*Login().LoginFrame()->FindChildByPath(L"exitButton"));
    // Read through a separate object, so the checks see the file and not the values in memory.
    File::SettingsFile onDisk;
    ASSERT_EQ(onDisk.Load(Settings::GameConfig::ConfigPath()), File::SettingsFile::kLoaded);
    std::wstring digest, username, gateway;
    onDisk.GetString(L"LOGIN", L"hashed_password", digest);
    onDisk.GetString(L"LOGIN", L"username", username);
    onDisk.GetString(L"LOGIN", L"gateway", gateway);
    EXPECT_EQ(digest, L"");
    EXPECT_EQ(username, L"tester");
    EXPECT_NE(gateway, L"Not Saved");
    EXPECT_EQ(config.GetHashedPassword(), L"");
}

// Escape undoes the topmost thing first: the options panel, then the terms window, then
// a queued login (the connection is given up); only then does it close the window.
// Enter logs in only while neither the options panel nor the terms window is up.
TEST_F(LoginScreen, EscapeUndoesTheTopmostThingFirstAndEnterWaitsForTheTerms)
{
    Enter(true, L"tester", Hex(L"secret"));
    int closes = 0;
    // Counts the close requests and passes every message on to the state manager, so keys still
    // reach the screen.
    H().Window().SetProcedure([&](Platform::Window& window, uint32_t message, Platform::WPARAM wParam,
                                  Platform::LPARAM lParam) -> intptr_t {
        if (message == Platform::WM_CLOSE) ++closes;
        H().Manager().HandleMessage(&window, message, wParam, lParam);
        return 0;
    });
    TestPeers::LoginServerState server;
    // The peer announces position 7 and never answers the login, so the client stays queued until
    // it closes the connection itself.
    LoopbackPeer peer(TestPeers::Script{LoginScripts::AwaitKeyExchange(server),
                                        LoginScripts::Send({TestPeers::QueuePosition(7)}),
                                        LoginScripts::AwaitClose(TestPeers::PeerConnection::kStepTimeoutMs, true)});
    Fill(L"Loopback", L"tester", L"hunter2", peer.Port());
    ASSERT_NE(Login().TermsBlocker(), nullptr);
    ASSERT_NE(Login().TermsWindow(), nullptr);
    Login().TermsBlocker()->SetVisible(true);
    H().Char(13);
    EXPECT_FALSE(Logged(L"Connecting to login server..."));
    // Either answer of the terms window takes the blocker away.
    Login().TermsWindow()->Disagreed.Invoke();
    EXPECT_FALSE(Login().TermsBlocker()->IsVisible());

    H().Char(13);
    // The same key that did nothing under the terms window now logs in, and the queue frame proves
    // the notice arrived.
    ASSERT_TRUE(H().RunUntil([&] { return Login().QueueFrame()->IsVisible(); }));
    // Stacks three things to undo: the queued login, the terms window over it and the options
    // panel on top.
    Login().TermsBlocker()->SetVisible(true);
    H().PreGame().ToggleOptionsPanel();
    H().Frame();
    H().Char(27);
    EXPECT_FALSE(H().PreGame().Options()->IsVisible());
    EXPECT_TRUE(Login().TermsBlocker()->IsVisible());
    H().Char(27);
    EXPECT_FALSE(Login().TermsBlocker()->IsVisible());
    // The terms window took this Escape, so the login is still queued and the form still disabled.
    EXPECT_TRUE(Login().QueueFrame()->IsVisible());
    EXPECT_FALSE(Login().LoginFrame()->IsEnabled());
    H().Char(27);
    EXPECT_FALSE(Login().QueueFrame()->IsVisible());
    EXPECT_TRUE(Login().LoginFrame()->IsEnabled());
    // The script ends by waiting for the client's close, so this also shows that the third Escape
    // gave up the connection.
    EXPECT_EQ(peer.Finish(), "");
    EXPECT_EQ(closes, 0);
    // With nothing left to undo, the fourth Escape asks the window to close; the count is read
    // after a frame.
    H().Char(27);
    H().Frame();
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(Top(), L"LoginState");
}

// Rows that share a gateway name are one item of the box, valued with the first row's
// index; logging in on it connects to one of that gateway's hosts.
TEST_F(LoginScreen, GatewaysOfOneNameAreOneItemAndLogInOnOneOfTheirHosts)
{
    // Built without Enter, because the realm table has to be replaced after the harness exists and
    // before the screen lists its gateways.
    harness_ = std::make_unique<PreGameHarness>();
    Resource::CollectGarbage(0);
    // Given back before the harness goes, which empties the manager.
    std::optional<Data::Testing::Tables> tables(std::in_place, Resource::GetDefaultResourceManager());
    Data::TableWriter writer(13);
    // Both Near rows lead to this machine, so the login reaches the peer whichever of them is
    // picked.
    const std::pair<const wchar_t*, const wchar_t*> rows[] = {
        {L"Near", L"127.0.0.1"}, {L"Far", L"192.0.2.1"}, {L"Near", L"localhost"}};
    for (const auto& [name, host] : rows) {
        const uint32_t row = writer.AddRow();
        writer.String(row, 0, L"realm" + std::to_wstring(row));
        // The column at 4 holds the gateway name that groups the rows, and the one at 8 the host
        // to connect to.
        writer.String(row, 4, name);
        writer.String(row, 8, host);
    }
    tables->Put<Data::Realms_Row>(writer);
    harness_->Enter();
    H().Frame();
    const auto& items = Login().GatewayBox()->items;
    // Three rows give two items: rows 0 and 2 share Near, which keeps value 0, and Far has value
    // 1.
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].text, L"Near");
    EXPECT_EQ(items[0].value, 0);
    EXPECT_EQ(items[1].text, L"Far");
    EXPECT_EQ(items[1].value, 1);

    TestPeers::LoginServerState server;
    server.expectedPassword = u"hunter2";
    LoopbackPeer peer(TestPeers::Script{LoginScripts::AwaitKeyExchange(server),
                                        LoginScripts::AwaitLogin(server, {}, 0), LoginScripts::Await(server, 15, {}),
                                        LoginScripts::AwaitClose()});
    Fill(L"Near", L"tester", L"hunter2", peer.Port());
    H().Char(13);
    EXPECT_TRUE(H().RunUntil([&] { return Logged(L"Authenticated."); }));
    tables.reset();
    // Ends the client's connection, which the last step of the peer's script waits for.
    harness_.reset();
    EXPECT_EQ(peer.Finish(), "");
}
