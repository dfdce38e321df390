// The label rules over world objects: the key pick-up block, small chests, own running
// allocations and the suppression of labels.
#include "ingameui/windows/LabelPredicates.h"

#include "LabelObjects.h"
#include "ingame/Targets.h"

#include <gtest/gtest.h>

namespace {

using LabelTest::LabelObjects;

// Checks the yes-or-no rules that decide whether an object's label is shown and whether a ground
// item may be picked up. The tests make objects with the fixture, set the options and the
// highlight key through Options, and ask the rules again for each case. Options and key are global
// state read at the time of the call, so the same objects serve for different settings. Times are
// passed in as tick counts, so nothing waits.
constexpr uint32_t kLocal = 7;
// Must differ from 0 as well as from kLocal, because 0 stands for an allocation to nobody.
constexpr uint32_t kOther = 9;

class LabelPredicates : public LabelObjects {};

TEST_F(LabelPredicates, PickUpIsBlockedOnlyForItemsWhileTheBoundKeyIsUp)
{
    Game::GameObject& item = GroundItem(1);
    Game::GameObject& chest = Chest(false);
    const struct {
        const char* name;
        bool keyPickup;
        int32_t key;
        // Expected both for the key's state and for the item being blocked. An unbound key does
        // not count as released, or items could not be picked up at all with the option on.
        bool held, released;
    } cases[] = {
        {"option off", false, kHighlightKey, false, false},
        {"no key bound", true, 0, false, false},
        {"key held", true, kHighlightKey, true, false},
        {"key up", true, kHighlightKey, false, true},
    };
    for (const auto& c : cases) {
        Options(false, false, c.keyPickup, c.key, c.held);
        EXPECT_EQ(UI::IsPickupKeyReleased(), c.released) << c.name;
        EXPECT_EQ(UI::IsWorldItemPickupBlocked(&item), c.released) << c.name;
        EXPECT_FALSE(UI::IsWorldItemPickupBlocked(&chest)) << c.name;
    }
    EXPECT_FALSE(UI::IsWorldItemPickupBlocked(nullptr));
}

TEST_F(LabelPredicates, OnlyChestsWithoutLargeAreSmall)
{
    EXPECT_TRUE(UI::IsSmallChest(&Chest(false)));
    EXPECT_FALSE(UI::IsSmallChest(&Chest(true)));
    EXPECT_FALSE(UI::IsSmallChest(&Other()));
    EXPECT_FALSE(UI::IsSmallChest(&GroundItem(0)));
    EXPECT_FALSE(UI::IsSmallChest(nullptr));
}

TEST_F(LabelPredicates, AnAllocationIsOwnWhileItRunsForTheLocalPlayerOrNobody)
{
    const struct {
        const char* name;
        // The allocation ends at received + duration and counts while more than a thousandth of
        // its length is left. With 10000 from 1000 the end is 11000: at 10989 there are 11 left
        // and it runs, at 10990 exactly 10 and it does not. A length of 0 never has more than
        // nothing left.
        uint32_t to, duration, received, now;
        bool own;
    } cases[] = {
        {"own, just given", kLocal, 10000, 1000, 1000, true},
        {"own, half way", kLocal, 10000, 1000, 6000, true},
        {"own, a thousandth left", kLocal, 10000, 1000, 10990, false},
        {"own, just over a thousandth left", kLocal, 10000, 1000, 10989, true},
        {"own, ended", kLocal, 10000, 1000, 11000, false},
        {"another's, running", kOther, 10000, 1000, 2000, false},
        {"another's, ended", kOther, 10000, 1000, 12000, false},
        {"nobody's, with time", 0, 10000, 1000, 2000, true},
        {"no length", kLocal, 0, 1000, 1000, false},
        {"own, its end past the tick count's wrap", kLocal, 0x2000, 0xFFFFF000u, 0x800, true},
        {"another's, its end past the wrap", kOther, 0x2000, 0xFFFFF000u, 0x800, false},
        {"own, ended before the wrap", kLocal, 0x1000, 0xFFFF0000u, 0x10, false},
    };
    // Two cases cross the wrap of the 32-bit count. 0xFFFFF000 + 0x2000 gives 0x1000, so at 0x800
    // there are 0x800 left. 0xFFFF0000 + 0x1000 gives 0xFFFF1000, which at 0x10 lies in the past:
    // the difference has to be taken as signed, or it would look like a huge time left.
    for (const auto& c : cases) {
        Game::GameObject& item = GroundItem(1, c.to, c.duration, c.received);
        EXPECT_EQ(UI::IsOwnAllocationRunning(&item, kLocal, c.now), c.own) << c.name;
        // The same rule on bare numbers; its third argument is the end of the allocation, not the
        // time it was received.
        EXPECT_EQ(UI::OwnAllocationRunning(c.to, c.duration, c.received + c.duration, kLocal, c.now), c.own) << c.name;
    }
    EXPECT_FALSE(UI::IsOwnAllocationRunning(nullptr, kLocal, 0));
    EXPECT_FALSE(UI::IsOwnAllocationRunning(&Chest(true), kLocal, 0));
    // Without a session nobody is the local player: only allocations to nobody count.
    EXPECT_EQ(UI::LocalPlayerId(nullptr), 0u);
}

TEST_F(LabelPredicates, SuppressionHidesSmallChestsAndFilteredWhiteItemsButNotOwnAllocations)
{
    // Allocated to nobody with no length, so no allocation of it is running when the rules are
    // asked at 100.
    Game::GameObject& white = GroundItem(0);
    Game::GameObject& magic = GroundItem(1);
    // Runs from 0 to 10000, so 9900 are left at 100. The table still expects its label to be
    // suppressed along with the other white item's when the filter applies.
    Game::GameObject& ownWhite = GroundItem(0, kLocal, 10000, 0);
    Game::GameObject& small = Chest(false);
    Game::GameObject& large = Chest(true);
    Game::GameObject& door = Transition();
    const struct {
        const char* name;
        bool always, filter, held;
        bool white, magic, ownWhite, small, large, door;
    } cases[] = {
        {"no filter", false, false, false, false, false, false, true, false, false},
        {"both options, key up", true, true, false, true, false, true, true, false, false},
        {"both options, key held", true, true, true, false, false, false, true, false, false},
        {"filter without always", false, true, false, false, false, false, true, false, false},
    };
    for (const auto& c : cases) {
        Options(c.always, c.filter, false, kHighlightKey, c.held);
        EXPECT_EQ(UI::IsLabelSuppressed(&white, kLocal, 100), c.white) << c.name;
        // True here means that the item is filtered: it is expected in the same case in which the
        // label is suppressed, with both options on and the key up.
        EXPECT_EQ(InGame::WorldItemPassesFilter(white), c.white) << c.name;
        EXPECT_EQ(UI::IsLabelSuppressed(&magic, kLocal, 100), c.magic) << c.name;
        EXPECT_EQ(UI::IsLabelSuppressed(&ownWhite, kLocal, 100), c.ownWhite) << c.name;
        EXPECT_EQ(UI::IsLabelSuppressed(&small, kLocal, 100), c.small) << c.name;
        EXPECT_EQ(UI::IsLabelSuppressed(&large, kLocal, 100), c.large) << c.name;
        EXPECT_EQ(UI::IsLabelSuppressed(&door, kLocal, 100), c.door) << c.name;
    }
    // No object counts as suppressed, whereas the other rules answer false for null.
    EXPECT_TRUE(UI::IsLabelSuppressed(nullptr, kLocal, 0));
    // An unbound highlight key never filters.
    Options(true, true, false, 0, false);
    EXPECT_FALSE(UI::IsLabelSuppressed(&white, kLocal, 100));
}

// Hovering reads the same filter: a white item is no hover target while it is filtered.
TEST_F(LabelPredicates, TheHoverFactsKnowAWhiteGroundItem)
{
    // Rarity 0 is white. The chest has no rarity to read and must not pass for a white item.
    EXPECT_TRUE(InGame::FactsOf(GroundItem(0)).whiteItem);
    EXPECT_FALSE(InGame::FactsOf(GroundItem(2)).whiteItem);
    EXPECT_FALSE(InGame::FactsOf(Chest(false)).whiteItem);
}

}  // namespace
