/*
 * Writes small object types to disk as script text, loads them, and checks which keys the
 * BaseEvents, Transitionable and ProximityTrigger components accept and which scripts they run.
 * The scripts call Mark, which logs lines of the form word@object id, and the tests compare that
 * shared log in order. Load gives a usable type, while Failure gives the message of a load that
 * was refused. Since the log is shared, a test has to clear it or allow for earlier lines before
 * it compares a later step.
 */
#include "Resource/Exception.h"
#include "data/ExperienceTables.h"
#include "data/QuestFlags.h"
#include "support/MemoryStream.h"
#include "objects/BaseEvents.h"
#include "objects/Player.h"
#include "BarePlayer.h"
#include "objects/Positioned.h"
#include "objects/components/ProximityTrigger.h"
#include "objects/components/Transitionable.h"
#include "objects/vork/ScriptArguments.h"
#include "objects/types/Vork.h"
#include "ScriptFixture.h"
#include "WorldFixture.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace TestObjects;
using Lines = std::vector<std::string>;

namespace {

// Takes the name from the flag table itself, so the tests depend on no particular flag name. The
// index must lie inside the table.
std::wstring Flag(size_t n) { return Data::QuestFlagTable()[n].name; }

class EventComponents : public ::testing::Test, public WorldFixture, public ScriptFixture {
protected:
    // Proximity triggers are known to the secondary "otc" registry, so their blocks belong in a
    // type's .otc file, while the blocks passed to Load go to the main file.
    EventComponents()
    {
        otc_.Emplace<Game::SimpleComponentFactory<Game::ProximityTriggerType>>();
        reg_.SetSecondary(L"otc", &otc_);
    }
    // Writes both files of a type ("<path>.otc" only when the test has not) and loads it.
    Game::GameObjectTypeHandle Load(const std::string& path, const std::wstring& blocks)
    {
        // A test with its own .otc text must write it before calling Load. An existing file is
        // kept, and otherwise an empty one that extends nothing is supplied.
        if (!std::filesystem::exists(Dir() / (path + ".otc"))) Write(path + ".otc", L"version 2 extends \"nothing\"");
        return Type(path, blocks);
    }
    // The reader's message for a type that fails to load, or "" when it loads.
    std::string Failure(const std::string& path, const std::wstring& blocks)
    {
        // The empty string stands for success, which lets a table of cases mix keys that load with
        // keys that fail.
        try {
            Load(path, blocks);
        } catch (const std::exception& error) {
            // Resource exceptions keep the wanted message as wide text in Details(), so it is
            // converted to UTF-8 for comparison. Other exceptions fall back on what().
            if (const auto* resource = dynamic_cast<const Resource::Exception*>(&error))
                return Platform::Utf8FromWide(resource->Details());
            return error.what();
        }
        return "";
    }
    template <class T> T& Component(Game::GameObject& object, const char* name)
    {
        // A missing component and one of the wrong class both end as null here. The throw then
        // fails the test instead of letting it go on with a null reference.
        auto* component = dynamic_cast<T*>(object.GetComponent(name));
        if (component == nullptr) throw std::logic_error("no component");
        return *component;
    }

    Game::ComponentRegistry otc_;
};

}  // namespace

TEST_F(EventComponents, BaseEventsKeyOrderChoosesTheSerialisationWindow)
{
    const std::wstring start = L"serialisation_start_flag = \"" + Flag(0) + L"\" ";
    const std::wstring stop = L"serialisation_stop_flag = \"" + Flag(1) + L"\" ";
    // The same two keys are given in both orders, because StopKeyFirst depends on which was read
    // first and not on the flags' values.
    const auto startFirst = Load("Metadata/StartFirst", L"BaseEvents { " + start + stop + L"}");
    const auto stopFirst = Load("Metadata/StopFirst", L"BaseEvents { " + stop + start + L"}");
    const auto stopOnly = Load("Metadata/StopOnly", L"BaseEvents { " + stop + L"}");
    const auto plain = Load("Metadata/Plain", L"BaseEvents { on_construction_complete = \"Mark(built);\" }");
    // The block's component sits at index 1, behind another at index 0. The reference cast throws
    // std::bad_cast if that order ever changes.
    auto events = [](const Game::GameObjectTypeHandle& type) -> const Game::BaseEventsType& {
        return dynamic_cast<const Game::BaseEventsType&>(type->Type().GetComponentType(1));
    };
    EXPECT_FALSE(events(startFirst).StopKeyFirst());
    EXPECT_TRUE(events(stopFirst).StopKeyFirst());
    EXPECT_EQ(events(stopOnly).SerialisationStartFlag(), Data::NoQuestFlag);

    // Installed only where a flag is named; the construction script runs at creation.
    Game::GameObject& made = Make(plain);
    EXPECT_EQ(made.GetSerialisationTest(), nullptr);
    EXPECT_EQ(Marks(), Lines{"built@" + std::to_string(made.Id())});
    EXPECT_NE(Make(startFirst).GetSerialisationTest(), nullptr);

    EXPECT_EQ(Failure("Metadata/BadFlag", L"BaseEvents { serialisation_stop_flag = \"nope\" }"),
              "nope is not a valid quest flag");
    EXPECT_EQ(Failure("Metadata/Both", L"BaseEvents { client_only = true server_only = true }"),
              "Can't set server_only because object was already client_only");
    EXPECT_EQ(Failure("Metadata/Child", L"BaseEvents { on_child_created = \"Nope();\" }"),
              "VORKParseError: Function Nope does not exist.");
    // The presence of no_serialise is what counts: even with the value false the type comes out as
    // not serialised.
    const auto quiet = Load("Metadata/Quiet", L"BaseEvents { no_serialise = false server_only = true }");
    EXPECT_FALSE(quiet->GameType().Serialised());
    EXPECT_EQ(quiet->GameType().Side(), Game::ObjectSide::ServerOnly);
}

