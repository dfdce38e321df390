// The in-game state with its real UI on the pre-game harness's window, entering an area
// that the loopback instance server names: the HUD's keys and the mouse reaching the
// player's actions and their requests, the item carried on the cursor, the steps of the
// area entry and the camera.
#include "ItemTypeFixture.h"
#include "LoopbackInstanceServer.h"
#include "LoopbackLoginServer.h"
#include "network/instance/SessionFixture.h"
#include "support/PreGameHarness.h"
#include "support/TestSupport.h"

#include "Resource/ResourceManager.h"
#include "animation/AnimatedRegistration.h"
#include "objects/AnimatedObjectType.h"
#include "audio/MusicPlayer.h"
#include "data/AudioRules.h"
#include "data/DataTable.h"
#include "data/MonsterVarieties.h"
#include "data/WorldAreas.h"
#include "ingame/ClientWorld.h"
#include "ingame/InGameState.h"
#include "ingameui/hud/GameCursor.h"
#include "ingameui/hud/HudNoticeTexts.h"
#include "ingameui/hud/InGameUI.h"
#include "ingameui/hud/Orb.h"
#include "ingameui/hud/WorldLabels.h"
#include "ingameui/items/ItemContainer.h"
#include "ingameui/panels/InventoryPanel.h"
#include "ingameui/panels/NpcDialoguePanel.h"
#include "ingameui/hud/SkillsBar.h"
#include "ingameui/social/ChatWindow.h"
#include "ingameui/windows/ConfirmationWindow.h"
#include "ingameui/windows/InGamePanel.h"
#include "items/Components.h"
#include "network/SockAddr.h"
#include "objects/GameObjectRegister.h"
#include "objects/ObjectTypeRegistry.h"
#include "objects/Positioned.h"
#include "objects/registries/ClientComponentFactories.h"
#include "platform/Text.h"
#include "platform/Window.h"
#include "pregame/EscapeState.h"
#include "pregame/PreGameStates.h"
#include "renderer/Renderer.h"
#include "scripting/Render.h"
#include "scripting/ClientObjectTypes.h"
#include "settings/GameConfig.h"
#include "ui/controls/ClickableFrame.h"
#include "ui/controls/Label.h"
#include "ui/controls/Picture.h"
#include "ui/layout/UiConstants.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using Kind = Items::ItemComponentKind;
using Tools::PreGameHarness;
namespace InstanceScripts = TestPeers::InstanceScripts;
namespace LoginScripts = TestPeers::LoginScripts;

// The sample player with an actor over a scripted body and skill table (the actor
// sends nothing in full, so the server announces it as it announces the sample player).
constexpr char16_t kSkilledPlayer[] = u"Metadata/Test/SkilledPlayer";
constexpr uint32_t kPlayerId = 5;
constexpr int32_t kPlayerX = 100, kPlayerY = 100;
// The cursor's place over the world, clear of the HUD.
constexpr int kWorldX = 640, kWorldY = 300;

std::array<uint8_t, 64> Keys()
{
    std::array<uint8_t, 64> keys{};
    for (size_t i = 0; i < keys.size(); ++i) keys[i] = static_cast<uint8_t>(i * 11 + 3);
    return keys;
}

InGame::TerrainHashes SmallTerrain(InGame::ClientWorld& world, const Data::RowRef<Data::WorldAreas_Row>&, uint32_t)
{
    world.CreateTileMap(8, 8);
    return {1, 2};
}

void WriteUtf16(const std::filesystem::path& path, const std::wstring& text)
{
    std::filesystem::create_directories(path.parent_path());
    std::vector<uint8_t> bytes{0xFF, 0xFE};
    Platform::AppendUtf16Le(bytes, text);
    TestSupport::WriteFileBytes(path, bytes);
}

// A folder of the test's own that shows the content's files (the generated caches
// left out), with the skilled player type registered beside the sample player.
std::filesystem::path ContentView(const std::filesystem::path& folder)
{
    const std::filesystem::path content = TestSupport::SourceDir() / "content/files";
    for (const auto& entry : std::filesystem::directory_iterator(content)) {
        const std::string name = entry.path().filename().string();
        if (name == "Metadata" || name.rfind("ShaderCache", 0) == 0 || name.rfind("timeout-", 0) == 0) continue;
        std::filesystem::create_directory_symlink(entry.path(), folder / name);
    }
    std::filesystem::create_directories(folder / "Metadata/Test");
    for (const auto& entry : std::filesystem::directory_iterator(content / "Metadata")) {
        const std::string name = entry.path().filename().string();
        if (name == "Test" || name == "GameObjectRegister") continue;
        if (entry.is_directory()) std::filesystem::create_directory_symlink(entry.path(), folder / "Metadata" / name);
        else std::filesystem::create_symlink(entry.path(), folder / "Metadata" / name);
    }
    std::filesystem::create_symlink(content / "Metadata/Test/LoopbackPlayer.ot", folder / "Metadata/Test/LoopbackPlayer.ot");
    WriteUtf16(folder / "Metadata/Test/SkilledPlayer.ot",
               L"version 2\r\nextends \"nothing\"\r\nPositioned\r\n{\r\n}\r\nStats\r\n{\r\n}\r\nActor\r\n{\r\n}\r\n");
    // A player with life (the spectating tests' own, dead on arrival) and another player
    // of the party, sent with their whole state.
    WriteUtf16(folder / "Metadata/Test/MortalPlayer.ot",
               L"version 2\r\nextends \"nothing\"\r\nPositioned\r\n{\r\n}\r\nStats\r\n{\r\n}\r\nLife\r\n{\r\n}\r\n"
               L"Actor\r\n{\r\n}\r\n");
    WriteUtf16(folder / "Metadata/Test/Ally.ot",
               L"version 2\r\nextends \"nothing\"\r\nPositioned\r\n{\r\n}\r\nStats\r\n{\r\n}\r\nLife\r\n{\r\n}\r\n"
               L"Player\r\n{\r\n}\r\n");
    WriteUtf16(folder / "Metadata/GameObjectRegister", L"Metadata/Test/LoopbackPlayer\r\nMetadata/Test/SkilledPlayer\r\n"
                                                       L"Metadata/Test/MortalPlayer\r\nMetadata/Test/Ally\r\n");
    return folder;
}

const wchar_t kFieldArea[] = L"1_1_2";
const wchar_t kTownArea[] = L"1_1_town";

class InGameSession : public ::testing::Test {
protected:
    InGameSession() : previous_(std::filesystem::current_path())
    {
        std::filesystem::current_path(ContentView(folder_.Path()));
        harness_ = std::make_unique<PreGameHarness>();
        // The game's window is the one in front: nothing is decided for a window behind.
        H().Window().SetForeground(true);
        objects_ = Game::RegisterObjectTypes();
        client_ = Game::InstallClientComponentFactories();
        objects_->Registry().Emplace<TestSessions::LocalActorFactory>();
        previousTerrain_ = InGame::GetTerrainGenerator();
        InGame::SetTerrainGenerator(SmallTerrain);
        server_.keyBlock = Keys();
        inGame_ = std::make_shared<States::InGameState>(Renderer::GetRenderer());
        loading_ = std::make_shared<States::AreaLoadingState>();
        App::GameStateManager& manager = H().Manager();
        App::RegisterState(manager, inGame_);
        App::RegisterState(manager, loading_);
        const Platform::SurfaceDescription back = H().Device().BackBuffer();
        EXPECT_EQ(inGame_->OnDeviceCreated(H().Device(), back), 0);
        EXPECT_EQ(inGame_->OnDeviceReset(H().Device(), back), 0);
        EXPECT_EQ(loading_->OnDeviceReset(H().Device(), back), 0);
    }
    ~InGameSession() override
    {
        H().Manager().ExitAll();
        if (peer_) EXPECT_EQ(peer_->Finish(), "");
        peer_.reset();
        harness_.reset();
        inGame_.reset();
        loading_.reset();
        clientTypes_.reset();
        clientAnimatedTypes_.reset();
        animatedTypes_.reset();
        InGame::SetTerrainGenerator(previousTerrain_);
        client_.reset();
        objects_.reset();
        Resource::CollectGarbage(0);
        std::filesystem::current_path(previous_);
    }

