// The 3D world behind every pre-game screen: the cargo-hold ship whose animations carry
// the camera between the deck (the login screen) and the hold (the character screens),
// and one model per character class standing in the hold. The ship switches the
// lighting environment as its animation passes "env_" events; the class models walk
// forward when chosen, back when another is, and idle in between.
#pragma once

#include "objects/AnimationController.h"
#include "pregame/PreGameState.h"
#include "renderer/Camera.h"
#include "renderer/EnvironmentSettings.h"
#include "renderer/Scene.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace Game {
class AnimatedObject;
class ObjectInstance;
}  // namespace Game

namespace Animation {
class AnimatedRender;
}

namespace Renderer {
class DirectionalLight;
}

namespace States {

extern const wchar_t kLoginShipPath[];
extern const wchar_t kLoginDeckEnvironment[];
// The class index that stands for no class.
constexpr uint32_t kNoClass = PreGameBackdrop::kNoClass;

// A moment of a ship animation from which an environment applies.
struct EnvironmentEvent {
    float time = 0.0f;
    std::wstring path;  // "Metadata/EnvironmentSettings/<name>.env"
};

// The environment events of one animation, by time (stable): every plain event whose
// name begins with "env_". An "env_" with nothing after it raises std::runtime_error
// "Environment name not specified in event name".
std::vector<EnvironmentEvent> EnvironmentEventsOf(const Game::AnimationInfo& animation);
// The event that applies at a time: the only one, else the last at or before the time,
// else the first; null for none.
const EnvironmentEvent* EnvironmentAt(const std::vector<EnvironmentEvent>& events, float time);
// Where a newly played animation starts when it takes over from its mirror, which was
// `time` seconds into its `oldLength`: (1 - t / L_old) x L_new x (L_new / L_old). An old
// length of 0, or any result that is not finite, starts it at 0.
float MirroredStart(float time, float oldLength, float newLength);

// The object's "AnimatedRender" component, or null when its type has none.
Animation::AnimatedRender* GetAnimatedRenderComponent(const Game::ObjectInstance& object);

class LoginScene : public Renderer::SceneWorld, public Game::AnimationControllerListener {
public:
    // Where the scene reads the time in milliseconds and draws its random numbers (the
    // runtime library's classic generator by default).
    struct Clock {
        std::function<uint32_t()> ticks;
        std::function<int()> rand;
    };

    // Builds the ship, its attachments, the environment events and the class models
    // from the default resource manager. Missing bones or "intro_idle" raise
    // std::runtime_error with their text; missing files raise what loading raised.
    LoginScene();
    explicit LoginScene(Clock clock);
    ~LoginScene() override;
    LoginScene(const LoginScene&) = delete;
    LoginScene& operator=(const LoginScene&) = delete;

    Game::AnimatedObject& GetShip() const { return *ship_; }
    void Update(float elapsed);
    // The ship goes down into the hold, or back up on deck; a reversal half-way starts
    // at the mirrored moment.
    void Descend();
    void Ascend();
    // Class 1-6, or kNoClass.
    void SetSelectedClass(uint32_t classIndex);
    void HighlightClass(uint32_t classIndex);

    std::pair<float, float> GetMaxExtent() const override { return {20000.0f, 20000.0f}; }
    std::pair<float, float> GetMinExtent() const override { return {-10000.0f, -10000.0f}; }
    float GetCellSize() const override { return 250.0f; }
    void Prepare(Platform::Device&) override {}
    void Release() override {}
    void Activate(Renderer::CullingQuadtree& geometry, Renderer::CullingQuadtree& lights,
                  Renderer::Scene& scene) override;
    void Deactivate(Renderer::CullingQuadtree& geometry, Renderer::CullingQuadtree& lights,
                    Renderer::Scene& scene) override;

    void OnAnimationEvent(const Game::AnimationEventBase& event) override;
    void OnAnimationComplete(Game::AnimationController& controller, int32_t index) override;

