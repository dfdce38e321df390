// The owner of the in-game interface. Made by the in-game state once its layout
// ("Metadata/UI/InGameState/InGameState.ui") is in the state's UI root: it finds the HUD
// bar, its menu buttons and the death screen there, creates every other widget, panel and
// window in one fixed order under the root, places the floating ones in the screen area
// that the side panels and the HUD bar leave free, keeps at most one panel on each side
// and one modal window over a dimmed backdrop. The controls belong to the root's tree; the
// owner keeps plain pointers to them.
#pragma once

#include "actions/CharacterPassiveSkills.h"
#include "ingameui/hud/HudParts.h"
#include "network/instance/InstanceSession.h"
#include "objects/Player.h"
#include "ui/Control.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Game {
class GameObject;
}
namespace InGame {
class ClientWorld;
}
namespace Network {
class InstanceSession;
}
namespace Renderer {
class MinimapDrawer;
class PerspectiveCamera;
}
namespace Items {
class Item;
}

namespace UI {

class AdvancedLabel;
class BuffBar;
class ChatWindow;
class ClickableFrame;
class CornerMap;
class GemLevelUpNoticeList;
class MinionFramesPanel;
class PartyFramesPanel;
class PlayerContextMenu;
class Control;
class EntityFrame;
class ExperienceBar;
class FlaskBar;
class Frame;
class GameCursor;
class HorizontalLayout;
class InGamePanel;
class LifeOrb;
class ManaOrb;
class NotificationStack;
class NpcDialoguePanel;
class Picture;
class QuestMessage;
class UIRoot;
class VerticalLayout;

// What the owner reads of the in-game state: the death phase (0 alive, 1 just died,
// 2 dead), the object under the cursor and the camera the free area centres.
class InGameStateLink {
public:
    virtual ~InGameStateLink() = default;
    virtual int32_t GetLifeMode() const = 0;
    virtual Game::GameObject* HoveredEntity() const = 0;
    // Null while there is none.
    virtual Renderer::PerspectiveCamera* ViewCamera() = 0;

    // What the key handlers ask of the state; a state without them ignores them.
    // The object the player last started to interact with.
    virtual Game::GameObject* InteractionTarget() const { return nullptr; }
    virtual void SetCorpseTargeting(bool /*on*/) {}
    // Units a second; 0 stops the zoom.
    virtual void SetZoomSpeed(float /*speed*/) {}
    virtual void AttackInPlace() {}
    // A skill of the bar used by a key (input kind 32) for the action.
    virtual void UseSkill(std::shared_ptr<Actions::Skill> /*skill*/, int32_t /*inputKind*/, int32_t /*action*/) {}
    // Pushes the escape menu's state.
    virtual void OpenEscapeMenu() {}
    virtual void TakeScreenshot() {}

    // What the world labels ask of the state: hovering an object from its label, the
    // cursor position the label saw, a press on a label taken as one in the world, and
    // the event raised when the hovered object changes (null: the state raises none).
    virtual void SetHoveredEntity(Game::GameObject* /*entity*/) {}
    virtual void SetCursorPosition(const MouseEvent& /*event*/) {}
    virtual void OnWorldMouseDown(MouseEvent& /*event*/) {}
    virtual Utility::CallbackList<>* HoveredEntityEvent() { return nullptr; }
    // The open trade's id (0: a sale to a vendor), -1 while no trade or sell window is open.
    virtual int64_t OpenTradeId() const { return -1; }
    // A character audio event of the local player's class by its id.
    virtual void PlayCharacterAudioEvent(std::wstring_view /*id*/) {}
};

// A required control missing from the in-game layout: the owner cannot be built.
class MissingHudControl : public std::exception {
public:
    explicit MissingHudControl(std::wstring name);
    const char* what() const noexcept override { return message_.c_str(); }
    const std::wstring& Name() const { return name_; }

private:
    std::wstring name_;
    std::string message_;
};

class InGameUI : private Game::PlayerListener, private Actions::CharacterPassiveSkillsListener {
public:
    static constexpr const wchar_t* LayoutPath = L"Metadata/UI/InGameState/InGameState.ui";
    // The HUD bar's height at the base resolution, kept out of the free area.
    static constexpr float kHudReserve = 205.0f;

