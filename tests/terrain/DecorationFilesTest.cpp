// Doodad lists, critter sets, decal sets and ground materials lists: what they read, the
// errors they report and how their choices draw from the generator.
#include <gtest/gtest.h>

#include <sstream>

#include "app/Random.h"
#include "terrain/CritterSet.h"
#include "terrain/DecalSet.h"
#include "terrain/DoodadList.h"
#include "terrain/MaterialsList.h"
#include "terrain/TerrainFixture.h"

using namespace Terrain;
using TerrainTest::ErrorOf;

namespace {

// Feeds short texts held in memory to the four set readers and checks the parsed fields, the exact
// error texts and the random choices. The fixture supplies three ground types, and Read gives each
// reader the same file name, which the expected errors then start with. Choice tests seed the
// shared generator, call the chooser and repeat the expected draws from the same seed through
// Replay. Comparing the final generator states shows that the chooser made just those draws, even
// where the chosen entry alone would not reveal an extra one.
class DecorationFiles : public ::testing::Test {
protected:
    DecorationFiles()
    {
        // The files must be there before the handles are fetched. Their text is the ground name
        // that the sections of the lists are matched by.
        files_.Add(L"Metadata/grass.gt", L"Grass");
        files_.Add(L"Metadata/dirt.gt", L"Dirt");
        files_.Add(L"Metadata/rock.gt", L"Rock");
        grass_ = GetGroundTypeResource(L"Metadata/grass.gt");
        dirt_ = GetGroundTypeResource(L"Metadata/dirt.gt");
        rock_ = GetGroundTypeResource(L"Metadata/rock.gt");
    }

    template <class Record, class... Extra> static Record Read(const std::wstring& text, const Extra&... extra)
    {
        std::wistringstream in(text);
        return Record::Read(in, L"set.txt", extra...);
    }

    // Declared before the handles, so it is destroyed after them.
    TerrainTest::PackedFiles files_;
    GroundTypeHandle grass_, dirt_, rock_;
};

// Replays the draws that a choice should make from a state: each call gives the next
// RandomBelow(n) of the replay.
class Replay {
public:
    explicit Replay(uint32_t state) : state_(state) {}
    uint32_t Below(uint32_t n)
    {
        // The generator is global, so its state is swapped for the replay's and put back. A replay
        // can therefore run between a choice and the check of the state which that choice left.
        const uint32_t saved = Utility::GetRandomState();
        Utility::SetRandomState(state_);
        const uint32_t r = Utility::RandomBelow(n);
        state_ = Utility::GetRandomState();
        Utility::SetRandomState(saved);
        return r;
    }
    uint32_t State() const { return state_; }

private:
    uint32_t state_;
};

// Covers the optional parts of the format: an entry with and without a rotation, weighted entries
// beside "All" entries, a header with two names and stray spaces, a section whose density is
// "All", and a section with nothing in it.
const std::wstring kDoodads = L"version 3\r\n"
                              L"2.0 anything\r\n"
                              L"Default\r\n"
                              L"3 \"a.dd\"\r\n"
                              L"1 \"b.dd\" 0.25\r\n"
                              L"All \"c.dd\" 0.5\r\n"
                              L"\" Grass , Dirt,\" 0.5\r\n"
                              L"2 \"g.dd\"\r\n"
                              L"All \"ga.dd\"\r\n"
                              L"\"Stone\" All\r\n"
                              L"1 \"s.dd\"\r\n"
                              L"\"Empty\" 1.0\r\n";

}  // namespace

