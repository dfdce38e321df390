// SkillIcon: the small clickable frame that shows a skill's icon and, over it, one
// coloured letter square per support gem linked to the skill. It can show a plain named
// interface image instead (the "Move only" and "Clear this slot" entries). It holds its
// skill through a weak reference and never keeps it alive.
#pragma once

#include "ui/Frame.h"
#include "ui/Geometry.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Actions {
class Skill;
}

namespace UI {

class SkillIcon : public Frame {
public:
    // One support square as drawn: its rectangle, fill (0: none) and letter.
    struct SupportSquare {
        RectF rect;
        uint32_t fill = 0;
        wchar_t letter = 0;
    };

    SkillIcon();
    explicit SkillIcon(std::weak_ptr<Actions::Skill> skill);
    ~SkillIcon() override;
    std::unique_ptr<Control> Clone() const override { return nullptr; }

    // Clears the image, keeps the reference and shows the skill's icon file (the icon
    // column of its active skill row) when it has one.
    void SetSkill(std::weak_ptr<Actions::Skill> skill);
    // Drops the skill and shows the named interface image.
    void SetImage(const std::wstring& artName);
    // Null once the skill is gone (or none was set).
    std::shared_ptr<Actions::Skill> GetSkill() const { return skill_.lock(); }

    void DrawBorder(const DrawContext& context) override;
    void DrawForeground(const DrawContext& context) override;
    void OnResized() override;
    void OnMouseDown(MouseEvent& event) override;
    void OnMouseUp(MouseEvent& event) override;

    // What DrawForeground draws: the squares of the supports with a letter, in order.
    std::vector<SupportSquare> SupportSquares() const;

    // Fired by a left press and release both inside the icon.
    Utility::CallbackList<Control*> Clicked;

private:
    std::weak_ptr<Actions::Skill> skill_;
};

// The fill of a support square by its granted effect's colour code: 1 red, 2 green,
// 3 blue, 4 white; any other code 0 (nothing drawn).
uint32_t SupportSquareColour(int32_t colourCode);

}  // namespace UI
