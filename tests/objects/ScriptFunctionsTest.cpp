// The script functions of object types: their argument readers, the checks their
// creators make when a type loads, and what their bound calls do to world objects.
#include "ActorTestSupport.h"
#include "BarePlayer.h"
#include "ScriptFixture.h"
#include "WorldFixture.h"
#include "AnimationFixture.h"
#include "actions/ActionTable.h"
#include "actions/NameIds.h"
#include "app/Random.h"
#include "app/Strings.h"
#include "data/CharacterTables.h"
#include "data/MonsterVarieties.h"
#include "data/TableFixtures.h"
#include "objects/Animated.h"
#include "objects/Monster.h"
#include "objects/AttachedAnimatedObject.h"
#include "objects/GameObjectRegister.h"
#include "objects/NPC.h"
#include "objects/Positioned.h"
#include "objects/components/ObjectSpawner.h"
#include "objects/components/ProximityTrigger.h"
#include "objects/components/Transitionable.h"
#include "objects/types/ComponentLookup.h"
#include "objects/types/Vork.h"
#include "objects/vork/AreaDifficulty.h"
#include "objects/vork/ScriptArguments.h"
#include "objects/vork/ScriptFunctionSupport.h"
#include "objects/vork/ScriptFunctionTables.h"
#include "objects/vork/TargetableSwitches.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

using namespace TestObjects;
using Lines = std::vector<std::string>;

