/*
 * Tests an Animated component: the scripts its type ties to animations, the replacement of its
 * animated object, and its form on the wire. The fixture writes small metadata and .ao files under
 * a prefix of its own, and the tests build types from text that points at them. Scripts leave
 * marks or swap the animated object, and ticking world component 1 moves the running animation
 * past its end to set them off.
 */
#include "support/MemoryStream.h"
#include "app/Strings.h"
#include "objects/Animated.h"
#include "objects/AnimatedObjectType.h"
#include "ScriptFixture.h"
#include "WorldFixture.h"

#include <gtest/gtest.h>

using namespace TestObjects;
using Strings = std::vector<std::string>;

namespace {

// Numbers the fixtures. Googletest builds a new fixture object for each test, and loaded types
// stay cached by name, so a reused prefix would bring back an earlier test's types.
int& Counter()
{
    static int counter = 0;
    return counter;
}

// Counts the two calls apart: one replacement reads as one of each, and an extra one in between
// would show.
class AttachCounter : public Game::AnimatedListener {
public:
    void OnAnimatedObjectAttached(Game::Animated&) override { ++attached; }
    void OnAnimatedObjectDetached(Game::Animated&) override { ++detached; }
    int attached = 0;
    int detached = 0;
};

class AnimatedObjects : public ::testing::Test, public WorldFixture, public ScriptFixture {
protected:
    AnimatedObjects() : prefix_("Animated" + std::to_string(Counter()++) + "/")
    {
        // The maker works out the path from its first argument and stores it in the returned call
        // by value; the type is loaded only when the script runs on an object. The maker captures
        // this, so Swap must not stay registered after the fixture is gone, and the destructor
        // removes it.
        Game::VorkMaker swap = [this](Game::ObjectType*, const std::vector<std::wstring>& arguments) -> Game::VorkCall {
            const std::wstring path = Ao(std::string(arguments.at(0).begin(), arguments.at(0).end()));
            return [path](Game::GameObject& object) {
                Game::GetAnimatedComponent(object)->SetAnimatedObject(
                    Game::GetAnimatedObjectTypeResource(path, Resource::GetDefaultResourceManager()), true);
            };
        };
        Game::MergeScriptFunctions({{L"Swap", swap, nullptr}});
        // Indexes follow the order here: idle 0, attack 1, animation_complete 2, at 3, atrophy 4.
        // Lengths are in milliseconds, so attack ends at 0.3 s. The last three names exercise key
        // matching: one equals the tail of on_animation_complete, and two begin with at.
        const std::wstring metadata = L"version 1 5 \"idle\" loop 1000 0 \"attack\" once 300 1 \"hit\" 100 0 0 0 "
                                      L"\"animation_complete\" once 100 0 \"at\" once 100 0 \"atrophy\" once 100 0";
        Write(prefix_ + "A.amd", metadata);
        Write(prefix_ + "C.amd", L"version 1 1 \"stand\" loop 500 0");
        // A and B share one metadata file while C has its own, which is the difference the
        // replacement tests turn on.
        WriteAo("A", "A", L"default_animation = \"idle\"");
        WriteAo("B", "A", L"default_animation = \"idle\"");
        WriteAo("C", "C", L"default_animation = \"stand\"");
        Write(prefix_ + "Bare.ao", L"version 2\r\nextends \"nothing\"\r\n");
    }
    ~AnimatedObjects() override { Game::RemoveScriptFunctions({L"Swap"}); }

    std::wstring Ao(const std::string& name) const
    {
        const std::string path = prefix_ + name + ".ao";
        return std::wstring(path.begin(), path.end());
    }
    void WriteAo(const std::string& name, const std::string& metadata, const std::wstring& settings)
    {
        const std::string amd = prefix_ + metadata + ".amd";
        Write(prefix_ + name + ".ao", L"version 2\r\nextends \"nothing\"\r\nAnimationController { metadata = \"" +
                                          std::wstring(amd.begin(), amd.end()) + L"\" " + settings + L" }");
    }
    Game::GameObjectTypeHandle AnimatedType(const std::wstring& keys)
    {
        return Type(prefix_ + "T" + std::to_string(types_++), L"Animated { " + keys + L" }");
    }
    // Loads a type for its failure text. Resource::Exception is handled first because its text is
    // read from the wide Details, not from what.
    std::string TypeError(const std::wstring& keys)
    {
        try {
            AnimatedType(keys);
        } catch (const Resource::Exception& error) {
            return Utility::NarrowString(error.Details());
        } catch (const std::exception& error) {
            return error.what();
        }
        return "no error";
    }
    // Looks the controller up through the current animated object on each call. A reference kept
    // across a replacement would still name the old object's controller.
    static Game::AnimationController& Controller(Game::Animated& animated)
    {
        return *Game::GetAnimationControllerComponent(*animated.GetAnimatedObject());
    }
    std::string Id(const Game::GameObject& object) const { return "@" + std::to_string(object.Id()); }

