// The display-settings record: reading and writing it through the settings object, the
// adapter by name, equality, and the announcement rounds with the display listeners.
#include "SettingsFixture.h"

#include "platform/Device.h"
#include "platform/DxutAdapters.h"
#include "platform/Text.h"
#include "settings/DisplaySettings.h"
#include "settings/GameConfig.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

using Settings::DisplaySettings;
using SettingsTesting::ConfigFolder;
using SettingsTesting::Stored;

// Checks the display record on its own and then on its way through a GameConfig and the ini file.
// The fixture swaps the program-wide list of headless adapters for two with known names, so that
// indices 0 and 1 can be matched to names, and puts the former list back after the test. The two
// listeners rewrite the proposal they get by reference, one until it fits and one without end,
// which gives NotifyDisplaySettings its two ways to stop. Both are removed by hand, since the
// settings object is declared earlier and outlives them.
class Display : public testing::Test {
protected:
    void SetUp() override
    {
        Platform::AdapterDescription first, second;
        first.identifier.Description = "First Adapter";
        second.identifier.Description = "Second Adapter";
        Platform::SetHeadlessAdapters({first, second});
    }
    void TearDown() override { Platform::SetHeadlessAdapters(saved_); }
    // Filled when the fixture is constructed, before SetUp replaces the list, so it holds what
    // TearDown has to put back.
    const std::vector<Platform::AdapterDescription> saved_ = Platform::HeadlessAdapters();
};

// A display listener as the renderer is one: puts the proposal into effect after
// clamping it to what it can do, and answers with what it put into effect.
struct ClampingListener {
    int32_t maxWidth = 800;
    int passes = 0;
    std::optional<DisplaySettings> applied;
    void OnDisplay(DisplaySettings& proposal)
    {
        ++passes;
        // Leaving the proposal untouched is how a listener accepts it. Equals skips the adapter,
        // so a proposal that differs only there also counts as in effect.
        if (applied && applied->Equals(proposal)) return;
        DisplaySettings put = proposal;
        put.width = std::min(put.width, maxWidth);
        applied = put;
        // The clamped record goes back to the caller: 1600 becomes 800 here, the next pass brings
        // 800, equals what was applied and ends the rounds.
        proposal = put;
    }
};

// A listener that never settles.
struct RestlessListener {
    int passes = 0;
    void OnDisplay(DisplaySettings& proposal)
    {
        ++passes;
        // The record handed back always differs from the one received, and the width doubles as a
        // count of the passes.
        proposal.width += 1;
    }
};

}  // namespace

TEST(DisplaySettingsRecord, AFreshRecordHoldsTheRenderersStartingValues)
{
    // These are the record's own starting values, not those of a first start's file, which has
    // 1024 by 768 and a texture filtering of 2.
    const DisplaySettings fresh;
    EXPECT_EQ(fresh.adapter, 0u);
    EXPECT_FALSE(fresh.instancing);
    EXPECT_TRUE(fresh.shaderModel3);
    EXPECT_EQ(fresh.lightingDetail, 1);
    EXPECT_EQ(fresh.shadowType, 2);
    EXPECT_TRUE(fresh.shadowBlur);
    EXPECT_TRUE(fresh.postProcessing);
    EXPECT_EQ(fresh.width, 800);
    EXPECT_EQ(fresh.height, 600);
    EXPECT_EQ(fresh.windowMode, 0);
    EXPECT_FALSE(fresh.fullscreen);
    EXPECT_TRUE(fresh.vsync);
    EXPECT_EQ(fresh.antialias, (Settings::AntialiasMode{false, 0}));
    EXPECT_EQ(fresh.textureQuality, 0);
    EXPECT_EQ(fresh.textureFiltering, 4);
}

TEST(DisplaySettingsRecord, EqualsComparesEveryFieldButTheAdapter)
{
    // Each entry moves one field off its starting value; an entry that set the value already there
    // would leave the records equal and fail the test.
    const std::vector<std::function<void(DisplaySettings&)>> changes = {
        [](DisplaySettings& s) { s.instancing = true; },     [](DisplaySettings& s) { s.shaderModel3 = false; },
        [](DisplaySettings& s) { s.lightingDetail = 0; },    [](DisplaySettings& s) { s.shadowType = 1; },
        [](DisplaySettings& s) { s.shadowBlur = false; },    [](DisplaySettings& s) { s.postProcessing = false; },
        [](DisplaySettings& s) { s.width = 1024; },          [](DisplaySettings& s) { s.height = 768; },
        [](DisplaySettings& s) { s.windowMode = 1; },        [](DisplaySettings& s) { s.fullscreen = true; },
        [](DisplaySettings& s) { s.vsync = false; },         [](DisplaySettings& s) { s.antialias.enabled = true; },
        [](DisplaySettings& s) { s.antialias.level = 2; },   [](DisplaySettings& s) { s.textureQuality = 1; },
        [](DisplaySettings& s) { s.textureFiltering = 8; },
    };
    const DisplaySettings base;
    for (size_t i = 0; i < changes.size(); ++i) {
        DisplaySettings changed = base;
        changes[i](changed);
        EXPECT_FALSE(base.Equals(changed)) << "change " << i;
        EXPECT_FALSE(changed.Equals(base)) << "change " << i;
    }
    DisplaySettings otherAdapter = base;
    otherAdapter.adapter = 3;
    EXPECT_TRUE(base.Equals(otherAdapter));
}

