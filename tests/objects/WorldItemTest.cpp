/*
 * Feeds hand-built state bytes to a WorldItem component and checks who holds the item and for how
 * long, how its drop is shown, and what it writes back. The fixture writes a small animated model
 * and an object type, then makes one object from them. State builds the bytes, Read applies them
 * at a chosen tick and Written returns what the component would send at another. Time is always
 * passed in as a tick count, so no test waits on a clock.
 */
#include "support/MemoryStream.h"
#include "app/Random.h"
#include "objects/AnimatedObjectType.h"
#include "objects/Positioned.h"
#include "objects/components/WorldItem.h"
#include "ItemVisualFixture.h"
#include "WorldFixture.h"
#include "ItemTypeFixture.h"

#include <gtest/gtest.h>

#include <array>
#include <iterator>

using namespace TestObjects;

namespace {

// Appends the highest byte first: 0x12345678 becomes 12 34 56 78.
void U32(std::vector<uint8_t>& bytes, uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back(static_cast<uint8_t>(value >> shift));
}

// Keeps one entry per call, so the vector shows both how often a drop was shown and whether it was
// played.
class DropWatcher : public Game::WorldItemListener {
public:
    void OnDropShown(Game::AnimationController&, bool playDrop) override { shown.push_back(playDrop); }
    std::vector<bool> shown;
};

class WorldItems : public ::testing::Test, public WorldFixture {
protected:
    // The tables, the item type and the model files have to be in place before the object is made
    // and its first state is read, because they are looked up by name or key from then on.
    WorldItems()
    {
        RegisterItemVisualTables();
        ring_ = types_.Add(L"Metadata/Items/Rings/Band", {Items::ItemComponentKind::Base});
        // A size of 3 is what the drop test later sees as SizeLessOne() == 2.
        Items::Testing::TypeOf<Items::BaseType>(ring_).worldObjectSize = 3;
        // The drop lasts 400 ms and plays once. The landing checks depend on that length.
        Write("WorldItems/Ring.amd", L"version 1 2 \"idle\" loop 1000 0 \"drop\" once 400 0");
        Write("WorldItems/Ring.ao", L"version 2\r\nextends \"nothing\"\r\nAnimationController { metadata = "
                                    L"\"WorldItems/Ring.amd\" }");
        object_ = &Make(Type("Metadata/Ground", L"Positioned { } Animated { } WorldItem { }"));
        item_ = dynamic_cast<Game::WorldItem*>(object_->GetComponent(Game::WorldItemType::ComponentName));
    }

    // The state: the holder, the time left when held, the play-drop byte, the ring item
    // (with the look of that identity key).
    std::vector<uint8_t> State(uint32_t allocatedTo, uint32_t remaining, uint8_t playDrop, uint32_t typeKey = 0,
                               uint8_t identity = 11)
    {
        std::vector<uint8_t> bytes;
        U32(bytes, allocatedTo);
        // The time is left out when nobody holds the item, so the play-drop byte sits at index 4
        // for a free item and at index 8 for a held one.
        if (allocatedTo != 0) U32(bytes, remaining);
        bytes.push_back(playDrop);
        // A typeKey of 0 stands for the ring. Another value lets a test name a type that cannot be
        // found.
        U32(bytes, typeKey != 0 ? typeKey : ring_->Type().Key());
        bytes.insert(bytes.end(), {0, 0, identity, 0, 0, 0});
        return bytes;
    }
    void Read(const std::vector<uint8_t>& bytes, uint32_t now)
    {
        auto stream = TestSupport::StreamOf(bytes);
        item_->ReadState(*stream, now);
    }
    std::vector<uint8_t> Written(uint32_t now)
    {
        auto stream = TestSupport::WriteStream();
        item_->WriteState(*stream, now);
        return TestSupport::Written(*stream);
    }
    // Needs a look to be shown already, since the animated object is dereferenced without a check.
    Game::AnimationController& Controller()
    {
        return *Game::GetAnimationControllerComponent(*Game::GetAnimatedComponent(*object_)->GetAnimatedObject());
    }

