/*
 * Checks cameras and lights against positions, matrices and light lists worked out by hand. The
 * camera tests move a camera with Update and then read back its eye, its projected points, its
 * picking ray or its shakes. The light tests go further and join cameras, culling trees, lights
 * and draw calls: a camera's Update runs its two frustum queries, lights found visible attach
 * themselves to the meshes they reach, and lights that drop out of view take themselves off again.
 * The world has to outlive the cameras and queries that look into its trees. The number of free
 * light slots is shared by all draw calls, so the test that changes it puts it back.
 */
#include "renderer/Camera.h"
#include "BoxDrawCall.h"
#include "renderer/DrawCall.h"
#include "renderer/Light.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <stdexcept>
#include <vector>

namespace {

using namespace Renderer;
using Platform::D3DXMATRIX;
using Platform::D3DXVECTOR3;
using Platform::D3DXVECTOR4;

constexpr float kPi = std::numbers::pi_v<float>;

TEST(PerspectiveCamera, ShakesAddFadeAndFallOffWithDistance)
{
    const D3DXVECTOR3 offset{0, -500, -800};
    PerspectiveCamera camera(offset);
    camera.AddScreenShake(kPi / 2, 10, 5, {1, 0, 0}, 0, 0, false, false);
    camera.AddScreenShake(kPi / 2, 4, 2, {0, 1, 0}, 0, 0, true, false);
    // With the target at the origin the unshaken eye is exactly the offset, so the difference is
    // the sum of the shakes.
    auto shakenTarget = [&] { return camera.Eye() - offset; };
    camera.Update({0, 0, 0}, offset, 1);   // each shake starts at sin 0
    EXPECT_EQ(shakenTarget(), (D3DXVECTOR3{0, 0, 0}));
    camera.Update({0, 0, 0}, offset, 1);   // sin(pi/2): 10 along x; 4 faded by half along y
    EXPECT_NEAR(shakenTarget().x, 10, 1e-4);
    EXPECT_NEAR(shakenTarget().y, 2, 1e-4);
    // A shake is sampled before its time advances: the second update still draws the fading one at
    // 1 of its 2 seconds, 4 * (1 - 1/2) = 2, and then drops it at 2.
    EXPECT_EQ(camera.Shakes().size(), 1u);  // the fading one reached its end
    camera.Update({0, 0, 0}, offset, 1);
    EXPECT_NEAR(shakenTarget().x, 0, 1e-4);  // sin(pi)

    struct Case {
        float sourceX, duration;
        bool everywhere, enabled;
        // The expected amplitudes stay whole up to 500 units and reach nothing at 1000; between
        // them, 750 gives 10 * (1000 - 750) / 500 = 5. The everywhere flag bypasses the distance,
        // while a zero duration or disabled shakes add no entry.
        float amplitude;   // 0: not added
    } cases[] = {
        {0, 1, false, true, 10},    {500, 1, false, true, 10},  {750, 1, false, true, 5},
        {1000, 1, false, true, 0},  {1200, 1, false, true, 0},  {1200, 1, true, true, 10},
        {0, 0, false, true, 0},     {0, 1, false, false, 0},
    };
    for (const Case& c : cases) {
        PerspectiveCamera shaken(offset);
        shaken.SetShakeEnabled(c.enabled);
        // Must come before AddScreenShake, because the distance is applied once, when the shake is
        // added. The source sits at 100 + sourceX on the same y, so its distance is sourceX
        // itself.
        shaken.Update({100, 100, 0}, offset, 0);   // the listener
        shaken.AddScreenShake(1, 10, c.duration, {1, 0, 0}, 100 + c.sourceX, 100, false, c.everywhere);
        if (c.amplitude == 0) {
            EXPECT_TRUE(shaken.Shakes().empty()) << c.sourceX;
        } else {
            ASSERT_EQ(shaken.Shakes().size(), 1u) << c.sourceX;
            EXPECT_NEAR(shaken.Shakes()[0].amplitude, c.amplitude, 1e-4) << c.sourceX;
        }
    }
}

TEST(PerspectiveCamera, ViewOffsetPutsThePictureBesideAPanel)
{
    PerspectiveCamera camera({0, -600, -900});
    camera.SetViewport(800, 600);
    camera.Update({1000, 2000, 0}, {0, -600, -900}, 0);
    auto centre = camera.WorldToScreen({1000, 2000, 0});
    EXPECT_NEAR(centre.x, 400, 1e-2);
    EXPECT_NEAR(centre.y, 300, 1e-2);
    // A picture that starts at column 0 and fills the whole width of 800 needs neither shift nor
    // scaling.
    camera.SetViewOffset(0, 800);
    D3DXMATRIX identity;
    Platform::D3DXMatrixIdentity(&identity);
    EXPECT_EQ(camera.ViewOffsetMatrix(), identity);
    camera.SetViewOffset(200, 600);
    centre = camera.WorldToScreen({1000, 2000, 0});
    EXPECT_NEAR(centre.x, 500, 1e-2);   // the middle of columns 200..800
    EXPECT_NEAR(centre.y, 300, 1e-2);
    // The up vector is the view's second column; the position parameter the eye.
    EXPECT_EQ(camera.position.value.y, 1400);
    // The view direction is (0, 600, 900) over its length 1081.7, and up on the ground is -z. The
    // perpendicular up vector therefore has z = -600 / 1081.7, about -0.555.
    EXPECT_NEAR(camera.upVector.value.z, -std::sqrt(600.0f * 600 / (600 * 600 + 900 * 900)), 1e-4);
    // The picking ray through the middle of the screen passes through the target.
    PerspectiveCamera plain({0, -600, -900});
    plain.SetViewport(800, 600);
    plain.Update({1000, 2000, 0}, {0, -600, -900}, 0);
    const auto [origin, direction] = plain.ScreenToWorldRay(400, 300);
    // Solves origin.z + direction.z * t = 0 for the ground plane, so the direction need not have
    // unit length.
    const float t = -origin.z / direction.z;
    EXPECT_NEAR(origin.x + direction.x * t, 1000, 1e-2);
    EXPECT_NEAR(origin.y + direction.y * t, 2000, 1e-2);
}

struct Bones : BoneFollowingCamera::BoneSource {
    D3DXMATRIX BoneTransform(uint32_t bone) const override
    {
        D3DXMATRIX m;
        // There is no rotation, so the bone's axes are the object's axes; bone 1 stands at (10,
        // 20, 30).
        Platform::D3DXMatrixTranslation(&m, 10.0f * float(bone), 20, 30);
        return m;
    }
};
struct Placement : BoneFollowingCamera::WorldSource {
    D3DXMATRIX WorldTransform() const override
    {
        D3DXMATRIX m;
        Platform::D3DXMatrixRotationZ(&m, kPi / 2);   // turns +x to +y, +y to -x
        return m;
    }
};

TEST(BoneFollowingCamera, LooksOutOfTheBone)
{
    Bones bones;
    Placement placement;
    BoneFollowingCamera camera(&bones, &placement, 1, 640, 480);
    // The bone at (10, 20, 30) turned by the placement: (-20, 10, 30), looking along -x.
    EXPECT_NEAR(camera.position.value.x, -20, 1e-3);
    EXPECT_NEAR(camera.position.value.y, 10, 1e-3);
    EXPECT_NEAR(camera.position.value.z, 30, 1e-3);
    // The camera looks along the bone's +y, which the placement turns to -x. A point 100 units
    // ahead of the eye must land in the middle of the 640 x 480 picture.
    const auto ahead = camera.WorldToScreen({-120, 10, 30});
    EXPECT_NEAR(ahead.x, 320, 1e-2);
    EXPECT_NEAR(ahead.y, 240, 1e-2);
    EXPECT_NEAR(camera.upVector.value.z, -1, 1e-5);
    for (const bool controller : {false, true}) {
        try {
            // Leaves out one component per pass: first the bones, then the placement. The
            // constructor has to throw for either.
            BoneFollowingCamera missing(controller ? &bones : nullptr, controller ? nullptr : &placement, 0, 4, 3);
            ADD_FAILURE();
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "BoneFollowingCamera: animated object doesn't have the required components.");
        }
    }
}

