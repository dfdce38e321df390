// The skill slot chooser: the grid of skill icons that opens above the skills bar when a
// slot is clicked. It lists every skill of the local player that has a level row, then a
// "Move only" and a "Clear this slot" entry; a press on an entry reports the choice and
// closes it. It fades in, closes on a press outside it or when it loses the focus while
// the mouse is not over it, and grows upwards from a fixed bottom edge.
#pragma once

#include "actions/ActionTable.h"
#include "ui/Frame.h"

#include <functional>
#include <memory>
#include <unordered_map>

namespace Actions {
class Skill;
}
namespace Network {
class InstanceSession;
}

namespace UI {

class SkillIcon;

class SkillSlotChooser : public Frame, public Actions::ActionTableListener {
public:
    static constexpr float kEntrySize = 96.0f;

    using ChosenCallback = std::function<void(std::shared_ptr<Actions::Skill>)>;
    using ClosedCallback = std::function<void()>;

    SkillSlotChooser();
    ~SkillSlotChooser() override;
    std::unique_ptr<Control> Clone() const override { return nullptr; }

    void SetSession(Network::InstanceSession* session);
    // Each replaces (and destroys) the previous callable.
    void SetCallbacks(ChosenCallback onChosen, ClosedCallback onClosed);

    void BeforeChange(Actions::ActionTable& table) override;
    void AfterChange(Actions::ActionTable& table) override;

    void Update(float now, float elapsed) override;
    void DrawBorder(const DrawContext&) override {}
    void OnVisibilityChanged() override;
    void OnMouseDown(MouseEvent& event) override;
    void OnFocusLost() override;

    // The entries in order (children of the chooser).
    std::vector<SkillIcon*> Entries() const;
    // The skill an entry stands for; null for none (or one gone).
    std::shared_ptr<Actions::Skill> EntrySkill(const SkillIcon& icon) const;
    float BottomLine() const { return bottomLine_; }
    // A press on an entry (any button): reports the entry's skill and hides.
    void OnEntryPressed(SkillIcon& icon);

private:
    void ClearEntries();
    void Rebuild(Actions::ActionTable& table);
    void Layout();
    SkillIcon& AddEntry();

    Network::InstanceSession* session_ = nullptr;
    Actions::ActionTable* boundTable_ = nullptr;
    float bottomLine_ = 0.0f;
    std::unordered_map<const SkillIcon*, std::weak_ptr<Actions::Skill>> entries_;
    ChosenCallback onChosen_;
    ClosedCallback onClosed_;
};

}  // namespace UI
