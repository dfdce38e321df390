// The "Sound" page of the options panel: three volume sliders (0 to 100) and the
// "Mute when in background" box, each written into the settings at once; the audio
// device follows through the settings' volume event. Releasing the effects slider
// plays one of the sample sounds the panel's owner put into the list.
#pragma once

#include "audio/AudioDevice.h"
#include "settings/options/OptionsTable.h"

#include <cstdint>
#include <string>
#include <vector>

namespace UI {
class CheckBox;
class Slider;
}

namespace Settings {

class GameConfig;

// rand() scaled into 0..n - 1 through the float just below 1/32767; 0 when n is 0.
int32_t RandomIndexUpTo(uint32_t n);

class SoundOptionsTab : public UI::Frame {
public:
    SoundOptionsTab();
    ~SoundOptionsTab() override;

    // The sliders and the box from the audio device and the settings, raising nothing.
    void Refresh();
    void PlaySampleSound();

    // Filled and cleared by the panel's owner; the tab only reads it.
    std::vector<Audio::SoundHandle>& SampleSounds() { return samples_; }

    OptionsTable* Table() const { return table_; }
    UI::Slider* EffectsSlider() const { return effects_; }
    UI::Slider* MusicSlider() const { return music_; }
    UI::Slider* DialogueSlider() const { return dialogue_; }
    UI::CheckBox* MuteBox() const { return mute_; }

private:
    UI::Slider* AddSlider(const std::wstring& name, const std::wstring& description, int32_t value,
                          void (SoundOptionsTab::*changed)());
    void OnSettingChanged(const std::wstring& category, const std::wstring& key);
    void OnEffectsChanged();
    void OnMusicChanged();
    void OnDialogueChanged();
    void OnMuteChanged();
    void OnEffectsReleased(UI::Control*, UI::MouseEvent*) { PlaySampleSound(); }

    GameConfig& config_;
    std::vector<Audio::SoundHandle> samples_;
    OptionsTable* table_ = nullptr;
    UI::Slider* effects_ = nullptr;
    UI::Slider* music_ = nullptr;
    UI::Slider* dialogue_ = nullptr;
    UI::CheckBox* mute_ = nullptr;
};

}  // namespace Settings