// By identity: equivalent draw calls compare equal in the list's order.
size_t Holds(const RenderList::Entries& entries, const DrawCall& d)
{
    // Counting rather than finding also exposes a draw call that was entered twice.
    return size_t(std::count_if(entries.begin(), entries.end(), [&](const auto& e) { return e.first == &d; }));
}

// A draw call with a box on the ground.
using RendererTest::BoxDrawCall;

// Members are destroyed in reverse order, so the meshes go while the trees they are attached to
// and the layout they were built from still exist.
struct World {
    FragmentSet layout{"Mesh"};
    CullingQuadtree geometry{100, 0, 0, 4000, 4000};
    CullingQuadtree lights{250, 0, 0, 4000, 4000};
    std::vector<std::unique_ptr<BoxDrawCall>> meshes;
    BoxDrawCall& Add(float x, float y)
    {
        meshes.push_back(std::make_unique<BoxDrawCall>(layout, x, y));
        meshes.back()->Attach(geometry);
        // The reference survives later calls: the vector may move its pointers, but not the meshes
        // they own.
        return *meshes.back();
    }
};

TEST(Camera, SeesDrawCallsAndLightsThatLightWhatTheySee)
{
    World world;
    BoxDrawCall& seen = world.Add(1000, 1000);
    BoxDrawCall& far = world.Add(3500, 3500);
    std::vector<std::unique_ptr<PointLight>> lights;
    for (int i = 0; i < 5; ++i) {   // five point lights around `seen`, of radius 300 .. 700
        // The last light is both the strongest, with radius 700, and the one that casts shadows,
        // so it stays on the mesh in both slot settings below.
        lights.push_back(std::make_unique<PointLight>(D3DXVECTOR3{1000 + 10.0f * i, 1000, -50},
                                                      D3DXVECTOR3{1, 1, 1}, 300 + 100.0f * i, i == 4));
        lights.back()->Attach(world.lights);
    }
    PerspectiveCamera camera({0, -600, -900});
    // The first query walks the geometry tree and the second the light tree; the camera takes
    // ownership of both.
    camera.SetFrustums(std::make_unique<FrustumQuery>(world.geometry, nullptr),
                       std::make_unique<FrustumQuery>(world.lights, nullptr));
    camera.SetViewport(800, 600);
    camera.Update({1000, 1000, 0}, {0, -600, -900}, 0);

    EXPECT_EQ(Holds(camera.GetRenderList().GetEntries(), seen), 1u);
    EXPECT_EQ(Holds(camera.GetRenderList().GetEntries(), far), 0u);
    EXPECT_EQ(camera.VisibleLightCount(), 5);
    EXPECT_EQ(camera.VisibleShadowLights(), (std::vector<Light*>{lights[4].get()}));
    // Four slots without a sun: the four strongest; the shadow caster's list holds the mesh.
    ASSERT_EQ(seen.LightCount(), 4);
    // Five lights compete for four slots, and the one with radius 300 loses.
    for (int i = 0; i < 4; ++i) EXPECT_NE(seen.LightAt(i), lights[0].get());
    EXPECT_EQ(Holds(lights[4]->GetRenderList()->GetEntries(), seen), 1u);

    // Looking away: the lights stop culling and take themselves off the mesh.
    camera.Update({3500, 3500, 0}, {0, -600, -900}, 0);
    EXPECT_EQ(Holds(camera.GetRenderList().GetEntries(), seen), 0u);
    EXPECT_EQ(Holds(camera.GetRenderList().GetEntries(), far), 1u);
    EXPECT_EQ(seen.LightCount(), 0);
    EXPECT_TRUE(camera.VisibleShadowLights().empty());
    EXPECT_TRUE(lights[4]->GetRenderList()->GetEntries().empty());
    // A light that is out of view gives up its own culling query.
    EXPECT_EQ(lights[0]->Query(), nullptr);

    // With the sun's slot taken, three: the three strongest of the five.
    SetFreeLightSlots(3);
    camera.Update({1000, 1000, 0}, {0, -600, -900}, 0);
    ASSERT_EQ(seen.LightCount(), 3);
    std::vector<const Light*> held{seen.LightAt(0), seen.LightAt(1), seen.LightAt(2)};
    EXPECT_EQ(held, (std::vector<const Light*>{lights[4].get(), lights[3].get(), lights[2].get()}));
    // The setting is global; left at 3 it would change the light counts in later tests.
    SetFreeLightSlots(4);

    auto [geometry, lightQuery] = camera.TakeFrustums();
    EXPECT_EQ(geometry->Observer(), nullptr);
    // With the light query gone nothing reports lights as visible any more, so none may remain on
    // the mesh.
    lightQuery.reset();
    EXPECT_EQ(seen.LightCount(), 0);
    for (auto& light : lights) light->Detach();
}

