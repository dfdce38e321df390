// The two full-screen questions of the options panel over a darkened screen. The keep
// dialog ("revert_screen") says that display settings are being applied, then asks
// whether to keep them and reverts by itself when a 15-second countdown on the UI clock
// runs out; one update never takes more than a second off it, so a long frame (a
// device reset) cannot skip the question. The discard dialog asks whether to save the
// options' changes. Neither changes a setting: their owners react to their events.
#pragma once

#include "app/CallbackList.h"
#include "ui/Frame.h"

#include <array>
#include <string>

namespace UI {
class Button;
class Label;
}

namespace Settings {

// The frame both dialogs are: the whole screen, black at alpha 200, taking the focus
// and the mouse, with a tiled, bordered body centred in it.
class OptionsDialog : public UI::Frame {
public:
    void OnScreenResized(UI::ScreenSize size) override;

    UI::Frame* Body() const { return body_; }
    // Shows the dialog and gives it the keyboard focus when it is in a root.
    void ShowFocused();

protected:
    OptionsDialog(float bodyWidth, float bodyHeight, const std::array<std::wstring, 8>& border);

private:
    void CoverScreen();

    UI::Frame* body_ = nullptr;
};

class KeepDisplaySettingsDialog : public OptionsDialog {
public:
    static constexpr float kCountdownSeconds = 15.0f;

    KeepDisplaySettingsDialog();
    ~KeepDisplaySettingsDialog() override;

    // "Applying display settings." with no buttons and no countdown; shown and focused.
    void ShowApplying();
    // The question with both buttons and a countdown of 15 seconds.
    void AskToKeep();
    void Update(float now, float elapsed) override;

    void Keep();
    void Revert();

    float Countdown() const { return countdown_; }
    UI::Button* KeepButton() const { return keep_; }
    UI::Button* RevertButton() const { return revert_; }
    UI::Label* Message() const { return message_; }
    UI::Label* CountdownLabel() const { return countdownLabel_; }

    Utility::CallbackList<> Kept;
    Utility::CallbackList<> Reverted;

private:
    void OnKeepClicked(UI::Control*) { Keep(); }
    void OnRevertClicked(UI::Control*) { Revert(); }
    void OnKey(UI::Control*, UI::KeyEvent* event);
    void SetButtonsShown(bool shown);

    UI::Button* keep_ = nullptr;
    UI::Button* revert_ = nullptr;
    UI::Label* message_ = nullptr;
    UI::Label* countdownLabel_ = nullptr;
    float countdown_ = 0.0f;
};

class DiscardChangesDialog : public OptionsDialog {
public:
    DiscardChangesDialog();
    ~DiscardChangesDialog() override;

    // Owners add their handlers to the buttons' Clicked after the dialog's own, which
    // hides it.
    UI::Button* SaveButton() const { return save_; }
    UI::Button* DontSaveButton() const { return dontSave_; }
    UI::Label* Message() const { return message_; }

private:
    void Hide(UI::Control*) { SetVisible(false); }
    void OnKey(UI::Control*, UI::KeyEvent* event);

    UI::Button* save_ = nullptr;
    UI::Button* dontSave_ = nullptr;
    UI::Label* message_ = nullptr;
};

}  // namespace Settings
