// Segment choice groups, extra meshes, hide counters and the item visual row columns.
#include "scripting/BodySegments.h"

#include "app/Random.h"
#include "data/DataTable.h"
#include "data/TableWriter.h"
#include "ItemVisualFixture.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace {

using Game::SegmentGroups;

// Gives each name three indices of its own, laid end to end: the third name starts at 6 with a
// count of 3. The order of the names is the order of the mask and counter positions tested below.
std::vector<Mesh::SkinnedSegment> Segments(std::initializer_list<const wchar_t*> names)
{
    std::vector<Mesh::SkinnedSegment> out;
    for (const wchar_t* name : names) out.push_back({static_cast<uint32_t>(out.size() * 3), 3, name});
    return out;
}

// An exclamation mark ends a group and a comma ends a name. Blanks are cut only at the ends of a
// name, so "head one" keeps its inner one, and a group left with no names is not added at all.
TEST(SegmentGroups, PiecesAreTrimmedAndEmptyOnesDropped)
{
    const struct {
        const wchar_t* text;
        SegmentGroups groups;
    } cases[] = {
        {L"a,b!c", {{L"a", L"b"}, {L"c"}}},
        {L" a , , b ! ", {{L"a", L"b"}}},
        {L"", {}},
        {L"!!,, !", {}},
        {L"head one ! ,x,", {{L"head one"}, {L"x"}}},
    };
    for (const auto& c : cases) {
        SegmentGroups groups;
        Game::AppendSegmentGroups(groups, c.text);
        // The text's length labels a failure, as a wide string does not print to a narrow stream;
        // the lengths 5, 11, 0, 6 and 14 all differ.
        EXPECT_EQ(groups, c.groups) << std::wstring(c.text).size();
    }
    // A second text is appended after the first's groups.
    SegmentGroups groups{{L"k"}};
    Game::AppendSegmentGroups(groups, L"m!n");
    EXPECT_EQ(groups, (SegmentGroups{{L"k"}, {L"m"}, {L"n"}}));
}

// Runs 39 seeds. Each must show exactly one of "a" and "b", show "c" as the only name of its
// group, and hide "d", which no group lists.
TEST(SegmentGroups, OneNameOfEachGroupIsShownAndUnlistedSegmentsHide)
{
    SegmentGroups groups;
    Game::AppendSegmentGroups(groups, L"a,b!c");
    const auto body = Segments({L"a", L"b", L"c", L"d"});
    bool sawA = false;
    bool sawB = false;
    for (uint32_t seed = 1; seed < 40; ++seed) {
        Utility::SetRandomState(seed);
        const Game::SegmentChoice choice = Game::ChooseSegments(groups, {}, 0);
        const std::vector<bool> mask = Game::ChosenSegmentMask(body, choice.chosen);
        EXPECT_NE(mask[0], mask[1]) << seed;
        EXPECT_TRUE(mask[2]);
        EXPECT_FALSE(mask[3]);
        sawA = sawA || mask[0];
        sawB = sawB || mask[1];
        // One draw for the two-name group, none for the group of one.
        uint32_t replay = seed;
        // The state after a single draw is recorded, then the choice is run again from the same
        // seed. Equal end states show that it drew exactly once; an extra draw would shift all
        // later random results.
        Utility::SetRandomState(replay);
        Utility::RandomBelow(2);
        replay = Utility::GetRandomState();
        Utility::SetRandomState(seed);
        Game::ChooseSegments(groups, {}, 0);
        EXPECT_EQ(Utility::GetRandomState(), replay);
    }
    // Without this a choice that took the same name for every seed would pass the loop.
    EXPECT_TRUE(sawA && sawB);
}

// Here "&" parts groups, "!" parts the meshes of a group, blanks part the file from its required
// segments and "~" parts those. The doubled "!!", "&&" and "~~" add nothing empty.
TEST(ExtraMeshes, SeparatorRunsCountAsOneAndTheFirstTokenIsTheFile)
{
    const Game::ExtraMeshGroups groups = Game::ParseExtraMeshGroups(L"m1.sm a~b !! m2.sm&&m3.sm   c~~d& ");
    ASSERT_EQ(groups.size(), 3u);
    ASSERT_EQ(groups[0].size(), 2u);
    EXPECT_EQ(groups[0][0].file, L"m1.sm");
    EXPECT_EQ(groups[0][0].required, (std::vector<std::wstring>{L"a", L"b"}));
    EXPECT_EQ(groups[0][1].file, L"m2.sm");
    EXPECT_TRUE(groups[0][1].required.empty());
    ASSERT_EQ(groups[1].size(), 1u);
    EXPECT_EQ(groups[1][0].required, (std::vector<std::wstring>{L"c", L"d"}));
    // The "&" at the end still opens a group, with no meshes in it. The group counts, so the
    // result has three.
    EXPECT_TRUE(groups[2].empty());
}

