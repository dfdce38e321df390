// The character panel's strip of skill icons: one per skill of the player's action table
// that has a level row, eight in view with a scrollbar under them, the selected one
// framed. The selection is kept by skill id across rebuilds and reported through
// SelectionChanged; the panel points its "skill" rows at the selected skill.
#pragma once

#include "app/CallbackList.h"
#include "ui/Frame.h"

#include <cstdint>
#include <memory>
#include <unordered_map>

namespace Actions {
class ActionTable;
class Skill;
}  // namespace Actions

namespace UI {

class HorizontalLayout;
class Scrollbar;
struct ScrollEvent;

// The icon and the pop-up of a skill, which the HUD makes (its classes sit above the
// panels); without one the strip shows plain frames and no pop-up.
class SkillIconMaker {
public:
    virtual ~SkillIconMaker() = default;
    virtual std::unique_ptr<Control> MakeIcon(const std::shared_ptr<Actions::Skill>& skill) = 0;
    virtual std::unique_ptr<Control> MakePopup(const std::shared_ptr<Actions::Skill>& skill, float width) = 0;
};

class SkillSelector : public Frame {
public:
    static constexpr int32_t kVisibleIcons = 8;
    // Icon frames are 90 units wide with margins of 10: neighbours lie 100 apart.
    static constexpr float kIconStep = 100.0f;

    explicit SkillSelector(std::shared_ptr<SkillIconMaker> icons = nullptr);
    ~SkillSelector() override;
    std::unique_ptr<Control> Clone() const override { return nullptr; }

    void DrawBorder(const DrawContext& context) override;

    // Rebuilds the icons from the table (skills without a level row get none), keeps the
    // selection when its skill is still there (else the first), scrolls it into view and
    // selects it again. An empty strip selects nothing.
    void SetSkills(Actions::ActionTable* actions);
    // Frames the skill's icon and fires SelectionChanged when the table has the skill.
    void SelectSkill(uint16_t skillId);

    uint16_t SelectedSkill() const { return selectedSkill_; }
    int32_t IconCount() const { return static_cast<int32_t>(iconBySkill_.size()); }
    Control* IconOf(uint16_t skillId) const;
    Frame& SelectionFrame() const { return *selectionFrame_; }
    Scrollbar& Bar() const { return *scrollbar_; }
    HorizontalLayout& Strip() const { return *strip_; }

    Utility::CallbackList<std::shared_ptr<Actions::Skill>> SelectionChanged;

private:
    Frame* CreateSkillIcon(const std::shared_ptr<Actions::Skill>& skill);
    void OnIconClicked(Control* icon, MouseEvent* event);
    void OnScrolled(Scrollbar* bar, ScrollEvent* event);

    std::shared_ptr<SkillIconMaker> icons_;
    ImageReference background_;
    Frame* iconArea_ = nullptr;
    HorizontalLayout* strip_ = nullptr;
    std::unique_ptr<Frame> ownedSelectionFrame_;
    Frame* selectionFrame_ = nullptr;
    uint16_t selectedSkill_ = 0;
    std::unordered_map<uint16_t, Frame*> iconBySkill_;
    std::unordered_map<Control*, uint16_t> skillByIcon_;
    Actions::ActionTable* actions_ = nullptr;
    Scrollbar* scrollbar_ = nullptr;
};

}  // namespace UI
