/*
 * Checks that a draw call keeps its sort key, combined hash, features, slots, lights and hide
 * count in step with one another, and that render lists and batching follow from them. Changing
 * the blend mode or adding a feature rewrites the key and the hash; the key in turn decides where
 * the call stands in the render lists that hold it. Lights arrive as features too, so they feed
 * the same hash. Expected hashes and orders are worked out again in the tests by plain loops and
 * sorts, not taken from the draw call's own bookkeeping. The last tests cover instance layouts and
 * device blend states.
 */
#include "renderer/DrawCall.h"

#include "Resource/Exception.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

using namespace Renderer;
using namespace Platform;

namespace {

bool HasFeatureNamed(const DrawCall& d, std::string_view name)
{
    return std::any_of(d.Features().begin(), d.Features().end(),
                       [&](const EffectFeature* f) { return f->GetFragmentSet().name == name; });
}

// Walks the call's linked slots, so the result shows their order as well as which ones are linked
// at the moment.
std::vector<ShaderParameterId> OwnIds(const DrawCall& d)
{
    std::vector<ShaderParameterId> ids;
    for (const ParameterSlot* s = d.FirstSlot(); s != nullptr; s = s->next) ids.push_back(s->Id());
    return ids;
}

// Folds the hashes from scratch in attachment order, starting with the layout's. A call that
// updated its hash wrongly while adding or removing a feature would differ from this.
uint32_t HashOver(const FragmentSet& layout, const std::vector<EffectFeature*>& features)
{
    uint32_t hash = layout.hash;
    for (const EffectFeature* f : features) hash = CombineFragmentSetHashes(hash, f->GetFragmentSet().hash);
    return hash;
}

// A draw call type with a per-instance world transform and a plain matrix slot.
struct MeshDrawCall : DrawCall {
    explicit MeshDrawCall(const FragmentSet& layout) : DrawCall(layout)
    {
        // The slots are constructed before this body runs, so the list can link them by address;
        // they are members and live as long as the call.
        LinkSlot(world);
        LinkSlot(plain);
        LinkSlot(flip);
    }
    ParameterSlot world{WORLD_TRANSFORM, SlotInstance::Matrix};
    ParameterSlot plain{83};
    // Holds its parameter by value, unlike the two slots above, which point to parameters owned
    // elsewhere.
    EmbeddedSlot<BoolParameter> flip{100};
};

}  // namespace

TEST(DrawCalls, KeyAndBlendModeFragmentSets)
{
    FragmentSet layout("Mesh");
    DrawCall d(layout);
    // The high byte is the blend mode and the low byte the draw order: a new call has mode 1 and
    // order 4, giving 0x104.
    EXPECT_EQ(d.Key(), 0x104);
    EXPECT_EQ(d.CombinedHash(), layout.hash);
    EXPECT_EQ(OwnIds(d), (std::vector<ShaderParameterId>{55, 61, 67, 73}));

    struct Step {
        int mode;
        uint16_t key;
        bool alphaTestShadow;
    } steps[] = {{2, 0x204, true}, {3, 0x304, false}, {0, 0x004, true}, {2, 0x204, true}, {9, 0x904, false}};
    // The steps run on one draw call, so each starts from the state the last one left. Modes 0 and
    // 2 bring the AlphaTestShadow feature; going straight from 0 to 2 must not attach it a second
    // time.
    for (const Step& s : steps) {
        d.SetBlendMode(s.mode);
        EXPECT_EQ(d.Key(), s.key) << s.mode;
        EXPECT_EQ(HasFeatureNamed(d, "AlphaTestShadow"), s.alphaTestShadow) << s.mode;
        EXPECT_EQ(d.CombinedHash(), HashOver(layout, d.Features())) << s.mode;
        EXPECT_LE(d.Features().size(), 1u);
    }
    FragmentSet late("Late");
    late.drawOrder = 6;
    EXPECT_EQ(DrawCall(late).Key(), 0x106);

    EXPECT_EQ(BlendModeMacro(0), "ALPHA_TEST_WITH_SHADOW");
    EXPECT_EQ(BlendModeMacro(9), "SHIMMER");
    EXPECT_EQ(BlendModeFileName(6), "MultiplicitiveBlend");
    EXPECT_EQ(BlendModeFileName(10), "");
}