    PreGameHarness& H() { return *harness_; }
    UI::InGameUI& Ui() { return *inGame_->Ui(); }

    static Data::RowRef<Data::WorldAreas_Row> Area(const wchar_t* id)
    {
        return Data::GetWorldAreasTable(Resource::GetDefaultResourceManager())->FindById(id);
    }

    // Pushes the in-game state and connects it to a loopback server that names the area,
    // says `early` (before it names the player) and then plays `after`.
    void Enter(const Data::RowRef<Data::WorldAreas_Row>& area, std::vector<TestPeers::Bytes> early = {},
               std::vector<TestPeers::ScriptStep> after = {}, uint32_t environment = 0xFFFFFFFF)
    {
        ASSERT_TRUE(area);
        std::vector<TestPeers::Bytes> named = std::move(early);
        named.push_back(playerObject_.empty() ? TestPeers::CreateObject(kSkilledPlayer, kPlayerId, kPlayerX, kPlayerY, {})
                                              : playerObject_);
        // Message 12: the player, no stash tabs, no status text, the environment row.
        named.push_back(TestPeers::ByteWriter().U8(12).U32(kPlayerId).U16(0).WideString(u"").U32(environment).U8(0).Take());
        TestPeers::Script script = {InstanceScripts::AwaitLogin(server_, {TestPeers::AreaMessage(area->Hash, 9, 0, {}, {})}),
                                    InstanceScripts::AwaitTerrainHashes(server_, std::move(named))};
        for (TestPeers::ScriptStep& step : after) script.push_back(std::move(step));
        // A script that ends without awaiting the client's close closes the connection.
        if (!serverCloses_) script.push_back(LoginScripts::AwaitClose(20000, true));
        peer_ = std::make_unique<TestPeers::LoopbackPeer>(std::move(script), 0, 60000);
        App::PushState(H().Manager(), inGame_);
        ASSERT_NE(inGame_->Ui(), nullptr);
        Network::InstanceTicket ticket;
        ticket.ticket = server_.expectedTicket;
        ticket.areaHash = area->Hash;
        ticket.addresses = {Network::SockAddr::FromIpv4({127, 0, 0, 1}, peer_->Port())};
        ticket.keyBlock = Network::SessionKeyBlock(Keys());
        inGame_->ConnectToInstance(ticket, L"Hero", nullptr);
        loadingShown_ = H().Manager().Top() == loading_;
        ASSERT_TRUE(H().RunUntil([&] { return inGame_->InstancesEntered() == 1; }));
        actor_ = dynamic_cast<TestSessions::LocalActor*>(inGame_->Session()->LocalActor());
        ASSERT_NE(actor_, nullptr);
        actor_->Know(*inGame_->World()->LocalPlayer(), {kPlayerX, kPlayerY});
        H().Run(50);
    }

    // The actor is free for the next press.
    void FreeActor()
    {
        actor_->ResetActions();
        actor_->SetStartDelay(0.0f);
    }

    // The skill (of those active types, with its active skill row) on the skills bar's
    // first key slot.
    void BindFirstKeySkill(uint16_t id, const char* action, std::vector<uint32_t> types)
    {
        actor_->table.AddSkill(id, action, action, std::move(types));
        for (auto& [skill, entry] : actor_->table.skills) entry.skill->hasRow = true;
        auto* bar = dynamic_cast<UI::SkillsBar*>(Ui().Window(UI::HudWindow::SkillsBar));
        ASSERT_NE(bar, nullptr);
        bar->ApplyBindings({0, 0, 0}, {id, 0, 0, 0, 0});
    }

    // Enters the field area, whose server awaits one skill used at a point (kept in
    // `heard`), with such a skill (Fireball) on the first key and the cursor over the world.
    void EnterWithASkillAtThePoint(const std::shared_ptr<TestPeers::HeardFields>& heard)
    {
        Enter(Area(kFieldArea), {}, {Await(14, AtPointFields(), heard)});
        if (HasFatalFailure()) return;
        BindFirstKeySkill(21, "Fireball", {1});
        if (HasFatalFailure()) return;
        Platform::PostMouse(&H().Window(), Platform::WM_MOUSEMOVE, 0, kWorldX, kWorldY);
        H().Run(50);
    }

    static int32_t ActionKey(int32_t action)
    {
        int32_t key = 0;
        EXPECT_TRUE(Settings::GameConfig::Instance().GetActionKey(action, key)) << action;
        return key;
    }
    // The action's key goes down and up again, a frame each.
    void Tap(int32_t action)
    {
        H().Key(static_cast<Platform::WPARAM>(ActionKey(action)), true);
        H().Key(static_cast<Platform::WPARAM>(ActionKey(action)), false);
    }

    // The server awaits a request of that id with fields of these widths, kept in `heard`.
    static TestPeers::ScriptStep Await(uint8_t id, std::vector<uint8_t> widths,
                                       const std::shared_ptr<TestPeers::HeardFields>& heard)
    {
        return InstanceScripts::AwaitRequest(id, std::move(widths), heard);
    }
    // The server awaits a request without fields; `heard` counts it (on the peer's thread).
    static TestPeers::ScriptStep AwaitBare(uint8_t id, const std::shared_ptr<std::atomic<int>>& heard)
    {
        TestPeers::ScriptStep step;
        step.expectId = id;
        step.skipId = 8;
        step.check = [heard](TestPeers::PeerConnection&) { ++*heard; };
        return step;
    }
    // The skill request at the cursor's ground point: x, y, action type, number, flags.
    static std::vector<uint8_t> AtPointFields() { return {4, 4, 2, 2, 1}; }
    // The cursor's ground point in world units, as the request carries it.
    std::pair<uint32_t, uint32_t> CursorWorldPoint() const
    {
        const Platform::D3DXVECTOR2& ground = inGame_->CursorGroundPoint();
        return {static_cast<uint32_t>(static_cast<int32_t>(ground.x * 0.092f)),
                static_cast<uint32_t>(static_cast<int32_t>(ground.y * 0.092f))};
    }

    // Sends the messages once the test has let the gate reach `step` (it waits at most a
    // minute).
    static TestPeers::ScriptStep AfterGate(const std::shared_ptr<std::atomic<int>>& gate, int step,
                                           std::vector<TestPeers::Bytes> messages)
    {
        TestPeers::ScriptStep send = LoginScripts::Send(std::move(messages));
        send.check = [gate, step](TestPeers::PeerConnection&) {
            const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            while (gate->load() < step && std::chrono::steady_clock::now() < end)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        };
        return send;
    }

    bool Served(const std::shared_ptr<TestPeers::HeardFields>& heard)
    {
        return H().RunUntil([&] { return heard->Heard(); });
    }

    // Puts the item into a cursor inventory (slot 12) of the session's own set.
    void Carry(std::shared_ptr<Items::Item> item)
    {
        Items::InventoryGrid::Header header;
        header.kind = 12;
        header.slot = 12;
        header.width = 4;
        header.height = 4;
        auto grid = std::make_shared<Items::InventoryGrid>(header);
        auto placed = std::make_shared<Items::PlacedItem>();
        placed->itemId = 77;
        placed->item = std::move(item);
        placed->PlaceAt(0, 0);
        grid->PlaceItem(placed);
        inGame_->Session()->Inventories(0).ApplyAdd(30, grid, 0, 0);
    }
    void LeftClickOnTheWorld()
    {
        Platform::PostClick(&H().Window(), kWorldX, kWorldY);
        H().Frame();
    }

    TestSupport::TempDir folder_;
    std::filesystem::path previous_;
    std::unique_ptr<PreGameHarness> harness_;
    std::unique_ptr<Game::ObjectTypeRegistration> objects_;
    std::unique_ptr<Game::ClientComponentFactories> client_;
    // The client halves of object types, for the tests whose objects are drawn.
    std::unique_ptr<Game::ClientObjectTypeRegistration> clientTypes_;
    // The models' types, for the tests whose objects are drawn from a model.
    std::unique_ptr<Game::AnimatedObjectTypeRegistration> animatedTypes_;
    std::unique_ptr<Animation::ClientAnimatedObjectTypeRegistration> clientAnimatedTypes_;
    InGame::TerrainGenerator previousTerrain_ = nullptr;
    TestPeers::InstanceServerState server_;
    std::unique_ptr<TestPeers::LoopbackPeer> peer_;
    std::shared_ptr<States::InGameState> inGame_;
    std::shared_ptr<States::AreaLoadingState> loading_;
    TestSessions::LocalActor* actor_ = nullptr;
    bool loadingShown_ = false;
    // The message that makes the player's object (240); empty: the skilled player.
    TestPeers::Bytes playerObject_;
    // The server closes the connection once its script is done.
    bool serverCloses_ = false;
};


