/*
 * Checks how a scene keeps its shader parameter list, when it activates its world, and how it
 * shares out shadow maps and light slots. The world is active only while both a world and a device
 * are there, so the tests bring these in different orders and read a log of the calls the world
 * received. Lights, sun and camera are handed over by reference or pointer and are taken out again
 * before they go. The free light slots and the shader program store live outside the scene, so the
 * last test puts them back after each case.
 */
#include "renderer/Scene.h"

#include "BoxDrawCall.h"
#include "renderer/DrawCall.h"
#include "shaders/InstanceBufferPool.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace Renderer;
using Platform::D3DXVECTOR3;

// Keeps the order of the list and any repeats, so a parameter appended twice makes a comparison
// fail.
std::vector<ShaderParameterId> Ids(const Scene& scene)
{
    std::vector<ShaderParameterId> ids;
    for (const auto& [id, parameter] : scene.Parameters()) ids.push_back(id);
    return ids;
}

TEST(Scene, ParameterListFogAndIrradiance)
{
    Scene scene;
    // The parameters a new scene has. Optional ones are appended behind them, so the order below
    // is part of what is checked.
    const std::vector<ShaderParameterId> base{107, 108, 91, 112, 115, 133, 134, 135, 136};
    EXPECT_EQ(Ids(scene), base);

    scene.SetFog(0.1f, 0.2f, 0.3f, 100, 900);
    scene.SetFog(0.4f, 0.5f, 0.6f, 200, 800);   // appended once, values replaced
    auto withFog = base;
    withFog.insert(withFog.end(), {113, 114});
    EXPECT_EQ(Ids(scene), withFog);
    EXPECT_EQ(scene.fogValues.value.x, 200);
    scene.ClearFog();
    // Clearing without fog has to leave the list alone and not remove anything else.
    scene.ClearFog();
    EXPECT_EQ(Ids(scene), base);
    EXPECT_EQ(scene.fogEnable.value, 0);

    Resource::ResourceManager manager;
    // The manager takes ownership; the plain pointer is only used to make a handle.
    auto* texture = manager.Add(std::make_unique<Resource::TextureResource>(L"Art/Cube.dds", &manager));
    Resource::Handle<Resource::TextureResource> cube(texture);
    // An empty diffuse handle adds no 105 and leaves its flag at 0; the specular cube brings 109
    // and 106.
    scene.SetIrradianceCubes({}, cube, 0.5f, 2);
    auto withSpecular = base;
    withSpecular.insert(withSpecular.end(), {109, 106});
    EXPECT_EQ(Ids(scene), withSpecular);
    EXPECT_EQ(scene.diffuseCubeEnabled.value, 0);
    EXPECT_EQ(scene.specularCubeEnabled.value, 1);
    // The specular parameters are listed already and keep their places, so the diffuse one lands
    // at the end although it comes first in the call.
    scene.SetIrradianceCubes(cube, cube, 1, 1);
    withSpecular.push_back(105);
    EXPECT_EQ(Ids(scene), withSpecular);
    // Takes the texture away from the scene as well: manager is declared after scene and is
    // destroyed before it.
    scene.SetIrradianceCubes({}, {}, 0, 0);
    EXPECT_EQ(Ids(scene), base);
}

using RendererTest::BoxDrawCall;

// A world of 4000 x 4000 render units that puts one draw call in the middle.
struct TestWorld : SceneWorld {
    std::pair<float, float> GetMaxExtent() const override { return {4000, 4000}; }
    std::pair<float, float> GetMinExtent() const override { return {0, 0}; }
    // 4000 / 250 gives 16 cells along each side.
    float GetCellSize() const override { return 250; }
    void Prepare(Platform::Device&) override { calls += "prepare "; }
    void Release() override { calls += "release "; }
    // The mesh joins the geometry tree only while the world is active, and Deactivate takes it out
    // before the trees can go away.
    void Activate(CullingQuadtree& geometry, CullingQuadtree&, Scene&) override
    {
        calls += "activate ";
        mesh.Attach(geometry);
    }
    void Deactivate(CullingQuadtree&, CullingQuadtree&, Scene&) override
    {
        calls += "deactivate ";
        mesh.Detach();
    }
    // Declared before mesh, whose constructor takes it: members are built in this order.
    FragmentSet layout{"Mesh"};
    BoxDrawCall mesh{layout, 2000, 2000};
    std::string calls;
};

