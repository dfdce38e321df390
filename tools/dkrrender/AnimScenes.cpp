// The sample figure in the lit world: posed by its "Idle" animation, or swinging its
// blade with a trail behind it.
#include "AnimScenes.h"

#include "LitScene.h"
#include "Resource/ResourceManager.h"
#include "animation/AnimatedRegistration.h"
#include "animation/AnimatedRender.h"
#include "animation/BoneGroupTrail.h"
#include "animation/BoneGroups.h"
#include "Resource/GraphicsResourceManager.h"
#include "objects/AnimatedObjectType.h"
#include "objects/AnimationController.h"
#include "objects/types/ObjectInstance.h"
#include "platform/gfx/gl/GlExecutor.h"

#include "platform/Text.h"

#include <algorithm>
#include <memory>
#include <stdexcept>

namespace Scenes {

using namespace Platform;

namespace {

constexpr const wchar_t* kFigure = L"Art/Models/Sample/figure.ao";
// Steps of the animation clock.
constexpr float kStep = 1.0f / 60;

template <class T> T& Component(const Game::AnimatedObject& object, const char* name)
{
    auto* component = dynamic_cast<T*>(object.GetComponent(name));
    if (component == nullptr) throw std::runtime_error(std::string("the figure has no ") + name);
    return *component;
}

// Moves the scene clock on and advances every component of the object (the animation
// controllers pose it, a trail records its rows from the clock).
void Advance(Game::AnimatedObject& object, Renderer::Scene& scene, float seconds)
{
    for (float done = 0; done + kStep / 2 < seconds; done += kStep) {
        scene.time.value += kStep;
        for (uint32_t c = 0; c < object.ComponentCount(); ++c)
            if (auto* component = dynamic_cast<Game::AnimatedComponent*>(&object.GetComponent(c)))
                component->Advance(kStep);
    }
}

// The graphics resources (meshes, materials, textures) follow the device while it lives.
struct GraphicsDevice {
    explicit GraphicsDevice(Device& device) { Resource::GetGraphicsResourceManager().OnDeviceCreated(device); }
    ~GraphicsDevice()
    {
        Resource::GetGraphicsResourceManager().OnDeviceDestroyed();
        Resource::CollectGarbage(0);
    }
    GraphicsDevice(const GraphicsDevice&) = delete;
    GraphicsDevice& operator=(const GraphicsDevice&) = delete;
};

}  // namespace

bool IsAnimScene(const std::string& name)
{
    return name == "anim-posed-character" || name == "anim-trail" || name == "anim-models";
}

namespace {

// The models stand in a row across the ground, facing the camera (-y), each in a place
// 100 wide (a model scaled past 2 in one as much wider), each posed by its clip; the
// camera looks down at the row's middle from in front and above, as the game's camera
// looks at its player. The picture is put together by post-processing, as the game's is
// (an outline's stencil marking must not cut the models out of it).
void DrawModels(Device& device, int frames, const std::vector<PosedModel>& models)
{
    if (models.empty()) throw std::runtime_error("anim-models needs at least one --model");
    const Game::AnimatedObjectTypeRegistration registration;
    const auto client = Animation::RegisterClientAnimatedObjectTypes();
    const GraphicsDevice graphics(device);
    LitScene lit(device, {.postProcessing = true, .box = false});
    Renderer::Scene& scene = lit.GetScene();
    std::vector<float> widths;
    float across = 0;
    for (const PosedModel& model : models) across += widths.emplace_back(100 * std::max(1.0f, model.scale / 2));
    std::vector<std::unique_ptr<Game::AnimatedObject>> objects;
    std::vector<Animation::AnimatedRender*> renders;
    float left = LitScene::kCentreX - across / 2;
    for (size_t i = 0; i < models.size(); ++i) {
        const PosedModel& model = models[i];
        const Game::AnimatedObjectTypeHandle type = Game::GetAnimatedObjectTypeResource(
            Platform::WideFromUtf8(model.path), Resource::GetDefaultResourceManager());
        auto& object = *objects.emplace_back(std::make_unique<Game::AnimatedObject>(Game::AsObjectType(type)));
        if (!model.animation.empty()) {
            auto& controller =
                Component<Game::AnimationController>(object, Game::AnimationControllerType::ComponentName);
            if (!controller.PlayByName(model.animation, 1.0f))
                throw std::runtime_error(model.path + " has no clip " + model.animation);
        }
        auto& render = Component<Animation::AnimatedRender>(object, Animation::ComponentNames::AnimatedRender);
        D3DXMATRIX size, place, world;
        D3DXMatrixScaling(&size, model.scale, model.scale, model.scale);
        D3DXMatrixTranslation(&place, left + widths[i] / 2, LitScene::kCentreY, 0);
        left += widths[i];
        D3DXMatrixMultiply(&world, &size, &place);
        render.SetWorldTransform(world);
        render.AddToScene(*scene.GeometryTree(), scene);
        if (model.outlined) render.SetOutline({1.0f, 0.0f, 0.0f, 1.0f});
        renders.push_back(&render);
    }
    // Each object's clock runs its own clip on to its time.
    for (size_t i = 0; i < models.size(); ++i) Advance(*objects[i], scene, models[i].seconds);
    lit.LookAt({LitScene::kCentreX, LitScene::kCentreY, -80}, {0, -across * 0.7f - 200, -across * 0.6f - 200});
    lit.WaitForPrograms();
    for (int frame = 0; frame < frames; ++frame) lit.DrawFrame(0);
    for (auto* render : renders) render->RemoveFromScene();
    if (device.Executor() && !Gl::LastShaderError(*device.Executor()).empty())
        throw std::runtime_error(Gl::LastShaderError(*device.Executor()));
}

}  // namespace

void DrawAnimScene(Device& device, const std::string& name, int frames, const std::vector<PosedModel>& models)
{
    if (name == "anim-models") return DrawModels(device, frames, models);
    const Game::AnimatedObjectTypeRegistration registration;
    const auto client = Animation::RegisterClientAnimatedObjectTypes();
    const GraphicsDevice graphics(device);
    LitScene lit(device, {.box = false});
    Renderer::Scene& scene = lit.GetScene();

    const Game::AnimatedObjectTypeHandle type =
        Game::GetAnimatedObjectTypeResource(kFigure, Resource::GetDefaultResourceManager());
    Game::AnimatedObject figure(Game::AsObjectType(type));
    auto& render = Component<Animation::AnimatedRender>(figure, Animation::ComponentNames::AnimatedRender);
    D3DXMATRIX place;
    D3DXMatrixTranslation(&place, LitScene::kCentreX, LitScene::kCentreY, 0);
    render.SetWorldTransform(place);
    render.AddToScene(*scene.GeometryTree(), scene);
    lit.LookAt({LitScene::kCentreX + 30, LitScene::kCentreY, -120}, {-270, -420, -300});

    if (name == "anim-trail") {
        // From the start of "Idle" the blade swings out and up; six rows a tenth of a
        // second apart are recorded, and the ribbon lingers long after them.
        const auto& groups = Component<Animation::BoneGroups>(figure, Animation::ComponentNames::BoneGroups);
        auto& trail = Component<Animation::BoneGroupTrail>(figure, Animation::ComponentNames::BoneGroupTrail);
        trail.Start(groups.Type().FindBoneGroup("blade"), 2.0f);
        Advance(figure, scene, 0.5f);
        if (!trail.HasTrail()) throw std::runtime_error("the figure's blade left no trail");
    } else {
        Advance(figure, scene, 0.5f);
    }

    lit.WaitForPrograms();
    for (int frame = 0; frame < frames; ++frame) lit.DrawFrame(0);
    render.RemoveFromScene();
    if (device.Executor() && !Gl::LastShaderError(*device.Executor()).empty())
        throw std::runtime_error(Gl::LastShaderError(*device.Executor()));
}

}  // namespace Scenes
