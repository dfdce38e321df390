// The login screen's login on the stored settings, pressed as a person does, and the
// in-game state the pre-game state hands the ticket to, against the loopback login,
// instance and testing-master peers over TCP.
#include "pregame/PreGameStates.h"


#include "LoopbackInstanceServer.h"
#include "Resource/ResourceManager.h"
#include "LoopbackLoginServer.h"
#include "TableFixtures.h"
#include "MasterLink.h"
#include "app/Log.h"
#include "audio/AudioDevice.h"
#include "file/SettingsFile.h"
#include "ingame/ClientWorld.h"
#include "ingame/InGameState.h"
#include "network/LoginSession.h"
#include "network/SharedRecords.h"
#include "network/instance/InstanceSession.h"
#include "objects/ObjectTypeRegistry.h"
#include "objects/Positioned.h"
#include "objects/TestComponents.h"
#include "objects/registries/ClientComponentFactories.h"
#include "platform/Text.h"
#include "platform/Window.h"
#include "renderer/Renderer.h"
#include "renderer/terrain/Minimap.h"
#include "settings/GameConfig.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <thread>

namespace {

using TestPeers::Bytes;
using TestPeers::LoopbackPeer;
namespace LoginScripts = TestPeers::LoginScripts;
namespace InstanceScripts = TestPeers::InstanceScripts;

constexpr uint32_t kAreaHash = 0x5EED0042;
// The SHA-256 of "secret" as UTF-16LE, the loopback login server's password.
const std::wstring kSecretDigest = Platform::WideFromUtf8(Platform::HexFromBytes(Network::DigestPassword(L"secret")));

std::array<uint8_t, 64> InstanceKeys()
{
    std::array<uint8_t, 64> keys{};
    for (size_t i = 0; i < keys.size(); ++i) keys[i] = static_cast<uint8_t>(0x5A ^ (i * 7));
    return keys;
}

// A ticket to the instance peer's port with a known key block.
Bytes Ticket(uint16_t port)
{
    Bytes ticket = TestPeers::InstanceTicket(1, kAreaHash, port);
    const auto keys = InstanceKeys();
    std::copy(keys.begin(), keys.end(), ticket.end() - static_cast<std::ptrdiff_t>(keys.size()));
    return ticket;
}

InGame::TerrainHashes NoTerrain(InGame::ClientWorld& world, const Data::RowRef<Data::WorldAreas_Row>&, uint32_t)
{
    world.CreateTileMap(8, 8);
    return {1, 2};
}

// Every line logged on this thread while it exists.
struct LogCapture : Utility::LogSink {
    LogCapture() : LogSink("Capture", 1) { Utility::SetCurrentLog(this); }
    ~LogCapture() override { Utility::SetCurrentLog(nullptr); }
    void Write(const Utility::LogStamp&, std::wstring_view text) override { lines.emplace_back(text); }
    bool Has(const std::wstring& line) const { return std::find(lines.begin(), lines.end(), line) != lines.end(); }
    std::vector<std::wstring> lines;
};

// The statuses the client reported, in the order they came, once the link ended cleanly.
std::vector<std::string> Statuses(TestPeers::MasterLink& master)
{
    master.Close();
    EXPECT_TRUE(master.Served()) << master.Error();
    return master.TakeStatuses();
}

// The two states registered with the manager, the settings in a file of their own, the
// gateway "Loopback" and one world area, and the object files the instance's player
// needs.
class GameStates : public ::testing::Test, public TestObjects::ObjectFilesFixture {
protected:
    GameStates()
    {
        Write("Metadata/GameObjectRegister", L"Metadata/Test/LoopbackPlayer");
        Write("Metadata/Test/LoopbackPlayer.ot", L"version 2 extends \"nothing\" Positioned { } Stats { }");
        Data::TableWriter realms(13);
        for (const auto& [name, server] : {std::pair{L"Loopback", L"127.0.0.1"}, std::pair{L"Far", L"10.255.255.1"}}) {
            const uint32_t row = realms.AddRow();
            realms.String(row, 0, name);
            realms.String(row, 4, name);
            realms.String(row, 8, server);
        }
        tables_.Put<Data::Realms_Row>(realms);
        tables_.Put<Data::WorldAreas_Row>(Data::Testing::AreaRows({{L"Shore", kAreaHash}}));
        for (auto get : {+[](Data::Testing::Tables& t) { t.Get<Data::Stats_Row>(); },
                         +[](Data::Testing::Tables& t) { t.Get<Data::BackendErrors_Row>(); },
                         +[](Data::Testing::Tables& t) { t.Get<Data::MonsterVarieties_Row>(); },
                         +[](Data::Testing::Tables& t) { t.Get<Data::Chests_Row>(); },
                         +[](Data::Testing::Tables& t) { t.Get<Data::NPCs_Row>(); },
                         +[](Data::Testing::Tables& t) { t.Get<Data::Projectiles_Row>(); },
                         +[](Data::Testing::Tables& t) { t.Get<Data::Characters_Row>(); },
                         +[](Data::Testing::Tables& t) { t.Get<Data::Pet_Row>(); }})
            get(tables_);
        previousTerrain_ = InGame::GetTerrainGenerator();
        InGame::SetTerrainGenerator(NoTerrain);
        objects_ = Game::RegisterObjectTypes();
        client_ = Game::InstallClientComponentFactories();

        // The minimap's explored files go into the fixture's folder.
        setenv("DUSKREACH_DOCUMENTS", (Dir() / "documents").c_str(), 1);
        preGame_ = std::make_shared<States::PreGameState>(Renderer::GetRenderer());
        loginState_ = std::make_shared<States::LoginState>();
        inGame_ = std::make_shared<States::InGameState>(Renderer::GetRenderer());
        App::RegisterState(manager_, preGame_);
        App::RegisterState(manager_, loginState_);
        App::RegisterState(manager_, select_);
        App::RegisterState(manager_, inGame_);
    }
    ~GameStates() override
    {
        manager_.ExitAll();
        manager_.ClearRegistry();
        preGame_.reset();
        loginState_.reset();
        select_.reset();
        inGame_.reset();
        InGame::SetTerrainGenerator(previousTerrain_);
        unsetenv("DUSKREACH_DOCUMENTS");
    }

