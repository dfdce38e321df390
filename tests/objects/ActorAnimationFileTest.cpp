/*
 * Checks how the text of an actor animation file turns into stances, each with its clips per
 * animation kind, and how bad text is refused. Most tests pass a string through ReadActorFile and
 * read the result back with StanceKind, or take the failure text from ActorFileError. Parsing
 * there runs without animated objects, so clip names stay unresolved. The fixture tests at the end
 * write real object files and hand the parser a working loader, which lets clip and effect names
 * resolve to indices.
 */
#include "Resource/Exception.h"
#include "objects/ActorAnimationFile.h"
#include "AnimationFixture.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace TestObjects;
using Names = std::vector<std::string>;

namespace {

// What the parser demands after the closing brace: an action set, then a quoted animated object.
// The leading space keeps the first word apart from the brace before it.
const std::wstring Tail = L" action_set monster animated_object \"Art/Actor.ao\"";

// Gives an empty handle for every path, so no object file is needed. Under it each clip name
// resolves to -1, and an entry with an effect fails with "Effect ao must be animated".
Game::AnimatedObjectTypeHandle NoType(const std::wstring&)
{
    return {};
}

// A parse error leaves as an exception and the half-filled data is freed with its owner. The name
// given to the data is the one ActorFileError expects to find in the exception.
std::unique_ptr<Game::ActorAnimationData> ReadActorFile(const std::wstring& text,
                                              const Game::AnimatedTypeLoader& load = NoType)
{
    auto data = std::make_unique<Game::ActorAnimationData>(L"Art/Actor.act", nullptr);
    std::wistringstream in(text);
    Game::ReadActorAnimationFile(in, *data, load);
    return data;
}

// Returns "no error" when the text parses, so a table of cases can hold a valid file too. An
// exception of another type isn't caught and fails the test.
std::wstring ActorFileError(const std::wstring& text)
{
    try {
        ReadActorFile(text);
    } catch (const Resource::Exception& error) {
        EXPECT_EQ(error.Name(), L"Art/Actor.act");
        return error.Details();
    }
    return L"no error";
}

// An unknown stance makes FindStance return the stance count, so at() throws instead of reading
// past the end. The kind is dereferenced unchecked and must be spelled as in the table. The
// reference points into data, which has to outlive it.
const Game::StanceAnimation& StanceKind(const Game::ActorAnimationData& data, const std::wstring& stance, const wchar_t* kind)
{
    return data.stances.at(data.FindStance(stance))->kinds.at(*Game::FindAnimationKind(kind));
}

}  // namespace

TEST(AnimationKinds, TableOfNamesAndFlags)
{
    const auto& kinds = Game::AnimationKinds();
    EXPECT_EQ(Game::FindAnimationKind(L"Dance"), 55u);
    EXPECT_EQ(Game::FindAnimationKind(L"ChangeToStance2"), 49u);
    EXPECT_EQ(Game::FindAnimationKind(L"Block"), Game::BlockKind);
    // Lookup is case-sensitive: "Idle" is a kind and "idle" is not.
    EXPECT_EQ(Game::FindAnimationKind(L"idle"), std::nullopt);
    std::vector<uint32_t> blends, keeps;
    for (uint32_t i = 0; i < kinds.size(); ++i) {
        if (kinds[i].blends) blends.push_back(i);
        if (kinds[i].keepsSpeed) keeps.push_back(i);
        // Each name must lead back to its own index, which also rules out two kinds sharing a
        // name.
        EXPECT_EQ(Game::FindAnimationKind(kinds[i].name), i);
    }
    EXPECT_EQ(blends, (std::vector<uint32_t>{0, 3, 5, 9, 55}));
    EXPECT_EQ(keeps, (std::vector<uint32_t>{9, 11, 12, 28, 53, 54}));
}

