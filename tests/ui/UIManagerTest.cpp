// The UI manager's settings and scales, image definitions and references, font
// descriptions and the colour arithmetic.
#include "Resource/Exception.h"
#include "ui/Colour.h"
#include "ui/FontDescription.h"
#include "ui/ImageReference.h"
#include "ui/UIManager.h"

#include "UiFiles.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

// Relative to the test's content folder; the tests pass the same path to LoadUISettings as a wide
// string.
constexpr const char* kSettings = "Metadata/UI/UISettings.xml";

// The manager and the image definitions are shared by the whole process, so they are reset both
// before and after a test. Tests declare this object ahead of their folder and image references,
// so it is destroyed last, when those references are already released and the cache can let their
// textures go.
struct ManagerReset {
    ManagerReset() { UI::GetUIManager().Reset(); UI::ClearImageDefinitions(); }
    // Textures the test let go leave the cache too: their files go with the test's folder.
    ~ManagerReset()
    {
        UI::GetUIManager().Reset();
        UI::ClearImageDefinitions();
        Resource::CollectGarbage(0);
    }
};

// Wraps child elements in a valid document, so that a case differs from a good file only in the
// part it is about.
std::string Settings(const std::string& children)
{
    return "<?xml version=\"1.0\"?>\n<Settings>" + children + "</Settings>\n";
}

const std::string kBase = "<BaseResolution width=\"1920\" height=\"1080\"/>";

