// The AnimatedRender component and its type.
#include "animation/AnimatedRender.h"

#include "Resource/Exception.h"
#include "animation/BoneGroupTrail.h"
#include "animation/ClientAnimationController.h"
#include "animation/FixedMesh.h"
#include "animation/Lights.h"
#include "animation/ParticleDraw.h"
#include "animation/ParticleEffects.h"
#include "animation/SkinMesh.h"
#include "app/Strings.h"
#include "renderer/DrawCalls.h"
#include "shaders/EffectFeatureParameters.h"
#include "shaders/EffectFeatureRegistry.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace Animation {

using Platform::D3DXMATRIX;

namespace {

// The length test comes first because the subtraction is unsigned and would wrap for a short text.
// For "EffectSecondPass" and "SecondPass" the comparison starts at 16 - 10 = 6.
bool EndsWith(const std::string& text, std::string_view end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// A file box (minimum x, maximum x, minimum y, maximum y, minimum z, maximum z) as
// minima then maxima.
Bounds FromFileBox(const std::array<float, 6>& box) { return {box[0], box[2], box[4], box[1], box[3], box[5]}; }

// Widens each axis to hold both boxes. An inverted infinite box takes on the first box unchanged,
// which is what UpdateBounds starts from.
void Grow(Bounds& into, const Bounds& box)
{
    for (size_t k = 0; k < 3; ++k) {
        into[k] = std::min(into[k], box[k]);
        into[k + 3] = std::max(into[k + 3], box[k + 3]);
    }
}

// Writes the box only. A node already in a tree also needs its Update call, as in MoveDrawCalls.
void SetBox(Renderer::CullingNode& node, const Bounds& bounds)
{
    node.box.values = {bounds[0], bounds[1], bounds[2], bounds[3], bounds[4], bounds[5]};
}

}  // namespace

// The instance keeps a pointer to this type and to its effect features, so the type must outlive
// it.
std::unique_ptr<Game::Component> AnimatedRenderType::CreateInstance(Game::ObjectInstance& owner)
{
    return std::make_unique<AnimatedRender>(owner, *this);
}

// Takes any key that starts with "Effect" and returns false for the rest. The value splits at its
// first blank: "Name 1 2" gives the feature "Name" and the parameter text "1 2". A value without a
// blank is an error even if the feature would need no parameters.
bool AnimatedRenderType::SetString(const std::string& key, const std::wstring& value)
{
    if (key.size() < 6 || key.compare(0, 6, "Effect") != 0) return false;
    const size_t blank = value.find(L' ');
    // Always throws, so the code after each failed test can rely on the tested value.
    const auto fail = [&](const std::string& why) {
        Resource::Exception error(L"");
        error << L"Could not construct effect with " << value;
        if (!why.empty()) error << L": " << Utility::WidenString(why);
        throw error;
    };
    if (blank == std::wstring::npos) fail({});
    const std::string name = Utility::NarrowString(value.substr(0, blank));
    std::unique_ptr<Renderer::EffectFeature> feature =
        Renderer::FindEffectFeature(Renderer::GetEffectFeatureRegistry(), name);
    if (!feature) fail({});
    // A Resource::Exception passes through unchanged; any other standard exception is rewrapped so
    // that the message names the whole setting value.
    try {
        Renderer::ReadEffectFeatureParameters(*feature, Utility::NarrowString(value.substr(blank + 1)));
    } catch (const Resource::Exception&) {
        throw;
    } catch (const std::exception& error) {
        fail(error.what());
    }
    // Stored only once the parameters are read, so a failed setting leaves the list as it was. The
    // feature sits behind a unique_ptr, so its address survives growth of the list. Any key
    // without the "SecondPass" ending counts as first pass.
    effects_.push_back({std::move(feature), name, EndsWith(key, "SecondPass")});
    return true;
}

// Looks the sibling components up once by name, so instances can fetch them by index. It has to
// run before an instance is made, because the AnimatedRender constructor already reads
// attachedIndex.
void AnimatedRenderType::Finalise()
{
    skinMeshIndex = owner_->FindComponent(ComponentNames::SkinMesh);
    controllerIndex = owner_->FindComponent(ClientAnimationControllerType::ComponentName);
    attachedIndex = owner_->FindComponent(Game::AttachedAnimatedObjectType::ComponentName);
    fixedMeshIndex = owner_->FindComponent(ComponentNames::FixedMesh);
    particleEffectsIndex = owner_->FindComponent(ComponentNames::ParticleEffects);
    lightsIndex = owner_->FindComponent(ComponentNames::Lights);
    trailIndex = owner_->FindComponent(ComponentNames::BoneGroupTrail);
    decalEventsIndex = owner_->FindComponent(ComponentNames::DecalEvents);
}

// Writes lines that SetString reads back into the same pass: name, blank, parameters. A type
// without effects writes no block at all.
void AnimatedRenderType::WriteSettings(std::wostream& out, std::string_view name) const
{
    if (effects_.empty()) return;
    std::vector<std::pair<std::string, std::wstring>> lines;
    for (const Effect& effect : effects_)
        lines.emplace_back(effect.secondPass ? "EffectSecondPass" : "EffectFirstPass",
                           Utility::WidenString(effect.name) + L" " +
                               Utility::WidenString(Renderer::WriteEffectFeatureParameters(*effect.feature)));
    Game::WriteSettingsBlock(out, name, lines);
}

AnimatedRender::AnimatedRender(Game::ObjectInstance& owner, AnimatedRenderType& type)
    : AnimatedComponent(owner),
      type_(&type),
      outlineColour_(Renderer::MakeOutlineFeature()),
      outlinedEffect_(Renderer::MakeOutlinedFeature()),
      tint_(std::make_unique<Renderer::TintFeature>())
{
    // Set here because SetWorldTransform writes this value only when the cull mode changes.
    flipTangent_.value = 1.0f;
    attached_ = SiblingComponent<Game::AttachedAnimatedObject>(owner, type.attachedIndex);
    if (attached_ != nullptr) attached_->SetAttachmentListener(this);
    D3DXMATRIX identity;
    Platform::D3DXMatrixIdentity(&identity);
    SetWorldTransform(identity);
    // Comes after attached_ is set, since AddEffect also hands each effect on to the attached
    // objects.
    for (const AnimatedRenderType::Effect& effect : type.Effects()) AddEffect(*effect.feature, effect.secondPass);
}

AnimatedRender::~AnimatedRender()
{
    // Attached objects outlive this component: they give back the effects they took
    // over (the outline pair is this instance's) and leave the scene with it.
    if (attached_ != nullptr) {
        // OnDetached reads the effect lists and the scene state, so this has to come before either
        // is cleared. The listener is reset afterwards so that the attachment component holds no
        // pointer to a destroyed object.
        for (const auto& [child, attachment] : attached_->Attachments()) OnDetached(attachment);
        attached_->SetAttachmentListener(nullptr);
    }
    // Draw calls hold the addresses of members such as worldTransform_ and cullMode_, so they are
    // destroyed here while those members still exist.
    ClearParticleEffects();
    firstPass_.clear();
    secondPass_.clear();
}

// Gives null when the attachment has no child or the child has no render component; callers must
// test for it.
AnimatedRender* AnimatedRender::RenderOf(const Game::Attachment& attachment)
{
    return attachment.child ? SiblingComponent<AnimatedRender>(*attachment.child, attachment.renderIndex) : nullptr;
}

// A negative determinant means the transform mirrors the mesh and reverses its winding. A scale of
// (-1, 1, 1) has determinant -1, so the cull mode becomes CullClockwise and the tangent flip -1.
void AnimatedRender::SetWorldTransform(const D3DXMATRIX& transform)
{
    worldTransform_.value = transform;
    const bool mirrored = Platform::D3DXMatrixDeterminant(&transform) < 0.0f;
    const uint32_t cull = mirrored ? CullClockwise : CullCounterClockwise;
    if (cull != cullMode_.value) {
        // The draw calls point at cullMode_ and flipTangent_, so they are hidden before either
        // changes and shown again with the new values. Skipping this when the cull mode stays the
        // same spares ordinary movement the cost.
        for (auto* list : {&firstPass_, &secondPass_})
            for (const auto& call : *list) call->Hide(0);
        cullMode_.state = CullModeState;
        cullMode_.value = cull;
        flipTangent_.value = mirrored ? -1.0f : 1.0f;
        for (auto* list : {&firstPass_, &secondPass_})
            for (const auto& call : *list) call->Show(0);
    }
    // Row 3 holds the translation. A model box from -1 to 1 in x with a shift of 5 becomes 4 to 6.
    const float shift[3] = {transform.m[3][0], transform.m[3][1], transform.m[3][2]};
    for (size_t k = 0; k < 3; ++k) {
        worldBounds_[k] = modelBounds_[k] + shift[k];
        worldBounds_[k + 3] = modelBounds_[k + 3] + shift[k];
    }
    MoveDrawCalls();
}

// The transform reaches the draw calls through their pointer, but the box is a copy in each call
// and has to be written again. Calls that are in no tree get the box without an Update.
void AnimatedRender::MoveDrawCalls()
{
    const auto move = [&](const std::vector<std::unique_ptr<Renderer::DrawCall>>& list) {
        for (const auto& call : list) {
            SetBox(*call, worldBounds_);
            if (call->tree != nullptr) call->Update();
        }
    };
    for (auto* list : {&firstPass_, &secondPass_, &particleDrawCalls_}) move(*list);
    for (const ParticleEntry& entry : particleEntries_) move(entry.drawCalls);
}

// Outside a scene the effect is only noted, and AddToScene makes its draw calls later. The effect
// is kept by pointer, so it must be removed here before it is destroyed.
void AnimatedRender::AddParticleEffect(ParticleEffectInstance& effect)
{
    ParticleEntry entry{&effect, {}};
    if (tree_ != nullptr) CreateParticleDrawCalls(effect, *tree_, worldBounds_, entry.drawCalls);
    particleEntries_.push_back(std::move(entry));
}

void AnimatedRender::RemoveParticleEffect(ParticleEffectInstance& effect)
{
    const auto found = std::find_if(particleEntries_.begin(), particleEntries_.end(),
                                    [&](const ParticleEntry& entry) { return entry.effect == &effect; });
    // Erasing the entry destroys its draw calls too. An effect that was never added is ignored.
    if (found != particleEntries_.end()) particleEntries_.erase(found);
}

// Covers both the draw calls of the continuous effects and the separately added entries.
void AnimatedRender::ClearParticleEffects()
{
    particleDrawCalls_.clear();
    particleEntries_.clear();
}

void AnimatedRender::UpdateBounds()
{
    constexpr float inf = std::numeric_limits<float>::infinity();
    // Inverted, so that the first Grow replaces every value. The flag below records whether that
    // happened; otherwise the infinities would reach the culling tree.
    Bounds box{inf, inf, inf, -inf, -inf, -inf};
    bool any = false;
    if (const SkinMesh* skin = SiblingComponent<SkinMesh>(Owner(), type_->skinMeshIndex))
        for (const SkinMesh::MeshState& state : skin->States()) {
            const Mesh::AnimatedMeshRawData* raw = state.mesh ? state.mesh->rawData.Get() : nullptr;
            // A mesh without raw data counts as a point at the origin, which still stretches the
            // box to include the origin.
            Grow(box, raw != nullptr ? FromFileBox(raw->box) : Bounds{});
            any = true;
        }
    if (SiblingComponent<FixedMesh>(Owner(), type_->fixedMeshIndex) != nullptr) {
        const auto& fixedType = static_cast<const FixedMeshType&>(
            Owner().Type().GetComponentType(static_cast<uint32_t>(type_->fixedMeshIndex)));
        // Every mesh of the type counts, including those that are currently not visible.
        for (const auto& mesh : fixedType.Meshes()) {
            Grow(box, mesh ? FromFileBox(mesh->box) : Bounds{});
            any = true;
        }
    }
    modelBounds_ = any ? box : Bounds{};
    // Setting the same transform again derives the world box from the new model box and passes it
    // to the draw calls.
    SetWorldTransform(worldTransform_.value);
}

// The order matters. Bounds come first because each new draw call copies the world box, and the
// tree is stored before building because BuildMeshDrawCalls attaches only when it is set. Attached
// objects follow recursively into the same scene.
void AnimatedRender::AddToScene(Renderer::CullingQuadtree& tree, Renderer::Scene& scene, Renderer::DecalGrid* decals)
{
    // Entering a second time first leaves the old scene, so no draw call, light or trail is
    // registered twice.
    if (InScene()) RemoveFromScene();
    UpdateBounds();
    tree_ = &tree;
    scene_ = &scene;
    decals_ = decals;
    // Draw calls keep the address of each run's indices, so the runs must be rebuilt before any
    // call is made from them.
    if (auto* skin = SiblingComponent<SkinMesh>(Owner(), type_->skinMeshIndex)) skin->RebuildSegmentRuns();
    BuildMeshDrawCalls(firstPass_, firstPassEffects_);
    // The second pass draws the meshes again, so its calls exist only while some effect needs
    // them.
    if (!secondPassEffects_.empty()) BuildMeshDrawCalls(secondPass_, secondPassEffects_);
    if (attached_ != nullptr)
        for (const auto& [child, attachment] : attached_->Attachments())
            if (AnimatedRender* render = RenderOf(attachment)) render->AddToScene(tree, scene, decals);
    if (const auto* particles = SiblingComponent<ParticleEffectsComponent>(Owner(), type_->particleEffectsIndex))
        for (const auto& effect : particles->Effects().ContinuousEffects())
            if (effect) CreateParticleDrawCalls(*effect, tree, worldBounds_, particleDrawCalls_);
    // These entries may have been added outside a scene, or lost their draw calls in
    // RemoveFromScene.
    for (ParticleEntry& entry : particleEntries_) CreateParticleDrawCalls(*entry.effect, tree, worldBounds_, entry.drawCalls);
    if (auto* lights = SiblingComponent<Lights>(Owner(), type_->lightsIndex)) lights->AddToScene(scene);
    if (auto* trail = SiblingComponent<BoneGroupTrail>(Owner(), type_->trailIndex)) trail->AddToScene(scene, tree);
}

// Drops everything built for the scene but keeps the effect lists and particle entries, from which
// AddToScene can build it again.
void AnimatedRender::RemoveFromScene()
{
    tree_ = nullptr;
    scene_ = nullptr;
    decals_ = nullptr;
    firstPass_.clear();
    secondPass_.clear();
    particleDrawCalls_.clear();
    for (ParticleEntry& entry : particleEntries_) entry.drawCalls.clear();
    if (attached_ != nullptr)
        for (const auto& [child, attachment] : attached_->Attachments())
            if (AnimatedRender* render = RenderOf(attachment)) render->RemoveFromScene();
    if (auto* lights = SiblingComponent<Lights>(Owner(), type_->lightsIndex)) lights->RemoveFromScene();
    if (auto* trail = SiblingComponent<BoneGroupTrail>(Owner(), type_->trailIndex)) trail->RemoveFromScene();
}

// Makes one draw call per skin mesh run and per fixed mesh segment, each with the given effects.
// The calls store addresses of buffers, transforms and render state instead of copies, so those
// objects must stay in place while the calls live.
void AnimatedRender::BuildMeshDrawCalls(std::vector<std::unique_ptr<Renderer::DrawCall>>& out,
                                        const std::vector<Renderer::EffectFeature*>& effects)
{
    namespace DC = Renderer::DrawCalls;
    std::vector<std::unique_ptr<Renderer::DrawCall>> made;
    const SkinMesh* skin = SiblingComponent<SkinMesh>(Owner(), type_->skinMeshIndex);
    const auto* controller = SiblingComponent<ClientAnimationController>(Owner(), type_->controllerIndex);
    // Skinned meshes need the controller's bone palette, so without a controller they get no draw
    // calls.
    if (skin != nullptr && controller != nullptr) {
        const bool auxiliary = controller->AuxiliaryParameter() != nullptr;
        for (const SkinMesh::MeshState& state : skin->States()) {
            const Mesh::AnimatedMeshRawData* raw = state.mesh->rawData.Get();
            for (const SkinMesh::SegmentRun& run : state.runs) {
                Materials::Material* material = Materials::MaterialOf(run.material);
                int blend = material != nullptr ? material->EffectiveBlendMode() : 1;
                std::unique_ptr<DC::MeshDrawCall> call;
                if (auxiliary) {
                    auto uvAlpha = std::make_unique<DC::SkinnedUvAlphaMeshDrawCall>();
                    uvAlpha->palette.parameter = &controller->PaletteParameter();
                    uvAlpha->uvAlphaPalette.parameter = controller->AuxiliaryParameter();
                    // Only mode 1, which is also the value for a missing material, is changed for
                    // these calls; any other mode is kept.
                    if (blend == 1) blend = 5;
                    call = std::move(uvAlpha);
                } else {
                    auto plain = std::make_unique<DC::SkinnedMeshDrawCall>();
                    plain->palette.parameter = &controller->PaletteParameter();
                    call = std::move(plain);
                }
                call->material.Set(material);
                call->indexBuffer.parameter = &run.indices;
                call->vertexBuffer.parameter = &raw->vertexBuffer;
                call->worldTransform.parameter = &worldTransform_;
                call->flipTangent.parameter = &flipTangent_;
                call->renderState.parameter = &cullMode_;
                call->SetBlendMode(blend);
                made.push_back(std::move(call));
            }
        }
    }
    if (const auto* fixed = SiblingComponent<FixedMesh>(Owner(), type_->fixedMeshIndex)) {
        const auto& meshes = fixed->Type().Meshes();
        for (size_t m = 0; m < meshes.size(); ++m) {
            // Visibility is read while building, so a later change shows only after the calls are
            // built again, for instance through ApplyChange.
            if (!fixed->IsVisible(m) || !meshes[m]) continue;
            for (const Mesh::FixedMeshSegment& segment : meshes[m]->segments) {
                Materials::Material* material = Materials::MaterialOf(segment.material);
                auto call = std::make_unique<DC::StaticMeshDrawCall>(Renderer::GetStaticFragmentSets().fixed);
                call->material.Set(material);
                call->indexBuffer.parameter = &segment;
                call->vertexBuffer.parameter = &meshes[m]->vertexParameter;
                call->worldTransform.parameter = &worldTransform_;
                call->flipTangent.parameter = &flipTangent_;
                call->renderState.parameter = &cullMode_;
                call->SetBlendMode(material != nullptr ? material->EffectiveBlendMode() : 1);
                made.push_back(std::move(call));
            }
        }
    }
    for (auto& call : made) {
        // The box is written before attaching, so the node enters the tree at its real place.
        SetBox(*call, worldBounds_);
        if (tree_ != nullptr) call->Attach(*tree_);
        for (Renderer::EffectFeature* effect : effects) call->AddFragmentSet(*effect);
        out.push_back(std::move(call));
    }
}

// Visits only direct attachments with a nonzero flag. Deeper levels are reached because the
// visited object's AddEffect or RemoveEffect makes the same round over its own attachments.
template <class Visit> void AnimatedRender::ForEachEffectTaker(Visit&& visit)
{
    if (attached_ == nullptr) return;
    for (const auto& [child, attachment] : attached_->Attachments())
        if (attachment.flag != 0)
            if (AnimatedRender* render = RenderOf(attachment)) visit(*render);
}

// Keeps only the feature's address, so the owner must remove the effect before destroying it.
// Adding one twice stores it twice, and each RemoveEffect takes one entry out.
void AnimatedRender::AddEffect(Renderer::EffectFeature& feature, bool secondPass)
{
    auto& list = secondPass ? secondPassEffects_ : firstPassEffects_;
    const bool wasEmpty = list.empty();
    list.push_back(&feature);
    // The first second-pass effect has no calls to join, so the pass is built now. The feature is
    // already in the list and is picked up there; adding it again afterwards would apply it twice.
    if (secondPass && wasEmpty && InScene()) {
        BuildMeshDrawCalls(secondPass_, secondPassEffects_);
    } else {
        for (const auto& call : secondPass ? secondPass_ : firstPass_) call->AddFragmentSet(feature);
    }
    ForEachEffectTaker([&](AnimatedRender& render) { render.AddEffect(feature, secondPass); });
}

void AnimatedRender::RemoveEffect(Renderer::EffectFeature& feature, bool secondPass)
{
    auto& list = secondPass ? secondPassEffects_ : firstPassEffects_;
    const auto found = std::find(list.begin(), list.end(), &feature);
    if (found != list.end()) list.erase(found);
    // Without effects the second pass would only repeat the first, so its calls are dropped whole.
    if (secondPass && list.empty() && InScene()) {
        secondPass_.clear();
    } else {
        for (const auto& call : secondPass ? secondPass_ : firstPass_) call->RemoveFragmentSet(feature);
    }
    ForEachEffectTaker([&](AnimatedRender& render) { render.RemoveEffect(feature, secondPass); });
}

void AnimatedRender::SetOutline(const Platform::D3DXVECTOR4& colour)
{
    // The colour is written even when the outline is already on, so a new colour needs no change
    // to the effect lists.
    outlineColour_->value.value.value = colour;
    if (outlined_) return;
    outlined_ = true;
    // An outline takes two effects, one in the first pass and the colour in the second.
    // ClearOutline must remove both from the same passes.
    AddEffect(*outlinedEffect_, false);
    AddEffect(*outlineColour_, true);
}

void AnimatedRender::ClearOutline()
{
    // The flag keeps the removal paired with one earlier SetOutline; further calls do nothing.
    if (!outlined_) return;
    outlined_ = false;
    RemoveEffect(*outlinedEffect_, false);
    RemoveEffect(*outlineColour_, true);
}

// Works like SetOutline with a single first-pass effect: later calls change only the colour.
void AnimatedRender::SetTint(const std::array<float, 4>& rgba)
{
    tint_->SetColour(rgba);
    if (tinted_) return;
    tinted_ = true;
    AddEffect(*tint_, false);
}

void AnimatedRender::ClearTint()
{
    if (!tinted_) return;
    tinted_ = false;
    RemoveEffect(*tint_, false);
}

// Runs a change while no draw call points at the data being changed. The scene pointers are copied
// first because RemoveFromScene clears them. Outside a scene only the change itself runs.
void AnimatedRender::ApplyChange(const std::function<void()>& change)
{
    Renderer::CullingQuadtree* tree = tree_;
    Renderer::Scene* scene = scene_;
    Renderer::DecalGrid* decals = decals_;
    if (scene != nullptr) RemoveFromScene();
    change();
    if (scene != nullptr) AddToScene(*tree, *scene, decals);
}

D3DXMATRIX AnimatedRender::AttachmentTransform(const Game::Attachment& attachment) const
{
    D3DXMATRIX result = worldTransform_.value;
    // Point -2 takes the owner's position but not its rotation or scale. Any other negative point
    // takes the owner's whole transform.
    if (attachment.point == -2) {
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) result.m[r][c] = r == c ? 1.0f : 0.0f;
    } else if (attachment.point >= 0) {
        // Without a skeleton the attachment follows no bone.
        const auto* controller = SiblingComponent<ClientAnimationController>(Owner(), type_->controllerIndex);
        // A bone index past the skeleton's end falls back to the owner's transform, as with point
        // 12 on a skeleton of 10 bones.
        if (controller != nullptr && static_cast<size_t>(attachment.point) < controller->BoneTransforms().size()) {
            const D3DXMATRIX bone = controller->GetBoneTransform(static_cast<uint32_t>(attachment.point));
            Platform::D3DXMatrixMultiply(&result, &bone, &worldTransform_.value);
        }
    }
    if (attachment.transform != nullptr) {
        D3DXMATRIX offset;
        // The attachment's transform must point at 16 floats in the matrix's row order.
        std::memcpy(offset.m, attachment.transform, sizeof offset.m);
        const D3DXMATRIX placed = result;
        // The offset stands on the left and so applies before the placement. With point -2, an
        // owner at (5, 0, 0) and an offset of (0, 2, 0), the child lands at (5, 2, 0) however the
        // owner is turned.
        Platform::D3DXMatrixMultiply(&result, &offset, &placed);
    }
    return result;
}