TEST(ActorAnimationFile, StancesInheritFromTheirNearestEnclosingStance)
{
    const auto data = ReadActorFile(L"{ Idle = \"stand, breathe\" item_animation MainHand ;\r\n"
                           L"  stance OneHand { Run = \"run1h\" ; stance OneHandTown { Melee = \"swing\" ; } }\r\n"
                           L"  Run = \"run\" ; movement_speed 40\r\n"
                           L"  stance Town { movement_speed 20 Idle = \"\" ; Block = \"guard\" ; }\r\n"
                           L"  TakeHit = \"flinch\" ; TakeHit = \"ouch,, ,\" ;\r\n"
                           L"}" + Tail);
    // The outer braces form the "default" stance at index 0; the others follow in the order they
    // open, nested ones included: OneHand 1, OneHandTown 2, Town 3.
    ASSERT_EQ(data->stances.size(), 4u);
    EXPECT_EQ(data->stances[0]->name, L"default");
    EXPECT_EQ(data->FindStance(L"OneHand"), 1u);
    EXPECT_EQ(data->FindStance(L"OneHandTown"), 2u);
    EXPECT_EQ(data->FindStance(L"nothing"), 4u);
    EXPECT_EQ(StanceKind(*data, L"default", L"Idle").animationNames, (Names{"stand", "breathe"}));
    EXPECT_EQ(StanceKind(*data, L"default", L"Idle").itemAnimationSlot, 0);
    // Nested twice: its own Melee, its parent's Run, the default's Idle (set before
    // the block) and Run... and speed (set after it).
    EXPECT_EQ(StanceKind(*data, L"OneHandTown", L"Melee").animationNames, Names{"swing"});
    EXPECT_EQ(StanceKind(*data, L"OneHandTown", L"Run").animationNames, Names{"run1h"});
    EXPECT_EQ(StanceKind(*data, L"OneHandTown", L"Idle").animationNames, (Names{"stand", "breathe"}));
    EXPECT_EQ(StanceKind(*data, L"OneHandTown", L"Idle").itemAnimationSlot, 0);
    // The 40 is written after OneHandTown has closed and still reaches it, so inheritance can't be
    // settled while a block is being read. Town keeps its own 20.
    EXPECT_EQ(data->stances[2]->movementSpeed, 40.0f);
    EXPECT_EQ(data->stances[3]->movementSpeed, 20.0f);
    // An empty quoted list sets nothing: the kind is inherited.
    EXPECT_EQ(StanceKind(*data, L"Town", L"Idle").animationNames, (Names{"stand", "breathe"}));
    // The second entry wins; a piece of spaces is an empty name, an empty piece is dropped.
    EXPECT_EQ(StanceKind(*data, L"default", L"TakeHit").animationNames, (Names{"ouch", ""}));
    // Block falls back on TakeHit wherever it is not set.
    EXPECT_EQ(StanceKind(*data, L"default", L"Block").animationNames, (Names{"ouch", ""}));
    EXPECT_EQ(StanceKind(*data, L"OneHand", L"Block").animationNames, (Names{"ouch", ""}));
    EXPECT_EQ(StanceKind(*data, L"Town", L"Block").animationNames, Names{"guard"});
    // One index per name, the empty name included; both are -1 because the loader gave no object
    // to search.
    EXPECT_EQ(StanceKind(*data, L"default", L"Block").animationIndices, (std::vector<int32_t>{-1, -1}));
    EXPECT_EQ(data->actionSet, Game::ActionSet::Monster);
}

TEST(ActorAnimationFile, TopLevelSpeedReplacesEveryStancesSpeed)
{
    const auto data = ReadActorFile(L"{ movement_speed 3 stance A { movement_speed 7 } } movement_speed 12.5 action_set minion "
                           L"animated_object \"x.ao\"");
    // The speed after the braces overrides both the default's 3 and A's own 7.
    for (const auto& stance : data->stances) EXPECT_EQ(stance->movementSpeed, 12.5f);
    EXPECT_EQ(data->actionSet, Game::ActionSet::Minion);
}

TEST(ActorAnimationFile, ReferencesCopyTheNamedKindsClipsAndSlot)
{
    const auto data = ReadActorFile(L"{ Melee = \"hit\" item_animation OffHand ; OffMelee = \"@Melee\" ; Sweep = \"@OffMelee\" ; "
                           L"Throw = \"@Throw\" ; }" + Tail);
    EXPECT_EQ(StanceKind(*data, L"default", L"OffMelee").animationNames, Names{"hit"});
    EXPECT_EQ(StanceKind(*data, L"default", L"OffMelee").itemAnimationSlot, 1);
    // A reference to a reference resolved later copies the "@" name.
    EXPECT_EQ(StanceKind(*data, L"default", L"Sweep").animationNames, Names{"hit"});
    // A kind that refers to itself copies its own unresolved name, so it ends as "@Throw" with
    // neither an error nor an endless loop.
    EXPECT_EQ(StanceKind(*data, L"default", L"Throw").animationNames, Names{"@Throw"});
}

