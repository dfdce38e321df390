// The character panel's skill strip.
#include "ingameui/panels/SkillSelector.h"

#include "actions/ActionTable.h"
#include "actions/Skill.h"
#include "ingameui/windows/WindowConstants.h"
#include "ui/DrawHelpers.h"
#include "ui/ImageReference.h"
#include "ui/controls/LayoutFrames.h"
#include "ui/controls/Scrollbar.h"

#include <map>
#include <utility>

namespace UI {

namespace {

constexpr const wchar_t* kBackground = L"Art/2DArt/UIImages/CharacterPanel/SkillSelectorBackground";
constexpr const wchar_t* kSelectedFrame = L"Art/2DArt/UIImages/CharacterPanel/SkillSelectorSelectedFrame";
constexpr const wchar_t* kIconBackground = L"Art/2DArt/UIImages/Items/Background2x2";
// Together with the 10 unit side margin set in CreateSkillIcon this gives the 100 units of
// kIconStep, so a change to the size needs the same change there or scrolling stops landing on
// icon edges.
constexpr float kIconSize = 90.0f;
constexpr float kPopupWidth = 920.0f;

}  // namespace

SkillSelector::SkillSelector(std::shared_ptr<SkillIconMaker> icons)
    : icons_(std::move(icons)), background_(GetImageReference(kBackground))
{
    SetMouseEnabled(true);
    auto bar = std::make_unique<Scrollbar>();
    // The plain pointer is taken before release() gives the scrollbar to the child list, and every
    // later use goes through it.
    scrollbar_ = bar.get();
    Children().Append(bar.release());
    scrollbar_->SetArrowStyle(kScrollbarHorizontal);
    scrollbar_->SetWidth(background_.Width());
    // A step is one icon.
    scrollbar_->step = 1;
    scrollbar_->Scrolled.Add(this, &SkillSelector::OnScrolled);

    iconArea_ = AppendNew<Frame>(*this);
    iconArea_->SetClip(true);
    // The area is inset by 44 at each side and 12 at top and bottom, hence the 88 and 24 taken off
    // its size.
    iconArea_->SetPosition(44.0f, 12.0f);
    iconArea_->SetSize(background_.Width() - 88.0f, background_.Height() - 24.0f);
    strip_ = AppendNew<HorizontalLayout>(*iconArea_);
    strip_->SetAutoSize(true, true);
    strip_->SetMouseEnabled(true);

    ownedSelectionFrame_ = std::make_unique<Frame>();
    selectionFrame_ = ownedSelectionFrame_.get();
    // Kept here whichever icon holds it: deleting an icon never deletes it.
    selectionFrame_->SetOwnedByParent(false);
    const ImageReference frame = GetImageReference(kSelectedFrame);
    selectionFrame_->SetBackgroundImage(frame);
    selectionFrame_->SetSize(frame.Width(), frame.Height());

    SetSize(background_.Width(), background_.Height() + scrollbar_->GetHeight());
    scrollbar_->SetPosition(0.0f, background_.Height());
}

SkillSelector::~SkillSelector()
{
    scrollbar_->Scrolled.Remove(this, &SkillSelector::OnScrolled);
    // Members are destroyed before the base class, so without this the selection frame would be
    // deleted while an icon still lists it as a child.
    if (Control* holder = selectionFrame_->GetParent()) holder->Children().Remove(selectionFrame_);
}

void SkillSelector::DrawBorder(const DrawContext& context)
{
    DrawImageAt(context, background_, 0.0f, 0.0f);
}

Control* SkillSelector::IconOf(uint16_t skillId) const
{
    const auto found = iconBySkill_.find(skillId);
    return found != iconBySkill_.end() ? found->second : nullptr;
}

void SkillSelector::SetSkills(Actions::ActionTable* actions)
{
    actions_ = actions;
    // The frame comes off its icon before the icons are removed. SelectSkill then finds it without
    // a parent and puts it on one of the new icons.
    if (Control* holder = selectionFrame_->GetParent()) holder->Children().Remove(selectionFrame_);
    while (strip_->Children().Count() > 0) strip_->Children().RemoveAt(strip_->Children().Count() - 1);
    strip_->SetSize(1.0f, 1.0f);
    // Both maps hold pointers to the icons just removed, so they are emptied together.
    iconBySkill_.clear();
    skillByIcon_.clear();

    std::map<uint16_t, int32_t> positions;
    uint16_t firstShowable = 0;
    if (actions_ != nullptr)
        for (const std::shared_ptr<Actions::Skill>& skill : actions_->Skills()) {
            if (skill == nullptr || !skill->levelRow) continue;
            if (positions.empty()) firstShowable = skill->id;
            // The map's size is read before the new key goes in, so the first skill gets position
            // 0, the second 1.
            positions[skill->id] = static_cast<int32_t>(positions.size());
            Frame* icon = CreateSkillIcon(skill);
            iconBySkill_[skill->id] = icon;
            skillByIcon_[icon] = skill->id;
        }

    const auto count = static_cast<int32_t>(positions.size());
    scrollbar_->SetRange(0, count);
    scrollbar_->SetPageSize(kVisibleIcons, 0);
    scrollbar_->SetPosition(0);
    // The selected id is left as it was, so a later table that has the skill selects it again.
    if (count == 0) return;
    if (!positions.contains(selectedSkill_)) selectedSkill_ = firstShowable;
    // A repeated id takes the map's size as its new position, which can equal count, so it is held
    // to the last one. Counting from scroll position 0, selected 10 with eight in view scrolls to
    // 10 - 8 + 1 = 3, which shows 3 to 10.
    const int32_t selected = std::min(positions[selectedSkill_], count - 1);
    if (selected < scrollbar_->position) scrollbar_->SetPosition(selected);
    else if (selected >= scrollbar_->position + kVisibleIcons) scrollbar_->SetPosition(selected - kVisibleIcons + 1);
    ScrollEvent event;
    // Called by hand so that OnScrolled moves the strip to the position just set; it returns early
    // if the strip is already there.
    scrollbar_->Scrolled.Invoke(scrollbar_, &event);
    SelectSkill(selectedSkill_);
}

// The id is stored even when no icon has it; the frame then stays where it is. The event depends
// on the table alone, so a skill without an icon can still be reported, and selecting the same
// skill again reports it again.
void SkillSelector::SelectSkill(uint16_t skillId)
{
    selectedSkill_ = skillId;
    const auto icon = iconBySkill_.find(skillId);
    if (icon != iconBySkill_.end() && selectionFrame_->GetParent() != icon->second) {
        if (Control* holder = selectionFrame_->GetParent()) holder->Children().Remove(selectionFrame_);
        icon->second->Children().Append(selectionFrame_);
        selectionFrame_->CentreInParent();
    }
    if (actions_ == nullptr) return;
    // shared_from_this needs an object already held by a shared_ptr, which the table's Skills()
    // list provides.
    if (Actions::Skill* skill = actions_->FindById(skillId)) SelectionChanged.Invoke(skill->shared_from_this());
}

Frame* SkillSelector::CreateSkillIcon(const std::shared_ptr<Actions::Skill>& skill)
{
    Frame* frame = AppendNew<Frame>(*strip_);
    frame->SetSize(kIconSize, kIconSize);
    frame->SetBackgroundImage(GetImageReference(kIconBackground));
    frame->SetMargin(10.0f, 10.0f, 0.0f, 10.0f);
    frame->SetMouseEnabled(true);
    frame->MouseDown.Add(this, &SkillSelector::OnIconClicked);
    // Without an icon maker the frame stays empty but can still be clicked, as the handler is
    // already added.
    if (icons_ != nullptr) {
        if (std::unique_ptr<Control> icon = icons_->MakeIcon(skill)) {
            Control* shown = icon.release();
            frame->Children().Append(shown);
            shown->CentreInParent();
        }
        if (std::unique_ptr<Control> popup = icons_->MakePopup(skill, kPopupWidth))
            frame->SetTooltipPart(1, popup.release());
    }
    return frame;
}

void SkillSelector::OnIconClicked(Control* icon, MouseEvent*)
{
    const auto found = skillByIcon_.find(icon);
    if (found != skillByIcon_.end()) SelectSkill(found->second);
}

// Scroll position 3 puts the strip at x = -300, which brings the fourth icon to the left edge. An
// anchored strip is left where it is.
void SkillSelector::OnScrolled(Scrollbar*, ScrollEvent*)
{
    if (strip_->GetAnchorMode() != kAnchorNone) return;
    const float x = -static_cast<float>(scrollbar_->position) * kIconStep;
    if (strip_->GetX() == x) return;
    strip_->SetX(x);
}

}  // namespace UI