TEST(Lights, SpotUpCandidatesAndMatrices)
{
    struct Case {
        D3DXVECTOR3 direction, up;
    } cases[] = {
        {{1, 1, 0}, {1, 0, 0}}, {{-1, -1, 0}, {1, 0, 0}}, {{1.02f, 0.99f, 0.01f}, {1, 0, 0}},
        {{0, 0, 1}, {1, 1, 0}}, {{0.7071f, 0.7071f, 0}, {1, 1, 0}},
    };
    // An up vector parallel to the view direction gives no usable basis. The usual candidate (1,
    // 1, 0) therefore gives way to (1, 0, 0) when the direction's components lie close to (1, 1,
    // 0) or its negative.
    for (const Case& c : cases) EXPECT_EQ(SpotLight::UpCandidate(c.direction), c.up) << c.direction.x;

    // A spot light's culling box holds its cone; moving it moves its node.
    World world;
    SpotLight spot({1000, 1000, -300}, {0, 0, 1}, {1, 1, 1}, 400, 0.3f, 0.5f, true);
    // The w components carry the scalars: cosine of the inner angle with the position, cosine of
    // the outer angle with the direction, range with the colour.
    EXPECT_NEAR(spot.position.value.w, std::cos(0.3f), 1e-6);
    EXPECT_NEAR(spot.direction.value.w, std::cos(0.5f), 1e-6);
    EXPECT_EQ(spot.colour.value.w, 400);
    EXPECT_NEAR(spot.box.values[5], 100, 1e-2);   // the far plane at range 400 below the light
    spot.Attach(world.lights);
    const CellRange before = spot.range;
    spot.Set({3000, 1000, -300}, {0, 0, 1}, {1, 1, 1}, 400, 0.3f, 0.5f);
    // The light moves 2000 units along x, eight cells of 250, so Set has to register it anew
    // without a Detach and Attach by the caller.
    EXPECT_NE(spot.range, before);
    EXPECT_EQ(spot.range, world.lights.RangeOf(spot.box));
    spot.Detach();

    // Under LIGHT1 the light's shadow-pass pairs leave the scene list with SetShadowMap.
    SceneParameterList scene{{98, &spot.matrices}, {12, nullptr}, {99, &spot.position}};
    spot.SetShadowMap(scene, nullptr, 1);
    EXPECT_EQ(scene, (SceneParameterList{{12, nullptr}}));
    EXPECT_EQ(spot.shadowMap.sampler.filter, 1u);
    EXPECT_EQ(spot.shadowMap.sampler.addressU, 3u);
}

