// Animated objects in a scene: the draw calls of skinned and fixed meshes, effects and
// the outline, mirrored transforms, bounds, attachments, the change wrapper, lights,
// bone groups and trails, all read from "aoc" files and checked on the draw calls made.
#include "animation/AnimatedRender.h"
#include "animation/AnimatedTypeFixture.h"
#include "animation/BoneGroupTrail.h"
#include "animation/BoneGroups.h"
#include "animation/ClientAnimationController.h"
#include "animation/FixedMesh.h"
#include "animation/GraphicsResources.h"
#include "animation/Lights.h"
#include "animation/ParticleEffects.h"
#include "animation/SkinMesh.h"
#include "objects/vork/AnimatedVisualHooks.h"
#include "Mesh/MeshWriters.h"
#include "objects/AttachedAnimatedObject.h"
#include "platform/Bytes.h"
#include "platform/gfx/D3DXTexture.h"
#include "renderer/DrawCalls.h"
#include "renderer/ProgramFixtures.h"
#include "shaders/EffectFeatureRegistry.h"
#include "renderer/Wrappers.h"

#include "ParticleTestSupport.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <sstream>

using namespace Animation;
using namespace TestSupport;
using Platform::D3DXMATRIX;

namespace {

// Builds animated objects from generated files, puts them into a scene and checks the draw calls,
// lights, particles and trails that result. AnimatedScene owns the device, the scene, the quadtree
// and the lists that keep types and objects alive; its Make writes the files, loads the type and
// creates the object, and tests then fetch components by name. AddToScene creates the draw calls
// and RemoveFromScene drops them, so most tests compare the state around those two calls.
// Particles and Trails extend the scene with effect files and ribbon objects. Objects and types
// must be released before the device is reported destroyed.
D3DXMATRIX Translation(float x, float y, float z)
{
    D3DXMATRIX m;
    Platform::D3DXMatrixTranslation(&m, x, y, z);
    return m;
}

class AnimatedScene : public ::testing::Test, public AnimatedTypeFixture {
protected:
    // The device is announced before any file is written or loaded, so that resources loaded later
    // find it.
    AnimatedScene()
    {
        // Resources other tests left parked would be read from their folders by the device.
        Resource::CollectGarbage(0);
        // The destructor doesn't run for an object whose constructor throws, so the device
        // registration has to be undone here. Otherwise the global manager would keep a device
        // that is gone.
        try {
            Resource::GetGraphicsResourceManager().OnDeviceCreated(device_);
        } catch (...) {
            Resource::GetGraphicsResourceManager().OnDeviceDestroyed();
            // Rethrown so that the test fails with the first error and doesn't go on without a
            // device.
            throw;
        }
        Write("plain.mat", L"Version 3\r\n");
        Write("other.mat", L"Version 3\r\n");
        Write("Metadata/FmtParent.ao", L"version 2 extends \"nothing\"");
        Write("Metadata/FmtParent.aoc", L"version 2 extends \"nothing\" AnimatedRender { } FixedMesh { }");
        // Controller() names this file, so it must be on disk before a type with that block is
        // loaded.
        WriteSkeleton(Narrow(Path("rig.ast")));
        // The trails' texture.
        auto texture = Renderer::MakeTexture(device_, 4, 4, Platform::D3DFMT_A8R8G8B8, 0, Platform::D3DPOOL_MANAGED);
        // The texture is encoded in memory and its bytes are then written like those of the other
        // test files.
        Platform::ComPtr<Platform::ID3DXBuffer> png;
        Platform::D3DXSaveTextureToFileInMemory(png.Receive(), Platform::D3DXIFF_PNG, texture.Get(), nullptr);
        const auto* bytes = static_cast<const uint8_t*>(png->GetBufferPointer());
        // Written below the folder root without Path, because the texture is referred to by this
        // fixed relative name.
        WriteFileBytes(Dir() / "Art/2DArt/Trails/trailtest.png", {bytes, bytes + png->GetBufferSize()});
    }
    // The order matters: objects go first because they use their types, then the types with the
    // resources they hold, and the device last.
    ~AnimatedScene() override
    {
        objects_.clear();
        types_.clear();
        Resource::GetGraphicsResourceManager().OnDeviceDestroyed();
        // The next fixture's device must not read this one's files from its folder.
        Resource::CollectGarbage(0);
    }

    // A fixed mesh of two segments with two materials, groups and lights as given.
    std::wstring WriteFixed(const std::string& name, std::vector<MeshTest::FixedGroup> groups = {},
                            std::vector<std::array<float, 3>> points = {},
                            std::vector<std::array<uint8_t, 45>> lights = {})
    {
        MeshTest::FixedMeshFile file;
        // The two segments explain the counts in the tests: one mesh gives two first-pass draw
        // calls, two meshes give four.
        file.segments = {{L"s0", L"plain.mat", 0}, {L"s1", L"other.mat", 2}};
        file.groups = std::move(groups);
        file.points = std::move(points);
        file.lights = std::move(lights);
        WriteFileBytes(Dir() / Narrow(Path(name)), file.Write());
        // The same string that located the file is what an "aoc" block needs to name it.
        return Path(name);
    }
    // A skinned mesh of three segments (triangles 0, 1-2, 3-5) with these materials.
    std::wstring WriteSkinned(const std::string& name, const std::vector<std::wstring>& materials)
    {
        MeshTest::SkinnedRawFile raw;
        // Six triangles make 18 indices, the count expected when the whole mesh is drawn in one
        // call.
        raw.triangles = 6;
        raw.segments = {{L"a", 0}, {L"b", 1}, {L"c", 3}};
        WriteFileBytes(Dir() / Narrow(Path(name + ".raw")), raw.Write());
        // The header gives the number of materials before the list, so the count is taken from the
        // same vector as the entries.
        std::wstring header = L"version 3 SkinnedMeshData \"" + Path(name + ".raw") + L"\" Materials " +
                              std::to_wstring(materials.size());
        for (const std::wstring& material : materials) header += L" MaterialFile \"" + material + L"\"";
        Write(Narrow(Path(name)), header);
        return Path(name);
    }
    // Ends in a space so that another component block can follow directly.
    std::wstring Controller() const
    {
        return L"ClientAnimationController { skeleton = \"" + Path("rig.ast") + L"\" } ";
    }

    // `aoBlocks` follow the animation controller in the ".ao" file.
    Game::AnimatedObject& Make(const std::string& name, const std::wstring& aoc, const std::wstring& aoBlocks = L"")
    {
        // Both files must be on disk before Load. The reference returned stays good while further
        // objects are made, as the list holds shared pointers and growing it moves only those;
        // clearing objects_ ends it.
        const std::wstring ao = WriteAo(name, Metadata, L"", aoBlocks);
        WriteAoc(name, aoc);
        types_.push_back(Load(ao));
        // The object is made from the handle stored in types_, which keeps the type loaded for as
        // long as the fixture needs it.
        objects_.push_back(std::make_shared<Game::AnimatedObject>(AsObjectType(types_.back())));
        return *objects_.back();
    }
    static AnimatedRender& Render(const Game::AnimatedObject& object)
    {
        return Get<AnimatedRender>(object, ComponentNames::AnimatedRender);
    }