TEST_F(InGameSession, EachBoundSkillKeyUsesItsSkillAtTheCursorAndAttackInPlaceDecidesTheHeldPressAgain)
{
    // One skill per key slot, used at the cursor point (active type 1), and the left
    // button's skill of the same kind.
    const std::vector<uint16_t> skills = {21, 22, 23, 24, 25};
    const std::vector<const char*> actions = {"Fireball", "Spark", "FrostBolt", "Firestorm", "Arc"};
    std::vector<std::shared_ptr<TestPeers::HeardFields>> heard;
    std::vector<TestPeers::ScriptStep> steps;
    for (size_t i = 0; i <= skills.size(); ++i) {
        heard.push_back(std::make_shared<TestPeers::HeardFields>());
        steps.push_back(Await(14, AtPointFields(), heard.back()));
    }
    Enter(Area(kFieldArea), {}, std::move(steps));
    if (HasFatalFailure()) return;
    for (size_t i = 0; i < skills.size(); ++i) actor_->table.AddSkill(skills[i], actions[i], actions[i], {1});
    actor_->table.AddSkill(30, "LeftSkill", "Melee", {1});
    // Each has its active skill row.
    for (auto& [id, entry] : actor_->table.skills) entry.skill->hasRow = true;
    auto* bar = dynamic_cast<UI::SkillsBar*>(Ui().Window(UI::HudWindow::SkillsBar));
    ASSERT_NE(bar, nullptr);
    bar->ApplyBindings({30, 0, 0}, {21, 22, 23, 24, 25});
    Platform::PostMouse(&H().Window(), Platform::WM_MOUSEMOVE, 0, kWorldX, kWorldY);
    H().Run(50);

    for (size_t i = 0; i < skills.size(); ++i) {
        SCOPED_TRACE(actions[i]);
        FreeActor();
        Tap(5 + static_cast<int32_t>(i));
        ASSERT_TRUE(Served(heard[i]));
        const auto [x, y] = CursorWorldPoint();
        const std::vector<uint32_t> fields = heard[i]->Fields();
        EXPECT_EQ(fields[0], x);
        EXPECT_EQ(fields[1], y);
        EXPECT_EQ(fields[2], Actions::NameId16(actions[i]));
        EXPECT_EQ(fields[4], 0u);   // no modifier held
        EXPECT_TRUE(inGame_->PressedActions().empty());
    }

    // A held left press on open ground moves (the scripted table has no move, so nothing
    // starts); attack-in-place decides it again: the left skill, at the point, with bit 0.
    FreeActor();
    Platform::PostMouse(&H().Window(), Platform::WM_LBUTTONDOWN, Platform::MK_LBUTTON, kWorldX, kWorldY);
    H().Frame();
    ASSERT_EQ(inGame_->PressedActions().size(), 1u);
    EXPECT_EQ(inGame_->PressedActions()[0].button, 1);
    EXPECT_EQ(inGame_->PressedActions()[0].skill.get(), actor_->table.FindById(30));
    EXPECT_FALSE(heard.back()->Heard());
    H().Key(static_cast<Platform::WPARAM>(ActionKey(10)), true);
    ASSERT_TRUE(Served(heard.back()));
    EXPECT_EQ(heard.back()->Fields()[2], Actions::NameId16("Melee"));
    EXPECT_EQ(heard.back()->Fields()[4], 1u);
    H().Key(static_cast<Platform::WPARAM>(ActionKey(10)), false);
    Platform::PostMouse(&H().Window(), Platform::WM_LBUTTONUP, 0, kWorldX, kWorldY);
    H().Run(50);
    EXPECT_TRUE(inGame_->PressedActions().empty());
    EXPECT_EQ(inGame_->CapturedButton(), 32);
}

// A skill key pressed in the same batch of input as a mouse move acts where the mouse
// went, as a click does, not where the last frame saw it.
TEST_F(InGameSession, ASkillKeyActsWhereTheMouseMovedInTheSameFrame)
{
    auto heard = std::make_shared<TestPeers::HeardFields>();
    EnterWithASkillAtThePoint(heard);
    if (HasFatalFailure()) return;
    const auto before = CursorWorldPoint();
    FreeActor();
    // No frame between the move and the key.
    Platform::PostMouse(&H().Window(), Platform::WM_MOUSEMOVE, 0, kWorldX + 160, kWorldY + 120);
    Tap(5);
    ASSERT_TRUE(Served(heard));
    const auto after = CursorWorldPoint();
    ASSERT_NE(after, before);
    const std::vector<uint32_t> fields = heard->Fields();
    EXPECT_EQ(fields[0], after.first);
    EXPECT_EQ(fields[1], after.second);
    EXPECT_EQ(fields[2], Actions::NameId16("Fireball"));
}

// While another area connects, the interface stands still (its clock with it); it runs
// again in the area.
TEST_F(InGameSession, TheInterfaceStandsStillWhileAnotherAreaConnects)
{
    Enter(Area(kFieldArea));
    if (HasFatalFailure()) return;
    const UI::UIRoot& root = *inGame_->UiRoot();
    const float playing = root.Clock();
    H().Run(50);
    EXPECT_GT(root.Clock(), playing);
    // The next area's server takes the login and names no area.
    TestPeers::InstanceServerState next;
    next.keyBlock = Keys();
    TestPeers::LoopbackPeer other({InstanceScripts::AwaitLogin(next, {}), LoginScripts::AwaitClose(20000, true)}, 0, 60000);
    Network::InstanceTicket ticket;
    ticket.ticket = next.expectedTicket;
    ticket.areaHash = Area(kFieldArea)->Hash;
    ticket.addresses = {Network::SockAddr::FromIpv4({127, 0, 0, 1}, other.Port())};
    ticket.keyBlock = Network::SessionKeyBlock(Keys());
    inGame_->ConnectToInstance(ticket, L"Hero", nullptr);
    ASSERT_TRUE(H().RunUntil([&] {
        return inGame_->PendingSession() != nullptr &&
               inGame_->PendingSession()->GetState() == Network::InstanceSession::Connected;
    }));
    const float waiting = root.Clock();
    H().Run(100);
    EXPECT_EQ(root.Clock(), waiting);
    H().Manager().ExitAll();
    EXPECT_EQ(other.Finish(), "");
}

// A session that ends while the options panel is open keeps the player's edits.
TEST_F(InGameSession, ASessionThatEndsWithTheOptionsOpenKeepsTheEdits)
{
    auto gate = std::make_shared<std::atomic<int>>(0);
    serverCloses_ = true;
    Enter(Area(kFieldArea), {}, {AfterGate(gate, 1, {})});
    if (HasFatalFailure()) return;
    Settings::GameConfig& config = Settings::GameConfig::Instance();
    const bool before = config.GetScreenShake();
    Ui().OpenPanel(Ui().Panel(UI::HudPanel::Options), false);
    config.SetScreenShake(!before);
    gate->store(1);
    ASSERT_TRUE(H().RunUntil([&] { return inGame_->Session() == nullptr; }));
    // The file holds the edit.
    Settings::GameConfig saved(Settings::GameConfig::ConfigPath());
    EXPECT_EQ(saved.GetScreenShake(), !before);
    config.SetScreenShake(before);
    config.Save();
}

