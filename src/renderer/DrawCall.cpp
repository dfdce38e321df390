// Draw calls, their slots, the blend modes and their presets.
#include "renderer/DrawCall.h"

#include "Resource/Exception.h"
#include "shaders/StaticFragmentSets.h"

#include <algorithm>
#include <typeindex>
#include <typeinfo>

namespace Renderer {

namespace {

// Keeps a draw call's sort key, shader hash, parameter slots and lights in step while features
// come and go, and orders calls so that those able to share a batch can be found. The key holds
// the blend mode in its high byte and the draw order in its low one; the hash combines the
// layout's with that of each feature. Changes to them run between Hide and Show, which take the
// call out of its lists and insert it anew, so no list holds an entry whose key changes in place.
// The tables give each blend mode its names and render states.
struct BlendModeRow {
    std::string_view fileName;
    std::string_view macro;
};
constexpr BlendModeRow kBlendModeRows[kBlendModes] = {
    {"ShadowOnlyAlphaTest", "ALPHA_TEST_WITH_SHADOW"},
    {"Opaque", "OPAQUE"},
    {"AlphaTestWithShadow", "ALPHA_TEST_WITH_SHADOW"},
    {"AlphaTest", "ALPHA_TEST"},
    {"PremultipliedAlphaBlend", "PREMULTIPLIED_ALPHA_BLEND"},
    {"AlphaBlend", "ALPHA_BLEND"},
    {"MultiplicitiveBlend", "MULTIPLICITIVE_BLEND"},
    {"Additive", "ADDITIVE_BLEND"},
    {"Subtractive", "SUBTRACTIVE_BLEND"},
    {"Shimmer", "SHIMMER"},
};

// A preset: the states it sets, in order; unlisted states are left alone.
struct StateValue {
    uint32_t state;
    uint32_t value;
};
using namespace Platform;
// Ends every preset. ApplyStates stops only here, so a list without it would be read past its end.
constexpr uint32_t kEnd = 0xFFFFFFFF;
// With blending and alpha test off, the blend factors and the test function have no effect, so
// they are not listed and keep their earlier values.
constexpr StateValue kOpaque[] = {{D3DRS_ZWRITEENABLE, 1}, {D3DRS_ALPHABLENDENABLE, 0}, {D3DRS_ALPHATESTENABLE, 0}, {kEnd, 0}};
constexpr StateValue kAlphaTest[] = {{D3DRS_ZWRITEENABLE, 1},          {D3DRS_ALPHABLENDENABLE, 0},
                                     {D3DRS_SRCBLEND, D3DBLEND_ONE},   {D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA},
                                     {D3DRS_ALPHATESTENABLE, 1},       {D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL},
                                     {D3DRS_ALPHAREF, 128},            {kEnd, 0}};
// The source factor is ONE because the colour already carries its alpha. A reference of 1 rejects
// only pixels with zero alpha, which then write no depth either.
constexpr StateValue kPremultiplied[] = {{D3DRS_ZWRITEENABLE, 1},        {D3DRS_ALPHABLENDENABLE, 1},
                                         {D3DRS_SRCBLEND, D3DBLEND_ONE}, {D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA},
                                         {D3DRS_BLENDOP, D3DBLENDOP_ADD}, {D3DRS_ALPHATESTENABLE, 1},
                                         {D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL}, {D3DRS_ALPHAREF, 1},
                                         {kEnd, 0}};
constexpr StateValue kAlphaBlend[] = {{D3DRS_ZWRITEENABLE, 1},             {D3DRS_ALPHABLENDENABLE, 1},
                                      {D3DRS_SRCBLEND, D3DBLEND_SRCALPHA}, {D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA},
                                      {D3DRS_BLENDOP, D3DBLENDOP_ADD},     {D3DRS_ALPHATESTENABLE, 1},
                                      {D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL}, {D3DRS_ALPHAREF, 1},
                                      {kEnd, 0}};
// Zero times the source plus the destination times the source colour: what is on the target is
// multiplied by the drawn colour, so white changes nothing.
constexpr StateValue kMultiplicative[] = {{D3DRS_ZWRITEENABLE, 0},         {D3DRS_ALPHABLENDENABLE, 1},
                                          {D3DRS_SRCBLEND, D3DBLEND_ZERO}, {D3DRS_DESTBLEND, D3DBLEND_SRCCOLOR},
                                          {D3DRS_BLENDOP, D3DBLENDOP_ADD}, {D3DRS_ALPHATESTENABLE, 0},
                                          {kEnd, 0}};
constexpr StateValue kAdditive[] = {{D3DRS_ZWRITEENABLE, 0},             {D3DRS_ALPHABLENDENABLE, 1},
                                    {D3DRS_SRCBLEND, D3DBLEND_SRCALPHA}, {D3DRS_DESTBLEND, D3DBLEND_ONE},
                                    {D3DRS_BLENDOP, D3DBLENDOP_ADD},     {D3DRS_ALPHATESTENABLE, 1},
                                    {D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL}, {D3DRS_ALPHAREF, 1},
                                    {kEnd, 0}};
// REVSUBTRACT computes destination minus source, so the colour scaled by its alpha is taken away
// from the target.
constexpr StateValue kSubtractive[] = {{D3DRS_ZWRITEENABLE, 0},             {D3DRS_ALPHABLENDENABLE, 1},
                                       {D3DRS_SRCBLEND, D3DBLEND_SRCALPHA}, {D3DRS_DESTBLEND, D3DBLEND_ONE},
                                       {D3DRS_BLENDOP, D3DBLENDOP_REVSUBTRACT}, {D3DRS_ALPHATESTENABLE, 1},
                                       {D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL}, {D3DRS_ALPHAREF, 1},
                                       {kEnd, 0}};
constexpr StateValue kShimmer[] = {{D3DRS_ZWRITEENABLE, 0},        {D3DRS_ALPHABLENDENABLE, 1},
                                   {D3DRS_SRCBLEND, D3DBLEND_ONE}, {D3DRS_DESTBLEND, D3DBLEND_ONE},
                                   {D3DRS_BLENDOP, D3DBLENDOP_ADD}, {D3DRS_ALPHATESTENABLE, 0},
                                   {kEnd, 0}};
// Indexed by blend mode in the row order of kBlendModeRows. Modes 0 and 1 share one list of states
// and modes 2 and 3 another; what separates them is their macro.
constexpr const StateValue* kPresets[kBlendModes] = {kOpaque,      kOpaque,        kAlphaTest, kAlphaTest, kPremultiplied,
                                                     kAlphaBlend, kMultiplicative, kAdditive,  kSubtractive, kShimmer};

void ApplyStates(Device& device, const StateValue* states)
{
    for (; states->state != kEnd; ++states) device.SetRenderState(states->state, states->value);
}

constexpr ShaderParameterId kLightIds[kMaxLights] = {55, 61, 67, 73};

// Light order: ascending type, shadow casters first within a type.
bool LightBefore(const Light& a, const Light& b)
{
    if (a.GetLightType() != b.GetLightType()) return a.GetLightType() < b.GetLightType();
    return a.castsShadows && !b.castsShadows;
}

}  // namespace

// Any instance kind but Plain makes the slot per-instance; the constructor below takes that flag
// separately from the kind.
ParameterSlot::ParameterSlot(ShaderParameterId id, SlotInstance instance, const ShaderParameter* bound)
    : ParameterSlot(id, instance, instance != SlotInstance::Plain, bound)
{
}

ParameterSlot::ParameterSlot(ShaderParameterId id, SlotInstance instance, bool perInstance,
                             const ShaderParameter* bound)
    : parameter(bound), id_(id), instance_(instance), perInstance_(perInstance)
{
    if (!IsShaderParameterId(id)) {
        Resource::Exception error;
        error << "Shader parameter id " << id << " is outside 0 to " << (kShaderParameterCount - 1);
        throw error;
    }
}

void ParameterSlot::AddInstanceElements(uint32_t& offset, uint32_t& usageIndex,
                                        std::vector<D3DVERTEXELEMENT9>& elements) const
{
    // Elements go to stream 1. The offset and usage index belong to the caller and run on from
    // slot to slot: a colour followed by a matrix lies at 0, 4, 20 and 36 and ends at 52 bytes.
    // The per-instance data must be laid out in the same order.
    auto add = [&](uint8_t type, uint8_t usage, uint8_t index, uint32_t size) {
        elements.push_back({1, static_cast<uint16_t>(offset), type, 0, usage, index});
        offset += size;
    };
    switch (instance_) {
    case SlotInstance::Plain: break;
    case SlotInstance::Colour: add(D3DDECLTYPE_D3DCOLOR, D3DDECLUSAGE_COLOR, 0, 4); break;
    case SlotInstance::Vector: add(D3DDECLTYPE_FLOAT4, D3DDECLUSAGE_TEXCOORD, uint8_t(usageIndex++), 16); break;
    case SlotInstance::Matrix:
        // Three vectors, so twelve of the matrix's values travel with each instance.
        for (int i = 0; i < 3; ++i) add(D3DDECLTYPE_FLOAT4, D3DDECLUSAGE_TEXCOORD, uint8_t(usageIndex++), 16);
        break;
    }
}

std::string_view BlendModeMacro(int mode) { return mode >= 0 && mode < kBlendModes ? kBlendModeRows[mode].macro : ""; }
std::string_view BlendModeFileName(int mode)
{
    return mode >= 0 && mode < kBlendModes ? kBlendModeRows[mode].fileName : "";
}
EffectFeature* BlendModeFeature(int mode)
{
    return mode >= 0 && mode < kBlendModes ? BlendModeFeatureTable()[size_t(mode)] : nullptr;
}

void ApplyBlendPreset(Device& device, int mode)
{
    if (mode >= 0 && mode < kBlendModes) ApplyStates(device, kPresets[mode]);
}

// Sets the alpha blend preset whatever was in force before; no earlier states are saved.
void ApplyRestorePreset(Device& device) { ApplyStates(device, kAlphaBlend); }

// The key starts as blend mode 1, opaque, with the layout's draw order below it: an order of 5
// gives 0x105.
DrawCall::DrawCall(const FragmentSet& layout)
    : layout_(&layout),
      combinedHash_(layout.hash),
      key_(static_cast<uint16_t>(0x100 | (layout.drawOrder & 0xFF))),
      lightSlots_{ParameterSlot{kLightIds[0]}, ParameterSlot{kLightIds[1]}, ParameterSlot{kLightIds[2]},
                  ParameterSlot{kLightIds[3]}}
{
    for (ParameterSlot& slot : lightSlots_) LinkSlot(slot);
}

namespace {
// One limit for all draw calls. AddLight reads it when a light arrives, so lowering it takes no
// light from a call that already holds it.
int freeLightSlots = kMaxLights;
}  // namespace

int FreeLightSlots() { return freeLightSlots; }
void SetFreeLightSlots(int slots) { freeLightSlots = std::clamp(slots, 0, kMaxLights); }

DrawCall::~DrawCall()
{
    Detach();
    // The lists first, while the slot walk still sees the lights' features: the
    // neighbours' commands are patched against it.
    for (auto& [list, position] : memberships)
        if (hideCount_ == 0) list->EraseEntry(position);
    // The features are erased directly because RemoveFragmentSet ends in Show, which could put the
    // dying call back into its lists.
    for (int i = 0; i < lightCount_; ++i) {
        auto* light = const_cast<Light*>(LightAt(i));
        auto found = std::find(features_.begin(), features_.end(), &light->Feature());
        if (found != features_.end()) features_.erase(found);
    }
}

void DrawCall::LinkSlot(ParameterSlot& slot)
{
    LinkSlotById(slots_, slot);
    slot.owner = this;
}

// Places `first` ahead of the model's own chain. The slots behind it stay the model's, owner
// included, so the model must live as long as this chain is walked. The chain the constructor
// linked is no longer reached from here.
void DrawCall::ShareSlots(ParameterSlot& first, const DrawCall& model)
{
    first.owner = this;
    first.next = model.slots_;
    slots_ = &first;
}

void DrawCall::Hide(int kind)
{
    // Kind 1 concerns batches only. Show ignores it for other calls as well, so the pairs stay
    // balanced.
    if (!isBatch && kind == 1) return;
    if (hideCount_ == 255) return;  // saturates: a 256th nested hide is not counted
    // Hides nest: the first takes the call out of its lists, and the Show that brings the count
    // back to zero returns it.
    if (hideCount_++ != 0) return;
    for (auto& membership : memberships) membership.first->EraseEntry(membership.second);
}

void DrawCall::Show(int kind)
{
    if (!isBatch && kind == 1) return;
    // A Show without its Hide is ignored; otherwise the count would wrap round to 255.
    if (hideCount_ == 0) return;
    if (--hideCount_ != 0) return;
    // The earlier position died with the erased entry, so the new one must be stored for the next
    // Hide.
    for (auto& membership : memberships) membership.second = membership.first->InsertEntry(*this);
}

void DrawCall::RecomputeHash()
{
    // Combines the hashes in the order of features_, as AddFragmentSet does one at a time, so both
    // ways give the same result for the same features.
    combinedHash_ = layout_->hash;
    for (const EffectFeature* f : features_) combinedHash_ = CombineFragmentSetHashes(combinedHash_, f->GetFragmentSet().hash);
}

void DrawCall::AddFragmentSet(EffectFeature& feature)
{
    Hide(0);
    const FragmentSet& set = feature.GetFragmentSet();
    features_.push_back(&feature);
    combinedHash_ = CombineFragmentSetHashes(combinedHash_, set.hash);
    if (set.hasForcedBlend) {
        // Remembers the mode to return to before switching. ChangeBlendMode comes back into this
        // method with the mode's own feature, and the nested Hide and Show only move the count.
        requestedBlendMode_ = static_cast<uint8_t>(BlendMode());
        ChangeBlendMode(set.forcedBlendMode);
    }
    if (set.drawOrder != kDefaultDrawOrder) key_ = static_cast<uint16_t>((key_ & 0xFF00) | (set.drawOrder & 0xFF));
    for (int32_t id : set.suppressedIds) {
        // Each suppressed slot has a count of the features that suppress it. Two features naming
        // the same id unlink it once, and it returns when the second of them is removed.
        auto entry = std::find_if(suppressed_.begin(), suppressed_.end(), [id](auto& e) { return e.first->Id() == id; });
        if (entry != suppressed_.end()) {
            ++entry->second;
            continue;
        }
        // Walks the links rather than the slots, so the head of the chain is unlinked like any
        // other.
        for (ParameterSlot** link = &slots_; *link != nullptr; link = &(*link)->next) {
            if ((*link)->Id() != id) continue;
            ParameterSlot* slot = *link;
            *link = slot->next;
            slot->next = nullptr;
            suppressed_.emplace_back(slot, 1);
            break;
        }
    }
    Show(0);
}

void DrawCall::RemoveFragmentSet(EffectFeature& feature)
{
    auto found = std::find(features_.begin(), features_.end(), &feature);
    // A feature the call does not hold is ignored, so ChangeBlendMode can ask for a removal
    // without checking first.
    if (found == features_.end()) return;
    Hide(0);
    features_.erase(found);
    RecomputeHash();
    const FragmentSet& set = feature.GetFragmentSet();
    // Returns to the requested mode once the forcing feature is out of features_. The old mode's
    // feature is looked up first, because the key that is rewritten next holds the current mode.
    if (set.hasForcedBlend && requestedBlendMode_ != BlendMode()) {
        if (EffectFeature* current = BlendModeFeature(BlendMode())) RemoveFragmentSet(*current);
        key_ = static_cast<uint16_t>((requestedBlendMode_ << 8) | (key_ & 0xFF));
        if (EffectFeature* added = BlendModeFeature(requestedBlendMode_)) AddFragmentSet(*added);
    }
    for (int32_t id : set.suppressedIds) {
        auto entry = std::find_if(suppressed_.begin(), suppressed_.end(), [id](auto& e) { return e.first->Id() == id; });
        // An id that had no slot when it was suppressed has no entry and is passed over.
        if (entry == suppressed_.end() || --entry->second != 0) continue;
        LinkSlot(*entry->first);
        suppressed_.erase(entry);
    }
    Show(0);
}

void DrawCall::ChangeBlendMode(int mode)
{
    if (mode == BlendMode()) return;
    if (EffectFeature* current = BlendModeFeature(BlendMode())) RemoveFragmentSet(*current);
    key_ = static_cast<uint16_t>(((mode & 0xFF) << 8) | (key_ & 0xFF));
    if (EffectFeature* added = BlendModeFeature(mode)) AddFragmentSet(*added);
}

void DrawCall::SetBlendMode(int mode)
{
    const bool forced = std::any_of(features_.begin(), features_.end(),
                                    [](const EffectFeature* f) { return f->GetFragmentSet().hasForcedBlend; });
    // While a feature forces the mode, the request is only recorded; RemoveFragmentSet applies it
    // when that feature goes.
    if (forced) {
        requestedBlendMode_ = static_cast<uint8_t>(mode);
        return;
    }
    Hide(0);
    ChangeBlendMode(mode);
    Show(0);
}

FragmentSet DrawCall::GetCombinedFragmentSet() const
{
    FragmentSet combined = layout_->Copy();
    for (const EffectFeature* f : features_) combined.Combine(f->GetFragmentSet());
    return combined;
}

void DrawCall::ReplaceLightsFrom(int first, const std::array<Light*, kMaxLights>& lights, int count)
{
    // Lights before `first` keep their slots and features. All later ones are removed before any
    // is added, so features_ lists the lights in slot order. Inserting at slot 1 of three lights
    // removes two and adds three. Callers hold the call hidden meanwhile, and lightCount_ keeps
    // the old count until the end.
    for (int i = first; i < lightCount_; ++i) {
        auto* old = const_cast<Light*>(LightAt(i));
        RemoveFragmentSet(old->Feature());
        lightSlots_[size_t(i)].parameter = nullptr;
    }
    for (int i = first; i < count; ++i) {
        lightSlots_[size_t(i)].parameter = lights[size_t(i)];
        AddFragmentSet(lights[size_t(i)]->Feature());
    }
    lightCount_ = static_cast<uint8_t>(count);
}

void DrawCall::AddLight(Light& light)
{
    std::array<Light*, kMaxLights> lights{};
    for (int i = 0; i < lightCount_; ++i) lights[size_t(i)] = const_cast<Light*>(LightAt(i));
    int count = lightCount_;
    int first = kMaxLights;
    // At the limit the newcomer must have more influence than the weakest light held; on a tie the
    // old one stays. A count of zero here means the limit itself is zero.
    if (count >= FreeLightSlots()) {
        if (count == 0) return;
        int weakest = 0;
        float weakestInfluence = lights[0]->Influence(box);
        for (int i = 1; i < count; ++i) {
            const float influence = lights[size_t(i)]->Influence(box);
            if (influence < weakestInfluence) {
                weakest = i;
                weakestInfluence = influence;
            }
        }
        if (weakestInfluence >= light.Influence(box)) return;
        // Closes the gap. The last place may keep a duplicate, which the lowered count leaves out.
        std::copy(lights.begin() + weakest + 1, lights.end(), lights.begin() + weakest);
        --count;
        first = weakest;
    }
    Hide(0);
    // upper_bound places the new light behind those that rank equal to it, so they keep their
    // order. The count is below kMaxLights by now, which leaves room for the shift by one.
    const auto position = static_cast<int>(
        std::upper_bound(lights.begin(), lights.begin() + count, &light,
                         [](const Light* a, const Light* b) { return LightBefore(*a, *b); }) -
        lights.begin());
    std::copy_backward(lights.begin() + position, lights.begin() + count, lights.begin() + count + 1);
    lights[size_t(position)] = &light;
    // Rebuilds from the first slot that changed. Dropping slot 2 and inserting at 0 starts at 0;
    // when nothing was dropped, first is kMaxLights and the position decides.
    ReplaceLightsFrom(std::min(first, position), lights, count + 1);
    Show(0);
}

void DrawCall::RemoveLight(Light& light)
{
    std::array<Light*, kMaxLights> lights{};
    int at = -1;
    for (int i = 0; i < lightCount_; ++i) {
        lights[size_t(i)] = const_cast<Light*>(LightAt(i));
        if (lights[size_t(i)] == &light && at < 0) at = i;
    }
    // An unknown light returns before Hide, so the lists are not touched.
    if (at < 0) return;
    Hide(0);
    std::copy(lights.begin() + at + 1, lights.end(), lights.begin() + at);
    ReplaceLightsFrom(at, lights, lightCount_ - 1);
    Show(0);
}

namespace {

// Walks both slot sequences side by side; `visit` returns non-zero to stop with it.
template <class Visit> int WalkTogether(const DrawCall& a, const DrawCall& b, Visit visit)
{
    // Ends with the shorter sequence, so slots beyond it are not compared. Both callers use it
    // only after key and hash have matched.
    for (SlotCursor ca(a), cb(b); ca.Get() != nullptr && cb.Get() != nullptr; ca.Next(), cb.Next()) {
        if (const int result = visit(*ca.Get(), *cb.Get()); result != 0) return result;
    }
    return 0;
}

}  // namespace

int DrawCall::Compare(const DrawCall& a, const DrawCall& b)
{
    // The key sorts by blend mode and then draw order, and the hash brings calls with the same
    // fragment sets together; slot values decide only among those.
    if (a.key_ != b.key_) return a.key_ < b.key_ ? -1 : 1;
    if (a.combinedHash_ != b.combinedHash_) return a.combinedHash_ < b.combinedHash_ ? -1 : 1;
    return WalkTogether(a, b, [](const ParameterSlot& sa, const ParameterSlot& sb) {
        // Per-instance values may differ within a batch, so they must not affect the order.
        if (sa.PerInstance() || sb.PerInstance()) return 0;
        const ShaderParameter* pa = sa.Parameter();
        const ShaderParameter* pb = sb.Parameter();
        if (pa == nullptr && pb == nullptr) return 0;
        if (pa == nullptr) return -1;
        if (pb == nullptr) return 1;
        // A parameter of another kind under the same id (a light where another call has a
        // texture) is ordered by its kind: the kinds compare only their own kind's values.
        if (typeid(*pa) != typeid(*pb)) return std::type_index(typeid(*pa)) < std::type_index(typeid(*pb)) ? -1 : 1;
        // Less is asked both ways to get a three-way result; when neither holds, the next slot
        // decides.
        if (pa->Less(*pb)) return -1;
        if (pb->Less(*pa)) return 1;
        return 0;
    });
}

bool DrawCall::CanShareBatch(const DrawCall& a, const DrawCall& b)
{
    if (a.key_ != b.key_ || a.combinedHash_ != b.combinedHash_) return false;
    return WalkTogether(a, b, [](const ParameterSlot& sa, const ParameterSlot& sb) {
               if (sa.PerInstance()) return 0;
               const ShaderParameter* pa = sa.Parameter();
               const ShaderParameter* pb = sb.Parameter();
               // An empty slot matches only another empty slot.
               if (pa == nullptr || pb == nullptr) return pa == pb ? 0 : 1;
               return typeid(*pa) == typeid(*pb) && pa->Equal(*pb) ? 0 : 1;
           }) == 0;
}

}  // namespace Renderer
