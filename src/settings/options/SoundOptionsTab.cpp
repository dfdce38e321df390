// The Sound page of the options panel.
#include "settings/options/SoundOptionsTab.h"

#include "platform/System.h"
#include "settings/GameConfig.h"
#include "settings/options/OptionsUi.h"
#include "ui/controls/CheckBox.h"
#include "ui/controls/Label.h"
#include "ui/controls/Popup.h"
#include "ui/controls/Slider.h"

#include <algorithm>
#include <cmath>

namespace Settings {

namespace {

// The volume steps of the sliders as floats: value x 0.01 in single precision.
constexpr float kPercent = 0.01f;
// The float nearest 1/32767 lies just below it, so rand's maximum still gives less than n.
constexpr float kInverseRandMax = 1.0f / 32767.0f;

int32_t SliderValue(float volume)
{
    const float scaled = volume * 100.0f;
    // The negated test also catches NaN, which fails every comparison, so it becomes 0 and does
    // not reach the integer cast.
    if (!(scaled > 0.0f)) return 0;
    // The upper bound is tested before the cast, so a huge volume is not converted; below it the
    // fraction is dropped, and 0.256 gives 25.
    return scaled >= 100.0f ? 100 : static_cast<int32_t>(scaled);
}

}  // namespace

int32_t RandomIndexUpTo(uint32_t n)
{
    // The product stays wider than float: at rand's maximum it lies about one part in a billion
    // below n, and single precision would round it up to n, one past the last index.
    const long double product =
        static_cast<long double>(Platform::ClassicRand()) * static_cast<long double>(kInverseRandMax) * n;
    // Truncation makes equal bands: with n = 4, a draw of 8191 gives 0.9999 and index 0, while
    // 8192 gives 1.00003 and index 1.
    return static_cast<int32_t>(product);
}

SoundOptionsTab::SoundOptionsTab() : config_(GameConfig::Instance())
{
    SetName(L"sound_options");
    SetAutoSpan(true, true);
    SetPropagateProperties(false);
    table_ = BuildOptionsTable(*this);

    // The starting values are placeholders; the stored volumes show once Refresh has run, which
    // the constructor does not do.
    effects_ = AddSlider(L"effects_volume", L"Sound Effects Volume", 50, &SoundOptionsTab::OnEffectsChanged);
    effects_->MouseUp.Add(this, &SoundOptionsTab::OnEffectsReleased);
    music_ = AddSlider(L"music_volume", L"Music Volume", 25, &SoundOptionsTab::OnMusicChanged);
    dialogue_ = AddSlider(L"dialogue_volume", L"Dialogue Volume", 25, &SoundOptionsTab::OnDialogueChanged);

    const int32_t row = AddOptionRow(*table_);
    SetOptionDescription(*table_, L"Mute when in background", row);
    auto box = std::make_unique<UI::CheckBox>();
    box->SetName(L"mute_in_background");
    box->SetSize(OptionButtonHeight(), OptionButtonHeight());
    mute_ = PlaceOptionControl(*table_, std::move(box), row);
    mute_->CheckedChanged.Add(this, &SoundOptionsTab::OnMuteChanged);
    auto tip = std::make_unique<UI::Popup>();
    tip->SetMaxWidth(600.0f);
    tip->SetText(L"If you enable this then sound will be muted when the client window is not in focus.");
    mute_->SetTooltipPart(0, tip.release());

    // Tested once, while the page is built, so the row stays as it is if the device's state
    // changes later.
    if (!Audio::GetAudioDevice().IsOpen()) {
        const int32_t warning = AddOptionRow(*table_);
        SetOptionDescription(*table_, L"No sound driver detected", warning, 0xFFFF0000u);
    }
    // Subscribed last, because the handler runs Refresh, which dereferences all four controls.
    config_.SettingChanged.Add(this, &SoundOptionsTab::OnSettingChanged);
}

SoundOptionsTab::~SoundOptionsTab()
{
    // Without this the settings would keep a handler bound to a destroyed tab.
    config_.SettingChanged.Remove(this, &SoundOptionsTab::OnSettingChanged);
}

UI::Slider* SoundOptionsTab::AddSlider(const std::wstring& name, const std::wstring& description, int32_t value,
                                       void (SoundOptionsTab::*changed)())
{
    const int32_t row = AddOptionRow(*table_);
    SetOptionDescription(*table_, description, row);
    auto slider = std::make_unique<UI::Slider>();
    slider->SetName(name);
    slider->SetSize(kOptionControlWidth, OptionButtonHeight());
    slider->SetRange(0, 100);
    // Set silently and before the handler is attached, so building the page writes no placeholder
    // into the settings.
    slider->SetValue(value, false);
    UI::Slider* placed = PlaceOptionControl(*table_, std::move(slider), row);
    placed->ValueChanged.Add(this, changed);
    return placed;
}

void SoundOptionsTab::Refresh()
{
    const Audio::AudioDevice& audio = Audio::GetAudioDevice();
    // The volumes come from the device and the mute flag from the settings. Raising the change
    // event here would write the truncated step back, turning a volume of 0.256 into 0.25.
    effects_->SetValue(SliderValue(audio.EffectsVolume()), false);
    music_->SetValue(SliderValue(audio.MusicVolume()), false);
    dialogue_->SetValue(SliderValue(audio.DialogueVolume()), false);
    mute_->SetChecked(config_.GetMuteInBackground(), false);
}

void SoundOptionsTab::OnSettingChanged(const std::wstring& category, const std::wstring&)
{
    if (category == L"SOUND") Refresh();
}

void SoundOptionsTab::OnEffectsChanged()
{
    config_.SetSoundEffectsVolume(static_cast<float>(effects_->GetValue()) * kPercent);
}

void SoundOptionsTab::OnMusicChanged()
{
    config_.SetMusicVolume(static_cast<float>(music_->GetValue()) * kPercent);
}

void SoundOptionsTab::OnDialogueChanged()
{
    config_.SetDialogueVolume(static_cast<float>(dialogue_->GetValue()) * kPercent);
}

void SoundOptionsTab::OnMuteChanged()
{
    config_.SetMuteInBackground(mute_->checked);
}

void SoundOptionsTab::PlaySampleSound()
{
    // For an empty list RandomIndexUpTo would return 0, which is already past the end.
    if (samples_.empty()) return;
    const int32_t index = RandomIndexUpTo(static_cast<uint32_t>(samples_.size()));
    Audio::GetAudioDevice().PlayUnpositioned(samples_[static_cast<size_t>(index)]);
}

}  // namespace Settings
