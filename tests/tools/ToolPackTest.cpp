// The content the tools read, run as a person runs them from the checkout's root: the
// build's pack without naming it, the same pack named absolutely or relatively, and one
// way of refusing a named pack that is not there.
#include "support/RelativePath.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::filesystem::path ToolProgram(const std::string& tool)
{
    return TestSupport::BuildDir() / "tools" / tool / tool;
}

// A call of a tool with the word PACK where a pack may be named, and what the call prints
// on standard output when it reads the sample content.
struct PackCall {
    std::string tool;
    std::vector<std::string> before;  // the words before PACK (its option included)
    std::vector<std::string> after;   // the words after PACK
    std::string firstLine;            // the first line the sample content gives
};

const PackCall kCalls[] = {
    {"dkrobj", {"show", "--game"}, {"Metadata/Characters/Str/Str"}, "Positioned"},
    {"dkrterrain", {"gen", "--pack"}, {"--area", "SampleDungeon", "--seed", "7"}, "Generating terrain..."},
    {"dkrdata", {"dump"}, {"Data/Stats.dat"}, "Id=level\t"},
};

std::vector<std::string> Words(const PackCall& call, const std::string* pack)
{
    std::vector<std::string> words = call.before;
    // Without a pack an option name goes with it; a positional pack is just left out.
    if (!pack && !words.empty() && words.back() == "--pack") words.pop_back();
    if (pack) words.push_back(*pack);
    words.insert(words.end(), call.after.begin(), call.after.end());
    return words;
}

// The output without the lines that time a step ("ms ..."), which differ run to run.
std::string Untimed(const std::string& text)
{
    std::istringstream in(text);
    std::string kept;
    for (std::string line; std::getline(in, line);)
        if (!line.starts_with("ms ")) kept += line + "\n";
    return kept;
}

// Each call gives the same output with the build's pack named absolutely, relatively, and
// (where the pack may be left out) not at all.
TEST(ToolPack, TheBuildsPackServesNamedOrNot)
{
    const std::filesystem::path root = TestSupport::SourceDir();
    const std::filesystem::path pack = TestSupport::BuildDir() / "Content.dskp";
    for (const PackCall& call : kCalls) {
        SCOPED_TRACE(call.tool);
        const std::string absolute = pack.string();
        const TestSupport::ProgramRun named = TestSupport::RunProgram(ToolProgram(call.tool), Words(call, &absolute), root);
        ASSERT_EQ(named.status, 0) << named.err;
        EXPECT_FALSE(named.out.empty());
        EXPECT_EQ(named.out.rfind(call.firstLine, 0), 0u) << named.out;
        const std::string relative = TestSupport::RelativePath(pack, root).string();
        const TestSupport::ProgramRun again = TestSupport::RunProgram(ToolProgram(call.tool), Words(call, &relative), root);
        EXPECT_EQ(again.status, 0) << again.err;
        EXPECT_EQ(Untimed(again.out), Untimed(named.out));
        if (call.tool == "dkrdata") continue;  // its pack names where PATH is looked up
        const TestSupport::ProgramRun unnamed = TestSupport::RunProgram(ToolProgram(call.tool), Words(call, nullptr), root);
        EXPECT_EQ(unnamed.status, 0) << unnamed.err;
        EXPECT_EQ(Untimed(unnamed.out), Untimed(named.out));
    }
    // dkrdata reads a table file as named, absolutely or relatively.
    const std::filesystem::path table = root / "content/files/Data/Stats.dat";
    const TestSupport::ProgramRun packed =
        TestSupport::RunProgram(ToolProgram("dkrdata"), {"dump", pack.string(), "Data/Stats.dat"}, root);
    for (const std::string& file : {table.string(), TestSupport::RelativePath(table, root).string()}) {
        const TestSupport::ProgramRun run = TestSupport::RunProgram(ToolProgram("dkrdata"), {"dump", file}, root);
        EXPECT_EQ(run.status, 0) << file << ": " << run.err;
        EXPECT_EQ(run.out, packed.out) << file;
    }
}

