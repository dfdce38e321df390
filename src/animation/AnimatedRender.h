// The component that puts an animated object into the renderer's scene: it owns the
// object's world transform and bounds, builds the draw calls of its skinned and fixed
// meshes with the object's effect features and those of its particle effects, keeps the
// cull mode right for mirrored transforms, carries effects and the selection outline over
// to attached objects and offers the change wrapper through which other components alter
// meshes while shown.
#pragma once

#include "animation/ClientComponentTypes.h"
#include "objects/AttachedAnimatedObject.h"
#include "renderer/DrawCall.h"
#include "renderer/Scene.h"
#include "shaders/EffectFeatureClasses.h"

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Renderer {
class DecalGrid;
}

namespace Animation {

class ParticleEffectInstance;

// Axis-aligned box: minimum x, y, z, then maximum x, y, z.
using Bounds = std::array<float, 6>;

class AnimatedRenderType : public Game::ComponentType {
public:
    static constexpr const char* ComponentName = ComponentNames::AnimatedRender;

    struct Effect {
        std::unique_ptr<Renderer::EffectFeature> feature;
        std::string name;
        bool secondPass;
    };

    explicit AnimatedRenderType(Game::ObjectType& owner) : owner_(&owner) {}

    std::unique_ptr<Game::Component> CreateInstance(Game::ObjectInstance& owner) override;
    // A key of six or more characters beginning "Effect": the value is a feature name,
    // a blank and the feature's parameter text; "…SecondPass" keys give second-pass
    // effects. Resource::Exception "Could not construct effect with VALUE" without a
    // blank, for an unknown name or parameters the feature cannot read.
    bool SetString(const std::string& key, const std::wstring& value) override;
    // Finds the siblings.
    void Finalise() override;
    void WriteSettings(std::wostream& out, std::string_view name) const override;

    const std::vector<Effect>& Effects() const { return effects_; }

    int32_t skinMeshIndex = -1;
    int32_t controllerIndex = -1;
    int32_t attachedIndex = -1;
    int32_t fixedMeshIndex = -1;
    int32_t particleEffectsIndex = -1;
    int32_t lightsIndex = -1;
    int32_t trailIndex = -1;
    int32_t decalEventsIndex = -1;

private:
    Game::ObjectType* owner_;
    std::vector<Effect> effects_;
};

class AnimatedRender : public Game::AnimatedComponent, private Game::AttachmentListener {
public:
    static constexpr uint32_t CullModeState = 22;  // the device's cull-mode render state
    static constexpr uint32_t CullClockwise = 2;
    static constexpr uint32_t CullCounterClockwise = 3;

    // Listens to the object's attachments, takes the identity transform and the type's
    // effects.
    AnimatedRender(Game::ObjectInstance& owner, AnimatedRenderType& type);
    ~AnimatedRender() override;

    void OnCreated() override { UpdateBounds(); }
    // Places every attached object at its attachment and advances its components.
    void Advance(float elapsed) override;

    // Builds the draw calls of the meshes into the tree and lets lights and trails join
    // the scene, this object's and every attached object's; out first when already in.
    void AddToScene(Renderer::CullingQuadtree& tree, Renderer::Scene& scene, Renderer::DecalGrid* decals = nullptr);
    // Destroys every draw call, takes attached objects, lights and trails out.
    void RemoveFromScene();
    bool InScene() const { return scene_ != nullptr; }
    Renderer::Scene* GetScene() const { return scene_; }
    Renderer::CullingQuadtree* GetTree() const { return tree_; }
    // The decal grid of the scene the object is in, which decal events leave decals in.
    Renderer::DecalGrid* DecalTarget() const { return decals_; }

    void SetWorldTransform(const Platform::D3DXMATRIX& transform);
    const Platform::D3DXMATRIX& GetWorldTransform() const { return worldTransform_.value; }
    // The union of the meshes' boxes (zero without meshes), moved by the translation.
    void UpdateBounds();
    const Bounds& ModelBounds() const { return modelBounds_; }
    const Bounds& WorldBounds() const { return worldBounds_; }