    // Declared first and so destroyed last, after the scene, the tree and the lists below.
    Platform::Device device_;
    Renderer::Scene scene_;
    // Draw calls keep a pointer to this tree, so it is declared ahead of the objects that own them
    // and outlives them.
    Renderer::CullingQuadtree tree_{100, -1000, -1000, 2000, 2000};
    std::vector<Game::AnimatedObjectTypeHandle> types_;
    std::vector<std::shared_ptr<Game::AnimatedObject>> objects_;
};

// The key chooses the pass: EffectSecondPass goes to the second, while other keys that begin with
// Effect, even EffectWhatever, go to the first. "Effec" lacks the full prefix and is refused as an
// unknown variable.
TEST_F(AnimatedScene, EffectKeysMakeFeaturesOfTheirPass)
{
    auto& object = Make("effects", L"AnimatedRender { Effect = \"Expand 2 \" EffectWhatever = \"NoLighting \" "
                                   L"EffectSecondPass = \"ForceAlpha \" }");
    const AnimatedRender& render = Render(object);
    ASSERT_EQ(render.FirstPassEffects().size(), 2u);
    ASSERT_EQ(render.SecondPassEffects().size(), 1u);
    // The type keeps the effects in file order whatever their pass, so index 2 is the
    // EffectSecondPass entry.
    const auto& effects = render.Type().Effects();
    EXPECT_EQ(effects[0].name, "Expand");
    // The cast relies on Expand being a feature with one float; the text "Expand 2 " must have
    // given it 2.
    EXPECT_EQ(static_cast<Renderer::FloatFeature&>(*effects[0].feature).value.value.value, 2.0f);
    // Compares addresses: the component refers to the type's feature and makes no copy.
    EXPECT_EQ(render.SecondPassEffects()[0], effects[2].feature.get());

    // Three ways to spoil an effect besides a wrong key: no argument where one is needed, an
    // unknown name, and an argument that is no number.
    const std::pair<std::wstring, std::string> refused[] = {
        {L"AnimatedRender { Effec = \"Expand 1\" }", "Variable Effec does not exist"},
        {L"AnimatedRender { Effect = \"Expand\" }", "Could not construct effect with Expand"},
        {L"AnimatedRender { Effect = \"Glow 1\" }", "Could not construct effect with Glow 1"},
        {L"AnimatedRender { EffectSecondPass = \"Expand x\" }", "Could not construct effect with Expand x"},
    };
    int n = 0;
    for (const auto& [aoc, message] : refused) {
        const std::string error = LoadError("refused" + std::to_string(n++), aoc);
        EXPECT_NE(error.find(message), std::string::npos) << Narrow(aoc) << " gave " << error;
    }
}

// A mirrored transform reverses the winding of the triangles, so the cull mode and the tangent
// sign must flip with it. They follow the sign of the current transform and don't toggle at each
// call.
TEST_F(AnimatedScene, MirroredTransformsFlipTheCullModeOnce)
{
    auto& object = Make("mirror", L"AnimatedRender { } FixedMesh { fixed_mesh = \"" + WriteFixed("m.fmt") + L"\" }");
    AnimatedRender& render = Render(object);
    EXPECT_EQ(render.CullMode().value, AnimatedRender::CullCounterClockwise);
    EXPECT_EQ(render.FlipTangent().value, 1.0f);
    render.AddToScene(tree_, scene_);
    ASSERT_EQ(render.FirstPassDrawCalls().size(), 2u);
    using Renderer::DrawCalls::StaticMeshDrawCall;
    const auto* call = static_cast<const StaticMeshDrawCall*>(render.FirstPassDrawCalls()[0].get());
    // The draw call holds the address of the component's own parameter, so a value changed later
    // is seen through the same pointer.
    EXPECT_EQ(call->renderState.parameter, &render.CullMode());
    EXPECT_EQ(call->flipTangent.parameter, &render.FlipTangent());

    D3DXMATRIX mirrored = Translation(5, 6, 7);
    // Negating one axis makes the determinant negative, which is what marks the transform as
    // mirrored.
    mirrored.m[0][0] = -1;
    render.SetWorldTransform(mirrored);
    EXPECT_EQ(render.CullMode().state, AnimatedRender::CullModeState);
    EXPECT_EQ(render.CullMode().value, AnimatedRender::CullClockwise);
    EXPECT_EQ(render.FlipTangent().value, -1.0f);
    // Remembered to show that setting the same transform again neither replaces the draw call nor
    // hides it.
    const Renderer::DrawCall* first = render.FirstPassDrawCalls()[0].get();
    render.SetWorldTransform(mirrored);
    EXPECT_EQ(render.FirstPassDrawCalls()[0].get(), first);
    EXPECT_EQ(first->HideCount(), 0);
    EXPECT_EQ(render.CullMode().value, AnimatedRender::CullClockwise);
    // The box moves with the translation only: -1..1, -2..2, -3..3 around (5, 6, 7).
    EXPECT_EQ(render.WorldBounds(), (Bounds{4, 4, 4, 6, 8, 10}));
    // The draw call's own box has moved along: 5 - 1 = 4 is its lowest x.
    EXPECT_EQ(first->box.values[0], 4.0f);
    // No axis is negated any more, so both values return to their defaults.
    render.SetWorldTransform(Translation(0, 0, 0));
    EXPECT_EQ(render.CullMode().value, AnimatedRender::CullCounterClockwise);
    EXPECT_EQ(render.FlipTangent().value, 1.0f);
}

// Without meshes the bounds are a single point, not an inverted or infinite box, and the
// translation moves that point: (3, -4, 5) is both minimum and maximum.
TEST_F(AnimatedScene, AnObjectWithoutMeshesHasZeroBoundsAtItsTranslation)
{
    AnimatedRender& render = Render(Make("empty", L"AnimatedRender { }"));
    EXPECT_EQ(render.ModelBounds(), Bounds{});
    render.SetWorldTransform(Translation(3, -4, 5));
    EXPECT_EQ(render.WorldBounds(), (Bounds{3, -4, 5, 3, -4, 5}));
    render.AddToScene(tree_, scene_);
    EXPECT_TRUE(render.FirstPassDrawCalls().empty());
}

TEST_F(AnimatedScene, SecondPassDrawCallsExistOnlyWithASecondPassEffect)
{
    auto& object = Make("second", L"AnimatedRender { } FixedMesh { fixed_mesh = \"" + WriteFixed("m.fmt") + L"\" }");
    AnimatedRender& render = Render(object);
    render.AddToScene(tree_, scene_);
    EXPECT_TRUE(render.SecondPassDrawCalls().empty());
    // The effect lists and draw calls refer to this feature by address, so the local handle must
    // live until it has been removed again.
    auto feature = Renderer::FindEffectFeature(Renderer::GetEffectFeatureRegistry(), "NoLighting");
    render.AddEffect(*feature, true);
    // The object is already in the scene, so adding the effect builds the second pass at once,
    // with one call for each of the two segments.
    ASSERT_EQ(render.SecondPassDrawCalls().size(), 2u);
    for (const auto& call : render.SecondPassDrawCalls()) {
        // The added effect is expected at the end of the feature list, behind what the call
        // already had.
        EXPECT_EQ(call->Features().back(), feature.get());
        EXPECT_EQ(call->tree, &tree_);
    }
    render.RemoveEffect(*feature, true);
    EXPECT_TRUE(render.SecondPassDrawCalls().empty());

    // A first-pass effect goes onto the draw calls that exist.
    render.AddEffect(*feature, false);
    EXPECT_EQ(render.FirstPassDrawCalls()[0]->Features().back(), feature.get());
    render.RemoveEffect(*feature, false);
    // After the removal no draw call may still point at the feature, as it would dangle once the
    // handle is released.
    for (const auto& call : render.FirstPassDrawCalls())
        for (const auto* f : call->Features()) EXPECT_NE(f, feature.get());
}

// The outline is made of one first-pass and one second-pass effect. A second SetOutline changes
// the colour in place, so neither list grows.
TEST_F(AnimatedScene, TheOutlineIsAddedOnceAndKeepsTheLastColour)
{
    auto& object = Make("outline", L"AnimatedRender { } FixedMesh { fixed_mesh = \"" + WriteFixed("m.fmt") + L"\" }");
    AnimatedRender& render = Render(object);
    render.AddToScene(tree_, scene_);
    render.SetOutline({1, 0, 0, 1});
    render.SetOutline({0, 0, 1, 1});
    EXPECT_EQ(render.FirstPassEffects().size(), 1u);
    ASSERT_EQ(render.SecondPassEffects().size(), 1u);
    // The effect is a member of the component, which lets the colour change without touching the
    // lists.
    EXPECT_EQ(render.SecondPassEffects()[0], &render.OutlineColourEffect());
    const Platform::D3DXVECTOR4& colour = render.OutlineColourEffect().value.value.value;
    // Copied into arrays, which can be compared as a whole: the blue of the second call must have
    // replaced the red.
    EXPECT_EQ((std::array<float, 4>{colour.x, colour.y, colour.z, colour.w}), (std::array<float, 4>{0, 0, 1, 1}));
    EXPECT_EQ(render.SecondPassDrawCalls().size(), 2u);
    // Clearing twice shows that a call without an outline present does nothing.
    render.ClearOutline();
    render.ClearOutline();
    EXPECT_TRUE(render.FirstPassEffects().empty());
    EXPECT_TRUE(render.SecondPassDrawCalls().empty());
}

// The tint is a first-pass effect that multiplies the surface colour by the object
// colour; drawing a tinted mesh sets that colour as the tint, in both stages.
TEST_F(AnimatedScene, TheTintIsTheObjectColourOfEveryFirstPassDrawUntilCleared)
{
    const std::wstring mesh = WriteFixed("m.fmt");
    auto& object = Make("tinted", L"AnimatedRender { } FixedMesh { fixed_mesh = \"" + mesh + L"\" }");
    AnimatedRender& render = Render(object);
    // Set before the object enters the scene, so the draw calls are created with the tint already
    // in the effect list.
    render.SetTint({1.0f, 0.5f, 0.25f, 1.0f});
    render.SetTint({0.2f, 0.4f, 0.6f, 1.0f});   // the last colour, attached once
    render.AddToScene(tree_, scene_);
    ASSERT_EQ(render.FirstPassEffects().size(), 1u);
    EXPECT_EQ(render.FirstPassEffects()[0], &render.TintEffect());
    ASSERT_FALSE(render.FirstPassDrawCalls().empty());
    // The program is made with the object_colour parameter, so applying that slot has somewhere to
    // set its value.
    const auto program = ProgramFixtures::ReadyProgram(device_, "tinted", {"object_colour"});
    for (const auto& call : render.FirstPassDrawCalls()) {
        bool fragment = false;
        // The name is compared as text through a string_view; comparing the raw pointers would
        // depend on where the literal is stored.
        for (const Renderer::FragmentSet::StagedFragment& entry : call->GetCombinedFragmentSet().fragments)
            fragment = fragment || std::string_view(entry.name) == "tint_by_object_colour";
        EXPECT_TRUE(fragment);
        // Emptied for each draw call, so the records read below come from this call alone.
        device_.ClearStream();
        Renderer::DrawContext context{.device = &device_, .program = program.Get()};
        // Applies the object colour slot and no other, which keeps unrelated constants out of the
        // stream. A slot may have no parameter, hence the null test.
        call->ForEachSlot([&](const Renderer::ParameterSlot& slot) {
            if (slot.Id() == Renderer::OBJECT_COLOUR && slot.Parameter() != nullptr) slot.Parameter()->Apply(context, slot.Id());
        });
        std::vector<std::vector<float>> set;
        for (const Platform::Record& r : device_.Stream()) {
            ASSERT_TRUE(r.command == Platform::Command::SetVertexShaderConstantF ||
                        r.command == Platform::Command::SetPixelShaderConstantF);
            // The record stores an offset into the shared constant list; the four floats from
            // there on are the colour.
            const auto first = device_.StreamConstants().begin() + r.c;
            set.emplace_back(first, first + 4);
        }
        // Two records are expected, one for the vertex stage and one for the pixel stage.
        ASSERT_EQ(set.size(), 2u);
        for (const std::vector<float>& rgba : set) {
            // The second colour set above: 0.2, 0.4 and 0.6 are exactly 51, 102 and 153 parts of
            // 255, so rounding to eight bits per channel doesn't alter them.
            const float expected[4] = {51 / 255.0f, 102 / 255.0f, 153 / 255.0f, 1.0f};
            for (size_t i = 0; i < 4; ++i) EXPECT_NEAR(rgba[i], expected[i], 1e-6f) << i;
        }
    }

    // The second call has nothing left to remove and must leave the lists as they are.
    render.ClearTint();
    render.ClearTint();
    EXPECT_TRUE(render.FirstPassEffects().empty());
    for (const auto& call : render.FirstPassDrawCalls())
        for (const auto* f : call->Features()) EXPECT_NE(f, &render.TintEffect());
}

// SetVisible concerns the first fixed mesh alone; the second stays drawn. With two segments in
// each mesh the count goes from four to two and back.
TEST_F(AnimatedScene, SetVisibleRedrawsWithoutTheFirstMeshOnlyOnAChange)
{
    const std::wstring a = WriteFixed("a.fmt"), b = WriteFixed("b.fmt");
    auto& object = Make("visible", L"AnimatedRender { } FixedMesh { fixed_mesh = \"" + a + L"\" fixed_mesh = \"" + b +
                                       L"\" }");
    AnimatedRender& render = Render(object);
    FixedMesh& fixed = Get<FixedMesh>(object, ComponentNames::FixedMesh);
    render.AddToScene(tree_, scene_);
    ASSERT_EQ(render.FirstPassDrawCalls().size(), 4u);
    // If the draw calls were rebuilt this address would be expected to change, so it reveals a
    // needless redraw.
    const Renderer::DrawCall* before = render.FirstPassDrawCalls()[0].get();
    fixed.SetVisible(true);
    EXPECT_EQ(render.FirstPassDrawCalls()[0].get(), before);  // not taken out and put back

    fixed.SetVisible(false);
    ASSERT_EQ(render.FirstPassDrawCalls().size(), 2u);
    // One object is made in this test, so the last type is its type; the mesh buffers are compared
    // through it.
    const auto& second = types_.back()->Type();
    const auto& fixedType = static_cast<const FixedMeshType&>(second.GetComponentType(
        static_cast<uint32_t>(second.FindComponent(ComponentNames::FixedMesh))));
    for (size_t i = 0; i < 2; ++i) {
        const auto* call =
            static_cast<const Renderer::DrawCalls::StaticMeshDrawCall*>(render.FirstPassDrawCalls()[i].get());
        // Matching the buffers of mesh 1 shows that it was the first mesh that went, which the
        // count alone can't tell.
        EXPECT_EQ(call->vertexBuffer.parameter, &fixedType.Meshes()[1]->vertexParameter);
        EXPECT_EQ(call->indexBuffer.parameter, &fixedType.Meshes()[1]->segments[i]);
    }
    fixed.SetVisible(true);
    EXPECT_EQ(render.FirstPassDrawCalls().size(), 4u);
}

TEST_F(AnimatedScene, SkinnedRunsBecomeDrawCallsPosedByTheController)
{
    // Neighbouring visible segments with the same material are drawn as one run. All three share
    // plain.mat, so the whole mesh needs a single draw call.
    const std::wstring skin = WriteSkinned("body.sm", {L"plain.mat", L"plain.mat", L"plain.mat"});
    auto& object = Make("skinned", L"AnimatedRender { } " + Controller() + L"SkinMesh { skin = \"" + skin + L"\" }");
    AnimatedRender& render = Render(object);
    SkinMesh& mesh = Get<SkinMesh>(object, ComponentNames::SkinMesh);
    const auto& controller = Get<ClientAnimationController>(object, ClientAnimationControllerType::ComponentName);
    // The rig has auxiliary tracks: the uv-alpha kind, opaque turned to alpha blending.
    render.AddToScene(tree_, scene_);
    ASSERT_EQ(render.FirstPassDrawCalls().size(), 1u);
    const auto* call =
        dynamic_cast<const Renderer::DrawCalls::SkinnedUvAlphaMeshDrawCall*>(render.FirstPassDrawCalls()[0].get());
    // The kind of draw call is itself under test, so the cast is a checked one and the test stops
    // here if it fails.
    ASSERT_NE(call, nullptr);
    // The draw call reads the controller's palette by address, which is how the pose reaches it
    // without a copy.
    EXPECT_EQ(call->palette.parameter, &controller.PaletteParameter());
    EXPECT_EQ(call->uvAlphaPalette.parameter, controller.AuxiliaryParameter());
    EXPECT_EQ(call->BlendMode(), 5);
    // 6 triangles of 3 indices each: the run covers all the segments.
    EXPECT_EQ(static_cast<const Renderer::IndexBufferParameter*>(call->indexBuffer.parameter)->indexCount, 18u);

    // Hiding the middle segment runs through the change wrapper: two draw calls.
    const Resource::Handle<Mesh::SkinnedMeshData> handle = mesh.States().front().mesh;
    // With b hidden, a and c are no longer neighbours, which splits the run in two.
    mesh.SetVisibleSegments(handle, {true, false, true});
    ASSERT_EQ(render.FirstPassDrawCalls().size(), 2u);
    EXPECT_EQ(*mesh.FindMeshState(handle), (std::vector<bool>{true, false, true}));
    // A shorter vector grows visible at the next entry into the scene.
    mesh.SetVisibleSegments(handle, {false});
    // Segment a is hidden and the two missing entries count as visible, so b and c form one run
    // again.
    EXPECT_EQ(render.FirstPassDrawCalls().size(), 1u);
    EXPECT_EQ(*mesh.FindMeshState(handle), (std::vector<bool>{false, true, true}));

    // With its last mesh gone the object falls back to zero bounds, and adding the mesh brings
    // both bounds and draw call back.
    mesh.RemoveMesh(mesh.States().front());
    EXPECT_TRUE(render.FirstPassDrawCalls().empty());
    EXPECT_EQ(render.ModelBounds(), Bounds{});
    mesh.AddMesh(handle);
    EXPECT_EQ(render.FirstPassDrawCalls().size(), 1u);
    EXPECT_EQ(render.ModelBounds(), (Bounds{-1, -2, -3, 1, 2, 3}));
}

// Follows children through attaching, moving, leaving the scene, detaching and the death of the
// parent. The transform, scene membership and, if asked for, the effects of the parent are passed
// on, and what was passed on must be taken back.
TEST_F(AnimatedScene, AttachmentsFollowTheirPointAndJoinTheScene)
{
    const std::wstring fixed = WriteFixed("child.fmt");
    auto& parent = Make("parent", L"AnimatedRender { Effect = \"NoLighting \" } " + Controller(),
                        L"AttachedAnimatedObject { }");
    AnimatedRender& render = Render(parent);
    D3DXMATRIX turned;
    // A rotation makes the difference between the attachment kinds visible; with a plain
    // translation a child that follows the position alone would look the same as one that follows
    // fully.
    Platform::D3DXMatrixRotationZ(&turned, 1.0f);
    turned.m[3][0] = 10, turned.m[3][1] = 20, turned.m[3][2] = 30;
    render.SetWorldTransform(turned);
    render.AddToScene(tree_, scene_);

    auto& attached = Get<Game::AttachedAnimatedObject>(parent, Game::AttachedAnimatedObjectType::ComponentName);
    // With -2 the child takes the parent's position without its rotation. The last argument
    // decides on effects: 1 hands the parent's over, 0 doesn't, as the checks below show.
    const auto positionOnly = attached.AttachFromFile(fixed, -2, true, 1);
    const auto onBone = attached.AttachFromFile(fixed, 1, true, 0);
    AnimatedRender& child = Render(*positionOnly);
    EXPECT_EQ(child.GetWorldTransform(), Translation(10, 20, 30));
    // The parent was in the scene before the child was attached, so the child has to join at once.
    EXPECT_TRUE(child.InScene());
    EXPECT_EQ(child.FirstPassDrawCalls().size(), 2u);
    // Taking over effects: the parent's feature is on the child's draw calls.
    ASSERT_EQ(child.FirstPassEffects().size(), 1u);
    EXPECT_TRUE(Render(*onBone).FirstPassEffects().empty());

    // Bone 1 ("R_Weapon") sits 1 along x in the bind pose: its matrix before the world.
    const auto& controller = Get<ClientAnimationController>(parent, ClientAnimationControllerType::ComponentName);
    D3DXMATRIX expected;
    const D3DXMATRIX bone = controller.GetBoneTransform(1);
    // Row-vector order: the bone matrix comes first and the parent's world matrix second. Swapped,
    // the bone's offset wouldn't be turned with the parent.
    Platform::D3DXMatrixMultiply(&expected, &bone, &turned);
    // No time passes, so the pose stays the same while the child's transform is brought up to
    // date.
    render.Advance(0);
    EXPECT_EQ(Render(*onBone).GetWorldTransform(), expected);

    // Leaving the scene reaches the children too, and their draw calls go with it.
    render.RemoveFromScene();
    EXPECT_FALSE(child.InScene());
    EXPECT_TRUE(child.FirstPassDrawCalls().empty());
    // Detaching takes back the effects handed over; the child itself lives on through the handle
    // held here.
    attached.Detach(positionOnly);
    EXPECT_TRUE(child.FirstPassEffects().empty());

    // The parent goes first: the outline it handed over leaves the child with it.
    render.AddToScene(tree_, scene_);
    render.SetOutline({1, 1, 1, 1});
    // Attached after the outline was set, so it has to receive effects the parent already has, in
    // both passes.
    const auto taker = attached.AttachFromFile(fixed, -1, true, 1);
    ASSERT_EQ(Render(*taker).SecondPassEffects().size(), 1u);
    ASSERT_EQ(Render(*taker).SecondPassDrawCalls().size(), 2u);
    // Destroys the parent while the taker's handle keeps the child alive. References to the
    // parent's components, such as render, must not be used from here on.
    objects_.clear();
    EXPECT_TRUE(Render(*taker).FirstPassEffects().empty());
    EXPECT_TRUE(Render(*taker).SecondPassEffects().empty());
    EXPECT_FALSE(Render(*taker).InScene());
}

TEST_F(AnimatedScene, LightsComeFromTheSkeletonOrElseFromTheFixedMeshes)
{
    // Starts from the usual rig and adds a light to it, so the bones stay as in the other tests.
    SkeletonFile pointRig = Rig();
    pointRig.lights = {{"lamp", 0, 0x00FF8000}};
    WriteSkeleton(Narrow(Path("point.ast")), pointRig);
    // The second number of each record is the light's x in the mesh, 1 and 2, which the position
    // checks below build on.
    const std::wstring lit = WriteFixed("lit.fmt", {}, {}, {MeshTest::LightRecord(0, 1), MeshTest::LightRecord(3, 2)});
    const std::wstring pointController = L"ClientAnimationController { skeleton = \"" + Path("point.ast") + L"\" } ";

    // The BoneGroups block has to come before Lights, which depends on it.
    auto& skeletal = Make("skeletal", L"AnimatedRender { } " + pointController + L"BoneGroups { } Lights { }");
    auto& meshes = Make("meshes", L"AnimatedRender { } FixedMesh { fixed_mesh = \"" + lit +
                                       L"\" } BoneGroups { } Lights { }");
    const auto& lights = Get<Lights>(skeletal, ComponentNames::Lights);
    const auto& meshLights = Get<Lights>(meshes, ComponentNames::Lights);
    // Lights are created on entering a scene, not with the object.
    EXPECT_TRUE(lights.Created().empty());
    Render(skeletal).AddToScene(tree_, scene_);
    // Placed before it enters the scene, so the lights must start at the right position: 100 + 2 =
    // 102 for the second one.
    Render(meshes).SetWorldTransform(Translation(100, 0, 0));
    Render(meshes).AddToScene(tree_, scene_);
    // The skeleton's type 0 is a point light, the mesh's kind 0 a spot light.
    ASSERT_EQ(lights.Created().size(), 1u);
    EXPECT_EQ(lights.Created()[0]->GetLightType(), Renderer::LightType::Point);
    ASSERT_EQ(meshLights.Created().size(), 2u);
    EXPECT_EQ(meshLights.Created()[0]->GetLightType(), Renderer::LightType::Spot);
    EXPECT_EQ(meshLights.Created()[1]->GetLightType(), Renderer::LightType::Point);
    EXPECT_EQ(meshLights.Created()[1]->position.value.x, 102.0f);

    // Lights move with the object.
    Render(meshes).SetWorldTransform(Translation(200, 0, 0));
    // The component's own Advance is called after the move and before the check; the first light
    // is then at 200 + 1 = 201.
    Get<Lights>(meshes, ComponentNames::Lights).Advance(0);
    EXPECT_EQ(meshLights.Created()[0]->position.value.x, 201.0f);
    Render(meshes).RemoveFromScene();
    EXPECT_TRUE(meshLights.Created().empty());

    std::wostringstream block;
    // The last type made is that of the object with the fixed mesh.
    const Game::ObjectType& type = types_.back()->Type();
    const auto lightsIndex = static_cast<uint32_t>(type.FindComponent(ComponentNames::Lights));
    type.GetComponentType(lightsIndex).WriteSettings(block, "Lights");
    EXPECT_EQ(block.str(), L"Lights\r\n{\r\n}\r\n");
}

// Group points come either from bones or from the points stored in a fixed mesh, so exactly one of
// the two components must be there. An empty FixedMesh block beside a controller already counts as
// both.
TEST_F(AnimatedScene, BoneGroupsNeedASkeletonXorFixedMeshes)
{
    // The groups share the point list in order by their counts: "tip" takes the first two points
    // and "base" the third, (7, 8, 9).
    const std::wstring fixed = WriteFixed("groups.fmt", {{"tip", 2}, {"base", 1}}, {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}});
    const std::pair<std::wstring, std::string> refused[] = {
        {L"AnimatedRender { } BoneGroups { }", "needs client animation controller component xor fixed mesh"},
        {L"AnimatedRender { } " + Controller() + L"FixedMesh { } BoneGroups { }",
         "needs client animation controller component xor fixed mesh"},
        {L"AnimatedRender { } FixedMesh { fixed_mesh = \"" + fixed + L"\" } BoneGroups { bone_group = \"a true\" }",
         "Bone groups need a skeleton"},
    };
    int n = 0;
    for (const auto& [aoc, message] : refused) {
        const std::string error = LoadError("xor" + std::to_string(n++), aoc);
        EXPECT_NE(error.find(message), std::string::npos) << Narrow(aoc) << " gave " << error;
    }

