// The sample UI content: the settings file, the atlas with every image the standard
// controls ask for (one flat colour per region), and the five fonts.
#include "animation/GraphicsResources.h"
#include "platform/Fonts.h"
#include "platform/Text.h"
#include "ui/ImageReference.h"
#include "ui/UIManager.h"

#include "UiDevice.h"

#include <gtest/gtest.h>

#include <set>

namespace {

// Builds 54 names: one background, 2 x 8 border pieces, 3 x 3 button pieces and 28 single images.
// The common folder is put in front at the end, so the lists above it stay short. A control that
// asks for a new image needs its name added here to be checked.
std::vector<std::wstring> ControlImages()
{
    std::vector<std::wstring> names{L"Background1"};
    for (const wchar_t* border : {L"Border2", L"Border3"})
        for (const wchar_t* part : {L"TopLeft", L"Top", L"TopRight", L"Left", L"Right", L"BottomLeft", L"Bottom",
                                    L"BottomRight"})
            names.push_back(std::wstring(L"Borders/") + border + part);
    for (const wchar_t* state : {L"Normal", L"Hover", L"Pressed"})
        for (const wchar_t* part : {L"Left", L"Middle", L"Right"})
            names.push_back(std::wstring(L"Buttons/GenericButton") + state + part);
    for (const wchar_t* name :
         {L"Buttons/CheckBoxChecked", L"Buttons/CheckBoxUnchecked", L"Buttons/ComboBoxButtonNormal",
          L"Buttons/ComboBoxButtonHover", L"Buttons/ComboBoxButtonDown", L"Buttons/ExpandButtonNormal",
          L"Buttons/ExpandButtonHover", L"Buttons/ExpandButtonPressed", L"Buttons/TriangleButtonNormal",
          L"Buttons/TriangleButtonHover", L"Buttons/TriangleButtonPressed", L"ScrollbarTrack", L"ScrollbarThumbTop",
          L"ScrollbarThumbMiddle", L"ScrollbarThumbBottom", L"ScrollbarUp", L"ScrollbarDown", L"CompactScrollbarUp",
          L"CompactScrollbarDown", L"CompactScrollbarEnd", L"SliderLeftButton", L"SliderRightButton",
          L"SliderTrack", L"SliderButton", L"TabLabelLeft", L"TabLabelMiddle", L"TabLabelRight", L"TabFadeBottom"})
        names.push_back(name);
    for (std::wstring& name : names) name = L"Art/2DArt/UIImages/" + name;
    return names;
}

class SampleArt : public ::testing::Test {
protected:
    // The starting directory is saved in the initialiser, before the body changes it. The UI
    // manager and the image definitions are global to the process, so they are emptied first;
    // otherwise a test could find images that an earlier one had defined.
    SampleArt() : previous_(std::filesystem::current_path())
    {
        UI::GetUIManager().Reset();
        UI::ClearImageDefinitions();
        // The tests and the settings name their files relative to the content folder, so it has to
        // be the current directory.
        std::filesystem::current_path(TestSupport::SourceDir() / "content" / "files");
    }
    ~SampleArt() override
    {
        // The directory and the global UI state outlive the fixture, so both are put back for
        // whichever test runs next in this process.
        std::filesystem::current_path(previous_);
        UI::GetUIManager().Reset();
        UI::ClearImageDefinitions();
    }
    std::filesystem::path previous_;
};

// Images laid over other art: black, clear along the top row and darkest along the bottom.
bool IsShade(const std::wstring& name)
{
    // Compares the end only, because the names from ControlImages carry the folder in front.
    return name.ends_with(L"TabFadeBottom");
}

TEST_F(SampleArt, EveryControlImageIsOneFlatRegionOfTheAtlas)
{
    // A result of 0 means success. The lookups below depend on what this loads, so a failure ends
    // the test here.
    ASSERT_EQ(UI::GetUIManager().LoadUISettings(L"Metadata/UI/UISettings.xml"), 0);
    EXPECT_EQ(UI::GetUIManager().BaseWidth(), 2844u);
    EXPECT_EQ(UI::GetUIManager().BaseHeight(), 1600u);
    UiTest::BatchOnDevice on;
    std::set<uint32_t> colours;
    for (const std::wstring& name : ControlImages()) {
        SCOPED_TRACE(Platform::Utf8FromWide(name));
        const UI::ImageReference image = UI::GetImageReference(name);
        ASSERT_TRUE(image.DeviceTexture());
        ASSERT_GT(image.Width(), 0);
        auto* texture = static_cast<Platform::IDirect3DTexture9*>(image.DeviceTexture());
        const auto& level = texture->Level(0);
        // Reads one 32-bit texel. Rows are Pitch() bytes apart, which need not equal the width
        // times 4, and memcpy avoids an unaligned read from the byte buffer.
        auto texel = [&](uint32_t x, uint32_t y) {
            uint32_t value;
            std::memcpy(&value, level.Bytes().data() + y * level.Pitch() + x * 4, 4);
            return value;
        };
        // Coordinates are texels of the whole atlas, so the image's own X and Y give its top-left
        // corner.
        const uint32_t colour = texel(image.X(), image.Y());
        if (IsShade(name)) {
            // The first texel is fully clear, and the last one is black with alpha 0xC0, which is
            // 192 of 255 or about three quarters. The image is not flat, so the loop moves on
            // before the opaque check and the colour count.
            EXPECT_EQ(colour, 0u);
            EXPECT_EQ(texel(image.X() + image.Width() - 1u, image.Y() + image.Height() - 1u), 0xC0000000u);
            continue;
        }
        EXPECT_EQ(colour >> 24, 0xFFu);
        // The opposite corner is at X + Width - 1 and Y + Height - 1. An equal colour there shows
        // that the region's bounds do not run into a neighbour of another colour.
        EXPECT_EQ(texel(image.X() + image.Width() - 1u, image.Y() + image.Height() - 1u), colour);
        colours.insert(colour);
    }
    // Some images may share a colour, so the set need not reach the full count: of 54 names, more
    // than 27 different colours are required.
    EXPECT_GT(colours.size(), ControlImages().size() / 2) << "regions are told apart by colour";
}

TEST_F(SampleArt, TheFiveFontsAreDejaVuFaces)
{
    struct Case {
        const char* file;
        const wchar_t* family;
        uint32_t weight;
        bool italic;
    };
    // Several files carry the same family name, so weight and italic are needed to tell them
    // apart.
    const Case cases[] = {
        {"Art/2DArt/Fonts/Quillon-Regular.ttf", L"DejaVu Sans", Platform::FW_NORMAL, false},
        {"Art/2DArt/Fonts/Quillon-Bold.ttf", L"DejaVu Sans", Platform::FW_BOLD, false},
        {"Art/2DArt/Fonts/Quillon-Italic.ttf", L"DejaVu Sans", Platform::FW_NORMAL, true},
        {"Art/2DArt/Fonts/Quillon-SmallCaps.ttf", L"DejaVu Serif", Platform::FW_NORMAL, false},
        {"Art/2DArt/Fonts/PraetoriaSemiBold.ttf", L"DejaVu Serif", Platform::FW_BOLD, false},
    };
    EXPECT_TRUE(std::filesystem::exists("Art/2DArt/Fonts/DejaVu-LICENSE.txt"));
    Platform::Device device;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const Platform::FontHandle handle = Platform::AddFontMemResource(TestSupport::ReadFileBytes(c.file));
        ASSERT_NE(handle, 0u);
        // Only this face is registered: the font must come from it, with its style.
        Platform::ComPtr<Platform::ID3DXFont> font;
        ASSERT_EQ(Platform::D3DXCreateFontW(&device, 20, 0, c.weight, 1, c.italic, 0, 0, 0, 0, c.family,
                                            font.Receive()),
                  Platform::S_OK);
        EXPECT_EQ(font->FamilyName(), Platform::Utf8FromWide(c.family));
        // Has to happen before the next round: the first three files share one family, and a face
        // left registered could answer the request meant for the next file.
        Platform::RemoveFontMemResource(handle);
    }
}

}  // namespace