TEST(Scene, WorldActivationFollowsTheDevice)
{
    Platform::Device device;
    TestWorld world;
    PerspectiveCamera camera({0, -600, -900});
    camera.SetViewport(800, 600);
    camera.Update({2000, 2000, 0}, {0, -600, -900}, 0);
    Scene scene;
    scene.SetCamera(&camera);
    EXPECT_EQ(Ids(scene).back(), 103);
    scene.SetWorld(&world);
    // The trees exist as soon as a world is set, even with no device; only activation waits for
    // one.
    EXPECT_NE(scene.GeometryTree(), nullptr);
    EXPECT_EQ(scene.LightTree()->CellSize(), 250);
    EXPECT_FALSE(scene.WorldActive());
    EXPECT_EQ(camera.GeometryFrustum(), nullptr);   // no device yet

    scene.OnDeviceReset(device);
    EXPECT_TRUE(scene.WorldActive());
    ASSERT_NE(camera.GeometryFrustum(), nullptr);
    // Activation hands the camera its frustum but the list is filled by Update, hence the same
    // update once more.
    camera.Update({2000, 2000, 0}, {0, -600, -900}, 0);
    EXPECT_EQ(camera.GetRenderList().GetEntries().size(), 1u);

    scene.OnDeviceLost();
    EXPECT_FALSE(scene.WorldActive());
    EXPECT_EQ(camera.GeometryFrustum(), nullptr);
    EXPECT_TRUE(camera.GetRenderList().GetEntries().empty());
    scene.OnDeviceReset(device);
    // Removing the world while the device is there has to deactivate and release it too, not only
    // drop the trees.
    scene.SetWorld(nullptr);
    EXPECT_EQ(scene.GeometryTree(), nullptr);
    EXPECT_EQ(camera.GeometryFrustum(), nullptr);
    scene.SetWorld(&world);
    EXPECT_NE(camera.GeometryFrustum(), nullptr);
    // Three activations: two from device resets and one from setting the world with the device
    // present. Two are closed, by the lost device and by the removed world; the last is still open
    // here.
    EXPECT_EQ(world.calls, "prepare activate deactivate release prepare activate deactivate release prepare activate ");
    scene.SetCamera(nullptr);
    EXPECT_EQ(Ids(scene).back(), 136);
    scene.SetWorld(nullptr);
}

