// The client animation controller: turns the object's animation controller (which
// animation plays, when, how fast) into a skeletal pose with cross-fades, and keeps the
// bone matrices that skinned draw calls, lights and effects read.
#pragma once

#include "animation/SkeletonPose.h"
#include "objects/AnimationController.h"
#include "objects/types/ComponentRegistry.h"
#include "objects/registries/NamedTable.h"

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

class ClientAnimationController : public Game::AnimatedComponent,
                                  public SkeletonPose,
                                  private Game::AnimationControllerListener {
public:
    // Registers with the object's animation controller; D3DX failures raise
    // Resource::D3DError named after the skeleton.
    ClientAnimationController(Game::ObjectInstance& owner, ClientAnimationControllerType& type);
    // Unregisters from the animation controller.
    ~ClientAnimationController() override;

    void OnCreated() override { Advance(0); }
    // Advances the animation and recomputes the skin palette.
    void Advance(float elapsed) override { AdvancePose(elapsed); }

private:
    void OnAnimationStarted(const Game::AnimationPlayState& state, bool blend) override;
    void OnSpeedRestored(const Game::AnimationPlayState& state) override;
    void OnTimeSet(const Game::AnimationPlayState& state) override;

    Game::AnimationController* source_ = nullptr;
};

// The animated object's "ClientAnimationController", or null (also for null).
ClientAnimationController* GetClientAnimationControllerComponent(const Game::ObjectInstance* object);

}  // namespace Animation
