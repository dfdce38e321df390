// The scene behind the pre-game screens, built from a small hold written into a
// temporary folder: a ship with its bones, animations and environment events, class
// models with the bones their held items need, and the classes' rows.
#include "pregame/LoginScene.h"

#include "Resource/ResourceManager.h"
#include "TableFixtures.h"
#include "animation/AnimatedRegistration.h"
#include "animation/AnimatedRender.h"
#include "animation/SkeletonWriter.h"
#include "audio/AudioDevice.h"
#include "data/CharacterTables.h"
#include "items/CharacterTables.h"
#include "objects/AnimatedObjectType.h"
#include "objects/AttachedAnimatedObject.h"
#include "objects/TestComponents.h"
#include "objects/types/ObjectInstance.h"
#include "renderer/Renderer.h"
#include "renderer/Scene.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <limits>
#include <map>
#include <string>

namespace {

using States::LoginScene;

// Widens one char at a time with no decoding, so it is right for ASCII text only. The paths and
// model names written by the fixture keep to that.
std::wstring Wide(const std::string& text) { return std::wstring(text.begin(), text.end()); }

// Keeps the events in the order given, not sorted by time. The rules test relies on this: it
// passes 3, 1, 2 seconds and expects the event of second 1 to come first.
Game::AnimationInfo Animation(std::vector<std::pair<float, std::string>> events)
{
    Game::AnimationInfo info;
    info.name = "descend";
    for (const auto& [time, name] : events) {
        Game::AnimationEvent event;
        event.time = time;
        event.name = name;
        info.events.push_back(event);
    }
    return info;
}

TEST(LoginSceneRules, TheEnvironmentIsTheLastEventReachedElseTheFirst)
{
    // Two of the three events survive: "splash" lacks the env_ prefix. The rest of each name
    // becomes the file name, so "env_stairs" turns into stairs.env in the environment settings
    // folder.
    const auto two = States::EnvironmentEventsOf(Animation({{3.0f, "env_hold"}, {1.0f, "env_stairs"}, {2.0f, "splash"}}));
    ASSERT_EQ(two.size(), 2u);
    EXPECT_EQ(two[0].path, L"Metadata/EnvironmentSettings/stairs.env");
    const auto one = States::EnvironmentEventsOf(Animation({{2.0f, "env_hold"}}));
    const struct {
        const std::vector<States::EnvironmentEvent>* events;
        float time;
        const wchar_t* path;
    } cases[] = {
        {&two, 0.5f, L"Metadata/EnvironmentSettings/stairs.env"},  // none reached yet: the first
        {&two, 2.0f, L"Metadata/EnvironmentSettings/stairs.env"},
        {&two, 3.0f, L"Metadata/EnvironmentSettings/hold.env"},
        {&two, 9.0f, L"Metadata/EnvironmentSettings/hold.env"},
        {&one, 0.0f, L"Metadata/EnvironmentSettings/hold.env"},    // one event: always that one
        {&one, 5.0f, L"Metadata/EnvironmentSettings/hold.env"},
    };
    for (const auto& c : cases) {
        const States::EnvironmentEvent* chosen = States::EnvironmentAt(*c.events, c.time);
        ASSERT_NE(chosen, nullptr);
        EXPECT_EQ(chosen->path, c.path) << c.time;
    }
    // With no environment events there is nothing to fall back on, so the answer is null and
    // callers have to check for it.
    EXPECT_EQ(States::EnvironmentAt({}, 1.0f), nullptr);
    // Names shorter than the prefix, or only like it, are no environment events.
    EXPECT_TRUE(States::EnvironmentEventsOf(Animation({{0.0f, "env"}, {0.0f, "en"}, {0.0f, "Env_x"}})).empty());
    // The bare prefix is an error, unlike the names above that are merely skipped. The try block
    // is there to compare the message as well as the type of the exception.
    try {
        States::EnvironmentEventsOf(Animation({{1.0f, "env_"}}));
        ADD_FAILURE() << "an event without a name was taken";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "Environment name not specified in event name");
    }
}