// A named pack that is not there (or is a folder) fails alike in every tool: "no pack at
// PATH", exit 1, before anything is read.
TEST(ToolPack, ANamedPackThatIsNoFileFailsAlike)
{
    TestSupport::TempDir folder;
    const std::filesystem::path root = TestSupport::SourceDir();
    std::filesystem::create_directories(folder / "Folder.dskp");
    const std::vector<std::string> missing = {
        (folder / "Missing.dskp").string(),
        TestSupport::RelativePath(folder / "Missing.dskp", root).string(),
        (folder / "Folder.dskp").string(),
    };
    const struct {
        PackCall call;
        std::string prefix;  // what the tool writes before its errors
    } cases[] = {
        {kCalls[0], "dkrobj: "},
        {kCalls[1], ""},
        {kCalls[2], "dkrdata: "},
        {{"dkrstats", {"show"}, {"Metadata/Characters/Str/Str"}, ""}, "dkrstats: "},
        {{"dkrui", {"render", "Metadata/UI/Test/Gallery.ui", "--pack"}, {}, ""}, "error: "},
        {{"dkritem", {"read", "--pack"}, {"00"}, ""}, ""},
    };
    for (const auto& c : cases) {
        for (const std::string& pack : missing) {
            SCOPED_TRACE(c.call.tool + " " + pack);
            const TestSupport::ProgramRun run = TestSupport::RunProgram(ToolProgram(c.call.tool), Words(c.call, &pack), root);
            EXPECT_EQ(run.status, 1);
            EXPECT_EQ(run.out, "");
            EXPECT_EQ(run.err, c.prefix + "no pack at " + pack + "\n");
        }
    }
}

// A file named on the command line is opened as given, absolutely or relatively, while
// what it refers to is content: a layout of the user's own outside the content, with the
// content's constants and art; a table file in the checkout's content, whose references
// come from beside it, and one outside any content folder, whose references come from
// the build's pack. Each run from the checkout's root.
TEST(ToolPack, AFileNamedOnTheCommandLineIsOpenedAsGiven)
{
    TestSupport::TempDir folder;
    const std::filesystem::path root = TestSupport::SourceDir();
    const std::string layout = "include \"Metadata/UI/Common/Constants.ui\"\r\n"
                               "<DEFINITIONS>\r\nbegin Frame id = own; size = 200, 100; background = \"Art/2DArt/UIImages/Background1\", tile;\r\n"
                               "  pixel_border_colour = $globalBorderColour; end\r\n";
    std::vector<uint8_t> units = {0xFF, 0xFE};
    for (const char c : layout) units.insert(units.end(), {static_cast<uint8_t>(c), 0});
    TestSupport::WriteFileBytes(folder / "own.ui", units);
    std::filesystem::copy_file(root / "content/files/Data/Characters.dat", folder / "Characters.dat");
    const std::string own = (folder / "own.ui").string();
    const std::string relativeOwn = TestSupport::RelativePath(folder / "own.ui", root).string();
    // A part of what each run prints (a table is dumped only once the tables it refers to
    // have loaded).
    const struct {
        std::string tool;
        std::vector<std::string> words;
        std::string shows;
    } runs[] = {
        {"dkrui", {"check", own}, "ok\n"},
        {"dkrui", {"check", relativeOwn}, "ok\n"},
        {"dkrui", {"dump", own}, "own | Frame | 0 0 200 100 |"},
        {"dkrui", {"check", "Metadata/UI/Test/Gallery.ui"}, "ok\n"},
        {"dkrdata", {"dump", "content/files/Data/Characters.dat"}, "Name=Seer\t"},
        {"dkrdata", {"dump", (folder / "Characters.dat").string()}, "Name=Seer\t"},
    };
    for (const auto& run : runs) {
        SCOPED_TRACE(run.tool + " " + run.words[0] + " " + run.words[1]);
        const TestSupport::ProgramRun ran = TestSupport::RunProgram(ToolProgram(run.tool), run.words, root);
        EXPECT_EQ(ran.status, 0) << ran.err;
        EXPECT_NE(ran.out.find(run.shows), std::string::npos) << ran.out;
    }
}

}  // namespace