namespace {

// Narrows script text for trace output and for comparison with the narrow expected strings.
std::string ScriptText(std::wstring_view text) { return Utility::NarrowString(text); }

TEST(ScriptArguments, CheckedAndUncheckedReaders)
{
    // The two optional fields belong to the checked readers, which give nothing when there is no
    // number or it does not fit. The two plain fields belong to the unchecked readers, which give
    // a value in every case: 0 without a number, and the nearest limit when the number is too
    // large.
    struct Case {
        const wchar_t* text;
        std::optional<uint32_t> unsignedValue;
        std::optional<float> floatValue;
        int32_t intArgument;
        float floatArgument;
    };
    // The whole-number readers stop at the first character that is not a digit, so "1.5" and
    // "1e60" both read as 1. A minus sign wraps in the unsigned reader: -3 becomes 4294967296 - 3
    // = 4294967293. One past the largest value, 4294967296, is refused by the checked reader,
    // while the int reader stops at 2147483647. As a float, 1e60 is refused by the checked reader
    // and becomes the largest finite float in the other.
    const Case cases[] = {
        {L"12abc", 12u, 12.0f, 12, 12.0f},
        {L"  \t7", 7u, 7.0f, 7, 7.0f},
        {L"3x", 3u, 3.0f, 3, 3.0f},
        {L"x3", std::nullopt, std::nullopt, 0, 0.0f},
        {L"", std::nullopt, std::nullopt, 0, 0.0f},
        {L"1.5", 1u, 1.5f, 1, 1.5f},
        {L"0.5", 0u, 0.5f, 0, 0.5f},
        {L"-3", 4294967293u, -3.0f, -3, -3.0f},
        {L"4294967295", 4294967295u, 4294967295.0f, 2147483647, 4294967295.0f},
        {L"4294967296", std::nullopt, 4294967296.0f, 2147483647, 4294967296.0f},
        {L"-99999999999", std::nullopt, -99999999999.0f, -2147483647 - 1, -99999999999.0f},
        {L"1e60", 1u, std::nullopt, 1, 3.40282347e38f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(ScriptText(c.text));
        EXPECT_EQ(Game::ParseScriptUnsigned(c.text), c.unsignedValue);
        EXPECT_EQ(Game::ParseScriptFloat(c.text), c.floatValue);
        EXPECT_EQ(Game::ParseIntArgument(c.text), c.intArgument);
        EXPECT_EQ(Game::ParseFloatArgument(c.text), c.floatArgument);
    }
}

TEST(ScriptArguments, DecimalKeepsItsTextsAndStopsAtAZeroUnit)
{
    // Leading blanks and a plus sign are accepted, and text after the digits is ignored.
    EXPECT_EQ(Game::ParseScriptDecimal(L" +42 metres"), 42u);
    EXPECT_EQ(Game::ParseScriptDecimal(L"-1"), 4294967295u);
    // The explicit length of 3 keeps the zero unit and the 9 in the string; built from the pointer
    // alone, the string would end at the zero and the case would test nothing.
    EXPECT_EQ(Game::ParseScriptDecimal(std::wstring(L"5\0" L"9", 3)), 5u);
    struct Case {
        std::wstring text;
        bool range;
    };
    // The literal with the zero unit is written in two pieces because "\07" in one piece would be
    // a single octal escape. Without a digit before the zero there is no number, which is the
    // invalid kind of error and not the range kind.
    for (const Case& c : {Case{L"far", false}, Case{std::wstring(L"\0" L"7", 2), false}, Case{L"-", false},
                          Case{L"4294967296", true}, Case{L"-4294967296", true}}) {
        // ADD_FAILURE records and goes on, so the remaining cases still run. Neither of the two
        // caught types derives from the other, so the order of the handlers does not matter; the
        // flag checks that the right one was entered.
        try {
            Game::ParseScriptDecimal(c.text);
            ADD_FAILURE() << "no error for " << ScriptText(c.text);
        } catch (const std::out_of_range& error) {
            EXPECT_TRUE(c.range);
            EXPECT_STREQ(error.what(), "stol argument out of range");
        } catch (const std::invalid_argument& error) {
            EXPECT_FALSE(c.range);
            EXPECT_STREQ(error.what(), "invalid stol argument");
        }
    }
}

// A world whose area row names a difficulty.
class DifficultyWorld : public Game::World {
public:
    // The row is read from the member on each call, so a test can move the same world to another
    // area between two runs of a script.
    Data::RowRef<Data::WorldAreas_Row> AreaRow() const override { return area; }
    Data::RowRef<Data::WorldAreas_Row> area;
};

// Types come by two routes. Script functions that name a type load it through the default
// register, so such types are made with Shared(); the other types go through the fixture's own
// register with Local(). Both write under a prefix that is unique to the test, because resources
// of the default manager can outlast one test and must not be met by the next under the same path.
class ScriptFunctions : public ::testing::Test, public WorldFixture, public ScriptFixture {
protected:
    ScriptFunctions() : prefix_("Scripts" + std::to_string(ScriptsCounter()++) + "/")
    {
        // A block is looked up in the registry that belongs to its file's extension: NPC and
        // Player blocks are written in ".ot" files, ProximityTrigger and ObjectSpawner blocks in
        // ".otc" files. A factory placed in the other registry would not be found.
        ot_.Emplace<Game::SimpleComponentFactory<Game::NpcComponentType>>();
        ot_.Emplace<Game::SimpleComponentFactory<BarePlayerType>>();
        otc_.Emplace<Game::SimpleComponentFactory<Game::ProximityTriggerType>>();
        otc_.Emplace<Game::SimpleComponentFactory<Game::ObjectSpawnerType>>();
        reg_.SetSecondary(L"otc", &otc_);
        // Types named by scripts load through the default register.
        register_ = DefaultGameObjectRegister();
        // The default register outlives this fixture, so its registries are noted before they are
        // replaced and the destructor can put them back.
        previousPrimary_ = register_->PrimaryRegistry();
        previousSecondary_ = register_->SecondaryRegistry();
        register_->SetPrimary(L"ot", &ot_);
        register_->SetSecondary(L"otc", &otc_);
        // The ScriptFixture base has already been built and has added Mark and Direct; these two
        // merges put the real functions beside them.
        Game::MergeScriptFunctions(Game::SharedScriptFunctions());
        Game::MergeScriptFunctions(Game::ClientScriptFunctions());
        // The three animations get their indexes in the order written here: idle 0, walk 1, run 2.
        // The tests below rely on these numbers and on the lengths, for example 1.5 seconds for
        // walk.
        Write(prefix_ + "A.amd", L"version 1 3 \"idle\" loop 1000 0 \"walk\" loop 1500 0 \"run\" once 500 0");
        WriteAo("A", L"");
        // A fixed starting state makes the random draws the same in every run.
        Utility::SetRandomState(7);
    }
    // The order matters. The objects go first, while their types' factories and the script
    // functions are still there. The default register then gets its old registries back, since ot_
    // and otc_ are destroyed after this body and it would otherwise keep pointers to them.
    ~ScriptFunctions() override
    {
        world_.GetObjectManager().Clear();
        register_->SetPrimary(L"ot", previousPrimary_);
        register_->SetSecondary(L"otc", previousSecondary_);
        // The names are read from the same tables that were merged, so a function added to a table
        // is also removed here. Mark and Direct are left to the destructor of ScriptFixture.
        std::vector<std::wstring> names;
        for (const auto* table : {&Game::SharedScriptFunctions(), &Game::ClientScriptFunctions()})
            for (const auto& entry : *table) names.push_back(entry.name);
        Game::RemoveScriptFunctions(names);
    }

    // The count has to survive the fixture, because a new fixture object is made for every test;
    // that is why it is a static inside a function.
    static int& ScriptsCounter()
    {
        static int counter = 0;
        return counter;
    }
    std::wstring P(const std::string& name) const { return Utility::WidenString(prefix_ + name); }
    // "<prefix><name>.ao" over the fixture's metadata, with further blocks.
    void WriteAo(const std::string& name, const std::wstring& blocks)
    {
        // The controller block is written before the further blocks, and every object made this
        // way starts with idle as its default animation.
        Write(prefix_ + name + ".ao", L"version 2\r\nextends \"nothing\"\r\nAnimationController { metadata = \"" +
                                          P("A.amd") + L"\" default_animation = \"idle\" }\r\n" + blocks);
    }
    // A world type of the default register: "<prefix><name>" with its "ot" and "otc"
    // blocks.
    Game::GameObjectTypeHandle Shared(const std::string& name, const std::wstring& ot, const std::wstring& otc = L"")
    {
        // Both files are written before the type is asked for, even when one has no blocks. Asking
        // again for a name that is already loaded may give the type from before, so each test uses
        // a name once.
        Write(prefix_ + name + ".ot", L"version 2\r\nextends \"nothing\"\r\n" + ot);
        Write(prefix_ + name + ".otc", L"version 2\r\nextends \"nothing\"\r\n" + otc);
        return Game::GetGameObjectType(P(name), Resource::GetDefaultResourceManager());
    }
    // A world type of the fixture's own register.
    Game::GameObjectTypeHandle Local(const std::string& name, const std::wstring& ot, const std::wstring& otc = L"")
    {
        // The ".otc" file goes first, because Type() hands back a loaded type and the file must be
        // there by then.
        Write(prefix_ + name + ".otc", L"version 2\r\nextends \"nothing\"\r\n" + otc);
        return Type(prefix_ + name, ot);
    }
    // Puts a new object on a grid position. Objects start asleep, and with awake set to false they
    // stay so; several script functions treat the two groups differently or visit them in a set
    // order.
    Game::GameObject& At(const Game::GameObjectTypeHandle& type, int32_t x, int32_t y, bool awake = true)
    {
        Game::GameObject& object = Make(type);
        // The grid position and the drawn position are set together so that they agree; sounds are
        // later placed at the drawn one.
        Positioned(object).PlaceAt({x, y}, Game::CentredDrawnPosition({x, y}));
        if (awake) world_.GetObjectManager().Wake(object.Id());
        return object;
    }
    static Game::Positioned& Positioned(Game::GameObject& object)
    {
        // A cast to a reference throws when the component is of another class, so a wrong setup
        // stops the test here and not at a null pointer later. The method has the same name as the
        // class, which is why the class is written with its namespace inside the fixture.
        return dynamic_cast<Game::Positioned&>(object.GetPositioned());
    }
    // Compiles the text as a script of the object's own type and runs it on the object.
    static void Run(Game::GameObject& object, std::wstring_view text)
    {
        // Compiling and running happen in one call, and errors of both leave it as exceptions. A
        // test that has to tell them apart uses LoadOutcome, or compiles the script itself first.
        Game::VorkScript script;
        Game::ParseVorkScript(text, &object.Type(), script);
        Game::RunVorkScript(script, object);
    }
    static Game::AnimationController& Controller(const Game::GameObject& object)
    {
        // The result is used without a check, so the object needs an Animated block whose animated
        // object has a controller.
        return *Game::GetShownAnimationController(object);
    }

    Game::AnimatedObjectTypeRegistration animatedTypes_;
    Game::ComponentRegistry otc_;
    // The handle holds the default register for the fixture's life, so the destructor still has it
    // when it restores the registries.
    Resource::Handle<Game::GameObjectRegister> register_;
    // Both pointers are only borrowed: the registries belong to whoever set them before.
    const Game::ComponentRegistry* previousPrimary_ = nullptr;
    const Game::ComponentRegistry* previousSecondary_ = nullptr;
    std::string prefix_;
};

// What a statement does when its object type loads: "ok", or the kind and text of the
// error it raises.
std::string LoadOutcome(std::wstring_view text, Game::ObjectType* owner)
{
    // Handlers are tried in order, so the script's own error type stands before the general ones
    // and keeps its own label. The two argument errors are logic errors in the standard library
    // and would not be caught as runtime_error, so each has its own handler.
    Game::VorkScript script;
    try {
        Game::ParseVorkScript(text, owner, script);
    } catch (const Game::VORKParseError& error) {
        return std::string("parse: ") + error.what();
    } catch (const std::invalid_argument& error) {
        return std::string("invalid: ") + error.what();
    } catch (const std::out_of_range& error) {
        return std::string("range: ") + error.what();
    } catch (const std::runtime_error& error) {
        return std::string("runtime: ") + error.what();
    }
    // Each text is meant to give exactly one statement. Another count is reported as such, so a
    // statement that was silently dropped does not pass as "ok".
    return script.size() == 1 ? "ok" : "statements: " + std::to_string(script.size());
}

TEST_F(ScriptFunctions, StatementsAreCheckedWhenTheirTypeLoads)
{
    Data::Testing::Tables tables{Resource::GetDefaultResourceManager()};
    // One variety, Rat, is enough: the cases use its name for success and Cat for a name that is
    // not in the table.
    Data::TableWriter varieties(228);
    for (const wchar_t* id : {L"Metadata/Monsters/Rat"}) {
        const uint32_t r = varieties.AddRow();
        varieties.String(r, 0, id);
        // The row refers to no other row and its lists are empty, so no further tables have to be
        // put in place.
        for (uint32_t at : {4u, 172u, 196u, 204u, 212u}) varieties.Ref(r, at, Data::NoRowIndex);
        for (uint32_t at : {40u, 92u, 100u, 148u, 160u}) varieties.RefList(r, at, {});
    }
    tables.Put<Data::MonsterVarieties_Row>(varieties);

    // The three owners differ in the components that the checks look for: bare has none, npc has
    // the NPC block, and shown has an animated object with idle, walk and run but no skinned mesh.
    Game::ObjectType bare(L"Metadata/Bare");
    const auto npcType = Local("Npc", L"NPC { }");
    const auto animatedType = Local("Shown", L"Animated { animated_object = \"" + P("A.ao") + L"\" }");
    Game::ObjectType& npc = npcType->Type();
    Game::ObjectType& shown = animatedType->Type();
    struct Case {
        const wchar_t* text;
        Game::ObjectType* owner;
        std::string outcome;
    };
    // PlayAudio is tried with 4, 5, 7 and 8 arguments, the gaps between its permitted counts, and
    // then with 9. HideMeshSegment fails at once on its own type but passes behind "parent.",
    // because the object it will act on is not known until the script runs. HideNPCMarker is
    // checked against the owner's type in both forms, and PlayAnimation has no form on a target at
    // all.
    const Case cases[] = {
        // The count comes first, whatever else is wrong.
        {L"Delete(x);", &bare, "parse: Delete expects no arguments"},
        {L"parent.Delete();", &bare, "ok"},
        {L"DeleteAllOfType(a, b);", &bare, "parse: DeleteAllOfType takes 1 argument"},
        {L"SetProximityTriggerRadius();", &bare, "parse: SetProximityTriggerRadius takes one arguments"},
        {L"HideNPCMarker(x);", &bare, "parse: HideNPCMarker takes no arguments"},
        {L"PlayAudio(1, 2, 3, a);", &bare, "parse: PlayAudio takes 1, 2, 3, 6, or 9 arguments"},
        {L"PlayAudio(1, 2, 3, 4, a);", &bare, "parse: PlayAudio takes 1, 2, 3, 6, or 9 arguments"},
        {L"PlayAudio(1, 2, 3, 4, 5, 6, a);", &bare, "parse: PlayAudio takes 1, 2, 3, 6, or 9 arguments"},
        {L"PlayAudio(1, 2, 3, 4, 5, 6, 7, a);", &bare, "parse: PlayAudio takes 1, 2, 3, 6, or 9 arguments"},
        {L"PlayAudio(1, 2, 3, 4, 5, 6, 7, 8, a);", &bare, "ok"},
        {L"PlayTextAudio(a);", &bare, "parse: PlayTextAudio takes 2, 3, 4, 7, or 10 arguments"},
        {L"PlayGlobalAudio(1, 2, 3, a);", &bare, "parse: PlayGlobalAudio takes 1, 2, or 3 arguments"},
        {L"ShowChatMessage(a, 1, b, c);", &bare, "parse: ShowChatMessage takes [1-3] arguments"},
        {L"HideMeshSegments();", &bare, "parse: HideMeshSegments takes at least 1 argument."},
        {L"SpawnObject();", &bare, "parse: SpawnObject takes 1 or 2 arguments."},
        {L"SpawnEffect(a);", &bare, "parse: SpawnEffect takes 2 arguments."},
        {L"AddAttached(a, b);", &bare, "parse: AddAttached expects an integer second argument."},
        // Index arguments: digits first, the rest ignored.
        {L"PlayAnimationByIndex(3x);", &bare, "ok"},
        {L"PlayAnimationByIndex(x3);", &bare, "parse: PlayAnimationByIndex expects an integer argument."},
        {L"PlayAnimationTreeByIndex();", &bare, "parse: PlayAnimationTreeByIndex takes 1 argument."},
        {L"PlayAnimationAttachedByIndex(a, -);", &bare,
         "parse: PlayAnimationAttachedByIndex expects an integer second argument."},
        // Decimal radii raise the standard library's errors.
        {L"TransitionAllOfType(a, far);", &bare, "invalid: invalid stol argument"},
        {L"SetProximityTriggerRadius(99999999999);", &bare, "range: stol argument out of range"},
        {L"TransitionAllOfType(a, 5, 6);", &bare, "parse: TransitionAllOfType takes 1 or 2 arguments"},
        // Forms on a target.
        {L"parent.PlayAnimation(idle);", &shown, "parse: VORKParseError: Function PlayAnimation can not be called indirectly."},
        {L"parent.PlayAnimationByIndex(1);", &bare, "ok"},
        {L"parent.EnableTargetable();", &bare,
         "parse: VORKParseError: Function EnableTargetable can not be called indirectly."},
        {L"parent.Rotate180();", &bare, "ok"},
        // Component checks of the owner type, also for a statement on a target.
        {L"parent.HideNPCMarker();", &bare, "parse: HideNPCMarker is reserved for NPCs"},
        {L"ShowNPCMarker();", &bare, "parse: ShowNPCMarker is reserved for NPCs"},
        {L"parent.HideNPCMarker();", &npc, "ok"},
        {L"Transition();", &bare, "parse: Transition: Type is not transitionable."},
        {L"Transition(1);", &bare, "parse: Transition takes no arguments"},
        {L"PlayAnimation(idle);", &bare, "parse: No animated object was set."},
        {L"PlayAnimation(idle, run);", &shown, "ok"},
        {L"PlayAnimation(idle, Run);", &shown, "runtime: Animation not found: Run"},
        {L"HideMeshSegment(arm);", &shown, "runtime: HideMeshSegment: Animated object has no skinned mesh."},
        {L"ShowAllMeshSegments();", &bare, "runtime: ShowAllMeshSegments: Animated object has no skinned mesh."},
        {L"parent.HideMeshSegment(arm);", &shown, "ok"},
        // Animation kinds are exact names.
        {L"PlayAnimationType(Idle);", &bare, "ok"},
        {L"PlayAnimationType(idle);", &bare, "parse: idle: animation type not found in PlayAnimationType()."},
        {L"PlayAnimationType(Idle, fast);", &bare,
         "parse: PlayAnimationType(): animation speed must be a floating-point value."},
        {L"PlayAnimationType(Idle, 2, x);", &bare, "parse: PlayAnimationType(): animation seed must be an integer value."},
        {L"PlayAnimationType(Idle, 2, 3, 4);", &bare,
         "parse: PlayAnimationType() expects [1-3] arguments (type[, speed, seed])"},
        // Rotation modes by their first character, case-sensitive.
        {L"SpawnObject(a, Random);", &bare, "ok"},
        {L"SpawnObject(a, random);", &bare, "runtime: Unrecognised SpawnObject rotation type"},
        {L"SpawnObject(a, \"\");", &bare, "runtime: Unrecognised SpawnObject rotation type"},
        {L"CorruptEnvironment(7);", &bare, "ok"},
        {L"CorruptEnvironment(x);", &bare, "parse: CorruptEnvironment: expected 0 or 1 as argument (or nothing)"},
        {L"CorruptEnvironment(0, 1);", &bare, "parse: CorruptEnvironment takes 0 or 1 arguments"},
        {L"TransitionAllOfMonsterVariety(Metadata/Monsters/Rat, 10);", &bare, "ok"},
        {L"TransitionAllOfMonsterVariety(Metadata/Monsters/Cat);", &bare,
         "parse: Monster Variety Metadata/Monsters/Cat does not exist!"},
        {L"PlayAudioOnAllOfMonsterVariety(5, Metadata/Monsters/Cat, a);", &bare,
         "parse: Monster Variety Metadata/Monsters/Cat does not exist!"},
        {L"PlayAudioOnAllOfMonsterVariety(Metadata/Monsters/Rat, a);", &bare, "ok"},
    };
    for (const Case& c : cases) EXPECT_EQ(LoadOutcome(c.text, c.owner), c.outcome) << ScriptText(c.text);
    // A null owner is a type without components.
    EXPECT_EQ(LoadOutcome(L"Transition();", nullptr), "parse: Transition: Type is not transitionable.");
}

TEST_F(ScriptFunctions, AMissingTargetSkipsOnlyItsStatement)
{
    Game::GameObject& object = At(Local("Turner", L""), 10, 10);
    // The object has no parent. If the first statement ended the script, the turn in the middle
    // would not happen and the rotation would stay at its starting value.
    Run(object, L"parent.Rotate180(); Rotate180(); parent.Rotate180();");
    EXPECT_FLOAT_EQ(Positioned(object).Rotation(), 3.1415925f);
}

TEST_F(ScriptFunctions, PlayAnimationDrawsOnlyAmongSeveralNames)
{
    Game::GameObject& object = At(Local("Actor", L"Animated { animated_object = \"" + P("A.ao") + L"\" }"), 5, 5);
    Game::AnimationController& controller = Controller(object);
    // With a single name there is nothing to choose, so the random state must be the same
    // afterwards; a needless draw would shift all later draws.
    const uint32_t before = Utility::GetRandomState();
    Run(object, L"PlayAnimation(walk);");
    EXPECT_EQ(Utility::GetRandomState(), before);
    EXPECT_EQ(controller.CurrentIndex(), 1);
    for (int round = 0; round < 4; ++round) {
        // The expected draw is made first, then the state is set back so that the script makes the
        // same one. Comparing the state afterwards shows that the script drew exactly as the test
        // did, once and among three.
        const uint32_t start = Utility::GetRandomState();
        const uint32_t k = Utility::RandomBelow(3);
        const uint32_t after = Utility::GetRandomState();
        Utility::SetRandomState(start);
        Run(object, L"PlayAnimation(run, idle, walk);");
        EXPECT_EQ(Utility::GetRandomState(), after);
        // The draw picks a place in the script's list, which is then turned into an animation
        // index: run, idle, walk stand for 2, 0, 1. A draw of 0 therefore plays run, index 2.
        EXPECT_EQ(controller.CurrentIndex(), (std::array<int32_t, 3>{2, 0, 1})[k]);
    }
}

TEST_F(ScriptFunctions, AnimationEndsAndPauses)
{
    Game::GameObject& object = At(Local("Actor", L"Animated { animated_object = \"" + P("A.ao") + L"\" }"), 5, 5);
    Game::AnimationController& controller = Controller(object);
    ControllerRecorder recorder;
    controller.AddListener(&recorder);
    // Index 1 is walk, 1500 milliseconds long, so its end is at 1.5 seconds.
    Run(object, L"PlayAnimationByIndex(1); GoToAnimationEnd();");
    EXPECT_FLOAT_EQ(controller.Time(), 1.5f);
    ASSERT_FALSE(recorder.calls.empty());
    // Searching backwards from position 0 can only match at the start, so this asks whether the
    // last recorded call begins with "time".
    EXPECT_EQ(recorder.calls.back().rfind("time", 0), 0u);

    controller.SetSpeed(2.0f);
    // Pausing stores the present speed and then sets it to 0. The first pause stores 2; the second
    // finds the speed at 0 and stores that, so storedSpeed is the speed before the latest pause
    // and not the last one above zero.
    Run(object, L"PauseAnimation();");
    EXPECT_EQ(controller.Speed(), 0.0f);
    EXPECT_EQ(controller.State().storedSpeed, 2.0f);
    Run(object, L"PauseAnimation();");
    EXPECT_EQ(controller.State().storedSpeed, 0.0f);
    // An index past the animations is the controller's own runtime error.
    EXPECT_THROW(Run(object, L"PlayAnimationByIndex(4294967295);"), std::runtime_error);
}

TEST_F(ScriptFunctions, SpawnsTurnByModeAndNameTheirSpawnerParent)
{
    // SpawnObject is given the type by name and loads it from the default register, hence Shared()
    // for the rock and Local() for the spawner.
    const auto rock = Shared("Rock", L"Positioned { }");
    Game::GameObject& spawner = At(Local("Spawner", L""), 30, 40);
    Positioned(spawner).SetRotation(4.0f);
    const size_t before = world_.GetObjectManager().AsleepCount();
    // The rotation mode is told by its first character, so "Inverted" and "I" must act alike. Both
    // turn the new object half round from its spawner: 4 + 3.141593 = 7.141593, less a full turn
    // of 6.283185, gives 0.858407.
    Run(spawner, L"SpawnObject(" + P("Rock") + L", Inverted); SpawnObject(" + P("Rock") + L", I);");
    ASSERT_EQ(world_.GetObjectManager().AsleepCount(), before + 2);
    int made = 0;
    // The functions return nothing to the script's caller, so the new objects are found by trying
    // the low ids with the client bit set. The spawner has such an id too and is passed over.
    for (uint32_t id = 1; id < 64; ++id) {
        Game::GameObject* object = world_.GetObjectManager().Find(Game::ClientObjectManager::ClientIdBit | id);
        if (object == nullptr || object == &spawner) continue;
        ++made;
        EXPECT_TRUE(Game::IsOfType(*object, rock));
        EXPECT_EQ(object->FindAssociated(Game::ParentKey()), &spawner);
        EXPECT_NEAR(Positioned(*object).Rotation(), 0.858407f, 1e-5f);
        EXPECT_EQ(Positioned(*object).Position(), (Utility::Point{30, 40}));
    }
    EXPECT_EQ(made, 2);
    // A missing type fails the call before anything is made.
    const size_t now = world_.GetObjectManager().AsleepCount();
    EXPECT_THROW(Run(spawner, L"SpawnObject(" + P("Missing") + L");"), std::exception);
    EXPECT_EQ(world_.GetObjectManager().AsleepCount(), now);
}

TEST_F(ScriptFunctions, DeletionsWaitForTheWalkAroundThem)
{
    const auto rock = Shared("Rock", L"Positioned { }");
    const auto stone = Shared("Stone", L"Positioned { }");
    Game::GameObject& runner = At(Local("Runner", L""), 1, 1);
    Game::GameObject& a = At(rock, 2, 2);
    Game::GameObject& b = At(rock, 3, 3);
    Game::GameObject& asleep = At(rock, 4, 4, false);
    Game::GameObject& other = At(stone, 5, 5);
    // The ids are noted now because the references are no longer valid once the world has removed
    // the objects.
    const uint32_t ids[] = {a.Id(), b.Id(), asleep.Id()};
    {
        // While this guard lives the object list is being walked, and taking objects out would
        // upset the walk. Deletion may only mark them, so they must still be found inside this
        // scope; the asleep rock is marked as well as the awake ones.
        Game::WorldObjectManager::Iteration walking(world_.GetObjectManager());
        Run(runner, L"DeleteAllOfType(" + P("Rock") + L"); Delete();");
        for (uint32_t id : ids) {
            ASSERT_NE(world_.GetObjectManager().Find(id), nullptr);
            EXPECT_TRUE(world_.GetObjectManager().Find(id)->PendingRemoval());
        }
        EXPECT_TRUE(runner.PendingRemoval());
    }
    EXPECT_FALSE(other.PendingRemoval());
    // No time passes in this update; it is called because marked objects are taken out there.
    world_.Update(0.0f);
    EXPECT_EQ(world_.GetObjectManager().Find(ids[0]), nullptr);
    EXPECT_EQ(world_.GetObjectManager().Find(ids[1]), nullptr);
    EXPECT_NE(world_.GetObjectManager().Find(other.Id()), nullptr);
}

TEST_F(ScriptFunctions, DeleteOutsideAWalkLetsTheScriptFinish)
{
    Game::GameObject& object = At(Local("Runner", L""), 1, 1);
    const uint32_t id = object.Id();
    // The second statement still needs the object after the first has deleted it. The object
    // therefore stays in place until the next update even when no walk is open, and the turn that
    // is checked below shows that the script went on.
    Run(object, L"Delete(); Rotate180();");
    ASSERT_EQ(world_.GetObjectManager().Find(id), &object);
    EXPECT_FLOAT_EQ(Positioned(object).Rotation(), 3.1415925f);
    world_.Update(0.0f);
    EXPECT_EQ(world_.GetObjectManager().Find(id), nullptr);
}

TEST_F(ScriptFunctions, TransitionsOfAllObjectsOfAType)
{
    // The two untransition scripts differ in when they run: "down" marks each step back, while
    // "first" marks only the arrival in state 1. The order of the marks then shows which object
    // made which step.
    const auto door = Shared("Door", L"Positioned { object_size = 3 } Transitionable { num_states = 3 "
                                     L"on_transition = \"Mark(up);\" on_untransition = \"Mark(down);\" "
                                     L"on_untransition_to_1 = \"Mark(first);\" }");
    Game::GameObject& runner = At(Local("Runner", L""), 30, 30);
    Game::GameObject& awake = At(door, 32, 30);            // d² 4 = (0 + 2)²: reached by radius 0
    Game::GameObject& asleep = At(door, 33, 30, false);    // d² 9: out of reach
    // The component is used without a null check, so this may be called only on doors.
    const auto state = [](Game::GameObject& object) {
        return Game::FindComponentAs<Game::Transitionable>(object, "Transitionable")->State();
    };
    Marks().clear();
    Run(runner, L"TransitionAllOfType(" + P("Door") + L", 0);");
    EXPECT_EQ(state(awake), 2);
    EXPECT_EQ(state(asleep), 1);
    EXPECT_EQ(Marks(), (Lines{"up@" + std::to_string(awake.Id())}));

    // The whole area: asleep objects first, each once.
    Marks().clear();
    Run(runner, L"TransitionAllOfType(" + P("Door") + L");");
    EXPECT_EQ(Marks(), (Lines{"up@" + std::to_string(asleep.Id()), "up@" + std::to_string(awake.Id())}));
    // The awake door had already moved once by the radius call, so it is now in the last of its
    // three states, one ahead of the asleep door.
    EXPECT_EQ(state(awake), 3);
    EXPECT_EQ(state(asleep), 2);

    // Back from 2 runs the script of state 1 once; at 1 nothing more happens. Both are
    // in reach of radius 3 (3 + 2 = 5).
    Marks().clear();
    // The awake door starts at 3 and the asleep one at 2. The first call takes them to 2 and 1,
    // which marks down for the awake door, then down and first for the asleep one. The second call
    // takes the awake door to 1, with down and first, and leaves the other alone. Here the awake
    // door comes first, unlike in the call over the whole area.
    Run(runner, L"UntransitionAllOfType(" + P("Door") + L", 3); UntransitionAllOfType(" + P("Door") + L", 3);");
    EXPECT_EQ(state(awake), 1);
    EXPECT_EQ(state(asleep), 1);
    const std::string a = std::to_string(awake.Id());
    const std::string b = std::to_string(asleep.Id());
    EXPECT_EQ(Marks(), (Lines{"down@" + a, "down@" + b, "first@" + b, "down@" + a, "first@" + a}));
}

TEST_F(ScriptFunctions, FacingTheNearestPlayerTakesTheLowerIdOnATie)
{
    const auto player = Local("Hero", L"Player { }");
    Game::GameObject& runner = At(Local("Guard", L""), 30, 30);
    // A rotation other than the starting one is set so that the first call, with no player in the
    // world, can be seen to leave it alone.
    Positioned(runner).SetRotation(1.0f);
    Run(runner, L"FaceNearestPlayer();");
    EXPECT_EQ(Positioned(runner).Rotation(), 1.0f);
    // Both near players are 10 away, so distance alone does not decide. This one is made first and
    // has the lower id; had the other been chosen, the guard would face along x and not stand at
    // half a turn.
    At(player, 30, 40);  // straight along y: half a turn
    At(player, 40, 30);  // along x, just as near
    At(player, 60, 60, false);
    Run(runner, L"FaceNearestPlayer();");
    EXPECT_NEAR(Positioned(runner).Rotation(), 3.1415927f, 1e-6f);
}

TEST_F(ScriptFunctions, ComponentSwitches)
{
    Game::GameObject& object =
        At(Local("Plate", L"NPC { marker_enabled = true }"), 30, 30);
    Game::NPC& npc = *Game::FindComponentAs<Game::NPC>(object, "NPC");
    int events = 0;
    // The event passes the component, which is not needed here; only the number of calls is
    // counted.
    struct Counter {
        int& events;
        void On(Game::NPC*) { ++events; }
    } counter{events};
    npc.markerChanged.Add(&counter, &Counter::On);
    // Hiding a marker that is already hidden is no change: two statements give one event.
    Run(object, L"HideNPCMarker(); HideNPCMarker();");
    EXPECT_FALSE(npc.MarkerEnabled());
    EXPECT_EQ(events, 1);
    EXPECT_TRUE(npc.Changed());
    // The flag is cleared by hand so that the next script can show that a hide without effect does
    // not set it again.
    npc.SetChanged(false);
    Run(object, L"HideNPCMarker();");
    EXPECT_FALSE(npc.Changed());
    Run(object, L"ShowNPCMarker();");
    EXPECT_TRUE(npc.MarkerEnabled());
    EXPECT_EQ(events, 2);
    // The counter is a local and the object lives until the fixture is destroyed, so the listener
    // has to be taken off before the test ends.
    npc.markerChanged.Remove(&counter, &Counter::On);

    Write(prefix_ + "Trigger.otc", L"version 2 extends \"nothing\" ProximityTrigger { radius = 10 } "
                                   L"ObjectSpawner { spawn_total = 0 }");
    Write(prefix_ + "Trigger.ot", L"version 2 extends \"nothing\" Positioned { }");
    const auto triggerType = Game::GetGameObjectType(P("Trigger"), resources_, reg_);
    Game::GameObject& trigger = At(triggerType, 20, 20);
    auto& proximity = *Game::FindComponentAs<Game::ProximityTrigger>(trigger, "ProximityTrigger");
    // Disabling works by setting the current radius to 0, and a later radius replaces it. The 10
    // in the type is only the starting value and no upper limit, as the 200 shows.
    Run(trigger, L"DisableProximityTrigger();");
    EXPECT_EQ(proximity.currentRadius, 0);
    Run(trigger, L"SetProximityTriggerRadius(200);");
    EXPECT_EQ(proximity.currentRadius, 200);
    // A spawner that has made its total (none) stays inactive.
    Run(trigger, L"StartSpawner();");
    EXPECT_FALSE(Game::FindComponentAs<Game::ObjectSpawner>(trigger, "ObjectSpawner")->Active());
    // On an object without the component nothing happens.
    Run(object, L"SetProximityTriggerRadius(5); StartSpawner(); StopBlocking();");
}

TEST_F(ScriptFunctions, DetachingByTextIsCaseExact)
{
    WriteAo("Big_GLOW", L"");
    WriteAo("small_glow", L"");
    // The number before each path is the attachment point. The two names differ in the case of
    // "glow", which is what the search by text is tested on.
    WriteAo("Holder", L"AttachedAnimatedObject { attached_object = \"0 " + P("Big_GLOW.ao") +
                          L"\" attached_object = \"1 " + P("small_glow.ao") + L"\" }");
    Game::GameObject& object =
        At(Local("Holder", L"Animated { animated_object = \"" + P("Holder.ao") + L"\" }"), 5, 5);
    // This is a reference to the live map, not a copy, so the size checks below see each change
    // that a script makes.
    const auto& attachments =
        Game::FindComponentAs<Game::AttachedAnimatedObject>(*Game::GetAnimatedComponent(object)->GetAnimatedObject(),
                                                             "AttachedAnimatedObject")
            ->Attachments();
    ASSERT_EQ(attachments.size(), 2u);
    // A search that ignored case would remove both children; only the one with capitals may go.
    Run(object, L"DetachAllContainingText(GLOW);");
    ASSERT_EQ(attachments.size(), 1u);
    EXPECT_EQ(attachments.begin()->second.child->TypeHandle()->Name(), P("small_glow.ao"));
    // The add comes before the removal, so for a moment both children are attached. Removal by
    // type must then take the small one and leave the new one at point 2.
    Run(object, L"AddAttached(" + P("Big_GLOW.ao") + L", 2); DetachAllOfType(" + P("small_glow.ao") + L");");
    ASSERT_EQ(attachments.size(), 1u);
    EXPECT_EQ(attachments.begin()->second.child->TypeHandle()->Name(), P("Big_GLOW.ao"));
    EXPECT_EQ(attachments.begin()->second.point, 2);
    Run(object, L"PlayAnimationAttachedByIndex(" + P("Big_GLOW.ao") + L", 2);");
    EXPECT_EQ(Game::GetAnimationControllerComponent(*attachments.begin()->second.child)->CurrentIndex(), 2);
    Run(object, L"DetachAll();");
    EXPECT_TRUE(attachments.empty());
}

// ---- Client functions --------------------------------------------------------------

struct RequestedSound {
    // For a text sound this holds the speaker and the line id, joined by a bar, so that both kinds
    // of request fit in one list.
    std::wstring path;
    // Left empty for a global sound, which has no place in the world.
    std::optional<Game::AudioPoints> points;
    uint32_t delay;
    float gain;
};

// Notes what the world announces while a script runs. Sounds go to one list; speech, corruption
// and tutorial texts go to another, in the order they happen. The world keeps a pointer to the
// recorder between construction and destruction, so a recorder must be declared after its world
// and is then destroyed before it.
class ScriptEventRecorder {
public:
    explicit ScriptEventRecorder(Game::World& world) : world_(world)
    {
        world_.audioRequested.Add(this, &ScriptEventRecorder::OnSound);
        world_.textAudioRequested.Add(this, &ScriptEventRecorder::OnText);
        world_.speechLineEvent.Add(this, &ScriptEventRecorder::OnSpeech);
        world_.corruptionChanged.Add(this, &ScriptEventRecorder::OnCorruption);
        world_.tutorialTextShown.Add(this, &ScriptEventRecorder::OnTutorial);
    }
    ~ScriptEventRecorder()
    {
        // Every listener added in the constructor is taken off here with the same pair of object
        // and method. One left behind would be called on a recorder that no longer exists.
        world_.audioRequested.Remove(this, &ScriptEventRecorder::OnSound);
        world_.textAudioRequested.Remove(this, &ScriptEventRecorder::OnText);
        world_.speechLineEvent.Remove(this, &ScriptEventRecorder::OnSpeech);
        world_.corruptionChanged.Remove(this, &ScriptEventRecorder::OnCorruption);
        world_.tutorialTextShown.Remove(this, &ScriptEventRecorder::OnTutorial);
    }
    void OnSound(const std::wstring& path, const std::optional<Game::AudioPoints>& points, uint32_t delay, float gain)
    {
        sounds.push_back({path, points, delay, gain});
    }
    void OnText(const std::wstring& speaker, const std::wstring& id, const std::optional<Game::AudioPoints>& points,
                uint32_t delay, float gain)
    {
        sounds.push_back({speaker + L"|" + id, points, delay, gain});
    }
    void OnSpeech(const std::wstring& speaker, const std::wstring& text, uint32_t delay)
    {
        // The delay is added to the text, so that a default delay shows up in the comparison as
        // well as a given one.
        lines.push_back(ScriptText(speaker + L"|" + text) + "|" + std::to_string(delay));
    }
    void OnCorruption(bool corrupted) { lines.push_back(corrupted ? "corrupted" : "clean"); }
    void OnTutorial(const std::wstring& text) { lines.push_back("tutorial " + ScriptText(text)); }

    std::vector<RequestedSound> sounds;
    Lines lines;

private:
    Game::World& world_;
};

TEST_F(ScriptFunctions, SoundsArePlacedInTheObjectsFrame)
{
    ScriptEventRecorder recorder(world_);
    Game::GameObject& object = At(Local("Bell", L""), 30, 40);
    // A quarter turn makes the change of frame visible: an offset of 10 along the object's x axis
    // becomes 10 along the world's y axis. Without a rotation both frames would agree and the test
    // could not tell them apart.
    Positioned(object).SetRotation(1.5707964f);
    // The height is asked of the object, so the expected points do not depend on the height at
    // which the world places it.
    const float h = Positioned(object).GetZ();
    struct Case {
        const wchar_t* text;
        std::wstring path;
        uint32_t delay;
        float gain;
        std::optional<std::array<float, 6>> points;
    };
    // The arguments are delay, gain, offset, velocity and, last, the path. The offset (10, 0, 0)
    // moves the sound from y 40 to 50. In the longest form the offset 3 is added to the height,
    // and the velocity (2, 0, 1) becomes (0, 2, 1) because it is turned but not moved. The gain is
    // read as a whole number, so 0.5 arrives as 0.
    const Case cases[] = {
        {L"PlayAudio(500, 2, bell.ogg);", L"bell.ogg", 500, 2.0f, std::array<float, 6>{30, 40, h, 0, 0, 0}},
        {L"PlayAudio(0, 0.5, bell.ogg);", L"bell.ogg", 0, 0.0f, std::array<float, 6>{30, 40, h, 0, 0, 0}},
        {L"PlayAudio(bell.ogg);", L"bell.ogg", 0, 1.0f, std::array<float, 6>{30, 40, h, 0, 0, 0}},
        {L"PlayAudio(0, 1, 10, 0, 0, bell.ogg);", L"bell.ogg", 0, 1.0f, std::array<float, 6>{30, 50, h, 0, 0, 0}},
        {L"PlayAudio(0, 1, 0, 0, 3, 2, 0, 1, bell.ogg);", L"bell.ogg", 0, 1.0f,
         std::array<float, 6>{30, 40, h + 3, 0, 2, 1}},
        {L"PlayTextAudio(Guard, Line1);", L"Guard|Line1", 0, 1.0f, std::array<float, 6>{30, 40, h, 0, 0, 0}},
        {L"PlayTextAudio(20, Guard, Line1);", L"Guard|Line1", 20, 1.0f, std::array<float, 6>{30, 40, h, 0, 0, 0}},
        {L"PlayGlobalAudio(7, 3, Music);", L"Music", 7, 3.0f, std::nullopt},
        {L"PlayGlobalAudio(Music);", L"Music", 0, 1.0f, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(ScriptText(c.text));
        // Cleared for each case, so that exactly one request is expected and index 0 is the one
        // just made.
        recorder.sounds.clear();
        Run(object, c.text);
        ASSERT_EQ(recorder.sounds.size(), 1u);
        const RequestedSound& sound = recorder.sounds[0];
        EXPECT_EQ(sound.path, c.path);
        EXPECT_EQ(sound.delay, c.delay);
        EXPECT_EQ(sound.gain, c.gain);
        ASSERT_EQ(sound.points.has_value(), c.points.has_value());
        // A global sound has no points to compare; that both sides lack them was checked just
        // above.
        if (!c.points) continue;
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(sound.points->position[i], (*c.points)[i], 1e-4f) << i;
            EXPECT_NEAR(sound.points->velocity[i], (*c.points)[3 + i], 1e-4f) << i;
        }
    }
}

TEST_F(ScriptFunctions, ChatCorruptionAndTurning)
{
    ScriptEventRecorder recorder(world_);
    Game::GameObject& object = At(Local("Crier", L""), 10, 10);
    // With one argument the speaker is empty, and without a number the delay is 3.
    // CorruptEnvironment takes every number but 0 as on, and also the lack of an argument, hence
    // the last "corrupted".
    Run(object, L"ShowChatMessage(Hello); ShowChatMessage(Guard, Halt); ShowChatMessage(Guard, 250, Go);"
                L"CorruptEnvironment(7); CorruptEnvironment(0); CorruptEnvironment();");
    EXPECT_EQ(recorder.lines, (Lines{"|Hello|3", "Guard|Halt|3", "Guard|Go|250", "corrupted", "clean", "corrupted"}));

    // Half turns alternate; the second value stays below 2 pi and is kept.
    Game::Positioned& positioned = Positioned(object);
    // The step is the float just below pi, so two steps give 6.283185, still short of a full turn,
    // and the value is not brought back to 0. The third step goes beyond a full turn and comes
    // back to half a turn.
    const float expected[] = {3.1415925f, 6.283185f, 3.1415925f, 6.283185f};
    for (float value : expected) {
        Run(object, L"Rotate180();");
        EXPECT_FLOAT_EQ(positioned.Rotation(), value);
    }
    EXPECT_EQ(positioned.Position(), (Utility::Point{10, 10}));
}

TEST_F(ScriptFunctions, TutorialTextOnlyInTheFirstDifficulty)
{
    Data::Testing::Tables tables{Resource::GetDefaultResourceManager()};
    tables.Put<Data::Difficulties_Row>(Data::Testing::IdRows(12, {L"Normal", L"Cruel"}));
    // The last value of each area row is its difficulty: the first area has row 0, Normal, and the
    // second has row 1, Cruel.
    const auto areas = tables.Put<Data::WorldAreas_Row>(
        Data::Testing::AreaRows({{L"1_1", 0, Data::NoRowIndex, {}, {}, 0}, {L"2_1", 0, Data::NoRowIndex, {}, {}, 1}}));
    DifficultyWorld world;
    ScriptEventRecorder recorder(world);
    Game::GameObject& object = Game::GameObject::CreateLocal(world, Local("Sign", L""));
    // The index counts from 1, one more than the difficulty's row, so that 0 is left for a world
    // without an area.
    const struct {
        uint32_t area;
        int32_t index;
        Lines lines;
    } cases[] = {{0, 1, {"tutorial Welcome"}}, {1, 2, {}}};
    for (const auto& c : cases) {
        // The object and its world stay the same and only the area changes, so the difficulty has
        // to be looked up when the call runs and not when the script is compiled.
        world.area = areas->RowAt(c.area);
        recorder.lines.clear();
        EXPECT_EQ(Game::GetAreaDifficultyIndex(world), c.index);
        Run(object, L"ShowTutorialText(Welcome);");
        EXPECT_EQ(recorder.lines, c.lines);
    }
    world.area = {};
    EXPECT_EQ(Game::GetAreaDifficultyIndex(world), 0);
    // The fixture's destructor clears only its own world, so the objects of this local one are
    // removed here while the world is still whole.
    world.GetObjectManager().Clear();
}

TEST_F(ScriptFunctions, MeshSegmentsOnATargetFailOnlyWhenRun)
{
    ScriptEventRecorder recorder(world_);
    Game::GameObject& shown = At(Local("Statue", L"Animated { animated_object = \"" + P("A.ao") + L"\" }"), 5, 5);
    Game::GameObject& child = At(Local("Child", L""), 6, 6);
    // This link is what "parent." follows when the child's script runs.
    child.SetAssociation(Game::ParentKey(), shown);
    Game::VorkScript script;
    // Compiling is done outside the try block: the statement must be accepted here although the
    // parent has no skinned mesh. The second statement is there to leave a line in the recorder if
    // the script were to go on after the error.
    Game::ParseVorkScript(L"parent.HideMeshSegment(arm); CorruptEnvironment();", &child.Type(), script);
    try {
        Game::RunVorkScript(script, child);
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "HideMeshSegment: Animated object has no skinned mesh.");
    }
    // The error ends the script.
    EXPECT_TRUE(recorder.lines.empty());
    // Run compiles and runs, so this checks only the kind of error and not the stage at which it
    // is raised.
    EXPECT_THROW(Run(shown, L"HideMeshSegments(arm, leg);"), std::runtime_error);
}

}  // namespace