// A press decides nothing while the game's window is behind another or an NPC talks,
// and waits while the player's actor waits before its next action.
TEST_F(InGameSession, NoSkillStartsBehindAnotherWindowOrDuringADialogueOrWhileTheActorWaits)
{
    auto heard = std::make_shared<TestPeers::HeardFields>();
    EnterWithASkillAtThePoint(heard);
    if (HasFatalFailure()) return;
    UI::Control& dialogue = *Ui().GetNpcDialoguePanel();
    const struct {
        const char* name;
        std::function<void(bool)> hold;   // on, then off again
    } cases[] = {
        {"another window in front", [&](bool on) { H().Window().SetForeground(!on); }},
        {"an NPC dialogue", [&](bool on) { dialogue.SetVisible(on); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FreeActor();
        c.hold(true);
        Tap(5);
        EXPECT_EQ(actor_->CurrentAction(), nullptr);
        c.hold(false);
    }
    // The actor's wait: the held key acts once it is over.
    FreeActor();
    actor_->SetStartDelay(5.0f);
    H().Key(static_cast<Platform::WPARAM>(ActionKey(5)), true);
    ASSERT_EQ(inGame_->PressedActions().size(), 1u);
    EXPECT_EQ(actor_->CurrentAction(), nullptr);
    EXPECT_FALSE(heard->Heard());
    actor_->SetStartDelay(0.0f);
    ASSERT_TRUE(Served(heard));
    EXPECT_EQ(heard->Fields()[2], Actions::NameId16("Fireball"));
    H().Key(static_cast<Platform::WPARAM>(ActionKey(5)), false);
}

// A press on the game view is held until its button goes up or the application loses
// activation; a window the server opens, or a trade the player asked for, keeps the mouse
// from starting actions until it closes.
TEST_F(InGameSession, APressIsHeldUntilReleasedAndWhatTheServerOpensKeepsTheMouseFromActing)
{
    Enter(Area(kFieldArea));
    if (HasFatalFailure()) return;
    const auto post = [&](uint32_t message, Platform::WPARAM buttons) {
        Platform::PostMouse(&H().Window(), message, buttons, kWorldX, kWorldY);
        H().Frame();
    };
    post(Platform::WM_MOUSEMOVE, 0);
    post(Platform::WM_RBUTTONDOWN, Platform::MK_RBUTTON);
    EXPECT_EQ(inGame_->CapturedButton(), 2);
    ASSERT_EQ(inGame_->PressedActions().size(), 1u);
    EXPECT_EQ(inGame_->PressedActions()[0].button, 2);
    EXPECT_EQ(inGame_->PressedActions()[0].actionKey, 30);
    post(Platform::WM_LBUTTONDOWN, Platform::MK_LBUTTON | Platform::MK_RBUTTON);
    EXPECT_EQ(inGame_->PressedActions().size(), 1u);   // one captured button at a time
    inGame_->HandleMessage(&H().Window(), Platform::WM_ACTIVATEAPP, 0, 0);
    EXPECT_TRUE(inGame_->PressedActions().empty());
    EXPECT_EQ(inGame_->CapturedButton(), 32);
    post(Platform::WM_LBUTTONUP, Platform::MK_RBUTTON);
    post(Platform::WM_RBUTTONUP, 0);

    Network::InstanceSession& session = *inGame_->Session();
    const auto pressWorks = [&] {
        post(Platform::WM_RBUTTONDOWN, Platform::MK_RBUTTON);
        const bool pressed = !inGame_->PressedActions().empty();
        post(Platform::WM_RBUTTONUP, 0);
        return pressed;
    };
    Network::TradeRequestRecord asked;
    asked.value2 = 77;
    asked.flags = 1;
    Network::TradeRequestRecord sale;
    const struct {
        const char* event;
        std::function<void()> raise;
        int32_t level;
        int64_t blocking;
    } events[] = {
        {"an NPC without dialogue", [&] { session.NpcInteractionStarted.Invoke(nullptr, {}); }, 1, -1},
        {"the reward window", [&] { session.RewardChoiceOffered.Invoke(3); }, 2, -1},
        {"the interaction ended", [&] { session.NpcInteractionEnded.Invoke(); }, 0, -1},
        {"the purchase window", [&] { session.PurchaseListReceived.Invoke({1, 2}); }, 2, -1},
        {"the interaction ended again", [&] { session.NpcInteractionEnded.Invoke(); }, 0, -1},
        {"the PvP match list", [&] { session.PvpMatchListReceived.Invoke({}); }, 2, -1},
        {"the interaction ended a third time", [&] { session.NpcInteractionEnded.Invoke(); }, 0, -1},
        {"a trade the player asked for", [&] { session.TradeRequestUpdated.Invoke(asked); }, 0, 77},
        {"another player's trade ended", [&] { session.TradeEnded.Invoke(78, 1); }, 0, 77},
        {"that trade ended", [&] { session.TradeEnded.Invoke(77, 1); }, 0, -1},
        {"a sale to an NPC", [&] { session.TradeRequestUpdated.Invoke(sale); }, 2, -1},
    };
    for (const auto& e : events) {
        e.raise();
        EXPECT_EQ(inGame_->ActionBlockLevel(), e.level) << e.event;
        EXPECT_EQ(inGame_->BlockingObjectId(), e.blocking) << e.event;
        EXPECT_EQ(pressWorks(), e.level < 2 && e.blocking == -1) << e.event;
    }
}

TEST_F(InGameSession, TheCorpseKeyTargetsCorpsesWhileHeldAndTheScreenshotKeyWritesTheNextFile)
{
    Enter(Area(kFieldArea));
    if (HasFatalFailure()) return;
    Settings::GameConfig& config = Settings::GameConfig::Instance();
    const struct {
        Settings::CorpseTargetingMode mode;
        bool afterRelease;
    } cases[] = {{Settings::CorpseTargetingMode::Key, false}, {Settings::CorpseTargetingMode::Always, true}};
    for (const auto& c : cases) {
        config.SetCorpseTargeting(c.mode);
        EXPECT_EQ(inGame_->CorpseTargeting(), c.afterRelease);   // the setting's change is followed
        H().Key(static_cast<Platform::WPARAM>(ActionKey(15)), true);
        EXPECT_TRUE(inGame_->CorpseTargeting());
        H().Key(static_cast<Platform::WPARAM>(ActionKey(15)), false);
        EXPECT_EQ(inGame_->CorpseTargeting(), c.afterRelease);
    }

    // Two earlier screenshots: the key writes the one after the highest.
    const std::filesystem::path shots = H().Documents() / "My Games" / "Duskreach" / "Screenshots";
    std::filesystem::create_directories(shots);
    for (const char* name : {"screenshot-0007.png", "screenshot-0002.png", "screenshot-abc.png"})
        TestSupport::WriteFileBytes(shots / name, {1});
    H().Draw();
    Tap(27);
    const std::filesystem::path taken = shots / "screenshot-0008.png";
    ASSERT_TRUE(std::filesystem::exists(taken));
    const std::vector<uint8_t> png = TestSupport::ReadFileBytes(taken);
    ASSERT_GT(png.size(), 8u);
    EXPECT_EQ(std::vector<uint8_t>(png.begin() + 1, png.begin() + 4), (std::vector<uint8_t>{'P', 'N', 'G'}));
}

// Items made for these tests: a ring with sockets, a plain ring, a quest item.
class CarriedItems : public InGameSession {
protected:
    std::shared_ptr<Items::Item> Ring(bool withGem)
    {
        auto item = std::make_shared<Items::Item>(types_.Add(L"Metadata/Items/Rings/TestBand", {Kind::Base, Kind::Sockets}));
        auto& sockets = *item->Get<Items::Sockets>();
        sockets.groups = {2};
        if (withGem) sockets.items[1] = std::make_unique<Items::Item>(types_.Add(L"Metadata/Items/Gems/TestGem", {Kind::Base}));
        return item;
    }
    std::shared_ptr<Items::Item> QuestItem()
    {
        return std::make_shared<Items::Item>(types_.Add(L"Metadata/Items/QuestItems/TestLetter", {Kind::Base, Kind::Quest}));
    }
    UI::ConfirmationWindow& Confirmation()
    {
        auto* window = dynamic_cast<UI::ConfirmationWindow*>(Ui().Window(UI::HudWindow::Confirmation));
        EXPECT_NE(window, nullptr);
        return *window;
    }
    static std::wstring Text(const UI::Control* control)
    {
        return control != nullptr ? const_cast<UI::Control*>(control)->GetTextInterface()->GetText() : L"(none)";
    }

    Items::Testing::ItemTypes types_;
};

TEST_F(CarriedItems, OutsideTownsAnItemWithGemsAsksAndAnotherDropsAtOnce)
{
    const auto drops = std::make_shared<std::atomic<int>>(0);
    Enter(Area(kFieldArea), {}, {AwaitBare(18, drops), AwaitBare(18, drops)});
    if (HasFatalFailure()) return;
    // A ring without gems goes down at once (message 18, no fields).
    Carry(Ring(false));
    LeftClickOnTheWorld();
    ASSERT_TRUE(H().RunUntil([&] { return *drops == 1; }));
    EXPECT_FALSE(Confirmation().IsVisible());
    EXPECT_TRUE(inGame_->PressedActions().empty());   // the click went to the item
    inGame_->Session()->Inventories(0).ApplyRemove(30);

    // One with a gem asks first; "Drop" drops it.
    Carry(Ring(true));
    LeftClickOnTheWorld();
    ASSERT_TRUE(Confirmation().IsVisible());
    EXPECT_EQ(Text(Confirmation().TitleText()), L"Drop item with gem in it?");
    EXPECT_EQ(Text(Confirmation().ActionButton()), L"drop");   // buttons show their text in lower case
    EXPECT_EQ(Text(Confirmation().CancelButton()), L"keep");
    H().Run(50);
    EXPECT_EQ(*drops, 1);
    H().Click(*Confirmation().ActionButton());
    ASSERT_TRUE(H().RunUntil([&] { return *drops == 2; }));
}

TEST_F(CarriedItems, InTownAQuestItemOnlySpeaksAndAnotherOffersToBeDestroyed)
{
    const auto destroy = std::make_shared<TestPeers::ChatInput>();
    Enter(Area(kTownArea), {}, {InstanceScripts::EchoChat(u"*Server", 0x10, destroy)});
    if (HasFatalFailure()) return;
    // The sample content has no voice lines: one for the quest item, heard by every class.
    Data::TableWriter rows(48);
    const uint32_t row = rows.AddRow();
    rows.String(row, 0, L"QuestItem");
    rows.U32(row, 32, 485);
    rows.String(row, 44, L"Audio/Voice/QuestItem.ogg");
    Data::DataTable<Data::CharacterAudioEvents_Row> lines(L"Data/CharacterAudioEvents.dat", nullptr);
    lines.LoadBytes(rows.Bytes());
    std::vector<std::wstring> spoken;
    inGame_->Voice().SetStreamFactory([&](const std::wstring& file) {
        spoken.push_back(file);
        return nullptr;
    });
    inGame_->Voice().SetTable(&lines, 0);
    // However the test ends, the state does not keep the test's table.
    struct ForgetLines {
        InGame::VoiceLines& voice;
        ~ForgetLines() { voice.SetTable(nullptr, 0); }
    } forget{inGame_->Voice()};
    inGame_->Voice().ForgetTimes();
    Carry(QuestItem());
    LeftClickOnTheWorld();
    EXPECT_FALSE(Confirmation().IsVisible());
    EXPECT_EQ(spoken, std::vector<std::wstring>{L"Audio/Voice/QuestItem.ogg"});
    inGame_->Session()->Inventories(0).ApplyRemove(30);

    Carry(Ring(true));
    LeftClickOnTheWorld();
    ASSERT_TRUE(Confirmation().IsVisible());
    EXPECT_EQ(Text(Confirmation().TitleText()), L"You can't drop items in town. Destroy it instead?");
    EXPECT_EQ(Text(Confirmation().MessageText()), L"<fg:rgb(255,0,0)>{You will lose all gems socketed into this item.}");
    EXPECT_EQ(Text(Confirmation().ActionButton()), L"destroy");
    H().Click(*Confirmation().ActionButton());
    ASSERT_TRUE(H().RunUntil([&] { return !destroy->text.empty(); }));
    EXPECT_EQ(destroy->text, u"/destroy");
}

// A point of the control's screen rectangle where the control itself, not one of its
// children, is under the mouse.
std::optional<std::pair<int, int>> BackgroundPoint(const UI::Control& control, const UI::Control& root)
{
    const UI::RectF rect = control.GetScreenRect();
    for (float y = rect.top + 4; y < rect.bottom - 4; y += 6)
        for (float x = rect.left + 4; x < rect.right - 4; x += 6)
            if (root.FindControlAt({x, y}, nullptr) == &control)
                return std::pair<int, int>{static_cast<int>(x), static_cast<int>(y)};
    return std::nullopt;
}

// The in-game state hears only the clicks on the game view: the inventory's grid places
// the carried item where it was clicked, the panel's own background does nothing, and
// only the ground drops the item (after asking, for an item with a gem).
TEST_F(CarriedItems, OnACellTheItemIsPlacedOnAPanelNothingHappensAndOnTheGroundItIsDropped)
{
    const auto placed = std::make_shared<TestPeers::HeardFields>();
    const auto drops = std::make_shared<std::atomic<int>>(0);
    // Any other request first fails the server's script: a drop where the placement is due.
    Enter(Area(kFieldArea), {}, {Await(19, {4, 4, 4}, placed), AwaitBare(18, drops)});
    if (HasFatalFailure()) return;
    // The main inventory, 12 x 5 cells, in the inventory panel.
    Items::InventoryGrid::Header header;
    header.kind = 1;
    header.slot = 0;
    header.width = 12;
    header.height = 5;
    constexpr uint32_t kMainId = 40;
    inGame_->Session()->Inventories(0).ApplyAdd(kMainId, std::make_shared<Items::InventoryGrid>(header), 0, 0);
    Carry(Ring(true));
    // The interface takes the inventories as the session has them now.
    Ui().BindPlayer(nullptr, nullptr);
    Ui().BindPlayer(inGame_->Session(), inGame_->World(), &inGame_->Camera());
    auto& panel = dynamic_cast<UI::InventoryPanel&>(*Ui().Panel(UI::HudPanel::Inventory));
    Ui().OpenPanel(&panel, false);
    H().Run(50);
    ASSERT_EQ(Ui().GetGameCursor()->GetMode(), UI::GameCursor::CursorItem);
    const UI::Control& root = *inGame_->UiRoot()->GetRootFrame();

    const auto background = BackgroundPoint(panel, root);
    ASSERT_TRUE(background.has_value());
    Platform::PostMouse(&H().Window(), Platform::WM_MOUSEMOVE, 0, background->first, background->second);
    H().Frame();
    Platform::PostClick(&H().Window(), background->first, background->second);
    H().Run(50);
    EXPECT_FALSE(Confirmation().IsVisible());
    EXPECT_TRUE(inGame_->PressedActions().empty());

    // The centre of the cell in column 2, row 1.
    const UI::ItemContainer* grid = panel.Grid(UI::InventoryPanel::MainInventory);
    ASSERT_NE(grid, nullptr);
    const UI::RectF cells = grid->GetScreenRect();
    const int cellX = static_cast<int>(cells.left + (cells.right - cells.left) * 2.5f / 12);
    const int cellY = static_cast<int>(cells.top + (cells.bottom - cells.top) * 1.5f / 5);
    Platform::PostMouse(&H().Window(), Platform::WM_MOUSEMOVE, 0, cellX, cellY);
    H().Frame();
    Platform::PostClick(&H().Window(), cellX, cellY);
    ASSERT_TRUE(Served(placed));
    EXPECT_EQ(placed->Fields(), (std::vector<uint32_t>{kMainId, 2, 1}));
    EXPECT_FALSE(Confirmation().IsVisible());

    // The server left the item on the cursor: the ground asks, and "Drop" drops it.
    LeftClickOnTheWorld();
    ASSERT_TRUE(Confirmation().IsVisible());
    EXPECT_EQ(Text(Confirmation().TitleText()), L"Drop item with gem in it?");
    H().Click(*Confirmation().ActionButton());
    ASSERT_TRUE(H().RunUntil([&] { return *drops == 1; }));
}

// The ground point a screen pixel shows, in world units: the request's point.
std::pair<int32_t, int32_t> WorldUnits(float x, float y)
{
    return {static_cast<int32_t>(std::trunc(x * 0.092f)), static_cast<int32_t>(std::trunc(y * 0.092f))};
}

// Beside an open side panel the picture is shifted and squeezed into the columns the
// panels leave free: a click on a point of the ground drawn there walks to that point.
TEST_F(InGameSession, BesideOpenSidePanelsAGroundClickWalksWhereThePictureShowsTheGround)
{
    const struct {
        const char* name;
        std::vector<UI::HudPanel> panels;
    } cases[] = {{"the character panel", {UI::HudPanel::Character}},
                 {"the character and inventory panels", {UI::HudPanel::Character, UI::HudPanel::Inventory}}};
    std::vector<std::shared_ptr<TestPeers::HeardFields>> heard;
    std::vector<TestPeers::ScriptStep> steps;
    for (size_t i = 0; i < std::size(cases); ++i) {
        heard.push_back(std::make_shared<TestPeers::HeardFields>());
        steps.push_back(Await(14, AtPointFields(), heard.back()));
    }
    Enter(Area(kFieldArea), {}, std::move(steps));
    if (HasFatalFailure()) return;
    actor_->table.AddSkill(States::MoveActionId & 0x3FFF, "Move", "Move");
    const auto& player = static_cast<const Game::Positioned&>(inGame_->World()->LocalPlayer()->GetPositioned());
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        for (const UI::HudPanel panel : cases[i].panels) Ui().OpenPanel(Ui().Panel(panel), false);
        H().Frame();
        Renderer::PerspectiveCamera& camera = inGame_->Camera();
        ASSERT_LT(camera.PictureFraction(), 1.0f);
        // A point of the flat ground beside the player, where the picture draws it; it
        // lies in the free columns.
        const Platform::D3DXVECTOR3 ground{player.Drawn().x + 150.0f, player.Drawn().y - 100.0f, 0.0f};
        const Platform::D3DXVECTOR2 drawn = camera.WorldToScreen(ground);
        const UI::InGameUI::Area& free = Ui().FreeArea();
        ASSERT_GT(drawn.x, free.x);
        ASSERT_LT(drawn.x, free.x + free.width);
        const int x = static_cast<int>(std::lround(drawn.x)), y = static_cast<int>(std::lround(drawn.y));
        FreeActor();
        Platform::PostMouse(&H().Window(), Platform::WM_MOUSEMOVE, 0, x, y);
        H().Frame();
        Platform::PostClick(&H().Window(), x, y);
        ASSERT_TRUE(Served(heard[i]));
        const std::vector<uint32_t> fields = heard[i]->Fields();
        const auto [wx, wy] = WorldUnits(ground.x, ground.y);
        // Within the pixel's rounding.
        EXPECT_NEAR(static_cast<int32_t>(fields[0]), wx, 1);
        EXPECT_NEAR(static_cast<int32_t>(fields[1]), wy, 1);
        EXPECT_EQ(fields[2], Actions::NameId16("Move") & 0x3FFF);
        Ui().CloseSidePanels();
        H().Frame();
    }
}

// A chest the player can point at and interact with: a targetable object without life,
// made on the client beside the player.
class Interactions : public InGameSession {
protected:
    Interactions()
    {
        WriteUtf16(folder_.Path() / "Metadata/Test/Chest.ot",
                   L"version 2\r\nextends \"nothing\"\r\nPositioned\r\n{\r\n}\r\nAnimated\r\n{\r\n}\r\n");
        WriteUtf16(folder_.Path() / "Metadata/Test/Chest.otc",
                   L"version 2\r\nextends \"nothing\"\r\nRender\r\n{\r\n\tselection_height_override = 30.0\r\n}\r\n"
                   L"Targetable\r\n{\r\n}\r\n");
    }

    // A chest where the cursor at `at` points on the ground.
    Game::GameObject& PlaceChestAt(std::pair<int, int> at)
    {
        // The client halves are read from here on: the player's type, loaded already, keeps
        // the fixture's actor.
        if (!clientTypes_) clientTypes_ = Game::RegisterClientObjectTypes();
        Game::GameObject& chest = Game::GameObject::CreateLocal(
            *inGame_->World(), Game::GetGameObjectType(L"Metadata/Test/Chest", Resource::GetDefaultResourceManager()));
        MoveUnder(chest, at);
        return chest;
    }
    // Puts the object where the cursor at `at` points on the ground (the view moves over
    // when a panel opens), known there to the player's actor.
    void MoveUnder(Game::GameObject& object, std::pair<int, int> at)
    {
        Platform::PostMouse(&H().Window(), Platform::WM_MOUSEMOVE, 0, at.first, at.second);
        H().Frame();
        const Platform::D3DXVECTOR2& ground = inGame_->CursorGroundPoint();
        const Utility::Point point{static_cast<int32_t>(ground.x * 0.092f), static_cast<int32_t>(ground.y * 0.092f)};
        static_cast<Game::Positioned&>(object.GetPositioned()).PlaceAt(point, Game::CentredDrawnPosition(point));
        actor_->Know(object, point);
        H().Run(50);
    }
    void ClickAt(std::pair<int, int> at)
    {
        Platform::PostMouse(&H().Window(), Platform::WM_MOUSEMOVE, 0, at.first, at.second);
        H().Frame();
        Platform::PostClick(&H().Window(), at.first, at.second);
        H().Run(50);
    }
};

// A click on the chest interacts with it; the stash the interaction opened stays while
// the player clicks the chest again and closes at a click elsewhere, unless the cursor
// holds an item borrowed for the interaction: that goes back first.
TEST_F(Interactions, AClickAwayFromTheInteractionTargetEndsTheInteraction)
{
    const auto interaction = std::make_shared<TestPeers::HeardFields>();
    // The interaction on its target: id, action type, sequence, flags.
    Enter(Area(kFieldArea), {}, {Await(13, {4, 2, 2, 1}, interaction)});
    if (HasFatalFailure()) return;
    actor_->table.AddSkill(Actions::NameId16("Interaction") & 0x3FFF, "Interaction", "Interaction");
    // Right of the middle, clear of the panel on the left.
    std::pair<int, int> chestAt{1000, 300};
    Game::GameObject& chest = PlaceChestAt(chestAt);

    FreeActor();
    ClickAt(chestAt);
    ASSERT_EQ(inGame_->InteractionTarget(), &chest);
    ASSERT_TRUE(Served(interaction));
    EXPECT_EQ(interaction->Fields()[0], chest.Id());
    UI::InGamePanel* stash = Ui().Panel(UI::HudPanel::Stash);
    Ui().OpenPanel(stash, false);
    ASSERT_TRUE(stash->IsVisible());
    // The stash opens the inventory beside it: the world shows between the two.
    const UI::InGameUI::Area& free = Ui().FreeArea();
    chestAt = {static_cast<int>(free.x + free.width / 2), 300};
    MoveUnder(chest, chestAt);

    // The same target: the interaction goes on.
    FreeActor();
    ClickAt(chestAt);
    EXPECT_EQ(inGame_->HoveredEntity(), &chest);
    EXPECT_TRUE(stash->IsVisible());

    // The ground while the cursor holds an item of the interaction's: the item goes back.
    UI::GameCursor& cursor = *Ui().GetGameCursor();
    cursor.SetHeldItem(777, UI::GameCursor::BorrowedHalf, false, 5);
    FreeActor();
    ClickAt({chestAt.first, chestAt.second + 150});
    EXPECT_EQ(inGame_->HoveredEntity(), nullptr);
    EXPECT_EQ(cursor.GetMode(), UI::GameCursor::Empty);
    EXPECT_TRUE(stash->IsVisible());

    // The ground again: the interaction ends.
    FreeActor();
    ClickAt({chestAt.first, chestAt.second + 150});
    EXPECT_FALSE(stash->IsVisible());
}

// The object under the cursor is hovered while the cursor points at the game view or an
// orb; over a panel, or with the escape menu over the state, nothing is.
TEST_F(Interactions, TheHoveredObjectFollowsTheCursorOnlyOverTheGameViewAndTheOrbs)
{
    Enter(Area(kFieldArea));
    if (HasFatalFailure()) return;
    auto escape = std::make_shared<States::EscapeState>();
    App::RegisterState(H().Manager(), escape);
    EXPECT_EQ(escape->OnDeviceReset(H().Device(), H().Device().BackBuffer()), 0);
    const auto centre = [](const UI::Control& control) {
        const UI::RectF rect = control.GetScreenRect();
        return std::pair<int, int>{static_cast<int>((rect.left + rect.right) / 2), static_cast<int>((rect.top + rect.bottom) / 2)};
    };
    UI::InGamePanel& inventory = *Ui().Panel(UI::HudPanel::Inventory);
    const struct {
        const char* name;
        std::function<std::pair<int, int>()> point;   // sets the case up
        bool hovered;
    } cases[] = {
        {"the game view", [] { return std::pair<int, int>{1000, 300}; }, true},
        {"the life orb", [&] { return centre(*Ui().GetLifeOrb()); }, true},
        {"the mana orb", [&] { return centre(*Ui().GetManaOrb()); }, true},
        {"a side panel",
         [&] {
             Ui().OpenPanel(&inventory, false);
             H().Frame();
             return centre(inventory);
         },
         false},
        {"the escape menu",
         [&] {
             Ui().CloseSidePanels();
             inGame_->OpenEscapeMenu();
             return std::pair<int, int>{1000, 300};
         },
         false},
    };
    Game::GameObject* chest = nullptr;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::pair<int, int> at = c.point();
        if (chest == nullptr) chest = &PlaceChestAt(at);
        else MoveUnder(*chest, at);
        H().Run(50);
        EXPECT_EQ(inGame_->HoveredEntity(), c.hovered ? chest : nullptr);
    }
    EXPECT_EQ(H().Manager().Top(), escape);
}