// The child is placed and given the effects before it enters the scene, so AddToScene builds its
// draw calls with both already in effect. A child already in a scene is not added again.
void AnimatedRender::OnAttached(const Game::Attachment& attachment)
{
    AnimatedRender* render = RenderOf(attachment);
    if (render == nullptr) return;
    render->SetWorldTransform(AttachmentTransform(attachment));
    if (attachment.flag != 0) {
        for (Renderer::EffectFeature* effect : firstPassEffects_) render->AddEffect(*effect, false);
        for (Renderer::EffectFeature* effect : secondPassEffects_) render->AddEffect(*effect, true);
    }
    if (InScene() && !render->InScene()) render->AddToScene(*tree_, *scene_, decals_);
}

// Undoes OnAttached, which requires the attachment's flag to be unchanged since then. The
// destructor also calls it for each remaining attachment.
void AnimatedRender::OnDetached(const Game::Attachment& attachment)
{
    AnimatedRender* render = RenderOf(attachment);
    if (render == nullptr) return;
    if (attachment.flag != 0) {
        for (Renderer::EffectFeature* effect : firstPassEffects_) render->RemoveEffect(*effect, false);
        for (Renderer::EffectFeature* effect : secondPassEffects_) render->RemoveEffect(*effect, true);
    }
    if (InScene()) render->RemoveFromScene();
}

void AnimatedRender::Advance(float elapsed)
{
    if (attached_ == nullptr) return;
    for (const auto& [child, attachment] : attached_->Attachments()) {
        // The child is placed before its components advance, so they work from this frame's
        // transform. Its own AnimatedRender is among those components and in turn moves what is
        // attached to it, parents before children.
        if (AnimatedRender* render = RenderOf(attachment)) render->SetWorldTransform(AttachmentTransform(attachment));
        for (uint32_t c = 0; c < attachment.child->ComponentCount(); ++c)
            if (auto* component = dynamic_cast<Game::AnimatedComponent*>(&attachment.child->GetComponent(c)))
                component->Advance(elapsed);
    }
}

}  // namespace Animation
