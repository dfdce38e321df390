/*
 * Runs the built dkrobj program as a child process and compares its exit code and output with text
 * worked out here. A fixture fills a fresh temporary folder with a pack and some loose files, and
 * the tests run the program inside that folder, so relative names in the arguments resolve there.
 * Where a command draws random numbers, the test replays the draws in its own process from the
 * same seed and compares the final state, which pins the number of draws as well as the visible
 * result. The last test does without the fixture and reads the sample pack in the build folder.
 */
#include "Mesh/MeshWriters.h"
#include "app/Random.h"
#include "data/TableWriter.h"
#include "file/PackFile.h"
#include "objects/VorkScript.h"
#include "platform/Text.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>


namespace {

// FF FE is the UTF-16 little-endian byte order mark, and the text follows in that encoding, so the
// letter v becomes 76 00. Line ends go through as the caller wrote them, which is why some texts
// below spell out \r\n.
std::vector<uint8_t> TextFile(const std::wstring& text)
{
    std::vector<uint8_t> bytes{0xFF, 0xFE};
    Platform::AppendUtf16Le(bytes, text);
    return bytes;
}

// Runs the real program in the folder; what it writes to either stream is its output.
struct RunResult {
    // The expectations below rest on three values: 0 for success, 1 when the arguments were
    // understood but the content or script was refused, and 2 when the command line itself was
    // wrong.
    int exitCode;
    std::string output;
};
// The two streams are captured apart and joined with standard output first. Expected strings must
// therefore put an error message after all regular output, whatever order the program wrote them
// in.
RunResult RunDkrobj(const std::filesystem::path& folder, const std::vector<std::string>& args)
{
    const auto program = TestSupport::BuildDir() / "tools" / "dkrobj" / "dkrobj";
    const TestSupport::ProgramRun run = TestSupport::RunProgram(program, args, folder);
    return {run.status, run.out + run.err};
}

// GoogleTest builds a new fixture object for each test, so a test may add files to the folder
// without another test seeing them. The texts double as a catalogue of cases: inheritance, bad
// versions, unknown components, wrong value types, wrong component order and repeated keys.
// Changing one means checking the expected output of the tests that name it.
class Dkrobj : public ::testing::Test {
protected:
    Dkrobj()
    {
        // The pack is a local of the constructor, so this handle is gone before a test body starts
        // the program on the same file.
        auto pack = File::PackFile::Open((dir_.Path() / "Content.dskp").wstring(), true);
        // An .ot file and the .otc file of the same name form one type, and .ao pairs with .aoc in
        // the same way. That is why even types with nothing to say in the second file get one that
        // only extends "nothing".
        const std::pair<const wchar_t*, std::wstring> files[] = {
            {L"Metadata/Base.ot", L"version 2\r\nextends \"nothing\"\r\n\r\nLife\r\n{\r\n\tlife = 40\r\n"
                                  L"\ttag = \"a\"\r\n\ttag = \"b\"\r\n\tmark = \"w\"\r\n"
                                  L"\ton_death = \"Delete ( ) ;\"\r\n}\r\nBaseEvents { no_serialise = true }\r\n"},
            {L"Metadata/Base.otc", L"version 2 extends \"nothing\" Look { colour = \"dark  red\" }"},
            {L"Metadata/Door.ot",
             L"version 2 extends \"Metadata/Base\" Life { life = 55 mark = \"x\" mark = \"y\" scale = 1.5 } Door { }"},
            {L"Metadata/Door.otc", L"version 2 extends \"Metadata/Base\""},
            {L"Metadata/Bad.ot", L"version 2 extends \"Metadata/Worse\""},
            {L"Metadata/Worse.ot", L"version 3"},
            {L"Metadata/Gate.ot", L"version 2 extends \"nothing\" BaseEvents { no_serialise = true "
                                  L"_string0 = \"x\" on_construction_complete = \"DetachAllContainingText(_string0);\" } Portal { }"},
            {L"Metadata/Script.ot", L"version 2 extends \"nothing\" BaseEvents { on_child_created = \"_string0();\" }"},
            {L"Metadata/Gate.otc", L"version 2 extends \"nothing\" Portal { face_camera = true }"},
            {L"Metadata/Odd.ot", L"version 2 extends \"nothing\" Door { }"},
            {L"Metadata/Wrong.ot", L"version 2 extends \"nothing\" Stats { } Life { life = \"many\" }"},
            {L"Metadata/Early.ot", L"version 2 extends \"nothing\" WorldItem { } Animated { }"},
            {L"Metadata/T.ot", L"version 2 extends \"nothing\" Positioned { object_size = 3 static = true }"},
            {L"Metadata/T.otc", L"version 2 extends \"nothing\""},
            {L"Metadata/Rock.ao", L"version 2 extends \"nothing\" Hull { walk_tri = \"0 0 0 2.5 2 0\" }"},
            // A plain key one file gives twice keeps the last value, a list key each.
            {L"Metadata/Twice.ot", L"version 2 extends \"nothing\" Positioned { object_size = 3 static = true object_size = 5 }"},
            {L"Metadata/Twice.otc", L"version 2 extends \"nothing\""},
            {L"Metadata/Rocks.ao", L"version 2 extends \"nothing\" Hull { walk_tri = \"0 0 0 1 1 0\" walk_tri = \"1 1 0 2 2 0\" }"},
            {L"Metadata/Rocks.aoc", L"version 2 extends \"nothing\""},
            {L"Metadata/Rock.aoc", L"version 2 extends \"nothing\""},
        };
        for (const auto& [path, text] : files) pack->WriteFile(path, TextFile(text));
        // Every stat set names its stats through the stat table: an empty one will do.
        pack->WriteFile(L"Data/Stats.dat", Data::TableWriter(28).Bytes());
        // These two exist only on disk, while the parent they name exists only in the pack.
        // Loading Metadata/Disk thus has to use both sources within one inheritance chain.
        TestSupport::WriteFileBytes(dir_ / "Metadata" / "Disk.ot", TextFile(L"version 2 extends \"Metadata/Base\""));
        TestSupport::WriteFileBytes(dir_ / "Metadata" / "Disk.otc", TextFile(L"version 2 extends \"nothing\""));
    }