// In the first group x.sm needs "zzz", which is not chosen, so it has no candidate. In the second
// both meshes qualify: y.sm needs "a", the only name of its group, and w.sm needs nothing.
TEST(ExtraMeshes, EveryGroupDrawsAHundredEvenWithoutACandidate)
{
    SegmentGroups segments{{L"a"}};
    const Game::ExtraMeshGroups extras = Game::ParseExtraMeshGroups(L"x.sm zzz&y.sm a!w.sm");
    const struct {
        int32_t chance;
        bool second;
    } cases[] = {{0, false}, {100, true}};
    // Chance 0 never picks a mesh and chance 100 always does when there is a candidate, so the
    // expected result does not depend on how the rolls fall.
    for (const auto& c : cases) {
        const uint32_t seed = 77;
        Utility::SetRandomState(seed);
        const Game::SegmentChoice choice = Game::ChooseSegments(segments, extras, c.chance);
        ASSERT_EQ(choice.extras.size(), 2u);
        // "zzz" was never chosen: no candidate, but the draw happened.
        EXPECT_EQ(choice.extras[0], -1);
        Utility::SetRandomState(seed);
        // The replay makes the draws in the order the choice must make them: a hundred for the
        // first group, a hundred for the second, and only then, if that roll succeeds, one among
        // the second group's two candidates.
        Utility::RandomBelow(100);
        Utility::RandomBelow(100);
        int32_t expected = -1;
        if (c.second) expected = static_cast<int32_t>(Utility::RandomBelow(2));
        EXPECT_EQ(choice.extras[1], expected);
        // At chance 0 this is the state after two draws, at chance 100 after three. The second run
        // must end in the same state, so any draw too many or too few shows up.
        const uint32_t after = Utility::GetRandomState();
        Utility::SetRandomState(seed);
        Game::ChooseSegments(segments, extras, c.chance);
        EXPECT_EQ(Utility::GetRandomState(), after) << c.chance;
    }
}

// "arms" goes through the counts 2 with the armour on, 3 with the gloves added, 1 with the armour
// off and 0 with the gloves off; it shows again only at 0.
TEST(SegmentHideCounters, ASegmentShowsOnlyWhenEveryHiderIsGone)
{
    const auto body = Segments({L"torso", L"arms", L"legs"});
    Game::SegmentHideCounters counters(body.size());
    // Empty pieces are dropped but duplicates stay, so "arms" is counted twice. Taking the armour
    // off has to pass the same list, or the counts would not return to where they were.
    const auto armour = Game::SplitHiddenSegments(L"arms,,torso,arms");
    EXPECT_EQ(armour, (std::vector<std::wstring>{L"arms", L"torso", L"arms"}));
    counters.Apply(body, armour, true);
    EXPECT_EQ(counters.Count(1), 2);
    EXPECT_EQ(counters.VisibleMask(), (std::vector<bool>{false, false, true}));
    const auto gloves = Game::SplitHiddenSegments(L"arms");
    counters.Apply(body, gloves, true);
    counters.Apply(body, armour, false);
    EXPECT_EQ(counters.VisibleMask(), (std::vector<bool>{true, false, true}));
    counters.Apply(body, gloves, false);
    EXPECT_EQ(counters.VisibleMask(), (std::vector<bool>{true, true, true}));
}

// "torso" exists and "Torso" does not, so names match by case. The valid name comes first, and its
// count must still be 0 afterwards: no counter may change before every name has been found.
TEST(SegmentHideCounters, AnUnknownNameFailsAndChangesNothing)
{
    const auto body = Segments({L"torso", L"arms"});
    Game::SegmentHideCounters counters(body.size());
    // Caught by hand because EXPECT_THROW checks only the type and the message matters here too.
    try {
        counters.Apply(body, {L"torso", L"Torso"}, true);
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Unable to find segment to hide in body model");
    }
    EXPECT_EQ(counters.Count(0), 0);
    // A body without a segment table has no counters to change.
    Game::SegmentHideCounters none;
    // "torso" is in the body this time, so the error comes from the counters being empty and not
    // from the name.
    EXPECT_THROW(none.Apply(body, {L"torso"}, true), std::runtime_error);
}

