/*
 * Checks three small components against short type texts and hand-written bytes: the target area
 * of a transition, the rarity and mods of magic properties, and the removal of an object once its
 * animation is done. Each test makes a type and an object through WorldFixture and fetches the
 * component by name. The first two then feed it whole and cut streams, while the last one drives
 * the object manager with ticks.
 */
#include "support/MemoryStream.h"
#include "objects/AnimatedObjectType.h"
#include "objects/components/AreaTransition.h"
#include "objects/components/LimitedLifespan.h"
#include "objects/components/ObjectMagicProperties.h"
#include "StatsTableFixture.h"
#include "WorldFixture.h"

#include <gtest/gtest.h>

using namespace TestObjects;

namespace {

class SmallComponents : public ::testing::Test, public WorldFixture {
protected:
    template <class T> T& Component(Game::GameObject& object, const char* name)
    {
        // The result of the cast is used unchecked, so the object's type text must contain the
        // named block.
        return *dynamic_cast<T*>(object.GetComponent(name));
    }
    Game::AnimatedObjectTypeRegistration registration_;
};

}  // namespace

TEST_F(SmallComponents, AreaTransitionCarriesTheTargetAreaAsAWideString)
{
    auto& transition = Component<Game::AreaTransition>(
        Make(Type("Metadata/CaveMouth", L"Positioned { } AreaTransition { auto_grant_next_waypoint = true }")),
        Game::AreaTransitionType::ComponentName);
    EXPECT_TRUE(transition.AutoGrantNextWaypoint());
    // The length comes first, high byte first and counted in characters; each character follows
    // low byte first.
    auto named = TestSupport::StreamOf(std::vector<uint8_t>{0, 2, 'A', 0, '2', 0});
    transition.ReadFull(*named);
    EXPECT_EQ(transition.TargetArea(), L"A2");
    auto out = TestSupport::WriteStream();
    transition.WriteFull(*out);
    EXPECT_EQ(TestSupport::Written(*out), (std::vector<uint8_t>{0, 2, 'A', 0, '2', 0}));
    // Two characters are promised and one arrives, so the old "A2" must stay. A length of zero is
    // a complete message and does replace it.
    auto cut = TestSupport::StreamOf(std::vector<uint8_t>{0, 2, 'B', 0});
    transition.ReadFull(*cut);
    EXPECT_EQ(transition.TargetArea(), L"A2");
    auto empty = TestSupport::StreamOf(std::vector<uint8_t>{0, 0});
    transition.ReadFull(*empty);
    EXPECT_EQ(transition.TargetArea(), L"");
}

TEST_F(SmallComponents, MagicPropertiesReadTheModSet)
{
    RegisterStatsTable();
    auto& magic = Component<Game::ObjectMagicProperties>(
        Make(Type("Metadata/Brute", L"Positioned { } Stats { } ObjectMagicProperties { }")),
        Game::ObjectMagicPropertiesType::ComponentName);
    EXPECT_TRUE(magic.Mods().identified);
    // Rarity 2, identified, no implicit mods, no name words, no explicit mods.
    const std::vector<uint8_t> rare{2, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    // Even at a cut of 4, where the rarity's own bytes are all there, the rarity stays 0 because
    // the identified byte is missing.
    for (size_t cut = 0; cut < 5; ++cut) {
        auto shortStream = TestSupport::StreamOf(std::span(rare).first(cut));
        magic.ReadDelta(*shortStream);
        EXPECT_EQ(magic.Rarity(), 0) << cut;
    }
    auto stream = TestSupport::StreamOf(rare);
    magic.ReadFull(*stream);
    EXPECT_EQ(magic.Rarity(), 2);
    EXPECT_FALSE(stream->Underflow());
    EXPECT_TRUE(magic.Mods().ExplicitStats().Pairs().empty());
}

TEST_F(SmallComponents, LifespanEndsWithTheFirstFinishedAnimationAfterTheTickPass)
{
    Write("Short/Burst.amd", L"version 1 1 \"burst\" once 300 0");
    Write("Short/Burst.ao", L"version 2\r\nextends \"nothing\"\r\nAnimationController { metadata = \"Short/Burst.amd\" "
                            L"default_animation = \"burst\" }");
    const std::wstring blocks = L"Positioned { } Animated { animated_object = \"Short/Burst.ao\" } ";
    Game::GameObject& flash = Make(Type("Metadata/Flash", blocks + L"LimitedLifespan { delete_when_animation_done = true }"));
    Game::GameObject& lasting = Make(Type("Metadata/Lasting", blocks + L"LimitedLifespan { }"));
    // The ids are taken now because the reference to a deleted object must not be used after the
    // ticks.
    const uint32_t flashId = flash.Id();
    const uint32_t lastingId = lasting.Id();
    Game::WorldObjectManager& manager = world_.GetObjectManager();
    manager.Wake(flashId);
    manager.Wake(lastingId);
    // The burst is still playing after 0.2 and has ended by 0.4, so only the second tick removes
    // the flash.
    manager.Tick(0.2f);
    EXPECT_NE(manager.Find(flashId), nullptr);
    manager.Tick(0.2f);
    EXPECT_EQ(manager.Find(flashId), nullptr);
    EXPECT_NE(manager.Find(lastingId), nullptr);
}