TEST(LoginSceneRules, AReversalStartsAtTheMirroredMoment)
{
    // The time still left in the old animation becomes the start in the new one: 4 - 1 = 3. A
    // reversal right at the start has all 4 seconds left and so begins at the end.
    EXPECT_FLOAT_EQ(States::MirroredStart(1.0f, 4.0f, 4.0f), 3.0f);
    EXPECT_FLOAT_EQ(States::MirroredStart(0.0f, 4.0f, 4.0f), 4.0f);
    // Unequal lengths scale twice by the ratio.
    EXPECT_FLOAT_EQ(States::MirroredStart(1.0f, 2.0f, 4.0f), 4.0f);
    // Nothing to mirror from: the start.
    EXPECT_EQ(States::MirroredStart(1.0f, 0.0f, 4.0f), 0.0f);
    // A time or length that is not finite counts as nothing to mirror from. The comparison is
    // exact because the fallback is a plain 0, not a computed value.
    EXPECT_EQ(States::MirroredStart(std::numeric_limits<float>::infinity(), 4.0f, 4.0f), 0.0f);
    EXPECT_EQ(States::MirroredStart(1.0f, std::numeric_limits<float>::quiet_NaN(), 4.0f), 0.0f);
}

// The hold's files. Every class model knows the six intro animations (walks one second,
// alternates half a second) and has the three bones its held items hang on.
struct HoldFiles {
    // Each SetUpErrors case drops a bone from one of these lists or turns off the idle;
    // camera_bone matters to the backdrop alone, as the scene itself builds without it.
    std::vector<std::string> shipBones = {"root", "camera_bone", "matte_bone", "fx_joinhere"};
    // The order fixes the bone numbers that the attachment tests compare: L_Weapon is 1, R_Weapon
    // 2 and Back 3.
    std::vector<std::string> modelBones = {"root", "L_Weapon", "R_Weapon", "Back"};
    // When false, the animation is written as "idle" in place of "intro_idle". The file still
    // holds six animations, so the count in its header stays right and just the lookup by name
    // fails.
    bool modelIdle = true;
    // Model path per class (1-6); classes not listed have no row.
    std::map<uint32_t, std::string> models = {{1, "Str"}, {2, "Dex"}, {3, "Int"}, {4, "StrDex"}, {5, "StrInt"},
                                              {6, "DexInt"}};
};

// Owns everything a scene needs to run: the type registrations, the class table and a hand-set
// clock. Members are destroyed in reverse order, so the table and the registrations outlive the
// scene. A test writes a hold first, then calls Make, since the scene reads the files while it is
// being built.
class LoginSceneTest : public ::testing::Test, public TestObjects::ObjectFilesFixture {
protected:
    // Tests write different contents under the same paths, so resources cached by an earlier test
    // are collected before this one loads its own.
    LoginSceneTest() { Resource::CollectGarbage(0); }
    ~LoginSceneTest() override
    {
        // The scene has to go first: while it lives it still uses its resources, and the
        // collection after it could not release them.
        scene_.reset();
        Resource::CollectGarbage(0);
    }

    // Links the bones in a chain: each one's second value is the index of the next, and the last
    // gets 255. Four bones give 1, 2, 3, 255. The indexes are bytes and 255 is taken, so the list
    // has to stay shorter than that. A bone's position in the list is its index.
    void WriteSkeleton(const std::string& path, const std::vector<std::string>& bones)
    {
        TestSupport::SkeletonFile file;
        for (size_t i = 0; i < bones.size(); ++i)
            file.bones.push_back({bones[i], static_cast<uint8_t>(i + 1 < bones.size() ? i + 1 : 255), 255});
        TestSupport::WriteFileBytes(Dir() / path, file.Write());
    }
    // Writes the four files of an animated type, which point at each other by path: the .ao names
    // the .amd with the animations, and the .aoc names the .ast with the bones. All four share one
    // base name, so a second call with the same base replaces the type.
    void WriteType(const std::string& base, const std::wstring& metadata, const std::vector<std::string>& bones)
    {
        Write(base + ".amd", metadata);
        Write(base + ".ao", L"version 2\r\nextends \"nothing\"\r\nAnimationController { metadata = \"" + Wide(base) +
                                L".amd\" }\r\nAttachedAnimatedObject { }\r\n");
        Write(base + ".aoc", L"version 2\r\nextends \"nothing\"\r\nAnimatedRender { }\r\n"
                             L"ClientAnimationController { skeleton = \"" + Wide(base) + L".ast\" }\r\n");
        WriteSkeleton(base + ".ast", bones);
    }
    // An object type without a skeleton: NAME.ao with those blocks, NAME.aoc empty.
    void WritePlain(const std::string& base, const std::wstring& blocks)
    {
        Write(base + ".ao", L"version 2\r\nextends \"nothing\"\r\n" + blocks);
        Write(base + ".aoc", L"version 2\r\nextends \"nothing\"\r\n");
    }
    // The two forms differ in the first block only: a full light description or a plain "false".
    // Tests use that to see whether Light() follows the environment, with the deck and stairs lit
    // and the hold unlit.
    void WriteEnvironment(const std::string& name, bool light)
    {
        Write("Metadata/EnvironmentSettings/" + name + ".env",
              std::wstring(light ? L"true { true 1 1 1 0.9 0.8 1 1 0 1000 }\r\n" : L"false\r\n") +
                  L"false\r\n{ 0.5 3 0.3 }\r\n{ \"\" 0.8 \"\" 0.05 }\r\nfalse\r\n");
    }