namespace {

// The setter is installed as a plain function without state of its own, so its log has to be
// reachable without an object.
std::vector<std::string>& Switches()
{
    static std::vector<std::string> switches;
    return switches;
}

void RecordSwitch(Game::Component& component, Game::TargetableSwitch which, bool on)
{
    // The cast checks which component arrives. A setter called with something other than the
    // recording component adds " elsewhere", and the comparison then fails.
    Switches().push_back(std::string(which == Game::TargetableSwitch::Targetable ? "targetable " : "highlight ") +
                         (on ? "on" : "off") + (dynamic_cast<RecordingComponent*>(&component) ? "" : " elsewhere"));
}

TEST_F(ScriptFunctions, TargetableSwitchesReachTheInstalledSetter)
{
    // The factory has to be registered before the Chest type is loaded, or its Targetable block
    // would be unknown. It goes into otc_ because the block is in the ".otc" file.
    const RecordingFactory targetable(otc_, "Targetable");
    Game::GameObject& object = At(Local("Chest", L"", L"Targetable { }"), 5, 5);
    Game::GameObject& plain = At(Local("Plain", L""), 6, 6);
    const std::wstring script = L"EnableTargetable(); DisableTargetable(); EnableHighlighting(); DisableHighlighting();";
    Switches().clear();
    Run(object, script);  // nothing installed: nothing happens
    EXPECT_TRUE(Switches().empty());
    // The installed setter is shared by the whole program. It is reset before the check below, so
    // later tests again start with nothing installed.
    Game::InstalledTargetableSwitchSetter() = RecordSwitch;
    Run(object, script);
    Run(plain, script);  // no Targetable component
    Game::InstalledTargetableSwitchSetter() = nullptr;
    // Two objects ran four statements each, but only four lines are expected: the object without
    // the component adds none.
    EXPECT_EQ(Switches(), (Lines{"targetable on", "targetable off", "highlight on", "highlight off"}));
}

}  // namespace

