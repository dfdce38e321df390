// The HUD owner's default parts: the panels of their kinds and plain frames for the
// windows whose classes come later.
#include "ingameui/hud/HudParts.h"
#include "ingameui/hud/InGameUI.h"

#include "actions/Skill.h"
#include "ingameui/hud/SkillSlotChooser.h"
#include "ingameui/hud/SkillsBar.h"

#include "ingameui/hud/PvPLobby.h"
#include "ingameui/hud/PvPMatch.h"
#include "ingameui/hud/ShieldOrbOverlay.h"
#include "ingameui/hud/SkullCountdownWindow.h"
#include "ingameui/hud/TutorialTooltip.h"
#include "ingameui/hud/WorldLabels.h"
#include "ingameui/hud/SkillIcon.h"
#include "ingameui/hud/SkillPopup.h"
#include "ingameui/panels/CharacterPanel.h"
#include "ingameui/panels/InventoryPanel.h"
#include "ingameui/panels/MicrotransactionPanel.h"
#include "ingameui/panels/NpcDialoguePanel.h"
#include "ingameui/panels/SkillSelector.h"
#include "ingameui/social/ChatWindow.h"
#include "ingameui/social/InviteNotices.h"
#include "ingameui/social/SocialPanel.h"
#include "ingameui/social/WorldPanel.h"
#include "ingameui/windows/ConfirmationWindow.h"
#include "ingameui/windows/InGamePanel.h"
#include "ingameui/windows/InstanceManagerWindow.h"
#include "ingameui/windows/MapReceptacleWindow.h"
#include "ingameui/windows/PurchaseWindow.h"
#include "ingameui/windows/RewardWindow.h"
#include "ingameui/windows/StashPanel.h"
#include "ingameui/windows/StashTabEditWindow.h"
#include "ingameui/windows/ReportWindow.h"
#include "ingameui/windows/SellWindow.h"
#include "ingameui/windows/TickDialog.h"
#include "ingameui/windows/TradeWindow.h"
#include "ingameui/windows/VoteWindow.h"
#include "settings/options/GraphicsSource.h"
#include "settings/options/OptionsPanel.h"

#include "app/Log.h"
#include "audio/SoundResources.h"
#include "ingameui/hud/NotificationStack.h"
#include "ingameui/panels/PassiveSkillPanel.h"
#include "network/instance/InstanceSession.h"
#include "objects/Animated.h"
#include "objects/AnimatedObjectType.h"
#include "objects/AttachedAnimatedObject.h"
#include "platform/Text.h"
#include "Resource/ResourceManager.h"
#include "skillvisuals/ShieldVisuals.h"
#include "ui/controls/TabContainer.h"

#include <array>

