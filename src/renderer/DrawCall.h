// Draw calls: a vertex layout, an id-sorted list of parameter slots, up to four
// lights, the attached effect features and a blend mode, from which the program and
// the render-list key (blend mode << 8 | draw order) follow; and the blend modes'
// render-state presets.
#pragma once

#include "platform/Device.h"
#include "renderer/CullingQuadtree.h"
#include "renderer/Light.h"
#include "renderer/RenderList.h"
#include "renderer/ShaderParameter.h"
#include "shaders/EffectFeature.h"

#include <array>
#include <string_view>
#include <utility>
#include <vector>

namespace Renderer {

class DrawCall;

// What a slot adds to an instance stream: nothing (plain), or the elements of a
// colour, vector or matrix. Any but plain makes the slot per-instance.
enum class SlotInstance : uint8_t { Plain, Colour, Vector, Matrix };

// One node of a draw call's (or a feature's) parameter list. The parameter is owned
// elsewhere and may be null; EmbeddedSlot holds its own.
class ParameterSlot {
public:
    // Refuses an id outside 0..146 (Resource::Exception).
    explicit ParameterSlot(ShaderParameterId id, SlotInstance instance = SlotInstance::Plain,
                           const ShaderParameter* parameter = nullptr);
    // With a per-instance flag of its own: a plain slot can still differ per instance
    // (it then adds no bytes), and an instance variant need not.
    ParameterSlot(ShaderParameterId id, SlotInstance instance, bool perInstance,
                  const ShaderParameter* parameter = nullptr);
    virtual ~ParameterSlot() = default;
    ParameterSlot(const ParameterSlot&) = delete;
    ParameterSlot& operator=(const ParameterSlot&) = delete;

    virtual const ShaderParameter* Parameter() const { return parameter; }
    // Appends the slot's stream-1 elements at the running offset and TEXCOORD index.
    void AddInstanceElements(uint32_t& offset, uint32_t& usageIndex,
                             std::vector<Platform::D3DVERTEXELEMENT9>& elements) const;

    ShaderParameterId Id() const { return id_; }
    bool PerInstance() const { return perInstance_; }

    DrawCall* owner = nullptr;
    ParameterSlot* next = nullptr;
    const ShaderParameter* parameter = nullptr;

private:
    ShaderParameterId id_;
    SlotInstance instance_;
    bool perInstance_;
};

template <class P> class EmbeddedSlot : public ParameterSlot {
public:
    explicit EmbeddedSlot(ShaderParameterId id, SlotInstance instance = SlotInstance::Plain)
        : ParameterSlot(id, instance)
    {
    }
    EmbeddedSlot(ShaderParameterId id, SlotInstance instance, bool perInstance)
        : ParameterSlot(id, instance, perInstance)
    {
    }
    const ShaderParameter* Parameter() const override { return &value; }
    P value;
};

constexpr int kBlendModes = 10;
constexpr int kMaxLights = 4;
// "OPAQUE" .. "SHIMMER" for 1..9; 0 gives the mode's macro "ALPHA_TEST_WITH_SHADOW".
std::string_view BlendModeMacro(int mode);
// The name material files use ("ShadowOnlyAlphaTest", "Opaque", ...); "" out of range.
std::string_view BlendModeFileName(int mode);
// The feature a blend mode adds (its row of the blend-mode feature table); null out of range.
EffectFeature* BlendModeFeature(int mode);
// The render-state preset of a blend mode (0..9; others set nothing), and the
// restore preset that leaves ordinary alpha blending for later drawing.
void ApplyBlendPreset(Platform::Device& device, int mode);
void ApplyRestorePreset(Platform::Device& device);

// The light slots a draw call may fill with point and spot lights: 4, or 3 while the
// scene's directional light takes the last one.
int FreeLightSlots();
void SetFreeLightSlots(int slots);

// A draw call is an item of the geometry quadtree: its culling node holds the tree, the
// current box (zero at construction) and the cells it is registered in. It starts a
// cache line, so that the culling node (just after the virtual table pointer) lies in
// one: attaching and detaching an area's draw calls is a walk over thousands of them far
// apart in memory, paced by the lines it loads.
class alignas(64) DrawCall : public DrawCallGroup, public CullingNode {
public:
    // Key 0x100 | the layout's draw order, the layout's hash, four empty light slots.
    explicit DrawCall(const FragmentSet& layout);
    virtual ~DrawCall();
    DrawCall(const DrawCall&) = delete;
    DrawCall& operator=(const DrawCall&) = delete;