    struct LayoutEntry {
        Control* control = nullptr;
        int32_t horizontalAnchor = 0;  // 0 none, 1 left, 3 right, 5 centre
        int32_t verticalAnchor = 0;    // 0 none, 5 centre
        bool stretch = false;
    };
    struct Area {
        float x = 0, y = 0, width = 0, height = 0;
    };

    // The layout must be loaded into `root`; throws MissingHudControl naming the first
    // control it lacks. `parts` outlives the owner.
    InGameUI(InGameStateLink& state, UIRoot& root, HudParts& parts);
    ~InGameUI();
    InGameUI(const InGameUI&) = delete;
    InGameUI& operator=(const InGameUI&) = delete;

    // Unbinds the previous session (its events, the player's listener, the windows it
    // filled), then binds the new one (null unbinds) and hands it to every widget.
    void BindPlayer(Network::InstanceSession* session, InGame::ClientWorld* world,
                    Renderer::PerspectiveCamera* camera = nullptr);
    Network::InstanceSession* Session() const { return session_; }
    // An object of the world is about to go: whatever holds it lets go first. The
    // player's own object unbinds every widget and binds them again to the session
    // without a player.
    void OnObjectRemoved(Game::GameObject& object);
    // The area's minimap for both map views (null: none); the alpha setting applied.
    void SetMinimap(Renderer::MinimapDrawer* minimap);
    void OnSettingChanged(const std::wstring& category, const std::wstring& key);
    void UpdateAvailablePoints();
    void OnQuestStatesChanged();
    // The options panel's vocal test sounds: the files of the playing character's class
    // folder under VocalSampleFolder (none without a class).
    static constexpr const wchar_t* VocalSampleFolder = L"Audio/Sound Effects/CharacterSounds/Vocal/";
    void RefillVocalSamples();
    void OnRespawnClicked(Control* button);
    // The "Entering ..." line until the state hides it; the matchmaking window hidden.
    void ShowEnteringArea(const std::wstring& areaName);
    // Set by the state when the window is closed during play and the quit timer is not
    // counting; read when the quit timer runs out.
    bool quitToDesktop = false;
    bool QuitTimerCounting() const;
    // The quest state rows remembered per difficulty (quest row -> state row, -1 none).
    const std::map<uint32_t, int64_t>& QuestStates(size_t difficulty) const { return questStates_.at(difficulty); }
    bool RefundNoteShown() const { return refundNoteShown_; }

    // Keys.
    void BuildKeyBindings();
    void BindPanelKey(Control* button, int32_t action, InGamePanel* panel);
    void OnCharacterBeforeFocus(UIRoot* root, KeyEvent* event);
    void OnKeyUpBeforeFocus(UIRoot* root, KeyEvent* event);
    void OnKeyDownAfterFocus(UIRoot* root, KeyEvent* event);
    void OnMouseUpAfterFocus(UIRoot* root, MouseEvent* event);
    void OnWorldMouseDown(Control* control, MouseEvent* event);
    void OnWorldMouseUp(Control* control, MouseEvent* event);
    void UpdateHighlight(bool keyHeld);
    void RefreshHighlight();
    bool WorldPressed() const { return worldPressed_; }
    // Whether the world labels show every label (the highlight key or the setting).
    bool ShowingAllLabels() const { return showAllLabels_; }

    // Layout.
    void AddToLayout(Control* control, int32_t horizontalAnchor, int32_t verticalAnchor, bool stretch = false);
    void Layout();
    static void PlaceAnchoredControls(const std::vector<LayoutEntry>& entries, const Area& area);
    void RefreshOrbTexts();
    void PlaceChatWindow();
    void UpdateDescriptionPanelLine();
    const Area& FreeArea() const { return freeArea_; }
    const std::vector<LayoutEntry>& LayoutEntries() const { return layoutEntries_; }
    // Passes run so far (one a call of Layout).
    uint64_t LayoutPasses() const { return layoutPasses_; }
    // The screen line above which ground item descriptions stand (pixels).
    float DescriptionPanelBottom() const { return descriptionPanelBottom_; }