TEST_F(EventComponents, TransitionableRunsEveryStepAndMendsBadStates)
{
    // Each key marks a different word, so the log shows exactly which scripts ran and in what
    // order.
    const std::wstring scripts =
        L"num_states = 3 on_transition = \"Mark(up);\" on_untransition = \"Mark(down);\" "
        L"on_transition_to_2 = \"Mark(to2);\" on_transition_to_3 = \"Mark(to3);\" "
        L"on_untransition_to_1 = \"Mark(un1);\" on_untransition_to_2 = \"Mark(un2);\" "
        L"create_transitioned = \"Mark(ct);\" create_untransitioned = \"Mark(cu);\" "
        L"create_state_1 = \"Mark(s1);\" create_state_2 = \"Mark(s2);\" create_state_3 = \"Mark(s3);\"";
    const auto type = Load("Metadata/Door", L"Transitionable { " + scripts + L" }");
    Game::GameObject& door = Make(type);
    auto& t = Component<Game::Transitionable>(door, Game::TransitionableType::ComponentName);
    // Drops the "@id" part and empties the log, so each comparison sees just the marks made since
    // the previous call. Calling it for its side effect alone discards them.
    const auto marks = [&] {
        Lines lines;
        for (const auto& mark : Marks()) lines.push_back(mark.substr(0, mark.find('@')));
        Marks().clear();
        return lines;
    };
    // A new object starts in state 1, which counts as untransitioned: the general creation script
    // runs first, then the one for the state.
    EXPECT_EQ(marks(), (Lines{"cu", "s1"}));
    const auto delta = [&](uint8_t byte) {
        const std::vector<uint8_t> bytes{byte};
        const auto in = TestSupport::StreamOf(bytes);
        t.ReadDelta(*in);
        return marks();
    };
    // Going from 1 to 3 passes through 2. Each step runs the general script and then the script of
    // the state it reaches, giving up, to2, up, to3.
    EXPECT_EQ(delta(3), (Lines{"up", "to2", "up", "to3"}));
    EXPECT_EQ(delta(1), (Lines{"down", "un2", "down", "un1"}));
    // States with no scripts are not taken.
    EXPECT_EQ(delta(0), Lines{});
    // With three states, 4 is past the end just as 0 is before the start. Both leave the state at
    // 1 and run nothing.
    EXPECT_EQ(delta(4), Lines{});
    EXPECT_EQ(t.State(), 1);

    struct Created {
        uint8_t full;
        Lines runs;
    };
    // The low bits hold the state and the top bit asks for the transition scripts. 0x82 steps up
    // to 2 and then runs s2. 0x81 has no step leading up to 1, so it goes up to 2 and back down
    // before s1. Without the top bit, 0x03 runs just ct and s3.
    const Created created[] = {
        {0x82, {"up", "to2", "s2"}},
        {0x81, {"up", "to2", "down", "un1", "s1"}},
        {0x03, {"ct", "s3"}},
        {0x01, {"cu", "s1"}},
    };
    for (const auto& c : created) {
        // A separate component is built for each case, so no state carries over from the previous
        // one or from the door's own component.
        Game::Transitionable fresh(door, dynamic_cast<Game::TransitionableType&>(type->Type().GetComponentType(1)));
        const std::vector<uint8_t> bytes{c.full};
        const auto in = TestSupport::StreamOf(bytes);
        fresh.ReadFull(*in);
        // Throws away anything logged so far, so the comparison covers OnCreated alone. ReadFull
        // has to come first, as OnCreated acts on the state it read.
        marks();
        fresh.OnCreated();
        EXPECT_EQ(marks(), c.runs) << int(c.full);
    }
}