    void WriteHold(const HoldFiles& hold = {}) { WriteHold(hold, tables_); }
    // Takes the tables as a parameter so that one test can write several holds, each with a class
    // table of its own that ends with its scope. Times in the animation files are milliseconds:
    // "descend" lasts 4000, or 4 seconds. Its events are listed out of time order, "creak" at 2000
    // coming after the hold at 3000.
    void WriteHold(const HoldFiles& hold, Data::Testing::Tables& tables)
    {
        // "descend" passes the stairs at one second and reaches the hold at three.
        WriteType("Metadata/Terrain/CargoHold/cargohold",
                  L"version 1 4\r\n\"ontop\" loop 2000 1 \"env_login_deck\" 0 0 0 0\r\n"
                  L"\"bottom\" loop 2000 1 \"env_login_hold\" 0 0 0 0\r\n"
                  L"\"descend\" once 4000 3 \"env_login_stairs\" 1000 0 0 0 \"env_login_hold\" 3000 0 0 0 "
                  L"\"creak\" 2000 0 0 0\r\n"
                  L"\"ascend\" once 4000 1 \"env_login_deck\" 2000 0 0 0\r\n",
                  hold.shipBones);
        // These carry no skeleton or components; the scene only has to find them and hang them on
        // the ship's bones.
        for (const char* attachment : {"background", "cargoholdvfx"})
            WritePlain(std::string("Metadata/Effects/interface/cargohold/") + attachment, L"");
        Write("Metadata/Effects/interface/cargohold_chars/rig.amd",
              L"version 1 1\r\n\"Int_intro_walk_in\" once 1000 0\r\n");
        WritePlain("Metadata/Effects/interface/cargohold_chars/rig",
                   L"AnimationController { metadata = \"Metadata/Effects/interface/cargohold_chars/rig.amd\" }\r\n");
        WritePlain("Metadata/Items/Weapons/TwoHandWeapons/Bows/Bow2Held", L"");
        Write("Metadata/FmtParent.ao", L"version 2 extends \"nothing\"");
        Write("Metadata/FmtParent.aoc", L"version 2 extends \"nothing\" AnimatedRender { } FixedMesh { }");
        for (const char* name : {"login_deck", "login_stairs"}) WriteEnvironment(name, true);
        WriteEnvironment("login_hold", false);

        // One text serves every class, so a missing idle is missing from all models at once.
        const std::wstring modelMetadata =
            std::wstring(L"version 1 6\r\n") + (hold.modelIdle ? L"\"intro_idle\" loop 2000 0\r\n" : L"\"idle\" loop 2000 0\r\n") +
            L"\"intro_idle_alternate\" once 500 0\r\n\"intro_idle_forward\" loop 2000 0\r\n"
            L"\"intro_idle_forward_alternate\" once 500 0\r\n\"intro_walk_in\" once 1000 0\r\n"
            L"\"intro_walk_back\" once 1000 0\r\n";
        Data::TableWriter rows(100);
        for (const auto& [classIndex, model] : hold.models) {
            const std::string base = "Metadata/Characters/Models/" + model;
            WriteType(base, modelMetadata, hold.modelBones);
            const uint32_t r = rows.AddRow();
            // The row's id has to be the path that CharacterClassPath gives for the class number,
            // because that is how a class is matched to its row.
            rows.String(r, 0, std::wstring(Items::CharacterClassPath(classIndex)));
            rows.String(r, 4, Wide(model));
            rows.String(r, 8, Wide(base) + L".ao");
            // The remaining text and reference columns are filled with empty strings, an empty
            // list and "no row", so that reading a row finds valid values and leads to no other
            // table.
            for (const uint32_t offset : {12u, 40u, 68u}) rows.String(r, offset, L"");
            rows.RefList(r, 60, {});
            rows.Ref(r, 72, Data::NoRowIndex);
            rows.Ref(r, 80, Data::NoRowIndex);
        }
        tables.Put<Data::Characters_Row>(rows);
    }