    // What tests and tools look at.
    const std::shared_ptr<Game::AnimatedObject>& ClassModel(uint32_t classIndex) const;
    const std::shared_ptr<Game::AnimatedObject>& Companion(uint32_t classIndex) const;
    size_t ModelCount() const;
    const std::shared_ptr<Game::AnimatedObject>& SelectedModel() const { return selected_; }
    const std::shared_ptr<Game::AnimatedObject>& HighlightedModel() const { return highlighted_; }
    uint32_t HighlightedClass() const { return highlightedClass_; }
    uint32_t NextIdleAlternate() const { return nextIdleAlternate_; }
    const std::wstring& EnvironmentPath() const { return environmentPath_; }
    const Renderer::EnvironmentSettings& Environment() const { return *environment_; }
    const std::vector<EnvironmentEvent>* EnvironmentEvents(int32_t shipAnimation) const;
    const Renderer::DirectionalLight* Light() const { return light_.get(); }
    // The object's current animation name, empty for none.
    static const std::string& CurrentAnimation(const Game::AnimatedObject& object);

private:
    void SetUpShip();
    void LoadClassModels();
    void StartIdleAnimations();
    void PlayAnimation(Game::AnimatedObject& object, const std::string& name, const std::string& mirror = {});
    bool IsIdle(const Game::AnimatedObject& object) const;
    bool AllOthersIdle(const Game::AnimatedObject& object) const;
    void PlayCompanionWalkIn(const Game::AnimatedObject& model);
    void UpdateEnvironment();
    void ApplyEnvironment();
    void ResetIdleAlternate();

    Clock clock_;
    std::shared_ptr<Game::AnimatedObject> ship_;
    // By class index, in class order.
    std::map<uint32_t, std::shared_ptr<Game::AnimatedObject>> models_;
    std::map<uint32_t, std::shared_ptr<Game::AnimatedObject>> companions_;
    // Each model once, for listener bookkeeping (classes may share one).
    std::vector<Game::AnimatedObject*> listenedModels_;
    std::shared_ptr<Game::AnimatedObject> selected_;
    std::shared_ptr<Game::AnimatedObject> highlighted_;
    uint32_t highlightedClass_ = kNoClass;
    uint32_t nextIdleAlternate_ = 0;
    std::unordered_map<int32_t, std::vector<EnvironmentEvent>> environmentEvents_;
    // Environments read so far, by path: each file is read once.
    std::map<std::wstring, std::unique_ptr<Renderer::EnvironmentSettings>> environments_;
    std::wstring environmentPath_;
    Renderer::EnvironmentSettings* environment_ = nullptr;
    std::unique_ptr<Renderer::DirectionalLight> light_;
    Renderer::CullingQuadtree* geometry_ = nullptr;
    Renderer::CullingQuadtree* lights_ = nullptr;
    Renderer::Scene* scene_ = nullptr;
};

// The program's backdrop: the login scene as the renderer's world, seen from the ship's
// "camera_bone". Tests put a recorder in its place.
class LoginSceneBackdrop final : public PreGameBackdrop {
public:
    explicit LoginSceneBackdrop(Renderer::RenderSystem& renderer) : renderer_(renderer) {}
    ~LoginSceneBackdrop() override { Destroy(); }

    // Builds the scene (its errors propagate) and its camera; a ship without the camera
    // bone raises std::runtime_error "Ship doesn't have a bone named camera_bone".
    void Create(uint32_t screenWidth, uint32_t screenHeight) override;
    void Update(float seconds) override;
    void Resize(uint32_t screenWidth, uint32_t screenHeight) override;
    void Descend() override
    {
        if (scene_) scene_->Descend();
    }
    void Ascend() override
    {
        if (scene_) scene_->Ascend();
    }
    void HighlightClass(uint32_t classIndex) override
    {
        PreGameBackdrop::HighlightClass(classIndex);
        if (scene_) scene_->HighlightClass(classIndex);
    }
    void SetSelectedClass(uint32_t classIndex) override
    {
        PreGameBackdrop::SetSelectedClass(classIndex);
        if (scene_) scene_->SetSelectedClass(classIndex);
    }
    // Takes the world and the camera out of the renderer's scene and deletes both.
    void Destroy() override;

    LoginScene* Scene() const { return scene_.get(); }
    const Renderer::BoneFollowingCamera* Camera() const { return camera_.get(); }

private:
    // What the camera reads of the ship: its bone in the current pose and its place.
    class ShipPose final : public Renderer::BoneFollowingCamera::BoneSource,
                           public Renderer::BoneFollowingCamera::WorldSource {
    public:
        explicit ShipPose(const Game::AnimatedObject& ship) : ship_(ship) {}
        Platform::D3DXMATRIX BoneTransform(uint32_t bone) const override;
        Platform::D3DXMATRIX WorldTransform() const override;

    private:
        const Game::AnimatedObject& ship_;
    };

    Renderer::RenderSystem& renderer_;
    std::unique_ptr<LoginScene> scene_;
    std::unique_ptr<ShipPose> pose_;
    std::unique_ptr<Renderer::BoneFollowingCamera> camera_;
};

}  // namespace States