TEST(Scene, ShadowLightsSunSlotsAndStalePrograms)
{
    // There are four maps, and map 3 is the sun's. Five casters fill 0 to 3 without a sun but only
    // 0 to 2 with one, even a sun that casts no shadow. With a single caster the sun still takes
    // map 3 and leaves a gap at 1 and 2.
    struct Case {
        bool sun, sunShadows;
        size_t spotCasters;
        std::vector<uint32_t> maps;   // the shadow map of each collected light, in order
    } cases[] = {
        {false, false, 5, {0, 1, 2, 3}},
        {true, true, 5, {0, 1, 2, 3}},   // the sun last, on map 3
        {true, false, 5, {0, 1, 2}},
        {true, true, 1, {0, 3}},
    };
    for (const Case& c : cases) {
        Platform::Device device;
        TestWorld world;
        PerspectiveCamera camera({0, -600, -900});
        camera.SetViewport(800, 600);
        DirectionalLight sun(c.sunShadows, {1, 1, 1}, {0.2f, 0.3f, 1}, 0, 1, 0);
        // A library with a device and one description: its lit program's name tells
        // which scene sets its last composition took.
        ShaderProgramLibrary library;
        Platform::D3DCAPS9 caps;
        device.GetDeviceCaps(&caps);
        library.BuildAll(device, caps);
        ShaderProgramDescription& description = library.AddDescription(1, 1, FragmentSet("Mesh"), {});
        const auto litName = [&] { return description.programs[ShaderProgramDescription::Lit]->Definition().name; };
        // The sun's fragment set comes between the mesh and the lighting part, so the name shows
        // whether it was composed in.
        const std::string withSun = "Mesh_" + sun.Feature().GetFragmentSet().name + "_lighting";
        Scene scene;
        scene.programLibrary = &library;
        scene.SetCamera(&camera);
        scene.SetWorld(&world);
        std::vector<std::unique_ptr<PointLight>> lights;
        for (size_t i = 0; i < 5; ++i) {
            // All five stand within 10 units of the mesh in x, more lights than it can take. The
            // first spotCasters of them cast shadows.
            lights.push_back(std::make_unique<PointLight>(D3DXVECTOR3{1990 + 5.0f * float(i), 2000, -50},
                                                          D3DXVECTOR3{1, 1, 1}, 100 + 10.0f * float(i),
                                                          i < c.spotCasters));
            scene.AddDrawable(*lights.back());
            scene.AddDrawable(*lights.back());   // twice: registered once
        }
        if (c.sun) {
            scene.SetDirectionalLight(&sun);
            EXPECT_TRUE(scene.ProgramsStale());   // the world is not active yet
            EXPECT_EQ(litName(), "Mesh_lighting");
            EXPECT_EQ(Ids(scene).back(), LIGHT3);
        }
        InstanceBufferPool pool;
        scene.OnDeviceReset(device, &pool);
        EXPECT_EQ(litName(), c.sun ? withSun : "Mesh_lighting");
        EXPECT_FALSE(scene.ProgramsStale());
        camera.Update({2000, 2000, 0}, {0, -600, -900}, 0);
        // The pool reaches the camera's list and the casters' lists, and leaves with the device.
        std::vector<RenderList*> lists{&camera.GetRenderList()};
        // A light that casts no shadow has no render list. With five casters and a casting sun the
        // count is 1 + 5 + 1 = 7.
        for (auto& light : lights)
            if (light->GetRenderList() != nullptr) lists.push_back(light->GetRenderList());
        if (c.sun && sun.GetRenderList() != nullptr) lists.push_back(sun.GetRenderList());
        EXPECT_EQ(lists.size(), 1 + c.spotCasters + (c.sun && c.sunShadows ? 1 : 0));
        EXPECT_EQ(camera.instancePool, &pool);
        for (RenderList* list : lists) EXPECT_EQ(list->Pool(), &pool);
        scene.OnDeviceLost();
        EXPECT_EQ(camera.instancePool, nullptr);
        for (RenderList* list : lists) EXPECT_EQ(list->Pool(), nullptr);
        // The lost device also emptied what the camera saw, so it is reset and updated again
        // before lights are collected.
        scene.OnDeviceReset(device, &pool);
        camera.Update({2000, 2000, 0}, {0, -600, -900}, 0);

        std::vector<std::pair<Light*, uint32_t>> collected;
        scene.CollectShadowLights(collected);
        std::vector<uint32_t> maps;
        for (size_t i = 0; i < collected.size(); ++i) {
            maps.push_back(collected[i].second);
            if (collected[i].first == &sun) {
                EXPECT_EQ(collected[i].second, 3u);
            } else {
                // Point lights keep the camera's order, and as the sun is collected last the index
                // i fits both lists.
                EXPECT_EQ(collected[i].first, camera.VisibleShadowLights()[i]);
            }
        }
        EXPECT_EQ(maps, c.maps);
        // Three point lights on the mesh with the sun, four without.
        EXPECT_EQ(world.mesh.LightCount(), c.sun ? 3 : 4);
        // The sun uses one of the four slots whether or not it casts a shadow.
        EXPECT_EQ(FreeLightSlots(), c.sun ? 3 : 4);

        if (c.sun) {
            scene.SetDirectionalLight(nullptr);   // while active: programs rebuilt at once
            EXPECT_EQ(litName(), "Mesh_lighting");
            EXPECT_TRUE(library.SceneSets().empty());
            EXPECT_EQ(FreeLightSlots(), 4);
            EXPECT_EQ(Ids(scene).back(), 103);
        }
        for (auto& light : lights) {
            // lights is declared after scene and is destroyed first, so each light has to leave
            // its tree here. One removal is enough for a light added twice.
            scene.RemoveDrawable(*light);
            EXPECT_EQ(light->tree, nullptr);
        }
        scene.SetCamera(nullptr);
        scene.SetWorld(nullptr);
        SetFreeLightSlots(4);
        library.ReleaseAll();
        // The store is shared between cases, so it gives up its programs while this case's device
        // still exists.
        ShaderProgramStore().OnDeviceDestroyed();
    }
}

}  // namespace
