// The in-game state that owns one play session: the login session it keeps, the client
// world and instance session of the current area and, during an area change, a pending
// world and session beside them, swapped in once the new server names the player; the
// camera that follows the player, the minimap and its explored file, the latency samples,
// the held presses and the character's voice lines, and the in-game UI over its own UI
// root, whose key handlers reach the player's actions through it.
#pragma once

#include "actions/NameIds.h"
#include "app/GameState.h"
#include "ingameui/hud/InGameUI.h"
#include "ingame/CameraFollow.h"
#include "ingame/NetworkSamples.h"
#include "ingameui/hud/PerformanceOverlay.h"
#include "ingame/PressedActions.h"
#include "ingame/Targets.h"
#include "ingame/VoiceLines.h"
#include "objects/Actor.h"
#include "objects/Life.h"
#include "objects/Player.h"
#include "objects/WorldObjectManager.h"
#include "renderer/Camera.h"
#include "renderer/Renderer.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Actions {
class Skill;
}
namespace InGame {
class ClientWorld;
}
namespace Items {
class Item;
}
namespace Settings {
class GameConfig;
}
namespace Network {
class InstanceSession;
class LoginSession;
struct InstanceTicket;
}
namespace Renderer {
class Minimap;
class MinimapAtlasCache;
}
namespace UI {
class UIRoot;
class WorldLabels;
}

