// The in-game state.
#include "ingame/InGameState.h"

#include "Resource/ResourceManager.h"
#include "animation/GraphicsResources.h"
#include "app/Log.h"
#include "audio/AudioDevice.h"
#include "audio/SoundResources.h"
#include "data/DataTable.h"
#include "ingameui/panels/PassiveSkillPanel.h"
#include "data/WorldAreas.h"
#include "ingame/AreaLoadingScreen.h"
#include "ingame/ClientWorld.h"
#include "ingameui/hud/EntityFrame.h"
#include "ingameui/social/ChatWindow.h"
#include "items/InventoryGrid.h"
#include "items/Item.h"
#include "network/LoginSession.h"
#include "network/TestingMaster.h"
#include "network/instance/InstanceSession.h"
#include "objects/Life.h"
#include "objects/Positioned.h"
#include "platform/Files.h"
#include "platform/System.h"
#include "platform/Text.h"
#include "renderer/terrain/Minimap.h"
#include "scripting/Render.h"
#include "ingameui/hud/WorldLabels.h"
#include "settings/GameConfig.h"
#include "settings/options/OptionsPanel.h"
#include "ui/Frame.h"
#include "ui/UIManager.h"
#include "ui/UIRoot.h"
#include "ui/controls/Picture.h"
#include "ui/layout/UiConstants.h"

#include <algorithm>
#include <cmath>
#include <cwchar>
#include <iterator>

