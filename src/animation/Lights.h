// The lights of an animated object: the skeleton's animated light states, or the light
// records of its fixed meshes, as renderer lights while the object is in a scene, moved
// with the object every frame.
#pragma once

#include "Mesh/PlacedLight.h"
#include "animation/ClientComponentTypes.h"
#include "animation/SkeletonPose.h"
#include "renderer/Scene.h"

#include <memory>
#include <vector>

namespace Animation {

class LightsType : public Game::ComponentType {
public:
    static constexpr const char* ComponentName = ComponentNames::Lights;

    // Finds the siblings that come before it.
    explicit LightsType(Game::ObjectType& owner);

    std::unique_ptr<Game::Component> CreateInstance(Game::ObjectInstance& owner) override;
    void GetRequiredComponents(std::vector<std::string>& names) const override;
    void Finalise() override;
    // Always the empty block.
    void WriteSettings(std::wostream& out, std::string_view name) const override;

    int32_t BoneGroupsIndex() const { return boneGroupsIndex_; }
    int32_t RenderIndex() const { return renderIndex_; }
    int32_t FixedMeshIndex() const { return fixedMeshIndex_; }
    int32_t ControllerIndex() const { return controllerIndex_; }

private:
    Game::ObjectType* owner_;
    int32_t boneGroupsIndex_ = -1;
    int32_t renderIndex_ = -1;
    int32_t fixedMeshIndex_ = -1;
    int32_t controllerIndex_ = -1;
};

class Lights : public Game::AnimatedComponent {
public:
    Lights(Game::ObjectInstance& owner, LightsType& type) : AnimatedComponent(owner), type_(&type) {}
    ~Lights() override;

    // Moves the lights with the object (and the skeleton's with their animated states).
    void Advance(float elapsed) override;

    // Makes the lights at the object's world transform and adds them to the scene:
    // the fixed meshes' records when it shows fixed meshes, else the skeleton's states.
    void AddToScene(Renderer::Scene& scene);
    void RemoveFromScene();

    const std::vector<std::unique_ptr<Renderer::Light>>& Created() const { return lights_; }

private:
    Platform::D3DXMATRIX World() const;
    template <class Visit> void ForEachSource(Visit&& visit) const;

    LightsType* type_;
    Renderer::Scene* scene_ = nullptr;
    std::vector<std::unique_ptr<Renderer::Light>> lights_;
};

// A skeleton light state at a world matrix: a spot light (type byte not 0) or a point
// light (type 0), and its move to the state's present values.
std::unique_ptr<Renderer::Light> CreateSkeletonLight(const LightState& state, const Platform::D3DXMATRIX& world);
void UpdateSkeletonLight(const LightState& state, const Platform::D3DXMATRIX& world, Renderer::Light& light);

}  // namespace Animation