TEST(DisplaySettingsRecord, ShadowTypesAreNamedExactly)
{
    // The match is case-sensitive, and a name it doesn't know gives 0, the same as no_shadows.
    for (const auto& [name, id] : std::vector<std::pair<std::wstring, int32_t>>{{L"no_shadows", 0},
                                                                              {L"basic_mapping", 1},
                                                                              {L"variance_mapping", 2},
                                                                              {L"Basic_mapping", 0},
                                                                              {L"", 0}})
        EXPECT_EQ(Settings::ShadowTypeFromName(name), id) << Platform::Utf8FromWide(name);
}

TEST_F(Display, TheRecordIsReadFromTheFileAndTheAdapterByItsName)
{
    // A name that matches no adapter exactly, be it unknown or in another case, falls back to
    // index 0.
    const struct {
        const char* adapterName;
        uint32_t adapter;
    } cases[] = {{"Second Adapter", 1}, {"First Adapter", 0}, {"Third Adapter", 0}, {"second adapter", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.adapterName);
        ConfigFolder folder;
        folder.Write(std::string("[DISPLAY]\nadapter_name=") + c.adapterName +
                     "\nresolution_width=1280\nresolution_height=720\nborderless_windowed_fullscreen=true\n"
                     "fullscreen=true\nvsync=false\nshadow_type=basic_mapping\nantialias_mode=4\n"
                     "texture_quality=1\ntexture_filtering=16\npost_processing=false\n");
        auto config = folder.Open();
        // Starting from a fresh record also checks the fields the file has no key for, such as
        // shadowBlur: they must come back with their starting values.
        DisplaySettings expected;
        expected.adapter = c.adapter;
        expected.width = 1280;
        expected.height = 720;
        expected.windowMode = 1;
        expected.fullscreen = true;
        expected.vsync = false;
        expected.shadowType = 1;
        // The stored number is the level plus one, with 0 for off, so 4 reads as enabled at level
        // 3.
        expected.antialias = {true, 3};
        expected.textureQuality = 1;
        expected.textureFiltering = 16;
        expected.postProcessing = false;
        EXPECT_EQ(config->GetDisplaySettings(), expected);
    }
}

TEST_F(Display, WritingTheRecordStoresTheKeyedFieldsAndTheAdaptersName)
{
    ConfigFolder folder;
    auto config = folder.Open();
    DisplaySettings settings;
    settings.adapter = 1;
    settings.instancing = true;   // renderer-only: not kept
    settings.lightingDetail = 0;
    settings.width = 1920;
    settings.height = 1080;
    settings.antialias = {true, 0};
    config->SetDisplaySettings(settings);
    EXPECT_EQ(Stored(*config, L"DISPLAY", L"adapter_name"), L"Second Adapter");
    EXPECT_EQ(Stored(*config, L"DISPLAY", L"resolution_width"), L"1920");
    EXPECT_EQ(Stored(*config, L"DISPLAY", L"antialias_mode"), L"1");
    // Not set above: the record's own 4 replaces the file's default 2, because untouched fields
    // are stored as well.
    EXPECT_EQ(Stored(*config, L"DISPLAY", L"texture_filtering"), L"4");
    DisplaySettings readBack = config->GetDisplaySettings();
    EXPECT_FALSE(readBack.instancing);
    EXPECT_EQ(readBack.lightingDetail, 1);

    settings.adapter = 7;   // no such adapter
    config->SetDisplaySettings(settings);
    // An index beyond the list stores an empty name over the old one, and an empty name reads back
    // as adapter 0.
    EXPECT_EQ(Stored(*config, L"DISPLAY", L"adapter_name"), L"");
    EXPECT_EQ(config->GetDisplaySettings().adapter, 0u);
}

TEST_F(Display, AnnouncementsRepeatUntilTheListenersAcceptTheRecord)
{
    ConfigFolder folder;
    folder.Write("[DISPLAY]\nresolution_width=1600\n");
    auto config = folder.Open();
    ClampingListener renderer;
    config->DisplaySettingsChanged.Add(&renderer, &ClampingListener::OnDisplay);
    config->NotifyDisplaySettings();
    // The first pass applies and clamps, the second finds it all in effect.
    EXPECT_EQ(renderer.passes, 2);
    EXPECT_EQ(config->GetResolution().width, 800);
    config->DisplaySettingsChanged.Remove(&renderer, &ClampingListener::OnDisplay);
}

TEST_F(Display, AnnouncementsStopAfterEightPassesWithAListenerThatNeverSettles)
{
    ConfigFolder folder;
    auto config = folder.Open();
    RestlessListener restless;
    config->DisplaySettingsChanged.Add(&restless, &RestlessListener::OnDisplay);
    config->NotifyDisplaySettings();
    EXPECT_EQ(restless.passes, Settings::GameConfig::kMaxDisplayPasses);
    // Starts from the first-start width of 1024 and gains one per pass; the last proposal is kept
    // although it was never accepted. A limit of 8 gives 1032.
    EXPECT_EQ(config->GetResolution().width, 1024 + Settings::GameConfig::kMaxDisplayPasses);
    config->DisplaySettingsChanged.Remove(&restless, &RestlessListener::OnDisplay);
}