// The cave beetle is pointed at where it is drawn, also across its body while the
// character stands against it: a skill key then strikes it.
TEST_F(Interactions, ACaveBeetleAgainstTheCharacterIsPointedAtAcrossItsBodyAndStruck)
{
    const auto struck = std::make_shared<TestPeers::HeardFields>();
    // The skill on its target: id, action type, sequence, flags.
    Enter(Area(kFieldArea), {}, {Await(13, {4, 2, 2, 1}, struck)});
    if (HasFatalFailure()) return;
    BindFirstKeySkill(21, "Cleave", {2});
    if (HasFatalFailure()) return;
    const auto row = Data::GetMonsterVarietiesTable(Resource::GetDefaultResourceManager())
                         ->FindById(L"Metadata/Monsters/Sample/Beetle");
    ASSERT_TRUE(row);
    // The monster's model and client half, then its type at level 1, which loads them.
    if (!clientTypes_) clientTypes_ = Game::RegisterClientObjectTypes();
    animatedTypes_ = Game::RegisterAnimatedObjectTypes();
    clientAnimatedTypes_ = Animation::RegisterClientAnimatedObjectTypes();
    Game::GetGameObjectRegister()->AddDerivedType(Game::DerivedTypeBaseOf(row), 1);
    Game::GameObject& beetle = Game::GameObject::CreateLocal(
        *inGame_->World(), Game::GetGameObjectType(L"Metadata/Monsters/Sample/Beetle@1", Resource::GetDefaultResourceManager()));
    beetle.SetTeam(static_cast<uint8_t>(inGame_->World()->LocalPlayer()->Team() + 1));
    // Alive, as the server would have sent it.
    Game::GetLifeComponent(beetle)->LifeOf().SetFromServer(42, 0, 0);
    // Two world units beside the character: the bodies overlap.
    const Utility::Point at{kPlayerX + 2, kPlayerY};
    static_cast<Game::Positioned&>(beetle.GetPositioned()).PlaceAt(at, Game::CentredDrawnPosition(at));
    actor_->Know(beetle, at);
    H().Run(50);
    const Game::Render* render = Game::GetRenderComponent(beetle);
    ASSERT_NE(render, nullptr);
    // Its shell and legs are drawn 90 render units to either side of its centre.
    const Platform::D3DXVECTOR3 centre = render->SelectionCentre();
    const Platform::D3DXVECTOR2 side = inGame_->Camera().WorldToScreen({centre.x + 80.0f, centre.y, centre.z});
    const int x = static_cast<int>(std::lround(side.x)), y = static_cast<int>(std::lround(side.y));
    Platform::PostMouse(&H().Window(), Platform::WM_MOUSEMOVE, 0, x, y);
    H().Run(50);
    ASSERT_EQ(inGame_->HoveredEntity(), &beetle);
    FreeActor();
    Tap(5);
    ASSERT_TRUE(Served(struck));
    EXPECT_EQ(struck->Fields()[0], beetle.Id());
    EXPECT_EQ(struck->Fields()[1], Actions::NameId16("Cleave"));
}