TEST(UISettings, EachFaultHasItsCode)
{
    struct Case {
        const char* name;
        std::string xml;  // empty: no file
        // 0 means loaded. Code 4 covers a base resolution that is missing, incomplete, zero or not
        // a number, while a second one has its own code, 5.
        int code;
    };
    const Case cases[] = {
        {"loaded", Settings(kBase + "<Other/><ImageDefinitionList path=\"Metadata/UI/a.txt\"/>"), 0},
        {"no file", "", 1},
        {"not XML", "<Settings><BaseResolution width=\"1\" height=\"1\"></Settings>", 2},
        {"another root", "<UISettings>" + kBase + "</UISettings>", 3},
        {"no height", Settings("<BaseResolution width=\"1920\"/>"), 4},
        {"zero width", Settings("<BaseResolution width=\"0\" height=\"1080\"/>"), 4},
        {"width not a number", Settings("<BaseResolution width=\"wide\" height=\"1080\"/>"), 4},
        {"no base resolution", Settings("<ImageDefinitionList path=\"Metadata/UI/a.txt\"/>"), 4},
        {"two base resolutions", Settings(kBase + kBase), 5},
        {"image list without path", Settings(kBase + "<ImageDefinitionList/>"), 6},
        {"image list unreadable", Settings(kBase + "<ImageDefinitionList path=\"Metadata/UI/none.txt\"/>"), 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new reset for each case keeps one case's base resolution and file list from reaching
        // the next.
        ManagerReset reset;
        UiTest::ContentFolder folder;
        // The list file exists in every case, though empty, so only the case that names none.txt
        // can fail for an unreadable list. An empty list is accepted.
        folder.WideText("Metadata/UI/a.txt", "");
        if (!c.xml.empty()) folder.Text(kSettings, c.xml);
        UI::UIManager& manager = UI::GetUIManager();
        EXPECT_EQ(manager.LoadUISettings(L"Metadata/UI/UISettings.xml"), c.code);
        if (c.code == 0) {
            EXPECT_TRUE(manager.IsReady());
            EXPECT_EQ(manager.BaseWidth(), 1920u);
            EXPECT_EQ(manager.BaseHeight(), 1080u);
            // The path is stored as written in the settings, and the unknown element before it is
            // skipped without an error.
            EXPECT_EQ(manager.ImageDefinitionFiles(), std::vector<std::wstring>{L"Metadata/UI/a.txt"});
        }
    }
    // A folder where the file should be is no settings file.
    ManagerReset reset;
    UiTest::ContentFolder folder;
    // The path exists but is a directory; the answer is the same code as for a missing file.
    std::filesystem::create_directories(folder.Path() / kSettings);
    EXPECT_EQ(UI::GetUIManager().LoadUISettings(L"Metadata/UI/UISettings.xml"), 1);
}

TEST(UIManager, ScalesAreTheScreenOverTheBaseResolutionTimesTheUserScale)
{
    ManagerReset reset;
    UI::UIManager& manager = UI::GetUIManager();
    EXPECT_EQ(manager.BaseWidth(), 0u);
    EXPECT_TRUE(manager.Rendering());
    manager.SetScreenSize(1280, 720);
    manager.UpdateScale();
    // Without a base resolution the division has no valid divisor, and the scale is 0 instead of
    // infinite.
    EXPECT_EQ(manager.ScaleX(), 0.0f) << "no base resolution yet";
    manager.SetBaseResolution(1920, 1080);
    struct Case {
        uint32_t width, height;
        float user;
        float x, y;
    };
    // Each axis is scaled on its own: 1280 / 1920 = 0.6667 and 1024 / 1080 = 0.9481, so a 5:4
    // screen is not scaled evenly. The user scale multiplies both, which gives 1.5 at the base
    // resolution.
    for (const Case& c : {Case{1280, 720, 1, 0.6667f, 0.6667f}, Case{1280, 1024, 1, 0.6667f, 0.9481f},
                          Case{1920, 1080, 1.5f, 1.5f, 1.5f}}) {
        manager.SetUserScale(c.user);
        manager.SetScreenSize(c.width, c.height);
        manager.UpdateScale();
        // The tolerance is half a unit in the fourth decimal, matching the rounding of the
        // expected values.
        EXPECT_NEAR(manager.ScaleX(), c.x, 0.00005f) << c.width << "x" << c.height;
        EXPECT_NEAR(manager.ScaleY(), c.y, 0.00005f) << c.width << "x" << c.height;
    }
    // Device creation and reset wait for the settings.
    Platform::Device device;
    // Setting a base resolution by hand is not enough: settings were not loaded in this test, so
    // both calls are refused.
    EXPECT_EQ(manager.OnDeviceCreated(device), Platform::E_FAIL);
    EXPECT_EQ(manager.OnDeviceReset(device, {800, 600, 0}), Platform::E_FAIL);
    // The refused reset must not take over its width of 800; the value from the last case stays.
    EXPECT_EQ(manager.ScreenWidth(), 1920u);
}

TEST(ImageDefinitions, EntriesGiveRegionsAndTheFirstDefinitionWins)
{
    ManagerReset reset;
    // Each entry is a name, a sheet and the left, top, right and bottom pixel, all inclusive.
    std::wistringstream file(
        L"\"Frame\" \"Art/2DArt/UIImages/Sheet.dds\" 0 0 63 31\n"
        L"  \" Spaced Name \"\t\" Art/Other.dds \" 64 0 64 0\n"
        L"\"NoPath\" 7 10 20 12 40\n"     // the 7 stands where the path's quote should be
        L"\"Frame\" \"Art/Late.dds\" 1 1 2 2\n"
        L"\"Bad\" \"Art/Late.dds\" 1 x 2 2\n"
        L"\"After\" \"Art/Late.dds\" 1 1 2 2\n");
    UI::ReadImageDefinitions(file);
    const UI::ImageDefinition* frame = UI::FindImageDefinition(L"Frame");
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->sheet, L"Art/2DArt/UIImages/Sheet.dds");
    // Inclusive edges give 63 - 0 + 1 = 64 and 31 - 0 + 1 = 32. These values also show that the
    // later "Frame" entry did not replace the first.
    EXPECT_EQ(frame->width, 64);
    EXPECT_EQ(frame->height, 32);
    const UI::ImageDefinition* spaced = UI::FindImageDefinition(L"Spaced Name");
    // Spaces inside the quotes are trimmed at both ends of name and path, but the one in the
    // middle stays.
    ASSERT_TRUE(spaced);
    EXPECT_EQ(spaced->sheet, L"Art/Other.dds");
    EXPECT_EQ(spaced->x, 64);
    // Left and right are both 64, which is one pixel wide and not zero.
    EXPECT_EQ(spaced->width, 1);
    const UI::ImageDefinition* noPath = UI::FindImageDefinition(L"NoPath");
    ASSERT_TRUE(noPath);
    // The 7 is used up in place of the opening quote, no path is read, and the sheet of the entry
    // before stays in force. The numbers then begin at 10, so the width is 12 - 10 + 1 = 3.
    EXPECT_EQ(noPath->sheet, L"Art/Other.dds");
    EXPECT_EQ(noPath->x, 10);
    EXPECT_EQ(noPath->width, 3);
    EXPECT_FALSE(UI::FindImageDefinition(L"frame")) << "names are case-sensitive";
    // The x cannot be read as a number. That puts the stream in a failed state, so this entry is
    // not stored and nothing after it is read.
    EXPECT_FALSE(UI::FindImageDefinition(L"Bad"));
    EXPECT_FALSE(UI::FindImageDefinition(L"After")) << "a stream error ends the file";
}

