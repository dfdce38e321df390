/*
 * Offers the local player's skills as a grid of icons and reports the one pressed. SetSession
 * subscribes to the player's action table, whose change notices empty and refill the grid. The
 * entries_ map ties each icon to a weak skill reference, and a press looks the skill up there,
 * runs the chosen callback and hides the chooser. Hiding runs the closed callback and drops both,
 * so SetCallbacks is needed before each opening.
 */
#include "ingameui/hud/SkillSlotChooser.h"

#include "actions/NameIds.h"
#include "actions/Skill.h"
#include "ingameui/hud/SkillIcon.h"
#include "ingameui/hud/SkillPopup.h"
#include "network/instance/InstanceSession.h"
#include "objects/Actor.h"
#include "ui/ImageReference.h"
#include "ui/UIRoot.h"
#include "ui/controls/Popup.h"

#include <algorithm>

namespace UI {

namespace {

// The caller receives ownership and hands it on to SetTooltipPart.
Popup* MakeText(const wchar_t* text)
{
    auto popup = std::make_unique<Popup>();
    popup->SetText(text);
    return popup.release();
}

}  // namespace

SkillSlotChooser::SkillSlotChooser()
{
    SetAcceptsFocus(true);
    SetMouseEnabled(true);
    SetAutoSize(true, true);
}

SkillSlotChooser::~SkillSlotChooser()
{
    // Withdraws the listener from the table, which would otherwise keep a pointer to this chooser.
    SetSession(nullptr);
    onChosen_ = nullptr;
    onClosed_ = nullptr;
}

// The previous session is still asked for its player here, so it must outlive this call. A session
// without a player is stored but binds nothing until SetSession is called again.
void SkillSlotChooser::SetSession(Network::InstanceSession* session)
{
    if (boundTable_ != nullptr) {
        ClearEntries();
        // Only the table of the player the session still has: a gone player took it along.
        Game::Actor* actor = session_ != nullptr ? session_->LocalActor() : nullptr;
        if (actor != nullptr && &actor->GetActionTable() == boundTable_) boundTable_->RemoveListener(this);
        boundTable_ = nullptr;
    }
    session_ = session;
    if (session_ == nullptr || session_->LocalActor() == nullptr) return;
    boundTable_ = &session_->LocalActor()->GetActionTable();
    boundTable_->AddListener(this);
    Rebuild(*boundTable_);
}

void SkillSlotChooser::SetCallbacks(ChosenCallback onChosen, ClosedCallback onClosed)
{
    onChosen_ = std::move(onChosen);
    onClosed_ = std::move(onClosed);
}

void SkillSlotChooser::BeforeChange(Actions::ActionTable&)
{
    ClearEntries();
}

void SkillSlotChooser::AfterChange(Actions::ActionTable& table)
{
    Rebuild(table);
}

void SkillSlotChooser::ClearEntries()
{
    // Deletes only icons recorded in entries_, so each AddEntry must be followed by an entry in
    // the map or its icon would stay behind.
    for (const auto& [icon, skill] : entries_) Children().Delete(const_cast<SkillIcon*>(icon));
    entries_.clear();
}

SkillIcon& SkillSlotChooser::AddEntry()
{
    auto icon = std::make_unique<SkillIcon>();
    SkillIcon* made = icon.get();
    Children().Append(icon.release());
    made->SetMouseEnabled(true);
    made->SetSize(kEntrySize, kEntrySize);
    // Uses the press, not Clicked, so any mouse button chooses at once. SkillIcon::OnMouseDown
    // carries on after this callback, so the icon must not be deleted during it.
    made->MouseDown.AddFixed([this](Control* control, MouseEvent*) { OnEntryPressed(static_cast<SkillIcon&>(*control)); });
    return *made;
}

void SkillSlotChooser::Rebuild(Actions::ActionTable& table)
{
    ClearEntries();
    if (session_ == nullptr) return;
    for (const std::shared_ptr<Actions::Skill>& skill : table.Skills()) {
        if (!skill || !skill->levelRow) continue;
        SkillIcon& icon = AddEntry();
        icon.SetSkill(skill);
        auto popup = std::make_unique<SkillPopup>(skill);
        // Holds back layout and stat lines for every pop-up until its tooltip is first shown.
        popup->SetRefreshPending(true);
        popup->SetWidth(920.0f);
        popup->SetBorderPosition(kBorderInside);
        icon.SetTooltipPart(1, popup.release());
        if (!skill->enabled) {
            // A disabled skill is only dimmed; it can still be chosen.
            icon.SetBrightness(0.3f);
            icon.SetSaturation(0.7f);
            if (icon.GetTooltipPart(0) == nullptr) {
                Popup* note = MakeText(L"[Skill can't be used with the equipped weapon(s)]");
                note->SetName(L"equip_disabled_note");
                icon.SetTooltipPart(0, note);
            }
        }
        entries_[&icon] = skill;
    }

    SkillIcon& move = AddEntry();
    move.SetTooltipPart(1, MakeText(L"Move only"));
    move.SetBackgroundImage(GetImageReference(L"Art/2DArt/UIImages/Skills/MoveOnly"));
    move.SetBackgroundDisplayType(kBackgroundStretch);
    const uint16_t moveId = table.FindSkillByActionType(Actions::NameId16("Move"));
    Actions::Skill* moveSkill = moveId != 0 ? table.FindById(moveId) : nullptr;
    // Without a move skill the entry still appears, but choosing it reports null, as "Clear this
    // slot" does.
    entries_[&move] = moveSkill != nullptr ? moveSkill->weak_from_this() : std::weak_ptr<Actions::Skill>();

    SkillIcon& clear = AddEntry();
    clear.SetTooltipPart(1, MakeText(L"Clear this slot"));
    clear.SetBackgroundImage(GetImageReference(L"Art/2DArt/UIImages/Skills/SkillClear"));
    clear.SetBackgroundDisplayType(kBackgroundStretch);
    entries_[&clear] = {};

    Layout();
}

void SkillSlotChooser::Layout()
{
    int32_t k = 0;
    Children().ForEach([&k](Control* child) {
        // Three to a row: entry 4 lands in column 1, row 1. Ten entries need (10 + 2) / 3 = 4
        // rows.
        child->SetPosition(kEntrySize * static_cast<float>(k % 3), kEntrySize * static_cast<float>(k / 3));
        ++k;
    });
    const int32_t rows = (k + 2) / 3;
    SetSize(kEntrySize * 3.0f, kEntrySize * static_cast<float>(rows));
    // The first layout takes the current Y as the bottom edge, 0 meaning not yet taken. Later
    // layouts move the top instead, so added rows grow upwards.
    if (bottomLine_ == 0.0f) bottomLine_ = GetY();
    SetY(bottomLine_ - GetHeight());
}

std::vector<SkillIcon*> SkillSlotChooser::Entries() const
{
    std::vector<SkillIcon*> icons;
    Children().ForEach([&icons](Control* child) {
        if (auto* icon = dynamic_cast<SkillIcon*>(child)) icons.push_back(icon);
    });
    return icons;
}

std::shared_ptr<Actions::Skill> SkillSlotChooser::EntrySkill(const SkillIcon& icon) const
{
    const auto found = entries_.find(&icon);
    return found != entries_.end() ? found->second.lock() : nullptr;
}

void SkillSlotChooser::OnEntryPressed(SkillIcon& icon)
{
    // The shared pointer keeps the skill alive while the callback runs.
    const std::shared_ptr<Actions::Skill> skill = EntrySkill(icon);
    // A local copy: the hide below drops the callbacks, possibly while one runs.
    if (ChosenCallback chosen = onChosen_) chosen(skill);
    SetVisible(false);
}

void SkillSlotChooser::Update(float now, float elapsed)
{
    Frame::Update(now, elapsed);
    // Fades in at 4 per unit of elapsed time: a step of 0.05 adds 0.2, so five steps reach full
    // opacity.
    if (GetOpacity() < 1.0f) SetOpacity(std::min(1.0f, GetOpacity() + elapsed * 4.0f));
}

void SkillSlotChooser::OnVisibilityChanged()
{
    VisibilityChanged.Invoke(this);
    if (IsVisible()) return;
    // Starts the next showing from transparent.
    SetOpacity(0.0f);
    if (ClosedCallback closed = onClosed_) closed();
    // Cleared after the call, so callbacks set from within the closed callback are dropped as
    // well.
    onClosed_ = nullptr;
    onChosen_ = nullptr;
}

void SkillSlotChooser::OnMouseDown(MouseEvent& event)
{
    // Presses inside are left to the icons; one outside closes the chooser.
    if (event.local.x >= 0.0f && event.local.x < GetWidth() && event.local.y >= 0.0f && event.local.y < GetHeight()) return;
    SetVisible(false);
}

void SkillSlotChooser::OnFocusLost()
{
    FocusLost.Invoke(this);
    UIRoot* root = GetRoot();
    const Control* hover = root != nullptr ? root->GetHover() : nullptr;
    // Losing focus to something inside, such as an icon, must not close the chooser. The walk
    // starts at the hovered control's parent, so hovering the chooser itself doesn't count.
    for (const Control* at = hover != nullptr ? hover->GetParent() : nullptr; at != nullptr; at = at->GetParent())
        if (at == this) return;
    SetVisible(false);
}

}  // namespace UI
