/*
 * Compiles short pieces of script text and checks the statements, keys and error messages that
 * come out, together with the table of functions that the compiler looks names up in. The tests go
 * through Compile, or through Error when the message is what matters, and no compiled statement is
 * ever run. The function registry and the temporary strings are shared by the whole program rather
 * than owned by the fixture. For that reason the destructor empties the strings, and tests that
 * merge functions under new names take them out again.
 */
#include "objects/types/Vork.h"
#include "objects/VorkScript.h"
#include "objects/vork/ScriptFunctionTables.h"
#include "ScriptFixture.h"

#include <gtest/gtest.h>

using namespace TestObjects;

namespace {

class VorkScripts : public ::testing::Test, public ScriptFixture {
protected:
    // The list outlives the test. Entries left in it would turn a literal such as _string3 into an
    // index error in whatever test runs next.
    ~VorkScripts() override { Game::VorkTemporaryStrings().clear(); }

    // Compiles and gives each statement's key and the argument that "Mark" captured
    // (by running the call on nothing but a recorder is not possible: keys only).
    Game::VorkScript Compile(std::wstring_view text)
    {
        Game::VorkScript script;
        Game::ParseVorkScript(text, nullptr, script);
        return script;
    }
    // Only VORKParseError becomes text. Any other exception type passes through, so a test that
    // expects one must call Compile directly.
    std::string Error(std::wstring_view text)
    {
        try {
            Compile(text);
        } catch (const Game::VORKParseError& error) {
            return error.what();
        }
        return "no error";
    }
};

}  // namespace

TEST_F(VorkScripts, KeysOfFixedNames)
{
    EXPECT_EQ(Game::ParentKey(), Game::VorkNameKey(L"parent"));
    EXPECT_NE(Game::ParentKey(), Game::TriggererKey());
    // Key 0 is also what a statement without a target carries, so an empty name and no target read
    // the same.
    EXPECT_EQ(Game::VorkNameKey(L""), 0u);
}

TEST_F(VorkScripts, StatementsInTextOrderWithTargets)
{
    // Three statements cover white space around every token, a quoted argument whose comma,
    // brackets and semicolon must not end it, an empty last argument after a comma, and a dot with
    // nothing before it.
    const auto script = Compile(L"  Mark ( a ) ;\r\nparent . Mark(\"b, (c);\",x,);.Mark();");
    ASSERT_EQ(script.size(), 3u);
    EXPECT_EQ(script[0].targetKey, 0u);
    EXPECT_EQ(script[1].targetKey, Game::ParentKey());
    EXPECT_EQ(script[2].targetKey, 0u);  // an empty target is the object itself
    EXPECT_TRUE(Compile(L"   \r\n").empty());
    // Ten arguments are the most a call takes. An eleventh is reported as a missing semicolon, not
    // as a count, as the error table of the next test shows.
    EXPECT_EQ(Compile(L"Mark(1,2,3,4,5,6,7,8,9,10);").size(), 1u);
}

TEST_F(VorkScripts, CompileErrors)
{
    const std::pair<std::wstring, std::string> cases[] = {
        {L"Mark", "VORKParseError: Unexpected end of line after: Mark"},
        {L"Mark;", "VORKParseError: Expected ( or . after: Mark;"},
        {L"parent.Mark", "VORKParseError: Unexpected end of line after: Mark"},
        {L"Mark(a b)", "VORKParseError: Expected , or ) after argument: a b)"},
        {L"Mark(\"open", "VORKParseError: unclosed string in argument: open"},
        {L"Mark(a)", "VORKParseError: Expected ; after function call"},
        {L"Mark(1,2,3,4,5,6,7,8,9,10,11);", "VORKParseError: Expected ; after function call"},
        {L"Nothing();", "VORKParseError: Function Nothing does not exist."},
        {L"mark();", "VORKParseError: Function mark does not exist."},
        {L"parent.Direct();", "VORKParseError: Function Direct can not be called indirectly."},
    };
    for (const auto& [text, message] : cases) EXPECT_EQ(Error(text), message) << std::string(text.begin(), text.end());
}