namespace {

// An actor whose action table tells which skill it was asked for and makes no action.
class AskedActionTable : public Actions::ActionTable {
public:
    uint16_t FindSkillByActionType(uint16_t actionType) const override
    {
        // An action that is not known gives skill 0, which is still passed on to
        // CreateActionForSkill and so appears in the list.
        return actionType == Actions::NameId16("Known") ? 0x0123 : 0;
    }
    std::unique_ptr<Actions::Action> CreateActionForSkill(uint16_t skillId, const Game::ActorComponentCache&) override
    {
        asked.push_back(skillId);
        return nullptr;
    }
    std::vector<uint16_t> asked;
};

// Holds the body in a base class of its own. Bases are built in the order they are listed, so a
// body that is a plain member would not yet exist when the Actor base is handed it.
struct ActorBodyHolder {
    TestActors::ScriptedBody body;
};

// ActorBodyHolder must stay first in the list of bases, because the constructor of Actor receives
// the body built there.
class AskingActor : public ActorBodyHolder, public Game::Actor {
public:
    AskingActor(Game::ObjectInstance& owner, Game::ActorType& type) : Actor(owner, type, body) {}
    Actions::ActionTable& GetActionTable() override { return table; }
    AskedActionTable table;
};

struct AskingActorType : Game::ActorType {
    explicit AskingActorType(Game::ObjectType& owner) : ActorType(owner)
    {
        stances = std::make_shared<TestActors::FixedStances>();
        // The list must have a stance before an actor is made from the type. The member gives only
        // const access to it, so the object just created above is cast back to its own class to be
        // filled.
        static_cast<TestActors::FixedStances&>(const_cast<Game::ActorStances&>(*stances)).stances.push_back({L"default", {}});
    }
    std::unique_ptr<Game::Component> CreateInstance(Game::ObjectInstance& owner) override
    {
        return std::make_unique<AskingActor>(owner, *this);
    }
    // Nothing is required, so "Actor { }" can stand alone in the type file, without the blocks a
    // real actor needs before it.
    void GetRequiredComponents(std::vector<std::string>&) const override {}
};

TEST_F(ScriptFunctions, DoActionAsksTheActorForTheSkillOfTheAction)
{
    // The factory is added before Totem is loaded, since its type file already has the Actor
    // block.
    ot_.Emplace<Game::SimpleComponentFactory<AskingActorType>>();
    Game::GameObject& object = At(Local("Totem", L"Actor { }"), 5, 5);
    Game::GameObject& other = At(Local("Stone", L""), 6, 6);
    // The stone has no actor of its own, so it can reach one only through its parent, the totem.
    other.SetAssociation(Game::ParentKey(), object);
    auto& actor = *Game::FindComponentAs<AskingActor>(object, "Actor");
    // The body finds the object itself, the target of the action.
    actor.body.objectId = object.Id();
    actor.body.objects[object.Id()] = &object;
    actor.body.positions[&object] = {5, 5};
    // Three of the four statements reach the actor, two run by the totem and one through the
    // stone's parent, so the counter is expected 3 higher. The action with skill 0 takes a number
    // too, although no action is made from it.
    const uint16_t sequence = actor.NextSequence();
    Run(object, L"DoAction(Known); DoAction(Unknown);");
    Run(other, L"parent.DoAction(Known); DoAction(Known);");  // the second: no actor
    EXPECT_EQ(actor.table.asked, (std::vector<uint16_t>{0x0123, 0, 0x0123}));
    // Each call takes a sequence number.
    EXPECT_EQ(actor.NextSequence(), sequence + 3);
}

}  // namespace