TEST(ImageDefinitions, FilesOfTheSettingsAreReadInOrderOnFirstUse)
{
    ManagerReset reset;
    UiTest::ContentFolder folder;
    folder.Text(kSettings, Settings(kBase + "<ImageDefinitionList path=\"Metadata/UI/one.txt\"/>"
                                            "<ImageDefinitionList path=\"Metadata/UI/two.txt\"/>"));
    folder.WideText("Metadata/UI/one.txt", "\"Shared\" \"Art/One.dds\" 0 0 9 9\n");
    // The last entry ends without a line break and must still be read.
    folder.WideText("Metadata/UI/two.txt", "\"Shared\" \"Art/Two.dds\" 0 0 19 19\n\"Own\" \"Art/Two.dds\" 0 0 1 1");
    ASSERT_EQ(UI::GetUIManager().LoadUISettings(L"Metadata/UI/UISettings.xml"), 0);
    // Loading the settings only notes the files, and a plain lookup does not read them either.
    EXPECT_FALSE(UI::FindImageDefinition(L"Shared"));
    try {
        // Asking for a reference is what reads the files, even though this name is in none of them
        // and the call throws.
        UI::GetImageReference(L"Missing");
        ADD_FAILURE() << "no exception";
    } catch (const Resource::Exception& error) {
        EXPECT_EQ(error.Name(), L"Missing");
        EXPECT_EQ(error.Details(), L"Image resource doesn't exist");
    }
    const UI::ImageDefinition* shared = UI::FindImageDefinition(L"Shared");
    ASSERT_TRUE(shared);
    // Both files define "Shared"; the one listed first in the settings wins, with a width of 9 - 0
    // + 1 = 10.
    EXPECT_EQ(shared->sheet, L"Art/One.dds");
    EXPECT_EQ(shared->width, 10);
    EXPECT_TRUE(UI::FindImageDefinition(L"Own"));
    // A reference holds the sheet's texture resource; without a device it has no size
    // and so no texture rectangle yet.
    const UI::ImageReference image = UI::GetImageReference(L"Shared");
    EXPECT_TRUE(image.Texture());
    // The size comes from the definition and so is known without a device, unlike the texture's
    // own size.
    EXPECT_EQ(image.Width(), 10);
    EXPECT_EQ(image.TextureWidth(), 0);
    EXPECT_EQ(image.GetTextureRect()[2], 0.0f);
    UI::ImageReference copy = image;
    EXPECT_EQ(copy.Texture(), image.Texture());
    // Copies share one texture, but each holds its own reference, so releasing this one leaves the
    // original intact.
    copy.Release();
    EXPECT_FALSE(copy.Texture());
    EXPECT_TRUE(image.Texture());
}