TEST_F(EventComponents, TransitionableKeysAreCheckedWhileLoading)
{
    // Without num_states there is no state 3, so keys naming it are refused. Untransitioning to 2
    // is refused too, since it would have to come down from 3. The accepted count ends at 127: 128
    // fails. A key with no number after its last underscore gets the same message as an impossible
    // state.
    const std::pair<std::wstring, std::string> cases[] = {
        {L"num_states = 1", "That number of states is unsupported"},
        {L"num_states = 128", "That number of states is unsupported"},
        {L"on_transition_to_1 = \"\"", "Cannot transition to that state"},
        {L"on_transition_to_3 = \"\"", "Not enough states in Transitionable component"},
        {L"on_transition_to_ = \"\"", "Cannot transition to that state"},
        {L"on_untransition_to_0 = \"\"", "Cannot untransition to that state"},
        {L"on_untransition_to_2 = \"\"", "Not enough states in Transitionable component"},
        {L"create_state_3 = \"\"", "Not enough states in Transitionable component"},
        {L"num_states = 127 create_state_127 = \"\"", ""},
        {L"per_player_quest_state_flag = \"nope\"", "Not a valid quest flag: nope"},
    };
    // Numbering the paths gives each case its own files and type, so none can pick up what an
    // earlier case loaded.
    int n = 0;
    for (const auto& [key, message] : cases)
        EXPECT_EQ(Failure("Metadata/T" + std::to_string(n++), L"Transitionable { " + key + L" }"), message)
            << Platform::Utf8FromWide(key);
}

TEST_F(EventComponents, ParseScriptDecimal)
{
    // Reading stops at the first character that is not a digit, so "7x" gives 7. The largest value
    // is 4294967295, one more is out of range, and text with no leading digit is an invalid
    // argument.
    EXPECT_EQ(Game::ParseScriptDecimal(L"42"), 42u);
    EXPECT_EQ(Game::ParseScriptDecimal(L"7x"), 7u);
    EXPECT_EQ(Game::ParseScriptDecimal(L"4294967295"), 4294967295u);
    EXPECT_THROW(Game::ParseScriptDecimal(L"4294967296"), std::out_of_range);
    EXPECT_THROW(Game::ParseScriptDecimal(L"x7"), std::invalid_argument);
    EXPECT_THROW(Game::ParseScriptDecimal(L""), std::invalid_argument);
}

TEST_F(EventComponents, ProximityTriggerFiresOnTheCircleAndOnlyOnce)
{
    // A bare player: only its quest flags count.
    ot_.Emplace<Game::SimpleComponentFactory<TestObjects::BarePlayerType>>();
    Write("Metadata/Plate.otc", L"version 2 extends \"nothing\" ProximityTrigger { radius = 10 condition = \"players\" "
                                L"on_triggered = \"Mark(fired); triggerer.Mark(by);\" }");
    const auto plate = Load("Metadata/Plate", L"");
    const auto hero = Load("Metadata/Hero", L"Player { }");
    Game::GameObject& p = Make(plate);
    Game::GameObject& h = Make(hero);
    auto& trigger = Component<Game::ProximityTrigger>(p, Game::ProximityTriggerType::ComponentName);
    static_cast<Game::Positioned&>(p.GetPositioned()).Teleport({40, 40});
    auto& at = static_cast<Game::Positioned&>(h.GetPositioned());

    // The plate is at x = 40 with radius 10. At x = 51 the hero is 11 away and nothing fires; at x
    // = 50 the distance is exactly 10, which counts as inside.
    at.Teleport({51, 40});
    trigger.Tick(0.0f);
    EXPECT_TRUE(Marks().empty());
    at.Teleport({50, 40});
    trigger.Tick(0.0f);
    EXPECT_EQ(Marks(), (Lines{"fired@" + std::to_string(p.Id()), "by@" + std::to_string(h.Id())}));
    // Firing sets the radius to 0. The hero has not moved, yet the next tick adds no marks, so the
    // log stays at two lines.
    EXPECT_EQ(trigger.currentRadius, 0);
    trigger.Tick(0.0f);
    EXPECT_EQ(Marks().size(), 2u);

    Write("Metadata/Bad.otc", L"version 2 extends \"nothing\" ProximityTrigger { condition = \"everyone\" }");
    EXPECT_EQ(Failure("Metadata/Bad", L""), "Invalid proximity trigger condition");
    Write("Metadata/BadFlag.otc", L"version 2 extends \"nothing\" ProximityTrigger { disable_quest_flag = \"nope\" }");
    EXPECT_EQ(Failure("Metadata/BadFlag", L""), "Not a valid quest flag: nope");
}