    LoginScene& Make()
    {
        // The clock reads the fixture's ticks_ and rand_ at each call, so a test can change either
        // one while the scene runs. The lambdas hold this, so the scene must not outlive the
        // fixture. If the constructor throws, scene_ keeps its former value.
        scene_ = std::make_unique<LoginScene>(LoginScene::Clock{[this] { return ticks_; }, [this] { return rand_; }});
        return *scene_;
    }
    // A scene that builds without trouble yields "no error", so an expected failure that does not
    // occur shows up as a readable text mismatch.
    std::string Error()
    {
        try {
            Make();
        } catch (const std::exception& error) {
            return error.what();
        }
        return "no error";
    }
    // Needs a scene from Make and a class that has a model; ClassModel gives null for others and
    // the result is dereferenced unchecked.
    std::string Playing(uint32_t classIndex) const
    {
        return LoginScene::CurrentAnimation(*scene_->ClassModel(classIndex));
    }
    Game::AnimationController& Controller(const Game::AnimatedObject& object) const
    {
        return *Game::GetAnimationControllerComponent(object);
    }
    // Runs the scene in tenth-of-a-second frames.
    void Run(float seconds)
    {
        // The half-frame margin absorbs the rounding of repeated 0.1 steps. For 0.3 seconds the
        // frames start at 0, 0.1 and 0.2; at 0.3 the sum is 0.35 and the loop ends after three
        // frames.
        for (float done = 0.0f; done + 0.05f < seconds; done += 0.1f) scene_->Update(0.1f);
    }

    // Declared ahead of the client registration, the tables and the scene, so it is made first and
    // released last.
    Game::AnimatedObjectTypeRegistration registration_;
    std::unique_ptr<Animation::ClientAnimatedObjectTypeRegistration> client_ =
        Animation::RegisterClientAnimatedObjectTypes();
    Data::Testing::Tables tables_{Resource::GetDefaultResourceManager()};
    std::unique_ptr<LoginScene> scene_;
    // Milliseconds, moved by the tests alone: Run advances the animations but leaves this clock
    // where it is.
    uint32_t ticks_ = 1000;
    int rand_ = 12345;
};

TEST_F(LoginSceneTest, ItBuildsTheHoldWithEveryClassAndItsHeldItems)
{
    WriteHold();
    LoginScene& scene = Make();
    EXPECT_EQ(LoginScene::CurrentAnimation(scene.GetShip()), "ontop");
    EXPECT_EQ(scene.ModelCount(), 6u);
    EXPECT_EQ(scene.ClassModel(0), nullptr);
    const struct {
        uint32_t classIndex;
        std::vector<int32_t> points;  // the held items' bones, in attachment order
        bool companion;
    } cases[] = {{1, {1}, false}, {2, {1, 2, 3}, false}, {3, {2}, true}, {4, {2}, false}, {5, {1}, false},
                 {6, {1}, false}};
    for (const auto& c : cases) {
        ASSERT_NE(scene.ClassModel(c.classIndex), nullptr) << c.classIndex;
        EXPECT_EQ(Playing(c.classIndex), "intro_idle");
        auto* held = dynamic_cast<Game::AttachedAnimatedObject*>(
            scene.ClassModel(c.classIndex)->GetComponent(Game::AttachedAnimatedObjectType::ComponentName));
        std::vector<int32_t> points;
        for (const auto& [child, attachment] : held->Attachments()) points.push_back(attachment.point);
        // Sorting makes the comparison depend on which bones are used, not on the order in which
        // the attachments are listed.
        std::sort(points.begin(), points.end());
        EXPECT_EQ(points, c.points) << c.classIndex;
        EXPECT_EQ(scene.Companion(c.classIndex) != nullptr, c.companion) << c.classIndex;
    }
    // On the ship: the two bone attachments, six models and the companion.
    auto* onShip = dynamic_cast<Game::AttachedAnimatedObject*>(scene.GetShip().GetComponent(Game::AttachedAnimatedObjectType::ComponentName));
    EXPECT_EQ(onShip->Attachments().size(), 9u);
    EXPECT_EQ(scene.EnvironmentPath(), States::kLoginDeckEnvironment);
}

TEST_F(LoginSceneTest, ClassesThatNameOneModelShareIt)
{
    HoldFiles hold;
    // Three rows but two distinct models: classes 1 and 4 both name "Str". Classes 2, 3 and 6 have
    // no row at all, which the scene accepts.
    hold.models = {{1, "Str"}, {4, "Str"}, {5, "StrInt"}};
    WriteHold(hold);
    LoginScene& scene = Make();
    EXPECT_EQ(scene.ClassModel(1), scene.ClassModel(4));
    EXPECT_EQ(scene.ModelCount(), 2u);
    // The second class added no held items of its own to the shared model.
    auto* held = dynamic_cast<Game::AttachedAnimatedObject*>(scene.ClassModel(1)->GetComponent(Game::AttachedAnimatedObjectType::ComponentName));
    EXPECT_EQ(held->Attachments().size(), 1u);
    // One listener: a finished walk-in is handled once, so the model plays on.
    scene.SetSelectedClass(4);
    // A frame of zero length lets the scene act on the choice while the walk-in still stands at
    // its start.
    scene.Update(0.0f);
    EXPECT_EQ(Playing(1), "intro_walk_in");
    Run(1.05f);
    EXPECT_EQ(Playing(1), "intro_idle_forward");
}