// An opened portal loses its label and takes a new one.
TEST_F(Interactions, AnOpenedPortalIsLabelledAfresh)
{
    Enter(Area(kFieldArea));
    if (HasFatalFailure()) return;
    Game::GameObject& chest = PlaceChestAt({1000, 300});
    auto* labels = dynamic_cast<UI::WorldLabels*>(Ui().Window(UI::HudWindow::WorldLabels));
    ASSERT_NE(labels, nullptr);
    ASSERT_TRUE(H().RunUntil([&] { return labels->LabelOf(chest) != nullptr; }));
    inGame_->World()->portalOpened.Invoke(&chest);
    EXPECT_EQ(labels->LabelOf(chest), nullptr);
    EXPECT_EQ(labels->PendingCount(), 1u);
    EXPECT_TRUE(H().RunUntil([&] { return labels->LabelOf(chest) != nullptr; }));
}

// A PvP area (the test's own copy of the world areas, one row marked), the local player
// dead in it and a living team mate of the party beside.
class Spectating : public InGameSession {
protected:
    static constexpr wchar_t kPvpArea[] = L"1_1_5";
    static constexpr uint32_t kAllyId = 6;

    Spectating()
    {
        const std::filesystem::path data = folder_.Path() / "Data";
        std::filesystem::remove(data);
        std::filesystem::create_directory(data);
        for (const auto& entry : std::filesystem::directory_iterator(TestSupport::SourceDir() / "content/files/Data"))
            if (entry.path().filename() != "WorldAreas.dat") std::filesystem::create_symlink(entry.path(), data / entry.path().filename());
        std::vector<uint8_t> areas = TestSupport::ReadFileBytes(TestSupport::SourceDir() / "content/files/Data/WorldAreas.dat");
        MarkPvp(areas, kPvpArea);
        TestSupport::WriteFileBytes(data / "WorldAreas.dat", areas);
        // Dead: no life left of 100.
        playerObject_ = Mortal(u"Metadata/Test/MortalPlayer", kPlayerId, kPlayerX, kPlayerY, 0).Take();
    }

