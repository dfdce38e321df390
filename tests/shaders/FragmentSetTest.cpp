// Fragment sets: hashes, combination order, removals, flags, blend and draw order.
#include <gtest/gtest.h>

#include "ShaderFixtures.h"
#include "app/Hashes.h"
#include "shaders/FragmentSet.h"

#include <cstring>

namespace Renderer {
namespace {

using ShaderFixtures::StagedNames;

TEST(FragmentSet, HashesAreMurmurOfTheNameAndTheErrorSetIsFixed)
{
    const FragmentSet error("ERROR");
    EXPECT_EQ(error.hash, Utility::MurmurHash2("ERROR", 5, 213794));
    EXPECT_NE(error.hash, 0xFFFFFFFFu);
    EXPECT_EQ(FragmentSet::Error().name, "ERROR");
    EXPECT_EQ(FragmentSet::Error().hash, 0xFFFFFFFFu);
    EXPECT_EQ(FragmentSet::Error().drawOrder, 4);

    // combine(a, b): the two hashes as little-endian words, a first.
    const uint8_t bytes[8] = {0x78, 0x56, 0x34, 0x12, 0x01, 0x00, 0x00, 0x80};
    EXPECT_EQ(CombineFragmentSetHashes(0x12345678u, 0x80000001u), Utility::MurmurHash2(bytes, 8, 213794));
    EXPECT_NE(CombineFragmentSetHashes(0x12345678u, 0x80000001u), CombineFragmentSetHashes(0x80000001u, 0x12345678u));
}

TEST(FragmentSet, CombineJoinsNamesHashesAndListsInOrder)
{
    FragmentSet a("mesh");
    a.fragments = {{1, "skin"}, {4, "texture"}};
    a.macros = {"A"};
    a.suppressedIds = {3};
    FragmentSet b("glow");
    b.fragments = {{9, "glow"}};
    b.macros = {"B"};
    b.suppressedIds = {7};
    b.flags = kFragmentSetNoNormals;

    FragmentSet ab = a.Copy();
    ab.Combine(b);
    EXPECT_EQ(ab.name, "mesh_glow");
    EXPECT_EQ(ab.hash, CombineFragmentSetHashes(a.hash, b.hash));
    EXPECT_EQ(StagedNames(ab), (std::vector<std::string>{"1skin", "4texture", "9glow"}));
    EXPECT_EQ(ab.macros.size(), 2u);
    EXPECT_EQ(ab.suppressedIds, (std::vector<int32_t>{3, 7}));
    EXPECT_EQ(ab.flags, kFragmentSetNoNormals);
    // Copy left the original alone.
    EXPECT_EQ(a.name, "mesh");
    EXPECT_EQ(a.fragments.size(), 2u);

    FragmentSet ba = b.Copy();
    ba.Combine(a);
    EXPECT_NE(ab.hash, ba.hash);
}

TEST(FragmentSet, RemovalsStrikeEarlierEntriesNotLaterOnes)
{
    FragmentSet base("base");
    base.fragments = {{4, "x"}, {5, "y"}};
    FragmentSet more("more");
    more.fragments = {{6, "x"}};
    FragmentSet remover("remover");
    remover.removals = {"x"};
    FragmentSet late("late");
    late.fragments = {{7, "x"}};

    base.Combine(more);
    base.Combine(remover);
    base.Combine(late);
    // Every x present when the remover came is gone, including the one from "more";
    // the x that "late" brought stays.
    EXPECT_EQ(StagedNames(base), (std::vector<std::string>{"5y", "7x"}));
    EXPECT_TRUE(base.removals.empty());
}

TEST(FragmentSet, BlendAndDrawOrderAreTakenOverOnlyWhenSet)
{
    struct Case {
        bool forced;
        int32_t mode;
        int32_t drawOrder;
        bool expectForced;
        int32_t expectMode;
        int32_t expectOrder;
    };
    // A starts with forced blend 5 and draw order 6.
    const Case cases[] = {
        {false, 0, 4, true, 5, 6},  // nothing set: A keeps both
        {true, 9, 2, true, 9, 2},   // a later forced blend and draw order 2 replace them
        {false, 0, 2, true, 5, 2},
    };
    for (const Case& c : cases) {
        FragmentSet a("a");
        a.hasForcedBlend = true;
        a.forcedBlendMode = 5;
        a.drawOrder = 6;
        FragmentSet b("b");
        b.hasForcedBlend = c.forced;
        b.forcedBlendMode = c.mode;
        b.drawOrder = c.drawOrder;
        a.Combine(b);
        EXPECT_EQ(a.hasForcedBlend, c.expectForced);
        EXPECT_EQ(a.forcedBlendMode, c.expectMode);
        EXPECT_EQ(a.drawOrder, c.expectOrder);
    }
    FragmentSet plain("plain");
    FragmentSet order("movetoback");
    order.drawOrder = 2;
    plain.Combine(order);
    EXPECT_FALSE(plain.hasForcedBlend);
    EXPECT_EQ(plain.drawOrder, 2);
}

}  // namespace
}  // namespace Renderer