    void AddEffect(Renderer::EffectFeature& feature, bool secondPass);
    void RemoveEffect(Renderer::EffectFeature& feature, bool secondPass);
    void SetOutline(const Platform::D3DXVECTOR4& colour);
    void ClearOutline();
    bool Outlined() const { return outlined_; }
    // The colour the object is drawn in (its surface colour multiplied by it), attached
    // once and handed to attached objects like every first-pass effect.
    void SetTint(const std::array<float, 4>& rgba);
    void ClearTint();
    bool Tinted() const { return tinted_; }

    // The renderer shows a running particle effect (with draw calls while in a scene)
    // until it is removed; the effect stays its owner's.
    void AddParticleEffect(ParticleEffectInstance& effect);
    void RemoveParticleEffect(ParticleEffectInstance& effect);
    // Destroys every particle draw call and forgets the added effects: the object's
    // particle effects are going.
    void ClearParticleEffects();

    // Runs a change of meshes or visibility: out of the scene around it when in one.
    void ApplyChange(const std::function<void()>& change);

    // The bone that attachments at `point` follow, -1 for none: the world transform
    // with the bone's model matrix before it, or only its position for -2; an offset
    // matrix goes before that.
    Platform::D3DXMATRIX AttachmentTransform(const Game::Attachment& attachment) const;

    const std::vector<std::unique_ptr<Renderer::DrawCall>>& FirstPassDrawCalls() const { return firstPass_; }
    const std::vector<std::unique_ptr<Renderer::DrawCall>>& SecondPassDrawCalls() const { return secondPass_; }
    // Of the particle effects component's continuous effects.
    const std::vector<std::unique_ptr<Renderer::DrawCall>>& ParticleDrawCalls() const { return particleDrawCalls_; }
    struct ParticleEntry {
        ParticleEffectInstance* effect;
        std::vector<std::unique_ptr<Renderer::DrawCall>> drawCalls;
    };
    const std::vector<ParticleEntry>& ParticleEntries() const { return particleEntries_; }
    const std::vector<Renderer::EffectFeature*>& FirstPassEffects() const { return firstPassEffects_; }
    const std::vector<Renderer::EffectFeature*>& SecondPassEffects() const { return secondPassEffects_; }
    const Renderer::RenderStateParameter& CullMode() const { return cullMode_; }
    const Renderer::FloatParameter& FlipTangent() const { return flipTangent_; }
    const Renderer::VectorFeature& OutlineColourEffect() const { return *outlineColour_; }
    const Renderer::TintFeature& TintEffect() const { return *tint_; }
    AnimatedRenderType& Type() const { return *type_; }

private:
    void OnAttached(const Game::Attachment& attachment) override;
    void OnDetached(const Game::Attachment& attachment) override;

    void BuildMeshDrawCalls(std::vector<std::unique_ptr<Renderer::DrawCall>>& out,
                            const std::vector<Renderer::EffectFeature*>& effects);
    // Gives every draw call the world bounds and moves it in the tree.
    void MoveDrawCalls();
    static AnimatedRender* RenderOf(const Game::Attachment& attachment);
    // The AnimatedRender of every attached object that takes over this one's effects.
    template <class Visit> void ForEachEffectTaker(Visit&& visit);

    AnimatedRenderType* type_;
    Game::AttachedAnimatedObject* attached_ = nullptr;
    std::vector<Renderer::EffectFeature*> firstPassEffects_;
    std::vector<Renderer::EffectFeature*> secondPassEffects_;
    std::vector<std::unique_ptr<Renderer::DrawCall>> firstPass_;
    std::vector<std::unique_ptr<Renderer::DrawCall>> secondPass_;
    std::vector<std::unique_ptr<Renderer::DrawCall>> particleDrawCalls_;
    std::vector<ParticleEntry> particleEntries_;
    Renderer::CullingQuadtree* tree_ = nullptr;
    Renderer::Scene* scene_ = nullptr;
    Renderer::DecalGrid* decals_ = nullptr;
    Renderer::MatrixParameter worldTransform_;
    Renderer::RenderStateParameter cullMode_{CullModeState, 0};
    Renderer::FloatParameter flipTangent_;
    std::unique_ptr<Renderer::VectorFeature> outlineColour_;
    std::unique_ptr<Renderer::EffectFeature> outlinedEffect_;
    bool outlined_ = false;
    std::unique_ptr<Renderer::TintFeature> tint_;
    bool tinted_ = false;
    Bounds worldBounds_{};
    Bounds modelBounds_{};
};

}  // namespace Animation