TEST(EquipmentColumns, ClassesPickTheirColumnsAndClassZeroTheLast)
{
    Resource::ResourceManager own;
    // The sound effects table the identity rows refer to.
    TestObjects::RegisterItemVisualTables();
    Data::TableWriter identities(84);
    uint32_t r = identities.AddRow();
    identities.Ref(r, 12, Data::NoRowIndex);
    // Each column holds a string naming its own offset, so the text an accessor returns tells
    // which column it read.
    for (uint32_t at = 24; at <= 80; at += 4) identities.String(r, at, (L"col" + std::to_wstring(at)).c_str());
    const auto identityTable = Data::GetTableFromBytes<Data::ItemVisualIdentity_Row>(own, identities.Bytes());
    const Data::ItemVisualIdentity_Row& identity = identityTable->Rows()[0];
    // Classes 1 to 6 read the mesh at 24 + 4 * class and the hidden segments at 52 + 4 * class;
    // class 2 gives 32 and 60. Class 0 sits after class 6, at 52 and 80. Class 7 would land on
    // those same offsets by the formula, so it has to be turned away and gives empty text, as -1
    // does.
    const struct {
        int32_t characterClass;
        const wchar_t* mesh;
        const wchar_t* hidden;
    } classes[] = {{1, L"col28", L"col56"}, {2, L"col32", L"col60"}, {6, L"col48", L"col76"},
                   {0, L"col52", L"col80"}, {7, L"", L""},          {-1, L"", L""}};
    for (const auto& c : classes) {
        EXPECT_EQ(Game::ClassBodyMesh(identity, c.characterClass), c.mesh) << c.characterClass;
        EXPECT_EQ(Game::ClassHiddenSegments(identity, c.characterClass), c.hidden) << c.characterClass;
    }

    Data::TableWriter effects(56);
    r = effects.AddRow();
    for (uint32_t at = 4; at <= 52; at += 4)
        if (at != 32) effects.String(r, at, (L"col" + std::to_wstring(at)).c_str());
    const auto effectTable = Data::GetTableFromBytes<Data::ItemVisualEffect_Row>(own, effects.Bytes());
    const Data::ItemVisualEffect_Row& effect = effectTable->Rows()[0];
    // Some classes share a column, such as 8 with 9 and 13 with 33. Classes with no column of
    // their own, among them 0, 19 and the negative -5, fall back to the one at 20.
    const struct {
        int32_t itemClass;
        const wchar_t* pack;
    } packs[] = {{7, L"col48"},  {8, L"col4"},   {9, L"col4"},   {10, L"col16"}, {11, L"col16"}, {12, L"col40"},
                 {13, L"col12"}, {33, L"col12"}, {14, L"col8"},  {38, L"col8"},  {15, L"col28"}, {16, L"col24"},
                 {17, L"col44"}, {18, L"col36"}, {0, L"col20"},  {19, L"col20"}, {-5, L"col20"}};
    for (const auto& c : packs) EXPECT_EQ(Game::EffectPackForClass(effect, c.itemClass), c.pack) << c.itemClass;
}

TEST(EquipmentColumns, TheLeftHandOfClassThirtyEightFillsTheMainHandHitEffect)
{
    using Game::HitEffectHand;
    // The bone follows from the kind alone, while the hand also looks at the item class: kind 1
    // stays on L_Weapon for both 38 and 14, but 38 counts as Main and 14 as Off.
    const struct {
        uint32_t kind;
        int32_t itemClass;
        HitEffectHand hand;
        const wchar_t* bone;
    } cases[] = {{0, 5, HitEffectHand::Main, L"R_Weapon"}, {0, 38, HitEffectHand::Main, L"R_Weapon"},
                 {1, 38, HitEffectHand::Main, L"L_Weapon"}, {1, 14, HitEffectHand::Off, L"L_Weapon"},
                 {2, 38, HitEffectHand::None, L""},         {3, 0, HitEffectHand::None, L"Head_Attachment"},
                 {4, 0, HitEffectHand::None, L""},          {5, 0, HitEffectHand::None, L""},
                 {6, 0, HitEffectHand::None, L"Back"},      {7, 0, HitEffectHand::None, L""}};
    for (const auto& c : cases) {
        EXPECT_EQ(Game::HitEffectHandFor(c.kind, c.itemClass), c.hand) << c.kind << " " << c.itemClass;
        EXPECT_EQ(Game::EquipmentBone(c.kind), c.bone) << c.kind;
    }
}

}  // namespace
