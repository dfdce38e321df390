// The "UI" page of the options panel: eleven check boxes, the map transparency slider
// (20 to 100) and the corpse-targeting choice, each written into the "UI" settings at
// once; the page reads its controls again whenever the "UI" category changes.
#pragma once

#include "settings/options/OptionsTable.h"

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace UI {
class CheckBox;
class ComboBox;
class Slider;
}

namespace Settings {

class GameConfig;

class UIOptionsTab : public UI::Frame {
public:
    // The check boxes in row order (rows 3 and 10 are the slider and the combo box).
    static constexpr size_t kBoxCount = 11;

    UIOptionsTab();
    ~UIOptionsTab() override;

    // Every control from the settings, raising no change event.
    void Refresh();
    void FillCorpseTargetingChoices();

    OptionsTable* Table() const { return table_; }
    UI::CheckBox* Box(size_t index) const { return boxes_.at(index); }
    UI::Slider* MapTransparencySlider() const { return mapAlpha_; }
    UI::ComboBox* CorpseTargetingBox() const { return corpseTargeting_; }
    // The texts of the corpse-targeting choices, in item order.
    std::vector<std::wstring> CorpseChoiceTexts() const;

private:
    void OnSettingChanged(const std::wstring& category, const std::wstring& key);
    void OnBoxChanged();
    void OnSliderChanged();
    void OnCorpseTargetingChanged();
    void AddCorpseTargetingChoice(const std::wstring& label, int32_t value, const std::wstring& settingText);

    GameConfig& config_;
    std::map<std::wstring, int32_t> corpseChoiceByText_;
    std::map<int32_t, int32_t> corpseValueByItem_;
    OptionsTable* table_ = nullptr;
    std::array<UI::CheckBox*, kBoxCount> boxes_{};
    UI::Slider* mapAlpha_ = nullptr;
    UI::ComboBox* corpseTargeting_ = nullptr;
};

}  // namespace Settings