namespace {

TEST_F(ScriptFunctions, EffectsPlayTheirAnimationWhereTheTargetStands)
{
    // The effect functions take only an animated object and an animation; the types they create
    // have fixed names. These two files therefore have no prefix, and their Animated block is
    // empty because the call supplies what is shown.
    for (const char* name : {"Metadata/Effects/Effect", "Metadata/Effects/PermanentEffect"}) {
        Write(std::string(name) + ".ot", L"version 2 extends \"nothing\" Positioned { } Animated { }");
        Write(std::string(name) + ".otc", L"version 2 extends \"nothing\"");
    }
    Game::GameObject& target = At(Local("Caster", L""), 30, 40);
    // A rotation that differs from the starting one shows that the effect copies it from the
    // target, as it does the position.
    Positioned(target).SetRotation(2.0f);
    Run(target, L"SpawnEffect(" + P("A.ao") + L", run); SpawnPermanentEffect(" + P("A.ao") + L", walk);");
    std::vector<std::pair<std::wstring, int32_t>> made;
    // The ids are tried in rising order, so the effects are listed in the order in which they were
    // made. The caster itself is skipped.
    for (uint32_t id = 1; id < 64; ++id) {
        Game::GameObject* object = world_.GetObjectManager().Find(Game::ClientObjectManager::ClientIdBit | id);
        if (object == nullptr || object == &target) continue;
        EXPECT_EQ(Positioned(*object).Position(), (Utility::Point{30, 40}));
        EXPECT_EQ(Positioned(*object).Rotation(), 2.0f);
        made.emplace_back(object->TypeHandle()->Name(), Controller(*object).CurrentIndex());
    }
    EXPECT_EQ(made, (std::vector<std::pair<std::wstring, int32_t>>{{L"Metadata/Effects/Effect", 2},
                                                                    {L"Metadata/Effects/PermanentEffect", 1}}));
    // The animation name is already checked when the statement is compiled, so a wrong name stops
    // the type from loading and not the effect from playing.
    EXPECT_EQ(LoadOutcome(L"SpawnEffect(" + P("A.ao") + L", jump);", &target.Type()),
              "runtime: " + ScriptText(P("A.ao")) + " doesn't have an animation jump");
}

TEST_F(ScriptFunctions, TreeFunctionsReachTheDirectAttachmentsInMapOrder)
{
    WriteAo("Child", L"");
    // Two children of the same type at points 0 and 1: a search by type finds both, and the result
    // can then show whether only the first is used.
    WriteAo("Holder", L"AttachedAnimatedObject { attached_object = \"0 " + P("Child.ao") + L"\" attached_object = \"1 " +
                          P("Child.ao") + L"\" }");
    Game::GameObject& object =
        At(Local("Holder", L"Animated { animated_object = \"" + P("Holder.ao") + L"\" }"), 5, 5);
    Game::AnimatedObject& shown = *Game::GetAnimatedComponent(object)->GetAnimatedObject();
    const auto& attachments =
        Game::FindComponentAs<Game::AttachedAnimatedObject>(shown, "AttachedAnimatedObject")->Attachments();
    ASSERT_EQ(attachments.size(), 2u);
    // Puts the holder's controller first and the children's after it in map order, so index 0 is
    // the holder and 1 and 2 are its attachments.
    const auto controllers = [&] {
        std::vector<Game::AnimationController*> all{Game::GetAnimationControllerComponent(shown)};
        for (const auto& [key, attachment] : attachments)
            all.push_back(Game::GetAnimationControllerComponent(*attachment.child));
        return all;
    };
    // Index 1 is walk, which ends at 1.5 seconds; the holder and both children must arrive there
    // together.
    Run(object, L"PlayAnimationTreeByIndex(1); GoToAnimationTreeEnd();");
    for (auto* controller : controllers()) {
        EXPECT_EQ(controller->CurrentIndex(), 1);
        EXPECT_FLOAT_EQ(controller->Time(), 1.5f);
    }
    Run(object, L"PauseAnimationTree();");
    for (auto* controller : controllers()) EXPECT_EQ(controller->Speed(), 0.0f);
    // Only the first attachment of the type in map order plays.
    Run(object, L"PlayAnimationAttachedByIndex(" + P("Child.ao") + L", 2);");
    // The first child goes on to index 2. The holder and the second child keep the index 1 that
    // the tree call gave them.
    const auto all = controllers();
    EXPECT_EQ(all[0]->CurrentIndex(), 1);
    EXPECT_EQ(all[1]->CurrentIndex(), 2);
    EXPECT_EQ(all[2]->CurrentIndex(), 1);
}

}  // namespace

