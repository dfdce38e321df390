// The in-game interface's owner: construction in its fixed order, the session handed on,
// and destruction.
#include "ingameui/hud/InGameUI.h"

#include "ingame/ClientWorld.h"
#include "ingameui/hud/BuffBar.h"
#include "ingameui/hud/CornerMap.h"
#include "ingameui/items/GemLevelUp.h"
#include "ingameui/hud/MinimapView.h"
#include "ingameui/hud/MinionFrames.h"
#include "ingameui/hud/PartyFrames.h"
#include "ingameui/hud/EntityFrame.h"
#include "ingameui/hud/ExperienceBar.h"
#include "ingameui/hud/FlaskBar.h"
#include "ingameui/hud/GameCursor.h"
#include "ingameui/items/ItemContainer.h"
#include "ingameui/hud/NotificationStack.h"
#include "ingameui/hud/Orb.h"
#include "ingameui/hud/QuestMessage.h"
#include "ingameui/hud/SkillSlotChooser.h"
#include "ingameui/hud/SkillsBar.h"
#include "ingameui/panels/MicrotransactionPanel.h"
#include "ingameui/panels/NpcDialoguePanel.h"
#include "ingameui/social/ChatWindow.h"
#include "ingameui/social/PlayerContextMenu.h"
#include "ingameui/social/SocialWidgets.h"
#include "ingameui/windows/ConfirmationWindow.h"
#include "ingameui/windows/InGamePanel.h"
#include "ingameui/windows/ReportWindow.h"
#include "ingameui/windows/StashPanel.h"
#include "ingameui/windows/StashTabEditWindow.h"
#include "ingameui/windows/TickDialog.h"
#include "network/instance/InstanceSession.h"
#include "app/Log.h"
#include "platform/Text.h"
#include "settings/GameConfig.h"
#include "ui/ImageReference.h"
#include "ui/UIManager.h"
#include "ui/UIRoot.h"
#include "ui/controls/ClickableFrame.h"
#include "ui/controls/Label.h"
#include "ui/controls/LayoutFrames.h"
#include "ui/controls/Picture.h"
#include "ui/controls/Popup.h"
#include "ui/layout/UiConstants.h"

#include <algorithm>

