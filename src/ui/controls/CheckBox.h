// CheckBox: a two-state toggle drawn as an empty box with a tick over it while checked.
// RadioButton: a check box whose click unchecks every radio button of its group among
// its parent's children and leaves itself checked.
#pragma once

#include "ui/controls/ClickableFrame.h"

namespace UI {

class CheckBox : public ButtonBase {
public:
    CheckBox();
    ~CheckBox() override;

    std::unique_ptr<Control> Clone() const override;
    void DrawBorder(const DrawContext& context) override;
    void OnMouseDown(MouseEvent& event) override;
    void OnMouseUp(MouseEvent& event) override;
    void OnKeyDown(KeyEvent& event) override;
    void OnKeyUp(KeyEvent& event) override;
    void OnAnchored() override;

    virtual void OnCheckedChanged() { CheckedChanged.Invoke(); }
    // Nothing when unchanged; with notify the release click plays and the event runs.
    virtual void SetChecked(bool checked, bool notify);

    bool IsChecked() const { return checked; }
    // The box in absolute pixels: a square of the control's height at its left edge.
    const RectF& BoxRect() const { return box_; }
    const ImageReference& UncheckedImage() const { return unchecked_; }
    const ImageReference& CheckedImage() const { return checked_; }

    Utility::CallbackList<> CheckedChanged;
    // Read directly by owners.
    bool checked = false;

protected:
    CheckBox(const CheckBox& source);
    // The press of a click: shown, left button, inside.
    void Press(MouseEvent& event);
    void SetBoxImages(const std::wstring& unchecked, const std::wstring& checked);

private:
    ImageReference unchecked_;
    ImageReference checked_;
    RectF box_{};
};

class RadioButton : public CheckBox {
public:
    RadioButton();
    ~RadioButton() override;

    std::unique_ptr<Control> Clone() const override;
    void OnMouseDown(MouseEvent& event) override;
    void OnMouseUp(MouseEvent& event) override;
    void OnKeyDown(KeyEvent& event) override;
    void OnKeyUp(KeyEvent& event) override;
    void OnCheckedChanged() override { CheckedChanged.Invoke(); }

    // With both flags the group is unchecked first; the event runs even when unchanged.
    virtual void SetCheckedInGroup(bool checked, bool exclusive);

    int32_t GetGroup() const { return group_; }
    void SetGroup(int32_t group) { group_ = group; }

    // The radio button's own event; the check box's of the same name never runs.
    Utility::CallbackList<> CheckedChanged;

protected:
    RadioButton(const RadioButton& source);

private:
    // Every radio button of this group under the parent (the root frame without one),
    // this one included, set unchecked with its event.
    void UncheckGroup();
    void Toggle();

    int32_t group_ = 0;
};

}  // namespace UI