    // The LOGIN settings as a file holds them (an empty value is left out), read back
    // through the settings object, and the login server's port.
    void Settings(const std::wstring& username, const std::wstring& hashedPassword, const std::wstring& gateway,
                  uint16_t port)
    {
        File::SettingsFile file;
        if (!username.empty()) file.SetString(L"LOGIN", L"username", username);
        if (!hashedPassword.empty()) file.SetString(L"LOGIN", L"hashed_password", hashedPassword);
        if (!gateway.empty()) file.SetString(L"LOGIN", L"gateway", gateway);
        const std::wstring path = (Dir() / "config.ini").wstring();
        ASSERT_TRUE(file.Save(path));
        config_ = std::make_unique<Settings::GameConfig>(path);
        loginState_->SetConfig(config_.get());
        loginState_->SetLoginPort(std::to_wstring(port));
    }

    // Enters the pre-game state and presses login once the login screen is up.
    void EnterAndLogIn()
    {
        App::SwitchState(preGame_, manager_);
        ASSERT_TRUE(RunUntil([&] { return AtLoginScreen(); }));
        loginState_->PressLogin();
    }

    // Updates the manager (about a frame a millisecond) until `done` holds or 10 s passed.
    // Once the character selection is entered, it plays `play_` (this fixture has no UI
    // art, so the selection builds no panel to choose in: the screen's own tests do).
    bool RunUntil(const std::function<bool()>& done)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            if (!OnTop(select_)) played_ = false;
            else if (!played_ && preGame_->Login() && preGame_->Login()->State() != Network::LoginSession::kNotConnected) {
                played_ = true;
                select_->Play(play_);
            }
            now_ += 5;
            manager_.Update(now_, 5);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    bool OnTop(const App::GameStatePtr& state) const { return manager_.Top() == state; }
    // Back at the login screen over the pre-game state.
    bool AtLoginScreen() const { return manager_.StackSize() == 2 && OnTop(loginState_); }
    // The pre-game state's login session has no connection and is not making one.
    bool LoginIdle() const
    {
        const Network::LoginSession* session = preGame_->Login();
        return session && session->State() == Network::LoginSession::kNotConnected;
    }

