// The "Graphics" page of the options panel. It shows the display settings in effect and
// offers what the device can do; the display choices are applied together by "Apply
// Display Settings", one update after the keep dialog says they are being applied, and
// the dialog then asks whether to keep them, reverting the whole configuration to what
// it was at Apply when 15 seconds pass without an answer. Only "Screen Shake" is written
// at once.
#pragma once

#include "file/SettingsFile.h"
#include "settings/GameConfig.h"
#include "settings/options/GraphicsSource.h"
#include "settings/options/OptionsTable.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace UI {
class Button;
class CheckBox;
class ComboBox;
}

namespace Settings {

class KeepDisplaySettingsDialog;

// "1024x768"
std::wstring FormatResolution(uint32_t width, uint32_t height);

class GraphicsOptionsTab : public UI::Frame {
public:
    explicit GraphicsOptionsTab(const GraphicsSource& source);
    ~GraphicsOptionsTab() override;

    // Every choice again from the settings in effect and the device; nothing without one.
    void Refresh();
    DisplaySettings ReadChosenSettings() const;
    void UpdateApplyButton();
    void OnApplyClicked(UI::Control* = nullptr);
    void RequestDisplaySettings(const DisplaySettings& settings, bool showDialog);
    void Revert();

    void Update(float now, float elapsed) override;
    void OnScreenResized(UI::ScreenSize size) override;

    OptionsTable* Table() const { return table_; }
    UI::ComboBox* AdapterBox() const { return adapter_; }
    UI::ComboBox* DisplayModeBox() const { return displayMode_; }
    UI::ComboBox* ResolutionBox() const { return resolution_; }
    UI::ComboBox* ShadowTypeBox() const { return shadowType_; }
    UI::ComboBox* AntialiasBox() const { return antialias_; }
    UI::ComboBox* TextureQualityBox() const { return textureQuality_; }
    UI::ComboBox* TextureFilteringBox() const { return textureFiltering_; }
    UI::CheckBox* VSyncBox() const { return vsync_; }
    UI::CheckBox* PostProcessingBox() const { return postProcessing_; }
    UI::CheckBox* ScreenShakeBox() const { return screenShake_; }
    UI::Button* ApplyButton() const { return apply_; }
    KeepDisplaySettingsDialog* KeepDialog() const { return keepDialog_; }
    const DisplaySettings* Pending() const { return pending_.get(); }

private:
    UI::ComboBox* AddCombo(const std::wstring& description, const std::wstring& name, int32_t listHeight);
    UI::CheckBox* AddBox(const std::wstring& description, const std::wstring& name);
    void FillResolutionChoices(const std::vector<Renderer::DeviceCapabilities::Mode>& modes,
                               const DisplaySettings& applied);
    void CreateKeepDialog();
    void OnChoiceChanged() { UpdateApplyButton(); }
    void OnScreenShakeToggled();
    void OnDisplaySettingsChanged(DisplaySettings& announced);
    void OnSettingChanged(const std::wstring& category, const std::wstring& key);

    GameConfig& config_;
    GraphicsSource source_;
    std::unique_ptr<DisplaySettings> pending_;
    File::SettingsFile snapshot_;
    Resolution customResolution_;
    OptionsTable* table_ = nullptr;
    UI::ComboBox* adapter_ = nullptr;
    UI::ComboBox* displayMode_ = nullptr;
    UI::ComboBox* resolution_ = nullptr;
    UI::CheckBox* vsync_ = nullptr;
    UI::ComboBox* shadowType_ = nullptr;
    UI::ComboBox* antialias_ = nullptr;
    UI::ComboBox* textureQuality_ = nullptr;
    UI::ComboBox* textureFiltering_ = nullptr;
    UI::CheckBox* postProcessing_ = nullptr;
    UI::CheckBox* screenShake_ = nullptr;
    UI::Button* apply_ = nullptr;
    KeepDisplaySettingsDialog* keepDialog_ = nullptr;
    std::unique_ptr<KeepDisplaySettingsDialog> ownedDialog_;
    // Null once the tab is gone; the dialog's events hold it.
    std::shared_ptr<GraphicsOptionsTab*> alive_;
    bool wait_ = true;
    // What each entry of the boxes stands for, by item index.
    std::vector<AdapterChoice> adapters_;
    std::vector<Resolution> resolutions_;
    std::vector<AntialiasMode> antialiasModes_;
};

}  // namespace Settings
