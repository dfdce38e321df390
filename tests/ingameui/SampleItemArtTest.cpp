// The sample items of the content folder as the client loads them: each base item's own
// look (the icon of its cells, its model on the ground with the clip a drop plays and the
// moment it lands, its placing sound) and the flask's drinking sound.
#include "ingameui/ClientItemRegistration.h"

#include "audio/AudioDevice.h"
#include "items/Item.h"
#include "items/ItemRegistration.h"
#include "objects/AnimatedObjectType.h"
#include "objects/AnimationController.h"
#include "objects/AnimationMetadata.h"
#include "objects/types/ComponentLookup.h"
#include "platform/Text.h"
#include "platform/gfx/D3DXTexture.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

namespace UI {
namespace {

class SampleItemArt : public ::testing::Test {
protected:
    SampleItemArt() : previous_(std::filesystem::current_path())
    {
        std::filesystem::current_path(TestSupport::SourceDir() / "content" / "files");
        registration_.emplace();
        client_ = RegisterClientItemObjectTypes();
    }
    ~SampleItemArt() override
    {
        items_.clear();
        types_.clear();
        client_.reset();
        registration_.reset();
        std::filesystem::current_path(previous_);
    }

    Audio::AudioDevice audio_{Audio::AudioDeviceOptions{.loopback = true}};
    Audio::ScopedAudioDevice useAudio_{audio_};
    std::filesystem::path previous_;
    std::optional<Items::ItemObjectTypes> registration_;
    std::unique_ptr<Utility::Registration> client_;
    std::vector<Items::ItemObjectTypeHandle> types_;
    std::vector<std::unique_ptr<Items::Item>> items_;
};

TEST_F(SampleItemArt, EachBaseItemShowsItsOwnIconModelAndSound)
{
    const struct {
        const wchar_t* path;
        const wchar_t* look;
        uint32_t width, height;  // cells
    } items[] = {
        {L"Metadata/Items/Weapons/OneHandSwords/RustedBlade", L"RustedBlade", 1, 3},
        {L"Metadata/Items/Armours/Helmets/LeatherCap", L"LeatherCap", 2, 2},
        {L"Metadata/Items/Gems/SkillGemSpark", L"SkillGemSpark", 1, 1},
        {L"Metadata/Items/Currency/ScrollOfWisdom", L"ScrollOfWisdom", 1, 1},
        {L"Metadata/Items/Flasks/SmallLifeFlask", L"SmallLifeFlask", 1, 2},
        {L"Metadata/Items/Gems/SkillGemDoubleStrike", L"SkillGemDoubleStrike", 1, 1},
    };
    const Game::AnimatedObjectTypeRegistration looks;
    for (const auto& c : items) {
        const std::wstring look = c.look;
        SCOPED_TRACE(Platform::Utf8FromWide(look));
        const auto& type = types_.emplace_back(Items::GetItemObjectType(c.path, Resource::GetDefaultResourceManager()));
        auto& item = *items_.emplace_back(std::make_unique<Items::Item>(type));
        auto* base = item.Get<Items::Base>();
        const auto* render = item.Get<RenderItem>();
        ASSERT_NE(base, nullptr);
        ASSERT_NE(render, nullptr);
        // The look the item arrives with is its base type's own.
        const auto identity = base->EffectiveVisualIdentity();
        ASSERT_TRUE(identity);
        EXPECT_EQ(identity->Id, look);
        base->SetVisualIdentity(identity);
        const ItemArtHandle art = render->GetArtHandle();
        ASSERT_TRUE(art);
        EXPECT_EQ(art->Details().ImagePath(), L"Art/2DArt/Items/Sample/" + look + L".dds");
        // The icon is 32 texels a cell; a flask's holds its glass, inside and liquid side by side.
        Platform::D3DXIMAGE_INFO info{};
        const auto bytes = TestSupport::ReadFileBytes(Platform::Utf8FromWide(art->Details().ImagePath()));
        ASSERT_EQ(Platform::D3DXGetImageInfoFromFileInMemory(bytes.data(), static_cast<uint32_t>(bytes.size()), &info),
                  Platform::D3D_OK);
        EXPECT_EQ(info.Width, 32 * c.width * (look == L"SmallLifeFlask" ? 3 : 1));
        EXPECT_EQ(info.Height, 32 * c.height);
        ASSERT_TRUE(render->Sound());
        EXPECT_EQ(render->Sound()->Name(), L"Audio/Sound Effects/ItemSounds/item_drop_small.ogg");
        // On the ground: its model, whose "drop" clip lands at its "contact" event.
        const auto model = Game::GetAnimatedObjectTypeResource(std::wstring(identity->AnimatedObjectFile),
                                                               Resource::GetDefaultResourceManager());
        ASSERT_TRUE(model);
        const Game::AnimationControllerType* controller = Game::GetAnimationControllerType(model->Type());
        ASSERT_NE(controller, nullptr);
        const int32_t drop = controller->FindAnimation("drop");
        ASSERT_GE(drop, 0);
        ASSERT_EQ(controller->Metadata()->Animations()[size_t(drop)].events.size(), 1u);
        EXPECT_EQ(controller->Metadata()->Animations()[size_t(drop)].events[0].name, "contact");
        // Only the flask sounds as it is used.
        const auto* renderType = Game::FindComponentTypeAs<const RenderItemType>(type->ItemType(), RenderItemType::ComponentName);
        ASSERT_NE(renderType, nullptr);
        if (look == L"SmallLifeFlask") {
            ASSERT_TRUE(renderType->BaseItemSound());
            EXPECT_EQ(renderType->BaseItemSound()->Name(), L"Audio/Sound Effects/ItemSounds/flask_drink.ogg");
        } else {
            EXPECT_FALSE(renderType->BaseItemSound());
        }
    }
}

}  // namespace
}  // namespace UI