    // Panel slots.
    void OpenPanel(InGamePanel* panel, bool autoOpened);
    void ClosePanel(InGamePanel* panel, bool onlyIfAutoOpened);
    void TogglePanel(InGamePanel* panel);
    void CloseSidePanels();
    void OnMenuButtonClicked(Control* button);
    void OnModalWindowVisibility(Control* window);
    void OnModalWindowResized(Control* window);
    void EndNpcInteraction();
    bool IsNpcDialogueShown() const;
    void CloseInteractionWindows();
    InGamePanel* LeftPanel() const { return leftPanel_; }
    InGamePanel* RightPanel() const { return rightPanel_; }
    bool LeftPanelAutoOpened() const { return leftPanelAutoOpened_; }
    bool RightPanelAutoOpened() const { return rightPanelAutoOpened_; }
    Control* CurrentModalWindow() const { return currentModalWindow_; }
    // One panel holds both slots.
    bool OnePanelFillsScreen() const { return leftPanel_ != nullptr && leftPanel_ == rightPanel_; }
    // The area of the last advanced quest, shown by the quest button.
    int32_t lastQuestArea = 0;

    // The controls.
    Frame* Hud() const { return hud_; }
    Frame* HudLeft() const { return hudLeft_; }
    Frame* HudRight() const { return hudRight_; }
    Control* MenuButton(const std::wstring& name) const;
    Control* AvailablePointsButton() const { return availablePointsButton_; }
    Control* QuestStateChangedButton() const { return questStateChangedButton_; }
    Control* ChatButton() const { return chatButton_; }
    Control* DeathScreen() const { return deathScreen_; }
    Control* RespawnButton() const { return respawn_; }
    LifeOrb* GetLifeOrb() const { return lifeOrb_; }
    ManaOrb* GetManaOrb() const { return manaOrb_; }
    FlaskBar* GetFlaskBar() const { return flaskBar_; }
    ExperienceBar* GetExperienceBar() const { return experienceBar_; }
    EntityFrame* GetTargetFrame() const { return targetFrame_; }
    BuffBar* GetBuffBar() const { return buffBar_; }
    QuestMessage* GetQuestMessage() const { return questMessage_; }
    NotificationStack* GetNotificationStack() const { return notificationStack_; }
    GameCursor* GetGameCursor() const { return gameCursor_; }
    CornerMap* GetCornerMap() const { return cornerMap_; }
    ChatWindow* GetChatWindow() const { return chatWindow_; }
    NpcDialoguePanel* GetNpcDialoguePanel() const { return npcDialogue_; }
    InGamePanel* Panel(HudPanel panel) const { return panels_[size_t(panel)]; }
    Control* Window(HudWindow window) const { return windows_[size_t(window)]; }
    Frame* AnimationLayer() const { return animationLayer_; }
    Frame* WorldFrame() const { return worldFrame_; }
    HorizontalLayout* TopLeftRow() const { return topLeftRow_; }
    Frame* BuffDivider() const { return buffDivider_; }
    VerticalLayout* CentreColumn() const { return centreColumn_; }
    Frame* DimBackdrop() const { return dimBackdrop_; }
    AdvancedLabel* MessageLabel() const { return messageLabel_; }
    Picture* SpectatingPicture() const { return spectatingPicture_; }
    Picture* WarmupPicture() const { return warmupPicture_; }

private:
    // The session's events (bound in this order, removed in the same).
    void SubscribeSession(Network::InstanceSession& session);
    void UnsubscribeSession(Network::InstanceSession& session);
    void CloseSessionWindows();
    void OnNpcDialogueOpened(Game::GameObject* const& npc, const Data::RowRef<Data::NPCTalk_Row>& dialogue);
    void OnNpcDialogueClosed();
    void OnRewardOffered(const uint32_t& value);
    void OnPurchaseOffered(const std::vector<uint32_t>& inventories);
    void OnTradeState(const Network::TradeRequestRecord& record);
    void OnTradeEnded(const uint32_t& tradeId, const uint8_t& success);
    void OnWaypointTravelOpened();
    void OnStashOpened();
    void OnMapDeviceOpened();
    void OnNoOpEvent() {}
    void OnInstanceListReceived(const Data::RowRef<Data::WorldAreas_Row>& area,
                                const std::vector<Network::InstanceEntry>& list);
    void OnSocialPanelRequested();
    void OnReportSent();
    void OnGemReady(const Items::Item* const& gem, const uint32_t& inventoryId, const uint32_t& itemId);
    void OnQuitTimer(const uint32_t& seconds);
    // The world's tutorial hint, shown in the tutorial tooltip.
    void OnTutorialText(const std::wstring& text);
    void OnInteractionCheck();
    void OnPartyInvitationNotice(const std::wstring& name, const bool& flag, const bool& value);
    void OnFriendChanged(const Network::KnownPlayerRecord& now, const Network::KnownPlayerRecord& before);
    void OnPartyInvitationFromPlayer(const Network::KnownPlayerRecord& leader, const Network::PartyRecord& party);
    void OnPartyJoined(const Network::PartyRecord& party);
    void OnPartyLeft(const uint32_t& reason);
    void OnPartyMemberChanged(const Network::KnownPlayerRecord* const& player, const Network::PartyRelation& type);
    void OnMatchmakingStarted(const std::wstring& name, const uint8_t& count);
    void OnMatchmakingEnded();
    void OnPvpMatchesReceived(const std::vector<Network::PvpMatchRecord>& matches);
    void OnPvpTimer(const uint8_t& type, const float& seconds, const std::vector<uint16_t>& scores,
                    const uint16_t& value);
    void OnPvpRound(const uint8_t& type, const uint32_t& team);
    // A known player of that character name stands on another team than the local player.
    bool IsHostilePlayer(const std::wstring& characterName) const;
    bool InTown() const;
    void StopNpcDialogue();
    void PlayNoticeSound(const wchar_t* path);
    void ShowRefundNoteOnce();
    void OnQuestButtonVisibility(Control* button);
    void OnQuestFlagsChanged() override { OnQuestStatesChanged(); }
    void OnAllocated(Actions::CharacterPassiveSkills&, const Actions::PassiveSkillRow&) override { UpdateAvailablePoints(); }
    void OnUnallocated(Actions::CharacterPassiveSkills&, const Actions::PassiveSkillRow&) override
    {
        UpdateAvailablePoints();
    }
    void OnPointsChanged(Actions::CharacterPassiveSkills&) override { UpdateAvailablePoints(); }
    // The quest map of the world's difficulty (0-2).
    size_t QuestDifficulty() const;
    // Each quest's current state against the remembered one; notices only when `notify`.
    void ScanQuestStates(bool notify);
    void ApplyMinimapAlpha();
    Game::Player* LocalPlayerComponent() const;
    // Keys.
    void RemoveRootHandlers();
    void OnChatKey();
    void OnMapKey();
    void OnClosePanelsKey();
    void OnHighlightKey(bool down);
    void OnHighlightToggleKey();
    void OnWeaponSwapKey();
    void OnScreenshotKey();
    void OnSkillKey(int32_t action);
    bool SwitchTabs(bool next);
    void OnEscape(UIRoot& root);
    void BindRootHandlers();
    bool HighlightKeyHeld() const;