namespace {

// Monsters of a variety the test chooses, without the components a real monster needs.
Data::RowRef<Data::MonsterVarieties_Row>& ChosenVariety()
{
    // A type built by a factory cannot be handed an argument by the test, so the variety is passed
    // through this shared value.
    static Data::RowRef<Data::MonsterVarieties_Row> variety;
    return variety;
}

struct ChosenMonsterType : Game::MonsterComponentType {
    // The variety is copied when the type is built. The value must therefore be set before the
    // type is loaded, and may be changed afterwards without touching types that already exist.
    explicit ChosenMonsterType(Game::ObjectType& owner) : MonsterComponentType(owner) { variety = ChosenVariety(); }
    void GetRequiredComponents(std::vector<std::string>&) const override {}
    // Both overrides are empty, so the type can be loaded from an empty Monster block without the
    // blocks and data of a real monster.
    void OnLoaded(const std::wstring&) override {}
};

TEST_F(ScriptFunctions, MonsterVarietiesTransitionAndSound)
{
    Data::Testing::Tables tables{Resource::GetDefaultResourceManager()};
    Data::TableWriter rows(228);
    for (const wchar_t* id : {L"Rat", L"Cat"}) {
        const uint32_t r = rows.AddRow();
        rows.String(r, 0, id);
        for (uint32_t at : {4u, 172u, 196u, 204u, 212u}) rows.Ref(r, at, Data::NoRowIndex);
        for (uint32_t at : {40u, 92u, 100u, 148u, 160u}) rows.RefList(r, at, {});
    }
    const auto varieties = tables.Put<Data::MonsterVarieties_Row>(rows);
    ot_.Emplace<Game::SimpleComponentFactory<ChosenMonsterType>>();
    // Three states are needed because the awake rat is moved twice, from 1 to 2 and then to 3.
    // With two states the second call could not move it again and its mark would be missing.
    const std::wstring blocks = L"Positioned { } Monster { } Transitionable { num_states = 3 on_transition = \"Mark(up);\" }";
    // Each assignment applies to the next load only: Rat is loaded with row 0 and Cat with row 1.
    // The value is emptied afterwards, so no later type picks up a variety by accident.
    ChosenVariety() = varieties->RowAt(0);
    const auto rat = Local("Rat", blocks);
    ChosenVariety() = varieties->RowAt(1);
    const auto cat = Local("Cat", blocks);
    ChosenVariety() = {};

    Game::GameObject& runner = At(Local("Runner", L""), 30, 30);
    Game::GameObject& awake = At(rat, 31, 30);
    Game::GameObject& asleep = At(rat, 32, 30, false);
    // The cat is awake and only 3 away. It would appear among the marks and sounds if the
    // functions took every monster and not just the named variety.
    At(cat, 33, 30);
    const auto up = [](const Game::GameObject& object) { return "up@" + std::to_string(object.Id()); };
    Marks().clear();
    Run(runner, L"TransitionAllOfMonsterVariety(Rat);");  // awake monsters only
    EXPECT_EQ(Marks(), (Lines{up(awake)}));
    Marks().clear();
    // The asleep rat at x 32 is 2 away from the runner at x 30, within the given radius. The
    // radius is what brings asleep monsters in: the call without one left it out.
    Run(runner, L"TransitionAllOfMonsterVariety(Rat, 2);");  // in reach, awake or asleep
    EXPECT_EQ(Marks(), (Lines{up(awake), up(asleep)}));

    ScriptEventRecorder recorder(world_);
    // The numbers are the delay and the gain, as for PlayAudio, followed by the variety and the
    // path. The sound is requested once per monster, so two requests are expected, the asleep rat
    // included, though no radius is given.
    Run(runner, L"PlayAudioOnAllOfMonsterVariety(250, 2, Rat, roar.ogg);");
    ASSERT_EQ(recorder.sounds.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        const RequestedSound& sound = recorder.sounds[i];
        EXPECT_EQ(sound.path, L"roar.ogg");
        EXPECT_EQ(sound.delay, 250u);
        EXPECT_EQ(sound.gain, 2.0f);
        ASSERT_TRUE(sound.points.has_value());
        // Awake first, then asleep.
        EXPECT_EQ(sound.points->position[0], i == 0 ? 31.0f : 32.0f);
    }
}

}  // namespace
