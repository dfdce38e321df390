// The static fragment sets: names and hashes of the combinations, fragment order,
// layouts, render states, draw orders and the blend-mode feature table.
#include <gtest/gtest.h>

#include "ShaderFixtures.h"
#include "renderer/ShaderParameter.h"
#include "shaders/StaticFragmentSets.h"

#include <bit>
#include <cstring>

namespace Renderer {
namespace {

using ShaderFixtures::StagedNames;

// Builds a set from the name alone and takes its hash, so the expected hashes come from the same
// constructor as the real ones and no number is written down here.
uint32_t NameHash(const char* name) { return FragmentSet(name).hash; }

// Tests compare addresses inside these sets, such as that of alphaTestShadow, so the getter has to
// hand out the same object on every call.
const StaticFragmentSets& S() { return GetStaticFragmentSets(); }

// Takes one combination of three sets apart in full, then checks the rest by name. Index 2 joins
// "onemask", "ground" and "1a1b", so it shows the order in which names, hashes, fragments and
// parameters are put together.
TEST(StaticFragmentSets, CombinedSetsJoinNamesHashesAndFragmentsInOrder)
{
    const FragmentSet& set = S().groundLayouts[2];
    EXPECT_EQ(kGroundLayoutNames[2], "1a1b");
    EXPECT_EQ(set.name, "onemask_ground_1a1b");
    // The hashes are folded from the left, as the name is: first "onemask" with "ground", then
    // that result with "1a1b". Another grouping need not give the same number.
    EXPECT_EQ(set.hash, CombineFragmentSetHashes(CombineFragmentSetHashes(NameHash("onemask"), NameHash("ground")),
                                                 NameHash("1a1b")));
    // The digit before each fragment is its stage. The stages run 3, 0, 3, 3, 4, 6, 6, 6, so the
    // list keeps the order in which the sets were joined and is not sorted by stage.
    EXPECT_EQ(StagedNames(set), (std::vector<std::string>{"3output_user_blend_uvs", "0ground_vectors",
                                                        "3create_projected_coords", "3create_binormal", "4input_uv1",
                                                        "6ground_sample_first_to_col1", "6ground_sample_second_to_col2",
                                                        "6blend_col1_and_col2_with_user_to_colour"}));
    EXPECT_EQ(set.vertexLayout, nullptr);  // combining never sets one
    // "ground" leaves the cull mode; "1a1b" enters with invert_g_mask false.
    ASSERT_EQ(set.leaveParameters.size(), 1u);
    ASSERT_EQ(set.enterParameters.size(), 1u);
    EXPECT_EQ(set.enterParameters[0].id, 102);
    // The cast to a reference throws std::bad_cast when the entry holds another kind of parameter,
    // so a wrong type fails the test before the value is compared.
    EXPECT_EQ(dynamic_cast<const BoolParameter&>(*set.enterParameters[0].parameter).value, 0);

    // Every combination's name, in the table's order.
    const std::vector<std::string> groundNames = {
        "ground_1a",          "ground_2a",          "onemask_ground_1a1b",   "onemask_ground_2a1b",
        "onemask_ground_3a1b", "ground_3a",         "ground_4a",             "onemask_ground_2a2b",
        "twomask_ground_1a1b1c", "ground_1a1c",     "ground_2a1c",           "ground_3a1c"};
    // The list above has twelve names and is indexed without a bounds check up to kGroundLayouts.
    // A new layout needs its name added there at the same position, or the loop reads past the
    // vector.
    for (int i = 0; i < kGroundLayouts; ++i) EXPECT_EQ(S().groundLayouts[size_t(i)].name, groundNames[size_t(i)]);
    EXPECT_EQ(S().groundLayouts[7].enterParameters.size(), 1u);  // 2a2b inverts too
    EXPECT_EQ(S().waterOcean.name, "water_ocean");
    EXPECT_EQ(S().waterDeepOcean.name, "water_deep_ocean");
    EXPECT_EQ(S().waterOcean.vertexLayout, VertexLayouts::kMesh);  // from "water"
    // The last fragment is looked at because the set joined last puts its fragments at the end.
    EXPECT_EQ(StagedNames(S().waterDeepOcean).back(), "6deep_ocean");
}

// The hash goes with the name and not with the fragments. "doodad" and "fixed" have equal
// fragments but unequal hashes, while the two sets of an orientation pair have equal hashes but
// unequal fragments, so a hash alone cannot tell the members of a pair apart.
TEST(StaticFragmentSets, SameFragmentsDifferInLayoutOrNameAndPairsShareNames)
{
    // "doodad" and "fixed": the same fragments, different layouts and hashes.
    EXPECT_EQ(StagedNames(S().doodad), StagedNames(S().fixed));
    EXPECT_EQ(S().fixed.vertexLayout, VertexLayouts::kMesh);
    EXPECT_EQ(S().doodad.vertexLayout, VertexLayouts::kDoodadMesh);
    EXPECT_NE(S().doodad.hash, S().fixed.hash);
    // "terrain" differs from them in the binormal's stage and its flags.
    EXPECT_EQ(StagedNames(S().terrain)[4], "3create_binormal");
    EXPECT_EQ(StagedNames(S().fixed)[4], "2create_binormal");
    // The flags are compared as a whole, so an extra flag fails here just as a lost one does.
    EXPECT_EQ(S().terrain.flags, kFragmentSetTakesEnvironmentEffects);
    EXPECT_EQ(S().trail.flags, kFragmentSetNoLighting | kFragmentSetNoNormals);

    const char* orientation[3] = {"camera_facing", "xylocked", "zlocked"};
    // The position in the name list is the index into both tables. The second index of the
    // combined table picks normal particles with 0 and rotation locked ones with 1.
    for (size_t o = 0; o < 3; ++o) {
        SCOPED_TRACE(orientation[o]);
        const auto& pair = S().orientations[o];
        EXPECT_EQ(pair[0].name, orientation[o]);
        EXPECT_EQ(pair[1].name, pair[0].name);
        EXPECT_EQ(pair[1].hash, pair[0].hash);
        EXPECT_NE(StagedNames(pair[1]), StagedNames(pair[0]));
        const auto& combined = S().particleOrientationSets[o];
        EXPECT_EQ(combined[0].name, std::string("normal_particle_") + orientation[o]);
        EXPECT_EQ(combined[1].name, std::string("rotation_locked_particle_") + orientation[o]);
        EXPECT_EQ(combined[0].vertexLayout, VertexLayouts::kParticle);
        EXPECT_EQ(combined[1].vertexLayout, VertexLayouts::kRotationLockedParticle);
        EXPECT_EQ(StagedNames(combined[1]).back(), "2align_point_sprite");
        ASSERT_EQ(combined[0].macros.size(), 1u);
        // Macros are C strings, so the text is compared; EXPECT_EQ would compare the pointers.
        EXPECT_STREQ(combined[0].macros[0], "PARTICLE");
    }
}

TEST(StaticFragmentSets, DrawOrdersAndRenderStates)
{
    // Decals have order 0, the water sets 1 and the others listed here 4. The combined sets are in
    // the list because joining must carry the order along: "water_ocean" has to keep the 1 of
    // "water".
    const std::pair<const FragmentSet*, int> orders[] = {
        {&S().decal, 0}, {&S().water, 1},   {&S().waterOcean, 1}, {&S().waterDeepOcean, 1}, {&S().trail, 4},
        {&S().ground, 4}, {&S().terrain, 4}, {&S().particle, 4},  {&S().groundLayouts[5], 4}, {&S().p, 4},
        {&S().particleOrientationSets[2][1], 4}, {&S().alphaTestShadow, 4}};
    for (const auto& [set, order] : orders) EXPECT_EQ(set->drawOrder, order) << set->name;

    // The decal's states, each list in the order added.
    auto states = [](const std::vector<FragmentSet::ParameterEntry>& list) {
        // Flattens a parameter list into pairs of state and value, so that one comparison covers
        // the length, the order and the contents.
        std::vector<std::pair<uint32_t, uint32_t>> values;
        for (const auto& entry : list) {
            // An EXPECT, since gtest's ASSERT macros return without a value and cannot stand in a
            // lambda that returns a vector.
            EXPECT_EQ(entry.id, RENDER_STATE_CHANGE);
            const auto& state = dynamic_cast<const RenderStateParameter&>(*entry.parameter);
            values.emplace_back(state.state, state.value);
        }
        return values;
    };
    using Platform::D3DRS_CULLMODE, Platform::D3DRS_DEPTHBIAS;
    const FragmentSet& decal = S().decal;
    // Direct3D takes each render state as a 32-bit integer, so the float bias is passed as its bit
    // pattern; converting the number would give 0. Cull mode 1 is D3DCULL_NONE.
    EXPECT_EQ(states(decal.enterParameters),
              (std::vector<std::pair<uint32_t, uint32_t>>{{D3DRS_DEPTHBIAS, std::bit_cast<uint32_t>(-0.000005f)},
                                                          {D3DRS_CULLMODE, 1}}));
    // Leaving sets the same two states in the same order: no bias, and cull mode 3, D3DCULL_CCW. A
    // state entered but not left would leak into the sets drawn afterwards.
    EXPECT_EQ(states(decal.leaveParameters),
              (std::vector<std::pair<uint32_t, uint32_t>>{{D3DRS_DEPTHBIAS, 0}, {D3DRS_CULLMODE, 3}}));
    ASSERT_EQ(decal.renderStates.size(), 1u);
    // A cast of a pointer gives null for another class and does not throw, so here the type itself
    // is the check.
    EXPECT_NE(dynamic_cast<const SavedRenderStateParameter*>(decal.renderStates[0]), nullptr);
    ASSERT_EQ(S().particle.renderStates.size(), 1u);
    EXPECT_NE(dynamic_cast<const TranslucentRenderStateParameter*>(S().particle.renderStates[0]), nullptr);
    EXPECT_EQ(S().particle.renderStates[0]->state, Platform::D3DRS_ZWRITEENABLE);
    EXPECT_EQ(states(S().trail.enterParameters), (std::vector<std::pair<uint32_t, uint32_t>>{{D3DRS_CULLMODE, 1}}));
    // Every set that leaves the cull mode shares the one CCW parameter.
    for (const FragmentSet* set : {&S().trail, &S().animated, &S().fixed, &S().ground, &S().water, &S().terrain})
        EXPECT_EQ(set->leaveParameters.back().parameter, &CounterClockwiseCullMode()) << set->name;
    // Grass has nothing to leave, so it is not in the loop above, where back() on an empty list
    // would be undefined.
    EXPECT_TRUE(S().grass.leaveParameters.empty());
}

TEST(StaticFragmentSets, VertexLayoutsArePackedAndEnded)
{
    // Each layout is paired with the size in bytes of one vertex.
    const std::pair<const Platform::D3DVERTEXELEMENT9*, uint32_t> layouts[] = {
        {VertexLayouts::kMesh, 48},     {VertexLayouts::kDoodadMesh, 60}, {VertexLayouts::kSkinnedMesh, 64},
        {VertexLayouts::kTrail, 24},    {VertexLayouts::kParticle, 36},   {VertexLayouts::kRotationLockedParticle, 48},
        {VertexLayouts::kDecal, 60}};
    for (const auto& [layout, size] : layouts) {
        uint32_t offset = 0;
        const Platform::D3DVERTEXELEMENT9* e = layout;
        // Only the end element, with stream 0xFF, stops the walk; a layout without one would be
        // read past its end.
        for (; e->Stream != 0xFF; ++e) {
            EXPECT_EQ(e->Stream, 0);
            EXPECT_EQ(e->Offset, offset);
            EXPECT_EQ(e->Method, 0);
            // The next element must begin where this one stops. After a FLOAT3 at offset 0, for
            // example, the next offset has to be 12.
            offset += Platform::DeclTypeSize(e->Type);
        }
        // The pointer now stands on the end element, so the sum is the whole vertex.
        EXPECT_EQ(offset, size);
        EXPECT_EQ(e->Type, Platform::D3DDECLTYPE_UNUSED);
    }
    // Usages where the packing alone would not show a slip.
    EXPECT_EQ(VertexLayouts::kSkinnedMesh[4].Usage, Platform::D3DDECLUSAGE_BLENDINDICES);
    // UBYTE4 and D3DCOLOR both take four bytes, so swapping them would leave every offset and the
    // total size unchanged.
    EXPECT_EQ(VertexLayouts::kSkinnedMesh[4].Type, Platform::D3DDECLTYPE_UBYTE4);
    EXPECT_EQ(VertexLayouts::kRotationLockedParticle[3].UsageIndex, 2);
    EXPECT_EQ(VertexLayouts::kParticle[3].Usage, Platform::D3DDECLUSAGE_COLOR);
    EXPECT_EQ(VertexLayouts::kDecal[1].Usage, Platform::D3DDECLUSAGE_TANGENT);
    EXPECT_EQ(S().animated.vertexLayout, VertexLayouts::kSkinnedMesh);
    EXPECT_EQ(S().decal.vertexLayout, VertexLayouts::kDecal);
    EXPECT_EQ(S().grass.vertexLayout, nullptr);
}

TEST(StaticFragmentSets, AlphaTestShadowRidesWithBlendModesZeroAndTwo)
{
    // Held by reference, because the table below must point at this very object; a copy would have
    // another address.
    EffectFeature& feature = AlphaTestShadowFeature();
    EXPECT_EQ(&feature.GetFragmentSet(), &S().alphaTestShadow);
    EXPECT_EQ(StagedNames(feature.GetFragmentSet()), (std::vector<std::string>{"5kill_on_alpha_test"}));
    EXPECT_EQ(feature.slots, nullptr);
    EXPECT_TRUE(feature.users.empty());
    // Exactly modes 0 and 2 of the ten carry the feature, and the other eight must be null.
    for (int mode = 0; mode < 10; ++mode)
        EXPECT_EQ(BlendModeFeatureTable()[size_t(mode)], mode == 0 || mode == 2 ? &feature : nullptr) << mode;
}

}  // namespace
}  // namespace Renderer
