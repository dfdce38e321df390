// The in-game state's input: mouse messages, the ground point and the hovered object
// under the cursor, held presses turned into the player's actions, and the voice lines
// of the player's events.
#include "ingame/InGameState.h"

#include "Resource/ResourceManager.h"
#include "app/Log.h"
#include "audio/AudioDevice.h"
#include "ingame/ClientWorld.h"
#include "network/TestingMaster.h"
#include "network/instance/InstanceSession.h"
#include "objects/CorpseSearch.h"
#include "objects/Life.h"
#include "objects/Positioned.h"
#include "objects/components/ObjectMagicProperties.h"
#include "objects/components/StatelessComponents.h"
#include "platform/Text.h"
#include "platform/Window.h"
#include "scripting/Render.h"
#include "scripting/Targetable.h"
#include "settings/GameConfig.h"
#include "ui/Frame.h"
#include "ingameui/hud/EntityFrame.h"
#include "ingameui/hud/GameCursor.h"
#include "ingameui/hud/InGameUI.h"
#include "ingameui/hud/Orb.h"
#include "ingameui/hud/SkillsBar.h"
#include "ingameui/hud/WorldLabels.h"
#include "ingameui/windows/ConfirmationWindow.h"
#include "items/Components.h"
#include "renderer/Screenshot.h"
#include "ui/UIRoot.h"

#include <algorithm>
#include <cmath>

