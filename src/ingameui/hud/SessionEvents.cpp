// The owner bound to a session: the session's events turned into windows and notices, the
// settings it follows, the passive points, the quest notices, respawn and the entering line.
#include "ingameui/hud/InGameUI.h"

#include "actions/CharacterPassiveSkills.h"
#include "app/Log.h"
#include "audio/SoundResources.h"
#include "data/FixedNames.h"
#include "data/QuestTables.h"
#include "ingame/ClientWorld.h"
#include "ingameui/hud/BuffBar.h"
#include "ingameui/hud/CornerMap.h"
#include "ingameui/hud/EntityFrame.h"
#include "ingameui/hud/ExperienceBar.h"
#include "ingameui/hud/FlaskBar.h"
#include "ingameui/hud/GameCursor.h"
#include "ingameui/items/GemLevelUp.h"
#include "ingameui/hud/HudNoticeTexts.h"
#include "ingameui/hud/MinimapView.h"
#include "ingameui/hud/MinionFrames.h"
#include "ingameui/hud/NotificationStack.h"
#include "ingameui/hud/Orb.h"
#include "ingameui/hud/PartyFrames.h"
#include "ingameui/hud/PvPLobby.h"
#include "ingameui/hud/PvPMatch.h"
#include "ingameui/hud/QuestMessage.h"
#include "ingameui/hud/SkillSlotChooser.h"
#include "ingameui/hud/SkillsBar.h"
#include "ingameui/hud/WorldLabels.h"
#include "ingameui/hud/ShieldOrbOverlay.h"
#include "ingameui/hud/TutorialTooltip.h"
#include "ingameui/panels/CharacterPanel.h"
#include "ingameui/panels/InventoryPanel.h"
#include "ingameui/panels/MicrotransactionPanel.h"
#include "ingameui/panels/NpcDialoguePanel.h"
#include "ingameui/panels/PassiveSkillPanel.h"
#include "ingameui/social/ChatWindow.h"
#include "ingameui/social/WorldPanel.h"
#include "ingameui/social/PlayerContextMenu.h"
#include "ingameui/social/SocialPanel.h"
#include "ingameui/windows/ConfirmationWindow.h"
#include "ingameui/windows/InGamePanel.h"
#include "ingameui/windows/InstanceManagerWindow.h"
#include "ingameui/windows/MapReceptacleWindow.h"
#include "ingameui/windows/PurchaseWindow.h"
#include "ingameui/windows/ReportWindow.h"
#include "ingameui/windows/SellWindow.h"
#include "ingameui/windows/RewardWindow.h"
#include "ingameui/windows/StashPanel.h"
#include "ingameui/windows/StashTabEditWindow.h"
#include "ingameui/windows/TickDialog.h"
#include "ingameui/windows/TradeWindow.h"
#include "ingameui/windows/VoteWindow.h"
#include "items/Item.h"
#include "items/ItemComponentTypes.h"
#include "objects/GameObject.h"
#include "objects/types/ComponentLookup.h"
#include "objects/vork/AreaDifficulty.h"
#include "platform/Text.h"
#include "platform/Window.h"
#include "settings/GameConfig.h"
#include "settings/options/OptionsPanel.h"
#include "settings/options/SoundOptionsTab.h"
#include "ui/UIRoot.h"
#include "ui/controls/ClickableFrame.h"
#include "ui/controls/Label.h"
#include "ui/controls/Picture.h"
#include "ui/controls/Popup.h"

