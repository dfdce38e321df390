// The event components of animated objects read from "aoc" files and driven by the
// object's animation controller: sounds (values, loops and their slots, the followed
// record), decals (placement and draws) and screen shakes (values, direction, scene).
#include "animation/AnimatedRender.h"
#include "animation/AnimatedTypeFixture.h"
#include "animation/ClientAnimationController.h"
#include "animation/DecalEvents.h"
#include "animation/ScreenShake.h"
#include "animation/SoundEvents.h"
#include "app/Random.h"
#include "audio/AudioTesting.h"
#include "renderer/terrain/DecalGrid.h"

#include <gtest/gtest.h>

#include <AL/al.h>

#include <numbers>
#include <sstream>

using namespace Animation;
using namespace TestSupport;
using Platform::D3DXMATRIX;

namespace {

// Drives sound, decal and screen shake components through an object's animation controller and
// checks what reaches the audio device, the decal grid and the camera. A test of playback writes
// its assets, loads a type whose settings text holds timed events, makes an object, starts an
// animation and advances it past the event times. Decals and shakes also need the object to be in
// a scene, so those tests first advance once outside one. The random generator is shared state,
// which is why DrawsOf seeds it before counting steps. Other tests read settings that must fail,
// or write settings back as text.
constexpr int32_t kIdle = 0, kAttack = 1;

// How many generator steps the work took.
int DrawsOf(const std::function<void()>& work, uint32_t seed = 777)
{
    // The seed fixes the starting state, so the count can be found afterwards by stepping a copy
    // from the same seed until it meets the state the work left.
    Utility::SetRandomState(seed);
    work();
    const uint32_t after = Utility::GetRandomState();
    uint32_t state = seed;
    // Work without a draw matches at n = 0, and three draws match at n = 3. If no match comes
    // within 256 comparisons the result is -1, which equals no expected count.
    for (int n = 0; n < 256; ++n) {
        if (state == after) return n;
        Utility::RandomStep(state);
    }
    return -1;
}

// Keeps types and objects for the length of a test, with an audio device in use while they play.
// device_ and use_ are declared before the two vectors, so they are built first and destroyed
// last.
class EventComponents : public ::testing::Test, public AnimatedTypeFixture {
protected:
    EventComponents() { WriteSkeleton(Narrow(Path("rig.ast"))); }
    ~EventComponents() override
    {
        // Objects go before their types, and both before the collection below, so that no handle
        // of the fixture is left when it runs.
        objects_.clear();
        types_.clear();
        // Atlases hold materials of the graphics manager: they go while both managers live.
        Resource::CollectGarbage(0);
    }

    std::wstring Tone(const std::string& name)
    {
        WriteFileBytes(Dir() / Narrow(Path(name)), Tools::EncodeToneOgg({440, 22050, 1, 0.5, 0.5}));
        return Path(name);
    }
    std::wstring Controller() const { return L"ClientAnimationController { skeleton = \"" + Path("rig.ast") + L"\" } "; }
    // The returned reference stays good while more objects are made: the vector may move its
    // shared pointers, but the objects they point to stay where they are. It ends when objects_ is
    // cleared.
    Game::AnimatedObject& Make(const std::string& name, const std::wstring& aoc)
    {
        types_.push_back(Load(WriteTypes(name, aoc)));
        objects_.push_back(std::make_shared<Game::AnimatedObject>(AsObjectType(types_.back())));
        return *objects_.back();
    }
    static Game::AnimationController& ControllerOf(const Game::AnimatedObject& object)
    {
        return *Game::GetAnimationControllerComponent(object);
    }
    static std::wstring Block(const Game::AnimatedObject& object, const char* name)
    {
        std::wostringstream out;
        const auto& type = object.Type();
        type.GetComponentType(uint32_t(type.FindComponentByText(name))).WriteSettings(out, name);
        return out.str();
    }