    Game::AnimatedObjectTypeRegistration registration_;
    Items::Testing::ItemTypes types_;
    // Declared after types_, so the handle is released before the item types are destroyed.
    Items::ItemObjectTypeHandle ring_;
    // Neither pointer owns anything: the world's object manager deletes the object when the base
    // fixture clears it.
    Game::GameObject* object_ = nullptr;
    Game::WorldItem* item_ = nullptr;
};

}  // namespace

TEST_F(WorldItems, ReservationRunsOutAndTheStateSaysSo)
{
    // 5000 ms received at tick 1000 end at tick 6000. At 3500 there are 2500 left, and 2500 / 5000
    // is 0.5.
    Read(State(77, 5000, 1), 1000);
    ASSERT_NE(item_->Item(), nullptr);
    EXPECT_EQ(item_->AllocatedTo(), 77u);
    EXPECT_FLOAT_EQ(item_->AllocationFraction(1000), 1.0f);
    EXPECT_FLOAT_EQ(item_->AllocationFraction(3500), 0.5f);
    EXPECT_FLOAT_EQ(item_->AllocationFraction(6000), 0.0f);

    // Only the first nine bytes are compared here: the holder, the 4000 ms that remain at tick
    // 2000, and the play-drop byte.
    std::vector<uint8_t> held;
    U32(held, 77);
    U32(held, 4000);
    held.push_back(1);
    const std::vector<uint8_t> atTwo = Written(2000);
    EXPECT_TRUE(std::equal(held.begin(), held.end(), atTwo.begin()));
    // Six seconds on the reservation is over: nobody holds it and no time follows.
    const std::vector<uint8_t> atSeven = Written(7000);
    // The play-drop byte is still 1, because the animation was never advanced and the item has not
    // landed.
    EXPECT_EQ(atSeven, State(0, 0, 1));

    // Anyone's item: the time field is absent.
    Read(State(0, 0, 1), 8000);
    EXPECT_EQ(item_->AllocatedTo(), 0u);
    EXPECT_FLOAT_EQ(item_->AllocationFraction(8000), 0.0f);
}

// The tick count wraps after about 49.7 days: a reservation that ends just past the wrap
// still runs before it, and one that ended just before the wrap is over after it.
TEST_F(WorldItems, ReservationShareReadsTheTickDifferenceWithItsSign)
{
    // In the first case the end wraps to 0x1000, and 0x1000 - 0xFFFFF800 is 0x1800, which over
    // 0x2000 gives 0.75. In the third the end is 0xFFFF1000 and the difference from 0x10 is
    // negative. Read without its sign it would look like a huge time left. A length of zero must
    // give 0 rather than a division by zero.
    const struct {
        const char* name;
        uint32_t received, duration, now;
        float share;
    } cases[] = {
        {"ends past the wrap, read before it", 0xFFFFF000u, 0x2000u, 0xFFFFF800u, 0.75f},
        {"ends past the wrap, read after it", 0xFFFFF000u, 0x2000u, 0x00000800u, 0.25f},
        {"ended before the wrap, read after it", 0xFFFF0000u, 0x1000u, 0x00000010u, 0.0f},
        {"no length at all", 5000u, 0u, 5000u, 0.0f},
        {"exactly at its end", 1000u, 500u, 1500u, 0.0f},
    };
    for (const auto& c : cases) {
        Read(State(77, c.duration, 1), c.received);
        EXPECT_FLOAT_EQ(item_->AllocationFraction(c.now), c.share) << c.name;
        EXPECT_EQ(item_->AllocationDuration(), c.duration) << c.name;
        EXPECT_EQ(item_->AllocationEnd(), c.received + c.duration) << c.name;
    }
}

TEST_F(WorldItems, DropPlaysOrIsShownAlreadyLanded)
{
    DropWatcher watcher;
    item_->AddListener(&watcher);
    Read(State(0, 0, 1), 0);
    ASSERT_NE(Game::GetAnimatedComponent(*object_)->GetAnimatedObject(), nullptr);
    const int32_t drop = Controller().FindAnimation("drop");
    EXPECT_EQ(Controller().CurrentIndex(), drop);
    EXPECT_EQ(Controller().Time(), 0.0f);
    EXPECT_EQ(static_cast<Game::Positioned&>(object_->GetPositioned()).SizeLessOne(), 2);
    EXPECT_FALSE(item_->Landed());
    // Half a second goes past the 0.4 s drop, which is what makes the item count as landed.
    Controller().Advance(0.5f);
    EXPECT_TRUE(item_->Landed());
    EXPECT_EQ(Written(0).at(4), 0) << "a landed item is sent without its drop";

    // Without the drop the item is put at the end of the same animation, not into idle. Listeners
    // are still told, with false.
    Read(State(0, 0, 0), 0);
    EXPECT_EQ(Controller().CurrentIndex(), drop);
    EXPECT_FLOAT_EQ(Controller().Time(), 0.4f);
    EXPECT_EQ(watcher.shown, (std::vector<bool>{true, false}));
}