    // Built before the constructor body runs, which already needs the path. Derived fixtures and
    // tests add their own files to it.
    TestSupport::TempDir dir_;
};

}  // namespace

// A derived file's value replaces its parent's in place; a key one file gives several
// times (a list) shows each time.
TEST_F(Dkrobj, ShowsInheritedSettingsAsTextBlocks)
{
    // Traced for Life: 55 takes the place of the parent's 40, the two tags come through untouched,
    // x and y together replace the single mark w, and scale, which the parent lacks, goes to the
    // end. The Look block comes from the parent's .otc and follows the .ot blocks; the double
    // space inside its quoted value comes out as a single one.
    const RunResult run = RunDkrobj(dir_.Path(), {"show", "--raw", "Content.dskp", "Metadata/Door"});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(run.output, "Life\r\n{\r\n\tlife = \"55\"\r\n\ttag = \"a\"\r\n\ttag = \"b\"\r\n\tmark = \"x\"\r\n"
                          "\tmark = \"y\"\r\n\ton_death = \"Delete ( ) ;\"\r\n\tscale = \"1.5\"\r\n}\r\n"
                          "BaseEvents\r\n{\r\n\tno_serialise = \"true\"\r\n}\r\n"
                          "Door\r\n{\r\n}\r\n"
                          "Look\r\n{\r\n\tcolour = \"dark red\"\r\n}\r\n");
}

TEST_F(Dkrobj, FallsBackToTheDiskBelowTheCurrentFolder)
{
    // Disk.ot has no settings of its own, so the life of 40 can only have come from Metadata/Base
    // in the pack.
    const RunResult run = RunDkrobj(dir_.Path(), {"show", "--raw", "Content.dskp", "Metadata/Disk"});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    // rfind with start position 0 can match only at the very beginning, so this is a prefix test;
    // the rest of the output is left open.
    EXPECT_EQ(run.output.rfind("Life\r\n{\r\n\tlife = \"40\"\r\n", 0), 0u) << run.output;
}

TEST_F(Dkrobj, ReaderErrorsAreReportedWithAFailingExit)
{
    struct Case {
        std::vector<std::string> arguments;
        std::string output;
    };
    // Bad itself has a valid version and fails through its parent, so the message names the
    // requested type first and the base class with the fault after it. None is in neither the pack
    // nor the folder. The third case fails earlier, before a type is looked up.
    const Case cases[] = {
        {{"show", "Content.dskp", "Metadata/Bad"},
         "\"Metadata/Bad\": Error: Wrong version number\n\nAbove errors are from base class: Metadata/Worse\n"},
        {{"show", "Content.dskp", "Metadata/None"},
         "\"Metadata/None\": Error: Metadata/None.ot is non-virtual and does not have a physical file\n"},
        {{"show", "Missing.dskp", "Metadata/Door"}, "dkrobj: no pack at Missing.dskp\n"},
    };
    for (const auto& c : cases) {
        const RunResult run = RunDkrobj(dir_.Path(), c.arguments);
        EXPECT_EQ(run.exitCode, 1) << c.arguments[2];
        EXPECT_EQ(run.output, c.output) << c.arguments[2];
    }
    // Exit code 2 sets a wrong command line apart from the content errors above, which give 1.
    EXPECT_EQ(RunDkrobj(dir_.Path(), {"list"}).exitCode, 2);
}

