// The options page's vocal samples in play: the in-game UI fills them from the bound
// character's class's folder of vocal sounds.
#include "HudFixture.h"
#include "audio/SoundResources.h"
#include "ingameui/hud/InGameUI.h"
#include "Resource/ResourceManager.h"
#include "settings/options/OptionsPanel.h"
#include "settings/options/SoundOptionsTab.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

const std::string kVocal = "Audio/Sound Effects/CharacterSounds/Vocal/";

class VocalSamples : public HudTest::LocalPlayerHud {
protected:
    // The in-game UI again, with the game's options panel.
    VocalSamples()
    {
        hud_.reset();
        hud_ = std::make_unique<HudTest::HudHarness>(false);
        hud_->parts.realOptions = true;
        hud_->Build();
    }

    // The sounds the page now offers, as the resources of these files (in any order).
    std::vector<Audio::SoundResource*> Offered()
    {
        auto* options = dynamic_cast<Settings::OptionsPanel*>(hud_->Panel(UI::HudPanel::Options));
        EXPECT_NE(options, nullptr);
        if (options == nullptr || options->Sound() == nullptr) return {};
        std::vector<Audio::SoundResource*> offered;
        for (const Audio::SoundHandle& sound : options->Sound()->SampleSounds()) offered.push_back(sound.Get());
        std::sort(offered.begin(), offered.end());
        return offered;
    }
    std::vector<Audio::SoundResource*> Files(const std::vector<std::string>& names)
    {
        std::vector<Audio::SoundResource*> files;
        for (const std::string& name : names)
            files.push_back(Audio::GetSoundResource(std::wstring(name.begin(), name.end()),
                                                    Resource::GetDefaultResourceManager())
                                .Get());
        std::sort(files.begin(), files.end());
        return files;
    }
};

// Each bind refills the page from the class's folder of the sample content (the Dex class
// has two taunts there and a pain cry in a folder below, which the loose files' listing
// takes too; the Str class has none), replacing what the last character's class gave; a
// class number past the classes leaves the page without samples.
TEST_F(VocalSamples, EachBindRefillsThePageFromTheCharactersClass)
{
    const std::vector<std::string> dex = {kVocal + "Dex/Dex_Taunt_01.ogg", kVocal + "Dex/Dex_Taunt_02.ogg",
                                          kVocal + "Dex/Pain/Dex_Pain_01.ogg"};
    struct Case {
        const char* name;
        int32_t characterClass;
        bool again;   // bound over the same session without unbinding first
        std::vector<std::string> offered;
    };
    const std::vector<Case> cases = {
        {"Dex", 2, false, dex},
        {"Str, whose folder is missing, in place of Dex's", 1, false, {}},
        {"Dex again, not added to", 2, false, dex},
        {"Dex bound twice, not added to", 2, true, dex},
        {"a class number past the classes", 9, false, {}},
        {"a negative class number", -1, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Local().Type().characterClass = c.characterClass;
        if (!c.again) hud_->ui->BindPlayer(nullptr, nullptr);
        Bind();
        EXPECT_EQ(Offered(), Files(c.offered));
    }
}

}  // namespace
