// Shader programs on the device (declaration, shaders from the worker, handles, device
// events) and binding program descriptions for drawing, read from the recorded stream.
#include <gtest/gtest.h>

#include "ProgramFixtures.h"
#include "RendererFiles.h"
#include "Resource/D3DError.h"
#include "renderer/DrawCall.h"
#include "renderer/Renderer.h"
#include "renderer/ShaderParameter.h"
#include "shaders/ShaderFixtures.h"
#include "shaders/ShaderSystem.h"

#include <chrono>
#include <thread>

using namespace Renderer;
using namespace Platform;

namespace {

// One vertex takes 16 bytes: three floats fill offsets 0 to 11 and the four-byte colour follows at
// 12. The strides and the buffer size in the tests below rest on this sum.
const D3DVERTEXELEMENT9 kLayout[] = {{0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0},
                                     {0, 12, D3DDECLTYPE_D3DCOLOR, 0, D3DDECLUSAGE_COLOR, 0},
                                     D3DDECL_END()};

// Polls the queue on the calling thread until done holds or 60 seconds pass. The condition is
// tested before the first poll, so one that already holds polls nothing, and the closing call
// decides the outcome, so a timeout returns false rather than hanging the test.
template <class Done> bool PollUntil(ShaderSystem& system, Done done)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!done() && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        system.queue.PollResults();
    }
    return done();
}

std::vector<Command> Commands(const Device& device)
{
    std::vector<Command> commands;
    for (const Record& r : device.Stream()) commands.push_back(r.command);
    return commands;
}

}  // namespace

TEST(ShaderPrograms, ShadersArriveFromTheWorkerAndLateOnesForADestroyedProgramAreDropped)
{
    ShaderFixtures::WorkFolder folder;
    ShaderFixtures::CaptureLog log;
    ShaderSystem system;
    ShaderFixtures::Parse(system,
                          "DECLARATIONS {{ float4x4 world_transform; float4 object_colour; }}\n"
                          "FRAGMENT place in float4 p : POSITION out float4 o : POSITION "
                          "{{ o = mul(p, world_transform); }}\n"
                          "FRAGMENT shade out float4 c : COLOR0 {{ c = object_colour; }}\n");
    Device device;
    ShaderProgram program(L"p", nullptr,
                          {&system, "test", {"place"}, {"shade"}, {}, {std::begin(kLayout), std::end(kLayout)},
                           "vs_3_0", "ps_3_0"});
    // Counted before Create, so that the later comparison shows the Destroyed event giving back
    // the device objects and not just clearing the program's pointers.
    const uint32_t objectsBefore = device.LiveObjects();
    program.Create(device);
    EXPECT_NE(program.VertexDeclaration(), nullptr);
    EXPECT_FALSE(program.Ready());  // nothing waits for the compiler
    ASSERT_TRUE(PollUntil(system, [&] { return program.Ready(); }));
    // The handles follow from what each stage uses: place reads world_transform, so 82 has only a
    // vertex handle, and shade reads object_colour, so 84 has only a pixel handle.
    EXPECT_NE(program.VertexHandle(82), nullptr);
    EXPECT_EQ(program.PixelHandle(82), nullptr);
    EXPECT_EQ(program.VertexHandle(84), nullptr);
    EXPECT_NE(program.PixelHandle(84), nullptr);

    ShaderProgram::OnDeviceEvent(Resource::DeviceEventKind::Destroyed, &program, nullptr);
    EXPECT_FALSE(program.Ready());
    EXPECT_EQ(program.VertexDeclaration(), nullptr);
    EXPECT_EQ(program.PixelHandle(84), nullptr);
    EXPECT_EQ(device.LiveObjects(), objectsBefore);

    // Requested, then destroyed before the shaders come: they are dropped.
    ShaderProgram::OnDeviceEvent(Resource::DeviceEventKind::Created, &program, &device);
    ShaderProgram::OnDeviceEvent(Resource::DeviceEventKind::Destroyed, &program, nullptr);
    // The wait is on the job count because Ready is expected to stay false: waiting for it would
    // use up the full 60 seconds. The results must have come through by now for the next check to
    // mean anything.
    ASSERT_TRUE(PollUntil(system, [&] { return system.queue.PendingJobs() == 0; }));
    EXPECT_FALSE(program.Ready());
    EXPECT_TRUE(log.Reported().empty());
}

