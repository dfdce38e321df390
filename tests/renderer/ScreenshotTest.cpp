// Screenshot file names and the saved file.
#include "support/TestSupport.h"

#include "platform/Device.h"
#include "platform/Text.h"
#include "platform/gfx/Png.h"
#include "renderer/Screenshot.h"

#include <gtest/gtest.h>

TEST(Screenshot, NextNameIsOnePastTheLargestNumber)
{
    // The next number follows the largest and does not fill gaps: 7 and 2 give 8. Only names with
    // nothing but digits between the prefix and .png count. Four digits are the least width and
    // not a limit, so 9999 is followed by 10000.
    struct Case {
        std::vector<std::string> files;
        std::wstring next;
    };
    const Case cases[] = {
        {{}, L"screenshot-0000.png"},
        {{"screenshot-0007.png", "screenshot-0002.png"}, L"screenshot-0008.png"},
        {{"screenshot-12.png"}, L"screenshot-0013.png"},
        {{"screenshot-abc.png", "screenshot-0001.png"}, L"screenshot-0002.png"},
        {{"screenshot-abc.png", "screenshot-.png", "screenshot-1x.png"}, L"screenshot-0000.png"},
        {{"screenshot-9999.png"}, L"screenshot-10000.png"},
        {{"picture-0005.png", "screenshot-0003.jpg"}, L"screenshot-0000.png"},
    };
    for (const Case& c : cases) {
        TestSupport::TempDir dir;
        // Empty files will do, since only the names are looked at.
        for (const std::string& file : c.files) TestSupport::WriteFileText(dir / file, "");
        EXPECT_EQ(Renderer::NextScreenshotName(Platform::WideFromUtf8(dir.Path().string())), c.next)
            << (c.files.empty() ? "" : c.files.front());
    }
}

// Recording only, the back buffer holds what its memory holds; the file is 8-bit RGB
// without alpha whatever the back buffer's format, multisampled or not.
TEST(Screenshot, SavedFileIsRgbWithoutAlpha)
{
    // A multisampled back buffer cannot be read directly in Direct3D 9, so 4 samples take a
    // different way to the same file.
    for (const uint32_t samples : {0u, 4u}) {
        TestSupport::TempDir dir;
        Platform::Device device;
        ASSERT_EQ(device.Reset({16, 8, Platform::D3DFMT_A8R8G8B8, samples}), Platform::S_OK);
        const auto path = dir / "shot.png";
        ASSERT_EQ(Renderer::SaveBackBuffer(device, Platform::WideFromUtf8(path.string())), Platform::S_OK);
        const auto bytes = TestSupport::ReadFileBytes(path);
        ASSERT_GT(bytes.size(), 26u);
        // Byte 25 is the colour type in the PNG header: 8 bytes of signature, 8 of chunk length
        // and type, 8 of size, then the bit depth at 24. It is read raw because the decoded image
        // need not show how the file stored its colours.
        EXPECT_EQ(bytes[25], 2) << "colour type: RGB";
        Platform::PngImage image;
        std::string error;
        ASSERT_TRUE(Platform::DecodePng(bytes, image, error)) << error;
        EXPECT_EQ(image.width, 16u);
        EXPECT_EQ(image.height, 8u);
    }
}