namespace States {

namespace {

using Utility::LogLevel;
using Utility::LogMessage;

// The Positioned component of a world object; null for objects that have another kind.
const Game::Positioned* PositionedOf(const Game::GameObject* object)
{
    // A dynamic_cast on a pointer yields null for another kind instead of throwing, so callers
    // only need one null test.
    return object != nullptr ? dynamic_cast<const Game::Positioned*>(&object->GetPositioned()) : nullptr;
}

// Current life x 100 / maximum, 100 for an object without a life pool.
float LifePercent(const Game::GameObject& object)
{
    Game::Life* life = Game::GetLifeComponent(object);
    // The maximum is tested before the division below. A life of 45 out of 180 gives 25, while a
    // maximum of 0 counts as full life.
    if (life == nullptr || life->LifeOf().Maximum() <= 0) return 100.0f;
    return static_cast<float>(life->LifeOf().Current()) * 100.0f / static_cast<float>(life->LifeOf().Maximum());
}

constexpr const wchar_t* kSkillGemUpSound = L"Audio/Sound Effects/Misc/Skill_Gem_Up.ogg";
// The action key that takes a screenshot.
constexpr int32_t kScreenshotAction = 27;

// Read afresh on every call. UpdateWithoutInstance asks each frame, so a changed option reaches
// the camera without going through OnSettingChanged.
bool ScreenShakeSetting()
{
    try {
        return Settings::GameConfig::Instance().GetScreenShake();
    } catch (const std::exception&) {
        return true;   // without a settings file the default holds
    }
}

}  // namespace

InGameState::InGameState(Renderer::RenderSystem& renderer)
    : GameState(L"InGameState", true, true, true), renderer_(renderer), camera_(InGame::kDefaultCameraOffset)
{
}

InGameState::~InGameState()
{
    // The handler must come off the settings before this object goes, or SettingChanged would call
    // into a destroyed state.
    FollowSettings(nullptr);
    EndSession();
}

// Moves the SettingChanged subscription from the followed settings to the given ones; null only
// unsubscribes. Removing first means that following the same settings twice still leaves one
// handler.
void InGameState::FollowSettings(Settings::GameConfig* config)
{
    if (followedConfig_ != nullptr) followedConfig_->SettingChanged.Remove(this, &InGameState::OnSettingChanged);
    followedConfig_ = config;
    if (followedConfig_ == nullptr) return;
    followedConfig_->SettingChanged.Add(this, &InGameState::OnSettingChanged);
    // The event only tells of later changes, so the present value is read here once. With null
    // settings this line is not reached and corpseTargeting_ keeps its value.
    corpseTargeting_ = followedConfig_->GetCorpseTargeting() == Settings::CorpseTargetingMode::Always;
}

// Builds a pending world and session beside the current pair, which stays in place and goes on
// ticking. OnEnteredInstance swaps them once the new server has let the player in. A null login
// keeps the login session already held.
void InGameState::ConnectToInstance(const Network::InstanceTicket& ticket, const std::wstring& characterName,
                                    std::unique_ptr<Network::LoginSession> login)
{
    LogMessage(L"Got Instance Details from login server", 0x2103, LogLevel::Info);
    // What the last area used and this one does not is collected once the player stands
    // in this one.
    if (ui_ && ui_->MessageLabel() != nullptr) ui_->MessageLabel()->SetVisible(false);
    Resource::StartResourceGeneration();
    if (login) login_ = std::move(login);
    characterName_ = characterName;
    ShowAreaLoading(ticket.areaHash);
    // The session refers to its world: the old pending session goes first.
    pendingSession_.reset();
    // Lines still waiting came from the pending session just dropped and must not appear in the
    // new area.
    queuedChat_.clear();
    // The assignment destroys the previous pending world, so its session had to be reset before
    // this line.
    pendingWorld_ = std::make_unique<InGame::ClientWorld>();
    pendingWorld_->SetDevice(renderer_.GetDevice());
    pendingWorld_->SetFader([this](float seconds, bool towardsVisible) { renderer_.StartFade(seconds, towardsVisible); });
    // A timed effect that moved the player puts the camera on it at once.
    pendingWorld_->timedEffectExpired.AddFixed([this](const Game::TimedEffect& effect) {
        // The handler looks at world_ and not at the pending world: until the swap, world_ is
        // still the old area or null.
        const Game::GameObject* player = world_ ? world_->LocalPlayer() : nullptr;
        if (player != nullptr && effect.objectId == player->Id()) UpdateCameraAndListener(kSettleSeconds);
    });
    LogMessage(L"Just before calling client instance session", 0x2104, LogLevel::Debug);
    // The session keeps working on this world after the swap, because moving the unique_ptr
    // changes the owner and not the object's address.
    pendingSession_ = std::make_unique<Network::InstanceSession>(*pendingWorld_, ticket.addresses, ticket.ticket,
                                                                 characterName, ticket.keyBlock);
    // The chat window hears the session it is bound to: what the new one says before
    // the player stands in the area waits here.
    pendingSession_->ChatReceived.Add(this, &InGameState::QueueChatMessage);
    // The playing character's league is the one the account's character list gave it.
    if (const Network::CharacterEntry* character = login_ ? login_->FindCharacter(characterName) : nullptr)
        pendingSession_->SetLeagueName(character->league);
    // Raised from inside the pending session's own Tick, which is why UpdateWithInstance tests its
    // pointers again after that call.
    pendingSession_->EnteredInstance.Add(this, &InGameState::OnEnteredInstance);
}

// Holds chat in order of arrival until OnEnteredInstance hands it to the chat window and takes
// this handler off.
void InGameState::QueueChatMessage(const std::wstring& sender, const std::wstring& text,
                                   const std::vector<Items::ChatLink>& links, uint8_t flags)
{
    queuedChat_.push_back({sender, text, links, flags});
}

void InGameState::ShowAreaLoading(uint32_t areaHash)
{
    // Puts the loading screen on top of the state stack, then gives it the area. The order matters
    // on failure: if the area table cannot be read, the screen is already up.
    App::GameStateManager& manager = *App::GameStateManager::Instance();
    const App::GameStatePtr loading = manager.GetState(AreaLoadingScreen::kStateName);
    auto* screen = dynamic_cast<AreaLoadingScreen*>(loading.get());
    if (screen == nullptr) return;
    // A second transfer while the screen is still on top only changes its area and does not stack
    // it twice.
    if (manager.Top() != loading) App::PushState(manager, loading);
    try {
        screen->SetArea(Data::GetWorldAreasTable(Resource::GetDefaultResourceManager())->FindByKey32(areaHash));
    } catch (const std::exception& error) {
        // The screen keeps the last area's name and picture.
        LogMessage(L"The loading screen's area: " + Platform::WideFromUtf8(error.what()), 0x210C, LogLevel::Warn);
    }
}

// Pops only when the loading screen is the top state, so another state lying above it is not
// removed by mistake.
void InGameState::HideAreaLoading()
{
    App::GameStateManager& manager = *App::GameStateManager::Instance();
    const App::GameStatePtr top = manager.Top();
    if (top && top->GetName() == AreaLoadingScreen::kStateName) App::PopStates(1, manager);
}

void InGameState::Update(uint64_t now, uint32_t elapsed)
{
    // The two links fail apart: an exception from the login session costs only that session, while
    // one from an instance session ends play through ReturnToPreGame.
    try {
        if (login_) login_->Tick(now, elapsed);
    } catch (const std::exception& error) {
        // The login link only matters for the way back to character selection.
        LogMessage(L"Login session: " + Platform::WideFromUtf8(error.what()), 0x2105, LogLevel::Warn);
        login_.reset();
    }
    // A pending session takes precedence. While one exists, UpdateWithInstance runs and no frame
    // is played, though the current session is still ticked.
    try {
        if (pendingSession_) UpdateWithInstance(now, elapsed);
        else if (session_) UpdateWithoutInstance(now, elapsed);
    } catch (const std::exception& error) {
        // A message from a server that could not be taken ends the play session.
        ReturnToPreGame(Platform::WideFromUtf8(error.what()));
    }
}

void InGameState::UpdateWithInstance(uint64_t now, uint32_t elapsed)
{
    // This tick may raise EnteredInstance, which moves the pending session into session_ and
    // leaves pendingSession_ null. The object itself lives on, but each pointer has to be tested
    // again below.
    pendingSession_->Tick(now, elapsed);
    // The pending session may have named the player and become the current one.
    if (session_ && pendingSession_) session_->Tick(now, elapsed);
    // Only the pending session's state is looked at here. A Failed state in the old session does
    // not stop the change of area.
    if (pendingSession_ && pendingSession_->GetState() == Network::InstanceSession::Failed)
        ReturnToPreGame(pendingSession_->ErrorText());
}

void InGameState::UpdateWithoutInstance(uint64_t now, uint32_t elapsed)
{
    // Milliseconds to seconds: an elapsed time of 16 becomes 0.016.
    const float seconds = static_cast<float>(elapsed) * 0.001f;
    camera_.SetShakeEnabled(ScreenShakeSetting());
    session_->Tick(now, elapsed);
    // Handlers run inside the tick and can change what this state owns, so the pointer is tested
    // before it is used again.
    if (!session_) return;
    const uint32_t state = session_->GetState();
    if (state == Network::InstanceSession::Failed) {
        // The options the player was editing are kept before the interface goes.
        if (auto* options = ui_ ? ui_->Panel(UI::HudPanel::Options) : nullptr; options != nullptr && options->IsVisible())
            if (auto* panel = dynamic_cast<Settings::OptionsPanel*>(options)) panel->Save();
        ReturnToPreGame(session_->ErrorText());
        // ReturnToPreGame has destroyed session_ and world_, so nothing below may run.
        return;
    }
    // Connecting and connected, the interface stands still.
    if (state != Network::InstanceSession::InGame) return;
    // PlayFrame dereferences the local player without a test. Until the server has named one, only
    // the interface advances.
    if (world_->LocalPlayer() != nullptr) {
        PlayFrame(seconds, elapsed);
    } else {
        UpdateUiRoot(seconds, elapsed);
    }
    // Reached only in the InGame state, so the graphs hold no samples from connecting.
    latency_.Sample(now, session_->RoundTripMs());
    performance_.AddLatency(session_->RoundTripMs());
    performance_.AddFrameSample(static_cast<float>(elapsed));
}

// Gathers what InGame::ChooseFollowTarget needs to pick the object the camera follows. Without a
// world or a local player the result is null; without a session it is the player.
Game::GameObject* InGameState::ChooseCameraTarget() const
{
    Game::GameObject* player = world_ ? world_->LocalPlayer() : nullptr;
    if (player == nullptr || !session_) return player;
    const Data::RowRef<Data::WorldAreas_Row> area = world_->AreaRow();
    // The party's members as objects of this area, in the party's order.
    std::vector<Game::GameObject*> party;
    for (const Network::PartyMember& member : session_->Party().members) {
        // Stays null for a member with no awake object here. The null is still pushed, so an index
        // in the list matches the member's place in the party.
        Game::GameObject* found = nullptr;
        if (member.player != nullptr)
            world_->GetObjectManager().ForEachAwake([&](Game::GameObject& object) {
                // Members are matched to objects by character name, since the party record carries
                // no object. The local player is left out even when the name fits.
                const auto* other =
                    dynamic_cast<const Game::Player*>(object.GetComponent(Game::PlayerComponentType::ComponentName));
                if (other != nullptr && &object != player && other->Name() == member.player->characterName) found = &object;
            });
        party.push_back(found);
    }
    // An area without a table row counts as one whose Byte123 is 0.
    return InGame::ChooseFollowTarget(*player, area && area->Byte123 != 0, party);
}

// Moves the camera after its target and puts the audio listener where the follow step says.
// PlayFrame calls it with the frame time, an expired timed effect with kSettleSeconds.
void InGameState::UpdateCameraAndListener(float seconds)
{
    Game::GameObject* target = ChooseCameraTarget();
    // The spectating picture is touched only when the target changes. It shows while someone other
    // than the local player is followed.
    if (target != cameraTarget_) {
        cameraTarget_ = target;
        if (ui_ && ui_->SpectatingPicture() != nullptr)
            ui_->SpectatingPicture()->SetVisible(target != nullptr && target != world_->LocalPlayer());
    }
    const Game::Positioned* positioned = PositionedOf(target);
    InGame::ClientTileMap* map = world_ ? world_->GetClientTileMap() : nullptr;
    // Without a position or a tile map there is no ground height, so camera and listener stay
    // where they were.
    if (positioned == nullptr || map == nullptr) return;
    const Utility::PointF at = positioned->Drawn();
    const float ground = map->GetHeightAt(at.x, at.y);
    const InGame::ListenerPlacement ear = follow_.Step(camera_, at.x, at.y, ground, seconds, world_->cameraGlide);
    if (Audio::AudioDevice* audio = Audio::ExistingAudioDevice())
        audio->SetListener({ear.position.x, ear.position.y, ear.position.z}, {ear.velocity.x, ear.velocity.y, ear.velocity.z},
                           {0, 0, -1, 1, 1, 0});
}

void InGameState::UpdateUiRoot(float seconds, uint32_t elapsed)
{
    if (uiRoot_) uiRoot_->Update(elapsed);
    // The clock runs on even without a UI root, because the voice lines are timed by it too.
    uiClock_ += seconds;
}

// Plays one frame in a fixed order: ground point, camera, surroundings, life mode, interface,
// sounds, presses, and last the cursor. The caller guarantees that world_ has a local player.
void InGameState::PlayFrame(float seconds, uint32_t elapsed)
{
    ++playedFrames_;
    Game::GameObject& player = *world_->LocalPlayer();
    const Game::Positioned* positioned = PositionedOf(&player);
    PickGroundPoint();
    UpdateCameraAndListener(seconds);
    // ChooseCameraTarget may give no target, in which case the surroundings are worked out around
    // the player.
    Game::GameObject* followed = cameraTarget_ != nullptr ? cameraTarget_ : &player;
    world_->UpdatePlayerSurroundings(seconds, *followed, LifePercent(*followed));
    switch (lifeMode_) {
    case Alive:
        if (minimap_ && positioned != nullptr) {
            // 250 render units a tile; a 7 x 7 square of tiles around the player.
            const int32_t tx = static_cast<int32_t>(positioned->Drawn().x * 0.004f);
            // Multiplying by 0.004 divides by 250. A drawn coordinate of 1300 gives 5.2, cut to
            // tile 5, and the marked square then runs from tile 2 to tile 8.
            const int32_t ty = static_cast<int32_t>(positioned->Drawn().y * 0.004f);
            minimap_->MarkExplored(tx - 3, ty - 3, tx + 3, ty + 3);
        }
        break;
    case JustDied:
        // Repeated each frame of the delay, so a button pressed after the death does not act
        // either.
        ClearPresses();
        // JustDied lasts until the timer runs out, then the mode turns to Dead. The timer is
        // refilled at that point and on entering an area, not at the moment of death, so a new
        // death finds it full.
        deathTimer_ -= seconds;
        if (deathTimer_ <= 0) {
            lifeMode_ = Dead;
            deathTimer_ = kDeathDelaySeconds;
        }
        break;
    default: break;
    }
    UpdateUiRoot(seconds, elapsed);
    // Handlers only queue their one-shot sounds during the tick; they are all played from this one
    // place in the frame.
    if (Audio::AudioDevice* audio = Audio::ExistingAudioDevice()) voice_.PlayOneShots(*audio);
    DropReleasedPresses();
    follow_.ApplyZoomRate(seconds);
    // The camera has moved.
    PointAtCursor();
    TellIdleOnceStill();
}

// Sends one PlayerIdle status, with the world view, in the first frame after a request in which
// the player no longer walks. An object without a Positioned component counts as standing still.
void InGameState::TellIdleOnceStill()
{
    Game::GameObject* player = world_ ? world_->LocalPlayer() : nullptr;
    if (!idlePending_ || player == nullptr) return;
    const auto* positioned = dynamic_cast<const Game::Positioned*>(&player->GetPositioned());
    if (positioned != nullptr && positioned->Walking()) return;
    // Cleared before sending, so one request gives at most one report.
    idlePending_ = false;
    Network::SendTestingStatus(L"PlayerIdle", WorldView());
}

// Swaps the pending world and session in for the current pair. First everything that points into
// the old area lets go, then ownership moves, then watchers, camera, minimap and interface are
// attached to the new one. It runs inside the new session's Tick.
void InGameState::OnEnteredInstance()
{
    ++instancesEntered_;
    SetHoveredEntity(nullptr);
    interactionTarget_ = nullptr;
    UnwatchPlayer();
    UnwatchMonsters();
    // The listener must come off while the old world still exists, as the move further down
    // destroys it.
    if (world_) world_->GetObjectManager().RemoveListener(this);
    // The minimap was built on the old world's tile map, so it goes before that world does.
    minimap_.reset();
    HideWorld();
    ClearPresses();
    cameraTarget_ = nullptr;
    pendingSession_->EnteredInstance.Remove(this, &InGameState::OnEnteredInstance);
    // From here chat belongs to the chat window; a handler left on would fill a queue that nobody
    // empties.
    pendingSession_->ChatReceived.Remove(this, &InGameState::QueueChatMessage);
    if (ui_) {
        // The widgets let go of the old session and minimap before either pointer goes stale. The
        // new pair is bound further down.
        ui_->BindPlayer(nullptr, nullptr);
        ui_->SetMinimap(nullptr);
    }
    openTradeId_ = -1;
    // The old session refers to the old world: it goes first.
    session_ = std::move(pendingSession_);
    // Both pending pointers are null after this, which sends the next Update to
    // UpdateWithoutInstance.
    world_ = std::move(pendingWorld_);
    // Hooks itself to session_ and world_, so both moves must have been made.
    SubscribeToSession();
    world_->GetObjectManager().AddListener(this);
    lifeMode_ = Alive;
    deathTimer_ = kDeathDelaySeconds;
    WatchPlayer();
    // Loaded once and kept for later areas. After a failure the pointer stays empty, the voice
    // gets a null table and the next area tries again.
    if (!voiceTable_) {
        try {
            voiceTable_ = Data::GetTable<Data::CharacterAudioEvents_Row>(Resource::GetDefaultResourceManager());
        } catch (const std::exception& error) {
            LogMessage(L"No voice lines: " + Platform::WideFromUtf8(error.what()), 0x2108, LogLevel::Crit);
        }
        voice_.SetTable(voiceTable_ ? voiceTable_.Get() : nullptr, uiClock_);
    }
    // The flags the character has on entering say nothing.
    if (watchedPlayer_ != nullptr) {
        // Only the first area after OnEnter stores the flags as a starting point. On later areas
        // the stored blocks stand, so a flag gained in between is not overwritten unnoticed.
        if (instancesEntered_ == 1)
            for (uint32_t set = 1; set <= Game::Player::FlagSets; ++set) {
                InGame::QuestFlagBlock block{};
                const Data::QuestFlagSet flags = watchedPlayer_->FlagSet(set);
                std::copy_n(flags.begin(), block.size(), block.begin());
                voice_.StoreQuestFlags(set, block);
            }
        OnQuestFlagsChanged();
        // A new character hears its first lines at once.
        if (instancesEntered_ < 2 && watchedPlayer_->Level() <= 5) voice_.ForgetTimes();
    }
    LogMessage(L"Entered the instance", 0x2101, LogLevel::Info);
    if (ui_) {
        // Bound only now, with the new world, its player watched and the voice ready, because
        // widgets may read from all of these at once.
        ui_->BindPlayer(session_.get(), world_.get(), &camera_);
        if (ui_->DeathScreen() != nullptr) ui_->DeathScreen()->SetVisible(false);
        if (ui_->GetTargetFrame() != nullptr) ui_->GetTargetFrame()->SetVisible(false);
        ui_->RefreshHighlight();
        // What the area's server said before the chat window heard it.
        if (UI::ChatWindow* chat = ui_->GetChatWindow())
            for (const QueuedChatMessage& line : queuedChat_) chat->OnChatMessage(line.sender, line.text, line.links, line.flags);
    }
    // Emptied even when there is no interface to show the lines.
    queuedChat_.clear();
    PlaceCamera();
    // Needs the new world's tile map and area row. The interface gets a plain pointer, so it is
    // told again whenever minimap_ is replaced.
    CreateMinimap();
    if (ui_) ui_->SetMinimap(minimap_.get());
    world_->PlayAreaMusic(world_->AreaEnvironment(), world_->IsLocalPlayerCorrupted());
    // Closes the generation opened in ConnectToInstance. It has to wait until the new world holds
    // its resources, or they would count as unused.
    Resource::CollectGarbage(garbageGenerations_);
    ReleaseMouse();
    if (uiRoot_) uiRoot_->ClearFocus();
    // Comes after camera, minimap and interface are set up, so the loading screen covers the whole
    // change.
    HideAreaLoading();
    Network::SendTestingStatus(L"EnteredInstance");
}

// Attaches the handlers for the new session and world. None is removed by hand: the events are
// members of objects this state owns and go with them.
void InGameState::SubscribeToSession()
{
    // An opened portal is labelled afresh.
    world_->portalOpened.AddFixed([this](Game::GameObject* const& portal) {
        UI::WorldLabels* labels = Labels();
        if (labels == nullptr || portal == nullptr) return;
        labels->RemoveEntity(*portal);
        // An object that cannot be targeted just loses its old label and gets no new one.
        if (UI::IsTargetableObject(portal)) labels->QueueEntity(*portal);
    });
    session_->InstanceTransfer.AddFixed(
        [this](const Network::InstanceTicket& ticket, const std::wstring& name, const Data::RowRef<Data::WorldAreas_Row>&) {
            // A transfer without a name keeps the present character, and the null login keeps the
            // login session. This runs inside the current session's tick, and ConnectToInstance
            // leaves that session alone.
            ConnectToInstance(ticket, name.empty() ? characterName_ : name, nullptr);
        });
    session_->LocalPlayerDied.Add(this, &InGameState::OnLocalPlayerDied);
    // The server raises the "Entering ..." notice for an area and takes it down again.
    session_->AreaChangeNotice.AddFixed([this](const Data::RowRef<Data::WorldAreas_Row>& area) {
        if (ui_ && area) ui_->ShowEnteringArea(std::wstring(area->Name));
    });
    session_->AreaChangeNoticeEnded.AddFixed([this] {
        if (ui_ && ui_->MessageLabel() != nullptr) ui_->MessageLabel()->SetVisible(false);
    });
    session_->ServerFrameTimeReceived.AddFixed([this](const uint16_t& ms) { performance_.AddServerFrameTime(ms); });
    session_->InventoryFullNotice.AddFixed([this] { PlayCharacterAudioEvent(L"InvFull"); });
    // Several gems ready in one frame give one sound.
    session_->GemLevelReady.AddFixed([this](const Items::Item* const&, const uint32_t&, const uint32_t&) {
        // Caught here because an exception leaving the handler would pass through the session's
        // tick to Update, and a missing sound would end the play session.
        try {
            voice_.QueueOneShot(Audio::GetSoundResource(kSkillGemUpSound, Resource::GetDefaultResourceManager()));
        } catch (const std::exception& error) {
            LogMessage(L"Skill gem sound: " + Platform::WideFromUtf8(error.what()), 0x2109, LogLevel::Crit);
        }
    });
    // The "/bug" notice names the screenshot key.
    session_->ScreenshotKeyQuery.AddFixed([](std::wstring* const& answer) {
        if (answer == nullptr) return;
        try {
            std::wstring name;
            // The answer is written only when a key name was found; otherwise the caller's text is
            // untouched.
            if (Settings::GameConfig::Instance().GetActionKeyShortName(kScreenshotAction, name)) *answer = name;
        } catch (const std::exception&) {
            // Without settings the session's own default stays.
        }
    });
    // What the server opens blocks the mouse's actions until it closes.
    actionBlock_ = 0;
    // Here -1 stands for no object, since 0 is a value a trade update can carry. Both fields are
    // reset because a block from the last area has no closing message here.
    blockingObject_ = -1;
    // A conversation with a talk row sets the block to 2, one without a row to 1; its end sets it
    // to 0.
    session_->NpcInteractionStarted.AddFixed(
        [this](Game::GameObject* const&, const Data::RowRef<Data::NPCTalk_Row>& talk) { actionBlock_ = talk ? 2 : 1; });
    session_->NpcInteractionEnded.AddFixed([this] { actionBlock_ = 0; });
    session_->RewardChoiceOffered.AddFixed([this](const uint32_t&) { actionBlock_ = 2; });
    session_->PurchaseListReceived.AddFixed([this](const std::vector<uint32_t>&) { actionBlock_ = 2; });
    session_->PvpMatchListReceived.AddFixed([this](const std::vector<Network::PvpMatchRecord>&) { actionBlock_ = 2; });
    session_->TradeRequestUpdated.AddFixed([this](const Network::TradeRequestRecord& trade) {
        // The third word names the other player; 0 is a sale to an NPC.
        if (trade.value2 == 0) actionBlock_ = 2;
        // An update with value2 57 and bit 0 set stores 57. A later one for 57 with the bit clear
        // sets -1, while one for 60 with the bit clear changes nothing.
        if (trade.flags & 1) blockingObject_ = trade.value2;
        else if (trade.value2 == blockingObject_) blockingObject_ = -1;
        // The trade the player has open: the last update with bit 0 set.
        if (trade.flags & 1) openTradeId_ = trade.value2;
        else if (trade.value2 == openTradeId_) openTradeId_ = -1;
    });
    // Only the end of the trade that is stored clears the fields; the end of another leaves them
    // alone.
    session_->TradeEnded.AddFixed([this](const uint32_t& other, const uint8_t&) {
        if (other == blockingObject_) blockingObject_ = -1;
        if (other == openTradeId_) openTradeId_ = -1;
    });
}

// Stops speech and drops the held presses, then shows the death screen. The change from JustDied
// to Dead is left to PlayFrame's timer.
void InGameState::OnLocalPlayerDied()
{
    voice_.StopVoice();
    lifeMode_ = JustDied;
    ClearPresses();
    if (ui_) {
        ui_->CloseSidePanels();
        ui_->DeathScreen()->SetVisible(true);
    }
}

// Gives the scene the new camera and world and sets the view on the player. The clip planes are
// set before SetViewport, which rebuilds the projection from them.
void InGameState::PlaceCamera()
{
    Renderer::Scene& scene = renderer_.GetScene();
    const Renderer::CameraSettings& planes = world_->Environment().camera;
    camera_.nearPlane = planes.nearClip;
    camera_.farPlane = planes.farClip;
    // The projection is rebuilt for the viewport the camera has: the back buffer of the
    // last device reset. Before any reset, the renderer's device or the display settings
    // give the size.
    uint32_t width = camera_.viewportWidth, height = camera_.viewportHeight;
    if (width == 0 || height == 0) {
        // The clamp to 1 matters because the sizes become unsigned: a setting of -1 would turn
        // into a huge width, and 0 would give no usable aspect ratio.
        const Settings::DisplaySettings& display = renderer_.GetDisplaySettings();
        const Platform::SurfaceDescription size =
            renderer_.GetDevice() != nullptr ? renderer_.GetDevice()->BackBuffer()
                                             : Platform::SurfaceDescription{uint32_t(std::max(display.width, 1)),
                                                                            uint32_t(std::max(display.height, 1)),
                                                                            Platform::D3DFMT_A8R8G8B8, 0};
        width = size.width;
        height = size.height;
    }
    camera_.SetViewport(width, height);
    scene.SetCamera(&camera_);
    scene.SetWorld(world_.get());
    renderer_.ResetEnvironmentTransition();
    const Game::Positioned* positioned = PositionedOf(world_->LocalPlayer());
    // The scene already has its camera and world at this point. Without a player or a tile map
    // only the position is left for a later frame.
    if (positioned == nullptr || world_->GetClientTileMap() == nullptr) return;
    const Utility::PointF at = positioned->Drawn();
    // Written directly, so the next follow step starts from this area's ground and not from the
    // height of the last one. Ground at 120 gives a height of -120.
    follow_.height = -world_->GetClientTileMap()->GetHeightAt(at.x, at.y);
    camera_.Update({at.x, at.y, follow_.height}, InGame::kDefaultCameraOffset, 0.0f);
}

// Builds the minimap on the current tile map and brings it to the device state already reached.
// Without a map or an area row minimap_ stays null, and its users test for that.
void InGameState::CreateMinimap()
{
    InGame::ClientTileMap* map = world_->GetClientTileMap();
    const Data::RowRef<Data::WorldAreas_Row> area = world_->AreaRow();
    if (map == nullptr || !area) return;
    // Each folder on the way is made in turn; one that exists already is no failure.
    const std::wstring folder = Renderer::MinimapStateFolder();
    // The search starts at 1 to skip a leading slash. For "/a/b/c" the loop makes "/a" and "/a/b",
    // and the call after it makes the full path.
    for (size_t slash = folder.find(L'/', 1); slash != std::wstring::npos; slash = folder.find(L'/', slash + 1))
        Platform::MakeDirectory(folder.substr(0, slash));
    Platform::MakeDirectory(folder);
    // The seed is part of the name, so the explored state of one layout is not read back for
    // another layout of the same area.
    minimapPath_ = folder + L"/" + Renderer::MinimapStateFileName(std::wstring(area->Id), area->IsTown, world_->AreaSeed());
    // Made once and shared by each later minimap, so the atlases outlast a change of area.
    if (!minimapAtlases_) minimapAtlases_ = std::make_shared<Renderer::MinimapAtlasCache>();
    minimap_ = std::make_unique<Renderer::Minimap>(*map, minimapPath_, Animation::GetMinimapLoaders(), minimapAtlases_);
    // Without a device the minimap waits; OnDeviceCreated and OnDeviceReset pass the device on
    // when it comes.
    if (deviceState_ < 1 || device_ == nullptr) return;
    try {
        minimap_->OnDeviceCreated(*device_);
        // State 2 means the device has been reset, so the minimap gets the same two calls, in the
        // same order, as if it had been there from the start.
        if (deviceState_ == 2) minimap_->OnDeviceReset(*device_, screenWidth_, screenHeight_);
    } catch (const std::exception& error) {
        // The map is drawn without its device data; the explored state is still kept.
        LogMessage(L"Minimap: " + Platform::WideFromUtf8(error.what()), 0x2106, LogLevel::Crit);
    }
}

App::HRESULT InGameState::OnDeviceCreated(Platform::Device& device, const Platform::SurfaceDescription& backBuffer)
{
    // deviceState_ is 0 without a device, 1 when it is created or lost, and 2 once it is reset.
    // CreateMinimap uses it to catch up.
    deviceState_ = 1;
    device_ = &device;
    screenWidth_ = backBuffer.width;
    screenHeight_ = backBuffer.height;
    if (minimap_) minimap_->OnDeviceCreated(device);
    return 0;
}

App::HRESULT InGameState::OnDeviceReset(Platform::Device& device, const Platform::SurfaceDescription& backBuffer)
{
    deviceState_ = 2;
    device_ = &device;
    screenWidth_ = backBuffer.width;
    screenHeight_ = backBuffer.height;
    // PlaceCamera later reads this viewport back from the camera, so a size set here carries over
    // to the next area.
    camera_.SetViewport(backBuffer.width, backBuffer.height);
    if (minimap_) minimap_->OnDeviceReset(device, backBuffer.width, backBuffer.height);
    if (uiRoot_) uiRoot_->OnScreenResized(&device);
    return 0;
}

void InGameState::OnDeviceLost()
{
    // A lost device still exists, so device_ is kept and the state falls back only to created.
    deviceState_ = 1;
    performance_.ReleaseDeviceResources();
    // Makes Render create the graphs' device resources again before it next draws them.
    performanceReady_ = false;
    if (minimap_) minimap_->OnDeviceLost();
}

void InGameState::OnDeviceDestroyed()
{
    deviceState_ = 0;
    performance_.ReleaseDeviceResources();
    performanceReady_ = false;
    // The pointer is dropped because CreateUi and CreateMinimap would otherwise use a device that
    // is gone.
    device_ = nullptr;
    if (minimap_) minimap_->ReleaseDeviceObjects();
}

void InGameState::OnEnter()
{
    CreateUi();
    BindMouse();
    // The picture takes the whole screen until a side panel opens.
    if (const float width = static_cast<float>(UI::GetUIManager().ScreenWidth()); width > 0 && camera_.viewportWidth > 0)
        camera_.SetViewOffset(0, width);
    follow_.height = 0;
    // Set before FollowSettings, which leaves the field alone when there are no settings.
    corpseTargeting_ = false;
    try {
        FollowSettings(&Settings::GameConfig::Instance());
    } catch (const std::exception&) {
        FollowSettings(nullptr);   // without a settings file "corpse_targeting" is "key"
    }
    // Starts the count again, so the next area entered is the first one for quest flags and voice
    // lines.
    instancesEntered_ = 0;
}

void InGameState::OpenEscapeMenu()
{
    App::GameStateManager& manager = *App::GameStateManager::Instance();
    const App::GameStatePtr menu = manager.GetState(kEscapeStateName);
    if (!menu) return;
    // The whole stack is searched, not just the top, so a menu lying beneath another state is not
    // pushed a second time.
    for (size_t i = 0; i < manager.StackSize(); ++i)
        if (manager.GetAt(i) == menu) return;
    App::PushState(manager, menu);
}

// Loads the layout into a new root and builds the in-game UI on it. Either step may fail: uiRoot_
// is set in each case, but ui_ may stay null, and other methods must test for that.
void InGameState::CreateUi()
{
    // The UI was built on the old root, so it goes before that root is replaced.
    ui_.reset();
    auto root = std::make_unique<UI::UIRoot>();
    if (device_ != nullptr) root->OnScreenResized(device_);
    bool loaded = false;
    // The in-game layout's own definitions win over those of the screens before it.
    UI::ClearUiConstants();
    try {
        loaded = root->LoadLayout(UI::InGameUI::LayoutPath);
    } catch (const std::exception& error) {
        LogMessage(L"The in-game layout: " + Platform::WideFromUtf8(error.what()), 0x210A, LogLevel::Crit);
        root->Reset();
    }
    if (!loaded) {
        LogMessage(std::wstring(L"The in-game layout did not load: ") + UI::InGameUI::LayoutPath, 0x210A, LogLevel::Crit);
        // The root is kept even when the layout failed, so updating and drawing go on with an
        // empty screen.
        uiRoot_ = std::move(root);
        return;
    }
    // Made once and handed to each UI built after it.
    if (!hudParts_) hudParts_ = std::make_unique<UI::GameHudParts>();
    try {
        // The UI takes the root by reference. Moving the unique_ptr into uiRoot_ afterwards does
        // not move the root itself.
        ui_ = std::make_unique<UI::InGameUI>(static_cast<UI::InGameStateLink&>(*this), *root, *hudParts_);
    } catch (const std::exception& error) {
        // What was built so far is bound to the failed UI: it all goes.
        LogMessage(L"No in-game UI: " + Platform::WideFromUtf8(error.what()), 0x210B, LogLevel::Crit);
        root->Reset();
    }
    uiRoot_ = std::move(root);
    // A session that is already running is bound here, since OnEnteredInstance will not run again
    // for it.
    if (ui_ && session_) {
        ui_->BindPlayer(session_.get(), world_.get(), &camera_);
        ui_->SetMinimap(minimap_.get());
    }
}

void InGameState::Render(Platform::Device& device, double, double)
{
    if (uiRoot_) uiRoot_->Render();
    if (!showNetworkGraph_) return;
    try {
        // Created on first use and again after a device loss. The flag is set only after the call
        // returns, so a throw leaves it false.
        if (!performanceReady_) performance_.CreateDeviceResources(device);
        performanceReady_ = true;
        performance_.Render();
    } catch (const std::exception& error) {
        // Without a line or a font the graphs stay off; the game goes on.
        LogMessage(Platform::WideFromUtf8(error.what()), 0x2109, LogLevel::Warn);
        showNetworkGraph_ = false;
    }
}

void InGameState::OnExit()
{
    // A session that is still connecting has no instance to leave.
    if (session_ && session_->GetState() != Network::InstanceSession::Connecting) {
        try {
            // A failed farewell is only logged, because the rest of the teardown must still run.
            session_->Leave();
        } catch (const std::exception& error) {
            LogMessage(L"Leaving the instance: " + Platform::WideFromUtf8(error.what()), 0x2107, LogLevel::Warn);
        }
    }
    ReleaseMouse();
    login_.reset();
    ClearPresses();
    FollowSettings(nullptr);
    // The listener goes back to the origin, facing into the screen.
    if (Audio::AudioDevice* audio = Audio::ExistingAudioDevice()) audio->SetListener({0, 0, 0}, {0, 0, 0}, {0, 0, -1, 0, 1, 0});
    // Done while the world still exists, since clearing the hover may touch the object that was
    // hovered.
    SetHoveredEntity(nullptr);
    // Must come before the UI is destroyed: EndSession unbinds the widgets from the session
    // through ui_.
    EndSession();
    ui_.reset();
    uiRoot_.reset();
}

// Two captures are held apart, the platform's and the UI root's, and both have to be released.
void InGameState::ReleaseMouse()
{
    Platform::ReleaseCapture();
    if (uiRoot_) uiRoot_->ReleaseCapture();
}

void InGameState::HideWorld()
{
    Renderer::Scene& scene = renderer_.GetScene();
    // The world and camera are taken out only if they are this state's own, so a scene set up by
    // another state is left alone. It must run before world_ is destroyed, or the scene would keep
    // a dangling pointer.
    if (world_ && scene.GetWorld() == world_.get()) scene.SetWorld(nullptr);
    if (scene.GetCamera() == &camera_) scene.SetCamera(nullptr);
}

// Tears down the current and the pending play session. It may run several times, from OnExit,
// ReturnToPreGame and the destructor, so each step must bear members that are already null.
void InGameState::EndSession()
{
    // The UI's widgets listen to the session and its world: they let go first.
    if (ui_) {
        ui_->BindPlayer(nullptr, nullptr);
        ui_->SetMinimap(nullptr);
    }
    openTradeId_ = -1;
    // The player's and the monsters' components go with the world.
    UnwatchPlayer();
    UnwatchMonsters();
    if (world_) world_->GetObjectManager().RemoveListener(this);
    hovered_ = nullptr;
    interactionTarget_ = nullptr;
    cameraTarget_ = nullptr;
    queuedChat_.clear();
    HideWorld();
    // Deleting the minimap saves what the player explored.
    minimap_.reset();
    // In both pairs the session goes before its world, because it holds a reference to it.
    session_.reset();
    world_.reset();
    pendingSession_.reset();
    pendingWorld_.reset();
    login_.reset();
}

void InGameState::ReturnToPreGame(const std::wstring& error)
{
    // The text may belong to the session that ends below.
    const std::wstring text = error;
    // A leave the player asked for ends the session without an error: nothing went wrong.
    if (error.empty())
        LogMessage(L"Left the instance", 0x2102, LogLevel::Info);
    else
        LogMessage(L"Left the instance: " + error, 0x2102, LogLevel::Warn);
    // The whole stack is popped, so a loading screen or menu above this state goes too.
    App::GameStateManager& manager = *App::GameStateManager::Instance();
    const App::GameStatePtr preGame = manager.GetState(kPreGameStateName);
    // Popping runs OnExit, which ends the play session; a state that is not on the stack
    // ends it here.
    if (preGame) App::PopStates(manager.StackSize(), manager);
    EndSession();
    // With no pre-game state to go to, the stack is left as it is and listeners are not told.
    if (!preGame) return;
    // Listeners get the text before the pre-game state is pushed. The copy is used because the
    // original may have died with the session.
    ReturnedWithError.Invoke(text);
    App::PushState(manager, preGame);
}

// Joins with commas the names of the visible controls directly under the root; deeper ones are not
// searched. Without a UI the result is empty.
std::wstring InGameState::ShownControls() const
{
    std::wstring names;
    if (!uiRoot_ || !ui_) return names;
    const UI::ControlChildren& children = uiRoot_->GetRootFrame()->Children();
    for (int32_t i = 0; i < children.Count(); ++i) {
        const UI::Control* control = children.At(i);
        // Controls without a name are skipped, as they would leave empty entries between the
        // commas.
        if (!control->IsVisible() || control->GetName().empty()) continue;
        if (!names.empty()) names += L',';
        names += control->GetName();
    }
    return names;
}

std::wstring InGameState::PassiveView() const
{
    if (!ui_) return {};
    const auto* panel = dynamic_cast<const UI::PassiveSkillPanel*>(ui_->Panel(UI::HudPanel::PassiveSkill));
    if (panel == nullptr || !panel->IsVisible()) return {};
    const UI::PassiveSkillGraphView& view = panel->View();
    wchar_t text[96];
    // The result reads like "zoom 1.00 x 12.50 y -3.25". The array's size is passed along, so
    // longer text cannot run past the 96 characters.
    std::swprintf(text, std::size(text), L"zoom %.2f x %.2f y %.2f", double(view.GetScaleFactor()), double(view.GetX()),
                  double(view.GetY()));
    return text;
}

// Describes the awake objects as entries parted by semicolons: id, position x and y, screen x and
// y, current life. An entry looks like "12 340 560 800 450 75", and the player's comes first.
std::wstring InGameState::WorldView() const
{
    Game::GameObject* player = world_ ? world_->LocalPlayer() : nullptr;
    if (player == nullptr) return {};
    std::vector<Game::GameObject*> objects{player};
    world_->GetObjectManager().ForEachAwake([&](Game::GameObject& object) {
        // The player is already at the head of the list and must not appear twice.
        if (&object != player) objects.push_back(&object);
    });
    std::wstring view;
    for (Game::GameObject* object : objects) {
        const auto* positioned = dynamic_cast<const Game::Positioned*>(&object->GetPositioned());
        if (positioned == nullptr) continue;
        const Utility::PointF drawn = positioned->Drawn();
        const Game::Render* render = Game::GetRenderComponent(*object);
        // The selection height is taken off the current height to get the z to project; objects
        // without a Render component use 0.
        const float z = render != nullptr ? render->CurrentHeight() - render->SelectionHeight() : 0.0f;
        // The screen point comes from the drawn position, while the text also carries Position(),
        // so the two can differ while an object moves.
        const Platform::D3DXVECTOR2 screen = camera_.WorldToScreen({drawn.x, drawn.y, z});
        Game::Life* life = Game::GetLifeComponent(*object);
        if (!view.empty()) view += L';';
        view += std::to_wstring(object->Id()) + L' ' + std::to_wstring(positioned->Position().x) + L' ' +
                std::to_wstring(positioned->Position().y) + L' ' + std::to_wstring(std::lround(screen.x)) + L' ' +
                std::to_wstring(std::lround(screen.y)) + L' ' +
                std::to_wstring(life != nullptr ? life->LifeOf().Current() : -1);
    }
    return view;
}

// Joins with commas the item names from slot 0 of inventory set 0. The result is empty without a
// session or without that inventory.
std::wstring InGameState::InventoryView() const
{
    if (!session_) return {};
    const auto main = session_->Inventories(0).GetInventoryBySlot(0);
    if (!main) return {};
    std::wstring names;
    for (const auto& [id, placed] : main->Placements()) {
        // A placement may hold no item, and ItemName needs one to work on.
        if (!placed->item) continue;
        if (!names.empty()) names += L',';
        names += Items::ItemName(*placed->item);
    }
    return names;
}

}  // namespace States