// Runs two rounds, each with a fresh shader system and device, against one program store. In the
// parked pass the program is let go before its system is destroyed; in the held pass a handle
// carries it into the second round, where the same definition must get it working again.
TEST(ShaderPrograms, AShaderSystemMadeAfterAnotherWentGetsReadyProgramsFromTheStore)
{
    // A program of the first system that is parked when the system goes is destroyed; one
    // still held is left without a system and takes the next one's when asked for again.
    for (const bool held : {false, true}) {
        SCOPED_TRACE(held ? "held" : "parked");
        ShaderFixtures::WorkFolder folder;
        ShaderFixtures::CaptureLog log;
        Resource::StartResourceGeneration();  // released programs park
        Resource::GraphicsResourceManager& store = ShaderProgramStore();
        ASSERT_EQ(store.DeviceState(), Resource::GraphicsResourceManager::NoDevice);
        const auto definition = [](ShaderSystem* system) {
            return ShaderProgramDefinition{system, "again", {"place"}, {"shade"}, {},
                                           {std::begin(kLayout), std::end(kLayout)}, "vs_3_0", "ps_3_0"};
        };
        const auto makeSystem = [] {
            auto system = std::make_unique<ShaderSystem>();
            ShaderFixtures::Parse(*system, "DECLARATIONS {{ float4x4 world_transform; float4 object_colour; }}\n"
                                           "FRAGMENT place in float4 p : POSITION out float4 o : POSITION "
                                           "{{ o = mul(p, world_transform); }}\n"
                                           "FRAGMENT shade out float4 c : COLOR0 {{ c = object_colour; }}\n");
            return system;
        };
        Resource::Handle<ShaderProgram> kept;
        for (int round = 0; round < 2; ++round) {
            SCOPED_TRACE(round);
            auto system = makeSystem();
            auto device = std::make_unique<Device>();
            store.OnDeviceCreated(*device);
            Resource::Handle<ShaderProgram> program = GetShaderProgram(definition(system.get()));
            ASSERT_TRUE(program);
            EXPECT_EQ(program->Definition().shaderSystem, system.get());
            ASSERT_TRUE(PollUntil(*system, [&] { return program->Ready(); }));
            // Drawn with: the device holds the program's objects meanwhile.
            ComPtr<IDirect3DVertexBuffer9> vertices;
            // 48 bytes hold three 16-byte vertices, just enough for the single triangle drawn
            // below.
            ASSERT_EQ(device->CreateVertexBuffer(48, 0, 0, D3DPOOL_MANAGED, vertices.Receive()), S_OK);
            ASSERT_EQ(device->BeginScene(), S_OK);
            EXPECT_EQ(device->SetVertexShader(program->VertexShader()), S_OK);
            EXPECT_EQ(device->SetPixelShader(program->PixelShader()), S_OK);
            EXPECT_EQ(device->SetVertexDeclaration(program->VertexDeclaration()), S_OK);
            EXPECT_EQ(device->SetStreamSource(0, vertices.Get(), 0, 16), S_OK);
            EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), S_OK);
            EXPECT_EQ(device->EndScene(), S_OK);
            // Unbinding drops the device's hold on the shaders, the declaration and the buffer, so
            // the teardown that follows does not depend on what was last drawn.
            device->SetVertexShader(nullptr);
            device->SetPixelShader(nullptr);
            device->SetVertexDeclaration(nullptr);
            device->SetStreamSource(0, nullptr, 0, 0);

            // Taken before program is released, so that one handle stays out throughout and the
            // program does not park.
            if (held && round == 0) kept = program;
            program.Release();
            if (held && round == 0) {
                // The device goes after the system: the held program keeps its objects
                // until then, and is asked for again with the next system's device.
                system.reset();
                EXPECT_EQ(kept->Definition().shaderSystem, nullptr);
                EXPECT_TRUE(kept->Ready());
                store.OnDeviceDestroyed();
                EXPECT_FALSE(kept->Ready());
            } else {
                // Here the device goes first and the system second. When the program is parked, it
                // is the system's end that must remove it from the store, which the lookup below
                // checks.
                store.OnDeviceDestroyed();
                system.reset();
            }
            EXPECT_EQ(store.DeviceState(), Resource::GraphicsResourceManager::NoDevice);
            if (!held) {
                EXPECT_EQ(store.FindAs<ShaderProgram>(ShaderProgramResourceName(definition(nullptr))), nullptr)
                    << "the parked program of a destroyed system is destroyed with it";
            }
        }
        if (held) kept.Release();
        EXPECT_TRUE(log.Reported().empty());
    }
}