namespace States {

// The action type of the local player's move to a ground point.
inline const uint16_t MoveActionId = Actions::NameId16("Move");

class InGameState : public App::GameState,
                    private Game::WorldObjectListener,
                    private Game::LifeListener,
                    private Game::ActorListener,
                    private Game::PlayerListener,
                    private UI::InGameStateLink {
public:
    // Generations a resource may stay unused before an area entry collects it.
    static constexpr uint32_t kDefaultGarbageGenerations = 3;
    // The state that a failed session returns to.
    static constexpr const wchar_t* kPreGameStateName = L"PreGameState";
    static constexpr const wchar_t* kEscapeStateName = L"EscapeState";
    // Life modes.
    enum LifeMode : int32_t { Alive = 0, JustDied = 1, Dead = 2 };
    static constexpr float kDeathDelaySeconds = 2.5f;
    // A camera step this long completes every smoothing at once.
    static constexpr float kSettleSeconds = 20.0f;

    explicit InGameState(Renderer::RenderSystem& renderer);
    ~InGameState() override;

    void SetGarbageGenerations(uint32_t generations) { garbageGenerations_ = generations; }
    uint32_t GarbageGenerations() const { return garbageGenerations_; }
    // Whether one in-game panel fills both panel positions (the 3D frame is then not drawn).
    bool OnePanelFillsScreen() const { return ui_ != nullptr && ui_->OnePanelFillsScreen(); }
    // The in-game UI and its root, made on entering the state; null when the layout did
    // not load or lacks a control the UI needs (logged).
    UI::InGameUI* Ui() const { return ui_.get(); }
    UI::UIRoot* UiRoot() const { return uiRoot_.get(); }
    // The names of the root frame's visible named controls, in drawing order, joined by
    // commas; empty without a UI.
    std::wstring ShownControls() const;
    // While the passive skill panel is shown, its view's place for a testing master:
    // "zoom Z x X y Y" (the view's scale factor and its position in the panel, two
    // decimals); empty otherwise.
    std::wstring PassiveView() const;
    // The area's objects as the testing link reports them, the local player first, ';'
    // between them: "ID X Y SX SY LIFE" (world units, the screen pixel the object's
    // label stands on, its life or -1 without one); empty out of an area.
    std::wstring WorldView() const;
    // The names of the items in the main inventory (slot 0), ',' between them, in item
    // id order; for the testing link.
    std::wstring InventoryView() const;
    // Sends the PlayerIdle status the actor's idling asked for once the character's walk
    // is over.
    void TellIdleOnceStill();
    // The trade id of the last trade update that the local player has open (flag bit 0),
    // 0 being the sale to an NPC; -1 when none.
    int64_t OpenTradeId() const override { return openTradeId_; }

    // A new resource generation and a pending client world and instance session that
    // connect to the ticket's server as `characterName`, replacing an earlier pending
    // pair; the current ones keep running until the new server names the player. A
    // login session given here is kept while the state plays (null keeps the one held).
    virtual void ConnectToInstance(const Network::InstanceTicket& ticket, const std::wstring& characterName,
                                   std::unique_ptr<Network::LoginSession> login);

    // The login session, then the pending session (and the current one beside it) while
    // one connects, else the current session and what the frame does in its state.
    void Update(uint64_t now, uint32_t elapsed) override;
    App::HRESULT OnDeviceCreated(Platform::Device& device, const Platform::SurfaceDescription& backBuffer) override;
    App::HRESULT OnDeviceReset(Platform::Device& device, const Platform::SurfaceDescription& backBuffer) override;
    void OnDeviceLost() override;
    void OnDeviceDestroyed() override;
    void OnEnter() override;
    void Render(Platform::Device& device, double time, double elapsed) override;
    // Every message goes to the UI root, whose game-view frame and orbs hand the world's
    // mouse input on; F1 and losing the application's activation are seen on the way,
    // and a close of the window in an area that makes leaving wait out the server's quit
    // timer makes the session leave and the game quit when the timer runs out (a close
    // while it counts is swallowed).
    bool HandleMessage(Platform::Window* window, uint32_t message, Platform::WPARAM wParam,
                       Platform::LPARAM lParam) override;
    // Leaves the session, lets the scene go, saves the minimap and ends both pairs.
    void OnExit() override;

    Network::InstanceSession* Session() const { return session_.get(); }
    InGame::ClientWorld* World() const { return world_.get(); }
    Network::InstanceSession* PendingSession() const { return pendingSession_.get(); }
    InGame::ClientWorld* PendingWorld() const { return pendingWorld_.get(); }
    Network::LoginSession* Login() const { return login_.get(); }
    Renderer::PerspectiveCamera& Camera() { return camera_; }
    InGame::CameraFollow& Follow() { return follow_; }
    Renderer::Minimap* Minimap() const { return minimap_.get(); }
    const std::wstring& MinimapPath() const { return minimapPath_; }
    const InGame::NetworkSamples& Latency() const { return latency_; }
    int32_t GetLifeMode() const override { return lifeMode_; }
    float DeathTimer() const { return deathTimer_; }
    uint32_t InstancesEntered() const { return instancesEntered_; }
    // Frames that went past the connecting, failed and connected states of the current
    // session into the play of the area (the player's surroundings, the camera, the clock).
    uint64_t PlayedFrames() const { return playedFrames_; }
    // Seconds of the in-game clock: the voice lines' time base.
    double UiClock() const { return uiClock_; }

    // Input and picking.
    Utility::CallbackList<> HoveredEntityChanged;
    // A play session ended with this error on the way back to the pre-game state.
    Utility::CallbackList<std::wstring> ReturnedWithError;
    Game::GameObject* HoveredEntity() const override { return hovered_; }
    Game::GameObject* InteractionTarget() const override { return interactionTarget_; }
    Game::GameObject* CameraTarget() const { return cameraTarget_; }
    // The chat lines of the session being connected that wait for the chat window.
    size_t QueuedChatLines() const { return queuedChat_.size(); }
    void SetZoomSpeed(float speed) override { follow_.zoomRate = speed; }
    // Pushes the escape menu ("EscapeState") unless it is already on the stack.
    void OpenEscapeMenu() override;
    // Refused while an item is carried (except to clear it).
    void SetHoveredEntity(Game::GameObject* entity) override;
    // The world labels: the cursor a label saw, a press on a label taken as one in the
    // world, the hovered-entity event.
    void SetCursorPosition(const UI::MouseEvent& event) override;
    void OnWorldMouseDown(UI::MouseEvent& event) override;
    Utility::CallbackList<>* HoveredEntityEvent() override { return &HoveredEntityChanged; }
    const Platform::D3DXVECTOR2& CursorGroundPoint() const { return groundPoint_; }
    const std::vector<InGame::PressedAction>& PressedActions() const { return presses_; }
    int32_t CapturedButton() const { return capturedButton_; }
    bool ShowNetworkGraph() const { return showNetworkGraph_; }
    const UI::PerformanceOverlay& Performance() const { return performance_; }
    // 0 no interaction, 1 an NPC without dialogue, 2 a dialogue or a window the server
    // opened: mouse presses start nothing at 2.
    int32_t ActionBlockLevel() const { return actionBlock_; }
    // The other player of a trade the local player asked for or accepted; -1 none. Mouse
    // presses start nothing while it is set.
    int64_t BlockingObjectId() const { return blockingObject_; }
    // Appends a press and performs it when the player's actor is free.
    void BeginPressedAction(const InGame::PressedAction& press);
    // Decides and performs the newest press.
    void PerformPressedAction();
    // Performs the newest press again when the player's actor is free or only moving.
    void RetryPressedAction();

    // The HUD's key handlers: a bound skill's key, the attack-in-place key (the held press
    // is decided again with it), the corpse-targeting key while held, the screenshot key.
    void UseSkill(std::shared_ptr<Actions::Skill> skill, int32_t inputKind, int32_t action) override;
    void AttackInPlace() override { RetryPressedAction(); }
    void SetCorpseTargeting(bool on) override { corpseTargeting_ = on; }
    bool CorpseTargeting() const { return corpseTargeting_; }
    void TakeScreenshot() override;
    // Whether a skill of the skills bar (the mouse slots, then the key slots) is used on
    // corpses.
    bool SkillsBarHasCorpseSkill() const;

    // Voice lines.
    void PlayCharacterAudioEvent(std::wstring_view id) override;
    InGame::VoiceLines& Voice() { return voice_; }

private:
    Renderer::PerspectiveCamera* ViewCamera() override { return &camera_; }
    // Loads the in-game layout into a new root and builds the UI over it.
    void CreateUi();
    void UpdateWithInstance(uint64_t now, uint32_t elapsed);
    void UpdateWithoutInstance(uint64_t now, uint32_t elapsed);
    // The frame of an area the player stands in.
    void PlayFrame(float seconds, uint32_t elapsed);
    // The UI root and with it the clock of the voice lines.
    void UpdateUiRoot(float seconds, uint32_t elapsed);
    // The pending session named the player: it and its world become the current ones.
    void OnEnteredInstance();
    void SubscribeToSession();
    void OnLocalPlayerDied();
    // The camera follows the player at once, without smoothing.
    void PlaceCamera();
    void CreateMinimap();
    // The scene lets go of the camera and this state's world.
    void HideWorld();
    // The area-loading screen over this state while the area with that key loads, and
    // taken off again once the player stands in it.
    void ShowAreaLoading(uint32_t areaHash);
    void QueueChatMessage(const std::wstring& sender, const std::wstring& text, const std::vector<Items::ChatLink>& links,
                          uint8_t flags);
    void HideAreaLoading();
    // The object the camera follows: the local player, or in a PvP area, while the dead
    // player's body lies still, the first living team mate of the party.
    Game::GameObject* ChooseCameraTarget() const;
    void UpdateCameraAndListener(float seconds);
    // The window's and the UI root's capture of the mouse end.
    void ReleaseMouse();
    void EndSession();
    void ReturnToPreGame(const std::wstring& error);

    // Input (InGameInput.cpp).
    void OnSettingChanged(const std::wstring& category, const std::wstring& key);
    // Follows the changes of these settings (null: none) and takes their corpse targeting.
    void FollowSettings(Settings::GameConfig* config);
    // The game-view frame's and the orbs' mouse events (made once the UI is built).
    void BindMouse();
    std::array<UI::Control*, 2> GameViewOrbs() const;
    // Whether the UI root's hover control is the game-view frame or one of the orbs.
    bool PointingAtGameView() const;
    // The hovered object follows the cursor while this state is on top and the cursor
    // points at the game view.
    bool HoverFollowsCursor() const;
    // A press that puts the carried item down handles the event.
    void OnMouseDown(UI::MouseEvent& event);
    void OnMouseLeave();
    void OnMouseWheel(const UI::MouseEvent& event);
    // The id of the item on the cursor; 0 when none.
    uint32_t CarriedItemId() const;
    // Drops the carried item, or in a town offers to destroy it, after the confirmations
    // that its gems and effects call for; a quest item in a town is only remarked upon.
    void PutDownCarriedItem(const Items::Item& item, bool town);
    std::shared_ptr<Actions::Skill> MouseButtonSkill(int32_t button) const;
    void OnMouseUp(const UI::MouseEvent& event);
    void PickGroundPoint();
    void UpdateHoveredEntity();
    // The ground point and the hovered object where the cursor is now: the frame's update,
    // a press (of a button or a key) and a release take them through here, so that a
    // press acts on what the cursor points at though it moved in the same batch of input.
    void PointAtCursor();
    // The world labels' frame (null without a UI or with a plain frame in its place).
    UI::WorldLabels* Labels() const;
    // Whether the UI's hover control is one of the world labels.
    bool CursorOverLabel() const;
    // The marks and outline of the object that stops being hovered and of the one that
    // starts, then the hovered-entity event.
    void ApplyHoveredEntity(Game::GameObject* previous);
    void DropReleasedPresses();
    bool ActorFree() const;
    InGame::DecisionContext DecisionContextNow();
    void ClearPresses();
    void OnIdle() override;

    // Voice lines.
    void WatchPlayer();
    void UnwatchPlayer();
    uint32_t ClassNumber() const;
    uint32_t Difficulty() const;
    void OnLevelChanged(int32_t level) override;
    // The world's objects: targetable lifeless ones are queued for their labels; rare
    // hostile monsters are watched for the kill line; a removed object loses its label and
    // stops being hovered or the interaction target.
    void OnObjectAdded(Game::GameObject& object) override;
    void OnObjectRemoved(Game::GameObject& object) override;
    void OnObjectWake(Game::GameObject&) override {}
    void OnObjectSleep(Game::GameObject&) override {}
    void OnDeath(Game::Life& life, uint32_t killer) override;
    void UnwatchMonsters();
    void OnQuestFlagsChanged() override;

    // Its scene shows the world; the world fades the screen through it.
    Renderer::RenderSystem& renderer_;
    uint32_t garbageGenerations_ = kDefaultGarbageGenerations;
    Renderer::PerspectiveCamera camera_;
    InGame::CameraFollow follow_;
    std::wstring characterName_;
    std::unique_ptr<Network::LoginSession> login_;
    // Each world outlives the session that refers to it.
    std::unique_ptr<InGame::ClientWorld> world_;
    std::unique_ptr<Network::InstanceSession> session_;
    std::unique_ptr<InGame::ClientWorld> pendingWorld_;
    std::unique_ptr<Network::InstanceSession> pendingSession_;
    // Refers to the current world's tile map.
    // The atlases of the areas' minimaps: an area entered again (the town between trips)
    // takes its atlas as built before.
    std::shared_ptr<Renderer::MinimapAtlasCache> minimapAtlases_;
    std::unique_ptr<Renderer::Minimap> minimap_;
    std::wstring minimapPath_;
    InGame::NetworkSamples latency_;
    int32_t lifeMode_ = Alive;
    float deathTimer_ = kDeathDelaySeconds;
    uint32_t instancesEntered_ = 0;
    // 0 no device, 1 created or lost, 2 reset.
    int32_t deviceState_ = 0;
    Platform::Device* device_ = nullptr;
    uint32_t screenWidth_ = 0;
    uint32_t screenHeight_ = 0;
    uint64_t playedFrames_ = 0;
    double uiClock_ = 0;

    Game::GameObject* cameraTarget_ = nullptr;
    // A chat line of the session being connected, held for the chat window.
    struct QueuedChatMessage {
        std::wstring sender;
        std::wstring text;
        std::vector<Items::ChatLink> links;
        uint8_t flags = 0;
    };
    std::vector<QueuedChatMessage> queuedChat_;

    // Input and picking.
    int32_t cursorX_ = 0, cursorY_ = 0;
    uint32_t buttonsDown_ = 0;   // mouse buttons held, by their press numbers
    Platform::D3DXVECTOR2 groundPoint_{0, 0};
    InGame::CursorRay cursorRay_;
    Game::GameObject* hovered_ = nullptr;
    // Whether the testing link heard of the actor's idling since its last action, and
    // whether it is to hear of it once the character stands still.
    bool idleTold_ = true;
    bool idlePending_ = false;
    Game::GameObject* interactionTarget_ = nullptr;
    int32_t capturedButton_ = InGame::kKeyButton;
    bool showNetworkGraph_ = false;
    // Its graphs are drawn while showNetworkGraph_ is on; its device parts are made then.
    UI::PerformanceOverlay performance_;
    bool performanceReady_ = false;
    int32_t actionBlock_ = 0;
    int64_t blockingObject_ = -1;
    // Dead monsters can be hovered (with a corpse skill on the bar): the "corpse_targeting"
    // setting is "always", or its key is held.
    bool corpseTargeting_ = false;
    // The settings whose changes the state follows while it is entered.
    Settings::GameConfig* followedConfig_ = nullptr;
    std::vector<InGame::PressedAction> presses_;

    // The UI's root outlives the UI, which keeps pointers into its tree.
    std::unique_ptr<UI::UIRoot> uiRoot_;
    std::unique_ptr<UI::GameHudParts> hudParts_;
    std::unique_ptr<UI::InGameUI> ui_;
    int64_t openTradeId_ = -1;

    // Voice lines; the table outlives them.
    Data::TableHandle<Data::CharacterAudioEvents_Row> voiceTable_;
    InGame::VoiceLines voice_;
    Game::Player* watchedPlayer_ = nullptr;
    // The object whose player and actor components are watched.
    Game::GameObject* watchedObject_ = nullptr;
    std::vector<Game::Life*> watchedMonsters_;
    Game::Actor* watchedActor_ = nullptr;
};

}  // namespace States