TEST(DrawCalls, ForcingFeatureHoldsTheKeyAndDrawOrderStays)
{
    FragmentSet layout("Mesh");
    DrawCall d(layout);
    FragmentSet forcing("Glow");
    forcing.hasForcedBlend = true;
    forcing.forcedBlendMode = 7;
    forcing.drawOrder = 7;
    EffectFeature glow(forcing);

    d.SetBlendMode(3);
    d.AddFragmentSet(glow);
    // The forced mode 7 replaces mode 3 and the feature's draw order 7 replaces 4: 7 * 256 + 7 is
    // 0x707.
    EXPECT_EQ(d.Key(), 0x707);
    d.SetBlendMode(2);  // only remembered
    EXPECT_EQ(d.Key(), 0x707);
    EXPECT_FALSE(HasFeatureNamed(d, "AlphaTestShadow"));
    d.RemoveFragmentSet(glow);
    // The mode remembered while forced, 2, now takes effect together with its shadow feature. The
    // low byte stays 7, because removing a feature does not lower the draw order again.
    EXPECT_EQ(d.Key(), 0x207);
    EXPECT_TRUE(HasFeatureNamed(d, "AlphaTestShadow"));
    EXPECT_EQ(d.CombinedHash(), HashOver(layout, d.Features()));
    // Removing a feature that is not attached changes nothing.
    d.RemoveFragmentSet(glow);
    EXPECT_EQ(d.Key(), 0x207);
}

TEST(DrawCalls, SuppressedSlotsReturnAfterTheLastFeatureGoes)
{
    FragmentSet layout("Mesh");
    MeshDrawCall d(layout);
    FragmentSet s1("NoFlipA"), s2("NoFlipB");
    s1.suppressedIds = {100, 140};  // 140 matches no slot
    s2.suppressedIds = {100};
    EffectFeature a(s1), b(s2);
    const auto all = OwnIds(d);
    d.AddFragmentSet(a);
    d.AddFragmentSet(b);
    auto without = all;
    std::erase(without, 100);
    EXPECT_EQ(OwnIds(d), without);
    d.RemoveFragmentSet(a);
    // The second feature still suppresses id 100, so removing the first must not bring the slot
    // back yet.
    EXPECT_EQ(OwnIds(d), without);
    d.RemoveFragmentSet(b);
    EXPECT_EQ(OwnIds(d), all);
    // The slot has to know its call again after being linked back in.
    EXPECT_EQ(d.flip.owner, &d);
}

TEST(DrawCalls, LightsKeepTypeOrderAndTheStrongestFour)
{
    FragmentSet layout("Mesh");
    std::vector<std::unique_ptr<Light>> lights;  // outlive the draw call
    DrawCall d(layout);
    d.box.values = {-1, -1, -1, 1, 1, 1};  // centred on the lights: influence = radius
    // Hands out a plain pointer while the vector keeps ownership; the address stays valid when the
    // vector grows.
    auto make = [&](LightType type, bool shadows, float radius) -> Light* {
        if (type == LightType::Point)
            lights.push_back(std::make_unique<PointLight>(Platform::D3DXVECTOR3{}, Platform::D3DXVECTOR3{1, 1, 1},
                                                          radius, shadows));
        else if (type == LightType::Spot)
            lights.push_back(std::make_unique<SpotLight>(Platform::D3DXVECTOR3{}, Platform::D3DXVECTOR3{0, 0, 1},
                                                         Platform::D3DXVECTOR3{1, 1, 1}, radius, 0.5f, 0.6f,
                                                         shadows));
        else
            lights.push_back(std::make_unique<DirectionalLight>(shadows, Platform::D3DXVECTOR3{1, 1, 1},
                                                                Platform::D3DXVECTOR3{0, 1, 1}, 0.0f, 1.0f, 0.0f));
        return lights.back().get();
    };
    Light* p5 = make(LightType::Point, false, 5);
    Light* sun = make(LightType::Directional, true, 0);
    Light* p3 = make(LightType::Point, false, 3);
    Light* spot = make(LightType::Spot, false, 9);
    Light* p4s = make(LightType::Point, true, 4);
    Light* weak = make(LightType::Point, false, 1);
    Light* strong = make(LightType::Spot, true, 8);
    for (Light* l : {p5, sun, p3, spot}) d.AddLight(*l);
    auto order = [&] {
        std::vector<const Light*> v;
        for (int i = 0; i < d.LightCount(); ++i) v.push_back(d.LightAt(i));
        return v;
    };
    // Slots are grouped by type, spots before points before directional lights, so the sun comes
    // last although it was added second.
    EXPECT_EQ(order(), (std::vector<const Light*>{spot, p5, p3, sun}));

    struct Step {
        Light* added;
        std::vector<const Light*> expected;
    } steps[] = {
        {weak, {spot, p5, p3, sun}},       // weaker than all four: ignored
        {p4s, {spot, p4s, p5, sun}},       // replaces p3 (influence 3), shadow caster first
        {strong, {strong, spot, p5, sun}},  // replaces p4s (influence 4)
    };
    // The steps build on each other: every light added meets the slots left by the one before.
    for (const Step& s : steps) {
        d.AddLight(*s.added);
        EXPECT_EQ(order(), s.expected);
        // The attached features are the lights' sets in slot order.
        std::vector<EffectFeature*> expectedFeatures;
        // The cast is needed because Feature() is not const; nothing is changed through it.
        for (const Light* l : s.expected) expectedFeatures.push_back(&const_cast<Light*>(l)->Feature());
        EXPECT_EQ(d.Features(), expectedFeatures);
        EXPECT_EQ(d.CombinedHash(), HashOver(layout, d.Features()));
    }
    d.RemoveLight(*spot);
    EXPECT_EQ(order(), (std::vector<const Light*>{strong, p5, sun}));
    d.RemoveLight(*weak);  // not assigned
    EXPECT_EQ(d.LightCount(), 3);
    EXPECT_EQ(d.Features().size(), 3u);
}