TEST_F(VorkScripts, TemporaryStrings)
{
    // This has to come before the list is filled: with an empty list the name is not treated as an
    // index at all.
    EXPECT_EQ(Error(L"Mark(_string1);"), "no error");  // none defined: kept literally
    Game::VorkTemporaryStrings() = {L"zero", L"one", L"two"};
    EXPECT_EQ(Error(L"Mark(_string2);"), "no error");
    // Indices start at 0, so three strings allow _string0 to _string2 and 3 is the first one out
    // of range.
    EXPECT_EQ(Error(L"Mark(_string3);"), "VORKParseError: temporary string index undefined");
}

TEST_F(VorkScripts, RegistryStaysSortedAndLaterEntriesReplace)
{
    Game::VorkMaker none = [](Game::ObjectType*, const std::vector<std::wstring>&) { return Game::VorkCall(); };
    // The entries are handed over unsorted, and Mark is given a null last field. That null makes
    // the indirect call below fail, which proves that the later entry took effect.
    Game::MergeScriptFunctions({{L"Zed", none, nullptr}, {L"Abc", none, nullptr}, {L"Mark", none, nullptr}});
    std::vector<std::wstring> names;
    for (const auto& entry : Game::ScriptFunctionRegistry()) names.push_back(entry.name);
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
    EXPECT_EQ(std::count(names.begin(), names.end(), L"Mark"), 1);
    EXPECT_EQ(Error(L"parent.Mark();"), "VORKParseError: Function Mark can not be called indirectly.");
    Game::RemoveScriptFunctions({L"Zed", L"Abc"});
}

TEST_F(VorkScripts, GameTablesAndTheirArgumentChecks)
{
    const auto& shared = Game::SharedScriptFunctions();
    const auto& client = Game::ClientScriptFunctions();
    ASSERT_EQ(shared.size(), 31u);
    ASSERT_EQ(client.size(), 18u);
    EXPECT_EQ(shared.front().name, L"PlayAnimation");
    EXPECT_EQ(shared.back().name, L"AddAttached");
    EXPECT_EQ(client.back().name, L"CorruptEnvironment");
    size_t direct = 0;
    for (const auto& entry : shared) direct += entry.indirect ? 0 : 1;
    // Entries without an indirect form work only on the object itself: 10 of the 31, which leaves
    // 21 that accept a target such as parent.
    EXPECT_EQ(direct, 10u);
    Game::MergeScriptFunctions(shared);
    Game::MergeScriptFunctions(client);

    // Ten arguments, quoted commas and white space everywhere compile.
    EXPECT_EQ(Compile(L"HideMeshSegments(1,2,3,4,5,6,7,8,9,10);").size(), 1u);
    EXPECT_EQ(Compile(L" parent . HideMeshSegments ( \"a, b\" , c ) ;\r\n\tHideMeshSegments( ,) ;").size(), 2u);
    const std::pair<std::wstring, std::string> cases[] = {
        {L"parent.PlayAnimation(Idle);", "VORKParseError: Function PlayAnimation can not be called indirectly."},
        {L"StartBlocking(x);", "StartBlocking takes no arguments"},
        {L"parent.StopBlocking(x);", "StopBlocking takes no arguments"},
        {L"TransitionAllOfMonsterVariety();", "TransitionAllOfMonsterVariety takes 1 or 2 arguments"},
        {L"TransitionAllOfMonsterVariety(a,b,c);", "TransitionAllOfMonsterVariety takes 1 or 2 arguments"},
        {L"StartBlocking(); PlayAnimationType(Dance); Rotate180();", "no error"},
    };
    for (const auto& [text, message] : cases) EXPECT_EQ(Error(text), message) << std::string(text.begin(), text.end());
    // The argument is converted while compiling, so text that is not a number already fails here,
    // with a standard exception that Error would not catch.
    EXPECT_THROW(Compile(L"SetProximityTriggerRadius(far);"), std::invalid_argument);
    // The names are collected from both tables so that the shared registry does not keep the
    // game's functions for later tests.
    std::vector<std::wstring> names;
    for (const auto* table : {&shared, &client})
        for (const auto& entry : *table) names.push_back(entry.name);
    Game::RemoveScriptFunctions(names);
}