    auto& meshObject = Make("pointgroups", L"AnimatedRender { } FixedMesh { fixed_mesh = \"" + fixed +
                                               L"\" } BoneGroups { }");
    const auto& groups = Get<BoneGroups>(meshObject, ComponentNames::BoneGroups);
    EXPECT_EQ(groups.GetCount(), 2);
    // Groups are found by exact name, so "Base" gives -1 although "base" exists.
    EXPECT_EQ(groups.Type().FindBoneGroup("base"), 1);
    EXPECT_EQ(groups.Type().FindBoneGroup("Base"), -1);
    Render(meshObject).SetWorldTransform(Translation(10, 0, 0));
    // Group 1 holds the point (7, 8, 9), and the translation by 10 makes it (17, 8, 9).
    const auto world = groups.GetWorldPoints(1);
    ASSERT_EQ(world.size(), 1u);
    EXPECT_EQ(world[0], (Platform::D3DXVECTOR3{17, 8, 9}));

    // Two groups may share a name. Both are kept, and a lookup by name returns the first.
    auto& boneObject = Make("bonegroups", L"AnimatedRender { } " + Controller() +
                                              L"BoneGroups { bone_group = \"hand false R_Weapon root\" "
                                              L"bone_group = \"hand true root\" }");
    const auto& bones = Get<BoneGroups>(boneObject, ComponentNames::BoneGroups);
    EXPECT_EQ(bones.GetCount(), 2);
    EXPECT_EQ(bones.Type().FindBoneGroup("hand"), 0);
    // Points come in the order the bones are listed, R_Weapon before root, and not in the
    // skeleton's order.
    const auto points = bones.GetPoints(0);
    ASSERT_EQ(points.size(), 2u);
    EXPECT_EQ(points[0], (Platform::D3DXVECTOR3{1, 0, 0}));
    EXPECT_EQ(points[1], (Platform::D3DXVECTOR3{0, 0, 0}));
    // An index one past the last group yields an empty list and no error.
    EXPECT_TRUE(bones.GetPoints(2).empty());
}

