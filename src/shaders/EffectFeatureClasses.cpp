// The effect feature classes with their fragment sets, parameters and descriptors.
#include "shaders/EffectFeatureClasses.h"

#include "renderer/ShaderParameter.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <map>
#include <stdexcept>

namespace Renderer {

namespace {

using Fragments = std::initializer_list<FragmentSet::StagedFragment>;

// Render states the sets point to, shared by every use and never changed.
struct FeatureRenderStates {
    SavedRenderStateParameter alphaRef128{Platform::D3DRS_ALPHAREF, 128};
    SavedRenderStateParameter sourceBlendOne{Platform::D3DRS_SRCBLEND, Platform::D3DBLEND_ONE};
    // The stencil states serve the Outlined and Outline pair: Outlined writes 1 wherever the
    // object draws, and Outline then draws where the stencil does not hold 1. Both use the same
    // reference object, so the value written and the value tested cannot drift apart.
    RenderStateParameter stencilOn{Platform::D3DRS_STENCILENABLE, 1};
    RenderStateParameter stencilOff{Platform::D3DRS_STENCILENABLE, 0};
    RenderStateParameter stencilRefOne{Platform::D3DRS_STENCILREF, 1};
    RenderStateParameter stencilPassKeep{Platform::D3DRS_STENCILPASS, Platform::D3DSTENCILOP_KEEP};
    RenderStateParameter stencilDepthFailKeep{Platform::D3DRS_STENCILZFAIL, Platform::D3DSTENCILOP_KEEP};
    RenderStateParameter stencilNotEqual{Platform::D3DRS_STENCILFUNC, Platform::D3DCMP_NOTEQUAL};
    RenderStateParameter stencilPassReplace{Platform::D3DRS_STENCILPASS, Platform::D3DSTENCILOP_REPLACE};
    RenderStateParameter stencilDepthFailReplace{Platform::D3DRS_STENCILZFAIL, Platform::D3DSTENCILOP_REPLACE};
    RenderStateParameter stencilAlways{Platform::D3DRS_STENCILFUNC, Platform::D3DCMP_ALWAYS};
};

// The sets keep pointers into this object. BuildSets calls this function while the static map in
// EffectFeatureSet is still being built, so the states are complete before the map and are
// destroyed after it.
const FeatureRenderStates& FeatureStates()
{
    static const FeatureRenderStates states;
    return states;
}

// Set fields beyond the fragments; unset ones keep the set defaults.
struct SetExtras {
    // A view of the caller's braces, valid for the duration of the call; MakeFeatureSet copies the
    // names into the set.
    std::initializer_list<const char*> removals = {};
    const char* macro = nullptr;
    uint8_t flags = 0;
    // Negative means that no blend mode is forced; 0 would count as a forced mode.
    int32_t blend = -1;
    int32_t order = kDefaultDrawOrder;
};

// Turns a table entry into a set. Fields that SetExtras does not cover, such as suppressed ids,
// render states and the enter and leave parameters, are filled in by BuildSets before it adds the
// set.
FragmentSet MakeFeatureSet(const char* name, Fragments fragments, const SetExtras& extras = {})
{
    FragmentSet set(name);
    set.fragments.assign(fragments.begin(), fragments.end());
    set.removals.assign(extras.removals.begin(), extras.removals.end());
    if (extras.macro != nullptr) set.macros.push_back(extras.macro);
    set.flags = extras.flags;
    // The mode is stored together with a flag, so a set without a forced mode keeps its default in
    // forcedBlendMode.
    if (extras.blend >= 0) {
        set.hasForcedBlend = true;
        set.forcedBlendMode = extras.blend;
    }
    set.drawOrder = extras.order;
    return set;
}

// The transparent comparator lets EffectFeatureSet search with a string_view without building a
// std::string.
std::map<std::string, FragmentSet, std::less<>> BuildSets()
{
    const FeatureRenderStates& states = FeatureStates();
    std::map<std::string, FragmentSet, std::less<>> sets;
    const auto add = [&sets](FragmentSet set) {
        // The key is copied before the set is moved into the map. Names must be unique: emplace
        // keeps the first set of a name and drops a later one without an error.
        const std::string name = set.name;
        sets.emplace(name, std::move(set));
    };
    add(MakeFeatureSet("NoLighting", {}, {.flags = kFragmentSetNoLighting}));
    add(MakeFeatureSet("BeamGeometry", {{2, "beam_geometry"}}));
    add(MakeFeatureSet("LightningUV", {{2, "lightning_uv"}}));
    add(MakeFeatureSet("Shimmer", {{6, "colour_to_shimmer"}}, {.flags = kFragmentSetNoLighting, .blend = 9}));
    add(MakeFeatureSet("OmniLight", {}, {.macro = "PARTICLE"}));
    add(MakeFeatureSet("movetoback", {}, {.order = 2}));
    add(MakeFeatureSet("basic_water", {{2, "create_projected_water_coords"}, {6, "swamp_water"}},
             {.removals = {"output_uv"}, .blend = 5, .order = 1}));
    add(MakeFeatureSet("fadeedges", {{9, "fade_edges"}}));
    add(MakeFeatureSet("elemental_water", {{2, "elemental_water_coords"}, {6, "elemental_water"}}, {.order = 1}));
    add(MakeFeatureSet("Expand", {{2, "expand_model"}}));
    FragmentSet changeMat = MakeFeatureSet("ChangeMat", {});
    // The suppressed id is the one ChangeMatFeature gives its own material slot; the two must stay
    // the same id.
    changeMat.suppressedIds.push_back(BASIC_MATERIAL);
    add(std::move(changeMat));
    add(MakeFeatureSet("ForceAlpha", {}, {.blend = 5}));
    add(MakeFeatureSet("MultiplyTex", {{6, "multiply_texture"}}));
    add(MakeFeatureSet("ScreenTex", {{6, "screen_texture"}}));
    add(MakeFeatureSet("DarkenTex", {{6, "darken_texture"}}));
    // An empty set still matters, because without the entry MakeEffectFeature would return null
    // for this name.
    add(MakeFeatureSet("atow", {}));
    add(MakeFeatureSet("ScaleUV", {{2, "scale_uv"}}));
    add(MakeFeatureSet("ScaleMoveUV", {{2, "scale_move_uv"}}));
    add(MakeFeatureSet("Muddle", {{4, "muddle_uv"}}));
    add(MakeFeatureSet("ForceAdditive", {}, {.blend = 7}));
    add(MakeFeatureSet("ForceMultiply", {}, {.blend = 6}));
    add(MakeFeatureSet("ForceAlphaTest", {}, {.blend = 3}));
    add(MakeFeatureSet("HeightFade", {{1, "height_fade"}, {6, "modulate_by_fade"}}));
    add(MakeFeatureSet("SurfaceWater", {{7, "surface_water"}}));
    add(MakeFeatureSet("ForceSubtractive", {}, {.blend = 8}));
    add(MakeFeatureSet("Flipbook", {{4, "flipbook"}}));
    add(MakeFeatureSet("BeamUvFix", {{1, "beam_uv_fix"}}));
    add(MakeFeatureSet("ambient", {{8, "add_ambient_lighting"}}));
    add(MakeFeatureSet("fadecenter", {{9, "fade_center"}}));
    add(MakeFeatureSet("fesnelfade", {{9, "fresnel_fade"}}));
    FragmentSet alphaTestNoScaling = MakeFeatureSet("AlphaTestNoScaling", {});
    // Pointers to the shared states, not copies, so changing one of those objects would affect
    // each set that uses it.
    alphaTestNoScaling.renderStates = {&states.alphaRef128, &states.sourceBlendOne};
    add(std::move(alphaTestNoScaling));
    add(MakeFeatureSet("ExtraSpec", {{7, "extra_irradience_values"}}));
    add(MakeFeatureSet("RoofFade", {{9, "fade_roof"}}, {.blend = 5}));
    add(MakeFeatureSet("BloodWater", {{2, "create_projected_water_coords"}, {6, "blood_water"}},
             {.removals = {"output_uv"}, .blend = 1, .order = 1}));
    add(MakeFeatureSet("NoTerrainEffects", {}, {.flags = kFragmentSetRefusesEnvironmentEffects}));
    add(MakeFeatureSet("NoOutline", {}, {.macro = "REMOVE_OUTLINE"}));

    // The rim of an outlined object: the model is inflated and drawn in one colour, but the
    // stencil test rejects pixels holding 1, so what is left is the part outside the object
    // itself. This relies on the Outlined draws having marked their pixels earlier.
    FragmentSet outline =
        MakeFeatureSet("Outline", {{2, "inflate_model"}, {6, "outline_colour"}}, {.flags = kFragmentSetNoLighting, .order = 5});
    for (const RenderStateParameter* state : {&states.stencilOn, &states.stencilRefOne, &states.stencilPassKeep,
                                              &states.stencilDepthFailKeep, &states.stencilNotEqual})
        outline.enterParameters.push_back({RENDER_STATE_CHANGE, state});
    // Leaving switches the stencil off but does not restore the reference, function or operations.
    // That is why both outline sets put all five states on their enter list and do not rely on
    // what was set before.
    outline.leaveParameters.push_back({RENDER_STATE_CHANGE, &states.stencilOff});
    add(std::move(outline));
    // Marks the object's pixels for the rim. The test passes always and the reference replaces the
    // stored value even where the depth test fails, so parts of the object hidden behind something
    // are marked too and the rim does not fill them.
    FragmentSet outlined = MakeFeatureSet("Outlined", {});
    // The reference the rim's draws test against is set here too: the first frame an
    // object is outlined would otherwise write whatever reference was last set (0 at
    // start), and its whole inflated model would draw in the outline colour.
    for (const RenderStateParameter* state : {&states.stencilOn, &states.stencilRefOne, &states.stencilPassReplace,
                                              &states.stencilDepthFailReplace, &states.stencilAlways})
        outlined.enterParameters.push_back({RENDER_STATE_CHANGE, state});
    outlined.leaveParameters.push_back({RENDER_STATE_CHANGE, &states.stencilOff});
    add(std::move(outlined));
    // TintFeature supplies the colour for this fragment through its OBJECT_COLOUR slot.
    add(MakeFeatureSet("Tint", {{6, "tint_by_object_colour"}}));
    return sets;
}

// For names the code itself relies on: a constructor needs a reference for its base class, so a
// missing set throws here, whereas EffectFeatureSet reports an unknown name with null.
const FragmentSet& SetNamed(std::string_view name)
{
    const FragmentSet* set = EffectFeatureSet(name);
    if (set == nullptr) throw std::logic_error("no effect feature set " + std::string(name));
    return *set;
}

// Descriptor building.
template <class Feature, auto Member> ParameterSlot& SlotOf(EffectFeature& feature)
{
    // The downcast is unchecked, so a descriptor may be used only with features of the class it
    // was built for. Pairing kFlipbookCount with a FloatFeature would be undefined behaviour.
    return static_cast<Feature&>(feature).*Member;
}

ParameterDescriptor FloatDescriptor(ParameterSlot& (*slot)(EffectFeature&), const wchar_t* label, float minimum, float maximum)
{
    // One label, one minimum and one maximum fill the first component; a single float has no
    // others.
    return {DescriptorKind::Float, slot, {label}, {minimum}, {maximum}};
}

ParameterDescriptor TextureDescriptor(ParameterSlot& (*slot)(EffectFeature&)) { return {DescriptorKind::Texture, slot}; }

// Each constant is a plain function pointer that finds one slot in a given feature, so a
// descriptor array can be shared by all instances of the class.
constexpr auto kFloatValue = &SlotOf<FloatFeature, &FloatFeature::value>;
constexpr auto kVectorValue = &SlotOf<VectorFeature, &VectorFeature::value>;
constexpr auto kTexture = &SlotOf<TextureScalarFeature, &TextureScalarFeature::texture>;
constexpr auto kScalar = &SlotOf<TextureScalarFeature, &TextureScalarFeature::scalar>;
constexpr auto kFlipbookCount = &SlotOf<FlipbookFeature, &FlipbookFeature::count>;
constexpr auto kFlipbookSpeed = &SlotOf<FlipbookFeature, &FlipbookFeature::speed>;
constexpr auto kWaterTexture = &SlotOf<SurfaceWaterFeature, &SurfaceWaterFeature::texture>;
constexpr auto kWaterSpecular = &SlotOf<SurfaceWaterFeature, &SurfaceWaterFeature::specular>;
constexpr auto kWaterProperties = &SlotOf<SurfaceWaterFeature, &SurfaceWaterFeature::textureProperties>;
constexpr auto kMaterialSlot = &SlotOf<ChangeMatFeature, &ChangeMatFeature::material>;

const ParameterDescriptor kBeamWidth[] = {FloatDescriptor(kFloatValue, L"W", 0.1f, 150.0f)};
const ParameterDescriptor kExpandDistance[] = {FloatDescriptor(kFloatValue, L"Size", -10.0f, 10.0f)};
const ParameterDescriptor kDarkenScalar[] = {FloatDescriptor(kFloatValue, L"S", 0.0f, 10.0f)};
const ParameterDescriptor kFresnelScale[] = {FloatDescriptor(kFloatValue, L"scale", 0.0f, 0.4f)};
const ParameterDescriptor kExtraSpec[] = {FloatDescriptor(kFloatValue, L"amnt", 0.0f, 2.0f)};
// Shared by MultiplyTex and ScreenTex, which are the same class with different slot ids.
const ParameterDescriptor kTextureAndScalar[] = {TextureDescriptor(kTexture), FloatDescriptor(kScalar, L"S", 0.0f, 5.0f)};
const ParameterDescriptor kScaleUv[] = {{DescriptorKind::Vector2, kVectorValue, {L"Us", L"Vs"}, {0, 0}, {5, 5}}};
// Labels, minimums and maximums run in step by component: Us, the first, goes from 0 to 10, and
// Vm, the fourth, from -10 to 10. Reordering one list means reordering all three.
const ParameterDescriptor kScaleMoveUv[] = {
    {DescriptorKind::Vector4, kVectorValue, {L"Us", L"Vs", L"Um", L"Vm"}, {0, 0, -10, -10}, {10, 10, 10, 10}}};
const ParameterDescriptor kMuddle[] = {
    {DescriptorKind::Vector4, kVectorValue, {L"Us", L"Vs", L"Msc", L"Amp"}, {0, 0, 0, 0}, {80, 80, 480, 0.9f}}};
const ParameterDescriptor kHeightFade[] = {
    {DescriptorKind::Vector2, kVectorValue, {L"Hght", L"Dist"}, {-200, -200}, {200, 200}}};
// Three components are described; the fourth has no label and starts at the 0 that
// MakeVectorFeature gives it.
const ParameterDescriptor kAmbient[] = {
    {DescriptorKind::Colour, kVectorValue, {L"red", L"green", L"blue"}, {0, 0, 0}, {1, 1, 1}}};
const ParameterDescriptor kFlipbook[] = {
    FloatDescriptor(kFlipbookCount, L"num", 2.0f, 8.0f),
    FloatDescriptor(kFlipbookSpeed, L"speed", 1.0f, 30.0f)};
const ParameterDescriptor kSurfaceWater[] = {
    TextureDescriptor(kWaterTexture),
    {DescriptorKind::Vector4, kWaterSpecular, {L"Wglss", L"glss", L"WExp", L"Exp"}, {0, 0, 0, 1}, {0.5f, 0.5f, 8, 8}},
    {DescriptorKind::Vector4, kWaterProperties, {L"Tx", L"Ty", L"Spd", L"Cut"}, {0, 0, 0, 0}, {0.1f, 0.1f, 2, 1}}};
// A material is edited as a path rather than as numbers. Setting it goes through SetMaterial,
// because assigning to the name alone would leave the slot and the users' fragment sets on the old
// material.
const ParameterDescriptor kChangeMat[] = {
    {.kind = DescriptorKind::Material,
     .slot = kMaterialSlot,
     .material = [](EffectFeature& feature) -> std::wstring& {
         return static_cast<ChangeMatFeature&>(feature).materialName;
     },
     .setMaterial = [](EffectFeature& feature, const std::wstring& path) {
         static_cast<ChangeMatFeature&>(feature).SetMaterial(path);
     }}};

Platform::D3DXVECTOR4 FeatureVector(float x, float y, float z, float w)
{
    Platform::D3DXVECTOR4 v;
    v.x = x;
    v.y = y;
    v.z = z;
    v.w = w;
    return v;
}

std::unique_ptr<EffectFeature> MakeFloatFeature(std::string_view name, ShaderParameterId id, float value, bool perInstance,
                                         std::span<const ParameterDescriptor> descriptors)
{
    return std::make_unique<FloatFeature>(name, id, value, perInstance, descriptors);
}

// All four components start at 0, so a new ScaleUV, for example, holds a scale of 0 until its
// parameters are filled in.
std::unique_ptr<EffectFeature> MakeVectorFeature(std::string_view name, ShaderParameterId id,
                                          std::span<const ParameterDescriptor> descriptors)
{
    return std::make_unique<VectorFeature>(name, id, FeatureVector(0, 0, 0, 0), descriptors);
}

}  // namespace

const FragmentSet* EffectFeatureSet(std::string_view name)
{
    // Built at the first call and not changed afterwards, so the returned pointers stay valid
    // until the program's statics are destroyed. Features keep such a pointer for their whole
    // life.
    static const std::map<std::string, FragmentSet, std::less<>> sets = BuildSets();
    const auto found = sets.find(name);
    return found == sets.end() ? nullptr : &found->second;
}

// Descriptors come in as a view, so the array behind them must outlive the feature. The arrays
// passed in this file are file constants, and the features without parameters pass an empty span.
DescribedFeature::DescribedFeature(std::string_view name, std::span<const ParameterDescriptor> descriptors)
    : EffectFeature(SetNamed(name)), descriptors_(descriptors)
{
}

FloatFeature::FloatFeature(std::string_view name, ShaderParameterId id, float initial, bool perInstance,
                           std::span<const ParameterDescriptor> descriptors)
    : DescribedFeature(name, descriptors), value(id, SlotInstance::Plain, perInstance)
{
    value.value.value = initial;
    // The list links the member itself, not a copy, which works because a feature can be neither
    // copied nor moved.
    LinkSlot(value);
}

VectorFeature::VectorFeature(std::string_view name, ShaderParameterId id, Platform::D3DXVECTOR4 initial,
                             std::span<const ParameterDescriptor> descriptors)
    : DescribedFeature(name, descriptors), value(id, SlotInstance::Vector)
{
    value.value.value = initial;
    LinkSlot(value);
}

// The texture and its scalar are separate slots of one feature. LinkSlot sorts by id, so the order
// of the two link calls does not decide their place in the list unless the ids are equal.
TextureScalarFeature::TextureScalarFeature(std::string_view name, ShaderParameterId textureId,
                                           ShaderParameterId scalarId,
                                           std::span<const ParameterDescriptor> descriptors)
    : DescribedFeature(name, descriptors), texture(textureId), scalar(scalarId, SlotInstance::Plain, true)
{
    scalar.value.value = 1.0f;
    LinkSlot(texture);
    LinkSlot(scalar);
}

FlipbookFeature::FlipbookFeature()
    : DescribedFeature("Flipbook", kFlipbook), count(137, SlotInstance::Plain, true),
      speed(138, SlotInstance::Plain, true)
{
    // Both defaults lie inside the ranges of kFlipbook: 4 within 2 to 8, and 2 within 1 to 30.
    count.value.value = 4.0f;
    speed.value.value = 2.0f;
    LinkSlot(count);
    LinkSlot(speed);
}

SurfaceWaterFeature::SurfaceWaterFeature()
    : DescribedFeature("SurfaceWater", kSurfaceWater), texture(2), specular(126, SlotInstance::Vector),
      textureProperties(127, SlotInstance::Vector)
{
    // The components follow the labels in kSurfaceWater: Wglss and glss are 0.05, WExp and Exp are
    // 2. In the next vector Tx and Ty are 0.01, Spd is 1 and Cut is 0.5.
    specular.value.value = FeatureVector(0.05f, 0.05f, 2.0f, 2.0f);
    textureProperties.value.value = FeatureVector(0.01f, 0.01f, 1.0f, 0.5f);
    LinkSlot(texture);
    LinkSlot(specular);
    LinkSlot(textureProperties);
}

// No material is chosen here, which is why SetMaterial and the destructor test the slot for null
// before they walk its features.
ChangeMatFeature::ChangeMatFeature() : DescribedFeature("ChangeMat", kChangeMat), material(BASIC_MATERIAL)
{
    LinkSlot(material);
}

ChangeMatFeature::~ChangeMatFeature()
{
    // Takes the material's own effect features off the users again. The draw calls in the users
    // list must still exist at this point; the material does, because members are destroyed after
    // this body.
    if (material.Get() != nullptr)
        for (const auto& feature : material.Get()->effectFeatures) RemoveFragmentSet(*feature);
}

// Swaps the material and, with it, the effect features that the material brings to each user.
// Users recorded after this call do not receive those features from it, since the forwarding
// reaches only the users present at the time.
void ChangeMatFeature::SetMaterial(const std::wstring& path)
{
    // Fetched before anything is changed, so an exception thrown here leaves the old material
    // fully in place.
    Resource::Handle<Materials::MaterialResource> next = EffectFeatureMaterial(path);
    // The old features are found through the slot, so they must come off before the slot is
    // pointed at the new material.
    if (material.Get() != nullptr)
        for (const auto& feature : material.Get()->effectFeatures) RemoveFragmentSet(*feature);
    // The slot holds a bare pointer into the resource; the handle stored in materialResource keeps
    // that resource alive.
    material.Set(&next->material);
    for (const auto& feature : next->material.effectFeatures) AddFragmentSet(*feature);
    // Replacing the handle comes after the old features were removed and the slot moved on,
    // because it may release the old material. The moved handle still refers to the same resource,
    // so the slot's pointer stays good.
    materialResource = std::move(next);
    materialName = path;
}

// Names with parameters get a class with slots, and names that have a set but no branch, such as
// "NoLighting", become a plain EffectFeature. A name without a set gives null, so callers must
// test the result. The ids and start values here must agree with what the fragments and
// descriptors expect.
std::unique_ptr<EffectFeature> MakeEffectFeature(std::string_view name)
{
    if (name == "BeamGeometry") return MakeFloatFeature(name, 116, 25.0f, true, kBeamWidth);
    if (name == "Expand") return MakeFloatFeature(name, 117, 0.0f, true, kExpandDistance);
    if (name == "ChangeMat") return std::make_unique<ChangeMatFeature>();
    if (name == "MultiplyTex") return std::make_unique<TextureScalarFeature>(name, 118, 119, kTextureAndScalar);
    if (name == "ScreenTex") return std::make_unique<TextureScalarFeature>(name, 120, 121, kTextureAndScalar);
    if (name == "DarkenTex") return MakeFloatFeature(name, 122, 1.0f, true, kDarkenScalar);
    if (name == "ScaleUV") return MakeVectorFeature(name, 123, kScaleUv);
    // Uses the same parameter id as ScaleUV; the two differ in their fragment and in how many
    // components the descriptor offers.
    if (name == "ScaleMoveUV") return MakeVectorFeature(name, 123, kScaleMoveUv);
    if (name == "Muddle") return MakeVectorFeature(name, 124, kMuddle);
    if (name == "HeightFade") return MakeVectorFeature(name, 125, kHeightFade);
    if (name == "SurfaceWater") return std::make_unique<SurfaceWaterFeature>();
    if (name == "Flipbook") return std::make_unique<FlipbookFeature>();
    if (name == "ambient") return MakeVectorFeature(name, 139, kAmbient);
    if (name == "fesnelfade") return MakeFloatFeature(name, 140, 0.03f, true, kFresnelScale);
    if (name == "ExtraSpec") return MakeFloatFeature(name, 142, 0.0f, true, kExtraSpec);
    if (name == "RoofFade") {
        // Built directly rather than through MakeFloatFeature, because MarkRoof needs the concrete
        // type and that helper returns the base class. It is also the one float feature that is
        // not per instance, and it has no editable parameters.
        auto feature = std::make_unique<FloatFeature>(name, 143, 1.0f, false, std::span<const ParameterDescriptor>());
        feature->MarkRoof();
        return feature;
    }
    // These three have sets, so without this test the lookup below would return plain features for
    // them, leaving Outline and Tint without the colour slot their fragments need.
    // MakeOutlineFeature, MakeOutlinedFeature and TintFeature create them instead.
    if (name == "Outline" || name == "Outlined" || name == "Tint") return nullptr;
    const FragmentSet* set = EffectFeatureSet(name);
    return set == nullptr ? nullptr : std::make_unique<EffectFeature>(*set);
}

// Returns the concrete type so that the caller can reach the value slot; the colour is all zero
// until it is set there.
std::unique_ptr<VectorFeature> MakeOutlineFeature()
{
    return std::make_unique<VectorFeature>("Outline", 104, FeatureVector(0, 0, 0, 0), std::span<const ParameterDescriptor>());
}

// Needs no slot: its whole effect is the stencil states of its set, which prepare the pixels for
// the Outline feature.
std::unique_ptr<EffectFeature> MakeOutlinedFeature()
{
    return std::make_unique<EffectFeature>(SetNamed("Outlined"));
}

TintFeature::TintFeature() : EffectFeature(SetNamed("Tint")), colour(OBJECT_COLOUR, SlotInstance::Colour)
{
    LinkSlot(colour);
}

void TintFeature::SetColour(const std::array<float, 4>& rgba)
{
    const auto channel = [](float value) {
        // NaN would pass through clamp unchanged and has no defined rounding, so it counts as 1
        // and gives 255. Other values are limited to 0 to 1 and rounded to the nearest step: 0.5
        // gives 127.5 and so 128.
        return static_cast<uint32_t>(std::lround(std::clamp(std::isnan(value) ? 1.0f : value, 0.0f, 1.0f) * 255.0f));
    };
    // The input is in red, green, blue, alpha order, but alpha goes into the top byte, so the
    // indices start at 3. The input {1, 0.5, 0, 1} gives 0xFFFF8000.
    colour.value.value = channel(rgba[3]) << 24 | channel(rgba[0]) << 16 | channel(rgba[1]) << 8 | channel(rgba[2]);
}

}  // namespace Renderer