    Game::AnimatedObjectTypeRegistration registration_;
    std::string prefix_;
    int types_ = 0;
};

}  // namespace

// A key with a plain animation name runs at its start, on_any at the start of names with that
// prefix, and on_end and on_animation_complete at the end. A key given twice runs both scripts in
// order.
TEST_F(AnimatedObjects, ScriptKeysPickTheirAnimations)
{
    Game::GameObject& object = Make(AnimatedType(
        L"animated_object = \"" + Ao("A") + L"\" on_animation_complete = \"Mark(done);\" on_end_attack = \"Mark(end);\" "
        L"on_any_at = \"Mark(any);\" on_idle = \"Mark(start);\" on_idle = \"Mark(again);\""));
    Game::Animated& animated = *Game::GetAnimatedComponent(object);
    Game::AnimationController& controller = Controller(animated);
    EXPECT_TRUE(Marks().empty());  // the default animation started before the scripts listened
    const auto index = [&](const char* name) { return controller.FindAnimation(name); };
    controller.Play(1.0f, false, index("idle"));
    EXPECT_EQ(Marks(), (Strings{"start" + Id(object), "again" + Id(object)}));
    Marks().clear();
    // at and atrophy leave one mark apiece. animation_complete lacks the prefix, and its start
    // does not set off the on_animation_complete script.
    for (const char* name : {"at", "atrophy", "animation_complete"}) controller.Play(1.0f, false, index(name));
    EXPECT_EQ(Marks(), (Strings{"any" + Id(object), "any" + Id(object)}));
    Marks().clear();
    controller.Play(1.0f, false, index("attack"));
    // 0.5 s passes the 0.3 s length of attack. The any mark came from its start, as attack also
    // begins with at; done and end follow at completion, in that order.
    object.GetWorldComponent(1).Tick(0.5f);
    EXPECT_EQ(Marks(), (Strings{"any" + Id(object), "done" + Id(object), "end" + Id(object)}));
}

TEST_F(AnimatedObjects, TypeKeyErrors)
{
    const std::wstring a = L"animated_object = \"" + Ao("A") + L"\" ";
    // A key that names one animation must find it, so on_jump and on_end_jump fail, while the
    // prefix zz may match none.
    const std::pair<std::wstring, std::string> cases[] = {
        {L"on_end_attack = \"Mark(x);\"", "Animated object type is null"},
        {L"animated_object = \"" + Ao("Bare") + L"\" on_idle = \"Mark(x);\"", "Animation controller is null"},
        {a + L"on_end_jump = \"Mark(x);\"", "Animation not found for on_end event."},
        {a + L"on_jump = \"Mark(x);\"", "Animation not found for on_animation event."},
        {a + L"on_any_zz = \"Mark(x);\"", "no error"},
        {a + L"on_animation_complete = \"Mark(x);\"", "no error"},
        {a + L"on_idle = \"Mark(x)\"", "VORKParseError: Expected ; after function call"},
    };
    for (const auto& [keys, message] : cases) EXPECT_EQ(TypeError(keys), message) << Utility::NarrowString(keys);
}

// The script asks for B and then C in the middle of the tick. Only one attach is counted and C is
// in place afterwards, so the last request wins and B never reaches the listener.
TEST_F(AnimatedObjects, ReplacementsDuringAnUpdateWaitForItsEnd)
{
    Game::GameObject& object =
        Make(AnimatedType(L"animated_object = \"" + Ao("A") + L"\" on_end_attack = \"Swap(B); Swap(C);\""));
    Game::Animated& animated = *Game::GetAnimatedComponent(object);
    AttachCounter counter;
    animated.AddListener(&counter);
    Controller(animated).Play(1.0f, false, Controller(animated).FindAnimation("attack"));
    object.GetWorldComponent(1).Tick(0.5f);
    EXPECT_EQ(animated.GetAnimatedObject()->TypeHandle()->Name(), Ao("C"));
    EXPECT_EQ(counter.attached, 1);
    EXPECT_EQ(counter.detached, 1);
    EXPECT_TRUE(animated.SendPath());
    // The other metadata: the new object runs its own default animation.
    EXPECT_EQ(Controller(animated).CurrentIndex(), 0);
    EXPECT_EQ(Controller(animated).GetLength(), 0.5f);
}

