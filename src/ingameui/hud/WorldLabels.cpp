// The world-object labels: which show, where they stand, and hovering through them.
#include "ingameui/hud/WorldLabels.h"

#include "ingame/ClientWorld.h"
#include "ingameui/hud/InGameUI.h"
#include "ingameui/items/ItemPicture.h"
#include "ingameui/items/WorldObjectPopup.h"
#include "ingameui/windows/LabelPredicates.h"
#include "network/instance/InstanceSession.h"
#include "objects/GameObject.h"
#include "objects/Life.h"
#include "objects/Player.h"
#include "objects/Positioned.h"
#include "objects/types/ComponentLookup.h"
#include "objects/components/StatelessComponents.h"
#include "objects/components/WorldItem.h"
#include "platform/System.h"
#include "renderer/Camera.h"
#include "scripting/Render.h"
#include "scripting/Targetable.h"
#include "settings/GameConfig.h"
#include "settings/options/OptionsUi.h"
#include "ui/ControlTypes.h"
#include "ui/ScreenPlace.h"
#include "ui/UIManager.h"
#include "ui/UIRoot.h"
#include "ui/controls/Label.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <exception>

namespace UI {

namespace {

// Gives targetable objects without life a label and keeps it standing over them. Objects wait in a
// queue until FlushPending makes their labels; Update then places the visible ones, hands ground
// item labels near the screen to the layout, and removes labels whose object is going. A hover
// notice raises the object's label into the panel layer, shows its item panel, or both, and the
// next notice undoes that. The label map, the owners vector and its index describe the same
// labels, so they must change together.
Game::WorldItem* WorldItemOf(const Game::GameObject& object)
{
    return dynamic_cast<Game::WorldItem*>(object.GetComponent(Game::WorldItemType::ComponentName));
}

bool IsAreaTransition(const Game::GameObject& object)
{
    return object.GetComponent(Game::ComponentNames::AreaTransition) != nullptr;
}

bool TargetableOff(const Game::Targetable* targetable)
{
    // A missing component counts as off, just like one whose flag is clear.
    return targetable == nullptr || !targetable->targetable;
}

bool TargetableOff(const Game::GameObject& object)
{
    return TargetableOff(Game::GetTargetableComponent(object));
}

// Where a label stands in the world: the object's drawn place at its height, raised by
// its selection height unless it is an area transition.
const Game::Positioned* PositionedOf(const Game::GameObject& object)
{
    // Null when the object's place is of another type; LabelPoint then uses the origin.
    return dynamic_cast<const Game::Positioned*>(&object.GetPositioned());
}

Platform::D3DXVECTOR3 LabelPoint(const Game::Positioned* positioned, const Game::Render& render, bool raise)
{
    const Utility::PointF at = positioned != nullptr ? positioned->Drawn() : Utility::PointF{0.0f, 0.0f};
    float z = render.CurrentHeight();
    // Raising subtracts, as z grows downwards: height 0 and selection height 80 give -80.
    if (raise) z -= render.SelectionHeight();
    return {at.x, at.y, z};
}

// The label's screen position: the projected point less the anchor offset, floored and
// scaled.
PointF StandingPoint(Platform::D3DXVECTOR2 projected, PointF anchor, PointF scale)
{
    // With a point at x 400, an anchor of 50.7 and scale 0.5, x becomes 400 - 50 * 0.5 = 375.
    return {projected.x - std::floor(anchor.x) * scale.x, projected.y - std::floor(anchor.y) * scale.y};
}

void StandAt(Control& label, Platform::D3DXVECTOR2 projected, PointF anchor)
{
    label.SetScreenPosition(StandingPoint(projected, anchor, label.GetScale()));
}

void ShowAs(Control& label, LabelState state)
{
    label.SetVisible(state.visible);
    label.SetMouseEnabled(state.mouse);
}

}  // namespace

// --- ObjectNameLabel ---

ObjectNameLabel::ObjectNameLabel(const std::wstring& text)
{
    AddTypeId(TypeId);
    SetFont(Settings::ConstantFont(L"$fontNameSmallcaps", L"$globalFontSizeNormal"));
    SetBackgroundColour(kBackground);
    auto label = std::make_unique<AdvancedLabel>();
    text_ = label.get();
    // The child list owns the label from here on; text_ only points to it.
    Children().Append(label.release());
    text_->SetFont(GetFont());
    text_->SetForegroundColour(kTextColour);
    text_->SetAutoSize(true, true);
    text_->SetText(text);
    text_->SetY(0.0f);
    text_->SetHorizontalAnchor(kAnchorCentre, 0.0f);
    Fit();
}

void ObjectNameLabel::Fit()
{
    // Text is measured only under a screen: a label fits once it has its place.
    text_->AutoSizeToChildren(true, true);
    // Leaves 15 units at either side, so a text 80 wide makes a label 110 wide. The anchor is
    // applied afterwards because centring depends on this new width.
    SetSize(text_->GetWidth() + 30.0f, text_->GetHeight());
    text_->ApplyHorizontalAnchor();
}

void ObjectNameLabel::SetHighlighted(bool highlighted)
{
    SetBackgroundColour(highlighted ? kHighlightBackground : kBackground);
}

bool IsTargetableObject(const Game::GameObject* object)
{
    return object != nullptr && !object->PendingRemoval() && Game::GetTargetableComponent(*object) != nullptr &&
           Game::GetLifeComponent(*object) == nullptr;
}

// --- WorldLabels ---

WorldLabels::WorldLabels()
{
    // The panel layer is appended second, so what stands in it is hit before the labels of the
    // label layer.
    for (Frame** layer : {&labelLayer_, &panelLayer_}) {
        auto made = std::make_unique<Frame>();
        *layer = made.get();
        Children().Append(made.release());
        (*layer)->SetAutoSpan(true, true);
        (*layer)->SetPropagateProperties(false);
    }
    try {
        Settings::GameConfig& config = Settings::GameConfig::Instance();
        SetDisplayMode(static_cast<int32_t>(config.GetGroundItemDescriptions()));
        config.SettingChanged.Add(this, &WorldLabels::OnSettingChanged);
        // Set last, so that the destructor takes off the handler only if it was really added.
        settingsBound_ = true;
    } catch (const std::exception&) {
        // Without settings the mode stays "full" and no setting changes.
        SetDisplayMode(1);
    }
}

WorldLabels::~WorldLabels()
{
    if (settingsBound_) {
        try {
            Settings::GameConfig::Instance().SettingChanged.Remove(this, &WorldLabels::OnSettingChanged);
        } catch (const std::exception&) {
        }
    }
    // Binding to nothing takes the hover handler off the state and deletes the labels.
    Bind(nullptr, nullptr, nullptr);
}

bool WorldLabels::IsLabelSuppressed(const Game::GameObject* entity, const Network::InstanceSession* session)
{
    // The qualifier picks the free function; without it the member would call itself.
    return UI::IsLabelSuppressed(entity, session);
}

Control* WorldLabels::LabelOf(const Game::GameObject& object) const
{
    const auto found = labels_.find(&object);
    return found != labels_.end() ? found->second : nullptr;
}

Control* WorldLabels::PanelOf(const Game::GameObject& object) const
{
    const auto found = panels_.find(&object);
    return found != panels_.end() ? found->second : nullptr;
}

const WorldLabels::Owner* WorldLabels::OwnerOf(const Control* label) const
{
    const auto found = ownerIndex_.find(label);
    // The pointer leads into the vector, so it holds only until a label is added or forgotten.
    return found != ownerIndex_.end() ? &owners_[found->second] : nullptr;
}

void WorldLabels::ForgetOwner(const Control* label)
{
    const auto found = ownerIndex_.find(label);
    if (found == ownerIndex_.end()) return;
    const size_t index = found->second;
    ownerIndex_.erase(found);
    // The last label takes the place of the one that goes.
    if (index + 1 != owners_.size()) {
        owners_[index] = owners_.back();
        // With labels A, B, C and A forgotten, C moves to place 0. Its index must follow, or it
        // would still say 2, past the end after the pop.
        ownerIndex_[owners_[index].label] = index;
    }
    owners_.pop_back();
}

void WorldLabels::ClearAll()
{
    // These point at controls and objects the lines below let go of, so they are cleared with
    // them.
    raised_ = nullptr;
    shownPanel_ = nullptr;
    hovered_ = nullptr;
    labels_.clear();
    owners_.clear();
    ownerIndex_.clear();
    panels_.clear();
    // Both layers are emptied, as a raised label stands in the panel layer among the item panels.
    for (Frame* layer : {labelLayer_, panelLayer_}) layer->Children().DeleteAllOfType(kAnyControlType, true);
    pending_.clear();
    layout_ = LabelLayout();
}

void WorldLabels::Bind(InGameStateLink* state, Network::InstanceSession* session, Renderer::PerspectiveCamera* camera)
{
    // The handler has to come off the old state before state_ is replaced.
    if (state_ != nullptr)
        if (Utility::CallbackList<>* event = state_->HoveredEntityEvent()) event->Remove(this, &WorldLabels::OnHoveredEvent);
    state_ = state;
    session_ = session;
    camera_ = camera;
    // The labels keep pointers to the previous session's objects and must not outlive the change.
    ClearAll();
    if (state_ != nullptr)
        if (Utility::CallbackList<>* event = state_->HoveredEntityEvent()) event->Add(this, &WorldLabels::OnHoveredEvent);
    if (session_ == nullptr) return;
    // Objects already awake are only queued here; their labels are made at the next flush.
    session_->World().GetObjectManager().ForEachAwake([this](Game::GameObject& object) {
        if (IsTargetableObject(&object)) QueueEntity(object);
    });
}

void WorldLabels::QueueEntity(Game::GameObject& object)
{
    // An object may be queued twice, since CreateLabel passes over one that has a label.
    pending_.push_back(&object);
}

void WorldLabels::FlushPending()
{
    // Oldest first. Objects that turn out to get no label, such as those without a render
    // component, leave the queue as well.
    while (!pending_.empty()) {
        Game::GameObject* object = pending_.front();
        CreateLabel(*object);
        pending_.pop_front();
    }
}

void WorldLabels::CreateLabel(Game::GameObject& object)
{
    if (object.PendingRemoval() || labels_.count(&object) != 0) return;
    Game::Render* render = Game::GetRenderComponent(object);
    if (render == nullptr) return;
    Game::WorldItem* ground = WorldItemOf(object);
    // A ground object that holds no item has nothing to name and gets no label.
    if (ground != nullptr && ground->Item() == nullptr) return;
    Control* label = ground != nullptr ? CreateItemLabel(object) : CreateNamedLabel(object);
    if (label == nullptr) return;
    label->MouseMove.Add(this, &WorldLabels::OnLabelMouseMove);
    label->MouseLeave.Add(this, &WorldLabels::OnLabelMouseLeave);
    label->MouseDown.Add(this, &WorldLabels::OnLabelMouseDown);
    labels_[&object] = label;
    // The size before the push is the new label's place: the third label gets index 2. This must
    // be recorded before PlaceLabel below, which finds the owner through it.
    ownerIndex_[label] = owners_.size();
    owners_.push_back({label,
                       &object,
                       ground,
                       render,
                       PositionedOf(object),
                       Game::GetTargetableComponent(object),
                       dynamic_cast<const WorldObjectPopup*>(label),
                       IsAreaTransition(object),
                       IsSmallChest(&object)});
    // Hit testing takes the last child first: other labels win where they overlap.
    if (ground != nullptr) labelLayer_->Children().Add(0, label);
    // The first placing used the label's centre and always raised it. With the owner recorded,
    // area transitions are left unraised and popups stand by their name row.
    PlaceLabel(*label);
    ApplyLabelState(object, *label);
}

Control* WorldLabels::CreateNamedLabel(Game::GameObject& object)
{
    const Game::Render& render = *Game::GetRenderComponent(object);
    auto made = std::make_unique<ObjectNameLabel>(render.DisplayText());
    ObjectNameLabel* label = made.get();
    labelLayer_->Children().Append(made.release());
    label->Fit();
    if (camera_ != nullptr)
        StandAt(*label, camera_->WorldToScreen(LabelPoint(PositionedOf(object), render, true)),
                {label->GetWidth() * 0.5f, label->GetHeight() * 0.5f});
    return label;
}

Control* WorldLabels::CreateItemLabel(Game::GameObject& object)
{
    Game::WorldItem& ground = *WorldItemOf(object);
    auto made = std::make_unique<WorldObjectPopup>(session_, *ground.Item());
    WorldObjectPopup* popup = made.get();
    labelLayer_->Children().Append(made.release());
    // Laid out again under the screen, where its text can be measured.
    popup->Rebuild();

    const uint32_t now = Platform::TickCount();
    const Game::GameObject* local = session_->World().LocalPlayer();
    // Without a local player the id is 0, so a running allocation counts as another player's.
    const uint32_t localId = local != nullptr ? local->Id() : 0;
    // The signed difference survives the tick count's wrap: an end of 100 seen at 100 ticks before
    // the wrap gives 200, still running.
    const bool running = static_cast<int32_t>(ground.AllocationEnd() - now) > 0;
    if (ground.AllocatedTo() != 0 && running && ground.AllocatedTo() != localId) {
        // Another player's: named when the area knows that player (plain text, never
        // markup).
        for (const Network::InstanceSession::AreaPlayer& entry : session_->AreaPlayers())
            if (entry.player != nullptr && static_cast<const Game::GameObject&>(entry.player->Owner()).Id() == ground.AllocatedTo()) {
                // When no area player matches, the popup is given no allocation at all.
                popup->SetAllocation(entry.player->Name(), &ground, false, now);
                break;
            }
    } else {
        // Covers items that are unallocated, whose allocation has run out, or that are the local
        // player's own.
        const Game::Player* player = session_->World().LocalPlayerComponent();
        popup->SetAllocation(player != nullptr ? player->Name() : std::wstring(), &ground, true, now);
    }
    popup->ApplyAutoLayout();
    if (camera_ != nullptr)
        StandAt(*popup, camera_->WorldToScreen(LabelPoint(PositionedOf(object), *Game::GetRenderComponent(object), true)),
                {popup->GetWidth() * 0.5f, popup->GetHeight() * 0.5f});

    std::unique_ptr<ItemPreview> preview = CreateItemPreview(session_, *ground.Item(), true, false);
    ItemPreview* panel = preview.get();
    panelLayer_->Children().Append(preview.release());
    panel->SetHorizontalAnchor(kAnchorInsideRight, panel->GetAnchorOffset());
    // A lone child is already first, so the move matters from two children on; it keeps the panel
    // ahead of a raised label in the list.
    if (panelLayer_->Children().Count() >= 2) panelLayer_->Children().Add(0, panel);
    panels_[&object] = panel;
    // The panel stays hidden until its object is hovered, and never takes the mouse from what lies
    // under it.
    panel->SetMouseEnabled(false);
    panel->SetVisible(false);
    return popup;
}

void WorldLabels::PlaceLabel(Control& label)
{
    if (const Owner* owner = OwnerOf(&label)) PlaceLabel(*owner, label);
}

void WorldLabels::PlaceLabel(const Owner& owner, Control& label)
{
    // Every label stands in one of the two layers.
    PlaceLabel(owner, label, ScreenPlaceOf(*label.GetParent()), label.GetScale());
}

void WorldLabels::PlaceLabel(const Owner& owner, Control& label, const ScreenPlace& layer, PointF scale)
{
    // In these cases the label keeps its last place.
    if (owner.object->PendingRemoval() || camera_ == nullptr || owner.render == nullptr) return;
    const Platform::D3DXVECTOR2 projected =
        camera_->WorldToScreen(LabelPoint(owner.positioned, *owner.render, !owner.transition));
    // A popup is hung by its name row, so the name stands at the object however many other rows
    // there are; other labels are centred on the point.
    const PointF anchor = owner.popup != nullptr ? owner.popup->GetNameRowCentre()
                                                 : PointF{label.GetWidth() * 0.5f, label.GetHeight() * 0.5f};
    SetScreenPositionUnder(label, StandingPoint(projected, anchor, scale), layer, scale);
}

void WorldLabels::ApplyLabelState(Game::GameObject& object, Control& label)
{
    // For a single label. Update and Refresh gather the inputs once and use the overload below.
    ApplyLabelState(object, label, CurrentLabelRuleInputs(session_));
}

void WorldLabels::ApplyLabelState(Game::GameObject& object, Control& label, const LabelRuleInputs& inputs)
{
    ShowAs(label, LabelStateOf(object, inputs, showAll_));
}

void WorldLabels::SetLabelHighlight(Control& label, bool highlighted)
{
    if (auto* popup = dynamic_cast<WorldObjectPopup*>(&label)) popup->SetHighlighted(highlighted);
    else if (auto* named = dynamic_cast<ObjectNameLabel*>(&label)) named->SetHighlighted(highlighted);
}

void WorldLabels::Update(float now, float elapsed)
{
    Frame::Update(now, elapsed);
    if (session_ == nullptr) return;
    // Done first, so that new labels take part in this same update.
    FlushPending();

    // Removal reorders owners_, so the loop below only notes the objects. Those beyond the array's
    // size are met again in a later update.
    std::array<Game::GameObject*, kMaxRemovalsPerUpdate> doomed{};
    size_t doomedCount = 0;
    const auto collect = [&](Game::GameObject* object) {
        // The hovered object can be found both here and in the loop, so each object is noted once.
        if (doomedCount < doomed.size() &&
            std::find(doomed.begin(), doomed.begin() + static_cast<long>(doomedCount), object) ==
                doomed.begin() + static_cast<long>(doomedCount))
            doomed[doomedCount++] = object;
    };

    if (hovered_ != nullptr) {
        if (hovered_->PendingRemoval() || TargetableOff(*hovered_)) {
            collect(hovered_);
        } else {
            // The hovered object's raised label is placed and given to the layout here, since the
            // loop skips it.
            PlaceHovered();
            if (raised_ != nullptr)
                if (Game::WorldItem* ground = WorldItemOf(*hovered_)) layout_.UpdateLabelOf(ground, *raised_);
        }
    }

    // The settings, keys and clock every label's rule reads, once for all of them.
    const LabelRuleInputs inputs = CurrentLabelRuleInputs(session_);
    const float width = GetWidth(), height = GetHeight();
    const UIManager& manager = GetUIManager();
    // The margin is a share of this control's size, so labels just beyond the edge still push
    // others aside. A margin of 0.1 and a width of 1000 would reach from -100 to 100 past the
    // right edge.
    const RectF screen{-kScreenMargin * width, -kScreenMargin * height,
                       static_cast<float>(manager.ScreenWidth()) + kScreenMargin * width,
                       static_cast<float>(manager.ScreenHeight()) + kScreenMargin * height};
    // The labels all stand in the label layer, which nothing below moves: its place is
    // found once for all of them.
    const ScreenPlace layer = ScreenPlaceOf(*labelLayer_);
    // By index, as a label's rule may hover another object, which is given a label then.
    for (size_t i = 0; i < owners_.size(); ++i) {
        // A copy, because a label added during the loop can move the vector's storage.
        const Owner owner = owners_[i];
        // A hidden label is passed over, so this loop never shows it again; Refresh does so when
        // its rule allows.
        if (!owner.label->IsVisible()) continue;
        Control& shown = *owner.label;
        Game::GameObject* object = owner.object;
        Game::WorldItem* ground = owner.ground;
        const bool inLayer = shown.GetParent() == labelLayer_;
        // While an item's allocation runs, its label keeps the state it has. The others are judged
        // anew, and one hidden by that needs no place.
        if (inLayer && !IsItemAllocationRunning(ground, inputs.localPlayerId, inputs.now)) {
            ShowAs(shown, LabelStateOf(*object, ground, owner.smallChest, inputs, showAll_));
            if (!shown.IsVisible()) continue;
        }
        if (raised_ != nullptr && object == hovered_) continue;
        if (object->PendingRemoval() || TargetableOff(owner.targetable)) {
            collect(object);
            continue;
        }
        // Every label stands in one of the two layers.
        const ScreenPlace place = inLayer ? layer : ScreenPlaceOf(*shown.GetParent());
        const PointF scale = shown.GetScale();
        PlaceLabel(owner, shown, place, scale);
        // Only ground item labels are spread out by the layout; the others stay exactly at their
        // object.
        if (ground == nullptr) continue;
        const RectF rect = ScreenRectUnder(shown, place, scale);
        if (screen.right > rect.left && screen.bottom > rect.top && rect.right >= screen.left && rect.bottom >= screen.top)
            layout_.UpdateLabelOf(ground, shown);
    }
    // RemoveEntity also takes the labels out of the layout, so this must come before Layout works
    // on them.
    for (size_t i = 0; i < doomedCount; ++i) RemoveEntity(*doomed[i]);
    layout_.Layout();
}

void WorldLabels::PlaceHovered()
{
    if (raised_ != nullptr && hovered_ != nullptr) PlaceLabel(*raised_);
    // Keeps the bottom edge fixed whatever the height. A bottom of 600, height 200 and scale 0.5
    // give floor(600 - 100) = 500 on screen, or 1000 in the panel's own units. The lower bound
    // avoids dividing by a scale of 0.
    if (shownPanel_ != nullptr)
        shownPanel_->SetY(std::floor(panelBottom_ - shownPanel_->GetHeight() * shownPanel_->GetScale().y) /
                          std::max(shownPanel_->GetScale().y, 1e-6f));
}

void WorldLabels::LowerRaisedLabel()
{
    if (raised_ == nullptr) return;
    labelLayer_->Children().Append(raised_);
    // Hovering forced the label visible, so the rule decides again. This needs hovered_ still set,
    // which is why callers clear it only afterwards.
    if (hovered_ != nullptr) ApplyLabelState(*hovered_, *raised_);
    SetLabelHighlight(*raised_, false);
    raised_ = nullptr;
}

void WorldLabels::OnLabelMouseMove(Control* label, MouseEvent* event)
{
    const Owner* owner = OwnerOf(label);
    if (state_ == nullptr || event == nullptr || owner == nullptr) return;
    state_->SetHoveredEntity(owner->object);
    state_->SetCursorPosition(*event);
}

void WorldLabels::OnLabelMouseLeave(Control*, MouseEvent* event)
{
    if (state_ == nullptr || event == nullptr) return;
    state_->SetHoveredEntity(nullptr);
    state_->SetCursorPosition(*event);
}

void WorldLabels::OnLabelMouseDown(Control*, MouseEvent* event)
{
    // A press on a label is passed on as a press in the world.
    if (state_ != nullptr && event != nullptr) state_->OnWorldMouseDown(*event);
}

void WorldLabels::OnHoveredEvent()
{
    OnHoveredEntityChanged(state_ != nullptr ? state_->HoveredEntity() : nullptr);
}

void WorldLabels::OnHoveredEntityChanged(Game::GameObject* object)
{
    if (session_ == nullptr) return;
    // The previous hover is undone first, even when the same object is reported again.
    if (raised_ != nullptr) {
        LowerRaisedLabel();
        hovered_ = nullptr;
    }
    if (shownPanel_ != nullptr) {
        shownPanel_->SetVisible(false);
        shownPanel_ = nullptr;
    }
    // Also needed when only a panel was shown and no label was raised.
    hovered_ = nullptr;
    if (object == nullptr || !IsTargetableObject(object)) return;
    // The hover may come before the object was ever queued, so its label is made at once.
    if (labels_.count(object) == 0) QueueEntity(*object);
    FlushPending();
    Control* label = LabelOf(*object);
    if (label == nullptr) return;
    // Set only now that a label exists; an object without one leaves nothing hovered.
    hovered_ = object;
    if (descriptionPanels_)
        if (Control* panel = PanelOf(*object)) shownPanel_ = panel;
    if (shownPanel_ != nullptr) {
        shownPanel_->SetVisible(true);
        PlaceHovered();
    }
    // In mode 0 the label alone is raised; in mode 1 an item shows just its panel, while an object
    // without a panel still has its label raised; in mode 2 an item gets both.
    if (labelWithPanel_ || shownPanel_ == nullptr) {
        raised_ = label;
        panelLayer_->Children().Append(label);
        // The raised label takes the mouse only while all labels are shown and the item can be
        // picked up.
        label->SetMouseEnabled(showAll_ && !IsWorldItemPickupBlocked(object));
        label->SetVisible(true);
        SetLabelHighlight(*label, true);
    }
    // A label hidden until now was not placed by Update, so its place may be old.
    if (!showAll_ || UI::IsLabelSuppressed(object, session_)) PlaceHovered();
}

void WorldLabels::Refresh()
{
    const LabelRuleInputs inputs = CurrentLabelRuleInputs(session_);
    // Walks a copy of the list, as applying a rule may hover another object and move labels
    // between the layers.
    for (Control* child : std::vector<Control*>(labelLayer_->Children().List())) {
        if (const Owner* owner = OwnerOf(child)) ApplyLabelState(*owner->object, *child, inputs);
    }
    // The raised label stands in the panel layer, out of the loop's reach, and is handled on its
    // own below.
    if (raised_ == nullptr || hovered_ == nullptr) return;
    const bool panelRule = labelWithPanel_ || descriptionPanels_;
    if (UI::IsLabelSuppressed(hovered_, session_)) {
        raised_->SetVisible(false);
        if (shownPanel_ != nullptr && shownPanel_->IsVisible() && panelRule) shownPanel_->SetVisible(false);
    } else {
        raised_->SetVisible(true);
        if (shownPanel_ != nullptr && panelRule) shownPanel_->SetVisible(true);
        PlaceHovered();
    }
}

void WorldLabels::SetShowAll(bool showAll)
{
    showAll_ = showAll;
    // Waiting objects get their labels first, so that Refresh judges them with the rest.
    FlushPending();
    Refresh();
    UIRoot* root = GetRoot();
    if (root == nullptr) return;
    const PointF mouse = root->GetCursorPosition();
    // Labels may have appeared or gone under a resting cursor, so the hover is worked out again
    // without waiting for the mouse to move.
    root->SetMousePosition(mouse);
    root->UpdateHover();
    Control* over = root->GetHover();
    const Owner* owner = OwnerOf(over);
    if (owner == nullptr || state_ == nullptr) return;
    const PointF scale = over->GetScale();
    MouseEvent event;
    event.window = mouse;
    const PointF at = over->GetScreenPosition();
    // The label's position is in its own unscaled units, so the mouse is divided first: mouse 300,
    // scale 0.5 and position 400 give 600 - 400 = 200.
    event.local = {mouse.x / scale.x - at.x, mouse.y / scale.y - at.y};
    state_->SetHoveredEntity(owner->object);
    state_->SetCursorPosition(event);
}

void WorldLabels::SetDisplayMode(int32_t mode)
{
    // Mode 1 shows item panels alone, mode 2 panels with the raised label; any other value shows
    // no panels.
    descriptionPanels_ = mode == 1 || mode == 2;
    labelWithPanel_ = mode == 2;
    if (!descriptionPanels_ && shownPanel_ != nullptr) {
        shownPanel_->SetVisible(false);
        shownPanel_ = nullptr;
    }
    // Mode 1 shows an item's panel in place of its raised label, so that label goes back. Labels
    // of other objects have no panel and stay raised.
    if (mode == 1 && raised_ != nullptr && hovered_ != nullptr && WorldItemOf(*hovered_) != nullptr) LowerRaisedLabel();
}

void WorldLabels::OnSettingChanged(const std::wstring& section, const std::wstring& key)
{
    if (section != L"UI") return;
    if (key == L"ground_item_descriptions") {
        // If the settings cannot be read, the mode stays as it was.
        try {
            SetDisplayMode(static_cast<int32_t>(Settings::GameConfig::Instance().GetGroundItemDescriptions()));
        } catch (const std::exception&) {
        }
    } else if (key == L"filter_white_items") {
        Refresh();
    }
}

void WorldLabels::RemoveEntity(Game::GameObject& object)
{
    // An object queued twice (by the world's walk and its arrival) leaves the queue whole.
    const auto kept = std::remove(pending_.begin(), pending_.end(), &object);
    if (kept != pending_.end()) {
        pending_.erase(kept, pending_.end());
        return;
    }
    if (&object == hovered_) {
        // A raised label is a child of the panel layer and must be deleted there. Its map entry
        // goes too, so the general case below does not find it again.
        if (raised_ != nullptr && raised_->GetParent() == panelLayer_) {
            ForgetOwner(raised_);
            labels_.erase(&object);
            // The layout lets go of the label before it is deleted, or it would keep a dangling
            // pointer.
            if (Game::WorldItem* ground = WorldItemOf(object)) layout_.RemoveLabelOf(ground);
            panelLayer_->Children().Delete(raised_);
        }
        raised_ = nullptr;
        // The panel itself is still in the map and is deleted at the end.
        shownPanel_ = nullptr;
        hovered_ = nullptr;
    }
    if (const auto found = labels_.find(&object); found != labels_.end()) {
        Control* label = found->second;
        labels_.erase(found);
        ForgetOwner(label);
        if (Game::WorldItem* ground = WorldItemOf(object)) layout_.RemoveLabelOf(ground);
        labelLayer_->Children().Delete(label);
    }
    // Only ground items have a panel, so for other objects nothing is found.
    if (const auto found = panels_.find(&object); found != panels_.end()) {
        Control* panel = found->second;
        panels_.erase(found);
        panelLayer_->Children().Delete(panel);
    }
}

}  // namespace UI