// Hands shader results straight to programs that have no shader system, so each failure can be set
// up without the compiler. The last part fails the vertex declaration instead, which throws from
// Create rather than being logged.
TEST(ShaderPrograms, FailuresLeaveTheProgramNotReady)
{
    struct Case {
        const char* what;
        bool vertexTable;
        bool failCreation;
        const wchar_t* line;
    } cases[] = {
        {"no constant table", false, false, L"Cached vertex shader compile error. Some objects may not be drawn"},
        {"shader refused", true, true, L"Cached vertex shader compile error. Some objects may not be drawn"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ShaderFixtures::CaptureLog log;
        Device device;
        ShaderProgram program(L"p", nullptr, {.name = "test"});
        ID3DXConstantTable* table = new ID3DXConstantTable(*FindShaderProfile("vs_3_0"), {});
        // Armed last, after program and table exist, so that it hits the vertex shader's creation.
        // It fails one creation, which leaves the pixel shader to succeed.
        if (c.failCreation) device.FailNextCreation(E_OUTOFMEMORY);
        const uint8_t code[] = {1};
        program.OnVertexShaderReady(device, code, c.vertexTable ? table : nullptr);
        program.OnPixelShaderReady(device, code, table);
        table->Release();
        // A program needs both stages: the pixel shader is there, yet the missing vertex shader
        // alone keeps it from being ready, and the failure is reported as one critical line.
        EXPECT_FALSE(program.Ready());
        EXPECT_EQ(program.VertexShader(), nullptr);
        EXPECT_NE(program.PixelShader(), nullptr);
        const auto lines = log.Lines();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].first, Utility::LogLevel::Crit);
        EXPECT_EQ(lines[0].second, c.line);
    }

    // A declaration that cannot be made fails creation, named by the program.
    Device device;
    ShaderProgram program(L"p", nullptr,
                          {.name = "broken_lighting", .vertexLayout = {std::begin(kLayout), std::end(kLayout)}});
    device.FailNextCreation(E_OUTOFMEMORY);
    try {
        program.Create(device);
        ADD_FAILURE() << "no error";
    } catch (const Resource::D3DError& error) {
        EXPECT_EQ(error.Name(), L"broken_lighting");
        EXPECT_NE(error.Details().find(L"ShaderProgram at line 31"), std::wstring::npos) << error.what();
    }
}

namespace {

// Two descriptions with ready lit and shadow programs, enter and leave parameters and
// a saved render state each; the scene applies a camera position.
struct BindingScene {
    // Being the first member, the device is destroyed last, after the descriptions whose handles
    // hold programs made on it. The context points to members of this same scene, so a scene must
    // stay where it was built.
    Device device;
    ShaderProgramDescription first{FragmentSet("first", kLayout), 1, {}, {}};
    ShaderProgramDescription second{FragmentSet("second"), 5, {}, {}};
    VectorParameter camera, enterFirst, leaveFirst, enterSecond;
    // Depth writes are off while the first description is bound. The constructor sets the state to
    // 1, so a 1 read back after leaving shows that the earlier value was restored.
    SavedRenderStateParameter noDepthWrites{D3DRS_ZWRITEENABLE, 0};
    SceneParameterList sceneParameters{{95, &camera}};
    DrawContext context{.device = &device, .sceneParameters = &sceneParameters};

