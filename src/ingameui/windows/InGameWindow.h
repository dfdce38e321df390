// InGameWindow: the base of the smaller windows that float over the play area (purchase,
// sell, trade, reward, map receptacle, instance manager, report, terms of use,
// confirmation, waiting for trade). Its constructor builds up to four decorations: a
// tiled background, the Border2 border drawn around the outside of the window, a title
// bar of three art pieces under a large centre piece that rises 64 units above the
// window's top edge and carries the icon and the title, and a close button at the top
// right. Escape hides the window. Derived windows bind the close button themselves.
#pragma once

#include "ui/Frame.h"

#include <string>

namespace UI {

class AdvancedLabel;
class ButtonBase;
class Picture;

class InGameWindow : public Frame {
public:
    // An empty iconArt gives no icon. Art names the image definitions lack throw
    // Resource::Exception; what was built is released.
    InGameWindow(const std::wstring& title, const std::wstring& iconArt, bool withTitleBar, bool withCloseButton,
                 bool withBorder, bool withBackground);
    ~InGameWindow() override;

    // The title text in the title font, shrunk a point at a time (down to 10 points) until
    // it fits the label's width. Only for a window with a title bar.
    void SetTitle(const std::wstring& title);

    // Fires the key-down listeners; Escape then hides the window and is handled.
    void OnKeyDown(KeyEvent& event) override;

    // Null when the window was built without them.
    Picture* Centerpiece() const { return centerpiece_; }
    AdvancedLabel* TitleLabel() const { return titleLabel_; }
    Frame* TitleBar() const { return titleBar_; }
    ButtonBase* CloseButton() const { return closeButton_; }

    static constexpr float kCenterpieceRise = 64.0f;
    static constexpr float kTitleWidth = 243.0f;
    static constexpr float kTitleHeight = 42.0f;

private:
    Picture* centerpiece_ = nullptr;
    AdvancedLabel* titleLabel_ = nullptr;
    Frame* titleBar_ = nullptr;
    ButtonBase* closeButton_ = nullptr;
};

// "Art/2DArt/UIImages/" + name.
std::wstring UiArt(const wchar_t* name);

// The font of panel and window titles: the button face at 0.88 of the large size, fixed.
FontDescription InGameTitleFont();

// Gives the label the title font, shrunk a point at a time (down to 10 points) until the
// title fits the width, then the title.
void SetFittedTitle(AdvancedLabel& label, const std::wstring& title, float width);

// The Border2 border of panels and windows.
FrameBorder MakeInGameBorder();

// A generic button named `name` showing the three images (names under the UI image
// folder), sized to the normal one.
std::unique_ptr<ButtonBase> MakeImageButton(const std::wstring& name, const wchar_t* normal, const wchar_t* hover,
                                            const wchar_t* pressed);

// The close button of panels and windows: the generic button with the close art.
std::unique_ptr<ButtonBase> MakeInGameCloseButton();

// Places a pop-up box centred on x (unscaled units), with its bottom edge (`above`) or
// its top edge at y, shifted back onto the screen where it would leave it.
void PlaceBoxOnScreen(Frame& box, float x, float y, bool above);

// Whether a press lies in the control's screen rectangle (left and top edges inside,
// right and bottom edges outside).
bool PressInside(const Control& control, const MouseEvent& event);

}  // namespace UI