namespace UI {

namespace {

// One row per HUD panel. HudParts::MakePanel hands a row's title, icon, placement, flag and upper
// art to a plain InGamePanel; for a panel with a class of its own it uses none of them, and the
// row then serves HudPanelName. Rows are found by position, so a panel added to or moved within
// HudPanel needs its row at the same index.
struct PanelKind {
    const wchar_t* name;
    const wchar_t* title;
    const wchar_t* icon;
    PanelPlacement placement;
    bool undecorated;
    const wchar_t* upperArt;
};

// In HudPanel's order.
constexpr std::array<PanelKind, kHudPanelCount> kPanels{{
    {L"OptionsPanel", L"Options", L"Art/2DArt/UIImages/IconOptionsPanel", PanelPlacement::Left, false, L""},
    {L"MicrotransactionPanel", L"Microtransactions", L"Art/2DArt/UIImages/IconPurchasesPanel", PanelPlacement::Left,
     false, L""},
    {L"SocialPanel", L"Social", L"Art/2DArt/UIImages/IconSocialPanel", PanelPlacement::Left, false, L""},
    {L"WorldPanel", L"World", L"Art/2DArt/UIImages/IconWorldPanel", PanelPlacement::Left, false, L""},
    {L"CharacterPanel", L"Character", L"Art/2DArt/UIImages/IconCharacterPanel", PanelPlacement::Left, false,
     L"Art/2DArt/UIImages/CharacterPanel/CharacterBackdrop"},
    {L"PassiveSkillPanel", L"Skills", L"", PanelPlacement::FullScreen, true, L""},
    {L"InventoryPanel", L"Inventory", L"Art/2DArt/UIImages/IconInventoryPanel", PanelPlacement::Right, false,
     L"Art/2DArt/UIImages/InventoryPanel/UpperBackground"},
    {L"StashPanel", L"Stash", L"Art/2DArt/UIImages/IconStashPanel", PanelPlacement::Left, false, L""},
}};

// Indexed by HudWindow, so the order must follow that enumeration. The compiler rejects a name too
// many, but a name too few leaves a null pointer at the end, which MakeWindow would pass on as the
// window's name.
constexpr std::array<const wchar_t*, kHudWindowCount> kWindowNames{
    L"MapReceptacleWindow", L"RewardWindow",      L"PurchaseWindow",     L"SellWindow",        L"TradeWindow",
    L"StashTabEditWindow",  L"TickDialog",        L"InstanceManagerWindow", L"WaitingForTradeWindow",
    L"ConfirmationWindow",  L"ReportWindow",      L"VoteWindow",         L"skullWindow",       L"quitTimerWindow",
    L"PvPMatchTimer",       L"MatchmakingWindow", L"PvPMatchList",       L"PvPRoundAnnouncer", L"TutorialTooltip",
    L"SkillsBar",           L"SkillSlotChooser",  L"ShieldOrbOverlay",   L"WorldLabels",       L"GemLevelUpList",
    L"CornerMap",           L"MinionFrames",      L"PartyFrames",        L"PlayerContextMenu",
};

// The character panel's skill strip shows the HUD's skill icons and pop-ups.
class HudSkillIcons : public SkillIconMaker {
public:
    // The icon takes the size of its background image. Without an image it keeps the size its
    // constructor gave it, rather than being set from an empty reference.
    std::unique_ptr<Control> MakeIcon(const std::shared_ptr<Actions::Skill>& skill) override
    {
        auto icon = std::make_unique<SkillIcon>(skill);
        const ImageReference& image = icon->GetBackgroundImage();
        if (!image.IsEmpty()) icon->SetSize(image.Width(), image.Height());
        return icon;
    }
    std::unique_ptr<Control> MakePopup(const std::shared_ptr<Actions::Skill>& skill, float width) override
    {
        auto popup = std::make_unique<SkillPopup>(skill);
        popup->SetRefreshPending(true);
        popup->SetWidth(width);
        return popup;
    }
};

// A window whose class needs content (art, tables) that the content may lack: the
// window, or a plain frame in its place with the reason in the log.
template <class T> std::unique_ptr<Frame> MakeWithContent(HudWindow window)
{
    // The caller gets a frame either way, so one window's missing art does not stop the HUD from
    // being built. Only exceptions derived from std::exception are turned into a plain frame;
    // others pass through to the caller of MakeWindow.
    try {
        return std::make_unique<T>();
    } catch (const std::exception& error) {
        Utility::LogMessage(std::wstring(kWindowNames[size_t(window)]) + L" without its content: " +
                                Platform::WideFromUtf8(error.what()),
                            0, Utility::LogLevel::Warn);
        // MakeWindow gives this frame the same name as the real window, so the name does not tell
        // them apart. Code that needs the real class has to test its cast, as the helpers further
        // down do.
        return std::make_unique<Frame>();
    }
}

}  // namespace

// The index is not checked here: a value at or past kHudPanelCount would read beyond the table.
const wchar_t* HudPanelName(HudPanel panel)
{
    return kPanels[size_t(panel)].name;
}

const wchar_t* HudWindowName(HudWindow window)
{
    return kWindowNames[size_t(window)];
}

HudParts::~HudParts() = default;

// Panels with their own class return early and are not named here. What is left, Options and
// World, is built as a plain InGamePanel from its table row and gets its name from there.
// GameHudParts replaces those two with the real panels.
std::unique_ptr<InGamePanel> HudParts::MakePanel(HudPanel panel)
{
    const PanelKind& kind = kPanels[size_t(panel)];
    if (panel == HudPanel::Social) return std::make_unique<SocialPanel>();
    if (panel == HudPanel::PassiveSkill) return std::make_unique<PassiveSkillPanel>();
    // The panel receives its icon maker from here and asks it for icons and pop-ups, which keeps
    // the choice of SkillIcon and SkillPopup in this source.
    if (panel == HudPanel::Character) return std::make_unique<CharacterPanel>(std::make_shared<HudSkillIcons>());
    if (panel == HudPanel::Inventory) return std::make_unique<InventoryPanel>();
    if (panel == HudPanel::Microtransaction) return std::make_unique<MicrotransactionPanel>();
    if (panel == HudPanel::Stash) return std::make_unique<StashPanel>();
    auto made = std::make_unique<InGamePanel>(kind.placement, kind.title, kind.icon, kind.undecorated, true,
                                              kind.upperArt);
    made->SetName(kind.name);
    return made;
}

// Picks the class for a window and names the result. The trade and sell windows are given
// callbacks that capture this object, so it must still exist whenever they play a sound. A kind
// not listed in the chain, such as CornerMap or PartyFrames, becomes a plain Frame without any
// warning, and the helpers below that cast to a specific class then do nothing for it.
std::unique_ptr<Frame> HudParts::MakeWindow(HudWindow window)
{
    std::unique_ptr<Frame> made;
    if (window == HudWindow::Confirmation)
        made = std::make_unique<ConfirmationWindow>();
    else if (window == HudWindow::WaitingForTrade)
        made = std::make_unique<WaitingForTradeWindow>();
    else if (window == HudWindow::Skull || window == HudWindow::QuitTimer)
        made = std::make_unique<SkullCountdownWindow>();
    else if (window == HudWindow::PvPMatchTimer)
        made = std::make_unique<PvPMatchTimer>();
    else if (window == HudWindow::PvPRoundAnnouncer)
        made = std::make_unique<PvPRoundAnnouncer>();
    else if (window == HudWindow::PvPMatchList)
        made = std::make_unique<PvPMatchList>();
    else if (window == HudWindow::Matchmaking)
        made = std::make_unique<MatchmakingWindow>();
    else if (window == HudWindow::TutorialTooltip)
        made = std::make_unique<TutorialTooltip>();
    else if (window == HudWindow::SkillsBar)
        made = std::make_unique<SkillsBar>();
    else if (window == HudWindow::SkillSlotChooser)
        made = std::make_unique<SkillSlotChooser>();
    else if (window == HudWindow::InstanceManager)
        made = std::make_unique<InstanceManagerWindow>();
    else if (window == HudWindow::Report)
        made = std::make_unique<ReportWindow>();
    else if (window == HudWindow::WorldLabels)
        made = std::make_unique<WorldLabels>();
    else if (window == HudWindow::Tick)
        made = std::make_unique<TickDialog>();
    else if (window == HudWindow::Trade)
        made = std::make_unique<TradeWindow>([this](const std::wstring& path) { PlaySound(path); });
    else if (window == HudWindow::Sell)
        made = std::make_unique<SellWindow>([this](const std::wstring& path) { PlaySound(path); });
    else if (window == HudWindow::StashTabEdit)
        made = std::make_unique<StashTabEditWindow>();
    else if (window == HudWindow::Purchase)
        made = std::make_unique<PurchaseWindow>();
    else if (window == HudWindow::Reward)
        made = std::make_unique<RewardWindow>();
    else if (window == HudWindow::MapReceptacle)
        made = std::make_unique<MapReceptacleWindow>();
    else if (window == HudWindow::ShieldOrbOverlay)
        made = MakeWithContent<ShieldOrbOverlay>(window);
    else if (window == HudWindow::Vote)
        made = MakeWithContent<VoteWindow>(window);
    else
        made = std::make_unique<Frame>();
    // Naming comes after the chain so that it covers every branch, the fallback frames included.
    // It also tells apart the two windows that share SkullCountdownWindow: one is "skullWindow",
    // the other "quitTimerWindow".
    made->SetName(HudWindowName(window));
    return made;
}

std::unique_ptr<ChatWindow> HudParts::MakeChatWindow()
{
    return std::make_unique<ChatWindow>();
}

std::unique_ptr<NpcDialoguePanel> HudParts::MakeNpcDialoguePanel()
{
    return std::make_unique<NpcDialoguePanel>();
}

// Purchase and reward windows close through their own Close, which receives sendEnd. Any other
// frame is merely hidden, and sendEnd has no effect on it.
void HudParts::CloseOffer(Frame& window, bool sendEnd)
{
    if (auto* purchase = dynamic_cast<PurchaseWindow*>(&window))
        purchase->Close(sendEnd);
    else if (auto* reward = dynamic_cast<RewardWindow*>(&window))
        reward->Close(sendEnd);
    else
        window.SetVisible(false);
}

// Gives -1 for a frame that is not a TradeWindow, so callers need no cast of their own.
int64_t HudParts::TradeValue(const Frame& tradeWindow) const
{
    const auto* trade = dynamic_cast<const TradeWindow*>(&tradeWindow);
    return trade != nullptr ? trade->SelectedTrade() : -1;
}

void HudParts::CancelStashTabEdit(Frame& window)
{
    // The editor is cancelled before it is hidden. Hiding lies outside the test, so a plain frame
    // standing in for the editor is closed as well.
    if (auto* editor = dynamic_cast<StashTabEditWindow*>(&window)) editor->Cancel();
    window.SetVisible(false);
}

void HudParts::ShowAreaTab(InGamePanel& worldPanel, int32_t area)
{
    auto* world = dynamic_cast<WorldPanel*>(&worldPanel);
    // A negative area has to be turned away before the conversion below, where -1 would become row
    // 4294967295. Testing the panel here too means the table is not fetched when there is nothing
    // to show it in.
    if (world == nullptr || area < 0) return;
    const auto areas = Data::GetWorldAreasTable(Resource::GetDefaultResourceManager());
    const Data::RowRef<Data::WorldAreas_Row> row = areas->RowAt(uint32_t(area));
    // An empty row reference leaves the panel on whatever it was showing.
    if (row) world->ShowArea(*row);
}

void HudParts::UpdateActTabs(InGamePanel& worldPanel, int32_t value)
{
    // Any value other than 0 switches travel mode on, negative ones included.
    if (auto* world = dynamic_cast<WorldPanel*>(&worldPanel)) world->SetTravelMode(value != 0);
}

// These parts keep no session: the notice makers below get theirs as an argument on each call.
void HudParts::BindSession(Network::InstanceSession*) {}

// The counterpart of CloseOffer, but not a mirror of it: the value reaches a reward window alone.
// A purchase window is simply made visible here, so its contents must be filled in elsewhere.
void HudParts::ShowOffer(Frame& window, uint32_t value)
{
    if (auto* reward = dynamic_cast<RewardWindow*>(&window))
        reward->Open(value);
    else
        window.SetVisible(true);
}

// The session pointer, account and record go to the notice as they came; nothing is tested here.
std::unique_ptr<NotificationPopup> HudParts::MakeTradeRequestNotice(Network::InstanceSession* session,
                                                                  const std::wstring& account,
                                                                  const Network::TradeRequestRecord& record)
{
    return std::make_unique<TradeRequestNotice>(session, account, record);
}

std::unique_ptr<NotificationPopup> HudParts::MakeInvitationNotice(Network::InstanceSession* session,
                                                                  const std::wstring& name)
{
    return std::make_unique<FriendInviteNotice>(session, name);
}

// Of the two records the notice receives just the leader's name and the party's id.
std::unique_ptr<NotificationPopup> HudParts::MakePartyInvitation(Network::InstanceSession* session,
                                                                 const Network::KnownPlayerRecord& leader,
                                                                 const Network::PartyRecord& party)
{
    return std::make_unique<PartyInviteNotice>(session, leader.playerName, party.id);
}

// A sound that cannot be loaded costs a warning and gives an empty handle instead of an exception,
// so callers test the handle. The warning is written on every failed call, unlike the one in
// AttachEffect.
Audio::SoundHandle HudParts::LoadSound(const std::wstring& path)
{
    try {
        return Audio::GetSoundResource(path, Resource::GetDefaultResourceManager());
    } catch (const std::exception& error) {
        Utility::LogMessage(L"Sound " + path + L": " + Platform::WideFromUtf8(error.what()), 0,
                            Utility::LogLevel::Warn);
        return {};
    }
}

void HudParts::PlaySound(const std::wstring& path)
{
    const Audio::SoundHandle sound = LoadSound(path);
    // The audio device is not asked for at all when the load failed. This is also the path the
    // trade and sell windows' callbacks take.
    if (sound) Audio::GetAudioDevice().PlayUnpositioned(sound);
}

void HudParts::AttachEffect(Game::GameObject& object, uint32_t row)
{
    // An object without attachments gets no effect and no warning, as there is nothing to hang the
    // effect on.
    Game::AttachedAnimatedObject* attachments = Skills::CasterAttachmentsOf(object);
    if (attachments == nullptr) return;
    try {
        // Looking up the row, building the object and attaching it share one try block, so a
        // failure in any of them ends in the same warning and leaves the caller undisturbed.
        auto look = std::make_shared<Game::AnimatedObject>(Game::AsObjectType(Game::GetMiscAnimatedObjectType(row)));
        attachments->Attach(look, -1, nullptr, false, 0);
    } catch (const std::exception& error) {
        // The effect is decoration: without its row the notice goes on silently after one word.
        if (!effectWarned_)
            Utility::LogMessage(L"Data/MiscAnimated.dat row " + std::to_wstring(row) + L": " +
                                    Platform::WideFromUtf8(error.what()),
                                0, Utility::LogLevel::Warn);
        // The flag belongs to this object and not to a row: after a failure for row 70, a later
        // one for row 71 is not logged either.
        effectWarned_ = true;
    }
}

// Both callbacks are moved into the countdown. If the window is not a SkullCountdownWindow nothing
// starts and neither is called, so a caller must not count on expired to carry on. Show takes its
// arguments in another order than this method, with the title after the expiry callback.
void HudParts::ShowCountdown(Frame& window, const std::wstring& title, uint32_t seconds, std::function<void()> expired,
                             std::function<void()> cancel)
{
    if (auto* countdown = dynamic_cast<SkullCountdownWindow*>(&window))
        countdown->Show(seconds, std::move(expired), title, std::move(cancel));
}

// Needs the window to be visible as well as running, so a countdown hidden while it still runs
// counts as stopped. A frame of another class gives false.
bool HudParts::CountdownRunning(const Frame& window) const
{
    const auto* countdown = dynamic_cast<const SkullCountdownWindow*>(&window);
    return countdown != nullptr && countdown->IsVisible() && countdown->IsRunning();
}

void HudParts::CancelCountdown(Frame& window)
{
    if (auto* countdown = dynamic_cast<SkullCountdownWindow*>(&window)) countdown->Cancel();
}

void HudParts::SelectAdjacentTab(Control& owner, bool next)
{
    // Stays null for an owner that is neither a stash panel nor a purchase window. The stash hands
    // out its tabs by reference, while the purchase window gives a pointer that is used only after
    // the test below, which therefore covers both cases.
    TabContainerItemPopup* tabs = nullptr;
    if (auto* stash = dynamic_cast<StashPanel*>(&owner))
        tabs = &stash->Tabs();
    else if (auto* purchase = dynamic_cast<PurchaseWindow*>(&owner))
        tabs = purchase->Tabs();
    if (tabs == nullptr) return;
    if (next)
        tabs->SelectNextTab();
    else
        tabs->SelectPreviousTab();
}

void HudParts::SetShowAllLabels(Frame& labels, bool showAll)
{
    if (auto* world = dynamic_cast<WorldLabels*>(&labels)) world->SetShowAll(showAll);
}

// Gives a null pointer when the frame is not the skills bar, so the result has to be tested before
// use. The slot is passed on without a range check.
std::shared_ptr<Actions::Skill> HudParts::KeySkill(Frame& skillsBar, int32_t slot)
{
    auto* bar = dynamic_cast<SkillsBar*>(&skillsBar);
    return bar != nullptr ? bar->GetKeySkill(slot) : nullptr;
}

void HudParts::DetonateMines(Frame& skillsBar)
{
    if (auto* bar = dynamic_cast<SkillsBar*>(&skillsBar)) bar->DetonateMines();
}

void HudParts::UpdateSkillKeyLabels(Frame& skillsBar)
{
    auto* bar = dynamic_cast<SkillsBar*>(&skillsBar);
    if (bar == nullptr) return;
    // Covers the indices 0 to kKeySlots - 1. The detonate key's label is not one of these slots
    // and so has its own call after the loop.
    for (int32_t index = 0; index < SkillsBar::kKeySlots; ++index) bar->UpdateKeyLabel(index);
    bar->UpdateDetonateKeyLabel();
}

// Supplies the real World and Options panels and leaves the other kinds to HudParts, so a panel
// class added there is picked up here without a change. The options panel is bound to the
// renderer's graphics settings as it is built, which means the renderer has to be usable by then.
std::unique_ptr<InGamePanel> GameHudParts::MakePanel(HudPanel panel)
{
    if (panel == HudPanel::World) return std::make_unique<WorldPanel>();
    if (panel != HudPanel::Options) return HudParts::MakePanel(panel);
    auto options = std::make_unique<Settings::OptionsPanel>(Settings::GraphicsSource::FromRenderer());
    // This panel does not pass through HudParts::MakePanel, which would have named it, so the
    // table's name is set here. The reserve that follows is the same constant LayoutPass scales
    // and takes off the screen height for the free area, which keeps the two in step.
    options->SetName(HudPanelName(panel));
    // The HUD bar and its orbs stand over the bottom of the screen in play; before it the
    // same panel has the whole height.
    options->SetBottomReserve(InGameUI::kHudReserve);
    return options;
}

}  // namespace UI