    BindingScene()
    {
        // The order fixes the registers the tests read back: ReadyProgram puts camera_position at
        // 0, fog_vals at 1, fog_colour at 2 and water_colour at 3. Parameter 95 is therefore seen
        // at register 0, 113 at 1 and 114 at 2.
        const std::vector<std::string> names = {"camera_position", "fog_vals", "fog_colour", "water_colour"};
        first.programs[ShaderProgramDescription::Lit] =
            ProgramFixtures::ReadyProgram(device, "first_lit", names, {std::begin(kLayout), std::end(kLayout)});
        first.programs[ShaderProgramDescription::Shadow] = ProgramFixtures::ReadyProgram(device, "first_shadow", names);
        first.set.enterParameters = {{113, &enterFirst}};
        first.set.leaveParameters = {{114, &leaveFirst}};
        first.set.renderStates = {&noDepthWrites};
        // The second description gets a parameter but no programs, so binding it covers the case
        // in which there is nothing ready to draw with.
        second.set.enterParameters = {{133, &enterSecond}};
        device.SetRenderState(D3DRS_ZWRITEENABLE, 1);
        device.ClearStream();
    }
    // The first register of each constant record, in stream order.
    std::vector<uint32_t> ConstantRegisters() const
    {
        std::vector<uint32_t> registers;
        for (const Record& r : device.Stream())
            if (r.command == Command::SetVertexShaderConstantF) registers.push_back(r.a);
        return registers;
    }
};

}  // namespace

// Moves one context from the first description to the second, back to the first for the shadow
// pass, and out of it. Each step builds on the state the one before it left in the context and on
// the device.
TEST(ProgramBinding, BindsThePassProgramAppliesParametersAndRestoresStatesOnLeave)
{
    BindingScene scene;
    BindProgramDescription(scene.context, scene.first);
    const ShaderProgram& lit = *scene.first.programs[ShaderProgramDescription::Lit];
    EXPECT_TRUE(scene.context.programReady);
    EXPECT_EQ(scene.context.program, &lit);
    EXPECT_EQ(scene.context.vertexStride, 16u);
    // Two constant pairs appear, a vertex and a pixel write for the camera and then for the enter
    // parameter. They come after the shaders, and the saved render state comes last.
    const std::vector<Command> bound = {Command::SetVertexDeclaration, Command::SetVertexShader,
                                        Command::SetPixelShader,       Command::SetVertexShaderConstantF,
                                        Command::SetPixelShaderConstantF, Command::SetVertexShaderConstantF,
                                        Command::SetPixelShaderConstantF, Command::SetRenderState};
    EXPECT_EQ(Commands(scene.device), bound);
    EXPECT_EQ(scene.ConstantRegisters(), (std::vector<uint32_t>{0, 1}));  // scene, then enter
    EXPECT_EQ(scene.device.Stream()[1].object, lit.VertexShader()->Id());
    EXPECT_EQ(scene.device.RenderState(D3DRS_ZWRITEENABLE), 0u);

    // The second description's program is not ready: the first is still left (its
    // leave parameter applied, its state put back) and the second's parameters go
    // through; nothing would draw.
    scene.device.ClearStream();
    BindProgramDescription(scene.context, scene.second);
    EXPECT_FALSE(scene.context.programReady);
    EXPECT_EQ(scene.context.description, &scene.second);
    // All three records come from leaving the first description. The second adds none: no shaders
    // are set, and its enter parameter reaches no register without a program.
    EXPECT_EQ(Commands(scene.device), (std::vector<Command>{Command::SetVertexShaderConstantF,
                                                            Command::SetPixelShaderConstantF, Command::SetRenderState}));
    EXPECT_EQ(scene.ConstantRegisters(), (std::vector<uint32_t>{2}));  // first's leave parameter
    EXPECT_EQ(scene.device.RenderState(D3DRS_ZWRITEENABLE), 1u);
    PerformDrawParameter draw;
    scene.context.primitiveCount = 2;
    // There are two primitives to draw, so the count stays at 0 because of programReady and not
    // for want of geometry.
    draw.Apply(scene.context, PERFORM_DRAW);
    EXPECT_EQ(scene.context.drawCount, 0u);

    // The shadow pass binds the shadow program; leaving keeps the description current.
    scene.context.shadowPass = true;
    BindProgramDescription(scene.context, scene.first);
    EXPECT_EQ(scene.context.program, scene.first.programs[ShaderProgramDescription::Shadow].Get());
    scene.device.ClearStream();
    LeaveProgramDescription(scene.context);
    EXPECT_EQ(scene.context.description, &scene.first);
    EXPECT_EQ(scene.ConstantRegisters(), (std::vector<uint32_t>{2}));
    EXPECT_EQ(scene.device.RenderState(D3DRS_ZWRITEENABLE), 1u);
}

