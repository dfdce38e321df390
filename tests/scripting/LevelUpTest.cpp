// The level-up flourish of player characters and the fixed-name sounds of object visuals.
#include "ClientObjectFixture.h"

#include "BarePlayer.h"
#include "animation/SoundEvents.h"
#include "audio/AudioDevice.h"
#include "data/TableWriter.h"
#include "file/PackFile.h"
#include "network/SocketStream.h"
#include "support/MemoryStream.h"
#include "objects/AttachedAnimatedObject.h"
#include "scripting/Render.h"
#include "scripting/VisualResources.h"

using namespace TestSupport;

namespace {

// Levels begin at i x i x 100 experience: 100 is level 2, 400 level 3.
struct LevellingPlayerType : TestObjects::BarePlayerType {
    // The type keeps a pointer to the table, so the table is static and outlives the player types
    // made from it. Entry i is where level i + 1 begins: 900 is entry 3 and gives level 4.
    explicit LevellingPlayerType(Game::ObjectType& owner) : BarePlayerType(owner)
    {
        static const Data::ExperienceThresholds squares = [] {
            Data::ExperienceThresholds t{};
            for (uint32_t i = 0; i < t.size(); ++i) t[i] = i * i * 100;
            return t;
        }();
        thresholds = &squares;
    }
};

class LevelUp : public ClientObjectFixture {
protected:
    LevelUp() : pack_(File::PackFile::Open((BuildDir() / "Content.dskp").wstring(), false))
    {
        // The actor's tables and the level-up sounds come from the sample pack.
        File::SetProcessPack(pack_.get());
        // Must be registered before a test builds a type with "Player { }", as that is when the
        // factory is used and the thresholds above take effect.
        ot_.Registry().Emplace<Game::SimpleComponentFactory<LevellingPlayerType>>();
        // Row 7 is the flourish.
        const std::wstring flourish = WriteAo("flourish", L"version 1 1\r\n\"rise\" loop 1000 0\r\n", L"");
        WriteAoc("flourish", L"AnimatedRender { }");
        Data::TableWriter misc(8);
        // Six rows with an empty file come first so that the flourish lands in the seventh place.
        for (uint32_t i = 1; i <= 7; ++i) {
            const uint32_t row = misc.AddRow();
            misc.String(row, 0, L"Misc" + std::to_wstring(i));
            misc.String(row, 4, i == 7 ? flourish : L"");
        }
        // The handle is kept for the life of the fixture, so the table stays loaded in the default
        // manager while the tests run.
        held_ = Data::GetTableFromBytes<Data::MiscAnimated_Row>(Resource::GetDefaultResourceManager(), misc.Bytes());
    }
    ~LevelUp() override
    {
        world_.GetObjectManager().Clear();
        File::SetProcessPack(nullptr);
    }

    // Sources playing unpositioned, and at the sounds' object, at priority 2.
    std::pair<int, int> Plays(const Animation::SoundEvents* sounds) const
    {
        int unpositioned = 0;
        int atObject = 0;
        for (uint32_t i = 0; i < device_.SourceCount(); ++i) {
            const Audio::SourceSlot& slot = device_.SlotAt(i);
            if (slot.priority != 2) continue;
            unpositioned += slot.followed == nullptr;
            atObject += sounds != nullptr && slot.followed == &const_cast<Animation::SoundEvents*>(sounds)->Followed();
        }
        return {unpositioned, atObject};
    }