TEST(ActorAnimationFile, FormatErrors)
{
    // Rows follow the order of the format, first the braces and then what comes after them. Words
    // end at whitespace, so "Idle=" is one invalid name. Stance names are unique across the whole
    // file, so A inside B clashes with an earlier A at the top. The last row is a valid file,
    // differing from the one before only by its closing quote.
    const std::pair<std::wstring, std::wstring> cases[] = {
        {L"", L"Error: Expected '{'."},
        {L"{ Idle = \"a\" ;", L"Error: Unexpected End of File. Expected } or an action name."},
        {L"{ stance", L"Error: Unexpected end of file. Expected stance name."},
        {L"{ stance A { } stance B { stance A { } } }", L"Error: Stance A is already defined."},
        {L"{ stance default { } }", L"Error: Stance default is already defined."},
        {L"{ movement_speed fast }", L"Error: Unable to read stance movement speed"},
        {L"{ Idle= \"a\" ; }", L"Error: Idle= is not a valid action."},
        {L"{ idle = \"a\" ; }", L"Error: idle is not a valid action."},
        {L"{ Idle : \"a\" ; }", L"Error: Expected =."},
        {L"{ Idle = a ; }", L"Error: Expected a string specifying the name of an animation."},
        {L"{ Idle = \"a\" }", L"Error: Expected ;."},
        {L"{ Idle = \"a\" effect x ; }", L"Error: Expected a string specifying an effect .ao file."},
        {L"{ Idle = \"a\" effect \"fx.ao\" \"b\" ; }", L"Error: Effect ao must be animated"},
        {L"{ Idle = \"@Nothing\" ; }" + Tail, L": animation type \"Nothing\" specified with @ but not found."},
        {L"{ } movement_speed x", L"Unable to read movement speed"},
        {L"{ } animated_object \"a.ao\"", L"Expected \"action_set\""},
        {L"{ } action_set", L"Unable to read action set"},
        {L"{ } action_set boss", L"Unknown action set: boss"},
        {L"{ } action_set monster", L"Expected \"animated_object\""},
        {L"{ } action_set monster animated_object x.ao", L"Unable to read animated object filename"},
        {L"{ } action_set monster animated_object \"x.ao", L"Unable to read animated object filename"},
        {L"{ } action_set monster animated_object \"x.ao\"", L"no error"},
    };
    for (const auto& [text, message] : cases) EXPECT_EQ(ActorFileError(text), message) << std::string(text.begin(), text.end());
}

TEST(ActorAnimationFile, DeepNestingIsRefusedNotRecursedWithoutEnd)
{
    // No block is closed, so a parser without a depth limit would report the end of the file
    // instead. The limit must strike within these 200 levels.
    std::wstring text = L"{ ";
    for (int i = 0; i < 200; ++i) text += L"stance S" + std::to_wstring(i) + L" { ";
    EXPECT_EQ(ActorFileError(text), L"Error: Stances are nested too deeply.");
}

namespace {

class ActorAnimationIndices : public ::testing::Test, public AnimationFixture {};

// A clip's index is its position here: stand 0, run 1, burst 2.
const std::wstring ActorMetadata = L"version 1 3 \"stand\" loop 100 0 \"run\" loop 100 0 \"burst\" once 100 0";

}  // namespace

TEST_F(ActorAnimationIndices, ClipsAndEffectsResolveAgainstTheirAnimatedObjects)
{
    const std::wstring body = WriteAo("body", ActorMetadata, L"");
    const std::wstring effect = WriteAo("effect", ActorMetadata, L"");
    // An object file without animations, used below as an effect that must be refused.
    const std::wstring plain = Path("plain") + L".ao";
    Write(std::string(plain.begin(), plain.end()), L"version 2\r\nextends \"nothing\"\r\n");
    auto load = [&](const std::wstring& path) { return Load(path); };
    const auto data = ReadActorFile(L"{ Idle = \"stand, gone\" ; Run = \"run,stand\" effect_detached \"" + effect +
                               L"\" \"burst,stand\" ; Block = \"@Run\" ; }\r\naction_set character animated_object \"" +
                               body + L"\"",
                           load);
    // A clip missing from the body is tolerated and gets -1, whereas a missing effect clip such as
    // "fly" below is an error.
    EXPECT_EQ(StanceKind(*data, L"default", L"Idle").animationIndices, (std::vector<int32_t>{0, -1}));
    const auto& run = StanceKind(*data, L"default", L"Run");
    EXPECT_EQ(run.animationIndices, (std::vector<int32_t>{1, 0}));
    EXPECT_EQ(StanceKind(*data, L"default", L"Block").animationIndices, (std::vector<int32_t>{1, 0}));
    EXPECT_TRUE(run.effectDetached);
    EXPECT_TRUE(run.effectType);
    // Effect clips pair with the entry's clips by position: run goes with burst (2), stand with
    // stand (0).
    EXPECT_EQ(run.effectAnimationIndices, (std::vector<int32_t>{2, 0}));
    EXPECT_EQ(data->actionSet, Game::ActionSet::Character);

    // ActorFileError won't do here: it parses with NoType, which would stop each of these entries
    // at the "must be animated" check.
    auto error = [&](const std::wstring& entry) {
        try {
            ReadActorFile(L"{ " + entry + L" }" + Tail, load);
        } catch (const Resource::Exception& e) {
            return e.Details();
        }
        return std::wstring(L"no error");
    };
    EXPECT_EQ(error(L"Run = \"run\" effect \"" + plain + L"\" \"burst\" ;"), L"Error: Effect ao must be animated");
    // Two effect clips against one normal clip leave "stand" without a partner.
    EXPECT_EQ(error(L"Run = \"run\" effect \"" + effect + L"\" \"burst,stand\" ;"),
              L"Error: Expected the list of effect animation names to have the same number of animations as the "
              L"normal animations");
    EXPECT_EQ(error(L"Run = \"run\" effect \"" + effect + L"\" \"fly\" ;"), L"Error: Effect animation doesn't exist");
    EXPECT_EQ(error(L"Run = \"run\" effect \"" + effect + L"\" burst ;"),
              L"Error: Expected a string specifying the animation of an animation in an effect");
}