// Adds two effect files to the scene: "glow", which is used as the lasting effect, and "burst",
// which ends by itself. The tests can so tell effects that stay from effects that must be cleaned
// up.
class Particles : public AnimatedScene {
protected:
    Particles()
    {
        // With the trails' texture: these emitters draw.
        ParticleTest::EmitterText textured;
        textured.texture = L"\"Art/2DArt/Trails/trailtest.png\"";
        textured.emitterDuration = L"emitter_duration 0";
        textured.duration = L"particle_duration 0.5";
        // Copied after the durations are set, so the two emitters differ in their texture alone.
        ParticleTest::EmitterText untextured = textured;
        untextured.texture = L"\"\"";
        // Must be written before the emitter duration changes below, because glow keeps the
        // duration of 0.
        Write(Narrow(Path("glow.pet")), ParticleTest::FileText({textured}));
        // Emits for 0.3 s, then its particles die within half a second.
        textured.emitterDuration = untextured.emitterDuration = L"emitter_duration 0.3";
        // Two emitters run in this effect but just the textured one draws, so a burst is expected
        // to have one draw call.
        Write(Narrow(Path("burst.pet")), ParticleTest::FileText({textured, untextured}));
    }
    // An object with the group "hand" (R_Weapon, root) and these particle settings.
    Game::AnimatedObject& Make(const std::string& name, const std::wstring& settings)
    {
        // Named with its class because this Make hides the one it calls; unqualified, the name
        // would find this function again.
        return AnimatedScene::Make(name, L"AnimatedRender { } " + Controller() +
                                             L"BoneGroups { bone_group = \"hand false R_Weapon root\" } "
                                             L"ParticleEffects { " + settings + L" }");
    }
    // An effect setting is the group's name, a space and the file.
    std::wstring Effect(const std::string& name) { return L"hand " + Path(name); }
    static ParticleEffectsComponent& Component(const Game::AnimatedObject& object)
    {
        return Get<ParticleEffectsComponent>(object, ComponentNames::ParticleEffects);
    }
    // Checks that each call is in a tree and has the object's bounds. An empty list passes, so the
    // number of calls has to be checked separately.
    static void ExpectBoxIs(const std::vector<std::unique_ptr<Renderer::DrawCall>>& calls, const Bounds& bounds)
    {
        for (const auto& call : calls) {
            EXPECT_NE(call->tree, nullptr);
            for (size_t k = 0; k < 6; ++k) EXPECT_EQ(call->box.values[k], bounds[k]) << k;
        }
    }
};