TEST(DrawCalls, HidingCountsAndLeavesTheLists)
{
    FragmentSet layout("Mesh");
    DrawCall d(layout);
    RenderList list;
    list.Insert(d);
    ASSERT_EQ(list.GetEntries().size(), 1u);

    d.Hide(1);  // an ordinary draw call ignores batch hides
    EXPECT_EQ(d.HideCount(), 0);
    EXPECT_EQ(list.GetEntries().size(), 1u);
    d.Hide(0);
    EXPECT_TRUE(list.GetEntries().empty());
    // Hiding takes the call out of the list's entries but not out of its memberships, which is how
    // Show can put it back without another Insert.
    d.Show(0);
    EXPECT_EQ(list.GetEntries().size(), 1u);

    DrawCall batch(layout);
    batch.isBatch = true;
    // A batch does count a hide of this kind, which the ordinary draw call above ignored.
    batch.Hide(1);
    EXPECT_EQ(batch.HideCount(), 1);

    for (int i = 0; i < 300; ++i) d.Hide(0);
    EXPECT_EQ(d.HideCount(), 255);  // saturates instead of wrapping to shown
    EXPECT_TRUE(list.GetEntries().empty());
    // The count stopped at 255, so the other 45 of the 300 hides are forgotten and 255 calls to
    // Show are enough.
    for (int i = 0; i < 255; ++i) d.Show(0);
    EXPECT_EQ(d.HideCount(), 0);
    EXPECT_EQ(list.GetEntries().size(), 1u);

    list.Remove(d);
    // Remove ends the membership itself, so a later Show has no list to return to.
    EXPECT_TRUE(d.memberships.empty());
    list.Remove(d);  // not in the list: nothing
    EXPECT_TRUE(list.GetEntries().empty());
}

TEST(DrawCalls, BatchesShareByPerInstanceSlotsOnly)
{
    FragmentSet layout("Mesh");
    MeshDrawCall a(layout), b(layout);
    MatrixParameter worldA, worldB, shared, other;
    // Gives the two world transforms different values. They sit in per-instance slots, so the
    // calls still compare equal and can share a batch.
    worldA.value.m[3][0] = 1;
    a.world.parameter = &worldA;
    b.world.parameter = &worldB;
    a.plain.parameter = &shared;
    b.plain.parameter = &shared;
    EXPECT_TRUE(DrawCall::CanShareBatch(a, b));
    EXPECT_EQ(DrawCall::Compare(a, b), 0);
    b.plain.parameter = &other;  // equal values, different objects on a plain slot
    EXPECT_FALSE(DrawCall::CanShareBatch(a, b));
    EXPECT_NE(DrawCall::Compare(a, b), 0);
    b.plain.parameter = nullptr;
    EXPECT_FALSE(DrawCall::CanShareBatch(a, b));
    EXPECT_GT(DrawCall::Compare(a, b), 0);  // an empty slot sorts first
    // Restores the shared matrix so that the flag set next is the one difference left.
    b.plain.parameter = &shared;
    // Each call embeds its own flag, so the two were separate objects even while the calls could
    // share a batch; here it is the value that parts them.
    b.flip.value.value = 1;
    EXPECT_FALSE(DrawCall::CanShareBatch(a, b));
    EXPECT_LT(DrawCall::Compare(a, b), 0);
    b.SetBlendMode(5);
    EXPECT_FALSE(DrawCall::CanShareBatch(a, b));
}

