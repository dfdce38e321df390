// What the README and the guides name is there: every tool of the README's table is built,
// and every path they name exists in the tree.
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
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

TEST(Readme, EveryToolOfTheTableIsBuilt)
{
    const std::string readme = Text(TestSupport::SourceDir() / "README.md");
    const std::regex row(R"(\n\| `(dkr[a-z]+|dskp)` \|)");
    std::set<std::string> tools;
    for (auto it = std::sregex_iterator(readme.begin(), readme.end(), row); it != std::sregex_iterator(); ++it)
        tools.insert((*it)[1].str());
    EXPECT_GE(tools.size(), 20u);
    for (const std::string& tool : tools)
        EXPECT_TRUE(std::filesystem::is_regular_file(TestSupport::BuildDir() / "tools" / tool / tool)) << tool;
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