namespace States {

namespace {

using InGame::ActionKeyHeld;
using InGame::CurrentHoverSettings;
using Utility::LogLevel;
using Utility::LogMessage;

// The action key that keeps the player in place while held.
constexpr int32_t kAttackInPlaceAction = 10;
// The inventory slot of the item carried on the cursor.
constexpr uint32_t kCursorSlot = 12;
// Active skill type of the skills used on corpses.
constexpr uint32_t kCorpseSkillType = 6;
// Only the first six sockets hold gems that a drop would lose.
constexpr uint32_t kDropCheckedSockets = 6;

// The results are used as bits: HandleMessage collects them in buttonsDown_. Zero means that the
// message neither presses nor releases a button.
int32_t ButtonOf(uint32_t message)
{
    switch (message) {
    case Platform::WM_LBUTTONDOWN:
    case Platform::WM_LBUTTONUP: return InGame::kLeftButton;
    case Platform::WM_RBUTTONDOWN:
    case Platform::WM_RBUTTONUP: return InGame::kRightButton;
    case Platform::WM_MBUTTONDOWN:
    case Platform::WM_MBUTTONUP: return InGame::kMiddleButton;
    default: return 0;
    }
}

// Before the area is known the answer is no, so the rules for outside towns apply.
bool InTown(const InGame::ClientWorld& world)
{
    const Game::CurrentArea* area = world.GetCurrentArea();
    return area != nullptr && area->isTown;
}

// Render units to world units, truncated.
Utility::Point WorldPoint(const Platform::D3DXVECTOR2& ground)
{
    const auto truncated = [](float v) {
        // The factor is 23 / 250, world units per render unit: 500 becomes 46.
        const float t = std::trunc(v * 0.092f);
        // Converting a float that is not finite or too large for an int is undefined, so such a
        // coordinate becomes 0.
        return std::isfinite(t) && std::abs(t) < 2e9f ? static_cast<int32_t>(t) : 0;
    };
    return {truncated(ground.x), truncated(ground.y)};
}

}  // namespace

bool InGameState::HandleMessage(Platform::Window* window, uint32_t message, Platform::WPARAM wParam,
                                Platform::LPARAM lParam)
{
    // Which buttons are held, wherever they went down or up: a held press ends when its
    // button is released over a panel too.
    if (const int32_t button = ButtonOf(message); button != 0) {
        const bool down = message == Platform::WM_LBUTTONDOWN || message == Platform::WM_RBUTTONDOWN ||
                          message == Platform::WM_MBUTTONDOWN;
        // Kept apart from presses_ and updated before the interface sees the message, so that
        // DropReleasedPresses, reached from the mouse-up handler, already finds the button up.
        if (down) buttonsDown_ |= static_cast<uint32_t>(button);
        else buttonsDown_ &= ~static_cast<uint32_t>(button);
    }
    // Another application came to the front and may receive the button's release, so no press is
    // carried over.
    if (message == Platform::WM_ACTIVATEAPP && wParam == 0) {
        ClearPresses();
        SetHoveredEntity(nullptr);
    }
    if (message == Platform::WM_KEYDOWN && wParam == Platform::VK_F1) showNetworkGraph_ = !showNetworkGraph_;
    // The mouse reaches the world only through the controls bound in BindMouse: a click
    // that a panel or any other control of the interface takes stays there.
    const bool handled = uiRoot_ && uiRoot_->HandleMessage(window, message, wParam, lParam);
    // From here on only a close request that the interface left alone is dealt with.
    if (handled || message != Platform::WM_CLOSE) return handled;
    // wParam 1 is the quit timer's own close, which ends the game.
    Network::InstanceSession* session = ui_ ? ui_->Session() : nullptr;
    // False leaves the close to the caller, so the window closes in the usual way when there is no
    // session to leave first.
    if (wParam == 1 || session == nullptr || !session->LeaveRaisesEvent()) return false;
    // A repeated close while the timer counts does not leave a second time, but it is still
    // swallowed.
    if (!ui_->QuitTimerCounting()) {
        // Set before Leave, so that whatever the leaving sets off already finds it.
        ui_->quitToDesktop = true;
        session->Leave();
    }
    return true;
}

void InGameState::BindMouse()
{
    if (!ui_) return;
    // The handlers go with the controls, which go with the UI root before this state.
    const auto bind = [this](UI::Control& control, bool wheel) {
        control.MouseDown.AddFixed([this](UI::Control*, UI::MouseEvent* event) {
            if (event != nullptr) OnMouseDown(*event);
        });
        control.MouseUp.AddFixed([this](UI::Control*, UI::MouseEvent* event) {
            if (event != nullptr) OnMouseUp(*event);
        });
        control.MouseMove.AddFixed([this](UI::Control*, UI::MouseEvent* event) {
            if (event != nullptr) SetCursorPosition(*event);
        });
        control.MouseLeave.AddFixed([this](UI::Control*, UI::MouseEvent*) { OnMouseLeave(); });
        // Only the world frame zooms; turning the wheel over an orb is not bound here.
        if (wheel)
            control.MouseWheel.AddFixed([this](UI::Control*, UI::MouseEvent* event) {
                if (event != nullptr) OnMouseWheel(*event);
            });
    };
    bind(*ui_->WorldFrame(), true);
    for (UI::Control* orb : GameViewOrbs()) bind(*orb, false);
}

// The orbs lie over the view but count as part of it: BindMouse gives them the world's handlers
// and PointingAtGameView accepts them.
std::array<UI::Control*, 2> InGameState::GameViewOrbs() const
{
    return {ui_ ? static_cast<UI::Control*>(ui_->GetLifeOrb()) : nullptr,
            ui_ ? static_cast<UI::Control*>(ui_->GetManaOrb()) : nullptr};
}

// Compares the hovered control itself, so a child control lying on the world frame or on an orb
// does not count as the view.
bool InGameState::PointingAtGameView() const
{
    if (!uiRoot_ || !ui_) return false;
    const UI::Control* hover = uiRoot_->GetHover();
    if (hover == nullptr) return false;
    if (hover == ui_->WorldFrame()) return true;
    const auto orbs = GameViewOrbs();
    return std::find(orbs.begin(), orbs.end(), hover) != orbs.end();
}

// A state above this one on the stack takes the cursor away from the world, even if the view is
// still the hovered control.
bool InGameState::HoverFollowsCursor() const
{
    const auto manager = App::GameStateManager::Instance();
    return manager != nullptr && manager->Top().get() == this && PointingAtGameView();
}

void InGameState::OnMouseLeave()
{
    SetHoveredEntity(nullptr);
}

void InGameState::OnMouseWheel(const UI::MouseEvent& event)
{
    // Zooming stays on when the setting cannot be read.
    bool wheelZoom = true;
    try {
        wheelZoom = Settings::GameConfig::Instance().GetMouseWheelZoom();
    } catch (const std::exception&) {
    }
    // Notches are minus the wheel's delta: turning away from the user zooms in.
    if (wheelZoom) follow_.ApplyWheel(static_cast<float>(event.wheelNotches));
}

// kKeyButton stands for no captured button, which lets OnMouseDown accept a press again. The held
// bits in buttonsDown_ are left as they are.
void InGameState::ClearPresses()
{
    presses_.clear();
    capturedButton_ = InGame::kKeyButton;
}

// Zero means that nothing is carried. The item is read from the first cell of the cursor's
// inventory, so an inventory without cells is ruled out first.
uint32_t InGameState::CarriedItemId() const
{
    if (!session_) return 0;
    const auto cursor = session_->Inventories(0).GetInventoryBySlot(kCursorSlot);
    if (!cursor || cursor->Info().width == 0 || cursor->Info().height == 0) return 0;
    return cursor->ItemIdAt(0, 0);
}

void InGameState::OnMouseDown(UI::MouseEvent& event)
{
    const int32_t button = event.button;
    // One mouse press at a time: while a button is captured, a second one is ignored until
    // OnMouseUp frees it.
    if (!session_ || !ui_ || capturedButton_ != InGame::kKeyButton || event.handled) return;
    if (button != InGame::kLeftButton && button != InGame::kRightButton && button != InGame::kMiddleButton) return;
    // Must come before the tests below, which depend on what is hovered now.
    PointAtCursor();
    const bool town = world_ && InTown(*world_);
    // A left click with an item on the cursor puts it down, except on something hovered
    // in a town (a player to trade with, an NPC to sell to).
    if (const uint32_t carried = CarriedItemId();
        carried != 0 && button == InGame::kLeftButton && !(town && hovered_ != nullptr)) {
        // The click is used up even if the item is not found, so it never also starts an action.
        event.handled = true;
        const auto cursor = session_->Inventories(0).GetInventoryBySlot(kCursorSlot);
        if (const Items::Item* item = cursor->FindItem(carried)) PutDownCarriedItem(*item, town);
        return;
    }
    if (actionBlock_ < 2 && blockingObject_ == -1 && world_ && world_->LocalPlayer() != nullptr) {
        capturedButton_ = button;
        // With the capture on the world frame, the release arrives at OnMouseUp even when the
        // cursor has moved over a panel by then.
        uiRoot_->SetCapture(ui_->WorldFrame());
        // Runs before the interaction check below. A press that starts an interaction makes its
        // target both interactionTarget_ and the hovered object, so the two agree and its windows
        // are not closed again.
        BeginPressedAction({button, InGame::kMouseActionKey, MouseButtonSkill(button)});
    }
    // A press away from what the player last interacted with ends that interaction.
    if (interactionTarget_ != hovered_) {
        UI::GameCursor* cursor = ui_->GetGameCursor();
        const int32_t mode = cursor != nullptr ? cursor->GetMode() : UI::GameCursor::Empty;
        // A borrowed item on the cursor is given back first and the windows stay open; a further
        // press away from the target closes them.
        if (mode == UI::GameCursor::BorrowedHalf || mode == UI::GameCursor::BorrowedFull) cursor->ReleaseBorrowedItem();
        else ui_->CloseInteractionWindows();
    }
}

// Finds out whether the item or its gems carry effects, then chooses between refusing, asking and
// dropping. The caller must have checked the session, which the plain drop uses directly. Where a
// question is needed but the confirmation window is missing, nothing happens.
void InGameState::PutDownCarriedItem(const Items::Item& item, bool town)
{
    bool gems = false, effects = false;
    if (const auto* base = item.Get<Items::Base>(); base != nullptr && !base->effects.empty()) effects = true;
    if (const auto* sockets = item.Get<Items::Sockets>()) {
        const uint32_t count = std::min(sockets->SocketCount(), kDropCheckedSockets);
        // Bounded by the item list as well, since the socket count may be larger than the number
        // of entries. Empty sockets are skipped.
        for (uint32_t socket = 0; socket < count && socket < sockets->items.size(); ++socket) {
            const Items::Item* gem = sockets->items[socket].get();
            if (gem == nullptr) continue;
            gems = true;
            if (const auto* base = gem->Get<Items::Base>(); base != nullptr && !base->effects.empty()) effects = true;
        }
    }
    auto* confirm = dynamic_cast<UI::ConfirmationWindow*>(ui_->Window(UI::HudWindow::Confirmation));
    if (town) {
        // A quest item in town is neither dropped nor offered for destruction; the character only
        // speaks.
        if (item.Get<Items::Quest>() != nullptr) {
            PlayCharacterAudioEvent(L"QuestItem");
            return;
        }
        std::wstring text = gems ? L"You will lose all gems socketed into this item." : L"";
        // The warning has one line for gems, one for effects, or both parted by a line break. With
        // neither it stays empty and gets no colour markup.
        if (effects) {
            if (!text.empty()) text += L'\n';
            text += gems ? L"This item or one of the gems socketed into it has microtransaction effects."
                         : L"This item has microtransaction effects.";
        }
        if (!text.empty()) text = L"<fg:rgb(255,0,0)>{" + text + L"}";
        if (confirm != nullptr)
            confirm->Show(L"You can't drop items in town. Destroy it instead?", text, L"Destroy", L"Keep", false, [this] {
                // The answer comes later, when the session may be gone, so it is tested again.
                if (session_) session_->ServerChatCommand(L"/destroy");
            });
        return;
    }
    // Effects outrank gems: such an item gets a notice without a drop button, whatever its sockets
    // hold.
    if (effects) {
        if (confirm != nullptr)
            confirm->Show(L"Items with microtransaction effects cannot be dropped.", L"", L"", L"Ok", false, nullptr);
    } else if (gems) {
        if (confirm != nullptr)
            confirm->Show(L"Drop item with gem in it?", L"", L"Drop", L"Keep", false, [this] {
                if (session_) session_->DropHeldItem();
            });
    } else {
        // A plain item is dropped at once, without a question.
        session_->DropHeldItem();
    }
}

// Null when the interface or the bar is missing as well as when the button has no skill; a press
// with a null skill is still queued and decided.
std::shared_ptr<Actions::Skill> InGameState::MouseButtonSkill(int32_t button) const
{
    const auto* bar = ui_ ? dynamic_cast<const UI::SkillsBar*>(ui_->Window(UI::HudWindow::SkillsBar)) : nullptr;
    return bar != nullptr ? bar->GetMouseButtonSkill(button) : nullptr;
}

// Looks at the three mouse buttons and then at the key slots. UpdateHoveredEntity lets corpses be
// pointed at only when this finds such a skill and the setting allows it.
bool InGameState::SkillsBarHasCorpseSkill() const
{
    const auto* bar = ui_ ? dynamic_cast<const UI::SkillsBar*>(ui_->Window(UI::HudWindow::SkillsBar)) : nullptr;
    if (bar == nullptr) return false;
    const auto corpseSkill = [](const std::shared_ptr<Actions::Skill>& skill) {
        return skill && skill->HasActiveSkillType(kCorpseSkillType);
    };
    for (const int32_t button : {InGame::kLeftButton, InGame::kMiddleButton, InGame::kRightButton})
        if (corpseSkill(bar->GetMouseButtonSkill(button))) return true;
    for (int32_t slot = 0; slot < UI::SkillsBar::kKeySlots; ++slot)
        if (corpseSkill(bar->GetKeySkill(slot))) return true;
    return false;
}

// The way in for skills not started by a mouse handler. Unlike OnMouseDown it captures nothing, so
// the press ends when DropReleasedPresses finds its key or button up.
void InGameState::UseSkill(std::shared_ptr<Actions::Skill> skill, int32_t inputKind, int32_t action)
{
    if (!session_ || !world_ || world_->LocalPlayer() == nullptr) return;
    PointAtCursor();
    BeginPressedAction({inputKind, action, std::move(skill)});
}

void InGameState::PointAtCursor()
{
    // The cursor may have come here in the same batch of input as a press: what it
    // points at now is what the press is for, not what it pointed at last frame.
    PickGroundPoint();
    // Second, because the hover search uses the ray and ground point that PickGroundPoint has just
    // set.
    if (HoverFollowsCursor()) UpdateHoveredEntity();
}

// Performs the newest held press again without queueing it. A walk may be replaced at any moment,
// so holding the button keeps steering; another running action must first leave the actor free.
void InGameState::RetryPressedAction()
{
    const Game::Actor* actor = session_ ? session_->LocalActor() : nullptr;
    if (actor == nullptr) return;
    const Actions::Action* running = actor->CurrentAction();
    // Only the low 14 bits of the ids are compared, the same part that is used to start the move.
    const bool moving = running != nullptr && (running->typeId & 0x3FFF) == (MoveActionId & 0x3FFF);
    if (moving || ActorFree()) PerformPressedAction();
}

void InGameState::TakeScreenshot()
{
    // The device the states draw on is the device framework's.
    if (device_ != nullptr) Renderer::TakeScreenshot(*device_);
    else Renderer::TakeScreenshot();
}

void InGameState::OnSettingChanged(const std::wstring& category, const std::wstring& key)
{
    if (category != L"UI" || key != L"corpse_targeting" || followedConfig_ == nullptr) return;
    // Any other mode counts as off; the flag saves UpdateHoveredEntity from asking the settings.
    corpseTargeting_ = followedConfig_->GetCorpseTargeting() == Settings::CorpseTargetingMode::Always;
}

void InGameState::OnMouseUp(const UI::MouseEvent& event)
{
    // The release of a button other than the captured one does not end the press.
    if (event.button != capturedButton_) return;
    // The capture is released before the hover is worked out again, so that UpdateHover can settle
    // on the control really under the cursor.
    ReleaseMouse();
    capturedButton_ = InGame::kKeyButton;
    if (uiRoot_) uiRoot_->UpdateHover();
    if (PointingAtGameView()) {
        PickGroundPoint();
        UpdateHoveredEntity();
    } else if (!CursorOverLabel()) {
        // A label the button came up over keeps the object it names hovered.
        SetHoveredEntity(nullptr);
    }
    // Last, so that the hover update above still sees the press and keeps a valid target instead
    // of searching for a new one.
    DropReleasedPresses();
}

// Sets the cursor position, the ray and the ground point that hovering and actions work from.
// Without a player or map the point becomes the origin and the ray keeps its former value.
void InGameState::PickGroundPoint()
{
    // The system's cursor, where it can be read, is where the mouse is now.
    if (uiRoot_) {
        const Utility::PointF mouse = uiRoot_->GetCursorPosition();
        cursorX_ = static_cast<int32_t>(std::floor(mouse.x));
        cursorY_ = static_cast<int32_t>(std::floor(mouse.y));
    }
    const Game::GameObject* player = world_ ? world_->LocalPlayer() : nullptr;
    const auto* positioned = player != nullptr ? dynamic_cast<const Game::Positioned*>(&player->GetPositioned()) : nullptr;
    InGame::ClientTileMap* map = world_ ? world_->GetClientTileMap() : nullptr;
    if (positioned == nullptr || map == nullptr) {
        groundPoint_ = {0, 0};
    } else {
        // Beside an open side panel the picture is shifted and squeezed into the free
        // columns: the cursor is taken back into the whole viewport's columns.
        const float fraction = camera_.PictureFraction();
        // With the picture shifted by 200 and squeezed to 0.75, cursor column 650 becomes (650 -
        // 200) / 0.75 = 600. A fraction of zero would divide by zero and gives column 0.
        const float column = fraction > 0 ? (static_cast<float>(cursorX_) - camera_.ViewOffset()) / fraction : 0.0f;
        const float x = std::isfinite(column) && std::abs(column) < 2e9f ? std::trunc(column) : 0.0f;
        const auto [origin, direction] = camera_.ScreenToWorldRay(x, static_cast<float>(cursorY_));
        cursorRay_ = {origin, direction};
        // The player's own height is only the starting plane; the callback then supplies the
        // ground's height at other places.
        const float planeHeight = map->GetHeightAt(positioned->Drawn().x, positioned->Drawn().y);
        groundPoint_ =
            InGame::PickGroundPoint(cursorRay_, planeHeight, [map](float x, float y) { return map->GetHeightAt(x, y); });
    }
    // The session is told each time, also when the point has fallen back to the origin.
    if (session_) session_->SetCursorGroundPosition(groundPoint_.x, groundPoint_.y);
}

UI::WorldLabels* InGameState::Labels() const
{
    return ui_ != nullptr ? dynamic_cast<UI::WorldLabels*>(ui_->Window(UI::HudWindow::WorldLabels)) : nullptr;
}

// The label container itself does not count, only a control inside it.
bool InGameState::CursorOverLabel() const
{
    const UI::WorldLabels* labels = Labels();
    const UI::Control* hover = uiRoot_ ? uiRoot_->GetHover() : nullptr;
    return labels != nullptr && hover != nullptr && hover != labels && hover->IsDescendantOf(labels);
}

void InGameState::SetCursorPosition(const UI::MouseEvent& event)
{
    // The position at the time of the event. PickGroundPoint replaces it with the root's current
    // one, so it lasts only until the next pick.
    cursorX_ = static_cast<int32_t>(std::floor(event.window.x));
    cursorY_ = static_cast<int32_t>(std::floor(event.window.y));
}

void InGameState::OnWorldMouseDown(UI::MouseEvent& event)
{
    // A press on a world label is one on the world under it.
    OnMouseDown(event);
}

// For changes from outside the per-frame search. Clearing always goes through; a new object is
// refused in the cases below. UpdateHoveredEntity sets hovered_ directly and is not held to these
// rules.
void InGameState::SetHoveredEntity(Game::GameObject* entity)
{
    if (entity == hovered_) return;
    // While an item is carried the hovered object can be cleared but not changed.
    if (entity != nullptr && CarriedItemId() != 0) return;
    if (entity != nullptr && InGame::FactsOf(*entity).worldItem) {
        const InGame::HoverSettings settings = CurrentHoverSettings();
        // Items on the ground need the highlight key when pickup by key is on and the key is
        // bound.
        if (settings.keyPickup && settings.highlightKeyBound && !settings.highlightKeyHeld) return;
    }
    Game::GameObject* previous = hovered_;
    // Assigned before the call, because ApplyHoveredEntity reads the new object from the member
    // and is given only the old one.
    hovered_ = entity;
    ApplyHoveredEntity(previous);
}

namespace {

bool SameFaction(const Game::GameObject& object, const Game::GameObject* player)
{
    // The top bit of the team byte is left out: 0x81 and 0x01 are the same side.
    return player != nullptr && (object.Team() & 0x7f) == (player->Team() & 0x7f);
}

}  // namespace

// Moves the highlight and the target frame from the old object to hovered_ and tells the
// listeners. The previous object must still exist, as its components are written to;
// OnObjectRemoved therefore clears the hover while the object is being taken away.
void InGameState::ApplyHoveredEntity(Game::GameObject* previous)
{
    UI::EntityFrame* targetFrame = ui_ ? ui_->GetTargetFrame() : nullptr;
    // Hidden first and shown again only for something living, so pointing at an item or at nothing
    // leaves no old name behind.
    if (targetFrame != nullptr) targetFrame->SetVisible(false);
    if (previous != nullptr) {
        if (Game::Targetable* targetable = Game::GetTargetableComponent(*previous)) targetable->hovered = false;
        if (Game::Render* render = Game::GetRenderComponent(*previous)) render->ClearHighlight();
    }
    if (hovered_ != nullptr) {
        if (Game::Targetable* targetable = Game::GetTargetableComponent(*hovered_)) {
            targetable->hovered = true;
            // The side is stored before the colour is refreshed, since the colour is to follow it.
            targetable->sameFaction = SameFaction(*hovered_, world_ ? world_->LocalPlayer() : nullptr);
            targetable->UpdateHighlightColour();
        }
        // A living thing pointed at names itself and shows its life at the top of the view.
        if (targetFrame != nullptr && Game::GetLifeComponent(*hovered_) != nullptr) {
            targetFrame->SetEntity(hovered_);
            targetFrame->SetVisible(true);
        }
    }
    HoveredEntityChanged.Invoke();
}

void InGameState::UpdateHoveredEntity()
{
    Game::GameObject* previous = hovered_;
    Game::GameObject* player = world_ ? world_->LocalPlayer() : nullptr;
    InGame::ClientTileMap* map = world_ ? world_->GetClientTileMap() : nullptr;
    // The cursor points into the view while the window is in front and the cursor lies
    // on the root frame.
    bool inside = Platform::IsForeground() && uiRoot_ != nullptr;
    if (inside) {
        const UI::Control* root = uiRoot_->GetRootFrame();
        const Utility::PointF scale = root->GetScale();
        const float x = static_cast<float>(cursorX_), y = static_cast<float>(cursorY_);
        // The frame's position and size are scaled to window pixels before the comparison: width
        // 1600 at scale 0.5 ends at column 800, which is already outside.
        inside = x >= root->GetX() * scale.x && y >= root->GetY() * scale.y &&
                 x < (root->GetX() + root->GetWidth()) * scale.x && y < (root->GetY() + root->GetHeight()) * scale.y;
    }
    const InGame::HoverSettings settings = CurrentHoverSettings();
    // Outside towns nothing is hovered while an item is carried: a click puts it down.
    const bool carrying = CarriedItemId() != 0;
    const bool corpses = corpseTargeting_ && SkillsBarHasCorpseSkill();
    // Three cases follow: nothing can be hovered, a free search while no press is held, or the old
    // object kept during a held press for as long as it stays valid.
    if (!inside || player == nullptr || map == nullptr || (carrying && !InTown(*world_))) {
        hovered_ = nullptr;
    } else if (presses_.empty()) {
        // With pickup by key on, exactly one of these two flags is true; with it off, both are
        // false.
        const bool keyNotHeld = settings.keyPickup && settings.highlightKeyBound && !settings.highlightKeyHeld;
        const bool keyHeld = settings.keyPickup && !keyNotHeld;
        InGame::HoverSearch search(cursorRay_, InTown(*world_), corpses, keyNotHeld, keyHeld, settings);
        // The search is limited to tiles around the ground point, so PickGroundPoint must have run
        // for this cursor position.
        InGame::ForEachHoverTile(groundPoint_.x, groundPoint_.y, map->Width(), map->Height(), [&](int32_t x, int32_t y) {
            for (int kind = 0; kind < 2; ++kind)
                for (Terrain::TileObject* filed : map->Bucket(x, y, static_cast<Terrain::BucketKind>(kind))) {
                    // The buckets hold tile objects of several sorts; those that are not
                    // Positioned have no game object to offer.
                    auto* placed = dynamic_cast<Game::Positioned*>(filed);
                    if (placed == nullptr) continue;
                    Game::GameObject& object = placed->Object();
                    search.Offer(&object, InGame::FactsOf(object), &object == player);
                }
        });
        hovered_ = search.Best();
    } else if (hovered_ != nullptr) {
        const InGame::TargetFacts facts = InGame::FactsOf(*hovered_);
        const bool keyNotHeld = settings.keyPickup && settings.highlightKeyBound && !settings.highlightKeyHeld;
        // A held press does not slide over to another object: its target either stays or is lost.
        if (!InGame::IsValidHoverTarget(&facts, hovered_ == player, corpses, keyNotHeld, settings)) hovered_ = nullptr;
    }
    if (hovered_ != previous) {
        ApplyHoveredEntity(previous);
    } else if (hovered_ != nullptr) {
        // The hovered object may have changed sides.
        Game::Targetable* targetable = Game::GetTargetableComponent(*hovered_);
        if (targetable != nullptr && targetable->highlight && targetable->hovered) {
            const bool same = SameFaction(*hovered_, player);
            // The colour is refreshed only when the side really changed, not on each update.
            if (same != targetable->sameFaction) {
                targetable->sameFaction = same;
                targetable->UpdateHighlightColour();
            }
        }
    }
}

// Hands the shared routine a test for whether a press is still held: keyboard presses ask the
// key's state, mouse presses their bit in buttonsDown_.
void InGameState::DropReleasedPresses()
{
    InGame::DropReleasedPresses(presses_, [this](const InGame::PressedAction& press) {
        if (press.button == InGame::kKeyButton) return ActionKeyHeld(press.actionKey);
        return (buttonsDown_ & static_cast<uint32_t>(press.button)) != 0;
    });
}

bool InGameState::ActorFree() const
{
    const Game::Actor* actor = session_ ? session_->LocalActor() : nullptr;
    // The actor's own wait before its next action counts as busy, as it does for the
    // actor's idling.
    return actor != nullptr && (actor->Flags() & (Game::ActorFlag::Committed | Game::ActorFlag::Interrupted)) == 0 &&
           actor->StartDelay() <= 0.0f;
}

void InGameState::BeginPressedAction(const InGame::PressedAction& press)
{
    // In town the character remarks on a skill pressed by a bound skill key, or by the right or
    // middle button with nothing hovered. A left click, or a click on something, passes without a
    // remark. The press goes on either way.
    if (world_ && InTown(*world_) && press.skill &&
        ((press.actionKey >= InGame::kFirstBoundSkillKey && press.actionKey <= InGame::kLastBoundSkillKey) ||
         (press.button != InGame::kKeyButton && press.button != InGame::kLeftButton && hovered_ == nullptr)))
        PlayCharacterAudioEvent(L"SkillTown");
    // Queued even if the actor is busy: OnIdle or RetryPressedAction performs it later if it is
    // still held.
    presses_.push_back(press);
    if (ActorFree()) PerformPressedAction();
}

// Gathers what DecideAction looks at in one place. When ready is false the other fields keep their
// defaults, so they must not be relied on.
InGame::DecisionContext InGameState::DecisionContextNow()
{
    InGame::DecisionContext context;
    Game::GameObject* player = world_ ? world_->LocalPlayer() : nullptr;
    // Nothing is decided while another window is in front or an NPC is talking.
    context.ready = session_ != nullptr && player != nullptr && Platform::IsForeground() &&
                    !(ui_ && ui_->IsNpcDialogueShown());
    if (!context.ready) return context;
    context.town = InTown(*world_);
    context.localTeam = player->Team();
    context.hovered = hovered_;
    if (hovered_ != nullptr) context.hoveredFacts = InGame::FactsOf(*hovered_);
    const InGame::HoverSettings settings = CurrentHoverSettings();
    context.itemsNeedHighlightKey = settings.keyPickup && settings.highlightKeyBound && !settings.highlightKeyHeld;
    const Utility::Point at = WorldPoint(groundPoint_);
    // A function rather than a value, so the corpse search runs only if the decision asks for it.
    // The ground point is copied in, but the world is used at the time of the call.
    context.nearestCorpse = [this, at]() -> std::pair<Game::GameObject*, InGame::TargetFacts> {
        InGame::ClientTileMap* map = world_->GetClientTileMap();
        Game::GameObject* corpse = map != nullptr ? Game::FindCorpseNear(*map, at) : nullptr;
        return {corpse, corpse != nullptr ? InGame::FactsOf(*corpse) : InGame::TargetFacts{}};
    };
    return context;
}

// Acts on the newest held press; older ones wait behind it. It decides afresh on each call, so a
// held button follows the cursor and the hovered object as they change.
void InGameState::PerformPressedAction()
{
    if (lifeMode_ != Alive || presses_.empty() || !session_) return;
    const bool attackInPlace = ActionKeyHeld(kAttackInPlaceAction);
    uint8_t flags = attackInPlace ? 1 : 0;
    // GetKeyState is negative while the key is down. Each condition adds its own bit: attack in
    // place with Control held gives 1 + 4 = 5.
    if (Platform::GetKeyState(Platform::VK_CONTROL) < 0) flags |= 4;
    try {
        if (Settings::GameConfig::Instance().GetAutoEquip()) flags |= 8;
    } catch (const std::exception&) {
    }
    // Copied, so the press stays whole if a call below changes the list.
    const InGame::PressedAction press = presses_.back();
    const InGame::ActionDecision decision = DecideAction(DecisionContextNow(), press.skill, press.button, attackInPlace);
    if (decision.kind == InGame::ActionKind::Nothing) return;
    // The decision may choose a corpse or nothing instead of the hovered object. The hover follows
    // where it can, but the action uses decision.target even if the change is refused.
    if (decision.target != hovered_) SetHoveredEntity(decision.target);
    // Used without a null test below, which relies on Nothing having been decided when the context
    // was not ready.
    Game::GameObject* player = world_->LocalPlayer();
    if (decision.skill && decision.kind != InGame::ActionKind::Move && decision.kind != InGame::ActionKind::Interact) {
        // This only chooses a voice line; the skill is still sent when life or mana falls short.
        // Without a life component both count as 0.
        const InGame::ExpectedCost cost = InGame::ExpectSkillCost(*decision.skill);
        Game::Life* life = Game::GetLifeComponent(*player);
        const int32_t current = life != nullptr ? life->LifeOf().Current() : 0;
        const int32_t mana = life != nullptr ? life->Mana().Current() : 0;
        if (const std::wstring_view line = InGame::CostVoiceLine(cost, current, mana); !line.empty())
            PlayCharacterAudioEvent(line);
    }
    const Utility::Point at = WorldPoint(groundPoint_);
    // A new action starts a new round of idling, so OnIdle may note the next rest again.
    idleTold_ = false;
    idlePending_ = false;
    switch (decision.kind) {
    case InGame::ActionKind::Move:
        if (Game::Actor* actor = session_->LocalActor()) {
            uint16_t sequence = 0;
            // A move starts on the local actor first, and listeners hear of it only if it really
            // started.
            if (actor->StartActionAtLocation(MoveActionId & 0x3FFF, at, false, sequence))
                session_->LocalActionStarted.Invoke();
        }
        break;
    case InGame::ActionKind::Interact:
        if (decision.target != nullptr) {
            session_->StartInteraction(*decision.target);
            // Remembered so that a later press elsewhere can be told from another press on the
            // same object.
            interactionTarget_ = decision.target;
        }
        break;
    case InGame::ActionKind::SkillAtPoint:
        // No skill is sent as id 0, here and for a target; a skill on oneself needs a real one.
        session_->StartSkillAtLocation(decision.skill ? decision.skill->id : 0,
                                       {static_cast<float>(at.x), static_cast<float>(at.y)}, flags);
        break;
    case InGame::ActionKind::SkillOnTarget:
        if (decision.target != nullptr) session_->StartSkill(decision.skill ? decision.skill->id : 0, decision.target->Id(), flags);
        break;
    case InGame::ActionKind::SkillOnSelf:
        if (decision.skill) session_->StartSkill(decision.skill->id, player->Id(), flags);
        break;
    default: break;
    }
}

void InGameState::OnIdle()
{
    // The testing link learns where the character came to rest, once per action: the
    // actor may be done while its walk goes on.
    if (!idleTold_) idlePending_ = true;
    idleTold_ = true;
    // This is what repeats an action while its button is held. If the press acts again, both idle
    // flags are cleared, so the rest noted above is dropped.
    PerformPressedAction();
}

// A dead character stays silent, and so does one without a session.
void InGameState::PlayCharacterAudioEvent(std::wstring_view id)
{
    if (!session_ || lifeMode_ != Alive) return;
    voice_.PlayEvent(id, ClassNumber(), uiClock_);
}

void InGameState::WatchPlayer()
{
    // Registering twice is avoided by letting go of the earlier player first, so this may be
    // called again at any time.
    UnwatchPlayer();
    Game::GameObject* player = world_ ? world_->LocalPlayer() : nullptr;
    if (player == nullptr) return;
    // Kept even if the player or actor component is missing, so that OnObjectRemoved can still
    // recognise the object.
    watchedObject_ = player;
    watchedPlayer_ = dynamic_cast<Game::Player*>(player->GetComponent(Game::PlayerComponentType::ComponentName));
    if (watchedPlayer_ != nullptr) watchedPlayer_->AddListener(this);
    watchedActor_ = session_ ? session_->LocalActor() : nullptr;
    if (watchedActor_ != nullptr) watchedActor_->AddListener(this);
}

// Must run while the watched components still exist, as it calls them to unregister. The pointers
// are cleared afterwards, so a second call does nothing.
void InGameState::UnwatchPlayer()
{
    if (watchedPlayer_ != nullptr) watchedPlayer_->RemoveListener(this);
    if (watchedActor_ != nullptr) watchedActor_->RemoveListener(this);
    watchedPlayer_ = nullptr;
    watchedActor_ = nullptr;
    watchedObject_ = nullptr;
}

uint32_t InGameState::ClassNumber() const
{
    // Without a player no class column applies: the default file is heard.
    return watchedPlayer_ != nullptr && watchedPlayer_->CharacterClass() >= 0
               ? static_cast<uint32_t>(watchedPlayer_->CharacterClass())
               : 7;
}

uint32_t InGameState::Difficulty() const
{
    const Game::CurrentArea* area = world_ ? world_->GetCurrentArea() : nullptr;
    // Without an area the first difficulty is assumed, which still passes the range check in
    // OnQuestFlagsChanged.
    return area != nullptr ? area->difficultyIndex : 1;
}

void InGameState::OnLevelChanged(int32_t level)
{
    // A negative level is turned away before the conversion, which would make it a huge number.
    if (!session_ || lifeMode_ != Alive || level < 0) return;
    voice_.PlayLevelUp(static_cast<uint32_t>(level), ClassNumber(), uiClock_);
}

void InGameState::OnQuestFlagsChanged()
{
    if (watchedPlayer_ == nullptr) return;
    const uint32_t d = Difficulty();
    // Difficulties count from 1, so 0 is as invalid as a number above the count of flag sets.
    if (d < 1 || d > Game::Player::FlagSets) return;
    InGame::QuestFlagBlock block{};
    const Data::QuestFlagSet flags = watchedPlayer_->FlagSet(d);
    // Copies no more than the shorter of the two holds; the rest of the block stays zero.
    std::copy_n(flags.begin(), std::min(block.size(), flags.size()), block.begin());
    // With no living character to speak, the flags are handed over without class or clock.
    if (session_ && lifeMode_ == Alive) voice_.QuestFlagsChanged(d, block, ClassNumber(), uiClock_);
    else voice_.StoreQuestFlags(d, block);
}

void InGameState::OnObjectAdded(Game::GameObject& object)
{
    // Queued before the early returns below, so objects without life get labels too.
    if (UI::WorldLabels* labels = Labels(); labels != nullptr && UI::IsTargetableObject(&object))
        labels->QueueEntity(object);
    Game::GameObject* player = world_ ? world_->LocalPlayer() : nullptr;
    Game::Life* life = Game::GetLifeComponent(object);
    // Rare monsters are watched only if the player is already there when they are added.
    if (player == nullptr || life == nullptr || &object == player) return;
    const auto* magic = dynamic_cast<const Game::ObjectMagicProperties*>(
        object.GetComponent(Game::ComponentNames::ObjectMagicProperties));
    // A rare monster of another team.
    if (magic == nullptr || magic->Rarity() != 2 || (object.Team() & 0x7F) == (player->Team() & 0x7F)) return;
    life->AddListener(this);
    // The raw pointer is valid only until the object goes, so OnObjectRemoved or UnwatchMonsters
    // must take it out.
    watchedMonsters_.push_back(life);
}

// Drops each pointer this state keeps to the object, by comparing addresses. It has to happen
// while the object's components can still be reached, since listeners are removed and the
// highlight is cleared through them.
void InGameState::OnObjectRemoved(Game::GameObject& object)
{
    if (UI::WorldLabels* labels = Labels()) labels->RemoveEntity(object);
    // The server may take the player's own object while the session goes on; it is told
    // while the object is being destroyed, so it is known by its address.
    if (&object == watchedObject_) UnwatchPlayer();
    if (ui_) ui_->OnObjectRemoved(object);
    if (Game::Life* life = Game::GetLifeComponent(object)) {
        // Most objects with life were never watched, so the listener is removed only if the list
        // holds it.
        const auto watched = std::find(watchedMonsters_.begin(), watchedMonsters_.end(), life);
        if (watched != watchedMonsters_.end()) {
            life->RemoveListener(this);
            watchedMonsters_.erase(watched);
        }
    }
    if (&object == hovered_) SetHoveredEntity(nullptr);
    if (&object == interactionTarget_) interactionTarget_ = nullptr;
    if (&object == cameraTarget_) cameraTarget_ = nullptr;
}

void InGameState::OnDeath(Game::Life& life, uint32_t)
{
    Game::GameObject* player = world_ ? world_->LocalPlayer() : nullptr;
    // The line is for a lone player: with anyone in the party list it is not spoken.
    if (player == nullptr || !session_ || !session_->Party().members.empty()) return;
    const auto* monster = dynamic_cast<const Game::Positioned*>(&life.Object().GetPositioned());
    const auto* self = dynamic_cast<const Game::Positioned*>(&player->GetPositioned());
    if (monster == nullptr || self == nullptr) return;
    // Worked out in 64 bits, so that neither the differences nor their squares overflow. A monster
    // 69 and 92 units away gives 4761 + 8464 = 13225 and just counts.
    const int64_t dx = int64_t{monster->Position().x} - self->Position().x;
    const int64_t dy = int64_t{monster->Position().y} - self->Position().y;
    // Within 115 world units.
    if (dx * dx + dy * dy <= 13225) PlayCharacterAudioEvent(L"KillRare");
}

void InGameState::UnwatchMonsters()
{
    // Unregisters before the list is emptied, as the list is the only record of which lives are
    // being listened to.
    for (Game::Life* life : watchedMonsters_) life->RemoveListener(this);
    watchedMonsters_.clear();
}

}  // namespace States