    // Sets the PvP byte (123) of the row with that id: 128-byte rows after the count, their
    // texts in the block after them.
    static void MarkPvp(std::vector<uint8_t>& table, std::wstring_view id)
    {
        const auto u32 = [&](size_t at) {
            return uint32_t(table.at(at)) | uint32_t(table.at(at + 1)) << 8 | uint32_t(table.at(at + 2)) << 16 |
                   uint32_t(table.at(at + 3)) << 24;
        };
        const uint32_t rows = u32(0);
        const size_t block = 4 + size_t(rows) * 128;
        for (uint32_t row = 0; row < rows; ++row) {
            std::wstring text;
            for (size_t at = block + u32(4 + size_t(row) * 128); table.at(at) != 0 || table.at(at + 1) != 0; at += 2)
                text += static_cast<wchar_t>(table[at] | table[at + 1] << 8);
            if (text != id) continue;
            table.at(4 + size_t(row) * 128 + 123) = 1;
            return;
        }
        ADD_FAILURE() << "no area row " << Platform::Utf8FromWide(std::wstring(id));
    }

    // An object of a type with Positioned, Stats (100 life at most) and Life with `life`
    // left, as the create message (240) carries them.
    static TestPeers::ByteWriter Mortal(std::u16string_view type, uint32_t id, int32_t x, int32_t y, int32_t life)
    {
        TestPeers::ByteWriter w;
        w.U8(240).U32(TestPeers::PeerObjectTypeKey(type)).U32(id).U8(0);
        w.U32(static_cast<uint32_t>(x)).U32(static_cast<uint32_t>(y)).U32(0).U32Le(0).U32(0x3F800000);
        w.U16(1).U16(248).U32(100);
        // No buffs; life, mana (none reserved), energy shield with its delay; no flags.
        w.U32(0).U32(static_cast<uint32_t>(life)).U32(0).U8(0).U32(0).U32(0).U8(0).U32(0).U32(0).U8(0).U32(0).U8(0);
        return w;
    }
    // The team mate: alive, a player named `name`, no experience, the first flag set.
    static TestPeers::Bytes Ally(const std::u16string& name)
    {
        TestPeers::ByteWriter w = Mortal(u"Metadata/Test/Ally", kAllyId, kPlayerX + 5, kPlayerY, 100);
        w.WideString(name).U8(0).U32(0).U32(1);
        for (uint32_t i = 0; i < 3 * 64; ++i) w.U8(0);
        w.U8(0).U32(0);
        return w.Take();
    }
    // What the session knows of another player online, and the party of the local player
    // ("Hero", leading) and that player.
    static std::vector<TestPeers::Bytes> PartyWith(const std::u16string& name)
    {
        return {TestPeers::ByteWriter().U8(60).WideString(name).WideString(u"").U8(1).WideString(name).U32(1).U8(1).U32(0).Take(),
                TestPeers::ByteWriter().U8(62).U32(3).WideString(u"").U8(0).U8(2).WideString(u"Hero").U8(2).WideString(name).U8(1).Take()};
    }
};