namespace UI {

namespace {

// Ties the in-game UI to a session and its world, and turns what they report into windows, notices
// and sounds. BindPlayer is the hinge: it detaches from the old session, world and player, stores
// the new pointers, subscribes the handlers and passes the session on to the widgets; with nulls
// it unbinds. The handlers then find their windows through Window and Panel and leave much of the
// building to parts_. Quest notices come from comparing the player's flags with the states
// remembered in questStates_, and the PvP handlers feed the match timer and the round announcer.
uint32_t ReadyGemColour(const Items::Item& item)
{
    const auto* type = item.TypeOf<Items::SkillGemType>();
    if (type == nullptr || !type->gem) return GemColourOf(0, 0, 0);
    return GemColourOf(type->gem->Strength, type->gem->Dexterity, type->gem->Intelligence);
}

}  // namespace

// Null while no world is bound, so callers test the result rather than the world.
Game::Player* InGameUI::LocalPlayerComponent() const
{
    return world_ != nullptr ? world_->LocalPlayerComponent() : nullptr;
}

// Each line here needs its twin in UnsubscribeSession. A handler that is added but not removed
// would stay attached to the session being left and run twice once that session is bound again.
void InGameUI::SubscribeSession(Network::InstanceSession& s)
{
    s.NpcInteractionStarted.Add(this, &InGameUI::OnNpcDialogueOpened);
    s.NpcInteractionEnded.Add(this, &InGameUI::OnNpcDialogueClosed);
    s.RewardChoiceOffered.Add(this, &InGameUI::OnRewardOffered);
    s.PurchaseListReceived.Add(this, &InGameUI::OnPurchaseOffered);
    s.TradeRequestUpdated.Add(this, &InGameUI::OnTradeState);
    s.TradeEnded.Add(this, &InGameUI::OnTradeEnded);
    s.WorldPanelRequested.Add(this, &InGameUI::OnWaypointTravelOpened);
    s.StashPanelRequested.Add(this, &InGameUI::OnStashOpened);
    s.MapDevicePanelRequested.Add(this, &InGameUI::OnMapDeviceOpened);
    s.PanelKind2Requested.Add(this, &InGameUI::OnNoOpEvent);
    s.InstanceListReceived.Add(this, &InGameUI::OnInstanceListReceived);
    s.SocialPanelRequested.Add(this, &InGameUI::OnSocialPanelRequested);
    s.GemLevelReady.Add(this, &InGameUI::OnGemReady);
    s.QuitTimerStarted.Add(this, &InGameUI::OnQuitTimer);
    s.LocalActionStarted.Add(this, &InGameUI::OnInteractionCheck);
    // Event and handler names do not pair up here: FriendUpdated leads to the invitation popup,
    // and KnownPlayerUpdated to the notices about friends.
    s.FriendUpdated.Add(this, &InGameUI::OnPartyInvitationNotice);
    s.KnownPlayerUpdated.Add(this, &InGameUI::OnFriendChanged);
    s.PartyInvitationReceived.Add(this, &InGameUI::OnPartyInvitationFromPlayer);
    s.PartyJoined.Add(this, &InGameUI::OnPartyJoined);
    s.PartyLeft.Add(this, &InGameUI::OnPartyLeft);
    s.PartyMemberChanged.Add(this, &InGameUI::OnPartyMemberChanged);
    s.PvpQueueJoined.Add(this, &InGameUI::OnMatchmakingStarted);
    s.PvpQueueCancelled.Add(this, &InGameUI::OnMatchmakingEnded);
    s.PvpMatchListReceived.Add(this, &InGameUI::OnPvpMatchesReceived);
    s.PvpMatchStateReceived.Add(this, &InGameUI::OnPvpTimer);
    s.PvpMatchEvent.Add(this, &InGameUI::OnPvpRound);
}

// Takes off exactly the pairs that SubscribeSession put on. BindPlayer calls it while session_ is
// still the old session, before the pointer is replaced.
void InGameUI::UnsubscribeSession(Network::InstanceSession& s)
{
    s.NpcInteractionStarted.Remove(this, &InGameUI::OnNpcDialogueOpened);
    s.NpcInteractionEnded.Remove(this, &InGameUI::OnNpcDialogueClosed);
    s.RewardChoiceOffered.Remove(this, &InGameUI::OnRewardOffered);
    s.PurchaseListReceived.Remove(this, &InGameUI::OnPurchaseOffered);
    s.TradeRequestUpdated.Remove(this, &InGameUI::OnTradeState);
    s.TradeEnded.Remove(this, &InGameUI::OnTradeEnded);
    s.WorldPanelRequested.Remove(this, &InGameUI::OnWaypointTravelOpened);
    s.StashPanelRequested.Remove(this, &InGameUI::OnStashOpened);
    s.MapDevicePanelRequested.Remove(this, &InGameUI::OnMapDeviceOpened);
    s.PanelKind2Requested.Remove(this, &InGameUI::OnNoOpEvent);
    s.InstanceListReceived.Remove(this, &InGameUI::OnInstanceListReceived);
    s.SocialPanelRequested.Remove(this, &InGameUI::OnSocialPanelRequested);
    s.GemLevelReady.Remove(this, &InGameUI::OnGemReady);
    s.QuitTimerStarted.Remove(this, &InGameUI::OnQuitTimer);
    s.LocalActionStarted.Remove(this, &InGameUI::OnInteractionCheck);
    s.FriendUpdated.Remove(this, &InGameUI::OnPartyInvitationNotice);
    s.KnownPlayerUpdated.Remove(this, &InGameUI::OnFriendChanged);
    s.PartyInvitationReceived.Remove(this, &InGameUI::OnPartyInvitationFromPlayer);
    s.PartyJoined.Remove(this, &InGameUI::OnPartyJoined);
    s.PartyLeft.Remove(this, &InGameUI::OnPartyLeft);
    s.PartyMemberChanged.Remove(this, &InGameUI::OnPartyMemberChanged);
    s.PvpQueueJoined.Remove(this, &InGameUI::OnMatchmakingStarted);
    s.PvpQueueCancelled.Remove(this, &InGameUI::OnMatchmakingEnded);
    s.PvpMatchListReceived.Remove(this, &InGameUI::OnPvpMatchesReceived);
    s.PvpMatchStateReceived.Remove(this, &InGameUI::OnPvpTimer);
    s.PvpMatchEvent.Remove(this, &InGameUI::OnPvpRound);
}

// Puts away what belongs to the session being left. BindPlayer calls it before replacing session_,
// so anything the closing steps do still meets the old session.
void InGameUI::CloseSessionWindows()
{
    // The panels go through ClosePanel when they are open, while the windows in the list below are
    // simply hidden.
    if (InGamePanel* stash = Panel(HudPanel::Stash); stash != nullptr && stash->IsVisible()) ClosePanel(stash, false);
    if (InGamePanel* worldPanel = Panel(HudPanel::World); worldPanel != nullptr && worldPanel->IsVisible())
        ClosePanel(worldPanel, false);
    StopNpcDialogue();
    CloseOffer(HudWindow::Reward, false);
    CloseOffer(HudWindow::Purchase, false);
    for (HudWindow window : {HudWindow::PvPMatchList, HudWindow::Matchmaking, HudWindow::PvPMatchTimer,
                             HudWindow::Sell, HudWindow::Trade, HudWindow::StashTabEdit, HudWindow::Tick,
                             HudWindow::InstanceManager, HudWindow::Skull, HudWindow::QuitTimer,
                             HudWindow::MapReceptacle})
        if (Control* control = Window(window)) control->SetVisible(false);
    targetFrame_->SetVisible(false);
    if (Control* modal = currentModalWindow_) {
        // The pointer is cleared before the window is hidden, so that anything the hiding sets off
        // finds no modal window on record.
        currentModalWindow_ = nullptr;
        modal->SetVisible(false);
    }
    if (Control* confirmation = Window(HudWindow::Confirmation)) confirmation->SetVisible(false);
}

// Runs in a fixed order: detach from the old session, player and world, store the new pointers,
// attach again, pass the session to the widgets, and finally show the notices that need bound
// widgets. A null session unbinds, and the widgets receive the null too, so none is left pointing
// at the old session. The same session may be bound again.
void InGameUI::BindPlayer(Network::InstanceSession* session, InGame::ClientWorld* world,
                          Renderer::PerspectiveCamera* camera)
{
    // Every handler goes before any is added, so that binding the same session again
    // doubles nothing, and the old world's player hears nothing more of this owner.
    if (session_ != nullptr) {
        UnsubscribeSession(*session_);
        // The passive skills may have been absent when the session was bound, so the flag records
        // whether the listener was really added. PassiveSkills gives const access, and registering
        // a listener needs the cast.
        if (passiveListenerBound_ && session_->PassiveSkills() != nullptr)
            const_cast<Actions::CharacterPassiveSkills*>(session_->PassiveSkills())->RemoveListener(this);
        passiveListenerBound_ = false;
        CloseSessionWindows();
    }
    // The listener comes off the very player it was put on. Asking the world for its local player
    // now could give another one, or none.
    if (watchedPlayer_ != nullptr) {
        watchedPlayer_->RemoveListener(this);
        watchedPlayer_ = nullptr;
    }
    if (world_ != nullptr) world_->tutorialTextShown.Remove(this, &InGameUI::OnTutorialText);

    session_ = session;
    world_ = world;
    camera_ = camera;
    // Kept so that OnObjectRemoved can recognise this player by address even after the world has
    // let go of it.
    boundPlayer_ = world != nullptr ? world->LocalPlayer() : nullptr;
    if (session_ != nullptr) {
        // A map that cannot be set up costs a log line and nothing more; the rest of the binding
        // goes on.
        try {
            cornerMap_->SetArea(session);
        } catch (const std::exception& error) {
            Utility::LogMessage(L"Corner map: " + Platform::WideFromUtf8(error.what()), 0, Utility::LogLevel::Warn);
        }
    } else {
        cornerMap_->SetArea(nullptr);
    }
    CloseSidePanels();

    if (session_ != nullptr) {
        SubscribeSession(*session_);
        if (world_ != nullptr) world_->tutorialTextShown.Add(this, &InGameUI::OnTutorialText);
        if (Game::Player* player = LocalPlayerComponent()) {
            player->AddListener(this);
            watchedPlayer_ = player;
        }
        if (session_->PassiveSkills() != nullptr) {
            const_cast<Actions::CharacterPassiveSkills*>(session_->PassiveSkills())->AddListener(this);
            passiveListenerBound_ = true;
        }
        UpdateAvailablePoints();
        // The first bind in a difficulty only records where the quests stand.
        const size_t difficulty = QuestDifficulty();
        // On a first bind this silent scan fills the record, so the notifying scan near the end
        // finds no change. On later binds in the same difficulty this one is skipped, and the
        // notifying scan reports what moved on in between.
        if (questStates_[difficulty].empty()) ScanQuestStates(false);
    } else {
        availablePointsButton_->SetVisible(false);
    }

    // The two orbs follow the player's object rather than the session, so they get it directly, or
    // null without a world.
    Game::GameObject* player = world != nullptr ? world->LocalPlayer() : nullptr;
    playerMenu_->SetSession(session);
    // Panels and windows are looked up by slot. The cast gives null when the slot is empty or
    // holds another type, and that widget is then passed over.
    if (auto* social = dynamic_cast<SocialPanel*>(Panel(HudPanel::Social))) social->SetSession(session);
    if (auto* passives = dynamic_cast<PassiveSkillPanel*>(Panel(HudPanel::PassiveSkill))) passives->SetSession(session);
    if (auto* character = dynamic_cast<CharacterPanel*>(Panel(HudPanel::Character))) {
        try {
            character->SetPlayer(session);
        } catch (const std::exception& error) {
            // A broken row file leaves the panel bound without its tabs; play goes on.
            Utility::LogMessage(L"Character panel: " + Platform::WideFromUtf8(error.what()), 0, Utility::LogLevel::Warn);
        }
    }
    if (auto* inventory = dynamic_cast<InventoryPanel*>(Panel(HudPanel::Inventory))) inventory->SetSession(session);
    if (auto* shop = dynamic_cast<MicrotransactionPanel*>(Panel(HudPanel::Microtransaction))) shop->SetSession(session);
    chatWindow_->SetSession(session);
    // Trade and invitation popups are made with the session they came from, so none may stay on
    // the stack after a change.
    notificationStack_->Clear();
    npcDialogue_->SetSession(session);
    flaskBar_->SetSession(session);
    if (auto* skills = dynamic_cast<SkillsBar*>(Window(HudWindow::SkillsBar))) skills->SetSession(session);
    if (auto* chooser = dynamic_cast<SkillSlotChooser*>(Window(HudWindow::SkillSlotChooser))) chooser->SetSession(session);
    if (auto* labels = dynamic_cast<WorldLabels*>(Window(HudWindow::WorldLabels))) {
        // Without a session the labels lose their state pointer as well, not just the session.
        labels->Bind(session != nullptr ? &state_ : nullptr, session, camera);
        labels->SetDescriptionPanelBottom(descriptionPanelBottom_);
    }
    gameCursor_->SetSession(session);
    buffBar_->SetSession(session);
    minionFrames_->SetSession(session);
    experienceBar_->SetSession(session);
    lifeOrb_->SetEntity(player);
    manaOrb_->SetEntity(player);
    partyFrames_->SetSession(session);
    gemLevelUpList_->SetPlayer(session);
    targetFrame_->SetSession(session);
    if (auto* list = dynamic_cast<PvPMatchList*>(Window(HudWindow::PvPMatchList))) list->SetSession(session);
    if (auto* matchmaking = dynamic_cast<MatchmakingWindow*>(Window(HudWindow::Matchmaking)))
        matchmaking->SetSession(session);
    if (auto* announcer = dynamic_cast<PvPRoundAnnouncer*>(Window(HudWindow::PvPRoundAnnouncer)))
        announcer->SetSession(session);
    if (auto* instances = dynamic_cast<InstanceManagerWindow*>(Window(HudWindow::InstanceManager)))
        instances->BindSession(session);
    if (auto* vote = dynamic_cast<VoteWindow*>(Window(HudWindow::Vote))) vote->BindSession(session);
    if (auto* split = dynamic_cast<TickDialog*>(Window(HudWindow::Tick))) split->SetSession(session);
    if (auto* trade = dynamic_cast<TradeWindow*>(Window(HudWindow::Trade))) trade->SetSession(session);
    if (auto* sell = dynamic_cast<SellWindow*>(Window(HudWindow::Sell))) sell->SetSession(session);
    if (auto* report = dynamic_cast<ReportWindow*>(Window(HudWindow::Report))) {
        report->BindSession(session);
        // The report window lives on from bind to bind. Without the removal each bind would add
        // one more handler, and a single report would put several lines in the chat.
        report->Sent.Remove(this, &InGameUI::OnReportSent);
        report->Sent.Add(this, &InGameUI::OnReportSent);
    }
    if (auto* shield = dynamic_cast<ShieldOrbOverlay*>(Window(HudWindow::ShieldOrbOverlay))) shield->BindSession(session);
    if (auto* worldPanel = dynamic_cast<WorldPanel*>(Panel(HudPanel::World))) worldPanel->SetSession(session);
    if (auto* stash = dynamic_cast<StashPanel*>(Panel(HudPanel::Stash))) stash->SetSession(session);
    if (auto* editor = dynamic_cast<StashTabEditWindow*>(Window(HudWindow::StashTabEdit))) editor->SetSession(session);
    if (auto* purchase = dynamic_cast<PurchaseWindow*>(Window(HudWindow::Purchase))) {
        purchase->SetSession(session);
        // An offer belongs to the session that made it, so the purchase list, and the reward grid
        // below, are emptied along with the change.
        purchase->Clear();
    }
    if (auto* reward = dynamic_cast<RewardWindow*>(Window(HudWindow::Reward))) {
        reward->SetSession(session);
        reward->RemoveGrid();
    }
    if (auto* receptacle = dynamic_cast<MapReceptacleWindow*>(Window(HudWindow::MapReceptacle)))
        receptacle->SetSession(session);
    parts_.BindSession(session);
    if (session_ != nullptr) RefillVocalSamples();

    // Left until the widgets are bound, because the notices made here use the confirmation window,
    // the quest banner and the world panel.
    if (session_ != nullptr) {
        ShowRefundNoteOnce();
        OnQuestStatesChanged();
    }
    RefreshHighlight();
}

// Lets go of an object that is going away. If it is the dialogue's partner, the dialogue is
// stopped and forgets it; if it is the local player, the whole UI is unbound and then bound again
// without it.
void InGameUI::OnObjectRemoved(Game::GameObject& object)
{
    if (npcDialogue_->GetNpc() == &object) {
        StopNpcDialogue();
        npcDialogue_->Reset();
    }
    // Told while the object is being destroyed: it is known by its address alone.
    const bool player = &object == boundPlayer_ || (world_ != nullptr && world_->LocalPlayer() == &object);
    if (!player || session_ == nullptr) return;
    // Copies are needed because the unbinding call below sets these members to null.
    Network::InstanceSession* session = session_;
    InGame::ClientWorld* world = world_;
    Renderer::PerspectiveCamera* camera = camera_;
    BindPlayer(nullptr, nullptr);
    // The session lets go of its player before the others hear of the removal; should
    // it not have, the widgets stay unbound rather than take the going object again.
    if (world->LocalPlayer() != &object) BindPlayer(session, world, camera);
}

// Fills the sound options page with voice samples of the current character's class, so it has to
// run again whenever the player changes. Without an options panel or its sound page there is
// nothing to fill.
void InGameUI::RefillVocalSamples()
{
    auto* options = dynamic_cast<Settings::OptionsPanel*>(Panel(HudPanel::Options));
    const Game::Player* player = LocalPlayerComponent();
    if (options == nullptr || options->Sound() == nullptr) return;
    std::vector<Audio::SoundHandle>& samples = options->Sound()->SampleSounds();
    // Emptied before the class is checked, so that an unknown class leaves no samples of the
    // previous character behind. With no player the class is -1 and fails the range check below.
    samples.clear();
    const int32_t index = player != nullptr ? player->CharacterClass() : -1;
    if (index < 0 || index >= static_cast<int32_t>(Data::CharacterClasses.size())) return;
    try {
        Audio::LoadDirectorySounds(VocalSampleFolder + std::wstring(Data::CharacterClasses[size_t(index)].name),
                                   samples);
    } catch (const std::exception& error) {
        // Sounds that cannot be made (no audio device) leave the page without samples.
        Utility::LogMessage(L"No vocal test sounds: " + Platform::WideFromUtf8(error.what()), 0,
                            Utility::LogLevel::Warn);
    }
}

void InGameUI::OnTutorialText(const std::wstring& text)
{
    if (auto* tooltip = dynamic_cast<TutorialTooltip*>(Window(HudWindow::TutorialTooltip))) tooltip->ShowText(text);
}

// Picks the slot of questStates_ for the current area. Index 1 gives slot 0 and index 3 gives slot
// 2; without a world, or with an index outside 1 to 3, the slot is 0.
size_t InGameUI::QuestDifficulty() const
{
    const int32_t index = world_ != nullptr ? Game::GetAreaDifficultyIndex(*world_) : 0;
    // Rows 1-3; an area without a difficulty counts as the first.
    return index >= 1 && index <= 3 ? size_t(index - 1) : 0;
}

void InGameUI::ShowRefundNoteOnce()
{
    if (refundNoteShown_ || session_ == nullptr) return;
    const Game::Player* player = LocalPlayerComponent();
    // The note is for characters of level 8 and up; at level 7 nothing is shown.
    if (player == nullptr || player->Level() <= 7) return;
    const Actions::CharacterPassiveSkills* passives = session_->PassiveSkills();
    if (passives != nullptr && !passives->Allocated().empty()) return;
    auto* window = dynamic_cast<ConfirmationWindow*>(Window(HudWindow::Confirmation));
    if (window == nullptr) return;
    window->Show(L"Passive Skill Refund Note",
                 L"You've logged into a character that has had its passive skills wiped by a recent patch.\n"
                 L"Please take care reallocating your passive skills!",
                 L"Ok", L"", false, [] {});
    // Set once the window has taken the note. An early return above leaves it unset, so a later
    // bind can still show the note.
    refundNoteShown_ = true;
}

// The overlay and the corner view draw with the same minimap drawer. The alpha is applied again so
// that both views also agree with the setting.
void InGameUI::SetMinimap(Renderer::MinimapDrawer* minimap)
{
    minimap_ = minimap;
    cornerMap_->OverlayView().minimap = minimap;
    cornerMap_->CornerView().minimap = minimap;
    ApplyMinimapAlpha();
}

void InGameUI::ApplyMinimapAlpha()
{
    // Stays fully opaque when the setting cannot be read.
    float alpha = 1.0f;
    try {
        alpha = Settings::GameConfig::Instance().GetMinimapAlpha();
    } catch (const std::exception&) {
    }
    cornerMap_->OverlayView().alpha = alpha;
    cornerMap_->CornerView().alpha = alpha;
}

// Applies a changed option at once. A change under ACTION_KEYS rebuilds the bindings whichever key
// it names, while under UI just the keys tested below have an effect.
void InGameUI::OnSettingChanged(const std::wstring& category, const std::wstring& key)
{
    if (category == L"ACTION_KEYS") {
        BuildKeyBindings();
        return;
    }
    if (category != L"UI") return;
    if (key == L"minimap_alpha") ApplyMinimapAlpha();
    else if (key == L"show_corner_map") {
        // The new value has to be read into the UI before it can be applied to the map.
        ReadCornerMapSetting();
        ApplyCornerMapSettings();
    } else if (key == L"show_life_levels") RefreshOrbTexts();
    else if (key == L"always_highlight" || key == L"always_show_sockets") RefreshHighlight();
}

// Refreshes the button for unspent passive points and its tooltip. No session, no passive skills
// and no text all end the same way, with the button hidden.
void InGameUI::UpdateAvailablePoints()
{
    const Actions::CharacterPassiveSkills* passives = session_ != nullptr ? session_->PassiveSkills() : nullptr;
    // Before the server sent the allocation there is nothing to count.
    const std::optional<std::wstring> text =
        passives != nullptr
            ? AvailablePointsText(AvailablePassivePoints(passives->Level(), passives->BonusPoints(),
                                                         passives->Allocated().size()))
            : std::nullopt;
    availablePointsButton_->SetVisible(text.has_value());
    if (!text) return;
    // The tooltip popup is made the first time there is text for it and reused later, with just
    // its text replaced. The release hands the new popup over to the button.
    auto* popup = dynamic_cast<Popup*>(availablePointsButton_->GetTooltipPart(1));
    if (popup == nullptr) {
        auto made = std::make_unique<Popup>();
        made->SetForegroundColour(kPointsTooltipColour);
        popup = made.get();
        availablePointsButton_->SetTooltipPart(1, made.release());
    }
    popup->SetText(*text);
}

// Compares the current state of each quest with the one remembered for this difficulty and records
// the differences. With notify false it records new states without announcing them. No player or
// unreadable tables end the scan early and leave the record as it was.
void InGameUI::ScanQuestStates(bool notify)
{
    Game::Player* player = LocalPlayerComponent();
    if (player == nullptr) return;
    Data::TableHandle<Data::Quest_Row> quests;
    Data::TableHandle<Data::QuestStates_Row> states;
    try {
        quests = Data::GetTable<Data::Quest_Row>(Resource::GetDefaultResourceManager());
        states = Data::GetTable<Data::QuestStates_Row>(Resource::GetDefaultResourceManager());
    } catch (const std::exception& error) {
        Utility::LogMessage(L"Quest notices: " + Platform::WideFromUtf8(error.what()), 0, Utility::LogLevel::Warn);
        return;
    }
    // Maps a quest's row to the index of its last seen state, with -1 for a quest that had one and
    // lost it. A row not in the map reads as -1 too, so a quest seen for the first time counts as
    // a change.
    std::map<uint32_t, int64_t>& remembered = questStates_[QuestDifficulty()];
    const Data::QuestFlagSet flags = player->CurrentFlags();
    bool advanced = false, cleared = false;
    std::wstring lastText;
    for (uint32_t row = 0; row < quests->RowCount(); ++row) {
        const Data::RowRef<Data::Quest_Row> quest = quests->RowAt(row);
        Data::RowRef<Data::QuestStates_Row> state;
        try {
            state = Data::CurrentQuestState(*states, quest, flags);
        } catch (const std::exception&) {
            continue;  // a state naming a flag outside the set: the data's fault, the quest is skipped
        }
        const auto known = remembered.find(row);
        const int64_t was = known != remembered.end() ? known->second : -1;
        if (state && !state->Text.empty()) {
            const int64_t now = static_cast<int64_t>(state.Index());
            // A quest remembered at state 12 and still at 12 is passed over. At 13 the record
            // moves on and the change is announced, so the next scan is quiet again.
            if (now == was) continue;
            remembered[row] = now;
            if (!notify) continue;
            advanced = true;
            lastText = std::wstring(state->Text);
            // Each link may be missing: the list of pins, its first pin and that pin's area.
            // Without them lastQuestArea keeps its earlier value.
            if (!state->MapPins.empty() && state->MapPins[0] && state->MapPins[0]->WorldArea1)
                lastQuestArea = static_cast<int32_t>(state->MapPins[0]->WorldArea1.Index());
            // The banner holds a single waiting message, so when several quests advance in one
            // scan the one from the highest row is shown, and its sound is the one played.
            // lastText ends on the same quest.
            questMessage_->ShowMessage(lastText,
                                       parts_.LoadSound(std::wstring(state->Finished ? Data::QuestStateCompleteSound
                                                                                     : Data::QuestStateAdvanceSound)),
                                       0.0f);
        } else if (was != -1) {
            // The state is gone or has no text. Recording -1 makes a later return to the same
            // state count as an advance.
            remembered[row] = -1;
            cleared = true;
        }
    }
    // An advance outweighs a cleared quest: the button is hidden when quests were cleared and none
    // moved on.
    if (advanced) {
        // With the world panel already open its tab is turned to the quest's area, and no button
        // is needed to point there.
        if (Panel(HudPanel::World)->IsVisible()) {
            parts_.ShowAreaTab(*Panel(HudPanel::World), lastQuestArea);
        } else {
            questStateChangedButton_->SetVisible(true);
            if (auto* popup = dynamic_cast<Popup*>(questStateChangedButton_->GetTooltipPart(1))) popup->SetText(lastText);
        }
    } else if (cleared) {
        questStateChangedButton_->SetVisible(false);
    }
}

void InGameUI::OnQuestStatesChanged()
{
    ScanQuestStates(true);
}

// Accepts just the respawn button, and just while the death screen is up. The screen is hidden
// before the request goes out, so a second click does not send another one.
void InGameUI::OnRespawnClicked(Control* button)
{
    if (session_ == nullptr || button != respawn_ || !deathScreen_->IsVisible()) return;
    deathScreen_->SetVisible(false);
    session_->RequestRespawn();
}

void InGameUI::ShowEnteringArea(const std::wstring& areaName)
{
    messageLabel_->SetText(EnteringAreaText(areaName));
    messageLabel_->SetVisible(true);
    if (Control* matchmaking = Window(HudWindow::Matchmaking)) matchmaking->SetVisible(false);
}

// ---- the session's events

bool InGameUI::InTown() const
{
    // No world, or a world without an area row, counts as not in town. The stash and the social
    // panel then refuse to open on an event.
    if (world_ == nullptr) return false;
    const Data::RowRef<Data::WorldAreas_Row> area = world_->AreaRow();
    return area && area->IsTown;
}

// Silences and hides the dialogue but does not make it forget its NPC; callers that need that also
// call Reset. On a hidden dialogue it does nothing.
void InGameUI::StopNpcDialogue()
{
    if (!npcDialogue_->IsVisible()) return;
    npcDialogue_->StopVoice();
    npcDialogue_->SetVisible(false);
}

// A null path stands for a notice without sound, so callers can pass on what they have untested.
void InGameUI::PlayNoticeSound(const wchar_t* path)
{
    if (path != nullptr) parts_.PlaySound(path);
}

void InGameUI::OnNpcDialogueOpened(Game::GameObject* const& npc, const Data::RowRef<Data::NPCTalk_Row>& dialogue)
{
    // The dialogue and the offers take each other's place: opening it closes the reward, purchase
    // and sell windows, and the offer handlers stop the dialogue. When it is already open just its
    // content changes.
    if (!npcDialogue_->IsVisible()) {
        npcDialogue_->SetVisible(true);
        CloseOffer(HudWindow::Reward, false);
        CloseOffer(HudWindow::Purchase, false);
        if (Control* sell = Window(HudWindow::Sell)) sell->SetVisible(false);
    }
    npcDialogue_->Open(npc, dialogue);
}

void InGameUI::OnNpcDialogueClosed()
{
    // Reset is called apart from StopNpcDialogue, which returns early on a hidden dialogue and
    // would leave the NPC in place.
    npcDialogue_->Reset();
    StopNpcDialogue();
}

void InGameUI::OnRewardOffered(const uint32_t& value)
{
    StopNpcDialogue();
    parts_.ShowOffer(static_cast<Frame&>(*Window(HudWindow::Reward)), value);
}

void InGameUI::OnPurchaseOffered(const std::vector<uint32_t>& inventories)
{
    StopNpcDialogue();
    // The purchase window takes the whole list of inventories. A plain frame in its slot is given
    // just the first, or 0 when the list is empty.
    if (auto* purchase = dynamic_cast<PurchaseWindow*>(Window(HudWindow::Purchase)))
        purchase->Open(inventories);
    else
        parts_.ShowOffer(static_cast<Frame&>(*Window(HudWindow::Purchase)), inventories.empty() ? 0u : inventories.front());
}

// A request id of 0 means a sale to a vendor and opens the sell window. For any other id two flag
// bits choose: 3 opens the trade, 1 waits for the other player's answer, 2 announces that player's
// request, and with neither bit set the waiting window is just taken down.
void InGameUI::OnTradeState(const Network::TradeRequestRecord& record)
{
    if (record.requestId == 0) {
        StopNpcDialogue();
        Window(HudWindow::Sell)->SetVisible(true);
    } else {
        auto* waiting = dynamic_cast<WaitingForTradeWindow*>(Window(HudWindow::WaitingForTrade));
        if (waiting != nullptr) {
            // The callback cancels the request on the server, so it is dropped before the window
            // is hidden; the hiding then cannot set it off for a request that has moved on.
            waiting->ClearCallback();
            waiting->SetVisible(false);
        }
        const bool waitsForAnswer = (record.flags & 1u) != 0;
        const bool requested = (record.flags & 2u) != 0;
        if (waitsForAnswer && requested) {
            Window(HudWindow::Trade)->SetVisible(true);
        } else if (waitsForAnswer) {
            if (waiting != nullptr) {
                // The id is copied because the record is the event's and the button may be pressed
                // much later. For the same reason the callback tests session_ again when it runs.
                const uint32_t other = record.requestId;
                waiting->Show(L"Waiting for player to accept trade request...", L"Cancel", [this, other] {
                    if (session_ != nullptr) session_->SendValue70(other);
                });
            }
        } else if (requested) {
            // The request carries a character name, while the notice shows the player name, so the
            // sender has to be looked up. An unknown sender gets no notice.
            const Network::KnownPlayerRecord* other =
                session_ != nullptr ? session_->FindPlayerByCharacterName(record.text) : nullptr;
            if (other != nullptr)
                notificationStack_->AddPopup(parts_.MakeTradeRequestNotice(session_, other->playerName, record));
        }
    }
    RefreshOrbTexts();
}

void InGameUI::OnTradeEnded(const uint32_t& tradeId, const uint8_t&)
{
    // The byte only tells a completed trade from a cancelled one: the trade id tells a
    // trade with a player from the vendor sale (0). A trade that ends either way takes
    // the wait for its answer down; the trade window hides itself with its last trade.
    if (tradeId != 0) {
        if (auto* waiting = dynamic_cast<WaitingForTradeWindow*>(Window(HudWindow::WaitingForTrade))) {
            waiting->ClearCallback();
            waiting->SetVisible(false);
        }
    } else {
        Window(HudWindow::Sell)->SetVisible(false);
    }
    if (gameCursor_->GetMode() != GameCursor::CursorItem) gameCursor_->ClearHeldItem();
    RefreshOrbTexts();
}

void InGameUI::OnWaypointTravelOpened()
{
    InGamePanel* worldPanel = Panel(HudPanel::World);
    // A panel that is already open is not opened again, but its act tabs are still updated. Unlike
    // the stash, this panel does not depend on being in town.
    if (!worldPanel->IsVisible()) OpenPanel(worldPanel, true);
    parts_.UpdateActTabs(*worldPanel, 1);
}

void InGameUI::OnStashOpened()
{
    InGamePanel* stash = Panel(HudPanel::Stash);
    // Outside a town the event is ignored, whatever the server asked for.
    if (!stash->IsVisible() && InTown()) OpenPanel(stash, true);
}

void InGameUI::OnMapDeviceOpened()
{
    Window(HudWindow::MapReceptacle)->SetVisible(true);
}

void InGameUI::OnInstanceListReceived(const Data::RowRef<Data::WorldAreas_Row>& area,
                                      const std::vector<Network::InstanceEntry>& instances)
{
    Control* manager = Window(HudWindow::InstanceManager);
    // Another kind of control in this slot is simply made visible, without the list.
    if (auto* window = dynamic_cast<InstanceManagerWindow*>(manager)) window->Show(area, instances);
    else manager->SetVisible(true);
    if (Control* parent = manager->GetParent()) parent->Children().MoveToBack(manager);
    if (chatWindow_->IsInputOpen()) chatWindow_->CloseInput();
}

void InGameUI::OnReportSent()
{
    chatWindow_->AddMessage(L"Report sent.", 1, L"");
}

void InGameUI::OnSocialPanelRequested()
{
    InGamePanel* social = Panel(HudPanel::Social);
    if (!social->IsVisible() && InTown()) OpenPanel(social, true);
}

// Tells the player in three ways that a gem can level up: a chat line, a sound and an effect on
// the character. The effect is chosen by a colour worked out from the gem's three attribute
// values.
void InGameUI::OnGemReady(const Items::Item* const& gem, const uint32_t&, const uint32_t&)
{
    if (gem == nullptr) return;
    chatWindow_->AddMessage(GemReadyText(BaseItemName(*gem)), 0, L"");
    PlayNoticeSound(kGemReadySound);
    // The effect needs a body to sit on. Without a local player the chat line and the sound have
    // still been given.
    Game::GameObject* local = world_ != nullptr ? world_->LocalPlayer() : nullptr;
    if (local != nullptr) parts_.AttachEffect(*local, GemReadyEffectRow(ReadyGemColour(*gem)));
}

bool InGameUI::QuitTimerCounting() const
{
    const Control* window = Window(HudWindow::QuitTimer);
    return window != nullptr && parts_.CountdownRunning(static_cast<const Frame&>(*window));
}

void InGameUI::OnQuitTimer(const uint32_t& seconds)
{
    // A countdown that is already running is kept, so a second start neither lengthens it nor
    // changes what happens at its end. In that case quitToDesktop is not reset either.
    if (QuitTimerCounting()) return;
    Frame& window = static_cast<Frame&>(*Window(HudWindow::QuitTimer));
    // Copied for the callback, which runs later, after the member has been reset at the end of
    // this method.
    const bool closeGame = quitToDesktop;
    parts_.ShowCountdown(
        window, L"Quit Timer", seconds,
        [&window, closeGame] {
            if (closeGame) Platform::PostMessage(Platform::MainWindow(), Platform::WM_CLOSE, 1, 0);
            window.SetVisible(false);
        },
        [this, &window] {
            // The session may have been unbound while the timer was up, so it is tested at the
            // time of the call.
            if (session_ != nullptr) session_->LeaveToCharacterSelection();
            window.SetVisible(false);
        });
    quitToDesktop = false;
}

void InGameUI::OnInteractionCheck()
{
    // An action on the very object under the cursor leaves the interaction windows open; any other
    // target closes them.
    if (state_.InteractionTarget() != state_.HoveredEntity()) CloseInteractionWindows();
}

void InGameUI::OnPartyInvitationNotice(const std::wstring& name, const bool& flag, const bool& value)
{
    if (notificationStack_ == nullptr || session_ == nullptr) return;
    // The event behind this is a general friend update, so most combinations are ignored: a popup
    // needs value set and flag clear.
    if (value && !flag) notificationStack_->AddPopup(parts_.MakeInvitationNotice(session_, name));
}

void InGameUI::OnFriendChanged(const Network::KnownPlayerRecord& now, const Network::KnownPlayerRecord& before)
{
    if (notificationStack_ == nullptr || session_ == nullptr) return;
    const auto listed = session_->Friends().find(now.playerName);
    // Known players include people who are not friends. The entry must exist and its first field
    // must be true before a change is worth a notice.
    if (listed == session_->Friends().end() || !listed->second.first) return;
    const auto view = [](const Network::KnownPlayerRecord& record) {
        return FriendRecordView{record.playerName, record.characterName, record.statusText, record.online != 0};
    };
    // The new record goes first and the old one second. One change can give several texts, or
    // none.
    for (const std::wstring& text : FriendNoticeTexts(view(now), view(before)))
        notificationStack_->AddTextNotification(text);
}

void InGameUI::OnPartyInvitationFromPlayer(const Network::KnownPlayerRecord& leader, const Network::PartyRecord& party)
{
    if (notificationStack_ == nullptr) return;
    notificationStack_->AddPopup(parts_.MakePartyInvitation(session_, leader, party));
    PlayNoticeSound(kPartyInviteSound);
}

void InGameUI::OnPartyJoined(const Network::PartyRecord&)
{
    if (notificationStack_ == nullptr) return;
    notificationStack_->AddPopup(std::make_unique<ClosablePopup>(L"You have joined a party."));
    PlayNoticeSound(kPartyJoinsSound);
}

void InGameUI::OnPartyLeft(const uint32_t& reason)
{
    if (notificationStack_ == nullptr) return;
    notificationStack_->AddPopup(std::make_unique<ClosablePopup>(L"You have left the party."));
    // The popup is shown for every reason. The warning sound also needs a reason above 2, a place
    // outside town, and at least one known player who counts as hostile.
    if (reason > 2 && !InTown() && session_ != nullptr) {
        const bool foe = std::any_of(session_->KnownPlayers().begin(), session_->KnownPlayers().end(),
                                     [&](const auto& entry) { return IsHostilePlayer(entry.second.characterName); });
        if (foe) PlayNoticeSound(kPartyHostileSound);
    }
}

// Hostile means being in the same area on another team. Someone known but not in the area is not
// found in AreaPlayers and so is not hostile.
bool InGameUI::IsHostilePlayer(const std::wstring& characterName) const
{
    if (session_ == nullptr || characterName.empty()) return false;
    const Game::Player* local = LocalPlayerComponent();
    // The team is the low 7 bits, so state bytes 0x03 and 0x83 are both team 3. Without a local
    // player 0xFF is used, which no 7-bit team can equal, and every match by name then counts as
    // hostile.
    const uint8_t ownTeam = local != nullptr ? uint8_t(local->StateByte() & 0x7F) : uint8_t(0xFF);
    for (const Network::InstanceSession::AreaPlayer& entry : session_->AreaPlayers())
        if (entry.player != nullptr && entry.player != local && entry.player->Name() == characterName &&
            (entry.player->StateByte() & 0x7F) != ownTeam)
            return true;
    return false;
}

void InGameUI::OnPartyMemberChanged(const Network::KnownPlayerRecord* const& player, const Network::PartyRelation& type)
{
    if (notificationStack_ == nullptr || player == nullptr) return;
    // Falls back to the player name when the record has no character name, so that the notice
    // still names someone.
    const std::wstring& name = player->characterName.empty() ? player->playerName : player->characterName;
    const std::optional<PartyNotice> notice =
        PartyMemberNotice(name, static_cast<uint32_t>(type), InTown(), IsHostilePlayer(name));
    // Some changes deserve no notice, and the empty optional says so.
    if (!notice) return;
    notificationStack_->AddTextNotification(notice->text);
    PlayNoticeSound(notice->sound);
}

// ---- PvP

void InGameUI::OnMatchmakingStarted(const std::wstring& name, const uint8_t& count)
{
    if (auto* matchmaking = dynamic_cast<MatchmakingWindow*>(Window(HudWindow::Matchmaking)))
        matchmaking->SetStatus(name, count);
}

void InGameUI::OnMatchmakingEnded()
{
    if (Control* matchmaking = Window(HudWindow::Matchmaking)) matchmaking->SetVisible(false);
}

void InGameUI::OnPvpMatchesReceived(const std::vector<Network::PvpMatchRecord>& matches)
{
    StopNpcDialogue();
    auto* list = dynamic_cast<PvPMatchList*>(Window(HudWindow::PvPMatchList));
    if (list == nullptr) return;
    // The list is filled and its rows rebuilt before it is shown, so the previous matches are not
    // seen.
    list->SetMatches(matches);
    list->Rebuild();
    list->SetVisible(true);
}

void InGameUI::OnPvpTimer(const uint8_t& type, const float& seconds, const std::vector<uint16_t>& scores,
                          const uint16_t& value)
{
    auto* timer = dynamic_cast<PvPMatchTimer*>(Window(HudWindow::PvPMatchTimer));
    auto* announcer = dynamic_cast<PvPRoundAnnouncer*>(Window(HudWindow::PvPRoundAnnouncer));
    // The two widgets are updated together or not at all, which keeps their scores from drifting
    // apart.
    if (timer == nullptr || announcer == nullptr) return;
    // The value is the rounds to win; the two scores (red, blue) are zeros when none came.
    const uint32_t red = scores.size() >= 2 ? scores[0] : 0u, blue = scores.size() >= 2 ? scores[1] : 0u;
    // The scores go to both: the timer draws them as pips, and the announcer needs them to tell
    // whether a round decides the match. The values received replace the wins the announcer
    // counted itself.
    timer->roundsToWin = value;
    timer->redWins = red;
    timer->blueWins = blue;
    announcer->score.roundsToWin = value;
    announcer->score.redWins = red;
    announcer->score.blueWins = blue;
    // The warm-up picture belongs to type 0, so any other type takes it down.
    warmupPicture_->SetVisible(type == 0);
    spectatingPicture_->SetVisible(false);
    switch (type) {
    case 1: timer->StartTimer(seconds); break;
    case 2:
    case 3:
        // The timer and the countdown get the same seconds, so the last entry falls within the
        // timer's final second.
        timer->StartTimer(seconds);
        // Type 2 counts in with its digits (then the fight), type 3 with the sounds alone.
        announcer->StartCountdown(seconds, type == 2);
        break;
    case 4:
        // Freezes the timer: setting the flag alone leaves the last time readable, where StopTimer
        // would replace it with dashes. The colour marks it as stopped until StartTimer or
        // StopTimer restores the usual one.
        timer->stopped = true;
        timer->TimerLabel().SetForegroundColour(PvPMatchTimer::kStoppedColour);
        break;
    case 5:
        timer->StopTimer();
        // The countdown runs apart from the timer, so it has to be cancelled separately or its
        // sounds would go on.
        announcer->ClearCountdown();
        break;
    default: break;
    }
}

// The second argument changes its meaning with the type: for 0 it is the number of rounds to win,
// for 1 and 2 the winning team.
void InGameUI::OnPvpRound(const uint8_t& type, const uint32_t& team)
{
    auto* timer = dynamic_cast<PvPMatchTimer*>(Window(HudWindow::PvPMatchTimer));
    auto* announcer = dynamic_cast<PvPRoundAnnouncer*>(Window(HudWindow::PvPRoundAnnouncer));
    if (timer == nullptr || announcer == nullptr) return;
    // A draw arrives as the largest 32-bit value, 0xFFFFFFFF, which becomes -1 here.
    const auto winner = static_cast<int32_t>(team);
    // A draw would also come out as Blue, so the texts below test for -1 before they use this.
    const std::wstring side = winner != 0 ? L"Blue" : L"Red";
    switch (type) {
    case 0:
        timer->roundsToWin = team;
        timer->redWins = timer->blueWins = timer->draws = 0;
        timer->stopped = true;
        timer->SetVisible(true);
        // The whole score is reset first and the rounds to win are set afterwards, since the other
        // order would wipe them out again.
        announcer->score = PvPScore{};
        announcer->score.roundsToWin = team;
        break;
    case 1:
        // Entries that are still due belong to the round that has just ended and must not sound
        // over its result.
        announcer->ClearCountdown();
        // Counts the round in the announcer's own score and plays its sound, or stays silent if it
        // decided the match. The banner text below appears either way.
        announcer->OnRoundEnd(winner);
        questMessage_->ShowMessage(winner == -1 ? L"Draw" : side + L" Team gains a point", {}, 0.0f);
        break;
    case 2:
        announcer->ClearCountdown();
        announcer->OnMatchEnd(winner);
        questMessage_->ShowMessage(winner == -1 ? L"Match ended in a draw" : side + L" Team has won the match", {},
                                   0.0f);
        break;
    default: break;
    }
}

}  // namespace UI