// B uses the same metadata as A, so attack carries on with its index, speed and time: 0.05 s at
// speed 2 gives 0.1 s. The replacement is made outside a tick and takes effect at once.
TEST_F(AnimatedObjects, SameMetadataContinuesTheRunningAnimation)
{
    Game::GameObject& object = Make(AnimatedType(L"animated_object = \"" + Ao("A") + L"\""));
    Game::Animated& animated = *Game::GetAnimatedComponent(object);
    Controller(animated).Play(2.0f, false, 1);
    object.GetWorldComponent(1).Tick(0.05f);
    animated.SetAnimatedObject(Game::GetAnimatedObjectTypeResource(Ao("B"), Resource::GetDefaultResourceManager()),
                               false);
    EXPECT_EQ(animated.GetAnimatedObject()->TypeHandle()->Name(), Ao("B"));
    EXPECT_EQ(Controller(animated).CurrentIndex(), 1);
    EXPECT_FLOAT_EQ(Controller(animated).Time(), 0.1f);
    EXPECT_EQ(Controller(animated).Speed(), 2.0f);
}

// The form is a flag byte, 0 alone or 1 followed by the type's path. SetAnimatedObject with true
// asks for the path to be sent; a replacement read by ReadDelta does not.
TEST_F(AnimatedObjects, WireFormNamesTheTypeOnlyWhenAsked)
{
    Game::GameObject& object = Make(AnimatedType(L"animated_object = \"" + Ao("A") + L"\""));
    Game::Animated& animated = *Game::GetAnimatedComponent(object);
    auto none = TestSupport::WriteStream();
    animated.WriteFull(*none);
    EXPECT_EQ(TestSupport::Written(*none), std::vector<uint8_t>{0});

    const Game::AnimatedObject* before = animated.GetAnimatedObject();
    for (const auto& message : {std::vector<uint8_t>{0}, std::vector<uint8_t>{}}) {
        auto in = TestSupport::StreamOf(message);
        animated.ReadDelta(*in);
        // Comparing pointers instead of type names shows that the object was not rebuilt. An empty
        // message acts like a 0 flag.
        EXPECT_EQ(animated.GetAnimatedObject(), before);
    }
    auto same = TestSupport::WriteStream();
    same->WriteU8(1);
    same->WriteWideString(Ao("A"));
    auto sameIn = TestSupport::StreamOf(TestSupport::Written(*same));
    animated.ReadDelta(*sameIn);
    EXPECT_EQ(animated.GetAnimatedObject(), before);

    auto other = TestSupport::WriteStream();
    other->WriteU8(1);
    other->WriteWideString(Ao("C"));
    auto otherIn = TestSupport::StreamOf(TestSupport::Written(*other));
    animated.ReadDelta(*otherIn);
    EXPECT_EQ(animated.GetAnimatedObject()->TypeHandle()->Name(), Ao("C"));
    EXPECT_FALSE(animated.SendPath());

    animated.SetAnimatedObject(Game::GetAnimatedObjectTypeResource(Ao("B"), Resource::GetDefaultResourceManager()),
                               true);
    auto named = TestSupport::WriteStream();
    animated.WriteFull(*named);
    auto expected = TestSupport::WriteStream();
    expected->WriteU8(1);
    expected->WriteWideString(Ao("B"));
    EXPECT_EQ(TestSupport::Written(*named), TestSupport::Written(*expected));

    // A path the server names that cannot be loaded leaves the object as it is.
    auto missing = TestSupport::WriteStream();
    missing->WriteU8(1);
    missing->WriteWideString(L"Nowhere/Missing.ao");
    auto missingIn = TestSupport::StreamOf(TestSupport::Written(*missing));
    animated.ReadDelta(*missingIn);
    EXPECT_EQ(animated.GetAnimatedObject()->TypeHandle()->Name(), Ao("B"));
}