// Thresholds come from each density's share of the highest density in the list, scaled to 1024,
// and a higher threshold means fewer doodads.
TEST_F(DecorationFiles, DoodadListReadsSectionsDensitiesAndRotations)
{
    const DoodadList list = Read<DoodadList>(kDoodads);
    EXPECT_EQ(list.maxDensity, 2.0f);
    EXPECT_EQ(list.defaultThreshold, 0);
    // 0.5 of the maximum 2.0 is a quarter, so three quarters of the 1024 steps drop the doodad:
    // 768. The default has the full 2.0 and drops none; "Empty" with 1.0 gets 512.
    EXPECT_EQ(list.densityThresholds.at(L"Grass"), 768);
    EXPECT_EQ(list.densityThresholds.at(L"Dirt"), 768);
    EXPECT_EQ(list.densityThresholds.at(L"Empty"), 512);
    ASSERT_EQ(list.defaultGroup.Entries().size(), 2u);
    // The weights 3 and 1; the "All" entry is kept in its own list and adds nothing to the total.
    EXPECT_EQ(list.defaultGroup.Total(), 4u);
    const DoodadChoice& a = list.defaultGroup.Entries()[0];
    const DoodadChoice& b = list.defaultGroup.Entries()[1];
    // An entry without a rotation is marked for a random one, while a written value, as on b,
    // turns that off.
    EXPECT_EQ(a.randomRotation, 1);
    EXPECT_EQ(a.rotation, 0.0f);
    EXPECT_EQ(b.randomRotation, 0);
    EXPECT_EQ(b.rotation, 0.25f);
    ASSERT_EQ(list.defaultAllEntries.size(), 1u);
    EXPECT_EQ(list.defaultAllEntries[0].filename, L"c.dd");
    EXPECT_EQ(list.defaultAllEntries[0].rotation, 0.5f);
    // The header's group and all-entries go to both of its names; an empty group is removed.
    for (const wchar_t* name : {L"Grass", L"Dirt"}) {
        EXPECT_EQ(list.densityGroups.at(name).Entries().at(0).filename, L"g.dd");
        EXPECT_EQ(list.allEntries.at(name).at(0).filename, L"ga.dd");
    }
    EXPECT_EQ(list.densityGroups.count(L"Empty"), 0u);
    EXPECT_EQ(list.allEntries.count(L"Empty"), 0u);
    // A section headed "All" instead of a density goes to a separate map, so density lookups do
    // not find it.
    EXPECT_EQ(list.allGroups.at(L"Stone").Entries().at(0).filename, L"s.dd");
    EXPECT_EQ(list.densityGroups.count(L"Stone"), 0u);

    // A section may raise the maximum above the default density: 3.0 here, so the default's 1.5
    // becomes threshold 512 and Grass gets 0.
    const DoodadList higher = Read<DoodadList>(L"version 3 1.5\r\nDefault\r\n1 \"a\" 0\r\n\"Grass\" 3.0\r\n");
    EXPECT_EQ(higher.maxDensity, 3.0f);
    EXPECT_EQ(higher.defaultThreshold, 512);
    EXPECT_EQ(higher.densityThresholds.at(L"Grass"), 0);
    // Nothing to place and no density: no threshold comes out of a division by zero.
    const DoodadList none = Read<DoodadList>(L"version 3 0\r\nDefault\r\n");
    EXPECT_EQ(none.maxDensity, 0.0f);
    EXPECT_EQ(none.defaultThreshold, 0);
}