namespace UI {

namespace {

// Each name must exist directly under HUDLeft in the layout, or the constructor throws. The buy
// button is absent because it sits under HUDRight and is looked up on its own.
constexpr const wchar_t* kMenuButtons[] = {L"optionsButton",   L"socialButton", L"characterButton", L"passiveButton",
                                           L"inventoryButton", L"worldButton",  L"mapButton",       L"ladderButton"};
constexpr uint32_t kMessageColour = 0xFFAA9E82u;
constexpr uint32_t kBackdropColour = 0xB4000000u;
const std::wstring kHudArt = L"Art/2DArt/UIImages/HUD/";

// The frame that per frame runs the control animations started on its children.
class ControlAnimationLayer final : public Frame {
public:
    ControlAnimationLayer() { SetName(L"animationLayer"); }
    // The layer cannot be copied: whoever clones a tree containing it gets null here.
    std::unique_ptr<Control> Clone() const override { return nullptr; }
};

// The size in the manager's base units, which does not follow the real screen; ScreenSizeIn is the
// one that does.
PointF BaseSize()
{
    const UIManager& manager = GetUIManager();
    return {static_cast<float>(manager.BaseWidth()), static_cast<float>(manager.BaseHeight())};
}

// The screen's size in the control's units.
PointF ScreenSizeIn(const Control& control)
{
    // Pixels divided by the control's scale: 1920 pixels at a scale of 0.5 are 3840 units. The
    // scale is read now, so the result is out of date once the screen or the scale changes.
    const UIManager& manager = GetUIManager();
    const PointF scale = control.GetScale();
    return {static_cast<float>(manager.ScreenWidth()) / scale.x, static_cast<float>(manager.ScreenHeight()) / scale.y};
}

}  // namespace

// The message is built from name_ and not from the parameter, which has already been moved from.
// This needs name_ to be declared before message_ in the class, since members are initialised in
// declaration order.
MissingHudControl::MissingHudControl(std::wstring name)
    : name_(std::move(name)),
      message_("The in-game layout " + Platform::Utf8FromWide(InGameUI::LayoutPath) + " has no control " +
               Platform::Utf8FromWide(name_))
{
}

// Finds a control by its dotted path below `parent` and never returns a null: a missing one throws
// MissingHudControl, so callers use the reference without a test.
Control& InGameUI::Require(Control& parent, const std::wstring& path)
{
    Control* control = parent.FindChildByPath(path);
    if (control == nullptr) {
        // The path from the root frame down (the root frame itself has no parent).
        std::wstring full = path;
        // Prepends one ancestor name per step and stops before the root frame. A missing
        // "optionsButton" under HUDLeft becomes "HUDLeft.optionsButton", then
        // "HUD.HUDLeft.optionsButton".
        for (const Control* at = &parent; at->GetParent() != nullptr; at = at->GetParent()) full = at->GetName() + L"." + full;
        throw MissingHudControl(full);
    }
    return *control;
}

// The unique_ptr lets go before the append, so from then on the control belongs to the parent's
// child list and the returned pointer is only borrowed. Later children are drawn above earlier
// ones, which makes the order of the calls in the constructor the drawing order.
template <class T>
T* InGameUI::Adopt(Control& parent, std::unique_ptr<T> control)
{
    T* raw = control.release();
    parent.Children().Append(raw);
    return raw;
}

// Makes the window through the factory, puts it under `parent` and records it in windows_, where
// Window() finds it by its enum value. A name the factory has given is kept. With `hidden` false
// the factory's own visibility stays as it is; the window is not forced to show.
Frame* InGameUI::MakeWindow(HudWindow window, Control& parent, bool hidden)
{
    std::unique_ptr<Frame> made = parts_.MakeWindow(window);
    if (made->GetName().empty()) made->SetName(HudWindowName(window));
    if (hidden) made->SetVisible(false);
    Frame* raw = Adopt(parent, std::move(made));
    windows_[size_t(window)] = raw;
    return raw;
}

// Takes a plain function pointer, so only lambdas without captures fit. A getter that throws a
// std::exception counts as off; anything else thrown passes through.
bool InGameUI::SettingOn(bool (*getter)())
{
    try {
        return getter();
    } catch (const std::exception&) {
        return false;  // without a settings file every UI switch is off
    }
}

// Forwards what the item grids ask to the cursor, the chat, the panels and the game state. It
// holds only a reference to the owner, so the destructor unregisters it first. It is registered
// before the cursor and the chat exist, which is why the methods using those test for null.
class InGameUI::GridHost final : public ItemGridHost {
public:
    explicit GridHost(InGameUI& ui) : ui_(ui) {}
    void HoldItem(uint32_t inventoryId, int32_t mode, bool own, uint32_t itemId, bool tag, uint32_t value) override;
    bool InventoryPanelOpen() const override;
    void LinkItemInChat(bool own, uint32_t inventoryId, uint32_t itemId) override;
    void PlayCharacterAudio(const std::wstring& name) override;
    GridRequestContext RequestContext() const override;

private:
    InGameUI& ui_;
};

// Builds in a fixed order: required layout controls, then children from the bottom of the drawing
// order to the top, then the layout, and the input bindings last. Moving a block changes what
// covers what, and may make a later block use a pointer that is not set yet.
InGameUI::InGameUI(InGameStateLink& state, UIRoot& root, HudParts& parts) : state_(state), root_(root), parts_(parts)
{
    gridHost_ = std::make_unique<GridHost>(*this);
    SetItemGridHost(gridHost_.get());
    Frame& rootFrame = *root.GetRootFrame();
    const PointF base = BaseSize();

    // The frames the layout defines come first: without them nothing is built.
    hud_ = dynamic_cast<Frame*>(&Require(rootFrame, L"HUD"));
    hudLeft_ = dynamic_cast<Frame*>(&Require(*hud_, L"HUDLeft"));
    hudRight_ = dynamic_cast<Frame*>(&Require(*hud_, L"HUDRight"));
    if (hud_ == nullptr || hudLeft_ == nullptr || hudRight_ == nullptr) throw MissingHudControl(L"HUD");
    for (const wchar_t* name : kMenuButtons) menuButtons_.emplace_back(name, &Require(*hudLeft_, name));
    menuButtons_.emplace_back(L"buyButton", &Require(*hudRight_, L"buyButton"));
    chatButton_ = &Require(*hud_, L"chatButton");
    availablePointsButton_ = &Require(*hud_, L"HUDLeft.availablePointsButton");
    questStateChangedButton_ = &Require(*hud_, L"HUDLeft.questStateChangedButton");
    deathScreen_ = &Require(rootFrame, L"death_screen");
    respawn_ = &Require(*deathScreen_, L"respawn");

    animationLayer_ = Adopt(rootFrame, std::make_unique<ControlAnimationLayer>());

    auto world = std::make_unique<Frame>();
    world->SetName(L"worldFrame");
    world->SetPropagateProperties(false);
    world->SetMouseEnabled(true);
    world->SetScaleMode(kScaleBoth);
    world->SetSize(base.x, base.y);
    worldFrame_ = Adopt(rootFrame, std::move(world));

    cornerMap_ = Adopt(rootFrame, std::make_unique<CornerMap>());
    CornerMap* cornerMap = cornerMap_;
    cornerMap->SetName(HudWindowName(HudWindow::CornerMap));
    windows_[size_t(HudWindow::CornerMap)] = cornerMap;
    cornerMap->SetPosition(0, 0);
    cornerMap->SetSize(ScreenSizeIn(*cornerMap));
    // The overlay is hidden and the setting read before the handler is attached, so the explicit
    // call below it makes the first decision on the corner view from complete values.
    cornerMap->OverlayView().SetVisible(false);
    ReadCornerMapSetting();
    cornerMap->OverlayView().VisibilityChanged.AddFixed([this](Control*) { ApplyCornerMapSettings(); });
    ApplyCornerMapSettings();

    gemLevelUpList_ = Adopt(rootFrame, std::make_unique<GemLevelUpNoticeList>());
    Frame* gemList = gemLevelUpList_;
    gemList->SetName(HudWindowName(HudWindow::GemLevelUpList));
    windows_[size_t(HudWindow::GemLevelUpList)] = gemList;
    gemList->SetHorizontalAnchor(kAnchorInsideRight, 10.0f);
    // Keeps the list 5 units below the corner view: with the view at 10 and 300 high, the list
    // goes to 315. This is worked out only when the list itself resizes, not when the corner view
    // moves or is hidden.
    gemList->Resized.AddFixed([gemList, cornerMap](Control*) {
        const MinimapView& corner = cornerMap->CornerView();
        gemList->SetY(corner.GetY() + corner.GetHeight() + 5.0f);
    });

    Frame* labels = MakeWindow(HudWindow::WorldLabels, rootFrame, false);
    labels->SetPosition(0, 0);
    labels->SetSize(ScreenSizeIn(*labels));

    partyFrames_ = Adopt(rootFrame, std::make_unique<PartyFramesPanel>());
    Frame* party = partyFrames_;
    party->SetName(HudWindowName(HudWindow::PartyFrames));
    windows_[size_t(HudWindow::PartyFrames)] = party;
    party->SetY(228.0f);
    party->SetHorizontalAnchor(kAnchorInsideLeft, 0.0f);

    // The row lays out its children in the order they are adopted: minion frames, divider, buff
    // bar.
    auto row = std::make_unique<HorizontalLayout>();
    row->SetName(L"topLeftRow");
    row->SetPadding(10, 10, 0, 0);
    row->SetAutoSize(true, true);
    topLeftRow_ = Adopt(rootFrame, std::move(row));
    minionFrames_ = Adopt(*topLeftRow_, std::make_unique<MinionFramesPanel>());
    Frame* minions = minionFrames_;
    minions->SetName(HudWindowName(HudWindow::MinionFrames));
    windows_[size_t(HudWindow::MinionFrames)] = minions;
    minions->SetMargin(0, 0, 0, 0);
    {
        auto divider = std::make_unique<Frame>();
        divider->SetName(L"buffDivider");
        const ImageReference image = GetImageReference(kHudArt + L"Divider");
        const ImageReference buffFrame = GetImageReference(kHudArt + L"BuffFrame");
        divider->SetBackgroundImage(image);
        divider->SetSize(image.Width(), image.Height());
        // Centres the divider on the height of a buff frame: 80 against 60 gives a top margin of
        // 10. The heights become floats before the subtraction, so an odd difference keeps its
        // half and a taller divider gives a negative margin.
        divider->SetMargin(10, (float(buffFrame.Height()) - float(image.Height())) / 2.0f, 10, 0);
        divider->SetVisible(false);
        buffDivider_ = Adopt(*topLeftRow_, std::move(divider));
    }
    buffBar_ = Adopt(*topLeftRow_, std::make_unique<BuffBar>());
    buffBar_->SetName(L"BuffBar");
    // The divider only separates two visible neighbours, so both of them share this handler and
    // either change recomputes it. It starts hidden and stays so until one of them changes
    // visibility.
    const auto showDivider = [this, minions](Control*) {
        buffDivider_->SetVisible(minions->IsVisible() && buffBar_->IsVisible());
    };
    minions->VisibilityChanged.AddFixed(showDivider);
    buffBar_->VisibilityChanged.AddFixed(showDivider);

    // The column stacks what is adopted into it from here on, from the match timer at the top to
    // the target frame at the bottom. Each child is also centred across the column.
    auto column = std::make_unique<VerticalLayout>();
    column->SetName(L"centreColumn");
    column->SetAutoSize(true, true);
    centreColumn_ = Adopt(rootFrame, std::move(column));
    const auto centred = [](Control* control) { control->SetHorizontalAnchor(kAnchorCentre, 0.0f); };
    Frame* matchTimer = MakeWindow(HudWindow::PvPMatchTimer, *centreColumn_, true);
    matchTimer->SetMargin(0, 0, 0, 5);
    centred(matchTimer);
    centred(MakeWindow(HudWindow::Matchmaking, *centreColumn_, true));
    centred(MakeWindow(HudWindow::PvPMatchList, *centreColumn_, true));
    // The vote window shows itself when a vote comes.
    centred(MakeWindow(HudWindow::Vote, *centreColumn_, true));
    {
        // The dialogue has no HudWindow value, so it is kept in npcDialogue_ alone and Window()
        // cannot find it.
        std::unique_ptr<NpcDialoguePanel> npc = parts_.MakeNpcDialoguePanel();
        npc->SetVisible(false);
        npcDialogue_ = Adopt(*centreColumn_, std::move(npc));
        centred(npcDialogue_);
    }
    centred(MakeWindow(HudWindow::Skull, *centreColumn_, true));
    centred(MakeWindow(HudWindow::QuitTimer, *centreColumn_, true));
    {
        auto target = std::make_unique<EntityFrame>();
        target->SetName(L"TargetFrame");
        target->SetMargin(0, 10, 0, 0);
        target->SetVisible(false);
        targetFrame_ = Adopt(*centreColumn_, std::move(target));
        centred(targetFrame_);
    }

    // The panels and the chat are made before the windows below, which are therefore drawn over
    // them.
    BuildPanels(rootFrame);

    for (HudWindow window : {HudWindow::MapReceptacle, HudWindow::Reward, HudWindow::Purchase, HudWindow::Sell,
                             HudWindow::Trade})
        MakeWindow(window, rootFrame, true);
    BindWindowRules();

    // The end of the child list is drawn last, so the death screen, which came with the layout, is
    // lifted above the panels and windows made so far.
    rootFrame.Children().MoveToBack(deathScreen_);
    deathScreen_->SetVisible(false);
    deathScreen_->SetY(300.0f);

    MakeWindow(HudWindow::StashTabEdit, rootFrame, true);
    MakeWindow(HudWindow::Tick, rootFrame, true);
    lastStashPanel_ = Panel(HudPanel::Stash);
    // The panel gets a function rather than a pointer, so the editor is looked up each time it is
    // wanted. The function returns null when the factory made a plain frame instead of the editor.
    if (auto* stash = dynamic_cast<StashPanel*>(lastStashPanel_))
        stash->SetEditWindowSource([this] { return dynamic_cast<StashTabEditWindow*>(Window(HudWindow::StashTabEdit)); });

    {
        auto label = std::make_unique<AdvancedLabel>();
        label->SetName(L"messageLabel");
        label->SetVisible(false);
        // The size constant is signed and the font wants an unsigned one: without the lower limit
        // of 0, a value of -1 would become 65535.
        label->SetFont(FontDescription(GetConstantText(L"$fontName").second, false, false,
                                       static_cast<uint16_t>(std::max<int16_t>(GetConstantInt16(L"$globalFontSizeLarge").second, 0)),
                                       1.0f, false));
        label->SetHorizontalAnchor(kAnchorCentre, 0.0f);
        label->SetY(50.0f);
        label->SetForegroundColour(kMessageColour);
        messageLabel_ = Adopt(rootFrame, std::move(label));
    }
    const auto pvpPicture = [&](const wchar_t* name, const wchar_t* art) {
        auto picture = std::make_unique<Picture>();
        picture->SetName(name);
        picture->SetImageByName(kHudArt + art, true);
        // Centres the picture on 1339: a height of 100 puts its top at 1289. The height is read
        // after the image is set, so the two calls must keep this order.
        picture->SetY(1339.0f - picture->GetHeight() / 2.0f);
        picture->SetVisible(false);
        return Adopt(rootFrame, std::move(picture));
    };
    spectatingPicture_ = pvpPicture(L"spectatingPicture", L"PVPSpectating");
    warmupPicture_ = pvpPicture(L"warmupPicture", L"PVPWarmup");

    questMessage_ = Adopt(rootFrame, std::make_unique<QuestMessage>());
    questMessage_->SetName(L"QuestMessage");
    questMessage_->SetHorizontalAnchor(kAnchorCentre, 0.0f);
    // Three quarters of the base height: 1200 for a base of 1600.
    questMessage_->anchorHeight = base.y * 0.25f * 3.0f;

    // The HUD bar is drawn above everything made so far, below what follows.
    rootFrame.Children().MoveToBack(hud_);

    lifeOrb_ = Adopt(*hudLeft_, std::make_unique<LifeOrb>());
    lifeOrb_->SetName(L"LifeOrb");
    // The front of the child list is drawn first, so the orb lies beneath the other children of
    // HUDLeft; the mana orb is treated the same way in HUDRight.
    hudLeft_->Children().MoveToFront(lifeOrb_);
    lifeOrb_->SetPosition(18, 1287);
    manaOrb_ = Adopt(*hudRight_, std::make_unique<ManaOrb>());
    manaOrb_->SetName(L"ManaOrb");
    hudRight_->Children().MoveToFront(manaOrb_);
    manaOrb_->SetPosition(527, 1287);
    flaskBar_ = Adopt(*hudLeft_, std::make_unique<FlaskBar>());
    flaskBar_->SetName(L"FlaskBar");
    flaskBar_->SetPosition(453, 1450);
    // The same position as the life orb, so that the two line up; a change to one must be made to
    // the other. Being adopted later, the overlay is drawn above the orb.
    MakeWindow(HudWindow::ShieldOrbOverlay, *hudLeft_, false)->SetPosition(18, 1287);
    Frame* skills = MakeWindow(HudWindow::SkillsBar, *hudRight_, false);
    // Replaces the name MakeWindow has set; Window() is not affected, as it goes by the enum
    // value.
    skills->SetName(L"skillsBar");
    skills->SetPosition(106, 1412);
    Frame* chooser = MakeWindow(HudWindow::SkillSlotChooser, *hudRight_, true);
    chooser->SetName(L"skillsList");
    chooser->SetPosition(102, 1382);
    // A plain frame from the factory skips this wiring. If only the chooser is plain, the bar is
    // given a null chooser.
    if (auto* bar = dynamic_cast<SkillsBar*>(skills)) {
        bar->SetChooser(dynamic_cast<SkillSlotChooser*>(chooser));
        bar->SetInventoryShown([this] { return Panel(HudPanel::Inventory)->IsVisible(); });
    }
    experienceBar_ = Adopt(*hud_, std::make_unique<ExperienceBar>());
    experienceBar_->SetName(L"ExperienceBar");
    experienceBar_->SetPosition(0, 1567);
    experienceBar_->SetFillImage(ExperienceBar::FillArt);

    for (Control* button : {availablePointsButton_, questStateChangedButton_}) {
        // A button of another class does not pulse but still gets its tooltip.
        if (auto* clickable = dynamic_cast<ClickableFrame*>(button)) clickable->pulse = true;
        auto popup = std::make_unique<Popup>();
        popup->SetForegroundColour(kPointsTooltipColour);
        button->SetTooltipPart(1, popup.release());
    }
    // Covers the case where the button appears while the world panel is already open; the handler
    // in BuildPanels covers the panel opening later. The visibility test also stops a second round
    // if hiding the button raises the event again.
    questStateChangedButton_->VisibilityChanged.AddFixed([this](Control* button) {
        // Its notice is the world panel's: showing the panel hides the button.
        if (button->IsVisible() && Panel(HudPanel::World)->IsVisible()) button->SetVisible(false);
    });

    MakeWindow(HudWindow::PvPRoundAnnouncer, rootFrame, false);
    notificationStack_ = Adopt(rootFrame, std::make_unique<NotificationStack>());
    notificationStack_->SetName(L"NotificationStack");
    notificationStack_->SetScaleMode(kScaleBoth);
    notificationStack_->SetSize(base.x, 1200.0f);
    notificationStack_->SetY(0);
    notificationStack_->SetHorizontalAnchor(kAnchorInsideRight, 0.0f);
    Frame* tutorial = MakeWindow(HudWindow::TutorialTooltip, rootFrame, true);
    tutorial->SetHorizontalAnchor(kAnchorCentre, 0.0f);
    // Keeps the lower edge at 1379 whatever the height: a border rectangle 200 high puts the top
    // at 1179, so the tooltip grows upwards.
    tutorial->Resized.AddFixed([tutorial](Control*) {
        const RectF bounds = tutorial->GetBorderRect(false, true);
        tutorial->SetY(1379.0f - (bounds.bottom - bounds.top));
    });

    {
        // Adopted just before the modal windows, so it covers everything made earlier while they
        // stay above it. Anything that should be dimmed must be adopted before this block.
        auto backdrop = std::make_unique<Frame>();
        backdrop->SetName(L"dimBackdrop");
        backdrop->SetMouseEnabled(true);
        backdrop->SetScaleMode(kScaleBoth);
        backdrop->SetSize(base.x, base.y);
        backdrop->SetBackgroundColour(kBackdropColour);
        backdrop->SetVisible(false);
        dimBackdrop_ = Adopt(rootFrame, std::move(backdrop));
    }
    // All four share the same two handlers, so a window added to this list is treated as modal as
    // well.
    for (HudWindow window : {HudWindow::InstanceManager, HudWindow::WaitingForTrade, HudWindow::Confirmation,
                             HudWindow::Report}) {
        Frame* made = MakeWindow(window, rootFrame, true);
        if (window == HudWindow::InstanceManager) made->SetHorizontalAnchor(kAnchorCentre, 0.0f);
        made->VisibilityChanged.Add(this, &InGameUI::OnModalWindowVisibility);
        made->Resized.Add(this, &InGameUI::OnModalWindowResized);
    }

    // Adopted after the root frame's other children so that it is drawn over them. The root keeps
    // a plain pointer to it, which the destructor takes back.
    gameCursor_ = Adopt(rootFrame, std::make_unique<GameCursor>());
    gameCursor_->SetName(L"GameCursor");
    root.SetCursorControl(gameCursor_);
    // The link runs both ways: the shop reads and sets the cursor's mode through these functions,
    // and the handler below tells the shop of every held-item change, including those it did not
    // cause. Setting a mode this way passes no inventory and item 0, so nothing is held.
    if (auto* shop = dynamic_cast<MicrotransactionPanel*>(Panel(HudPanel::Microtransaction))) {
        // Reclaim mode is a mode of this cursor, and its words go to this chat.
        shop->SetCursorLink({[this] { return gameCursor_->GetMode(); },
                             [this](int32_t mode) { gameCursor_->SetHeldItem(GameCursor::NoInventory, mode, false, 0); },
                             [this](const std::wstring& text) {
                                 if (chatWindow_ != nullptr) chatWindow_->AddMessage(text, 1, L"");
                             }});
        gameCursor_->HeldItemChanged.AddFixed([this, shop] { shop->OnCursorModeChanged(gameCursor_->GetMode()); });
    }

    {
        // The menu is not adopted by any control: playerContextMenu_ owns it. The chat's line
        // handler was bound earlier in BuildPanels but reads playerMenu_ only when a line is
        // clicked, by which time it is set.
        auto menu = std::make_unique<PlayerContextMenu>(nullptr);
        menu->SetName(HudWindowName(HudWindow::PlayerContextMenu));
        // What the menu's entries open here: the chat on the Whisper channel, the
        // confirmation window and the report window.
        PlayerMenuHud hud;
        hud.whisper = [this](const std::wstring& name) {
            chatWindow_->SelectChannel(ChatWindow::Whisper);
            root_.SetFocus(chatWindow_);
            chatWindow_->WhisperTo(name);
        };
        // When the confirmation window is a plain frame nothing is shown and `onAction` is never
        // run, so the action is not taken unconfirmed.
        hud.confirm = [this](const std::wstring& title, const std::wstring& message, const std::wstring& action,
                             const std::wstring& cancel, bool actionLeft, std::function<void()> onAction) {
            if (auto* window = dynamic_cast<ConfirmationWindow*>(Window(HudWindow::Confirmation)))
                window->Show(title, message, action, cancel, actionLeft, std::move(onAction));
        };
        hud.report = [this](const PlayerReportData& data, const std::wstring& characterName,
                            const std::wstring& text) {
            if (auto* window = dynamic_cast<ReportWindow*>(Window(HudWindow::Report)))
                window->Show(data, characterName, text);
        };
        menu->SetHud(std::move(hud));
        // The plain pointers are taken before the move below, which empties `menu`. They stay
        // valid because the object itself does not move.
        partyFrames_->SetPlayerMenu(menu.get());
        playerMenu_ = menu.get();
        playerContextMenu_ = std::move(menu);
        // The social rows open the same menu for an account, with neither ignore nor trade.
        SetAccountMenuOpener([this](const std::wstring& account) { playerMenu_->OpenAt(root_, account, L"", false, false); });
    }
    // The menu can be attached to a control while open. Without this, that parent would delete it
    // as well as the unique_ptr.
    playerContextMenu_->SetOwnedByParent(false);
    windows_[size_t(HudWindow::PlayerContextMenu)] = playerContextMenu_.get();

    // Everything placed by anchors is registered before the first Layout(), which therefore places
    // it all at once. The same Layout() runs again on each screen resize.
    AddToLayout(cornerMap, kAnchorInsideLeft, 0, true);
    AddToLayout(gemList, kAnchorInsideRight, 0);
    AddToLayout(labels, kAnchorInsideLeft, 0, true);
    AddToLayout(centreColumn_, kAnchorCentre, 0);
    AddToLayout(spectatingPicture_, kAnchorCentre, 0);
    AddToLayout(warmupPicture_, kAnchorCentre, 0);
    AddToLayout(topLeftRow_, kAnchorInsideLeft, 0);
    for (HudWindow window : {HudWindow::MapReceptacle, HudWindow::Reward, HudWindow::Purchase, HudWindow::Sell,
                             HudWindow::Trade})
        AddToLayout(Window(window), kAnchorCentre, kAnchorCentre);
    AddToLayout(deathScreen_, kAnchorCentre, 0);
    AddToLayout(Window(HudWindow::Skull), kAnchorCentre, 0);
    AddToLayout(Window(HudWindow::QuitTimer), kAnchorCentre, 0);
    AddToLayout(chatWindow_, kAnchorInsideLeft, 0);
    Layout();

    rootFrame.ScreenResized.AddFixed([this](Control*) {
        Layout();
        // The modal windows are not among those registered above, so the open one is placed again
        // through its resize handler, after the rest has settled.
        if (currentModalWindow_ != nullptr) OnModalWindowResized(currentModalWindow_);
    });

    // One handler serves the menu buttons and the two notice buttons. A layout control that is not
    // a ClickableFrame is skipped and does nothing when clicked.
    for (const auto& [name, button] : menuButtons_)
        if (auto* clickable = dynamic_cast<ClickableFrame*>(button)) clickable->Clicked.Add(this, &InGameUI::OnMenuButtonClicked);
    for (Control* button : {availablePointsButton_, questStateChangedButton_})
        if (auto* clickable = dynamic_cast<ClickableFrame*>(button)) clickable->Clicked.Add(this, &InGameUI::OnMenuButtonClicked);
    // A right click dismisses the notice without opening the panel. Hiding the button also resets
    // lastQuestArea through the handler attached further down.
    questStateChangedButton_->MouseDown.AddFixed([](Control* button, MouseEvent* event) {
        if (event != nullptr && event->button == kMouseRight) button->SetVisible(false);
    });
    if (auto* clickable = dynamic_cast<ClickableFrame*>(chatButton_))
        clickable->Clicked.AddFixed([this](Control*) {
            if (chatWindow_->IsInputOpen()) chatWindow_->CloseInput();
            else chatWindow_->OpenInput();
        });
    // Each lambda keeps its own copy of `panel`, so a close request reaches the panel that raised
    // it and goes through ClosePanel rather than hiding the panel directly.
    for (InGamePanel* panel : panels_)
        panel->CloseListeners.AddFixed([this, panel](Control*) { ClosePanel(panel, false); });

    targetFrame_->SetVisible(true);

    lifeOrb_->GetPopup().Resized.AddFixed([this](Control*) { RefreshOrbTexts(); });
    manaOrb_->GetPopup().Resized.AddFixed([this](Control*) { RefreshOrbTexts(); });

    try {
        Settings::GameConfig::Instance().SettingChanged.Add(this, &InGameUI::OnSettingChanged);
        // Set only after the subscription has succeeded; the destructor unsubscribes only when it
        // is true.
        settingsBound_ = true;
    } catch (const std::exception&) {
        // Without a settings file nothing changes settings.
    }
    RefreshOrbTexts();
    ApplyCornerMapSettings();

    if (auto* respawn = dynamic_cast<ClickableFrame*>(respawn_)) respawn->Clicked.Add(this, &InGameUI::OnRespawnClicked);
    questStateChangedButton_->VisibilityChanged.AddFixed([this](Control* button) {
        if (!button->IsVisible()) lastQuestArea = 0;
    });
    // Keys and root events are connected last, when every control their handlers may reach exists.
    BuildKeyBindings();
    BindRootHandlers();
}

// Creates the side panels and the chat and ties them to the rest of the HUD. Several handlers use
// members the constructor sets only later; that works because they read them when they run, and
// the panels are hidden before any handler is attached.
void InGameUI::BuildPanels(Frame& root)
{
    for (int32_t i = 0; i < kHudPanelCount; ++i) {
        // The loop index is used both as the enum value and as the slot in panels_, so HudPanel
        // must stay without gaps, from Options at 0 to Stash at 7, in step with kHudPanelCount.
        const auto kind = static_cast<HudPanel>(i);
        std::unique_ptr<InGamePanel> panel = parts_.MakePanel(kind);
        panel->SetName(HudPanelName(kind));
        panel->SetVisible(false);
        panels_[size_t(i)] = Adopt(root, std::move(panel));
    }
    Panel(HudPanel::World)->VisibilityChanged.AddFixed([this](Control* panel) {
        if (panel->IsVisible()) questStateChangedButton_->SetVisible(false);
    });
    // The experience bar ignores the mouse while the passive skill panel is shown and takes it
    // again once the panel is hidden.
    Panel(HudPanel::PassiveSkill)->VisibilityChanged.AddFixed([this](Control* panel) {
        experienceBar_->SetMouseEnabled(!panel->IsVisible());
    });
    // Closing the stash also cancels a tab edit in progress, so the editor is not left open
    // without its panel. The null test is for the time before the editor has been made.
    Panel(HudPanel::Stash)->VisibilityChanged.AddFixed([this](Control* panel) {
        Control* editor = Window(HudWindow::StashTabEdit);
        if (!panel->IsVisible() && editor != nullptr && editor->IsVisible())
            parts_.CancelStashTabEdit(static_cast<Frame&>(*editor));
    });

    std::unique_ptr<ChatWindow> chat = parts_.MakeChatWindow();
    chat->SetSize(1040, 640);
    chatWindow_ = Adopt(root, std::move(chat));
    // A missing settings file counts as not hiding, so Global is selected then too. CloseInput
    // comes after the selection so that the chat starts with its input closed.
    if (!SettingOn([] { return Settings::GameConfig::Instance().GetHideGlobalChat(); })) {
        chatWindow_->SelectChannel(ChatWindow::Global);
        chatWindow_->CloseInput();
    }
    chatWindow_->FadeInStarted.AddFixed([this] { OnChatBackgroundRaised(); });
    chatWindow_->FadeOutStarted.AddFixed([this] { OnChatBackgroundLowered(); });
    chatWindow_->playSound = [this](const std::wstring& path) { parts_.PlaySound(path); };
    // The chat sees the held item only while the cursor is in mode 3; in any other mode, or before
    // the cursor exists, it gets null.
    chatWindow_->Chat().heldItem = [this]() -> const Items::Item* {
        return gameCursor_ != nullptr && gameCursor_->GetMode() == 3 ? gameCursor_->GetHeldItem() : nullptr;
    };
    // A public line can be reported with its own digest; any other opens the plain menu.
    chatWindow_->LineClicked.AddFixed([this](const ChatLineTarget& target) {
        if (target.forMessage)
            playerMenu_->OpenForMessage(root_, target.reportText, target.characterName, target.accountName,
                                        target.reportDigest);
        else
            playerMenu_->OpenAt(root_, target.accountName, target.characterName, true, true);
    });
}

// Takes back what was registered with objects that outlive this one: the grid host, the account
// menu opener, the root handlers, the settings subscription and the cursor. Each of them would
// otherwise keep a pointer to a destroyed object, so a new registration in the constructor needs
// its counterpart here.
InGameUI::~InGameUI()
{
    ClearItemGridHost(gridHost_.get());
    BindPlayer(nullptr, nullptr);
    SetAccountMenuOpener({});
    RemoveRootHandlers();
    // A control that still has the menu attached must let go of it before the reset, or it would
    // keep a dangling pointer. Detaching does not delete the menu, as it is not owned by its
    // parent.
    if (Control* owner = playerContextMenu_->GetParent()) owner->SetContextMenu(nullptr);
    playerContextMenu_.reset();
    if (settingsBound_) {
        try {
            Settings::GameConfig::Instance().SettingChanged.Remove(this, &InGameUI::OnSettingChanged);
        } catch (const std::exception&) {
        }
    }
    // Cleared only if it is still this cursor; one set by someone else in the meantime stays.
    if (root_.GetCursorControl() == gameCursor_) root_.SetCursorControl(nullptr);
}

// Knows the menu buttons and the buy button only. The chat, points and quest buttons have their
// own members, and for those names the result is null.
Control* InGameUI::MenuButton(const std::wstring& name) const
{
    for (const auto& [buttonName, button] : menuButtons_)
        if (buttonName == name) return button;
    return nullptr;
}

// Only refreshes the cached value; ApplyCornerMapSettings has to follow for the change to be seen.
void InGameUI::ReadCornerMapSetting()
{
    showCornerMap_ = SettingOn([] { return Settings::GameConfig::Instance().GetShowCornerMap(); });
}

// The corner view and the overlay are never shown together: with the setting on, opening the
// overlay hides the corner view and closing it brings the view back. With the setting off the view
// stays hidden either way.
void InGameUI::ApplyCornerMapSettings()
{
    if (cornerMap_ == nullptr) return;
    cornerMap_->CornerView().SetVisible(showCornerMap_ && !cornerMap_->OverlayView().IsVisible());
}

void InGameUI::GridHost::HoldItem(uint32_t inventoryId, int32_t mode, bool own, uint32_t itemId, bool tag, uint32_t value)
{
    if (ui_.gameCursor_ != nullptr) ui_.gameCursor_->SetHeldItem(inventoryId, mode, own, itemId, tag, value);
}

bool InGameUI::GridHost::InventoryPanelOpen() const
{
    const InGamePanel* inventory = ui_.Panel(HudPanel::Inventory);
    return inventory != nullptr && inventory->IsVisible();
}

void InGameUI::GridHost::LinkItemInChat(bool own, uint32_t inventoryId, uint32_t itemId)
{
    if (ui_.chatWindow_ == nullptr) return;
    // The link needs an open input to go into; one that is already open is not opened again.
    if (!ui_.chatWindow_->IsInputOpen()) ui_.chatWindow_->OpenInput();
    ui_.chatWindow_->InsertItemLink(own, inventoryId, itemId);
}

void InGameUI::GridHost::PlayCharacterAudio(const std::wstring& name)
{
    ui_.state_.PlayCharacterAudioEvent(name);
}

// The session, cursor and windows are pointers as of this call, so a context is meant for the
// request at hand and must not outlive the interface. The confirmation and split-stack windows are
// null when the factory made plain frames.
GridRequestContext InGameUI::GridHost::RequestContext() const
{
    GridRequestContext context;
    context.session = ui_.session_;
    context.cursor = ui_.gameCursor_;
    context.confirmation = dynamic_cast<ConfirmationWindow*>(ui_.Window(HudWindow::Confirmation));
    // The chat function captures the owner and not this host, so it does not depend on the host
    // object.
    InGameUI* ui = &ui_;
    context.chatLine = [ui](const std::wstring& text) {
        if (ui->chatWindow_ != nullptr) ui->chatWindow_->AddMessage(text, ChatWindow::Local, L"");
    };
    context.splitStack = dynamic_cast<TickDialog*>(ui_.Window(HudWindow::Tick));
    const InGameStateLink* state = &ui_.state_;
    // Asked when the request is made, not when the context is built, so a trade that opened or
    // closed in between is seen.
    context.openTradeId = [state] { return state->OpenTradeId(); };
    // While the stash panel is shown, its current tab (0xFFFF without one).
    const InGamePanel* stash = ui_.Panel(HudPanel::Stash);
    // Three outcomes: no value while the panel is hidden, 0xFFFF when it is shown but is not a
    // StashPanel, and otherwise the index the panel reports. Callers must tell no value from
    // 0xFFFF, since only the first means that no stash is open.
    context.stashPanelTab = [stash]() -> std::optional<uint16_t> {
        if (stash == nullptr || !stash->IsVisible()) return std::nullopt;
        const auto* panel = dynamic_cast<const StashPanel*>(stash);
        return panel != nullptr ? panel->CurrentTabIndex() : uint16_t{0xFFFF};
    };
    return context;
}

}  // namespace UI