TEST_F(LoginSceneTest, SetUpErrorsNameWhatIsMissing)
{
    // Each case leaves out one thing the scene needs. All models are written alike, yet the
    // messages name "Str", the model of class 1. A missing bone is reported with the model's .ao
    // file, a missing animation with the class's id path.
    const struct {
        std::vector<std::string> shipBones, modelBones;
        bool modelIdle;
        const char* error;
    } cases[] = {
        {{"root", "fx_joinhere"}, {"L_Weapon", "R_Weapon", "Back"}, true, "No bone on ship called \"matte_bone\""},
        {{"root", "matte_bone"}, {"L_Weapon", "R_Weapon", "Back"}, true, "No bone on ship called \"fx_joinhere\""},
        {{"matte_bone", "fx_joinhere"}, {"root", "R_Weapon", "Back"}, true,
         "Missing \"L_Weapon\" bone for \"Metadata/Characters/Models/Str.ao\""},
        {{"matte_bone", "fx_joinhere"}, {"L_Weapon", "R_Weapon", "Back"}, false,
         "Missing \"intro_idle\" animation for \"Metadata/Characters/Str/Str\""},
    };
    for (const auto& c : cases) {
        // Every case rewrites the same paths, so what the previous case loaded has to be collected
        // or its bones and animations could be found again.
        Resource::CollectGarbage(0);
        HoldFiles hold;
        hold.shipBones = c.shipBones;
        hold.modelBones = c.modelBones;
        hold.modelIdle = c.modelIdle;
        Data::Testing::Tables rows(Resource::GetDefaultResourceManager());
        WriteHold(hold, rows);
        EXPECT_EQ(Error(), c.error);
    }
}

// The program's backdrop puts the scene and a camera on the ship's camera bone into the
// renderer's scene, starts the environment transition anew (only once the scene is in),
// and takes both out again; a ship without that bone is refused.
TEST_F(LoginSceneTest, TheBackdropLooksOutOfTheCameraBone)
{
    Renderer::RenderSystem& renderer = Renderer::GetRenderer();
    Renderer::Scene& rendered = renderer.GetScene();
    // A value unlike the fresh transition, so that the checks can tell "left alone" after the
    // failed Create from "restarted" after the successful one.
    const Renderer::EnvironmentTransition midway{2.5f, 1.25f, false};
    renderer.SetEnvironmentTransition(midway);
    {
        HoldFiles hold;
        hold.shipBones = {"root", "matte_bone", "fx_joinhere"};
        Data::Testing::Tables rows(Resource::GetDefaultResourceManager());
        WriteHold(hold, rows);
        States::LoginSceneBackdrop backdrop(Renderer::GetRenderer());
        try {
            backdrop.Create(800, 600);
            ADD_FAILURE() << "a ship without its camera bone was taken";
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(), "Ship doesn't have a bone named camera_bone");
        }
        // The refusal leaves nothing half done: no scene is kept, the renderer has no world, and
        // the running transition is untouched.
        EXPECT_EQ(backdrop.Scene(), nullptr);
        EXPECT_EQ(rendered.GetWorld(), nullptr);
        EXPECT_EQ(renderer.GetEnvironmentTransition(), midway);
    }
    // The block above has ended, so the refused backdrop and its table are gone and the ship
    // without a camera bone can be collected before the complete one is written to the same paths.
    Resource::CollectGarbage(0);
    WriteHold();
    States::LoginSceneBackdrop backdrop(Renderer::GetRenderer());
    backdrop.Create(800, 600);
    ASSERT_NE(backdrop.Scene(), nullptr);
    EXPECT_EQ(rendered.GetWorld(), backdrop.Scene());
    EXPECT_EQ(rendered.GetCamera(), backdrop.Camera());
    EXPECT_EQ(renderer.GetEnvironmentTransition(), (Renderer::EnvironmentTransition{0.0f, 0.0f, true}));
    backdrop.SetSelectedClass(2);
    backdrop.Update(0.1f);
    EXPECT_EQ(LoginScene::CurrentAnimation(*backdrop.Scene()->ClassModel(2)), "intro_walk_in");
    // The renderer is shared by the whole program and refers to the backdrop's scene and camera,
    // so both have to be taken out before those objects go away.
    backdrop.Destroy();
    EXPECT_EQ(rendered.GetWorld(), nullptr);
    EXPECT_EQ(rendered.GetCamera(), nullptr);
}