// Two calls may bind parameters of different kinds under one id (a texture in one, a
// matrix in the other): they order by kind, the same way round both ways, and never
// share a batch, without reading one kind as the other.
TEST(DrawCalls, ParametersOfTwoKindsUnderOneIdOrderByKind)
{
    FragmentSet layout("Mesh");
    MeshDrawCall a(layout), b(layout);
    MatrixParameter matrix;
    FloatParameter number;
    number.value = 2.0f;
    a.plain.parameter = &matrix;
    b.plain.parameter = &number;
    // Both directions are compared because the render list sorts by this function: an answer that
    // did not change sign when swapped would leave the order undefined.
    const int ab = DrawCall::Compare(a, b), ba = DrawCall::Compare(b, a);
    EXPECT_NE(ab, 0);
    EXPECT_EQ(ab, -ba);
    EXPECT_FALSE(DrawCall::CanShareBatch(a, b));
    EXPECT_FALSE(DrawCall::CanShareBatch(b, a));
}

TEST(DrawCalls, SlotsRefuseIdsOutsideTheTable)
{
    for (ShaderParameterId id : {-1, 147, 100000}) EXPECT_THROW(ParameterSlot{id}, Resource::Exception) << id;
    std::vector<D3DVERTEXELEMENT9> elements;
    // Both are running totals that each slot advances, so the order of the calls below fixes the
    // layout.
    uint32_t offset = 0, usage = 0;
    ParameterSlot colour(OBJECT_COLOUR, SlotInstance::Colour), matrix(WORLD_TRANSFORM, SlotInstance::Matrix),
        vector(86, SlotInstance::Vector), plain(91);
    for (const ParameterSlot* s : {&matrix, &colour, &vector, &plain}) s->AddInstanceElements(offset, usage, elements);
    // The matrix takes three rows of 16 bytes, the colour 4 and the vector 16: 48 + 4 + 16 = 68.
    // The plain slot adds nothing.
    EXPECT_EQ(offset, 68u);
    // Three matrix rows and the vector use up four indices. The colour has a usage of its own and
    // does not advance the count, so the vector gets index 3.
    EXPECT_EQ(usage, 4u);
    ASSERT_EQ(elements.size(), 5u);
    EXPECT_EQ(elements[2].Offset, 32);
    EXPECT_EQ(elements[2].UsageIndex, 2);
    EXPECT_EQ(elements[3].Usage, D3DDECLUSAGE_COLOR);
    EXPECT_EQ(elements[4].Offset, 52);
    EXPECT_EQ(elements[4].UsageIndex, 3);
    for (const auto& e : elements) EXPECT_EQ(e.Stream, 1);
}

