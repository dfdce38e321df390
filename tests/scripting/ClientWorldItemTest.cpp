// Items on the ground: the generic drop sound when an item has just been dropped, none
// when it is shown already lying, the item's own sound when its drop reaches the contact
// event, and the visual's controller followed when the item's visual is built again.
#include "ClientObjectFixture.h"

#include "audio/AudioTesting.h"
#include "audio/SoundResources.h"
#include "ItemTypeFixture.h"
#include "ItemVisualFixture.h"
#include "items/ItemComponent.h"
#include "items/ItemComponentRegistry.h"
#include "items/ItemRegistration.h"
#include "objects/components/WorldItem.h"
#include "Resource/ResourceManager.h"
#include "scripting/ClientWorldItem.h"
#include "support/MemoryStream.h"

#include <memory>
#include <utility>

using namespace TestSupport;

namespace {

// What a ground item reads its landing sound from: an item component of that name and
// interface, holding one sound.
class HeldSoundType final : public Game::ComponentType {
public:
    explicit HeldSoundType(Audio::SoundHandle sound) : sound(std::move(sound)) {}
    std::unique_ptr<Game::Component> CreateInstance(Game::ObjectInstance& owner) override;
    Audio::SoundHandle sound;
};

class HeldSound final : public Items::ItemComponent, public Game::ItemHeldSound {
public:
    HeldSound(Game::ObjectInstance& owner, const HeldSoundType& type)
        : Items::ItemComponent(owner, Items::ItemComponentKind::RenderItem), sound_(type.sound)
    {
    }
    const Audio::SoundHandle& Sound() const override { return sound_; }

private:
    Audio::SoundHandle sound_;
};

std::unique_ptr<Game::Component> HeldSoundType::CreateInstance(Game::ObjectInstance& owner)
{
    return std::make_unique<HeldSound>(owner, *this);
}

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
    // The state of an item nobody holds: the play-drop byte, then the item (the ring).
    std::vector<uint8_t> State(uint8_t playDrop) const { return State(playDrop, ring_); }
    static std::vector<uint8_t> State(uint8_t playDrop, const Items::ItemObjectTypeHandle& type)
    {
        std::vector<uint8_t> bytes;
        U32(bytes, 0);
        bytes.push_back(playDrop);
        U32(bytes, type->Type().Key());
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

// An item whose type holds a sound lands with it when its drop reaches the event named
// exactly "contact" (not "contacts" nor "Contact" before it), after the generic drop
// sound; shown lying, its idle loop has no contact and it stays quiet.
TEST_F(GroundItems, AnItemsOwnSoundPlaysAtItsDropsContact)
{
    WriteFileBytes(Dir() / "Audio/bell.ogg", Tools::EncodeToneOgg({660, 22050, 1, 0.5, 0.5}));
    const std::wstring path = L"Metadata/Items/Rings/Singing";
    auto& manager = Resource::GetDefaultResourceManager();
    if (!manager.FindHandle<Items::ItemObjectTypeResource>(path)) {
        const Items::ItemComponentKind base[] = {Items::ItemComponentKind::Base};
        auto type = Items::BuildItemObjectType(path, base);
        type->AddComponent(std::make_unique<HeldSoundType>(Audio::GetSoundResource(L"Audio/bell.ogg", manager)),
                           Game::ItemHeldSound::ComponentName);
        manager.Add(std::make_unique<Items::ItemObjectTypeResource>(&manager, std::move(type)));
    }
    const Items::ItemObjectTypeHandle singing = types_.Add(path, {});

    auto& dropped = MakeItem();
    Show(dropped, State(1, singing));
    EXPECT_EQ(PositionedSounds(), 1u) << "the generic drop sound";
    Game::Animated& animated = *Game::GetAnimatedComponent(dropped);
    animated.Tick(0.175f);   // past "contacts" and "Contact"
    EXPECT_EQ(PositionedSounds(), 1u);
    animated.Tick(0.05f);   // past "contact"
    EXPECT_EQ(PositionedSounds(), 2u);
    animated.Tick(0.3f);   // the rest of the drop
    EXPECT_EQ(PositionedSounds(), 2u);

    auto& lying = MakeItem();
    Show(lying, State(0, singing));
    Game::GetAnimatedComponent(lying)->Tick(1.5f);
    EXPECT_EQ(PositionedSounds(), 2u);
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