TEST_F(LoginSceneTest, AReversalContinuesFromTheMirroredShipPosition)
{
    WriteHold();
    LoginScene& scene = Make();
    Game::AnimationController& ship = Controller(scene.GetShip());
    scene.Ascend();
    EXPECT_EQ(LoginScene::CurrentAnimation(scene.GetShip()), "ascend");
    // Leaving "ontop" is a fresh start, not a reversal, so the ship begins at 0 with no mirroring.
    EXPECT_EQ(ship.Time(), 0.0f);
    Run(1.0f);
    scene.Descend();
    EXPECT_EQ(LoginScene::CurrentAnimation(scene.GetShip()), "descend");
    // One of four seconds has been played, so the way down starts at 4 - 1 = 3. The tolerance
    // allows for the rounding of ten added frames.
    EXPECT_NEAR(ship.Time(), 3.0f, 1e-3f);
    // Already going down: nothing changes.
    Run(0.5f);
    scene.Descend();
    EXPECT_NEAR(ship.Time(), 3.5f, 1e-3f);
    // At the bottom the ship rests there.
    Run(0.6f);
    EXPECT_EQ(LoginScene::CurrentAnimation(scene.GetShip()), "bottom");
}

TEST_F(LoginSceneTest, TheEnvironmentFollowsTheShipsEvents)
{
    WriteHold();
    LoginScene& scene = Make();
    Renderer::Scene renderScene;
    Renderer::CullingQuadtree tree(250.0f, -10000.0f, -10000.0f, 20000.0f, 20000.0f);
    // Lights reach a render scene only while the login scene is active, so Light() can be tested
    // only after this call.
    scene.Activate(tree, tree, renderScene);
    ASSERT_NE(scene.Light(), nullptr);  // the deck is lit by the sun

    scene.Descend();  // at 0 s the first event applies: the stairs
    EXPECT_EQ(scene.EnvironmentPath(), L"Metadata/EnvironmentSettings/login_stairs.env");
    Run(2.0f);  // "creak" at 2 s is no environment event
    EXPECT_EQ(scene.EnvironmentPath(), L"Metadata/EnvironmentSettings/login_stairs.env");
    // Brings the ship to about 3.1 seconds, past the hold's event at 3.
    Run(1.1f);
    EXPECT_EQ(scene.EnvironmentPath(), L"Metadata/EnvironmentSettings/login_hold.env");
    EXPECT_EQ(scene.Light(), nullptr);  // the hold has no sun

    scene.Deactivate(tree, tree, renderScene);
    // The way up has a single event, the deck's, which applies from the start. The deck is lit, so
    // a null light here comes from the scene being inactive and not from the environment.
    scene.Ascend();
    EXPECT_EQ(scene.Light(), nullptr);  // inactive: nothing reaches a scene
}

TEST_F(LoginSceneTest, ANewChoiceWaitsForTheOtherToWalkBackPastAThird)
{
    WriteHold();
    LoginScene& scene = Make();
    scene.SetSelectedClass(1);
    scene.Update(0.0f);
    EXPECT_EQ(Playing(1), "intro_walk_in");
    Run(1.05f);
    EXPECT_EQ(Playing(1), "intro_idle_forward");

    scene.SetSelectedClass(2);
    scene.Update(0.0f);
    EXPECT_EQ(Playing(1), "intro_walk_back");
    EXPECT_EQ(Playing(2), "intro_idle");  // class 1 is not idle yet
    // The walk-back lasts one second, so the threshold lies at 0.35: three frames stay below it
    // and the fourth crosses it.
    Run(0.3f);
    EXPECT_EQ(Playing(2), "intro_idle");
    Run(0.1f);  // 0.4 of the walk-back is past 35 %
    EXPECT_EQ(Playing(2), "intro_walk_in");
    EXPECT_EQ(LoginScene::CurrentAnimation(*scene.Companion(3)), "");  // not class 3: the rig stays
    // Long enough for both to finish: the walk-back reaches 1.5 seconds and the walk-in 1.1, each
    // beyond its one-second length.
    Run(1.1f);
    EXPECT_EQ(Playing(1), "intro_idle");
    EXPECT_EQ(Playing(2), "intro_idle_forward");

    // Class 3's companion walks in with it.
    scene.SetSelectedClass(3);
    // Class 2 first has to walk back past 35 percent, so class 3 sets off roughly 0.4 seconds in.
    // At 1.2 it is still inside its one-second walk-in, and the companion can be caught moving.
    Run(1.2f);
    EXPECT_EQ(Playing(3), "intro_walk_in");
    EXPECT_EQ(LoginScene::CurrentAnimation(*scene.Companion(3)), "Int_intro_walk_in");
}

