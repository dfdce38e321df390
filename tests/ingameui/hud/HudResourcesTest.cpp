// Images made straight from texture paths, and the typed component lookups.
#include "ingameui/hud/HudResources.h"

#include "app/MovedFiles.h"
#include "file/Exceptions.h"
#include "objects/WorldFixture.h"
#include "objects/components/Inventories.h"
#include "support/ReportedErrors.h"
#include "ui/UiDevice.h"
#include "ui/UiFiles.h"

#include <gtest/gtest.h>

namespace {

// A 96 x 48 texture file at the path, written on the device.
void WriteTexture(UiTest::ContentFolder& folder, Platform::Device& device, const std::string& path)
{
    // The tests load the texture by its path; 96 and 48 are the size they check.
    UiTest::MakeImage(folder, device, path, L"unused", 0, 0, 1, 1, 96, 48);
}

}  // namespace

TEST(HudResources, AnImageFromAPathCoversTheWholeTexture)
{
    UiTest::ContentFolder folder;
    // The device has to exist when the image is made, because the image takes its size from the
    // texture loaded on it.
    UiTest::BatchOnDevice gpu;
    WriteTexture(folder, gpu.device, "Art/Icons/Haste.dds");
    const UI::ImageReference image = UI::MakeImageReferenceFromPath(L"Art/Icons/Haste.dds");
    EXPECT_EQ(image.X(), 0);
    EXPECT_EQ(image.Y(), 0);
    EXPECT_EQ(image.Width(), 96);
    EXPECT_EQ(image.Height(), 48);
    ASSERT_NE(image.DeviceTexture(), nullptr);
    const float* rect = image.GetTextureRect();
    // The rectangle is in fractions of the texture, so the whole file gives 0, 0, 1, 1 and not 0,
    // 0, 96, 48.
    EXPECT_EQ((std::vector<float>{rect[0], rect[1], rect[2], rect[3]}), (std::vector<float>{0, 0, 1, 1}));

    // The same path shares the texture; another region of it is another image.
    const UI::ImageReference again = UI::MakeImageReference(UI::GetHudTexture(L"Art/Icons/Haste.dds"));
    EXPECT_TRUE(UI::ImageReferencesEqual(image, again));
    EXPECT_EQ(image.Texture().Get(), again.Texture().Get());
    // The left half: 48 of the 96 texels across, at the full height of 48.
    const UI::ImageReference part =
        UI::ImageReference::FromDefinition({L"part", L"Art/Icons/Haste.dds", 0, 0, 48, 48});
    EXPECT_FALSE(UI::ImageReferencesEqual(image, part));
}

TEST(HudResources, AnImageFromAPathWithoutADeviceHasNoSize)
{
    UiTest::ContentFolder folder;
    {
        // The device lives only in this inner block, while the folder outlives it: the file is
        // still there when the image is made, but no device is.
        UiTest::BatchOnDevice gpu;
        WriteTexture(folder, gpu.device, "Art/Icons/Later.dds");
    }
    const UI::ImageReference image = UI::MakeImageReferenceFromPath(L"Art/Icons/Later.dds");
    // The texture handle is set all the same, so a size of 0 does not mean that the image has no
    // texture.
    EXPECT_TRUE(image.Texture());
    EXPECT_EQ(image.Width(), 0);
    EXPECT_EQ(image.Height(), 0);
}

TEST(HudResources, AMissingTextureIsTakenFromItsMovedPathOnlyWhileTheIndexIsOn)
{
    UiTest::ContentFolder folder;
    UiTest::BatchOnDevice gpu;
    WriteTexture(folder, gpu.device, "Art/New/Moved.dds");
    TestSupport::ReportedErrors errors;
    // The index and its switch are shared by the whole process, so entries from elsewhere are
    // dropped first.
    Utility::ClearMovedFileIndex();
    // Only the new path is entered. The old path asked for below has another folder but the same
    // file name.
    Utility::AddToMovedFileIndex(L"Art/New/Moved.dds");

    // The entry is already in the index here, so the throw shows that the switch alone rules out
    // the moved path.
    Utility::SetMovedFileIndexEnabled(false);
    EXPECT_THROW(UI::MakeImageReferenceFromPath(L"Art/Old/Moved.dds"), File::FileNotFound);
    EXPECT_EQ(errors.texts().size(), 1u);

    Utility::SetMovedFileIndexEnabled(true);
    const UI::ImageReference image = UI::MakeImageReferenceFromPath(L"Art/Old/Moved.dds");
    // Switched off and emptied again so that later tests do not find the moved file.
    Utility::SetMovedFileIndexEnabled(false);
    Utility::ClearMovedFileIndex();
    EXPECT_EQ(image.Width(), 96);
    // The texture carries the path it was found at, not the one asked for.
    EXPECT_EQ(image.Texture()->Path(), L"Art/New/Moved.dds");
    EXPECT_EQ(errors.texts().size(), 2u);  // the missing file is still reported
}

class HudComponentLookups : public ::testing::Test, public TestObjects::WorldFixture {};

TEST_F(HudComponentLookups, FindTheComponentsATypeHasAndNothingElse)
{
    // An empty component text makes a type without components, for which the lookups answer null.
    Game::GameObject& bare = Make(Type("Metadata/Bare", L""));
    EXPECT_EQ(UI::GetSkillGemComponent(bare), nullptr);
    EXPECT_EQ(UI::GetSocketsComponent(bare), nullptr);
    EXPECT_EQ(UI::GetInventoriesComponent(bare), nullptr);
    EXPECT_FALSE(UI::HasPlayerComponent(bare));

    Game::GameObject& holder = Make(Type("Metadata/Holder", L"Inventories { }"));
    Game::Inventories* inventories = UI::GetInventoriesComponent(holder);
    ASSERT_NE(inventories, nullptr);
    const int32_t index = holder.Type().FindComponentByText("Inventories");
    // Stops here on a negative index, which the cast to uint32_t below would turn into a huge one.
    ASSERT_GE(index, 0);
    // Both ways must reach the same object, so the addresses are compared as the base type.
    EXPECT_EQ(static_cast<Game::Component*>(inventories), &holder.GetComponent(uint32_t(index)));
    EXPECT_FALSE(UI::HasPlayerComponent(holder));
}

TEST(HudMouseEvents, AMadeEventIsUnhandledWithoutButtonOrWheel)
{
    // The two points differ, so swapping local and window would show.
    const UI::MouseEvent event = UI::MakeMouseEvent({3, 4}, {30, 40});
    EXPECT_FALSE(event.handled);
    EXPECT_EQ(event.local, (Utility::PointF{3, 4}));
    EXPECT_EQ(event.window, (Utility::PointF{30, 40}));
    EXPECT_EQ(event.button, UI::kMouseNone);
    EXPECT_EQ(event.wheelNotches, 0);
    EXPECT_EQ(event.wheelLines, 0);
}
