// The Lights component and its type.
#include "animation/Lights.h"

#include "animation/AnimatedRender.h"
#include "animation/ClientAnimationController.h"
#include "animation/FixedMesh.h"

namespace Animation {

using Platform::D3DXMATRIX;
using Platform::D3DXVECTOR3;

// Turns an object's light sources into renderer lights while the object is in a scene. The type
// caches the indices of sibling components, and each instance uses them to find its sources and
// its world matrix. AddToScene makes one light per source, and Advance walks the sources again and
// pairs them with the lights by position, so both rely on ForEachSource keeping one order.
// RemoveFromScene undoes AddToScene; it also runs on destruction and before lights are made again.
LightsType::LightsType(Game::ObjectType& owner) : owner_(&owner) { Finalise(); }

std::unique_ptr<Game::Component> LightsType::CreateInstance(Game::ObjectInstance& owner)
{
    return std::make_unique<Lights>(owner, *this);
}

void LightsType::GetRequiredComponents(std::vector<std::string>& names) const
{
    names.emplace_back(ComponentNames::BoneGroups);
    names.emplace_back(ComponentNames::AnimatedRender);
}

void LightsType::Finalise()
{
    boneGroupsIndex_ = owner_->FindComponent(ComponentNames::BoneGroups);
    renderIndex_ = owner_->FindComponent(ComponentNames::AnimatedRender);
    fixedMeshIndex_ = owner_->FindComponent(ComponentNames::FixedMesh);
    controllerIndex_ = owner_->FindComponent(ClientAnimationControllerType::ComponentName);
}

void LightsType::WriteSettings(std::wostream& out, std::string_view name) const
{
    Game::WriteSettingsBlock(out, name, {});
}

Lights::~Lights() { RemoveFromScene(); }

// Without an AnimatedRender sibling the lights stay where their sources put them, since the
// identity changes nothing.
D3DXMATRIX Lights::World() const
{
    if (const auto* render = SiblingComponent<AnimatedRender>(Owner(), type_->RenderIndex()))
        return render->GetWorldTransform();
    D3DXMATRIX identity;
    Platform::D3DXMatrixIdentity(&identity);
    return identity;
}

// Calls visit(state) for each skeleton light state, or visit(description) for each
// light record of each fixed mesh, in the order the lights are made.
template <class Visit> void Lights::ForEachSource(Visit&& visit) const
{
    // Having a fixed mesh component settles the choice: even if its meshes hold no lights, the
    // controller is not asked.
    if (type_->FixedMeshIndex() >= 0) {
        const auto& fixed = static_cast<const FixedMeshType&>(
            Owner().Type().GetComponentType(static_cast<uint32_t>(type_->FixedMeshIndex())));
        for (const auto& mesh : fixed.Meshes())
            if (mesh)
                for (const Mesh::TileLightRecord& record : mesh->lights) visit(Mesh::ReadLightDescription(record));
        return;
    }
    if (const auto* controller = SiblingComponent<ClientAnimationController>(Owner(), type_->ControllerIndex()))
        for (const LightState& state : controller->LightStates()) visit(state);
}

void Lights::AddToScene(Renderer::Scene& scene)
{
    RemoveFromScene();
    scene_ = &scene;
    const D3DXMATRIX world = World();
    ForEachSource([&](const auto& source) {
        if constexpr (std::is_same_v<std::decay_t<decltype(source)>, LightState>)
            lights_.push_back(CreateSkeletonLight(source, world));
        else
            lights_.push_back(Mesh::CreatePlacedLight(source, world));
        // The scene is given the light itself, not the unique_ptr, so growth of lights_ moves only
        // the pointers and the light's address stays the same.
        scene.AddDrawable(*lights_.back());
    });
}

void Lights::RemoveFromScene()
{
    // The scene must let go of each light before clear() destroys it, so it must still exist at
    // this point.
    if (scene_ != nullptr)
        for (const auto& light : lights_) scene_->RemoveDrawable(*light);
    lights_.clear();
    scene_ = nullptr;
}

void Lights::Advance(float)
{
    if (lights_.empty()) return;
    const D3DXMATRIX world = World();
    size_t next = 0;
    ForEachSource([&](const auto& source) {
        // Sources added since AddToScene get no light here; if there are fewer than before, the
        // last lights keep their old values.
        if (next >= lights_.size()) return;
        Renderer::Light& light = *lights_[next++];
        if constexpr (std::is_same_v<std::decay_t<decltype(source)>, LightState>)
            UpdateSkeletonLight(source, world, light);
        else
            Mesh::UpdatePlacedLight(source, light, world);
    });
}

namespace {

struct PlacedState {
    D3DXVECTOR3 position;
    D3DXVECTOR3 direction;
};

// The position takes the full matrix, the direction only its rotation and scale: a world that
// moves by (10, 0, 0) turns position (1, 0, 0) into (11, 0, 0) but leaves direction (0, 0, 1)
// alone.
PlacedState Place(const LightState& state, const D3DXMATRIX& world)
{
    PlacedState placed;
    Platform::D3DXVec3TransformCoord(&placed.position, &state.position, &world);
    Platform::D3DXVec3TransformNormal(&placed.direction, &state.direction, &world);
    return placed;
}

}  // namespace

std::unique_ptr<Renderer::Light> CreateSkeletonLight(const LightState& state, const D3DXMATRIX& world)
{
    const PlacedState placed = Place(state, world);
    const bool shadows = state.flag != 0;
    if (state.type != 0)
        return std::make_unique<Renderer::SpotLight>(placed.position, placed.direction, state.colour,
                                                     state.parameters.x, state.parameters.y, state.parameters.z,
                                                     shadows);
    return std::make_unique<Renderer::PointLight>(placed.position, state.colour, state.parameters.x, shadows);
}

// The class of the light decides the branch, not state.type, so a type that changes after creation
// does not change the kind of light.
void UpdateSkeletonLight(const LightState& state, const D3DXMATRIX& world, Renderer::Light& light)
{
    const PlacedState placed = Place(state, world);
    if (auto* spot = dynamic_cast<Renderer::SpotLight*>(&light))
        spot->Set(placed.position, placed.direction, state.colour, state.parameters.x, state.parameters.y,
                  state.parameters.z);
    else if (auto* point = dynamic_cast<Renderer::PointLight*>(&light))
        point->Set(placed.position, state.colour, state.parameters.x);
}

}  // namespace Animation