TEST(Lights, FittedShadowBoxTakesTheCameraEdges)
{
    PerspectiveCamera camera({0, -600, -900});
    camera.SetViewport(800, 600);
    camera.Update({1000, 1000, 0}, {0, -600, -900}, 0);
    Frustum view;
    view.Build(Multiply(camera.View(), camera.Projection()));
    struct Case {
        float near, far, extension;
    } cases[] = {{0, 1, 0}, {1, 0, 0}, {0, 1, 500}, {0.25f, 0.75f, 0}};
    for (const Case& c : cases) {
        DirectionalLight sun(true, {1, 1, 1}, {0.3f, 0.2f, 1}, c.near, c.far, c.extension);
        sun.FitShadowMap(view);
        // Every edge point between the fractions lands in the map, some on each border.
        float low[3] = {1e9f, 1e9f, 1e9f}, high[3] = {-1e9f, -1e9f, -1e9f};
        for (size_t k = 0; k < 4; ++k)
            for (const float t : {c.near, c.far}) {
                const auto& corners = view.Corners();
                // Even corners are near and odd ones far, so the fractions count from the far end:
                // 0 is the far corner, 1 the near one, and 0.25 a quarter of the way back from the
                // far one.
                const D3DXVECTOR3 p = corners[2 * k + 1] + (corners[2 * k] - corners[2 * k + 1]) * t;
                D3DXVECTOR4 q;
                Platform::D3DXVec3Transform(&q, &p, &sun.matrices.value);
                const float v[3] = {q.x / q.w, q.y / q.w, q.z / q.w};
                for (int a = 0; a < 3; ++a) {
                    low[a] = std::min(low[a], v[a]);
                    high[a] = std::max(high[a], v[a]);
                }
            }
        // Reaching both -1 and 1 shows a tight fit: a box too large would stop short, and one too
        // small would push points past the border.
        EXPECT_NEAR(low[0], -1, 1e-3);
        EXPECT_NEAR(high[0], 1, 1e-3);
        EXPECT_NEAR(low[1], -1, 1e-3);
        EXPECT_NEAR(high[1], 1, 1e-3);
        EXPECT_NEAR(high[2], 1, 1e-3);
        // The box reaches back towards the light by the extension: depth 0 lies that far before.
        EXPECT_GE(low[2], -1e-4);
        // Without an extension the nearest edge point lies at depth 0; with 500 the box starts
        // earlier, which moves that point deeper into the range.
        EXPECT_EQ(low[2] > 0.01f, c.extension > 0) << c.extension;
    }
}

}  // namespace
