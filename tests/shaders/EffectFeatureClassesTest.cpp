// The effect feature classes: each registered class's set, slots and descriptors,
// what attaching one does to a draw call, the outline pair, and the parameter text.
#include <gtest/gtest.h>

#include "renderer/DrawCall.h"
#include "shaders/EffectFeatureClasses.h"
#include "shaders/EffectFeatureRegistry.h"

#include <stdexcept>

namespace Renderer {
namespace {

// Checks effect features against expected text and state values. Describe and Slots flatten a
// feature's fragment set and slot list into strings, so the first test can compare a whole class
// with one row of kClasses by string equality. What those strings leave out, namely the contents
// of the render states and the enter and leave parameters, is checked by the AlphaTestNoScaling
// and outline tests. The last test attaches features to a DrawCall and removes them again,
// watching its blend mode, key, hash and visible slots.
std::string Describe(const FragmentSet& set)
{
    // The order of these steps is the order the expected strings must use, and a property at its
    // default adds nothing. basic_water therefore reads fragments, removal, blend 5, order 1,
    // while atow, with nothing to print, gives an empty string.
    std::string text;
    for (const auto& f : set.fragments) text += "st" + std::to_string(f.stage) + " " + f.name + "; ";
    for (const char* r : set.removals) text += std::string("removes ") + r + "; ";
    for (const char* m : set.macros) text += std::string("macro ") + m + "; ";
    for (int32_t id : set.suppressedIds) text += "masks " + std::to_string(id) + "; ";
    if (set.flags != 0) text += "flags " + std::to_string(set.flags) + "; ";
    // The flag decides, not the mode's value, so a forced mode of 0 would still be printed.
    if (set.hasForcedBlend) text += "blend " + std::to_string(set.forcedBlendMode) + "; ";
    if (set.drawOrder != kDefaultDrawOrder) text += "order " + std::to_string(set.drawOrder) + "; ";
    // Only the count is printed, so a changed state or value would not alter this text.
    if (!set.renderStates.empty()) text += "states " + std::to_string(set.renderStates.size()) + "; ";
    return text;
}

// Slot ids in list order, '*' marking per-instance ones.
std::string Slots(const EffectFeature& feature)
{
    std::string text;
    // Each id is followed by a blank, the last one too, so MultiplyTex gives "118 119* " and the
    // table strings must keep that trailing blank.
    for (const ParameterSlot* s = feature.slots; s != nullptr; s = s->next)
        text += std::to_string(s->Id()) + (s->PerInstance() ? "* " : " ");
    return text;
}

struct ClassCase {
    const char* name;
    const char* set;
    const char* slots;
    // Text written by a feature that has read no parameters. A slot need not appear here: RoofFade
    // has slot 143 but writes nothing.
    const char* defaultText;
};

// Rows stand in the order of kEffectFeatureNames, because the test compares them index by index. A
// newly registered class needs its row at the same position.
const ClassCase kClasses[] = {
    {"NoLighting", "flags 1; ", "", ""},
    {"BeamGeometry", "st2 beam_geometry; ", "116* ", "25 "},
    {"LightningUV", "st2 lightning_uv; ", "", ""},
    {"Shimmer", "st6 colour_to_shimmer; flags 1; blend 9; ", "", ""},
    {"OmniLight", "macro PARTICLE; ", "", ""},
    {"movetoback", "order 2; ", "", ""},
    {"basic_water", "st2 create_projected_water_coords; st6 swamp_water; removes output_uv; blend 5; order 1; ", "", ""},
    {"fadeedges", "st9 fade_edges; ", "", ""},
    {"elemental_water", "st2 elemental_water_coords; st6 elemental_water; order 1; ", "", ""},
    {"Expand", "st2 expand_model; ", "117* ", "0 "},
    {"ChangeMat", "masks 0; ", "0 ", "'' "},
    {"ForceAlpha", "blend 5; ", "", ""},
    {"MultiplyTex", "st6 multiply_texture; ", "118 119* ", "'' 1 "},
    {"ScreenTex", "st6 screen_texture; ", "120 121* ", "'' 1 "},
    {"DarkenTex", "st6 darken_texture; ", "122* ", "1 "},
    {"atow", "", "", ""},
    {"ScaleUV", "st2 scale_uv; ", "123* ", "0 0 "},
    {"ScaleMoveUV", "st2 scale_move_uv; ", "123* ", "0 0 0 0 "},
    {"Muddle", "st4 muddle_uv; ", "124* ", "0 0 0 0 "},
    {"ForceAdditive", "blend 7; ", "", ""},
    {"ForceMultiply", "blend 6; ", "", ""},
    {"ForceAlphaTest", "blend 3; ", "", ""},
    {"HeightFade", "st1 height_fade; st6 modulate_by_fade; ", "125* ", "0 0 "},
    {"SurfaceWater", "st7 surface_water; ", "2 126* 127* ", "'' 0.05 0.05 2 2 0.01 0.01 1 0.5 "},
    {"ForceSubtractive", "blend 8; ", "", ""},
    {"Flipbook", "st4 flipbook; ", "137* 138* ", "4 2 "},
    {"BeamUvFix", "st1 beam_uv_fix; ", "", ""},
    {"ambient", "st8 add_ambient_lighting; ", "139* ", "0 0 0 "},
    {"fadecenter", "st9 fade_center; ", "", ""},
    {"fesnelfade", "st9 fresnel_fade; ", "140* ", "0.03 "},
    {"AlphaTestNoScaling", "states 2; ", "", ""},
    {"ExtraSpec", "st7 extra_irradience_values; ", "142* ", "0 "},
    {"RoofFade", "st9 fade_roof; blend 5; ", "143 ", ""},
    {"BloodWater", "st2 create_projected_water_coords; st6 blood_water; removes output_uv; blend 1; order 1; ", "", ""},
    {"NoTerrainEffects", "flags 8; ", "", ""},
    {"NoOutline", "macro REMOVE_OUTLINE; ", "", ""},
};

TEST(EffectFeatureClasses, EachRegisteredClassHasItsSetSlotsAndDefaultText)
{
    // Fatal on a mismatch, because the loop indexes kEffectFeatureNames with the table's row
    // number.
    ASSERT_EQ(std::size(kClasses), kEffectFeatureNames.size());
    for (size_t i = 0; i < std::size(kClasses); ++i) {
        const ClassCase& c = kClasses[i];
        SCOPED_TRACE(c.name);
        EXPECT_EQ(kEffectFeatureNames[i], c.name);
        const auto feature = FindEffectFeature(GetEffectFeatureRegistry(), c.name);
        ASSERT_NE(feature, nullptr);
        // Both features are alive at once, so differing pointers prove two separate objects. Their
        // fragment sets are compared by address: instances of a class share one set, while slots
        // and values belong to the instance.
        const auto second = FindEffectFeature(GetEffectFeatureRegistry(), c.name);
        EXPECT_NE(feature, second);
        EXPECT_EQ(&feature->GetFragmentSet(), &second->GetFragmentSet());
        EXPECT_EQ(feature->GetFragmentSet().name, c.name);
        EXPECT_EQ(Describe(feature->GetFragmentSet()), c.set);
        EXPECT_EQ(Slots(*feature), c.slots);
        // The string_view makes this a comparison of characters rather than of pointers.
        EXPECT_EQ(feature->IsRoof(), std::string_view(c.name) == "RoofFade");
        EXPECT_TRUE(feature->users.empty());
        EXPECT_EQ(WriteEffectFeatureParameters(*feature), c.defaultText);
    }
}

TEST(EffectFeatureClasses, AlphaTestNoScalingSavesAlphaReferenceThenSourceBlend)
{
    const FragmentSet& set = *EffectFeatureSet("AlphaTestNoScaling");
    ASSERT_EQ(set.renderStates.size(), 2u);
    // The list holds base pointers, so the cast checks the dynamic type; a plain
    // RenderStateParameter would fail here even with the right state and value.
    for (const RenderStateParameter* state : set.renderStates)
        EXPECT_NE(dynamic_cast<const SavedRenderStateParameter*>(state), nullptr);
    EXPECT_EQ(set.renderStates[0]->state, Platform::D3DRS_ALPHAREF);
    EXPECT_EQ(set.renderStates[0]->value, 128u);
    EXPECT_EQ(set.renderStates[1]->state, Platform::D3DRS_SRCBLEND);
    EXPECT_EQ(set.renderStates[1]->value, Platform::D3DBLEND_ONE);
}

// (state, value) pairs of a parameter list, all under the render-state id.
std::vector<std::pair<uint32_t, uint32_t>> States(const std::vector<FragmentSet::ParameterEntry>& entries)
{
    std::vector<std::pair<uint32_t, uint32_t>> states;
    for (const auto& e : entries) {
        // A wrong id is reported without stopping, since gtest's fatal assertions cannot be used
        // in a function that returns a value. A parameter of another type is dropped below, which
        // leaves the list too short for the caller's comparison.
        EXPECT_EQ(e.id, RENDER_STATE_CHANGE);
        const auto* state = dynamic_cast<const RenderStateParameter*>(e.parameter);
        if (state != nullptr) states.emplace_back(state->state, state->value);
    }
    return states;
}

TEST(EffectFeatureClasses, OutlinePairMarksTheStencilAndDrawsOnlyTheRim)
{
    using namespace Platform;
    const auto outline = MakeOutlineFeature();
    const auto outlined = MakeOutlinedFeature();
    const FragmentSet& rim = outline->GetFragmentSet();
    EXPECT_EQ(Describe(rim), "st2 inflate_model; st6 outline_colour; flags 1; order 5; ");
    // With reference 1 and NOTEQUAL, a pixel already marked 1 is rejected and one still holding 0
    // is drawn, so of the inflated model only the border outside the marks remains. KEEP leaves
    // the marks as they were. The marks must be in the stencil before this draw.
    EXPECT_EQ(States(rim.enterParameters),
              (std::vector<std::pair<uint32_t, uint32_t>>{{D3DRS_STENCILENABLE, 1},
                                                           {D3DRS_STENCILREF, 1},
                                                           {D3DRS_STENCILPASS, D3DSTENCILOP_KEEP},
                                                           {D3DRS_STENCILZFAIL, D3DSTENCILOP_KEEP},
                                                           {D3DRS_STENCILFUNC, D3DCMP_NOTEQUAL}}));
    // Switching the stencil test off is enough, as the other stencil states have no effect while
    // it is disabled.
    EXPECT_EQ(States(rim.leaveParameters), (std::vector<std::pair<uint32_t, uint32_t>>{{D3DRS_STENCILENABLE, 0}}));
    EXPECT_EQ(Slots(*outline), "104* ");
    // Slot 104 has no descriptor, so parameter text cannot set it.
    EXPECT_EQ(outline->ParameterDescriptorsBegin(), outline->ParameterDescriptorsEnd());
    // ALWAYS with REPLACE writes the reference 1 wherever the model covers a pixel. Replacing on
    // depth failure too marks the parts hidden behind other geometry, so no rim is drawn inside
    // the silhouette there.
    EXPECT_EQ(States(outlined->GetFragmentSet().enterParameters),
              (std::vector<std::pair<uint32_t, uint32_t>>{{D3DRS_STENCILENABLE, 1},
                                                           {D3DRS_STENCILREF, 1},
                                                           {D3DRS_STENCILPASS, D3DSTENCILOP_REPLACE},
                                                           {D3DRS_STENCILZFAIL, D3DSTENCILOP_REPLACE},
                                                           {D3DRS_STENCILFUNC, D3DCMP_ALWAYS}}));
    EXPECT_EQ(Slots(*outlined), "");
}

TEST(EffectFeatureClasses, AttachingChangesBlendOrderHashAndMaskedSlots)
{
    const FragmentSet layout("Mesh");
    const auto additive = FindEffectFeature(GetEffectFeatureRegistry(), "ForceAdditive");
    const auto back = FindEffectFeature(GetEffectFeatureRegistry(), "movetoback");
    const auto atow = FindEffectFeature(GetEffectFeatureRegistry(), "atow");
    const auto changeMat = FindEffectFeature(GetEffectFeatureRegistry(), "ChangeMat");

    DrawCall d(layout);
    // A mode of its own, different from the forced 7, shows that removing the feature brings the
    // old mode back.
    d.SetBlendMode(1);
    d.AddFragmentSet(*additive);
    EXPECT_EQ(d.BlendMode(), 7);
    d.RemoveFragmentSet(*additive);
    EXPECT_EQ(d.BlendMode(), 1);

    d.AddFragmentSet(*back);
    // The low byte of the key carries the draw order, which is 2 for movetoback.
    EXPECT_EQ(d.Key() & 0xFF, 2);
    d.RemoveFragmentSet(*back);

    // Taken after the earlier features are removed, so atow is the only difference. Its set prints
    // as empty, yet attaching it must still change the hash.
    const uint32_t before = d.CombinedHash();
    d.AddFragmentSet(*atow);
    EXPECT_NE(d.CombinedHash(), before);
    EXPECT_EQ(d.BlendMode(), 1);
    d.RemoveFragmentSet(*atow);

    // The draw call's own material slot gives way to the feature's.
    EmbeddedSlot<VectorParameter> own(BASIC_MATERIAL);
    d.LinkSlot(own);
    d.AddFragmentSet(*changeMat);
    std::vector<const ParameterSlot*> material;
    d.ForEachSlot([&](const ParameterSlot& s) {
        if (s.Id() == BASIC_MATERIAL) material.push_back(&s);
    });
    // ChangeMat both masks id 0 and brings a slot with that id. Without the masking the list would
    // hold two entries, the draw call's own slot among them; comparing addresses shows which one
    // is left.
    EXPECT_EQ(material, std::vector<const ParameterSlot*>{changeMat->slots});
    d.RemoveFragmentSet(*changeMat);
}

}  // namespace
}  // namespace Renderer