    // Kind 0: the draw call's own; kind 1 reaches only batches. Hides nest (at most
    // 255); a draw call is in its lists only while shown.
    void Hide(int kind) override;
    void Show(int kind) override;
    void AddFragmentSet(EffectFeature& feature) override;
    void RemoveFragmentSet(EffectFeature& feature) override;
    void SetBlendMode(int mode);
    void AddLight(Light& light);
    void RemoveLight(Light& light);
    FragmentSet GetCombinedFragmentSet() const;

    // Links a slot of a derived type into the own list, after every slot of lower or
    // equal id.
    void LinkSlot(ParameterSlot& slot);

    // The slot walk: own slots in list order, then each attached feature's.
    template <class F> void ForEachSlot(F&& f) const
    {
        for (const ParameterSlot* s = slots_; s != nullptr; s = s->next) f(*s);
        for (const EffectFeature* feature : features_)
            for (const ParameterSlot* s = feature->slots; s != nullptr; s = s->next) f(*s);
    }

    const ParameterSlot* FirstSlot() const { return slots_; }

    // Render-list order: negative when a draws before b, 0 when equivalent.
    static int Compare(const DrawCall& a, const DrawCall& b);
    static bool CanShareBatch(const DrawCall& a, const DrawCall& b);

    uint16_t Key() const { return key_; }
    // The renderer's sentinel, never in a list, has its key written by the frame to
    // find the end of a blend-mode range.
    void SetKey(uint16_t key) { key_ = key; }
    int BlendMode() const { return key_ >> 8; }
    uint32_t CombinedHash() const { return combinedHash_; }
    uint8_t HideCount() const { return hideCount_; }
    uint8_t LightCount() const { return lightCount_; }
    const Light* LightAt(int slot) const { return static_cast<const Light*>(lightSlots_[size_t(slot)].parameter); }
    const std::vector<EffectFeature*>& Features() const { return features_; }
    const FragmentSet& VertexLayout() const { return *layout_; }

    bool isBatch = false;
    std::vector<std::pair<RenderList*, RenderList::Position>> memberships;

protected:
    // A batch's walk: its own first slot, then the model's slots, shared rather than
    // copied (the model stays their owner). Nothing is linked into the batch after.
    void ShareSlots(ParameterSlot& first, const DrawCall& model);
    void CopyBlendMode(const DrawCall& model) { key_ = uint16_t((key_ & 0xFF) | (model.key_ & 0xFF00)); }

private:
    void ChangeBlendMode(int mode);
    void RecomputeHash();
    // Puts `lights` into the slots from `first` on, swapping their features.
    void ReplaceLightsFrom(int first, const std::array<Light*, kMaxLights>& lights, int count);

    ParameterSlot* slots_ = nullptr;
    const FragmentSet* layout_;
    std::vector<EffectFeature*> features_;
    uint32_t combinedHash_;
    uint16_t key_;
    uint8_t requestedBlendMode_ = 1;
    uint8_t hideCount_ = 0;
    uint8_t lightCount_ = 0;
    std::array<ParameterSlot, kMaxLights> lightSlots_;
    std::vector<std::pair<ParameterSlot*, int>> suppressed_;
};

// One position of a draw call's slot walk: its own slots, then each feature's.
class SlotCursor {
public:
    explicit SlotCursor(const DrawCall& drawCall) : drawCall_(&drawCall), slot_(drawCall.FirstSlot()) { Settle(); }
    // A cursor with nothing to walk.
    SlotCursor() = default;
    const ParameterSlot* Get() const { return slot_; }
    // The slot's parameter; null at the end or for an empty slot.
    const ShaderParameter* Parameter() const { return slot_ != nullptr ? slot_->Parameter() : nullptr; }
    void Next()
    {
        if (slot_ == nullptr) return;
        slot_ = slot_->next;
        Settle();
    }

private:
    // Steps into the next feature that has slots when the current list is done.
    void Settle()
    {
        const auto& features = drawCall_->Features();
        while (slot_ == nullptr && feature_ < features.size()) slot_ = features[feature_++]->slots;
    }
    const DrawCall* drawCall_ = nullptr;
    const ParameterSlot* slot_ = nullptr;
    size_t feature_ = 0;
};

}  // namespace Renderer
