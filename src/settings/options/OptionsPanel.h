// The "Options" panel: four pages (Graphics, Sound, UI, Keys) that edit the live
// settings, and Save, Close/Cancel and Defaults. The panel keeps a baseline of the four
// editable categories (DISPLAY, SOUND, UI, ACTION_KEYS) taken when it is shown or saved:
// Save is offered exactly while the live settings differ from it, the second button
// then reads "Cancel" and puts the baseline back. Hiding the panel with unsaved changes
// asks whether to save them; closing never keeps an unconfirmed change, and every write
// of the file goes through GameConfig::Save.
#pragma once

#include "file/SettingsFile.h"
#include "ingameui/windows/InGamePanel.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>

namespace UI {
class Button;
class TabContainerItemPopup;
class VerticalLayout;
}

namespace Settings {

class DiscardChangesDialog;
class GameConfig;
class GraphicsOptionsTab;
class KeysOptionsTab;
class SoundOptionsTab;
class UIOptionsTab;
struct GraphicsSource;

// The categories the panel edits.
inline constexpr std::array<const wchar_t*, 4> EditableCategories{L"DISPLAY", L"SOUND", L"UI", L"ACTION_KEYS"};

// (the GetString result, 0 when found; the text).
std::pair<int32_t, std::wstring> GetSettingText(const File::SettingsFile& settings, const std::wstring& category,
                                                const std::wstring& key);

class OptionsPanel : public UI::InGamePanel {
public:
    static constexpr float kTabWidth = 907.0f;
    static constexpr float kTabHeight = 970.0f;

    // `graphics` says what the Graphics page offers: the renderer's, or a test's.
    explicit OptionsPanel(const GraphicsSource& graphics);
    ~OptionsPanel() override;

    // The source without every category other than the editable ones.
    static std::unique_ptr<File::SettingsFile> CopyEditableSettings(const File::SettingsFile& source);

    void UpdateButtons();
    bool DiffersFromDefaults() const;
    void RefreshTab(int32_t index);

    // The three buttons' handlers and the "Don't Save" answer.
    void Save(UI::Control* = nullptr);
    void CloseOrCancel(UI::Control* = nullptr);
    void RestoreDefaults(UI::Control* = nullptr);
    void DiscardChanges(UI::Control* = nullptr);

    void OnVisibilityChanged() override;
    void OnScreenResized(UI::ScreenSize size) override;

    // The height at the bottom of the panel's body that something in front of it covers
    // (in play the HUD bar and its orbs): the content is centred in the room above it.
    void SetBottomReserve(float units);

    // Selects the page of that index (the order Graphics, Sound, UI, Keys), as its tab
    // button does; the page already shown is refreshed again.
    void SelectTab(int32_t index);
    int32_t SelectedTab() const;
    int32_t GraphicsIndex() const { return graphicsIndex_; }
    int32_t SoundIndex() const { return soundIndex_; }
    int32_t UiIndex() const { return uiIndex_; }
    int32_t KeysIndex() const { return keysIndex_; }

    UI::Button* SaveButton() const { return save_; }
    UI::Button* CloseCancelButton() const { return close_; }
    UI::Button* DefaultsButton() const { return defaults_; }
    UI::TabContainerItemPopup* TabContainer() const { return tabs_; }
    GraphicsOptionsTab* Graphics() const { return graphics_; }
    SoundOptionsTab* Sound() const { return sound_; }
    UIOptionsTab* Ui() const { return ui_; }
    KeysOptionsTab* Keys() const { return keys_; }
    DiscardChangesDialog* Dialog() const { return dialog_; }
    const File::SettingsFile& Baseline() const { return *baseline_; }

private:
    void BuildTabs(const GraphicsSource& graphics);
    void BuildButtonBar();
    UI::Frame* AddPage(const std::wstring& name, int32_t& index);
    void OnTabSelected(const int32_t& index, UI::Frame* const&) { RefreshTab(index); }
    void TakeBaseline();
    void OnSettingChanged(const std::wstring&, const std::wstring&) { UpdateButtons(); }
    void OnLayoutResized(UI::Control*);

    GameConfig& config_;
    UI::VerticalLayout* layout_ = nullptr;
    float bottomReserve_ = 0.0f;
    UI::Frame* buttonBar_ = nullptr;
    UI::TabContainerItemPopup* tabs_ = nullptr;
    GraphicsOptionsTab* graphics_ = nullptr;
    SoundOptionsTab* sound_ = nullptr;
    UIOptionsTab* ui_ = nullptr;
    KeysOptionsTab* keys_ = nullptr;
    int32_t graphicsIndex_ = -1;
    int32_t soundIndex_ = -1;
    int32_t uiIndex_ = -1;
    int32_t keysIndex_ = -1;
    UI::Button* save_ = nullptr;
    UI::Button* close_ = nullptr;
    UI::Button* defaults_ = nullptr;
    DiscardChangesDialog* dialog_ = nullptr;
    // The dialog while the panel is in no root; in a root, the root frame owns it.
    std::unique_ptr<DiscardChangesDialog> ownedDialog_;
    std::unique_ptr<File::SettingsFile> defaults_copy_;
    std::unique_ptr<File::SettingsFile> baseline_;
    // Null once the panel is gone; the dialog's answers hold it.
    std::shared_ptr<OptionsPanel*> alive_;
};

}  // namespace Settings