TEST_F(Dkrobj, ShowLoadsThroughTheGamesRegistries)
{
    // A world type: Positioned first, the client Portal from "otc" with its setting, no
    // temporaries; every component shows the settings its files gave it.
    const RunResult run = RunDkrobj(dir_.Path(), {"show", "Content.dskp", "Metadata/Gate"});
    // Neither file of Gate mentions Positioned, yet it heads the output, because this mode prints
    // the components of the loaded type and not the blocks of the text. The _string0 setting is
    // dropped while the script that refers to it keeps the name unexpanded.
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(run.output, "Positioned\r\n{\r\n}\r\nBaseEvents\r\n{\r\n\tno_serialise = \"true\"\r\n"
                          "\ton_construction_complete = \"DetachAllContainingText(_string0);\"\r\n}\r\n"
                          "Portal\r\n{\r\n\tface_camera = \"true\"\r\n}\r\n");

    struct Case {
        const char* path;
        int exitCode;
        std::string output;
    };
    // In Twice, object_size is given as 3, then static, then object_size as 5: the later value
    // wins but stays at the first one's position. Odd fails here although the raw mode prints a
    // Door block without complaint, since only this mode needs the component to exist. Early does
    // list Animated, but after WorldItem, so the dependency is not yet met when WorldItem is
    // added. Rock.AO shows that the extension is matched with its case.
    const Case cases[] = {
        {"Metadata/T", 0, "Positioned\r\n{\r\n\tobject_size = \"3\"\r\n\tstatic = \"true\"\r\n}\r\n"},
        {"Metadata/Rock.ao", 0, "Hull\r\n{\r\n\twalk_tri = \"0 0 0 2.5 2 0\"\r\n}\r\n"},
        {"Metadata/Twice", 0, "Positioned\r\n{\r\n\tobject_size = \"5\"\r\n\tstatic = \"true\"\r\n}\r\n"},
        {"Metadata/Rocks.ao", 0, "Hull\r\n{\r\n\twalk_tri = \"0 0 0 1 1 0\"\r\n\twalk_tri = \"1 1 0 2 2 0\"\r\n}\r\n"},
        {"Metadata/Script", 1, "dkrobj: VORKParseError: Expected ( or . after: _string0();\n"},
        {"Metadata/Rock.AO", 1, "\"Metadata/Rock.AO\": Filename must end with .ao"},
        {"Metadata/Odd", 1, "\"Metadata/Odd\": Error: Component Door does not exist\n"},
        {"Metadata/Wrong", 1, "\"Metadata/Wrong\": Error: Variable life does not exist or is not of type string\n"},
        {"Metadata/Early", 1, "\"Metadata/Early\": Error: Dependency Animated of WorldItem not satisfied\n"},
    };
    for (const auto& c : cases) {
        const RunResult shown = RunDkrobj(dir_.Path(), {"show", "Content.dskp", c.path});
        EXPECT_EQ(shown.exitCode, c.exitCode) << c.path;
        EXPECT_EQ(shown.output, c.output) << c.path;
    }
}

