// What the README and the guides name is there: every tool of the README's table is built
// and answers --help with the verbs the table names, its example runs from the checkout's
// root, and every path they name exists in the tree.
#include "support/RelativePath.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>

namespace {

std::string Text(const std::filesystem::path& file)
{
    std::ifstream in(file);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::filesystem::path> Guides()
{
    std::vector<std::filesystem::path> files{TestSupport::SourceDir() / "README.md"};
    for (const auto& entry : std::filesystem::directory_iterator(TestSupport::SourceDir() / "docs"))
        if (entry.path().extension() == ".md") files.push_back(entry.path());
    return files;
}

// A row of the README's tool table: the tool, what it looks inside (the verbs it names in
// backquotes), the example command's words after the tool's name and the NAME=VALUE
// settings written before it.
struct ToolRow {
    std::string tool;
    std::vector<std::string> namedVerbs;
    std::vector<std::string> exampleWords;
    std::vector<std::pair<std::string, std::string>> environment;
};

std::vector<std::string> Words(const std::string& text)
{
    std::istringstream in(text);
    std::vector<std::string> words;
    for (std::string word; in >> word;) words.push_back(word);
    return words;
}

std::vector<ToolRow> ToolTable()
{
    const std::string readme = Text(TestSupport::SourceDir() / "README.md");
    const std::regex row(R"(\n\| `(dkr[a-z]+|dskp)` \| ([^|\n]*) \| `([^`\n]*)` [^\n]*)");
    const std::regex quoted("`([^`]*)`");
    std::vector<ToolRow> rows;
    for (auto it = std::sregex_iterator(readme.begin(), readme.end(), row); it != std::sregex_iterator(); ++it) {
        ToolRow tool{(*it)[1].str(), {}, Words((*it)[3].str()), {}};
        const std::string looks = (*it)[2].str();
        for (auto verb = std::sregex_iterator(looks.begin(), looks.end(), quoted); verb != std::sregex_iterator(); ++verb)
            tool.namedVerbs.push_back((*verb)[1].str());
        while (!tool.exampleWords.empty() && tool.exampleWords[0].find('=') != std::string::npos) {
            const std::string& setting = tool.exampleWords[0];
            tool.environment.emplace_back(setting.substr(0, setting.find('=')), setting.substr(setting.find('=') + 1));
            tool.exampleWords.erase(tool.exampleWords.begin());
        }
        if (!tool.exampleWords.empty() && tool.exampleWords[0] == tool.tool)
            tool.exampleWords.erase(tool.exampleWords.begin());
        rows.push_back(tool);
    }
    return rows;
}

std::filesystem::path Program(const std::string& tool)
{
    return TestSupport::BuildDir() / "tools" / tool / tool;
}

TEST(Readme, EveryToolOfTheTableIsBuilt)
{
    const std::vector<ToolRow> rows = ToolTable();
    EXPECT_GE(rows.size(), 20u);
    for (const ToolRow& row : rows) EXPECT_TRUE(std::filesystem::is_regular_file(Program(row.tool))) << row.tool;
}

// `TOOL --help` prints the usage on standard output and exits 0: a line per call, the
// tool's name, the verb and its arguments, then two blanks and what the call does. The
// verbs the README's table names, and its example's, are among them; a bad call (no
// words) prints the same text on standard error and exits 2.
TEST(Readme, EveryToolOfTheTableAnswersHelpWithItsVerbs)
{
    const std::vector<ToolRow> rows = ToolTable();
    ASSERT_GE(rows.size(), 20u);
    TestSupport::TempDir folder;
    for (const ToolRow& row : rows) {
        SCOPED_TRACE(row.tool);
        const TestSupport::ProgramRun help = TestSupport::RunProgram(Program(row.tool), {"--help"}, folder.Path());
        EXPECT_EQ(help.status, 0);
        EXPECT_EQ(help.err, "");
        ASSERT_EQ(help.out.rfind("usage: " + row.tool + " ", 0), 0u) << help.out;

        std::set<std::string> verbs;
        bool takesVerbs = false;
        std::istringstream lines(help.out);
        size_t calls = 0;
        for (std::string line; std::getline(lines, line);) {
            const std::string lead = calls == 0 ? "usage: " : "       ";
            if (line.rfind(lead + row.tool + " ", 0) != 0) break;  // the notes below the calls
            const std::string call = line.substr(lead.size() + row.tool.size() + 1);
            const size_t gap = call.find("  ");
            ASSERT_NE(gap, std::string::npos) << line;
            EXPECT_NE(call.find_first_not_of(' ', gap), std::string::npos) << "no description: " << line;
            const std::string verb = call.substr(0, call.find(' '));
            // A call that starts with an argument (DIR) is a tool without verbs.
            if (std::islower(static_cast<unsigned char>(verb[0]))) takesVerbs = true;
            verbs.insert(verb);
            ++calls;
        }
        EXPECT_GE(calls, 1u);
        EXPECT_NE(help.out.find("\nexit status: 0 done, 1 failed, 2 bad usage\n"), std::string::npos);
        for (const std::string& named : row.namedVerbs) EXPECT_TRUE(verbs.contains(named)) << named;
        if (takesVerbs) {
            ASSERT_FALSE(row.exampleWords.empty());
            EXPECT_TRUE(verbs.contains(row.exampleWords[0])) << "the example's verb " << row.exampleWords[0];
        }

        const TestSupport::ProgramRun bad = TestSupport::RunProgram(Program(row.tool), {}, folder.Path());
        EXPECT_EQ(bad.status, 2);
        EXPECT_EQ(bad.out, "");
        EXPECT_TRUE(bad.err.ends_with(help.out)) << bad.err;
    }
}

// Every file of the checkout but the build folders, with its size: what a run left in the
// source tree shows as a difference.
std::map<std::string, uintmax_t> SourceFiles()
{
    std::map<std::string, uintmax_t> files;
    const std::filesystem::path root = TestSupport::SourceDir();
    for (auto it = std::filesystem::recursive_directory_iterator(root); it != std::filesystem::recursive_directory_iterator();
         ++it) {
        const std::string name = it->path().lexically_relative(root).string();
        if (it.depth() == 0 && (name.starts_with("build") || name == ".git" || name == ".cache")) {
            if (it->is_directory()) it.disable_recursion_pending();
            continue;
        }
        std::error_code error;
        files[name] = it->is_regular_file() ? it->file_size(error) : 0;
    }
    return files;
}

// The NAME=VALUE settings for one run, the values before put back when it goes.
class Environment {
public:
    explicit Environment(const std::vector<std::pair<std::string, std::string>>& settings)
    {
        for (const auto& [name, value] : settings) {
            const char* before = std::getenv(name.c_str());
            saved_.emplace_back(name, before ? std::optional<std::string>(before) : std::nullopt);
            setenv(name.c_str(), value.c_str(), 1);
        }
    }
    ~Environment()
    {
        for (const auto& [name, value] : saved_) {
            if (value) setenv(name.c_str(), value->c_str(), 1);
            else unsetenv(name.c_str());
        }
    }
    Environment(const Environment&) = delete;
    Environment& operator=(const Environment&) = delete;

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// Each example of the tool table runs as a person runs it from a fresh checkout's root:
// "build/release/" stands for this build's folder and "/tmp/" for a folder of the test's
// own; the sample content comes from the build's pack without naming it, and nothing is
// left in the source tree. The examples that need a server to answer (dkrnet), serve until
// stopped (dkrpeer) or name a file the person writes (an upper-case word) are not run.
TEST(Readme, EveryToolExampleRunsFromTheCheckoutRoot)
{
    const std::vector<ToolRow> rows = ToolTable();
    ASSERT_GE(rows.size(), 20u);
    TestSupport::TempDir folder;
    const std::filesystem::path root = TestSupport::SourceDir();
    const std::map<std::string, uintmax_t> before = SourceFiles();
    size_t ran = 0;
    for (const ToolRow& row : rows) {
        if (row.tool == "dkrnet" || row.tool == "dkrpeer") continue;
        std::vector<std::string> args;
        bool placeholder = false;
        for (std::string word : row.exampleWords) {
            // A shell's quotes: the word within them.
            if (word.size() >= 2 && word.front() == '\'' && word.back() == '\'') word = word.substr(1, word.size() - 2);
            if (std::all_of(word.begin(), word.end(), [](char c) { return std::isupper(static_cast<unsigned char>(c)); }))
                placeholder = true;
            if (word.starts_with("build/release/"))
                args.push_back(TestSupport::RelativePath(TestSupport::BuildDir() / word.substr(14), root).string());
            else if (word.starts_with("/tmp/"))
                args.push_back((folder.Path() / word.substr(5)).string());
            else if (word == "/tmp")
                args.push_back(folder.Path().string());
            else
                args.push_back(word);
        }
        if (placeholder) continue;
        SCOPED_TRACE(row.tool);
        const Environment environment(row.environment);
        const TestSupport::ProgramRun run = TestSupport::RunProgram(Program(row.tool), args, root);
        EXPECT_EQ(run.status, 0) << run.err;
        ++ran;
    }
    EXPECT_GE(ran, 18u);
    // What the examples said they write is there.
    for (const char* written : {"area.png", "frame.png", "a.ogg", "gallery.png", "patch.png"})
        EXPECT_TRUE(std::filesystem::is_regular_file(folder / written)) << written;
    EXPECT_EQ(SourceFiles(), before);
}

// A tool that draws, run from the content folder, compiles its shaders into the user's
// cache folder: the source tree is left as it was.
TEST(Readme, ADrawingToolRunFromTheContentFolderCachesOutsideTheTree)
{
    TestSupport::TempDir folder;
    const std::map<std::string, uintmax_t> before = SourceFiles();
    const Environment environment({{"DUSKREACH_PLATFORM", "gl"}, {"XDG_CACHE_HOME", (folder / "cache").string()}});
    const TestSupport::ProgramRun run = TestSupport::RunProgram(
        Program("dkrrender"), {"scene", "lit-box", "--screenshot", (folder / "lit.png").string()},
        TestSupport::SourceDir() / "content" / "files");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(std::filesystem::is_regular_file(folder / "lit.png"));
    EXPECT_TRUE(std::filesystem::is_directory(folder / "cache" / "duskreach" / "ShaderCache"));
    EXPECT_EQ(SourceFiles(), before);
}

// The play script the README starts with answers as the tools do, before it starts anything.
TEST(Readme, ThePlayScriptAnswersHelp)
{
    TestSupport::TempDir folder;
    const std::filesystem::path script = TestSupport::SourceDir() / "tools" / "testservers" / "play-loopback";
    const TestSupport::ProgramRun help = TestSupport::RunProgram(script, {"--help"}, folder.Path());
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.err, "");
    EXPECT_EQ(help.out.rfind("usage: play-loopback [--build FOLDER]", 0), 0u) << help.out;
    EXPECT_NE(help.out.find("\n       play-loopback --window "), std::string::npos) << help.out;
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{{"--windowed"}, {"--seed"}}) {
        const TestSupport::ProgramRun bad = TestSupport::RunProgram(script, args, folder.Path());
        EXPECT_EQ(bad.status, 2) << args[0];
        EXPECT_EQ(bad.out, "") << args[0];
        EXPECT_EQ(bad.err, help.out) << args[0];
    }
}

// A name in backquotes that starts with a folder of the tree is a path to check; words
// standing for a choice (<preset>, NAME, *) are not paths.
TEST(Readme, EveryPathTheGuidesNameExists)
{
    const std::regex quoted(R"(`((?:src|tests|tools|bench|fuzz|content|docs|cmake|\.ci)/[A-Za-z0-9_./-]*)`)");
    size_t checked = 0;
    for (const auto& file : Guides()) {
        const std::string text = Text(file);
        for (auto it = std::sregex_iterator(text.begin(), text.end(), quoted); it != std::sregex_iterator(); ++it) {
            const std::string path = (*it)[1].str();
            EXPECT_TRUE(std::filesystem::exists(TestSupport::SourceDir() / path)) << file.filename() << ": " << path;
            ++checked;
        }
    }
    EXPECT_GE(checked, 20u);
}

}  // namespace
