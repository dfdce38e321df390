// The Sound page: sliders and the mute box write the settings at once, the page shows
// the audio device's volumes, and releasing the effects slider plays a sample sound.
#include "OptionsTesting.h"

#include "audio/SoundResources.h"
#include "platform/System.h"
#include "settings/options/SoundOptionsTab.h"
#include "ui/controls/CheckBox.h"
#include "ui/controls/Slider.h"

#include <AL/al.h>

#include <set>

namespace {

using Settings::SoundOptionsTab;

// Opens the Sound page and listens for volume changes, so a test can compare the stored text, the
// announced number and the slider's position for the same move.
class SoundTabTest : public OptionsTesting::OptionsFixture {
protected:
    SoundTabTest()
    {
        MakePanel();
        panel_->SelectTab(panel_->SoundIndex());
        ui.Root().Update(16);
        tab = panel_->Sound();
        Config().SoundVolumesChanged.Add(this, &SoundTabTest::OnVolumes);
    }
    ~SoundTabTest() override
    {
        // The settings object outlives this class, so the handler must go before the object it
        // points to does.
        Config().SoundVolumesChanged.Remove(this, &SoundTabTest::OnVolumes);
        tab->SampleSounds().clear();
    }
    // The slots follow the event's argument order: 0 effects, 1 music, 2 dialogue. The cases below
    // index `heard` by these numbers.
    void OnVolumes(const float& effects, const float& music, const float& dialogue)
    {
        heard = {effects, music, dialogue};
    }
    // Counts the device's sources that are playing this very sound. Both tests are needed: a
    // stopped source keeps its buffer attached, and a playing one may hold another sound.
    int PlayingWith(const Audio::SoundHandle& sound)
    {
        int count = 0;
        for (uint32_t i = 0; i < device_.SourceCount(); ++i) {
            ALint buffer = 0, state = 0;
            alGetSourcei(device_.SourceAt(i), AL_BUFFER, &buffer);
            alGetSourcei(device_.SourceAt(i), AL_SOURCE_STATE, &state);
            if (state == AL_PLAYING && static_cast<uint32_t>(buffer) == sound->Buffer().BufferName()) ++count;
        }
        return count;
    }

    SoundOptionsTab* tab = nullptr;
    // -1 is no volume, so a slot that no event has filled cannot pass for a real value.
    std::array<float, 3> heard{-1, -1, -1};
};

TEST_F(SoundTabTest, EachSliderWritesItsVolumeAndThePageShowsTheDevicesVolumes)
{
    struct Case {
        // A pointer to the page's getter lets one loop drive the three sliders.
        UI::Slider* (SoundOptionsTab::*slider)() const;
        const wchar_t* key;
        size_t slot;
    };
    for (const Case& c : {Case{&SoundOptionsTab::EffectsSlider, L"sound_effects_volume", 0},
                          Case{&SoundOptionsTab::MusicSlider, L"music_volume", 1},
                          Case{&SoundOptionsTab::DialogueSlider, L"dialogue_volume", 2}}) {
        UI::Slider& slider = *(tab->*c.slider)();
        slider.SetValue(30, true);   // what dragging the thumb does
        EXPECT_EQ(Stored(L"SOUND", c.key), L"30");
        // The settings store whole percents but announce fractions: 30 is stored as "30" and heard
        // as 0.3.
        EXPECT_FLOAT_EQ(heard[c.slot], 30 * 0.01f);
        // The page shows what the device has (the start-up applies the event to it).
        (c.slot == 0 ? device_.SetEffectsVolume(0.297f)
                     : c.slot == 1 ? device_.SetMusicVolume(0.297f) : device_.SetDialogueVolume(0.297f));
        tab->Refresh();
        // 0.297 * 100 = 29.7, cut to 29. Rounding would give 30, the value set above, so 29 also
        // proves that Refresh read the device instead of leaving the slider alone.
        EXPECT_EQ(slider.GetValue(), 29) << "truncated";
    }
    EXPECT_EQ(Stored(L"SOUND", L"mute_in_background"), L"false");
}

TEST_F(SoundTabTest, TheMuteBoxWritesAndFollowsChangesMadeElsewhere)
{
    UI::CheckBox& box = *tab->MuteBox();
    EXPECT_EQ(box.checked, Config().GetMuteInBackground());
    const bool before = box.checked;
    Click(box);
    EXPECT_EQ(Config().GetMuteInBackground(), !before);
    // Changes the setting behind the page's back. The box has to follow through the settings' own
    // notice, and the last check shows that following did not flip the setting again.
    Config().SetMuteInBackground(before);
    EXPECT_EQ(box.checked, before) << "refreshed without writing back";
    EXPECT_EQ(Config().GetMuteInBackground(), before);
}

TEST_F(SoundTabTest, ReleasingTheEffectsSliderPlaysOneSampleSound)
{
    // A click presses and releases the slider, and the release is what asks for a sample.
    Click(*tab->EffectsSlider());
    int playing = 0;
    for (uint32_t i = 0; i < device_.SourceCount(); ++i) playing += OptionsTesting::SourcePlaying(device_.SourceAt(i));
    EXPECT_EQ(playing, 0) << "an empty sample list plays nothing";

    // Declared before the handles, so it is destroyed after them.
    Resource::ResourceManager sounds;
    const Audio::SoundHandle first = Audio::GetSoundResource(L"Audio/Sound Effects/UI/click_01_down.ogg", sounds);
    const Audio::SoundHandle second = Audio::GetSoundResource(L"Audio/Sound Effects/UI/click_05_down.ogg", sounds);
    ASSERT_TRUE(first && second);
    // With a single entry the choice is certain, so the exact count can be checked.
    tab->SampleSounds() = {first};
    Click(*tab->EffectsSlider());
    EXPECT_EQ(PlayingWith(first), 1);

    // With several, each of them can be the one played.
    tab->SampleSounds() = {first, second};
    std::set<int32_t> picked;
    // Tests the choice itself rather than what is heard: with two equally likely indexes, fifty
    // draws miss one of them about once in 2^49 runs.
    for (int i = 0; i < 50; ++i) picked.insert(Settings::RandomIndexUpTo(2));
    EXPECT_EQ(picked, (std::set<int32_t>{0, 1}));
    // Drops the list's handles while `sounds` still exists; the fixture's own clearing runs only
    // after this function has returned.
    tab->SampleSounds().clear();
}

TEST(RandomIndexUpTo, StaysBelowNEvenAtTheGeneratorsMaximum)
{
    // No index lies below 0, yet the answer is still 0, so the caller must check for an empty list
    // before using it.
    EXPECT_EQ(Settings::RandomIndexUpTo(0), 0);
    for (uint32_t n : {1u, 2u, 7u, 32767u, 100000u})
        for (int i = 0; i < 200; ++i) {
            const int32_t index = Settings::RandomIndexUpTo(n);
            EXPECT_GE(index, 0);
            EXPECT_LT(static_cast<uint32_t>(index), n);
        }
    // rand's largest value times the float just below 1/32767 stays under 1.
    EXPECT_LT(static_cast<long double>(Platform::kClassicRandMax) * static_cast<long double>(1.0f / 32767.0f), 1.0L);
}

}  // namespace