TEST(BlendPresets, EachModeSetsItsStates)
{
    // Modes 6, 8 and 9 leave depth writes off. Mode 6 multiplies the target by the source, since
    // the source factor is zero and the target factor is the source colour; mode 8 subtracts the
    // source, scaled by its alpha, from the target.
    struct Case {
        int mode;
        uint32_t zwrite, blend, src, dest, op, alphaTest, ref;
    } cases[] = {
        {1, 1, 0, D3DBLEND_ONE, D3DBLEND_ZERO, D3DBLENDOP_ADD, 0, 0},
        {3, 1, 0, D3DBLEND_ONE, D3DBLEND_INVSRCALPHA, D3DBLENDOP_ADD, 1, 128},
        {4, 1, 1, D3DBLEND_ONE, D3DBLEND_INVSRCALPHA, D3DBLENDOP_ADD, 1, 1},
        {6, 0, 1, D3DBLEND_ZERO, D3DBLEND_SRCCOLOR, D3DBLENDOP_ADD, 0, 0},
        {8, 0, 1, D3DBLEND_SRCALPHA, D3DBLEND_ONE, D3DBLENDOP_REVSUBTRACT, 1, 1},
        {9, 0, 1, D3DBLEND_ONE, D3DBLEND_ONE, D3DBLENDOP_ADD, 0, 0},
    };
    for (const Case& c : cases) {
        Device device;  // every state starts at its default, so unlisted ones keep it
        ApplyBlendPreset(device, c.mode);
        EXPECT_EQ(device.RenderState(D3DRS_ZWRITEENABLE), c.zwrite) << c.mode;
        EXPECT_EQ(device.RenderState(D3DRS_ALPHABLENDENABLE), c.blend) << c.mode;
        EXPECT_EQ(device.RenderState(D3DRS_SRCBLEND), c.src) << c.mode;
        EXPECT_EQ(device.RenderState(D3DRS_DESTBLEND), c.dest) << c.mode;
        EXPECT_EQ(device.RenderState(D3DRS_BLENDOP), c.op) << c.mode;
        EXPECT_EQ(device.RenderState(D3DRS_ALPHATESTENABLE), c.alphaTest) << c.mode;
        EXPECT_EQ(device.RenderState(D3DRS_ALPHAREF), c.ref) << c.mode;
    }
    Device device;
    ApplyBlendPreset(device, 9);
    // Mode 9 turned depth writes off and set both factors to one. The restore preset ends in
    // ordinary alpha blending factors, which differ from a new device's one and zero.
    ApplyRestorePreset(device);
    EXPECT_EQ(device.RenderState(D3DRS_ZWRITEENABLE), 1u);
    EXPECT_EQ(device.RenderState(D3DRS_SRCBLEND), D3DBLEND_SRCALPHA);
    EXPECT_EQ(device.RenderState(D3DRS_DESTBLEND), D3DBLEND_INVSRCALPHA);
    EXPECT_EQ(device.RenderState(D3DRS_ALPHAFUNC), D3DCMP_GREATEREQUAL);
}

TEST(RenderLists, EntriesFollowTheDrawCallOrderWithEqualsInInsertionOrder)
{
    FragmentSet layout("Mesh"), other("Other");
    // A fixed seed repeats the same sequence in each run, so a failure can be reproduced.
    std::mt19937 random(50);
    std::vector<std::unique_ptr<DrawCall>> calls;
    for (int i = 0; i < 60; ++i) {
        // Two layouts and ten modes give at most 20 combinations for 60 calls, so equal calls are
        // certain to occur.
        calls.push_back(std::make_unique<DrawCall>(random() % 2 ? layout : other));
        calls.back()->SetBlendMode(int(random() % 10));
    }
    RenderList list;
    // A plain model of the list: it records only the order of entry, and the sort at the end
    // supplies the rest.
    std::vector<DrawCall*> inserted;
    for (int round = 0; round < 200; ++round) {
        DrawCall* d = calls[random() % calls.size()].get();
        auto at = std::find(inserted.begin(), inserted.end(), d);
        // A call already in the list is taken out instead, so the list keeps growing and
        // shrinking.
        if (at == inserted.end()) {
            list.Insert(*d);
            inserted.push_back(d);
        } else {
            list.Remove(*d);
            inserted.erase(at);
        }
        if (round % 50 == 0) {
            DrawCall* moved = calls[random() % calls.size()].get();
            moved->SetBlendMode(int(random() % 10));  // re-enters after its new equals
            // A call outside the list changes its mode without touching the order, so the model
            // moves it only if it was entered.
            if (auto was = std::find(inserted.begin(), inserted.end(), moved); was != inserted.end()) {
                inserted.erase(was);
                inserted.push_back(moved);
            }
        }
    }
    // Brute force: a stable sort of the insertion order.
    std::vector<DrawCall*> expected = inserted;
    std::stable_sort(expected.begin(), expected.end(),
                     [](const DrawCall* a, const DrawCall* b) { return DrawCall::Compare(*a, *b) < 0; });
    std::vector<DrawCall*> actual;
    for (auto& [d, unused] : list.GetEntries()) actual.push_back(d);
    // Guards against a comparison of two nearly empty lists, which would prove little.
    EXPECT_GT(actual.size(), 10u);
    EXPECT_EQ(actual, expected);
    for (DrawCall* d : inserted) list.Remove(*d);
    EXPECT_TRUE(list.GetEntries().empty());
}