    Control& Require(Control& parent, const std::wstring& path);
    template <class T>
    T* Adopt(Control& parent, std::unique_ptr<T> control);
    Frame* MakeWindow(HudWindow window, Control& parent, bool hidden);
    void BuildPanels(Frame& root);
    void BindWindowRules();
    void OnLayoutControlVisibility(Control* control);
    void LayoutPass();
    void OnLayoutControlResized(Control*) { Layout(); }
    void OnWindowShown(HudWindow window);
    void OnWindowHidden(HudWindow window);
    void OnChatBackgroundRaised();
    void OnChatBackgroundLowered();
    void ApplyCornerMapSettings();
    // The setting "show_corner_map", read when it changes: every layout pass applies it.
    void ReadCornerMapSetting();
    bool showCornerMap_ = false;
    // Hides the reward or purchase window through its close when it is visible.
    // The reward or purchase window's close while it is shown (46 with `sendEnd`).
    void CloseOffer(HudWindow window, bool sendEnd = true);
    int64_t TradeValue() const;
    void SendValue70(uint32_t value);
    bool IsWindowVisible(HudWindow window) const;
    InGamePanel* PanelOf(Control* control) const;
    static bool SettingOn(bool (*getter)());

    // What the item grids ask of the HUD, registered while the HUD lives.
    class GridHost;
    std::unique_ptr<GridHost> gridHost_;

