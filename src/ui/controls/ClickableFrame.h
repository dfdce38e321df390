// Pressable controls. ClickableFrame follows the mouse and the Enter key through three
// states (normal, hover, pressed), plays a click sound on press and release, raises
// Clicked (repeatedly while held when auto repeat is on) and can pulse its brightness.
// ButtonBase draws one set of three images per state, stretched, tiled or as left,
// middle and right parts, turned by quarter turns. Button adds a lower-cased caption in
// a child rich-text label named "label".
#pragma once

#include "Resource/ResourceManager.h"
#include "ui/Frame.h"
#include "ui/ControlInterfaces.h"

#include <array>
#include <string>

namespace Audio {
class SoundResource;
}

namespace UI {

class AdvancedLabel;

enum ButtonState : int32_t { kButtonNormal = 0, kButtonHover = 1, kButtonPressed = 2 };
// The slot of SetButtonImage: the same numbers as the states.
using ButtonImageSlot = int32_t;
enum ButtonDrawMode : int32_t { kDrawModeStretched = 0, kDrawModeTiled = 1, kDrawModeThreeImages = 2 };

// The click sounds every button plays, and the one resource manager the button family
// keeps them in (made on first use, gone at exit).
inline constexpr const wchar_t* kClickDownSound = L"Audio/Sound Effects/UI/click_02_down.ogg";
inline constexpr const wchar_t* kClickUpSound = L"Audio/Sound Effects/UI/click_02_up.ogg";
Resource::ResourceManager& ButtonSoundManager();
// Destroys the button sounds no control holds, so that the next button loads them for
// the audio device then in force (tests and tools that change devices).
void DiscardUnheldButtonSounds();
// A sound of the button family's manager; a file that cannot be read is reported through
// the error callback and no sound comes back (the button stays silent).
Resource::Handle<Audio::SoundResource> LoadButtonSound(const std::wstring& path);
// Plays a sound at the listener; nothing for an empty handle or a closed device.
void PlayClickSound(const Resource::Handle<Audio::SoundResource>& sound);

// What buttons and labels do after being enabled or disabled: a saturation of 1 or 0
// (disabled controls draw without colour).
void SaturateForEnabled(Control& control);

class ClickableFrame : public Frame {
public:
    ClickableFrame();
    ~ClickableFrame() override;

    std::unique_ptr<Control> Clone() const override { return std::unique_ptr<Control>(new ClickableFrame(*this)); }
    void Update(float now, float elapsed) override;
    void SetEnabled(bool enabled) override;
    void OnVisibilityChanged() override;
    void OnEnabledChanged() override;
    void OnMouseDown(MouseEvent& event) override;
    void OnMouseUp(MouseEvent& event) override;
    void OnMouseEnter(MouseEvent& event) override;
    void OnMouseLeave(MouseEvent& event) override;
    void OnKeyDown(KeyEvent& event) override;
    void OnKeyUp(KeyEvent& event) override;
    void OnCaptureLost() override;

    virtual void OnStateChanged() {}
    virtual void OnClicked() { Clicked.Invoke(this); }

    ButtonState GetState() const { return state_; }
    bool IsRepeating() const { return repeating_; }

    Event Clicked;
    // Owners set these directly.
    bool auto_repeat = false;
    float repeat_interval = 0.3f;
    bool pulse = false;
    Resource::Handle<Audio::SoundResource> press_sound;
    Resource::Handle<Audio::SoundResource> release_sound;

protected:
    ClickableFrame(const ClickableFrame& source);
    void SetState(ButtonState state) { state_ = state; }
    // Back to Normal with the repeat timers cleared; OnStateChanged is not called.
    void ResetPress();
    // Ends this control's capture without telling it (its state was just decided).
    void EndOwnCapture();

private:
    ButtonState state_ = kButtonNormal;
    bool repeating_ = false;
    float repeat_start_time_ = 0.0f;
    float next_repeat_time_ = 0.0f;
    bool endingCapture_ = false;
};

// Left, middle and right image of one state.
struct ButtonImageSet {
    ImageReference left;
    ImageReference middle;
    ImageReference right;
};

class ButtonBase : public ClickableFrame {
public:
    // With default art the nine generic button images are set and the height follows
    // the normal middle image.
    explicit ButtonBase(bool defaultArt);
    ~ButtonBase() override;

    std::unique_ptr<Control> Clone() const override { return std::unique_ptr<Control>(new ButtonBase(*this)); }
    void DrawBackground(const DrawContext& context) override;

    // Slot 0 normal, 1 hover, 2 pressed (others: nothing); the name's image becomes the
    // middle image of the slot, an empty name clears it.
    void SetButtonImage(const std::wstring& name, ButtonImageSlot slot);
    const ButtonImageSet& Images(ButtonState state) const;
    ButtonImageSet& Images(ButtonState state);

    // 0 none, 1 half turn, 2 three quarter turns, 3 quarter turn.
    int32_t rotation = 0;
    int32_t draw_mode = kDrawModeStretched;

protected:
    ButtonBase(const ButtonBase& source) = default;

private:
    ButtonImageSet normal_images_;
    ButtonImageSet pressed_images_;
    ButtonImageSet hover_images_;
};

class Button : public ButtonBase {
public:
    // With default art: a "Button"; without: an "ImageButton" (the same class).
    explicit Button(bool defaultArt = true);
    ~Button() override;

    std::unique_ptr<Control> Clone() const override { return std::unique_ptr<Control>(new Button(*this)); }
    void OnResized() override;
    void OnFontChanged() override;
    void AutoSizeToChildren(bool width, bool height) override;
    void OnAutoSizeChanged() override;
    TextInterface* GetTextInterface() override { return &text_; }
    TextAlignInterface* GetTextAlignInterface() override { return &textAlign_; }

    // The caption: set lower-cased (ASCII letters only).
    std::wstring GetText() const;
    void SetText(const std::wstring& text);
    AdvancedLabel* Label() const { return label_; }
    uint32_t GetTextGlowColour() const { return text_glow_colour_; }
    // Keeps the label vertically centred (nothing while the button sizes its height).
    void CentreLabel(Control* = nullptr);

    // Left, top, right, bottom; owners set it directly.
    Insets label_padding;

protected:
    Button(const Button& source);

private:
    class Text final : public TextInterface {
    public:
        explicit Text(Button& button) : button_(button) {}
        std::wstring GetText() const override { return button_.GetText(); }
        void SetText(const std::wstring& text) override { button_.SetText(text); }

    private:
        Button& button_;
    };
    class Align final : public TextAlignInterface {
    public:
        explicit Align(Button& button) : button_(button) {}
        void SetTextAlign(int32_t align) override;
        int32_t GetTextAlign() const override;

    private:
        Button& button_;
    };

    Text text_{*this};
    Align textAlign_{*this};
    AdvancedLabel* label_ = nullptr;
    uint32_t text_glow_colour_ = 0;
};

}  // namespace UI