TEST_F(LoginSceneTest, TheSelectedModelIsNeverOutlined)
{
    WriteHold();
    LoginScene& scene = Make();
    auto outlined = [&](uint32_t classIndex) {
        return States::GetAnimatedRenderComponent(*scene.ClassModel(classIndex))->Outlined();
    };
    scene.HighlightClass(2);
    EXPECT_TRUE(outlined(2));
    // Highlighting does two things: it outlines the model and plays the short alternate idle once.
    EXPECT_EQ(Playing(2), "intro_idle_alternate");
    scene.HighlightClass(4);
    EXPECT_FALSE(outlined(2));
    EXPECT_TRUE(outlined(4));

    scene.SetSelectedClass(5);
    EXPECT_FALSE(outlined(4));  // choosing clears the highlight
    scene.HighlightClass(5);
    EXPECT_FALSE(outlined(5));
    // The class under the pointer is still remembered when it is the selected one; just the model
    // to outline is withheld.
    EXPECT_EQ(scene.HighlightedClass(), 5u);
    EXPECT_EQ(scene.HighlightedModel(), nullptr);
    scene.HighlightClass(0);  // no model for the class
    EXPECT_EQ(scene.HighlightedModel(), nullptr);
    scene.HighlightClass(3);
    // kNoClass ends a highlight without starting another, so class 3 loses its outline.
    scene.HighlightClass(States::kNoClass);
    EXPECT_FALSE(outlined(3));
    // The alternate idle goes back to the plain idle.
    Run(0.6f);
    EXPECT_EQ(Playing(2), "intro_idle");
}

TEST_F(LoginSceneTest, TheFirstIdleAlternateComesFiveToTwentyFiveSecondsAfterStandingForward)
{
    WriteHold();
    LoginScene& scene = Make();
    scene.SetSelectedClass(6);
    scene.Update(0.0f);
    // Set before the walk-in ends, because the wait is counted from the tick at which the model
    // comes to stand forward, not from the moment of the choice.
    ticks_ = 2000;
    Run(1.05f);
    ASSERT_EQ(Playing(6), "intro_idle_forward");
    // The wait is 5000 plus the random number modulo 20000: 2000 + 12345 + 5000 = 19345.
    EXPECT_EQ(scene.NextIdleAlternate(), 2000u + 12345u % 20000u + 5000u);
    // Exactly 19345, the planned tick itself. The alternate starts only once the clock is beyond
    // it, which the single extra tick below brings about.
    ticks_ = 2000 + 17345;  // not past it yet
    Run(0.1f);
    EXPECT_EQ(Playing(6), "intro_idle_forward");
    ticks_ += 1;
    // The next wait is drawn in the same frame that starts the alternate, so the number has to be
    // in place before Run. It is the largest remainder possible, giving 24999 ticks, just under 25
    // seconds.
    rand_ = 19999;
    Run(0.1f);
    EXPECT_EQ(Playing(6), "intro_idle_forward_alternate");
    EXPECT_EQ(scene.NextIdleAlternate(), ticks_ + 19999u + 5000u);
}

}  // namespace