    std::unique_ptr<File::PackFile> pack_;
    Resource::ResourceHandle held_;
    Audio::AudioDevice device_{Audio::AudioDeviceOptions{.loopback = true}};
    Audio::ScopedAudioDevice use_{device_};
};

TEST_F(LevelUp, TheLocalPlayerHearsItInStereoAndEverybodyElseAtTheCharacter)
{
    const struct {
        const char* who;
        bool local;
        bool soundEvents;
        std::pair<int, int> plays;  // unpositioned, at the character
    } cases[] = {
        {"the local player", true, true, {1, 0}},
        {"another player", false, true, {0, 1}},
        {"another player without SoundEvents", false, false, {0, 0}},
    };
    int made = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.who);
        const std::string name = "hero" + std::to_string(++made);
        // The visual is set before the type is made, and under a new name per case, so that
        // leaving out SoundEvents in the last case does not meet a visual loaded earlier.
        body_ = WriteAo(name, BodyMetadata, L"", L"AttachedAnimatedObject { }\r\n");
        WriteAoc(name, std::wstring(L"AnimatedRender { } FixedMesh { fixed_mesh = \"") + Path("body.fmt") + L"\" }" +
                           (c.soundEvents ? L" SoundEvents { }" : L""));
        auto& object = Make(Type(name, L"Pathfinding { } Stats { } Life { } Actor { } Player { }\r\n", L"Render { }\r\n"));
        Get<Game::Actor>(object, Game::ActorType::ComponentName).SetLocallyControlled(c.local);
        auto& player = Get<Game::Player>(object, Game::PlayerComponentType::ComponentName);
        Game::AnimatedObject& shown = *Game::GetAnimatedComponent(object)->GetAnimatedObject();
        const auto& attached = Get<Game::AttachedAnimatedObject>(shown, Game::AttachedAnimatedObjectType::ComponentName);
        const auto* sounds = Game::FindComponentAs<Animation::SoundEvents>(shown, Animation::SoundEventsType::ComponentName);
        ASSERT_EQ(sounds != nullptr, c.soundEvents);
        // Sounds from the cases before may still be playing on the shared device, so the checks
        // compare with the counts taken here.
        const auto before = Plays(sounds);

        player.SetExperience(100);
        EXPECT_EQ(player.Level(), 2);
        // The flourish is attached in all three cases, even where the missing SoundEvents leaves
        // the level-up without a sound.
        EXPECT_EQ(attached.Attachments().size(), 1u);
        EXPECT_EQ(Plays(sounds).first - before.first, c.plays.first);
        EXPECT_EQ(Plays(sounds).second - before.second, c.plays.second);
        // Going down is no level-up; coming up again is.
        player.SetExperience(50);
        EXPECT_EQ(attached.Attachments().size(), 1u);
        // From 50 to 400 the level goes from 1 to 3, yet one flourish is added and not two: it
        // belongs to the change, not to the number of levels gained.
        player.SetExperience(400);
        EXPECT_EQ(attached.Attachments().size(), 2u);
    }
}

TEST_F(LevelUp, TheLevelAnObjectArrivesWithIsNoLevelUp)
{
    const auto type = Type("arriving", L"Player { }\r\n", L"Render { }\r\n");
    // The state of a level 3 character as the server sends it.
    Game::GameObject& source = Make(type);
    Get<Game::Player>(source, Game::PlayerComponentType::ComponentName).SetExperience(400);
    auto out = TestSupport::WriteStream();
    out->WriteU32(77);
    out->WriteU8(0);
    // The components are written in index order. Source and arrival share one type, so reading
    // meets them in the same order.
    for (uint32_t i = 0; i < source.Type().NetworkedComponentCount(); ++i) source.GetNetworkedComponent(i).WriteFull(*out);
    auto in = TestSupport::StreamOf(TestSupport::Written(*out));
    Game::GameObject& arrived = Game::GameObject::CreateFromStream(world_, type, *in);

    auto& player = Get<Game::Player>(arrived, Game::PlayerComponentType::ComponentName);
    EXPECT_EQ(player.Level(), 3);
    const auto& attached = Get<Game::AttachedAnimatedObject>(*Game::GetAnimatedComponent(arrived)->GetAnimatedObject(),
                                                             Game::AttachedAnimatedObjectType::ComponentName);
    EXPECT_TRUE(attached.Attachments().empty());
    // Level 4 now adds a flourish, which shows that the empty list above came from the way the
    // state arrived and not from a visual that cannot take one.
    player.SetExperience(900);
    EXPECT_EQ(attached.Attachments().size(), 1u);
}

TEST(VisualResources, TheSameGroupTwiceLoadsOnceWithTwoReferences)
{
    // A manager of its own keeps resources loaded by other tests out of the counts.
    Resource::ResourceManager manager;
    const auto first = Game::GetHitSoundGroup(Game::HitSoundGroup::Lightning, manager);
    const size_t loaded = manager.ResourceCount();
    const auto second = Game::GetHitSoundGroup(Game::HitSoundGroup::Lightning, manager);
    EXPECT_EQ(first.Get(), second.Get());
    // The two references are the two handles held here; the manager does not count itself as a
    // user.
    EXPECT_EQ(first->References(), 2);
    EXPECT_EQ(manager.ResourceCount(), loaded);
    EXPECT_EQ(first->Name(), L"Audio/Sound Effects/Elemental/Lightning$(#).oggSG");
    EXPECT_NE(Game::GetHitSoundGroup(Game::HitSoundGroup::ChaosDamage, manager).Get(), first.Get());
}

}  // namespace
