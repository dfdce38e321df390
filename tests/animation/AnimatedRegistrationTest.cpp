// The client file's registry: every component's block read and written back, the
// component checks, and the path tables of mesh-only types.
#include "ParticleTestSupport.h"
#include "animation/AnimatedTypeFixture.h"
#include "animation/ClientAnimationController.h"
#include "Resource/Exception.h"
#include "objects/registries/NamedTable.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace TestSupport;

namespace {

// Writes small object type files, loads them through the fixture and compares what the component
// types write back, or the error a load raises, with fixed text. Block finds a component by its
// text name and returns its written settings; the tests on round trips and path tables rest on it.
// Skeleton gives the path of one rig, and a test has to write that file before it loads a type
// whose controller names it. The remaining tests look at failing loads, at the order of precedence
// between parent, path table and own block, and at component lookup by name pointer.
class ClientRegistry : public ::testing::Test, public AnimatedTypeFixture {
protected:
    std::wstring Block(const Game::ObjectType& type, const char* name)
    {
        // A missing component gives the marker text instead of an empty string, so it can't be
        // mistaken for a component that is present and writes nothing.
        std::wostringstream out;
        const int32_t index = type.FindComponentByText(name);
        // The sign has to be tested before the cast below, which would turn -1 into a huge
        // unsigned index.
        if (index < 0) return L"<absent>";
        type.GetComponentType(static_cast<uint32_t>(index)).WriteSettings(out, name);
        return out.str();
    }
    // Builds the path and nothing more; the file exists once a test has handed this path to
    // WriteSkeleton.
    const std::wstring Skeleton() { return Path("rig") + L".ast"; }
};

// One round trip: the text placed between a component's braces and the full block expected back.
// The pointers are borrowed, so strings built at run time must outlive the table.
struct BlockCase {
    const char* component;
    // Null in the controller's row, whose setting holds a path known only at run time; the loop
    // then puts in the skeleton setting.
    const wchar_t* block;
    // Null again stands for the controller's text. An empty string is a real expectation: the
    // component writes no block.
    const wchar_t* written;
};

// The written form is normalised, not copied: 0.50 comes back as 0.5, "clap" as "clap@1 1 0 0 0",
// and the keys Effect and EffectX both as EffectFirstPass. Order is kept, so a second "Attack"
// section after "Idle" stays a section of its own and isn't merged into the first.
TEST_F(ClientRegistry, EveryComponentWritesItsBlockBackExactly)
{
    WriteSkeleton(Narrow(Skeleton()));
    const std::wstring skeleton = Skeleton();
    // The controller's line as it is written, with tab and line end; skeletonSetting is the same
    // setting in the form used for input.
    const std::wstring skeletonLine = L"\tskeleton = \"" + skeleton + L"\"\r\n";
    const std::wstring skeletonSetting = L"skeleton = \"" + skeleton + L"\"";
    const std::wstring skinA = WriteSkin("a.sm"), skinB = WriteSkin("b.sm");
    // This string and skinWritten need names of their own because the case table keeps their
    // c_str() pointers until the last comparison.
    const std::wstring skinBlock = L"skin = \"" + skinA + L"\" skin = \"" + skinB + L"\"";
    const std::wstring skinWritten = L"SkinMesh\r\n{\r\n\tskin = \"" + skinA + L"\"\r\n\tskin = \"" + skinB + L"\"\r\n}\r\n";
    ParticleTest::EmitterText untextured;
    untextured.texture = L"\"\"";
    // The ParticleEffects row names these four files.
    for (const char* effect : {"fire.pet", "a.pet", "b.pet", "c.pet"}) Write(effect, ParticleTest::FileText({untextured}));
    // In the file's order, which satisfies every component's requirements.
    const BlockCase cases[] = {
        {"AnimatedRender", L"Effect = \"Expand 1.5 \" EffectSecondPass = \"NoLighting \" EffectX = \"ForceAlpha \"",
         L"AnimatedRender\r\n{\r\n\tEffectFirstPass = \"Expand 1.5 \"\r\n\tEffectSecondPass = \"NoLighting \"\r\n"
         L"\tEffectFirstPass = \"ForceAlpha \"\r\n}\r\n"},
        {"ClientAnimationController", nullptr, nullptr},
        {"SkinMesh", skinBlock.c_str(), skinWritten.c_str()},
        {"SoundEvents", L"animation = \"Idle\" 0.50 = \"step@1 2\" 1.25 = \"clap\" animation = \"Attack\" 0.1 = \"hit\"",
         L"SoundEvents\r\n{\r\n\tanimation = \"Idle\"\r\n\t\t0.5 = \"step@1 2 0 0 0\"\r\n\t\t1.25 = \"clap@1 1 0 0 0\"\r\n"
         L"\tanimation = \"Attack\"\r\n\t\t0.1 = \"hit@1 1 0 0 0\"\r\n}\r\n"},
        {"BoneGroups", L"bone_group = \"hand true root R_Weapon \"",
         L"BoneGroups\r\n{\r\n\tbone_group = \"hand true root R_Weapon \"\r\n}\r\n"},
        {"ParticleEffects",
         L"continuous_effect = \"hand fire.pet\" animation = \"Attack\" 0.3 = \"hand a.pet\" animation = \"Idle\" "
         L"0.2 = \"hand b.pet\" animation = \"Attack\" 0.4 = \"hand c.pet\"",
         L"ParticleEffects\r\n{\r\n\tcontinuous_effect = \"hand fire.pet\"\r\n\tanimation = \"Attack\"\r\n"
         L"\t\t0.3 = \"hand a.pet\"\r\n\tanimation = \"Idle\"\r\n\t\t0.2 = \"hand b.pet\"\r\n\tanimation = \"Attack\"\r\n"
         L"\t\t0.4 = \"hand c.pet\"\r\n}\r\n"},
        {"Lights", L"", L"Lights\r\n{\r\n}\r\n"},
        {"BoneGroupTrail", L"", L""},
        {"FixedMesh", L"fixed_mesh = \"rock.fmt\"", L"FixedMesh\r\n{\r\n\tfixed_mesh = \"rock.fmt\"\r\n}\r\n"},
        {"DecalEvents", L"animation = \"Idle\" 0.2 = \"a.atlas blood root 10 0.5\"",
         L"DecalEvents\r\n{\r\n\tanimation = \"Idle\"\r\n\t\t0.2 = \"a.atlas blood root 10 0.5\"\r\n}\r\n"},
        {"EffectPack", L"effect_pack = \"glow.epk\"", L"EffectPack\r\n{\r\n\teffect_pack = \"glow.epk\"\r\n}\r\n"},
        {"ScreenShake", L"animation = \"Attack\" 0.4 = \"1 2 3 0 1\"",
         L"ScreenShake\r\n{\r\n\tanimation = \"Attack\"\r\n\t\t0.4 = \"1 2 3 0 1 0\"\r\n}\r\n"},
    };
    // What the decal and the pack name.
    Write("a.atlas", L"version 2 \"a.mat\" 64 64\r\nblood 0 0 16\r\n");
    // The atlas text written just above names this material in its first line.
    Write("a.mat", L"Version 3\r\n");
    Write("glow.epk", L"");
    std::wstring aoc;
    // All blocks go into one type file, so components that depend on others find them earlier in
    // the same type.
    for (const BlockCase& c : cases) {
        // Widens the name one character at a time, which is enough because the component names are
        // plain ASCII.
        const std::wstring name(c.component, c.component + std::strlen(c.component));
        aoc += name + L"\r\n{\r\n" + (c.block ? std::wstring(c.block) : skeletonSetting) + L"\r\n}\r\n";
    }
    const auto type = Load(WriteTypes("all", aoc));
    for (const BlockCase& c : cases) {
        // The controller's expectation is put together here since its skeleton line contains the
        // fixture's path.
        const std::wstring expected =
            c.written ? std::wstring(c.written) : L"ClientAnimationController\r\n{\r\n" + skeletonLine + L"}\r\n";
        EXPECT_EQ(Block(type->Type(), c.component), expected) << c.component;
    }

    // Blocks that set nothing: most write nothing, SkinMesh and Lights an empty block.
    const auto bare = Load(WriteTypes("bare", L"AnimatedRender { } ClientAnimationController { " + skeletonSetting +
                                                  L" } SkinMesh { } SoundEvents { animation = \"Idle\" } BoneGroups { "
                                                  L"} Lights { } FixedMesh { } ParticleEffects { } EffectPack { }"));
    // An empty expectation also proves the component is there, as Block would return "<absent>"
    // otherwise. SoundEvents names an animation without events and still writes nothing.
    const std::pair<const char*, std::wstring> empty[] = {
        {"AnimatedRender", L""},          {"SkinMesh", L"SkinMesh\r\n{\r\n}\r\n"}, {"SoundEvents", L""},
        {"Lights", L"Lights\r\n{\r\n}\r\n"}, {"BoneGroups", L""},                  {"FixedMesh", L""},
        {"ParticleEffects", L""},         {"EffectPack", L""},
    };
    for (const auto& [component, expected] : empty) EXPECT_EQ(Block(bare->Type(), component), expected) << component;
}

// Each text must make the load fail, and the message is searched for inside the error, so text
// around it doesn't matter.
TEST_F(ClientRegistry, ComponentChecksRaiseTheirMessages)
{
    // The rig has to exist, or the cases with a valid controller would fail on the skeleton before
    // reaching the fault they are meant to show.
    WriteSkeleton(Narrow(Skeleton()));
    const std::wstring controller = L"ClientAnimationController { skeleton = \"" + Skeleton() + L"\" } ";
    // Animation names are case-sensitive: "idle" is refused here while "Idle" loads in the round
    // trip test. In the last case a second controller block overrides a valid skeleton, and the
    // error carries the file name.
    const std::pair<std::wstring, std::string> cases[] = {
        {L"ClientAnimationController { }", "Skeleton file not specified"},
        {L"AnimatedRender { Effect = \"glow\" }", "Could not construct effect with glow"},
        {L"SoundEvents { animation = \"Run\" }", "Run animation not found when setting sound event."},
        {L"DecalEvents { animation = \"idle\" }", "idle animation not found when setting decal."},
        {L"AnimatedRender { } " + controller + L"ScreenShake { 0.5 = \"1 2 3 0 1\" }", "No current animation set"},
        {controller + L"BoneGroups { } AnimatedRender { } ParticleEffects { animation = \"Jump\" }",
         "Jump animation not found when setting particle effects."},
        {L"SoundEvents { sound = \"x\" }", "Variable sound does not exist or is not of type string"},
        {L"AnimatedRender { } " + controller + L"SkinMesh { skins = \"x\" }",
         "Variable skins does not exist or is not of type string"},
        {L"Lights { }", "Dependency BoneGroups of Lights not satisfied"},
        {L"SkinMesh { }", "Dependency AnimatedRender of SkinMesh not satisfied"},
        {L"AnimatedRender { } " + controller + L"ClientAnimationController { skeleton = \"missing.ast\" }",
         "missing.ast"},
    };
    // Numbers the type names bad0, bad1 and so on, which gives each case files of its own.
    int n = 0;
    for (const auto& [aoc, message] : cases) {
        const std::string error = LoadError("bad" + std::to_string(n++), aoc);
        EXPECT_NE(error.find(message), std::string::npos) << Narrow(aoc) << " gave " << error;
    }
}

// Three sources compete for a path: the parent's block is weakest, a table entry for the child
// replaces it, and the child's own block beats both.
TEST_F(ClientRegistry, PathTablesOverrideTheParentAndTheBlockOverridesTheTable)
{
    for (const char* file : {"parent.ast", "table.ast", "own.ast"}) WriteSkeleton(Narrow(Path(file)));
    const std::wstring parentSkeleton = Path("parent.ast"), tableSkeleton = Path("table.ast");
    const std::wstring tableSkin = WriteSkin("table.sm");
    WriteTypes("parent", L"AnimatedRender { } ClientAnimationController { skeleton = \"" + parentSkeleton +
                             L"\" } SkinMesh { skin = \"" + WriteSkin("parent.sm") + L"\" skin = \"" +
                             WriteSkin("other.sm") + L"\" } FixedMesh { fixed_mesh = \"parent.fmt\" }");
    // The cast is unchecked, so the type passed in must have a ClientAnimationController. The
    // deduced return type makes the result a copy of the name.
    auto skeletonOf = [&](const Game::ObjectType& type) {
        return static_cast<const Animation::ClientAnimationControllerType&>(
                   type.GetComponentType(static_cast<uint32_t>(type.FindComponentByText("ClientAnimationController"))))
            .Skeleton()
            ->Name();
    };
    // Kept without an extension, because the table entries below use these same strings as keys.
    const std::wstring child = Path("child"), own = Path("own");
    Write(Narrow(child) + ".ao", L"version 2\r\nextends \"" + Path("parent") + L"\"\r\n");
    Write(Narrow(child) + ".aoc", L"version 2\r\nextends \"" + Path("parent") + L"\"\r\n");
    Write(Narrow(own) + ".ao", L"version 2\r\nextends \"" + Path("parent") + L"\"\r\n");
    Write(Narrow(own) + ".aoc", L"version 2\r\nextends \"" + Path("parent") + L"\"\r\nClientAnimationController { "
                                                                             L"skeleton = \"" +
                                    Path("own.ast") + L"\" }");

    // Without entries the files alone decide.
    const auto plain = Load(Path("parent") + L".ao");
    EXPECT_EQ(skeletonOf(plain->Type()), parentSkeleton);

    // The entries are held in locals so that they are in force while both types below are loaded.
    const Game::ScopedNamedEntry skeletonEntry(L"ast_table", child, tableSkeleton);
    const Game::ScopedNamedEntry meshEntry(L"sm_table", child, tableSkin);
    const Game::ScopedNamedEntry fixedEntry(L"fmt_table", child, L"table.fmt");
    const Game::ScopedNamedEntry ownEntry(L"ast_table", own, tableSkeleton);
    const auto fromTable = Load(child + L".ao");
    EXPECT_EQ(skeletonOf(fromTable->Type()), tableSkeleton);
    // The parent lists two skins and the result has one: a table entry replaces the inherited list
    // and doesn't add to it.
    EXPECT_EQ(Block(fromTable->Type(), "SkinMesh"), L"SkinMesh\r\n{\r\n\tskin = \"" + tableSkin + L"\"\r\n}\r\n");
    EXPECT_EQ(Block(fromTable->Type(), "FixedMesh"), L"FixedMesh\r\n{\r\n\tfixed_mesh = \"table.fmt\"\r\n}\r\n");
    const auto fromBlock = Load(own + L".ao");
    // The table has an entry for this type too, and the skeleton in its own block still wins.
    EXPECT_EQ(skeletonOf(fromBlock->Type()), Path("own.ast"));
}

// FindComponent compares the address of the name, not its characters, so callers must pass the
// registered constant. FindComponentByText is the lookup for names that come from elsewhere.
TEST_F(ClientRegistry, SiblingsAreFoundByTheRegisteredNameStringOnly)
{
    WriteSkeleton(Narrow(Skeleton()));
    const auto type = Load(WriteTypes("siblings", L"AnimatedRender { } ClientAnimationController { skeleton = \"" +
                                                      Skeleton() + L"\" }"));
    // Same characters at another address, which is why the lookup below gives -1.
    const std::string copy = "ClientAnimationController";
    EXPECT_EQ(type->Type().FindComponent(Animation::ClientAnimationControllerType::ComponentName), 2);
    EXPECT_EQ(type->Type().FindComponent(copy.c_str()), -1);
    // The fixed index relies on the lookup above giving 2; with another component order this cast
    // would name the wrong type.
    const auto& controller = static_cast<const Animation::ClientAnimationControllerType&>(type->Type().GetComponentType(2));
    EXPECT_EQ(controller.ControllerIndex(), 0);
}

}  // namespace