    Data::Testing::Tables tables_;
    InGame::TerrainGenerator previousTerrain_ = nullptr;
    std::unique_ptr<Game::ObjectTypeRegistration> objects_;
    std::unique_ptr<Game::ClientComponentFactories> client_;
    App::GameStateManager& manager_ = *App::GameStateManager::Instance();
    std::shared_ptr<States::PreGameState> preGame_;
    std::shared_ptr<States::LoginState> loginState_;
    std::shared_ptr<States::SelectCharacterState> select_ = std::make_shared<States::SelectCharacterState>();
    std::shared_ptr<States::InGameState> inGame_;
    std::unique_ptr<Settings::GameConfig> config_;
    uint64_t now_ = 100000;
    std::wstring play_ = L"Bo";
    bool played_ = false;
};

}  // namespace

// The screen logs in only when login is pressed, and then with what the LOGIN settings
// hold: the account name, the stored digest (32 zero bytes when there is none or it is
// not 64 hexadecimal digits, for the server to refuse) and the gateway's host; without a
// gateway it asks for one and connects nowhere.
TEST_F(GameStates, PressingLoginSendsWhatTheSettingsHold)
{
    const std::vector<uint8_t> secret = [] {
        const Network::PasswordDigest digest = Network::DigestPassword(L"secret");
        return std::vector<uint8_t>(digest.begin(), digest.end());
    }();
    const std::vector<uint8_t> zeros(32, 0);
    const struct {
        const char* name;
        std::wstring username, hashedPassword, gateway;
        bool connects;
        std::u16string account;
        std::vector<uint8_t> digest;
    } cases[] = {
        {"complete", L"tester", kSecretDigest, L"Loopback", true, u"tester", secret},
        {"no account name", L"", kSecretDigest, L"Loopback", true, u"", secret},
        {"no digest", L"tester", L"", L"Loopback", true, u"tester", zeros},
        {"short digest", L"tester", kSecretDigest.substr(2), L"Loopback", true, u"tester", zeros},
        {"digest with other letters", L"tester", L"zz" + kSecretDigest.substr(2), L"Loopback", true, u"tester", zeros},
        {"no gateway", L"tester", kSecretDigest, L"", false, u"", {}},
        {"nothing", L"", L"", L"", false, u"", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        manager_.ExitAll();
        preGame_ = std::make_shared<States::PreGameState>(Renderer::GetRenderer());
        loginState_ = std::make_shared<States::LoginState>();
        App::RegisterState(manager_, preGame_);
        App::RegisterState(manager_, loginState_);
        App::RegisterState(manager_, select_);
        TestPeers::LoginServerState server;
        server.checkLogin = false;
        std::optional<LoopbackPeer> login;
        if (c.connects) login.emplace(TestPeers::Script{LoginScripts::AwaitKeyExchange(server),
                                                        LoginScripts::AwaitLogin(server, {}, 3)});
        Settings(c.username, c.hashedPassword, c.gateway, login ? login->Port() : uint16_t{1});
        LogCapture log;
        App::SwitchState(preGame_, manager_);
        ASSERT_TRUE(RunUntil([&] { return AtLoginScreen(); }));
        // Complete settings or not, nothing connects until login is pressed.
        for (int frame = 0; frame < 20; ++frame) manager_.Update(now_ += 5, 5);
        EXPECT_TRUE(LoginIdle());
        EXPECT_EQ(preGame_->Login()->Stream(), nullptr);
        loginState_->PressLogin();
        if (!c.connects) {
            EXPECT_TRUE(LoginIdle());
            EXPECT_TRUE(log.Has(States::LoginState::kNoGateway));
            EXPECT_FALSE(log.Has(L"Connecting to login server..."));
            continue;
        }
        ASSERT_TRUE(RunUntil([&] { return log.Has(L"Login failed: Error code 3"); }));
        EXPECT_EQ(login->Finish(), "");
        EXPECT_EQ(server.loginAccount, c.account);
        EXPECT_EQ(server.loginDigest, c.digest);
        EXPECT_TRUE(AtLoginScreen());
    }
}

TEST_F(GameStates, ThePlayedCharacterReachesTheServerAndTheTicketSwitchesToPlay)
{
    const struct {
        uint32_t selectIndex;
        std::u16string played;
    } cases[] = {{1, u"Bo"}, {0, u"Ann"}, {Network::CharacterListMessage::kNoSelection, u"Ann"}, {2, u"Bo"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.selectIndex);
        play_ = std::wstring(c.played.begin(), c.played.end());
        manager_.ExitAll();
        preGame_ = std::make_shared<States::PreGameState>(Renderer::GetRenderer());
        loginState_ = std::make_shared<States::LoginState>();
        App::RegisterState(manager_, preGame_);
        App::RegisterState(manager_, loginState_);
        App::RegisterState(manager_, select_);
        TestPeers::LoginServerState server;
        const Bytes characters = TestPeers::CharacterList({{u"Ann", u"Standard"}, {u"Bo", u"Standard"}}, c.selectIndex);
        // Nothing listens at port 1: the in-game state's session fails to connect later.
        LoopbackPeer login({LoginScripts::AwaitKeyExchange(server), LoginScripts::AwaitLogin(server, {}, 0),
                            LoginScripts::Await(server, 15, {characters, TestPeers::LeagueList({})}),
                            LoginScripts::Await(server, 8, {Ticket(1)})});
        Settings(L"tester", kSecretDigest, L"Loopback", login.Port());
        EnterAndLogIn();
        ASSERT_NE(preGame_->Login(), nullptr);
        Network::LoginSession* session = preGame_->Login();
        ASSERT_TRUE(RunUntil([&] { return OnTop(inGame_); }));
        EXPECT_EQ(login.Finish(), "");
        EXPECT_EQ(server.requested, std::vector<std::u16string>{c.played});
        EXPECT_EQ(manager_.StackSize(), 1u);
        EXPECT_EQ(preGame_->Login(), nullptr);
        EXPECT_EQ(inGame_->Login(), session);
        // The session connects beside the (still empty) current one until the server names the player.
        EXPECT_EQ(inGame_->Session(), nullptr);
        ASSERT_NE(inGame_->PendingSession(), nullptr);
        EXPECT_EQ(inGame_->PendingSession()->Ticket(), 1u);
    }
}

TEST_F(GameStates, TheRoadReportsEachStatusOnceAndAFailedInstanceReturnsToThePreGameState)
{
    TestPeers::MasterLink master;
    TestPeers::InstanceServerState instanceServer;
    instanceServer.expectedName = u"Bo";
    instanceServer.keyBlock = InstanceKeys();
    LoopbackPeer instance({InstanceScripts::AwaitLogin(instanceServer, {TestPeers::AreaMessage(kAreaHash, 7, 0, {}, {})}),
                           InstanceScripts::AwaitTerrainHashes(instanceServer, {TestPeers::CreatePlayerObject(9, 96, 96, {}),
                                                                                TestPeers::LocalPlayerMessage(9)}),
                           InstanceScripts::AwaitPing(true),
                           LoginScripts::Send({TestPeers::DisconnectReason(4)})});
    TestPeers::LoginServerState server;
    LoopbackPeer login({LoginScripts::AwaitKeyExchange(server), LoginScripts::AwaitLogin(server, {}, 0),
                        LoginScripts::Await(server, 15, {TestPeers::CharacterList({{u"Bo", u"Standard"}}, 0)}),
                        LoginScripts::Await(server, 8, {Ticket(instance.Port())})});
    Settings(L"tester", kSecretDigest, L"Loopback", login.Port());

    LogCapture log;
    const uint32_t generation = Resource::CurrentResourceGeneration();
    EnterAndLogIn();
    ASSERT_TRUE(RunUntil([&] { return OnTop(inGame_); }));
    EXPECT_EQ(Resource::CurrentResourceGeneration(), generation + 1);
    // Standing in the area, the scene shows the state's world through its camera; the
    // failed session takes both away again.
    Renderer::Scene& scene = Renderer::GetRenderer().GetScene();
    ASSERT_TRUE(RunUntil([&] { return scene.GetWorld() != nullptr || AtLoginScreen(); }));
    EXPECT_EQ(scene.GetWorld(), static_cast<Renderer::SceneWorld*>(inGame_->World()));
    EXPECT_EQ(scene.GetCamera(), &inGame_->Camera());
    ASSERT_TRUE(RunUntil([&] { return AtLoginScreen(); }));
    EXPECT_EQ(scene.GetWorld(), nullptr);
    EXPECT_EQ(scene.GetCamera(), nullptr);
    EXPECT_EQ(login.Finish(), "");
    EXPECT_EQ(instance.Finish(), "");
    EXPECT_TRUE(log.Has(L"Left the instance: Error code 4"));
    EXPECT_EQ(inGame_->Session(), nullptr);
    EXPECT_EQ(inGame_->Login(), nullptr);
    // Back at the pre-game state it does not log in again: its new session stays idle.
    EXPECT_TRUE(LoginIdle());
    for (int frame = 0; frame < 5; ++frame) manager_.Update(now_ += 5, 5);
    EXPECT_TRUE(LoginIdle());
    EXPECT_EQ(preGame_->Login()->Stream(), nullptr);
    for (const std::wstring& line : log.lines) EXPECT_EQ(line.find(kSecretDigest), std::wstring::npos) << line;
    EXPECT_EQ(Statuses(master), (std::vector<std::string>{"AtLoginScreen \"\"", "AtCharacterSelect \"\"",
                                                           "EnteredInstance \"\"", "AtLoginScreen \"\""}));
}

TEST_F(GameStates, ARefusedLoginReportsFailedAuthenticationAndStays)
{
    TestPeers::MasterLink master;
    TestPeers::LoginServerState server;
    LoopbackPeer login({LoginScripts::AwaitKeyExchange(server), LoginScripts::AwaitLogin(server, {}, 3)});
    Settings(L"tester", kSecretDigest, L"Loopback", login.Port());
    LogCapture log;
    EnterAndLogIn();
    // The server closes after the result: the close's line goes to the message log.
    ASSERT_TRUE(RunUntil([&] { return log.Has(L"Login failed: Error code 3") && !preGame_->MessageQueue().empty(); }));
    EXPECT_EQ(login.Finish(), "");
    EXPECT_TRUE(server.requested.empty());
    EXPECT_TRUE(AtLoginScreen());
    EXPECT_EQ(Statuses(master), (std::vector<std::string>{"AtLoginScreen \"\"", "FailedAuthentication \"\""}));
}

TEST_F(GameStates, AnUnreachableLoginServerEndsTheLogin)
{
    Settings(L"tester", kSecretDigest, L"Loopback", 1);
    LogCapture log;
    EnterAndLogIn();
    ASSERT_TRUE(RunUntil([&] { return log.Has(L"Unable to connect to login server."); }));
    EXPECT_TRUE(LoginIdle());
    EXPECT_TRUE(AtLoginScreen());
}

TEST_F(GameStates, AnInstanceSessionThatFailsAtOnceReturnsToThePreGameStateWithItsError)
{
    App::PushState(manager_, preGame_);
    App::PushState(manager_, inGame_);
    inGame_->ConnectToInstance(Network::InstanceTicket{}, L"Bo", std::make_unique<Network::LoginSession>());
    LogCapture log;
    manager_.Update(now_, 5);
    EXPECT_TRUE(log.Has(L"Left the instance: Failed to connect to instance"));
    EXPECT_TRUE(AtLoginScreen());
    // The error comes back as the pre-game state's log line.
    EXPECT_EQ(preGame_->MessageQueue(), std::vector<std::wstring>{L"> Failed to connect to instance"});
    EXPECT_EQ(inGame_->Session(), nullptr);
    EXPECT_EQ(inGame_->World(), nullptr);
    EXPECT_EQ(inGame_->PendingSession(), nullptr);
    EXPECT_EQ(inGame_->PendingWorld(), nullptr);
}

namespace {

std::array<uint8_t, 64> NextAreaKeys()
{
    std::array<uint8_t, 64> keys{};
    for (size_t i = 0; i < keys.size(); ++i) keys[i] = static_cast<uint8_t>(0xA5 ^ (i * 11));
    return keys;
}

}  // namespace

// The current area's server sends the next area's ticket: the new session connects
// beside the old one, which keeps its world moving while the play itself stands still,
// and takes over once the new server names the player. A next area whose server cannot
// be reached ends the play with that session's error, though the old one was fine.
TEST_F(GameStates, AnAreaChangeKeepsBothSessionsTickingUntilTheNewOneNamesThePlayer)
{
    // A closed device: the listener is remembered, nothing is heard.
    Audio::AudioDeviceOptions silent;
    silent.noSound = true;
    Audio::AudioDevice audioDevice(silent);
    const Audio::ScopedAudioDevice scopedAudio(audioDevice);
    for (const bool reachable : {true, false}) {
        SCOPED_TRACE(reachable);
        manager_.ExitAll();
        preGame_ = std::make_shared<States::PreGameState>(Renderer::GetRenderer());
        loginState_ = std::make_shared<States::LoginState>();
        App::RegisterState(manager_, preGame_);
        App::RegisterState(manager_, loginState_);
        App::RegisterState(manager_, select_);
        TestPeers::MasterLink master;
        TestPeers::InstanceServerState nextServer;
        nextServer.expectedName = u"Bo";
        nextServer.expectedTicket = 2;
        nextServer.keyBlock = NextAreaKeys();
        // Nothing listens at port 1.
        std::optional<LoopbackPeer> next;
        if (reachable)
            next.emplace(TestPeers::Script{
                InstanceScripts::AwaitLogin(nextServer, {TestPeers::AreaMessage(kAreaHash, 8, 0, {}, {})}),
                // The player is named only after a while, so that frames pass with both sessions.
                InstanceScripts::AwaitTerrainHashes(nextServer, {TestPeers::CreatePlayerObject(11, 64, 64, {}),
                                                                 TestPeers::LocalPlayerMessage(11)},
                                                    0, 700),
                LoginScripts::AwaitClose(10000, true)});
        const uint16_t nextPort = reachable ? next->Port() : uint16_t{1};
        TestPeers::InstanceServerState firstServer;
        firstServer.expectedName = u"Bo";
        firstServer.keyBlock = InstanceKeys();
        LoopbackPeer first({InstanceScripts::AwaitLogin(firstServer, {TestPeers::AreaMessage(kAreaHash, 7, 0, {}, {})}),
                            InstanceScripts::AwaitTerrainHashes(firstServer, {TestPeers::CreatePlayerObject(9, 96, 96, {}),
                                                                              TestPeers::CreatePlayerObject(10, 90, 90, {}),
                                                                              TestPeers::LocalPlayerMessage(9)}),
                            InstanceScripts::AwaitPing(true),
                            LoginScripts::Send({TestPeers::RemoveObject(10),
                                                TestPeers::InstanceTransfer(2, kAreaHash, nextPort, NextAreaKeys())}),
                            LoginScripts::AwaitClose(10000, true)});
        TestPeers::LoginServerState server;
        LoopbackPeer login({LoginScripts::AwaitKeyExchange(server), LoginScripts::AwaitLogin(server, {}, 0),
                            LoginScripts::Await(server, 15, {TestPeers::CharacterList({{u"Bo", u"Standard"}}, 0)}),
                            LoginScripts::Await(server, 8, {Ticket(first.Port())})});
        Settings(L"tester", kSecretDigest, L"Loopback", login.Port());
        LogCapture log;
        const auto left = [&] {
            return std::any_of(log.lines.begin(), log.lines.end(),
                               [](const std::wstring& line) { return line.rfind(L"Left the instance", 0) == 0; });
        };
        EnterAndLogIn();
        ASSERT_TRUE(RunUntil([&] { return inGame_->InstancesEntered() == 1 || left(); }));
        ASSERT_NE(inGame_->Session(), nullptr);
        EXPECT_EQ(inGame_->World()->AreaSeed(), 7u);
        EXPECT_EQ(inGame_->PendingSession(), nullptr);
        // The hovered object stops being hovered when the server removes it.
        Game::GameObject* other = inGame_->World()->GetObjectManager().Find(10);
        ASSERT_NE(other, nullptr);
        inGame_->SetHoveredEntity(other);
        EXPECT_EQ(inGame_->HoveredEntity(), other);
        ASSERT_TRUE(RunUntil([&] { return inGame_->PendingSession() != nullptr || left(); }));
        EXPECT_EQ(inGame_->HoveredEntity(), nullptr);
        ASSERT_NE(inGame_->Session(), nullptr);
        const uint64_t played = inGame_->PlayedFrames();
        const double startClock = inGame_->World()->Clock();
        double lastClock = startClock;
        const bool ended = RunUntil([&] {
            if (inGame_->PendingSession() == nullptr) return true;
            // Only the sessions tick: the play stands still, the old world moves on.
            EXPECT_EQ(inGame_->PlayedFrames(), played);
            EXPECT_EQ(inGame_->Session()->GetState(), Network::InstanceSession::InGame);
            lastClock = inGame_->World()->Clock();
            return false;
        });
        ASSERT_TRUE(ended);
        if (reachable) {
            EXPECT_GT(lastClock, startClock + 0.1);
            EXPECT_EQ(inGame_->InstancesEntered(), 2u);
            ASSERT_NE(inGame_->Session(), nullptr);
            EXPECT_EQ(inGame_->World()->AreaSeed(), 8u);
            EXPECT_EQ(Renderer::GetRenderer().GetScene().GetWorld(), static_cast<Renderer::SceneWorld*>(inGame_->World()));
            ASSERT_TRUE(RunUntil([&] { return inGame_->PlayedFrames() > played; }));
            // The camera looks at the new area's player from the default offset, and the
            // listener stands 4.5 m over the ground under the player, 100 units a metre.
            const auto* at = dynamic_cast<const Game::Positioned*>(&inGame_->World()->LocalPlayer()->GetPositioned());
            ASSERT_NE(at, nullptr);
            const float ground = inGame_->World()->GetClientTileMap()->GetHeightAt(at->Drawn().x, at->Drawn().y);
            EXPECT_NEAR(inGame_->Camera().Eye().x, at->Drawn().x - 462.0f, 1e-2);
            EXPECT_NEAR(inGame_->Camera().Eye().y, at->Drawn().y - 462.0f, 1e-2);
            EXPECT_NEAR(inGame_->Camera().Eye().z, -ground - 981.75f, 1e-2);
            const Audio::AudioDevice& audio = audioDevice;
            EXPECT_NEAR(audio.ListenerPosition()[0], at->Drawn().x * 0.01f, 1e-3);
            EXPECT_NEAR(audio.ListenerPosition()[1], at->Drawn().y * 0.01f, 1e-3);
            EXPECT_NEAR(audio.ListenerPosition()[2], ground * 0.01f + 4.5f, 1e-3);
            EXPECT_EQ(audio.ListenerOrientation(), (std::array<float, 6>{0, 0, -1, 1, 1, 0}));
            // F1 toggles the network graph and is not taken (the mouse reaches the world
            // through the in-game UI, which this content's layout lacks: the in-game
            // session's tests press it).
            EXPECT_FALSE(inGame_->HandleMessage(nullptr, Platform::WM_KEYDOWN, Platform::VK_F1, 0));
            EXPECT_TRUE(inGame_->ShowNetworkGraph());
            // Leaving the state leaves the session; the listener goes back to the origin.
            manager_.ExitAll();
            EXPECT_EQ(audio.ListenerPosition(), (std::array<float, 3>{0, 0, 0}));
            EXPECT_EQ(audio.ListenerOrientation(), (std::array<float, 6>{0, 0, -1, 0, 1, 0}));
            EXPECT_EQ(next->Finish(), "");
            // Leaving saved what the player explored of the 8 x 8 area, a bit a tile, in the
            // file named by the area and its seed.
            const std::filesystem::path explored = Dir() / "documents" / "My Games" / "Duskreach" / "Minimap" /
                                                   Renderer::MinimapStateFileName(L"Shore", false, 8);
            ASSERT_TRUE(std::filesystem::exists(explored));
            EXPECT_EQ(std::filesystem::file_size(explored), 8u);
        } else {
            EXPECT_TRUE(AtLoginScreen());
            EXPECT_TRUE(log.Has(L"Left the instance: Failed to connect to instance"));
        }
        EXPECT_EQ(first.Finish(), "");
        EXPECT_EQ(login.Finish(), "");
        EXPECT_EQ(inGame_->Session(), nullptr);
        EXPECT_EQ(inGame_->PendingSession(), nullptr);
        std::vector<std::string> statuses{"AtLoginScreen \"\"", "AtCharacterSelect \"\"", "EnteredInstance \"\""};
        statuses.push_back(reachable ? "EnteredInstance \"\"" : "AtLoginScreen \"\"");
        EXPECT_EQ(Statuses(master), statuses);
    }
}
