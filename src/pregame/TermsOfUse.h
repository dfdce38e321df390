// The terms-of-use window of the login screen: a scrollable terms text that has to be read
// to its end before "I Agree" and "I Disagree" enable, a notice above it and a close button
// that defers the choice. The window reports agreement, or disagreement and deferral alike,
// through its two events.
#pragma once

#include "app/CallbackList.h"
#include "ingameui/windows/InGameWindow.h"
#include "ui/Frame.h"

#include <memory>
#include <string>

namespace UI {
class AdvancedLabel;
class InvitationNotice;
class Label;
class ScrollableFrame;
class VerticalLayout;
}  // namespace UI

namespace States {

class TermsOfUsePanel : public UI::Frame {
public:
    static constexpr float kTextWidth = 1800.0f;
    static constexpr float kTextHeight = 1000.0f;
    static constexpr uint32_t kTextBackground = 0x64000000u;

    TermsOfUsePanel();
    ~TermsOfUsePanel() override;

    std::unique_ptr<UI::Control> Clone() const override { return nullptr; }
    // Enables both buttons once the text has been scrolled to its end.
    void Update(float now, float elapsed) override;

    // A new text, shown from the top, unread: both buttons disabled.
    void SetText(const std::wstring& text);
    bool IsReadToEnd() const { return readToEnd_; }

    UI::ScrollableFrame& TextFrame() const { return *textFrame_; }
    UI::AdvancedLabel& Text() const { return *text_; }
    UI::InvitationNotice& Buttons() const { return *buttons_; }

    Utility::CallbackList<> Agreed;
    Utility::CallbackList<> Disagreed;

private:
    UI::VerticalLayout* content_ = nullptr;
    UI::ScrollableFrame* textFrame_ = nullptr;
    UI::AdvancedLabel* text_ = nullptr;
    UI::InvitationNotice* buttons_ = nullptr;
    bool readToEnd_ = false;
};

class TermsOfUseWindow : public UI::InGameWindow {
public:
    static constexpr const wchar_t* Notice =
        L"You must agree to the terms of use before you can play Duskreach. Please read them carefully.\n"
        L"When you have read all the way to the bottom of the agreement, the agree and disagree options will enable.";

    TermsOfUseWindow();
    ~TermsOfUseWindow() override;

    std::unique_ptr<UI::Control> Clone() const override { return nullptr; }
    // Input stops at the window: none reaches the screen below, and the window's own
    // input events stay silent.
    void OnDoubleClick(UI::MouseEvent& event) override { event.handled = true; }
    void OnMouseDown(UI::MouseEvent& event) override { event.handled = true; }
    void OnMouseUp(UI::MouseEvent& event) override { event.handled = true; }
    void OnMouseMove(UI::MouseEvent& event) override { event.handled = true; }
    void OnMouseEnter(UI::MouseEvent& event) override { event.handled = true; }
    void OnMouseLeave(UI::MouseEvent& event) override { event.handled = true; }
    void OnMouseWheel(UI::MouseEvent& event) override { event.handled = true; }
    void OnKeyDown(UI::KeyEvent& event) override { event.handled = true; }
    void OnKeyUp(UI::KeyEvent& event) override { event.handled = true; }

    // Where the content starts: under the title bar.
    float ContentTop() const;
    TermsOfUsePanel& Panel() const { return *panel_; }
    UI::Label& NoticeLabel() const { return *notice_; }

    Utility::CallbackList<> Agreed;
    // Also fired by the close button ("Decide later").
    Utility::CallbackList<> Disagreed;

private:
    UI::Label* notice_ = nullptr;
    TermsOfUsePanel* panel_ = nullptr;
};

}  // namespace States