// Continuous effects run on their group from the start and draw while the object is in a
// scene; an event effect starts when its animation reaches its time, draws with the object
// and goes once its particles have died.
TEST_F(Particles, ContinuousAndEventEffectsRunOnTheObjectsGroupsAndDrawWithIt)
{
    // The event lies at 0.3 seconds of "Attack". The controller is stepped by 0.2 twice, so the
    // first step stays short of it and the second goes past.
    auto& object = Make("running", L"continuous_effect = \"" + Effect("glow.pet") + L"\" animation = \"Attack\" "
                                   L"0.3 = \"" + Effect("burst.pet") + L"\"");
    ParticleEffectsComponent& component = Component(object);
    AnimatedRender& render = Render(object);
    const ParticleEffectsType& type = component.Type();
    ASSERT_EQ(type.Events().size(), 1u);
    // The type owns the event, and the controller type lists the same object for animation 1,
    // which is why the addresses are compared below.
    const ParticleEvent& event = *type.Events()[0];
    EXPECT_EQ(event.kind, ParticleEvent::Kind);
    EXPECT_EQ(event.time, 0.3f);
    EXPECT_EQ(event.boneGroup, 0);
    EXPECT_EQ(event.animation, 1);
    const auto* controllerType = Game::GetAnimationControllerType(types_.back()->Type());
    ASSERT_NE(controllerType, nullptr);
    EXPECT_EQ(controllerType->Events(1), (std::vector<const Game::AnimationEventBase*>{&event}));

    ASSERT_EQ(component.Effects().ContinuousEffects().size(), 1u);
    // A reference to the instance itself; it is used at the end to show that the effect was never
    // replaced.
    ParticleEffectInstance& glow = *component.Effects().ContinuousEffects()[0];
    // The effect exists already, but draw calls need a scene.
    EXPECT_TRUE(render.ParticleDrawCalls().empty());
    render.SetWorldTransform(Translation(100, 0, 0));
    render.AddToScene(tree_, scene_);
    ASSERT_EQ(render.ParticleDrawCalls().size(), 1u);
    ExpectBoxIs(render.ParticleDrawCalls(), render.WorldBounds());

    // Emitted between the group's bones, placed by the world transform.
    component.Advance(0.25f);
    const ParticleEmitterBase& emitter = *glow.emitters[0];
    // The emitter's points stay in the object's space while the particles are in the world, hence
    // 100 + 1 = 101 for their x.
    EXPECT_EQ(emitter.Points(), (std::vector<D3DXVECTOR3>{{1, 0, 0}, {0, 0, 0}}));
    ASSERT_GT(emitter.LiveCount(), 0u);
    for (const Particle& particle : emitter.Particles())
        if (!particle.dead) EXPECT_NEAR(particle.position.x, 101.0f, 0.001f);

    auto& controller = Get<Game::AnimationController>(object, Game::AnimationControllerType::ComponentName);
    ASSERT_TRUE(controller.PlayByName("Attack", 1.0f));
    controller.Advance(0.2f);
    EXPECT_TRUE(component.Effects().EventEffects().empty());
    controller.Advance(0.2f);
    ASSERT_EQ(component.Effects().EventEffects().size(), 1u);
    ASSERT_EQ(render.ParticleEntries().size(), 1u);
    // The renderer's entry refers to the component's instance by address, so the entry must go no
    // later than the instance does.
    EXPECT_EQ(render.ParticleEntries()[0].effect, component.Effects().EventEffects()[0].instance.get());
    // Only the textured emitter draws.
    EXPECT_EQ(render.ParticleEntries()[0].drawCalls.size(), 1u);

    // Moving the object moves every particle draw call's box.
    render.SetWorldTransform(Translation(300, 0, 0));
    ExpectBoxIs(render.ParticleDrawCalls(), render.WorldBounds());
    ExpectBoxIs(render.ParticleEntries()[0].drawCalls, render.WorldBounds());
    // The object has no mesh, so its bounds are a single point and the lowest x equals the
    // translation.
    EXPECT_EQ(render.ParticleEntries()[0].drawCalls[0]->box.values[0], 300.0f);

    // Out of the scene the draw calls go and the effects stay; back in, they return.
    render.RemoveFromScene();
    EXPECT_TRUE(render.ParticleDrawCalls().empty());
    // The entry itself remains and loses just its draw calls, so they can be made again when the
    // object returns.
    EXPECT_TRUE(render.ParticleEntries()[0].drawCalls.empty());
    render.AddToScene(tree_, scene_);
    EXPECT_EQ(render.ParticleDrawCalls().size(), 1u);
    EXPECT_EQ(render.ParticleEntries()[0].drawCalls.size(), 1u);

    // The burst ends: the renderer lets it go; the continuous effect runs on.
    for (int frame = 0; frame < 10 && !component.Effects().EventEffects().empty(); ++frame) component.Advance(0.1f);
    EXPECT_TRUE(component.Effects().EventEffects().empty());
    EXPECT_TRUE(render.ParticleEntries().empty());
    // Same address as at the start: leaving the scene and the end of the burst haven't restarted
    // the continuous effect.
    EXPECT_EQ(component.Effects().ContinuousEffects()[0].get(), &glow);
    EXPECT_EQ(render.ParticleDrawCalls().size(), 1u);

    // An object destroyed in a scene with an effect running takes its draw calls along.
    controller.PlayByName("Attack", 1.0f);
    // One step past 0.3 is enough to fire the event again.
    controller.Advance(0.4f);
    ASSERT_EQ(render.ParticleEntries().size(), 1u);
    // Ends the references taken above; the object must release its draw calls itself, as nobody
    // has called RemoveFromScene.
    objects_.clear();
}