TEST_F(WorldItems, AnItemWhoseLookNamesNoModelKeepsTheShownOne)
{
    // Identity 0 ("Plain") names no animated object: the item lies there in the look the
    // object already has (none, or the ring's), and its drop plays on that look.
    const struct {
        const char* name;
        bool ringFirst;
        std::vector<bool> told;
    } cases[] = {{"nothing shown yet", false, {}}, {"the ring shown", true, {false, true}}};
    // The watchers outlive the objects' use of them.
    std::array<DropWatcher, std::size(cases)> watchers;
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        DropWatcher& watcher = watchers[i];
        // Each case gets its own object, so the first one really starts with no look. item_ is
        // pointed at the new component because Read works through it.
        Game::GameObject& object = Make(Type("Metadata/Ground", L"Positioned { } Animated { } WorldItem { }"));
        item_ = dynamic_cast<Game::WorldItem*>(object.GetComponent(Game::WorldItemType::ComponentName));
        item_->AddListener(&watcher);
        if (c.ringFirst) Read(State(0, 0, 0), 0);
        const Game::AnimatedObject* shown = Game::GetAnimatedComponent(object)->GetAnimatedObject();
        // Identity 0 comes with play-drop 1. The watcher hears true only where a look exists to
        // play it on, so the first case records nothing at all.
        EXPECT_NO_THROW(Read(State(9, 5000, 1, 0, 0), 0)) << c.name;
        ASSERT_NE(item_->Item(), nullptr) << c.name;
        EXPECT_EQ(item_->AllocatedTo(), 9u) << c.name;
        EXPECT_EQ(Game::GetAnimatedComponent(object)->GetAnimatedObject(), shown) << c.name;
        EXPECT_EQ(shown != nullptr, c.ringFirst) << c.name;
        EXPECT_EQ(watcher.shown, c.told) << c.name;
    }
}

TEST_F(WorldItems, ShortOrUnreadableStateChangesNothing)
{
    Read(State(77, 5000, 1), 0);
    const std::vector<uint8_t> full = State(5, 100, 0);
    // Every length from 0 to one byte short is tried. The holder bytes are complete from the
    // fourth on, so keeping 77 shows that nothing is applied until the whole state has been read.
    for (size_t cut = 0; cut < full.size(); ++cut) {
        Read(std::vector<uint8_t>(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(cut)), 0);
        EXPECT_EQ(item_->AllocatedTo(), 77u) << cut;
    }
    // This state has its full length, but its type key replaces the ring's with one that is not
    // expected to be found.
    Read(State(5, 100, 0, 0x12345678), 0);
    EXPECT_EQ(item_->AllocatedTo(), 77u);
}

TEST_F(WorldItems, RandomRotationOfTheLastDrawWrapsPastOneTurn)
{
    uint32_t seed = 0;
    // Looks for a seed whose first draw is 1023, the largest value below 1024.
    for (;; ++seed) {
        Utility::SetRandomState(seed);
        if (Utility::RandomBelow(1024) == 1023) break;
    }
    // The search used up that draw, so the seed is set again for the constructor below to get the
    // same value.
    Utility::SetRandomState(seed);
    const auto& type = dynamic_cast<const Game::WorldItemType&>(
        object_->Type().GetComponentType(static_cast<uint32_t>(object_->Type().FindComponentByText("WorldItem"))));
    // Constructing the component is enough: it draws the rotation and sets it on the object's
    // Positioned.
    Game::WorldItem another(*object_, type);
    // The largest draw ends just above zero, not just under a full turn, so the angle has been
    // wrapped.
    EXPECT_NEAR(static_cast<Game::Positioned&>(object_->GetPositioned()).Rotation(), 0.0025287f, 1e-6f);
}
