// The split stack window: asks how many items to take off a stack with a slider from 0
// to the stack size, the amount that stays on the left and the amount taken on the
// right, and sends the split when the tick button or Enter confirms a non-zero amount.
// It covers the screen, transparent, so that a click outside its box cancels it.
#pragma once

#include "ui/Frame.h"

#include <cstdint>
#include <memory>

namespace Network {
class InstanceSession;
}

namespace UI {

class ButtonBase;
class Label;
class Slider;
struct KeyEvent;

class TickDialog : public Frame {
public:
    static constexpr float kBoxWidth = 284.0f;
    static constexpr float kBoxHeight = 176.0f;
    static constexpr uint32_t kBoxColour = 0xFFAA9C7Fu;
    static constexpr int32_t kEnterKey = 13;
    static constexpr int32_t kFirstDigitKey = 48;
    static constexpr int32_t kLastDigitKey = 57;

    // Missing art throws Resource::Exception "Image resource doesn't exist".
    TickDialog();
    ~TickDialog() override;
    // One lives in the HUD: the window is not copied.
    std::unique_ptr<Control> Clone() const override { return nullptr; }

    // Null: confirming only hides the window.
    void SetSession(Network::InstanceSession* session) { session_ = session; }
    Network::InstanceSession* GetSession() const { return session_; }

    // Keeps the stack, sets the amount to 1 (0 for an empty stack), shows the window on
    // top of its siblings and gives the slider the keyboard focus.
    void Open(uint32_t inventoryId, uint32_t itemId, uint32_t stackSize);
    // The box's bottom edge centred on (x, y) in unscaled units, kept on the screen.
    void PlaceAt(float x, float y);
    // Message 39 with the amount when there is a session and the amount is not 0; hides
    // the window either way.
    void Confirm();
    // Enter confirms; a main-keyboard digit sets the amount (clamped to the stack);
    // every other key passes on unhandled.
    void OnSliderKey(Control* slider, KeyEvent* event);

    // A press outside the box hides the window without a request.
    void OnMouseDown(MouseEvent& event) override;

    int32_t Amount() const;
    uint32_t InventoryId() const { return inventoryId_; }
    uint32_t ItemId() const { return itemId_; }
    uint32_t StackSize() const { return stackSize_; }
    Frame& Box() const { return *box_; }
    Slider& AmountSlider() const { return *slider_; }
    Label& RemainderLabel() const { return *remainderLabel_; }
    Label& AmountLabel() const { return *amountLabel_; }
    ButtonBase& TickButton() const { return *tickButton_; }

private:
    void RefreshLabels();
    void OnValueChanged();
    void OnTickClicked(Control*);

    Network::InstanceSession* session_ = nullptr;
    Frame* box_ = nullptr;
    ButtonBase* tickButton_ = nullptr;
    Label* remainderLabel_ = nullptr;
    Label* amountLabel_ = nullptr;
    Slider* slider_ = nullptr;
    uint32_t inventoryId_ = 0;
    uint32_t itemId_ = 0;
    uint32_t stackSize_ = 0;
};

}  // namespace UI