    Audio::AudioDevice device_{Audio::AudioDeviceOptions{.loopback = true}};
    Audio::ScopedAudioDevice use_{device_};
    std::vector<Game::AnimatedObjectTypeHandle> types_;
    std::vector<std::shared_ptr<Game::AnimatedObject>> objects_;
};

TEST(SoundEventValues, NumbersAreReadWhileTheOnesBeforeThemRead)
{
    // The numbers after @ are volume, priority, volume variance, pitch decrease and pitch
    // increase. The first that fails to read leaves the rest at their defaults, so "@loud 3 0.25"
    // keeps volume 1 and priority 1. The two pitch numbers count as a pair: with 0.1 alone both
    // stay 0.
    struct Case {
        const wchar_t* value;
        SoundEventValue expected;
    } cases[] = {
        {L"step.ogg", {L"step.ogg", 1.0f, 1, 0, 0, 0, false}},
        {L"step.ogg@0.5", {L"step.ogg", 0.5f, 1, 0, 0, 0, false}},
        {L"step.ogg@0.5 3 0.25 0.1", {L"step.ogg", 0.5f, 3, 0.25f, 0, 0, false}},
        {L"step.ogg@0.5 3 0.25 0.1 0.2", {L"step.ogg", 0.5f, 3, 0.25f, 0.1f, 0.2f, false}},
        {L"step.ogg@loud 3 0.25", {L"step.ogg", 1.0f, 1, 0, 0, 0, false}},
        {L" hum.loop.ogg@2", {L" hum.loop.ogg", 2.0f, 1, 0, 0, 0, true}},
        {L"hum.LOOP.ogg", {L"hum.LOOP.ogg", 1.0f, 1, 0, 0, 0, false}},
        {L".loop.og", {L".loop.og", 1.0f, 1, 0, 0, 0, false}},
    };
    for (const Case& c : cases) {
        // In these cases .loop.ogg in lower case marks a loop, while .LOOP.ogg and .loop.og do
        // not. A leading blank stays part of the name.
        const SoundEventValue v = ParseSoundEventValue(c.value);
        const std::string at = Platform::Utf8FromWide(c.value);
        EXPECT_EQ(v.file, c.expected.file) << at;
        EXPECT_EQ(v.volume, c.expected.volume) << at;
        EXPECT_EQ(v.priority, c.expected.priority) << at;
        EXPECT_EQ(v.volumeVariance, c.expected.volumeVariance) << at;
        EXPECT_EQ(v.pitchDecrease, c.expected.pitchDecrease) << at;
        EXPECT_EQ(v.pitchIncrease, c.expected.pitchIncrease) << at;
        EXPECT_EQ(v.looping, c.expected.looping) << at;
    }
    for (const wchar_t* empty : {L"", L"@1 2"}) {
        try {
            ParseSoundEventValue(empty);
            ADD_FAILURE() << "no error";
        } catch (const Resource::Exception& error) {
            EXPECT_EQ(error.Details(), L" unable to read sound filename.");
        }
    }
}

TEST(SoundEventValues, RandomRangeStepsInAThousandTwentyFourthsAndNeverReachesHigh)
{
    float value = -1;
    // An empty, reversed or very narrow range gives its low end without touching the generator, so
    // such a range does not shift later random values.
    for (const auto& range : {std::pair{0.5f, 0.5f}, {1.0f, 0.0f}, {1.0f, 1.0f + 1e-5f}}) {
        EXPECT_EQ(DrawsOf([&] { value = RandomRange(range.first, range.second); }), 0) << range.first;
        EXPECT_EQ(value, range.first);
    }
    for (int i = 0; i < 200; ++i) {
        EXPECT_EQ(DrawsOf([&] { value = RandomRange(0.75f, 1.25f); }), 1);
        EXPECT_GE(value, 0.75f);
        EXPECT_LT(value, 1.25f);
        // Turns the value back into its step number. The range of 0.5 is cut into 1024 steps of
        // about 0.000488, so the highest value is 1.25 less one step, about 1.249512.
        const float steps = (value - 0.75f) * 1024.0f / 0.5f;
        EXPECT_NEAR(steps, std::round(steps), 1e-3f);
    }
}

TEST_F(EventComponents, SoundEventsPlayAtTheirTimesAtTheObjectsRecord)
{
    const std::wstring hit = Tone("hit.ogg");
    // The first event's file exists and the second's does not. Advancing by 0.15 reaches just the
    // first; the later 0.1 takes the time to 0.25, past the second.
    auto& object = Make("sounds", L"AnimatedRender { } SoundEvents { animation = \"Attack\" 0.1 = \"" + hit +
                                      L"@1 5\" 0.2 = \"" + Path("none.ogg") + L"\" }");
    auto& sounds = Get<SoundEvents>(object, ComponentNames::SoundEvents);
    EXPECT_EQ(sounds.Classification(), Audio::DefaultClassificationKey());
    ControllerOf(object).Play(1.0f, false, kAttack);
    // No variance, no pitch numbers, chance 100 and one file: nothing is drawn.
    EXPECT_EQ(DrawsOf([&] { ControllerOf(object).Advance(0.15f); }), 0);
    std::vector<uint32_t> following;
    // A source belongs to this component when its slot follows the component's own record,
    // compared by address.
    for (uint32_t i = 0; i < device_.SourceCount(); ++i)
        if (device_.SlotAt(i).followed == &sounds.Followed()) following.push_back(i);
    ASSERT_EQ(following.size(), 1u);
    EXPECT_EQ(device_.SlotAt(following[0]).priority, 5);
    EXPECT_EQ(Audio::Testing::SourceState(device_.SourceAt(following[0])), AL_PLAYING);
    // A group that finds no file plays nothing.
    ControllerOf(object).Advance(0.1f);
    EXPECT_EQ(device_.SlotAt(following[0] + 1).followed, nullptr);

    // The record follows the object: world scaled by 0.01, the third axis turned round.
    auto& render = Get<AnimatedRender>(object, ComponentNames::AnimatedRender);
    D3DXMATRIX world;
    Platform::D3DXMatrixTranslation(&world, 100, 200, 300);
    render.SetWorldTransform(world);
    // Going from the origin to (1, 2, -3) in 0.5 gives the velocity (2, 4, -6), the change divided
    // by the frame's time.
    sounds.Advance(0.5f);
    EXPECT_FLOAT_EQ(sounds.Followed().position[0], 1.0f);
    EXPECT_FLOAT_EQ(sounds.Followed().position[2], -3.0f);
    EXPECT_FLOAT_EQ(sounds.Followed().velocity[1], 4.0f);
    EXPECT_FLOAT_EQ(sounds.Followed().velocity[2], -6.0f);
    // A frame of zero length has no time to divide by, so the velocity is 0 while the position
    // stays.
    sounds.Advance(0.0f);
    EXPECT_EQ(sounds.Followed().velocity[0], 0.0f) << "a frame without time has no velocity";
    EXPECT_FLOAT_EQ(sounds.Followed().position[1], 2.0f);

    // The plays at an object: classified by the component's key, single sounds at 2.
    const auto group = Audio::GetSoundGroup(Path("$(hit_success).oggSG"), Resource::GetDefaultResourceManager());
    // Counts by priority: the plays below use 7, 8 and 2 and the event used 5, which keeps the
    // sounds apart.
    const auto played = [&](int32_t priority) {
        int n = 0;
        for (uint32_t i = 0; i < device_.SourceCount(); ++i)
            n += device_.SlotAt(i).followed == &sounds.Followed() && device_.SlotAt(i).priority == priority;
        return n;
    };
    PlayClassifiedSound(sounds, group, 7);
    EXPECT_EQ(played(7), 0) << "the hit is unset";
    sounds.Classification()[size_t(Audio::SoundCategory::HitResult)] = 0;
    PlayClassifiedSound(sounds, group, 8);
    EXPECT_EQ(played(8), 1);
    PlaySoundAtObject(sounds, Audio::GetSoundResource(hit, Resource::GetDefaultResourceManager()));
    EXPECT_EQ(played(2), 1);

    // Gone with the object: no source keeps its record.
    const Audio::SoundPosition* record = &sounds.Followed();
    // record is kept just to compare addresses; what it pointed to is gone after this line.
    objects_.clear();
    for (uint32_t i = 0; i < device_.SourceCount(); ++i) EXPECT_NE(device_.SlotAt(i).followed, record);
}

TEST_F(EventComponents, LoopsStartOnceGrowTheirSlotsAndEndWithTheAnimation)
{
    std::wstring aoc = L"AnimatedRender { } SoundEvents { animation = \"Idle\"";
    // The letters give the times: a at 0.1, b at 0.2, c at 0.3 and d at 0.4.
    for (const char* name : {"a", "b", "c", "d"}) {
        Tone(std::string(name) + ".loop.ogg");
        aoc += L" 0." + std::to_wstring(name[0] - 'a' + 1) + L" = \"" + Path(std::string(name) + ".loop.ogg") + L"\"";
    }
    auto& object = Make("loops", aoc + L" }");
    auto& sounds = Get<SoundEvents>(object, ComponentNames::SoundEvents);
    auto& controller = ControllerOf(object);
    controller.Play(1.0f, false, kIdle);
    controller.Advance(0.35f);
    ASSERT_EQ(sounds.LoopSlots().size(), 3u);
    std::vector<int32_t> first;
    for (const auto& slot : sounds.LoopSlots()) {
        EXPECT_NE(slot.source, -1);
        first.push_back(slot.source);
    }
    // The fourth stops the three and takes the first of six slots.
    controller.Advance(0.1f);
    // At 0.45 the loop d finds all three slots taken, and the list doubles to six.
    ASSERT_EQ(sounds.LoopSlots().size(), 6u);
    EXPECT_NE(sounds.LoopSlots()[0].source, -1);
    for (size_t i = 1; i < 6; ++i) EXPECT_EQ(sounds.LoopSlots()[i].source, -1) << i;
    // A stopped source may have been given to d, so the one d now uses is left out of the check.
    for (const int32_t source : first)
        if (source != sounds.LoopSlots()[0].source)
            EXPECT_NE(Audio::Testing::SourceState(device_.SourceAt(uint32_t(source))), AL_PLAYING);

    // Round the loop again: "d" is still playing and is not started twice; a, b and c
    // take the free slots.
    const int32_t d = sounds.LoopSlots()[0].source;
    // From 0.45 to 1.45 the animation, whose loop has length 1, passes all four times once more.
    controller.Advance(1.0f);
    EXPECT_EQ(sounds.LoopSlots()[0].source, d);
    int playing = 0;
    for (const auto& slot : sounds.LoopSlots()) playing += slot.source != -1;
    EXPECT_EQ(playing, 4);

    // The device takes d's source back for louder sounds: d starts again next time.
    const auto blip = Audio::GetSoundResource(Path("a.loop.ogg"), Resource::GetDefaultResourceManager());
    Audio::SoundPosition elsewhere{.device = &device_};
    // One sound of priority 50 per source pushes out whatever plays, d included, and its slot goes
    // back to -1.
    for (uint32_t i = 0; i < device_.SourceCount(); ++i) device_.PlayPositioned(blip, elsewhere, 50, 1, 1);
    EXPECT_EQ(sounds.LoopSlots()[0].source, -1);
    device_.StopSoundsAt(elsewhere);
    controller.Advance(1.0f);
    int started = 0;
    for (const auto& slot : sounds.LoopSlots()) started += slot.source != -1;
    EXPECT_EQ(started, 4);

    // Any animation start ends every loop.
    std::vector<int32_t> sources;
    // The source numbers are copied first, because starting an animation empties the slot list.
    for (const auto& slot : sounds.LoopSlots())
        if (slot.source != -1) sources.push_back(slot.source);
    controller.Play(1.0f, false, kAttack);
    EXPECT_TRUE(sounds.LoopSlots().empty());
    for (const int32_t source : sources)
        EXPECT_NE(Audio::Testing::SourceState(device_.SourceAt(uint32_t(source))), AL_PLAYING);
}

TEST_F(EventComponents, EventBlocksAreWrittenBackWithTheAnimationRepeatedWhenItChanges)
{
    Write(Narrow(Path("rock.atlas")), L"version 2 \"" + Path("rock.mat") + L"\" 64 64\r\nchip 0 0 16\r\n");
    Write(Narrow(Path("rock.mat")), L"Version 3\r\n");
    const std::wstring step = Path("step.ogg"), atlas = Path("rock.atlas");
    auto& object = Make(
        "written", L"AnimatedRender { } " + Controller() + L"SoundEvents { animation = \"Idle\" 0.50 = \"" + step +
                       L"@1 2\" 1.25 = \"" + step + L"%50\" animation = \"Attack\" 0.1 = \"" + step +
                       L"@0.5 3 0.1 0.2 0.3\" animation = \"Idle\" 0.7 = \"" + step + L"\" } DecalEvents { animation = "
                       L"\"Idle\" 0.2 = \"" + atlas + L" chip root 10 0.5\" } ScreenShake { animation = \"Attack\" "
                       L"0.4 = \"1 2 3 0 1\" 0.5 = \"4 5 6 1 0 1\" }");
    // Numbers left out come back as their defaults: "@1 2" becomes "@1 2 0 0 0". The time 0.50
    // becomes 0.5, and %50 stays before the @. Idle appears twice because events keep file order
    // and the animation line is repeated at a change.
    EXPECT_EQ(Block(object, "SoundEvents"),
              L"SoundEvents\r\n{\r\n\tanimation = \"Idle\"\r\n\t\t0.5 = \"" + step + L"@1 2 0 0 0\"\r\n\t\t1.25 = \"" +
                  step + L"%50@1 1 0 0 0\"\r\n\tanimation = \"Attack\"\r\n\t\t0.1 = \"" + step +
                  L"@0.5 3 0.1 0.2 0.3\"\r\n\tanimation = \"Idle\"\r\n\t\t0.7 = \"" + step + L"@1 1 0 0 0\"\r\n}\r\n");
    EXPECT_EQ(Block(object, "DecalEvents"), L"DecalEvents\r\n{\r\n\tanimation = \"Idle\"\r\n\t\t0.2 = \"" + atlas +
                                                L" chip root 10 0.5\"\r\n}\r\n");
    // The sixth number is optional and is written as 0 when it was left out.
    EXPECT_EQ(Block(object, "ScreenShake"), L"ScreenShake\r\n{\r\n\tanimation = \"Attack\"\r\n\t\t0.4 = \"1 2 3 0 1 "
                                            L"0\"\r\n\t\t0.5 = \"4 5 6 1 0 1\"\r\n}\r\n");
    // Blocks without events write nothing.
    auto& bare = Make("bare", L"AnimatedRender { } " + Controller() +
                                  L"SoundEvents { animation = \"Idle\" } DecalEvents { } ScreenShake { }");
    // SoundEvents names an animation here but has no event, and that too leaves the whole block
    // out.
    for (const char* name : {"SoundEvents", "DecalEvents", "ScreenShake"}) EXPECT_EQ(Block(bare, name), L"") << name;
}

TEST_F(EventComponents, SettingErrorsRaiseTheirMessages)
{
    Write(Narrow(Path("rock.atlas")), L"version 2 \"" + Path("rock.mat") + L"\" 64 64\r\nchip 0 0 16\r\n");
    Write(Narrow(Path("rock.mat")), L"Version 3\r\n");
    const std::wstring atlas = Path("rock.atlas");
    // The value's quote is left open: a case adds the fields it wants and closes the block.
    const std::wstring decal = L"AnimatedRender { } " + Controller() + L"DecalEvents { animation = \"Idle\" 0.2 = \"";
    const std::wstring shake = L"AnimatedRender { } ScreenShake { animation = \"Idle\" 0.5 = \"";
    // The decal cases add fields in the order atlas, group, bone, size and fade in time, so a
    // shortened value stops at the next missing one. A word such as true is refused as a shake
    // flag, and so is the number 2.
    const std::pair<std::wstring, std::string> cases[] = {
        {L"SoundEvents { animation = \"Idle\" 0.5 = \"\" }", " unable to read sound filename."},
        {L"SoundEvents { 0.5 = \"a.ogg\" }", "No current animation set"},
        {L"SoundEvents { animation = \"Idle\" 0.5 = \"a$(Weapon).ogg\" }", "Unrecognized pseudo variable name"},
        {decal + L"\" }", "Unable to read decal atlas filename"},
        {decal + atlas + L"\" }", "Unable to read decal group name."},
        {decal + atlas + L" chip\" }", "Unable to read bone name"},
        {decal + atlas + L" chip root\" }", "Unable to read decal size"},
        {decal + atlas + L" chip root big\" }", "Unable to read decal size"},
        {decal + atlas + L" chip root 10\" }", "Unable to read decal fade in time"},
        {decal + atlas + L" moss root 10 1\" }", "No decal group named moss"},
        {decal + atlas + L" chip Root 10 1\" }", "Bone name doesn't exist. Root"},
        // The atlas is read before the bone is looked for.
        {decal + Path("missing.atlas") + L" chip Root 10 1\" }", "missing.atlas"},
        {L"AnimatedRender { } ScreenShake { 0.5 = \"1 2 3 0 1\" }", "No current animation set"},
        {L"AnimatedRender { } ScreenShake { animation = \"Run\" }", "Run animation not found when setting screen shake."},
        {shake + L"1 2 3 true 1\" }", "Unable to parse screen shake event"},
        {shake + L"1 2 3 0\" }", "Unable to parse screen shake event"},
        {shake + L"1 2 3 0 2\" }", "Unable to parse screen shake event"},
        {L"ScreenShake { }", "Dependency AnimatedRender of ScreenShake not satisfied"},
    };
    int n = 0;
    for (const auto& [aoc, message] : cases) {
        const std::string error = LoadError("bad" + std::to_string(n++), aoc);
        EXPECT_NE(error.find(message), std::string::npos) << Narrow(aoc) << " gave " << error;
    }
}

// Records what the camera is handed.
class ShakeCamera : public Renderer::Camera {
public:
    void AddScreenShake(float frequency, float amplitude, float duration, const Platform::D3DXVECTOR3& direction,
                        float x, float y, bool fades, bool everywhere) override
    {
        // Flattened to ten floats so that a loop can compare them: three numbers, the direction at
        // 3 to 5, the place at 6 and 7, then the two flags as 0 or 1.
        shakes.push_back({frequency, amplitude, duration, direction.x, direction.y, direction.z, x, y, float(fades),
                          float(everywhere)});
    }
    std::vector<std::array<float, 10>> shakes;
};

TEST_F(EventComponents, ShakesGoToTheCameraOfTheObjectsScene)
{
    auto& object = Make("shakes", L"AnimatedRender { } ScreenShake { animation = \"Attack\" 0.1 = \"2 3 4 1 1\" "
                                  L"0.2 = \"5 6 7 0 0 1\" }");
    auto& render = Get<AnimatedRender>(object, ComponentNames::AnimatedRender);
    D3DXMATRIX world, turn, move;
    Platform::D3DXMatrixRotationZ(&turn, std::numbers::pi_v<float> / 2);
    Platform::D3DXMatrixTranslation(&move, 30, 40, 50);
    Platform::D3DXMatrixMultiply(&world, &turn, &move);
    render.SetWorldTransform(world);
    ShakeCamera camera;
    Renderer::Scene scene;
    scene.SetCamera(&camera);
    Renderer::CullingQuadtree tree{100, -1000, -1000, 2000, 2000};

    // Out of a scene: none.
    ControllerOf(object).Play(1.0f, false, kAttack);
    ControllerOf(object).Advance(0.3f);
    EXPECT_TRUE(camera.shakes.empty());

    render.AddToScene(tree, scene);
    // Play starts the animation from the beginning, so both events are passed again, now with a
    // camera to reach.
    ControllerOf(object).Play(1.0f, false, kAttack);
    ControllerOf(object).Advance(0.3f);
    ASSERT_EQ(camera.shakes.size(), 2u);
    // Local: the object's downward axis, turned a quarter round to +x.
    const std::array<float, 10> local = {2, 3, 4, 1, 0, 0, 30, 40, 1, 0};
    // The second shake points along the world's z axis, so the object's turn does not show in it.
    const std::array<float, 10> up = {5, 6, 7, 0, 0, 1, 30, 40, 0, 1};
    for (size_t i = 0; i < 10; ++i) {
        EXPECT_NEAR(camera.shakes[0][i], local[i], 1e-5f) << i;
        EXPECT_NEAR(camera.shakes[1][i], up[i], 1e-5f) << i;
    }
    render.RemoveFromScene();
    scene.SetCamera(nullptr);
}

// A map without ground: decals are kept in their cells, nothing is built.
class NoGround : public Mesh::GroundGeometryProvider {
public:
    int32_t CellsWide() const override { return 4; }
    int32_t CellsHigh() const override { return 4; }
    std::span<const Mesh::GroundPiece> Pieces(int32_t, int32_t) const override { return {}; }
};

TEST_F(EventComponents, DecalsLandNearTheBoneTowardsPlusXAndPlusYOnly)
{
    Write(Narrow(Path("rock.atlas")), L"version 2 \"" + Path("rock.mat") + L"\" 64 64\r\nchip 0 0 16\r\n");
    Write(Narrow(Path("rock.mat")), L"Version 3\r\n");
    auto& object = Make("decals", L"AnimatedRender { } " + Controller() + L"DecalEvents { animation = \"Idle\" 0.1 = \"" +
                                      Path("rock.atlas") + L" chip R_Weapon 12 0.5\" }");
    auto& render = Get<AnimatedRender>(object, ComponentNames::AnimatedRender);
    D3DXMATRIX world;
    Platform::D3DXMatrixTranslation(&world, 1500, 2500, 0);
    render.SetWorldTransform(world);
    auto& controller = ControllerOf(object);
    controller.Play(1.0f, false, kIdle);

    // Out of a scene: nothing, and no draw.
    EXPECT_EQ(DrawsOf([&] { controller.Advance(0.2f); }), 0);

    NoGround ground;
    Renderer::DecalGrid grid(ground, 16, 16);
    Renderer::Scene scene;
    Renderer::CullingQuadtree tree{100, -1000, -1000, 5000, 5000};
    render.AddToScene(tree, scene, &grid);
    const auto& pose = Get<ClientAnimationController>(object, ClientAnimationControllerType::ComponentName);
    float lowX = 1e9f, highX = -1e9f, lowY = 1e9f, highY = -1e9f;
    for (int round = 0; round < 60; ++round) {
        // An advance of 1 is a whole loop and passes 0.1 once, leaving one decal per round. The
        // seed differs by round; with a fixed one the rounds would repeat the same offset.
        EXPECT_EQ(DrawsOf([&] { controller.Advance(1.0f); }, uint32_t(round) * 7919u + 1u), 3) << "rotation, dx, dy";
        // Read after the advance, so the offsets are measured from the bone's pose at the end of
        // the frame. The transform is in model space, and the world's translation is added by
        // hand.
        const D3DXMATRIX bone = pose.GetBoneTransform(1);
        const float bx = bone.m[3][0] + 1500, by = bone.m[3][1] + 2500;
        // The cells are 1000 wide: a bone near (1500, 2502) falls in column 1, row 2, and an
        // offset of up to 10 stays within the cell.
        const int32_t cell = int32_t(bx * 0.001f) + int32_t(by * 0.001f) * grid.Width();
        ASSERT_EQ(grid.Cell(cell).size(), 1u) << bx << " " << by;
        const auto& decals = grid.Cell(cell)[0].decals;
        // Decals of this one atlas gather in one entry, which grows by one a round and drops none.
        ASSERT_EQ(decals.size(), size_t(round + 1));
        const Mesh::Decal& d = decals.back();
        lowX = std::min(lowX, d.x - bx), highX = std::max(highX, d.x - bx);
        lowY = std::min(lowY, d.y - by), highY = std::max(highY, d.y - by);
        EXPECT_GE(d.angle, 0.0f);
        EXPECT_LE(d.angle, 2 * std::numbers::pi_v<float> + 1e-5f);
        EXPECT_EQ(d.size, 12.0f);
        EXPECT_EQ(d.fadeInTime, 0.5f);
        EXPECT_EQ(d.flip, 0);
        ASSERT_NE(d.rects, nullptr);
        EXPECT_EQ(d.rects->size(), 1u);
    }
    // Offsets run from 0 to 10 on both axes, so a decal lands to one side of the bone rather than
    // around it.
    EXPECT_GE(lowX, -1e-3f);
    EXPECT_LE(highX, 10.0f + 1e-3f);
    EXPECT_GE(lowY, -1e-3f);
    EXPECT_LE(highY, 10.0f + 1e-3f);
    EXPECT_GT(highX - lowX, 5.0f) << "spread over the range";
    // Leaves the scene before grid, scene and tree end with the test body; the object lives on in
    // the fixture.
    render.RemoveFromScene();
}

}  // namespace