// Effects at a bone start at the skeleton's bone and fly to a target kept in the object's
// space.
TEST_F(Particles, EffectsAtABoneStartAtTheSkeletonsBone)
{
    ParticleEffectsComponent& component = Component(Make("spawn", L""));
    // Make has just appended this object, so the last entry is the one whose component was
    // fetched.
    AnimatedRender& render = Render(*objects_.back());
    render.SetWorldTransform(Translation(10, 0, 0));
    render.AddToScene(tree_, scene_);
    // The target is given in world space and converted when the effect is spawned: 15 - 10 = 5 in
    // the object's space.
    component.Effects().SpawnAtBone(1, GetParticleEffect(Path("burst.pet")), {15, 0, 0});
    // The skeleton has no bone 7; the effect still has to start instead of failing.
    component.Effects().SpawnAtBone(7, GetParticleEffect(Path("burst.pet")), {15, 0, 0});
    ASSERT_EQ(render.ParticleEntries().size(), 2u);
    EXPECT_EQ(render.ParticleEntries()[0].drawCalls.size(), 1u);
    // Moved after spawning to show that the target travels along: it stays at 5, where converting
    // it again would give 15 - 20 = -5.
    render.SetWorldTransform(Translation(20, 0, 0));
    component.Advance(0.1f);
    const auto& effects = component.Effects().BoneEffects();
    ASSERT_EQ(effects.size(), 2u);
    // R_Weapon stands at (1, 0, 0); a bone the skeleton lacks is taken at the origin.
    EXPECT_EQ(effects[0].instance->emitters[0]->Points(), (std::vector<D3DXVECTOR3>{{1, 0, 0}, {5, 0, 0}}));
    EXPECT_EQ(effects[1].instance->emitters[0]->Points(), (std::vector<D3DXVECTOR3>{{0, 0, 0}, {5, 0, 0}}));
}