TEST_F(Dkrobj, VorkListsStatementsAndStopsAtTheFirstError)
{
    // The --string values fill _string0, _string1 and so on in order, so _string1 becomes
    // "Inverted". The comma inside the quoted "a, b" does not split the argument, which is why
    // SpawnObject reports two arguments and not three.
    RunResult run = RunDkrobj(dir_.Path(), {"vork", "--string", "zero", "--string", "Inverted",
                                            "Delete(); parent.SpawnObject(\"a, b\", _string1);"});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    char parent[16];
    // The target other than self is printed as its key in eight hex digits, padded with zeros.
    // Taking the key from the game code keeps the expectation right if its value changes; eight
    // digits and the terminator fit the 16 bytes.
    std::snprintf(parent, sizeof parent, "%08x", Game::ParentKey());
    EXPECT_EQ(run.output, "target=self function=Delete args=0\ntarget=" + std::string(parent) +
                              " function=SpawnObject args=2 \"a, b\" \"Inverted\"\n");
    // Rotate180 is still listed although the statement after it fails: statements are reported as
    // they are reached, and the first error ends the run.
    run = RunDkrobj(dir_.Path(), {"vork", "Rotate180(); parent.PlayAnimation(Idle);"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.output, "target=self function=Rotate180 args=0\n"
                          "VORKParseError: Function PlayAnimation can not be called indirectly.\n");
    // An option that lacks its value is a usage error, not an empty string.
    EXPECT_EQ(RunDkrobj(dir_.Path(), {"vork", "--string"}).exitCode, 2);
}

TEST_F(Dkrobj, LinewalkAndWindow)
{
    // The start cell is not printed. The number of steps is the larger axis distance, here 5, and
    // y follows 2/5 per step rounded to the nearest cell: 0.4, 0.8, 1.2, 1.6, 2.0 give 0, 1, 1, 2,
    // 2. The time is the straight length, the root of 25 + 4, and the step is that divided by 5.
    RunResult run = RunDkrobj(dir_.Path(), {"linewalk", "0", "0", "5", "2"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.output, "1 0\n2 1\n3 1\n4 2\n5 2\nsteps=5 time=5.38516481 step=1.07703292\n");
    // With six numbers the last pair is the start and end of a third axis, 0 to 2. That axis is
    // now the longest, so there are two steps; x passes through 0.5, which comes out as 0, and the
    // length is the root of 1 + 4.
    run = RunDkrobj(dir_.Path(), {"linewalk", "0", "0", "1", "0", "0", "2"});
    EXPECT_EQ(run.output, "0 0 1\n1 0 2\nsteps=2 time=2.23606798 step=1.11803401\n");
    run = RunDkrobj(dir_.Path(), {"window", "200", "200", "2300", "2300"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.output, "93 108 93 108\n");
    // A word in place of a number and a missing coordinate both count as wrong usage.
    EXPECT_EQ(RunDkrobj(dir_.Path(), {"window", "200", "200", "x", "0"}).exitCode, 2);
    EXPECT_EQ(RunDkrobj(dir_.Path(), {"linewalk", "0", "0", "5"}).exitCode, 2);
}

TEST_F(Dkrobj, VorkCompilesAsAScriptOfTheOwnerType)
{
    // Switch is added on disk only, so the first case below, which names no pack, has to find its
    // owner in the current folder.
    TestSupport::WriteFileBytes(dir_ / "Metadata" / "Switch.ot",
                                TextFile(L"version 2 extends \"nothing\" Transitionable { num_states = 3 }"));
    TestSupport::WriteFileBytes(dir_ / "Metadata" / "Switch.otc", TextFile(L"version 2 extends \"nothing\""));
    struct Case {
        std::vector<std::string> arguments;
        int exitCode;
        std::string output;
    };
    // Rotate180 is accepted for any of the owners below, while Transition needs a Transitionable
    // component. The pair therefore shows how far compilation got before the owner's type
    // mattered.
    const std::string script = "Rotate180(); Transition();";
    // Gate loads correctly from the pack but has no Transitionable, so it fails just as a script
    // without an owner does. An owner that cannot be loaded fails before a single statement is
    // listed. The last three are usage errors: a pack without an owner, an owner given twice, and
    // an owner without a script.
    const Case cases[] = {
        {{"vork", "--owner", "Metadata/Switch", script}, 0,
         "target=self function=Rotate180 args=0\ntarget=self function=Transition args=0\n"},
        // Without an owner the script belongs to a type without components.
        {{"vork", script}, 1, "target=self function=Rotate180 args=0\nTransition: Type is not transitionable.\n"},
        {{"vork", "--owner", "Metadata/Gate", "--pack", "Content.dskp", script}, 1,
         "target=self function=Rotate180 args=0\nTransition: Type is not transitionable.\n"},
        {{"vork", "--owner", "Metadata/Nowhere", script}, 1,
         "\"Metadata/Nowhere\": Error: Metadata/Nowhere.ot is non-virtual and does not have a physical file\n"},
        {{"vork", "--owner", "Metadata/Switch", "--pack", "Missing.dskp", script}, 1, "dkrobj: no pack at Missing.dskp\n"},
        {{"vork", "--pack", "Content.dskp", script}, 2, ""},
        {{"vork", "--owner", "Metadata/Switch", "--owner", "Metadata/Gate", script}, 2, ""},
        {{"vork", "--owner", "Metadata/Switch"}, 2, ""},
    };
    for (const Case& c : cases) {
        const RunResult run = RunDkrobj(dir_.Path(), c.arguments);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.arguments[1];
        // The wording of a usage message is left free; only its exit code is fixed.
        if (c.exitCode != 2) EXPECT_EQ(run.output, c.output) << c.arguments[1];
    }
}

TEST_F(Dkrobj, EmitterPlaysOnItsDelayAndEndsWithTheRandomState)
{
    // Files are found, not decoded.
    for (const char* name : {"hum_01.ogg", "hum_02.ogg"})
        TestSupport::WriteFileBytes(dir_.Path() / "root" / "Audio" / name, {'O', 'g', 'g', 'S'});
    // A delay of 5.0 at 0.5 a frame is ten frames, so plays fall on frames 10 and 20, and the
    // next, at 30, lies beyond the 25 frames run.
    const RunResult run = RunDkrobj(dir_.Path(), {"emitter", "delay=5.0", "sound_group=Audio/hum_$(#).oggSG", "--root",
                                                  "root", "--seed", "77", "--dt", "0.5", "--frames", "25"});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    // One draw for the first wait; per play the gain, the pitch, the sound and the next wait.
    uint32_t state = 77;
    // Two plays of four draws after the first wait make nine steps. Gain and pitch use up a draw
    // even though both print as 1.000000, so leaving out a draw for a fixed value would change the
    // final state.
    for (int draw = 0; draw < 1 + 2 * 4; ++draw) Utility::RandomStep(state);
    std::istringstream lines(run.output);
    std::string line;
    std::vector<std::string> got;
    while (std::getline(lines, line)) got.push_back(line);
    // This has to be an ASSERT, because the lines below index got up to 2 and would read past its
    // end if the run printed less.
    ASSERT_EQ(got.size(), 3u) << run.output;
    for (size_t i = 0; i < 2; ++i) {
        const std::string head = "play " + std::to_string(10 * (i + 1)) + " gain 1.000000 pitch 1.000000 sound ";
        EXPECT_EQ(got[i].substr(0, head.size()), head);
        // substr throws when its start is past the end. Clamping the start turns a line that is
        // too short into a failed expectation instead of an exception.
        const std::string sound = got[i].substr(std::min(head.size(), got[i].size()));
        EXPECT_TRUE(sound == "Audio/hum_01.ogg" || sound == "Audio/hum_02.ogg") << sound;
    }
    EXPECT_EQ(got[2], "random " + std::to_string(state));

    // Without a group nothing plays and nothing is drawn after the first wait.
    state = 5;
    // One step for the first wait is all that is expected, although nine frames of 1.0 go well
    // past the delay of 1.0.
    Utility::RandomStep(state);
    EXPECT_EQ(RunDkrobj(dir_.Path(), {"emitter", "delay=1.0", "--root", "root", "--seed", "5", "--dt", "1.0", "--frames", "9"}).output,
              "random " + std::to_string(state) + "\n");
}

TEST_F(Dkrobj, EmitterRefusesWhatItCannotTakeAndLabelNamesThePortal)
{
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        std::string output;
    };
    // Everything a valid emitter run needs apart from its settings, so that a refusal in the cases
    // built from it comes from the setting under test.
    const std::vector<std::string> tail{"--root", ".", "--seed", "1", "--dt", "0.5", "--frames", "2"};
    // Takes its argument by value and edits the copy: the command name goes in front of the
    // settings, the shared options after them.
    const auto with = [&](std::vector<std::string> head) {
        head.insert(head.begin(), "emitter");
        head.insert(head.end(), tail.begin(), tail.end());
        return head;
    };
    // Setting names are matched with their case, and the form of the value counts as well: 5 is
    // refused as a setting where 5.0 is taken, and 5.x gets as far as being read as a number. In
    // the labels only a lower-case s at the end of the name drops the added s, so Ross gives Ross'
    // but BOSS gives BOSS's. An empty name leaves just the area.
    const Case cases[] = {
        {with({"Delay=5.0"}), 1, "error: Delay = 5.0 is not a SoundEmitter setting\n"},
        {with({"delay=5"}), 1, "error: delay = 5 is not a SoundEmitter setting\n"},
        {with({"delay=5.x"}), 1, "error: delay = 5.x is not a number\n"},
        {with({"volume"}), 2, ""},
        {{"emitter", "delay=1.0", "--root", ".", "--seed", "1", "--dt", "0.5"}, 2, ""},
        {{"emitter", "--root", ".", "--seed", "x", "--dt", "0.5", "--frames", "2"}, 2, ""},
        {{"emitter", "--root", ".", "--seed", "1", "--dt", "-1", "--frames", "2"}, 2, ""},
        {{"emitter", "--root", "nowhere", "--seed", "1", "--dt", "0.5", "--frames", "2"}, 1, "error: no folder nowhere\n"},
        {{"label", "Ross", "Wilds"}, 0, "Ross' Portal - Wilds\n"},
        {{"label", "Max", "Wilds"}, 0, "Max's Portal - Wilds\n"},
        {{"label", "BOSS", "Wilds"}, 0, "BOSS's Portal - Wilds\n"},
        {{"label", "", "Wilds"}, 0, "Wilds\n"},
        {{"label", "Ross"}, 2, ""},
    };
    for (const Case& c : cases) {
        const RunResult run = RunDkrobj(dir_.Path(), c.args);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.args[1];
        if (c.exitCode != 2) EXPECT_EQ(run.output, c.output) << c.args[1];
    }
    // The message names the path without the SG ending of the setting. It is searched for within
    // the output, so other lines around it do not matter.
    const RunResult bad = RunDkrobj(dir_.Path(), with({"sound_group=Audio/$(bad).oggSG"}));
    EXPECT_EQ(bad.exitCode, 1);
    EXPECT_NE(bad.output.find("error: \"Audio/$(bad).ogg\": Unrecognized pseudo variable name\n"), std::string::npos)
        << bad.output;
}

TEST_F(Dkrobj, ShowWritesTheClientBlocksBack)
{
    TestSupport::WriteFileBytes(dir_.Path() / "Metadata" / "Lamp.ot", TextFile(L"version 2 extends \"nothing\" Animated { }"));
    // The values show that numbers are written back from what was loaded and not copied from the
    // file: 4.0 returns as 4. A false setting is printed like any other, and min_delay stays ahead
    // of delay as in the file.
    TestSupport::WriteFileBytes(
        dir_.Path() / "Metadata" / "Lamp.otc",
        TextFile(L"version 2 extends \"nothing\" Render { display_text = \"Lamp\" height_offset = 3 "
                 L"dampen_height = false } Targetable { no_highlight = true } SoundEmitter { min_delay = 2.5 delay = 4.0 }"));
    const RunResult run = RunDkrobj(dir_.Path(), {"show", "Content.dskp", "Metadata/Lamp"});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    // The .ot names Animated alone; Positioned is put in front of it, and the client components
    // follow in the order of the .otc.
    EXPECT_EQ(run.output, "Positioned\r\n{\r\n}\r\nAnimated\r\n{\r\n}\r\n"
                          "Render\r\n{\r\n\tdisplay_text = \"Lamp\"\r\n\theight_offset = \"3\"\r\n\tdampen_height = \"false\"\r\n}\r\n"
                          "Targetable\r\n{\r\n\tno_highlight = \"true\"\r\n}\r\n"
                          "SoundEmitter\r\n{\r\n\tmin_delay = \"2.5\"\r\n\tdelay = \"4\"\r\n}\r\n");
}

namespace {

// A skinned body with the segments a, b, c and d, and two more meshes, below root/.
class DkrobjSegments : public Dkrobj {
protected:
    // The base constructor has already made the folder and the pack. The three .sm files share one
    // raw body, so the hat and the cape differ from the body by file name only, which is enough
    // because the program reports names. Each lists four materials, as many as the body has
    // segments.
    DkrobjSegments()
    {
        MeshTest::SkinnedRawFile raw;
        raw.triangles = 8;
        raw.segments = {{L"a", 0}, {L"b", 2}, {L"c", 4}, {L"d", 6}};
        const auto root = dir_.Path() / "root";
        TestSupport::WriteFileBytes(root / "plain.mat", TextFile(L"Version 3\r\n"));
        TestSupport::WriteFileBytes(root / "body.sm.raw", raw.Write());
        for (const char* name : {"body.sm", "hat.sm", "cape.sm"})
            TestSupport::WriteFileBytes(root / name, TextFile(L"version 3 SkinnedMeshData \"body.sm.raw\" Materials 4 "
                                                              L"MaterialFile \"plain.mat\" MaterialFile \"plain.mat\" "
                                                              L"MaterialFile \"plain.mat\" MaterialFile \"plain.mat\""));
    }
    // Passes the seed on as text and puts extra options last. The paths body.sm and root are
    // relative: the mesh is looked up below root, and root below the fixture's folder.
    RunResult Segments(const std::string& text, uint32_t seed, std::vector<std::string> more = {})
    {
        std::vector<std::string> args{"segments", "--mesh", "body.sm", "--text", text, "--root", "root", "--seed",
                                      std::to_string(seed)};
        args.insert(args.end(), more.begin(), more.end());
        return RunDkrobj(dir_.Path(), args);
    }
};

}  // namespace

TEST_F(DkrobjSegments, OneNameOfEachGroupShowsAndTheDrawsAreReplayed)
{
    for (const uint32_t seed : {1u, 2u, 3u, 99u}) {
        SCOPED_TRACE(seed);
        // One draw per group in order: {a, b} then {c}, which needs none.
        Utility::SetRandomState(seed);
        const bool a = Utility::RandomBelow(2) == 0;
        const uint32_t state = Utility::GetRandomState();
        // The spaces, the empty name between the commas and the empty group after the last ! must
        // all be ignored. Were the empty name counted, the first group would have three candidates
        // and the draw replayed above would no longer match.
        const RunResult run = Segments(" a , , b ! c !", seed);
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_EQ(run.output, std::string("visible ") + (a ? "a" : "b") + ",c\nrandom " + std::to_string(state) + "\n");
    }
    // No groups: every segment shows and nothing is drawn.
    EXPECT_EQ(Segments("", 5).output, "visible a,b,c,d\nrandom 5\n");
    // Groups naming nothing the mesh has hide all of it.
    Utility::SetRandomState(5);
    // The draw is made over the names in the text, before it matters whether the mesh has them:
    // two unknown names still use up one draw, and the state moves on from 5.
    Utility::RandomBelow(2);
    EXPECT_EQ(Segments("x,y", 5).output, "visible -\nrandom " + std::to_string(Utility::GetRandomState()) + "\n");
}

TEST_F(DkrobjSegments, ExtraMeshGroupsDrawAHundredEvenWithoutACandidate)
{
    // Group 0 needs a chosen; group 1 offers the cape only with z, which no group has,
    // and the hat without conditions.
    const std::string extra = "hat.sm a & cape.sm~z ! hat.sm";
    // The draw below 100 gives 0 to 99, so a chance of 100 succeeds for any draw and a chance of 0
    // for none; 50 depends on the seed.
    const struct {
        uint32_t seed;
        int32_t chance;
    } cases[] = {{1, 100}, {2, 100}, {7, 50}, {3, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seed);
        // The replay must make its draws in the program's order: the segment choice, then the
        // hundred of group 0, then that of group 1. Swapping two of them gives each the other's
        // number.
        Utility::SetRandomState(c.seed);
        const bool a = Utility::RandomBelow(2) == 0;
        // In the condition for group 0 below, the draw stands to the left of && on purpose. With a
        // first, the short circuit would skip the draw whenever b was chosen, and the replay would
        // fall one draw behind the program.
        std::string expected = std::string("visible ") + (a ? "a" : "b") + ",c\n";
        // Group 0: the hundred always, then one of its single candidate (no draw) when a was chosen.
        const bool first = Utility::RandomBelow(100) < uint32_t(c.chance) && a;
        expected += std::string("extra 0 ") + (first ? "hat.sm" : "none") + "\n";
        // No segment z exists, so the hat is the sole candidate left here and picking it needs no
        // second draw.
        const bool second = Utility::RandomBelow(100) < uint32_t(c.chance);
        expected += std::string("extra 1 ") + (second ? "hat.sm" : "none") + "\n";
        expected += "random " + std::to_string(Utility::GetRandomState()) + "\n";
        const RunResult run = Segments("a,b!c", c.seed, {"--extra", extra, "--chance", std::to_string(c.chance)});
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_EQ(run.output, expected);
    }
}

TEST_F(DkrobjSegments, BadFilesFailAndBadUsageIsRefused)
{
    const RunResult missing = RunDkrobj(dir_.Path(), {"segments", "--mesh", "none.sm", "--text", "a", "--root", "root",
                                                      "--seed", "1"});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_NE(missing.output.find("error: \"none.sm\": Error: File not found: none.sm\n"), std::string::npos)
        << missing.output;
    // The main mesh is sound here, so the failure comes from the extra mesh alone, and it is
    // reported in the same form.
    const RunResult badExtra = Segments("a", 1, {"--extra", "gone.sm", "--chance", "50"});
    EXPECT_EQ(badExtra.exitCode, 1);
    EXPECT_NE(badExtra.output.find("error: \"gone.sm\": Error: File not found: gone.sm\n"), std::string::npos)
        << badExtra.output;
    EXPECT_EQ(RunDkrobj(dir_.Path(), {"segments", "--mesh", "body.sm", "--text", "a", "--root", "nowhere", "--seed", "1"}).output,
              "error: no folder nowhere\n");
    // In order: no seed, a seed that is no number, --extra and --chance each without the other, a
    // chance with a trailing sign, --text given twice, and --text without a value.
    const std::vector<std::vector<std::string>> usages = {
        {"segments", "--mesh", "body.sm", "--text", "a", "--root", "root"},
        {"segments", "--mesh", "body.sm", "--text", "a", "--root", "root", "--seed", "x"},
        {"segments", "--mesh", "body.sm", "--text", "a", "--root", "root", "--seed", "1", "--extra", "hat.sm"},
        {"segments", "--mesh", "body.sm", "--text", "a", "--root", "root", "--seed", "1", "--chance", "5"},
        {"segments", "--mesh", "body.sm", "--text", "a", "--root", "root", "--seed", "1", "--extra", "hat.sm", "--chance", "5%"},
        {"segments", "--mesh", "body.sm", "--text", "a", "--text", "b", "--root", "root", "--seed", "1"},
        {"segments", "--mesh", "body.sm", "--text"},
    };
    for (const auto& args : usages) EXPECT_EQ(RunDkrobj(dir_.Path(), args).exitCode, 2) << args.size();
}

namespace {

// Through the game object register of the built sample pack: a class row's type has no
// file of its own and loads its parent's components; a monster variety loads at a level
// only; a level past the table's is refused.
TEST(DkrobjGame, TableRowTypesLoadThroughTheGameRegister)
{
    TestSupport::TempDir dir;
    // The program runs in an empty folder, so nothing on disk can stand in for a type that is
    // absent from the pack.
    const auto program = TestSupport::BuildDir() / "tools" / "dkrobj" / "dkrobj";
    // The settings text has the content's line ends.
    const auto run = [&](const std::vector<std::string>& args) {
        TestSupport::ProgramRun result = TestSupport::RunProgram(program, args, dir.Path());
        // Only standard output is stripped of carriage returns, which lets the expected blocks
        // below use plain \n. The error stream stays separate here and serves as the failure
        // message.
        std::erase(result.out, '\r');
        return result;
    };
    const std::string pack = (TestSupport::BuildDir() / "Content.dskp").string();
    // Both the character and the monster begin with these five components; what follows them
    // differs, so each expectation adds its own tail.
    const std::string components = "Positioned\n{\n}\nStats\n{\n}\nPathfinding\n{\n}\nLife\n{\n}\nAnimated\n{\n}\n";
    const auto seer = run({"show", "--game", pack, "Metadata/Characters/Str/Str"});
    EXPECT_EQ(seer.status, 0) << seer.err;
    EXPECT_EQ(seer.out, components +
                            "Inventories\n{\n}\nActor\n{\n\tbasic_action = \"Move\"\n\tbasic_action = \"Melee\"\n"
                            "\tbasic_action = \"Interaction\"\n}\nPlayer\n{\n}\nRender\n{\n}\nTargetable\n{\n}\n");
    // Without the register the same path is a file that is not there.
    EXPECT_EQ(run({"show", pack, "Metadata/Characters/Str/Str"}).status, 1);
    // The @3 after the path gives the level to load at. The monster has no Interaction action and
    // no Player component, and its Targetable carries a setting the character's does not.
    const auto beetle = run({"show", "--game", pack, "Metadata/Monsters/Sample/Beetle@3"});
    EXPECT_EQ(beetle.status, 0) << beetle.err;
    EXPECT_EQ(beetle.out, components +
                              "ObjectMagicProperties\n{\n}\nActor\n{\n\tbasic_action = \"Move\"\n"
                              "\tbasic_action = \"Melee\"\n}\nMonster\n{\n}\nRender\n{\n}\nTargetable\n{\n"
                              "\tattackable = \"true\"\n}\n");
    // The first path has no level, the second one above the table's last.
    for (const char* refused : {"Metadata/Monsters/Sample/Beetle", "Metadata/Monsters/Sample/Beetle@101"})
        EXPECT_EQ(run({"show", "--game", pack, refused}).status, 1) << refused;
    // The raw view and the game register exclude each other, so asking for both is a usage error
    // and not a failed load.
    EXPECT_EQ(run({"show", "--game", "--raw", pack, "Metadata/Characters/Str/Str"}).status, 2);
}

}  // namespace
