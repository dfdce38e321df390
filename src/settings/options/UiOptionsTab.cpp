// The UI page of the options panel.
#include "settings/options/UiOptionsTab.h"

#include "settings/GameConfig.h"
#include "settings/options/OptionsUi.h"
#include "ui/controls/CheckBox.h"
#include "ui/controls/ComboBox.h"
#include "ui/controls/Popup.h"
#include "ui/controls/Slider.h"

#include <algorithm>

namespace Settings {

namespace {

// Passed to GetActionKeyName to find the key named in the "When key held" choice.
constexpr int32_t kCorpseTargetingAction = 15;
// Both limits serve the slider's range and the clamp in Refresh, so a stored value outside them
// shows as the nearer end.
constexpr int32_t kSliderMinimum = 20;
constexpr int32_t kSliderMaximum = 100;

// One check box as data. The constructor builds its row from the first four fields, Refresh reads
// the setting through get, and OnBoxChanged compares through get and writes through set.
struct BoxRow {
    const wchar_t* description;
    const wchar_t* name;
    bool wide;
    const wchar_t* tooltip;  // null: none
    bool (*get)(const GameConfig&);
    void (*set)(GameConfig&, bool);
};

// The accessors are template arguments rather than captured values, so the two lambdas capture
// nothing and convert to the plain function pointers BoxRow holds.
template <bool (GameConfig::*Get)() const, void (GameConfig::*Set)(bool)>
constexpr BoxRow Box(const wchar_t* description, const wchar_t* name, bool wide, const wchar_t* tooltip)
{
    return {description, name, wide, tooltip, [](const GameConfig& c) { return (c.*Get)(); },
            [](GameConfig& c, bool on) { (c.*Set)(on); }};
}

using C = GameConfig;
// The boxes in row order; the slider comes after the second, the combo box after the ninth.
const std::array<BoxRow, UIOptionsTab::kBoxCount> kBoxes{{
    Box<&C::GetShowCornerMap, &C::SetShowCornerMap>(L"Show Corner Map", L"show_corner_map", true,
                                                    L"Show a small map in the top-right corner of the screen."),
    Box<&C::GetAutoRecenterMap, &C::SetAutoRecenterMap>(
        L"Auto-Center Map", L"auto_recenter_map", false,
        L"Pressing the Open / Close Map key when the map is off center will re-center it, rather than close it."),
    Box<&C::GetAlwaysHighlight, &C::SetAlwaysHighlight>(
        L"Always Highlight", L"always_highlight", false,
        L"Items and objects such as chests and waypoints will always be highlighted."),
    Box<&C::GetAlwaysShowSockets, &C::SetAlwaysShowSockets>(L"Always Show Sockets", L"always_show_sockets", false,
                                                            nullptr),
    Box<&C::GetKeyPickup, &C::SetKeyPickup>(L"Key Pickup", L"key_pickup", false,
                                            L"Items can only be picked up while the item highlight key is down."),
    Box<&C::GetAutoEquip, &C::SetAutoEquip>(
        L"Auto-equip", L"auto_equip", false,
        L"Automatically equip items you pick up while the inventory panel is closed."),
    // A stored "full" shows ticked; the box itself writes "mini" or "both".
    BoxRow{L"Show Full Descriptions", L"ground_item_descriptions", false,
           L"When highlighting an item on the ground, its full description will be shown, rather than just its name.",
           [](const GameConfig& c) { return c.GetGroundItemDescriptions() != GroundItemDescriptionMode::Mini; },
           [](GameConfig& c, bool on) {
               // Unticking a stored "full" and ticking again leaves "both", since this setter has
               // no way back to "full".
               c.SetGroundItemDescriptions(on ? GroundItemDescriptionMode::Both : GroundItemDescriptionMode::Mini);
           }},
    Box<&C::GetShowLifeLevels, &C::SetShowLifeLevels>(
        L"Show Life/Mana Levels", L"show_life_levels", false,
        L"Life and mana levels will show above the life and mana orbs at all times."),
    Box<&C::GetHideGlobalChat, &C::SetHideGlobalChat>(L"Hide global chat", L"hide_global_chat", false, nullptr),
    Box<&C::GetHideTradeChat, &C::SetHideTradeChat>(L"Hide trade chat", L"hide_trade_chat", false, nullptr),
    Box<&C::GetMouseWheelZoom, &C::SetMouseWheelZoom>(
        L"Mouse wheel zoom", L"mouse_wheel_zoom", false,
        L"Enables the ability to zoom in and out using the mouse scroll wheel."),
}};

// These count boxes, not rows. Two boxes put the slider in the third row; eight boxes and the
// slider make nine rows, which puts the combo box in the tenth. Moving an entry of kBoxes across
// either position changes what the extra control follows.
constexpr size_t kBoxesBeforeSlider = 2;
constexpr size_t kBoxesBeforeCombo = 8;

}  // namespace

UIOptionsTab::UIOptionsTab() : config_(GameConfig::Instance())
{
    SetName(L"ui_options");
    SetAutoSpan(true, true);
    SetPropagateProperties(false);
    table_ = BuildOptionsTable(*this);
    const float buttonHeight = OptionButtonHeight();

    for (size_t i = 0; i < kBoxes.size(); ++i) {
        if (i == kBoxesBeforeSlider) {
            const int32_t row = AddOptionRow(*table_);
            SetOptionDescription(*table_, L"Map Transparency", row);
            auto slider = std::make_unique<UI::Slider>();
            slider->SetName(L"minimap_alpha");
            slider->SetSize(kOptionControlWidth, buttonHeight);
            slider->SetRange(kSliderMinimum, kSliderMaximum);
            // A placeholder until Refresh runs, set silently and before the handler is attached so
            // that it is not written to the settings.
            slider->SetValue(25, false);
            mapAlpha_ = PlaceOptionControl(*table_, std::move(slider), row);
            mapAlpha_->ValueChanged.Add(this, &UIOptionsTab::OnSliderChanged);
        }
        if (i == kBoxesBeforeCombo) {
            const int32_t row = AddOptionRow(*table_);
            SetOptionDescription(*table_, L"Corpse Targeting", row);
            auto combo = std::make_unique<UI::ComboBox>();
            combo->SetName(L"corpse_targeting");
            combo->SetSize(kOptionControlWidth, buttonHeight);
            // The list is still empty here; FillCorpseTargetingChoices adds the choices when
            // Refresh first runs.
            combo->SetDropHeight(244);
            corpseTargeting_ = PlaceOptionControl(*table_, std::move(combo), row);
            corpseTargeting_->SelectionChanged.Add(this, &UIOptionsTab::OnCorpseTargetingChanged);
        }
        const BoxRow& entry = kBoxes[i];
        // The returned index places the box, not i, because the slider row shifts the later boxes
        // by one and the combo row shifts the last three by two.
        const int32_t row = AddOptionRow(*table_);
        SetOptionDescription(*table_, entry.description, row);
        auto box = std::make_unique<UI::CheckBox>();
        box->SetName(entry.name);
        // An entry not marked wide gets a square as high as a button.
        box->SetSize(entry.wide ? kOptionControlWidth : buttonHeight, buttonHeight);
        UI::CheckBox* placed = PlaceOptionControl(*table_, std::move(box), row);
        if (entry.tooltip) {
            auto tip = std::make_unique<UI::Popup>();
            tip->SetWidth(600.0f);
            tip->SetText(entry.tooltip);
            placed->SetTooltipPart(0, tip.release());
        }
        // All boxes share this handler, which dereferences the whole of boxes_, so no box may
        // raise the event before the loop has filled the array.
        placed->CheckedChanged.Add(this, &UIOptionsTab::OnBoxChanged);
        boxes_[i] = placed;
    }
    // Subscribed after all controls exist, because a "UI" change runs Refresh, which uses each of
    // them.
    config_.SettingChanged.Add(this, &UIOptionsTab::OnSettingChanged);
}

UIOptionsTab::~UIOptionsTab()
{
    // The settings would otherwise call into a destroyed tab at their next change.
    config_.SettingChanged.Remove(this, &UIOptionsTab::OnSettingChanged);
}

void UIOptionsTab::Refresh()
{
    for (size_t i = 0; i < kBoxes.size(); ++i) {
        // Set without raising CheckedChanged, so loading a value does not run OnBoxChanged while
        // later boxes still show old states.
        boxes_[i]->SetChecked(kBoxes[i].get(config_), false);
        // Testing i + 1 updates the slider right after the box above it, in row order.
        if (i + 1 == kBoxesBeforeSlider) {
            // Single precision, truncated: 0.53 shows 52.
            const float scaled = config_.GetMinimapAlpha() * 100.0f;
            // The negated test sends NaN to the minimum along with low values, and the cast sees
            // numbers between the limits only. An alpha of 0.05 shows 20, 0.25 shows 25 and 1.5
            // shows 100.
            const int32_t value =
                !(scaled > static_cast<float>(kSliderMinimum)) ? kSliderMinimum
                : scaled >= static_cast<float>(kSliderMaximum) ? kSliderMaximum
                                                               : static_cast<int32_t>(scaled);
            if (value != mapAlpha_->GetValue()) mapAlpha_->SetValue(value, false);
        }
        if (i + 1 == kBoxesBeforeCombo) FillCorpseTargetingChoices();
    }
}

void UIOptionsTab::OnSettingChanged(const std::wstring& category, const std::wstring& key)
{
    // A change in "UI" may touch any control, so all are read again. The key binding appears only
    // in the text of one combo choice, so for that change refilling the combo box is enough.
    if (category == L"UI")
        Refresh();
    else if (category == L"ACTION_KEYS" && key == L"enable_corpse_targeting")
        FillCorpseTargetingChoices();
}

// Every box writes its own setting; a box whose value already matches writes nothing new.
void UIOptionsTab::OnBoxChanged()
{
    // The event does not say which box changed, so each is compared with its setting. The
    // comparison also protects a stored "full" description mode: it reads as ticked and matches
    // its box, so toggling another box does not turn it into "both".
    for (size_t i = 0; i < kBoxes.size(); ++i)
        if (boxes_[i]->checked != kBoxes[i].get(config_)) kBoxes[i].set(config_, boxes_[i]->checked);
}

void UIOptionsTab::OnSliderChanged()
{
    // Turns the slider's 20 to 100 back into an alpha of 0.2 to 1.
    config_.SetMinimapAlpha(static_cast<float>(mapAlpha_->GetValue()) * 0.01f);
}

// Rebuilds the list from scratch, because the label of the second choice contains the current key
// name, and then selects the item that matches the stored setting.
void UIOptionsTab::FillCorpseTargetingChoices()
{
    std::wstring keyName;
    // With no key name the label reads "When key held ()".
    if (!config_.GetActionKeyName(kCorpseTargetingAction, keyName)) keyName.clear();
    // The two maps are not cleared with the list: the setting texts are the same at each refill,
    // so adding the choices again overwrites their item indices.
    corpseTargeting_->Clear();
    AddCorpseTargetingChoice(L"Always Enabled", 0, L"always");
    AddCorpseTargetingChoice(L"When key held (" + keyName + L")", 1, L"key");
    const auto chosen = corpseChoiceByText_.find(config_.GetCorpseTargetingText());
    // A stored text that matches neither choice selects nothing here.
    if (chosen != corpseChoiceByText_.end()) corpseTargeting_->SetSelectedIndex(chosen->second);
}

std::vector<std::wstring> UIOptionsTab::CorpseChoiceTexts() const
{
    std::vector<std::wstring> texts;
    for (const UI::ComboBoxItem& item : corpseTargeting_->items) texts.push_back(item.text);
    return texts;
}

void UIOptionsTab::OnCorpseTargetingChanged()
{
    // The selected item is looked up for its value: 1 means Key, while 0 or an item missing from
    // the map means Always.
    const auto value = corpseValueByItem_.find(corpseTargeting_->GetSelectedIndex());
    config_.SetCorpseTargeting(value != corpseValueByItem_.end() && value->second == 1 ? CorpseTargetingMode::Key
                                                                                        : CorpseTargetingMode::Always);
}

// Records the item in both directions: the setting's text to the item, for showing the stored
// choice, and the item to its value, for writing a new one. The texts must equal those
// GetCorpseTargetingText returns, or the stored choice is not found.
void UIOptionsTab::AddCorpseTargetingChoice(const std::wstring& label, int32_t value, const std::wstring& settingText)
{
    const int32_t item = corpseTargeting_->AddItem(label, value);
    corpseChoiceByText_[settingText] = item;
    corpseValueByItem_[item] = value;
}

}  // namespace Settings