TEST_F(Particles, BadSettingsRaiseTheirMessages)
{
    // Group names are case-sensitive, as "Hand" shows. A timed effect needs an animation line
    // before it, and a file that can't be found is reported by its path.
    const std::pair<std::wstring, std::string> cases[] = {
        {L"continuous_effect = \"foot " + Path("glow.pet") + L"\"", "No bone group with name foot"},
        {L"continuous_effect = \"Hand " + Path("glow.pet") + L"\"", "No bone group with name Hand"},
        {L"0.5 = \"" + Effect("glow.pet") + L"\"", "No current animation set"},
        {L"animation = \"Jump\"", "Jump animation not found when setting particle effects."},
        {L"animation = \"Idle\" 0.5 = \"" + Effect("none.pet") + L"\"", Narrow(Path("none.pet"))},
        {L"effect = \"" + Effect("glow.pet") + L"\"", "Variable effect does not exist"},
    };
    int n = 0;
    for (const auto& [settings, message] : cases) {
        // The type has the group "hand", so in these cases the error comes from the particle
        // settings and not from an absent group.
        const std::string error = LoadError("badparticles" + std::to_string(n++),
                                            L"AnimatedRender { } " + Controller() +
                                                L"BoneGroups { bone_group = \"hand false root\" } ParticleEffects { " +
                                                settings + L" }");
        EXPECT_NE(error.find(message), std::string::npos) << Narrow(settings) << " gave " << error;
    }
}

class Trails : public AnimatedScene {
protected:
    // An object showing a fixed mesh whose group "line" has the points given.
    BoneGroupTrail& TrailObject(const std::string& name, std::vector<std::array<float, 3>> points)
    {
        // The group's point count is stored in one byte, so a group can have at most 255 points.
        const std::wstring fixed = WriteFixed(name + ".fmt", {{"line", static_cast<uint8_t>(points.size())}}, points);
        auto& object = Make(name, L"AnimatedRender { } FixedMesh { fixed_mesh = \"" + fixed +
                                      L"\" } BoneGroups { } BoneGroupTrail { }");
        // Points at the object made last; a test that creates several must finish with one before
        // it makes the next.
        render_ = &Render(object);
        return Get<BoneGroupTrail>(object, ComponentNames::BoneGroupTrail);
    }
    // Null until TrailObject has run. The component belongs to its object in objects_, not to this
    // fixture.
    AnimatedRender* render_ = nullptr;
};

// The row count is linger × 10 + 4 with the fraction dropped: 0.25 × 10 + 4 = 6.5 gives 6. The
// rows are used as a ring, which the table below follows past its end.
TEST_F(Trails, ALingerOfAQuarterSecondKeepsSixRowsAndEndsALingerAfterTheLastRow)
{
    BoneGroupTrail& trail = TrailObject("arrow", {{0, 0, 0}, {1, 0, 0}, {3, 0, 0}});
    // Set before Start, since rows are timed by the scene's clock.
    scene_.time.value = 10.0f;
    trail.Start(0, 0.25f);
    EXPECT_FALSE(trail.HasTrail());  // out of a scene
    // Start outside a scene remembers the request, and entering the scene builds the ribbon.
    render_->AddToScene(tree_, scene_);
    ASSERT_TRUE(trail.HasTrail());
    EXPECT_EQ(trail.Rows(), 6);
    // The u of a point is its distance along the line over the total length: 0, 1 and 3 become 0,
    // 1/3 and 1.
    EXPECT_EQ(trail.UList(), (std::vector<float>{0, 1.0f / 3, 1}));
    EXPECT_EQ(trail.DrawCall()->BlendMode(), 7);
    EXPECT_EQ(trail.DrawCall()->fadeTime.parameter, &trail.FadeTime());
    EXPECT_EQ(trail.CurrentRow(), 1);
    // Three points make two quads across; with one row of quads at six indices each that is 12.
    EXPECT_EQ(trail.Indices().indexCount, 2u * 1 * 6);

    // Rows every tenth of a second; the newest row follows the points in between.
    const struct {
        float time;
        int32_t row;
        bool wrapped;
        // Grows with the rows filled and stops at 5, as six rows have five gaps between them, even
        // after the ring has wrapped.
        uint32_t quadRows;
    } steps[] = {{10.05f, 1, false, 1}, {10.12f, 2, false, 2}, {10.23f, 3, false, 3}, {10.34f, 4, false, 4},
                 {10.45f, 5, false, 5}, {10.56f, 0, true, 5},  {10.67f, 1, true, 5}};
    for (const auto& step : steps) {
        scene_.time.value = step.time;
        // The x of the object is set to the time, so a position in the history shows when it was
        // recorded.
        render_->SetWorldTransform(Translation(step.time, 0, 0));
        // The step is the same for all entries, although the clock moves by different amounts:
        // rows follow the scene time, not this argument.
        trail.Advance(0.016f);
        EXPECT_EQ(trail.CurrentRow(), step.row) << step.time;
        EXPECT_EQ(trail.Wrapped(), step.wrapped) << step.time;
        // Two quads across times the rows of quads times six indices; the primitive count has two
        // triangles per quad instead.
        EXPECT_EQ(trail.Indices().indexCount, 2u * step.quadRows * 6) << step.time;
        EXPECT_EQ(trail.Indices().primitiveCount, 2u * step.quadRows * 2) << step.time;
        // Each row holds three points, so row × 3 is its first one, which lies at the object's
        // origin. At 10.05 no new row is due, yet the current row takes the new position and time.
        EXPECT_EQ(trail.History()[size_t(step.row) * 3].x, step.time) << step.time;
        EXPECT_EQ(trail.History()[size_t(step.row) * 3].time, step.time) << step.time;
    }
    // Stopped at 10.7: the last row is from 10.67, so the ribbon goes at 10.92, not 10.95.
    scene_.time.value = 10.7f;
    trail.Stop();
    trail.Advance(0);
    // Just before the end, 10.67 + 0.25 = 10.92: the ribbon must still be there although recording
    // has stopped.
    scene_.time.value = 10.91f;
    trail.Advance(0);
    EXPECT_TRUE(trail.HasTrail());
    scene_.time.value = 10.93f;
    trail.Advance(0);
    EXPECT_FALSE(trail.HasTrail());
    // The index count falls to zero as well, so nothing of the old ribbon can be drawn.
    EXPECT_EQ(trail.Indices().indexCount, 0u);
}

