// One node of the passive skill graph on the passive skill screen: the node's icon cut
// to a disc inside frame art chosen by its kind and its state for the bound character,
// glows, a tooltip with the node's name, stat lines and call to action, and a click.
#pragma once

#include "actions/CharacterPassiveSkills.h"
#include "app/CallbackList.h"
#include "ui/Frame.h"
#include "ui/ImageReference.h"

#include <string>
#include <vector>

namespace UI {

class Popup;

// The texts of the node tooltip's call to action.
namespace PassiveButtonTexts {
inline constexpr wchar_t kClickToAllocate[] = L"\n\n<dodgerblue>{Click to allocate}";
inline constexpr wchar_t kRequirementsNotMet[] = L"\n\n<red>{Requirements not met}";
inline constexpr wchar_t kUnallocated[] = L"\n\nUnallocated";
}  // namespace PassiveButtonTexts

class PassiveSkillButton : public Frame {
public:
    static constexpr int32_t kTypeId = 33;

    PassiveSkillButton(const Actions::PassiveSkillNode& node, const std::vector<std::wstring>& descriptionLines);
    ~PassiveSkillButton() override;
    std::unique_ptr<Control> Clone() const override { return nullptr; }

    // State, frame and tooltip for the allocation (null: no character).
    void Refresh(const Actions::CharacterPassiveSkills* passives);
    void SetCanAllocateGlow(bool on);

    void DrawBorder(const DrawContext& context) override;
    void OnMouseDown(MouseEvent& event) override;
    void OnMouseUp(MouseEvent& event) override;

    const Actions::PassiveSkillNode& Node() const { return *node_; }
    bool IsAllocated() const { return allocated_; }
    bool CanAllocate() const { return canAllocate_; }
    bool GlowOn() const { return glowOn_; }
    bool NoCharacter() const { return noCharacter_; }
    // The frame drawn: the normal, can-allocate or active art; null before a refresh.
    const ImageReference* CurrentFrame() const { return currentFrame_; }
    const ImageReference& FrameArt(int32_t index) const { return frames_[size_t(index)]; }
    const ImageReference& AllocatedGlow() const { return allocatedGlow_; }
    // The tooltip text of the last refresh; empty for decoration.
    std::wstring TooltipText() const;

    // Fired with the button on a left press and release inside it.
    Utility::CallbackList<Control*> Clicked;

private:
    bool Inside(const MouseEvent& event) const;

    const Actions::PassiveSkillNode* node_;
    const std::vector<std::wstring>* descriptionLines_;
    ImageReference icon_;
    std::array<ImageReference, 3> frames_;  // normal, can allocate, active
    ImageReference allocatedGlow_;
    ImageReference canAllocateGlow_;
    const ImageReference* currentFrame_ = nullptr;
    Popup* tooltip_ = nullptr;
    bool allocated_ = false, canAllocate_ = false, glowOn_ = false, noCharacter_ = false;
    bool pressed_ = false;
};

}  // namespace UI