// Each text breaks at one place, and the number in a message counts from 0: "heavy" stands where
// the second weight belongs, so it is weight 1. A text that ends straight after a filename is
// refused as well. The last case exceeds the signed 32-bit maximum by one.
TEST_F(DecorationFiles, DoodadListErrors)
{
    const std::pair<std::wstring, std::string> cases[] = {
        {L"versio 3", "Error: Expected: \"version\""},
        {L"version 4 1.0\r\nDefault\r\n", "Error: Wrong version number; expected: 3, actual: 4"},
        {L"version 3 dense\r\nDefault\r\n", "Error: could not read default doodad density"},
        // A bare line feed: the last character dropped is the t.
        {L"version 3 1.0\nDefault\n1 \"a\"\n", "Error: Expected: \"Default\""},
        {L"version 3 1.0\r\nDefault\r\n1 \"a\"\r\nheavy \"b\"\r\n", "Error: could not read default ground doodad weight 1"},
        {L"version 3 1.0\r\nDefault\r\nAll b\r\n", "Error: could not read default ground doodad filename 0"},
        {L"version 3 1.0\r\nDefault\r\n1 \"a\"", "Error: could not read default ground doodad filename 0"},
        {L"version 3 1.0\r\nDefault\r\n\"Grass\" 1\r\n1 \"a\"\r\n\"Rock", "Error: could not read doodad ground type 1"},
        {L"version 3 1.0\r\nDefault\r\n\"Grass\" 1\r\n2147483647 \"a\"\r\n1 \"b\"\r\n",
         "Error: the doodad weights of Grass add up to more than 2147483647"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ErrorOf([&] { Read<DoodadList>(c.first); }), "\"set.txt\": " + c.second) << Platform::Utf8FromWide(c.first);
}

// The density draw comes first and can end the choice, so a dropped doodad uses one draw and a
// placed one two.
TEST_F(DecorationFiles, DoodadChoicesDrawTheDensityThenTheWeight)
{
    const DoodadList list = Read<DoodadList>(kDoodads);
    bool dropped = false;
    bool placed = false;
    for (uint32_t seed = 1; seed < 40; ++seed) {
        // Grass: a density draw against 768, then the weighted draw.
        Utility::SetRandomState(seed);
        const DoodadChoice& onGrass = ChooseDensityDoodad(list, grass_);
        Replay replay(seed);
        // Draws 0 to 767 drop the doodad, and 768 to 1023 go on to the group.
        if (replay.Below(1024) < 768) {
            dropped = true;
            EXPECT_TRUE(onGrass.filename.empty());
        } else {
            placed = true;
            // Grass has a single entry of weight 2, yet the weighted draw is still made and has to
            // be replayed for the states to match.
            replay.Below(2);
            EXPECT_EQ(onGrass.filename, L"g.dd");
        }
        EXPECT_EQ(Utility::GetRandomState(), replay.State());

        // Rock has no section: the default threshold (0) and group.
        Utility::SetRandomState(seed);
        const DoodadChoice& onRock = ChooseDensityDoodad(list, rock_);
        Replay fallback(seed);
        // A threshold of 0 can drop nothing, but the draw is spent all the same.
        fallback.Below(1024);
        // Weights 3 and 1: draws 0 to 2 give a.dd, and 3 gives b.dd.
        EXPECT_EQ(onRock.filename, fallback.Below(4) < 3 ? L"a.dd" : L"b.dd");
        EXPECT_EQ(Utility::GetRandomState(), fallback.State());
    }
    // Makes sure the seeds reached both outcomes; otherwise one branch above would go unchecked.
    EXPECT_TRUE(dropped && placed);

    // Without a ground and without default choices nothing is drawn.
    const DoodadList bare = Read<DoodadList>(L"version 3 1.0\r\nDefault\r\n\"Grass\" 1\r\n1 \"g\"\r\n");
    // The unchanged state shows that even the density draw is skipped when there is nothing to
    // choose from.
    Utility::SetRandomState(7);
    EXPECT_TRUE(ChooseDensityDoodad(bare, GroundTypeHandle()).filename.empty());
    EXPECT_EQ(Utility::GetRandomState(), 7u);

    // The "All" choice looks up the ground's name, or "Default" without a ground.
    Utility::SetRandomState(7);
    EXPECT_TRUE(ChooseAllGroupDoodad(list, grass_).filename.empty());
    EXPECT_TRUE(ChooseAllGroupDoodad(list, GroundTypeHandle()).filename.empty());
    EXPECT_EQ(Utility::GetRandomState(), 7u);
    // A section that is itself named "Default" is what the lookup without a ground finds; the
    // larger list has none, so it gave an empty choice.
    const DoodadList named = Read<DoodadList>(L"version 3 1.0\r\nDefault\r\n\"Default\" All\r\n1 \"d\"\r\n");
    EXPECT_EQ(ChooseAllGroupDoodad(named, GroundTypeHandle()).filename, L"d");
}

// The reader also builds lists per variant, holding the critters that variant may use, and a
// choice draws from those. Version 2 has one pack radius where version 3 has two.
TEST_F(DecorationFiles, CritterSetsReadBothVersionsAndFilterVariants)
{
    // The single radius, 2.0, becomes the maximum and the minimum stays 0; 1 and 4 are the pack
    // counts.
    const CritterSet old = Read<CritterSet>(L"version 2 0.5 Default 3 \"Critters/rat\" 2.0 1 4");
    ASSERT_EQ(old.defaultList.Entries().size(), 1u);
    const CritterChoice& rat = old.defaultList.Entries()[0];
    EXPECT_EQ(rat.weight, 3u);
    EXPECT_EQ(rat.packMinRadius, 0.0f);
    EXPECT_EQ(rat.packMaxRadius, 2.0f);
    EXPECT_EQ(rat.packMinCount, 1u);
    EXPECT_EQ(rat.packMaxCount, 4u);
    EXPECT_EQ(old.density, 0.5f);

    const CritterSet set = Read<CritterSet>(L"version 3 1.5 Default\r\n"
                                            L"1 \"C/a\" 1 2 1 1\r\n1 \"C/b\" 1 2 1 1\r\n2 \"C/c\" 1 2 1 1\r\n"
                                            L"\"Grass\"\r\n1 \"Deer/male\" 0.5 2 1 3\r\n4 \"Deer/female\" 0.5 2 1 3\r\n"
                                            L"\"Dirt\" 1 \"Deer/female\" 0 1 1 1\r\n");
    auto names = [](const CritterList& list) {
        std::vector<std::wstring> out;
        for (const CritterChoice& c : list.Entries()) out.push_back(c.name);
        return out;
    };
    // Variant 3 keeps only the male and variant 1 only the female, each with its own weight, while
    // the unfiltered list holds both. Names outside "Deer/" pass even for variant 0, so its
    // default total is the full 1 + 1 + 2.
    EXPECT_EQ(names(set.variantByGroundType[3].at(L"Grass")), std::vector<std::wstring>{L"Deer/male"});
    EXPECT_EQ(names(set.variantByGroundType[1].at(L"Grass")), std::vector<std::wstring>{L"Deer/female"});
    EXPECT_EQ(set.variantByGroundType[1].at(L"Grass").Total(), 4u);
    EXPECT_EQ(names(set.byGroundType.at(L"Grass")).size(), 2u);
    EXPECT_EQ(set.variantDefaultLists[0].Total(), 4u);

    // Variant 0 sees no critter on Dirt; only the list draw picks which list.
    for (uint32_t seed = 1; seed < 30; ++seed) {
        Utility::SetRandomState(seed);
        const CritterChoice& chosen = ChooseCritter(set, grass_, 7);
        Replay replay(seed);
        // The first draw is over the number of entries, 3 default and 2 for Grass, so 3 and 4 pick
        // the Grass list. The second is over weights, which also total 5 on Grass: 0 is the male,
        // 1 to 4 the female.
        if (replay.Below(5) >= 3) EXPECT_EQ(chosen.name, replay.Below(5) < 1 ? L"Deer/male" : L"Deer/female");
        else EXPECT_EQ(chosen.name, std::vector<std::wstring>({L"C/a", L"C/b", L"C/c", L"C/c"})[replay.Below(4)]);
        EXPECT_EQ(Utility::GetRandomState(), replay.State());

        Utility::SetRandomState(seed);
        const CritterChoice& onDirt = ChooseCritter(set, dirt_, 0);
        Replay dirt(seed);
        // The filtered Dirt list adds no entries, so the draw is below 3 and the test always
        // passes. It stays because the chooser spends that draw before the weighted one over the
        // default total of 4.
        if (dirt.Below(3) < 3) dirt.Below(4);
        EXPECT_FALSE(onDirt.name.empty());
        EXPECT_EQ(Utility::GetRandomState(), dirt.State());
    }
    const CritterSet femaleOnly = Read<CritterSet>(L"version 3 1 Default \"Dirt\" 1 \"Deer/female\" 0 1 1 1");
    Utility::SetRandomState(3);
    // Dirt has only a female, which variant 0 may not use, and the default list is empty. With
    // both lists empty, the result is an empty choice and no draw.
    EXPECT_TRUE(ChooseCritter(femaleOnly, dirt_, 0).name.empty());
    EXPECT_TRUE(ChooseCritter(femaleOnly, GroundTypeHandle(), 7).name.empty());
    EXPECT_EQ(Utility::GetRandomState(), 3u);
}

// In these messages "global" stands for the default list, other lists go by their ground name, and
// entries count from 0. A pack count of -1 is refused, and weights may not add up past the signed
// 32-bit maximum.
TEST_F(DecorationFiles, CritterAndDecalErrors)
{
    const std::pair<std::wstring, std::string> critters[] = {
        {L"Version 2", "Expected: \"version\""},
        {L"version 4 1 Default", "Invalid version: expected: [2-3], actual: 4"},
        {L"version 3 many Default", "Could not read critter density"},
        {L"version 3 1 Defaults", "Expected: \"Default\""},
        {L"version 3 1 Default 1 \"a\" 1 1 1 1 x", "Could not read weight #1 for global"},
        {L"version 3 1 Default 1 \"a", "Could not read critter name #0 for global"},
        {L"version 3 1 Default \"Grass\" 1 \"a\" r", "Could not read critter pack min radius #0 for Grass"},
        {L"version 2 1 Default 1 \"a\" 1 -1", "Could not read critter pack min num critters #0 for global"},
        {L"version 3 1 Default 1 \"a\" 1 1 1 1 \"Grass", "Could not read name of ground type #0"},
        {L"version 3 1 Default 2147483647 \"a\" 1 1 1 1 1 \"b\" 1 1 1 1",
         "The weights for global add up to more than 2147483647"},
    };
    for (const auto& c : critters)
        EXPECT_EQ(ErrorOf([&] { Read<CritterSet>(c.first); }), "\"set.txt\": " + c.second) << Platform::Utf8FromWide(c.first);

    // The reader requires a loader, but these cases are about the text, so an empty image will do.
    const DecalAtlasLoader loader = [](const std::wstring&, const std::wstring&) { return DecalImage(); };
    const std::pair<std::wstring, std::string> decals[] = {
        {L"version 3 1 Default", "Wrong version: expected: 2, actual: 3"},
        {L"version 2 - Default", "Could not read decal density"},
        {L"version 2 1 Default 1 \"atlas", "Could not read atlas filename #0 for global"},
        {L"version 2 1 Default \"Grass\" 1 \"atlas\" \"g", "Could not read group #0 for Grass"},
        {L"version 2 1 Default 1 \"atlas\" \"g\" big", "Could not read size #0 for global"},
    };
    for (const auto& c : decals)
        EXPECT_EQ(ErrorOf([&] { Read<DecalSet>(c.first, loader); }), "\"set.txt\": " + c.second)
            << Platform::Utf8FromWide(c.first);
}

// A choice first picks between the default and the ground's list by entry count, then an entry by
// weight, as critters do.
TEST_F(DecorationFiles, DecalSetsLoadTheirAtlasesAndChooseByGround)
{
    // The loader stands for the renderer's atlases: one resource per atlas path.
    files_.Add(L"Art/leaves.atlas", L"x");
    files_.Add(L"Art/cracks.atlas", L"x");
    std::vector<std::pair<std::wstring, std::wstring>> asked;
    const DecalAtlasLoader loader = [&](const std::wstring& atlas, const std::wstring& group) {
        asked.emplace_back(atlas, group);
        DecalImage image;
        // A ground type resource stands in for an atlas; the same path gives the same resource, so
        // the checks below can compare pointers.
        image.atlas = GetGroundTypeResource(atlas);
        // The index is the length of the group name, so "oak" must come back as 3, which shows
        // that the right name reached the loader.
        image.group = group == L"missing" ? -1 : static_cast<int32_t>(group.size());
        return image;
    };
    const DecalSet set = Read<DecalSet>(L"version 2 0.25 Default\r\n"
                                        L"1 \"Art/leaves.atlas\" \"oak\" 1.5\r\n1 \"Art/leaves.atlas\" \"missing\" 2\r\n"
                                        L"1 \"Art/cracks.atlas\" \"a\" 1\r\n1 \"Art/cracks.atlas\" \"bb\" 1\r\n"
                                        L"\"Grass\"\r\n2 \"Art/leaves.atlas\" \"elm\" 3\r\n1 \"Art/leaves.atlas\" \"ash\" 4\r\n",
                                        loader);
    // One request for each of the six entries, although only two different atlases are named.
    EXPECT_EQ(asked.size(), 6u);
    EXPECT_EQ(set.density, 0.25f);
    const auto& defaults = set.defaultList.Entries();
    EXPECT_EQ(defaults[2].image.atlas.Get(), defaults[3].image.atlas.Get());
    EXPECT_NE(defaults[0].image.atlas.Get(), defaults[2].image.atlas.Get());
    EXPECT_EQ(defaults[0].image.group, 3);
    EXPECT_EQ(defaults[0].size, 1.5f);
    // A group the atlas lacks: no atlas and no group, the weight kept.
    EXPECT_FALSE(defaults[1].image.atlas);
    EXPECT_EQ(defaults[1].image.group, -1);
    // The entry without a group still counts, so a draw can land on it; its size 2 is therefore
    // among the expected results below.
    EXPECT_EQ(set.defaultList.Total(), 4u);
    EXPECT_EQ(set.byGroundType.at(L"Grass").Entries()[0].image.atlas.Get(), defaults[0].image.atlas.Get());

    for (uint32_t seed = 1; seed < 30; ++seed) {
        Utility::SetRandomState(seed);
        const DecalChoice& chosen = ChooseDecal(set, grass_);
        // Four default and two Grass entries make six: draws 4 and 5 choose Grass, where weights 2
        // and 1 give size 3 for 0 and 1, and size 4 for 2. Every size in the expected results
        // identifies its list, though the two default entries of size 1 look alike.
        Replay replay(seed);
        const float expected = replay.Below(6) >= 4 ? (replay.Below(3) < 2 ? 3.0f : 4.0f)
                                                    : std::vector<float>{1.5f, 2.0f, 1.0f, 1.0f}[replay.Below(4)];
        EXPECT_EQ(chosen.size, expected);
        EXPECT_EQ(Utility::GetRandomState(), replay.State());
    }
    // No section for the ground: one draw, the weighted one.
    Utility::SetRandomState(5);
    ChooseDecal(set, rock_);
    Replay one(5);
    one.Below(4);
    EXPECT_EQ(Utility::GetRandomState(), one.State());
}

// Each section starts with its counts of mix and sprinkle materials. Mix weights and their
// increment follow only when there is more than one mix material, so the default section with a
// single one has none.
TEST_F(DecorationFiles, MaterialsListsReadSectionsAndLayers)
{
    files_.Add(L"Art/a.mat", L"x");
    files_.Add(L"Art/b.mat", L"x");
    files_.Add(L"Art/l.dlp", L"x");
    std::vector<std::wstring> loaded;
    const auto load = [&](const std::wstring& path) {
        // Records each load, in order, for materials and layers alike, since both loaders are this
        // one function.
        loaded.push_back(path);
        return Resource::ResourceHandle(GetGroundTypeResource(path));
    };
    const MaterialLoaders loaders{load, load};
    // Grass has three mix materials, one with a layer, one with a mark but no layer, and one with
    // neither. The numbers 5 6 7 are their weights and 2 is the increment; 9 and 1 are the density
    // and adjacency of the sprinkle material.
    const MaterialsList list = Read<MaterialsList>(L"version 5\r\n"
                                                   L"1 0 \"Art/a.mat\"\r\n"
                                                   L"\"Grass\" 3 1\r\n"
                                                   L"\"Art/a.mat\" !\"Art/l.dlp\"\r\n\"Art/b.mat\"!\r\n\"Art/a.mat\"\r\n"
                                                   L"5 6 7 2\r\n9 1\r\n\"Art/b.mat\" \"\"Art/l.dlp\"\r\n"
                                                   L"\"Dirt\" 0 0\r\n\"Dirt\" 1 0 \"Art/b.mat\"\r\n",
                                                   loaders);
    EXPECT_EQ(list.defaultMaterials.mixMaterials.size(), 1u);
    EXPECT_TRUE(list.defaultMaterials.mixWeights.empty());
    EXPECT_EQ(list.defaultMaterials.weightIncrement, 0u);
    const GroundTypeMaterials& grass = list.FindGroundType(grass_);
    ASSERT_EQ(grass.mixMaterials.size(), 3u);
    EXPECT_EQ(grass.mixDoodadLayers[0].Get()->Name(), L"Art/l.dlp");
    EXPECT_FALSE(grass.mixDoodadLayers[1]);
    EXPECT_EQ(grass.mixWeights, (std::vector<uint32_t>{5, 6, 7}));
    EXPECT_EQ(grass.weightIncrement, 2u);
    EXPECT_EQ(grass.sprinkleDensity, 9u);
    EXPECT_EQ(grass.sprinkleAdjacency, 1);
    EXPECT_EQ(grass.sprinkleDoodadLayers.at(0).Get()->Name(), L"Art/l.dlp");
    // The second Dirt section replaces the first; Rock has none and gets the default.
    EXPECT_EQ(list.FindGroundType(dirt_).mixMaterials.size(), 1u);
    // Compares addresses: the fallback is the list's own default section, not an equal copy.
    EXPECT_EQ(&list.FindGroundType(rock_), &list.defaultMaterials);
    EXPECT_EQ(&list.FindGroundType(GroundTypeHandle()), &list.defaultMaterials);
    // A lookup by an unknown name gives empty materials, unlike a lookup by ground type, which
    // falls back to the default and its one material.
    EXPECT_TRUE(list.FindByName(L"StreamEdge").mixMaterials.empty());
    // One load for the default, four for the Grass mix, two for its sprinkle and one for the
    // second Dirt section. Repeated paths are asked for again each time.
    EXPECT_EQ(loaded.size(), 8u);

    // Sections count from 0 with the default first, so "weight 1 1" is the second weight of Grass.
    // Ground names have a count of their own, which is why the unquoted Grass is name 0. An
    // adjacency of 2 is refused.
    const std::pair<std::wstring, std::string> errors[] = {
        {L"version 4 0 0", "Error: Wrong version number. Expected: 5, actual: 4"},
        {L"variant 5", "Error: Expected: \"version\""},
        {L"version 5 x", "Could not read number of mix materials 0"},
        {L"version 5 0 0 \"Grass\" 3 0 \"Art/a.mat\"\n\"Art/a.mat\"\n\"Art/a.mat\" 1 x",
         "Could not read material weight 1 1"},
        {L"version 5 0 0 \"Grass\" 2 0 \"Art/a.mat\"\n\"Art/a.mat\" 1 1 x", "Could not read material weight increment 1"},
        {L"version 5 0 1 1 1 \"Art/a.mat\" \"Art/l.dlp\" ", "Could not read sprinkle doodad layer properties 0"},
        {L"version 5 0 1 1 2 \"Art/a.mat\" ", "Could not read sprinkle adjacency 0"},
        {L"version 5 0 0 Grass 0 0", "Could not read GroundType name 0"},
        {L"version 5 0 0 \"Grass\" 0 0 trailing", "Extra data found after GroundType \"Grass\""},
    };
    for (const auto& c : errors)
        EXPECT_EQ(ErrorOf([&] { Read<MaterialsList>(c.first, loaders); }), "\"set.txt\": " + c.second)
            << Platform::Utf8FromWide(c.first);
}
