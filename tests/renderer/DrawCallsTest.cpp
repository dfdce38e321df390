// The draw-call types: layouts, slot walks, instance data, shared states and batch
// sharing; the grass disturbance feature.
#include "renderer/DrawCalls.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

using namespace Renderer;
using namespace Renderer::DrawCalls;
using namespace Platform;

namespace {

// Links nothing of its own, so a walk over it shows exactly the slots that GroundDrawCall brings.
// The ground layout test further down adds each layout's extra ids to that same list.
struct Ground1a : GroundDrawCall {
    Ground1a() : GroundDrawCall(GetStaticFragmentSets().groundLayouts[0]) {}
};

// Collects ids in the order ForEachSlot visits them and doesn't sort, so comparing the result with
// a literal list checks link order as well as membership.
std::vector<ShaderParameterId> Walk(const DrawCall& d)
{
    std::vector<ShaderParameterId> ids;
    d.ForEachSlot([&](const ParameterSlot& s) { ids.push_back(s.Id()); });
    return ids;
}

// The same walk, keeping just the slots whose value may differ between instances of one batch. An
// empty result, as for the decal, means that nothing goes into an instance record.
std::vector<ShaderParameterId> PerInstance(const DrawCall& d)
{
    std::vector<ShaderParameterId> ids;
    d.ForEachSlot([&](const ParameterSlot& s) {
        if (s.PerInstance()) ids.push_back(s.Id());
    });
    return ids;
}

// Stream-1 elements as (usage, type, offset), and the record size.
std::pair<std::vector<std::array<uint32_t, 3>>, uint32_t> InstanceElements(const DrawCall& d)
{
    std::vector<D3DVERTEXELEMENT9> elements;
    // The offset runs on from slot to slot and ends as the record size: a matrix takes three
    // 16-byte rows at 0, 16 and 32 and leaves 48; the emitter's extra vector then lands at 48 and
    // ends the record at 64.
    uint32_t offset = 0, usageIndex = 0;
    d.ForEachSlot([&](const ParameterSlot& s) { s.AddInstanceElements(offset, usageIndex, elements); });
    std::vector<std::array<uint32_t, 3>> out;
    for (const auto& e : elements) out.push_back({e.Usage, e.Type, e.Offset});
    return {out, offset};
}

constexpr std::array<uint32_t, 3> Row(uint32_t offset) { return {D3DDECLUSAGE_TEXCOORD, D3DDECLTYPE_FLOAT4, offset}; }

TEST(DrawCallTypes, LayoutsSlotWalksAndInstanceRecords)
{
    const StaticFragmentSets& sets = GetStaticFragmentSets();
    const std::vector<std::array<uint32_t, 3>> matrix = {Row(0), Row(16), Row(32)};
    // One row per draw-call type. The layout is held as a pointer because the test asks for the
    // very object in the static sets, so an equal copy would fail. The perInstance ids are the
    // part of the walk that feeds the elements and the byte count.
    struct Case {
        const char* type;
        std::function<std::unique_ptr<DrawCall>()> make;
        const FragmentSet* layout;
        uint16_t key;
        std::vector<ShaderParameterId> walk;
        std::vector<ShaderParameterId> perInstance;
        std::vector<std::array<uint32_t, 3>> elements;
        uint32_t instanceBytes;
    } cases[] = {
        {"trail", [] { return std::make_unique<TrailDrawCall>(); }, &sets.trail, 0x104,
         {1, 55, 61, 67, 73, 80, 81, 84, 111}, {84, 111}, {{D3DDECLUSAGE_COLOR, D3DDECLTYPE_D3DCOLOR, 0}}, 4},
        {"skinned", [] { return std::make_unique<SkinnedMeshDrawCall>(); }, &sets.animated, 0x104,
         {0, 55, 61, 67, 73, 80, 81, 82, 92, 97, 100}, {82}, matrix, 48},
        {"skinned uv alpha", [] { return std::make_unique<SkinnedUvAlphaMeshDrawCall>(); }, &sets.animatedUvAlpha,
         0x104, {0, 55, 61, 67, 73, 80, 81, 82, 93, 94, 97, 100}, {82}, matrix, 48},
        {"doodad", [&sets] { return std::make_unique<StaticMeshDrawCall>(sets.doodad); }, &sets.doodad, 0x104,
         {0, 55, 61, 67, 73, 80, 81, 82, 97, 100}, {82}, matrix, 48},
        {"ground", [] { return std::make_unique<Ground1a>(); }, &sets.groundLayouts[0], 0x104,
         {55, 61, 67, 73, 80, 81, 82, 97, 144}, {82}, matrix, 48},
        {"ocean", [] { return std::make_unique<WaterDrawCall>(WaterDrawCall::Kind::Ocean); }, &sets.waterOcean,
         0x101, {0, 55, 61, 67, 73, 80, 81, 82, 97}, {82}, matrix, 48},
        {"deep ocean", [] { return std::make_unique<WaterDrawCall>(WaterDrawCall::Kind::DeepOcean); },
         &sets.waterDeepOcean, 0x101, {0, 55, 61, 67, 73, 80, 81, 82, 97}, {82}, matrix, 48},
        {"terrain", [] { return std::make_unique<TerrainMeshDrawCall>(); }, &sets.terrain, 0x104,
         {0, 55, 61, 67, 73, 80, 81, 82, 97, 100}, {82}, matrix, 48},
        {"emitter", [&sets] { return std::make_unique<EmitterDrawCall>(sets.particleOrientationSets[1][1]); },
         &sets.particleOrientationSets[1][1], 0x104, {0, 55, 61, 67, 73, 80, 81, 82, 141}, {82, 141},
         {Row(0), Row(16), Row(32), Row(48)}, 64},
        {"decal", [] { return std::make_unique<DecalDrawCall>(); }, &sets.decal, 0x100, {0, 55, 61, 67, 73, 80, 81}, {},
         {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        const auto d = c.make();
        EXPECT_EQ(&d->VertexLayout(), c.layout);
        EXPECT_EQ(d->Key(), c.key);
        EXPECT_EQ(Walk(*d), c.walk);
        EXPECT_EQ(PerInstance(*d), c.perInstance);
        const auto [elements, bytes] = InstanceElements(*d);
        EXPECT_EQ(elements, c.elements);
        EXPECT_EQ(bytes, c.instanceBytes);
        // Each slot must point back to the draw call it is walked from; a missing or foreign owner
        // shows up here.
        d->ForEachSlot([&](const ParameterSlot& s) { EXPECT_EQ(s.owner, d.get()); });
    }
    // The ids the types name are the names the programs declare.
    const std::pair<ShaderParameterId, const char*> names[] = {
        {FADE_TIME, "fade_time"},         {BASIC_TEXTURE_MAP, "basic_texture_map"},
        {ANIMATION_PALETTE, "animation_palette"}, {SMALL_ANIMATION_PALETTE, "small_animation_palette"},
        {UV_ALPHA_PALETTE, "uv_alpha_palette"},   {FLIP_TANGENT, "flip_tangent"},
        {PARTICLE_OFFSET, "particle_offset"},     {OBJECT_COLOUR, "object_colour"}};
    for (const auto& [id, name] : names) EXPECT_EQ(ShaderParameterName(id), name);
}

TEST(DrawCallTypes, StaticMeshesShareTheirCullStateAndPalettesBatchByArray)
{
    const StaticFragmentSets& sets = GetStaticFragmentSets();
    StaticMeshDrawCall a(sets.fixed), b(sets.fixed);
    ASSERT_EQ(a.renderState.Parameter(), &CounterClockwiseCullMode());
    EXPECT_EQ(b.renderState.Parameter(), a.renderState.Parameter());
    MatrixParameter worldA, worldB;
    // Makes the two transforms differ (5 units along x), so the equal comparison below can't come
    // from equal matrices.
    worldB.value.m[3][0] = 5;
    a.worldTransform.parameter = &worldA;
    b.worldTransform.parameter = &worldB;
    EXPECT_EQ(DrawCall::Compare(a, b), 0);
    EXPECT_TRUE(DrawCall::CanShareBatch(a, b));  // the transform is per instance
    // The cull mode is not per instance, so changing it on one mesh must both order the two apart
    // and split the batch. The slot is given a pointer, so this object has to stay alive during
    // the comparisons.
    const RenderStateParameter noCulling(D3DRS_CULLMODE, D3DCULL_NONE);
    b.renderState.parameter = &noCulling;
    EXPECT_NE(DrawCall::Compare(a, b), 0);
    EXPECT_FALSE(DrawCall::CanShareBatch(a, b));

    // Palettes compare by the array they point to, not by its contents.
    const D3DXMATRIX bones[2] = {}, sameBones[2] = {};
    MatrixArrayParameter pa, pb, pc;
    // pa and pb are two parameter objects on one array, while pc points to a second array with
    // equal contents and the same count. That leaves the array's address as what separates the
    // pair that batches from the pair that doesn't.
    pa.matrices = pb.matrices = bones;
    pc.matrices = sameBones;
    pa.count = pb.count = pc.count = 2;
    SkinnedMeshDrawCall s1, s2, s3;
    s1.palette.parameter = &pa;
    s2.palette.parameter = &pb;
    s3.palette.parameter = &pc;
    EXPECT_TRUE(DrawCall::CanShareBatch(s1, s2));
    EXPECT_FALSE(DrawCall::CanShareBatch(s1, s3));
}

TEST(DrawCallTypes, GrassDisturbanceVectorsAreSharedNotPerInstance)
{
    GrassDisturbanceFeature grass;
    EXPECT_EQ(&grass.GetFragmentSet(), &GetStaticFragmentSets().grass);
    EXPECT_TRUE(grass.users.empty());
    std::vector<ShaderParameterId> ids;
    for (const ParameterSlot* s = grass.slots; s != nullptr; s = s->next) {
        ids.push_back(s->Id());
        EXPECT_FALSE(s->PerInstance());
        // Casting to a reference makes a parameter of another type throw std::bad_cast instead of
        // passing unnoticed.
        const auto& v = dynamic_cast<const VectorParameter&>(*s->Parameter()).value;
        EXPECT_TRUE(v.x == 0 && v.y == 0 && v.z == 0 && v.w == 0);
    }
    EXPECT_EQ(ids, (std::vector<ShaderParameterId>{129, 130, 131, 132}));
    EXPECT_EQ(ShaderParameterName(131), "grass_disturb_times");

    // Two grass tiles with different forces never share a batch; the vectors follow
    // the draw call's own slots.
    GrassDisturbanceFeature other;
    // One component of one vector is enough. Both features use the same fragment set, so the set
    // can't be what splits the batch below.
    other.force.value.value.x = 1;
    Ground1a g1, g2;
    g1.AddFragmentSet(grass);
    g2.AddFragmentSet(grass);
    EXPECT_TRUE(DrawCall::CanShareBatch(g1, g2));
    // The old feature comes off before the new one goes on, so g2 doesn't carry the same four ids
    // twice.
    g2.RemoveFragmentSet(grass);
    g2.AddFragmentSet(other);
    EXPECT_FALSE(DrawCall::CanShareBatch(g1, g2));
    // Ids 129 to 132 come after 144: a feature's slots are appended as a block, not merged by
    // number.
    EXPECT_EQ(Walk(g1), (std::vector<ShaderParameterId>{55, 61, 67, 73, 80, 81, 82, 97, 144, 129, 130, 131, 132}));
    g1.RemoveFragmentSet(grass);
    g2.RemoveFragmentSet(other);
}

}  // namespace

TEST(DrawCallTypes, GroundLayoutsLinkTheSlotsTheyRead)
{
    const StaticFragmentSets& sets = GetStaticFragmentSets();
    const std::vector<ShaderParameterId> base = {55, 61, 67, 73, 80, 81, 82, 97, 144};
    struct Case {
        // Layout numbers and set positions can differ: layout 2 uses set 5. Layouts 4 and 9 link
        // the same slots, as do 7 and 11, so the slot lists alone could not tell them apart and
        // the set has to be checked too.
        int layout;
        size_t set;  // in the sets' own name order
        std::vector<ShaderParameterId> added;
    } cases[] = {
        {0, 0, {11}},
        {1, 1, {11, 22, 86, 87, 101}},
        {2, 5, {11, 22, 33, 86, 87, 88, 89, 101}},
        {3, 6, {11, 22, 33, 44, 86, 87, 88, 89, 101}},
        {4, 2, {11, 22, 101}},
        {5, 3, {11, 22, 33, 86, 87, 101, 102}},
        {6, 7, {11, 22, 33, 44, 86, 87, 101}},
        {7, 4, {11, 22, 33, 44, 86, 87, 88, 89, 101, 102}},
        {8, 8, {11, 22, 33, 101, 102}},
        {9, 9, {11, 22, 101}},
        {10, 10, {11, 22, 33, 86, 87, 101}},
        {11, 11, {11, 22, 33, 44, 86, 87, 88, 89, 101, 102}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layout);
        const auto d = Terrain::CreateGroundDrawCall(c.layout);
        EXPECT_EQ(d->Layout(), c.layout);
        EXPECT_EQ(&d->VertexLayout(), &sets.groundLayouts[c.set]);
        std::vector<ShaderParameterId> walk = base;
        walk.insert(walk.end(), c.added.begin(), c.added.end());
        // The added ids interleave with the base ones, as the draw call walks its own slots in
        // ascending order. Layout 1 gives 11, 22, 55, 61, 67, 73, 80, 81, 82, 86, 87, 97, 101,
        // 144.
        std::sort(walk.begin(), walk.end());
        EXPECT_EQ(Walk(*d), walk);
        // Of the added ids, 86 to 89 travel per instance beside the transform at 82. Layout 2
        // expects 82, 86, 87, 88, 89, and layout 4 just 82.
        std::vector<ShaderParameterId> perInstance = {82};
        for (ShaderParameterId id : c.added)
            if (id >= 86 && id <= 89) perInstance.push_back(id);
        std::sort(perInstance.begin(), perInstance.end());
        EXPECT_EQ(PerInstance(*d), perInstance);
    }
    // The values just outside the accepted range of 0 to 11.
    for (int layout : {-1, 12}) EXPECT_THROW(Terrain::CreateGroundDrawCall(layout), std::out_of_range);
    const std::pair<ShaderParameterId, const char*> names[] = {
        {Terrain::SECOND_GROUND_MATERIAL, "SECOND_GROUND_MATERIAL"},
        {Terrain::BLEND2_UV_TRANSFORM_B, "blend2_uv_transform_b"},
        {Terrain::USER_BLEND_TEXTURE, "user_blend_texture"},
        {Terrain::INVERT_G_MASK, "invert_g_mask"}};
    for (const auto& [id, name] : names) EXPECT_EQ(ShaderParameterName(id), name);
}

TEST(DrawCallTypes, DestroyingADrawCallDetachesItsMaterials)
{
    const StaticFragmentSets& sets = GetStaticFragmentSets();
    FragmentSet effectSet("effect");
    struct Case {
        const char* type;
        // Sets the material through the concrete type, then hands the object back as its base, so
        // the destruction tested below runs through a DrawCall pointer and depends on a virtual
        // destructor.
        std::function<std::unique_ptr<DrawCall>(Materials::Material*)> bind;
    } cases[] = {
        {"skinned",
         [](Materials::Material* m) {
             auto d = std::make_unique<SkinnedMeshDrawCall>();
             d->material.Set(m);
             return std::unique_ptr<DrawCall>(std::move(d));
         }},
        {"doodad",
         [&sets](Materials::Material* m) {
             auto d = std::make_unique<StaticMeshDrawCall>(sets.doodad);
             d->material.Set(m);
             return std::unique_ptr<DrawCall>(std::move(d));
         }},
        {"ocean",
         [](Materials::Material* m) {
             auto d = std::make_unique<WaterDrawCall>(WaterDrawCall::Kind::Ocean);
             d->material.Set(m);
             return std::unique_ptr<DrawCall>(std::move(d));
         }},
        {"terrain",
         [](Materials::Material* m) {
             auto d = std::make_unique<TerrainMeshDrawCall>();
             d->material.Set(m);
             return std::unique_ptr<DrawCall>(std::move(d));
         }},
        {"emitter",
         [&sets](Materials::Material* m) {
             auto d = std::make_unique<EmitterDrawCall>(sets.particleOrientationSets[0][0]);
             d->material.Set(m);
             return std::unique_ptr<DrawCall>(std::move(d));
         }},
        {"decal",
         [](Materials::Material* m) {
             auto d = std::make_unique<DecalDrawCall>();
             d->material.Set(m);
             return std::unique_ptr<DrawCall>(std::move(d));
         }},
        {"ground 3a1c, two slots",
         [](Materials::Material* m) {
             // Layout 11 has four material slots. One material goes into both the first and the
             // last, and no trace of either binding may remain once the draw call or the material
             // is destroyed.
             auto d = Terrain::CreateGroundDrawCall(11);
             d->firstMaterial.Set(m);
             d->fourthMaterial.Set(m);
             return std::unique_ptr<DrawCall>(std::move(d));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        Materials::Material material(L"m.mat");
        material.effectFeatures.push_back(std::make_unique<EffectFeature>(effectSet));
        auto d = c.bind(&material);
        // Without this, the empty check after the reset would pass even if binding had registered
        // nothing.
        ASSERT_FALSE(material.users.empty());
        EXPECT_NE(std::find(d->Features().begin(), d->Features().end(), material.effectFeatures[0].get()),
                  d->Features().end());
        d.reset();
        EXPECT_TRUE(material.users.empty());

        // A material going first leaves the draw call without it or its feature.
        auto material2 = std::make_unique<Materials::Material>(L"n.mat");
        material2->effectFeatures.push_back(std::make_unique<EffectFeature>(effectSet));
        d = c.bind(material2.get());
        // The material owns its feature, so both die here while the draw call lives on; a pointer
        // kept in a slot or in the feature list would dangle.
        material2.reset();
        d->ForEachSlot([](const ParameterSlot& s) {
            // Picks the material slots: 0 on the types with one material, and 11, 22, 33 and 44 on
            // ground. The upper bound keeps out 55, another multiple of 11 that these draw calls
            // link.
            if (s.Id() % 11 == 0 && s.Id() <= 44) {
                EXPECT_EQ(s.Parameter(), nullptr);
            }
        });
        EXPECT_EQ(d->Features().size(), 0u);
    }
}
