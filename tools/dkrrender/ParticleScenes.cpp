// The particle fixture scenes: an effect read from its text, run on fixed points near the
// lit box and drawn by the renderer's frame with the content's particle programs.
#include "ParticleScenes.h"

#include "LitScene.h"

#include "Resource/GraphicsResourceManager.h"
#include "animation/GraphicsResources.h"
#include "animation/ParticleDraw.h"
#include "animation/ParticleEffect.h"
#include "app/Random.h"
#include "platform/gfx/gl/GlExecutor.h"

#include <cstring>
#include <sstream>
#include <stdexcept>

namespace Scenes {

using Platform::D3DXVECTOR3;

namespace {

struct ParticleScene {
    const char* name;
    const wchar_t* shape;
    const wchar_t* blend;
    // The emitter's source points (world space; up is -z).
    std::vector<D3DXVECTOR3> points;
    // Speed along the emission direction and upwards, the cone, the rate and the colour.
    float along, up, cone, rate;
    const wchar_t* colour;
    const wchar_t* opacity = L"0.9 1 1 1 1 0.8 0";
};

constexpr float X = LitScene::kCentreX, Y = LitScene::kCentreY, Top = -LitScene::kBoxEdge;

const ParticleScene kScenes[] = {
    // A fountain from the box's top towards the sky.
    {"particles-point", L"PointEmitter", L"AlphaBlend", {{X, Y, Top - 5}, {X, Y, Top - 200}}, 170, 0, 0.35f, 120,
     L"ffffb040"},
    // A V in the air over the box, across the view, rising slowly.
    {"particles-line", L"LineEmitter", L"AlphaBlend", {{X - 180, Y + 120, Top - 40}, {X, Y, Top - 150},
                                                       {X + 180, Y - 120, Top - 40}},
     5, 30, 0, 200, L"ff40e0ff"},
    // A shell round a point above the box, drifting outwards.
    {"particles-sphere", L"SphereEmitter", L"AlphaBlend", {{X, Y, Top - 110}, {X + 90, Y, Top - 110}}, 15, 0, 0,
     240, L"ffff6080"},
    // A ring above the top, rising.
    {"particles-circle", L"CircleEmitter", L"AlphaBlend", {{X + 110, Y, Top - 20}, {X, Y, Top - 20}, {X, Y + 110, Top - 20}},
     0, 50, 0, 150, L"ffa0ff60"},
    // The space over the top, drifting towards +x.
    {"particles-box", L"AxisAlignedBoxEmitter", L"AlphaBlend", {{X - 90, Y - 90, Top - 200}, {X + 90, Y + 90, Top - 10}},
     20, 0, 0.2f, 200, L"ffffffff"},
    // A column standing on the box's top.
    {"particles-cylinder", L"CylinderEmitter", L"AlphaBlend", {{X, Y, Top - 5}, {X + 70, Y, Top - 200}}, 10, 15, 0,
     220, L"ffffd040"},
    // The same shell in each blend type.
    {"particles-alphatest", L"SphereEmitter", L"AlphaTest", {{X, Y, Top - 110}, {X + 90, Y, Top - 110}}, 15, 0, 0,
     240, L"ffff8020", L"1 1 1 1 1 1 1"},
    {"particles-alphablend", L"SphereEmitter", L"AlphaBlend", {{X, Y, Top - 110}, {X + 90, Y, Top - 110}}, 15, 0, 0,
     240, L"ff4080ff", L"0.5 0.5 0.5 0.5 0.5 0.5 0.5"},
    {"particles-additive", L"SphereEmitter", L"AdditiveBlend", {{X, Y, Top - 110}, {X + 90, Y, Top - 110}}, 15, 0, 0,
     240, L"ff30ff50"},
    {"particles-multiplicative", L"SphereEmitter", L"Multiplicitive", {{X, Y, Top - 110}, {X + 90, Y, Top - 110}}, 15,
     0, 0, 240, L"ffff2020"},
    {"particles-subtractive", L"SphereEmitter", L"Subtractive", {{X, Y, Top - 110}, {X + 90, Y, Top - 110}}, 15, 0, 0,
     240, L"ffffffff"},
};

const ParticleScene* Find(const std::string& name)
{
    for (const ParticleScene& scene : kScenes)
        if (name == scene.name) return &scene;
    return nullptr;
}

// The effect's text: a one-second life, a steady rate, sizes growing a little.
std::wstring EffectText(const ParticleScene& s)
{
    const auto seven = [](float value) {
        std::wostringstream out;
        for (int i = 0; i < 7; ++i) out << (i ? L" " : L"") << value;
        return out.str();
    };
    std::wstring colour;
    for (int i = 0; i < 7; ++i) colour += (i ? L" " : L"") + std::wstring(s.colour);
    return L"1\r\n{\r\n" + std::wstring(s.shape) + L" \"Art/Textures/Particles/spark.dds\"\r\nblend_type " + s.blend +
           L"\r\nscatter_cone_size " + std::to_wstring(s.cone) + L"\r\nparticle_duration 1\r\nis_infinite 1\r\n" +
           L"particles_per_second " + seven(s.rate) + L"\r\nopacity " + s.opacity + L"\r\nvelocity_along " +
           seven(s.along) + L"\r\nvelocity_along_variance 0.2\r\nvelocity_up " + seven(s.up) +
           L"\r\nvelocity_up_variance 0.2\r\nscale 14 15 16 17 18 19 20\r\nscale_variance 2\r\n"
           L"rotation_speed 1 1 1 1 1 1 1\r\nrotation_speed_variance 0.5\r\nemitter_duration 0\r\ncolour " +
           colour + L"\r\n}\r\n";
}

// The particle buffers and the texture follow the device through the graphics resource
// manager for as long as the scene draws.
class GraphicsResources {
public:
    explicit GraphicsResources(Platform::Device& device)
    {
        Resource::GetGraphicsResourceManager().OnDeviceCreated(device);
        Resource::GetGraphicsResourceManager().OnDeviceReset(device);
    }
    ~GraphicsResources()
    {
        Resource::GetGraphicsResourceManager().OnDeviceLost();
        Resource::GetGraphicsResourceManager().OnDeviceDestroyed();
    }
};

}  // namespace

const std::vector<std::string>& ParticleSceneNames()
{
    static const std::vector<std::string> names = [] {
        std::vector<std::string> out;
        for (const ParticleScene& scene : kScenes) out.emplace_back(scene.name);
        return out;
    }();
    return names;
}

bool IsParticleScene(const std::string& name) { return Find(name) != nullptr; }

void DrawParticleScene(Platform::Device& device, const std::string& name, int frames)
{
    const ParticleScene* s = Find(name);
    if (s == nullptr) throw std::runtime_error("no particle scene " + name);
    LitScene scene(device, {});
    GraphicsResources resources(device);
    std::wistringstream text(EffectText(*s));
    const std::wstring path = L"Metadata/Particles/" + std::wstring(s->name, s->name + std::strlen(s->name)) + L".pet";
    auto* loaded = new Animation::ParticleEffect(
        path, nullptr, Animation::ReadParticleEffect(text, path, [](const std::wstring& texture) {
            return Animation::GetTexture(texture);
        }));
    const Resource::Handle<Animation::ParticleEffect> effect(loaded);
    // A fixed start for the generator and fixed steps make the same particles every run.
    Utility::SetRandomState(60);
    auto instance = Animation::CreateParticleEffectInstance(effect, s->points, nullptr);
    Platform::D3DXMATRIX identity;
    Platform::D3DXMatrixIdentity(&identity);
    for (int step = 0; step < 45; ++step) Animation::UpdateParticleEffect(*instance, s->points, identity, 1.0f / 30);
    std::vector<std::unique_ptr<Renderer::DrawCall>> drawCalls;
    const std::array<float, 6> bounds{X - 300, Y - 300, Top - 400, X + 300, Y + 300, 10};
    Animation::CreateParticleDrawCalls(*instance, *scene.GetScene().GeometryTree(), bounds, drawCalls);
    scene.WaitForPrograms();
    for (int frame = 0; frame < frames; ++frame) scene.DrawFrame(0);
    if (device.Executor() && !Platform::Gl::LastShaderError(*device.Executor()).empty())
        throw std::runtime_error(Platform::Gl::LastShaderError(*device.Executor()));
    drawCalls.clear();
}

}  // namespace Scenes