    InGameStateLink& state_;
    UIRoot& root_;
    Renderer::PerspectiveCamera* camera_ = nullptr;
    Renderer::MinimapDrawer* minimap_ = nullptr;
    Game::Player* watchedPlayer_ = nullptr;
    // The player's object the widgets were last bound to.
    Game::GameObject* boundPlayer_ = nullptr;
    bool passiveListenerBound_ = false;
    std::vector<std::map<uint32_t, int64_t>> questStates_ = std::vector<std::map<uint32_t, int64_t>>(3);
    bool refundNoteShown_ = false;
    bool quitAtTimerEnd_ = false;
    bool worldPressed_ = false;
    bool showAllLabels_ = false;
    bool rootHandlersBound_ = false;
    HudParts& parts_;
    Network::InstanceSession* session_ = nullptr;
    InGame::ClientWorld* world_ = nullptr;

    InGamePanel* leftPanel_ = nullptr;
    InGamePanel* rightPanel_ = nullptr;
    bool leftPanelAutoOpened_ = false;
    bool rightPanelAutoOpened_ = false;
    Control* currentModalWindow_ = nullptr;
    Control* lastStashPanel_ = nullptr;
    std::vector<LayoutEntry> layoutEntries_;
    Area freeArea_;
    uint64_t layoutPasses_ = 0;
    // A pass asked for while one runs waits for it; a pass that moved something runs
    // once more, at most this many times in all.
    static constexpr int kLayoutRounds = 4;
    // The text colour of the tooltips of the points and quest-state buttons.
    static constexpr uint32_t kPointsTooltipColour = 0xFFFF2800u;
    bool layoutRunning_ = false;
    bool layoutAgain_ = false;
    float descriptionPanelBottom_ = 0.0f;
    bool settingsBound_ = false;

    Frame* hud_ = nullptr;
    Frame* hudLeft_ = nullptr;
    Frame* hudRight_ = nullptr;
    std::vector<std::pair<std::wstring, Control*>> menuButtons_;
    Control* chatButton_ = nullptr;
    Control* availablePointsButton_ = nullptr;
    Control* questStateChangedButton_ = nullptr;
    Control* deathScreen_ = nullptr;
    Control* respawn_ = nullptr;

    LifeOrb* lifeOrb_ = nullptr;
    ManaOrb* manaOrb_ = nullptr;
    FlaskBar* flaskBar_ = nullptr;
    ExperienceBar* experienceBar_ = nullptr;
    EntityFrame* targetFrame_ = nullptr;
    BuffBar* buffBar_ = nullptr;
    QuestMessage* questMessage_ = nullptr;
    NotificationStack* notificationStack_ = nullptr;
    GameCursor* gameCursor_ = nullptr;
    ChatWindow* chatWindow_ = nullptr;
    NpcDialoguePanel* npcDialogue_ = nullptr;
    std::vector<InGamePanel*> panels_ = std::vector<InGamePanel*>(kHudPanelCount, nullptr);
    std::vector<Control*> windows_ = std::vector<Control*>(kHudWindowCount, nullptr);
    // The context menu has no parent: the owner deletes it.
    std::unique_ptr<Control> playerContextMenu_;
    PlayerContextMenu* playerMenu_ = nullptr;
    CornerMap* cornerMap_ = nullptr;
    GemLevelUpNoticeList* gemLevelUpList_ = nullptr;
    PartyFramesPanel* partyFrames_ = nullptr;
    MinionFramesPanel* minionFrames_ = nullptr;

    Frame* animationLayer_ = nullptr;
    Frame* worldFrame_ = nullptr;
    HorizontalLayout* topLeftRow_ = nullptr;
    Frame* buffDivider_ = nullptr;
    VerticalLayout* centreColumn_ = nullptr;
    Frame* dimBackdrop_ = nullptr;
    AdvancedLabel* messageLabel_ = nullptr;
    Picture* spectatingPicture_ = nullptr;
    Picture* warmupPicture_ = nullptr;
};

}  // namespace UI
