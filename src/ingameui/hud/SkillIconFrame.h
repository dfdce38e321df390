// SkillIconFrame: the frame that stands for a skill by its icon, holding the skill
// through a weak reference so that a skill the player loses is not kept alive by it.
#pragma once

#include "ui/Frame.h"

#include <memory>

namespace Actions {
class Skill;
}

namespace UI {

// Only holds the skill for now: it does not draw the skill's icon yet.
class SkillIconFrame : public Frame {
public:
    explicit SkillIconFrame(std::weak_ptr<Actions::Skill> skill) : skill_(std::move(skill)) {}
    std::unique_ptr<Control> Clone() const override { return nullptr; }

    // Null once the skill is gone.
    std::shared_ptr<Actions::Skill> GetSkill() const { return skill_.lock(); }

private:
    std::weak_ptr<Actions::Skill> skill_;
};

}  // namespace UI