TEST(ProgramBinding, TheBindingCommandLooksTheDescriptionUpOnceThroughTheLibrary)
{
    Device device;
    ShaderProgramLibrary library;
    FragmentSet layout("mesh", kLayout);
    DrawCall drawCall(layout);
    EmbeddedSlot<MatrixParameter> world(WORLD_TRANSFORM);
    drawCall.LinkSlot(world);
    ProgramBindingParameter binding(drawCall);
    DrawContext context{.device = &device, .programLibrary = &library};
    binding.Apply(context, CHANGE_DRAW_CALL_TYPE);
    ASSERT_NE(binding.description, nullptr);
    // With just a layout set, the draw call is filed under that set's own hash, together with
    // blend mode 1, which it has without any SetBlendMode call.
    EXPECT_EQ(binding.description, library.Find(layout.hash, 1));
    EXPECT_EQ(context.description, binding.description);
    EXPECT_EQ(binding.description->plainVariantNames, (std::vector<std::string>{"world_transform_input_normal"}));

    // A second draw call of the same sets and blend mode shares the description.
    DrawCall other(layout);
    EXPECT_EQ(&library.GetDescription(other), binding.description);
    // The blend mode is part of the key: modes 1 and 5 of the same layout give two descriptions,
    // which is the count checked below.
    other.SetBlendMode(5);
    EXPECT_NE(&library.GetDescription(other), binding.description);
    EXPECT_EQ(library.Descriptions().size(), 2u);
}

TEST(ProgramLibrary, ProgramsAreBuiltWithTheDeviceAndReleasedWhenItGoes)
{
    // The device's creation loads the post-processing and blur effects of the content.
    const RendererTest::InFolder content(RendererTest::ContentFiles());
    ::Renderer::RenderSystem renderer;
    ShaderProgramLibrary& library = renderer.programLibrary;
    FragmentSet layout("library_mesh", kLayout);
    DrawCall early(layout);
    // The reference is read again after OnDeviceCreated, which works only as long as the
    // description stays at the same place in the library.
    ShaderProgramDescription& before = library.GetDescription(early);
    EXPECT_FALSE(before.programs[ShaderProgramDescription::Lit]);  // no device: composed later

    Device device;
    ASSERT_EQ(renderer.OnDeviceCreated(device), S_OK);
    EXPECT_EQ(ShaderProgramStore().DeviceState(), Resource::GraphicsResourceManager::Created);
    // This copy keeps the program alive after the library empties its own handles, so the last
    // check can still look at it and find its declaration gone.
    const Resource::Handle<ShaderProgram> lit = before.programs[ShaderProgramDescription::Lit];
    ASSERT_TRUE(lit);
    EXPECT_NE(lit->VertexDeclaration(), nullptr);  // created on registration with the device
    EXPECT_TRUE(before.programs[ShaderProgramDescription::Shadow]);

    // With a device a new description is composed at once.
    DrawCall late(layout);
    // Another blend mode makes this a new description; with the default one it would share the
    // description made for early.
    late.SetBlendMode(7);
    EXPECT_TRUE(library.GetDescription(late).programs[ShaderProgramDescription::Lit]);

    renderer.OnDeviceDestroyed();
    EXPECT_EQ(library.Device(), nullptr);
    for (const auto& [key, description] : library.Descriptions())
        for (const auto& program : description.programs) EXPECT_FALSE(program);
    EXPECT_EQ(ShaderProgramStore().DeviceState(), Resource::GraphicsResourceManager::NoDevice);
    EXPECT_EQ(lit->VertexDeclaration(), nullptr);
}
