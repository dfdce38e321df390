// Items on the ground: the generic drop sound when an item has just been dropped, none
// when it is shown already lying, and the visual's controller followed when the item's
// visual is built again.
#include "ClientObjectFixture.h"

#include "audio/AudioTesting.h"
#include "ItemTypeFixture.h"
#include "ItemVisualFixture.h"
#include "objects/components/WorldItem.h"
#include "scripting/ClientWorldItem.h"
#include "support/MemoryStream.h"

using namespace TestSupport;

namespace {

void U32(std::vector<uint8_t>& bytes, uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back(static_cast<uint8_t>(value >> shift));
}

class GroundItems : public ClientObjectFixture {
protected:
    GroundItems()
    {
        TestObjects::RegisterItemVisualTables();
        ring_ = types_.Add(L"Metadata/Items/Rings/Band", {Items::ItemComponentKind::Base});
        Write("WorldItems/Ring.amd", L"version 1 2 \"idle\" loop 1000 0 \"drop\" once 400 3 \"contacts\" 100 0 0 0 "
                                     L"\"Contact\" 150 0 0 0 \"contact\" 200 0 0 0");
        Write("WorldItems/Ring.ao", L"version 2\r\nextends \"nothing\"\r\nAnimationController { metadata = "
                                    L"\"WorldItems/Ring.amd\" }");
        Write("WorldItems/Ring.aoc", L"version 2\r\nextends \"nothing\"\r\nAnimatedRender { }\r\nSoundEvents { }\r\n");
        WriteFileBytes(Dir() / "Audio/Sound Effects/ItemSounds/item_drop_small.ogg",
                       Tools::EncodeToneOgg({440, 22050, 1, 0.5, 0.5}));
    }
    ~GroundItems() override { world_.GetObjectManager().Clear(); }

    Game::GameObject& MakeItem()
    {
        auto& object = Make(Type("ground" + std::to_string(made_++), L"WorldItem { }\r\n", L"ClientWorldItem { }\r\n"));
        return object;
    }
    // The state of an item nobody holds: the play-drop byte, then the ring item.
    std::vector<uint8_t> State(uint8_t playDrop) const
    {
        std::vector<uint8_t> bytes;
        U32(bytes, 0);
        bytes.push_back(playDrop);
        U32(bytes, ring_->Type().Key());
        bytes.insert(bytes.end(), {0, 0, 11, 0, 0, 0});
        return bytes;
    }
    static void Show(Game::GameObject& object, const std::vector<uint8_t>& state)
    {
        auto* item = dynamic_cast<Game::WorldItem*>(object.GetComponent(Game::WorldItemType::ComponentName));
        item->ReadState(*TestSupport::StreamOf(state), 0);
    }
    size_t PositionedSounds() const
    {
        size_t playing = 0;
        for (uint32_t i = 0; i < audio_.SourceCount(); ++i) playing += audio_.SlotAt(i).followed != nullptr;
        return playing;
    }
    template <class T> static T& Of(const Game::GameObject& object, const char* name)
    {
        return *dynamic_cast<T*>(&object.GetComponent(static_cast<uint32_t>(object.Type().FindComponentByText(name))));
    }

    Audio::AudioDevice audio_{Audio::AudioDeviceOptions{.loopback = true}};
    Audio::ScopedAudioDevice useAudio_{audio_};
    Items::Testing::ItemTypes types_;
    Items::ItemObjectTypeHandle ring_;
    int made_ = 0;
};

TEST_F(GroundItems, AJustDroppedItemSoundsAtOnceAndALyingOneDoesNot)
{
    ASSERT_TRUE(audio_.IsOpen());
    auto& lying = MakeItem();
    auto& client = Of<Game::ClientWorldItem>(lying, "ClientWorldItem");
    EXPECT_EQ(client.Controller(), nullptr);
    Show(lying, State(0));
    EXPECT_EQ(client.Controller(), Game::GetShownAnimationController(lying));
    EXPECT_EQ(PositionedSounds(), 0u);

    auto& dropped = MakeItem();
    Show(dropped, State(1));
    EXPECT_EQ(PositionedSounds(), 1u);
    // The drop animation's events: none is exactly "contact" with a sound to play, as the
    // ring has no RenderItem.
    Game::GetAnimatedComponent(dropped)->Tick(0.3f);
    EXPECT_EQ(PositionedSounds(), 1u);
}

TEST_F(GroundItems, ANewVisualsControllerTakesOver)
{
    auto& object = MakeItem();
    auto& client = Of<Game::ClientWorldItem>(object, "ClientWorldItem");
    Show(object, State(0));
    const Game::AnimationController* first = client.Controller();
    ASSERT_NE(first, nullptr);
    Show(object, State(0));
    EXPECT_NE(client.Controller(), nullptr);
    EXPECT_EQ(client.Controller(), Game::GetShownAnimationController(object));
}

}  // namespace
