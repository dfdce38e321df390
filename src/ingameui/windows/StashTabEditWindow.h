// The stash tab edit window: a "Name" box, a palette of 27 colours with a swatch of the
// chosen one, a tick that applies and a close button that cancels, for one customisable
// stash tab. Typing or picking reports the edited name and colour at once so that the
// tab shows them; applying renames (91) and recolours (92) the tab on the server;
// cancelling reports the stored name and colour again. It covers the screen,
// transparent, so that a press outside its box cancels it.
#pragma once

#include "app/CallbackList.h"
#include "ui/Frame.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

namespace Network {
class InstanceSession;
struct StashTabRecord;
}  // namespace Network

namespace UI {

class ButtonBase;
class ColourPalette;
class TextBox;
struct KeyEvent;

// The palette's colours after its first swatch, which is the default tab colour.
inline constexpr std::array<uint32_t, 26> kStashTabColours{
    0xFF590000u, 0xFF730055u, 0xFF2C0059u, 0xFF000080u, 0xFF004D00u, 0xFF638000u, 0xFFFFAA00u, 0xFF323232u, 0xFFBF5E00u,
    0xFFBF0000u, 0xFFCC009Au, 0xFF5A00B3u, 0xFF0000FFu, 0xFF00BF00u, 0xFFBFF500u, 0xFFFFD500u, 0xFF888888u, 0xFFFFBF80u,
    0xFFFF8080u, 0xFFFF80DFu, 0xFFC080FFu, 0xFF80B3FFu, 0xFF80FF80u, 0xFFF0FF80u, 0xFFFFFF99u, 0xFFDDDDDDu,
};

// The value of "$defaultTabColour" (0 when the constant is missing).
uint32_t DefaultStashTabColour();

class StashTabEditWindow : public Frame {
public:
    static constexpr uint16_t kNoTab = 0xFFFF;
    static constexpr uint32_t kLongestName = 31;
    static constexpr int32_t kEnterKey = 13;
    static constexpr float kNameBoxWidth = 500.0f;
    static constexpr float kNameBoxHeight = 41.0f;
    static constexpr uint32_t kColourRowBackground = 0xFF3C3C3Cu;

    // Missing art throws Resource::Exception "Image resource doesn't exist".
    StashTabEditWindow();
    ~StashTabEditWindow() override;
    // One lives in the HUD: the window is not copied.
    std::unique_ptr<Control> Clone() const override { return nullptr; }

    void SetSession(Network::InstanceSession* session) { session_ = session; }
    Network::InstanceSession* GetSession() const { return session_; }

    // Fills the window from the session's tab and shows it above its siblings with the
    // whole name selected. Nothing without a session or for a tab it does not have.
    void OpenForTab(int32_t position, uint16_t tabIndex);
    // The box's top edge centred on (x, y) in unscaled units, kept on the screen.
    void PlaceAt(float x, float y);
    // Renames (a name of at most 31 characters) and recolours the tab (the default
    // colour as 0), then hides. Nothing without a session or a known tab.
    void Apply();
    // Reports the stored name and colour again, then hides. Nothing without a session
    // or a known tab.
    void Cancel();

    // A press outside the box cancels.
    void OnMouseDown(MouseEvent& event) override;

    // (tab index, position, name, colour) to show on the tab.
    Utility::CallbackList<uint16_t, int32_t, std::wstring, uint32_t> tabEdited;

    uint16_t TabIndex() const { return tabIndex_; }
    int32_t Position() const { return position_; }
    Frame& Box() const { return *box_; }
    TextBox& NameBox() const { return *nameBox_; }
    ColourPalette& Palette() const { return *palette_; }
    Frame& Preview() const { return *preview_; }
    ButtonBase& TickButton() const { return *tickButton_; }
    ButtonBase& CloseButton() const { return *closeButton_; }

private:
    // The session's tab being edited, or null.
    const Network::StashTabRecord* EditedTab() const;
    void OnNameChanged(Control*);
    void OnColourPicked(uint32_t colour);
    void OnNameKey(Control*, KeyEvent* event);

    Network::InstanceSession* session_ = nullptr;
    Frame* box_ = nullptr;
    TextBox* nameBox_ = nullptr;
    ButtonBase* tickButton_ = nullptr;
    ButtonBase* closeButton_ = nullptr;
    ColourPalette* palette_ = nullptr;
    Frame* preview_ = nullptr;
    uint16_t tabIndex_ = kNoTab;
    int32_t position_ = 0;
};

}  // namespace UI
