// The bases of the in-game panels and windows. InGamePanel is a frame with a title bar
// (icon, title and close button) over a body frame that holds the panel's content;
// Close, which the close button calls, fires the close listeners, and the panel's owner
// hides it from there. InGameWindow is the smaller frame of the game's windows: an
// optional title bar with its close button, border and background. Neither keeps a
// place on the screen of its own yet: the HUD owner's panel slots place them.
#pragma once

#include "ui/Frame.h"

#include <string>

namespace UI {

class Button;
class Label;
class Picture;

class InGamePanel : public Frame {
public:
    static constexpr float kWidth = 960.0f;
    static constexpr float kHeight = 1080.0f;
    static constexpr float kTitleBarHeight = 50.0f;

    // The base's further arguments (0, 0, 1 and two empty texts for every panel built so
    // far) choose features no panel uses yet.
    InGamePanel(const std::wstring& title, const std::wstring& iconArt);
    ~InGamePanel() override;

    // Fires the close listeners; the panel itself stays as it is.
    virtual void Close();

    Frame* TitleBar() const { return titleBar_; }
    Frame* Body() const { return body_; }
    Button* CloseButton() const { return closeButton_; }
    Label* TitleLabel() const { return titleLabel_; }
    Picture* Icon() const { return icon_; }

    // Raised by Close with the panel.
    Event CloseListeners;

private:
    void OnCloseClicked(Control*) { Close(); }

    Frame* titleBar_ = nullptr;
    Frame* body_ = nullptr;
    Button* closeButton_ = nullptr;
    Label* titleLabel_ = nullptr;
    Picture* icon_ = nullptr;
};

class InGameWindow : public Frame {
public:
    static constexpr float kTitleBarHeight = 40.0f;

    // `subtitle` is shown beside the title; each flag adds its part.
    InGameWindow(const std::wstring& title, const std::wstring& subtitle, bool titleBar, bool closeButton,
                 bool border, bool background);
    ~InGameWindow() override;

    // Null when the window was made without them.
    Frame* TitleBar() const { return titleBar_; }
    Button* CloseButton() const { return closeButton_; }
    Label* TitleLabel() const { return titleLabel_; }
    // Where a window places its content: under the title bar's bottom edge.
    float ContentTop() const;

    void OnResized() override;

private:
    Frame* titleBar_ = nullptr;
    Button* closeButton_ = nullptr;
    Label* titleLabel_ = nullptr;
};

}  // namespace UI