// Dead in a PvP area, the player watches the first living team mate of the party and the
// spectating picture shows; when that mate leaves the area the camera comes back to the
// player and the picture goes.
TEST_F(Spectating, TheDeadWatchATeamMateWithThePictureShownUntilTheMateIsGone)
{
    auto gate = std::make_shared<std::atomic<int>>(0);
    TestPeers::ScriptStep remove = LoginScripts::Send({TestPeers::RemoveObject(kAllyId)});
    remove.check = [gate](TestPeers::PeerConnection&) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (gate->load() < 1 && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    };
    std::vector<TestPeers::Bytes> early = PartyWith(u"Ally");
    early.push_back(Ally(u"Ally"));
    Enter(Area(kPvpArea), std::move(early), {std::move(remove)});
    if (HasFatalFailure()) return;
    ASSERT_NE(Area(kPvpArea)->Byte123, 0);
    ASSERT_EQ(inGame_->Session()->Party().members.size(), 2u);
    UI::Picture* spectating = Ui().SpectatingPicture();
    ASSERT_NE(spectating, nullptr);
    Game::GameObject* ally = inGame_->World()->GetObjectManager().Find(kAllyId);
    ASSERT_NE(ally, nullptr);
    EXPECT_EQ(inGame_->CameraTarget(), ally);
    EXPECT_TRUE(spectating->IsVisible());

    gate->store(1);
    ASSERT_TRUE(H().RunUntil([&] { return inGame_->World()->GetObjectManager().Find(kAllyId) == nullptr; }));
    H().Frame();
    EXPECT_EQ(inGame_->CameraTarget(), inGame_->World()->LocalPlayer());
    EXPECT_FALSE(spectating->IsVisible());
}

TEST_F(InGameSession, EnteringAnAreaShowsTheLoadingScreenUntilThePlayerStandsInItAndKeepsTheEarlyChat)
{
    // A constant of the same name as one of the in-game layout's, defined by a screen
    // before it.
    UI::DefineNumberConstant(L"$buttonHeight", 99);
    // The environment row 1 ("town") has music.
    Enter(Area(kFieldArea), {TestPeers::ChatLine(u"*Server", u"first", 0x10), TestPeers::ChatLine(u"*Server", u"second", 0x10)},
          {}, 1);
    if (HasFatalFailure()) return;
    EXPECT_TRUE(loadingShown_);
    EXPECT_EQ(H().Manager().Top(), inGame_);
    EXPECT_EQ(H().Manager().StackSize(), 1u);
    const float* height = UI::FindNumberConstant(L"$buttonHeight");
    ASSERT_NE(height, nullptr);
    EXPECT_EQ(*height, 48.0f);
    EXPECT_EQ(inGame_->QueuedChatLines(), 0u);
    const auto& lines = Ui().GetChatWindow()->Chat().log.Lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].text.find(L"first"), std::wstring::npos);
    EXPECT_NE(lines[1].text.find(L"second"), std::wstring::npos);
    // The area's music plays.
    const Data::RowRef<Data::Environments_Row> environment = inGame_->World()->AreaEnvironment();
    ASSERT_TRUE(environment);
    const Data::RowRef<Data::Music_Row> music = Data::FirstPlayableMusic(environment->Music);
    ASSERT_TRUE(music);
    EXPECT_EQ(Audio::GetMusicPlayer().Track(), std::wstring(music->Path));
    // Nothing holds the mouse or the keyboard.
    EXPECT_EQ(Ui().WorldFrame()->GetRoot()->GetCapture(), nullptr);
    // The camera projects for the window's back buffer, as the last device reset gave it.
    const Platform::SurfaceDescription back = H().Device().BackBuffer();
    EXPECT_EQ(inGame_->Camera().viewportWidth, back.width);
    EXPECT_EQ(inGame_->Camera().viewportHeight, back.height);
}

// Entering an area shows no "Entering ..." notice of its own: the server raises it with
// the area (message 111) and takes it down (112).
TEST_F(InGameSession, TheServerRaisesAndTakesDownTheEnteringNotice)
{
    const Data::RowRef<Data::WorldAreas_Row> area = Area(kFieldArea);
    ASSERT_TRUE(area);
    // Each message waits until the test has seen what the one before did.
    auto gate = std::make_shared<std::atomic<int>>(0);
    Enter(area, {},
          {AfterGate(gate, 1, {TestPeers::ByteWriter().U8(111).U32(area->Hash).Take()}),
           AfterGate(gate, 2, {TestPeers::ByteWriter().U8(112).Take()})});
    if (HasFatalFailure()) return;
    UI::AdvancedLabel* notice = Ui().MessageLabel();
    ASSERT_NE(notice, nullptr);
    EXPECT_FALSE(notice->IsVisible());
    gate->store(1);
    ASSERT_TRUE(H().RunUntil([&] { return notice->IsVisible(); }));
    EXPECT_EQ(notice->GetText(), UI::EnteringAreaText(std::wstring(area->Name)));
    gate->store(2);
    EXPECT_TRUE(H().RunUntil([&] { return !notice->IsVisible(); }));
}

TEST_F(InGameSession, TheCameraGlidesWhileAnActionAsksAndShakesStopWhenTheSettingGoesOff)
{
    Enter(Area(kFieldArea));
    if (HasFatalFailure()) return;
    Renderer::PerspectiveCamera& camera = inGame_->Camera();
    auto& player = static_cast<Game::Positioned&>(inGame_->World()->LocalPlayer()->GetPositioned());
    const Platform::D3DXVECTOR3 before = inGame_->Follow().focus;
    // Teleported 60 world units (652 render units) away while a glide is asked for: a
    // frame of 16 ms moves the focus 32 render units towards the player, not all the way.
    inGame_->World()->cameraGlide = true;
    ASSERT_TRUE(player.Teleport({kPlayerX + 60, kPlayerY}));
    H().Frame();
    const float moved = std::hypot(inGame_->Follow().focus.x - before.x, inGame_->Follow().focus.y - before.y);
    EXPECT_NEAR(moved, 2000.0f * PreGameHarness::kFrameMs * 0.001f, 1.0f);
    inGame_->World()->cameraGlide = false;
    H().Frame();
    EXPECT_NEAR(inGame_->Follow().focus.x, player.Drawn().x, 1e-2);

    camera.AddScreenShake(10, 5, 30, {0, 0, 1}, player.Drawn().x, player.Drawn().y, false, true);
    H().Frame();
    EXPECT_EQ(camera.Shakes().size(), 1u);
    Settings::GameConfig::Instance().SetScreenShake(false);
    H().Frame();
    EXPECT_TRUE(camera.Shakes().empty());
    Settings::GameConfig::Instance().SetScreenShake(true);
}

}  // namespace
