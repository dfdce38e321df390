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
#include "objects/types/ObjectInstance.h"
#include "platform/gfx/gl/GlExecutor.h"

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

bool IsAnimScene(const std::string& name) { return name == "anim-posed-character" || name == "anim-trail"; }

void DrawAnimScene(Device& device, const std::string& name, int frames)
{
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