TEST_F(Trails, LeavingTheSceneFreesTheDefaultPoolBuffersSoTheDeviceResets)
{
    BoneGroupTrail& trail = TrailObject("reset", {{0, 0, 0}, {1, 0, 0}});
    render_->AddToScene(tree_, scene_);
    trail.Start(0, 0.25f);
    ASSERT_TRUE(trail.HasTrail());
    // Direct3D 9 refuses a reset while default-pool resources exist, so this failure proves that
    // the trail holds some.
    EXPECT_EQ(device_.Reset({64, 64, Platform::D3DFMT_A8R8G8B8}), Platform::D3DERR_INVALIDCALL);
    render_->RemoveFromScene();
    // The buffer has to be released on leaving the scene and not merely unused, or the reset below
    // would fail again.
    EXPECT_EQ(trail.Vertices().vertexBuffer, nullptr);
    EXPECT_EQ(device_.Reset({64, 64, Platform::D3DFMT_A8R8G8B8}), Platform::S_OK);
    // Back in a scene, the recording trail is built again.
    render_->AddToScene(tree_, scene_);
    // Leaving the scene is no Stop: the group is still being recorded, so the ribbon is built
    // afresh without another Start.
    EXPECT_TRUE(trail.HasTrail());
    EXPECT_EQ(trail.RecordingGroup(), 0);
}

// A ribbon needs at least two points with some distance between them. It must also fit its vertex
// limit, which the last two cases approach from both sides: 32,768 rows pass and 32,769 don't.
TEST_F(Trails, GroupsThatCannotFormARibbonBuildNone)
{
    const struct {
        const char* name;
        std::vector<std::array<float, 3>> points;
        float linger;
        bool built;
    } cases[] = {
        {"one", {{0, 0, 0}}, 0.25f, false},
        {"flat", {{1, 1, 1}, {1, 1, 1}}, 0.25f, false},
        // 2 points × (linger × 10 + 4) rows: 32,768 rows make 65,536 vertices, one more too many.
        {"most", {{0, 0, 0}, {1, 0, 0}}, 3276.45f, true},
        {"over", {{0, 0, 0}, {1, 0, 0}}, 3276.55f, false},
    };
    // The name also becomes the mesh file's name, so the cases don't overwrite each other's files.
    for (const auto& c : cases) {
        BoneGroupTrail& trail = TrailObject(c.name, c.points);
        render_->AddToScene(tree_, scene_);
        trail.Start(0, c.linger);
        EXPECT_EQ(trail.HasTrail(), c.built) << c.name;
        // Must do no harm where no ribbon was built.
        trail.Advance(0);
        render_->RemoveFromScene();
        EXPECT_FALSE(trail.HasTrail()) << c.name;
    }
}

}  // namespace

namespace {

// What object scripts do to these components, through the operations the client's
// registration installs for them.
TEST_F(AnimatedScene, ScriptsShowAndHideSegmentsOfTheFirstSkinnedMesh)
{
    // The operations are reached through a table of function pointers, so its entries are checked
    // before use; a null one would crash at the call.
    const Game::AnimatedVisualHooks hooks = Game::InstalledAnimatedVisualHooks();
    ASSERT_NE(hooks.setSegment, nullptr);
    const std::wstring skin = WriteSkinned("body.sm", {L"plain.mat", L"plain.mat", L"plain.mat"});
    auto& object = Make("segments", L"AnimatedRender { } " + Controller() + L"SkinMesh { skin = \"" + skin + L"\" }");
    auto& bare = Make("bare", L"AnimatedRender { } " + Controller() + L"SkinMesh { }");
    // Types are stored in the order of the Make calls: 0 is "segments", 1 is "bare".
    const auto& type = types_[0]->Type();
    // Asked of the component type, before any object is involved: an empty SkinMesh block holds no
    // skin.
    EXPECT_TRUE(hooks.holdsSkin(type.GetComponentType(static_cast<uint32_t>(type.FindComponent(ComponentNames::SkinMesh)))));
    const auto& bareType = types_[1]->Type();
    EXPECT_FALSE(
        hooks.holdsSkin(bareType.GetComponentType(static_cast<uint32_t>(bareType.FindComponent(ComponentNames::SkinMesh)))));

    AnimatedRender& render = Render(object);
    SkinMesh& mesh = Get<SkinMesh>(object, ComponentNames::SkinMesh);
    render.AddToScene(tree_, scene_);
    const Resource::Handle<Mesh::SkinnedMeshData> handle = mesh.States().front().mesh;
    using Bits = std::vector<bool>;
    struct Step {
        const char* name;
        // Run inside the loop, not when the table is built, so each step starts from the state the
        // previous one left.
        std::function<bool()> change;
        bool result;
        Bits bits;
        // Neighbouring visible segments share a material and are drawn together, so three visible
        // segments need one call, while a and c without b need two.
        size_t drawCalls;
    };
    // The steps build on each other: "show c" gives c alone because everything was hidden before.
    // Segment names are case-sensitive, and an unknown one returns false and changes nothing. The
    // rows for all segments supply true themselves through the comma operator.
    const Step steps[] = {
        {"hide b", [&] { return hooks.setSegment(mesh, L"b", false); }, true, {true, false, true}, 2},
        {"no such segment", [&] { return hooks.setSegment(mesh, L"B", false); }, false, {true, false, true}, 2},
        {"hide all", [&] { return hooks.setAllSegments(mesh, false), true; }, true, {false, false, false}, 0},
        {"show c", [&] { return hooks.setSegment(mesh, L"c", true); }, true, {false, false, true}, 1},
        {"show all", [&] { return hooks.setAllSegments(mesh, true), true; }, true, {true, true, true}, 1},
    };
    for (const Step& step : steps) {
        EXPECT_EQ(step.change(), step.result) << step.name;
        EXPECT_EQ(*mesh.FindMeshState(handle), step.bits) << step.name;
        EXPECT_EQ(render.FirstPassDrawCalls().size(), step.drawCalls) << step.name;
    }
    // A component without meshes has no segments.
    EXPECT_FALSE(hooks.setSegment(Get<SkinMesh>(bare, ComponentNames::SkinMesh), L"a", false));
}

TEST_F(Particles, ScriptsRemoveTheContinuousEffectsAndForgetTheRest)
{
    auto& object = Make("removed", L"continuous_effect = \"" + Effect("glow.pet") + L"\" animation = \"Attack\" "
                                   L"0.3 = \"" + Effect("burst.pet") + L"\"");
    ParticleEffectsComponent& component = Component(object);
    AnimatedRender& render = Render(object);
    render.AddToScene(tree_, scene_);
    auto& controller = Get<Game::AnimationController>(object, Game::AnimationControllerType::ComponentName);
    ASSERT_TRUE(controller.PlayByName("Attack", 1.0f));
    // Goes past the event at 0.3 seconds, so one effect of each kind is running when the script
    // acts.
    controller.Advance(0.4f);
    ASSERT_EQ(component.Effects().EventEffects().size(), 1u);
    ASSERT_EQ(render.ParticleDrawCalls().size(), 1u);
    ASSERT_EQ(render.ParticleEntries().size(), 1u);

    // The continuous effects are destroyed, while the event effects remain with the component and
    // are dropped by the renderer alone.
    Game::InstalledAnimatedVisualHooks().removeEffects(object);
    EXPECT_TRUE(component.Effects().ContinuousEffects().empty());
    EXPECT_TRUE(render.ParticleDrawCalls().empty());
    EXPECT_TRUE(render.ParticleEntries().empty());
    // The event effect runs on undrawn until its particles die.
    EXPECT_EQ(component.Effects().EventEffects().size(), 1u);
    // 40 steps of 0.05 make 2 seconds, well over the 0.8 a burst can last; the bound ends the loop
    // if the effect never finishes.
    for (int step = 0; step < 40 && !component.Effects().EventEffects().empty(); ++step) component.Advance(0.05f);
    EXPECT_TRUE(component.Effects().EventEffects().empty());
}

}  // namespace
