// The client animation controller: turns the object's animation controller (which
// animation plays, when, how fast) into a skeletal pose with cross-fades, and keeps the
// bone matrices that skinned draw calls, lights and effects read.
#pragma once

#include "Mesh/AnimatedSkeleton.h"
#include "objects/AnimationController.h"
#include "objects/types/ComponentRegistry.h"
#include "objects/registries/NamedTable.h"
#include "platform/gfx/D3DXAnimation.h"
#include "renderer/ShaderParameter.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Animation {

class ClientAnimationControllerType : public Game::ComponentType {
public:
    static constexpr char ComponentName[] = "ClientAnimationController";

    explicit ClientAnimationControllerType(Game::ObjectType& owner) : owner_(&owner) {}

    std::unique_ptr<Game::Component> CreateInstance(Game::ObjectInstance& owner) override;
    // "skeleton": replaces the skeleton by the one at the path (loading errors pass on).
    bool SetString(const std::string& key, const std::wstring& value) override;
    void GetRequiredComponents(std::vector<std::string>& names) const override;
    // Resource::Exception named after the type's path, "Skeleton file not specified",
    // when neither a key nor a path table gave a skeleton.
    void OnLoaded(const std::wstring& path) override;
    void Finalise() override;
    void WriteSettings(std::wostream& out, std::string_view name) const override;

    const Resource::Handle<Mesh::AnimatedSkeleton>& Skeleton() const { return skeleton_; }
    int32_t ControllerIndex() const { return controllerIndex_; }

private:
    Game::ObjectType* owner_;
    int32_t controllerIndex_ = -1;
    Resource::Handle<Mesh::AnimatedSkeleton> skeleton_;
};

// Its factory: a mesh-only type's skeleton comes from "ast_table".
class ClientAnimationControllerFactory : public Game::ComponentFactory {
public:
    explicit ClientAnimationControllerFactory(Game::ComponentRegistry& registry);
    std::unique_ptr<Game::ComponentType> Create(Game::ObjectType& owner) const override;
    const char* Name() const override { return ClientAnimationControllerType::ComponentName; }
    void Configure(Game::ComponentType& type, const std::wstring& path) const override;

private:
    Game::NamedTableHandle table_;
};

// A skeleton light as animated: its main track moves and turns it, its "_aux" track
// animates the colour (the scale channel) and the three parameters (the translation).
struct LightState {
    Platform::D3DXVECTOR3 position;
    Platform::D3DXVECTOR3 direction;
    // Red, green, blue in 0..1.
    Platform::D3DXVECTOR3 colour;
    Platform::D3DXVECTOR3 parameters;
    Platform::D3DXMATRIX output;
    Platform::D3DXMATRIX auxiliaryOutput;
    uint8_t type = 0;
    uint8_t flag = 0;
};

class ClientAnimationController : public Game::AnimatedComponent, private Game::AnimationControllerListener {
public:
    static constexpr uint32_t TrackCount = 3;
    static constexpr double BlendSeconds = 0.1;

    // Registers with the object's animation controller; D3DX failures raise
    // Resource::D3DError named after the skeleton.
    ClientAnimationController(Game::ObjectInstance& owner, ClientAnimationControllerType& type);
    // Unregisters from the animation controller.
    ~ClientAnimationController() override;

    void OnCreated() override { Advance(0); }
    // Advances the animation and recomputes the skin palette.
    void Advance(float elapsed) override;

    // The bone's model-space matrix in the current pose.
    Platform::D3DXMATRIX GetBoneTransform(uint32_t bone) const;
    // The bone nearest to a world point, given the object's world transform; -1 for a
    // skeleton without bones. Of equal distances the lower index wins.
    int32_t FindNearestBone(const Platform::D3DXVECTOR3& worldPoint, const Platform::D3DXMATRIX& objectWorld) const;

    const Mesh::AnimatedSkeleton& Skeleton() const { return *type_->Skeleton(); }
    const std::vector<Platform::D3DXMATRIX>& BoneTransforms() const { return boneTransforms_; }
    const std::vector<Platform::D3DXMATRIX>& SkinPalette() const { return skinPalette_; }
    const std::vector<Platform::D3DXVECTOR4>& AuxiliaryVectors() const { return auxiliaryVectors_; }
    const std::vector<LightState>& LightStates() const { return lightStates_; }
    const Renderer::MatrixArrayParameter& PaletteParameter() const { return paletteParameter_; }
    // Null when the skeleton has no auxiliary tracks.
    const Renderer::VectorArrayParameter* AuxiliaryParameter() const
    {
        return auxiliaryVectors_.empty() ? nullptr : &auxiliaryParameter_;
    }
    uint32_t CurrentTrack() const { return currentTrack_; }
    const Platform::ID3DXAnimationController& Controller() const { return *controller_; }

private:
    void OnAnimationStarted(const Game::AnimationPlayState& state, bool blend) override;
    void OnSpeedRestored(const Game::AnimationPlayState& state) override;
    void OnTimeSet(const Game::AnimationPlayState& state) override;

    void Check(Platform::HRESULT result, int line) const;
    void Pose();

    ClientAnimationControllerType* type_;
    Game::AnimationController* source_ = nullptr;
    std::vector<Platform::D3DXMATRIX> boneTransforms_;
    std::vector<Platform::D3DXMATRIX> skinPalette_;
    // Model space, the pose walk's scratch.
    std::vector<Platform::D3DXMATRIX> model_;
    std::vector<Platform::D3DXMATRIX> auxiliaryMatrices_;
    std::vector<Platform::D3DXVECTOR4> auxiliaryVectors_;
    // What the "_aux" outputs write; the first three floats of each auxiliary vector.
    std::vector<Platform::D3DXVECTOR3> auxiliaryTranslations_;
    std::vector<LightState> lightStates_;
    Renderer::MatrixArrayParameter paletteParameter_;
    Renderer::VectorArrayParameter auxiliaryParameter_;
    Platform::ComPtr<Platform::ID3DXAnimationController> controller_;
    uint32_t currentTrack_ = 0;
};

}  // namespace Animation
