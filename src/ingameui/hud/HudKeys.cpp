// The owner's keys: the rebindable actions in the root's key table with their hints on the
// HUD buttons, the four root handlers for the keys that are not rebindable, the world's
// own clicks, and the highlight of labels and sockets.
#include "ingameui/hud/InGameUI.h"

#include "ingameui/hud/CornerMap.h"
#include "ingameui/hud/FlaskBar.h"
#include "ingameui/hud/GameCursor.h"
#include "ingameui/hud/MinimapView.h"
#include "ingameui/items/ItemContainer.h"
#include "ingameui/panels/NpcDialoguePanel.h"
#include "ingameui/social/ChatWindow.h"
#include "ingameui/social/PlayerContextMenu.h"
#include "ingameui/windows/InGamePanel.h"
#include "objects/GameObject.h"
#include "objects/Player.h"
#include "objects/types/ComponentLookup.h"
#include "platform/Window.h"
#include "settings/ActionKeys.h"
#include "settings/GameConfig.h"
#include "ui/UIRoot.h"
#include "ui/controls/Popup.h"

#include <map>

namespace UI {

namespace {

// Virtual key codes. Escape, Space and Enter have the same numbers as the characters they type,
// which lets OnKeyDownAfterFocus use either form in one switch.
constexpr int32_t kEscape = 27, kSpace = 32, kEnter = 13, kLeft = 37, kUp = 38, kRight = 39, kDown = 40;
constexpr int32_t kShiftKey = 16;
constexpr float kPanSpeed = 325.0f;
// Drift time granted when the pan direction changes; a repeated key-down that changes nothing sets
// the shorter time below.
constexpr float kPanSeconds = 3.0f;
constexpr float kPanRepeatSeconds = 1.5f;
constexpr float kZoomSpeed = 0.75f;
constexpr float kRecentreSeconds = 0.25f;

using enum Settings::ActionIndex;

// Gives null when the settings cannot be had, so each caller has to test the result and choose its
// own fallback.
Settings::GameConfig* Config()
{
    try {
        return &Settings::GameConfig::Instance();
    } catch (const std::exception&) {
        return nullptr;  // no settings file: no keys are bound
    }
}

// Returns 0 both without settings and for an action without a key, so callers need to test only
// for 0.
int32_t ActionKey(int32_t action)
{
    int32_t code = 0;
    if (Settings::GameConfig* config = Config(); config == nullptr || !config->GetActionKey(action, code)) return 0;
    return code;
}

std::wstring ActionKeyShortName(int32_t action)
{
    std::wstring name;
    if (Settings::GameConfig* config = Config()) config->GetActionKeyShortName(action, name);
    return name;
}

// The button's tooltip part 1, made when it has none.
void SetHint(Control* button, const std::wstring& text)
{
    if (button == nullptr) return;
    // A part 1 that is missing or is not a Popup is replaced; the button takes over the new popup
    // through release().
    auto* popup = dynamic_cast<Popup*>(button->GetTooltipPart(1));
    if (popup == nullptr) {
        auto made = std::make_unique<Popup>();
        popup = made.get();
        button->SetTooltipPart(1, made.release());
    }
    popup->SetText(text);
}

// The table's entries of one rebuild: every action of a key, in binding order.
struct KeyActions {
    std::vector<KeyBinding::Action> down;
    std::vector<KeyBinding::Action> up;
};

// Makes one callable out of all actions sharing a key. A single action is handed back as it is;
// several are moved into a closure that runs them in the order they were bound. The list must not
// be empty, which BuildKeyBindings checks first.
KeyBinding::Action RunAll(std::vector<KeyBinding::Action> actions)
{
    if (actions.size() == 1) return std::move(actions.front());
    return [actions = std::move(actions)] {
        for (const KeyBinding::Action& action : actions) action();
    };
}

}  // namespace

namespace {
// Points at the local map of the BuildKeyBindings call in progress and is null otherwise, so Bind
// takes effect only during a rebuild.
thread_local std::map<int32_t, KeyActions>* building = nullptr;

// Collects an action under its current key instead of binding it at once. Two actions on the same
// key end up in one entry, and both run on a press.
void Bind(int32_t action, KeyBinding::Action down, KeyBinding::Action up = {})
{
    const int32_t key = ActionKey(action);
    if (key == 0 || building == nullptr) return;
    KeyActions& entry = (*building)[key];
    if (down) entry.down.push_back(std::move(down));
    if (up) entry.up.push_back(std::move(up));
}
}  // namespace

// Rebuilds the whole key table from the settings. Actions are first gathered by key and only then
// turned into one KeyBinding per key, because several actions may share a key. The keys and hint
// texts are read during the call, so a changed setting shows in them only after another rebuild.
void InGameUI::BuildKeyBindings()
{
    KeyBindingTable& table = root_.KeyBindings();
    table.Clear();
    std::map<int32_t, KeyActions> keys;
    building = &keys;

    Bind(kChat, [this] { OnChatKey(); });
    {
        const std::wstring k = ActionKeyShortName(kChat);
        SetHint(chatButton_, L"Chat (" + k + L", SHIFT + " + k + L" for Global chat, CTRL + " + k + L" for Whisper chat)");
    }
    Bind(kOpenMap, [this] { OnMapKey(); });
    SetHint(MenuButton(L"mapButton"), L"Open/close the map (" + ActionKeyShortName(kOpenMap) + L")");

    // Each call binds a panel's key and writes its button's tooltip, so it has to stand between
    // the two assignments to building.
    BindPanelKey(MenuButton(L"optionsButton"), kOpenOptions, Panel(HudPanel::Options));
    BindPanelKey(MenuButton(L"buyButton"), kOpenMicrotransactions, Panel(HudPanel::Microtransaction));
    BindPanelKey(MenuButton(L"socialButton"), kOpenSocial, Panel(HudPanel::Social));
    BindPanelKey(MenuButton(L"characterButton"), kOpenCharacter, Panel(HudPanel::Character));
    BindPanelKey(MenuButton(L"passiveButton"), kOpenPassives, Panel(HudPanel::PassiveSkill));
    BindPanelKey(MenuButton(L"inventoryButton"), kOpenInventory, Panel(HudPanel::Inventory));
    BindPanelKey(MenuButton(L"worldButton"), kOpenWorld, Panel(HudPanel::World));

    Bind(kClosePanels, [this] { OnClosePanelsKey(); });
    Bind(kHighlight, [this] { OnHighlightKey(true); }, [this] { OnHighlightKey(false); });
    Bind(kHighlightToggle, [this] { OnHighlightToggleKey(); });
    // Held like a modifier: the press switches corpse targeting on, and the release falls back to
    // the setting.
    Bind(
        kCorpseTargeting, [this] { state_.SetCorpseTargeting(true); },
        [this] {
            Settings::GameConfig* config = Config();
            // Back to what the setting says: on only for "always".
            state_.SetCorpseTargeting(config != nullptr &&
                                      config->GetCorpseTargeting() == Settings::CorpseTargetingMode::Always);
        });
    // The slot is captured by value, since the loop variable is gone by the time a key is pressed.
    // The five flask actions have consecutive indexes from kFlask1.
    for (int32_t slot = 0; slot < 5; ++slot)
        Bind(kFlask1 + slot, [this, slot] { flaskBar_->UseFlask(static_cast<uint32_t>(slot)); });
    // Rereads the names under the flask cells, which would otherwise still show the previous keys.
    for (uint32_t slot = 0; slot < 5; ++slot) flaskBar_->RefreshKeyName(slot);
    for (int32_t slot = 0; slot < 5; ++slot) Bind(kSkill1 + slot, [this, slot] { OnSkillKey(kSkill1 + slot); });
    if (Control* skills = Window(HudWindow::SkillsBar)) parts_.UpdateSkillKeyLabels(static_cast<Frame&>(*skills));
    Bind(kWeaponSwap, [this] { OnWeaponSwapKey(); });
    Bind(kDetonateMines, [this] {
        // The skills bar is looked up on each press, so the key does nothing while there is none.
        if (Control* skills = Window(HudWindow::SkillsBar)) parts_.DetonateMines(static_cast<Frame&>(*skills));
    });
    Bind(kAttackInPlace, [this] { state_.AttackInPlace(); });
    Bind(kScreenshot, [this] { OnScreenshotKey(); });
    // Zooming runs from press to release, so both halves are needed: the press sets a signed
    // speed, negative for in, and the release sets it back to 0.
    Bind(kZoomIn, [this] { state_.SetZoomSpeed(-kZoomSpeed); }, [this] { state_.SetZoomSpeed(0.0f); });
    Bind(kZoomOut, [this] { state_.SetZoomSpeed(kZoomSpeed); }, [this] { state_.SetZoomSpeed(0.0f); });

    // Cleared before keys goes out of scope, or a later Bind would write through a dangling
    // pointer.
    building = nullptr;
    for (auto& [key, actions] : keys) {
        auto binding = std::make_shared<KeyBinding>();
        // Only the halves that have actions are set, so a key with press actions alone gets no
        // release action.
        if (!actions.down.empty()) binding->SetAction(KeyBinding::kPress, RunAll(std::move(actions.down)));
        if (!actions.up.empty()) binding->SetAction(KeyBinding::kRelease, RunAll(std::move(actions.up)));
        table.Bind(key, std::move(binding));
    }
}

// The hint is set whether or not the action has a key; the toggle is bound only if it has one. A
// null panel is allowed and leaves a key that does nothing.
void InGameUI::BindPanelKey(Control* button, int32_t action, InGamePanel* panel)
{
    // An action outside the table gives an empty description instead of reading past the array.
    const std::wstring description =
        action >= 0 && action < Settings::kActionCount ? Settings::ActionKeyDescriptions[size_t(action)] : L"";
    SetHint(button, description + L" (" + ActionKeyShortName(action) + L")");
    Bind(action, [this, panel] {
        if (panel != nullptr) TogglePanel(panel);
    });
}

void InGameUI::OnChatKey()
{
    // With the input open the same key sends the text, so the modifiers matter only when it is
    // closed.
    if (chatWindow_->IsInputOpen()) {
        chatWindow_->SubmitInput();
        return;
    }
    if (Control* manager = Window(HudWindow::InstanceManager); manager != nullptr && manager->IsVisible())
        manager->SetVisible(false);
    const bool ctrl = IsCtrlKeyDown(), shift = IsShiftKeyDown();
    // Both modifiers are tested first, or Shift alone would match and Ctrl + Shift would open
    // Global instead of Party.
    if (ctrl && shift) chatWindow_->SelectChannel(ChatWindow::Party);
    else if (shift) chatWindow_->SelectChannel(ChatWindow::Global);
    else if (ctrl) chatWindow_->SelectChannel(ChatWindow::Whisper);
    else chatWindow_->OpenInput();
}

// Works through up to three states. A hidden map is shown with its pan reset; a panned map, with
// auto-recentre on, starts gliding back; otherwise the map is hidden. After panning, then, one
// press recentres and the next closes.
void InGameUI::OnMapKey()
{
    MinimapView& view = cornerMap_->OverlayView();
    if (!view.IsVisible()) {
        view.SetVisible(true);
        view.ResetPan();
        return;
    }
    Settings::GameConfig* config = Config();
    if (config != nullptr && config->GetAutoRecenterMap() && view.panned) {
        view.returning = true;
        view.returnDuration = kRecentreSeconds;
        // The glide starts from the current pan and clock time. Clearing panned below makes the
        // next press take the hiding branch.
        view.returnStartX = view.panX;
        view.returnStartY = view.panY;
        view.returnStartTime = root_.Clock();
        view.panned = false;
    } else {
        view.SetVisible(false);
    }
}

void InGameUI::OnClosePanelsKey()
{
    // With the close key on Shift, a press is ignored while the Sell window shows, so holding
    // Shift there does not shut the panels.
    if (IsWindowVisible(HudWindow::Sell) && ActionKey(kClosePanels) == kShiftKey) return;
    // The map overlay is hidden only when no side panel is open; with one open, the first press
    // closes panels and a second hides the map.
    if (leftPanel_ == nullptr && rightPanel_ == nullptr) {
        cornerMap_->OverlayView().SetVisible(false);
        return;
    }
    if (leftPanel_ != nullptr) ClosePanel(leftPanel_, false);
    if (rightPanel_ != nullptr) ClosePanel(rightPanel_, false);
}

// The press forces labels and the item overlay on. The release turns the overlay off but returns
// the labels to the always-highlight setting, so they may stay on.
void InGameUI::OnHighlightKey(bool down)
{
    if (down) {
        showAllLabels_ = true;
        SetItemOverlayFlag(ItemContainer::All(), true);
    } else {
        Settings::GameConfig* config = Config();
        showAllLabels_ = config != nullptr && config->GetAlwaysHighlight();
        SetItemOverlayFlag(ItemContainer::All(), false);
    }
    if (Control* labels = Window(HudWindow::WorldLabels)) parts_.SetShowAllLabels(static_cast<Frame&>(*labels), showAllLabels_);
    // Comes after the overlay flag is set, so each grid refreshes with the new state.
    for (ItemContainer* container : ItemContainer::All()) container->RefreshSocketDisplay();
}

void InGameUI::OnHighlightToggleKey()
{
    Settings::GameConfig* config = Config();
    if (config == nullptr) return;
    config->SetAlwaysHighlight(!config->GetAlwaysHighlight());
    // While the Options panel is visible the change stays in memory and is not written from here.
    if (!Panel(HudPanel::Options)->IsVisible()) config->Save();
    RefreshHighlight();
}

void InGameUI::OnSkillKey(int32_t action)
{
    Control* skills = Window(HudWindow::SkillsBar);
    if (skills == nullptr) return;
    // KeySkill takes a position in the bar, so kSkill1 becomes 0 and the fifth skill action 4. A
    // key without a skill does nothing.
    std::shared_ptr<Actions::Skill> skill = parts_.KeySkill(static_cast<Frame&>(*skills), action - kSkill1);
    if (skill) state_.UseSkill(std::move(skill), 32, action);
}

void InGameUI::OnWeaponSwapKey()
{
    if (session_ == nullptr) return;
    // With the inventory visible the swap is requested even if the second set is empty; otherwise
    // at least one of its two slots has to hold an item.
    if (Panel(HudPanel::Inventory)->IsVisible()) {
        session_->RequestWeaponSwap();
        return;
    }
    // The second weapon set: inventory slots 14 and 15 of the own set.
    bool armed = false;
    for (uint32_t slot : {14u, 15u})
        if (const auto grid = session_->Inventories(0).GetInventoryBySlot(slot); grid != nullptr && grid->ItemIdAt(0, 0) != 0)
            armed = true;
    if (armed) session_->RequestWeaponSwap();
    else chatWindow_->AddMessage(L"Set up a second weapon set in your inventory to use weapon swap", 0, L"");
}

void InGameUI::OnScreenshotKey()
{
    state_.TakeScreenshot();
    if (chatWindow_ != nullptr) chatWindow_->AddMessage(L"Screenshot saved.", 1, L"");
}

bool InGameUI::HighlightKeyHeld() const
{
    const int32_t key = ActionKey(kHighlight);
    // GetKeyState sets the top bit while a key is down, which makes the result negative. An
    // unbound action counts as not held.
    return key != 0 && Platform::GetKeyState(static_cast<Platform::WPARAM>(key)) < 0;
}

// Recomputes the labels from the key and the setting together. Unlike OnHighlightKey it leaves the
// item overlay flag alone.
void InGameUI::UpdateHighlight(bool keyHeld)
{
    Settings::GameConfig* config = Config();
    showAllLabels_ = keyHeld || (config != nullptr && config->GetAlwaysHighlight());
    if (Control* labels = Window(HudWindow::WorldLabels)) parts_.SetShowAllLabels(static_cast<Frame&>(*labels), showAllLabels_);
    for (ItemContainer* container : ItemContainer::All()) container->RefreshSocketDisplay();
}

void InGameUI::RefreshHighlight()
{
    UpdateHighlight(HighlightKeyHeld());
}

// ---- the root's handlers

void InGameUI::OnCharacterBeforeFocus(UIRoot* root, KeyEvent* event)
{
    // Control characters and Delete (0x7F) are not text, so Enter or Escape does not reopen the
    // input.
    if (event == nullptr || event->handled || event->character < 0x20 || event->character == 0x7F) return;
    // The input is open but nothing has focus. OpenInput runs ahead of focus handling, and the
    // event is left unhandled so that the character travels on.
    if (chatWindow_->IsInputOpen() && root->GetFocus() == nullptr) chatWindow_->OpenInput();
}

void InGameUI::OnKeyUpBeforeFocus(UIRoot*, KeyEvent* event)
{
    if (event == nullptr) return;
    MinimapView& view = cornerMap_->OverlayView();
    bool changed = false;
    if (event->key == kLeft || event->key == kRight) {
        // Records whether this axis was really moving, so releasing an arrow that did not pan has
        // no further effect.
        changed = view.driftVelocityX != 0.0f;
        view.driftVelocityX = 0.0f;
    } else if (event->key == kUp || event->key == kDown) {
        changed = view.driftVelocityY != 0.0f;
        view.driftVelocityY = 0.0f;
    }
    // One axis stopped while the other still drifts. With Left and Up held, releasing Left leaves
    // Y at 325 and gives it a fresh 3 seconds.
    if (changed && (view.driftVelocityX != 0.0f || view.driftVelocityY != 0.0f)) {
        view.panned = true;
        view.driftTimeLeft = kPanSeconds;
    }
}

bool InGameUI::SwitchTabs(bool next)
{
    // The first visible owner in this order gets the switch, and the true result makes the caller
    // consume the key. The casts give the list a single element type.
    for (Control* owner : {Window(HudWindow::Purchase), static_cast<Control*>(Panel(HudPanel::Stash)),
                           static_cast<Control*>(Panel(HudPanel::Microtransaction))})
        if (owner != nullptr && owner->IsVisible()) {
            parts_.SelectAdjacentTab(*owner, next);
            return true;
        }
    return false;
}

void InGameUI::OnKeyDownAfterFocus(UIRoot* root, KeyEvent* event)
{
    if (event == nullptr || event->handled) return;
    // Escape, Space and Enter arrive as the characters they type (the root keeps Escape's
    // press for its context menu); other typed characters are the chat's.
    int32_t key = event->key;
    // Typed characters share numbers with arrow keys: '%' is 37, the code of Left. Letting only
    // Escape, Space and Enter through keeps such text from panning the map.
    if (event->character != 0) {
        if (event->character != kEscape && event->character != kSpace && event->character != kEnter) return;
        key = event->character;
    }
    // Tab switching comes before panning, so Left and Right move the map only when no tabbed
    // window takes them.
    if ((key == kLeft || key == kRight) && SwitchTabs(key == kRight)) {
        event->handled = true;
        return;
    }
    MinimapView& view = cornerMap_->OverlayView();
    // Starts from the current drift so that arrows combine: Up pressed while Left is held changes
    // (325, 0) to (325, 325).
    float velocityX = view.driftVelocityX, velocityY = view.driftVelocityY;
    bool arrow = false;
    switch (key) {
    case kEscape: OnEscape(*root); return;
    case kSpace:
        // Space ends the dialogue or else closes the map receptacle, then falls through, so it
        // also closes the instance manager as Enter does.
        if (IsNpcDialogueShown()) EndNpcInteraction();
        else if (IsWindowVisible(HudWindow::MapReceptacle)) Window(HudWindow::MapReceptacle)->SetVisible(false);
        [[fallthrough]];
    case kEnter:
        if (IsWindowVisible(HudWindow::InstanceManager)) Window(HudWindow::InstanceManager)->SetVisible(false);
        return;
    case kLeft:
    case kRight:
    case kUp:
    case kDown:
        // These windows and the chat input keep the arrows from the map even when the key event
        // arrives unhandled.
        if (chatWindow_->IsInputOpen() || IsWindowVisible(HudWindow::Purchase) || Panel(HudPanel::Stash)->IsVisible() ||
            Panel(HudPanel::Microtransaction)->IsVisible())
            return;
        arrow = true;
        if (key == kLeft) velocityX = kPanSpeed;
        else if (key == kRight) velocityX = -kPanSpeed;
        else if (key == kUp) velocityY = kPanSpeed;
        else velocityY = -kPanSpeed;
        break;
    default: return;
    }
    if (!arrow) return;
    if (velocityX != view.driftVelocityX || velocityY != view.driftVelocityY) {
        view.driftVelocityX = velocityX;
        view.driftVelocityY = velocityY;
        if (velocityX != 0.0f || velocityY != 0.0f) {
            view.panned = true;
            view.driftTimeLeft = kPanSeconds;
        }
    } else {
        // The same direction again, as keyboard repeat sends it, sets the remaining time to 1.5
        // seconds and leaves panned untouched.
        view.driftTimeLeft = kPanRepeatSeconds;
    }
}

// Goes through the open layers in a fixed order and returns after the first that applies, so one
// press undoes one thing. The escape menu comes up only when nothing earlier claimed the press and
// no side panel or dialogue is open.
void InGameUI::OnEscape(UIRoot& root)
{
    // A popup that this press already closed still counts, or the same press would go on to close
    // something beneath it.
    if (root.GetPopupOwner() != nullptr || root.EscapeClosedPopup()) {
        root.SetPopupOwner(nullptr);
        return;
    }
    const int32_t mode = gameCursor_->GetMode();
    // CursorItem is not in the list: an item in the cursor inventory stays held, and Escape goes
    // on to the next layer.
    if (mode == GameCursor::BorrowedHalf || mode == GameCursor::BorrowedFull || mode == GameCursor::HeldWithoutItem) {
        gameCursor_->ClearHeldItem();
        return;
    }
    if (Control* modal = currentModalWindow_) {
        // The chat input goes first only if it comes after the modal window among the same
        // parent's children. With the modal at index 4 and chat at 7, the input closes; with chat
        // at 2, the modal is hidden.
        const Control* parent = modal->GetParent();
        if (chatWindow_->IsInputOpen() && parent != nullptr && chatWindow_->GetParent() == parent &&
            parent->Children().IndexOf(chatWindow_) > parent->Children().IndexOf(modal))
            chatWindow_->CloseInput();
        else
            modal->SetVisible(false);
        return;
    }
    for (HudWindow countdown : {HudWindow::Skull, HudWindow::QuitTimer})
        if (IsWindowVisible(countdown)) {
            parts_.CancelCountdown(static_cast<Frame&>(*Window(countdown)));
            return;
        }
    if (chatWindow_->IsInputOpen()) {
        chatWindow_->CloseInput();
        return;
    }
    for (HudWindow window : {HudWindow::InstanceManager, HudWindow::StashTabEdit, HudWindow::Tick})
        if (IsWindowVisible(window)) {
            Window(window)->SetVisible(false);
            return;
        }
    // Sends the value 0 and does not hide the window itself.
    if (IsWindowVisible(HudWindow::Sell)) {
        SendValue70(0);
        return;
    }
    if (IsWindowVisible(HudWindow::MapReceptacle)) {
        Window(HudWindow::MapReceptacle)->SetVisible(false);
        return;
    }
    // With side panels open, an NPC dialogue is not ended on this branch; the panels are closed
    // instead.
    if (leftPanel_ == nullptr && rightPanel_ == nullptr) {
        if (IsNpcDialogueShown()) EndNpcInteraction();
        else state_.OpenEscapeMenu();
        return;
    }
    CloseSidePanels();
}

void InGameUI::OnMouseUpAfterFocus(UIRoot*, MouseEvent* event)
{
    // Cleared ahead of the checks, so a release that another control handled still ends the world
    // press.
    worldPressed_ = false;
    if (event == nullptr || event->handled) return;
    const int32_t mode = gameCursor_->GetMode();
    if (mode != GameCursor::CursorItem && mode != GameCursor::HeldWithoutItem) gameCursor_->ClearHeldItem();
}

void InGameUI::OnWorldMouseDown(Control*, MouseEvent* event)
{
    worldPressed_ = true;
    if (chatWindow_->IsInputOpen()) chatWindow_->CloseInput();
    // While the quit timer counts, the click is marked handled to stop it from acting in the
    // world.
    if (event != nullptr && QuitTimerCounting()) event->handled = true;
}

void InGameUI::OnWorldMouseUp(Control*, MouseEvent* event)
{
    // Acts only on a right-button release in town with a session; hovering anything but a player
    // then opens no menu.
    if (event == nullptr || event->button != kMouseRight || session_ == nullptr || !InTown()) return;
    Game::GameObject* hovered = state_.HoveredEntity();
    const auto* player = hovered != nullptr ? Game::GetPlayerComponent(*hovered) : nullptr;
    if (player == nullptr) return;
    // A player in town: no ignoring from here, trading offered.
    playerMenu_->OpenAt(root_, L"", player->Name(), false, true);
}

// Pre-focus handlers see an event before the focused control, post-focus ones after it and so can
// respect its handled flag. Each root handler added here needs its matching removal in
// RemoveRootHandlers.
void InGameUI::BindRootHandlers()
{
    root_.PreFocusHandlers().keyDown.Add(this, &InGameUI::OnCharacterBeforeFocus);
    root_.PreFocusHandlers().keyUp.Add(this, &InGameUI::OnKeyUpBeforeFocus);
    root_.PostFocusHandlers().keyDown.Add(this, &InGameUI::OnKeyDownAfterFocus);
    root_.PostFocusHandlers().mouseUp.Add(this, &InGameUI::OnMouseUpAfterFocus);
    worldFrame_->MouseDown.Add(this, &InGameUI::OnWorldMouseDown);
    worldFrame_->MouseUp.Add(this, &InGameUI::OnWorldMouseUp);
    rootHandlersBound_ = true;
}

void InGameUI::RemoveRootHandlers()
{
    // A call before binding, or a second one, returns here with nothing to remove.
    if (!rootHandlersBound_) return;
    root_.PreFocusHandlers().keyDown.Remove(this, &InGameUI::OnCharacterBeforeFocus);
    root_.PreFocusHandlers().keyUp.Remove(this, &InGameUI::OnKeyUpBeforeFocus);
    root_.PostFocusHandlers().keyDown.Remove(this, &InGameUI::OnKeyDownAfterFocus);
    root_.PostFocusHandlers().mouseUp.Remove(this, &InGameUI::OnMouseUpAfterFocus);
    rootHandlersBound_ = false;
}

}  // namespace UI