namespace {

TEST(DkrpregameScene, PrintsTheEnvironmentAndTheStartOfEachPlay)
{
    const auto program = TestSupport::BuildDir() / "tools" / "dkrpregame" / "dkrpregame";
    // For "env" the arguments are a list of time:name events, or "-" for none, then the times to
    // ask about, with one output line per time. For "play" they are the current animation, its
    // time and length, the wanted animation and its length, and the wanted one's opposite or "-".
    // Only a current animation equal to that opposite is mirrored. Status 1 means a bad value, 2
    // too few arguments.
    const struct {
        std::vector<std::string> args;
        int status;
        std::string out;
    } cases[] = {
        {{"env", "3:env_login_hold,1:env_login_stairs,2:creak", "0.5", "2", "3"},
         0,
         "env Metadata/EnvironmentSettings/login_stairs.env\nenv Metadata/EnvironmentSettings/login_stairs.env\n"
         "env Metadata/EnvironmentSettings/login_hold.env\n"},
        {{"env", "1:creak", "1"}, 0, "env -\n"},
        {{"env", "-", "1"}, 0, "env -\n"},
        {{"env", "1:env_", "1"}, 1, ""},
        {{"env", "1-env_x", "1"}, 1, ""},
        {{"env", "-"}, 2, ""},
        {{"play", "ascend", "1", "4", "descend", "4", "ascend"}, 0, "play descend 3\n"},
        {{"play", "ascend", "1", "2", "descend", "4", "ascend"}, 0, "play descend 4\n"},
        {{"play", "descend", "1", "4", "descend", "4", "ascend"}, 0, "keep\n"},
        {{"play", "ontop", "1", "4", "descend", "4", "ascend"}, 0, "play descend 0\n"},
        {{"play", "ascend", "1", "0", "descend", "4", "ascend"}, 0, "play descend 0\n"},  // no length to mirror
        {{"play", "ascend", "1", "4", "descend", "4", "-"}, 0, "play descend 0\n"},
        {{"play", "ascend", "x", "4", "descend", "4", "-"}, 1, ""},
        {{"play", "ascend", "1", "4"}, 2, ""},
    };
    for (const auto& c : cases) {
        const TestSupport::ProgramRun run = TestSupport::RunProgram(program, c.args);
        // The second argument labels a failure, so every case needs at least two.
        EXPECT_EQ(run.status, c.status) << c.args[1] << run.err;
        EXPECT_EQ(run.out, c.out) << c.args[1];
    }
    const TestSupport::ProgramRun unnamed = TestSupport::RunProgram(program, {"env", "1:env_", "1"});
    // The message goes to the error stream, which is why the failing cases above expect empty
    // output.
    EXPECT_EQ(unnamed.err, "error: Environment name not specified in event name\n");
}

}  // namespace

namespace {

// The sample content's hold, read from the content folder: the ship goes down into the
// hold's environment and back up to the deck's, and each class with a row stands in the
// hold with its held items.
TEST(SampleLoginScene, TheShipGoesDownIntoTheHoldAndEveryClassStandsThere)
{
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(TestSupport::SourceDir() / "content" / "files");
    // Restores the working directory however the test ends, including an early return from a
    // failed ASSERT. Being declared first it is destroyed last, after the scene, the registrations
    // and the audio device, so the collection can release the sample's resources before the path
    // changes back.
    struct Back {
        std::filesystem::path path;
        ~Back()
        {
            Resource::CollectGarbage(0);
            std::filesystem::current_path(path);
        }
    } back{previous};
    // Other tests may have loaded files under the same relative paths; those must not stand in for
    // the sample content.
    Resource::CollectGarbage(0);
    // The class models' sound events load their sounds: into a closed device, whatever
    // device an earlier test of the program left behind.
    Audio::AudioDeviceOptions silent;
    silent.noSound = true;
    Audio::AudioDevice audioDevice(silent);
    const Audio::ScopedAudioDevice scopedAudio(audioDevice);
    const Game::AnimatedObjectTypeRegistration registration;
    const auto client = Animation::RegisterClientAnimatedObjectTypes();
    {
        // The inner block ends the scene and the table before the registrations and the audio
        // device they were loaded with.
        LoginScene scene;
        const auto table = Data::GetCharactersTable(Resource::GetDefaultResourceManager());
        size_t classes = 0;
        for (uint32_t c = 1; c <= 6; ++c) {
            // The sample content need not have a row for each of the six classes; those without
            // one are left out of the count.
            if (!table->FindById(Items::CharacterClassPath(c))) continue;
            ++classes;
            ASSERT_NE(scene.ClassModel(c), nullptr) << c;
            EXPECT_EQ(LoginScene::CurrentAnimation(*scene.ClassModel(c)), "intro_idle");
        }
        // Equal counts also mean that no two sample classes share a model, since a shared one
        // would be counted once.
        EXPECT_EQ(scene.ModelCount(), classes);
        EXPECT_EQ(scene.EnvironmentPath(), L"Metadata/EnvironmentSettings/login_deck.env");
        scene.Descend();
        // Forty-five frames make 4.5 seconds, which has to exceed the length of the sample ship's
        // descent for it to be resting at the bottom.
        for (int frame = 0; frame < 45; ++frame) scene.Update(0.1f);
        EXPECT_EQ(LoginScene::CurrentAnimation(scene.GetShip()), "bottom");
        EXPECT_EQ(scene.EnvironmentPath(), L"Metadata/EnvironmentSettings/login_hold.env");
        scene.Ascend();
        for (int frame = 0; frame < 45; ++frame) scene.Update(0.1f);
        EXPECT_EQ(LoginScene::CurrentAnimation(scene.GetShip()), "ontop");
        EXPECT_EQ(scene.EnvironmentPath(), L"Metadata/EnvironmentSettings/login_deck.env");
    }
}

}  // namespace