TEST(FontDescription, ScaledSizesAndSharedFonts)
{
    struct Case {
        uint16_t size;
        float scale;
        bool fixed;
        uint16_t scaled;
        float storedScale;
    };
    // Sizes are raised to at least 11 unless fixed, and the scale is held at 0.01 or more. So 300
    // at scale 0 gives 300 x 0.01 = 3, raised to 11, while the fixed 30 gives 0.3, cut to 0.
    for (const Case& c : {Case{10, 1.0f, false, 11, 1.0f}, Case{10, 1.0f, true, 10, 1.0f},
                          Case{30, 0.5f, false, 15, 0.5f}, Case{30, 0.0f, true, 0, 0.01f},
                          Case{300, 0.0f, false, 11, 0.01f}, Case{16, 1.5f, false, 24, 1.5f}}) {
        const UI::FontDescription font(L"DejaVu Sans", false, false, c.size, c.scale, c.fixed);
        EXPECT_EQ(font.ScaledSize(), c.scaled) << c.size << " at " << c.scale;
        EXPECT_FLOAT_EQ(font.Scale(), c.storedScale);
    }
    const UI::FontDescription a(L"DejaVu Sans", true, false, 20, 1.0f, false);
    // 40 x 0.5 is the same scaled size as 20 x 1, so this description and the one before produce
    // the same key.
    const UI::FontDescription b(L"DejaVu Sans", true, false, 40, 0.5f, false);
    const UI::FontDescription italic(L"DejaVu Sans", true, true, 20, 1.0f, false);
    ASSERT_TRUE(a.HoldsFont());
    // The key is the name, the scaled size and the style flags, where the first flag counts 1 and
    // the second 2. Both together give the style 3 expected below.
    EXPECT_EQ(a.MakeKey(), std::wstring(L"DejaVu Sans") + wchar_t(20) + wchar_t(1));
    EXPECT_EQ(a.Font().Get(), b.Font().Get()) << "equal keys share one resource";
    EXPECT_NE(a.Font().Get(), italic.Font().Get());
    EXPECT_EQ(a.Font()->Height(), 20);
    EXPECT_EQ(italic.Font()->Style(), 3);
    EXPECT_FALSE(a.LoadedFont()) << "no device: not loaded";
    EXPECT_FALSE(UI::FontDescription(L"", false, false, 20, 1.0f, false).HoldsFont());
}

TEST(Colour, PackScaleMultiplyAndPremultiply)
{
    struct Case {
        uint32_t got, expected;
    };
    // Results are cut and not rounded: 0.5 x 255 = 127.5 becomes 0x7F. Scaling leaves alpha alone
    // and clamps, so 0xC0 x 1.5 = 288 becomes 0xFF. Products are divided by 255: 128 x 128 / 255 =
    // 64.25 becomes 0x40. Linear conversion keeps alpha, and 200 (0xC8) gives about 149.4, hence
    // 0x95.
    const Case cases[] = {
        {UI::PackColourARGB(1.0f, 0.5f, 0.25f, 0.0f), 0xFF7F3F00u},
        {UI::PackColourARGB(0.25f, 1.0f, 1.0f, 1.0f), 0x3FFFFFFFu},
        {UI::PackColourARGB(2.0f, -1.0f, 0.0f, 0.0f), 0xFF000000u},  // held at the ends
        {UI::ScaleColourRGB(0x80402010u, 2.0f), 0x80804020u},
        {UI::ScaleColourRGB(0x80C04010u, 1.5f), 0x80FF6018u},  // clamped at 255
        {UI::ScaleColourRGB(0x80C04010u, 1.0f), 0x80C04010u},
        {UI::ScaleColourRGB(0x80C04010u, 0.5f), 0x80602008u},
        {UI::MultiplyColours(0xFFFFFFFFu, 0x80FF8000u), 0x80FF8000u},
        {UI::MultiplyColours(0x80808080u, 0x80808080u), 0x40404040u},
        {UI::PremultiplyAlpha(0x80FF4000u), 0x80802000u},
        {UI::PremultiplyAlpha(0x00FFFFFFu), 0x00000000u},
        // 128 / 255 to the power 2.2 is 0.2195..., times 255 is 55.98: 55 (0x37).
        {UI::ColourToLinear(0x80808080u), 0x80373737u},
        {UI::ColourToLinear(0x12C80100u), 0x12950000u},
        // White stays white; 254 gives 252.8 (252), 64 gives 12.18 (12).
        {UI::ColourToLinear(0xFFFFFE40u), 0xFFFFFC0Cu},
    };
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(cases[i].got, cases[i].expected) << "case " << i << std::hex << " got " << cases[i].got;
}

}  // namespace
